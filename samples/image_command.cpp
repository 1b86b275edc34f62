/*
 * Decodes one image stream of a document and writes its pixels to a PNM or PAM file, then prints a
 * JSON line about the image. RunImage checks the arguments, finds the object, asks it for a raster
 * with or without alpha, and hands that raster to Pixels, which turns its format into plain rows
 * of 3 or 4 bytes per pixel. The extension of the output name decides between the two forms, and
 * that choice runs through the raster, the pixels and the header alike.
 */
#include "samples/image_command.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/pdf/content/colour/cs_transformer.h"
#include "engine/pdf/content/xobjects/image_xobject.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/dom/image_object.h"
#include "engine/pdf/objects/model/object.h"
#include "samples/arguments.h"
#include "samples/document_walk.h"
#include "samples/security_options.h"

namespace TQ {
namespace Sample {

namespace {

// The length test comes first because text.size() - n would wrap for a text shorter than the
// suffix. Case counts: "a.PPM" does not end with ".ppm".
bool EndsWith(const std::string& text, const char* suffix) {
  const size_t n = std::strlen(suffix);
  return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

// The colour family code is the index into the table, so the names must stay in the order of the
// engine's codes: 8 gives "ICCBased". Codes below 0 or above 12 give "Unknown" instead of reading
// outside the table.
const char* FamilyName(int32_t family) {
  static const char* const kNames[] = {"Unknown",    "DeviceRGB", "DeviceGray", "DeviceCMYK", "CalRGB",
                                       "CalGray",    "CalCMYK",   "Lab",        "ICCBased",   "Indexed",
                                       "Separation", "DeviceN",   "Pattern"};
  return family >= 0 && family <= 12 ? kNames[family] : "Unknown";
}

// Rows of R, G, B (and A) bytes of the raster, without the colour multiplied by alpha.
std::vector<uint8_t> Pixels(Graphics::IBitmapDataEx* raster, bool alpha) {
  const uint32_t width = raster->GetWidth();
  const uint32_t height = raster->GetHeight();
  const size_t channels = alpha ? 4 : 3;
  // Widening width first makes the whole product a size_t one, not a 32-bit one.
  std::vector<uint8_t> out(size_t{width} * height * channels);
  ISmartPtr<Graphics::IBitmapDataEx> rgb;
  const uint32_t format = raster->GetFormat();
  // The range test relies on the grey formats having adjacent codes from BitmapGray1 to
  // BitmapGray8.
  if (format >= Graphics::BitmapGray1 && format <= Graphics::BitmapGray8) {
    // Grey through the grey levels and the inversion flag: a stencil mask shows its coverage.
    // Colour keys give the alpha.
    std::vector<uint8_t> grey(width);
    std::vector<uint8_t> bgra(size_t{width} * 4);
    for (uint32_t y = 0; y < height; ++y) {
      raster->ReadGray(0, y, width, 1, grey.data(), 1);
      if (alpha) raster->ReadBGRA(0, y, width, 1, bgra.data(), nullptr);
      for (uint32_t x = 0; x < width; ++x) {
        uint8_t* p = out.data() + (size_t{y} * width + x) * channels;
        // One grey byte fills R, G and B, so grey images use the same output layout as colour
        // ones.
        p[0] = p[1] = p[2] = grey[x];
        if (alpha) p[3] = bgra[4 * size_t{x} + 3];
      }
    }
    return out;
  }
  if (!alpha) {
    // A raster that is RGB already is shared, not converted; other formats go through a converted
    // copy.
    rgb = raster->GetFormat() == Graphics::BitmapRGB ? ISmartPtr<Graphics::IBitmapDataEx>(raster)
                                                     : raster->ConvertTo(Graphics::BitmapRGB);
    for (uint32_t y = 0; y < height; ++y) {
      std::memcpy(out.data() + size_t{y} * width * 3, rgb->GetRow(static_cast<int32_t>(y)),
                  size_t{width} * 3);
    }
    rgb->GetRow(-1);
    return out;
  }
  // RGBA rows already have the output's byte order and are copied whole.
  if (raster->GetFormat() == Graphics::BitmapRGBA) {
    for (uint32_t y = 0; y < height; ++y) {
      std::memcpy(out.data() + size_t{y} * width * 4, raster->GetRow(static_cast<int32_t>(y)),
                  size_t{width} * 4);
    }
    raster->GetRow(-1);
    return out;
  }
  // Colour keys give alpha 0; everything else is opaque, so nothing is lost to premultiplying.
  std::vector<uint8_t> bgra(size_t{width} * 4);
  for (uint32_t y = 0; y < height; ++y) {
    raster->ReadBGRA(0, y, width, 1, bgra.data(), nullptr);
    uint8_t* row = out.data() + size_t{y} * width * 4;
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* p = bgra.data() + 4 * size_t{x};
      const unsigned a = p[3];
      // Index 2 - c turns B, G, R into R, G, B. Dividing by alpha undoes the premultiplying: a
      // colour byte 64 with alpha 128 becomes 64 * 255 / 128 = 127. The cap keeps a colour byte
      // above its alpha from wrapping, and alpha 0 gives black without a division by zero.
      for (int c = 0; c < 3; ++c)
        row[4 * x + c] = a ? static_cast<uint8_t>(std::min(255u, p[2 - c] * 255u / a)) : 0;
      row[4 * x + 3] = static_cast<uint8_t>(a);
    }
  }
  return out;
}

}  // namespace

int RunImage(int argc, char** argv) {
  // orvane image FILE NUM [GEN] -o OUT
  if (argc != 6 && argc != 7) return 2;
  const char* path = argv[2];
  const std::optional<uint32_t> number = ParseNumber(argv[3]);
  std::optional<uint32_t> generation;
  // Index of "-o": 4 without a generation, 5 with one, since GEN then takes argv[4]. The argc test
  // has already made sure that argv[at + 1] exists.
  int at = 4;
  if (argc == 7) {
    generation = ParseNumber(argv[4]);
    if (!generation) return 2;
    at = 5;
  }
  if (!number || std::strcmp(argv[at], "-o") != 0) return 2;
  const std::string out = argv[at + 1];
  const bool pam = EndsWith(out, ".pam");
  if (!pam && !EndsWith(out, ".ppm") && !EndsWith(out, ".pnm")) return 2;

  ISmartPtr<PDF::CDoc> doc = OpenProtectedFile(path);
  PDF::CDom& dom = doc->GetDom();
  uint32_t gen = generation ? *generation : 0;
  // Without GEN the generation comes from the document's own object list; a number that is not
  // listed keeps generation 0.
  if (!generation) {
    for (const ObjectId& id : ListObjects(dom)) {
      if (id.number == *number) gen = id.generation;
    }
  }
  PDF::IObject* object = ResolveObject(dom, ObjectId{*number, gen});
  // The type test is what permits the static_cast to IStreamObject below.
  if (!object || object->GetType() != PDF::ObjectStream) {
    std::fprintf(stderr, "orvane: object %u %u is not an image stream\n", *number, gen);
    return 1;
  }
  PDF::InstallImageObjects();
  auto* image =
      dynamic_cast<PDF::CXOImage*>(PDF::GetOrCreateImageObject(static_cast<PDF::IStreamObject*>(object)));
  if (!image) {
    std::fprintf(stderr, "orvane: object %u %u is not an image stream\n", *number, gen);
    return 1;
  }
  ISmartPtr<Graphics::IBitmapDataEx> raster = pam ? image->GetRasterWithAlpha() : image->GetRaster();
  if (!raster) ThrowEngineError(ErrorInvalidFormat);
  const std::vector<uint8_t> pixels = Pixels(raster.Get(), pam);

  // The file is opened only after decoding has succeeded, so an image that cannot be decoded does
  // not truncate an existing output file.
  FILE* file = std::fopen(out.c_str(), "wb");
  if (!file) {
    std::fprintf(stderr, "orvane: cannot write %s\n", out.c_str());
    return 1;
  }
  // The header takes its size from the raster because Pixels sized the buffer by it; the JSON line
  // reports the size held by the image object.
  const uint32_t width = raster->GetWidth();
  const uint32_t height = raster->GetHeight();
  if (pam) {
    std::fprintf(file, "P7\nWIDTH %u\nHEIGHT %u\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n", width,
                 height);
  } else {
    std::fprintf(file, "P6\n%u %u\n255\n", width, height);
  }
  const bool written = std::fwrite(pixels.data(), 1, pixels.size(), file) == pixels.size();
  // fclose comes first in the test so that the file is closed even after a short write. Its result
  // matters too, because buffered bytes may reach the disk only then.
  if (std::fclose(file) != 0 || !written) ThrowEngineError(ErrorSystem);

  std::printf(
      "{\"width\": %u, \"height\": %u, \"bits\": %u, \"colorspace\": \"%s\", \"filter\": \"%s\", "
      "\"intent\": %d}\n",
      image->GetWidth(), image->GetHeight(), image->GetBitsPerComponent(),
      FamilyName(image->GetColorFamily()), PDF::FilterNameOfKind(image->GetFilter()), image->GetIntent());
  return 0;
}

}  // namespace Sample
}  // namespace TQ
