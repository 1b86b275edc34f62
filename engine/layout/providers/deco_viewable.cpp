#include "engine/foundation/errors.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/layout/providers/provider.h"

namespace TQ {
namespace Layout {

ISmartPtr<Viewer::IViewableDocument> MakeProviderDecoViewable(IRefObject*, IProviderEx*, IDecoElement*, int32_t) {
  ThrowEngineError(ErrorNotImplemented);
}

}  // namespace Layout
}  // namespace TQ
