/*
 * Carries the public portfolio objects (the portfolio, its colours, files, folders and field
 * values) over to their engine counterparts. A wrapper holds a counted reference to its engine
 * object, and most also keep the document, which they hand on to the wrappers they create, so one
 * reached through another belongs to the same document. Reads turn a missing engine object into a
 * null wrapper, while required arguments are checked before the engine is called and raise
 * ErrorInvalidParam. Text and colours are converted on the way through: names are copied into a
 * buffer the calling method owns, colours pass through a ColorRecord. The functions at the end
 * build each kind of object over a newly created document.
 */
#include "engine/winrt/pdf/portfolio_impl.h"

#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "engine/foundation/errors.h"
#include "engine/foundation/records/color_record.h"
#include "engine/foundation/records/date_record.h"
#include "engine/os/system_time.h"
#include "engine/pdf/document/files/embedded_files.h"
#include "engine/pdf/document/files/file_ref.h"
#include "engine/pdf/document/files/navigator/pdf_navigator.h"
#include "engine/pdf/document/files/portfolio.h"
#include "engine/pdf/document/files/portfolio_folder.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/doc_object.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "engine/winrt/nav/navigator_impl.h"
#include "tq/uwp/nav/navigator.h"
#include "tq/uwp/pdf/file_fields.h"
#include "tq/uwp/pdf/portfolio.h"
#include "tq/uwp/pdf/portfolio_colors.h"
#include "tq/uwp/pdf/portfolio_file.h"
#include "tq/uwp/pdf/portfolio_folder.h"
#include "tq/uwp/tq_color_i_rgb.h"

