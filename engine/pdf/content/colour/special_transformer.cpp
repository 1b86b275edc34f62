#include "engine/pdf/content/colour/special_transformer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/foundation/errors.h"
#include "engine/pdf/objects/model/object.h"

namespace TQ {
namespace PDF {

namespace {

// Pixels converted through the tint function per round, so that the buffer for the alternate's
// samples stays small whatever the image.
constexpr size_t kPixelsPerRound = 4096;

}  // namespace

CSpecialTransformer::CSpecialTransformer(int32_t family, CDom* owner, IArray* array)
    : CBaseTransformer(family, owner) {
  if (family == FamilyPattern || !array) return;
  if (family == FamilySeparation) {
    m_colorants = 1;
  } else {
    IArray* names = array->GetCount() > 1 ? array->GetArrayAt(1) : nullptr;
    m_colorants = names ? names->GetCount() : 0;
    // More colorants than a colour of the engine can name: no transformer of this space converts.
    if (m_colorants > kMaxColorants) {
      m_colorants = 0;
      return;
    }
  }
  if (array->GetCount() > 2 && CreateBaseTransformer(*this, owner, m_alternate, array->GetAt(2)) &&
      array->GetCount() > 3)
    m_function.reset(CPDFFunction::Create(array->GetResolvedAt(3)));
}

int32_t CSpecialTransformer::GetOutputKind() const {
  return m_alternate ? m_alternate->GetOutputKind() : OutputNone;
}

bool CSpecialTransformer::EvaluateTint(const float* inputs, tq_array<float>& outputs, uint32_t outputCount) {
  const bool evaluated = m_function->Evaluate(inputs, m_colorants, outputs);
  // The alternate takes exactly its own components: missing outputs are 0, extra ones dropped.
  const uint32_t got = evaluated ? outputs.Count() : 0;
  if (outputs.Capacity() < outputCount) outputs.Resize(outputCount, false);
  for (uint32_t i = got; i < outputCount; ++i) outputs.Data()[i] = 0;
  outputs.SetCount(outputCount);
  for (float& v : outputs)
    if (std::isnan(v)) v = 0;
  return evaluated;
}

void CSpecialTransformer::ConvertColor(const ColorRecord& in, ColorRecord& out, int32_t intent) {
  CheckRGBOutput(in, out);
  if (!m_alternate) {
    ConvertColorFallback(in, out);
    return;
  }
  if (m_colorants == 0) ThrowEngineError(ErrorNotImplemented);
  if (!m_function) return;
  // A record names six colorants at most; the others get no ink.
  float inputs[kMaxColorants] = {};
  const uint32_t given = std::min<uint32_t>(in.count, ColorRecord::kMaxComponents);
  for (uint32_t i = 0; i < std::min(given, m_colorants); ++i) inputs[i] = in.GetFloat(static_cast<int>(i));
  const uint32_t outputCount = m_alternate->GetComponentCount();
  // A tint the function cannot evaluate is the alternate's zero, as for the samples of images.
  tq_array<float> outputs;
  EvaluateTint(inputs, outputs, outputCount);
  ColorRecord alternate{};
  alternate.tag = ColorTagN;
  alternate.count = static_cast<uint8_t>(std::min<uint32_t>(outputCount, ColorRecord::kMaxComponents));
  for (int i = 0; i < alternate.count; ++i) alternate.SetFloat(i, outputs[i]);
  m_alternate->ConvertColor(alternate, out, intent);
}

void CSpecialTransformer::ConvertBuffer(const uint8_t* src, uint8_t* dst, size_t count, int32_t intent) {
  ConvertImagePixels(src, dst, count, intent, std::numeric_limits<uint64_t>::max());
}

void CSpecialTransformer::ConvertImagePixels(const uint8_t* src, uint8_t* dst, size_t count, int32_t intent,
                                             uint64_t imagePixels) {
  if (!m_alternate || m_colorants == 0) ThrowEngineError(ErrorNotImplemented);
  if (count == 0) return;
  if (!src || !dst) ThrowEngineError(ErrorInvalidParam);
  const size_t outSize = m_alternate->GetOutputKind() == OutputCMYK ? 4 : 3;
  if (!m_function) {
    std::fill(dst, dst + count * outSize, uint8_t{0});
    return;
  }
  const uint32_t outputCount = m_alternate->GetComponentCount();
  // Samples of a Lab alternate are L in 0..100 and a, b in -128..127 as the colour library
  // stores them in bytes; all others are 0..1.
  const bool lab = m_alternate->GetFamily() == FamilyLab;
  auto toByte = [lab](float v, uint32_t i) -> uint8_t {
    if (!lab) return UnitToByte(v);
    return i == 0 ? UnitToByte(v / 100.0f) : UnitToByte((v + 128.0f) / 255.0f);
  };
  tq_array<float> outputs;
  float inputs[kMaxColorants];
  // One colorant has 256 values: each is evaluated once.
  tq_array<uint8_t> table;
  if (m_colorants == 1 && count > 256) {
    table.Resize(256 * outputCount, false);
    table.SetCount(256 * outputCount);
    for (uint32_t v = 0; v < 256; ++v) {
      inputs[0] = v / 255.0f;
      EvaluateTint(inputs, outputs, outputCount);
      for (uint32_t i = 0; i < outputCount; ++i) table[v * outputCount + i] = toByte(outputs[i], i);
    }
  }
  tq_array<uint8_t> samples;
  samples.Resize(static_cast<uint32_t>(std::min(count, kPixelsPerRound) * std::max<uint32_t>(outputCount, 1)),
                 false);
  while (count > 0) {
    const size_t n = std::min(count, kPixelsPerRound);
    uint8_t* out = samples.Data();
    for (size_t p = 0; p < n; ++p, src += m_colorants) {
      if (table.Count() != 0) {
        std::copy(table.Data() + *src * outputCount, table.Data() + (*src + 1) * outputCount, out);
        out += outputCount;
        continue;
      }
      for (uint32_t i = 0; i < m_colorants; ++i) inputs[i] = src[i] / 255.0f;
      EvaluateTint(inputs, outputs, outputCount);
      for (uint32_t i = 0; i < outputCount; ++i) *out++ = toByte(outputs[i], i);
    }
    PDF::ConvertImagePixels(m_alternate.Get(), samples.Data(), dst, n, intent, imagePixels);
    dst += n * outSize;
    count -= n;
  }
}

}  // namespace PDF
}  // namespace TQ
