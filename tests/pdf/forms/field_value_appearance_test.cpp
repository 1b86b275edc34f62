// Values set through the engine, by a field's setters, a calculation or an import of form data,
// leave every widget of the field drawing the new value: readers of the saved file (pdftotext)
// show it, each change draws the widgets once, and a plain open and save draws nothing.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/forms/fields/field_interfaces.h"
#include "engine/pdf/forms/fields/field_object.h"
#include "engine/pdf/forms/fields/field_object_factory.h"
#include "engine/pdf/forms/fields_list.h"
#include "engine/pdf/forms/form_data.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/dom/undo_pdf_transaction.h"
#include "engine/pdf/objects/model/object.h"
#include "tests/common/make_pdf.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/pdf/annotations/annot_test_doc.h"

namespace TQ {
namespace PDF {
namespace {

// Wraps data as the body of a PDF stream object. /Length is taken from data itself, so "0 0 20 20
// re f" gives 14 and empty data gives 0; the newline before endstream is not part of the count.
std::string StreamObject(const std::string& dictionary, const std::string& data) {
  return "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
         "\nendstream";
}

// Builds the appearance stream of one line of text. The text goes into the PDF string unescaped,
// so it must hold no backslash or unbalanced parenthesis, and the font is named as object 5, which
// ties the result to the object order of FormFile.
std::string Drawn(const char* text, int width) {
  return StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 " + std::to_string(width) +
                          " 24] /Resources << /Font << /Helv 5 0 R >> >>",
                      std::string("BT /Helv 12 Tf 2 7 Td (") + text + ") Tj ET");
}

// Fields "name" (a text field and its widget in one), "city" (a text field with two widgets),
// "pick" (a combo box) and "agree" (a check box). Each widget shows what the file was saved
// with: "Old", "Town" and "Apple"; the form asks readers to draw nothing themselves.
std::string FormFile() {
  // References rest on list order: the first string is object 1 and the last is 16. Neighbouring
  // literals with no comma between them form one object, so a stray or lost comma shifts every
  // later number. Objects 12 to 14 are the text appearances, 15 and 16 the two states of the check
  // box.
  return Testing::MakePdf({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Annots [6 0 R 8 0 R 9 0 R 10 0 R 11 0 R] >>",
      "<< /Fields [6 0 R 7 0 R 10 0 R 11 0 R] /NeedAppearances false /DA (/Helv 0 Tf 0 g) "
      "/DR << /Font << /Helv 5 0 R >> >> >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      "<< /Type /Annot /Subtype /Widget /P 3 0 R /FT /Tx /T (name) /V (Old) /DA (/Helv 12 Tf 0 g) "
      "/Rect [20 340 220 364] /AP << /N 12 0 R >> >>",
      "<< /FT /Tx /T (city) /V (Town) /DA (/Helv 12 Tf 0 g) /Kids [8 0 R 9 0 R] >>",
      "<< /Type /Annot /Subtype /Widget /P 3 0 R /Parent 7 0 R /Rect [20 280 220 304] /AP << /N 13 0 R >> >>",
      "<< /Type /Annot /Subtype /Widget /P 3 0 R /Parent 7 0 R /Rect [20 240 220 264] /AP << /N 13 0 R >> >>",
      "<< /Type /Annot /Subtype /Widget /P 3 0 R /FT /Ch /Ff 131072 /T (pick) /Opt [(Apple) (Banana) "
      "(Cherry)] "
      "/V (Apple) /DA (/Helv 12 Tf 0 g) /Rect [20 180 220 204] /AP << /N 14 0 R >> >>",
      "<< /Type /Annot /Subtype /Widget /P 3 0 R /FT /Btn /T (agree) /V /Off /AS /Off /Rect [20 120 40 140] "
      "/AP << /N << /Yes 15 0 R /Off 16 0 R >> >> >>",
      Drawn("Old", 200),
      Drawn("Town", 200),
      Drawn("Apple", 200),
      StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 20 20]", "0 0 20 20 re f"),
      StreamObject("/Type /XObject /Subtype /Form /BBox [0 0 20 20]", ""),
  });
}

class CFormDoc : public Test::CAnnotDoc {
 public:
  // The form is loaded before a test touches a field, so a change acts on fields that have already
  // been read.
  CFormDoc() : CAnnotDoc(FormFile()) { Form()->Load(false); }

