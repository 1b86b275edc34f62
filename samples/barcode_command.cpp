/*
 * Draws a text as a barcode into a PBM file, or reads the text of a barcode out of a picture file.
 * RunBarcode picks the direction from the second argument and passes the whole argument list on,
 * so both paths index argv from the program name. Encoding gathers and checks the options before
 * it creates an encoder, then writes the bitmap and prints its size. Decoding loads the whole
 * file, tries the built-in PNM reader first and falls back to the WIC library. Both report
 * problems as an exit status, with a line on stderr when a file or picture is at fault.
 */
#include "samples/barcode_command.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/graphics/bitmaps/packed_samples.h"
#include "engine/graphics/bitmaps/stream_bitmap.h"
#include "engine/graphics/bitmaps/wic_library.h"
#include "engine/media/barcode/barcode.h"
#include "engine/os/system_tools.h"
#include "samples/json_text.h"

namespace TQ {
namespace Sample {

namespace {

// Kept apart from 1, which both commands return when a picture cannot be read or written.
constexpr int kUsageError = 2;

// 0 stands for an unknown name, and Encode also uses it for "no --kind seen", so no real kind may
// have the value 0.
int32_t KindOf(const char* name) {
  if (std::strcmp(name, "pdf417") == 0) return Barcode::BarcodeKindPDF417;
  if (std::strcmp(name, "qr") == 0) return Barcode::BarcodeKindQRcode;
  if (std::strcmp(name, "datamatrix") == 0) return Barcode::BarcodeKindDataMatrix;
  return 0;
}

// A whole decimal number, signed; nothing for anything else.
std::optional<int32_t> ParseInt(const char* text) {
  char* end = nullptr;
  const long long value = std::strtoll(text, &end, 10);
  // The end check refuses trailing characters, as in "12a". Values past 64 bits are clamped by
  // strtoll and then fail the range check.
  if (!*text || *end || value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(value);
}

// True means only that the file opened: an empty file gives an empty string, which ReadPnm then
// turns down. Binary mode keeps pixel bytes from being translated as line ends.
bool ReadWhole(const char* path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// The next header number of a PNM file, past white space and comments.
std::optional<uint32_t> PnmNumber(const std::string& bytes, size_t& at) {
  while (at < bytes.size()) {
    if (bytes[at] == '#') {
      while (at < bytes.size() && bytes[at] != '\n') ++at;
    } else if (std::strchr(" \t\r\n", bytes[at])) {
      ++at;
    } else {
      break;
    }
  }
  // At most ten digits are taken, so the sum cannot overflow 64 bits; 4294967296 has ten and is
  // refused by the range check. `at` stops right after the last digit, where ReadPnm expects the
  // single separator before the pixels.
  uint64_t value = 0;
  const size_t start = at;
  while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9' && at - start < 10)
    value = value * 10 + static_cast<uint64_t>(bytes[at++] - '0');
  if (at == start || value > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(value);
}

// A binary PBM (P4) or PGM (P5, 8 bits) file as a grey bitmap; null when it is neither or is cut
// short.
ISmartPtr<Graphics::IBitmapDataEx> ReadPnm(const std::string& bytes) {
  if (bytes.size() < 2 || bytes[0] != 'P' || (bytes[1] != '4' && bytes[1] != '5')) return nullptr;
  const bool pbm = bytes[1] == '4';
  size_t at = 2;
  const std::optional<uint32_t> width = PnmNumber(bytes, at), height = PnmNumber(bytes, at);
  // A PBM header carries no maximum, so 1 is supplied instead of reading a number, which would eat
  // into the pixels.
  const std::optional<uint32_t> maximum = pbm ? std::optional<uint32_t>(1) : PnmNumber(bytes, at);
  if (!width || !height || !maximum || *width == 0 || *height == 0 || *maximum != (pbm ? 1u : 255u))
    return nullptr;
  ++at;  // the one white-space byte before the pixels
  // PBM rows are padded to whole bytes: 10 pixels take (10 + 7) / 8 = 2 bytes, while a PGM row of
  // 10 pixels takes 10.
  const uint64_t stride = pbm ? (uint64_t{*width} + 7) / 8 : *width;
  // The skipped separator can put `at` past the end, so that is tested before the unsigned
  // subtraction. Dividing avoids the overflow that stride times height could cause: 5 bytes left
  // at stride 2 hold 2 rows, too few for a height of 3. Extra bytes at the end are ignored.
  if (at > bytes.size() || (bytes.size() - at) / stride < *height) return nullptr;
  ISmartPtr<Graphics::CStreamBitmap> bitmap = Graphics::CStreamBitmap::CreateEmpty(
      *width, *height, pbm ? Graphics::BitmapGray1 : Graphics::BitmapGray8);
  for (uint32_t y = 0; y < *height; ++y) {
    uint8_t* row = bitmap->GetRow(static_cast<int32_t>(y));
    const auto* source = reinterpret_cast<const uint8_t*>(bytes.data() + at + y * stride);
    // PBM marks dark pixels with 1, the grey bitmap light ones.
    for (uint64_t i = 0; i < stride; ++i) row[i] = pbm ? static_cast<uint8_t>(~source[i]) : source[i];
    bitmap->PutRow(y);
  }
  bitmap->GetRow(-1);
  return bitmap;
}

// Expects one bit per pixel, leftmost pixel in the top bit, with light pixels as 1. Bits are
// inverted on the way out, the reverse of what ReadPnm does for a PBM.
bool WritePbm(Graphics::IBitmapData* bitmap, const char* path) {
  const uint32_t width = bitmap->GetWidth();
  const uint32_t height = bitmap->GetHeight();
  std::string bytes = "P4\n" + std::to_string(width) + " " + std::to_string(height) + "\n";
  const size_t stride = (size_t{width} + 7) / 8;
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = bitmap->GetRow(static_cast<int32_t>(y));
    for (size_t i = 0; i < stride; ++i) {
      uint8_t byte = static_cast<uint8_t>(~row[i]);
      // Inversion also flips the unused bits of a row's last byte, so they are cleared. At width
      // 10, 10 & 7 is 2 and the mask is 0xC0, which keeps the two real pixels.
      if (i + 1 == stride && (width & 7)) byte &= static_cast<uint8_t>(0xFF << (8 - (width & 7)));
      bytes += static_cast<char>(byte);
    }
  }
  FILE* file = std::fopen(path, "wb");
  return file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fclose(file) == 0;
}

// 65001 is the code page number of UTF-8.
WString Utf16(const char* utf8) { return GetRefStringText(CRefString::CreateFromNarrow(utf8, 65001).Get()); }

int Encode(int argc, char** argv) {
  int32_t kind = 0;
  // Left empty unless given, so that the encoder's own setting stands for an option the user
  // omitted.
  std::optional<int32_t> width, height, variant, ecc, columns, size, mode, moduleWidth, moduleHeight;
  bool square = false;
  const char* text = nullptr;
  const char* out = nullptr;
  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool valued = i + 1 < argc;
    // Consumes the following argument by advancing the loop's `i`. A missing or malformed value
    // gives false and ends in a usage error.
    auto number = [&](std::optional<int32_t>& into) {
      if (!valued) return false;
      into = ParseInt(argv[++i]);
      return into.has_value();
    };
    // The first argument that matches no option and does not start with "--" becomes the text; a
    // second one is refused. A repeated option overwrites the earlier value.
    bool ok = true;
    if (arg == "--kind" && valued)
      ok = (kind = KindOf(argv[++i])) != 0;
    else if (arg == "--width")
      ok = number(width);
    else if (arg == "--height")
      ok = number(height);
    else if (arg == "--variant")
      ok = number(variant);
    else if (arg == "--ecc")
      ok = number(ecc);
    else if (arg == "--columns")
      ok = number(columns);
    else if (arg == "--size")
      ok = number(size);
    else if (arg == "--mode")
      ok = number(mode);
    else if (arg == "--module-width")
      ok = number(moduleWidth);
    else if (arg == "--module-height")
      ok = number(moduleHeight);
    else if (arg == "--square")
      square = true;
    else if (arg == "-o" && valued)
      out = argv[++i];
    else if (!text && arg.rfind("--", 0) != 0)
      text = argv[i];
    else
      ok = false;
    if (!ok) return kUsageError;
  }
  // Only presence is checked here: a zero or negative width still goes to the encoder's options.
  if (!kind || !width || !height || !text || !out) return kUsageError;
  ISmartPtr<Barcode::IBarcode> barcode = Barcode::CreateBarcodeEncoder(kind);
  Barcode::IEncodeOptions* options = barcode->GetEncodeOptions();
  options->SetBitmapWidth(*width);
  options->SetBitmapHeight(*height);
  if (mode) options->SetSizeMode(*mode);
  if (moduleWidth) options->SetModuleWidth(*moduleWidth);
  if (moduleHeight) options->SetModuleHeight(*moduleHeight);
  // The static_casts are unchecked and hold only because the encoder was created from this same
  // `kind`. Options that do not apply to the kind, such as --columns with qr, are parsed and then
  // ignored.
  if (kind == Barcode::BarcodeKindPDF417) {
    auto* pdf = static_cast<Barcode::IEncodePDF417*>(options);
    if (variant) pdf->SetVariant(*variant);
    if (ecc) pdf->SetErrorCorrection(*ecc);
    if (columns) pdf->SetColumns(*columns);
  } else if (kind == Barcode::BarcodeKindQRcode) {
    auto* qr = static_cast<Barcode::IEncodeQRcode*>(options);
    if (variant) qr->SetVariant(*variant);
    if (size) qr->SetSymbolSize(*size);
    if (ecc) qr->SetErrorCorrection(*ecc);
  } else {
    auto* dm = static_cast<Barcode::IEncodeDataMatrix*>(options);
    if (size) dm->SetSymbolSize(*size);
    dm->SetSquareOnly(square);
  }
  const WString wide = Utf16(text);
  ISmartPtr<Graphics::IBitmapData> bitmap = barcode->Encode(wide.c_str());
  if (!bitmap || !WritePbm(bitmap.Get(), out)) {
    std::fprintf(stderr, "orvane: cannot write %s\n", out);
    return 1;
  }
  std::printf("{\"width\": %u, \"height\": %u}\n", bitmap->GetWidth(), bitmap->GetHeight());
  return 0;
}

int Decode(int argc, char** argv) {
  // The form is fixed: program, barcode, decode, --kind, K, IN make exactly six arguments.
  if (argc != 6 || std::strcmp(argv[3], "--kind") != 0) return kUsageError;
  const int32_t kind = KindOf(argv[4]);
  if (!kind) return kUsageError;
  std::string bytes;
  if (!ReadWhole(argv[5], bytes)) {
    std::fprintf(stderr, "orvane: cannot read %s\n", argv[5]);
    return 1;
  }
  ISmartPtr<Graphics::IBitmapDataEx> bitmap = ReadPnm(bytes);
  if (!bitmap) {
    ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
    stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    // Writing leaves the stream at its end, so it is rewound for the decoder to read from the
    // first byte.
    stream->Rewind();
    bitmap = OS::CSystemTools::Instance()->GetWICLibrary()->DecodeStream(stream.Get(), nullptr);
  }
  if (!bitmap) {
    std::fprintf(stderr, "orvane: %s is no PBM, PGM or PNG picture\n", argv[5]);
    return 1;
  }
  // No symbol found is an answer, not a failure: it prints null and still returns 0.
  ISmartPtr<IStr> text = Barcode::CreateBarcodeEncoder(kind)->Decode(bitmap.Get());
  std::printf("{\"text\": %s}\n", text ? JsonText(text->GetView()).c_str() : "null");
  return 0;
}

}  // namespace

int RunBarcode(int argc, char** argv) {
  if (argc < 3) return kUsageError;
  if (std::strcmp(argv[2], "encode") == 0) return Encode(argc, argv);
  if (std::strcmp(argv[2], "decode") == 0) return Decode(argc, argv);
  return kUsageError;
}

}  // namespace Sample
}  // namespace TQ
