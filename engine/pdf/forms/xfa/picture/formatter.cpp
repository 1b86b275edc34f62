#include "engine/pdf/forms/xfa/picture/formatter.h"

#include "engine/foundation/errors.h"

namespace TQ::PDFXFA {

ISmartPtr<IFormatter> CreateXFAFormatter(OS::ILocale*) { ThrowEngineError(ErrorNotImplemented); }

}  // namespace TQ::PDFXFA
