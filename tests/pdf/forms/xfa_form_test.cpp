// The XFA description of a form: dotted paths in the template and data, the field objects that
// bind them by kind, the form fields that mirror their changes into them, the packets written
// back at save only after a change, and hostile packets.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/os/locale.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/forms/fields/field_interfaces.h"
#include "engine/pdf/forms/fields/field_object.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/forms/xfa/xfa_document.h"
#include "engine/pdf/forms/xfa/xfa_field.h"
#include "engine/pdf/forms/xfa/xfa_node_paths.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/xhtml/rich_text.h"
#include "tests/common/make_pdf.h"
#include "tests/common/cpu_time.h"

namespace TQ {
namespace PDFXFA {
namespace {

// The stream is rewound after the write because the position would otherwise stand at the end and
// a reader would get nothing. An empty string skips the write and gives an empty stream.
ISmartPtr<IStream> BytesStream(const std::string& bytes) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  if (!bytes.empty()) stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream->Rewind();
  return ISmartPtr<IStream>(stream.Get());
}

// Takes the whole stream whatever its current position: the buffer is sized first, then the stream
// is rewound and read once. The position is left moved, so a caller that wants to read the stream
// again has to rewind it.
std::string ReadAll(IStream* stream) {
  std::string bytes(static_cast<size_t>(stream->GetSize()), '\0');
  stream->Rewind();
  if (!bytes.empty()) stream->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return bytes;
}

// Parses the XML directly, with no PDF around it, so the tests in this namespace work on the
// template and data trees alone.
ISmartPtr<CDocument> LoadXFA(const std::string& xml) {
  ISmartPtr<CDocument> document = CDocument::Create();
  ISmartPtr<IStream> stream = BytesStream(xml);
  document->LoadWhole(stream.Get());
  return document;
}

// Each UTF-16 unit is cut down to one char, so this is fit for ASCII expectations only. A null
// pointer becomes (none), which keeps a missing value apart from an empty one in a comparison.
std::string Narrow(const char16_t* text) {
  return text ? std::string(text, text + std::char_traits<char16_t>::length(text)) : "(none)";
}
std::string Narrow(const ISmartPtr<IStr>& text) { return text ? Narrow(text->GetText()) : "(none)"; }

// Template and data are pasted in as they are, so callers pass well-formed markup. Empty data
// still gives an xfa:data element, which FindField needs to have something to bind to.
std::string Xdp(const std::string& templ, const std::string& data) {
  return "<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\"><template>" + templ +
         "</template><xfa:datasets xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\"><xfa:data>" + data +
         "</xfa:data></xfa:datasets></xdp:xdp>";
}

// Gives the markup of one subtree, so a test can compare exactly which elements a call made, in
// which order, and with what text.
std::string Serialized(CDocument* document, XML::Node* node) {
  ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
  document->SaveNode(out.Get(), node, false);
  return ReadAll(out.Get());
}

// The template half only reads. The data half may create nodes, and its cases run one after
// another on the same tree.
TEST(XFANodePaths, TemplateAndDataStepsFindTheIndexedMatch) {
  ISmartPtr<CDocument> document = LoadXFA(
      "<r><template><subform name=\"a\"><field name=\"b\" n=\"0\"/><draw name=\"b\"/><field name=\"b\" "
      "n=\"1\"/>"
      "<field name=\"b\" n=\"2\"/></subform><subform name=\"other\"/></template>"
      "<xfa:datasets><xfa:data/></xfa:datasets></r>");
  XML::Node* templ = document->GetTemplateNode();
  // Every named child is a candidate, whatever its element: b[1] is the draw.
  EXPECT_EQ(Narrow(FindTemplateNode(templ, u"a.b[1]")->GetName()), "draw");
  // Indexes are zero-based and count the draw too: b[0] is n=0, b[1] the draw, b[2] n=1 and b[3]
  // n=2. The next line asks for b[4], one past these four, and gets null rather than the last
  // match.
  EXPECT_EQ(Narrow(FindTemplateNode(templ, u"a.b[3]")->GetAttribute(u"n")), "2");
  EXPECT_EQ(FindTemplateNode(templ, u"a.b[4]"), nullptr);
  EXPECT_EQ(FindTemplateNode(templ, u"a.c"), nullptr);
  // The class form matches by element name, whatever the name attribute says.
  EXPECT_EQ(Narrow(FindTemplateNode(templ, u"#subform[1]")->GetAttribute(u"name")), "other");
  // The index does not change what is found.
  CNodeIndex index;
  // The same index object is handed to the data lookups below as well, so it has to keep giving
  // right answers across two trees and while nodes are being added.
  EXPECT_EQ(FindTemplateNode(templ, u"a.b[3]", &index), FindTemplateNode(templ, u"a.b[3]"));

  // One lookup with creation allowed. The count is of direct children of xfa:data, taken as a
  // difference, so it does not depend on what the earlier cases left there.
  struct Case {
    const char16_t* path;
    size_t created;  // elements added below xfa:data by the first lookup
    bool found;
  };
  // The order matters, since each case builds on the tree left by those before it. x[2] makes x[0]
  // to x[2], three elements; the repeat makes none; x[4] then needs only x[3] and x[4]. A step may
  // make at most 4096 elements, so y[4095] passes and z[4096] is refused before a single z exists.
  // The longer index of w has more digits than a 64-bit integer can hold and must be refused, not
  // wrapped round to a small number.
  const Case cases[] = {
      {u"x[2]", 3, true},           {u"x[2]", 0, true},      // found again: nothing more
      {u"x[4]", 2, true},                                    // two more to reach index 4
      {u"y[4095]", 4096, true},     {u"z[4096]", 0, false},  // beyond one step's limit
      {u"w[2000000000]", 0, false}, {u"w[99999999999999999999999]", 0, false},
      {u"v[-1]", 0, false},         {u"#v", 0, false},
      {u"bad name", 0, false},
  };
  XML::Node* data = document->GetDatasetsNode()->GetFirstChild();
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.path));
    // Taken before the lookup, because the refused paths must also be shown to leave no half-built
    // run of siblings behind.
    const uint32_t before = data->GetChildCount();
    XML::Node* found = FindDataNode(document->GetDatasetsNode(), c.path, true, &index);
    EXPECT_EQ(found != nullptr, c.found);
    EXPECT_EQ(data->GetChildCount() - before, c.created);
  }
  // The x elements were made first, so x[2] is also the third child of xfa:data. Without the
  // create flag a missing name such as q gives null and adds nothing.
  EXPECT_EQ(FindDataNode(document->GetDatasetsNode(), u"x[2]", false), data->GetChild(2));
  EXPECT_EQ(FindDataNode(document->GetDatasetsNode(), u"q", false), nullptr);
  // Whether a node can be made is answered without making anything.
  const uint32_t count = data->GetChildCount();
  // x[2] exists already, so nothing would have to be made for it.
  EXPECT_TRUE(CanMakeDataNode(document->GetDatasetsNode(), u"x[2]"));
  // The limit holds for each step by itself: r[4095] is the highest index allowed, and the further
  // step s below it does not count against it.
  EXPECT_TRUE(CanMakeDataNode(document->GetDatasetsNode(), u"q.r[4095].s"));
  EXPECT_FALSE(CanMakeDataNode(document->GetDatasetsNode(), u"q.r[4096]"));
  // The first step, x[6], could be made, but the second could not. The whole path is refused, and
  // the count below shows that x[5] and x[6] were not made on the way.
  EXPECT_FALSE(CanMakeDataNode(document->GetDatasetsNode(), u"x[6].r[2000000000]"));
  EXPECT_EQ(data->GetChildCount(), count);
}