  CFormFields* Form() { return Dom().GetDocProps()->GetFormFields(); }
  // The cast is unchecked: number must be that of a dictionary object, not of one of the streams
  // 12 to 16.
  IDictionary* Dictionary(uint32_t number) { return static_cast<IDictionary*>(Object(number)); }
  // Takes the number of the field, which is not always that of a widget: "city" is 7, while 8 and
  // 9 are only its widgets.
  IFormField* Field(uint32_t number) { return CreateFieldObject(Dictionary(number)); }
  // XFDF and FDF come through this one call with the same arguments, so the format has to be
  // recognised from the data.
  void Import(const std::string& data) {
    ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
    stream->Write(data.data(), static_cast<uint32_t>(data.size()));
    // Writing leaves the position at the end; without the rewind the import would start behind the
    // data.
    stream->Rewind();
    Form()->GetFormData()->FormDataImport(stream.Get(), 0);
  }
  // The words pdftotext reads from the saved file.
  std::string ShownText(const char* name) {
    const std::string path = m_folder.Write(name, Saved());
    // The final "-" sends the text to standard output, which is where the result is read from.
    return Testing::RunProgram({"pdftotext", "-layout", path, "-"}, false).output;
  }

 private:
  Testing::CTempFolder m_folder{"field-values"};
};

// Only exit status 0 counts as installed; with any other answer the tests that read a saved file
// are skipped instead of failing.
bool HavePdftotext() { return Testing::RunProgram({"pdftotext", "-v"}).status == 0; }

// Counts substrings, not whole words, and steps on by one character, so overlapping matches count
// too: "aa" is found twice in "aaa". The words searched for must therefore not occur inside one
// another.
size_t Count(const std::string& text, const std::string& word) {
  size_t n = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

TEST(FieldValueAppearance, EveryRouteOfAValueLeavesTheWidgetsShowingIt) {
  if (!HavePdftotext()) GTEST_SKIP() << "pdftotext is not installed";
  struct Case {
    const char* what;
    // A plain function pointer: the lambdas capture nothing and get all they need from the
    // document passed in.
    void (*change)(CFormDoc&);
  } cases[] = {
      {"setters",
       [](CFormDoc& doc) {
         dynamic_cast<IFieldText*>(doc.Field(6))->SetValue(u"Newname");
         dynamic_cast<IFieldText*>(doc.Field(7))->SetValue(u"Harbour");
         // Options count from 0, so 2 is "Cherry", the value the two imports give by its text.
         dynamic_cast<IFieldChoice*>(doc.Field(10))->SetOptionSelected(2, true);
         dynamic_cast<IFieldButton*>(doc.Field(11))->SetChecked(0, true);
       }},
      {"XFDF",
       [](CFormDoc& doc) {
         // "Yes" for the check box is the name of its state under /AP /N, not a caption.
         doc.Import(
             "<?xml version=\"1.0\"?><xfdf><fields><field name=\"name\"><value>Newname</value></field>"
             "<field name=\"city\"><value>Harbour</value></field><field name=\"pick\"><value>Cherry</value>"
             "</field><field name=\"agree\"><value>Yes</value></field></fields></xfdf>");
       }},
      {"FDF",
       [](CFormDoc& doc) {
         // The same four values as FDF. The data carry no cross-reference table, just a trailer
         // that names object 1 as the root.
         doc.Import(
             "%FDF-1.2\n1 0 obj\n<< /FDF << /Fields [<< /T (name) /V (Newname) >> << /T (city) /V "
             "(Harbour) >> << /T (pick) /V (Cherry) >> << /T (agree) /V /Yes >>] >> >>\nendobj\n" +
             std::string(300, ' ') + "\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each route starts from a freshly built file, so a value left by the route before cannot make
    // a case pass.
    CFormDoc doc;
    // Fetched before the change and read after it: the check at the end looks at the open
    // document, while the words come from the saved file.
    IDictionary* box = doc.Dictionary(11);
    c.change(doc);
    const std::string shown = doc.ShownText("changed.pdf");
    EXPECT_EQ(Count(shown, "Newname"), 1u) << shown;
    // Two, because both widgets of "city" must show the value; a count of 1 would mean that just
    // one of them was redrawn.
    EXPECT_EQ(Count(shown, "Harbour"), 2u) << shown;
    EXPECT_EQ(Count(shown, "Cherry"), 1u) << shown;
    // The old words must be gone, which fails if new text is merely added to the old drawing.
    for (const char* gone : {"Old", "Town", "Apple"}) EXPECT_EQ(Count(shown, gone), 0u) << gone;
    // The check box draws no text for pdftotext to find, so its state name is checked instead: /AS
    // selects which stream of /AP /N is shown.
    ASSERT_TRUE(box->GetName("AS"));
    EXPECT_EQ(box->GetName("AS")->GetValue(), "Yes");
  }
}

TEST(FieldValueAppearance, APlainOpenAndSaveDrawsNothing) {
  if (!HavePdftotext()) GTEST_SKIP() << "pdftotext is not installed";
  CFormDoc doc;
  // The widgets that draw text, in the order of the stream numbers below; 7 is missing because it
  // is a field without a drawing of its own.
  IDictionary* widgets[] = {doc.Dictionary(6), doc.Dictionary(8), doc.Dictionary(9), doc.Dictionary(10)};
  const std::string shown = doc.ShownText("plain.pdf");
  EXPECT_EQ(Count(shown, "Old"), 1u) << shown;
  EXPECT_EQ(Count(shown, "Town"), 2u) << shown;
  EXPECT_EQ(Count(shown, "Apple"), 1u) << shown;
  // The widgets keep the very streams they came with.
  const uint32_t streams[] = {12, 13, 13, 14};
  for (int i = 0; i < 4; ++i) {
    // Get hands back the reference itself, so its object number can be compared. A redrawn widget
    // could show the same words and still fail here, by pointing to another stream.
    IObject* normal = widgets[i]->GetDictionary("AP")->Get("N");
    // Has to stop the test when it fails, since the cast below relies on the type.
    ASSERT_EQ(normal->GetType(), ObjectIndirect);
    EXPECT_EQ(static_cast<IIndirect*>(normal)->GetRefObjNum(), streams[i]);
  }
}

// Hears of every change of the document and counts how often each widget took an appearance.
class CDrawingCount final : public CRefCounter<IUndoPDFTransaction> {
 public:
  void RecordStreamData(IStreamObject*, const ISmartPtr<IStream>&, const ISmartPtr<IStream>&) override {}
  void RecordArrayItem(IArray*, uint32_t, IObject*, IObject*) override {}
  void RecordDictEntry(IDictionary* dictionary, std::string_view key, IObject*, IObject* value) override {
    // Counts a new /AP entry on a dictionary, not its removal, which comes with a null value. A
    // change inside an existing /AP dictionary arrives under another key and is not counted.
    if (key == "AP" && value) ++drawn[dictionary];
  }
  // The recorder only listens: it opens no operation and keeps none.
  ISmartPtr<IUndoPDFOperation> BeginOperation() override { return nullptr; }
  void AddOperation(Viewer::IUndoOperation*) override {}
  void DropRecords() override {}

  std::map<IDictionary*, int> drawn;

 private:
  // Private, so the object cannot live on the stack and ends through its reference count; tests
  // make it with MakeRef.
  ~CDrawingCount() override = default;
};

TEST(FieldValueAppearance, EachChangeDrawsTheWidgetsOnce) {
  struct Case {
    const char* what;
    std::vector<uint32_t> widgets;  // the widgets the change draws, each once
    void (*change)(CFormDoc&);
  } cases[] = {
      {"a text value", {6}, [](CFormDoc& d) { dynamic_cast<IFieldText*>(d.Field(6))->SetValue(u"second"); }},
      {"a value of two widgets",
       {8, 9},
       [](CFormDoc& d) { dynamic_cast<IFieldText*>(d.Field(7))->SetValue(u"second"); }},
      {"a choice made by its text",
       {10},
       [](CFormDoc& d) { dynamic_cast<IFieldChoiceEx*>(d.Field(10))->SelectByText(u"Cherry"); }},
      {"a reset", {6}, [](CFormDoc& d) { d.Field(6)->ResetValue(); }},
      {"a check box value", {}, [](CFormDoc& d) { dynamic_cast<IFieldButtonEx*>(d.Field(11))->SetValue(u"Yes"); }},
      {"an XFDF import",
       {6, 8, 9, 10},
       [](CFormDoc& d) {
         d.Import("<?xml version=\"1.0\"?><xfdf><fields><field name=\"name\"><value>third</value></field>"
                  "<field name=\"city\"><value>Port</value></field><field name=\"pick\"><value>Banana</value>"
                  "</field></fields></xfdf>");
       }},
      {"an FDF import",
       {6, 10},
       [](CFormDoc& d) {
         // "city" is not among the imported fields, so its widgets 8 and 9 must stay undrawn.
         d.Import("%FDF-1.2\n1 0 obj\n<< /FDF << /Fields [<< /T (name) /V (fourth) >> << /T (pick) /V (Banana) >>] "
                  ">> >>\nendobj\n" +
                  std::string(300, ' ') + "\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CFormDoc doc;
    ISmartPtr<CDrawingCount> count = MakeRef<CDrawingCount>();
    // Attached after the document is built and loaded, so that only what the change itself does is
    // counted.
    doc.Dom().SetUndoManager(count.Get());
    c.change(doc);
    // Detached while count is still alive; count is declared after doc and so is destroyed before
    // it.
    doc.Dom().SetUndoManager(nullptr);
    std::map<IDictionary*, int> wanted;
    for (uint32_t widget : c.widgets) wanted[doc.Dictionary(widget)] = 1;
    // Comparing whole maps catches a widget that was missed, one drawn twice and one drawn without
    // need. For the check box the map must be empty: it changes state without taking a new /AP.
    EXPECT_EQ(count->drawn, wanted);
  }
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
