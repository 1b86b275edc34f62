// The images pages reach and the pictures their content places, and the undo step of a page
// whose content stream was rewritten.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/geometry/tq_rect.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/processors/content_layer_flatter.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/content/xobjects/image_lists.h"
#include "engine/pdf/content/xobjects/image_xobject.h"
#include "engine/pdf/content/xobjects/page_content_undo.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/undo_list.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/indirect.h"
#include "engine/pdf/objects/undo/undo_pdf_transaction.h"
#include "tests/common/cpu_time.h"
#include "tests/common/engine_error.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/pdf/content/content_support.h"

namespace TQ {
namespace PDF {
namespace {

using Content::Test::MakePdf;
using Content::Test::OpenPdf;
using Content::Test::PageDictionary;
using Content::Test::StreamBytes;
using Content::Test::StreamObject;
using Testing::ErrorOf;

// Four bytes of 0x80 fill a 2 by 2 image with one 8-bit grey sample per pixel, so the data is as
// long as the dictionary says.
const std::string kImage = StreamObject(std::string(4, '\x80'),
                                        "/Type/XObject/Subtype/Image/Width 2/Height 2/BitsPerComponent 8"
                                        "/ColorSpace/DeviceGray");

// Page 1 draws image 6 twice, the second time turned, and form 7, which draws the image under
// its own Matrix and then itself. Image 8 is named and never drawn; 9 is an image without
// Subtype; 10 a form nothing draws.
std::unique_ptr<CDom> PicturesFile(const std::string& pageContent) {
  // MakePdf numbers the objects by their place in the list, from 1, and the references inside the
  // strings count on that. The empty dictionary fills number 5 so that the image becomes 6; adding
  // or removing an entry means renumbering the references.
  return OpenPdf(MakePdf({
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Kids[3 0 R]/Count 1>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 300 300]/Resources<</XObject<</Im 6 0 R/Fm 7 0 R/Spare 8 0 R"
      "/Bare 9 0 R/Unused 10 0 R>>>>/Contents 4 0 R>>",
      StreamObject(pageContent),
      "<<>>",
      kImage,
      StreamObject("q 3 0 0 4 1 1 cm /Im Do Q /Fm Do",
                   "/Type/XObject/Subtype/Form/BBox[0 0 10 10]/Matrix[2 0 0 2 50 60]"
                   "/Resources<</XObject<</Im 6 0 R/Fm 7 0 R>>>>"),
      kImage,
      StreamObject(std::string(4, '\x80'), "/Width 2/Height 2/BitsPerComponent 8/ColorSpace/DeviceGray"),
      StreamObject("", "/Type/XObject/Subtype/Form/BBox[0 0 1 1]"),
  }));
}

// quad holds eight numbers, x and y for each corner, in the order (0,0), (1,0), (0,1), (1,1) of
// the unit square. That is a zigzag, not a walk around the outline.
struct Picture {
  uint32_t object;
  std::vector<double> quad;
};

// Flattens the collected pictures of the first page to plain numbers, so that a test can keep
// comparing them after the collection is released.
std::vector<Picture> Pictures(CDom& dom, bool includeForms) {
  CPage* page = CPage::FromDictionary(PageDictionary(dom, 0));
  ISmartPtr<CContentPictures> pictures =
      CollectPictures(page->GetContentStream(), page->GetResources(false, false), includeForms);
  std::vector<Picture> out;
  for (uint32_t i = 0; i < pictures->GetCount(); ++i) {
    // GetAt hands over a reference of its own. Adopting it lets it go at the end of each turn;
    // wrapping the pointer the ordinary way would add another reference and leak this one.
    auto object = ISmartPtr<IRefObject>::Adopt(pictures->GetAt(i));
    auto* document = dynamic_cast<IDocObject*>(object.Get());
    tq_quad quad;
    pictures->GetPlacement(i, quad);
    // A picture that is not a document object gets the number 0, which no expected list contains.
    out.push_back({document ? document->GetDictionary()->GetObjNum() : 0, {}});
    for (const tq_point& p : quad.p) out.back().quad.insert(out.back().quad.end(), {p.x, p.y});
  }
  return out;
}

// A size mismatch ends this helper but not the calling test; it keeps the loop from reading past
// the shorter vector.
void ExpectQuad(const std::vector<double>& actual, const std::vector<double>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-9) << i;
}

TEST(PictureListsTest, ImagesOfAPageIncludeWhatItsResourcesNameButNeverDraw) {
  auto dom = PicturesFile("/Im Do");
  struct Case {
    bool all;
    std::vector<uint32_t> objects;
  };
  // The content draws nothing but /Im, so 8 and 9 can only come from the names in the resources.
  // With all set, the forms 7 and 10 join the list.
  for (const Case& c : {Case{false, {6, 8, 9}}, Case{true, {6, 7, 8, 9, 10}}}) {
    SCOPED_TRACE(c.all);
    ISmartPtr<CImages> images = CImages::ForPage(PageDictionary(*dom, 0), false, c.all);
    std::vector<uint32_t> objects;
    for (uint32_t i = 0; i < images->GetCount(); ++i) objects.push_back(images->GetStreamAt(i)->GetObjNum());
    // The order of the list is not part of this check, so the numbers are sorted before comparing.
    std::sort(objects.begin(), objects.end());
    EXPECT_EQ(objects, c.objects);
    EXPECT_EQ(ErrorOf([&] { images->GetAt(images->GetCount()); }), ErrorOutOfRange);
    auto first = ISmartPtr<IRefObject>::Adopt(images->GetAt(0));
    EXPECT_NE(first.Get(), nullptr);
  }
}

TEST(PictureListsTest, ImagesOfSeveralPagesListASharedImageOnce) {
  auto dom = OpenPdf(MakePdf({
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Kids[3 0 R 4 0 R]/Count 2>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 10 10]/Resources<</XObject<</A 5 0 R/B 6 0 R>>>>>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 10 10]/Resources<</XObject<</C 5 0 R>>>>>>",
      kImage,
      kImage,
  }));
  // Object 5 is A on the first page and C on the second: three names give two entries, since
  // identity goes by object and not by name. Neither page has Contents, so the resources alone
  // supply the images.
  std::vector<IDictionary*> pages = {PageDictionary(*dom, 0), PageDictionary(*dom, 1)};
  ISmartPtr<CImages> images = CImages::ForPages(pages, false);
  ASSERT_EQ(images->GetCount(), 2u);
  // Object 6 has the same bytes as object 5 and still stays an entry of its own.
  EXPECT_NE(images->GetStreamAt(0), images->GetStreamAt(1));
}

