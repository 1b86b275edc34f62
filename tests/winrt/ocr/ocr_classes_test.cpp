// The OCR classes over OCR modules in a temporary install folder: a stand-in module that logs the
// calls of the C contract (tools, engine, image, words; refused versions; a missing module tried
// again; a bitmap past the pixel budget never reaching it; objects that outlive the application),
// and our own module on rendered text pages against tesseract's reading of the same images.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_settings.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"
#include "engine/pdf/filters/filter_limits.h"
#include "engine/winrt/activation.h"
#include "engine/winrt/app/application_impl.h"
#include "engine/winrt/ocr/ocr_tools_impl.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "tests/common/temp_folder.h"
#include "tests/winrt/support/result_of.h"
#include "tq/uwp/app_factory.h"
#include "tq/uwp/application.h"
#include "tq/uwp/graphics/bitmap_data.h"
#include "tq/uwp/ocr/ocr_image.h"
#include "tq/uwp/ocr/ocr_tools.h"
#include "tq/uwp/ocr/ocr_words.h"
#include "tq/uwp/ocr/tesseract.h"
#include "tq/uwp/pdf_orvane_sdk.h"

namespace TQ::UWP::OCR {
namespace {

using Platform::CRuntimePtr;
using Platform::HString;
using Testing::Boundary;
using Testing::ResultOf;
namespace fs = std::filesystem;

constexpr const char* kModuleName = "libtq-ocr.so";

// Widens byte by byte, which is right for ASCII only; it is used for the path of the temporary
// install folder.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }
// Both builds have the same file name and differ only in their folder, so either can be copied in
// under the name the library looks for.
std::string DoubleModule(int version) {
  return std::string(TQ_OCR_DOUBLE_DIR) + "/v" + std::to_string(version) + "/" + kModuleName;
}

// Compares exactly, without a tolerance: the boxes are expected to arrive unchanged.
bool Same(const Graphics::tq_rect& a, const Graphics::tq_rect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}
std::string Show(const Graphics::tq_rect& r) {
  std::ostringstream out;
  out << r.x << "," << r.y << " " << r.width << "x" << r.height;
  return out.str();
}

// Gives each test an install folder of its own and checks that it leaves no runtime objects
// behind. The resource folder is a process-wide setting, so SetUp saves it and TearDown puts it
// back; otherwise later tests would look for modules in this test's folder.
class OcrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process-wide application (and its factory) first: they live for the process.
    PDFOrvaneSDK::GetApplication();
    m_live = Platform::GetLiveObjectCount();
    m_resources = CApp::Instance()->GetSettings()->GetResourceFolder();
    ASSERT_TRUE(m_install.Ok());
  }
  void TearDown() override {
    CApp::Instance()->GetSettings()->SetResourceFolder(m_resources.c_str());
    // Counted after the derived TearDown and the test's locals have let go of their objects. A
    // test that makes the process-wide application keep something has to state how many objects in
    // m_kept.
    EXPECT_EQ(Platform::GetLiveObjectCount(), m_live + m_kept) << "runtime objects left alive";
  }

