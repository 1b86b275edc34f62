#include "engine/pdf/forms/xfa/picture/custom_locale.h"

#include "engine/foundation/errors.h"

namespace TQ::PDFXFA {

ISmartPtr<CCustomLocale> CreateXFALocale(XML::Node*) { ThrowEngineError(ErrorNotImplemented); }

}  // namespace TQ::PDFXFA
