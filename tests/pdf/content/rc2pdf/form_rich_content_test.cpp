/*
 * Edits the content of form XObjects through the rich content model and checks that the edits
 * reach the form's stream, its resources and the pages that draw it. A small document with two
 * pages and one shared form is opened from memory; a test takes the form, changes its content,
 * flushes or commits it, and then reads the decoded stream or has the saved file checked and drawn
 * by external tools. Other tests cover the scratch content kept by the catalog and the rule that
 * no form may end up inside itself.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/content/paths/brush.h"
#include "engine/content/paths/path.h"
#include "engine/content/model/rc_holder.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_composite.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_vector.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/content/xobjects/form_xobject.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "tests/common/file_bytes.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/pdf/content/content_support.h"

namespace TQ {
namespace PDF {
namespace {

using namespace Content::Test;
namespace RC = ::TQ::Content;

// Copies by length, so the result does not depend on a terminating zero.
std::string Text(const AString& value) { return std::string(value.data(), value.size()); }

// Two pages drawing form 5 (a blue square at the origin) at different places.
std::string TwoPagesOneForm() {
  // The objects are numbered from 1 in list order, so the form is object 5 and the contents are 6
  // and 7. The matrix on the second page is the identity, so both pages show the form at the
  // origin and one pair of pixels can be checked on both.
  return MakePdf({
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Kids[3 0 R 4 0 R]/Count 2/MediaBox[0 0 100 100]>>",
      "<</Type/Page/Parent 2 0 R/Resources<</XObject<</Fm0 5 0 R>>>>/Contents 6 0 R>>",
      "<</Type/Page/Parent 2 0 R/Resources<</XObject<</Fm0 5 0 R>>>>/Contents 7 0 R>>",
      StreamObject("0 0 1 rg 0 0 10 10 re f", "/Type/XObject/Subtype/Form/BBox[0 0 100 100]/Resources<<>>"),
      StreamObject("/Fm0 Do"),
      StreamObject("1 0 0 1 0 0 cm /Fm0 Do"),
  });
}

ColorRecord Black() {
  // The braces set all components to zero, which is black in RGB, so the tag is all that is left
  // to fill in.
  ColorRecord c{};
  c.tag = ColorTagRGBFloat;
  return c;
}

std::string Save(CDom& dom) {
  ISmartPtr<CMemoryStream> saved = CMemoryStream::Create();
  // Both pointers refer to one stream: the document writes through the interface, and the bytes
  // are read back through the class.
  ISmartPtr<IStream> output(saved.Get());
  dom.Save(output, false);
  return StreamBytes(saved.Get());
}

// The warnings of mutool, without the note of this build that it has no colour management.
std::string WarningsOf(const std::string& output) {
  // Splits the output into lines, also when the last one has no line break. An empty result means
  // there was nothing to report.
  std::string warnings;
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(start, end - start);
    if (line.find("warning") != std::string::npos && line.find("ICC support") == std::string::npos)
      warnings += line + "\n";
    start = end + 1;
  }
  return warnings;
}

// The grey level of pixel (x, y) of a binary PGM.
int PgmPixel(const std::string& pgm, int x, int y) {
  int width = 0, height = 0, max = 0, consumed = 0;
  // %n stores the length of the header and does not count towards the 3 that sscanf returns. One
  // white space follows the header: "P5 100 100 255" is 14 characters, the samples start at 15,
  // and pixel (60, 40) is at 15 + 40 * 100 + 60 = 4075. A header that does not parse or a pixel
  // past the end gives -1.
  if (std::sscanf(pgm.c_str(), "P5 %d %d %d%n", &width, &height, &max, &consumed) != 3) return -1;
  const size_t at = static_cast<size_t>(consumed) + 1 + static_cast<size_t>(y) * width + x;
  return at < pgm.size() ? static_cast<unsigned char>(pgm[at]) : -1;
}

TEST(FormRichContentTest, AnEditedFormFlushesFlateDataAndNewResourcesOnceAndBothPagesShowIt) {
  std::unique_ptr<CDom> dom = OpenPdf(TwoPagesOneForm());
  auto* stream = static_cast<IStreamObject*>(dom->LoadObject(5, 0));
  CXOForm* form = CXOForm::FromStream(stream);
  // Kept to tell later whether the flush put another dictionary in its place.
  IObject* oldResources = stream->GetResolved("Resources");
  {
    // The content lives in a block of its own, so this pointer lets go of it before the stream is
    // examined.
    ISmartPtr<RC::IRichContentEx> content(dynamic_cast<RC::IRichContentEx*>(form->CreateRichContent()));
    ASSERT_TRUE(content);
    EXPECT_FALSE(form->IsModified()) << "a content made empty has nothing to write";
    RC::IRichCollectionEx* root = content->GetRootCollection();
    auto* vector = static_cast<RC::IRichVectorEx*>(root->CreateObject(0, RC::RichObjectVector));
    RC::IPath* path = content->CreatePath();
    // In the form's own space, away from the old square.
    path->AddRect(tq_rect(40, 40, 40, 40), true, true);
    vector->SetPath(path);
    vector->SetMatrix(tq_matrix());
    vector->SetFillBrush(content->CreateSolidBrush(Black()));
    // Already set by the edits, before anything is written. The flush below does the writing.
    EXPECT_TRUE(form->IsModified());
    form->Flush();
  }
  EXPECT_EQ(Text(stream->GetName("Filter")->GetValue()), "FlateDecode");
  IObject* newResources = stream->GetResolved("Resources");
  ASSERT_NE(newResources, nullptr);
  EXPECT_NE(newResources, oldResources) << "the written content has resources of its own";
  ISmartPtr<IStream> data;
  stream->GetDecodedData(data, true);
  const std::string written = StreamBytes(data.Get());
  EXPECT_NE(written.find("tqcontent"), std::string::npos) << written;
  // The rectangle is written from its top edge: it starts at y 80 and has a height of -40, which
  // covers the same 40 to 80.
  EXPECT_NE(written.find("40 80 40 -40 re"), std::string::npos) << written;
  EXPECT_EQ(written.find("0 0 1 rg"), std::string::npos) << "the old content is gone: " << written;

  // The data object itself is compared, since rewriting equal bytes would also put a new one in
  // its place.
  const IStream* before = stream->GetData().Get();
  EXPECT_FALSE(form->IsModified());
  form->Flush();
  EXPECT_EQ(stream->GetData().Get(), before) << "a second flush writes nothing";

  Testing::CTempFolder folder("rc2pdf-form");
  ASSERT_TRUE(folder.Ok());
  const std::string file = folder.Write("form.pdf", Save(*dom));
  const Testing::ProgramResult check = Testing::RunProgram({"qpdf", "--check", file});
  // qpdf ends with a status other than 0 for mere warnings too, so this asks for a file without
  // either.
  EXPECT_EQ(check.status, 0) << check.output;
  for (int page = 1; page <= 2; ++page) {
    SCOPED_TRACE(page);
    const std::string out = folder.File("page" + std::to_string(page) + ".pgm");
    // At 72 dpi a point is one pixel, so the 100 by 100 page gives a 100 by 100 picture that
    // PgmPixel can index in points.
    const Testing::ProgramResult draw = Testing::RunProgram(
        {"mutool", "draw", "-q", "-r", "72", "-c", "gray", "-o", out, file, std::to_string(page)});
    ASSERT_EQ(draw.status, 0) << draw.output;
    EXPECT_EQ(WarningsOf(draw.output), "") << draw.output;
    const std::string pgm = Testing::ReadFileBytes(out);
    // The square 40..80 (y up) is rows 20..60 on the device; the old one at 0..10 is gone.
    EXPECT_LT(PgmPixel(pgm, 60, 40), 32) << "the edit shows";
    // Row 95 from the top is about 5 points above the bottom, inside the old square. Its blue
    // would come out dark in grey, while white paper is near 255.
    EXPECT_GT(PgmPixel(pgm, 5, 95), 223) << "the old square is gone";
  }
}

// The form is copied into the holder's document, and a page content is made on that copy. Edits
// therefore have to be looked for in the provider's backing form, not in object 5 of the opened
// file.
TEST(FormRichContentTest, AGeneratedPageBackedByAFormLoadsItAndWritesItsEditsBack) {
  std::unique_ptr<CDom> dom = OpenPdf(TwoPagesOneForm());
  CXOForm* form = CXOForm::FromStream(static_cast<IStreamObject*>(dom->LoadObject(5, 0)));
  RC::CRCHolder holder;
  {
    ISmartPtr<RC::IRichContentEx> page = holder.AddPageFrom(nullptr, form->AsRefObject(), 0);
    ASSERT_TRUE(page);
    RC::IRichContentProvider* provider = page->GetProvider();
    EXPECT_EQ(provider->GetType(), RC::ProviderGeneratedForm);
    // The copy of the form in the holder's document is read: its square is a vector.
    RC::IRichCollectionEx* root = page->GetRootCollection();
    ASSERT_EQ(root->GetCount(), 1u);
    EXPECT_EQ(root->GetAt(0)->GetType(), RC::RichObjectVector);
    // Opacity has no operator of its own in PDF. It goes through a graphics state resource, so the
    // written content must contain a gs.
    root->GetAt(0)->SetOpacity(0.5);
    provider->Commit(0);
    auto* backing = dynamic_cast<IXOFormEx*>(provider->GetBackingObject());
    ASSERT_NE(backing, nullptr);
    ISmartPtr<IStream> data;
    static_cast<IStreamObject*>(backing->GetDictionary())->GetDecodedData(data, true);
    const std::string written = StreamBytes(data.Get());
    // rfind with position 0 can match just at the start, so this asks for content that begins with
    // the marker.
    EXPECT_EQ(written.rfind("/tqcontent MP", 0), 0u) << written;
    EXPECT_NE(written.find(" gs"), std::string::npos) << "the edit is written: " << written;
    EXPECT_EQ(Text(backing->GetDictionary()->GetName("Filter")->GetValue()), "FlateDecode");
  }
  // Called after the block, when the page pointer taken from the holder is gone.
  holder.Clear();
}

TEST(FormRichContentTest, TheCatalogKeepsOneScratchContentOfATenUnitForm) {
  std::unique_ptr<CDom> dom = OpenPdf(TwoPagesOneForm());
  CDocProps* catalog = dom->GetDocProps();
  RC::IRichContent* scratch = catalog->GetScratchRichContent();
  ASSERT_NE(scratch, nullptr);
  // A second call has to return the same object, not build another one.
  EXPECT_EQ(catalog->GetScratchRichContent(), scratch);
  tq_rect box{};
  ASSERT_TRUE(scratch->GetPageBox(box));
  EXPECT_EQ(box.width, 10);
  EXPECT_EQ(box.height, 10);
  auto* content = dynamic_cast<RC::IRichContentEx*>(scratch);
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(content->GetProvider()->GetClipboard(), content) << "forms of the document share it";
  catalog->Detach();
}

// CanPlace asks whether the form it is called on may go into the form given as argument. That is
// refused when the first already reaches the second, because the drawing would then never end.
TEST(FormRichContentTest, ContentOfAFormPlacedInItselfIsRefused) {
  std::unique_ptr<CDom> dom = OpenPdf(TwoPagesOneForm());
  CXOForm* form = CXOForm::FromStream(static_cast<IStreamObject*>(dom->LoadObject(5, 0)));
  // The form reaches itself through its resources: it cannot be placed in a form it shows.
  IObjectFactory* factory = dom->GetObjectStorage();
  CXOForm* outer = CreateFormXObject(dom.get(), tq_rect(0, 0, 50, 50));
  IDictionary* xobjects = factory->CreateDictionary(nullptr, false);
  // The link is made in the resources alone, and no content of outer draws Fm0, so the walk has to
  // go by resources.
  xobjects->Set("Fm0", factory->CreateReference(form->GetDictionary()));
  IDictionary* resources = factory->CreateDictionary(nullptr, false);
  resources->Set("XObject", xobjects);
  outer->GetDictionary()->Set("Resources", resources);
  EXPECT_FALSE(outer->CanPlace(form->AsRefObject())) << "outer shows form";
  EXPECT_TRUE(form->CanPlace(outer->AsRefObject())) << "form does not show outer";
  EXPECT_FALSE(form->CanPlace(form->AsRefObject())) << "a form in itself";
  // A cycle of resources ends the walk.
  IDictionary* back = factory->CreateDictionary(nullptr, false);
  back->Set("Fm1", factory->CreateReference(outer->GetDictionary()));
  // The file gives the form an empty Resources dictionary, so there is one to add to. With this
  // entry outer leads to form and form back to outer.
  IDictionary* formResources = form->GetDictionary()->GetDictionary("Resources");
  formResources->Set("XObject", back);
  CXOForm* third = CreateFormXObject(dom.get(), tq_rect(0, 0, 5, 5));
  // Third is nowhere in that circle, so the answer is yes, but the walk has to notice the forms it
  // has already visited to get there.
  EXPECT_TRUE(form->CanPlace(third->AsRefObject()));
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
