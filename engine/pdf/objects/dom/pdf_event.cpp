#include "engine/pdf/objects/dom/pdf_event.h"

#include "engine/foundation/errors.h"

namespace TQ {
namespace PDF {

namespace {

bool IsKeystrokeOrValidate(int32_t code) {
  return code == CPDFEvent::TriggerKeystroke || code == CPDFEvent::TriggerValidate;
}

}  // namespace

void CPDFEvent::SetCode(int32_t code) {
  if (!IsKeystrokeOrValidate(m_code) || !IsKeystrokeOrValidate(code)) ThrowEngineError(ErrorInvalidUse);
  m_code = code;
}

}  // namespace PDF
}  // namespace TQ
