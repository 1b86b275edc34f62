#include "engine/layout/providers/provider_factory.h"

#include "engine/foundation/errors.h"

namespace TQ {
namespace Layout {

IProvider* CreateLayoutProvider(CLayoutDocument*, int32_t) { ThrowEngineError(ErrorNotImplemented); }

}  // namespace Layout
}  // namespace TQ
