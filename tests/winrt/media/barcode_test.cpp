// The public barcode classes against independent readers and writers: symbols encoded here are
// read back by ZXingReader, zbarimg and dmtxread; symbols written by zint and qrencode are read
// here; settings are shared between option wrappers; refusals are clean.

#include "tq/uwp/barcode/barcode.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"
#include "engine/foundation/text/utf8.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "tests/winrt/support/result_of.h"
#include "tq/uwp/app_factory.h"
#include "tq/uwp/application.h"
#include "tq/uwp/barcode/encode_data_matrix.h"
#include "tq/uwp/barcode/encode_pdf417.h"
#include "tq/uwp/barcode/encode_q_rcode.h"
#include "tq/uwp/barcode/encodeoptions.h"
#include "tq/uwp/graphics/bitmap_data.h"
#include "tq/uwp/pdf_orvane_sdk.h"

namespace TQ::UWP::Barcode {
namespace {

using Platform::CRuntimePtr;
using Platform::HString;
using Testing::Boundary;
using Testing::ResultOf;
namespace fs = std::filesystem;

// Helpers and tests take every stream, bitmap and barcode from this one factory, so each object is
// made the way a caller of the public classes would make it.
CRuntimePtr<AppFactory> Factory() { return PDFOrvaneSDK::GetApplication()->GetFactory(); }

class BarcodeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folder.
    // Tests within one process reuse the name, which works because TearDown removes the folder
    // after each of them.
    m_dir = fs::temp_directory_path() / ("tq-barcode-" + std::to_string(::getpid()));
    fs::create_directories(m_dir);
  }
  void TearDown() override { fs::remove_all(m_dir); }

  std::string Path(const std::string& name) const { return (m_dir / name).string(); }

  // The bitmap as a PNG file of the test's folder.
  std::string WritePng(Graphics::BitmapData* bitmap, const std::string& name) const {
    auto stream = Factory()->CreateStream();
    bitmap->Save(stream.Get(), 3, 0);
    IStream* engine = stream->GetEngineStream();
    // Sized by the whole stream, so that the single Read below takes in the complete file.
    std::vector<char> bytes(static_cast<size_t>(engine->GetSize()));
    // Save has just written to this stream, so it is put back to its first byte before the read.
    engine->Seek(0, SeekFromStart);
    engine->Read(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
    const std::string path = Path(name);
    // The ofstream is a temporary: it is flushed and closed at the end of this statement, so the
    // file is complete on disk before a peer program gets its path.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  CRuntimePtr<Graphics::BitmapData> ReadImage(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator are needed: without them the line would
    // declare a function, not a vector.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto stream = Factory()->CreateStreamFromBytes(Platform::PassArray<uint8_t>(bytes.data(), bytes.size()));
    stream->GetEngineStream()->Seek(0, SeekFromStart);
    return Factory()->LoadBitmap(stream.Get());
  }

  // Standard output of `command`, and whether it exited with 0.
  static bool Run(const std::string& command, std::string& out) {
    // Callers reuse one string for several commands. Clearing it first means a command that fails
    // to start leaves nothing of the previous output behind.
    out.clear();
    // The command goes through the shell, so callers quote their own arguments. Error output is
    // dropped because the tests compare standard output byte by byte.
    FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe) return false;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    // pclose gives the wait status of the shell, which is 0 just for a normal exit with code 0. A
    // program that is not installed makes the shell exit with 127, so a missing peer fails the
    // test instead of skipping it.
    return ::pclose(pipe) == 0;
  }

  fs::path m_dir;
};

// The view is built from a bare pointer and so runs to the first NUL. An empty string is answered
// before its Data() is looked at.
std::string Utf8Of(const HString& text) {
  return text.IsEmpty() ? std::string() : Utf16ToUtf8(std::u16string_view(text.Data()));
}