  // Puts a copy of `module` into the install folder as the OCR module.
  // A new file each time: a module still mapped is never written over.
  void Install(const std::string& module) const {
    // Removing first unlinks the old file, whose mapped pages stay intact, and the copy becomes a
    // separate file. It is also required by copy_file, which fails if the target exists; removing
    // a file that isn't there is no error.
    fs::remove(m_install.File(kModuleName));
    fs::copy_file(module, m_install.File(kModuleName));
  }
  // A new application (not the process-wide one) loading its modules from the install folder.
  CRuntimePtr<Application> App() const {
    // The setting is on the one CApp, so it also applies to the process-wide application until
    // TearDown.
    CApp::Instance()->GetSettings()->SetResourceFolder(Wide(m_install.Path()).c_str());
    return ::TQ::UWP::Impl::CApplication::MakeForSweep();
  }
  static CRuntimePtr<OCRTools> ToolsOf(Application* application) {
    return application->GetImplementation()->GetOCRTools();
  }
  // Whether the install folder's module is mapped in the process.
  bool ModuleMapped() const {
    // RTLD_NOLOAD gives a handle only if the module is already loaded, so asking never loads it. A
    // handle does add a reference, and without the dlclose the module would stay mapped and the
    // unload checks would fail.
    void* module = dlopen(m_install.File(kModuleName).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (module) dlclose(module);
    return module != nullptr;
  }
  // An export of the mapped module (no reference kept).
  template <class F>
  F Export(const char* name) const {
    // Returns null if the module isn't mapped. Since the reference is dropped again, the pointer
    // is good only while some other object keeps the module loaded; calling it after that would
    // jump into unmapped memory.
    void* module = dlopen(m_install.File(kModuleName).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!module) return nullptr;
    F entry = reinterpret_cast<F>(dlsym(module, name));
    dlclose(module);
    return entry;
  }

  // No stride is passed, so the rows are given without padding: a 3x2 bitmap takes 6 bytes in
  // format 280 and 18 in format 1080.
  static CRuntimePtr<Graphics::BitmapData> Bitmap(uint32_t width, uint32_t height, int32_t format,
                                                  const std::vector<uint8_t>& bytes) {
    auto factory = PDFOrvaneSDK::GetApplication()->GetFactory();
    return factory->CreateBitmap(width, height, format,
                                 Platform::PassArray<uint8_t>(bytes.data(), bytes.size()));
  }

  ::TQ::Testing::CTempFolder m_install{"tq-ocr-install"};
  // Objects that rightly outlive the test: what the process-wide application keeps.
  uint64_t m_kept = 0;

 private:
  uint64_t m_live = 0;
  std::u16string m_resources;
};

// The stand-in module's controls.
class OcrDoubleTest : public OcrTest {
 protected:
  void SetUp() override {
    OcrTest::SetUp();
    // The order matters: the module must be in the folder before the tools are asked for, and
    // Export finds nothing until getting the tools has mapped it.
    Install(DoubleModule(1));
    m_app = App();
    m_tools = ToolsOf(m_app.Get());
    ASSERT_TRUE(m_tools);
    Configure = Export<void (*)(int32_t, int32_t)>("TQOcrDoubleConfigure");
    TakeLog = Export<const char* (*)()>("TQOcrDoubleTakeLog");
    Live = Export<int32_t (*)()>("TQOcrDoubleLive");
    ASSERT_TRUE(Configure && TakeLog && Live);
    Configure(1, 1);
    // Throws away what loading the module logged, such as the call of its entry point, so each
    // test starts with an empty log.
    TakeLog();
  }
  void TearDown() override {
    // The controls are called first, while m_tools still holds the module; once the tools and the
    // application are released it may be unmapped. The null checks cover a SetUp that stopped
    // early.
    if (Live) EXPECT_EQ(Live(), 0) << "module objects left alive";
    if (Configure) Configure(1, 1);
    // Both must go before the base class counts the live objects, or they would be reported as
    // leaks.
    m_tools = nullptr;
    m_app = nullptr;
    OcrTest::TearDown();
  }

