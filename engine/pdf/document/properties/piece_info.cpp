/*
 * Finds, or on request builds, the dictionary path from an owner through "PieceInfo" to one
 * application's entry, and wraps that entry in a property view.
 */
#include "engine/pdf/document/properties/piece_info.h"

#include "engine/foundation/errors.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/props/raw_props.h"

namespace TQ {
namespace PDF {

IRawProps* GetPieceInfoView(IDictionary* owner, std::string_view application, bool create) {
  if (application.empty()) ThrowEngineError(ErrorInvalidParam);
  IObjectFactory* factory = owner->GetObjectFactory();
  IDictionary* pieceInfo = owner->GetDictionary("PieceInfo");
  if (!pieceInfo) {
    if (!create) return nullptr;
    pieceInfo = factory->CreateDictionary(nullptr, false);
    owner->Set("PieceInfo", pieceInfo);
  }
  IDictionary* entry = pieceInfo->GetDictionary(application);
  if (!entry) {
    // Reached when "PieceInfo" exists but the application has no entry; a caller that only reads
    // leaves before anything is written.
    if (!create) return nullptr;
    entry = factory->CreateDictionary(nullptr, false);
    pieceInfo->Set(application, entry);
  }
  return new CDictRawProps<IRawProps>(entry);
}

}  // namespace PDF
}  // namespace TQ