// Follows one document from binding through the first write, checking the serialized data after
// each stage so that an element made too early would show.
TEST(XFADocument, FieldsBindByTheirUiKind) {
  ISmartPtr<CDocument> document = LoadXFA(
      Xdp("<subform name=\"a\"><field name=\"b\"><ui><numericEdit/></ui><value><decimal>7.5</decimal></value>"
          "</field><field name=\"none\"><ui><mystery/></ui></field><field name=\"noUi\"/>"
          "<field name=\"t\" locale=\"de_DE\"><ui><!-- c --><textEdit/></ui>"
          "<format><picture>text{999}</picture></format></field></subform>",
          ""));
  ISmartPtr<IField> b = document->FindField(u"a.b");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GetFieldKind(), KindNumeric);
  // Binding makes nothing; the value is the template's default until a value is written, which
  // makes a and b.
  XML::Node* data = document->GetDatasetsNode()->GetFirstChild();
  // FindField has already run for a.b, whose data path does not exist. The empty element proves
  // that looking a field up does not create its path.
  EXPECT_EQ(Serialized(document.Get(), data), "<xfa:data/>");
  EXPECT_EQ(Narrow(b->GetValue()), "7.5");
  EXPECT_FALSE(document->HasChanges());
  // The write creates the missing path from the top, first a and then b, and marks the document as
  // changed. Reading the default of 7.5 above did not.
  b->SetValue(u"8");
  EXPECT_TRUE(document->HasChanges());
  EXPECT_EQ(Serialized(document.Get(), data), "<xfa:data><a><b>8</b></a></xfa:data>");

  // Fields without a known ui give no binding, and no data is made for them.
  EXPECT_EQ(document->FindField(u"a.none"), nullptr);
  EXPECT_EQ(document->FindField(u"a.noUi"), nullptr);
  EXPECT_EQ(document->FindField(u"a.missing"), nullptr);
  // The three failed lookups must leave the tree exactly as the write to b left it, with no empty
  // elements named none, noUi or missing.
  EXPECT_EQ(Serialized(document.Get(), data), "<xfa:data><a><b>8</b></a></xfa:data>");

  // The ui of this field starts with an XML comment, so the kind has to come from the first
  // element in it and not from the first node.
  ISmartPtr<IField> t = document->FindField(u"a.t");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetFieldKind(), KindText);
  EXPECT_EQ(Narrow(t->GetLocaleName()), "de_DE");
  // The string is filled beforehand to show that GetEditPicture leaves its argument alone when the
  // field has no edit picture. The field's format picture must not be given in its place.
  WString picture = u"kept";
  t->GetEditPicture(picture);
  EXPECT_EQ(Narrow(picture.c_str()), "kept");
  t->GetFormatPicture(picture);
  EXPECT_EQ(Narrow(picture.c_str()), "text{999}");

  // Without datasets nothing binds, and nothing is made.
  ISmartPtr<CDocument> bare =
      LoadXFA("<r><template><field name=\"f\"><ui><textEdit/></ui></field></template></r>");
  EXPECT_EQ(bare->FindField(u"f"), nullptr);
  // Without a localeSet the platform's locale answers, and the document keeps it.
  ISmartPtr<OS::ILocale> locale = bare->GetLocale();
  ASSERT_NE(locale, nullptr);
  // The same object must come back on the second call, and the root still has just its template
  // child, so asking for the locale does not add a localeSet to the tree.
  EXPECT_EQ(bare->GetLocale().Get(), locale.Get());
  EXPECT_EQ(bare->GetRoot()->GetChildCount(), 1u);
}

