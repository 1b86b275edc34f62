/*
 * Turns a grey bitmap into lines of UTF-16 text with one box per code unit, using Tesseract's C
 * interface. CreateOcrEngine prepares a recogniser handle with its languages and passes ownership
 * to the engine. Recognize gives that handle the image, runs it, lets Collect copy the symbols
 * into a result, then clears the handle. The result holds its own copies, so it can outlive the
 * engine. Since the handle carries the current image, calls on one engine must not overlap.
 */
#include "platform/ocr/ocr_engine.h"

#include <algorithm>
#include <limits>

#include "platform/ocr/tesseract_api.h"

namespace TQ::Platform {

namespace {

// Smaller pictures hold no line of text the recogniser can read.
constexpr uint32_t kMinImageSize = 32;
// Larger bitmaps are refused: the recogniser's own buffers are several times the samples.
constexpr uint64_t kMaxImagePixels = uint64_t{1} << 28;

// UTF-8 from the recogniser into UTF-16; broken sequences become U+FFFD.
std::u16string Utf8ToUtf16(const char* text) {
  std::u16string out;
  if (!text) return out;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    // The lead byte gives the first bits and the number of bytes to follow. E2 82 AC: E2 leaves 2
    // with two to come, 82 makes it 0x82, AC makes it 0x20AC, the euro sign.
    uint32_t c = *p++;
    int more = 0;
    if (c >= 0xF0 && c < 0xF8) {
      c &= 0x07;
      more = 3;
    } else if (c >= 0xE0) {
      c &= 0x0F;
      more = 2;
    } else if (c >= 0xC0) {
      c &= 0x1F;
      more = 1;
    } else if (c >= 0x80) {
      out.push_back(0xFFFD);
      continue;
    }
    // Lead bytes from F8 up also took the two-byte branch above; this flag skips the loop, so just
    // that one byte is consumed.
    bool broken = c >= 0xF8;
    for (int i = 0; i < more && !broken; ++i) {
      // The byte that breaks a sequence is not consumed and is decoded afresh. The closing zero
      // fails this test too, which keeps a cut-off sequence from reading past the end.
      if ((*p & 0xC0) != 0x80) {
        broken = true;
        break;
      }
      c = (c << 6) | (*p++ & 0x3F);
    }
    if (broken || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      out.push_back(0xFFFD);
    } else if (c >= 0x10000) {
      // U+1F600 leaves 0xF600 here, which splits into D83D and DE00.
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

OcrRect RectOf(int left, int top, int right, int bottom) {
  return {left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

class COcrResult final : public IOcrResult {
 public:
  struct Line {
    std::u16string text;
    OcrRect rect;
  };

  void Rewind() override { m_next = 0; }
  // Past the last line the rectangle keeps its old value.
  bool NextLine(std::u16string& text, OcrRect& rect) override {
    if (m_next >= m_lines.size()) {
      text.clear();
      return false;
    }
    text = m_lines[m_next].text;
    rect = m_lines[m_next].rect;
    ++m_next;
    return true;
  }
  bool GetCharBox(uint32_t index, OcrRect& box) override {
    if (index >= m_boxes.size()) return false;
    box = m_boxes[index];
    return true;
  }

  // Appends one character unit with its box.
  void Add(char16_t unit, const OcrRect& box) {
    // Needs an open line. Text and boxes grow together, spaces included, which keeps GetCharBox's
    // index in step with the joined texts.
    m_lines.back().text.push_back(unit);
    m_boxes.push_back(box);
  }
  std::vector<Line>& Lines() { return m_lines; }
  bool Empty() const { return m_boxes.empty(); }
  // A line that ended up without characters is dropped with its place in the order.
  void DropEmptyLastLine() {
    // No box has to go with it, as an empty line never added one.
    if (!m_lines.empty() && m_lines.back().text.empty()) m_lines.pop_back();
  }

 private:
  std::vector<Line> m_lines;
  std::vector<OcrRect> m_boxes;
  size_t m_next = 0;
};

class CTesseractEngine final : public IOcrEngine {
 public:
  CTesseractEngine(const TesseractApi* api, TessBaseAPI* handle) : m_api(api), m_handle(handle) {}
  ~CTesseractEngine() override {
    m_api->TessBaseAPIEnd(m_handle);
    m_api->TessBaseAPIDelete(m_handle);
  }

  int32_t GetKind() override { return kKindOcr; }
  uint32_t GetMinImageSize() override { return kMinImageSize; }

  std::unique_ptr<IOcrResult> Recognize(const uint8_t* grey, uint32_t width, uint32_t height, uint32_t stride,
                                        uint32_t resolution) override {
    if (!grey || width < kMinImageSize || height < kMinImageSize || stride < width) return nullptr;
    // The product is taken in 64 bits so that it cannot wrap. With both sides at least 32, the
    // limit also keeps each side within 2^23, so the casts to int below are exact; stride has no
    // such bound and is checked by itself.
    if (uint64_t{width} * height > kMaxImagePixels ||
        stride > static_cast<uint32_t>(std::numeric_limits<int>::max()))
      return nullptr;
    // The 1 is the bytes per pixel. The image must be set before its resolution, where 0 becomes
    // 300 and 50 is raised to 70.
    m_api->TessBaseAPISetImage(m_handle, grey, static_cast<int>(width), static_cast<int>(height), 1,
                               static_cast<int>(stride));
    // The recogniser guesses (and says so on its error output) when the resolution is unknown.
    m_api->TessBaseAPISetSourceResolution(
        m_handle, static_cast<int>(std::clamp<uint32_t>(resolution ? resolution : 300, 70, 2400)));
    std::unique_ptr<COcrResult> result;
    if (m_api->TessBaseAPIRecognize(m_handle, nullptr) == 0) result = Collect();
    // Runs after Collect has copied what it needs, and after a failed recognition as well; the
    // loaded languages stay for the next bitmap.
    m_api->TessBaseAPIClear(m_handle);
    if (!result || result->Empty()) return nullptr;
    return result;
  }

 private:
  // Lines of symbols; a word boundary inside a line becomes one space whose box fills the gap.
  std::unique_ptr<COcrResult> Collect() {
    TessResultIterator* it = m_api->TessBaseAPIGetIterator(m_handle);
    if (!it) return nullptr;
    auto result = std::make_unique<COcrResult>();
    // This is the same iterator seen as its base type: advancing `it` moves `page` along, and
    // deleting `it` ends both.
    TessPageIterator* page = m_api->TessResultIteratorGetPageIterator(it);
    m_api->TessPageIteratorBegin(page);
    int lastRight = -1;
    bool lineOpen = false;
    do {
      int left = 0, top = 0, right = 0, bottom = 0;
      // In a do-while, continue jumps to the condition, so a symbol without a box is passed over
      // and the iterator still advances.
      if (!m_api->TessPageIteratorBoundingBox(page, tesseract::RIL_SYMBOL, &left, &top, &right, &bottom))
        continue;
      const bool newLine = !lineOpen || m_api->TessPageIteratorIsAtBeginningOf(page, tesseract::RIL_TEXTLINE);
      if (newLine) {
        result->DropEmptyLastLine();
        // Starts from the symbol's box because the answer of the next call is not checked.
        int l = left, t = top, r = right, b = bottom;
        m_api->TessPageIteratorBoundingBox(page, tesseract::RIL_TEXTLINE, &l, &t, &r, &b);
        result->Lines().push_back({{}, RectOf(l, t, r, b)});
        lineOpen = true;
        lastRight = -1;
      }
      char* utf8 = m_api->TessResultIteratorGetUTF8Text(it, tesseract::RIL_SYMBOL);
      const std::u16string text = Utf8ToUtf16(utf8);
      if (utf8) m_api->TessDeleteText(utf8);
      if (text.empty()) continue;
      const OcrRect line = result->Lines().back().rect;
      if (!newLine && lastRight >= 0 && m_api->TessPageIteratorIsAtBeginningOf(page, tesseract::RIL_WORD)) {
        // With the last symbol ending at 40 and this one starting at 52, the space gets x 40 and
        // width 12. If they overlap, it gets width 0 at this symbol's left edge.
        const int gapLeft = std::min(lastRight, left);
        result->Add(u' ', {gapLeft, line.y, std::max(0, left - gapLeft), line.height});
      }
      // A symbol of several units (a ligature, a letter outside the basic plane) shares its box out.
      const int count = static_cast<int>(text.size());
      const int width = std::max(0, right - left);
      // Both edges come from the full width, so neighbours meet and rounding loses no pixel: width
      // 10 over three units gives 3, 3 and 4.
      for (int i = 0; i < count; ++i) {
        const int x0 = left + width * i / count;
        const int x1 = left + width * (i + 1) / count;
        result->Add(text[static_cast<size_t>(i)], {x0, top, x1 - x0, std::max(0, bottom - top)});
      }
      lastRight = right;
    } while (m_api->TessResultIteratorNext(it, tesseract::RIL_SYMBOL));
    result->DropEmptyLastLine();
    m_api->TessResultIteratorDelete(it);
    return result;
  }

  const TesseractApi* m_api;
  TessBaseAPI* m_handle;
};

}  // namespace

std::unique_ptr<IOcrEngine> CreateOcrEngine(const OcrEngineOptions& options) {
  const TesseractApi* api = Tesseract(options.library.c_str());
  if (!api || options.languages.empty()) return nullptr;
  TessBaseAPI* handle = api->TessBaseAPICreate();
  if (!handle) return nullptr;
  // Missing language data fails here, before anything is recognised.
  const char* dataPath = options.dataPath.empty() ? nullptr : options.dataPath.c_str();
  // Until the engine is built nothing else owns the handle, so a failed start deletes it here.
  if (api->TessBaseAPIInit3(handle, dataPath, options.languages.c_str()) != 0) {
    api->TessBaseAPIDelete(handle);
    return nullptr;
  }
  // Diagnostics go nowhere: the engine reports through its results.
  api->TessBaseAPISetVariable(handle, "debug_file", "/dev/null");
  return std::make_unique<CTesseractEngine>(api, handle);
}

}  // namespace TQ::Platform
