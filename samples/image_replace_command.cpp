/*
 * Replaces the pixels of an existing image object and saves the document under another name.
 * RunImageReplace parses the options, reads the whole image file and looks at its first bytes:
 * encoded images go into the object as they are, anything else is parsed as Netpbm by ReadNetpbm
 * and encoded with the chosen filter. CHeaderReader splits the Netpbm header and tells where the
 * samples begin. Bad input is reported by exceptions that pass out of this code, while usage
 * errors and missing files return a status.
 */
#include "samples/image_replace_command.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/bitmaps/stream_bitmap.h"
#include "engine/pdf/content/xobjects/image_xobject.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/dom/image_object.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/text_string.h"
#include "samples/arguments.h"
#include "samples/document_walk.h"
#include "samples/security_options.h"

namespace TQ {
namespace Sample {

namespace {

constexpr int kUsageError = 2;
constexpr int kEngineError = 1;

struct FilterOption {
  const char* name;
  int32_t kind;
};
// The words that --filter accepts, matched exactly and in lower case.
constexpr FilterOption kFilters[] = {{"none", PDF::ImageFilterNone},
                                     {"flate", PDF::ImageFilterFlate},
                                     {"ccitt", PDF::ImageFilterCCITTFax},
                                     {"dct", PDF::ImageFilterDCT},
                                     {"jpx", PDF::ImageFilterJPX}};

std::u16string Utf16(const char* text) {
  const WString wide = PDF::Utf8ToWide(AString(text));
  return std::u16string(wide.begin(), wide.end());
}

// Reads the header tokens of a PNM or PAM file; comments run from '#' to the end of the line.
class CHeaderReader {
 public:
  explicit CHeaderReader(const std::string& bytes) : m_bytes(bytes) {}
  // Skips white space and comments, then returns the bytes up to the next white space, or an empty
  // string at the end of the data. For "P6 # note\n640 480" the calls give "P6", "640" and "480".
  // A '#' inside a token does not start a comment.
  std::string Token() {
    while (m_pos < m_bytes.size()) {
      if (m_bytes[m_pos] == '#') {
        while (m_pos < m_bytes.size() && m_bytes[m_pos] != '\n') ++m_pos;
      } else if (std::isspace(static_cast<unsigned char>(m_bytes[m_pos]))) {
        ++m_pos;
      } else {
        break;
      }
    }
    const size_t start = m_pos;
    while (m_pos < m_bytes.size() && !std::isspace(static_cast<unsigned char>(m_bytes[m_pos]))) ++m_pos;
    return m_bytes.substr(start, m_pos - start);
  }
  // A missing number arrives here as an empty token; whatever ParseNumber refuses ends the import
  // with ErrorInvalidFormat.
  uint32_t Number() {
    const std::optional<uint32_t> value = ParseNumber(Token().c_str());
    if (!value) ThrowEngineError(ErrorInvalidFormat);
    return *value;
  }
  // The samples start after the one white-space byte that ends the header.
  size_t DataStart() const { return m_pos + 1; }

