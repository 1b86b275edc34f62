// The OCR module (libtq-ocr.so): the C function table of platform/modules/ocr_module.h over the
// platform's OCR engine. The library reaches it only through that table; nothing of the
// library's own objects crosses.
//
// What the engine's settings mean here:
//   text option A   the languages, joined by '+' as the recogniser names them
//   text option B   the folder of the language data; empty for the recogniser's own
//   number option   dots per inch assumed for a buffer whose resolution is unknown (0: 300)
//   option          kept for the app, not read by the module
//   state           0 recogniser not loaded yet, 1 loaded, -1 it cannot be loaded with the
//                   current text options (a change of either loads it again on the next use)
// A result's text is its lines joined by line feeds; its bounds with index i are the rectangle
// of line i; its words are the runs of the lines between spaces, each boxed by the union of its
// characters' boxes.

#include "platform/modules/ocr_module.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/foundation/text/utf8.h"
#include "platform/ocr/ocr_engine.h"

#define TQ_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using TQ::Platform::IOcrEngine;
using TQ::Platform::IOcrResult;
using TQ::Platform::OcrRect;

// The ABI version every companion module of the library exports.
constexpr uint32_t kCompanionAbiVersion = 1;

TQOcrBox BoxOf(const OcrRect& rect) { return {rect.x, rect.y, rect.width, rect.height}; }

TQOcrBox Union(const TQOcrBox& a, const TQOcrBox& b) {
  const int64_t left = std::min(a.x, b.x);
  const int64_t top = std::min(a.y, b.y);
  const int64_t right = std::max(int64_t{a.x} + a.width, int64_t{b.x} + b.width);
  const int64_t bottom = std::max(int64_t{a.y} + a.height, int64_t{b.y} + b.height);
  return {static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right - left),
          static_cast<int32_t>(bottom - top)};
}

const uint16_t* Units(const std::u16string& text) { return reinterpret_cast<const uint16_t*>(text.c_str()); }

struct Word {
  std::u16string text;
  TQOcrBox box;
};

}  // namespace

struct TQOcrResult {
  std::u16string text;
  std::vector<TQOcrBox> lines;
  std::vector<Word> words;
  size_t nextWord = 0;
};

struct TQOcrEngine {
  TQ::Platform::OcrEngineOptions options;
  // The option values exactly as the app set them, handed back by the getters.
  std::u16string languages;
  std::u16string dataPath;
  int32_t option = 0;
  int32_t assumedResolution = 0;
  int32_t state = 0;
  std::unique_ptr<IOcrEngine> recogniser;
};

