// An OCR module for the OCR class tests with no recogniser behind it: it logs every call (with a
// sum of the pixels it was given), answers fixed words, gives engines and results as the test tells
// it, and aborts when it is called after it was unloaded. Built as TQ_DOUBLE_OCR_VERSION 1, the
// library's interface version, and 2, a module that hands its table to any caller but says it
// speaks another version.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/modules/ocr_module.h"

#define TQ_EXPORT extern "C" __attribute__((visibility("default")))

struct TQOcrEngine {
  int32_t option = 0;
  int32_t number = 0;
  int32_t recognised = 0;
  bool hasA = false, hasB = false;
  std::u16string a, b;
};

struct TQOcrResult {
  int nextWord = 0;
};

namespace {

bool g_unloaded = false;
std::mutex g_lock;
std::string g_log;
bool g_giveEngine = true;
bool g_giveResult = true;
int32_t g_live = 0;

__attribute__((destructor)) void OnUnload() { g_unloaded = true; }

// Without std::to_string, whose tables are unique symbols: a module with one is never unloaded,
// and the tests see when this one is.
std::string Number(int64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
  return text;
}

void Log(const std::string& line) {
  if (g_unloaded) std::abort();
  std::lock_guard<std::mutex> lock(g_lock);
  g_log += line + "\n";
}

const char16_t* const kWords[] = {u"Grüße", u"world"};
const TQOcrBox kBoxes[] = {{1, 2, 3, 4}, {10, 20, 30, 40}};
const char16_t kText[] = u"Grüße world";

const uint16_t* Units(const char16_t* text) { return reinterpret_cast<const uint16_t*>(text); }

std::string Narrow(const uint16_t* text, uint32_t length) {
  if (!text) return "null";
  std::string out;
  for (uint32_t i = 0; i < length; ++i) out += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
  return "\"" + out + "\"";
}

TQOcrEngine* CreateEngine() {
  Log("CreateEngine");
  if (!g_giveEngine) return nullptr;
  ++g_live;
  return new TQOcrEngine();
}

void ReleaseEngine(TQOcrEngine* engine) {
  Log("ReleaseEngine");
  --g_live;
  delete engine;
}

int32_t GetOption(TQOcrEngine* engine) {
  Log("GetOption");
  return engine->option;
}
void SetOption(TQOcrEngine* engine, int32_t value) {
  Log("SetOption " + Number(value));
  engine->option = value;
}
// The number of bitmaps recognised so far.
int32_t GetState(TQOcrEngine* engine) {
  Log("GetState");
  return engine->recognised;
}

TQOcrResult* Recognize(TQOcrEngine* engine, const uint8_t* pixels, uint32_t width, uint32_t height,
                       uint32_t stride, uint32_t format, uint32_t resolution) {
  uint64_t sum = 0;
  for (uint32_t y = 0; pixels && y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) sum += pixels[uint64_t{y} * stride + x];
  Log("Recognize " + Number(width) + "x" + Number(height) + " stride " + Number(stride) + " format " +
      Number(format) + " dpi " + Number(resolution) + " sum " + Number(sum));
  ++engine->recognised;
  if (!g_giveResult) return nullptr;
  ++g_live;
  return new TQOcrResult();
}

const uint16_t* GetText(TQOcrEngine* engine, bool b) {
  const std::u16string& text = b ? engine->b : engine->a;
  return (b ? engine->hasB : engine->hasA) ? Units(text.c_str()) : nullptr;
}
void SetText(TQOcrEngine* engine, bool b, const uint16_t* text, uint32_t length) {
  Log(std::string(b ? "SetTextOptionB " : "SetTextOptionA ") + Narrow(text, length));
  (b ? engine->hasB : engine->hasA) = text != nullptr;
  (b ? engine->b : engine->a) = text ? std::u16string(reinterpret_cast<const char16_t*>(text), length) : u"";
}

const uint16_t* GetTextOptionA(TQOcrEngine* engine) {
  Log("GetTextOptionA");
  return GetText(engine, false);
}
void SetTextOptionA(TQOcrEngine* engine, const uint16_t* text, uint32_t length) {
  SetText(engine, false, text, length);
}
const uint16_t* GetTextOptionB(TQOcrEngine* engine) {
  Log("GetTextOptionB");
  return GetText(engine, true);
}
void SetTextOptionB(TQOcrEngine* engine, const uint16_t* text, uint32_t length) {
  SetText(engine, true, text, length);
}
int32_t GetNumberOption(TQOcrEngine* engine) {
  Log("GetNumberOption");
  return engine->number;
}
void SetNumberOption(TQOcrEngine* engine, int32_t value) {
  Log("SetNumberOption " + Number(value));
  engine->number = value;
}

void ReleaseResult(TQOcrResult* result) {
  Log("ReleaseResult");
  --g_live;
  delete result;
}

const uint16_t* ResultText(TQOcrResult*) {
  Log("GetText");
  return Units(kText);
}

// Only line 0 has a rectangle.
int32_t GetBounds(TQOcrResult*, int32_t index, TQOcrBox* box) {
  Log("GetBounds " + Number(index));
  if (index != 0) return 0;
  *box = {5, 6, 7, 8};
  return 1;
}

const uint16_t* NextWord(TQOcrResult* result, TQOcrBox* box) {
  Log("NextWord");
  if (result->nextWord >= 2) return nullptr;
  *box = kBoxes[result->nextWord];
  return Units(kWords[result->nextWord++]);
}

void ResetWords(TQOcrResult* result) {
  Log("ResetWords");
  result->nextWord = 0;
}

constexpr TQOcrTable kTable = {
    TQ_DOUBLE_OCR_VERSION,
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
    ResultText,
    GetBounds,
    NextWord,
    ResetWords,
};

}  // namespace

TQ_EXPORT uint32_t TQCompanionAbiVersion() { return 1; }

TQ_EXPORT const TQOcrTable* OCREntryPoint(uint32_t interfaceVersion) {
  Log("OCREntryPoint " + Number(interfaceVersion));
  return TQ_DOUBLE_OCR_VERSION == 1 && interfaceVersion != 1 ? nullptr : &kTable;
}

// The test's controls.
TQ_EXPORT void TQOcrDoubleConfigure(int32_t giveEngine, int32_t giveResult) {
  g_giveEngine = giveEngine != 0;
  g_giveResult = giveResult != 0;
}

// The calls logged since the last call, one a line.
TQ_EXPORT const char* TQOcrDoubleTakeLog() {
  static std::string taken;
  std::lock_guard<std::mutex> lock(g_lock);
  taken.swap(g_log);
  g_log.clear();
  return taken.c_str();
}

// Engines and results not released yet.
TQ_EXPORT int32_t TQOcrDoubleLive() { return g_live; }