TEST_F(BarcodeTest, EachKindHandsOutItsOptionsClassWithSharedSettingsAndDefaults) {
  struct Case {
    int32_t kind;
    const char16_t* optionsClass;
  };
  const Case cases[] = {{1, u"TQ.UWP.Barcode.EncodePDF417"},
                        {2, u"TQ.UWP.Barcode.EncodeQRcode"},
                        {3, u"TQ.UWP.Barcode.EncodeDataMatrix"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    auto barcode = Factory()->CreateBarcode(c.kind);
    ASSERT_TRUE(barcode);
    EXPECT_EQ(barcode->GetKind(), c.kind);
    auto first = barcode->GetEncodeOptions();
    auto second = barcode->GetEncodeOptions();
    ASSERT_TRUE(first && second);
    // The wrappers have to be two objects, or the sharing check at the end of the loop would
    // compare an object with itself.
    EXPECT_NE(first.Get(), second.Get());
    const char16_t* name = nullptr;
    first->GetRuntimeClassName(&name);
    EXPECT_EQ(std::u16string(name), c.optionsClass);
    // The common settings start as the engine's and are shared through every wrapper.
    auto write = [&](Platform::IRuntimeObject* o, int32_t width, int32_t scale) {
      // RtCast gives null for the other classes, so the three lines can stand in a row without an
      // else. The comma puts both setters under one if.
      if (auto* p = Platform::RtCast<EncodePDF417>(o)) p->PutWidth(width), p->PutScaleMode(scale);
      if (auto* q = Platform::RtCast<EncodeQRcode>(o)) q->PutWidth(width), q->PutScaleMode(scale);
      if (auto* d = Platform::RtCast<EncodeDataMatrix>(o)) d->PutWidth(width), d->PutScaleMode(scale);
    };
    auto read = [&](Platform::IRuntimeObject* o) -> std::pair<int32_t, int32_t> {
      if (auto* p = Platform::RtCast<EncodePDF417>(o)) return {p->GetWidth(), p->GetScaleMode()};
      if (auto* q = Platform::RtCast<EncodeQRcode>(o)) return {q->GetWidth(), q->GetScaleMode()};
      // Used without a null test: what is neither of the first two classes is taken to be the Data
      // Matrix options.
      auto* d = Platform::RtCast<EncodeDataMatrix>(o);
      return {d->GetWidth(), d->GetScaleMode()};
    };
    EXPECT_EQ(read(first.Get()), std::make_pair(0, 1));
    // Neither 321 nor 3 is a starting value (those are 0 and 1), so reading them through the
    // second wrapper shows that the write reached it.
    write(first.Get(), 321, 3);
    EXPECT_EQ(read(second.Get()), std::make_pair(321, 3));
  }
  // The barcode here is a temporary that no variable holds on to, yet its options are used in the
  // lines that follow.
  auto pdf = Platform::RtAs<EncodePDF417>(Factory()->CreateBarcode(1)->GetEncodeOptions());
  EXPECT_EQ(pdf->GetVariant(), 1);
  EXPECT_EQ(pdf->GetErrorCorrection(), -1);
  EXPECT_EQ(pdf->GetColumns(), 0);
  auto dm = Platform::RtAs<EncodeDataMatrix>(Factory()->CreateBarcode(3)->GetEncodeOptions());
  dm->PutSquareOnly(true);
  EXPECT_TRUE(dm->GetSquareOnly());
}

TEST_F(BarcodeTest, OptionsOutliveTheirBarcode) {
  // Declared outside the block so that the barcode's own reference is gone before the options are
  // used.
  CRuntimePtr<EncodeQRcode> qr;
  {
    auto barcode = Factory()->CreateBarcode(2);
    qr = Platform::RtAs<EncodeQRcode>(barcode->GetEncodeOptions());
  }
  ASSERT_TRUE(qr);
  qr->PutModules(25);
  EXPECT_EQ(qr->GetModules(), 25);
}

// What an encoded symbol must read back as, and which peers read its kind.
struct EncodeCase {
  const char* name;
  int32_t kind;
  // Width and height are the bitmap's exact size in pixels. The module sizes are non-zero just in
  // the cases with scale mode 3; the other modes leave them 0.
  int32_t width, height, scaleMode, moduleWidth, moduleHeight;
  // PDF417 columns, QR modules per side, Data Matrix symbol size; 0 leaves the encoder's choice.
  int32_t size;
  // PDF417 and QR error correction; 0 leaves it.
  int32_t level;
  const char* text;
};

TEST_F(BarcodeTest, EncodedSymbolsReadBackInThePeers) {
  // In the case of 33 fixed modules, 33 * 8 = 264 pixels, so the symbol fits the 400 pixel bitmap
  // with room around it. 33 modules per side is QR version 4, as 17 + 4 * 4 = 33.
  const EncodeCase cases[] = {
      {"pdf417 stretched", 1, 600, 200, 1, 0, 0, 0, 0, "PDF417: Orvane 0123456789 +-*/"},
      {"pdf417 fixed modules, 6 columns, level 4", 1, 900, 600, 3, 3, 9, 6, 4, "Kolumnen sechs & Stufe vier"},
      {"qr fit", 2, 300, 300, 2, 0, 0, 0, 0, "https://example.org/a?b=1&c=2"},
      {"qr 33 modules fixed", 2, 400, 400, 3, 8, 8, 33, 0, "QR at version four"},
      {"qr level H", 2, 330, 250, 2, 0, 0, 0, 4, "high correction"},
      {"datamatrix fit", 3, 240, 240, 2, 0, 0, 0, 0, "DataMatrix 2026-12-31"},
      {"datamatrix fixed 6px", 3, 400, 400, 3, 6, 6, 0, 0, "fixed six-pixel modules"},
  };
  for (const EncodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto barcode = Factory()->CreateBarcode(c.kind);
    auto options = barcode->GetEncodeOptions();
    // A generic lambda, because it is called with pointers to three different classes that share
    // the names of these five setters.
    auto set = [&](auto* o) {
      o->PutWidth(c.width);
      o->PutHeight(c.height);
      o->PutScaleMode(c.scaleMode);
      o->PutModuleWidth(c.moduleWidth);
      o->PutModuleHeight(c.moduleHeight);
    };
    if (auto* p = Platform::RtCast<EncodePDF417>(options.Get())) {
      set(p);
      // A 0 in the table skips the setter, it is not passed on: the first case calls neither
      // PutColumns nor PutErrorCorrection and keeps the encoder's own values.
      if (c.size) p->PutColumns(c.size);
      if (c.level) p->PutErrorCorrection(c.level);
    } else if (auto* q = Platform::RtCast<EncodeQRcode>(options.Get())) {
      set(q);
      if (c.size) q->PutModules(c.size);
      if (c.level) q->PutErrorCorrection(c.level);
    } else if (auto* d = Platform::RtCast<EncodeDataMatrix>(options.Get())) {
      set(d);
      if (c.size) d->PutSymbolSize(c.size);
    }
    auto bitmap = barcode->Encode(HString::FromUtf8(c.text));
    ASSERT_TRUE(bitmap);
    // The bitmap keeps the requested size even when the symbol has another shape: the level H case
    // must come out as 330 by 250 although a QR symbol is square.
    EXPECT_EQ(bitmap->GetWidth(), static_cast<uint32_t>(c.width));
    EXPECT_EQ(bitmap->GetHeight(), static_cast<uint32_t>(c.height));
    // Our own reader and every peer that reads the kind give the text back.
    EXPECT_EQ(Utf8Of(barcode->Decode(bitmap.Get(), 0)), c.text);
    // Decode above took the bitmap directly. If it passes and the peers fail, look at the PNG
    // writing or at the symbol's conformance first.
    const std::string png = WritePng(bitmap.Get(), "encoded.png");
    // Indexed by kind. Kinds start at 1, so an empty entry fills place 0.
    static const char* const kFormats[] = {"", "PDF417", "QRCode", "DataMatrix"};
    std::string out;
    EXPECT_TRUE(Run(std::string("ZXingReader -ispure -bytes -format ") + kFormats[c.kind] + " " + png, out));
    EXPECT_EQ(out, c.text) << "ZXingReader";
    // zbarimg is asked about QR alone and ends each symbol with a newline, hence the "\n" in the
    // expected text. ZXingReader with -bytes and dmtxread add none.
    if (c.kind == 2) {
      EXPECT_TRUE(Run("zbarimg -q --raw " + png, out));
      EXPECT_EQ(out, std::string(c.text) + "\n") << "zbarimg";
    }
    if (c.kind == 3) {
      EXPECT_TRUE(Run("dmtxread -N1 " + png, out));
      EXPECT_EQ(out, c.text) << "dmtxread";
    }
  }
}

TEST_F(BarcodeTest, DecodeReadsTheSymbolsOfOtherWriters) {
  struct Case {
    const char* name;
    int32_t kind;
    std::string command;  // writes OUT
    const char* text;
  };
  // The Latin letters beyond ASCII are UTF-8 bytes. The last letter of that word is written \x65
  // because a plain e after \x9F would be read as one more hex digit of the same escape.
  const Case cases[] = {
      {"zint pdf417", 1, "zint -b 55 --scale=3 -o OUT -d 'zint PDF417 symbol 12345'",
       "zint PDF417 symbol 12345"},
      {"zint qr", 2, "zint -b 58 --scale=4 -o OUT -d 'zint QR: Gr\xC3\xBC\xC3\x9F\x65'",
       "zint QR: Gr\xC3\xBC\xC3\x9F\x65"},
      {"zint datamatrix", 3, "zint -b 71 --scale=5 -o OUT -d 'zint DataMatrix'", "zint DataMatrix"},
      {"qrencode level H", 2, "qrencode -l H -s 6 -o OUT 'qrencode 42 / level H'", "qrencode 42 / level H"},
      {"qrencode 8-bit", 2, "qrencode -8 -s 3 -m 8 -o OUT 'eight-bit mode'", "eight-bit mode"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string png = Path("peer.png");
    std::string command = c.command;
    // Replaces the first OUT, so the placeholder has to stand before any such letters in the
    // symbol's text. A command without it would make replace throw.
    command.replace(command.find("OUT"), 3, png);
    std::string out;
    ASSERT_TRUE(Run(command, out));
    auto image = ReadImage(png);
    ASSERT_TRUE(image);
    EXPECT_EQ(Utf8Of(Factory()->CreateBarcode(c.kind)->Decode(image.Get(), 0)), c.text);
  }
}

TEST_F(BarcodeTest, ImagesWithoutASymbolAndRefusedInputs) {
  // A page of grey stripes holds no symbol of any kind.
  std::vector<uint8_t> pixels(200 * 120);
  // One byte per pixel, 200 to a row, so i % 200 is the column. Columns 0 to 9 give 0 / 220,
  // columns 10 to 19 give 1 / 40, and so on: vertical stripes ten pixels wide, the same in each
  // row.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>((i % 200) / 10 % 2 ? 40 : 220);
  auto stripes =
      Factory()->CreateBitmap(200, 120, 280, Platform::PassArray<uint8_t>(pixels.data(), pixels.size()));
  ASSERT_TRUE(stripes);
  for (int32_t kind = 1; kind <= 3; ++kind) {
    SCOPED_TRACE(kind);
    auto barcode = Factory()->CreateBarcode(kind);
    // Finding no symbol is a normal result, an empty string. A missing bitmap, next, is an error.
    EXPECT_TRUE(barcode->Decode(stripes.Get(), 0).IsEmpty());
    EXPECT_EQ(ResultOf([&] { barcode->Decode(nullptr, 0); }), Boundary(ErrorInvalidParam));
    // No size is set at this point either, yet the answer is about the parameter: the empty text
    // is refused ahead of the missing size.
    EXPECT_EQ(ResultOf([&] { barcode->Encode(HString()); }), Boundary(ErrorInvalidParam));
    // No bitmap size set: the symbol has nowhere to go.
    EXPECT_EQ(ResultOf([&] { barcode->Encode(HString(u"text")); }), Boundary(ErrorInvalidUse));
  }
  // A megabyte of text is far beyond every symbology's capacity: refused, not drawn.
  const std::u16string huge(1 << 20, u'7');
  for (int32_t kind = 1; kind <= 3; ++kind) {
    SCOPED_TRACE(kind);
    auto barcode = Factory()->CreateBarcode(kind);
    auto options = barcode->GetEncodeOptions();
    // The size must be set here. Without it Encode would fail with the same ErrorInvalidUse for
    // want of a bitmap size, and the check below would pass without testing capacity.
    if (auto* q = Platform::RtCast<EncodeQRcode>(options.Get())) q->PutWidth(1000), q->PutHeight(1000);
    if (auto* p = Platform::RtCast<EncodePDF417>(options.Get())) p->PutWidth(1000), p->PutHeight(1000);
    if (auto* d = Platform::RtCast<EncodeDataMatrix>(options.Get())) d->PutWidth(1000), d->PutHeight(1000);
    // 1 << 20 is 1,048,576 digits; the largest QR symbol holds 7,089 and the other two kinds hold
    // fewer.
    EXPECT_EQ(ResultOf([&] { barcode->Encode(HString(huge.c_str())); }), Boundary(ErrorInvalidUse));
  }
}

}  // namespace
}  // namespace TQ::UWP::Barcode
