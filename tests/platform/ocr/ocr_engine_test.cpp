/*
 * Checks that the OCR factory and its engine answer with null, not a failure, when they cannot
 * deliver. The first test feeds the factory unusable libraries and language data; the second needs
 * an installed recogniser and gives it blank or ill-sized bitmaps.
 */
#include "platform/ocr/ocr_engine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace TQ::Platform {
namespace {

TEST(OcrEngine, NoEngineWithoutTheLibraryOrItsLanguageData) {
  struct Case {
    const char* name;
    OcrEngineOptions options;
  };
  const std::string empty = ::testing::TempDir();
  // The zlib library loads but lacks the recogniser's functions, so a successful load alone must
  // not yield an engine.
  const Case cases[] = {
      {"library missing", {"libtq-no-such-recogniser.so.5", "", "eng"}},
      {"not the recogniser", {"libz.so.1", "", "eng"}},
      {"language data missing", {"libtesseract.so.5", empty, "eng"}},
      {"unknown language", {"libtesseract.so.5", "", "xx-none"}},
      {"no language", {"libtesseract.so.5", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CreateOcrEngine(c.options), nullptr);
  }
}

TEST(OcrEngine, BitmapsWithoutTextGiveNoResult) {
  std::unique_ptr<IOcrEngine> engine = CreateOcrEngine();
  ASSERT_NE(engine, nullptr) << "the recogniser and its English and Greek data are installed";
  EXPECT_EQ(engine->GetKind(), IOcrEngine::kKindOcr);
  const uint32_t minimum = engine->GetMinImageSize();
  // Keeps minimum - 1 above zero below, so those calls test a small bitmap and not an empty one.
  ASSERT_GT(minimum, 1u);
  std::vector<uint8_t> white(size_t{200} * 200, 255);
  EXPECT_EQ(engine->Recognize(white.data(), 200, 200, 200, 300), nullptr) << "blank";
  EXPECT_EQ(engine->Recognize(white.data(), minimum - 1, 200, 200, 300), nullptr) << "too narrow";
  EXPECT_EQ(engine->Recognize(white.data(), 200, minimum - 1, 200, 300), nullptr) << "too low";
  // A row of 200 one-byte pixels cannot fit in a stride of 100.
  EXPECT_EQ(engine->Recognize(white.data(), 200, 200, 100, 300), nullptr) << "rows shorter than the width";
  EXPECT_EQ(engine->Recognize(nullptr, 200, 200, 200, 300), nullptr);
}

}  // namespace
}  // namespace TQ::Platform
