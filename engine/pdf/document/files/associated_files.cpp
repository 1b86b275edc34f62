#include "engine/pdf/document/files/associated_files.h"

#include "engine/foundation/errors.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"

namespace TQ {
namespace PDF {

CAssociatedFiles::CAssociatedFiles(IDictionary* owner) : m_owner(owner) {
  if (!owner) ThrowEngineError(ErrorInvalidUse);
}

uint32_t CAssociatedFiles::GetCount() {
  IArray* files = m_owner->GetArray("AF");
  return files ? files->GetCount() : 0;
}

ISmartPtr<CFileRef> CAssociatedFiles::GetAt(uint32_t index) {
  IArray* files = m_owner->GetArray("AF");
  if (!files || index >= files->GetCount()) ThrowEngineError(ErrorOutOfRange);
  IDictionary* spec = files->GetDictionaryAt(index);
  return spec ? GetOrCreateFileRef(spec) : nullptr;
}

void CAssociatedFiles::Associate(IFileRef* file, const char16_t* relationship) {
  if (!file) ThrowEngineError(ErrorInvalidParam);
  auto* object = dynamic_cast<IDocObject*>(file);
  IDictionary* spec = object ? object->GetDictionary() : nullptr;
  if (!spec) ThrowEngineError(ErrorInvalidParam);
  IObjectFactory* factory = m_owner->GetObjectFactory();
  IArray* files = m_owner->GetArray("AF");
  if (!files) {
    files = factory->CreateArray(false);
    m_owner->Set("AF", files);
  }
  uint32_t found = files->GetCount();
  for (uint32_t i = 0; i < files->GetCount(); ++i) {
    if (files->GetResolvedAt(i) == spec) {
      found = i;
      break;
    }
  }
  if (!relationship) {
    if (found < files->GetCount()) files->RemoveAt(found);
    return;
  }
  if (found == files->GetCount()) files->Insert(factory->CreateReference(spec), 0xFFFFFFFF);
  const AString name = OS::CSystemTools::Instance()->WideToMultiByte(relationship, -1, 0);
  IName* current = spec->GetName("AFRelationship");
  if (current && current->GetValue() == name) return;
  spec->Set("AFRelationship", factory->CreateName(name, true, false));
}

void CAssociatedFiles::RemoveAt(uint32_t index) {
  IArray* files = m_owner->GetArray("AF");
  if (!files || index >= files->GetCount()) ThrowEngineError(ErrorOutOfRange);
  if (IDictionary* spec = files->GetDictionaryAt(index)) spec->Remove("AFRelationship");
  if (files->GetCount() == 1) {
    m_owner->Remove("AF");
  } else {
    files->RemoveAt(index);
  }
}

}  // namespace PDF
}  // namespace TQ
