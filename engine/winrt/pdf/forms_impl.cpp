// The form of a PDF document through the public classes: nodes, fields of every kind, the
// calculation order, field lists, form data and signatures.
#include "engine/winrt/pdf/forms_impl.h"

#include <memory>
#include <string_view>
#include <utility>

#include "engine/fonts/pdf/font_interfaces.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/records/date_record.h"
#include "engine/foundation/records/doc_event.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/os/system_time.h"
#include "engine/pdf/document/navigation/actions.h"
#include "engine/pdf/forms/calculation_order.h"
#include "engine/pdf/forms/fields/field_interfaces.h"
#include "engine/pdf/forms/fields_list.h"
#include "engine/pdf/forms/form_data.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/pdf_event.h"
#include "engine/pdf/objects/props/raw_props.h"
#include "engine/security/crypto/crypto_cert.h"
#include "engine/security/crypto/crypto_key.h"
#include "engine/security/signatures/signature.h"
#include "engine/winrt/documents/doc_event_impl.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "engine/winrt/identities/signing_identities_impl.h"
#include "engine/winrt/pdf/actions_impl.h"
#include "engine/winrt/pdf/annotations_impl.h"
#include "engine/winrt/pdf/fonts_impl.h"
#include "engine/winrt/pdf/properties_impl.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "tq/uwp/base_document.h"
#include "tq/uwp/doc_event.h"
#include "tq/uwp/doc_field_event.h"
#include "tq/uwp/i_base_document.h"
#include "tq/uwp/pdf/calculation_order.h"
#include "tq/uwp/pdf/field_button.h"
#include "tq/uwp/pdf/field_choice.h"
#include "tq/uwp/pdf/field_signature.h"
#include "tq/uwp/pdf/field_text.h"
#include "tq/uwp/pdf/fields_list.h"
#include "tq/uwp/pdf/fonts.h"
#include "tq/uwp/pdf/form_data.h"
#include "tq/uwp/pdf/form_field.h"
#include "tq/uwp/pdf/form_fields.h"
#include "tq/uwp/pdf/form_group_node.h"
#include "tq/uwp/pdf/form_node.h"
#include "tq/uwp/pdf/i_form_field.h"
#include "tq/uwp/pdf/i_form_node.h"
#include "tq/uwp/pdf/ipdf_event.h"
#include "tq/uwp/pdf/pdf_actions.h"
#include "tq/uwp/pdf/raw_props.h"
#include "tq/uwp/pdf/signature.h"
#include "tq/uwp/pdf/signature_reference.h"
#include "tq/uwp/pdf/signatures.h"
#include "tq/uwp/pdf/widget.h"