  CRuntimePtr<Application> m_app;
  CRuntimePtr<OCRTools> m_tools;
  void (*Configure)(int32_t giveEngine, int32_t giveResult) = nullptr;
  // Returns the lines since the last call and empties the log. The text belongs to the module and
  // is overwritten by the next call, so compare or copy it at once.
  const char* (*TakeLog)() = nullptr;
  int32_t (*Live)() = nullptr;
};

TEST_F(OcrDoubleTest, EngineOptionsAndStateCrossAsPlainValues) {
  // Compares pointers: a second request must return the same object, not an equal one.
  EXPECT_EQ(ToolsOf(m_app.Get()).Get(), m_tools.Get()) << "the tools are kept";
  CRuntimePtr<Tesseract> engine = m_tools->CreateEngine();
  ASSERT_TRUE(engine);
  EXPECT_EQ(TakeLog(), std::string("CreateEngine\n"));
  engine->PutOption(-3);
  EXPECT_EQ(engine->GetOption(), -3);
  engine->PutNumberOption(600);
  EXPECT_EQ(engine->GetNumberOption(), 600);
  EXPECT_EQ(engine->GetState(), 0);
  // Through the interface the engine class implements.
  IOCREngine* asInterface = engine.Get();
  asInterface->PutOption(9);
  EXPECT_EQ(asInterface->GetOption(), 9);
  EXPECT_EQ(TakeLog(), std::string("SetOption -3\nGetOption\nSetNumberOption 600\nGetNumberOption\nGetState\n"
                                   "SetOption 9\nGetOption\n"));

  EXPECT_TRUE(engine->GetTextOptionA().IsEmpty()) << "null from the module";
  const std::u16string greek = u"ell+εng";
  engine->PutTextOptionA(HString(greek));
  EXPECT_EQ(engine->GetTextOptionA().View(), greek);
  engine->PutTextOptionB(HString(u"/data"));
  EXPECT_EQ(engine->GetTextOptionB().View(), std::u16string_view(u"/data"));
  // An empty string reaches the module as a null pointer, not as a pointer with length 0; the log
  // would then have a pair of quotes instead of "null".
  engine->PutTextOptionB(HString());
  EXPECT_TRUE(engine->GetTextOptionB().IsEmpty());
  EXPECT_EQ(TakeLog(),
            std::string("GetTextOptionA\nSetTextOptionA \"ell+?ng\"\nGetTextOptionA\n"
                        "SetTextOptionB \"/data\"\nGetTextOptionB\nSetTextOptionB null\nGetTextOptionB\n"));
  engine = nullptr;
  EXPECT_EQ(TakeLog(), std::string("ReleaseEngine\n"));

  // With this setting the module returns null before counting an engine, so the check for live
  // objects in TearDown still holds.
  Configure(0, 1);
  EXPECT_FALSE(m_tools->CreateEngine()) << "no engine from the module";
}

TEST_F(OcrDoubleTest, BitmapsReachTheModuleAsGreyRowsAndComeBackAsTextBoundsAndWords) {
  CRuntimePtr<Tesseract> engine = m_tools->CreateEngine();
  ASSERT_TRUE(engine);
  EXPECT_EQ(ResultOf([&] { engine->CreateImage(nullptr); }), Boundary(ErrorInvalidParam));
  // Drops the line for creating the engine, so that the log in the loop holds nothing but the
  // calls for one bitmap.
  TakeLog();
  struct Case {
    const char* name;
    int32_t format;
    std::vector<uint8_t> bytes;
    std::string sum;
  } cases[] = {
      {"8-bit grey as it is", 280, {0, 10, 20, 200, 250, 255}, "sum 735"},
      // R, G, B to luma: (R·299 + G·587 + B·114) / 1000 per pixel.
      {"RGB to grey",
       1080,
       {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 10, 20, 30, 0, 0, 0},
       "sum " + std::to_string(76 + 149 + 29 + 255 + 18 + 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The image is a temporary, released at the end of this statement, which is why ReleaseResult
    // is already in the log on the next line.
    EXPECT_TRUE(engine->CreateImage(Bitmap(3, 2, c.format, c.bytes).Get()));
    // Both formats arrive as format 1 with a stride of 3, one byte a pixel and no padding, so the
    // RGB bitmap was converted before the call.
    EXPECT_EQ(TakeLog(), "Recognize 3x2 stride 3 format 1 dpi 72 " + c.sum + "\nReleaseResult\n");
  }

  CRuntimePtr<OCRImage> image = engine->CreateImage(Bitmap(3, 2, 280, cases[0].bytes).Get());
  ASSERT_TRUE(image);
  EXPECT_EQ(image->GetText().View(), std::u16string_view(u"Grüße world"));
  EXPECT_TRUE(Same(image->GetBounds(0), {5, 6, 7, 8}));
  EXPECT_TRUE(Same(image->GetBounds(1), {0, 0, 0, 0})) << "left alone by the module: zeros";

  CRuntimePtr<OCRWords> words = image->GetWords();
  ASSERT_TRUE(words);
  // Filled with nines so that the zeros expected after the last word prove that the box was
  // cleared and not just left alone.
  Graphics::tq_rect box{9, 9, 9, 9};
  EXPECT_EQ(words->NextWord(box).View(), std::u16string_view(u"Grüße"));
  EXPECT_TRUE(Same(box, {1, 2, 3, 4})) << Show(box);
  EXPECT_EQ(words->NextWord(box).View(), std::u16string_view(u"world"));
  EXPECT_TRUE(Same(box, {10, 20, 30, 40})) << Show(box);
  EXPECT_TRUE(words->NextWord(box).IsEmpty()) << "past the last word";
  EXPECT_TRUE(Same(box, {0, 0, 0, 0})) << Show(box);
  words->Reset();
  EXPECT_EQ(words->NextWord(box).View(), std::u16string_view(u"Grüße"));
  TakeLog();

  // Each word list of a result is the result's one list.
  EXPECT_EQ(image->GetWords()->NextWord(box).View(), std::u16string_view(u"world"));
  EXPECT_EQ(TakeLog(), std::string("NextWord\n"));

  // The module now logs the recognition but returns no result, so there is nothing to release for
  // this bitmap.
  Configure(1, 0);
  EXPECT_FALSE(engine->CreateImage(Bitmap(3, 2, 280, cases[0].bytes).Get())) << "no result from the module";
  // The image and its word list share one result. It is released once, after both are gone, as the
  // single ReleaseResult shows.
  words = nullptr;
  image = nullptr;
  EXPECT_EQ(TakeLog(), std::string("Recognize 3x2 stride 3 format 1 dpi 72 sum 735\nReleaseResult\n"));
}

TEST_F(OcrDoubleTest, ABitmapPastThePixelBudgetNeverReachesTheModule) {
  CRuntimePtr<Tesseract> engine = m_tools->CreateEngine();
  ASSERT_TRUE(engine);
  const std::vector<uint8_t> grey(64 * 64, 128);
  // Made before the limit is lowered, so the refusal can only come from CreateImage.
  CRuntimePtr<Graphics::BitmapData> bitmap = Bitmap(64, 64, 280, grey);
  TakeLog();
  // The bitmap has 64 · 64 = 4096 pixels, one more than the limit of 4095.
  Filters::SetPixelLimit(64 * 64 - 1);
  // The result is stored first and checked later, so the process-wide limit is reset before
  // anything else runs. With the limit back at 0, the same bitmap is accepted.
  const Platform::HResult refused = ResultOf([&] { engine->CreateImage(bitmap.Get()); });
  Filters::SetPixelLimit(0);
  EXPECT_EQ(refused, Boundary(ErrorOutOfMemory));
  // An empty log shows that the size was checked before any call into the module.
  EXPECT_EQ(TakeLog(), std::string());
  EXPECT_TRUE(engine->CreateImage(bitmap.Get())) << "within the budget";
}

TEST_F(OcrTest, WordsOutliveTheApplicationAndTheModuleGoesWithTheLastObject) {
  Install(DoubleModule(1));
  CRuntimePtr<Application> app = App();
  CRuntimePtr<OCRTools> tools = ToolsOf(app.Get());
  ASSERT_TRUE(tools);
  CRuntimePtr<Tesseract> engine = tools->CreateEngine();
  ASSERT_TRUE(engine);
  const std::vector<uint8_t> grey(4, 0);
  CRuntimePtr<OCRImage> image = engine->CreateImage(Bitmap(2, 2, 280, grey).Get());
  ASSERT_TRUE(image);
  CRuntimePtr<OCRWords> words = image->GetWords();
  // Has to be fetched while the module is mapped, and may be called only as long as the word list
  // below keeps it so.
  auto live = Export<int32_t (*)()>("TQOcrDoubleLive");
  ASSERT_TRUE(live);

  // Everything except the word list is let go, so from here on it alone must keep the module and
  // its result alive.
  image = nullptr;
  engine = nullptr;
  tools = nullptr;
  app->Close();
  EXPECT_FALSE(ToolsOf(app.Get())) << "a closed application hands out no tools";
  app = nullptr;
  // An assertion that stops the test, because the next line calls into the module and would crash
  // if it were gone.
  ASSERT_TRUE(ModuleMapped()) << "the word list holds the module";
  EXPECT_EQ(live(), 1) << "the engine went, the result stays with its word list";
  Graphics::tq_rect box{};
  // Words can still be read after the engine that made them has been released.
  EXPECT_EQ(words->NextWord(box).View(), std::u16string_view(u"Grüße"));
  EXPECT_TRUE(Same(box, {1, 2, 3, 4}));
  // Drops the last reference, so the pointer in live must not be called any more.
  words = nullptr;
  EXPECT_FALSE(ModuleMapped()) << "unloaded with the last object made from it";
}

TEST_F(OcrTest, TheSdkHandsOutToolsOnlyForAModuleOfOurVersionAndTriesAgainLater) {
  // Set directly, not through App(), because this test uses the process-wide application behind
  // PDFOrvaneSDK.
  CApp::Instance()->GetSettings()->SetResourceFolder(Wide(m_install.Path()).c_str());
  EXPECT_FALSE(PDFOrvaneSDK::GetOCRTools()) << "no module";
  // Asked twice, since a failed search must not be remembered: the module installed later has to
  // be found by the same application.
  EXPECT_FALSE(PDFOrvaneSDK::GetOCRTools()) << "still none";
  // Hands its table to any caller, but the table says it speaks another version.
  Install(DoubleModule(2));
  EXPECT_FALSE(PDFOrvaneSDK::GetOCRTools()) << "another interface version";
  // The rejected module has to be unmapped, and its file is then replaced by the right version.
  EXPECT_FALSE(ModuleMapped()) << "a refused module is let go";
  Install(DoubleModule(1));
  CRuntimePtr<OCRTools> tools = PDFOrvaneSDK::GetOCRTools();
  ASSERT_TRUE(tools);
  EXPECT_EQ(PDFOrvaneSDK::GetOCRTools().Get(), tools.Get()) << "the same tools from then on";
  EXPECT_TRUE(tools->CreateEngine());
  m_kept = 1;  // the application keeps its tools for the rest of the process
}

// Our module on rendered text pages (tests/data/make_ocr_fixtures.py) against tesseract's reading
// of the same images with the same language data.
struct TsvWord {
  std::u16string text;
  Graphics::tq_rect box;
};
struct TsvPage {
  std::vector<Graphics::tq_rect> lines;
  // words[i] belongs to lines[i]; ReadTsv adds to both lists at the same time, so they have equal
  // length.
  std::vector<std::vector<TsvWord>> words;  // per line
};

std::u16string FromUtf8(const std::string& text) { return std::u16string(HString::FromUtf8(text).View()); }

TsvPage ReadTsv(const std::string& path) {
  TsvPage page;
  std::ifstream in(path);
  std::string row;
  std::getline(in, row);  // the header
  while (std::getline(in, row)) {
    std::vector<std::string> cells;
    std::stringstream fields(row);
    // getline yields no cell after a trailing tab, so a row with an empty text column has 11 cells
    // instead of 12. That is why 11 are enough for a line row, while a word row needs 12.
    for (std::string cell; std::getline(fields, cell, '\t');) cells.push_back(cell);
    if (cells.size() < 11) continue;
    // Columns 6 to 9 are the left, top, width and height of the box.
    const Graphics::tq_rect box{std::stod(cells[6]), std::stod(cells[7]), std::stod(cells[8]),
                                std::stod(cells[9])};
    // The first column is the level: 4 starts a text line, 5 is a word of the line started last.
    // Rows of other levels and words without text are skipped.
    if (cells[0] == "4") {
      page.lines.push_back(box);
      page.words.emplace_back();
    } else if (cells[0] == "5" && cells.size() >= 12 && !cells[11].empty() && !page.words.empty()) {
      page.words.back().push_back({FromUtf8(cells[11]), box});
    }
  }
  return page;
}

CRuntimePtr<Graphics::BitmapData> ReadImage(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Stream buffer iterators read the raw bytes and skip no whitespace. The parentheses around the
  // first argument keep the line from being parsed as a function declaration.
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto factory = PDFOrvaneSDK::GetApplication()->GetFactory();
  auto stream = factory->CreateStreamFromBytes(Platform::PassArray<uint8_t>(bytes.data(), bytes.size()));
  // Puts the stream at its first byte, so that decoding doesn't depend on where making the stream
  // left the position.
  stream->GetEngineStream()->Seek(0, SeekFromStart);
  return factory->LoadBitmap(stream.Get());
}

TEST_F(OcrTest, OurModuleReadsWhatTesseractReadsOnRenderedPages) {
  Install(TQ_OCR_MODULE_PATH);
  CRuntimePtr<Application> app = App();
  CRuntimePtr<OCRTools> tools = ToolsOf(app.Get());
  ASSERT_TRUE(tools);
  CRuntimePtr<Tesseract> engine = tools->CreateEngine();
  ASSERT_TRUE(engine);
  EXPECT_EQ(engine->GetState(), 0) << "nothing loaded before the first bitmap";
  engine->PutTextOptionA(HString(u"eng"));
  EXPECT_EQ(engine->GetTextOptionA().View(), std::u16string_view(u"eng"));

  std::ifstream manifest(std::string(TQ_OCR_FIXTURE_DIR) + "/manifest.txt");
  // Counted because a missing or empty manifest would otherwise skip the loop and let the test
  // pass without reading a page.
  int pages = 0;
  for (std::string name; std::getline(manifest, name);) {
    SCOPED_TRACE(name);
    ++pages;
    const std::string stem = std::string(TQ_OCR_FIXTURE_DIR) + "/" + name;
    const TsvPage expected = ReadTsv(stem + ".tsv");
    ASSERT_FALSE(expected.lines.empty());
    CRuntimePtr<Graphics::BitmapData> bitmap = ReadImage(stem + ".png");
    ASSERT_TRUE(bitmap);
    // 11,811 dots a metre: 299.9994 dpi, which the bitmap truncates.
    EXPECT_NEAR(double(bitmap->GetResolution()), 300.0, 1.0);
    CRuntimePtr<OCRImage> image = engine->CreateImage(bitmap.Get());
    ASSERT_TRUE(image);
    EXPECT_EQ(engine->GetState(), 1);

    // Builds the text expected from the TSV: words are joined by a space and lines by a line feed,
    // with none at the end.
    std::u16string text;
    for (const auto& line : expected.words) {
      if (!text.empty()) text += u'\n';
      for (size_t i = 0; i < line.size(); ++i) text += (i ? u" " : u"") + line[i].text;
    }
    EXPECT_EQ(image->GetText().View(), text);
    for (size_t i = 0; i < expected.lines.size(); ++i) {
      SCOPED_TRACE("line " + std::to_string(i));
      EXPECT_TRUE(Same(image->GetBounds(static_cast<int32_t>(i)), expected.lines[i]))
          << Show(image->GetBounds(static_cast<int32_t>(i))) << " vs " << Show(expected.lines[i]);
    }
    // The index just past the last line gives a box of zeros, not an error.
    EXPECT_TRUE(Same(image->GetBounds(static_cast<int32_t>(expected.lines.size())), {0, 0, 0, 0}));

    CRuntimePtr<OCRWords> words = image->GetWords();
    Graphics::tq_rect box{};
    // One word list runs through the whole page, so the words of all lines are expected in
    // sequence, without a break between lines.
    for (const auto& line : expected.words)
      for (const TsvWord& word : line) {
        SCOPED_TRACE(HString(word.text).ToUtf8());
        EXPECT_EQ(words->NextWord(box).View(), word.text);
        EXPECT_TRUE(Same(box, word.box)) << Show(box) << " vs " << Show(word.box);
      }
    EXPECT_TRUE(words->NextWord(box).IsEmpty()) << "no word beyond tesseract's";
  }
  EXPECT_EQ(pages, 2);

  // Nothing to read, and a bitmap below the recogniser's smallest size: no result.
  const std::vector<uint8_t> white(200 * 200, 255);
  // A white page is valid input with no text on it. It gives no image at all, not one with an
  // empty text.
  EXPECT_FALSE(engine->CreateImage(Bitmap(200, 200, 280, white).Get()));
  EXPECT_FALSE(engine->CreateImage(Bitmap(2, 2, 280, std::vector<uint8_t>(4, 0)).Get()));
  // Language data that is not there: the recogniser cannot be loaded, and says so.
  engine->PutTextOptionA(HString(u"xx-none"));
  EXPECT_FALSE(engine->CreateImage(ReadImage(std::string(TQ_OCR_FIXTURE_DIR) + "/ocr_sans.png").Get()));
  EXPECT_EQ(engine->GetState(), -1);
}

// Our module's own table, called the way any caller of the contract may call it.
TEST_F(OcrTest, OurModuleAnswersOnlyItsVersionAndRefusesBuffersItCannotRead) {
  Install(TQ_OCR_MODULE_PATH);
  // Loaded directly, without the library's classes, so the cases below reach the module without
  // any checks the classes make first.
  void* module = dlopen(m_install.File(kModuleName).c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << dlerror();
  auto entry = reinterpret_cast<TQOcrEntryPointFunction>(dlsym(module, "OCREntryPoint"));
  ASSERT_NE(entry, nullptr);
  // A version the module doesn't speak gets null, so a caller must test the pointer before using
  // the table.
  EXPECT_EQ(entry(TQ_OCR_INTERFACE_VERSION + 1), nullptr);
  const TQOcrTable* table = entry(TQ_OCR_INTERFACE_VERSION);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->version, TQ_OCR_INTERFACE_VERSION);
  EXPECT_EQ(table->size, sizeof(TQOcrTable));
  TQOcrEngine* engine = table->CreateEngine();
  ASSERT_NE(engine, nullptr);
  const std::vector<uint8_t> white(size_t{64} * 64, 255);
  // The first four cases each break one rule about the buffer; the last is valid but has no text.
  // The oversized one claims 65536 · 32768 = 2,147,483,648 pixels while the buffer has 4096 bytes,
  // so the module must refuse it before it reads past the end.
  struct Case {
    const char* name;
    const uint8_t* pixels;
    uint32_t width, height, stride, format;
  } cases[] = {
      {"no pixels", nullptr, 64, 64, 64, TQ_OCR_FORMAT_GREY8},
      {"an unknown format", white.data(), 64, 64, 64, 7},
      {"rows shorter than the width", white.data(), 64, 32, 16, TQ_OCR_FORMAT_GREY8},
      {"past the recogniser's pixel bound", white.data(), 1u << 16, 1u << 15, 1u << 16, TQ_OCR_FORMAT_GREY8},
      {"nothing to read", white.data(), 64, 64, 64, TQ_OCR_FORMAT_GREY8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(table->Recognize(engine, c.pixels, c.width, c.height, c.stride, c.format, 300), nullptr);
  }
  // The engine goes first, because the table and its functions are part of the module and can't be
  // used after dlclose.
  table->ReleaseEngine(engine);
  dlclose(module);
}

}  // namespace
}  // namespace TQ::UWP::OCR