TEST(PictureListsTest, PicturesCarryTheirPlacementThroughFormsAndStacks) {
  // An extra Q first changes nothing; the second image is turned a quarter and scaled.
  auto dom =
      PicturesFile("Q q 100 0 0 50 10 20 cm /Im Do Q q 0 30 -40 0 200 100 cm /Im Do Q /Fm Do Q /Im Do");
  const std::vector<Picture> pictures = Pictures(*dom, false);
  ASSERT_EQ(pictures.size(), 4u);
  for (const Picture& p : pictures) EXPECT_EQ(p.object, 6u);
  ExpectQuad(pictures[0].quad, {10, 20, 110, 20, 10, 70, 110, 70});
  // The matrix [0 30 -40 0 200 100] sends (1,0) to (200,130) and (0,1) to (160,100).
  ExpectQuad(pictures[1].quad, {200, 100, 200, 130, 160, 100, 160, 130});
  // Inside the form: [3 0 0 4 1 1] then the form's Matrix [2 0 0 2 50 60]; the form's own Do
  // of itself is not followed.
  ExpectQuad(pictures[2].quad, {52, 62, 58, 62, 52, 70, 58, 70});
  // The form's Q never pops what the page pushed: after it the page is at the identity.
  ExpectQuad(pictures[3].quad, {0, 0, 1, 0, 0, 1, 1, 1});

  // A form is listed ahead of what it draws, so it takes index 2 and its image moves to 3. Its
  // quad is the BBox under its Matrix: 10 * 2 + 50 = 70 and 10 * 2 + 60 = 80. The form drawing
  // itself adds no sixth entry.
  const std::vector<Picture> withForms = Pictures(*dom, true);
  ASSERT_EQ(withForms.size(), 5u);
  EXPECT_EQ(withForms[2].object, 7u);
  ExpectQuad(withForms[2].quad, {50, 60, 70, 60, 50, 80, 70, 80});
}

