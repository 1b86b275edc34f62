#include "engine/pdf/document/files/file_ref.h"

#include "engine/foundation/errors.h"
#include "engine/pdf/document/document_values.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"

namespace TQ {
namespace PDF {

namespace {

ISmartPtr<IStr> TextOf(IString* string) {
  return string ? CRefString::CreateFromWide(PdfTextToWide(string->GetValue())) : nullptr;
}

}  // namespace

CFileRef::CFileRef(IDictionary* fileSpec) : CDocObjectT(fileSpec) {}

ISmartPtr<IStr> CFileRef::GetDescription() { return TextOf(GetDictionary()->GetString("Desc")); }

void CFileRef::SetDescription(const char16_t* text) {
  IDictionary* spec = GetDictionary();
  if (!text || !*text) {
    if (spec->Get("Desc")) spec->Remove("Desc");
    return;
  }
  spec->Set("Desc", spec->GetObjectFactory()->CreateTextString(text, false));
}

ISmartPtr<IStr> CFileRef::GetFileName() {
  IString* name = GetDictionary()->GetString("UF");
  return TextOf(name ? name : GetDictionary()->GetString("F"));
}

void CFileRef::SetFileName(const char16_t* name) {
  if (!name || !*name) ThrowEngineError(ErrorInvalidParam);
  IDictionary* spec = GetDictionary();
  IObjectFactory* factory = spec->GetObjectFactory();
  spec->Set("F", factory->CreateTextString(name, false));
  spec->Set("UF", factory->CreateTextString(name, true));
}

ISmartPtr<IStr> CFileRef::GetRelationship() {
  IName* relationship = GetDictionary()->GetName("AFRelationship");
  if (!relationship) return CRefString::CreateFromWide(WString(u"Source"));
  // Relationship names are plain ASCII words; other bytes are taken as Latin-1.
  WString text;
  for (unsigned char c : relationship->GetValue()) text += static_cast<char16_t>(c);
  return CRefString::CreateFromWide(text);
}

ISmartPtr<IStr> CFileRef::GetURL() { return HasName(GetDictionary(), "FS", "URL") ? GetFileName() : nullptr; }

void CFileRef::SetURL(const char16_t* url) {
  SetFileName(url);
  GetDictionary()->Set("FS", GetDictionary()->GetObjectFactory()->CreateName("URL", false, false));
}

ISmartPtr<IStr> CFileRef::GetSubtype() { ThrowEngineError(ErrorNotImplemented); }
void CFileRef::SetSubtype(const char16_t*) { ThrowEngineError(ErrorNotImplemented); }
uint32_t CFileRef::GetSize() { ThrowEngineError(ErrorNotImplemented); }
DateRecord CFileRef::GetModDate() { ThrowEngineError(ErrorNotImplemented); }
DateRecord CFileRef::GetCreationDate() { ThrowEngineError(ErrorNotImplemented); }
void CFileRef::GetData(IRefObject*) { ThrowEngineError(ErrorNotImplemented); }
void CFileRef::SetData(IRefObject*, bool) { ThrowEngineError(ErrorNotImplemented); }
ISmartPtr<IRefObject> CFileRef::GetFileFields() { ThrowEngineError(ErrorNotImplemented); }

ISmartPtr<CFileRef> GetOrCreateFileRef(IDictionary* fileSpec) {
  return GetOrCreateDocObject<CFileRef>(fileSpec);
}

WString FileSpecName(IObject* fileSpec) {
  if (!fileSpec) return WString();
  if (fileSpec->GetType() == ObjectIndirect) fileSpec = static_cast<IIndirect*>(fileSpec)->Resolve();
  if (!fileSpec) return WString();
  if (fileSpec->GetType() == ObjectString) return PdfTextToWide(static_cast<IString*>(fileSpec)->GetValue());
  if (fileSpec->GetType() != ObjectDictionary && fileSpec->GetType() != ObjectStream) return WString();
  auto* spec = static_cast<IDictionary*>(fileSpec);
  IString* name = spec->GetString("UF");
  if (!name) name = spec->GetString("F");
  return name ? PdfTextToWide(name->GetValue()) : WString();
}

}  // namespace PDF
}  // namespace TQ
