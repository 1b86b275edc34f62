/*
 * Reads and writes the entries of media clip dictionaries through wrapper objects. Apart from the
 * alternate text object, which is kept once made, the wrappers store no values of their own:
 * getters read the dictionary afresh and setters write to it directly. CreateMediaClip is the way
 * in from a dictionary, reusing the attached wrapper or choosing a class by the S entry;
 * GetParentClip goes through it for the parent. SetFile and SetXObject share the D entry, so the
 * later call replaces what the earlier one set.
 */
#include "engine/media/pdf/media_clip.h"

#include <cstring>

#include "engine/foundation/errors.h"
#include "engine/media/pdf/media_entries.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/document/files/file_ref.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/doc_object.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"

namespace TQ {
namespace PDF {

using namespace MediaEntries;

template <class I>
ISmartPtr<IStr> CMediaClip<I>::GetName() {
  return Text(this->GetDictionary(), "N");
}

template <class I>
void CMediaClip<I>::SetName(const char16_t* name) {
  if (!name) ThrowEngineError(ErrorInvalidParam);
  SetText(this->GetDictionary(), "N", name);
}

template <class I>
ISmartPtr<IMultiLangText> CMediaClip<I>::GetAlternateText() {
  if (!m_alternate)
    m_alternate = ISmartPtr<IMultiLangText>::Adopt(new CMultiLangText(this->GetDictionary(), "Alt"));
  return m_alternate;
}

// The members are defined in this source file, so both interfaces are instantiated here for other
// units to link against.
template class CMediaClip<IMediaData>;
template class CMediaClip<IMediaSection>;

int32_t CMediaData::GetTempFilePolicy() {
  IDictionary* permissions = GetDictionary()->GetDictionary("P");
  IString* policy = permissions ? permissions->GetString("TF") : nullptr;
  if (!policy) return TempNever;
  const AString& text = policy->GetValue();
  // Only the fifth and sixth characters are compared: TEMPACCESS and TEMPALWAYS share the A and
  // differ after it. The length check keeps text[5] in range; shorter or unknown names count as
  // TempNever.
  if (text.size() <= 5) return TempNever;
  if (text[4] == 'A' && text[5] == 'C') return TempAccess;
  if (text[4] == 'A' && text[5] == 'L') return TempAlways;
  if (text[4] == 'E') return TempExtract;
  return TempNever;
}

void CMediaData::SetTempFilePolicy(int32_t policy) {
  // A clip without P or TF already reads as TempNever, so setting that policy creates no P
  // dictionary.
  if (policy == GetTempFilePolicy()) return;
  IDictionary* permissions = SubDictionary(GetDictionary(), "P", true, false);
  const char* text = policy == TempExtract  ? "TEMPEXTRACT"
                     : policy == TempAccess ? "TEMPACCESS"
                     : policy == TempAlways ? "TEMPALWAYS"
                                            : "TEMPNEVER";
  permissions->Set("TF", permissions->GetObjectFactory()->CreateString(text, true, false));
}

ISmartPtr<IFileRef> CMediaData::GetFile() {
  ISmartPtr<CFileRef> file = ReadFileSpec(GetDictionary(), "D");
  return file ? ISmartPtr<IFileRef>(file.Get()) : nullptr;
}

void CMediaData::SetFile(IRefObject* file) {
  auto* object = dynamic_cast<IDocObject*>(file);
  IDictionary* target = object ? object->GetDictionary() : nullptr;
  // A reference is only meaningful inside one document, so a target from another DOM is refused.
  if (!target || target->GetDOM() != GetDictionary()->GetDOM()) ThrowEngineError(ErrorInvalidParam);
  GetDictionary()->Set("D", GetDictionary()->GetObjectFactory()->CreateReference(target));
}

ISmartPtr<IStr> CMediaData::GetContentType() { return Text(GetDictionary(), "CT"); }

void CMediaData::SetContentType(const char16_t* type) {
  if (!type) ThrowEngineError(ErrorInvalidParam);
  SetText(GetDictionary(), "CT", type);
}

ISmartPtr<IRefObject> CMediaData::GetXObject() {
  IStreamObject* stream = GetDictionary()->GetStream("D");
  if (!stream) return nullptr;
  const char* subtype = Name(stream, "Subtype");
  // Width or Height marks an image even when Subtype is missing. A stream with Subtype Form that
  // has them too sets both flags, and is handed out as a form below.
  const bool image =
      (subtype && std::strcmp(subtype, "Image") == 0) || stream->Get("Width") || stream->Get("Height");
  const bool form = subtype && std::strcmp(subtype, "Form") == 0;
  // A stream of another kind (the media bytes themselves) has no XObject object.
  if (!image && !form) return nullptr;
  IRefObject* object = PDF::GetXObject(stream);
  if (!object || form) return ISmartPtr<IRefObject>(object);
  // An image is handed out as the document's form that draws it at its size.
  auto* dom = dynamic_cast<CDom*>(GetDictionary()->GetDOM());
  return dom ? dom->GetDocProps()->CreateFormFromImage(object) : nullptr;
}

void CMediaData::SetXObject(IRefObject* xobject) {
  auto* object = dynamic_cast<IDocObject*>(xobject);
  IDictionary* target = object ? object->GetDictionary() : nullptr;
  if (!target || target->GetDOM() != GetDictionary()->GetDOM()) ThrowEngineError(ErrorInvalidParam);
  GetDictionary()->Set("D", GetDictionary()->GetObjectFactory()->CreateReference(target));
  // A content type left from an earlier file would no longer describe D.
  GetDictionary()->Remove("CT");
}

ISmartPtr<IStr> CMediaData::GetBaseURL(bool bestEffort) {
  return Text(GetDictionary()->GetDictionary(bestEffort ? "BE" : "MH"), "BU");
}

void CMediaData::SetBaseURL(bool bestEffort, const char16_t* url) {
  const char* key = bestEffort ? "BE" : "MH";
  if (!url) {
    // Only BU goes: the holder dictionary stays, and is not created just to be emptied.
    if (IDictionary* holder = GetDictionary()->GetDictionary(key)) holder->Remove("BU");
    return;
  }
  SetText(SubDictionary(GetDictionary(), key, true, false), "BU", url);
}

ISmartPtr<IMediaClip> CMediaSection::GetParentClip(bool create, bool section) {
  IDictionary* parent = GetDictionary()->GetDictionary("D");
  if (!parent) {
    if (!create) return nullptr;
    parent = SubDictionary(GetDictionary(), "D", true, true);
    // S must be set before CreateMediaClip runs, which picks the wrapper class from it. `section`
    // has no effect on a parent that exists already.
    MediaEntries::SetName(parent, "S", section ? "MCS" : "MCD");
  }
  // A section that names itself as its parent is handed back as it is; nothing walks the chain.
  return CreateMediaClip(parent);
}

ISmartPtr<IMediaClip> CreateMediaClip(IDictionary* clip) {
  if (!clip) return nullptr;
  if (IRefObject* attached = clip->GetDocObject()) {
    auto* tagged = dynamic_cast<IDocObjectKind*>(attached);
    auto* object = dynamic_cast<IMediaClip*>(attached);
    const int32_t kind = tagged ? tagged->GetKindTag() : 0;
    // The kind tag is checked along with the interface: an attached object that is not a clip, or
    // has no tag (kind 0), is refused rather than replaced.
    if (!object || (kind != MediaObjectData && kind != MediaObjectSection))
      ThrowEngineError(ErrorInvalidFormat);
    return ISmartPtr<IMediaClip>(object);
  }
  const char* type = Name(clip, "S");
  if (type && std::strcmp(type, "MCS") == 0)
    return ISmartPtr<IMediaClip>(GetOrCreateDocObject<CMediaSection>(clip).Get());
  return ISmartPtr<IMediaClip>(GetOrCreateDocObject<CMediaData>(clip).Get());
}

}  // namespace PDF
}  // namespace TQ
