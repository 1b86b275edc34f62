#include "engine/pdf/document/convert_pdfa_actions.h"

#include "engine/foundation/errors.h"

namespace TQ {
namespace PDF {

void ConvertActionsForPDFA(IDictionary*, std::string_view, CConvert2PDFAContext*) {
  ThrowEngineError(ErrorNotImplemented);
}

}  // namespace PDF
}  // namespace TQ
