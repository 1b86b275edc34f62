// The public form classes over real files: the class each field kind is handed out as and the
// engine field behind it, a form filled, calculated and saved as an application does it and read
// back by pdftotext and mutool, form data exported and imported again, signatures made with and
// without a time stamp and checked by pdfsig, submissions to the loopback server, the views going
// stale with their document, and a hostile field tree.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/annotations/annot_kinds.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/page_annots.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/forms/fields/field_interfaces.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/winrt/pdf/actions_impl.h"
#include "engine/winrt/pdf/document_impl.h"
#include "engine/winrt/pdf/forms_impl.h"
#include "engine/winrt/wrap/anchor.h"
#include "tests/common/loopback_server.h"
#include "tests/common/temp_folder.h"
#include "tests/platform/rt/rt_test_support.h"
#include "tests/winrt/pdf/forms_support.h"
#include "tq/uwp/crypto_cert.h"
#include "tq/uwp/crypto_key.h"
#include "tq/uwp/doc_field_event.h"
#include "tq/uwp/pdf/action_j_script.h"
#include "tq/uwp/pdf/calculation_order.h"
#include "tq/uwp/pdf/doc_properties.h"
#include "tq/uwp/pdf/field_button.h"
#include "tq/uwp/pdf/field_choice.h"
#include "tq/uwp/pdf/field_signature.h"
#include "tq/uwp/pdf/field_text.h"
#include "tq/uwp/pdf/fields_list.h"
#include "tq/uwp/pdf/form_data.h"
#include "tq/uwp/pdf/form_field.h"
#include "tq/uwp/pdf/form_fields.h"
#include "tq/uwp/pdf/form_group_node.h"
#include "tq/uwp/pdf/i_form_field.h"
#include "tq/uwp/pdf/i_form_node.h"
#include "tq/uwp/pdf/ipdf_event.h"
#include "tq/uwp/pdf/pdf_actions.h"
#include "tq/uwp/pdf/raw_props.h"
#include "tq/uwp/pdf/signature.h"
#include "tq/uwp/pdf/signature_reference.h"
#include "tq/uwp/pdf/signatures.h"

