#pragma once
// The OCR classes over the OCR companion module: the tools (the module's function table), an
// engine of the module, the result of recognising one bitmap and its word list. Every object
// holds a counted handle on the module, so the module stays mapped while anything made from it
// lives, also after the application let go of it.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/winrt/app/companion_module.h"
#include "platform/modules/ocr_module.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"
#include "tq/uwp/graphics/values.h"
#include "tq/uwp/ocr/ocr_image.h"
#include "tq/uwp/ocr/ocr_tools.h"
#include "tq/uwp/ocr/ocr_words.h"
#include "tq/uwp/ocr/tesseract.h"

namespace TQ::UWP::Graphics {
class BitmapData;
}

namespace TQ::UWP::OCR::Impl {

// The tools over the loaded module: null when it has no entry point or speaks another interface
// version. Never throws for those.
Platform::CRuntimePtr<OCRTools> MakeOCRTools(ISmartPtr<CCompanionModule> module);

// What every object of the module holds; a null table stands for an object without a module (the
// boundary sweep's), whose members raise ErrorInvalidUse.
struct COcrModule {
  ISmartPtr<CCompanionModule> module;
  const TQOcrTable* table = nullptr;

  const TQOcrTable& Table() const;
};

class COCRTools {
 public:
  explicit COCRTools(COcrModule module) noexcept : m_module(std::move(module)) {}
  // Null when the module gives no engine.
  Platform::CRuntimePtr<Tesseract> CreateEngine();

 private:
  COcrModule m_module;
};

class CTesseract {
 public:
  // Takes the engine's reference over.
  CTesseract(COcrModule module, TQOcrEngine* engine) noexcept
      : m_module(std::move(module)), m_engine(engine) {}
  ~CTesseract();
  CTesseract(const CTesseract&) = delete;
  CTesseract& operator=(const CTesseract&) = delete;

  int32_t GetOption() const;
  void PutOption(int32_t value);
  int32_t GetState() const;
  // The bitmap as 8-bit grey to the module. A null bitmap raises ErrorInvalidParam, one past the
  // pixel budget ErrorOutOfMemory before anything is converted; null when the module reads
  // nothing.
  Platform::CRuntimePtr<OCRImage> CreateImage(Graphics::BitmapData* bitmap);
  Platform::HString GetTextOptionA() const;
  void PutTextOptionA(const Platform::HString& value);
  Platform::HString GetTextOptionB() const;
  void PutTextOptionB(const Platform::HString& value);
  int32_t GetNumberOption() const;
  void PutNumberOption(int32_t value);

 private:
  TQOcrEngine* Engine() const;

  // First, so that the module is unmapped after the engine is released.
  COcrModule m_module;
  TQOcrEngine* m_engine;
};

class COCRImage {
 public:
  // Takes the result's reference over.
  COCRImage(COcrModule module, TQOcrResult* result) noexcept
      : m_module(std::move(module)), m_result(result) {}
  ~COCRImage();
  COCRImage(const COCRImage&) = delete;
  COCRImage& operator=(const COCRImage&) = delete;

  void Attach(OCRImage* self) noexcept { m_self = self; }

  Platform::HString GetText() const;
  // All zeros unless the module fills the rectangle for `index`.
  Graphics::tq_rect GetBounds(int32_t index);
  // A new word list over the result's one: every list of a result shares its position.
  Platform::CRuntimePtr<OCRWords> GetWords();

  // The word list's operations.
  Platform::HString NextWord(Graphics::tq_rect& box);
  void ResetWords();

 private:
  TQOcrResult* Result() const;

  COcrModule m_module;
  TQOcrResult* m_result;
  OCRImage* m_self = nullptr;
};

// A word list: part of its result, so it holds the image (and through it the result and the
// module) for as long as it lives.
class COCRWords {
 public:
  COCRWords(ISmartPtr<CCompanionModule> module, Platform::CRuntimePtr<OCRImage> image) noexcept
      : m_module(std::move(module)), m_image(std::move(image)) {}

  // The box is zeroed, then holds what the module wrote; null after the last word.
  Platform::HString NextWord(Graphics::tq_rect& box);
  void Reset();

 private:
  COCRImage& Image() const;

  ISmartPtr<CCompanionModule> m_module;
  Platform::CRuntimePtr<OCRImage> m_image;
};

// Objects without a module behind them, for the boundary sweep: every member raises
// ErrorInvalidUse.
Platform::CRuntimePtr<OCRTools> SampleOCRTools();
Platform::CRuntimePtr<Tesseract> SampleTesseract();
Platform::CRuntimePtr<OCRImage> SampleOCRImage();
Platform::CRuntimePtr<OCRWords> SampleOCRWords();

}  // namespace TQ::UWP::OCR::Impl
