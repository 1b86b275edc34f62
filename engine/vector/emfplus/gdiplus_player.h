#pragma once
// The EMF+ player of an EMF import: the EMF+ importer over the import's drawing and device space.

#include <memory>

#include "engine/vector/emf/gdi_importer.h"

namespace TQ::PDF {

std::unique_ptr<IEmfPlusPlayer> MakeGDIPlusPlayer(CGDIImporter& importer);

}  // namespace TQ::PDF
