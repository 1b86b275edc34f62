// The document properties, scripts, viewer and save options and raw views of a PDF document.

#include "engine/winrt/pdf/properties_impl.h"

#include <string>
#include <string_view>

#include "engine/foundation/errors.h"
#include "engine/foundation/records/date_record.h"
#include "engine/foundation/streams/stream.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/os/system_time.h"
#include "engine/pdf/document/files/associated_files.h"
#include "engine/pdf/document/navigation/action_kinds.h"
#include "engine/pdf/document/navigation/actions.h"
#include "engine/pdf/document/navigation/dest.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/properties/doc_scripts.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/props/raw_props.h"
#include "engine/pdf/objects/save/save_options.h"
#include "engine/security/signatures/signature.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "engine/winrt/pdf/actions_impl.h"
#include "engine/winrt/pdf/files_impl.h"
#include "engine/winrt/pdf/forms_impl.h"
#include "engine/winrt/pdf/navigation_impl.h"
#include "engine/winrt/pdf/security_impl.h"
#include "engine/winrt/pdf/structure_impl.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "tq/uwp/pdf/action_j_script.h"
#include "tq/uwp/pdf/ipdf_action.h"
#include "tq/uwp/pdf/pdf_actions.h"

namespace TQ::UWP::PDF {

namespace {

// A platform string as the engine takes it: zero-terminated, null for the empty (null) string.
class CText {
 public:
  // The view is copied into m_text, so the text has its own terminator and no longer depends on
  // the HString. The empty state is kept apart in m_null because c_str() of an empty string is a
  // valid pointer, not null.
  explicit CText(const Platform::HString& text) : m_text(text.View()), m_null(text.IsEmpty()) {}
  // The pointer belongs to this object: it is good only while the CText lives, so a caller either
  // uses it within one full expression or keeps the CText in a local.
  const char16_t* Get() const { return m_null ? nullptr : m_text.c_str(); }

