#include "engine/pdf/content/resources/tree_cloner.h"

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/smart_stream.h"
#include "engine/foundation/streams/stream_copy.h"
#include "engine/pdf/content/model/content_limits.h"
#include "engine/pdf/objects/model/dict_entries.h"
#include "engine/pdf/objects/model/dict_enumerator.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"

namespace TQ {
namespace PDF {

namespace {

bool IsFormXObject(IObject* object) {
  if (!object || object->GetType() != ObjectStream) return false;
  IName* subtype = static_cast<IStreamObject*>(object)->GetName("Subtype");
  return subtype && subtype->GetValue() == "Form";
}

// A new stream holding the data of `stream` as stored (filters kept, the source's encryption
// removed); null when it has none.
ISmartPtr<IStream> CopyStoredData(IStreamObject* stream) {
  ISmartPtr<IStream> source;
  if (stream->GetFlags() & FlagEncrypted) {
    stream->GetRawData(source);
  } else {
    source = stream->GetData();
  }
  if (!source) return source;
  ISmartPtr<CSmartStream> copy = CSmartStream::CreateScratch();
  AppendWholeStream(source.Get(), copy.Get(), ErrorOutOfRange);
  return ISmartPtr<IStream>(copy.Get());
}

}  // namespace

CTreeCloner::CTreeCloner(IObjectFactory* target, References references,
                         std::initializer_list<std::string_view> refusedKeys)
    : m_factory(target),
      m_references(references),
      m_refused(refusedKeys.begin(), refusedKeys.end()),
      m_copies(&m_copiesBySource[0]) {
  if (!target) ThrowEngineError(ErrorInvalidParam);
}

void CTreeCloner::SetSource(uint64_t sourceSerial) {
  if (m_next < m_pending.size()) ThrowEngineError(ErrorInvalidUse);
  m_copies = &m_copiesBySource[sourceSerial];
  if (sourceSerial == 0) m_copies->clear();
}

CTreeCloner::~CTreeCloner() {
  try {
    Finish();
  } catch (...) {
    // A copy that cannot be completed now leaves its placeholders empty (written as null).
  }
}

void CTreeCloner::AddMapping(IObject* source, IObject* copy) {
  if (!source || !copy) ThrowEngineError(ErrorInvalidParam);
  (*m_copies)[source] = copy;
}

IObject* CTreeCloner::FindCopy(IObject* source) const {
  auto it = m_copies->find(source);
  return it == m_copies->end() ? nullptr : it->second;
}

IObject* CTreeCloner::Share(IObject* source) {
  if (!source) return m_factory->CreateNull(false);
  const int32_t type = source->GetType();
  if (type == ObjectIndirect) {
    auto* reference = static_cast<IIndirect*>(source);
    switch (m_references) {
      case References::ShareUnread:
        if (IObject* loaded = reference->GetTargetIfLoaded()) return m_factory->CreateReference(loaded);
        return m_factory->CreateReferenceByNumber(reference->GetRefObjNum(), reference->GetRefGenNum());
      case References::ShareContainers:
        return source->Clone(m_factory, nullptr);
      default: {
        IObject* target = reference->Resolve();
        return target ? static_cast<IObject*>(m_factory->CreateReference(target))
                      : m_factory->CreateNull(false);
      }
    }
  }
  if (m_references == References::ShareContainers && IsContainerType(type))
    return m_factory->CreateReference(source);
  return source->Clone(m_factory, nullptr);
}

IObject* CTreeCloner::Clone(IObject* source) {
  if (m_references != References::Copy) return Share(source);
  if (!source) return m_factory->CreateNull(false);
  IObject* object = source;
  const bool viaReference = source->GetType() == ObjectIndirect;
  if (viaReference) {
    try {
      object = static_cast<IIndirect*>(source)->Resolve();
    } catch (const IException& e) {
      if (!IsDamageError(e)) throw;
      object = nullptr;
    }
    if (!object) return m_factory->CreateNull(false);
  }
  const int32_t type = object->GetType();
  // Direct values are part of their container: copied at once, their references through here.
  if (!viaReference && !(object->GetFlags() & FlagIndirect) && type != ObjectStream)
    return object->Clone(m_factory, this);

  IObject* copy = FindCopy(object);
  // A form already copied (a form that names itself, or one shared by several) is not copied
  // again; past the nesting cap forms are copied like any other stream.
  if (!copy && (m_flags & CopyForms) && IsFormXObject(object) && m_formDepth < Content::kMaxContentNesting)
    copy = CopyFormXObject(static_cast<IStreamObject*>(object));
  if (!copy) {
    const bool scalar = type == ObjectNumeric || type == ObjectName || type == ObjectString;
    if (viaReference && !scalar) {
      IIndirect* placeholder = m_factory->CreateReference(nullptr);
      m_pending.emplace_back(placeholder, object);
      return placeholder;
    }
    copy = object->Clone(m_factory, this);
    (*m_copies)[object] = copy;
  }
  return viaReference ? m_factory->CreateReference(copy) : copy;
}

bool CTreeCloner::AcceptKey(std::string_view key) {
  for (std::string_view refused : m_refused)
    if (key == refused) return false;
  return !(m_formFilter && (key == "Resources" || key == "XObject"));
}

void CTreeCloner::SetFlags(uint32_t flags) {
  if (m_next < m_pending.size()) ThrowEngineError(ErrorInvalidUse);
  m_formFilter = false;
  m_flags = flags;
}

void CTreeCloner::Finish() {
  // What waits behind a placeholder is a whole object of its own: none of its keys belong to
  // the form whose entries may be being copied right now.
  const bool filter = m_formFilter;
  m_formFilter = false;
  while (m_next < m_pending.size()) {
    const auto [placeholder, source] = m_pending[m_next++];
    IObject* copy = FindCopy(source);
    if (!copy) copy = Clone(source);
    placeholder->SetTarget(copy);
  }
  m_pending.clear();
  m_next = 0;
  m_formFilter = filter;
  m_flags = 0;
}

void CTreeCloner::CopyEntries(IDictionary* source, IDictionary* target, const KeyFilter& accept) {
  class CEntryCopier final : public IDictEnumerator {
   public:
    CEntryCopier(CTreeCloner* cloner, IDictionary* target, const KeyFilter& accept)
        : m_cloner(cloner), m_target(target), m_accept(accept) {}
    bool OnEntry(std::string_view key, IObject* value) override {
      if ((!m_accept || m_accept(key)) && !m_target->Get(key)) m_target->Set(key, m_cloner->Clone(value));
      return true;
    }

   private:
    CTreeCloner* m_cloner;
    IDictionary* m_target;
    const KeyFilter& m_accept;
  };
  CEntryCopier copier(this, target, accept);
  ForEachDictEntry(&copier, source);
}

void CTreeCloner::CopyAcceptedEntries(IDictionary* source, IDictionary* target, std::string_view skip) {
  CopyEntries(source, target,
              [this, skip](std::string_view key) { return (skip.empty() || key != skip) && AcceptKey(key); });
}

IStreamObject* CTreeCloner::CopyFormXObject(IStreamObject* form) {
  IStreamObject* copy = m_factory->CreateStream(m_factory->CreateDictEntries(), CopyStoredData(form), false);
  // Known before anything of the form is copied, so that whatever reaches the form again (its
  // own resources, a cycle through its entries) finds this copy.
  (*m_copies)[form] = copy;
  ++m_formDepth;
  const uint32_t flags = m_flags;
  m_flags = 0;
  m_formFilter = true;
  CopyAcceptedEntries(form, copy);
  Finish();
  m_flags = flags;

  // The resources are rebuilt: every category through this cloner, and the XObjects once more
  // with the filter off, so that nested forms are copied the same way.
  if (IDictionary* resources = form->GetDictionary("Resources")) {
    IDictionary* rebuilt = m_factory->CreateDictionary(nullptr, false);
    copy->Set("Resources", m_factory->CreateReference(rebuilt));
    // The XObject category is left for the second pass. The categories' own values are whole
    // objects and keep every key of theirs.
    m_formFilter = false;
    CopyAcceptedEntries(resources, rebuilt, "XObject");
    if (IDictionary* xobjects = resources->GetDictionary("XObject")) {
      IDictionary* target = m_factory->CreateDictionary(nullptr, false);
      rebuilt->Set("XObject", target);
      CopyAcceptedEntries(xobjects, target);
    }
  }
  m_formFilter = false;
  --m_formDepth;
  return copy;
}

}  // namespace PDF
}  // namespace TQ