TEST(PictureListsTest, HitTestsFindPicturesInTheirOrder) {
  // The pictures cover 0 to 100 and 50 to 150 on both axes, so the point 75, 75 lies in both.
  auto dom = PicturesFile("q 100 0 0 100 0 0 cm /Im Do Q q 100 0 0 100 50 50 cm /Im Do Q");
  CPage* page = CPage::FromDictionary(PageDictionary(*dom, 0));
  ISmartPtr<CContentPictures> pictures =
      CollectPictures(page->GetContentStream(), page->GetResources(false, false), false);
  ASSERT_EQ(pictures->GetCount(), 2u);
  // The second argument is the index to start from: the first hit at or after it is returned, and
  // -1 means there is none.
  EXPECT_EQ(pictures->FindAtPoint({75, 75}, 0), 0);
  EXPECT_EQ(pictures->FindAtPoint({75, 75}, 1), 1);
  EXPECT_EQ(pictures->FindAtPoint({10, 10}, 1), -1);
  EXPECT_EQ(pictures->FindAtPoint({149, 149}, 0), 1);
  // With a last argument of 1 the answer is picture 1, which lies wholly inside the rectangle;
  // with 0 it is picture 0, which only overlaps it.
  EXPECT_EQ(pictures->FindInRect(tq_rect(40, 40, 200, 200), 0, 1), 1);
  EXPECT_EQ(pictures->FindInRect(tq_rect(40, 40, 200, 200), 0, 0), 0);
  EXPECT_EQ(pictures->FindInRect(tq_rect(200, 200, 5, 5), 0, 0), -1);
  tq_quad quad;
  EXPECT_EQ(ErrorOf([&] { pictures->GetAt(2); }), ErrorOutOfRange);
  EXPECT_EQ(ErrorOf([&] { pictures->GetPlacement(2, quad); }), ErrorOutOfRange);
  // A start index equal to the count is an error, not an empty search that answers -1.
  EXPECT_EQ(ErrorOf([&] { pictures->FindAtPoint({0, 0}, 2); }), ErrorOutOfRange);
  EXPECT_EQ(ErrorOf([&] { pictures->FindInRect(tq_rect(0, 0, 1, 1), 2, 0); }), ErrorOutOfRange);
}

// Forms 6 .. 6 + count - 1, each drawing the next and the last drawing `lastDraws`.
std::unique_ptr<CDom> NestedForms(uint32_t count, const std::string& lastDraws) {
  // These entries take the numbers 1 to 5, so form i of the loop becomes object 6 + i.
  std::vector<std::string> objects = {
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Kids[3 0 R]/Count 1>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]/Resources<</XObject<</F 6 0 R>>>>/Contents 4 0 R>>",
      StreamObject("/F Do"),
      kImage,
  };
  for (uint32_t i = 0; i < count; ++i) {
    // 0 marks the last form. With a count of 2, form 6 names object 7 as F; form 7 is the last and
    // names 6 as F, itself as G and the image as Im. lastDraws thus chooses between a loop back to
    // the start, a form drawing itself and a plain end.
    const uint32_t next = i + 1 < count ? 7 + i : 0;
    const std::string draws = next ? "/F Do /F Do" : lastDraws;
    const std::string names = next ? "/F " + std::to_string(next) + " 0 R"
                                   : "/F 6 0 R/G " + std::to_string(6 + i) + " 0 R/Im 5 0 R";
    objects.push_back(StreamObject(
        draws, "/Type/XObject/Subtype/Form/BBox[0 0 1 1]/Resources<</XObject<<" + names + ">>>>"));
  }
  return OpenPdf(MakePdf(objects));
}