namespace TQ::UWP::PDF {

namespace Engine = ::TQ::PDF;

// Null means there is no document or the engine gave no portfolio, for which `create` is passed on
// unchanged. Each successful call builds another wrapper over the engine's portfolio, so two
// wrappers can stand for the same one and comparing their addresses says nothing about identity.
Platform::CRuntimePtr<Portfolio> MakePortfolio(Engine::CDoc* doc, bool create) {
  if (!doc) return nullptr;
  Engine::CPortfolio* portfolio = doc->GetPortfolio(create);
  if (!portfolio) return nullptr;
  return Portfolio::FromImpl(
      std::make_unique<Impl::CPortfolio>(ISmartPtr<Engine::CPortfolio>(portfolio), doc));
}

Platform::CRuntimePtr<PortfolioFile> MakePortfolioFile(ISmartPtr<Engine::IFileRef> file,
                                                       Engine::CDoc* owner) {
  // GetInitialFile, FirstFile and NextFile pass the engine's result here untested, so this line is
  // what turns "no file" into a null return for them.
  if (!file) return nullptr;
  // The constructor gives its base a copy of this reference first and only then moves it into
  // m_held. Bases are initialised before members, so both end up with the file; moving it into the
  // base instead would leave m_held empty.
  return PortfolioFile::FromImpl(std::make_unique<Impl::CPortfolioFile>(std::move(file), owner));
}

namespace Impl {

namespace {

// The engine takes zero-terminated text; null platform strings are refused by the callers.
std::u16string Text(const Platform::HString& s) { return std::u16string(s.View()); }

// Returns a pointer into `keep`, which the caller must declare itself and leave unchanged until
// the engine call is over. Returning the c_str() of a local string here would leave the pointer
// dangling. A null platform string counts as empty, so both raise before `keep` is written.
const char16_t* RequiredName(const Platform::HString& name, std::u16string& keep) {
  if (name.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  keep = Text(name);
  return keep.c_str();
}

// Lets null through, unlike RequiredFile, because some folder arguments are optional; methods that
// need a folder test for null before calling this. The result is a plain pointer that adds no
// reference, so the wrapper has to outlive its use.
Engine::CPortfolioFolder* EngineFolderOf(PortfolioFolder* folder) {
  return folder ? folder->GetImplementation()->GetEngineFolder() : nullptr;
}

// The engine file behind a public portfolio file; null raises ErrorInvalidParam.
Engine::IFileRef* RequiredFile(PortfolioFile* file) {
  if (!file) ThrowEngineError(ErrorInvalidParam);
  return file->GetImplementation()->GetEngineFile();
}

// Shared by files and folders, so that an object without field values gives null for both instead
// of reaching the CFileFields constructor, which raises on null.
Platform::CRuntimePtr<FileFields> FieldsOf(ISmartPtr<Engine::CFileFields> fields, Engine::CDoc* doc) {
  if (!fields) return nullptr;
  return FileFields::FromImpl(std::make_unique<CFileFields>(std::move(fields), doc));
}

// The helper returns the general colour type, so the RGB interface has to be asked for. If the
// converted colour does not implement it, the cast yields null and so does the getter. `color`
// keeps the object alive until the returned pointer has been built.
Platform::CRuntimePtr<tq_color_i_rgb> RGBOf(const ColorRecord& record) {
  Platform::CRuntimePtr<tq_color> color = Helpers::ColorToWinRT(record);
  return Platform::CRuntimePtr<tq_color_i_rgb>(dynamic_cast<tq_color_i_rgb*>(color.Get()));
}

// Runs while the setter's argument is being evaluated, so a null colour raises before the engine
// is touched and the stored colour stays as it was.
ColorRecord RecordOf(tq_color_i_rgb* color) {
  if (!color) ThrowEngineError(ErrorInvalidParam);
  ColorRecord record{};
  Helpers::ColorFromRGB(*color, record);
  return record;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Portfolio

CPortfolio::CPortfolio(ISmartPtr<Engine::CPortfolio> portfolio, Engine::CDoc* doc)
    : m_anchor(doc), m_doc(doc), m_portfolio(std::move(portfolio)) {
  // The member is tested, not the parameter, which has already been moved from and is empty at
  // this point. The same holds for the other constructors below that make this check.
  if (!m_portfolio) ThrowEngineError(ErrorInvalidParam);
}

CPortfolio::~CPortfolio() = default;

int32_t CPortfolio::GetView() { return m_portfolio->GetView(); }
void CPortfolio::PutView(int32_t value) { m_portfolio->SetView(value); }

Platform::CRuntimePtr<PortfolioFile> CPortfolio::GetInitialFile() {
  ISmartPtr<Engine::CFileRef> file = m_portfolio->GetInitialFile();
  // `file` holds its own reference until the function returns, which keeps the object alive while
  // the interface pointer is made from it.
  return MakePortfolioFile(ISmartPtr<Engine::IFileRef>(file.Get()), m_doc);
}

// Null raises instead of clearing the entry, so this setter can replace the initial file but not
// remove it.
void CPortfolio::PutInitialFile(PortfolioFile* file) { m_portfolio->SetInitialFile(RequiredFile(file)); }

Platform::CRuntimePtr<PortfolioFolder> CPortfolio::GetFolders() {
  ISmartPtr<Engine::CPortfolioFolder> root = m_portfolio->GetFolders();
  if (!root) return nullptr;
  return PortfolioFolder::FromImpl(std::make_unique<CPortfolioFolder>(std::move(root), m_doc));
}

Platform::CRuntimePtr<PortfolioColors> CPortfolio::GetColors() {
  ISmartPtr<Engine::IPortfolioColors> colors = m_portfolio->GetColors();
  if (!colors) return nullptr;
  return PortfolioColors::FromImpl(std::make_unique<CPortfolioColors>(std::move(colors), m_doc));
}

Platform::CRuntimePtr<::TQ::UWP::NAV::Navigator> CPortfolio::GetNavigator(bool create) {
  ISmartPtr<::TQ::NAV::CNavigator> navigator = m_portfolio->GetNavigator(create);
  return ::TQ::UWP::NAV::Impl::WrapNavigator(ISmartPtr<::TQ::NAV::INavigator>(navigator.Get()), m_doc);
}

// ---------------------------------------------------------------------------------------------
// Colours

CPortfolioColors::CPortfolioColors(ISmartPtr<Engine::IPortfolioColors> colors, Engine::CDoc* doc)
    : m_anchor(doc), m_colors(std::move(colors)) {
  if (!m_colors) ThrowEngineError(ErrorInvalidParam);
}

CPortfolioColors::~CPortfolioColors() = default;

Platform::CRuntimePtr<tq_color_i_rgb> CPortfolioColors::GetBackground() {
  return RGBOf(m_colors->GetBackground());
}
void CPortfolioColors::PutBackground(tq_color_i_rgb* value) { m_colors->SetBackground(RecordOf(value)); }
Platform::CRuntimePtr<tq_color_i_rgb> CPortfolioColors::GetCardBackground() {
  return RGBOf(m_colors->GetCardBackground());
}
void CPortfolioColors::PutCardBackground(tq_color_i_rgb* value) {
  m_colors->SetCardBackground(RecordOf(value));
}
Platform::CRuntimePtr<tq_color_i_rgb> CPortfolioColors::GetCardBorder() {
  return RGBOf(m_colors->GetCardBorder());
}
void CPortfolioColors::PutCardBorder(tq_color_i_rgb* value) { m_colors->SetCardBorder(RecordOf(value)); }
Platform::CRuntimePtr<tq_color_i_rgb> CPortfolioColors::GetPrimaryText() {
  return RGBOf(m_colors->GetPrimaryText());
}
void CPortfolioColors::PutPrimaryText(tq_color_i_rgb* value) { m_colors->SetPrimaryText(RecordOf(value)); }
Platform::CRuntimePtr<tq_color_i_rgb> CPortfolioColors::GetSecondaryText() {
  return RGBOf(m_colors->GetSecondaryText());
}
void CPortfolioColors::PutSecondaryText(tq_color_i_rgb* value) {
  m_colors->SetSecondaryText(RecordOf(value));
}

// ---------------------------------------------------------------------------------------------
// Files

CPortfolioFile::CPortfolioFile(ISmartPtr<Engine::IFileRef> file, Engine::CDoc* owner)
    : CFileRef(file, owner), m_held(std::move(file)), m_doc(owner) {}

CPortfolioFile::~CPortfolioFile() = default;

// Works in two casts, and either may fail without an error. The engine file must also be a
// portfolio file, and the object it returns, typed only as a counted object, must really be a set
// of file fields. Otherwise the result is null, so callers have to test it. `fields` stays in
// scope to hold the object while `engine` points into it.
Platform::CRuntimePtr<FileFields> CPortfolioFile::GetFields() {
  auto* member = dynamic_cast<Engine::IPortfolioFile*>(GetEngineFile());
  if (!member) return nullptr;
  ISmartPtr<IRefObject> fields = member->GetFileFields();
  auto* engine = dynamic_cast<Engine::CFileFields*>(fields.Get());
  return FieldsOf(ISmartPtr<Engine::CFileFields>(engine), m_doc);
}

// ---------------------------------------------------------------------------------------------
// Folders

CPortfolioFolder::CPortfolioFolder(ISmartPtr<Engine::CPortfolioFolder> folder, Engine::CDoc* doc)
    : m_anchor(doc), m_doc(doc), m_folder(std::move(folder)) {
  if (!m_folder) ThrowEngineError(ErrorInvalidParam);
}

CPortfolioFolder::~CPortfolioFolder() = default;

// Passes this folder's document on to the new wrapper and maps null to null, which is how a
// missing parent, first child or next sibling reaches the caller.
Platform::CRuntimePtr<PortfolioFolder> CPortfolioFolder::Wrap(ISmartPtr<Engine::CPortfolioFolder> folder) {
  if (!folder) return nullptr;
  return PortfolioFolder::FromImpl(std::make_unique<CPortfolioFolder>(std::move(folder), m_doc));
}

Platform::HString CPortfolioFolder::GetName() { return Helpers::PlatformStringFromStr(m_folder->GetName()); }
void CPortfolioFolder::PutName(const Platform::HString& value) {
  std::u16string keep;
  m_folder->SetName(RequiredName(value, keep));
}
Platform::HString CPortfolioFolder::GetDescription() {
  return Helpers::PlatformStringFromStr(m_folder->GetDescription());
}
void CPortfolioFolder::PutDescription(const Platform::HString& value) {
  const std::u16string text = Text(value);
  // An empty description reaches the engine as a null pointer, not as empty text. `text` is a
  // named local so that its buffer lasts through the call.
  m_folder->SetDescription(value.IsEmpty() ? nullptr : text.c_str());
}
int32_t CPortfolioFolder::GetID() {
  const uint32_t id = m_folder->GetID();
  // IDs stay below 2^31 - 1 when made here; a file's larger one cannot be told as an int32.
  if (id > uint32_t(std::numeric_limits<int32_t>::max())) ThrowEngineError(ErrorInvalidFormat);
  // The largest value that gets here is 2147483647, which converts unchanged. An ID of 2147483648
  // has already raised above; cast, it would have come out as -2147483648.
  return int32_t(id);
}
Platform::CRuntimePtr<FileFields> CPortfolioFolder::GetFields() {
  return FieldsOf(m_folder->GetFileFields(), m_doc);
}
Platform::DateTime CPortfolioFolder::GetModDate() { return DateTimeOfRecord(m_folder->GetModDate()); }
Platform::DateTime CPortfolioFolder::GetCreationDate() {
  return DateTimeOfRecord(m_folder->GetCreationDate());
}
Platform::CRuntimePtr<PortfolioFolder> CPortfolioFolder::GetParent() { return Wrap(m_folder->GetParent()); }
Platform::CRuntimePtr<PortfolioFolder> CPortfolioFolder::GetFirstChild() {
  return Wrap(m_folder->GetFirstChild());
}

// To walk the children, start with GetFirstChild and pass each result back in until null comes
// back. That final null must not be passed in again, because it raises.
Platform::CRuntimePtr<PortfolioFolder> CPortfolioFolder::NextFolder(PortfolioFolder* child) {
  // The engine gives the first child for none; here a child is required.
  if (!child) ThrowEngineError(ErrorInvalidParam);
  return Wrap(m_folder->GetNextChild(EngineFolderOf(child)));
}

Platform::CRuntimePtr<PortfolioFolder> CPortfolioFolder::CreateFolder(const Platform::HString& name,
                                                                      PortfolioFolder* before) {
  std::u16string keep;
  const char16_t* text = RequiredName(name, keep);
  // `before` may be null and then reaches the engine as null; only the name is required. `text`
  // points into `keep`, so `keep` has to stay in scope up to here.
  return Wrap(m_folder->CreateChild(text, EngineFolderOf(before)));
}

void CPortfolioFolder::RemoveFolder(PortfolioFolder* child, bool deleteFiles) {
  if (!child) ThrowEngineError(ErrorInvalidParam);
  m_folder->RemoveChild(EngineFolderOf(child), deleteFiles);
}

// The two arguments differ: a null `parent` raises, so the root has to be named by its own
// wrapper, while a null `before` is passed on to the engine.
void CPortfolioFolder::MoveTo(PortfolioFolder* parent, PortfolioFolder* before) {
  if (!parent) ThrowEngineError(ErrorInvalidParam);
  m_folder->MoveTo(EngineFolderOf(parent), EngineFolderOf(before));
}

Platform::CRuntimePtr<PortfolioFile> CPortfolioFolder::FirstFile() {
  ISmartPtr<Engine::CFileRef> file = m_folder->GetFirstFile();
  return MakePortfolioFile(ISmartPtr<Engine::IFileRef>(file.Get()), m_doc);
}

// A null `file` raises and does not restart the list; FirstFile is the way to begin.
Platform::CRuntimePtr<PortfolioFile> CPortfolioFolder::NextFile(PortfolioFile* file) {
  ISmartPtr<Engine::CFileRef> next = m_folder->GetNextFile(RequiredFile(file));
  return MakePortfolioFile(ISmartPtr<Engine::IFileRef>(next.Get()), m_doc);
}

void CPortfolioFolder::AddFile(PortfolioFile* file) { m_folder->AddFile(RequiredFile(file)); }

// ---------------------------------------------------------------------------------------------
// Field values

CFileFields::CFileFields(ISmartPtr<Engine::CFileFields> fields, Engine::CDoc* doc)
    : m_anchor(doc), m_fields(std::move(fields)) {
  if (!m_fields) ThrowEngineError(ErrorInvalidParam);
}

CFileFields::~CFileFields() = default;

Platform::HString CFileFields::GetText(const Platform::HString& name) {
  std::u16string keep;
  return Helpers::PlatformStringFromStr(m_fields->GetText(RequiredName(name, keep)));
}
void CFileFields::SetText(const Platform::HString& name, const Platform::HString& value) {
  std::u16string keep;
  const char16_t* field = RequiredName(name, keep);
  // The temporary string lives until the end of the full statement, so its pointer is valid during
  // the call. Unlike PutDescription, an empty value is sent as empty text, never as a null
  // pointer.
  m_fields->SetText(field, Text(value).c_str());
}
double CFileFields::GetNumber(const Platform::HString& name) {
  std::u16string keep;
  return m_fields->GetNumber(RequiredName(name, keep));
}
void CFileFields::SetNumber(const Platform::HString& name, double value) {
  std::u16string keep;
  m_fields->SetNumber(RequiredName(name, keep), value);
}
Platform::DateTime CFileFields::GetDate(const Platform::HString& name) {
  std::u16string keep;
  return DateTimeOfRecord(m_fields->GetDate(RequiredName(name, keep)));
}
void CFileFields::SetDate(const Platform::HString& name, Platform::DateTime value) {
  std::u16string keep;
  // The name is checked before the date is converted, so an empty name raises with nothing
  // written.
  const char16_t* field = RequiredName(name, keep);
  m_fields->SetDate(field, RecordOfDateTime(value));
}

}  // namespace Impl
}  // namespace TQ::UWP::PDF

namespace TQ::UWP::PDF::Impl {

namespace {

// Members are initialised in the order they are declared, so `doc` must stay first: `portfolio` is
// obtained from it. `portfolio` is a plain pointer without a reference of its own and may be used
// only while the document lives.
struct SampleDoc {
  ISmartPtr<Engine::CDoc> doc = Engine::CDoc::CreateNew();
  Engine::CPortfolio* portfolio = doc->GetPortfolio(true);
};

}  // namespace

Platform::CRuntimePtr<Portfolio> SamplePortfolio() {
  SampleDoc sample;
  return MakePortfolio(sample.doc.Get(), true);
}

Platform::CRuntimePtr<PortfolioColors> SamplePortfolioColors() { return SamplePortfolio()->GetColors(); }

Platform::CRuntimePtr<PortfolioFile> SamplePortfolioFile() {
  // Creating the sample also creates the document's portfolio, so the file below is added to a
  // document that already has one.
  SampleDoc sample;
  ISmartPtr<Engine::CFileRef> file = sample.doc->GetEmbeddedFiles()->AddFile(u"sample.txt");
  return MakePortfolioFile(ISmartPtr<Engine::IFileRef>(file.Get()), sample.doc.Get());
}

Platform::CRuntimePtr<PortfolioFolder> SamplePortfolioFolder() {
  return SamplePortfolio()->GetFolders()->CreateFolder(Platform::HString(u"sample"), nullptr);
}

Platform::CRuntimePtr<FileFields> SampleFileFields() {
  SampleDoc sample;
  ISmartPtr<Engine::CPortfolioFolder> root = sample.portfolio->GetFolders();
  ISmartPtr<Engine::CPortfolioFolder> folder = root->CreateChild(u"sample", nullptr);
  auto* dict = dynamic_cast<Engine::IDocObject*>(folder.Get())->GetDictionary();
  // The entry is set before GetFileFields is called below, so that the folder already has a field
  // dictionary, though an empty one, when its fields are read.
  dict->Set("CI", dict->GetObjectFactory()->CreateDictionary(nullptr, false));
  return FieldsOf(folder->GetFileFields(), sample.doc.Get());
}

}  // namespace TQ::UWP::PDF::Impl