namespace TQ::UWP::PDF {
namespace {

using namespace FormsTesting;  // NOLINT(google-build-using-namespace): the test helpers
using Platform::CRuntimePtr;
using Platform::HString;
using Platform::RtAs;

// Takes UTF-8, so a literal such as "Ada \xc3\x85" has to spell a non-ASCII character byte by
// byte.
HString H(const char* utf8) { return HString::FromUtf8(utf8); }

// Asks the object itself for its class, because an interface such as IFormField does not reveal
// which concrete class was handed out. The name comes back as UTF-8 so that a failed comparison
// prints readable text.
std::string ClassOf(Platform::IRuntimeObject* object) {
  const char16_t* name = nullptr;
  object->GetRuntimeClassName(&name);
  return HString(name).ToUtf8();
}

// Crosses from a public interface to IRuntimeObject by dynamic_cast, so the pointer must be
// non-null and its object must implement both. The inner call passes a raw pointer, from which T
// cannot be deduced, so it resolves to the overload above and does not recurse.
template <class T>
std::string ClassOf(const CRuntimePtr<T>& object) {
  return ClassOf(dynamic_cast<Platform::IRuntimeObject*>(object.Get()));
}

// The full name belongs to IFormNode, not IFormField, hence the cast across. The cast result is
// used unchecked, so `field` must be non-null and also a node.
std::string FullName(IFormField* field) { return dynamic_cast<IFormNode*>(field)->GetFullName().ToUtf8(); }

// A node an application made itself: no node of this library.
class CForeignNode final : public IFormNode {
 public:
  // The test keeps this object on its stack, so the counts are constants: no Release may ever
  // delete it.
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  HString GetName() const override { return {}; }
  HString GetFullName() const override { return {}; }
  // Claims to be a field, so when the tests see it refused, the refusal cannot come from it
  // looking like a group.
  bool GetIsField() const override { return true; }
  CRuntimePtr<FormGroupNode> GetParent() const override { return nullptr; }
};

// Adds nothing to FormsTest but the name. The tests still inherit its check that the live object
// count returns to its starting value, so a wrapper kept beyond the test body would fail them.
class FormFieldsTest : public FormsTest {};

TEST_F(FormFieldsTest, EveryFieldKindIsHandedOutAsItsClassOverTheSameEngineField) {
  ISmartPtr<::TQ::PDF::CDoc> doc = ::TQ::PDF::CDoc::CreateNew();
  ::TQ::PDF::CFormFields* engine = doc->GetFormFields();
  struct Case {
    int32_t type;
    const char16_t* name;
    const char* cls;
  };
  // The order matters: entry i is expected at field index i, and the group checks further down
  // rely on index 1 being "group.t". Its dot makes the engine put a group "group" above the field
  // "t".
  const Case cases[] = {{FieldTypeButton, u"b\u00e9", "TQ.UWP.PDF.FieldButton"},
                        {FieldTypeText, u"group.t", "TQ.UWP.PDF.FieldText"},
                        {FieldTypeChoice, u"c", "TQ.UWP.PDF.FieldChoice"},
                        {FieldTypeSignature, u"s", "TQ.UWP.PDF.FieldSignature"}};
  // Created in the engine before the public wrapper exists, so the loop below tests how existing
  // fields are presented, not only those the wrapper made itself.
  for (const Case& c : cases) engine->CreateField(c.type, c.name);
  CRuntimePtr<FormFields> form = MakeFormFields(doc.Get());
  // A kind outside the table makes no field: the engine would skip it at the next load.
  EXPECT_EQ(RaisedBy([&] { form->CreateField(0, H("plain")); }), kInvalidParam);
  EXPECT_EQ(RaisedBy([&] { form->CreateField(0x10, H("plain")); }), kInvalidParam);
  // Still four: the two refused calls left no field behind.
  ASSERT_EQ(form->GetCount(), 4);
  for (int32_t i = 0; i < 4; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.cls);
    CRuntimePtr<IFormField> field = form->GetField(i);
    EXPECT_EQ(ClassOf(field), c.cls);
    EXPECT_EQ(field->GetFieldType(), c.type);
    EXPECT_EQ(FullName(field.Get()), HString(c.name).ToUtf8());
    // The engine's own field at the same index. Comparing pointers with what the wrapper unwraps
    // to proves that it stands over that very object and not over a copy.
    ISmartPtr<::TQ::PDF::IFormField> behind = engine->GetField(static_cast<uint32_t>(i));
    EXPECT_EQ(UnwrapField(field.Get()), behind.Get());
    EXPECT_EQ(UnwrapFormNode(dynamic_cast<IFormNode*>(field.Get())), behind.Get());
    CRuntimePtr<IFormField> again = form->GetField(i);
    // Both wrappers are alive here, so unequal pointers prove that a second lookup made a second
    // wrapper. Whether two wrappers mean the same field must therefore be asked of IsSameField,
    // never of the pointers.
    EXPECT_NE(field.Get(), again.Get());
    EXPECT_TRUE(FormFields::IsSameField(field.Get(), again.Get()));
    // Compares with the next field, wrapping round at the end: for i = 3 the index is (3 + 1) % 4
    // = 0.
    EXPECT_FALSE(FormFields::IsSameField(field.Get(), form->GetField((i + 1) % 4).Get()));
    EXPECT_EQ(form->IndexOf(HString(c.name)), i);
  }
  // The group on the way is a group node, the form root above it.
  CRuntimePtr<FormGroupNode> root = form->GetRoot();
  // An index among the root's kids, which is separate from the flat field index that form->IndexOf
  // gives.
  const int32_t at = root->IndexOf(H("group"));
  ASSERT_GE(at, 0);
  CRuntimePtr<IFormNode> group = root->GetKid(at);
  EXPECT_EQ(ClassOf(group), "TQ.UWP.PDF.FormGroupNode");
  EXPECT_FALSE(group->GetIsField());
  // Groups have no place in the flat index, so a name that exists in the tree only as a group
  // gives -1.
  EXPECT_EQ(form->IndexOf(H("group")), -1);
  CRuntimePtr<FormGroupNode> parent = RtAs<IFormNode>(form->GetField(1))->GetParent();
  // The parent and the kid were fetched by different routes and may be different wrappers, so the
  // engine nodes behind them are compared.
  EXPECT_EQ(UnwrapFormNode(static_cast<IFormNode*>(parent.Get())), UnwrapFormNode(group.Get()));
  // Valid indexes run from 0 to 3. One past the end and one below zero raise kOutOfRange, a
  // different code from the one for a bad argument.
  EXPECT_EQ(RaisedBy([&] { form->GetField(4); }), kOutOfRange);
  EXPECT_EQ(RaisedBy([&] { form->GetField(-1); }), kOutOfRange);

