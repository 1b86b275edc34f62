/*
 * Copies page resources and form XObjects between documents and checks that the copies draw the
 * same and share what the source shared. Cloning a reference returns a new reference at once,
 * while the dictionary behind it may wait until Finish, which also lets cycles close. Copies are
 * remembered per source document, so a second request for an object finds the first copy. The
 * tests build small documents as text, clone from one into another, then compare object identity
 * or, for rendering, run qpdf and pdftoppm, which must be installed.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/pdf/content/resources/content_resources.h"
#include "engine/pdf/content/resources/resource_cloner.h"
#include "engine/pdf/content/resources/tree_cloner.h"
#include "engine/pdf/content/xobjects/form_xobject.h"
#include "engine/pdf/objects/dom/flate_stream.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "tests/common/heap_peak.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/pdf/content/content_support.h"
#include "tests/common/cpu_time.h"

namespace TQ {
namespace PDF {
namespace {

using namespace Content::Test;

IObject* Object(CDom& dom, uint32_t number) { return dom.LoadObject(number, 0); }
IDictionary* Dict(CDom& dom, uint32_t number) { return static_cast<IDictionary*>(Object(dom, number)); }

// Resolves `object`, which must be a reference (copies of referenced objects stay referenced).
IObject* Target(IObject* object) {
  // The checks record a failure but do not stop the test, so null is returned for a missing object
  // or a direct one, and callers that go on have to test for it.
  EXPECT_NE(object, nullptr);
  if (!object) return nullptr;
  EXPECT_EQ(object->GetType(), ObjectIndirect);
  return object->GetType() == ObjectIndirect ? static_cast<IIndirect*>(object)->Resolve() : nullptr;
}

// Two pages sharing Helvetica. Page 1 draws form 9, which draws form 10 (scaled, with an
// image), which draws form 11 (text in the shared font). Page 2 draws form 9 alone.
std::string SourcePdf() {
  // Objects are numbered from 1 in list order, so the tests ask for the numbers directly: 5 and 7
  // are the pages' resources, 8 the font, and 9 to 11 the nested forms.
  return MakePdf({
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Kids[3 0 R 4 0 R]/Count 2/MediaBox[0 0 200 200]>>",
      "<</Type/Page/Parent 2 0 R/Resources 5 0 R/Contents 6 0 R>>",
      "<</Type/Page/Parent 2 0 R/Resources 7 0 R/Contents 13 0 R>>",
      "<</Font<</F1 8 0 R>>/XObject<</Fm0 9 0 R>>/ExtGState<</G0<</CA 0.5/ca 0.5>>>>>>",
      StreamObject("0.9 0.9 0.6 rg 0 0 200 200 re f q 1 0 0 1 20 20 cm /Fm0 Do Q "
                   "/G0 gs BT /F1 18 Tf 20 170 Td (Page) Tj ET"),
      "<</Font<</F1 8 0 R>>/XObject<</Fm0 9 0 R>>>>",
      "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>",
      StreamObject("0 0 1 rg 0 0 120 120 re f /Fm1 Do",
                   "/Type/XObject/Subtype/Form/BBox[0 0 120 120]/Resources<</XObject<</Fm1 10 0 R>>>>"),
      StreamObject("1 0 0 rg 0 0 100 100 re f q 30 0 0 30 60 60 cm /Im0 Do Q /Fm2 Do",
                   "/Type/XObject/Subtype/Form/BBox[0 0 100 100]/Matrix[0.5 0 0 0.5 10 10]"
                   "/Resources<</XObject<</Fm2 11 0 R/Im0 12 0 R>>>>"),
      StreamObject("0 0.6 0 rg 5 5 40 20 re f BT /F1 24 Tf 10 40 Td (Nested) Tj ET",
                   "/Type/XObject/Subtype/Form/BBox[0 0 100 100]/Resources<</Font<</F1 8 0 R>>>>"),
      StreamObject("FF0000 00FF00 0000FF FFFF00>",
                   "/Type/XObject/Subtype/Image/Width 2/Height 2/ColorSpace/DeviceRGB/BitsPerComponent 8"
                   "/Filter/ASCIIHexDecode"),
      StreamObject("0.9 0.9 0.6 rg 0 0 200 200 re f q 1 0 0 1 20 20 cm /Fm0 Do Q"),
  });
}

std::string BlankPdf(int pages) {
  std::string kids;
  std::vector<std::string> objects = {"<</Type/Catalog/Pages 2 0 R>>", ""};
  for (int i = 0; i < pages; ++i) {
    kids += std::to_string(3 + i) + " 0 R ";
    objects.push_back("<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>");
  }
  // The page tree root must be object 2, but its Kids are known after the loop, so its slot is
  // reserved empty above and filled in here. The pages start at object 3.
  objects[1] = "<</Type/Pages/Kids[" + kids + "]/Count " + std::to_string(pages) + ">>";
  return MakePdf(objects);
}

std::string Save(CDom& dom) {
  ISmartPtr<CMemoryStream> saved = CMemoryStream::Create();
  ISmartPtr<IStream> output(saved.Get());
  dom.Save(output, false);
  return StreamBytes(saved.Get());
}

void SetContents(CDom& dom, IDictionary* page, const std::string& content) {
  ISmartPtr<IStream> bytes = BytesStream(content);
  // A stream has to be an indirect object in PDF, so the page gets a reference and not the stream
  // itself.
  page->Set("Contents", dom.GetObjectStorage()->CreateReference(CreateFlateStream(&dom, bytes.Get())));
}

std::string Bytes(const std::string& path) { return Testing::RunProgram({"cat", path}, false).output; }

TEST(ResourceCloningTest, CopiesIntoANewDocumentRenderLikeTheSource) {
  for (bool deep : {false, true}) {
    SCOPED_TRACE(deep ? "deep" : "shallow");
    std::unique_ptr<CDom> source = OpenPdf(SourcePdf());
    std::unique_ptr<CDom> target = OpenPdf(BlankPdf(2));
    IObjectFactory* factory = target->GetObjectStorage();

    // Page 1: the page's resources and its content.
    CResourceCloner cloner(factory);
    // Flags have to be set before the first copy; a change while copies are pending is refused, as
    // the next test shows.
    cloner.SetFlags(deep ? uint32_t{CTreeCloner::CopyForms} : 0u);
    IDictionary* first = PageDictionary(*target, 0);
    IDictionary* resources = cloner.CloneResourcesInto(Dict(*source, 5), first);
    ASSERT_NE(resources, nullptr);
    EXPECT_TRUE(CContentResources::FromDictionary(resources, nullptr)->IsPrivate());
    // CloneResourcesInto returns the copy without entering it in the page, so this line has to
    // connect it. Category names such as Fm0 and F1 are kept, which is why the source's content
    // can be reused below as it is.
    first->Set("Resources", factory->CreateReference(resources));
    SetContents(*target, first,
                "0.9 0.9 0.6 rg 0 0 200 200 re f q 1 0 0 1 20 20 cm /Fm0 Do Q "
                "/G0 gs BT /F1 18 Tf 20 170 Td (Page) Tj ET");

    // Page 2: the form with its two nested forms, registered in new resources.
    CXOForm* form = CXOForm::FromStream(static_cast<IStreamObject*>(Object(*source, 9)));
    IXOFormEx* copy = form->CopyTo(target.get(), deep);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->GetDictionary(), form->GetDictionary());
    EXPECT_EQ(copy->GetDictionary()->GetDOM(), target.get());
    IDictionary* second = PageDictionary(*target, 1);
    IResources* drawn = CPage::FromDictionary(second)->GetResources(true, false);
    int32_t counter = 0;
    // The form gets its name from the target's resources, so the content below is built with the
    // name returned and not with the source's Fm0.
    const AString name = drawn->AddResource(ResourceXObject, copy->GetDictionary(), counter);
    SetContents(*target, second,
                "0.9 0.9 0.6 rg 0 0 200 200 re f q 1 0 0 1 20 20 cm /" +
                    std::string(name.data(), name.size()) + " Do Q");

    if (deep) {
      // Rebuilt: a new indirect Resources whose nested form has rebuilt resources too.
      IObject* rebuilt = copy->GetDictionary()->Get("Resources");
      IDictionary* nested = static_cast<IDictionary*>(
          Target(static_cast<IDictionary*>(Target(rebuilt))->GetDictionary("XObject")->Get("Fm1")));
      ASSERT_NE(nested, nullptr);
      EXPECT_EQ(nested->Get("Resources")->GetType(), ObjectIndirect);
      EXPECT_NE(nested->GetDictionary("Resources")->GetDictionary("XObject")->GetStream("Fm2"), nullptr);
    }

    Testing::CTempFolder folder("resource-cloning");
    ASSERT_TRUE(folder.Ok());
    const std::string original = folder.Write("source.pdf", SourcePdf());
    const std::string copied = folder.Write("copied.pdf", Save(*target));
    // Both the exit status and the text are checked, so a file that opens with a warning fails as
    // well.
    const Testing::ProgramResult check = Testing::RunProgram({"qpdf", "--check", copied});
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
    // At 72 dpi a page of 200 × 200 points becomes 200 × 200 pixels, and matching settings for
    // both files make a comparison byte by byte possible.
    ASSERT_EQ(Testing::RunProgram({"pdftoppm", "-r", "72", original, folder.File("a")}).status, 0);
    ASSERT_EQ(Testing::RunProgram({"pdftoppm", "-r", "72", copied, folder.File("b")}).status, 0);
    for (const char* page : {"-1.ppm", "-2.ppm"}) {
      SCOPED_TRACE(page);
      const std::string expected = Bytes(folder.File(std::string("a") + page));
      // A PPM of this size holds 200 × 200 × 3 = 120,000 bytes of pixels. The check matters
      // because two files that could not be read would both give an empty string and compare as
      // equal.
      ASSERT_GT(expected.size(), 200u * 200u);
      // Comparing inside EXPECT_TRUE keeps the binary image data out of the failure message.
      EXPECT_TRUE(Bytes(folder.File(std::string("b") + page)) == expected) << "pixels differ";
    }
  }
}

TEST(ResourceCloningTest, SharedObjectsAreCopiedOnceAndCyclesCloseAtFinish) {
  std::unique_ptr<CDom> source = OpenPdf(SourcePdf());
  std::unique_ptr<CDom> target = OpenPdf(BlankPdf(1));
  IObjectFactory* factory = target->GetObjectStorage();
  CTreeCloner cloner(factory);
  // Both pages' resources name font 8; the pages name their parent, which names them.
  IObject* first = cloner.Clone(Dict(*source, 3)->Get("Resources"));
  IObject* second = cloner.Clone(Dict(*source, 4)->Get("Resources"));
  IObject* page = cloner.Clone(Dict(*source, 2)->GetArray("Kids")->GetAt(0));
  EXPECT_EQ(static_cast<IIndirect*>(first)->GetTargetIfLoaded(), nullptr) << "left for Finish";
  // With copies pending, the flags can no longer change, since some objects were already taken
  // under the old ones.
  EXPECT_EQ(Testing::ErrorOf([&] { cloner.SetFlags(CTreeCloner::CopyForms); }), ErrorInvalidUse);
  cloner.Finish();

  // Looks up the font through the copied resources, so comparing the pointers tells one shared
  // copy from two equal ones.
  auto font = [](IObject* resources) {
    return static_cast<IDictionary*>(Target(resources))->GetDictionary("Font")->GetResolved("F1");
  };
  ASSERT_NE(font(first), nullptr);
  EXPECT_EQ(font(first), font(second)) << "one copy of the shared font";
  EXPECT_NE(font(first), Object(*source, 8));
  auto* pageCopy = static_cast<IDictionary*>(Target(page));
  IDictionary* parent = pageCopy->GetDictionary("Parent");
  ASSERT_NE(parent, nullptr);
  EXPECT_EQ(parent->GetArray("Kids")->GetResolvedAt(0), pageCopy) << "the cycle is closed";
  // The second page was not asked for. It comes along because the first page names its parent and
  // the parent names both.
  EXPECT_EQ(parent->GetArray("Kids")->GetResolvedAt(1)->GetType(), ObjectDictionary);
  EXPECT_EQ(pageCopy->GetResolved("Resources"), Target(first)) << "reached twice, copied once";
}

// The document's own cloner serves every copy into it: forms copied from one source share what
// they share there, and nothing copied from one source is taken for an object of another, even
// when that object lies where a closed document's object lay.
TEST(ResourceCloningTest, TheDocumentsClonerRemembersCopiesPerSource) {
  // Both sources are built from the same text, so their object numbers agree throughout and only
  // the instance serial can tell them apart.
  std::unique_ptr<CDom> first = OpenPdf(SourcePdf());
  std::unique_ptr<CDom> second = OpenPdf(SourcePdf());
  std::unique_ptr<CDom> target = OpenPdf(BlankPdf(1));
  ASSERT_NE(first->GetInstanceSerial(), second->GetInstanceSerial());
  auto form = [](CDom& dom, uint32_t number) {
    return CXOForm::FromStream(static_cast<IStreamObject*>(Object(dom, number)));
  };
  auto font = [](IXOFormEx* copy) {
    return copy->GetDictionary()->GetDictionary("Resources")->GetDictionary("Font")->GetResolved("F1");
  };
  IXOFormEx* nested = form(*first, 11)->CopyTo(target.get(), false);
  IXOFormEx* again = form(*first, 11)->CopyTo(target.get(), false);
  IXOFormEx* other = form(*second, 11)->CopyTo(target.get(), false);
  ASSERT_NE(font(nested), nullptr);
  EXPECT_EQ(font(nested), font(again)) << "one copy of the font per source";
  EXPECT_NE(font(nested), font(other)) << "another source's font is copied anew";

  // The lookup itself is scoped: an object is found only under the serial it was copied from.
  CTreeCloner* cloner = target->GetTreeCloner();
  IObject* sourceFont = Object(*first, 8);
  // SetSource picks the source that lookups apply to and stays in force until the next call. The
  // font was copied under the first document's serial, so asking with the second's serial or with
  // 0 finds nothing.
  cloner->SetSource(second->GetInstanceSerial());
  EXPECT_EQ(cloner->FindCopy(sourceFont), nullptr);
  cloner->SetSource(0);
  EXPECT_EQ(cloner->FindCopy(sourceFont), nullptr);
  cloner->SetSource(first->GetInstanceSerial());
  EXPECT_EQ(cloner->FindCopy(sourceFont), font(nested));
}

TEST(ResourceCloningTest, ScalarsAreCopiedAtOnceAndMappedObjectsAreReplaced) {
  std::unique_ptr<CDom> source = OpenPdf(MakePdf({
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Kids[]/Count 0>>",
      "<</Length 4 0 R/Skip 5 0 R/Keep 5 0 R>>",
      "42",
      "<</Secret (x)>>",
  }));
  std::unique_ptr<CDom> target = OpenPdf(BlankPdf(1));
  IObjectFactory* factory = target->GetObjectStorage();
  CTreeCloner cloner(factory);
  INull* dropped = factory->CreateNull(false);
  // The mapping has to be there before object 5 is reached. After that, each reference to 5 leads
  // to the null object given here, and the dictionary with Secret is not copied.
  cloner.AddMapping(Object(*source, 5), dropped);
  IObject* pages = cloner.Clone(Dict(*source, 1)->Get("Pages"));
  // An indirect number reached through a reference is copied at once, not deferred.
  IObject* length = cloner.Clone(Dict(*source, 3)->Get("Length"));
  ASSERT_EQ(length->GetType(), ObjectIndirect);
  IObject* lengthCopy = static_cast<IIndirect*>(length)->GetTargetIfLoaded();
  ASSERT_NE(lengthCopy, nullptr);
  EXPECT_EQ(static_cast<INumeric*>(lengthCopy)->GetInt(), 42);
  // The source document makes the reference, so the cloner meets object 3 as it would through an
  // entry in the file.
  IObject* holder = cloner.Clone(source->GetObjectStorage()->CreateReference(Object(*source, 3)));
  cloner.Finish();
  auto* copy = static_cast<IDictionary*>(Target(pages));
  ASSERT_NE(copy, nullptr);
  auto* holderCopy = static_cast<IDictionary*>(Target(holder));
  ASSERT_NE(holderCopy, nullptr);
  EXPECT_EQ(holderCopy->GetResolved("Length"), lengthCopy);
  EXPECT_EQ(holderCopy->GetResolved("Skip"), dropped);
  EXPECT_EQ(holderCopy->GetResolved("Keep"), dropped);
  EXPECT_EQ(copy->GetArray("Kids")->GetCount(), 0u);
}

TEST(ResourceCloningTest, WithinOneDocumentResourcesNameTheSameObjects) {
  std::unique_ptr<CDom> dom = OpenPdf(SourcePdf());
  CResourceCloner cloner(dom->GetObjectStorage());
  IDictionary* copy = cloner.CloneResourcesInto(Dict(*dom, 5), Dict(*dom, 3));
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, Dict(*dom, 5));
  // In the same document the copy holds its own category dictionaries, but their entries still
  // lead to the original font and form. A change to the copy's ExtGState therefore leaves the
  // source's alone, while a change to the font itself would reach both.
  EXPECT_EQ(copy->GetDictionary("Font")->GetResolved("F1"), Object(*dom, 8));
  EXPECT_EQ(copy->GetDictionary("XObject")->GetResolved("Fm0"), Object(*dom, 9));
  EXPECT_NE(copy->GetDictionary("ExtGState"), Dict(*dom, 5)->GetDictionary("ExtGState"));
  EXPECT_EQ(cloner.CloneResourcesInto(nullptr, nullptr), nullptr);
}

TEST(ResourceCloningTest, AFormThatNamesItselfIsCopiedDeepOnce) {
  // Form 3 draws itself; form 4 heads a chain of forms deeper than the nesting cap.
  std::vector<std::string> objects = {
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Kids[]/Count 0>>",
      StreamObject("/Self Do",
                   "/Type/XObject/Subtype/Form/BBox[0 0 10 10]/Resources<</XObject<</Self 3 0 R>>>>"),
  };
  const uint32_t chain = 200;
  // Form 4 + i draws form 5 + i, so the chain runs from object 4 to 203, and the last link draws
  // form 3, which draws itself.
  for (uint32_t i = 0; i < chain; ++i) {
    const std::string next = i + 1 < chain ? std::to_string(5 + i) + " 0 R" : "3 0 R";
    objects.push_back(StreamObject(
        "/N Do", "/Type/XObject/Subtype/Form/BBox[0 0 10 10]/Resources<</XObject<</N " + next + ">>>>"));
  }
  std::unique_ptr<CDom> source = OpenPdf(MakePdf(objects));
  std::unique_ptr<CDom> target = OpenPdf(BlankPdf(1));
  const TQ::Testing::TimeBound start;
  IXOFormEx* self = nullptr;
  IXOFormEx* head = nullptr;
  const int64_t peak = Testing::HeapPeak::Of([&] {
    self = CXOForm::FromStream(static_cast<IStreamObject*>(Object(*source, 3)))->CopyTo(target.get(), true);
    head = CXOForm::FromStream(static_cast<IStreamObject*>(Object(*source, 4)))->CopyTo(target.get(), true);
  });
  EXPECT_TRUE(start.Within(2)) << start.Describe();
  EXPECT_LT(peak, int64_t{512} << 20);
  ASSERT_NE(self, nullptr);
  IDictionary* resources = self->GetDictionary()->GetDictionary("Resources");
  ASSERT_NE(resources, nullptr);
  EXPECT_EQ(resources->GetDictionary("XObject")->GetResolved("Self"), self->GetDictionary());

  // The chain is whole: every link copied, the last one reaching the copy of form 3.
  ASSERT_NE(head, nullptr);
  IDictionary* link = head->GetDictionary();
  // 199 steps lead from the copy of form 4 to that of form 203. The loop stops early at a missing
  // link, and the assertion after it then reports the break.
  for (uint32_t i = 1; i < chain && link; ++i)
    link = link->GetDictionary("Resources")->GetDictionary("XObject")->GetStream("N");
  ASSERT_NE(link, nullptr);
  // Form 3 was copied by the first CopyTo, and the chain ends at that same copy, so the target
  // remembers copies from one call to the next.
  EXPECT_EQ(link->GetDictionary("Resources")->GetDictionary("XObject")->GetResolved("N"),
            self->GetDictionary());
  int32_t counter = 0;
  // Registering the head with a page makes the chain reachable from the document, so that saving
  // has to write it: 200 links at 40 bytes or more come to over 8,000 bytes.
  CPage::FromDictionary(PageDictionary(*target, 0))
      ->GetResources(true, false)
      ->AddResource(ResourceXObject, head->GetDictionary(), counter);
  const std::string saved = Save(*target);
  EXPECT_GT(saved.size(), chain * 40u);
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
