/*
 * Lets a reply find the annotation it answers through "IRT" and read or change its grouping in
 * "RT".
 */
#include "engine/pdf/annotations/classes/plain_kinds.h"

#include "engine/pdf/annotations/annot_factory.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"

namespace TQ {
namespace PDF {

ISmartPtr<IAnnot> CReply::GetParent() {
  IDictionary* parent = Dict()->GetDictionary("IRT");
  if (!parent) return nullptr;
  return ISmartPtr<IAnnot>(CreateAnnotObject(parent, 0));
}

bool CReply::IsGroup() {
  IName* type = Dict()->GetName("RT");
  // Any other name, or none, counts as not grouped, so SetGroup(false) can simply drop the entry.
  return type && type->GetValue() == "Group";
}

void CReply::SetGroup(bool group) {
  if (group) {
    Dict()->Set("RT", Dict()->GetObjectFactory()->CreateName("Group", true, false));
  } else {
    Dict()->Remove("RT");
  }
}

}  // namespace PDF
}  // namespace TQ
