// Barcodes: options, the placement of modules in the bitmap, the modules against the encoder's own
// dump, and symbols read back by other readers (and theirs by ours).

#include "engine/media/barcode/barcode.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zint.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/text/utf8.h"
#include "engine/graphics/bitmaps/packed_samples.h"
#include "engine/graphics/bitmaps/stream_bitmap.h"
#include "engine/graphics/bitmaps/wic_library.h"
#include "engine/media/barcode/luminance_source.h"
#include "engine/os/system_tools.h"
#include "tests/common/child_processes.h"
#include "tests/common/engine_error.h"
#include "tests/common/file_bytes.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"

namespace TQ {
namespace Barcode {
namespace {

using Testing::ErrorOf;
using Testing::RunProgram;

// Decodes by hand from the lead byte and expects well-formed UTF-8, as nothing here checks it. "€"
// is E2 82 AC: E2 leaves 2, then (2 << 6 | 0x02) << 6 | 0x2C gives 0x20AC.
std::u16string U(const std::string& utf8) {
  std::u16string out;
  for (size_t i = 0; i < utf8.size();) {
    uint32_t c = static_cast<uint8_t>(utf8[i]);
    // Number of continuation bytes the lead byte announces: 0xE2 lies between 0xE0 and 0xF0, so
    // two follow.
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    // Strips the length marker from the lead byte, leaving its payload bits: four of them in a
    // three-byte sequence.
    c &= extra == 3 ? 0x07 : extra == 2 ? 0x0F : extra == 1 ? 0x1F : 0x7F;
    ++i;
    // The size test ends a sequence cut off by the end of the string instead of reading past it.
    for (; extra > 0 && i < utf8.size(); --extra) c = (c << 6) | (static_cast<uint8_t>(utf8[i++]) & 0x3F);
    // Code points above the 16-bit range become a surrogate pair. U+1F600 less 0x10000 is 0xF600,
    // whose upper ten bits give D83D and lower ten DE00.
    if (c >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

// Whether pixel (x, y) of a one-bit bitmap is dark.
bool Dark(Graphics::IBitmapData* bitmap, uint32_t x, uint32_t y) {
  // The sample is an index into the two-entry palette, where 0 is black and 1 white;
  // ModulesArePlacedByTheSizeMode checks that palette.
  const uint8_t* row = bitmap->GetRow(static_cast<int32_t>(y));
  return Graphics::PackedSample(row, x, 1) == 0;
}

// The box of dark pixels: left, top, right, bottom (exclusive).
struct Box {
  // The starting values are inverted so that the first dark pixel sets all four edges. A bitmap
  // without dark pixels keeps left above right, and the differences are then no sizes.
  uint32_t left = UINT32_MAX, top = UINT32_MAX, right = 0, bottom = 0;
};
Box DarkBox(Graphics::IBitmapData* bitmap) {
  Box box;
  for (uint32_t y = 0; y < bitmap->GetHeight(); ++y)
    for (uint32_t x = 0; x < bitmap->GetWidth(); ++x)
      if (Dark(bitmap, x, y)) {
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        // One past the pixel, so that right - left is the width in pixels without a correction.
        box.right = std::max(box.right, x + 1);
        box.bottom = std::max(box.bottom, y + 1);
      }
  return box;
}

// A barcode whose options are set by `setup`.
ISmartPtr<CBarcode> Make(int32_t kind, int32_t width, int32_t height, int32_t mode = SizeModeFill,
                         const std::function<void(IEncodeOptions*)>& setup = nullptr) {
  // The options belong to this one barcode and are changed in place. `setup` runs last, so it can
  // override the sizes and the mode, and it can cast the options to the interface that fits
  // `kind`.
  ISmartPtr<CBarcode> barcode = MakeRef<CBarcode>(kind);
  IEncodeOptions* options = barcode->GetEncodeOptions();
  options->SetBitmapWidth(width);
  options->SetBitmapHeight(height);
  options->SetSizeMode(mode);
  if (setup) setup(options);
  return barcode;
}

// The bitmap as a binary PGM file, with `border` white pixels around it.
void WritePgm(Graphics::IBitmapData* bitmap, const std::string& path, uint32_t border = 0) {
  // The border counts on both sides: 100 pixels with a border of 40 make a picture 180 wide.
  const uint32_t w = bitmap->GetWidth() + 2 * border;
  const uint32_t h = bitmap->GetHeight() + 2 * border;
  std::string bytes = "P5\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      // Must be tested before Dark is called: inside the border x - border would wrap to a huge
      // unsigned value. The && below relies on this.
      const bool inside = x >= border && y >= border && x < w - border && y < h - border;
      bytes += static_cast<char>(inside && Dark(bitmap, x - border, y - border) ? 0 : 255);
    }
  // The temporary stream is flushed and closed at the end of this statement, so another program
  // can open the file right after the call.
  std::ofstream(path, std::ios::binary) << bytes;
}

// FillSymbol is called on a bare zint symbol, so the test sees what the encoder would be given
// without drawing anything.
TEST(Barcode, OptionsStartWithTheirDefaultsAndReachTheEncoder) {
  ISmartPtr<CBarcode> pdf = MakeRef<CBarcode>(BarcodeKindPDF417);
  auto* p = static_cast<IEncodePDF417*>(pdf->GetEncodeOptions());
  // A second call returns the same object, which is why settings made through a kept pointer reach
  // a later Encode.
  EXPECT_EQ(pdf->GetEncodeOptions(), p);
  EXPECT_EQ(p->GetVariant(), 1);
  EXPECT_EQ(p->GetErrorCorrection(), -1);
  EXPECT_EQ(p->GetColumns(), 0);
  EXPECT_EQ(p->GetSizeMode(), 1);
  // The four values are OR-ed, so the result is 0 only if each of them is 0.
  EXPECT_EQ(p->GetBitmapWidth() | p->GetBitmapHeight() | p->GetModuleWidth() | p->GetModuleHeight(), 0);
  EXPECT_TRUE(p->CanStretch());
  // One symbol serves all the FillSymbol calls below, so every field checked has to be written
  // anew by the call before it. It is released by hand once the last check is done.
  zint_symbol* symbol = ZBarcode_Create();
  struct Pdf {
    int32_t variant, columns;
    int symbology, option2;
  };
  // Column counts outside 0 to 22 reach the encoder as 22, for 30 as well as for -1, while 0, 2, 5
  // and 22 pass unchanged. Variant 9 is unknown and gives the same symbology as variant 1.
  for (const Pdf& c : {Pdf{1, 30, 55, 22}, Pdf{2, -1, 56, 22}, Pdf{3, 5, 106, 5}, Pdf{4, 0, 84, 0},
                       Pdf{5, 2, 108, 2}, Pdf{9, 22, 55, 22}}) {
    p->SetVariant(c.variant);
    p->SetColumns(c.columns);
    p->FillSymbol(symbol);
    EXPECT_EQ(symbol->symbology, c.symbology) << c.variant;
    EXPECT_EQ(symbol->option_2, c.option2) << c.columns;
  }

  ISmartPtr<CBarcode> qr = MakeRef<CBarcode>(BarcodeKindQRcode);
  auto* q = static_cast<IEncodeQRcode*>(qr->GetEncodeOptions());
  EXPECT_FALSE(q->CanStretch());
  // Symbol size and error correction exclude each other for QR codes: setting the level resets the
  // size to 0, and setting the size resets the level. The last setter called wins.
  q->SetSymbolSize(25);
  q->SetErrorCorrection(3);
  EXPECT_EQ(q->GetSymbolSize(), 0);
  q->SetSymbolSize(25);
  EXPECT_EQ(q->GetErrorCorrection(), 0);
  // Requested modules per side to the version asked for.
  for (const auto& [size, version] : std::vector<std::pair<int32_t, int>>{
           {25, 2}, {24, 1}, {21, 1}, {20, 0}, {0, 0}, {-5, 0}, {176, 39}, {177, 40}, {100000, 40}}) {
    // A QR code of version v has 17 + 4v modules per side, and sizes in between round down: (24 -
    // 17) / 4 gives 1 and (176 - 17) / 4 gives 39. Below 21 the version is 0, which leaves the
    // choice to the encoder; above 177 it stays at 40.
    q->SetSymbolSize(size);
    q->FillSymbol(symbol);
    EXPECT_EQ(symbol->option_2, version) << size;
    EXPECT_EQ(symbol->symbology, BARCODE_QRCODE);
  }
  q->SetVariant(2);
  q->FillSymbol(symbol);
  EXPECT_EQ(symbol->symbology, BARCODE_HIBC_QR);

  ISmartPtr<CBarcode> dm = MakeRef<CBarcode>(BarcodeKindDataMatrix);
  auto* d = static_cast<IEncodeDataMatrix*>(dm->GetEncodeOptions());
  // Unlike the QR size, this is zint's own size number and goes through as it is, not a count of
  // modules.
  d->SetSymbolSize(7);
  d->SetSquareOnly(1);
  d->FillSymbol(symbol);
  EXPECT_EQ(symbol->symbology, BARCODE_DATAMATRIX);
  EXPECT_EQ(symbol->option_1, 1);
  EXPECT_EQ(symbol->option_2, 7);
  EXPECT_EQ(symbol->option_3, DM_SQUARE);
  ZBarcode_Delete(symbol);

  // The kinds run from 1 to 3; these are the values just outside, refused already by the
  // constructor.
  EXPECT_EQ(ErrorOf([] { MakeRef<CBarcode>(0); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([] { MakeRef<CBarcode>(4); }), ErrorInvalidParam);
}

TEST(Barcode, ModulesArePlacedByTheSizeMode) {
  // 21 x 21 modules into 100 x 60: modules of 2 x 2 pixels from (29, 9).
  ISmartPtr<CBarcode> qr = Make(BarcodeKindQRcode, 100, 60);
  // The module size is the smaller of 100 / 21 = 4 and 60 / 21 = 2, as QR modules stay square. The
  // symbol is then 42 pixels wide and high, and half of what remains goes before it: (100 - 42) /
  // 2 = 29 and (60 - 42) / 2 = 9.
  ISmartPtr<Graphics::IBitmapData> bitmap = qr->Encode(u"Hello");
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->GetWidth(), 100u);
  EXPECT_EQ(bitmap->GetHeight(), 60u);
  EXPECT_EQ(bitmap->GetFormat(), Graphics::BitmapGray1);
  EXPECT_EQ(bitmap->GetResolution(), 72);
  ASSERT_EQ(bitmap->GetPalette()->GetCount(), 2u);
  EXPECT_EQ(bitmap->GetPalette()->GetData()[0], 0);
  EXPECT_EQ(bitmap->GetPalette()->GetData()[1], 255);
  Box box = DarkBox(bitmap.Get());
  EXPECT_EQ(box.left, 29u);
  EXPECT_EQ(box.top, 9u);
  EXPECT_EQ(box.right, 29u + 42);
  EXPECT_EQ(box.bottom, 9u + 42);
  // The finder's corner module is two by two pixels, its inner ring light.
  EXPECT_TRUE(Dark(bitmap.Get(), 30, 10));
  // Pixels (31, 11) and (32, 12) are opposite corners of the same module, the second one
  // diagonally, so a module drawn too small or shifted by a pixel shows up here.
  EXPECT_FALSE(Dark(bitmap.Get(), 31, 11));
  EXPECT_FALSE(Dark(bitmap.Get(), 32, 12));

  // Mode 3: fixed modules of 3 x 2 pixels need 63 x 42.
  auto fixed = [](IEncodeOptions* o) {
    o->SetModuleWidth(3);
    o->SetModuleHeight(2);
  };
  bitmap = Make(BarcodeKindQRcode, 63, 42, SizeModeFixed, fixed)->Encode(u"Hello");
  // 21 modules of 3 pixels are 63 and of 2 pixels are 42, so the symbol fills the bitmap to its
  // edges with no margin.
  box = DarkBox(bitmap.Get());
  EXPECT_EQ(box.left, 0u);
  EXPECT_EQ(box.right, 63u);
  EXPECT_EQ(box.bottom, 42u);
  // One pixel too few is an error in the fixed mode; the modules are not shrunk to fit.
  EXPECT_EQ(ErrorOf([&] { Make(BarcodeKindQRcode, 62, 42, SizeModeFixed, fixed)->Encode(u"Hello"); }),
            ErrorInvalidUse);

  // PDF417 stretches: modules W / C wide and H / R high.
  ISmartPtr<CBarcode> pdf = Make(BarcodeKindPDF417, 500, 300);
  bitmap = pdf->Encode(u"stretch");
  box = DarkBox(bitmap.Get());
  // Counts the modules across by encoding the same text at one pixel per module. The dark box
  // gives the full width because a PDF417 row begins and ends with a dark bar.
  const uint32_t columns = [&] {
    ISmartPtr<Graphics::IBitmapData> one =
        Make(BarcodeKindPDF417, 1152, 200, SizeModeFixed, [](IEncodeOptions* o) {
          o->SetModuleWidth(1);
          o->SetModuleHeight(1);
        })->Encode(u"stretch");
    const Box b = DarkBox(one.Get());
    return b.right - b.left;
  }();
  ASSERT_GT(columns, 0u);
  // Rounded down to whole pixels, the remainder being shared between the two sides. With 103
  // columns it would be 4 pixels per module, 412 in all, and a left margin of 44.
  const uint32_t xs = 500 / columns;
  EXPECT_EQ(box.right - box.left, columns * xs);
  EXPECT_EQ(box.left, (500 - columns * xs) / 2);
  EXPECT_NE(box.bottom - box.top, 0u);

  // Rows of whole bytes; what lies outside the symbol stays light.
  bitmap = Make(BarcodeKindDataMatrix, 13, 40)->Encode(u"A");
  EXPECT_EQ(bitmap->GetWidth(), 13u);
  box = DarkBox(bitmap.Get());
  // "A" gives a symbol of 10 x 10 modules. 13 / 10 leaves one pixel per module, so it is 10 wide
  // and starts at row (40 - 10) / 2 = 15. Thirteen pixels also do not fill whole bytes, which
  // tests the padding bits at the end of a row.
  EXPECT_EQ(box.right - box.left, 10u);
  EXPECT_EQ(box.top, 15u);
}

TEST(Barcode, SizesAndTextsThatCannotBeDrawnAreRefused) {
  struct Case {
    const char* name;
    int32_t kind, variant, width, height, mode;
    std::u16string text;
    int32_t error;
  };
  // Missing text is a wrong parameter; a size, mode or text that the symbol cannot be drawn with
  // is a wrong use. The huge sides have products beyond 32 bits (100000 x 100000 is 10^10 pixels),
  // so the size has to be refused before any arithmetic on them can wrap.
  const std::vector<Case> cases = {
      {"narrower than the symbol", BarcodeKindQRcode, 1, 10, 10, 1, u"Hello", ErrorInvalidUse},
      {"zero", BarcodeKindQRcode, 1, 0, 0, 1, u"Hello", ErrorInvalidUse},
      {"negative", BarcodeKindQRcode, 1, -1, -1, 2, u"Hello", ErrorInvalidUse},
      {"negative PDF417", BarcodeKindPDF417, 1, -1, 100, 1, u"Hello", ErrorInvalidUse},
      {"1e5 x 1e5", BarcodeKindPDF417, 1, 100000, 100000, 1, u"Hello", ErrorInvalidUse},
      {"1e5 x 1e5 QR", BarcodeKindQRcode, 1, 100000, 100000, 2, u"Hello", ErrorInvalidUse},
      {"largest", BarcodeKindDataMatrix, 1, INT32_MAX, INT32_MAX, 1, u"Hello", ErrorInvalidUse},
      {"unknown mode", BarcodeKindQRcode, 1, 100, 100, 7, u"Hello", ErrorInvalidUse},
      {"fixed without module size", BarcodeKindQRcode, 1, 100, 100, 3, u"Hello", ErrorInvalidUse},
      {"no text", BarcodeKindQRcode, 1, 100, 100, 1, u"", ErrorInvalidParam},
      {"5,000 A as QR", BarcodeKindQRcode, 1, 1000, 1000, 1, std::u16string(5000, u'A'), ErrorInvalidUse},
      {"euro in HIBC", BarcodeKindQRcode, 2, 1000, 1000, 1, u"€", ErrorInvalidUse},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made outside ErrorOf on purpose of the check: the setters must accept these values, and the
    // refusal has to come from Encode.
    ISmartPtr<CBarcode> barcode = Make(c.kind, c.width, c.height, c.mode);
    // The cast is valid for QR options only, so `variant` has no effect in the rows of other
    // kinds.
    if (c.kind == BarcodeKindQRcode)
      static_cast<IEncodeQRcode*>(barcode->GetEncodeOptions())->SetVariant(c.variant);
    EXPECT_EQ(ErrorOf([&] { barcode->Encode(c.text.c_str()); }), c.error);
  }
  EXPECT_EQ(ErrorOf([] { Make(BarcodeKindQRcode, 100, 100)->Encode(nullptr); }), ErrorInvalidParam);
  // The encoder's own choice of character set for text outside Latin-1 is no failure.
  ISmartPtr<CBarcode> qr = Make(BarcodeKindQRcode, 100, 100);
  ISmartPtr<Graphics::IBitmapData> bitmap = qr->Encode(U("Grüße € 1").c_str());
  ASSERT_TRUE(bitmap);
  ISmartPtr<IStr> text = qr->Decode(bitmap.Get());
  ASSERT_TRUE(text);
  EXPECT_EQ(std::u16string(text->GetText()), U("Grüße € 1"));
}

TEST(Barcode, LuminanceComesFromThePaletteOrTheColour) {
  ISmartPtr<Graphics::CStreamBitmap> grey =
      Graphics::CStreamBitmap::CreateEmpty(4, 1, Graphics::BitmapIndexed8);
  const uint8_t palette[4] = {10, 20, 30, 40};
  grey->SetPalette(Graphics::BitmapGray8, 4, palette);
  uint8_t* row = grey->GetRow(0);
  // The indexes run against the palette, so the expected 40, 30, 20, 10 can only come from a
  // lookup and not from the raw samples.
  row[0] = 3, row[1] = 2, row[2] = 1, row[3] = 0;
  grey->PutRow(0);
  CLuminanceSource source(grey.Get());
  EXPECT_EQ(std::vector<uint8_t>(source.GetRow(0), source.GetRow(0) + 4),
            (std::vector<uint8_t>{40, 30, 20, 10}));

  ISmartPtr<Graphics::CStreamBitmap> colour =
      Graphics::CStreamBitmap::CreateEmpty(2, 1, Graphics::BitmapBGRA);
  row = colour->GetRow(0);
  // Bytes are in the order blue, green, red, alpha: one pure red pixel and one white. Red weighs
  // 0.299 in the usual luma formula, and 0.299 x 255 = 76.2 gives 76.
  const uint8_t pixels[8] = {0, 0, 255, 255, 255, 255, 255, 255};
  std::copy(pixels, pixels + 8, row);
  colour->PutRow(0);
  CLuminanceSource red(colour.Get());
  EXPECT_EQ(red.GetRow(0)[0], 76);
  EXPECT_EQ(red.GetRow(0)[1], 255);

  ISmartPtr<Graphics::CStreamBitmap> bare =
      Graphics::CStreamBitmap::CreateEmpty(2, 2, Graphics::BitmapIndexed4);
  // Without a palette an index has no brightness, so the source is refused when it is constructed,
  // not when a row is read.
  EXPECT_EQ(ErrorOf([&] { CLuminanceSource s(bare.Get()); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([] { CLuminanceSource s(nullptr); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([] { MakeRef<CBarcode>(1)->Decode(nullptr); }), ErrorInvalidParam);
  // A blank bitmap holds no symbol.
  ISmartPtr<Graphics::CStreamBitmap> blank =
      Graphics::CStreamBitmap::CreateEmpty(40, 40, Graphics::BitmapGray8);
  // Finding nothing is a null text and no error, unlike the null bitmap above.
  EXPECT_FALSE(MakeRef<CBarcode>(2)->Decode(blank.Get()));
}

// A picture on which the reader library's PDF417 decoder reads out of bounds (found by the
// decode fuzzer; its first three bytes pick the symbology, the layout and the width, the rest
// are 8-bit grey rows) ends in an error or no text, and the process runs on.
TEST(Barcode, APictureThatBreaksTheReaderLibraryEndsInAnError) {
  const std::string input = Testing::ReadFileBytes(std::string(TQ_SOURCE_DIR) +
                                                   "/tests/data/barcode/pdf417_reader_out_of_bounds.bin");
  ASSERT_GT(input.size(), 3u);
  const auto* bytes = reinterpret_cast<const uint8_t*>(input.data());
  // The low ten bits of bytes 1 and 2 plus one, so the width lies between 1 and 1024 and the
  // division below cannot be by zero. Bytes 01 2C would give 301.
  const uint32_t width = 1 + ((uint32_t{bytes[1]} << 8 | bytes[2]) & 0x3FF);
  // Only whole rows count; bytes left over at the end are ignored. The size check above keeps the
  // subtraction from wrapping.
  const uint32_t height = static_cast<uint32_t>((input.size() - 3) / width);
  ASSERT_GT(height, 0u);
  ISmartPtr<Graphics::CStreamBitmap> bitmap =
      Graphics::CStreamBitmap::CreateEmpty(width, height, Graphics::BitmapGray8);
  for (uint32_t y = 0; y < height; ++y) {
    std::memcpy(bitmap->GetRow(static_cast<int32_t>(y)), bytes + 3 + size_t{y} * width, width);
    bitmap->PutRow(y);
  }
  bitmap->GetRow(-1);
  // The picture is offered to all three kinds, so the byte that picks the symbology is not used
  // here.
  for (int32_t kind = 1; kind <= 3; ++kind) {
    ISmartPtr<IStr> text;
    const int32_t error = ErrorOf([&] { text = MakeRef<CBarcode>(kind)->Decode(bitmap.Get()); });
    // Either outcome is accepted, but a text read from this picture would be wrong.
    EXPECT_TRUE(error != 0 || !text) << kind;
  }
  // Reads go on after that, and after the reading process was killed from outside.
  ISmartPtr<CBarcode> qr = Make(BarcodeKindQRcode, 100, 100);
  ISmartPtr<Graphics::IBitmapData> symbol = qr->Encode(u"after");
  ASSERT_TRUE(symbol);
  // The first round reads after the broken picture, the second after the kill at the end of the
  // first, which shows that a new reading process is started when the old one is gone.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ISmartPtr<IStr> read = qr->Decode(symbol.Get());
    ASSERT_TRUE(read);
    EXPECT_EQ(std::u16string(read->GetText()), u"after");
    const std::vector<pid_t> readers = Testing::ChildrenNamed("tq-barcode-reader");
    EXPECT_EQ(readers.size(), 1u) << "one reading process, kept between reads";
    for (pid_t reader : readers) kill(reader, SIGKILL);
    // Killed, not yet reaped: it has ended once it is a zombie.
    for (int wait = 0; wait < 200 && !Testing::ChildrenNamed("tq-barcode-reader").empty(); ++wait)
      usleep(10000);
  }
}

// ---------------------------------------------------------------------------------------------
// Against other programs

struct Symbol {
  const char* name;
  int32_t kind;
  int32_t variant;  // PDF417 and QR
  // The default depends on the kind: PDF417 takes -1, while Configure skips a 0 for QR.
  int32_t ecc;      // -1 default
  int32_t size;     // QR modules or Data Matrix size number; PDF417 columns
  bool square;
  std::string text;   // UTF-8
  int zintSymbology;  // -b
  std::vector<std::string> zintOptions;
  const char* format;  // ZXingReader's name; null: it has none
};

std::vector<Symbol> Symbols() {
  const std::string near(1800, '7');
  // Settings appear on both sides in their own units: "qr version" asks for 33 modules, and (33 -
  // 17) / 4 = 4 is the --vers=4 given to zint.
  return {
      {"pdf417 ascii", 1, 1, -1, 0, false, "Hello, World 123", 55, {}, "PDF417"},
      {"pdf417 umlauts", 1, 1, 5, 4, false, "Grüße", 55, {"--secure=5", "--cols=4"}, "PDF417"},
      {"pdf417 euro", 1, 1, -1, 0, false, "Grüße € 1", 55, {}, "PDF417"},
      {"pdf417 truncated", 1, 2, 2, 3, false, "Truncated 417", 56, {"--secure=2", "--cols=3"}, "PDF417"},
      {"pdf417 hibc", 1, 3, -1, 0, false, "A123BJC5D6E71", 106, {}, "PDF417"},
      {"micro pdf417", 1, 4, -1, 0, false, "Micro", 84, {}, nullptr},
      {"hibc micro pdf417", 1, 5, -1, 0, false, "A123BJC5D6E71", 108, {}, nullptr},
      {"pdf417 near capacity",
       1,
       1,
       2,
       20,
       false,
       std::string(1500, '9'),
       55,
       {"--secure=2", "--cols=20"},
       "PDF417"},
      {"qr ascii", 2, 1, 0, 0, false, "Hello, World 123", 58, {}, "QRCode"},
      {"qr ecc", 2, 1, 4, 0, false, "Grüße", 58, {"--secure=4"}, "QRCode"},
      {"qr version", 2, 1, 0, 33, false, "Grüße € 1", 58, {"--vers=4"}, "QRCode"},
      {"qr hibc", 2, 2, 0, 0, false, "A123BJC5D6E71", 104, {}, "QRCode"},
      {"qr near capacity", 2, 1, 0, 0, false, std::string(7000, '1'), 58, {}, "QRCode"},
      {"datamatrix ascii", 3, 0, 0, 0, false, "Hello, World 123", 71, {}, "DataMatrix"},
      {"datamatrix square", 3, 0, 0, 0, true, "Grüße rectangular?", 71, {"--square"}, "DataMatrix"},
      {"datamatrix size", 3, 0, 0, 27, false, "Grüße € 1", 71, {"--vers=27"}, "DataMatrix"},
      {"datamatrix near capacity", 3, 0, 0, 0, false, near, 71, {}, "DataMatrix"},
  };
}

// `module` matters in the fixed mode; the callers that let the size mode scale the symbol pass 0.
ISmartPtr<CBarcode> Configure(const Symbol& s, int32_t width, int32_t height, int32_t mode, int32_t module) {
  return Make(s.kind, width, height, mode, [&](IEncodeOptions* o) {
    o->SetModuleWidth(module);
    o->SetModuleHeight(module);
    if (s.kind == BarcodeKindPDF417) {
      auto* p = static_cast<IEncodePDF417*>(o);
      p->SetVariant(s.variant);
      p->SetErrorCorrection(s.ecc);
      p->SetColumns(s.size);
    } else if (s.kind == BarcodeKindQRcode) {
      auto* q = static_cast<IEncodeQRcode*>(o);
      q->SetVariant(s.variant);
      // Zeros are skipped because size and error correction reset each other. A row can therefore
      // set one of the two, not both.
      if (s.size) q->SetSymbolSize(s.size);
      if (s.ecc) q->SetErrorCorrection(s.ecc);
    } else {
      auto* d = static_cast<IEncodeDataMatrix*>(o);
      d->SetSymbolSize(s.size);
      d->SetSquareOnly(s.square);
    }
  });
}

// Compares module by module with the zint program, so a difference in options, in row order or in
// the reading of zint's packed rows is found even where a reader would correct it.
TEST(BarcodePeers, ModulesEqualTheEncodersDump) {
  for (const Symbol& s : Symbols()) {
    SCOPED_TRACE(s.name);
    std::vector<std::string> args = {"zint", "-b", std::to_string(s.zintSymbology), "--dump"};
    args.insert(args.end(), s.zintOptions.begin(), s.zintOptions.end());
    args.push_back("-d");
    args.push_back(s.text);
    const Testing::ProgramResult dump = RunProgram(args, false);
    ASSERT_EQ(dump.status, 0) << dump.output;
    std::vector<std::string> lines;
    size_t start = 0;
    // Splits the dump at line breaks and drops empty lines, so that each entry is one row of
    // modules.
    for (size_t end; (end = dump.output.find('\n', start)) != std::string::npos; start = end + 1)
      if (end > start) lines.push_back(dump.output.substr(start, end - start));
    // One pixel per module, the symbol found by its dark edges.
    ISmartPtr<Graphics::IBitmapData> bitmap =
        Configure(s, 1200, 220, SizeModeFixed, 1)->Encode(U(s.text).c_str());
    const Box box = DarkBox(bitmap.Get());
    // Has to hold before the loop, which uses the line number as the pixel row below box.top.
    ASSERT_EQ(box.bottom - box.top, lines.size());
    for (uint32_t r = 0; r < lines.size(); ++r) {
      std::string bits;
      for (char h : lines[r]) {
        if (h == ' ') continue;
        const int v = std::stoi(std::string(1, h), nullptr, 16);
        // Each hex digit holds four modules, the leftmost in the highest bit: A is 1010, dark,
        // light, dark, light.
        for (int b = 3; b >= 0; --b) bits += ((v >> b) & 1) ? '1' : '0';
      }
      std::string ours;
      for (uint32_t x = box.left; x < box.right; ++x) ours += Dark(bitmap.Get(), x, box.top + r) ? '1' : '0';
      // A dump row is filled up to whole digits, so it may be longer: 21 modules take 6 digits, or
      // 24 bits. The extra bits are compared separately and must all be light.
      ASSERT_GE(bits.size(), ours.size());
      EXPECT_EQ(bits.substr(0, ours.size()), ours) << "row " << r;
      EXPECT_EQ(bits.find('1', ours.size()), std::string::npos) << "row " << r;
    }
  }
}

// The text ZXingReader prints for the symbol it found.
std::string ZXingText(const std::string& output) {
  const std::string label = "Text:       \"";
  const size_t start = output.find(label);
  if (start == std::string::npos) return "(none)";
  const size_t end = output.find('\n', start);
  // Searches backwards from the end of the line, so quotes inside the text are kept and only the
  // closing one is cut off.
  const size_t quote = output.rfind('"', end);
  return output.substr(start + label.size(), quote - start - label.size());
}

TEST(BarcodePeers, OurSymbolsReadBackWithOtherReaders) {
  // The process id keeps test processes running at the same time out of each other's files.
  Testing::CTempFolder folder("tq-barcode-" + std::to_string(getpid()));
  ASSERT_TRUE(folder.Ok());
  for (const Symbol& s : Symbols()) {
    SCOPED_TRACE(s.name);
    // Modules of three pixels in the square kinds; PDF417 stretched over a wide bitmap.
    ISmartPtr<CBarcode> barcode = s.kind == BarcodeKindPDF417 ? Configure(s, 1150, 600, SizeModeFill, 0)
                                                              : Configure(s, 900, 900, SizeModeFit, 0);
    ISmartPtr<Graphics::IBitmapData> bitmap = barcode->Encode(U(s.text).c_str());
    ASSERT_TRUE(bitmap);
    // Our reader, in any case.
    ISmartPtr<IStr> back = barcode->Decode(bitmap.Get());
    // HIBC symbols carry a leading plus sign and a check character around the data, so their text
    // is searched for instead of compared. Variant 4 is no HIBC, but it has no format name and its
    // text is not compared at all.
    const bool hibc = s.variant >= 3 || (s.kind == BarcodeKindQRcode && s.variant == 2);
    if (s.format) {
      ASSERT_TRUE(back);
      if (!hibc) EXPECT_EQ(std::u16string(back->GetText()), U(s.text));
      if (hibc) EXPECT_NE(std::u16string(back->GetText()).find(U(s.text)), std::u16string::npos);
    }
    if (!s.format) continue;
    const std::string pgm = folder.File("ours.pgm");
    WritePgm(bitmap.Get(), pgm);
    // The picture has no border here, and -ispure tells the reader to expect nothing but the
    // symbol.
    const Testing::ProgramResult zx = RunProgram({"ZXingReader", "-ispure", "-format", s.format, pgm}, false);
    EXPECT_EQ(zx.status, 0);
    if (hibc)
      EXPECT_NE(ZXingText(zx.output).find(s.text), std::string::npos) << zx.output;
    else
      EXPECT_EQ(ZXingText(zx.output), s.text) << zx.output;
    // This reader gets a light border of 40 pixels as the quiet zone. The 7000-digit symbol is
    // left out by the length test.
    if (s.kind == BarcodeKindQRcode && s.text.size() < 1000) {
      WritePgm(bitmap.Get(), pgm, 40);
      const Testing::ProgramResult zbar = RunProgram({"zbarimg", "-q", "--raw", pgm}, false);
      EXPECT_NE(zbar.output.find(s.text), std::string::npos) << zbar.output;
    }
    // C3 is the UTF-8 lead byte of "ü" and "ß", so texts with umlauts are skipped along with the
    // long one. Of the current rows only "datamatrix ascii" gets here.
    if (s.kind == BarcodeKindDataMatrix && s.text.size() < 200 && s.text.find('\xc3') == std::string::npos) {
      WritePgm(bitmap.Get(), pgm, 30);
      const Testing::ProgramResult dmtx = RunProgram({"dmtxread", "-N1", pgm}, false);
      // Compares just the start of the output, so anything printed after the text does not matter.
      EXPECT_EQ(dmtx.output.substr(0, s.text.size()), s.text);
    }
  }
}

// Goes through the engine's own picture decoder, so the barcode reader gets the pixel format that
// decoder delivers and not the one-bit bitmaps Encode makes.
ISmartPtr<Graphics::IBitmapDataEx> LoadPng(const std::string& path) {
  ISmartPtr<IStream> stream(Testing::StreamOf(Testing::ReadFileBytes(path)).Get());
  return OS::CSystemTools::Instance()->GetWICLibrary()->DecodeStream(stream.Get(), nullptr);
}

TEST(BarcodePeers, OtherEncodersPicturesDecode) {
  Testing::CTempFolder folder("tq-barcode-png-" + std::to_string(getpid()));
  ASSERT_TRUE(folder.Ok());
  struct Picture {
    const char* name;
    int32_t kind;
    std::vector<std::string> command;  // writes out.png
    std::string text;
  };
  // Has to come before the list, as the path is copied into every command.
  const std::string out = folder.File("out.png");
  const std::vector<Picture> pictures = {
      {"zint pdf417",
       1,
       {"zint", "-b", "55", "--scale=2", "-o", out, "-d", "Grüße from zint"},
       "Grüße from zint"},
      {"zint qr", 2, {"zint", "-b", "58", "--scale=3", "-o", out, "-d", "Grüße € 1"}, "Grüße € 1"},
      {"zint datamatrix", 3, {"zint", "-b", "71", "--scale=3", "-o", out, "-d", "zint DM 42"}, "zint DM 42"},
      {"qrencode", 2, {"qrencode", "-s", "4", "-o", out, "qrencode says hi"}, "qrencode says hi"},
      {"ZXingWriter qr",
       2,
       {"ZXingWriter", "-size", "300x300", "QRCode", "written by ZXing", out},
       "written by ZXing"},
      {"ZXingWriter datamatrix",
       3,
       {"ZXingWriter", "-size", "300x300", "DataMatrix", "DM by ZXing", out},
       "DM by ZXing"},
      {"ZXingWriter pdf417",
       1,
       {"ZXingWriter", "-size", "600x300", "PDF417", "PDF417 by ZXing", out},
       "PDF417 by ZXing"},
  };
  for (const Picture& p : pictures) {
    SCOPED_TRACE(p.name);
    // Removes the picture of the previous round; otherwise a program that ends with status 0 but
    // writes nothing would be judged by the old file.
    std::remove(out.c_str());
    const Testing::ProgramResult made = RunProgram(p.command, false);
    ASSERT_EQ(made.status, 0) << made.output;
    ISmartPtr<Graphics::IBitmapDataEx> bitmap = LoadPng(out);
    ASSERT_TRUE(bitmap);
    // The reader is told which kind to look for; it is the kind of the barcode object that
    // decides, and no options are needed for decoding.
    ISmartPtr<IStr> text = MakeRef<CBarcode>(p.kind)->Decode(bitmap.Get());
    ASSERT_TRUE(text);
    EXPECT_EQ(std::u16string(text->GetText()), U(p.text));
  }
}

}  // namespace
}  // namespace Barcode
}  // namespace TQ