// One document holds a field for each kind, and the parts below share it. Changes made to one
// field are still there when a later part runs, which is why the caption checks at the end clear
// the change mark first.
TEST(XFAFieldKinds, ButtonsGroupsAndTextLikeSettings) {
  ISmartPtr<CDocument> document = LoadXFA(Xdp(
      "<field name=\"c\"><ui><checkButton shape=\"round\" mark=\"cross\"/></ui><items><integer>1</integer>"
      "<integer>0</integer></items></field>"
      "<field "
      "name=\"one\"><ui><checkButton/></ui><items><text>on</text></items><value><text>on</text></value></"
      "field>"
      "<exclGroup name=\"g\"><field name=\"m\"><ui><checkButton/></ui><items><text>a</text></items></field>"
      "<field name=\"m\"><ui><checkButton/></ui><items><text>b</text></items></field>"
      "<field name=\"m\"><ui><checkButton/></ui><items><text>c</text></items></field></exclGroup>"
      "<field name=\"t\"><ui><textEdit multiLine=\"1\" hScrollPolicy=\"off\"><comb "
      "numberOfCells=\"5\"/></textEdit>"
      "</ui></field>"
      "<field name=\"n\"><ui><numericEdit hScrollPolicy=\"off\"/></ui></field>"
      "<field name=\"p\"><ui><passwordEdit/></ui></field>"
      "<field name=\"b\"><ui><button "
      "highlight=\"push\"/></ui><caption><value><text>Go</text></value></caption>"
      "<items><text name=\"down\">Going</text></items></field>"
      "<field name=\"rich\"><ui><button/></ui><caption><value><exData contentType=\"text/html\">"
      "<body xmlns=\"http://www.w3.org/1999/xhtml\"><p>Rich "
      "<b>go</b></p></body></exData></value></caption></field>"
      "<field name=\"richText\"><ui><textEdit allowRichText=\"1\"/></ui><value><exData "
      "contentType=\"text/html\">"
      "<body xmlns=\"http://www.w3.org/1999/xhtml\"><p>Long text</p></body></exData></value></field>",
      "<c>1</c>"));
  // The smart pointer that FindField returns is a temporary that lives until the end of the
  // statement. The new smart pointer is therefore made while the field object still exists;
  // keeping the raw result of the cast would not hold it.
  auto check =
      ISmartPtr<IFieldCheckButton>(dynamic_cast<IFieldCheckButton*>(document->FindField(u"c").Get()));
  ASSERT_NE(check, nullptr);
  EXPECT_TRUE(check->IsRound());
  EXPECT_EQ(check->GetMark(), 3);
  // The first item, 1, is the on value and the second, 0, the off value. The data says 1, so the
  // box is checked, and unchecking writes 0 instead of removing the value.
  EXPECT_TRUE(check->IsChecked());
  check->SetChecked(false);
  EXPECT_EQ(Narrow(check->GetValue()), "0");
  // With only an on value, turning off leaves no value, and the default no longer checks it.
  auto one =
      ISmartPtr<IFieldCheckButton>(dynamic_cast<IFieldCheckButton*>(document->FindField(u"one").Get()));
  // There is no data for this field, so it is checked through its default, which equals its on
  // item.
  ASSERT_TRUE(one && one->IsChecked());
  one->SetChecked(false);
  EXPECT_EQ(one->GetValue(), nullptr);
  EXPECT_FALSE(one->IsChecked());

  auto group = ISmartPtr<IFieldRadioButtonGroup>(
      dynamic_cast<IFieldRadioButtonGroup*>(document->FindField(u"g").Get()));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->GetFieldKind(), KindRadioButtonGroup);
  ASSERT_EQ(group->GetCount(), 3u);
  // The three members share the name m, so only their position tells them apart. Checking member 1
  // stores its on value, b, as the value of the group, and this alone decides which member counts
  // as checked.
  group->SetChecked(1, true);
  EXPECT_EQ(Narrow(group->GetValue()), "b");
  EXPECT_FALSE(group->IsChecked(0));
  EXPECT_TRUE(group->IsChecked(1));
  EXPECT_FALSE(group->IsChecked(2));
  group->SetChecked(0, false);  // not checked: nothing changes
  EXPECT_EQ(Narrow(group->GetValue()), "b");
  // Unchecking the member that is checked clears the group's value, so no member is checked
  // afterwards. The call above, on a member that was not checked, must not clear it.
  group->SetChecked(1, false);
  EXPECT_EQ(group->GetValue(), nullptr);
  // Valid positions are 0 to 2. An index equal to the count throws instead of answering false.
  EXPECT_THROW(group->IsChecked(3), CException);

  auto text = ISmartPtr<IFieldText>(dynamic_cast<IFieldText*>(document->FindField(u"t").Get()));
  ASSERT_NE(text, nullptr);
  // Multiline is never comb, whatever its comb child says.
  EXPECT_FALSE(text->IsComb());
  EXPECT_EQ(text->GetCombCells(), 0);
  // A comb that is there stays; a multiline field takes no new one.
  text->SetComb(true);
  // This removes the comb child that the template came with. The next SetComb(true) would have to
  // make a new one, which is refused while the field is multiline.
  text->SetComb(false);
  EXPECT_THROW(text->SetComb(true), CException);
  // Multiline has to be switched off before the comb is made, and the comb has to be there before
  // its cell count is set.
  text->SetMultiLine(false);
  text->SetComb(true);
  text->SetCombCells(5);
  EXPECT_TRUE(text->IsComb());
  EXPECT_EQ(text->GetCombCells(), 5);

  auto number = ISmartPtr<IFieldNumeric>(dynamic_cast<IFieldNumeric*>(document->FindField(u"n").Get()));
  ASSERT_NE(number, nullptr);
  number->SetNumber(2.5);
  // Numbers are written in fixed notation with six decimals, never with an exponent, at the sizes
  // tried here.
  EXPECT_EQ(Narrow(number->GetValue()), "2.500000");
  EXPECT_DOUBLE_EQ(number->GetNumber(), 2.5);
  number->SetNumber(1e300);
  // 1e300 has 301 digits before the point, and the point with six decimals adds 7, which makes 308
  // characters. A short fixed buffer for the text would not hold it.
  EXPECT_EQ(Narrow(number->GetValue()).size(), 301u + 7u);
  // NaN and infinity have no decimal text to store. They are refused before anything is written,
  // so the field still reads 1e300.
  for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
    EXPECT_THROW(number->SetNumber(bad), CException);
    EXPECT_DOUBLE_EQ(number->GetNumber(), 1e300);
  }
  number->SetComb(true);
  number->SetCombCells(4);
  EXPECT_EQ(number->GetCombCells(), 4);

  auto password = ISmartPtr<IFieldPassword>(dynamic_cast<IFieldPassword*>(document->FindField(u"p").Get()));
  ASSERT_NE(password, nullptr);
  // The template names no password character, so this is the default.
  EXPECT_EQ(password->GetPasswordChar(), u'*');

  auto button = ISmartPtr<IFieldButton>(dynamic_cast<IFieldButton*>(document->FindField(u"b").Get()));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->GetHighlight(), 3);
  // Caption 1 comes from the item named down and caption 0 from the caption element. A state with
  // no text of its own, such as 2 here, gives null and does not fall back to caption 0.
  EXPECT_EQ(Narrow(button->GetCaptionText(1)), "Going");
  EXPECT_EQ(Narrow(button->GetCaptionText(0)), "Go");
  EXPECT_EQ(button->GetCaptionText(2), nullptr);

  // Rich captions and values are read as rich text; a rich text field has no plain value.
  auto rich = ISmartPtr<IFieldButton>(dynamic_cast<IFieldButton*>(document->FindField(u"rich").Get()));
  ASSERT_NE(rich, nullptr);
  ISmartPtr<XHTML::IRichText> caption = rich->GetRichCaption(0);
  ASSERT_NE(caption, nullptr);
  // The text of the paragraph and of the bold run inside it is joined, with the markup dropped.
  EXPECT_EQ(Narrow(caption->GetText()), "Rich go");
  EXPECT_EQ(rich->GetRichCaption(1), nullptr);
  auto richText = ISmartPtr<IFieldText>(dynamic_cast<IFieldText*>(document->FindField(u"richText").Get()));
  ASSERT_NE(richText, nullptr);
  EXPECT_EQ(Narrow(richText->GetRichValue()->GetText()), "Long text");
  // The two ways of reading exclude each other: a rich text field refuses the plain getter, and a
  // plain field refuses the rich one.
  EXPECT_THROW(richText->GetValue(), CException);
  EXPECT_THROW(text->GetRichValue(), CException);

  // Captions are made where missing; the caption already there writes nothing.
  document->ClearChanges();
  button->SetCaption(u"Go");
  EXPECT_FALSE(document->HasChanges());
  // This field has no caption element, so setting the text has to build one, and that counts as a
  // change to the document.
  password->SetCaption(u"Secret");
  EXPECT_EQ(Narrow(password->GetCaption()), "Secret");
  EXPECT_TRUE(document->HasChanges());
}

