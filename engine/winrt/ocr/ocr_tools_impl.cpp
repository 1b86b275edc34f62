// The OCR classes over the function table of the OCR module: each call goes to the module with
// plain values, and what comes back is copied before anything else is asked of the module.

#include "engine/winrt/ocr/ocr_tools_impl.h"

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/pdf/content/processors/ocr_text_import.h"
#include "engine/pdf/filters/filter_limits.h"
#include "engine/winrt/graphics/bitmap_data_impl.h"

namespace TQ::UWP::OCR::Impl {

using Platform::CRuntimePtr;
using Platform::HString;

namespace {

const uint16_t* Units(const HString& text) {
  return text.IsEmpty() ? nullptr : reinterpret_cast<const uint16_t*>(text.Data());
}
uint32_t LengthOf(const HString& text) {
  return text.IsEmpty() ? 0 : static_cast<uint32_t>(text.View().size());
}

// A module-owned text, copied at once.
HString Copy(const uint16_t* text) { return HString(reinterpret_cast<const char16_t*>(text)); }

Graphics::tq_rect RectOf(const TQOcrBox& box) {
  return {double(box.x), double(box.y), double(box.width), double(box.height)};
}

void LogRefusal(const char* why) {
  Log::ILog* log = Log::CLog::Instance();
  if (log && log->IsLevel(4)) LogLine(log) << "TQ: UWP# OCR: " << why << "\n";
}

}  // namespace

CRuntimePtr<OCRTools> MakeOCRTools(ISmartPtr<CCompanionModule> module) {
  if (!module) return nullptr;
  auto entry = reinterpret_cast<TQOcrEntryPointFunction>(module->FindEntry("OCREntryPoint"));
  if (!entry) {
    LogRefusal("the module has no entry point");
    return nullptr;
  }
  const TQOcrTable* table = entry(TQ_OCR_INTERFACE_VERSION);
  // A module may answer for a version it does not speak; its table says which it does.
  if (!table || table->version != TQ_OCR_INTERFACE_VERSION || table->size < sizeof(TQOcrTable)) {
    LogRefusal("the module speaks another interface version");
    return nullptr;
  }
  return OCRTools::FromImpl(std::make_unique<COCRTools>(COcrModule{std::move(module), table}));
}

const TQOcrTable& COcrModule::Table() const {
  if (!table) ThrowEngineError(ErrorInvalidUse);
  return *table;
}

CRuntimePtr<Tesseract> COCRTools::CreateEngine() {
  const TQOcrTable& table = m_module.Table();
  TQOcrEngine* engine = table.CreateEngine();
  if (!engine) return nullptr;
  // The wrapper owns the engine from here, also when making the wrapper fails.
  auto impl = std::make_unique<CTesseract>(m_module, engine);
  return Tesseract::FromImpl(std::move(impl));
}

CTesseract::~CTesseract() {
  if (m_engine) m_module.table->ReleaseEngine(m_engine);
}

TQOcrEngine* CTesseract::Engine() const {
  m_module.Table();
  return m_engine;
}

int32_t CTesseract::GetOption() const { return m_module.Table().GetOption(Engine()); }
void CTesseract::PutOption(int32_t value) { m_module.Table().SetOption(Engine(), value); }
int32_t CTesseract::GetState() const { return m_module.Table().GetState(Engine()); }

CRuntimePtr<OCRImage> CTesseract::CreateImage(Graphics::BitmapData* bitmap) {
  const TQOcrTable& table = m_module.Table();
  if (!bitmap) ThrowEngineError(ErrorInvalidParam);
  ::TQ::Graphics::IBitmapDataEx* raster = Graphics::EngineBitmapOf(bitmap);
  if (!raster) ThrowEngineError(ErrorInvalidParam);
  const uint32_t width = raster->GetWidth();
  const uint32_t height = raster->GetHeight();
  // The grey copy and the recogniser's own buffers grow with the pixels: a bitmap past the
  // budget is refused before either is made.
  if (uint64_t{width} * height > ::TQ::Filters::GetPixelLimit()) ThrowEngineError(ErrorOutOfMemory);
  const std::vector<uint8_t> grey = ::TQ::PDF::Content::GreySamples(raster, width, height);
  const double dpi = raster->GetResolution();
  const uint32_t resolution =
      std::isfinite(dpi) && dpi >= 1 && dpi < 100000 ? static_cast<uint32_t>(dpi + 0.5) : 0;
  TQOcrResult* result =
      table.Recognize(Engine(), grey.data(), width, height, width, TQ_OCR_FORMAT_GREY8, resolution);
  if (!result) return nullptr;
  auto impl = std::make_unique<COCRImage>(m_module, result);
  return OCRImage::FromImpl(std::move(impl));
}

HString CTesseract::GetTextOptionA() const { return Copy(m_module.Table().GetTextOptionA(Engine())); }
void CTesseract::PutTextOptionA(const HString& value) {
  m_module.Table().SetTextOptionA(Engine(), Units(value), LengthOf(value));
}
HString CTesseract::GetTextOptionB() const { return Copy(m_module.Table().GetTextOptionB(Engine())); }
void CTesseract::PutTextOptionB(const HString& value) {
  m_module.Table().SetTextOptionB(Engine(), Units(value), LengthOf(value));
}
int32_t CTesseract::GetNumberOption() const { return m_module.Table().GetNumberOption(Engine()); }
void CTesseract::PutNumberOption(int32_t value) { m_module.Table().SetNumberOption(Engine(), value); }

COCRImage::~COCRImage() {
  if (m_result) m_module.table->ReleaseResult(m_result);
}

TQOcrResult* COCRImage::Result() const {
  m_module.Table();
  return m_result;
}

HString COCRImage::GetText() const { return Copy(m_module.Table().GetText(Result())); }

Graphics::tq_rect COCRImage::GetBounds(int32_t index) {
  TQOcrBox box{};
  m_module.Table().GetBounds(Result(), index, &box);
  return RectOf(box);
}

CRuntimePtr<OCRWords> COCRImage::GetWords() {
  m_module.Table();
  if (!m_self) ThrowEngineError(ErrorInvalidUse);
  return OCRWords::FromImpl(std::make_unique<COCRWords>(m_module.module, CRuntimePtr<OCRImage>(m_self)));
}

HString COCRImage::NextWord(Graphics::tq_rect& box) {
  TQOcrBox written{};
  const HString word = Copy(m_module.Table().NextWord(Result(), &written));
  box = RectOf(written);
  return word;
}

void COCRImage::ResetWords() { m_module.Table().ResetWords(Result()); }

COCRImage& COCRWords::Image() const {
  if (!m_image) ThrowEngineError(ErrorInvalidUse);
  return *m_image->GetImplementation();
}

HString COCRWords::NextWord(Graphics::tq_rect& box) {
  box = {};
  return Image().NextWord(box);
}

void COCRWords::Reset() { Image().ResetWords(); }

CRuntimePtr<OCRTools> SampleOCRTools() {
  return OCRTools::FromImpl(std::make_unique<COCRTools>(COcrModule{}));
}
CRuntimePtr<Tesseract> SampleTesseract() {
  return Tesseract::FromImpl(std::make_unique<CTesseract>(COcrModule{}, nullptr));
}
CRuntimePtr<OCRImage> SampleOCRImage() {
  return OCRImage::FromImpl(std::make_unique<COCRImage>(COcrModule{}, nullptr));
}
CRuntimePtr<OCRWords> SampleOCRWords() {
  return OCRWords::FromImpl(std::make_unique<COCRWords>(nullptr, nullptr));
}

}  // namespace TQ::UWP::OCR::Impl
