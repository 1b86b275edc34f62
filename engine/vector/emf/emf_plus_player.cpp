// No EMF+ player is built in yet: metafiles play their plain records.

#include "engine/vector/emf/gdi_importer.h"

namespace TQ {
namespace PDF {

std::unique_ptr<IEmfPlusPlayer> CreateEmfPlusPlayer(CGDIImporter&) { return nullptr; }

}  // namespace PDF
}  // namespace TQ