 private:
  // Only a reference is kept, so the bytes must outlive the reader.
  const std::string& m_bytes;
  // After Token this stands on the white space that ended the token, or at the end of the data;
  // DataStart depends on that.
  size_t m_pos = 0;
};

// A bitmap of a binary PNM (P4, P5, P6) or PAM (P7) file of 8-bit samples (1-bit for P4).
ISmartPtr<Graphics::IBitmapDataEx> ReadNetpbm(const std::string& bytes) {
  CHeaderReader header(bytes);
  const std::string magic = header.Token();
  // P4 has no maxval in its header, so the initial 1 stays and passes the check below.
  uint32_t width = 0, height = 0, depth = 1, maxval = 1;
  std::string tuple;
  if (magic == "P7") {
    // PAM fields may come in any order, and unknown keys are passed over as plain tokens.
    for (std::string key = header.Token(); key != "ENDHDR"; key = header.Token()) {
      // An empty token means the data ended before ENDHDR; without this test the loop would never
      // stop.
      if (key.empty()) ThrowEngineError(ErrorInvalidFormat);
      if (key == "WIDTH") {
        width = header.Number();
      } else if (key == "HEIGHT") {
        height = header.Number();
      } else if (key == "DEPTH") {
        depth = header.Number();
      } else if (key == "MAXVAL") {
        maxval = header.Number();
      } else if (key == "TUPLTYPE") {
        tuple = header.Token();
      }
    }
  } else if (magic == "P4" || magic == "P5" || magic == "P6") {
    width = header.Number();
    height = header.Number();
    if (magic != "P4") maxval = header.Number();
    depth = magic == "P6" ? 3 : 1;
  } else {
    ThrowEngineError(ErrorInvalidFormat);
  }
  // A PAM header that lacks WIDTH or HEIGHT is caught here too, as both start at 0.
  if (width == 0 || height == 0 || depth == 0 || depth > 4 || maxval != (magic == "P4" ? 1u : 255u))
    ThrowEngineError(ErrorInvalidFormat);
  // P4 packs eight pixels to a byte and pads each row to a whole byte: width 10 takes (10 + 7) / 8
  // = 2 bytes. The same width in P6 takes 30.
  const uint64_t row = magic == "P4" ? (uint64_t{width} + 7) / 8 : uint64_t{width} * depth;
  const size_t start = header.DataStart();
  // When the header ends at the last byte, start is one past the size, so it is compared first to
  // keep the subtraction from wrapping.
  if (start > bytes.size() || row * height > bytes.size() - start) ThrowEngineError(ErrorInvalidFormat);
  // Bytes after the last row are ignored.
  std::string pixels = bytes.substr(start, row * height);
  uint32_t format = Graphics::BitmapGray8;
  if (magic == "P4") {
    // PBM marks black with 1; grey samples are 0 for black.
    for (char& c : pixels) c = static_cast<char>(~static_cast<uint8_t>(c));
    format = Graphics::BitmapGray1;
  } else if (depth == 3) {
    format = Graphics::BitmapRGB;
  } else if (depth == 4) {
    // Four channels are read as R, G, B, A unless TUPLTYPE names CMYK.
    format = tuple == "CMYK" ? Graphics::BitmapCMYK : Graphics::BitmapRGBA;
  } else if (depth == 2) {
    // Grey with alpha: R, G, B, A.
    std::string rgba;
    rgba.reserve(pixels.size() * 2);
    // Each pair becomes four bytes: grey 80 with alpha 40 turns into 80, 80, 80, 40.
    for (size_t i = 0; i + 1 < pixels.size(); i += 2)
      rgba += {pixels[i], pixels[i], pixels[i], pixels[i + 1]};
    pixels.swap(rgba);
    format = Graphics::BitmapRGBA;
  }
  ISmartPtr<CMemoryStream> rows = CMemoryStream::Create();
  rows->Write(pixels.data(), static_cast<uint32_t>(pixels.size()));
  // The bitmap is to find its rows from the first byte, not from where the write ended.
  rows->Rewind();
  return ISmartPtr<Graphics::IBitmapDataEx>(
      MakeRef<Graphics::CStreamBitmap>(rows.Get(), width, height, format).Get());
}

// Recognises JPEG, a bare JPEG 2000 codestream and a JP2 file by their leading bytes. A file
// shorter than a signature compares unequal. The JP2 signature is given its length of 8 because it
// begins with zero bytes, which would end a C string at once.
bool IsEncodedImage(const std::string& bytes) {
  static const char kJp2[] = "\x00\x00\x00\x0cjP  ";
  return bytes.compare(0, 2, "\xff\xd8") == 0 || bytes.compare(0, 4, "\xff\x4f\xff\x51") == 0 ||
         bytes.compare(0, 8, std::string(kJp2, 8)) == 0;
}

}  // namespace

int RunImageReplace(int argc, char** argv) {
  if (argc < 6) return kUsageError;
  const std::optional<uint32_t> number = ParseNumber(argv[4]);
  if (!number) return kUsageError;
  int32_t kind = PDF::ImageFilterFlate;
  int32_t quality = 75;
  // Options come in pairs from argv[6] on, so one without its value is a usage error. If an option
  // is repeated, the last value wins.
  for (int i = 6; i < argc; i += 2) {
    if (i + 1 >= argc) return kUsageError;
    if (std::strcmp(argv[i], "--filter") == 0) {
      const FilterOption* found = nullptr;
      for (const FilterOption& f : kFilters)
        if (std::strcmp(argv[i + 1], f.name) == 0) found = &f;
      if (!found) return kUsageError;
      kind = found->kind;
    } else if (std::strcmp(argv[i], "--quality") == 0) {
      const std::optional<uint32_t> q = ParseNumber(argv[i + 1]);
      if (!q || *q < 1 || *q > 100) return kUsageError;
      quality = static_cast<int32_t>(*q);
    } else {
      return kUsageError;
    }
  }
  std::ifstream in(argv[5], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "orvane: cannot read %s\n", argv[5]);
    return kEngineError;
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  ISmartPtr<PDF::CDoc> doc = OpenProtectedFile(argv[2]);
  PDF::CDom& dom = doc->GetDom();
  // The object is looked up with generation 0. The cast gives null for an object that is no
  // stream, and the test on image below covers that case as well.
  auto* stream = dynamic_cast<PDF::IStreamObject*>(dom.LoadObject(*number, 0));
  PDF::InstallImageObjects();
  auto* image = stream ? dynamic_cast<PDF::CXOImage*>(PDF::GetOrCreateImageObject(stream)) : nullptr;
  if (!image) {
    std::fprintf(stderr, "orvane: object %u is no image\n", *number);
    return kEngineError;
  }
  const bool encoded = IsEncodedImage(bytes);
  // This branch uses neither kind nor quality: the file brings its own encoding.
  if (encoded) {
    ISmartPtr<CMemoryStream> data = CMemoryStream::Create();
    data->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    data->Rewind();
    image->ReplaceWithEncodedImage(data.Get());
  } else {
    ISmartPtr<Graphics::IBitmapDataEx> bitmap = ReadNetpbm(bytes);
    image->ReplaceRaster(bitmap.Get(), kind, quality);
  }
  // Saving comes before the JSON line, so an exception from it leaves no line that reports
  // success.
  doc->SaveFile(Utf16(argv[3]).c_str());
  // The size and filter are read after the replacement and so describe the new image.
  std::printf("{\"object\": %u, \"width\": %u, \"height\": %u, \"filter\": \"%s\"}\n", *number,
              image->GetWidth(), image->GetHeight(), PDF::FilterNameOfKind(image->GetFilter()));
  std::fflush(stdout);
  return 0;
}

}  // namespace Sample
}  // namespace TQ
