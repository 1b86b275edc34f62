// Signature fields: the signature dictionary in V, handed out as the document's signature
// object. Signature fields draw no appearance of their own; callers place theirs.

#include "engine/foundation/errors.h"
#include "engine/pdf/forms/fields/field_object.h"
#include "engine/pdf/forms/fields/field_util.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/security/signatures/signature.h"

namespace TQ {
namespace PDF {

ISmartPtr<CSignature> CFieldSignature::GetSignature(bool create) {
  IDictionary* value = m_field->GetDictionary("V");
  if (!create && !value) return nullptr;
  if (create) {
    IObject* stored = m_field->Get("V");
    // A direct value that holds a signature is kept: replacing it would lose the signature.
    const bool signedDirect = stored && stored->GetType() != ObjectIndirect && value && value->Get("Contents");
    if (!signedDirect && (!stored || stored->GetType() != ObjectIndirect || !value)) {
      IObjectFactory* factory = m_field->GetObjectFactory();
      value = factory->CreateDictionary(nullptr, false);
      m_field->Set("V", factory->CreateReference(value));
    }
  }
  return ISmartPtr<CSignature>(CSignature::FromDictionary(value, m_field));
}

void CFieldSignature::RemoveSignature() { m_field->Remove("V"); }

void CFieldSignature::UpdateKindAppearance(bool remove) {
  if (remove) DropAppearance();
}

}  // namespace PDF
}  // namespace TQ
