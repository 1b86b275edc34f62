// The form over the catalog's AcroForm: its terminal fields, NeedAppearances, emptiness and the
// removal of widgets from the field tree.

#include "engine/pdf/forms/form_fields.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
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

// "group" holds the terminal field "a" with two widgets, and the merged field-widget "b"; the
// group also lists itself among its kids, and "c" holds a value but no widget once "w3" goes.
std::string Form() {
  return Testing::MakePdf({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 9 9] /Annots [6 0 R 7 0 R 8 0 R 10 0 R] >>",
      "<< /Fields [5 0 R 9 0 R] /NeedAppearances true >>",
      "<< /T (group) /Kids [11 0 R 8 0 R 5 0 R] >>",
      "<< /Type /Annot /Subtype /Widget /Parent 11 0 R /Rect [0 0 1 1] >>",
      "<< /Type /Annot /Subtype /Widget /Parent 11 0 R /Rect [0 0 1 1] >>",
      "<< /T (b) /FT /Tx /Type /Annot /Subtype /Widget /Parent 5 0 R /Rect [0 0 1 1] >>",
      "<< /T (c) /FT /Tx /V (kept) /Kids [10 0 R] >>",
      "<< /Type /Annot /Subtype /Widget /Parent 9 0 R /Rect [0 0 1 1] >>",
      "<< /T (a) /FT /Tx /Parent 5 0 R /Kids [6 0 R 7 0 R] >>",
  });
}

TEST(FormFields, ListsTerminalFieldsOnceAndTakesWidgetsOutOfTheTree) {
  std::unique_ptr<CDom> dom = Open(Form());
  CFormFields* form = dom->GetDocProps()->GetFormFields();
  ASSERT_NE(form, nullptr);
  form->Load(false);
  ASSERT_EQ(form->GetFieldCount(), 3u);
  auto name = [](IDictionary* field) { return field->GetString("T")->GetValue(); };
  EXPECT_EQ(name(form->GetFieldDictionaries()[0]), "a");
  EXPECT_EQ(name(form->GetFieldDictionaries()[1]), "b");
  EXPECT_EQ(name(form->GetFieldDictionaries()[2]), "c");
  EXPECT_TRUE(form->GetNeedAppearances());
  form->SetNeedAppearances(false);
  EXPECT_EQ(form->GetDictionary()->Get("NeedAppearances"), nullptr);

  IDictionary* catalog = dom->GetDocProps()->GetCatalog();
  IArray* annots = catalog->GetDictionary("Pages")->GetArray("Kids")->GetDictionaryAt(0)->GetArray("Annots");
  IDictionary* group = form->GetDictionary()->GetArray("Fields")->GetDictionaryAt(0);
  // One widget of two: the field stays. Both: the field goes from its group.
  form->RemoveWidgetDictionary(annots->GetDictionaryAt(0));
  IDictionary* a = group->GetArray("Kids")->GetDictionaryAt(0);
  EXPECT_EQ(a->GetArray("Kids")->GetCount(), 1u);
  form->RemoveWidgetDictionary(annots->GetDictionaryAt(1));
  EXPECT_EQ(group->GetArray("Kids")->GetCount(), 2u);
  // A merged field-widget leaves its group; the group, left holding only itself, stays.
  form->RemoveWidgetDictionary(annots->GetDictionaryAt(2));
  EXPECT_EQ(group->GetArray("Kids")->GetCount(), 1u);
  // A field holding a value outlives its last widget.
  form->RemoveWidgetDictionary(annots->GetDictionaryAt(3));
  EXPECT_EQ(form->GetDictionary()->GetArray("Fields")->GetCount(), 2u);
  form->Reload();
  EXPECT_EQ(form->GetFieldCount(), 1u);
  EXPECT_FALSE(form->IsEmpty());
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