namespace {

std::u16string TextOf(const uint16_t* text, uint32_t length) {
  return text ? std::u16string(reinterpret_cast<const char16_t*>(text), length) : std::u16string();
}

// A text option changed: the recogniser is loaded again with it on the next use.
void Unload(TQOcrEngine* engine) {
  engine->recogniser.reset();
  engine->state = 0;
}

IOcrEngine* Recogniser(TQOcrEngine* engine) {
  if (!engine->recogniser && engine->state == 0) {
    engine->recogniser = TQ::Platform::CreateOcrEngine(engine->options);
    engine->state = engine->recogniser ? 1 : -1;
  }
  return engine->recogniser.get();
}

// Lines, text and words of what the recogniser read.
TQOcrResult* Collect(IOcrResult& read) {
  auto result = std::make_unique<TQOcrResult>();
  read.Rewind();
  std::u16string line;
  OcrRect rect;
  uint32_t character = 0;  // index of the line's first character over all lines
  while (read.NextLine(line, rect)) {
    if (!result->lines.empty()) result->text.push_back(u'\n');
    result->text += line;
    result->lines.push_back(BoxOf(rect));
    Word* word = nullptr;
    for (size_t i = 0; i < line.size(); ++i, ++character) {
      if (line[i] == u' ') {
        word = nullptr;
        continue;
      }
      OcrRect charRect;
      const TQOcrBox box = read.GetCharBox(character, charRect) ? BoxOf(charRect) : BoxOf(rect);
      if (!word) {
        result->words.push_back({{}, box});
        word = &result->words.back();
      } else {
        word->box = Union(word->box, box);
      }
      word->text.push_back(line[i]);
    }
  }
  return result.release();
}

TQOcrEngine* CreateEngine() {
  try {
    auto* engine = new TQOcrEngine();
    engine->languages.assign(engine->options.languages.begin(), engine->options.languages.end());
    return engine;
  } catch (...) {
    return nullptr;
  }
}

void ReleaseEngine(TQOcrEngine* engine) { delete engine; }
int32_t GetOption(TQOcrEngine* engine) { return engine->option; }
void SetOption(TQOcrEngine* engine, int32_t value) { engine->option = value; }
int32_t GetState(TQOcrEngine* engine) { return engine->state; }

TQOcrResult* Recognize(TQOcrEngine* engine, const uint8_t* pixels, uint32_t width, uint32_t height,
                       uint32_t stride, uint32_t format, uint32_t resolution) {
  // The engine refuses sizes it cannot take (too small, too large, rows shorter than the width).
  if (!pixels || format != TQ_OCR_FORMAT_GREY8) return nullptr;
  try {
    IOcrEngine* recogniser = Recogniser(engine);
    if (!recogniser) return nullptr;
    if (resolution == 0 && engine->assumedResolution > 0)
      resolution = static_cast<uint32_t>(engine->assumedResolution);
    std::unique_ptr<IOcrResult> read = recogniser->Recognize(pixels, width, height, stride, resolution);
    return read ? Collect(*read) : nullptr;
  } catch (...) {
    return nullptr;
  }
}

// Keeps the text as the app gave it in `kept` and as the recogniser takes it in `used`.
void SetTextOption(TQOcrEngine* engine, std::u16string& kept, std::string& used, const uint16_t* text,
                   uint32_t length) {
  try {
    kept = TextOf(text, length);
    used = TQ::Utf16ToUtf8<std::string>(kept);
  } catch (...) {
    used.clear();
  }
  Unload(engine);
}

const uint16_t* GetTextOptionA(TQOcrEngine* engine) { return Units(engine->languages); }
void SetTextOptionA(TQOcrEngine* engine, const uint16_t* text, uint32_t length) {
  SetTextOption(engine, engine->languages, engine->options.languages, text, length);
}
const uint16_t* GetTextOptionB(TQOcrEngine* engine) { return Units(engine->dataPath); }
void SetTextOptionB(TQOcrEngine* engine, const uint16_t* text, uint32_t length) {
  SetTextOption(engine, engine->dataPath, engine->options.dataPath, text, length);
}

int32_t GetNumberOption(TQOcrEngine* engine) { return engine->assumedResolution; }
void SetNumberOption(TQOcrEngine* engine, int32_t value) { engine->assumedResolution = value; }

void ReleaseResult(TQOcrResult* result) { delete result; }
const uint16_t* GetText(TQOcrResult* result) { return Units(result->text); }

int32_t GetBounds(TQOcrResult* result, int32_t index, TQOcrBox* box) {
  if (!box || index < 0 || static_cast<size_t>(index) >= result->lines.size()) return 0;
  *box = result->lines[static_cast<size_t>(index)];
  return 1;
}

const uint16_t* NextWord(TQOcrResult* result, TQOcrBox* box) {
  if (result->nextWord >= result->words.size()) return nullptr;
  const Word& word = result->words[result->nextWord++];
  if (box) *box = word.box;
  return Units(word.text);
}

void ResetWords(TQOcrResult* result) { result->nextWord = 0; }

constexpr TQOcrTable kTable = {
    TQ_OCR_INTERFACE_VERSION,
    sizeof(TQOcrTable),
    CreateEngine,
    ReleaseEngine,
    GetOption,
    SetOption,
    GetState,
    Recognize,
    GetTextOptionA,
    SetTextOptionA,
    GetTextOptionB,
    SetTextOptionB,
    GetNumberOption,
    SetNumberOption,
    ReleaseResult,
    GetText,
    GetBounds,
    NextWord,
    ResetWords,
};

}  // namespace

TQ_EXPORT uint32_t TQCompanionAbiVersion() { return kCompanionAbiVersion; }

TQ_EXPORT const TQOcrTable* OCREntryPoint(uint32_t interfaceVersion) {
  return interfaceVersion == TQ_OCR_INTERFACE_VERSION ? &kTable : nullptr;
}
