/*
 * Turns a provider type number into a new provider object tied to the given layout document, with
 * one case for each type it can build.
 */
#include "engine/layout/providers/provider_factory.h"

#include "engine/foundation/errors.h"
#include "engine/layout/layout_document.h"
#include "engine/layout/providers/basic_providers.h"
#include "engine/layout/providers/booklet_provider.h"
#include "engine/layout/providers/multi_provider.h"
#include "engine/layout/providers/poster_provider.h"
#include "engine/layout/providers/table_provider.h"

namespace TQ {
namespace Layout {

IProvider* CreateLayoutProvider(CLayoutDocument* document, int32_t type) {
  switch (type) {
    case LayoutProviderBasic:
      return new CBasicProvider(document);
    case LayoutProviderOffice:
      return new COfficeProvider(document);
    case LayoutProviderTransform:
      return new CTransformProvider(document);
    case LayoutProviderPoster:
      return new CPosterProvider(document);
    case LayoutProviderBooklet:
      return new CBookletProvider(document);
    case LayoutProviderTable:
      return new CTableProvider(document);
    case LayoutProviderMulti:
      return new CMultiProvider(document);
    default:
      // No return follows the switch, so this path relies on the call leaving by an exception. A
      // new type number needs its own case above, or it ends here.
      ThrowEngineError(ErrorNotImplemented);
  }
}

}  // namespace Layout
}  // namespace TQ