// Covers three list shapes: one list that serves for both display and save, a pair of lists, and a
// list that also takes typed text. In the item calls the last argument picks the side, true for
// the save text and false for the display text.
TEST(XFAFieldKinds, ChoiceListsKeepDisplayAndSaveLists) {
  ISmartPtr<CDocument> document = LoadXFA(
      Xdp("<field name=\"shared\"><ui><choiceList/></ui><items "
          "save=\"1\"><text>x</text><text>y</text><text>z</text>"
          "</items></field>"
          "<field name=\"pair\"><ui><choiceList "
          "open=\"multiSelect\"/></ui><items><text>Red</text><text>Blue</text>"
          "</items><items save=\"1\" presence=\"hidden\"><text>r</text><text>b</text></items></field>"
          "<field name=\"combo\"><ui><choiceList textEntry=\"1\"/></ui><items><text>A</text></items></field>",
          "<shared>y</shared>"));
  auto shared = ISmartPtr<IFieldChoice>(dynamic_cast<IFieldChoice*>(document->FindField(u"shared").Get()));
  ASSERT_NE(shared, nullptr);
  EXPECT_TRUE(shared->IsCombo());
  // The data holds y, which is the second item of the shared list, so the index is 1.
  EXPECT_EQ(shared->GetSelectedIndex(), 1);
  EXPECT_TRUE(shared->IsItemSelected(1));
  // Writing a save text of a shared list makes a hidden list of indexes beside it.
  shared->SetItemText(1, u"Y", true);
  EXPECT_EQ(
      Serialized(document.Get(), document->GetTemplateNode()->GetFirstChild()),
      "<field name=\"shared\"><ui><choiceList/></ui><items><text>x</text><text>y</text><text>z</text></items>"
      "<items save=\"1\" presence=\"hidden\"><text>0</text><text>Y</text><text>2</text></items></field>");
  // There are three items, so index 3 is one past the end. The next line shows that an empty
  // display text is refused as well.
  EXPECT_THROW(shared->GetItemText(3, false), CException);
  EXPECT_THROW(shared->SetItemText(0, u"", false), CException);

  auto pair = ISmartPtr<IFieldChoice>(dynamic_cast<IFieldChoice*>(document->FindField(u"pair").Get()));
  ASSERT_NE(pair, nullptr);
  EXPECT_FALSE(pair->IsCombo());
  // An item added with one text goes into both lists. If only one of them grew, the display and
  // save texts of later items would no longer line up.
  pair->AddItem(u"Green");
  EXPECT_EQ(pair->GetItemCount(), 3u);
  EXPECT_EQ(Narrow(pair->GetItemText(2, false)), "Green");
  EXPECT_EQ(Narrow(pair->GetItemText(2, true)), "Green");
  pair->SetItemSelected(0, true);
  // Selecting the same item twice must store its value once. The data gets the save texts r and b,
  // each in a value element of its own, and not the display texts Red and Blue.
  pair->SetItemSelected(1, true);
  pair->SetItemSelected(1, true);
  EXPECT_EQ(Serialized(document.Get(), document->GetDatasetsNode()->GetFirstChild()->GetChild(1)),
            "<pair><value>r</value><value>b</value></pair>");
  EXPECT_EQ(pair->GetSelectedIndex(), 0);
  // With r removed, b is the only value left, so the first selected index moves from 0 to 1.
  pair->SetItemSelected(0, false);
  EXPECT_EQ(pair->GetSelectedIndex(), 1);
  // Removal takes the item out of both lists, so the save text at position 0 is now b, which
  // belonged to Blue.
  pair->RemoveItem(0);
  EXPECT_EQ(Narrow(pair->GetItemText(0, true)), "b");
  // A multiple selection is kept as separate value elements, so setting one plain value is
  // refused.
  EXPECT_THROW(pair->SetValue(u"x"), CException);

  auto combo = ISmartPtr<IFieldChoice>(dynamic_cast<IFieldChoice*>(document->FindField(u"combo").Get()));
  ASSERT_NE(combo, nullptr);
  // A combo with text entry stores text that matches no item, and the selected index is then -1.
  combo->SetValue(u"typed");
  EXPECT_EQ(Narrow(combo->GetValue()), "typed");
  EXPECT_EQ(combo->GetSelectedIndex(), -1);
  combo->SetItemSelected(0, true);
  EXPECT_EQ(combo->GetValue(), nullptr);
}

}  // namespace
}  // namespace PDFXFA

