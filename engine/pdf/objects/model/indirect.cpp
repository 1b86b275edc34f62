#include "engine/pdf/objects/model/indirect.h"

#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/object_writer.h"

namespace TQ {
namespace PDF {

CIndirect::CIndirect(IObject* target, uint32_t objNum, uint32_t genNum)
    : m_target(nullptr), m_objNum(objNum), m_genNum(genNum) {
  SetTarget(target);
}

void CIndirect::Write(IStreamWriter* writer) { WriteReference(writer, m_target, m_objNum, m_genNum); }

void CIndirect::Accept(IObjectWalker* walker, uint32_t walkFlags) {
  // The document object ignores Accept, so an unloaded target is skipped.
  if (m_target && m_target->GetType() != ObjectRelay) m_target->Accept(walker, walkFlags);
  if (!(walkFlags & WalkIndirect)) walker->Visit(this);
}

IObject* CIndirect::Clone(IObjectFactory* factory, IIndirectCloner*) {
  if (m_target && m_target->GetType() == ObjectRelay) {
    // Not loaded yet: a copy in the same document stays a reference by number, so that
    // copying reads nothing and an object nobody asked for cannot make it fail.
    IIndirect* copy = factory->CreateReferenceByNumber(m_objNum, m_genNum);
    if (auto* made = dynamic_cast<CIndirect*>(copy); made && made->m_target == m_target) return copy;
  }
  return factory->CreateReference(Resolve());
}

IObject* CIndirect::Resolve() {
  if (m_target && m_target->GetType() == ObjectRelay) {
    IObject* loaded = static_cast<IRelay*>(m_target)->ResolveReference(this);
    if (!loaded) return nullptr;
    SetTarget(loaded);
  }
  return m_target;
}

void CIndirect::SetTarget(IObject* target) {
  m_target = target;
  if (target && target->GetType() != ObjectRelay) {
    const uint8_t flags = target->GetFlags();
    if (!(flags & FlagIndirect)) target->SetFlags(flags | FlagIndirect);
  }
}

IObject* CIndirect::GetTargetIfLoaded() const {
  return m_target && m_target->GetType() != ObjectRelay ? m_target : nullptr;
}

void VisitReferenceTarget(IIndirect* reference, IObjectWalker* walker, uint32_t walkFlags) {
  if (walkFlags & WalkLoadedOnly) {
    if (IObject* target = reference->GetTargetIfLoaded()) walker->Visit(target);
    return;
  }
  // Every reference is a CIndirect; while unloaded its target is the document.
  IObject* relay = static_cast<CIndirect*>(reference)->m_target;
  IObject* target = nullptr;
  try {
    try {
      target = reference->Resolve();
    } catch (const IException& e) {
      // Not readable where the cross-reference data puts it: the scan of the whole file (once
      // per document) may find it elsewhere before it is given up.
      if (!IsDamageError(e) || !relay || relay->GetType() != ObjectRelay ||
          !static_cast<IRelay*>(relay)->RepairDamagedFile())
        throw;
      target = reference->Resolve();
    }
  } catch (const IException& e) {
    if (!IsDamageError(e)) throw;
    Log::ILog* log = Log::CLog::Instance();
    if (log && log->IsLevel(1)) {
      LogLine(log) << "TQ: " << "Object " << reference->GetRefObjNum() << reference->GetRefGenNum()
                   << "cannot be read; the reference to it is written as null.";
    }
  }
  if (target) {
    walker->Visit(target);
  } else {
    reference->SetTarget(nullptr);
  }
}

IObject* ResolveObject(IObject* object) {
  if (object && object->GetType() == ObjectIndirect) return static_cast<IIndirect*>(object)->Resolve();
  return object;
}

}  // namespace PDF
}  // namespace TQ
