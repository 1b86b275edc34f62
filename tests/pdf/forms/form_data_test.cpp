// Form data through the form's data object: an import is read and checked whole before the
// document changes, export and submission refuse what they cannot do before sending anything,
// and HTML data are form-urlencoded pairs in the walk's order.

#include "engine/pdf/forms/form_data.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/foundation/errors.h"
#include "engine/foundation/records/doc_event.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/forms/fields/field_interfaces.h"
#include "engine/pdf/forms/fields_list.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/forms/formdata/export_as.h"
#include "engine/pdf/forms/formdata/form_data_html.h"
#include "engine/pdf/objects/dom/base_doc_events.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "tests/common/loopback_server.h"
#include "tests/common/make_pdf.h"

namespace TQ {
namespace PDF {
namespace {

std::unique_ptr<CDom> Open(const std::string& bytes) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream->Rewind();
  ISmartPtr<IStream> input(stream.Get());
  auto dom = std::make_unique<CDom>();
  dom->Load(input);
  return dom;
}

ISmartPtr<CMemoryStream> Bytes(const std::string& text) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(text.data(), static_cast<uint32_t>(text.size()));
  stream->Rewind();
  return stream;
}

std::string Text(CMemoryStream* stream) {
  uint64_t size = 0;
  const uint8_t* bytes = stream->GetBuffer(size, 0);
  return std::string(reinterpret_cast<const char*>(bytes), size);
}

// Fields in form order: "g.x" (group g), "odd &=+#% name", "list" (multiple selection), "num"
// (a number as its value), "nov" (no value, calculated), "go" (a push button).
std::string Form() {
  return Testing::MakePdf({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [6 0 R 7 0 R 8 0 R 9 0 R 10 0 R 11 0 R] "
      ">>",
      "<< /Fields [5 0 R 7 0 R 8 0 R 9 0 R 10 0 R 11 0 R] /CO [10 0 R] >>",
      "<< /T (g) /Kids [6 0 R] >>",
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (x) /Parent 5 0 R /V (old) /Rect [0 0 9 9] /P 3 0 R >>",
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (odd &=+#% name) /V <FEFF0061002600780020002B00E9> "
      "/Rect [0 10 9 19] /P 3 0 R >>",
      "<< /Type /Annot /Subtype /Widget /FT /Ch /Ff 2097152 /T (list) /Opt [(A) (B)] /V [(A) 5 (B)] "
      "/Rect [0 20 9 29] /P 3 0 R >>",
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (num) /V 12 /Rect [0 30 9 39] /P 3 0 R >>",
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (nov) /Rect [0 40 9 49] /P 3 0 R >>",
      "<< /Type /Annot /Subtype /Widget /FT /Btn /Ff 65536 /T (go) /Rect [0 50 9 59] /P 3 0 R >>",
  });
}

EngineErrorCode ErrorOf(const std::function<void()>& step) {
  try {
    step();
  } catch (const IException& e) {
    return e.GetCode();
  }
  return 0;
}

TEST(FormData, ImportReadsTheWholeFileBeforeTheDocumentChanges) {
  const std::string pad(300, ' ');
  struct Case {
    const char* what;
    std::string data;
    EngineErrorCode error;
  } cases[] = {
      {"XFDF cut after its fields",
       "<?xml version=\"1.0\"?><xfdf><fields><field name=\"g\"><field name=\"x\"><value>new</value></field>"
       "</field></fields><annots><square page=\"0\" rect=\"0,0,5,5\" name=\"s\">",
       ErrorInvalidFormat},
      {"XML that is no XFDF", "<?xml version=\"1.0\"?><other/>", ErrorInvalidFormat},
      {"FDF without an FDF dictionary",
       "%FDF-1.2\n1 0 obj\n<< /Other 1 >>\nendobj\n" + pad + "\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n",
       ErrorInvalidUse},
      {"a PDF file", Form(), ErrorInvalidFormat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<CDom> dom = Open(Form());
    CFormFields* form = dom->GetDocProps()->GetFormFields();
    form->Load(false);
    IDictionary* page = dom->GetDocProps()->GetPages()->GetPageDictionaries()[0];
    ISmartPtr<CMemoryStream> data = Bytes(c.data);
    EXPECT_EQ(ErrorOf([&] { form->GetFormData()->FormDataImport(data.Get(), 0); }), c.error);
    EXPECT_EQ(form->GetFieldDictionaries()[0]->GetString("V")->GetValue(), "old");
    EXPECT_EQ(page->GetArray("Annots")->GetCount(), 6u);
  }
}

// Counts the form's calculate events and leaves them unhandled. Each value set with automatic
// calculation on would calculate the form again.
class CCountingSink final : public IBaseDocEvents {
 public:
  bool FireEvent(int32_t, int32_t) override { return false; }
  bool OnEvent(IDocEvent* event) override {
    auto* field = dynamic_cast<CDocFieldEvent*>(event);
    if (!field || field->GetEventType() != CDocFieldEvent::EventCalculate) return false;
    ++calculations;
    return false;
  }
  int calculations = 0;
};

TEST(FormData, AnImportWithAutomaticCalculationCalculatesOnceAtItsEnd) {
  std::unique_ptr<CDom> dom = Open(Testing::MakePdf({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [5 0 R 6 0 R 7 0 R] >>",
      "<< /Fields [5 0 R 6 0 R 7 0 R] /CO [7 0 R] >>",
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (a) /Rect [0 0 9 9] /P 3 0 R >>",
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (b) /Rect [0 10 9 19] /P 3 0 R >>",
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (sum) /Rect [0 20 9 29] /P 3 0 R >>",
  }));
  CFormFields* form = dom->GetDocProps()->GetFormFields();
  form->Load(false);
  form->SetAutoCalculate(true);
  CCountingSink sink;
  dom->SetEventSink(&sink);
  ISmartPtr<CMemoryStream> data = Bytes(
      "<?xml version=\"1.0\"?><xfdf><fields><field name=\"a\"><value>1</value></field>"
      "<field name=\"b\"><value>2</value></field></fields></xfdf>");
  form->GetFormData()->FormDataImport(data.Get(), 0);
  dom->SetEventSink(nullptr);
  // Both values are in, and the one field of the order was calculated once, after them.
  EXPECT_EQ(form->GetFieldDictionaries()[0]->GetString("V")->GetValue(), "1");
  EXPECT_EQ(form->GetFieldDictionaries()[1]->GetString("V")->GetValue(), "2");
  EXPECT_EQ(sink.calculations, 1);
  EXPECT_TRUE(form->GetAutoCalculate());
}

// Fails the commit and the calculation of one field's value, as a host's handler may.
class CRefusingSink final : public IBaseDocEvents {
 public:
  explicit CRefusingSink(const char16_t* name) : m_name(name) {}
  bool FireEvent(int32_t, int32_t) override { return false; }
  bool OnEvent(IDocEvent* event) override {
    auto* field = dynamic_cast<CDocFieldEvent*>(event);
    if (!field || field->GetEventType() == CDocFieldEvent::EventFormat) return false;
    ISmartPtr<IFormField> target = field->GetField();
    ISmartPtr<IStr> name = target ? target->GetFullName() : nullptr;
    if (name && std::u16string_view(name->GetText()) == m_name) ThrowEngineError(ErrorInvalidUse);
    return false;
  }

 private:
  std::u16string_view m_name;
};

TEST(FormData, AnImportThatFailsWhileApplyingLeavesTheDocumentAsItWas) {
  const std::string fdf =
      "%FDF-1.2\n1 0 obj\n<< /FDF << /Fields [<< /T (g) /Kids [<< /T (x) /V (new) >>] >> "
      "<< /T (nov) /V (late) >>] /Annots [2 0 R] >> >>\nendobj\n"
      "2 0 obj\n<< /Type /Annot /Subtype /Square /Rect [0 0 5 5] /Page 0 /NM (fdf) >>\nendobj\n" +
      std::string(300, ' ') + "\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n";
  const std::string xfdf =
      "<?xml version=\"1.0\"?><xfdf><fields><field name=\"g\"><field name=\"x\"><value>new</value></field>"
      "</field><field name=\"nov\"><value>late</value></field></fields>"
      "<annots><square page=\"0\" rect=\"0,0,5,5\" name=\"xfdf\"/></annots></xfdf>";
  for (const std::string& data : {fdf, xfdf}) {
    SCOPED_TRACE(data.substr(0, 5));
    std::unique_ptr<CDom> dom = Open(Form());
    CFormFields* form = dom->GetDocProps()->GetFormFields();
    form->Load(false);
    // "g.x" takes its value first; "nov" comes after it in the form and refuses its own (XFDF
    // commits values through the field events), or its calculation at the end (FDF).
    form->SetFlagByte(1);
    form->SetAutoCalculate(true);
    CRefusingSink sink(u"nov");
    dom->SetEventSink(&sink);
    ISmartPtr<CMemoryStream> stream = Bytes(data);
    EXPECT_EQ(ErrorOf([&] { form->GetFormData()->FormDataImport(stream.Get(), 0); }), ErrorInvalidUse);
    dom->SetEventSink(nullptr);
    EXPECT_EQ(form->GetFieldDictionaries()[0]->GetString("V")->GetValue(), "old");
    EXPECT_EQ(form->GetFieldDictionaries()[4]->Get("V"), nullptr);
    EXPECT_EQ(dom->GetDocProps()->GetPages()->GetPageDictionaries()[0]->GetArray("Annots")->GetCount(), 6u);
  }
}

TEST(FormData, XfdfAnnotationsNeedAKnownElementAndAPageOfTheDocument) {
  std::unique_ptr<CDom> dom = Open(Form());
  CFormFields* form = dom->GetDocProps()->GetFormFields();
  form->Load(false);
  ISmartPtr<CMemoryStream> data = Bytes(
      "<?xml version=\"1.0\"?><xfdf><annots><rectangle page=\"0\" rect=\"0,0,5,5\"/>"
      "<square page=\"5\" rect=\"0,0,5,5\"/><square page=\"-1\" rect=\"0,0,5,5\"/>"
      "<square page=\"0x0\" rect=\"0,0,5,5\"/><square page=\"0\" rect=\"20,30,10,10\" name=\"kept\"/>"
      "<square page=\"0\" rect=\"0,0,10,10\" fringe=\"6,0,6,0\" width=\"3\" name=\"wide margins\"/>"
      "<text page=\"0\" rect=\"0,0,10,10\" opacity=\"2\" name=\"too opaque\"/>"
      "<text page=\"0\" rect=\"0,0,10,10\" name=\"rich\"><popup open=\"yes\" rect=\"20,20,90,60\"/>"
      "<contents-richtext><body xmlns=\"http://www.w3.org/1999/xhtml\"><p>rich <b>text</b></p></body>"
      "</contents-richtext></text>"
      // A rectangle is four numbers: with fewer or more the element names no place and is left
      // out, and so is such a popup.
      "<square page=\"0\" rect=\"10,20\" name=\"two\"/><square page=\"0\" rect=\"1,2,3,4,5\" name=\"five\"/>"
      "<circle page=\"0\" rect=\"none\" name=\"none\"/>"
      "<text page=\"0\" rect=\"0,0,10,10\" name=\"no popup\"><popup open=\"yes\" rect=\"20,20\"/></text>"
      "</annots></xfdf>");
  form->GetFormData()->FormDataImport(data.Get(), 0);
  IArray* annots = dom->GetDocProps()->GetPages()->GetPageDictionaries()[0]->GetArray("Annots");
  ASSERT_EQ(annots->GetCount(), 12u);
  EXPECT_EQ(annots->GetDictionaryAt(11)->GetString("NM")->GetValue(), "no popup");
  EXPECT_EQ(annots->GetDictionaryAt(11)->Get("Popup"), nullptr);
  IDictionary* square = annots->GetDictionaryAt(6);
  EXPECT_EQ(square->GetString("NM")->GetValue(), "kept");
  IArray* rect = square->GetArray("Rect");
  const double want[] = {10, 10, 20, 30};
  for (uint32_t i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(rect->GetNumericAt(i)->GetReal(), want[i]);
  // The values go through the annotation's setters: margins that do not fit the rectangle and
  // an opacity above 1 are refused, and the element keeps what was read before them.
  IDictionary* wide = annots->GetDictionaryAt(7);
  EXPECT_EQ(wide->GetString("NM")->GetValue(), "wide margins");
  EXPECT_EQ(wide->Get("RD"), nullptr);
  EXPECT_EQ(wide->Get("BS"), nullptr);
  IDictionary* opaque = annots->GetDictionaryAt(8);
  EXPECT_EQ(opaque->Get("CA"), nullptr);
  EXPECT_EQ(opaque->GetString("NM"), nullptr);
  // Rich contents held as XHTML below the element are kept as their text, beside an open popup.
  IDictionary* rich = annots->GetDictionaryAt(9);
  ASSERT_NE(rich->GetString("RC"), nullptr);
  const std::string rc(rich->GetString("RC")->GetValue().c_str());
  EXPECT_NE(rc.find("<p>rich <b>text</b></p>"), std::string::npos) << rc;
  IDictionary* popup = annots->GetDictionaryAt(10);
  EXPECT_EQ(rich->GetDictionary("Popup"), popup);
  EXPECT_TRUE(popup->GetBoolean("Open")->GetValue());
  EXPECT_EQ(popup->GetDictionary("Parent"), rich);
}

TEST(FormData, ExportAndSubmitRefuseWhatTheyCannotDo) {
  std::unique_ptr<CDom> dom = Open(Form());
  CFormFields* form = dom->GetDocProps()->GetFormFields();
  form->Load(false);
  IFormData* data = form->GetFormData();
  ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
  EXPECT_EQ(ErrorOf([&] { data->FormDataExport(out.Get(), FormDataPDF, 0, nullptr, nullptr, nullptr); }),
            ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { data->FormDataExport(out.Get(), FormDataHTML, 0, nullptr, nullptr, nullptr); }),
            ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { data->FormDataExport(nullptr, FormDataFDF, 0, nullptr, nullptr, nullptr); }),
            ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { data->FormDataSubmit(nullptr, FormDataHTML, 0, nullptr, nullptr); }),
            ErrorInvalidParam);
  for (const char16_t* url : {u"file:///etc/passwd", u"ftp://127.0.0.1/x", u"javascript:alert(1)"}) {
    EXPECT_EQ(ErrorOf([&] { data->FormDataSubmit(url, FormDataHTML, 0, nullptr, nullptr); }),
              ErrorInvalidParam);
  }
  EXPECT_EQ(out->GetSize(), 0u);
}

TEST(FormData, SubmissionsSayTheirMediaTypeAndFailWhenTheServerTakesNothing) {
  // Requests to 127.0.0.1 never go through a proxy the environment may name.
  setenv("no_proxy", "127.0.0.1", 1);
  setenv("NO_PROXY", "127.0.0.1", 1);
  const std::string log = ::testing::TempDir() + "form_submit_" + std::to_string(getpid()) + ".log";
  std::remove(log.c_str());
  Testing::CLoopbackServer server(log, {});
  ASSERT_TRUE(server.Ok());
  auto url = [](const std::string& text) { return std::u16string(text.begin(), text.end()); };
  std::unique_ptr<CDom> dom = Open(Form());
  CFormFields* form = dom->GetDocProps()->GetFormFields();
  form->Load(false);
  IFormData* data = form->GetFormData();
  EXPECT_EQ(data->FormDataGetSubmitStatus(), 0);
  struct Case {
    int32_t format;
    const char* type;
    const char* start;  // how the data begin
  } cases[] = {
      {FormDataFDF, "application/vnd.fdf", "%FDF-"},
      {FormDataPDF, "application/pdf", "%PDF-"},
      {FormDataXFDF, "application/vnd.adobe.xfdf", "<?xml"},
      {FormDataHTML, "application/x-www-form-urlencoded", "nov="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const std::string path = "/echo?format=" + std::to_string(c.format);
    data->FormDataSubmit(url(server.Url(path)).c_str(), c.format, 0, nullptr, nullptr);
    EXPECT_EQ(data->FormDataGetSubmitStatus(), 200);
    EXPECT_EQ(server.Count("\"path\": \"" + path + "\", \"content_type\": \"" + c.type +
                           "\", \"authorization\": null, \"body\": \"" + c.start),
              1)
        << server.Log();
  }
  // A server that refuses the data, and a port nothing listens on: the caller learns of both.
  struct Failure {
    std::string url;
    long status;
  } failures[] = {
      {server.Url("/status/500"), 500},
      {server.Url("/missing"), 404},
      {"http://127.0.0.1:" + std::to_string(Testing::CLoopbackServer::ClosedPort()) + "/x", 0},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.url);
    EXPECT_EQ(ErrorOf([&] { data->FormDataSubmit(url(f.url).c_str(), FormDataFDF, 0, nullptr, nullptr); }),
              ErrorInternetConnect);
    EXPECT_EQ(data->FormDataGetSubmitStatus(), f.status);
  }
}

TEST(FormData, HtmlDataAreFormUrlEncodedPairsLastFieldFirst) {
  std::unique_ptr<CDom> dom = Open(Form());
  CFormFields* form = dom->GetDocProps()->GetFormFields();
  form->Load(false);
  ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
  CFormDataHtml html(out.Get());
  html.ExportForm(form, nullptr, 0, u"go");
  // The push button is left out of the walk; its name ends the data. The list's elements come
  // last first, without the number; the number value writes nothing.
  EXPECT_EQ(Text(out.Get()), "nov=&list=B&list=A&odd+%26%3D%2B%23%25+name=a%26x+%2B%C3%A9&g.x=old&go=");

  // An exclude list that names the submitting field drops it.
  ISmartPtr<IFieldsListEx> list = form->GetFormData()->FormDataGetFieldsList(true);
  list->FieldsListReset(false);
  list->FieldsListAdd(form->FindNode(u"go").Get());
  list->FieldsListAdd(form->FindNode(u"g").Get());
  ISmartPtr<CMemoryStream> excluded = CMemoryStream::Create();
  CFormDataHtml other(excluded.Get());
  other.ExportForm(form, list.Get(), FormDataExclude, u"go");
  EXPECT_EQ(Text(excluded.Get()), "nov=&list=B&list=A&odd+%26%3D%2B%23%25+name=a%26x+%2B%C3%A9&");
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