namespace PDF {
namespace {

using PDFXFA::BytesStream;
using PDFXFA::Narrow;
using PDFXFA::ReadAll;

// Length counts the data alone. The line feed before endstream is not part of it.
std::string StreamObject(const std::string& data) {
  return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// The line feeds and indentation matter, since the text written at save is compared with this
// string. The items S and M are also the names of the widgets' appearance states in XFAForm, which
// ties each radio widget to its group member.
const char kTemplate[] =
    "<template xmlns=\"http://www.xfa.org/schema/xfa-template/3.3/\">\n"
    "  <subform name=\"form1\">\n"
    "    <field name=\"name\"><ui><textEdit/></ui></field>\n"
    "    <field "
    "name=\"agree\"><ui><checkButton/></ui><items><integer>1</integer><integer>0</integer></items></field>\n"
    "    <exclGroup name=\"size\">"
    "<field name=\"s\"><ui><checkButton shape=\"round\"/></ui><items><text>S</text></items></field>"
    "<field name=\"m\"><ui><checkButton "
    "shape=\"round\"/></ui><items><text>M</text></items></field></exclGroup>\n"
    "    <field "
    "name=\"pick\"><ui><choiceList/></ui><items><text>Apple</text><text>Pear</text></items></field>\n"
    "  </subform>\n"
    "</template>";

// The name is inserted without escaping, so a caller can pass an entity reference as well as plain
// text. The other values are set: agree is on, size is its second member and pick its second item.
std::string Datasets(const std::string& name) {
  return "<xfa:datasets xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\">\n  <xfa:data>\n"
         "    <form1><name>" +
         name +
         "</name><agree>1</agree><size>M</size><pick>Pear</pick></form1>\n"
         "  </xfa:data>\n</xfa:datasets>";
}

// A form whose fields name, agree, size (a radio group of two widgets) and pick are described by
// the XFA packets `packets` (array elements, each a name and a packet text).
std::string XFAForm(const std::vector<std::pair<std::string, std::string>>& packets,
                    const std::string& nameField = "name") {
  // The object at position i gets the number i + 1, and the references in these strings rely on
  // that. The twelve fixed objects come first, so packets start at object 13. Adding an object
  // here shifts those numbers, which the incremental save test looks for.
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [6 0 R 7 0 R 9 0 R 10 0 R 11 0 R] >>",
      "",  // the AcroForm, below
      "<< /T (form1) /Kids [6 0 R 7 0 R 8 0 R 11 0 R] >>",
      "<< /Type /Annot /Subtype /Widget /Parent 5 0 R /FT /Tx /T (" + nameField +
          ") /V (old) /Rect [10 10 100 30] >>",
      "<< /Type /Annot /Subtype /Widget /Parent 5 0 R /FT /Btn /T (agree) /V /Off /AS /Off /Rect [10 40 30 "
      "60] "
      "/AP << /N << /1 12 0 R /Off 12 0 R >> >> >>",
      "<< /Parent 5 0 R /FT /Btn /Ff 49152 /T (size) /Kids [9 0 R 10 0 R] >>",
      "<< /Type /Annot /Subtype /Widget /Parent 8 0 R /Rect [10 70 30 90] /AS /Off "
      "/AP << /N << /S 12 0 R /Off 12 0 R >> >> >>",
      "<< /Type /Annot /Subtype /Widget /Parent 8 0 R /Rect [40 70 60 90] /AS /Off "
      "/AP << /N << /M 12 0 R /Off 12 0 R >> >> >>",
      "<< /Type /Annot /Subtype /Widget /Parent 5 0 R /FT /Ch /Ff 131072 /T (pick) /Opt [(Apple) (Pear)] "
      "/Rect [10 100 100 120] >>",
      "<< /Type /XObject /Subtype /Form /BBox [0 0 20 20] /Length 0 >>\nstream\n\nendstream",
  };
  std::string xfa = "[";
  for (const auto& [name, text] : packets) {
    // The number is worked out before the stream is appended, so it is the number the stream is
    // about to get.
    xfa += " (" + name + ") " + std::to_string(objects.size() + 1) + " 0 R";
    objects.push_back(StreamObject(text));
  }
  xfa += " ]";
  // The AcroForm can be filled in only now, when the packet numbers are known. Its place was
  // reserved above so that it stays object 4.
  objects[3] = "<< /Fields [5 0 R] /DA (/Helv 0 Tf 0 g) /XFA " + xfa + " >>";
  return Testing::MakePdf(objects);
}

// No packet but the template and the datasets is an XML document by itself: the preamble opens the
// root element and the postamble closes it, so the four make sense only when joined in order.
// Packet 1 is the template and packet 2 the datasets, the indexes used below.
std::vector<std::pair<std::string, std::string>> Packets(const std::string& datasets) {
  return {{"preamble", "<?xml version=\"1.0\"?>\n<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\">\n"},
          {"template", kTemplate},
          {"datasets", datasets},
          {"postamble", "\n</xdp:xdp>\n"}};
}

std::unique_ptr<CDom> Open(const std::string& bytes) {
  ISmartPtr<IStream> input = BytesStream(bytes);
  auto dom = std::make_unique<CDom>();
  dom->Load(input);
  return dom;
}

std::string Saved(CDom* dom) {
  ISmartPtr<IStream> output(CMemoryStream::Create().Get());
  dom->Save(output, false);
  return ReadAll(output.Get());
}

// The form comes from the dom's document properties and is returned as a plain pointer, so callers
// keep the dom alive for as long as they use it. The fields are loaded here, before a lookup by
// name is made.
CFormFields* FormOf(CDom* dom) {
  CFormFields* form = dom->GetDocProps()->GetFormFields();
  form->Load(false);
  return form;
}

// Expects the full dotted name, such as form1.name, of a field that exists. The result of the
// search goes on to GetField without a check.
ISmartPtr<IFormField> Field(CFormFields* form, const char16_t* name) {
  return form->GetField(static_cast<uint32_t>(form->FindFieldIndex(name)));
}

// Gives the bytes of one packet as stored, counted by packet and not by array entry: index 2 is
// the third pair of name and stream.
std::string Packet(CFormFields* form, uint32_t index) {
  ISmartPtr<IStream> out(CMemoryStream::Create().Get());
  form->GetXFAPacket(index, out.Get());
  return ReadAll(out.Get());
}

// The packet with line feeds the writer wrote as character references written as they read.
std::string PacketText(CFormFields* form, uint32_t index) {
  // The reference is eight characters long and the line feed that replaces it cannot form a new
  // one, so the loop ends.
  std::string text = Packet(form, index);
  for (size_t at; (at = text.find("&#x000A;")) != std::string::npos;) text.replace(at, 8, "\n");
  return text;
}

std::vector<std::string> PacketNames(CFormFields* form) {
  std::vector<std::string> names;
  // The XFA array alternates names and streams, so the names are at the even positions. If there
  // is no array, the list comes back empty.
  IArray* xfa = form->GetDictionary()->GetArray("XFA");
  for (uint32_t i = 0; xfa && i < xfa->GetCount(); i += 2)
    names.push_back(xfa->GetStringAt(i)->GetValue().c_str());
  return names;
}

// Takes one form through its whole life: reading, saving unchanged, writing, saving and opening
// again, replacing a packet, and switching XFA off. Each stage starts from the state the last one
// left, so the order cannot be changed freely.
TEST(XFAForm, BoundFieldsReadAndMirrorTheirXFAValues) {
  std::unique_ptr<CDom> dom = Open(XFAForm(Packets(Datasets("Ann"))));
  CFormFields* form = FormOf(dom.get());
  EXPECT_EQ(form->GetXFADocument(), nullptr);  // XFA use off
  form->SetXFAMode(1);
  ASSERT_NE(form->GetXFADocument(), nullptr);

  auto name = ISmartPtr<IFieldText>(dynamic_cast<IFieldText*>(Field(form, u"form1.name").Get()));
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(Narrow(name->GetValue()), "Ann");  // the data's, not V's
  auto agree = ISmartPtr<IFieldButtonEx>(dynamic_cast<IFieldButtonEx*>(Field(form, u"form1.agree").Get()));
  ASSERT_NE(agree, nullptr);
  EXPECT_EQ(agree->GetButtonKind(), 3);
  EXPECT_TRUE(agree->IsChecked(0));
  // A check button has a single widget here, so index 1 is out of range.
  EXPECT_THROW(agree->IsChecked(1), CException);
  auto size = ISmartPtr<IFieldButtonEx>(dynamic_cast<IFieldButtonEx*>(Field(form, u"form1.size").Get()));
  ASSERT_NE(size, nullptr);
  EXPECT_EQ(size->GetButtonKind(), 2);
  EXPECT_TRUE(size->IsRadiosInUnison());
  EXPECT_THROW(size->SetRadiosInUnison(false), CException);
  EXPECT_EQ(size->GetWidgetCount(), 2u);
  // The data holds M, the item of the second member, so the second widget is the checked one
  // although both widgets have the appearance state Off.
  EXPECT_FALSE(size->IsChecked(0));
  EXPECT_TRUE(size->IsChecked(1));
  auto pick = ISmartPtr<IFieldChoiceEx>(dynamic_cast<IFieldChoiceEx*>(Field(form, u"form1.pick").Get()));
  ASSERT_NE(pick, nullptr);
  EXPECT_EQ(pick->GetSelectedIndex(), 1);

  // Binding and reading wrote nothing: an incremental save appends no packet and keeps the
  // XFA array as it was, and a full save leaves the packets as they were.
  const std::string source = XFAForm(Packets(Datasets("Ann")));
  // The incremental output begins with the original bytes. Building the same form again gives
  // their length, and what follows it is the appended revision.
  ISmartPtr<IStream> appended(CMemoryStream::Create().Get());
  dom->SaveIncremental(appended);
  const std::string revision = ReadAll(appended.Get()).substr(source.size());
  // Objects 13 to 16 are the packets; widgets without appearances get theirs drawn.
  for (const char* packet : {"\n13 0 obj", "\n14 0 obj", "\n15 0 obj", "\n16 0 obj"})
    EXPECT_EQ(revision.find(packet), std::string::npos) << packet;
  EXPECT_NE(revision.find("/XFA[(preamble) 13 0 R(template) 14 0 R(datasets) 15 0 R(postamble) 16 0 R]"),
            std::string::npos);
  // Read before the full save, so that the comparison afterwards is with the original bytes.
  const std::string before = Packet(form, 2);
  Saved(dom.get());
  EXPECT_EQ(PacketNames(form), (std::vector<std::string>{"preamble", "template", "datasets", "postamble"}));
  EXPECT_EQ(Packet(form, 2), before);

  name->SetValue(u"Bob");
  // Unchecking writes the second item, 0. Checking the first radio widget stores S, and selecting
  // option 0 stores Apple, which are the values expected in the packet below.
  agree->SetChecked(0, false);
  size->SetChecked(0, true);
  pick->SetOptionSelected(0, true);
  EXPECT_EQ(Narrow(name->GetValue()), "Bob");
  const std::string saved = Saved(dom.get());

  // The packets are written anew, named after their elements, with the new values and the rest as
  // it was, whitespace included.
  EXPECT_EQ(PacketNames(form),
            (std::vector<std::string>{"preamble", "template", "xfa:datasets", "postamble"}));
  EXPECT_EQ(PacketText(form, 1), kTemplate);
  EXPECT_EQ(PacketText(form, 2),
            "<xfa:datasets xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\">\n  <xfa:data>\n"
            "    <form1><name>Bob</name><agree>0</agree><size>S</size><pick>Apple</pick></form1>\n"
            "  </xfa:data>\n</xfa:datasets>");
  // The saved bytes are opened afresh, so these checks see what was written and not what the first
  // dom still holds in memory. XFA is off at first, so the name is read from V, which shows that
  // SetValue updated both sides.
  std::unique_ptr<CDom> again = Open(saved);
  CFormFields* reread = FormOf(again.get());
  auto v = Field(reread, u"form1.name");
  EXPECT_EQ(Narrow(dynamic_cast<IFieldText*>(v.Get())->GetValue()), "Bob");  // V shows it too
  reread->SetXFAMode(1);
  EXPECT_FALSE(dynamic_cast<IFieldButtonEx*>(Field(reread, u"form1.agree").Get())->IsChecked(0));
  EXPECT_TRUE(dynamic_cast<IFieldButtonEx*>(Field(reread, u"form1.size").Get())->IsChecked(0));

  // Choice settings and options go to both sides; a bound check button's kind is its shape.
  pick->SetEditable(true);
  EXPECT_TRUE(pick->IsEditable());
  // The field was built with Ff 131072, which is 0x20000. Making it editable adds 0x40000, giving
  // 0x60000 and keeping the flag that was there.
  EXPECT_EQ(dynamic_cast<CFieldBase*>(pick.Get())->GetFieldDictionary()->GetNumeric("Ff")->GetInt(), 0x60000);
  EXPECT_EQ(pick->AddOption(u"Fig"), 2u);
  EXPECT_EQ(pick->GetOptionCount(), 3u);
  EXPECT_EQ(Narrow(pick->GetOptionText(2, false)), "Fig");
  // Kiwi is not among the options, so it is kept as typed text and no option counts as selected.
  pick->SetEditText(u"Kiwi");
  EXPECT_EQ(Narrow(pick->GetEditText()), "Kiwi");
  EXPECT_EQ(pick->GetSelectedIndex(), -1);
  pick->RemoveOption(2);
  EXPECT_EQ(pick->GetOptionCount(), 2u);
  // The Opt array in the field dictionary must shrink along with the XFA items, or the two sides
  // would list different options.
  EXPECT_EQ(dynamic_cast<CFieldBase*>(pick.Get())->GetFieldDictionary()->GetArray("Opt")->GetCount(), 2u);
  agree->SetButtonKind(2);
  EXPECT_EQ(agree->GetButtonKind(), 2);
  EXPECT_THROW(agree->SetButtonKind(1), CException);

  // A packet written in place drops the document read from the old ones: the new packet is not
  // written over at save, and the fields bind again to what it says.
  form->SetXFAPacket(2, BytesStream(Datasets("Eve")).Get());
  // The field object was fetched long before the packet was replaced, and it still reads the new
  // data, so it must not hold on to a binding into the dropped document.
  EXPECT_EQ(Narrow(name->GetValue()), "Eve");
  Saved(dom.get());
  EXPECT_EQ(Packet(form, 2), Datasets("Eve"));

  // Switching XFA use off lets the bindings go: the field reads its own V again.
  form->SetXFAMode(0);
  EXPECT_EQ(form->GetXFADocument(), nullptr);
  // V still holds Bob, the last value set through the field. Eve came in through the packet and
  // was only read, so it never reached V.
  EXPECT_EQ(Narrow(name->GetValue()), "Bob");
  EXPECT_EQ(dynamic_cast<CFieldBase*>(name.Get())->GetXFAField(), nullptr);
}

// A form1 whose merged text widgets (T and entries each) are described by one XFA stream.
std::string TextForm(const std::vector<std::string>& widgets, const std::string& xdp) {
  // The page, the AcroForm and form1 hold references to objects that do not exist yet, so their
  // places are kept empty and filled after the loop. Widgets start at object 6.
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "",
      "",
      "",
  };
  std::string kids, annots;
  for (const std::string& widget : widgets) {
    const std::string ref = std::to_string(objects.size() + 1) + " 0 R ";
    kids += ref;
    annots += ref;
    objects.push_back("<< /Type /Annot /Subtype /Widget /Parent 5 0 R /FT /Tx /DA (/Helv 10 Tf 0 g) " +
                      widget + " >>");
  }
  objects[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [" + annots + "] >>";
  // The XDP stream is appended last, so its number is one more than the count at this point: with
  // five widgets it is object 11. Here XFA is a single stream and not an array of packets.
  objects[3] =
      "<< /Fields [5 0 R] /DA (/Helv 0 Tf 0 g) /XFA " + std::to_string(objects.size() + 1) + " 0 R >>";
  objects[4] = "<< /T (form1) /Kids [" + kids + "] >>";
  objects.push_back(StreamObject(xdp));
  return Testing::MakePdf(objects);
}

// Checks three views of a value against each other: the text the field shows, the V entry in its
// dictionary, and the raw value in the data.
TEST(XFAForm, PictureFieldsShowTheirTextAndKeepTheRawValue) {
  const std::string xdp = PDFXFA::Xdp(
      "<subform name=\"form1\">"
      "<field name=\"num\"><ui><numericEdit/></ui><format><picture>num{z,zz9.99}</picture></format></field>"
      "<field name=\"code\"><ui><textEdit/></ui><format><picture>text{999-99}</picture></format></field>"
      "<field "
      "name=\"when\"><ui><dateTimeEdit/></ui><format><picture>date{DD.MM.YYYY}</picture></format></field>"
      "<field name=\"pin\"><ui><textEdit multiLine=\"1\" hScrollPolicy=\"off\"><comb numberOfCells=\"4\"/>"
      "</textEdit></ui></field>"
      "<field name=\"plain\"><ui><numericEdit/></ui></field></subform>",
      "<form1><num>1234.5</num><code>12345</code><when>2024-02-29</when></form1>");
  // The form's own locale, so that the symbols do not depend on the machine's.
  const std::string withLocales =
      xdp.substr(0, xdp.size() - std::strlen("</xdp:xdp>")) +
      "<localeSet><locale name=\"en_US\"><numberSymbols><numberSymbol name=\"decimal\">.</numberSymbol>"
      "<numberSymbol name=\"grouping\">,</numberSymbol><numberSymbol name=\"minus\">-</numberSymbol>"
      "<numberSymbol name=\"zero\">0</numberSymbol></numberSymbols></locale></localeSet></xdp:xdp>";
  // The pin widget carries a MaxLen of 9 while its template has a comb of 4 cells. The two differ
  // on purpose of the checks below, which show that the template's number is the one used.
  std::unique_ptr<CDom> dom = Open(
      TextForm({"/T (num) /Rect [0 0 90 20]", "/T (code) /Rect [0 30 90 50]", "/T (when) /Rect [0 60 90 80]",
                "/T (pin) /MaxLen 9 /Rect [0 90 90 110]", "/T (plain) /Rect [0 120 90 140]"},
               withLocales));
  CFormFields* form = FormOf(dom.get());
  form->SetXFAMode(1);
  auto text = [&](const char16_t* name) {
    return ISmartPtr<IFieldText>(dynamic_cast<IFieldText*>(Field(form, name).Get()));
  };
  auto raw = [&](const char16_t* name) {
    return Narrow(dynamic_cast<CFieldBase*>(Field(form, name).Get())->GetXFAField()->GetValue());
  };
  auto v = [&](const char16_t* name) {
    IString* value = dynamic_cast<CFieldBase*>(Field(form, name).Get())->GetFieldDictionary()->GetString("V");
    return value ? std::string(value->GetValue().c_str()) : std::string("(none)");
  };
  ISmartPtr<IFieldText> num = text(u"form1.num");
  EXPECT_TRUE(num->IsNumeric());
  EXPECT_FALSE(num->IsDateTime());
  // The widget has no V. The text is the raw 1234.5 put through the picture, which adds the
  // grouping comma and the second decimal.
  EXPECT_EQ(Narrow(num->GetValue()), "1,234.50");

  struct Case {
    const char16_t* field;
    const char16_t* typed;
    const char* shown;  // V
    const char* raw;    // the data
  };
  // Typed text is first read through the picture, and taken as a raw value if that fails. 543-21
  // fits the picture and is stored as 54321, while 67890 does not fit, is stored as it stands and
  // shown as 678-90. The date 01.03.2024 is stored as 20240301.
  const Case cases[] = {
      {u"form1.num", u"12.5", "12.50", "12.5"},  // does not read as the picture: taken as raw
      {u"form1.num", u"1,000.25", "1,000.25", "1000.25"},
      {u"form1.code", u"543-21", "543-21", "54321"},  // the text it shows is taken back
      {u"form1.code", u"67890", "678-90", "67890"},
      {u"form1.when", u"01.03.2024", "01.03.2024", "20240301"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(c.typed));
    text(c.field)->SetValue(c.typed);
    EXPECT_EQ(v(c.field), c.shown);
    // Only the beginning is compared, so a number stored with more decimals, such as 1000.250000
    // for 1000.25, is accepted too.
    EXPECT_EQ(raw(c.field).substr(0, std::string(c.raw).size()), c.raw);
  }
  // Text that neither reads nor shows through the picture is refused and changes nothing.
  EXPECT_THROW(text(u"form1.code")->SetValue(u"12"), CException);
  EXPECT_EQ(raw(u"form1.code"), "67890");

  num->SetNumber(3);
  EXPECT_EQ(v(u"form1.num"), "3.00");
  // A number set as a number is stored with six decimals, while V shows the two decimals that the
  // picture asks for.
  EXPECT_EQ(raw(u"form1.num"), "3.000000");
  double number = 0;
  EXPECT_TRUE(num->GetNumber(number));
  EXPECT_DOUBLE_EQ(number, 3);
  for (double bad : {std::nan(""), -std::numeric_limits<double>::infinity()})
    EXPECT_THROW(num->SetNumber(bad), CException);
  EXPECT_EQ(raw(u"form1.num"), "3.000000");
  // Without a format picture there is no text to show for a number: nothing is stored.
  text(u"form1.plain")->SetNumber(7);
  EXPECT_EQ(v(u"form1.plain"), "(none)");
  // The field code has a text picture, not a numeric one, so it takes no number.
  EXPECT_THROW(text(u"form1.code")->SetNumber(1), CException);

  ISmartPtr<IFieldText> when = text(u"form1.when");
  EXPECT_TRUE(when->IsDateTime());
  // The value is a leap day, so it survives only if the date is checked against the right year.
  // The day is the fourth entry.
  when->SetDateTime(DateRecord{2028, 2, 2, 29, 0, 0, 0, 0});
  EXPECT_EQ(v(u"form1.when"), "29.02.2028");
  DateRecord date{};
  EXPECT_TRUE(when->GetDateTime(date));
  EXPECT_EQ(date.year, 2028);
  EXPECT_EQ(date.day, 29);

  // The flags come from the description: a multiline field is no comb, whatever its comb says.
  ISmartPtr<IFieldText> pin = text(u"form1.pin");
  EXPECT_TRUE(pin->IsMultiline());
  EXPECT_FALSE(pin->IsComb());
  // Neither the 4 cells of the comb nor the widget's MaxLen of 9 counts while the field is
  // multiline.
  EXPECT_EQ(pin->GetMaxLen(), 0u);
  // With multiline off, the comb that was in the template all along takes effect, and its 4 cells
  // become the maximum length.
  pin->SetMultiline(false);
  EXPECT_TRUE(pin->IsComb());
  EXPECT_EQ(pin->GetMaxLen(), 4u);
  pin->SetMaxLen(6);
  EXPECT_EQ(pin->GetMaxLen(), 6u);
  EXPECT_TRUE(pin->IsDoNotScroll());
  // A comb needs scrolling to be off. Allowing it again therefore ends the comb as well, as the
  // last check shows.
  pin->SetDoNotScroll(false);
  EXPECT_FALSE(pin->IsDoNotScroll());
  EXPECT_FALSE(pin->IsComb());
}

TEST(XFAForm, HostilePacketsEndBoundedAndAreNeverWrittenBack) {
  // The entity a is ten characters, and each of the nine entities b to j repeats the one before it
  // ten times. Expanding j in full would give 10 to the power of 10 characters from a few hundred
  // bytes of input.
  std::string laughs = "<!DOCTYPE d [<!ENTITY a \"aaaaaaaaaa\">";
  for (char c = 'b'; c <= 'j'; ++c) {
    laughs += std::string("<!ENTITY ") + c + " \"";
    for (int i = 0; i < 10; ++i) laughs += std::string("&") + static_cast<char>(c - 1) + ";";
    laughs += "\">";
  }
  laughs += "]>";
  // With 100000 nested elements, code that calls itself once per level could run out of stack,
  // whether it is parsing, searching or freeing the tree.
  std::string deep = "<template>";
  for (int i = 0; i < 100000; ++i) deep += "<subform>";
  for (int i = 0; i < 100000; ++i) deep += "</subform>";
  deep += "</template>";

  // Kept means that the packets come back byte for byte, Rewritten that the new value was written
  // into them. Either leaves that open and checks only that the result is consistent.
  enum Outcome { Kept, Rewritten, Either };
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> packets;
    Outcome outcome;
    std::string nameField = "name";
  };
  std::vector<Case> cases = {
      {"billion laughs",
       {{"xdp", laughs + "<r>" + kTemplate + "<xfa:datasets><xfa:data>&j;</xfa:data></xfa:datasets></r>"}},
       Kept},
      {"external entity",
       {{"xdp", "<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><r>" + std::string(kTemplate) +
                    Datasets("&e;") + "</r>"}},
       Either},
      {"huge index", Packets(Datasets("Ann")), Kept, "x[2000000000]"},
      {"deep template",
       {{"preamble", "<r>"}, {"template", deep}, {"datasets", Datasets("Ann")}, {"postamble", "</r>"}},
       Kept},
      {"no datasets", {{"preamble", "<r>"}, {"template", kTemplate}, {"postamble", "</r>"}}, Kept},
      {"1 MB text line", Packets(Datasets(std::string(1 << 20, 'w'))), Rewritten},
      {"packet breaks off", {{"preamble", "<r>"}, {"template", "<template><subform name=\"form1\">"}}, Kept},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Started before the file is opened, so the bound covers loading, binding, writing, saving and
    // opening again.
    const Testing::TimeBound bound;
    std::unique_ptr<CDom> dom = Open(XFAForm(c.packets, c.nameField));
    CFormFields* form = FormOf(dom.get());
    std::vector<std::string> before;
    // The packets are copied before XFA use is switched on, so the copies cannot be affected by
    // reading the packets as XML.
    for (uint32_t i = 0; i < c.packets.size(); ++i) before.push_back(Packet(form, i));
    form->SetXFAMode(1);
    for (uint32_t i = 0; i < form->GetFieldCount(); ++i) {
      ISmartPtr<IFormField> field = form->GetField(i);
      // Only text fields are written to. The value read first is thrown away: the call just has to
      // return without throwing, even when the packets give nothing to bind to.
      if (auto* text = dynamic_cast<IFieldText*>(field.Get())) {
        text->GetValue();
        text->SetValue(u"new");
      }
    }
    const std::string saved = Saved(dom.get());
    // This text is found in the file that the external entity names. If it turned up in the
    // output, the entity would have been resolved and the file's content copied into the PDF.
    EXPECT_EQ(saved.find("root:"), std::string::npos);
    std::unique_ptr<CDom> again = Open(saved);
    CFormFields* reread = FormOf(again.get());
    // Only a tree that read whole is written back, and only after a bound field wrote into it.
    std::vector<std::string> names;
    for (const auto& packet : c.packets) names.push_back(packet.first);
    // Rewritten packets are named after their elements, so datasets becomes xfa:datasets, and a
    // changed list of names shows that the packets were written anew.
    const bool rewritten = PacketNames(reread) != names;
    if (c.outcome != Either) EXPECT_EQ(rewritten, c.outcome == Rewritten);
    if (rewritten) {
      EXPECT_NE(Packet(reread, 2).find("<name>new</name>"), std::string::npos);
    } else {
      for (uint32_t i = 0; i < c.packets.size(); ++i) EXPECT_EQ(Packet(reread, i), before[i]);
    }
    EXPECT_TRUE(bound.Within(1.0)) << bound.Describe();
  }
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