 private:
  std::u16string m_text;
  bool m_null;
};

// A key that must be given: null (or empty) raises ErrorInvalidParam.
CText Key(const Platform::HString& key) {
  // An empty platform string and a null one are the same thing here, so a key can never be the
  // empty text. After this test Get() on the result is never null.
  if (key.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  return CText(key);
}

// Takes the reference by value and moves it on, so a caller can pass an engine result straight in.
Platform::HString FromStr(ISmartPtr<IStr> text) { return Helpers::PlatformStringFromStr(std::move(text)); }

int HexValue(char16_t digit) {
  if (digit >= u'0' && digit <= u'9') return digit - u'0';
  // The letters follow on from 9: 'A' gives 0 + 10 = 10 and 'F' gives 5 + 10 = 15. The next line
  // gives lower case the same values.
  if (digit >= u'A' && digit <= u'F') return digit - u'A' + 10;
  if (digit >= u'a' && digit <= u'f') return digit - u'a' + 10;
  // Lies outside 0 to 15, so it can't be mistaken for a digit's value.
  return -1;
}

// The engine hands identifiers out as hexadecimal text; apps see one code unit per byte.
Platform::HString IdentifierOf(ISmartPtr<IStr> hex) {
  // No identifier gives the null string, the same result as an identifier without digits.
  if (!hex) return {};
  const std::u16string_view digits = hex->GetView();
  std::u16string bytes;
  bytes.reserve(digits.size() / 2);
  // Two digits make one code unit, the high digit first: "4A6F" gives 4 * 16 + 10 = 74 and 6 * 16
  // + 15 = 111, read by the app as "Jo". The bound i + 1 keeps the second index inside the text,
  // so a last digit without a partner is not read.
  for (size_t i = 0; i + 1 < digits.size(); i += 2)
    bytes.push_back(static_cast<char16_t>(HexValue(digits[i]) * 16 + HexValue(digits[i + 1])));
  return Platform::HString(bytes);
}

}  // namespace

Platform::CRuntimePtr<DocProperties> MakeDocProperties(::TQ::PDF::CDoc* doc) {
  // A null document raises in the CDocPart constructor, before a runtime object exists. The three
  // makers below work the same way.
  return DocProperties::FromImpl(std::make_unique<Impl::CDocProperties>(doc));
}

Platform::CRuntimePtr<DocScripts> MakeDocScripts(::TQ::PDF::CDoc* doc) {
  return DocScripts::FromImpl(std::make_unique<Impl::CDocScripts>(doc));
}

Platform::CRuntimePtr<ViewerOptions> MakeViewerOptions(::TQ::PDF::CDoc* doc) {
  return ViewerOptions::FromImpl(std::make_unique<Impl::CViewerOptions>(doc));
}

Platform::CRuntimePtr<SaveOptions> MakeSaveOptions(::TQ::PDF::CDoc* doc) {
  return SaveOptions::FromImpl(std::make_unique<Impl::CSaveOptions>(doc));
}

Platform::CRuntimePtr<RawProps> MakeRawProps(ISmartPtr<::TQ::PDF::IRawProps> view, IRefObject* owner) {
  // Has to come before the construction: the CRawProps constructor raises ErrorInvalidParam for a
  // null view, whereas callers here count on null in, null out for an entry that does not exist.
  if (!view) return nullptr;
  return RawProps::FromImpl(std::make_unique<Impl::CRawProps>(std::move(view), owner));
}

namespace Impl {

// m_doc is a plain pointer and does not count the document; the anchor beside it does. The two
// must therefore be set from the same document and stay together for the life of the wrapper.
CDocPart::CDocPart(::TQ::PDF::CDoc* doc) : m_anchor(doc), m_doc(doc) {
  // Refusing null here lets Props(), Options() and the derived classes use m_doc without testing
  // it.
  if (!doc) ThrowEngineError(ErrorInvalidParam);
}

::TQ::PDF::CDocProps* CDocPart::Props() const {
  // The cast is unchecked: it relies on the document handing out its properties as a CDocProps.
  // The result is meant for the current call and should not be stored in a member, since it
  // belongs to the content held at this moment.
  return static_cast<::TQ::PDF::CDocProps*>(m_doc->GetDocProperties());
}

::TQ::PDF::CCommonDocProps* CDocPart::Options() const {
  // The document's only save options record is of this class.
  return static_cast<::TQ::PDF::CCommonDocProps*>(Props()->GetSaveOptions());
}

// ---------------------------------------------------------------------------------------------
// DocProperties

Platform::HString CDocProperties::GetFileID() { return IdentifierOf(Props()->GetPermanentID()); }
// Reading and writing use different forms. Storing the text "4A6F" reads back as two code units,
// 0x4A and 0x6F, so a value from the getter has to be turned into hexadecimal before it is put
// back.
void CDocProperties::PutFileID(const Platform::HString& value) {
  Props()->SetPermanentID(CText(value).Get());
}
Platform::HString CDocProperties::GetChangingID() { return IdentifierOf(Props()->GetChangingID()); }
void CDocProperties::PutChangingID(const Platform::HString& value) {
  Props()->SetChangingID(CText(value).Get());
}

Platform::HString CDocProperties::GetVersion() { return FromStr(Props()->GetVersion()); }
void CDocProperties::PutVersion(const Platform::HString& value) { Props()->SetVersion(CText(value).Get()); }
bool CDocProperties::GetIsLinearized() { return Props()->IsLinearized(); }

Platform::HString CDocProperties::GetExtensionBaseVersion(const Platform::HString& prefix) {
  // The temporary CText made by Key lives until the end of the full expression, which covers the
  // engine call. Keeping the pointer from Get() in a variable and calling on the next line would
  // leave it dangling. The other one-line calls with Key or CText depend on this too.
  return FromStr(Props()->GetExtensionBaseVersion(Key(prefix).Get()));
}

int32_t CDocProperties::GetExtensionLevel(const Platform::HString& prefix) {
  return static_cast<int32_t>(Props()->GetExtensionLevel(Key(prefix).Get()));
}

void CDocProperties::SetExtension(const Platform::HString& prefix, const Platform::HString& baseVersion,
                                  int32_t level) {
  // Only the prefix is mandatory. A null base version reaches the engine as a null pointer instead
  // of raising here.
  Props()->SetExtension(Key(prefix).Get(), CText(baseVersion).Get(), static_cast<uint32_t>(level));
}

int32_t CDocProperties::GetRevisionCount() { return Props()->GetRevisionCount(); }
int32_t CDocProperties::GetCurrentRevision() { return Props()->GetCurrentRevision(); }
Platform::CRuntimePtr<IPDFAction> CDocProperties::GetOpenAction() {
  // Adopt takes over the reference that the engine call returns, without adding one. Using the
  // plain constructor here would leave one reference too many and keep the action alive.
  return WrapAction(ISmartPtr<::TQ::PDF::IPDFAction>::Adopt(Props()->GetOpenAction()), Doc());
}

Platform::CRuntimePtr<IPDFAction> CDocProperties::SetOpenAction(int32_t kind) {
  return WrapAction(ISmartPtr<::TQ::PDF::IPDFAction>::Adopt(Props()->SetOpenAction(kind)), Doc());
}

Platform::CRuntimePtr<PDFActions> CDocProperties::GetActions(int32_t trigger) {
  return MakeActions(
      ISmartPtr<::TQ::PDF::IPDFActions>::Adopt(Props()->CreateActions(static_cast<uint32_t>(trigger))),
      Doc());
}

int32_t CDocProperties::GetInfoCount() { return static_cast<int32_t>(Props()->GetInfoCount()); }

Platform::HString CDocProperties::GetInfoKey(int32_t index) {
  ::TQ::PDF::CDocProps* props = Props();
  // Negative indexes are settled before the cast below, which would turn -1 into 4294967295. The
  // result depends on the document: null when it has no Info, ErrorOutOfRange when it has one.
  if (index < 0) {
    // Null without Info, as for every other index.
    if (!props->GetInfo(false)) return {};
    ThrowEngineError(ErrorOutOfRange);
  }
  return FromStr(props->GetInfoKey(static_cast<uint32_t>(index)));
}

Platform::HString CDocProperties::GetInfo(const Platform::HString& key) {
  return FromStr(Props()->GetInfoText(Key(key).Get()));
}

void CDocProperties::SetInfo(const Platform::HString& key, const Platform::HString& value) {
  Props()->SetInfoText(Key(key).Get(), CText(value).Get());
}

// The keys come from the literals in the header and are never null, so they skip the test that Key
// makes for names given by an app.
Platform::HString CDocProperties::InfoOf(const char16_t* key) { return FromStr(Props()->GetInfoText(key)); }
void CDocProperties::SetInfoOf(const char16_t* key, const Platform::HString& value) {
  // Ends in the same engine call as SetInfo, so a rule the engine has for one key, such as the
  // refusal of "Producer", holds for both ways in. A null value is passed on as a null pointer.
  Props()->SetInfoText(key, CText(value).Get());
}

Platform::DateTime CDocProperties::DateOf(bool creation) {
  ::TQ::PDF::CDocProps* props = Props();
  const DateRecord date = creation ? props->GetCreationDate() : props->GetModDate();
  // The zero record stands for an absent or unreadable date.
  if (date.year == 0) ThrowEngineError(ErrorInvalidFormat);
  // The fields are filled by position, with the day of the week between month and day. Swapping
  // the two would set a wrong date without any error at this point.
  const OS::SystemTime local{date.year, date.month,  date.dayOfWeek, date.day,
                             date.hour, date.minute, date.second,    date.milliseconds};
  return Helpers::DateTimeFromSystemTime(local);
}

Platform::DateTime CDocProperties::GetCreationDate() { return DateOf(true); }
Platform::DateTime CDocProperties::GetModDate() { return DateOf(false); }

Platform::HString CDocProperties::GetMetadata() { return FromStr(Props()->GetMetadata()); }
void CDocProperties::PutMetadata(const Platform::HString& value) { Props()->SetMetadata(CText(value).Get()); }

Platform::CRuntimePtr<RawProps> CDocProperties::GetPieceInfo(const Platform::HString& application,
                                                             bool create) {
  ISmartPtr<::TQ::PDF::IRawProps> view =
      ISmartPtr<::TQ::PDF::IRawProps>::Adopt(Props()->GetPieceInfo(Key(application).Get(), create));
  // With no view to wrap, MakeRawProps gives null, so an app sees a missing entry as null and not
  // as an exception.
  return MakeRawProps(std::move(view), Doc());
}

int32_t CDocProperties::GetXFAKind() { return Props()->GetXFAState(); }

Platform::CRuntimePtr<RawProps> CDocProperties::GetLegal(bool create) {
  return MakeRawProps(ISmartPtr<::TQ::PDF::IRawProps>::Adopt(Props()->GetLegal(create)), Doc());
}

// This and the similar getters below make a new wrapper at each call. Two results are different
// objects over the same document, so a change made through one is read through the other.
Platform::CRuntimePtr<ViewerOptions> CDocProperties::GetViewerOptions() { return MakeViewerOptions(Doc()); }
Platform::CRuntimePtr<DocSecurity> CDocProperties::GetSecurity() { return Impl::MakeDocSecurity(Doc()); }
Platform::CRuntimePtr<DocScripts> CDocProperties::GetScripts() { return MakeDocScripts(Doc()); }
Platform::CRuntimePtr<AssociatedFiles> CDocProperties::GetAssociatedFiles() {
  return MakeAssociatedFiles(Props()->GetAssociatedFiles(), nullptr, Doc());
}

Platform::CRuntimePtr<Signatures> CDocProperties::GetSignatures() {
  // The result is dropped on purpose: the call asks the document for its properties before the
  // wrapper is made, as the other getters do through their own use of Props(). GetFormData does
  // the same.
  Props();
  return MakeSignatures(Doc());
}

Platform::CRuntimePtr<FormData> CDocProperties::GetFormData() {
  Props();
  return MakeFormData(Doc());
}

Platform::CRuntimePtr<Signature> CDocProperties::GetPermSignature(const Platform::HString& name) {
  return MakeSignature(ISmartPtr<::TQ::PDF::CSignature>::Adopt(Props()->GetPermsSignature(Key(name).Get())),
                       Doc());
}

Platform::CRuntimePtr<LogicalStructure> CDocProperties::GetLogicalStructure() { return MakeLogicalStructure(Doc()); }
Platform::HString CDocProperties::GetBaseURI() { return FromStr(Props()->GetBaseURI()); }
void CDocProperties::PutBaseURI(const Platform::HString& value) { Props()->SetBaseURI(CText(value).Get()); }
// Read from the save options record, not from the catalog. The same record holds the switch that
// CSaveOptions offers as ClearRevisionBlock.
bool CDocProperties::GetRevisionSelectionBlocked() { return Options()->m_modified; }
Platform::CRuntimePtr<SaveOptions> CDocProperties::GetSaveOptions() { return MakeSaveOptions(Doc()); }

Platform::CRuntimePtr<Dest> CDocProperties::GetOpenDest() {
  return MakeDest(Doc(), ISmartPtr<::TQ::PDF::CDest>::Adopt(Props()->GetOpenActionDest()));
}

Platform::CRuntimePtr<DocParts> CDocProperties::GetDocParts(bool create) {
  return MakeDocParts(Doc(), create);
}
Platform::CRuntimePtr<DocReqs> CDocProperties::GetRequirements() { return MakeDocReqs(Doc()); }

// ---------------------------------------------------------------------------------------------
// DocScripts

int32_t CDocScripts::GetCount() { return static_cast<int32_t>(Props()->GetScripts()->GetCount()); }

Platform::HString CDocScripts::GetName(int32_t index) {
  // The cast below would turn -1 into 4294967295, so a negative index is refused first. The upper
  // bound is left to the engine's own lookup.
  if (index < 0) ThrowEngineError(ErrorOutOfRange);
  return FromStr(Props()->GetScripts()->GetName(static_cast<uint32_t>(index)));
}

namespace {

// The script entry as a script action; the tree holds the dictionary, which keeps the object.
Platform::CRuntimePtr<ActionJScript> ScriptAction(::TQ::PDF::IDictionary* entry, ::TQ::PDF::CDoc* doc) {
  // Null means the name is there but its entry is no dictionary; the engine call has already dealt
  // with unknown names.
  if (!entry) return nullptr;
  const uint32_t kind = ::TQ::PDF::GetActionType(entry);
  // An entry without "S" is still read as the script it stands under.
  if (kind != 0 && kind != ::TQ::PDF::ActionJavaScript) ThrowEngineError(ErrorInvalidFormat);
  auto* action = ::TQ::PDF::CreateActionObject(entry, ::TQ::PDF::ActionJavaScript);
  // The first check read only the dictionary, so the object itself is asked for its type as well.
  // A null object ends in the same error.
  if (!action || action->GetActionType() != ::TQ::PDF::ActionJavaScript) ThrowEngineError(ErrorInvalidFormat);
  // The plain constructor is used here, not Adopt: the dictionary keeps its own reference to the
  // object, and the wrapper needs one of its own. Adopting would give away the reference that the
  // dictionary relies on.
  Platform::CRuntimePtr<IPDFAction> wrapped = WrapAction(ISmartPtr<::TQ::PDF::IPDFAction>(action), doc);
  // The cast gives null when the wrapper is null or of another class. `wrapped` stays in scope
  // until the new pointer is built, so the object can't go away in between.
  return Platform::CRuntimePtr<ActionJScript>(dynamic_cast<ActionJScript*>(wrapped.Get()));
}

}  // namespace

Platform::CRuntimePtr<ActionJScript> CDocScripts::GetScript(const Platform::HString& name) {
  return ScriptAction(Props()->GetScripts()->GetScript(Key(name).Get()), Doc());
}

Platform::CRuntimePtr<ActionJScript> CDocScripts::AddScript(const Platform::HString& name) {
  // The new entry takes the same path as an existing one, so the app gets a script action it can
  // fill at once.
  return ScriptAction(Props()->GetScripts()->AddScript(Key(name).Get()), Doc());
}

void CDocScripts::RemoveScript(const Platform::HString& name) {
  // Unlike GetScript and AddScript, a null name is no error here, so the method returns early and
  // uses CText below instead of Key.
  if (name.IsEmpty()) return;
  Props()->GetScripts()->RemoveScript(CText(name).Get());
}

// ---------------------------------------------------------------------------------------------
// ViewerOptions

int32_t CViewerOptions::GetPageLayout() {
  ::TQ::PDF::CDocProps* props = Props();
  // The value 2 is ambiguous: the engine gives it for a real "OneColumn" and also as its fallback.
  // The stored name is looked up only in that case; other values are returned as they are.
  const int32_t layout = props->GetPageLayout();
  // The engine reads a missing or unknown layout as one column; apps tell "none" apart.
  if (layout == 2) {
    ::TQ::PDF::IName* name = props->GetCatalog()->GetName("PageLayout");
    // A missing name becomes an empty view, whose size of 0 meets the first condition and gives 0;
    // text[0] is then never read. "OneColumn" has 9 letters and starts with 'O', so it passes and
    // 2 is returned.
    const std::string_view text = name ? name->GetValue() : std::string_view();
    if (text.size() <= 4 || text[0] != 'O') return 0;
  }
  return layout;
}

void CViewerOptions::PutPageLayout(int32_t value) { Props()->SetPageLayout(value); }
uint32_t CViewerOptions::GetViewerFlags() { return Props()->GetViewerFlags(); }
void CViewerOptions::PutViewerFlags(uint32_t value) { Props()->SetViewerFlags(value); }

// ---------------------------------------------------------------------------------------------
// SaveOptions

bool CSaveOptions::GetUpdateFileID() { return Options()->GetSaveSwitch1(); }
// The engine knows these switches by number: 1 file ID, 2 modification date, 3 metadata, 4
// metadata encryption. Getter and setter of a pair must use the same number, as nothing else ties
// them together. The values live in the document's record, so they outlast this wrapper.
void CSaveOptions::PutUpdateFileID(bool value) { Options()->SetSaveSwitch1(value); }
bool CSaveOptions::GetUpdateModDate() { return Options()->GetSaveSwitch2(); }
void CSaveOptions::PutUpdateModDate(bool value) { Options()->SetSaveSwitch2(value); }
bool CSaveOptions::GetUpdateMetadata() { return Options()->GetSaveSwitch3(); }
void CSaveOptions::PutUpdateMetadata(bool value) { Options()->SetSaveSwitch3(value); }
bool CSaveOptions::GetEncryptMetadata() { return Options()->GetSaveSwitch4(); }
void CSaveOptions::PutEncryptMetadata(bool value) { Options()->SetSaveSwitch4(value); }
bool CSaveOptions::GetClearRevisionBlock() { return Options()->GetClearModifiedOnSave(); }
void CSaveOptions::PutClearRevisionBlock(bool value) { Options()->SetClearModifiedOnSave(value); }
int32_t CSaveOptions::GetDeclaredPDFALevel() { return Options()->GetPDFAConformance(); }
void CSaveOptions::PutDeclaredPDFALevel(int32_t value) { Options()->SetPDFAConformance(value); }
bool CSaveOptions::GetLinearize() { return Options()->GetLinearize(); }
void CSaveOptions::PutLinearize(bool value) { Options()->SetLinearize(value); }

// ---------------------------------------------------------------------------------------------
// RawProps

CRawProps::CRawProps(ISmartPtr<::TQ::PDF::IRawProps> view, IRefObject* owner)
    : m_view(std::move(view)), m_anchor(owner) {
  // Tests the member, because the parameter has been moved from by now. Every method below uses
  // m_view without a test of its own.
  if (!m_view) ThrowEngineError(ErrorInvalidParam);
}

CRawProps::~CRawProps() = default;

uint32_t CRawProps::GetCount() { return m_view->GetCount(); }
Platform::HString CRawProps::GetKeyAt(uint32_t index) { return FromStr(m_view->GetKeyAt(index)); }
int32_t CRawProps::GetKind(const Platform::HString& key) { return m_view->GetKind(Key(key).Get()); }
Platform::HString CRawProps::GetString(const Platform::HString& key) {
  return FromStr(m_view->GetText(Key(key).Get()));
}

void CRawProps::SetString(const Platform::HString& key, const Platform::HString& value, bool asName) {
  const CText text(value);
  // The engine is given an empty text in place of a null pointer, so a null value stores an empty
  // entry. `text` is a local so that both calls of Get() refer to the same buffer.
  m_view->SetText(Key(key).Get(), text.Get() ? text.Get() : u"", asName);
}

double CRawProps::GetNumber(const Platform::HString& key) { return m_view->GetNumber(Key(key).Get()); }
void CRawProps::SetNumber(const Platform::HString& key, double value) {
  m_view->SetNumber(Key(key).Get(), value);
}
bool CRawProps::GetBool(const Platform::HString& key) { return m_view->GetBoolean(Key(key).Get()); }
void CRawProps::SetBool(const Platform::HString& key, bool value) {
  m_view->SetBoolean(Key(key).Get(), value);
}

Platform::CRuntimePtr<RawProps> CRawProps::GetProps(const Platform::HString& key) {
  // The child gets the owner of this view, not the view itself, as its own owner. It can therefore
  // outlive this wrapper, and it goes stale together with it when the owner's generation changes.
  // A missing child gives null.
  return MakeRawProps(m_view->GetChild(Key(key).Get()), m_anchor.GetOwner());
}

void CRawProps::AddProps(const Platform::HString& key, bool dictionary) {
  m_view->CreateChild(Key(key).Get(), dictionary);
}

Platform::CRuntimePtr<SequentialStream> CRawProps::GetStream(const Platform::HString& key) {
  ISmartPtr<IStream> data = m_view->GetStreamData(Key(key).Get());
  // An entry without stream data is an error here, unlike GetProps, which gives null for a missing
  // child.
  if (!data) ThrowEngineError(ErrorInvalidUse);
  return SequentialStream::Create(std::move(data));
}

void CRawProps::SetStream(const Platform::HString& key, SequentialStream* data) {
  // The key is checked before the stream, so a null key is reported first when both are bad. The
  // local keeps the text alive until the last line of the method.
  const CText name = Key(key);
  // The order matters: the null test comes first, since the other two conditions call methods of
  // `data`.
  if (!data || !data->IsUsable() || !data->GetEngineStream()) ThrowEngineError(ErrorInvalidParam);
  IStream* stream = data->GetEngineStream();
  // The app may have read or written the stream already. Without going back to the start, only the
  // part after the current position could be stored.
  stream->Rewind();
  m_view->SetStreamData(name.Get(), stream);
}

void CRawProps::Remove(const Platform::HString& key) { m_view->Remove(Key(key).Get()); }

// ---------------------------------------------------------------------------------------------
// Samples

namespace {
ISmartPtr<::TQ::PDF::CDoc> SampleDoc() { return ::TQ::PDF::CDoc::CreateNew(); }
}  // namespace

// The temporary document pointer lasts until the end of the full expression. By then the wrapper's
// anchor counts the document, so it stays alive with the wrapper. The three functions below rely
// on the same order.
Platform::CRuntimePtr<DocProperties> SampleDocProperties() { return MakeDocProperties(SampleDoc().Get()); }
Platform::CRuntimePtr<DocScripts> SampleDocScripts() { return MakeDocScripts(SampleDoc().Get()); }
Platform::CRuntimePtr<ViewerOptions> SampleViewerOptions() { return MakeViewerOptions(SampleDoc().Get()); }
Platform::CRuntimePtr<SaveOptions> SampleSaveOptions() { return MakeSaveOptions(SampleDoc().Get()); }

Platform::CRuntimePtr<RawProps> SampleRawProps() {
  // Kept in a local because the document is needed over several statements; a temporary would be
  // released after the first, before the view has an owner.
  ISmartPtr<::TQ::PDF::CDoc> doc = SampleDoc();
  auto* props = static_cast<::TQ::PDF::CDocProps*>(doc->GetDocProperties());
  // The argument true asks for the entry to be created, since a new document has nothing to view
  // yet and a null view would give a null sample.
  return MakeRawProps(ISmartPtr<::TQ::PDF::IRawProps>::Adopt(props->GetLegal(true)), doc.Get());
}

}  // namespace Impl
}  // namespace TQ::UWP::PDF
