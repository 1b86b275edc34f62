#include "engine/pdf/objects/model/object_storage.h"

#include <cstddef>
#include <new>

#include "engine/foundation/log.h"
#include "engine/foundation/memory/memory.h"
#include "engine/pdf/objects/dom/doc_object.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/model/array.h"
#include "engine/pdf/objects/model/dict_entries.h"
#include "engine/pdf/objects/model/dictionary.h"
#include "engine/pdf/objects/model/indirect.h"
#include "engine/pdf/objects/model/scalar_objects.h"
#include "engine/pdf/objects/model/stream_object.h"
#include "engine/pdf/objects/model/text_string.h"

namespace TQ {
namespace PDF {

#if defined(__SANITIZE_ADDRESS__)
#define TQ_STORAGE_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TQ_STORAGE_POISON 1
#endif
#endif
#ifdef TQ_STORAGE_POISON
extern "C" void __asan_poison_memory_region(void const volatile* addr, size_t size);
extern "C" void __asan_unpoison_memory_region(void const volatile* addr, size_t size);
#endif

namespace {
constexpr uint32_t kInitialCapacity = 1024;
constexpr uint32_t kHeapUnits = 8;

// Under the address sanitizer a destroyed object's first word (its table of virtual functions)
// reads as gone, so that a later destructor that still calls it is reported; the arena itself is
// released only at the end.
void MarkDestroyed(IObject* object) {
#ifdef TQ_STORAGE_POISON
  __asan_poison_memory_region(object, sizeof(void*));
#else
  (void)object;
#endif
}

void MarkReusable(IObject* object) {
#ifdef TQ_STORAGE_POISON
  __asan_unpoison_memory_region(object, sizeof(void*));
#else
  (void)object;
#endif
}
}  // namespace

CObjectStorage::CObjectStorage(IDOMService* dom)
    : tq_array<IObject*>(0), m_heap(OS::CMemory::Instance().CreateClusterHeap(kHeapUnits)), m_dom(dom) {
  try {
    Resize(kInitialCapacity, false);
  } catch (...) {
    m_heap->Destroy();
    throw;
  }
}

CObjectStorage::~CObjectStorage() {
  ReleaseDocObjects();
  const uint32_t count = Count();
  for (IObject* object : *this) {
    object->~IObject();
    MarkDestroyed(object);
  }
  for (IObject* object : *this) MarkReusable(object);
  m_heap->Destroy();
  if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(4)) {
    LogLine line(log);
    line << u"TQ: " << u"CObjectStorage: " << count << u" objects" << u"\n";
  }
}

void CObjectStorage::ReleaseDocObjects() {
  // Document objects (pages, resource sets, forms …) hold dictionaries, and each other, by plain
  // pointers: they all go while every object of the storage still stands. Releasing one may
  // release others or, rarely, attach or make objects, so the registry is read afresh until a
  // pass finds nothing attached.
  for (int pass = 0; pass < 8; ++pass) {
    bool released = false;
    for (uint32_t i = 0; i < Count(); ++i) {
      IObject* object = (*this)[i];
      const int32_t type = object->GetType();
      if (type != ObjectDictionary && type != ObjectStream) continue;
      auto* dictionary = static_cast<IDictionary*>(object);
      IRefObject* attached = dictionary->GetDocObject();
      if (!attached) continue;
      // Objects holding each other (forms whose contents place each other) let go of each
      // other first, or the dictionary's reference would not be the last.
      if (auto* document = dynamic_cast<IDocObject*>(attached)) {
        ISmartPtr<IRefObject> hold(attached);
        document->ReleaseForClose();
        dictionary->SetDocObject(nullptr);
        document->OnDetached();
      } else {
        dictionary->SetDocObject(nullptr);
      }
      released = true;
    }
    if (!released) return;
  }
}

template <class T, class... Args>
T* CObjectStorage::Make(Args&&... args) {
  // The arena hands out blocks aligned for any fundamental type.
  static_assert(alignof(T) <= alignof(std::max_align_t), "object needs more than the arena's alignment");
  // Room in the registry first: an object that exists is always registered, so that its
  // destructor runs with the storage's.
  if (Count() == Capacity()) Resize(NextCapacity(), false);
  T* object = new (m_heap) T(std::forward<Args>(args)...);
  Append(object);
  return object;
}

INull* CObjectStorage::CreateNull(bool parsed) { return Make<CNull>(parsed); }

IIndirect* CObjectStorage::CreateReference(IObject* target) { return Make<CIndirect>(target, 0u, 0u); }

IIndirect* CObjectStorage::CreateReferenceByNumber(uint32_t objNum, uint32_t genNum) {
  return Make<CIndirect>(m_dom ? m_dom->GetDomObject() : nullptr, objNum, genNum);
}

IBoolean* CObjectStorage::CreateBoolean(bool value, bool isInline, bool parsed) {
  if (isInline) return Make<CInlineBoolean>(value);
  return Make<CBoolean>(value, parsed);
}

INumeric* CObjectStorage::CreateInteger(uint32_t value) {
  return CreateNumeric(static_cast<double>(value), true, false);
}

INumeric* CObjectStorage::CreateNumeric(const double& value, bool isInline, bool parsed) {
  if (parsed) {
    if (isInline) return Make<CInlineReadNumeric>(value);
    return Make<CReadNumeric>(value);
  }
  if (isInline) return Make<CInlineNumeric>(value);
  return Make<CNumeric>(value, parsed);
}

INumeric* CObjectStorage::CreateNumberToken(double value, std::string_view token, bool isInline) {
  if (isInline) return Make<CInlineTokenNumeric>(value, token);
  return Make<CTokenNumeric>(value, token);
}

IName* CObjectStorage::CreateName(std::string_view value, bool isInline, bool parsed) {
  if (isInline) return Make<CInlineName>(value);
  return Make<CName>(value, parsed);
}

IString* CObjectStorage::CreateTextString(std::u16string_view text, bool forceUnicode) {
  return Make<CInlineString>(WideToPdfText(WString(text), forceUnicode));
}

IString* CObjectStorage::CreateString(std::string_view value, bool isInline, bool parsed) {
  if (isInline) return Make<CInlineString>(value);
  return Make<CString>(value, parsed);
}

IArray* CObjectStorage::CreateArray(bool parsed) { return Make<CArray>(m_dom, parsed); }

IDictEntries* CObjectStorage::CreateDictEntries() { return Make<CDictEntries>(); }

IDictionary* CObjectStorage::CreateDictionary(IDictEntries* entries, bool parsed) {
  // Entries are made here rather than by the dictionary, so that they are registered before it.
  if (!entries) entries = CreateDictEntries();
  return Make<CDictionary>(entries, m_dom, parsed);
}

IStreamObject* CObjectStorage::CreateStream(IDictEntries* entries, const ISmartPtr<IStream>& data,
                                            bool parsed) {
  if (!entries) entries = CreateDictEntries();
  return Make<CStream>(entries, data, m_dom, parsed);
}

void CObjectStorage::ResetReferences() {
  IObject* unloaded = m_dom ? m_dom->GetDomObject() : nullptr;
  for (IObject* object : *this) {
    if (object->GetType() == ObjectIndirect) static_cast<IIndirect*>(object)->SetTarget(unloaded);
  }
}

}  // namespace PDF
}  // namespace TQ