namespace TQ::UWP::PDF {

namespace Engine = ::TQ::PDF;

// Kinds cross between the two sides without translation: WrapField compares the engine's kind with
// the public constants, and CreateField passes the public kind straight to the engine. If the
// values drifted apart, a field would be handed out under the wrong class, so the build stops here
// instead.
static_assert(FieldTypeButton == int32_t{Engine::FieldKindButton} &&
                  FieldTypeText == int32_t{Engine::FieldKindText} &&
                  FieldTypeChoice == int32_t{Engine::FieldKindChoice} &&
                  FieldTypeSignature == int32_t{Engine::FieldKindSignature},
              "the public field kinds are the engine's");

namespace {

// A platform string as the engine takes it: null for the empty (null) string. Platform strings
// are zero-terminated.
const char16_t* Text(const Platform::HString& text) { return text.IsEmpty() ? nullptr : text.Data(); }

// A text argument of the engine's form-data calls: an engine string, or null.
ISmartPtr<IStr> TextObject(const Platform::HString& text) {
  return text.IsEmpty() ? nullptr : CRefString::Create(text.Data());
}

Platform::HString FromStr(ISmartPtr<IStr> text) { return Helpers::PlatformStringFromStr(std::move(text)); }

// A count or index from the app: a negative one counts as a huge one, which the engine refuses.
uint32_t Index(int32_t index) { return static_cast<uint32_t>(index); }

// The engine stream of a stream the app handed in; a null or foreign one raises ErrorInvalidParam.
IStream* StreamOf(SequentialStream* stream) {
  if (!stream || !stream->GetEngineStream()) ThrowEngineError(ErrorInvalidParam);
  return stream->GetEngineStream();
}

// The braces fill SystemTime by position: year, month, day of week, day, then hour down to
// milliseconds. The day of the week stands before the day of the month, and since both are plain
// numbers, swapping them could go unnoticed by the compiler.
Platform::DateTime DateTimeOf(const DateRecord& date) {
  const OS::SystemTime local{date.year, date.month,  date.dayOfWeek, date.day,
                             date.hour, date.minute, date.second,    date.milliseconds};
  return Helpers::DateTimeFromSystemTime(local);
}

// The way back from DateTimeOf, with the same eight values in the same order. A change to the
// order in one of the two has to be matched in the other.
DateRecord RecordOf(Platform::DateTime time) {
  const OS::SystemTime local = Helpers::SystemTimeFromDateTime(time);
  return DateRecord{local.year, local.month,  local.dayOfWeek, local.day,
                    local.hour, local.minute, local.second,    local.milliseconds};
}

// Builds the public class T over its own implementation class. That implementation's constructor
// raises ErrorInvalidParam when the node is null or lacks the interface T needs, so callers that
// want null for null test the node first.
template <class T>
Platform::CRuntimePtr<T> NewNode(ISmartPtr<Engine::IFormNode> node, Engine::CDoc* doc) {
  return T::FromImpl(std::make_unique<typename T::Implementation>(std::move(node), doc));
}

// Makes the concrete class T but returns it as IFormField, so that the branches of WrapField share
// one return type.
template <class T>
Platform::CRuntimePtr<IFormField> MakeField(ISmartPtr<Engine::IFormNode> node, Engine::CDoc* doc) {
  return Platform::CRuntimePtr<IFormField>(NewNode<T>(std::move(node), doc));
}

// The node behind a public node of this library; ErrorInvalidParam for any other object, and
// ErrorInvalidUse once its document replaced its content.
Impl::CFormNode* NodeObjectOf(Platform::IRuntimeObject* object) {
  // The type is settled before the anchor is checked, because the anchor can be reached only
  // through a CFormNode. Both UnwrapField and UnwrapFormNode come through here, so a stale node is
  // refused before its engine pointer is handed to a call.
  auto* node = dynamic_cast<Impl::CFormNode*>(EngineHandleOf(object, EngineFamily::FormNode));
  if (!node) ThrowEngineError(ErrorInvalidParam);
  node->GetAnchor().Check();
  return node;
}

// An argument that must be a field: null raises ErrorInvalidParam.
Engine::IFormField* RequiredField(IFormField* field) {
  // UnwrapField lets null through as null, which suits optional arguments such as `before` in
  // Insert. Where the field is required, null has to be stopped here.
  if (!field) ThrowEngineError(ErrorInvalidParam);
  return UnwrapField(field);
}

// Null stays null, so GetNextWidget and AddWidget, which need a widget, test for it themselves.
// The public object is first unwrapped as an annotation, and one whose engine object is no widget
// raises ErrorInvalidParam.
Engine::IWidget* UnwrapWidget(Widget* widget) {
  if (!widget) return nullptr;
  auto* engine = dynamic_cast<Engine::IWidget*>(UnwrapAnnot(static_cast<Platform::IRuntimeObject*>(widget)));
  if (!engine) ThrowEngineError(ErrorInvalidParam);
  return engine;
}

// A widget is an annotation to the engine, so it goes out through the annotation wrapper, and the
// result is then converted to the public Widget class.
Platform::CRuntimePtr<Widget> WrapWidget(ISmartPtr<Engine::IWidget> widget, Engine::CDoc* doc) {
  if (!widget) return nullptr;
  return Platform::RtAs<Widget>(WrapAnnot(ISmartPtr<Engine::IAnnot>(widget.Get()), doc));
}

Platform::CRuntimePtr<CryptoCert> WrapCert(ISmartPtr<::TQ::CCryptoCert> cert) {
  return ::TQ::UWP::Impl::WrapCryptoCert(ISmartPtr<::TQ::ICryptoCert>(cert.Get()));
}

// A URL that names http or https itself, in any case.
bool NamesHttp(std::u16string_view url) {
  // Only the letters A to Z of the URL are lowered, without regard to locale, so the prefixes
  // passed in must be in lower case themselves. The length test comes first and keeps the loop
  // inside the view: a URL of four characters fails at once against the seven of the first prefix.
  auto starts = [&](std::u16string_view prefix) {
    if (url.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
      char16_t c = url[i];
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
      if (c != prefix[i]) return false;
    }
    return true;
  };
  return starts(u"http://") || starts(u"https://");
}

}  // namespace

// Picks the public class by two tests that must agree, the kind the engine reports and the
// interface its object has. The cast matters because the constructor of, say, CFieldText raises
// ErrorInvalidParam without IFieldText. When it fails, `break` leads to the plain FormField at the
// end, where kinds outside the four land too. `field` keeps the engine object alive while the bare
// pointer `engine` is in use.
Platform::CRuntimePtr<IFormField> WrapField(ISmartPtr<Engine::IFormField> field, Engine::CDoc* doc) {
  if (!field) return nullptr;
  Engine::IFormField* engine = field.Get();
  ISmartPtr<Engine::IFormNode> node(engine);
  // A kind whose engine object lacks the kind's interface is handed out as a plain field.
  switch (engine->GetFieldType()) {
    case FieldTypeButton:
      if (dynamic_cast<Engine::IFieldButton*>(engine)) return MakeField<FieldButton>(std::move(node), doc);
      break;
    case FieldTypeText:
      if (dynamic_cast<Engine::IFieldText*>(engine)) return MakeField<FieldText>(std::move(node), doc);
      break;
    case FieldTypeChoice:
      if (dynamic_cast<Engine::IFieldChoice*>(engine)) return MakeField<FieldChoice>(std::move(node), doc);
      break;
    case FieldTypeSignature:
      if (dynamic_cast<Engine::IFieldSignature*>(engine))
        return MakeField<FieldSignature>(std::move(node), doc);
      break;
    default:
      break;
  }
  return MakeField<FormField>(std::move(node), doc);
}

// A terminal node goes out as a field and any other as a group. A terminal node without the field
// interface falls through to FormGroupNode, whose constructor raises ErrorInvalidParam unless the
// node has the group interface.
Platform::CRuntimePtr<IFormNode> WrapFormNode(ISmartPtr<Engine::IFormNode> node, Engine::CDoc* doc) {
  if (!node) return nullptr;
  if (node->IsTerminal()) {
    ISmartPtr<Engine::IFormField> field(dynamic_cast<Engine::IFormField*>(node.Get()));
    if (field) return Platform::RtAs<IFormNode>(WrapField(std::move(field), doc));
  }
  return Platform::CRuntimePtr<IFormNode>(NewNode<FormGroupNode>(std::move(node), doc));
}

// Two casts narrow the object: NodeObjectOf takes nodes of this library, and the second cast
// refuses a group passed as a field. Both failures raise ErrorInvalidParam. The result is borrowed
// from the public object, so it is good for the length of a call in which the caller holds that
// object, not for keeping.
Engine::IFormField* UnwrapField(IFormField* field) {
  if (!field) return nullptr;
  auto* object = dynamic_cast<Platform::IRuntimeObject*>(field);
  if (!object) ThrowEngineError(ErrorInvalidParam);
  auto* fieldObject = dynamic_cast<Impl::CFormField*>(NodeObjectOf(object));
  if (!fieldObject) ThrowEngineError(ErrorInvalidParam);
  return fieldObject->GetField();
}

// The counterpart of UnwrapField for places that take groups as well as fields, such as
// CFieldsList::Add. It stops after NodeObjectOf and returns the node itself.
Engine::IFormNode* UnwrapFormNode(IFormNode* node) {
  if (!node) return nullptr;
  auto* object = dynamic_cast<Platform::IRuntimeObject*>(node);
  if (!object) ThrowEngineError(ErrorInvalidParam);
  return NodeObjectOf(object)->GetNode();
}

// Making the object does not look for the form. CFormPart::Form does that on use, so a document
// without one raises ErrorInvalidUse at the first member that needs the form, not here.
Platform::CRuntimePtr<FormFields> MakeFormFields(Engine::CDoc* doc) {
  return FormFields::FromImpl(std::make_unique<Impl::CFormFields>(doc));
}

Platform::CRuntimePtr<Signatures> MakeSignatures(Engine::CDoc* doc) {
  return Signatures::FromImpl(std::make_unique<Impl::CSignatures>(doc));
}

Platform::CRuntimePtr<FormData> MakeFormData(Engine::CDoc* doc) {
  return FormData::FromImpl(std::make_unique<Impl::CFormData>(doc));
}

Platform::CRuntimePtr<FieldsList> MakeFieldsList(ISmartPtr<Engine::IFieldsListEx> list, Engine::CDoc* doc) {
  if (!list) return nullptr;
  return FieldsList::FromImpl(std::make_unique<Impl::CFieldsList>(std::move(list), doc));
}

// Null passes through, and SetFields hands it on to the engine as null. For a real list the anchor
// is checked first, so a list made before its document was reloaded raises an error instead of
// reaching the engine.
Engine::IFieldsListEx* UnwrapFieldsList(FieldsList* list) {
  if (!list) return nullptr;
  Impl::CFieldsList* impl = list->GetImplementation();
  impl->GetAnchor().Check();
  return impl->GetList();
}

Platform::CRuntimePtr<DocFieldEvent> MakeDocFieldEvent(::TQ::CDocFieldEvent* event) {
  if (!event) return nullptr;
  return DocFieldEvent::FromImpl(std::make_unique<Impl::CDocFieldEvent>(event));
}

Platform::CRuntimePtr<Signature> MakeSignature(ISmartPtr<Engine::CSignature> signature, Engine::CDoc* doc) {
  if (!signature) return nullptr;
  return Signature::FromImpl(std::make_unique<Impl::CSignature>(std::move(signature), doc));
}

namespace Impl {

// Nodes

CFormNode::CFormNode(ISmartPtr<Engine::IFormNode> node, Engine::CDoc* doc)
    : m_anchor(doc), m_doc(doc), m_node(std::move(node)) {
  // The test looks at the member, because `node` has been moved from by now and would be no guide.
  if (!m_node) ThrowEngineError(ErrorInvalidParam);
}

CFormNode::~CFormNode() = default;

void* CFormNode::GetEnginePointer() const noexcept { return m_node.Get(); }

// The cast to a void pointer yields the address of the whole object. Different interfaces of one
// object may have different addresses, so this is the value to compare when asking whether two
// wrappers stand for the same node.
const void* CFormNode::GetEngineIdentity() const noexcept { return dynamic_cast<const void*>(m_node.Get()); }

Platform::HString CFormNode::GetName() { return FromStr(m_node->GetPartialName()); }
Platform::HString CFormNode::GetFullName() { return FromStr(m_node->GetFullName()); }
bool CFormNode::GetIsField() { return m_node->IsTerminal() != 0; }

// Whatever has a kid is a group, so the parent is wrapped as FormGroupNode directly, without the
// choice WrapFormNode makes. A node without a parent gives null. Every call makes a new wrapper,
// so two results for the same parent are different public objects.
Platform::CRuntimePtr<FormGroupNode> CFormNode::GetParent() {
  ISmartPtr<Engine::IFormNode> parent = m_node->GetParent();
  if (!parent) return nullptr;
  return NewNode<FormGroupNode>(std::move(parent), m_doc);
}

// The base is built first and has already refused a null node. The cast then has to ask GetNode,
// since `node` was moved into the base. m_group is a second view of the node that the base holds.
CFormGroupNode::CFormGroupNode(ISmartPtr<Engine::IFormNode> node, Engine::CDoc* doc)
    : CFormNode(std::move(node), doc), m_group(dynamic_cast<Engine::IFormGroupNodeEx*>(GetNode())) {
  if (!m_group) ThrowEngineError(ErrorInvalidParam);
}

int32_t CFormGroupNode::GetCount() { return static_cast<int32_t>(m_group->GetKidCount()); }

// A kid may be a field or another group, hence WrapFormNode. The index is not tested here: -1 goes
// to the engine as 4,294,967,295 and is refused there as out of range.
Platform::CRuntimePtr<IFormNode> CFormGroupNode::GetKid(int32_t index) {
  return WrapFormNode(m_group->GetKid(Index(index)), GetDoc());
}

// An empty name is answered with -1 here, since its null pointer must not stand for a name. Any
// other result is the engine's own.
int32_t CFormGroupNode::IndexOf(const Platform::HString& name) {
  if (name.IsEmpty()) return -1;
  return m_group->FindKid(name.Data());
}

void CFormGroupNode::MoveKidUp(int32_t index) { m_group->MoveKidUp(Index(index)); }

void CFormGroupNode::MoveKidToGroup(int32_t index, const Platform::HString& groupName) {
  // A dot separates the levels of a full field name, so a single group name must not contain one:
  // "a.b" would read as a group b inside a group a.
  if (groupName.IsEmpty() || groupName.View().find(u'.') != std::u16string_view::npos)
    ThrowEngineError(ErrorInvalidParam);
  m_group->GroupKid(Index(index), groupName.Data());
}

void CFormGroupNode::MoveKidTo(int32_t index, FormGroupNode* target) {
  if (!target) ThrowEngineError(ErrorInvalidParam);
  Engine::IFormNode* engine = UnwrapFormNode(static_cast<IFormNode*>(target));
  // A group cannot become its own kid. The comparison works on engine nodes, because two different
  // public objects may wrap the same group.
  if (engine == GetNode()) ThrowEngineError(ErrorInvalidParam);
  m_group->MoveKidTo(Index(index), engine);
}

// Fields

CFormField::CFormField(ISmartPtr<Engine::IFormNode> node, Engine::CDoc* doc)
    : CFormNode(std::move(node), doc), m_field(dynamic_cast<Engine::IFormField*>(GetNode())) {
  // First step of a chain in which each constructor narrows the same engine object: CFormNode
  // holds it, this class needs IFormField, and the button, text, choice and signature classes
  // below each need their own interface on top. A missing one raises ErrorInvalidParam at that
  // step, so the members can use their pointers without testing them.
  if (!m_field) ThrowEngineError(ErrorInvalidParam);
}

int32_t CFormField::GetFieldType() { return m_field->GetFieldType(); }
Platform::HString CFormField::GetAlternateName() { return FromStr(m_field->GetAlternateName()); }
// Text turns the empty string into null, so clearing the name reaches the engine as null and not
// as a zero-length text.
void CFormField::PutAlternateName(const Platform::HString& value) { m_field->SetAlternateName(Text(value)); }
bool CFormField::GetReadOnly() { return m_field->IsReadOnly(); }
void CFormField::PutReadOnly(bool value) { m_field->SetReadOnly(value); }
bool CFormField::GetRequired() { return m_field->IsRequired(); }
void CFormField::PutRequired(bool value) { m_field->SetRequired(value); }
bool CFormField::GetExport() { return m_field->IsExported(); }
void CFormField::PutExport(bool value) { m_field->SetExported(value); }

Platform::CRuntimePtr<Widget> CFormField::GetFirstWidget() {
  return WrapWidget(m_field->GetFirstWidget(), GetDoc());
}

// Continues the walk that GetFirstWidget begins: pass the widget last received, and null marks the
// end. A null argument raises ErrorInvalidParam and does not start over, so a loop has to stop at
// the first null.
Platform::CRuntimePtr<Widget> CFormField::GetNextWidget(Widget* widget) {
  if (!widget) ThrowEngineError(ErrorInvalidParam);
  return WrapWidget(m_field->GetNextWidget(UnwrapWidget(widget)), GetDoc());
}

void CFormField::AddWidget(Widget* widget) {
  if (!widget) ThrowEngineError(ErrorInvalidParam);
  m_field->AttachWidget(UnwrapWidget(widget));
}

// `trigger` and `create` go to the engine as they are. The actions returned are anchored on the
// same document as this field.
Platform::CRuntimePtr<PDFActions> CFormField::GetActions(int32_t trigger, bool create) {
  return MakeActions(m_field->GetActions(trigger, create), GetDoc());
}

void CFormField::ResetValue() { m_field->ResetValue(); }

CFieldButton::CFieldButton(ISmartPtr<Engine::IFormNode> node, Engine::CDoc* doc)
    : CFormField(std::move(node), doc), m_button(dynamic_cast<Engine::IFieldButton*>(GetField())) {
  if (!m_button) ThrowEngineError(ErrorInvalidParam);
}

int32_t CFieldButton::GetButtonType() { return m_button->GetButtonKind(); }
void CFieldButton::PutButtonType(int32_t value) { m_button->SetButtonKind(value); }
bool CFieldButton::GetNoToggleToOff() { return m_button->IsNoToggleToOff(); }
void CFieldButton::PutNoToggleToOff(bool value) { m_button->SetNoToggleToOff(value); }
bool CFieldButton::GetRadiosInUnison() { return m_button->IsRadiosInUnison(); }
void CFieldButton::PutRadiosInUnison(bool value) { m_button->SetRadiosInUnison(value); }
int32_t CFieldButton::GetWidgetCount() { return static_cast<int32_t>(m_button->GetWidgetCount()); }
bool CFieldButton::IsChecked(int32_t index) { return m_button->IsChecked(Index(index)); }
void CFieldButton::SetChecked(int32_t index, bool checked) { m_button->SetChecked(Index(index), checked); }
bool CFieldButton::IsCheckedByDefault(int32_t index) { return m_button->IsDefaultChecked(Index(index)); }
void CFieldButton::SetCheckedByDefault(int32_t index, bool checked) {
  m_button->SetDefaultChecked(Index(index), checked);
}
Platform::HString CFieldButton::GetExportValue(int32_t index, bool fromOptions) {
  return FromStr(m_button->GetExportValue(Index(index), fromOptions));
}
void CFieldButton::SetExportValue(int32_t index, const Platform::HString& value, bool toOptions) {
  m_button->SetExportValue(Index(index), Text(value), toOptions);
}

CFieldText::CFieldText(ISmartPtr<Engine::IFormNode> node, Engine::CDoc* doc)
    : CFormField(std::move(node), doc), m_text(dynamic_cast<Engine::IFieldText*>(GetField())) {
  if (!m_text) ThrowEngineError(ErrorInvalidParam);
}

bool CFieldText::GetMultiline() { return m_text->IsMultiline(); }
void CFieldText::PutMultiline(bool value) { m_text->SetMultiline(value); }
bool CFieldText::GetPassword() { return m_text->IsPassword(); }
void CFieldText::PutPassword(bool value) { m_text->SetPassword(value); }
bool CFieldText::GetFileSelect() { return m_text->IsFileSelect(); }
void CFieldText::PutFileSelect(bool value) { m_text->SetFileSelect(value); }
bool CFieldText::GetRichText() { return m_text->IsRichText(); }
void CFieldText::PutRichText(bool value) { m_text->SetRichText(value); }
bool CFieldText::GetDoNotSpellCheck() { return m_text->IsDoNotSpellCheck(); }
void CFieldText::PutDoNotSpellCheck(bool value) { m_text->SetDoNotSpellCheck(value); }
bool CFieldText::GetDoNotScroll() { return m_text->IsDoNotScroll(); }
void CFieldText::PutDoNotScroll(bool value) { m_text->SetDoNotScroll(value); }
bool CFieldText::GetComb() { return m_text->IsComb(); }
void CFieldText::PutComb(bool value) { m_text->SetComb(value); }
int32_t CFieldText::GetMaxLen() { return static_cast<int32_t>(m_text->GetMaxLen()); }
void CFieldText::PutMaxLen(int32_t value) { m_text->SetMaxLen(Index(value)); }
// The engine keeps a yes or no where the public property is a number, so the getter gives 1 or 0.
// The setter counts 1 alone as yes: storing 2 clears the flag, and the next read gives 0.
int32_t CFieldText::GetDataPrep() { return m_text->IsDataPrep() ? 1 : 0; }
void CFieldText::PutDataPrep(int32_t value) { m_text->SetDataPrep(value == 1); }
Platform::HString CFieldText::GetValue() { return FromStr(m_text->GetValue()); }

void CFieldText::PutValue(const Platform::HString& value) {
  // The empty platform string is null, but an empty text is how an app clears a value.
  m_text->SetValue(value.Data());
}

Platform::HString CFieldText::GetDefaultValue() { return FromStr(m_text->GetDefaultValue()); }
// Unlike PutValue, this passes the empty string as null, so the engine sees no default value
// instead of an empty one.
void CFieldText::PutDefaultValue(const Platform::HString& value) { m_text->SetDefaultValue(Text(value)); }
bool CFieldText::IsDateField() { return m_text->IsDateTime(); }

// Two cases give the default DateTime: the engine finds no date in the value, or the record has
// year 0 and so cannot form a calendar date. The test has to come before DateTimeOf, which would
// convert whatever is in the record.
Platform::DateTime CFieldText::GetDateValue() {
  DateRecord date{};
  if (!m_text->GetDateTime(date) || date.year == 0) return Platform::DateTime{};
  return DateTimeOf(date);
}

void CFieldText::SetDateValue(Platform::DateTime value) { m_text->SetDateTime(RecordOf(value)); }
bool CFieldText::IsNumericField() { return m_text->IsNumeric(); }

// The engine's answer says whether `value` was filled. Without a number the result is 0, so a
// caller that must tell this from a stored 0 has to look at the field's text too.
double CFieldText::GetNumericValue() {
  double value = 0;
  return m_text->GetNumber(value) ? value : 0;
}

void CFieldText::PutNumericValue(double value) { m_text->SetNumber(value); }

CFieldChoice::CFieldChoice(ISmartPtr<Engine::IFormNode> node, Engine::CDoc* doc)
    : CFormField(std::move(node), doc), m_choice(dynamic_cast<Engine::IFieldChoice*>(GetField())) {
  if (!m_choice) ThrowEngineError(ErrorInvalidParam);
}

bool CFieldChoice::GetCombo() { return m_choice->IsCombo(); }
void CFieldChoice::PutCombo(bool value) { m_choice->SetCombo(value); }
bool CFieldChoice::GetEdit() { return m_choice->IsEditable(); }
void CFieldChoice::PutEdit(bool value) { m_choice->SetEditable(value); }
bool CFieldChoice::GetMultiSelect() { return m_choice->IsMultiSelect(); }
void CFieldChoice::PutMultiSelect(bool value) { m_choice->SetMultiSelect(value); }
bool CFieldChoice::GetSort() { return m_choice->IsSort(); }
void CFieldChoice::PutSort(bool value) { m_choice->SetSort(value); }
bool CFieldChoice::GetDoNotSpellCheck() { return m_choice->IsDoNotSpellCheck(); }
void CFieldChoice::PutDoNotSpellCheck(bool value) { m_choice->SetDoNotSpellCheck(value); }
bool CFieldChoice::GetCommitOnSelChange() { return m_choice->IsCommitOnSelChange(); }
void CFieldChoice::PutCommitOnSelChange(bool value) { m_choice->SetCommitOnSelChange(value); }
int32_t CFieldChoice::GetOptionCount() { return static_cast<int32_t>(m_choice->GetOptionCount()); }
int32_t CFieldChoice::GetTopIndex() { return static_cast<int32_t>(m_choice->GetTopIndex()); }
void CFieldChoice::PutTopIndex(int32_t value) { m_choice->SetTopIndex(Index(value)); }
int32_t CFieldChoice::GetSelectedIndex() { return m_choice->GetSelectedIndex(); }
Platform::HString CFieldChoice::GetDefaultValue() { return FromStr(m_choice->GetDefaultValue()); }
void CFieldChoice::PutDefaultValue(const Platform::HString& value) { m_choice->SetDefaultValue(Text(value)); }
// The value of a choice field is its edit text here, while the selected options are read through
// IsSelected and GetSelectedIndex.
Platform::HString CFieldChoice::GetValue() { return FromStr(m_choice->GetEditText()); }

// Data is passed without the null conversion of Text, as in CFieldText::PutValue, so an empty
// string clears the text. PutDefaultValue above converts it to null instead.
void CFieldChoice::PutValue(const Platform::HString& value) { m_choice->SetEditText(value.Data()); }

bool CFieldChoice::IsSelected(int32_t index) { return m_choice->IsOptionSelected(Index(index)); }
void CFieldChoice::SetSelected(int32_t index, bool selected) {
  m_choice->SetOptionSelected(Index(index), selected);
}
// `exportValue` picks which of an option's two texts is meant, the one exported with the form data
// or the one shown in the list. SetOption uses the flag in the same sense.
Platform::HString CFieldChoice::GetOption(int32_t index, bool exportValue) {
  return FromStr(m_choice->GetOptionText(Index(index), exportValue));
}
void CFieldChoice::SetOption(int32_t index, const Platform::HString& text, bool exportValue) {
  m_choice->SetOptionText(Index(index), Text(text), exportValue);
}
int32_t CFieldChoice::AddOption(const Platform::HString& text) {
  return static_cast<int32_t>(m_choice->AddOption(Text(text)));
}
void CFieldChoice::RemoveOption(int32_t index) { m_choice->RemoveOption(Index(index)); }
void CFieldChoice::MoveOption(int32_t from, int32_t to) { m_choice->MoveOption(Index(from), Index(to)); }

CFieldSignature::CFieldSignature(ISmartPtr<Engine::IFormNode> node, Engine::CDoc* doc)
    : CFormField(std::move(node), doc), m_signature(dynamic_cast<Engine::IFieldSignature*>(GetField())) {
  if (!m_signature) ThrowEngineError(ErrorInvalidParam);
}

// MakeSignature passes null on, so a field for which the engine returns no signature gives null
// and not an empty wrapper. SampleSignature sets `create` to get one from a fresh field.
Platform::CRuntimePtr<Signature> CFieldSignature::GetSignature(bool create) {
  return MakeSignature(m_signature->GetSignature(create), GetDoc());
}

void CFieldSignature::RemoveSignature() { m_signature->RemoveSignature(); }

// The form and its views

Engine::CFormFields* CFormPart::Form() const {
  // The form is asked of the document on every call and not kept, so the form object, its
  // calculation order, form data and signatures all work on what the document holds at that
  // moment. The returned pointer is borrowed and meant for the current call.
  Engine::CFormFields* form = Doc()->GetFormFields();
  if (!form) ThrowEngineError(ErrorInvalidUse);
  return form;
}

int32_t CFormFields::GetCount() { return static_cast<int32_t>(Form()->GetFieldCount()); }

// The root is a group in every form, also in one without fields, so it is wrapped as a group
// directly. SampleFormGroupNode relies on this with a new document.
Platform::CRuntimePtr<FormGroupNode> CFormFields::GetRoot() {
  return NewNode<FormGroupNode>(ISmartPtr<Engine::IFormNode>(Form()->GetRootNode().Get()), Doc());
}

bool CFormFields::GetNeedAppearances() { return Form()->GetNeedAppearances(); }
void CFormFields::PutNeedAppearances(bool value) { Form()->SetNeedAppearances(value); }
// The engine keeps a whole byte. Any value but 0 reads as true, while the setter writes exactly 1
// or 0, so another non-zero value does not survive a write.
bool CFormFields::GetFieldEvents() { return Form()->GetFlagByte() != 0; }
void CFormFields::PutFieldEvents(bool value) { Form()->SetFlagByte(value ? 1 : 0); }
bool CFormFields::GetDelay() { return Form()->GetAutoCalculate(); }
void CFormFields::PutDelay(bool value) { Form()->SetAutoCalculate(value); }

Platform::CRuntimePtr<IFormField> CFormFields::GetField(int32_t index) {
  return WrapField(Form()->GetField(Index(index)), Doc());
}

// The empty name gives -1 without asking the engine. The name is the full one, with its groups,
// such as "group.kid".
int32_t CFormFields::IndexOf(const Platform::HString& fullName) {
  if (fullName.IsEmpty()) return -1;
  return Form()->FindFieldIndex(fullName.Data());
}

Platform::CRuntimePtr<IFormField> CFormFields::CreateField(int32_t type, const Platform::HString& fullName) {
  // The engine keeps no field of a kind outside the table (a field without "FT" is skipped when
  // a form loads), so such a field is refused before it reaches the tree.
  if (fullName.IsEmpty() || (type != FieldTypeButton && type != FieldTypeText && type != FieldTypeChoice &&
                             type != FieldTypeSignature))
    ThrowEngineError(ErrorInvalidParam);
  // A dotted name places the field under a group: "group.kid" yields the field kid below the group
  // named group, as SampleFormNode uses it. WrapField then picks the class that matches `type`.
  return WrapField(Form()->CreateField(type, fullName.Data()), Doc());
}

void CFormFields::RemoveField(const Platform::HString& fullName) {
  if (fullName.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  Form()->RemoveField(fullName.Data());
}

// `fullName` is the whole dotted path, while `newName` is one partial name and so may hold no dot.
// Renaming can therefore change the last part of a path but not move the node to another group;
// MoveKidTo is there for that.
void CFormFields::RenameField(const Platform::HString& fullName, const Platform::HString& newName) {
  if (fullName.IsEmpty() || newName.IsEmpty() || newName.View().find(u'.') != std::u16string_view::npos)
    ThrowEngineError(ErrorInvalidParam);
  Form()->RenameNode(fullName.Data(), newName.Data());
}

// Both names are full names here, so the copy may lie in another group than its source, and a dot
// in the new name is allowed, unlike in RenameField.
Platform::CRuntimePtr<IFormField> CFormFields::CopyField(const Platform::HString& fullName,
                                                         const Platform::HString& newFullName) {
  if (fullName.IsEmpty() || newFullName.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  return WrapField(Form()->CreateFieldLike(fullName.Data(), newFullName.Data()), Doc());
}

void CFormFields::VerifySignatures() { Form()->VerifySignatures(); }

Platform::CRuntimePtr<CalculationOrder> CFormFields::GetCalculationOrder() {
  // Called for its check alone: a document without a form raises ErrorInvalidUse now and not at
  // the first use of the order. GetFormData does the same.
  Form();
  return CalculationOrder::FromImpl(std::make_unique<Impl::CCalculationOrder>(Doc()));
}

void CFormFields::Calculate() { Form()->Calculate(); }

Platform::CRuntimePtr<FormData> CFormFields::GetFormData() {
  Form();
  return MakeFormData(Doc());
}

Platform::CRuntimePtr<Fonts> CFormFields::GetFonts() {
  // MakeFonts gives null when the engine returns no collection, so a form without resource fonts
  // may answer null instead of an empty list.
  return MakeFonts(ISmartPtr<IRefObject>(Form()->GetResourceFonts().Get()), Doc());
}

void CFormFields::ResetFields() { Form()->ResetFields(); }
void CFormFields::UpdateAppearances(bool reset) { Form()->UpdateAppearances(reset); }
bool CFormFields::EmbedFonts(bool standardFonts, bool systemFonts) {
  return Form()->EmbedResourceFonts(standardFonts, systemFonts);
}

bool CFormFields::GetXFAPacket(int32_t index, SequentialStream* output) {
  return Form()->GetXFAPacket(Index(index), StreamOf(output));
}

void CFormFields::SetXFAPacket(int32_t index, SequentialStream* input) {
  // A null stream has a meaning here, so it is handled before StreamOf, which would refuse it. It
  // is accepted with index 0 only, and the engine then gets a null stream in place of a packet.
  // With index 2, for instance, it raises ErrorOutOfRange.
  if (!input) {
    if (index != 0) ThrowEngineError(ErrorOutOfRange);
    Form()->SetXFAPacket(0, nullptr);
    return;
  }
  Form()->SetXFAPacket(Index(index), StreamOf(input));
}

int32_t CFormFields::GetXFAMode() { return static_cast<int32_t>(Form()->GetXFAMode()); }
void CFormFields::PutXFAMode(int32_t value) { Form()->SetXFAMode(static_cast<uint32_t>(value)); }

// Wrappers are made anew on each hand-out, so comparing public objects would not do. The engine
// objects are compared by the address of the whole object, whichever interface each pointer
// belongs to. Two nulls count as the same field, and one null against a field does not.
bool CFormFields::IsSameField(IFormField* a, IFormField* b) {
  Engine::IFormField* x = UnwrapField(a);
  Engine::IFormField* y = UnwrapField(b);
  if (!x || !y) return x == y;
  return dynamic_cast<const void*>(x) == dynamic_cast<const void*>(y);
}

Platform::CRuntimePtr<IFormField> CCalculationOrder::GetFirst() {
  return WrapField(Form()->GetCalculationOrder()->CalcOrderGetFirst(), Doc());
}

// Takes the field last handed out and asks the engine for its successor, so a walk starts at
// GetFirst and ends at null. Passing that final null back raises ErrorInvalidParam.
Platform::CRuntimePtr<IFormField> CCalculationOrder::GetNext(IFormField* field) {
  Engine::IFormField* engine = RequiredField(field);
  return WrapField(Form()->GetCalculationOrder()->CalcOrderGetNext(engine), Doc());
}

// `before` may be null and then reaches the engine as null, while `field` may not. Because
// `engine` is not null, equality means that a field is to go before itself, which is refused
// before the order is touched.
void CCalculationOrder::Insert(IFormField* field, IFormField* before) {
  Engine::IFormField* engine = RequiredField(field);
  Engine::IFormField* next = UnwrapField(before);
  if (engine == next) ThrowEngineError(ErrorInvalidParam);
  Form()->GetCalculationOrder()->CalcOrderInsert(engine, next);
}

void CCalculationOrder::Remove(IFormField* field) {
  Form()->GetCalculationOrder()->CalcOrderRemove(RequiredField(field));
}

// Form data

void CFormData::Import(SequentialStream* input, int32_t options) {
  // The stream is checked before the form is looked up, so a null stream raises ErrorInvalidParam
  // even for a document that has no form.
  IStream* stream = StreamOf(input);
  Form()->GetFormData()->FormDataImport(stream, static_cast<uint32_t>(options));
}

Platform::CRuntimePtr<FieldsList> CFormData::GetFields(bool create) {
  return MakeFieldsList(Form()->GetFormData()->FormDataGetFieldsList(create), Doc());
}

// A null list is passed on to the engine as null. A list from an earlier load of its document
// raises ErrorInvalidUse in UnwrapFieldsList.
void CFormData::SetFields(FieldsList* list) {
  Form()->GetFormData()->FormDataSetFieldsList(UnwrapFieldsList(list));
}

void CFormData::Export(SequentialStream* output, int32_t format, int32_t flags,
                       const Platform::HString& userName, const Platform::HString& fieldName) {
  IStream* stream = StreamOf(output);
  // Only FDF and XFDF can be exported to a stream, and another format is refused before the engine
  // gets to write anything. Submit makes no such test and leaves its `format` to the engine.
  if (format != Engine::FormDataFDF && format != Engine::FormDataXFDF) ThrowEngineError(ErrorInvalidParam);
  ISmartPtr<IStr> user = TextObject(userName);
  ISmartPtr<IStr> field = TextObject(fieldName);
  // An export names no file.
  Form()->GetFormData()->FormDataExport(stream, format, static_cast<uint32_t>(flags), nullptr, user.Get(),
                                        field.Get());
}

void CFormData::Submit(const Platform::HString& url, int32_t format, int32_t flags,
                       const Platform::HString& fileName, const Platform::HString& name) {
  if (url.IsEmpty() || !NamesHttp(url.View())) ThrowEngineError(ErrorInvalidParam);
  ISmartPtr<IStr> file = TextObject(fileName);
  ISmartPtr<IStr> user = TextObject(name);
  Form()->GetFormData()->FormDataSubmit(url.Data(), format, static_cast<uint32_t>(flags), file.Get(),
                                        user.Get());
}

// Field lists

CFieldsList::CFieldsList(ISmartPtr<Engine::IFieldsListEx> list, Engine::CDoc* doc)
    : m_anchor(doc), m_doc(doc), m_list(std::move(list)) {
  if (!m_list) ThrowEngineError(ErrorInvalidParam);
}

CFieldsList::~CFieldsList() = default;

int32_t CFieldsList::GetCount() { return static_cast<int32_t>(m_list->FieldsListGetCount()); }

Platform::CRuntimePtr<IFormNode> CFieldsList::GetAt(int32_t index) {
  // An index outside the list gives null here, where other members leave the refusal to the
  // engine. The sign is tested first so that the cast cannot turn -1 into a large count. With
  // three entries, 3 and -1 both give null.
  if (index < 0 || static_cast<uint32_t>(index) >= m_list->FieldsListGetCount()) return nullptr;
  return WrapFormNode(m_list->FieldsListGetAt(Index(index)), m_doc);
}

// Groups are accepted as well as fields, since the argument is unwrapped as a node. Null is
// refused first, because UnwrapFormNode would pass it on.
void CFieldsList::Add(IFormNode* node) {
  if (!node) ThrowEngineError(ErrorInvalidParam);
  m_list->FieldsListAdd(UnwrapFormNode(node));
}

void CFieldsList::RemoveAt(int32_t index) { m_list->FieldsListRemoveAt(Index(index)); }
bool CFieldsList::GetAllFields() { return m_list->FieldsListIsAllFields(); }
void CFieldsList::PutAllFields(bool value) { m_list->FieldsListReset(value); }

// Signatures

int32_t CSignatures::GetSigFlags() { return static_cast<int32_t>(Form()->GetSignatureFlags()); }

void CSignatures::PutSigFlags(int32_t value) {
  Engine::CFormFields* form = Form();
  // The flags are written only when they differ, so storing the value already there makes no call
  // that changes the document.
  if (form->GetSignatureFlags() != static_cast<uint32_t>(value))
    form->SetSignatureFlags(static_cast<uint32_t>(value));
}

Platform::CRuntimePtr<IFormField> CSignatures::GetFirst() {
  Engine::CFormFields* form = Form();
  // Verification runs before the first field is handed out, so the signatures met on the walk have
  // been checked. GetNext does not verify again, so a walk has to begin with this call.
  form->VerifySignatures();
  return WrapField(form->GetFirstSignatureField(), Doc());
}

// A null field is not refused here, unlike in the calculation order: UnwrapField passes it
// through, and the engine decides what follows.
Platform::CRuntimePtr<IFormField> CSignatures::GetNext(IFormField* field) {
  return WrapField(Form()->GetNextSignatureField(UnwrapField(field)), Doc());
}

Platform::CRuntimePtr<IFormField> CSignatures::CreateSignatureField(const Platform::HString& fullName) {
  if (fullName.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  return WrapField(Form()->CreateSignatureField(fullName.Data()), Doc());
}

CSignature::CSignature(ISmartPtr<Engine::CSignature> signature, Engine::CDoc* doc)
    : m_anchor(doc), m_doc(doc), m_signature(std::move(signature)) {
  if (!m_signature) ThrowEngineError(ErrorInvalidParam);
}

CSignature::~CSignature() = default;

void* CSignature::GetEnginePointer() const noexcept { return m_signature.Get(); }

int32_t CSignature::GetStatus() { return m_signature->GetStatus(); }
Platform::HString CSignature::GetReason() { return FromStr(m_signature->GetReason()); }
void CSignature::PutReason(const Platform::HString& value) { m_signature->SetReason(Text(value)); }
Platform::HString CSignature::GetLocation() { return FromStr(m_signature->GetLocation()); }
void CSignature::PutLocation(const Platform::HString& value) { m_signature->SetLocation(Text(value)); }
Platform::HString CSignature::GetContactInfo() { return FromStr(m_signature->GetContactInfo()); }
void CSignature::PutContactInfo(const Platform::HString& value) { m_signature->SetContactInfo(Text(value)); }
int32_t CSignature::GetSubFilter() { return m_signature->GetSubFilterCode(); }
int32_t CSignature::GetDigest() { return m_signature->GetDigest(); }
Platform::HString CSignature::GetFilter() { return FromStr(m_signature->GetFilter()); }
Platform::HString CSignature::GetSignerName() { return FromStr(m_signature->GetSignerName()); }
Platform::CRuntimePtr<CryptoCert> CSignature::GetSignerCertificate() {
  return WrapCert(m_signature->GetCertificate());
}

// As with date fields, a missing time or one with year 0 gives the default DateTime, so callers
// should treat that value as no signing time.
Platform::DateTime CSignature::GetSigningTime() {
  DateRecord date{};
  if (!m_signature->GetSigningTime(date) || date.year == 0) return Platform::DateTime{};
  return DateTimeOf(date);
}

int32_t CSignature::GetTimeStampStatus() { return m_signature->GetTimestampState(); }
Platform::CRuntimePtr<CryptoCert> CSignature::GetTimeStampCertificate() {
  return WrapCert(m_signature->GetTimestampCertificate());
}

Platform::CRuntimePtr<SignatureReference> CSignature::GetReference(const Platform::HString& transformMethod,
                                                                   bool create, bool replace) {
  ISmartPtr<Engine::CSignatureReference> reference =
      m_signature->GetReference(Text(transformMethod), create, replace);
  // Null stays null, which a caller has to expect when `create` is false. A reference that is
  // found is anchored on the signature's own document, so it expires together with it.
  if (!reference) return nullptr;
  return SignatureReference::FromImpl(
      std::make_unique<Impl::CSignatureReference>(std::move(reference), m_doc));
}

Platform::CRuntimePtr<RawProps> CSignature::GetBuildProperties(bool create, bool reset) {
  return MakeRawProps(m_signature->GetBuildProperties(create, reset), m_doc);
}

void CSignature::Sign(CryptoCert* certificate, CryptoKey* key, int32_t type, int32_t digest, bool saveFirst,
                      const Platform::HString& name) {
  auto* cert = dynamic_cast<::TQ::CCryptoCert*>(::TQ::UWP::Impl::UnwrapCryptoCert(certificate));
  auto* privateKey = dynamic_cast<::TQ::CCryptoKey*>(::TQ::UWP::Impl::UnwrapCryptoKey(key));
  // A failed cast and a null argument both leave a null pointer, so the arguments are looked at
  // again. A certificate or key that was given but is not of the engine's own class raises
  // ErrorInvalidParam, while one left null is passed to the engine as null.
  if ((certificate && !cert) || (key && !privateKey)) ThrowEngineError(ErrorInvalidParam);
  m_signature->SetSigner(cert, privateKey, type, digest, saveFirst, Text(name));
}

void CSignature::SetTimeStampServer(const Platform::HString& url, const Platform::HString& user,
                                    const Platform::HString& password, bool secure, int32_t digest) {
  // The server's URL is the one text required. An empty user or password becomes null on the next
  // line, which stands for none.
  if (url.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  m_signature->SetTimestampServer(url.Data(), Text(user), Text(password), secure, digest);
}

// MakeSignature builds a new wrapper on each call, so two public objects may stand for one
// signature. The engine pointers settle it, once the other object's anchor has shown that its
// document still holds the content it came from.
bool CSignature::IsSame(Signature* other) {
  if (!other) ThrowEngineError(ErrorInvalidParam);
  Impl::CSignature* impl = other->GetImplementation();
  impl->GetAnchor().Check();
  return impl->m_signature.Get() == m_signature.Get();
}

CSignatureReference::CSignatureReference(ISmartPtr<Engine::CSignatureReference> reference, Engine::CDoc* doc)
    : m_anchor(doc), m_doc(doc), m_reference(std::move(reference)) {
  if (!m_reference) ThrowEngineError(ErrorInvalidParam);
}

CSignatureReference::~CSignatureReference() = default;

Platform::HString CSignatureReference::GetTransformMethod() {
  return FromStr(m_reference->GetTransformMethod());
}
Platform::HString CSignatureReference::GetDigestMethod() { return FromStr(m_reference->GetDigestMethod()); }
void CSignatureReference::PutDigestMethod(const Platform::HString& value) {
  m_reference->SetDigestMethod(Text(value));
}
Platform::CRuntimePtr<RawProps> CSignatureReference::GetTransformParams(bool create, bool reset) {
  return MakeRawProps(m_reference->GetTransformParams(create, reset), m_doc);
}

// Field events

CDocFieldEvent::CDocFieldEvent(::TQ::CDocFieldEvent* event)
    : m_inner(DocEvent::FromImpl(std::make_unique<::TQ::UWP::Impl::CDocEvent>(event))),
      m_live(event),
      m_doc(nullptr),
      m_field(event->GetField()),
      m_eventKind(event->GetEventType()),
      m_selStart(event->GetValue1()),
      m_selEnd(event->GetValue2()),
      m_triggerCode(event->GetTrigger()->GetCode()),
      m_value(FromStr(event->GetText())) {
  // The event's data is the document, and m_doc stays null when it is something else. GetField
  // then has nothing to anchor a wrapper on and answers null.
  ISmartPtr<IRefObject> data = event->GetData();
  m_doc = dynamic_cast<Engine::CDoc*>(data.Get());
  // Kinds outside 1 to 3 are reported as 0: an engine value of 2 stays 2, and 4 becomes 0.
  if (m_eventKind < 1 || m_eventKind > 3) m_eventKind = 0;
}

CDocFieldEvent::~CDocFieldEvent() = default;

int32_t CDocFieldEvent::GetKind() const { return m_inner->GetKind(); }
bool CDocFieldEvent::GetHandled() const { return m_inner->GetHandled(); }
void CDocFieldEvent::PutHandled(bool handled) { m_inner->PutHandled(handled); }
Platform::CRuntimePtr<IBaseDocument> CDocFieldEvent::GetDocument() const { return m_inner->GetDocument(); }

::TQ::CDocFieldEvent* CDocFieldEvent::Live() {
  // Expects the caller to hold m_lock, as PutValue, Reject, Emulate and GetChange do. It must not
  // take the lock itself, since a std::mutex cannot be locked twice by one thread. After Detach
  // the pointer is null, and these members raise ErrorInvalidUse.
  if (!m_live) ThrowEngineError(ErrorInvalidUse);
  return m_live;
}

int32_t CDocFieldEvent::GetEventKind() { return m_eventKind; }

Platform::CRuntimePtr<IFormField> CDocFieldEvent::GetField() {
  // Both are needed: the field to wrap, and the document on which WrapField anchors the wrapper.
  if (!m_field || !m_doc) return nullptr;
  return WrapField(m_field, m_doc);
}

Platform::HString CDocFieldEvent::GetValue() {
  std::lock_guard<std::mutex> lock(m_lock);
  // While the raise lasts, the text is read afresh, so a change made in the meantime shows. Once
  // it has ended, the copy Detach took is returned.
  if (m_live) m_value = FromStr(m_live->GetText());
  return m_value;
}

void CDocFieldEvent::PutValue(const Platform::HString& value) {
  std::lock_guard<std::mutex> lock(m_lock);
  // The checks come before the copy is changed: an empty value or an event that has ended raises
  // an error and leaves m_value as it was.
  if (value.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  Live()->SetText(value.Data());
  m_value = value;
}

int32_t CDocFieldEvent::GetSelStart() { return m_selStart; }
int32_t CDocFieldEvent::GetSelEnd() { return m_selEnd; }

Platform::CRuntimePtr<IPDFEvent> CDocFieldEvent::GetPDFEvent() {
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_live) m_triggerCode = m_live->GetTrigger()->GetCode();
  // The hand-out keeps only the code, so a copy stands in once the raise has ended.
  Engine::CPDFEvent event(nullptr, m_triggerCode);
  return WrapPDFEvent(&event);
}

void CDocFieldEvent::Reject() {
  std::lock_guard<std::mutex> lock(m_lock);
  Live()->Reject();
}

int32_t CDocFieldEvent::Emulate() {
  std::lock_guard<std::mutex> lock(m_lock);
  return Live()->RunScript();
}

Platform::HString CDocFieldEvent::GetChange(bool first) {
  std::lock_guard<std::mutex> lock(m_lock);
  // Note the mapping: `first` selects the engine's string 1, and false selects string 0.
  return FromStr(Live()->GetString(first ? 1 : 0));
}

// Ends the raise. The text and trigger code are copied before the pointer is cleared, because
// GetValue and GetPDFEvent answer from those copies afterwards. The lock keeps another thread from
// using the engine event halfway through. A second call finds no live event and skips the copying.
void CDocFieldEvent::Detach() {
  std::lock_guard<std::mutex> lock(m_lock);
  if (m_live) {
    m_value = FromStr(m_live->GetText());
    m_triggerCode = m_live->GetTrigger()->GetCode();
  }
  m_live = nullptr;
  m_inner->GetImplementation()->Detach();
}

// Samples

namespace {

// A field of `type` in a new document; the wrappers keep the document.
template <class T>
Platform::CRuntimePtr<T> SampleField(int32_t type, const char16_t* name) {
  ISmartPtr<Engine::CDoc> doc = Engine::CDoc::CreateNew();
  // The conversion to T relies on WrapField choosing that very class, so `type` has to be the kind
  // that belongs to T, such as FieldKindText for FieldText.
  return Platform::RtAs<T>(WrapField(doc->GetFormFields()->CreateField(type, name), doc.Get()));
}

}  // namespace

Platform::CRuntimePtr<FormNode> SampleFormNode() {
  ISmartPtr<Engine::CDoc> doc = Engine::CDoc::CreateNew();
  // The dotted name makes the engine create the group as well, which gives FindNode an inner node
  // that is no field.
  doc->GetFormFields()->CreateField(Engine::FieldKindText, u"group.kid");
  return NewNode<FormNode>(doc->GetFormFields()->FindNode(u"group"), doc.Get());
}

Platform::CRuntimePtr<FormGroupNode> SampleFormGroupNode() {
  ISmartPtr<Engine::CDoc> doc = Engine::CDoc::CreateNew();
  return MakeFormFields(doc.Get())->GetRoot();
}

// The engine hands out every field it keeps as one of the four kinds; the plain class stands over
// a text field here.
Platform::CRuntimePtr<FormField> SampleFormField() {
  ISmartPtr<Engine::CDoc> doc = Engine::CDoc::CreateNew();
  // NewNode is called directly because WrapField would see a text field here and return a
  // FieldText.
  return NewNode<FormField>(
      ISmartPtr<Engine::IFormNode>(doc->GetFormFields()->CreateField(Engine::FieldKindText, u"plain").Get()),
      doc.Get());
}
Platform::CRuntimePtr<FieldButton> SampleFieldButton() {
  return SampleField<FieldButton>(Engine::FieldKindButton, u"button");
}
Platform::CRuntimePtr<FieldText> SampleFieldText() {
  return SampleField<FieldText>(Engine::FieldKindText, u"text");
}
Platform::CRuntimePtr<FieldChoice> SampleFieldChoice() {
  return SampleField<FieldChoice>(Engine::FieldKindChoice, u"choice");
}
Platform::CRuntimePtr<FieldSignature> SampleFieldSignature() {
  return SampleField<FieldSignature>(Engine::FieldKindSignature, u"signature");
}

Platform::CRuntimePtr<FormFields> SampleFormFields() {
  // The temporary document reference lasts until the end of the whole expression. By then the new
  // wrapper's anchor holds the document, so it outlives this line.
  return MakeFormFields(Engine::CDoc::CreateNew().Get());
}

Platform::CRuntimePtr<FieldsList> SampleFieldsList() {
  ISmartPtr<Engine::CDoc> doc = Engine::CDoc::CreateNew();
  doc->GetFormFields()->CreateField(Engine::FieldKindText, u"text");
  // `create` is true because a new document has no list of form data fields yet; with false the
  // result might be null.
  return MakeFormData(doc.Get())->GetFields(true);
}

Platform::CRuntimePtr<CalculationOrder> SampleCalculationOrder() {
  return MakeFormFields(Engine::CDoc::CreateNew().Get())->GetCalculationOrder();
}

Platform::CRuntimePtr<FormData> SampleFormData() { return MakeFormData(Engine::CDoc::CreateNew().Get()); }
Platform::CRuntimePtr<Signatures> SampleSignatures() {
  return MakeSignatures(Engine::CDoc::CreateNew().Get());
}

Platform::CRuntimePtr<Signature> SampleSignature() { return SampleFieldSignature()->GetSignature(true); }

Platform::CRuntimePtr<SignatureReference> SampleSignatureReference() {
  // `create` is true since a fresh signature has no reference yet, and `replace` is false since
  // there is nothing to replace.
  return SampleSignature()->GetReference(Platform::HString(u"DocMDP"), true, false);
}

}  // namespace Impl
}  // namespace TQ::UWP::PDF
