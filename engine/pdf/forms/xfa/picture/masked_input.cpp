#include "engine/pdf/forms/xfa/picture/masked_input.h"

#include "engine/foundation/errors.h"

namespace TQ::PDFXFA {

std::unique_ptr<IMaskedInput> CreateMaskedInput(const WString*, bool) {
  ThrowEngineError(ErrorNotImplemented);
}

}  // namespace TQ::PDFXFA