TEST(PictureListsTest, HostileFormsEndQuickly) {
  struct Case {
    const char* name;
    uint32_t forms;
    const char* lastDraws;
  };
  // Every form draws the next twice: without limits the walk would take 2^count steps.
  const Case cases[] = {{"10,000 nested forms", 10000, "/Im Do"},
                        {"a form drawing itself", 1, "/G Do /Im Do"},
                        {"A to B to A", 2, "/F Do /Im Do"},
                        {"doubling chain", 40, "/Im Do"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto dom = NestedForms(c.forms, c.lastDraws);
    // The file is built outside the measured call, so only collecting the pictures counts. What
    // the list holds is not checked.
    double seconds = Testing::CpuSeconds([&] { Pictures(*dom, true); });
    EXPECT_LT(seconds, 2.0 * Testing::kSanitizerSlowdown);
  }
}

// References are resolved first, as Contents is one here. Anything but a stream, an array of
// streams included, comes back as an empty string.
std::string Decoded(CDom& dom, IObject* object) {
  auto* stream = dynamic_cast<IStreamObject*>(ResolveObject(object));
  if (!stream) return "";
  ISmartPtr<IStream> data;
  dom.DecodeStream(stream, data, false);
  return StreamBytes(data.Get());
}

// The first page's dictionary and its content stream as qpdf shows them in the saved file.
std::string ShowFirstPage(CDom& dom, const Testing::CTempFolder& folder, const char* name) {
  // Both pointers refer to one stream: output is what Save takes, and saved is kept to read the
  // bytes afterwards.
  ISmartPtr<CMemoryStream> saved = CMemoryStream::Create();
  ISmartPtr<IStream> output(saved.Get());
  dom.Save(output, false);
  const std::string path = folder.Write(name, StreamBytes(saved.Get()));
  std::istringstream pages(Testing::RunProgram({"qpdf", "--show-pages", path}, false).output);
  std::string word, page, content;
  // "page 1: 3 0 R", "  content:", "    6 0 R"
  pages >> word >> word >> page >> word >> word >> word >> content;
  // The page dictionary's text includes the object number of Contents, so two results agree only
  // if both the reference and the decoded content agree.
  return Testing::RunProgram({"qpdf", "--show-object=" + page, path}, false).output + "|" +
         Testing::RunProgram({"qpdf", "--show-object=" + content, "--filtered-stream-data", path}, false)
             .output;
}

TEST(PictureListsTest, UndoOfRewrittenContentGivesBackTheStoredContent) {
  Testing::CTempFolder folder("page-undo");
  ASSERT_TRUE(folder.Ok());
  // Both draws use the same image, with a filled rectangle between them: the removal must take the
  // two draws and leave the rectangle.
  auto dom = PicturesFile("q 100 0 0 50 10 20 cm /Im Do Q 0 0 1 rg 5 5 20 20 re f q 9 0 0 9 0 0 cm /Im Do Q");
  auto show = [&](const char* name) { return ShowFirstPage(*dom, folder, name); };
  IDictionary* pageDict = PageDictionary(*dom, 0);
  const std::string before = Decoded(*dom, pageDict->Get("Contents"));
  IObject* image = pageDict->GetDictionary("Resources")->GetDictionary("XObject")->GetResolved("Im");
  const std::string shownBefore = show("before.pdf");
  auto list = MakeRef<Viewer::CUndoList>();
  auto transaction = MakeRef<CUndoPDFTransaction>(nullptr, list.Get());
  // The transaction is attached before the edit, so that it is in place when the page's objects
  // change.
  dom->SetUndoManager(transaction.Get());
  {
    // The block gives up the page reference at its end, so the undo step has to work without the
    // test holding this page.
    ISmartPtr<CPage> page = CPage::GetOrCreatePage(pageDict);
    auto* content = static_cast<Content::CContentStream*>(page->GetContentStream());
    ASSERT_TRUE(Content::RemoveImageFromContent(page->GetResources(false, false), content, image, true));
    content->SetModified();
    page->Compact(1);
    transaction->AddOperation(MakeRef<CUndoPageContent>(page.Get()).Get());
  }
  // Detached before the transaction reference goes, so the later saves and parses do not run
  // against it.
  dom->SetUndoManager(nullptr);
  transaction.Reset();
  const std::string after = Decoded(*dom, pageDict->Get("Contents"));
  EXPECT_EQ(after.find("Do"), std::string::npos) << after;
  EXPECT_NE(after.find("re"), std::string::npos) << after;

  const std::string changed = show("changed.pdf");
  // The page is parsed again (a viewer shows it): the undo step lets that parse go.
  EXPECT_EQ(Pictures(*dom, false).size(), 0u);
  list->Undo();
  EXPECT_EQ(Decoded(*dom, pageDict->Get("Contents")), before);
  // A page parsed again shows the old content.
  ISmartPtr<CPage> page = CPage::GetOrCreatePage(pageDict);
  EXPECT_EQ(Pictures(*dom, false).size(), 2u);
  const std::string undone = show("undone.pdf");
  EXPECT_EQ(undone, shownBefore);
  // Guards the line above: if qpdf had printed nothing each time, undone and shownBefore would be
  // equal without proving anything.
  EXPECT_NE(undone, changed);
  list->Redo();
  EXPECT_EQ(Decoded(*dom, pageDict->Get("Contents")), after);
  EXPECT_EQ(Pictures(*dom, false).size(), 0u);
  EXPECT_EQ(show("redone.pdf"), changed);
  // A second round shows that a redone step can be undone again with the same result.
  list->Undo();
  EXPECT_EQ(show("undone-again.pdf"), undone);
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
