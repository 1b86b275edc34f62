/*
 * Turns rendition dictionaries into objects that edit them in place, and walks and edits a
 * selector's list of alternatives. CreateRendition picks the class for a dictionary;
 * RenditionDictionary goes the other way, which is how a caller's object is found again in the
 * list. A rendition holds just a plain pointer to its dictionary, so the dictionary must outlive
 * it. Criteria sit two levels down, in C under MH or BE, and that C comes into being only on a
 * write.
 */
#include "engine/media/pdf/media_rendition.h"

#include <cmath>
#include <cstring>

#include "engine/foundation/errors.h"
#include "engine/media/pdf/list_entries.h"
#include "engine/media/pdf/media_entries.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"

namespace TQ {
namespace PDF {

using namespace MediaEntries;

namespace {

uint32_t Monitor(uint32_t value) { return value > 6 ? 7 : value; }

// The index of `target` among the resolved entries of `list`, or -1.
int64_t IndexOf(IArray* list, IDictionary* target) {
  // Entries match by dictionary pointer, so another wrapper of the same rendition is found too. A
  // null target is ruled out first, since it would equal an entry that resolves to no dictionary.
  for (uint32_t i = 0; list && target && i < list->GetCount(); ++i)
    if (list->GetDictionaryAt(i) == target) return i;
  return -1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Media criteria

IDictionary* CMediaCriteria::Criteria(bool create) {
  // Readers pass false, so that asking for a value never adds an empty C.
  return SubDictionary(GetDictionary(), "C", create, false);
}

bool CMediaCriteria::Flag(const char* key) { return Bool(Criteria(false), key, false); }

void CMediaCriteria::SetFlag(const char* key, bool value) {
  // Comparing with the effective value first means that setting false on missing criteria creates
  // nothing.
  if (value != Flag(key)) SetBool(Criteria(true), key, value);
}

// Reads one level below C: the screen depth is V in the D dictionary, with its monitor M beside
// it.
uint32_t CMediaCriteria::Inner(const char* key, const char* entry) {
  IDictionary* criteria = Criteria(false);
  return UInt(criteria ? criteria->GetDictionary(key) : nullptr, entry, 0);
}

// Creates the path as needed: a screen depth of 24 on an empty holder becomes C containing D
// containing V 24.
void CMediaCriteria::SetInner(const char* key, const char* entry, uint32_t value) {
  SetInt(SubDictionary(Criteria(true), key, true, false), entry, value);
}

uint32_t CMediaCriteria::GetBitDepth() { return UInt(Criteria(false), "R", 0); }
void CMediaCriteria::SetBitDepth(uint32_t depth) {
  if (depth != GetBitDepth()) SetInt(Criteria(true), "R", depth);
}

uint32_t CMediaCriteria::GetScreenDepth() { return Inner("D", "V"); }
void CMediaCriteria::SetScreenDepth(uint32_t depth) {
  if (depth != GetScreenDepth()) SetInner("D", "V", depth);
}

uint32_t CMediaCriteria::GetScreenDepthMonitor() { return Monitor(Inner("D", "M")); }
void CMediaCriteria::SetScreenDepthMonitor(uint32_t monitor) {
  if (monitor > 6) ThrowEngineError(ErrorInvalidParam);
  // A stored 9 reads as 7, which differs from every accepted value, so it is overwritten. A
  // missing M reads as 0, so setting 0 writes nothing.
  if (monitor != GetScreenDepthMonitor()) SetInner("D", "M", monitor);
}

void CMediaCriteria::GetScreenSize(double& width, double& height) {
  IDictionary* criteria = Criteria(false);
  IDictionary* size = criteria ? criteria->GetDictionary("Z") : nullptr;
  width = ArrayNumber(size, "V", 0);
  height = ArrayNumber(size, "V", 1);
}

void CMediaCriteria::SetScreenSize(double width, double height) {
  // NaN passes the tests against 0 and is caught by isfinite. The check comes before
  // Criteria(true), so a refused size creates no dictionaries.
  if (width == 0 || height == 0 || !std::isfinite(width) || !std::isfinite(height))
    ThrowEngineError(ErrorInvalidParam);
  SetPair(SubDictionary(Criteria(true), "Z", true, false), "V", width, height);
}

uint32_t CMediaCriteria::GetScreenSizeMonitor() { return Monitor(Inner("Z", "M")); }
void CMediaCriteria::SetScreenSizeMonitor(uint32_t monitor) {
  if (monitor > 6) ThrowEngineError(ErrorInvalidParam);
  if (monitor != GetScreenSizeMonitor()) SetInner("Z", "M", monitor);
}

// ---------------------------------------------------------------------------------------------
// Renditions

IDictionary* RenditionDictionary(IMediaRendition* rendition) {
  // The interface gives no access to the dictionary and the two classes share no base that does,
  // so each is tried in turn. A null rendition fails both casts.
  if (auto* single = dynamic_cast<CSingleRendition*>(rendition)) return single->GetDictionary();
  if (auto* multi = dynamic_cast<CMultiRendition*>(rendition)) return multi->GetDictionary();
  return nullptr;
}

template <class I>
CRenditionT<I>::CRenditionT(IDictionary* rendition) : m_dictionary(rendition) {
  // Refusing null here lets the methods use m_dictionary unchecked.
  if (!rendition) ThrowEngineError(ErrorInvalidUse);
}

template <class I>
ISmartPtr<IStr> CRenditionT<I>::GetName() {
  return Text(m_dictionary, "N");
}

template <class I>
void CRenditionT<I>::SetName(const char16_t* name) {
  if (!name || !*name) {
    m_dictionary->Remove("N");
    return;
  }
  SetText(m_dictionary, "N", name);
}

template <class I>
ISmartPtr<IMediaCriteria> CRenditionT<I>::GetCriteria(bool bestEffort, bool create) {
  // The wrapper goes over MH or BE itself, not over C, so `create` adds at most an empty holder.
  IDictionary* holder = SubDictionary(m_dictionary, bestEffort ? "BE" : "MH", create, true);
  return ISmartPtr<IMediaCriteria>(GetOrCreateDocObject<CMediaCriteria>(holder).Get());
}

// The template's members are defined in this source file, so an interface used elsewhere needs its
// instantiation here or the members fail to link.
template class CRenditionT<ISingleRendition>;
template class CRenditionT<IMultiRendition>;

ISmartPtr<IMediaRendition> CSingleRendition::FromDictionary(IDictionary* rendition) {
  if (!rendition) return nullptr;
  if (auto* attached = dynamic_cast<IMediaRendition*>(rendition->GetDocObject()))
    return ISmartPtr<IMediaRendition>(attached);
  return ISmartPtr<IMediaRendition>::Adopt(new CSingleRendition(rendition));
}

ISmartPtr<IMediaClip> CSingleRendition::GetClip(bool create, bool section) {
  IDictionary* clip = GetDictionary()->GetDictionary("C");
  if (!clip) {
    if (!create) return nullptr;
    clip = SubDictionary(GetDictionary(), "C", true, true);
    // Qualified because the member SetName, which sets the rendition's own N, hides the helper. S
    // goes in before CreateMediaClip gets the dictionary.
    MediaEntries::SetName(clip, "S", section ? "MCS" : "MCD");
  }
  return CreateMediaClip(clip);
}

ISmartPtr<IMediaPlay> CSingleRendition::GetPlayParameters(bool create) {
  IDictionary* play = SubDictionary(GetDictionary(), "P", create, true);
  return ISmartPtr<IMediaPlay>(GetOrCreateDocObject<CMediaPlay>(play).Get());
}

ISmartPtr<IMediaScreen> CSingleRendition::GetScreenParameters(bool create) {
  IDictionary* screen = SubDictionary(GetDictionary(), "SP", create, true);
  return ISmartPtr<IMediaScreen>(GetOrCreateDocObject<CMediaScreen>(screen).Get());
}

// With three alternatives the walk goes from null to 0, then 1, then 2; after that the index 3
// reaches the count and gives null. To remove alternatives while walking, fetch the next one
// before removing the current one.
ISmartPtr<IMediaRendition> CMultiRendition::NextRendition(IMediaRendition* rendition) {
  IArray* list = GetDictionary()->GetArray("R");
  if (!list || list->GetCount() == 0) {
    if (rendition) ThrowEngineError(ErrorInvalidParam);
    return nullptr;
  }
  uint32_t next = 0;
  if (rendition) {
    next = ListEntries::NextIndex(list, RenditionDictionary(rendition));
    if (next >= list->GetCount()) return nullptr;
  }
  return CreateRendition(list->GetDictionaryAt(next));
}

ISmartPtr<ISingleRendition> CMultiRendition::AddRendition() {
  IObjectFactory* factory = GetDictionary()->GetObjectFactory();
  IArray* list = GetDictionary()->GetArray("R");
  if (!list) {
    list = factory->CreateArray(false);
    GetDictionary()->Set("R", list);
  }
  IDictionary* rendition = factory->CreateDictionary(nullptr, false);
  MediaEntries::SetName(rendition, "Type", "Rendition");
  MediaEntries::SetName(rendition, "S", "MR");
  // The list gets a reference to the new dictionary. As the last entry it is the least preferred
  // alternative.
  list->Insert(factory->CreateReference(rendition), 0xFFFFFFFF);
  return ISmartPtr<ISingleRendition>::Adopt(new CSingleRendition(rendition));
}

void CMultiRendition::RemoveRendition(IMediaRendition* rendition) {
  if (!rendition) {
    GetDictionary()->Remove("R");
    return;
  }
  IArray* list = GetDictionary()->GetArray("R");
  const int64_t at = IndexOf(list, RenditionDictionary(rendition));
  // A missing R also ends here, as IndexOf gives -1 for a null list, so `list` is not null below.
  if (at < 0) ThrowEngineError(ErrorInvalidParam);
  // Removing the last alternative takes R away too, so no empty array stays behind. A rendition
  // listed twice loses only its first entry.
  if (list->GetCount() > 1) {
    list->RemoveAt(static_cast<uint32_t>(at));
  } else {
    GetDictionary()->Remove("R");
  }
}

ISmartPtr<IMediaRendition> CreateRendition(IDictionary* rendition) {
  if (!rendition) return nullptr;
  if (auto* attached = dynamic_cast<IMediaRendition*>(rendition->GetDocObject()))
    return ISmartPtr<IMediaRendition>(attached);
  const char* type = Name(rendition, "S");
  if (type && std::strcmp(type, "SR") == 0)
    return ISmartPtr<IMediaRendition>::Adopt(new CMultiRendition(rendition));
  // No rendition was attached above, so the lookup in FromDictionary finds none either and a new
  // CSingleRendition results, also when S is missing.
  return CSingleRendition::FromDictionary(rendition);
}

}  // namespace PDF
}  // namespace TQ
