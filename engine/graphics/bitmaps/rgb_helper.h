#pragma once
// The application's RGB/CMYK converter: one colour-space transformer behind a small counted
// interface.

#include <cstddef>
#include <cstdint>
#include <utility>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/color_record.h"
#include "engine/pdf/content/colour/base_transformer.h"
#include "engine/pdf/content/colour/cs_transformer.h"

namespace TQ {
namespace Graphics {

class IRGBHelper : public IRefObject {
 public:
  virtual void ConvertColor(const ColorRecord& in, ColorRecord& out, int32_t intent) = 0;
  virtual void ConvertBuffer(const uint8_t* src, uint8_t* dst, size_t count, int32_t intent) = 0;

 protected:
  ~IRGBHelper() = default;
};

class CRGBHelper final : public CRefCounter<IRGBHelper> {
 public:
  explicit CRGBHelper(ISmartPtr<PDF::ICSTransformer> transformer) : m_transformer(std::move(transformer)) {}

  // Both hand their arguments to the transformer unchanged; nothing happens without one.
  void ConvertColor(const ColorRecord& in, ColorRecord& out, int32_t intent) override {
    if (m_transformer) m_transformer->ConvertColor(in, out, intent);
  }
  void ConvertBuffer(const uint8_t* src, uint8_t* dst, size_t count, int32_t intent) override {
    if (m_transformer) m_transformer->ConvertBuffer(src, dst, count, intent);
  }

  // ConvertBuffer for `count` pixels of an image of `imagePixels` pixels, which small images
  // may convert by a path that costs less to set up.
  void ConvertImagePixels(const uint8_t* src, uint8_t* dst, size_t count, int32_t intent,
                          uint64_t imagePixels) {
    if (auto* ours = dynamic_cast<PDF::CBaseTransformer*>(m_transformer.Get())) {
      ours->ConvertImagePixels(src, dst, count, intent, imagePixels);
    } else if (m_transformer) {
      m_transformer->ConvertBuffer(src, dst, count, intent);
    }
  }

  PDF::ICSTransformer* GetTransformer() const { return m_transformer.Get(); }

 private:
  ~CRGBHelper() override = default;

  ISmartPtr<PDF::ICSTransformer> m_transformer;
};

}  // namespace Graphics
}  // namespace TQ