  // Objects that are no field of this library.
  CForeignNode foreign;
  // Null unwraps to null without raising, so a public call that needs a real object has to refuse
  // null itself, as the calculation order does at the end of this test.
  EXPECT_EQ(UnwrapFormNode(nullptr), nullptr);
  EXPECT_EQ(UnwrapField(nullptr), nullptr);
  // Called directly, the engine helper throws a CException with an engine code. The same foreign
  // node passed through list->Add below surfaces as kInvalidParam instead.
  try {
    UnwrapFormNode(&foreign);
    ADD_FAILURE() << "an application's node unwrapped";
  } catch (const CException& e) {
    EXPECT_EQ(e.GetCode(), ErrorInvalidParam);
  }
  CRuntimePtr<FieldsList> list = form->GetFormData()->GetFields(true);
  EXPECT_EQ(RaisedBy([&] { list->Add(&foreign); }), kInvalidParam);
  EXPECT_EQ(RaisedBy([&] { form->GetCalculationOrder()->Insert(nullptr, nullptr); }), kInvalidParam);
}

TEST_F(FormFieldsTest, NamesEditsAndTheCalculationOrderFollowTheEngineRules) {
  // The test keeps no pointer to the engine document after this statement, so everything below
  // depends on the wrapper keeping that document alive.
  CRuntimePtr<FormFields> form = MakeFormFields(::TQ::PDF::CDoc::CreateNew().Get());
  CRuntimePtr<IFormField> street = form->CreateField(FieldTypeText, H("address.street"));
  EXPECT_EQ(ClassOf(street), "TQ.UWP.PDF.FieldText");
  EXPECT_EQ(form->IndexOf(H("address.street")), 0);
  EXPECT_EQ(form->IndexOf(H("address")), -1);
  // The second argument of RenameField is the last part of the name alone, so neither an empty
  // string nor one with a dot will do: "a.b" would move the field to another place in the tree.
  for (const char* bad : {"", "a.b"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(RaisedBy([&] { form->RenameField(H("address.street"), H(bad)); }), kInvalidParam);
  }
  // The refused renames left the name as it was. GetName gives "street", the last part of
  // "address.street".
  EXPECT_EQ(RtAs<IFormNode>(street)->GetName().ToUtf8(), "street");
  EXPECT_EQ(RaisedBy([&] { form->RemoveField(HString()); }), kInvalidParam);
  // A field without "Ff" reads as neither read-only nor required, and exported.
  EXPECT_FALSE(street->GetReadOnly());
  EXPECT_FALSE(street->GetRequired());
  EXPECT_TRUE(street->GetExport());

  CRuntimePtr<IFormField> city = form->CreateField(FieldTypeText, H("address.city"));
  CRuntimePtr<CalculationOrder> order = form->GetCalculationOrder();
  EXPECT_EQ(order->GetFirst().Get(), nullptr);
  order->Insert(street.Get(), nullptr);
  order->Insert(city.Get(), nullptr);
  // Inserting a field already listed moves it.
  order->Insert(city.Get(), street.Get());
  // The second argument of Insert names the field to go in front of. After the last call the order
  // is city, street, and street having no successor shows that city's earlier entry is gone and
  // not duplicated.
  EXPECT_TRUE(FormFields::IsSameField(order->GetFirst().Get(), city.Get()));
  EXPECT_TRUE(FormFields::IsSameField(order->GetNext(city.Get()).Get(), street.Get()));
  EXPECT_EQ(order->GetNext(street.Get()).Get(), nullptr);
  // A field cannot be placed in front of itself.
  EXPECT_EQ(RaisedBy([&] { order->Insert(city.Get(), city.Get()); }), kInvalidParam);
  order->Remove(city.Get());
  EXPECT_TRUE(FormFields::IsSameField(order->GetFirst().Get(), street.Get()));
  // Without a document handler a calculation changes nothing.
  RtAs<FieldText>(street)->PutValue(H("Main St"));
  form->Calculate();
  EXPECT_EQ(RtAs<FieldText>(street)->GetValue().ToUtf8(), "Main St");
}

TEST_F(FormFieldsTest, SignatureDictionariesAndTheirReferencesAreMadeOnRequest) {
  ISmartPtr<::TQ::PDF::CDoc> doc = ::TQ::PDF::CDoc::CreateNew();
  CRuntimePtr<Signatures> signatures = MakeSignatures(doc.Get());
  EXPECT_EQ(signatures->GetFirst().Get(), nullptr);
  EXPECT_EQ(RaisedBy([&] { signatures->CreateSignatureField(HString()); }), kInvalidParam);
  CRuntimePtr<FieldSignature> field = RtAs<FieldSignature>(signatures->CreateSignatureField(H("sig")));
  // The flag decides between looking and making: with false a new field has no signature
  // dictionary to give, with true one is created. GetBuildProperties and GetReference take their
  // first flag in the same way.
  EXPECT_EQ(field->GetSignature(false).Get(), nullptr);
  CRuntimePtr<Signature> signature = field->GetSignature(true);
  // Status 1 is what a signature reads as when its dictionary exists but nothing has signed it,
  // and its signing time is then 0.
  EXPECT_EQ(signature->GetStatus(), 1);
  EXPECT_EQ(signature->GetSigningTime().UniversalTime, 0);
  EXPECT_EQ(signature->GetBuildProperties(false, false).Get(), nullptr);
  EXPECT_NE(signature->GetBuildProperties(true, false).Get(), nullptr);
  EXPECT_EQ(signature->GetReference(H("DocMDP"), false, false).Get(), nullptr);
  CRuntimePtr<SignatureReference> reference = signature->GetReference(H("DocMDP"), true, false);
  EXPECT_EQ(reference->GetTransformMethod().ToUtf8(), "DocMDP");
  // Nothing has put a digest method yet, so this is what a new reference reports by itself.
  EXPECT_EQ(reference->GetDigestMethod().ToUtf8(), "MD5");
  reference->PutDigestMethod(H("SHA256"));
  // Fetched again without create, so the new value must have gone into the signature's dictionary
  // and not just into the wrapper it was put through.
  EXPECT_EQ(signature->GetReference(H("DocMDP"), false, false)->GetDigestMethod().ToUtf8(), "SHA256");
  // Flags: setting 0 removes the entry.
  signatures->PutSigFlags(3);
  EXPECT_EQ(signatures->GetSigFlags(), 3);
  signatures->PutSigFlags(0);
  EXPECT_EQ(signatures->GetSigFlags(), 0);
  // A document without XFA has no packet to give.
  CRuntimePtr<FormFields> form = MakeFormFields(doc.Get());
  // The argument is checked before the document's state: a null stream gives kInvalidParam even
  // though there is no XFA here, while a usable stream gets as far as kInvalidUse.
  EXPECT_EQ(RaisedBy([&] { form->GetXFAPacket(0, nullptr); }), kInvalidParam);
  EXPECT_EQ(RaisedBy([&] { form->GetXFAPacket(0, BytesStream("").Get()); }), kInvalidUse);
}

// Fills the form of rl_all_types.pdf as an application does.
void FillAllTypes(FormFields* form) {
  // Looks fields up by name so that the fixture's field order does not matter. A name the form
  // lacks gives -1, which GetField refuses, so a wrong name raises and does not fill some other
  // field.
  RtAs<FieldText>(form->GetField(form->IndexOf(H("name"))))->PutValue(H("Grace Hopper"));
  RtAs<FieldButton>(form->GetField(form->IndexOf(H("spam"))))->SetChecked(0, true);
  RtAs<FieldButton>(form->GetField(form->IndexOf(H("colour"))))->SetChecked(2, true);
  RtAs<FieldChoice>(form->GetField(form->IndexOf(H("fruit"))))->SetSelected(0, true);
  RtAs<FieldChoice>(form->GetField(form->IndexOf(H("days"))))->SetSelected(3, true);
}

// The values of the form as one comparable unit. Two are equal when every member is, so a single
// value that was not carried over is enough to make them differ. The member order is also the
// order in which ReadAllTypes and `expected` fill the struct.
struct Filled {
  std::string name;
  bool spam;
  bool blue;
  int32_t fruit;
  int32_t days;
  friend bool operator==(const Filled&, const Filled&) = default;
};

// The counterpart of FillAllTypes: it reads the same five fields at the same indexes, so the two
// must change together, along with `expected`. For example, SetSelected(3) on "days" must come
// back here as 3.
Filled ReadAllTypes(FormFields* form) {
  return Filled{RtAs<FieldText>(form->GetField(form->IndexOf(H("name"))))->GetValue().ToUtf8(),
                RtAs<FieldButton>(form->GetField(form->IndexOf(H("spam"))))->IsChecked(0),
                RtAs<FieldButton>(form->GetField(form->IndexOf(H("colour"))))->IsChecked(2),
                RtAs<FieldChoice>(form->GetField(form->IndexOf(H("fruit"))))->GetSelectedIndex(),
                RtAs<FieldChoice>(form->GetField(form->IndexOf(H("days"))))->GetSelectedIndex()};
}

TEST_F(FormFieldsTest, AFilledAndCalculatedFormSavesWhatPeersRead) {
  if (!Have("pdftotext") || !Have("mutool") || !Have("xmllint"))
    GTEST_SKIP() << "pdftotext, mutool or xmllint missing";
  Testing::CTempFolder folder("tq-forms");
  CRuntimePtr<Document> doc = OpenDocument(FormFixture("rl_all_types.pdf"));
  CRuntimePtr<FormFields> form = doc->GetFormFields();
  ASSERT_EQ(form->GetCount(), 8);
  // A top-level field's parent is the form itself.
  EXPECT_EQ(UnwrapFormNode(static_cast<IFormNode*>(RtAs<IFormNode>(form->GetField(0))->GetParent().Get())),
            UnwrapFormNode(static_cast<IFormNode*>(form->GetRoot().Get())));
  FillAllTypes(form.Get());
  form->Calculate();
  // No rebuild asked for: each value set renews its widgets.
  const Filled expected{"Grace Hopper", true, true, 0, 3};
  // Checked before saving, so that if the peers disagree later, the fault lies in saving or
  // drawing and not in setting the values.
  EXPECT_EQ(ReadAllTypes(form.Get()), expected);
  const std::string saved = folder.File("filled.pdf");
  WriteFile(saved, SavedBytes(doc.Get()));

  // The trailing "-" makes pdftotext write to standard output, which is where the value is
  // searched. Finding it shows that the widget's appearance was renewed, not just the stored
  // value.
  const Testing::ProgramResult text = Testing::RunProgram({"pdftotext", "-layout", saved, "-"});
  EXPECT_NE(text.output.find("Grace Hopper"), std::string::npos) << text.output;
  EXPECT_NE(text.output.find("apple"), std::string::npos) << text.output;
  // mutool lists as many top-level fields as the public root has kids.
  const Testing::ProgramResult fields =
      Testing::RunProgram({"mutool", "show", saved, "trailer/Root/AcroForm/Fields"});
  // Counts the references in the printed array by their " R" endings: "[ 5 0 R 6 0 R ]" gives 2.
  // Moving on by 2 steps past the match just counted.
  size_t refs = 0;
  for (size_t at = fields.output.find(" R"); at != std::string::npos; at = fields.output.find(" R", at + 2))
    ++refs;
  // The root's count is of its direct kids, whether fields or groups, which is what the "Fields"
  // array lists. It need not equal form->GetCount(), which counts fields.
  EXPECT_EQ(static_cast<int32_t>(refs), form->GetRoot()->GetCount()) << fields.output;

  // Form data out and into a fresh copy of the original.
  for (int32_t format : {1, 3}) {
    SCOPED_TRACE(format);
    CRuntimePtr<SequentialStream> data = BytesStream(std::string());
    form->GetFormData()->Export(data.Get(), format, 0, HString(), HString());
    const std::string bytes = BytesOf(data.Get());
    if (format == 3) {
      const std::string xfdf = folder.File("data.xfdf");
      WriteFile(xfdf, bytes);
      EXPECT_EQ(Testing::RunProgram({"xmllint", "--noout", xfdf}).status, 0) << bytes;
    } else {
      // A reverse search starting at position 0 can match only at the very beginning, so this
      // tests for a prefix.
      EXPECT_EQ(bytes.rfind("%FDF", 0), 0u);
    }
    // A new copy for each format, so that values imported as FDF cannot make the XFDF round pass.
    CRuntimePtr<Document> fresh = OpenDocument(FormFixture("rl_all_types.pdf"));
    CRuntimePtr<FormFields> freshForm = fresh->GetFormFields();
    // Without this the last check of the loop would prove nothing: the import has to be what
    // brings the values in.
    EXPECT_NE(ReadAllTypes(freshForm.Get()), expected);
    // Both formats go in with the same second argument, so Import has only the bytes to tell FDF
    // from XFDF.
    freshForm->GetFormData()->Import(BytesStream(bytes).Get(), 0);
    EXPECT_EQ(ReadAllTypes(freshForm.Get()), expected);
  }
  // Format 2 is refused here although Submit accepts it and sends a PDF: exported form data is FDF
  // (1) or XFDF (3).
  EXPECT_EQ(RaisedBy([&] { form->GetFormData()->Export(BytesStream("").Get(), 2, 0, HString(), HString()); }),
            kInvalidParam);
  EXPECT_EQ(RaisedBy([&] { form->GetFormData()->Export(nullptr, 1, 0, HString(), HString()); }),
            kInvalidParam);
  EXPECT_EQ(RaisedBy([&] { form->GetFormData()->Import(nullptr, 0); }), kInvalidParam);
}

// The loopback server for the submissions, and the requests it logged.
class SubmitTest : public FormsTest {
 protected:
  // The log lies in the temporary folder under the same name that Submit later reads, so the two
  // spellings must stay equal.
  SubmitTest() : m_folder("tq-submit"), m_server(m_folder.File("server.log"), {}) {}
  void SetUp() override {
    // The base class records the live object count, so it has to run before the document is
    // opened. Run afterwards, it would count the document in, and releasing that in TearDown would
    // look like a mismatch.
    FormsTest::SetUp();
    ASSERT_TRUE(m_server.Ok());
    m_doc = OpenDocument(FormFixture("rl_all_types.pdf"));
    m_form = m_doc->GetFormFields();
    FillAllTypes(m_form.Get());
  }
  void TearDown() override {
    // The members outlive TearDown, so the form and the document are let go by hand before the
    // base class compares the live object count. Left set, they would be reported as objects left
    // alive.
    m_form = nullptr;
    m_doc = nullptr;
    FormsTest::TearDown();
  }
  // Submits and gives back the body the server got.
  std::string Submit(int32_t format, int32_t flags, const char* fileName = "", const char* name = "",
                     std::string* method = nullptr, std::string* target = nullptr) {
    // The log is read as soon as this call returns, and its last request is taken to be this one,
    // so the helper depends on the submission having finished by then. One submission at a time,
    // therefore.
    m_form->GetFormData()->Submit(HString::FromUtf8(m_server.Url("/echo")), format, flags, H(fileName),
                                  H(name));
    const std::string body = m_folder.File("body");
    EXPECT_TRUE(LastRequestBody(m_folder.File("server.log"), body, method, target));
    // Returned as a string because the next submission overwrites the same file.
    return ReadFile(body);
  }

  // The declaration order is needed: the server is constructed with a path inside the folder, and
  // being declared later it is destroyed first, while the folder still exists.
  Testing::CTempFolder m_folder;
  Testing::CLoopbackServer m_server;
  CRuntimePtr<Document> m_doc;
  CRuntimePtr<FormFields> m_form;
};

TEST_F(SubmitTest, EachFormatReachesTheServerAsItsPeersReadIt) {
  if (!Have("xmllint") || !Have("qpdf")) GTEST_SKIP() << "xmllint or qpdf missing";
  const std::string fdf = Submit(1, 0);
  EXPECT_EQ(fdf.rfind("%FDF", 0), 0u);
  EXPECT_NE(fdf.find("Grace Hopper"), std::string::npos);

  WriteFile(m_folder.File("sent.xfdf"), Submit(3, 0));
  EXPECT_EQ(Testing::RunProgram({"xmllint", "--noout", m_folder.File("sent.xfdf")}).status, 0);

  // Format 2 sends the document itself as a PDF, so qpdf checks the body as a file.
  WriteFile(m_folder.File("sent.pdf"), Submit(2, 0));
  EXPECT_EQ(Testing::RunProgram({"qpdf", "--check", m_folder.File("sent.pdf")}).status, 0);

  std::string method, target;
  const std::string html = Submit(4, 0, "", "", &method, &target);
  EXPECT_EQ(method, "POST");
  // Stops at "Grace" because the space in "Grace Hopper" has more than one valid form encoding.
  EXPECT_NE(html.find("name=Grace"), std::string::npos) << html;
  // Flag 0x4 turns the HTML submission into a GET. The values then travel in the request target,
  // so that is searched, and the returned body is ignored.
  Submit(4, 0x4, "", "", &method, &target);
  EXPECT_EQ(method, "GET");
  EXPECT_NE(target.find("name=Grace"), std::string::npos) << target;
}

TEST_F(SubmitTest, TheFieldListAndTheFlagsSelectWhatTheBodyHolds) {
  CRuntimePtr<IFormField> empty = m_form->CreateField(FieldTypeText, H("empty"));
  CRuntimePtr<FieldsList> list = m_form->GetFormData()->GetFields(true);
  list->Add(dynamic_cast<IFormNode*>(m_form->GetField(m_form->IndexOf(H("name"))).Get()));
  list->Add(dynamic_cast<IFormNode*>(empty.Get()));
  struct Case {
    int32_t flags;
    bool name, notes, empty;
  };
  // The list holds "name", which has a value, and "empty", which has none. Flags 0 send listed
  // fields that have a value: name alone. 0x2 adds listed fields without one, so empty joins it.
  // 0x1 turns the list into an exclusion, so the unlisted notes goes and name stays behind.
  const Case cases[] = {{0, true, false, false}, {0x2, true, false, true}, {0x1, false, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    const std::string body = Submit(1, c.flags);
    // FDF writes a field name as a string in parentheses. Searching with them keeps "name" from
    // matching inside other text.
    EXPECT_EQ(body.find("(name)") != std::string::npos, c.name) << body;
    EXPECT_EQ(body.find("(notes)") != std::string::npos, c.notes) << body;
    EXPECT_EQ(body.find("(empty)") != std::string::npos, c.empty) << body;
  }
  // A list set through one wrapper is the form's: another wrapper sees it, and null removes it.
  EXPECT_EQ(m_form->GetFormData()->GetFields(false)->GetCount(), 2);
  m_form->GetFormData()->SetFields(nullptr);
  EXPECT_EQ(m_form->GetFormData()->GetFields(false).Get(), nullptr);
  // Markup annotations go with 0x20, and with 0x40 only those of the named author.
  ISmartPtr<::TQ::PDF::IPageEx> page = m_doc->GetImplementation()->GetEngine()->GetPages()->GetPage(0);
  ISmartPtr<::TQ::PDF::IAnnotsEx> annots = ISmartPtr<::TQ::PDF::IAnnotsEx>::Adopt(page->GetAnnots());
  for (const char16_t* author : {u"Ada \u00c5", u"Bob"}) {
    ISmartPtr<::TQ::PDF::IAnnot> note = annots->CreateAnnot(::TQ::PDF::AnnotKindText, nullptr);
    dynamic_cast<::TQ::PDF::IMarkupAnnot*>(note.Get())->SetTitle(author);
  }
  struct AuthorCase {
    int32_t flags;
    bool ada, bob;
  };
  // 0x60 is 0x20 and 0x40 together: 0x20 lets the annotations in, and 0x40 narrows them to the
  // named author, which leaves Bob out.
  for (const AuthorCase& c :
       {AuthorCase{0, false, false}, AuthorCase{0x20, true, true}, AuthorCase{0x60, true, false}}) {
    SCOPED_TRACE(c.flags);
    const std::string body = Submit(3, c.flags, "", "Ada \xc3\x85");
    EXPECT_EQ(body.find("Ada") != std::string::npos, c.ada) << body;
    EXPECT_EQ(body.find("Bob") != std::string::npos, c.bob) << body;
  }
  // The file reference goes with the data unless 0x80 says otherwise.
  EXPECT_NE(Submit(1, 0, "form.pdf").find("(form.pdf)"), std::string::npos);
  // Searches for the bare name, without parentheses, so the reference must be absent in whatever
  // form it might be written.
  EXPECT_EQ(Submit(1, 0x80, "form.pdf").find("form.pdf"), std::string::npos);
}

TEST_F(SubmitTest, AURLWithoutAnHttpSchemeIsRefusedBeforeAnyConnection) {
  // Removes the scheme but keeps the address of the running server. If a missing scheme were taken
  // as http, or ftp were tried, the connection would arrive there and show up in the log.
  const std::string hostPort = m_server.Url("/echo").substr(std::string("http://").size());
  for (const std::string& url : {hostPort, std::string("file:///etc/passwd"), "ftp://" + hostPort,
                                 std::string("javascript:alert(1)"), std::string()}) {
    SCOPED_TRACE(url);
    // Tried with all four formats, because the address has to be refused whichever kind of body
    // would be built for it.
    for (int32_t format : {1, 2, 3, 4}) {
      EXPECT_EQ(
          RaisedBy([&] { m_form->GetFormData()->Submit(HString::FromUtf8(url), format, 0, H(""), H("")); }),
          kInvalidParam);
    }
  }
  // The server belongs to this one test, so the whole log can be searched: no connection from
  // another test can be in it.
  EXPECT_EQ(m_server.Log().find("connect"), std::string::npos) << m_server.Log();
}

TEST_F(FormFieldsTest, TheFormsViewsGoStaleWithTheirDocument) {
  // There are two ways for a view to lose its document: the document is closed, or the same
  // Document object opens another file.
  for (bool reload : {false, true}) {
    SCOPED_TRACE(reload ? "reloaded" : "released");
    CRuntimePtr<Document> doc = OpenDocument(FormFixture("rl_all_types.pdf"));
    CRuntimePtr<FormFields> form = doc->GetFormFields();
    CRuntimePtr<CalculationOrder> order = form->GetCalculationOrder();
    CRuntimePtr<FormData> data = form->GetFormData();
    CRuntimePtr<Signatures> signatures = doc->GetProperties()->GetSignatures();
    CRuntimePtr<IFormField> field = form->GetField(0);
    CRuntimePtr<FieldsList> list = data->GetFields(true);
    // In both cases `doc` still holds the Document object, so the views go stale through the close
    // or the reload and not because the last reference was dropped.
    if (reload)
      doc->OpenFile(HString::FromUtf8(FormFixture("raw_deep.pdf")));
    else
      static_cast<Platform::CRtObjectBase*>(doc.Get())->Close();
    // A stale view raises and does not answer from old data. After the reload this also shows that
    // the old views are not quietly moved over to the new file.
    EXPECT_EQ(RaisedBy([&] { form->GetCount(); }), kInvalidUse);
    EXPECT_EQ(RaisedBy([&] { order->GetFirst(); }), kInvalidUse);
    EXPECT_EQ(RaisedBy([&] { data->GetFields(false); }), kInvalidUse);
    EXPECT_EQ(RaisedBy([&] { signatures->GetFirst(); }), kInvalidUse);
    EXPECT_EQ(RaisedBy([&] { field->GetFieldType(); }), kInvalidUse);
    EXPECT_EQ(RaisedBy([&] { list->GetCount(); }), kInvalidUse);
    if (reload) {
      // A view fetched afresh works and shows the new file: 2 fields, where the first file has 8.
      EXPECT_EQ(doc->GetFormFields()->GetCount(), 2);
    }
  }
}

TEST_F(FormFieldsTest, TheDocumentsHandlerSeesAValueCommitAndMayReplaceOrRejectIt) {
  CRuntimePtr<Document> doc = OpenDocument(FormFixture("rl_all_types.pdf"));
  CRuntimePtr<FormFields> form = doc->GetFormFields();
  CRuntimePtr<FieldText> name = RtAs<FieldText>(form->GetField(form->IndexOf(H("name"))));
  // Keeps the latest event beyond its callback, so that the test can check what a finished event
  // still allows. `triggers` collects the kinds of all the events instead.
  CRuntimePtr<DocFieldEvent> seen;
  std::vector<int32_t> triggers;
  bool reject = false;
  // The handler sees every document event it is registered for, so it returns false for those it
  // does not deal with and true once it has replaced or rejected the value.
  const Platform::EventRegistrationToken token = doc->AddDocEvents([&](IDocEvent* e) {
    auto* field = dynamic_cast<DocFieldEvent*>(e);
    if (!field || field->GetEventKind() != 1) return false;
    seen = CRuntimePtr<DocFieldEvent>(field);
    triggers.push_back(field->GetPDFEvent()->GetEventType());
    EXPECT_EQ(FullName(field->GetField().Get()), "name");
    EXPECT_EQ(field->GetSelStart(), -1);
    // An empty string is no valid replacement. A handler that does not want the value must call
    // Reject.
    EXPECT_EQ(RaisedBy([&] { field->PutValue(HString()); }), kInvalidParam);
    if (reject)
      field->Reject();
    else
      field->PutValue(H("A. Lovelace"));
    return true;
  });
  // Without the form's field events the handler hears nothing.
  name->PutValue(H("quiet"));
  // The handler was registered but PutFieldEvents(true) had not been called, so the value went
  // straight in.
  EXPECT_EQ(seen.Get(), nullptr);
  EXPECT_EQ(name->GetValue().ToUtf8(), "quiet");
  form->PutFieldEvents(true);
  name->PutValue(H("Lovelace"));
  ASSERT_NE(seen.Get(), nullptr);
  // The handler's replacement is what gets stored, not the "Lovelace" that was put. It may run
  // more than once for one commit, which does no harm here because it puts the same text each
  // time.
  EXPECT_EQ(name->GetValue().ToUtf8(), "A. Lovelace");
  // The commit and its validation both reach the handler; after its raise the event keeps what
  // it carried and takes no more changes.
  EXPECT_EQ(seen->GetValue().ToUtf8(), "A. Lovelace");
  EXPECT_EQ(RaisedBy([&] { seen->Reject(); }), kInvalidUse);
  // A keystroke carries the keystroke trigger; its validation may run under the validate one.
  ASSERT_FALSE(triggers.empty());
  // Only the first trigger has a fixed value. The number of events is left open, so later ones may
  // be either of the two, and so may the last one, kept in `seen`.
  EXPECT_EQ(triggers.front(), 0x100);
  for (int32_t trigger : triggers) EXPECT_TRUE(trigger == 0x100 || trigger == 0x400) << trigger;
  const int32_t kept = seen->GetPDFEvent()->GetEventType();
  EXPECT_TRUE(kept == 0x100 || kept == 0x400) << kept;
  reject = true;
  name->PutValue(H("Babbage"));
  // A rejected commit leaves the earlier value in place: neither "Babbage" nor an empty field.
  EXPECT_EQ(name->GetValue().ToUtf8(), "A. Lovelace");
  // The handler captures `seen`, `triggers` and `reject` by reference, and `doc` is destroyed
  // after them. Removing it here means the document cannot call into locals that are gone.
  doc->RemoveDocEvents(token);
  seen = nullptr;
}

TEST_F(FormFieldsTest, AFieldsActionChainsAreItsAAEntriesAndSaveAsQpdfShows) {
  if (!Have("qpdf") || !Have("jq")) GTEST_SKIP() << "qpdf or jq missing";
  TQ::Testing::CTempFolder temp{"tq-field-actions"};
  const std::string path = temp.File("field_actions.pdf");
  {
    CRuntimePtr<Document> doc = OpenDocument(FormFixture("rl_all_types.pdf"));
    CRuntimePtr<FormFields> form = doc->GetFormFields();
    CRuntimePtr<IFormField> name = form->GetField(form->IndexOf(H("name")));
    // No "AA": nothing without create, an empty chain with it.
    EXPECT_FALSE(name->GetActions(0x100, false));
    // Neither value is a field trigger, and asking for creation does not help: the trigger is
    // checked even when a chain may be made.
    EXPECT_EQ(RaisedBy([&] { name->GetActions(0x1, true); }), kInvalidParam);
    EXPECT_EQ(RaisedBy([&] { name->GetActions(0x1000, true); }), kInvalidParam);
    CRuntimePtr<PDFActions> keystroke = name->GetActions(0x100, true);
    ASSERT_TRUE(keystroke);
    EXPECT_EQ(keystroke->GetCount(), 0);
    auto script = RtAs<ActionJScript>(keystroke->AddAction(ActionTypeJScript, nullptr));
    ASSERT_TRUE(script);
    script->PutScript(H("AFNumber_Keystroke(2, 0, 0, 0, \"\u20ac\", true);"));
    // A second wrapper, fetched without create, already counts the new action, so the chain is a
    // view of the field's "AA" entry and needs no step to write it back.
    CRuntimePtr<PDFActions> again = name->GetActions(0x100, false);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetCount(), 1);
    // Null was the answer while the field had no "AA" at all. Now that it has one, a trigger
    // without actions gives an empty chain, so callers must expect both answers.
    EXPECT_EQ(name->GetActions(0x200, false)->GetCount(), 0);
    // Saved inside the block, whose end releases the document, so qpdf judges the bytes alone.
    WriteFile(path, SavedBytes(doc.Get()));
  }
  const Testing::ProgramResult check = Testing::RunProgram({"qpdf", "--check", path});
  EXPECT_NE(check.output.find("No syntax or stream encoding errors"), std::string::npos) << check.output;
  // Finds the first object whose "/T" is "name" and takes the "/K" entry of its "/AA". That entry
  // may be the action itself or a reference: a string such as "12 0 R" is looked up as "obj:12 0
  // R". The result is the action's type and its script, joined by a space.
  const std::string jq =
      ".qpdf[1] as $o | [$o[] | .value? | select(type == \"object\" and .[\"/T\"] == \"u:name\")][0] "
      "| .[\"/AA\"][\"/K\"] | (if type == \"string\" then $o[\"obj:\" + .].value else . end) "
      "| .[\"/S\"] + \" \" + .[\"/JS\"]";
  // The path and the filter are placed in single quotes for the shell, so neither may contain one.
  const Testing::ProgramResult shown =
      Testing::RunProgram({"sh", "-c", "qpdf --json=2 --json-key=qpdf '" + path + "' | jq -r '" + jq + "'"});
  EXPECT_EQ(shown.output, "/JavaScript u:AFNumber_Keystroke(2, 0, 0, 0, \"\xe2\x82\xac\", true);\n");
}

// Walks the tree below `node` through the public classes, counting the fields; false when it
// runs deeper than any real form.
bool Walk(FormGroupNode* node, int depth, int32_t& fields) {
  // The root counts as depth 0, so level 64 is still walked and level 65 gives up. This bound
  // turns an endless tree into a false result where plain recursion would exhaust the stack.
  if (depth > 64) return false;
  for (int32_t i = 0; i < node->GetCount(); ++i) {
    CRuntimePtr<IFormNode> kid = node->GetKid(i);
    // GetCount may include a kid for which no node is handed out. It is passed over, so the count
    // of fields can be lower than the count of kids.
    if (!kid) continue;
    if (kid->GetIsField()) {
      ++fields;
    } else if (!Walk(RtAs<FormGroupNode>(kid).Get(), depth + 1, fields)) {
      // One branch that is too deep ends the whole walk, and `fields` then holds a partial count
      // that should not be used.
      return false;
    }
  }
  return true;
}

TEST_F(FormFieldsTest, AKidsCycleEndsAndLeavesTheOtherFields) {
  CRuntimePtr<Document> doc = OpenDocument(FormFixture("hostile_kids_cycle.pdf"));
  CRuntimePtr<FormFields> form = doc->GetFormFields();
  // The flat list ends despite the cycle and keeps the one sound field, whose value can still be
  // read.
  ASSERT_EQ(form->GetCount(), 1);
  EXPECT_EQ(FullName(form->GetField(0).Get()), "ok");
  EXPECT_EQ(RtAs<FieldText>(form->GetField(0))->GetValue().ToUtf8(), "fine");
  int32_t fields = 0;
  EXPECT_TRUE(Walk(form->GetRoot().Get(), 0, fields));
  // The walk through the tree finds the same single field as the flat list, so the cycle neither
  // repeats it nor hides it.
  EXPECT_EQ(fields, 1);
}

}  // namespace
}  // namespace TQ::UWP::PDF
