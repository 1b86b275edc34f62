/*
 * Reads and edits the collection dictionary, its colours and the field values of files and folders
 * directly in the PDF objects; the classes here keep no copies of their own. GetFolders, GetColors
 * and GetNavigator find a sub-dictionary, or create and attach it, and hand it to its wrapper.
 * Setters check their arguments before they replace the entry and call SetModified, so a refused
 * value leaves the dictionary as it was. The initial file is held only as its embedded-files key
 * and is looked up among the document's embedded files on each call.
 */
#include "engine/pdf/document/files/portfolio.h"

#include <cmath>

#include "engine/foundation/errors.h"
#include "engine/pdf/document/properties/doc_collections.h"
#include "engine/pdf/document/files/embedded_files.h"
#include "engine/pdf/document/files/navigator/pdf_navigator.h"
#include "engine/pdf/document/files/portfolio_folder.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"

namespace TQ {
namespace PDF {

namespace {

// Raises ErrorInvalidUse for a dictionary without a DOM or document collections, so both
// initial-file methods need a collection that belongs to a document.
CEmbeddedFiles* EmbeddedFilesOf(IDictionary* dictionary) {
  IDOMService* dom = dictionary->GetDOM();
  IDocCollections* collections = dom ? dom->GetDocCollections() : nullptr;
  if (!collections) ThrowEngineError(ErrorInvalidUse);
  return collections->GetEmbeddedFiles();
}

// Field names become UTF-8 dictionary keys. Setters build the key first, so a null or empty name
// raises before anything is written.
AString FieldKey(const char16_t* field) {
  if (!field || !*field) ThrowEngineError(ErrorInvalidParam);
  return WideToUtf8(WString(field));
}

}  // namespace

// Components are stored unchecked; the range from 0 to 1 is enforced in
// CPortfolioColors::SetColor.
ColorRecord MakeRGBColor(float red, float green, float blue) {
  ColorRecord color{};
  color.tag = ColorTagRGBFloat;
  color.SetFloat(0, red);
  color.SetFloat(1, green);
  color.SetFloat(2, blue);
  return color;
}

// Looks up without creating: a null owner gives null just as a missing "CI" does.
ISmartPtr<CFileFields> GetFileFieldsOf(IDictionary* owner) {
  IDictionary* item = owner ? owner->GetDictionary("CI") : nullptr;
  return item ? GetOrCreateDocObject<CFileFields>(item) : nullptr;
}

// --- CPortfolio ---

CPortfolio::CPortfolio(IDictionary* collection) : CDocObjectT(collection) {}

int32_t CPortfolio::GetView() {
  IObject* entry = GetDictionary()->Get("View");
  // A missing entry means the default, details; an entry that is present but not a name is
  // reported as unknown below.
  if (!entry) return PortfolioViewDetails;
  IName* view = GetDictionary()->GetName("View");
  if (!view || view->GetValue().empty()) return PortfolioViewUnknown;
  // Only the first character decides, so the names "T" and "Tiles" both give PortfolioViewTiles.
  switch (view->GetValue()[0]) {
    case 'D':
      return PortfolioViewDetails;
    case 'T':
      return PortfolioViewTiles;
    case 'H':
      return PortfolioViewHidden;
    case 'C':
      return PortfolioViewCustom;
    default:
      return PortfolioViewUnknown;
  }
}

void CPortfolio::SetView(int32_t view) {
  // Indexed by PortfolioView; slot 0 only fills the place of PortfolioViewUnknown, which the range
  // test refuses.
  static constexpr const char* kNames[] = {"", "D", "T", "H", "C"};
  if (view < 1 || view > 4) ThrowEngineError(ErrorInvalidParam);
  // GetView also answers details for a missing entry, hence the second test: SetView(1) on a
  // collection without "View" still writes "D", while a repeated call changes nothing.
  if (GetView() == view && GetDictionary()->Get("View")) return;
  GetDictionary()->Set("View", GetDictionary()->GetObjectFactory()->CreateName(kNames[view], true, false));
  SetModified(true);
}

ISmartPtr<CFileRef> CPortfolio::GetInitialFile() {
  IString* key = GetDictionary()->GetString("D");
  if (!key) return nullptr;
  const WString text = PdfTextToWide(key->GetValue());
  return EmbeddedFilesOf(GetDictionary())->GetFile(text.c_str());
}

void CPortfolio::SetInitialFile(IFileRef* file) {
  if (!file) ThrowEngineError(ErrorInvalidParam);
  // An empty key counts as a file the embedded files do not hold; it is refused, so that "D" is
  // not written without a target.
  const AString key = EmbeddedFilesOf(GetDictionary())->FindFileKey(file);
  if (key.empty()) ThrowEngineError(ErrorInvalidParam);
  GetDictionary()->Set("D", GetDictionary()->GetObjectFactory()->CreateString(key, true, false));
  SetModified(true);
}

ISmartPtr<CPortfolioFolder> CPortfolio::GetFolders() {
  IDictionary* collection = GetDictionary();
  IDictionary* folders = collection->GetDictionary("Folders");
  // Even this getter writes: the root folder is created on first use. Its wrapper then sets up the
  // "Free" counter, which for a new root starts at 1.
  if (!folders) {
    IObjectFactory* factory = collection->GetObjectFactory();
    folders = factory->CreateDictionary(nullptr, false);
    // The root is folder 0: its files are those whose keys carry "<0>" or no folder at all.
    folders->Set("ID", factory->CreateInteger(0));
    collection->Set("Folders", folders);
  }
  return GetOrCreateDocObject<CPortfolioFolder>(folders);
}

ISmartPtr<IPortfolioColors> CPortfolio::GetColors() {
  IDictionary* collection = GetDictionary();
  IDictionary* colors = collection->GetDictionary("Colors");
  // Created empty when missing, so each colour getter raises ErrorInvalidUse until its own entry
  // has been set.
  if (!colors) {
    colors = collection->GetObjectFactory()->CreateDictionary(nullptr, false);
    collection->Set("Colors", colors);
  }
  return ISmartPtr<IPortfolioColors>(
      static_cast<IPortfolioColors*>(DocObjectFromDictionary<CPortfolioColors>(colors)));
}

ISmartPtr<NAV::CNavigator> CPortfolio::GetNavigator(bool create) {
  IDictionary* collection = GetDictionary();
  IDictionary* navigator = collection->GetDictionary("Navigator");
  if (!navigator) {
    if (!create) return nullptr;
    IObjectFactory* factory = collection->GetObjectFactory();
    navigator = factory->CreateDictionary(nullptr, false);
    navigator->Set("Type", factory->CreateName("Navigator", true, false));
    // Stored through a reference, unlike "Folders" and "Colors", which are set as the dictionaries
    // themselves.
    collection->Set("Navigator", factory->CreateReference(navigator));
  }
  return GetOrCreateDocObject<NAV::CNavigator>(navigator);
}

// --- CPortfolioColors ---

CPortfolioColors::CPortfolioColors(IDictionary* colors) : CDocObjectT(colors) {}

ColorRecord CPortfolioColors::GetColor(const char* key) {
  IArray* array = GetDictionary()->GetArray(key);
  if (!array) ThrowEngineError(ErrorInvalidUse);
  // Elements after the third are ignored; a shorter array or a non-numeric element among the first
  // three raises ErrorInvalidFormat.
  if (array->GetCount() < 3) ThrowEngineError(ErrorInvalidFormat);
  float components[3];
  for (uint32_t i = 0; i < 3; ++i) {
    INumeric* number = array->GetNumericAt(i);
    if (!number) ThrowEngineError(ErrorInvalidFormat);
    components[i] = static_cast<float>(number->GetReal());
  }
  return MakeRGBColor(components[0], components[1], components[2]);
}

void CPortfolioColors::SetColor(const char* key, const ColorRecord& color) {
  float components[3];
  for (int i = 0; i < 3; ++i) {
    components[i] = color.GetFloat(i);
    // Written as one test, so that NaN fails it as well.
    if (!(components[i] >= 0.0f && components[i] <= 1.0f)) ThrowEngineError(ErrorInvalidParam);
  }
  // Reached only when all three components have passed, so the old array is replaced as a whole or
  // not at all.
  IObjectFactory* factory = GetDictionary()->GetObjectFactory();
  IArray* array = factory->CreateArray(false);
  for (float component : components) array->Add(factory->CreateNumeric(component, true, false));
  GetDictionary()->Set(key, array);
  SetModified(true);
}

// --- CFileFields ---

CFileFields::CFileFields(IDictionary* item) : CDocObjectT(item) {}

ISmartPtr<IStr> CFileFields::GetText(const char16_t* field) {
  IString* value = GetDictionary()->GetString(FieldKey(field));
  if (!value) ThrowEngineError(ErrorInvalidParam);
  return CRefString::CreateFromWide(PdfTextToWide(value->GetValue()));
}

// A field has one value under its key: writing text replaces a number or date stored there before.
// Null text is written like empty text and does not remove the field.
void CFileFields::SetText(const char16_t* field, const char16_t* text) {
  const AString key = FieldKey(field);
  GetDictionary()->Set(key, GetDictionary()->GetObjectFactory()->CreateTextString(text ? text : u"", false));
  SetModified(true);
}

double CFileFields::GetNumber(const char16_t* field) {
  INumeric* value = GetDictionary()->GetNumeric(FieldKey(field));
  if (!value) ThrowEngineError(ErrorInvalidParam);
  return value->GetReal();
}

void CFileFields::SetNumber(const char16_t* field, double value) {
  const AString key = FieldKey(field);
  // PDF number syntax has no form for NaN or infinity, so they are refused before the entry is
  // touched.
  if (!std::isfinite(value)) ThrowEngineError(ErrorInvalidParam);
  GetDictionary()->Set(key, GetDictionary()->GetObjectFactory()->CreateNumeric(value, true, false));
  SetModified(true);
}

DateRecord CFileFields::GetDate(const char16_t* field) {
  // Dates are string objects like text, so the type test here cannot tell the two apart; the
  // content is left to ParseDateString.
  IString* value = GetDictionary()->GetString(FieldKey(field));
  if (!value) ThrowEngineError(ErrorInvalidParam);
  return ParseDateString(value->GetValue());
}

void CFileFields::SetDate(const char16_t* field, const DateRecord& date) {
  const AString key = FieldKey(field);
  GetDictionary()->Set(
      key, GetDictionary()->GetObjectFactory()->CreateString(FormatDateString(date, true), true, false));
  SetModified(true);
}

}  // namespace PDF
}  // namespace TQ
