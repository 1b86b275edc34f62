/*
 * Exercises form XObjects over a small one-page PDF built in memory: creating a form, its box,
 * matrix and structure-parent entries, editing and flushing its content, duplicating it and
 * rendering it to a bitmap. FormPdf writes the document, OpenPdf loads it, and a test reaches the
 * form either from its stream or through the page's resources. Most checks change the form through
 * its methods and then read the underlying dictionary, so they cover what would be saved as well
 * as what the getters answer. Each test opens its own document and keeps it open while it uses the
 * raw pointers taken from it.
 */
#include "engine/pdf/content/xobjects/form_xobject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/pdf/content/resources/content_resources.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/render_bitmap.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "tests/pdf/content/content_support.h"

namespace TQ {
namespace PDF {
namespace {

using namespace Content::Test;

std::string Text(const AString& value) { return std::string(value.data(), value.size()); }

// The cast is unchecked, so the number has to be that of a stream: in FormPdf's document that is 4
// (the form) or 5 (the page's content).
IStreamObject* Stream(CDom& dom, uint32_t number) {
  return static_cast<IStreamObject*>(dom.LoadObject(number, 0));
}

// The entries are spliced as they are into the dictionary of object 4. The form's content has four
// operators (rg, re, f, Do), a count a later test relies on. Its own Do of Fm0 finds a target in
// the form's resources only if the entries include a Resources dictionary naming Fm0.
std::string FormPdf(const std::string& formEntries) {
  return MakePdf({
      "<</Type/Catalog/Pages 2 0 R>>",
      "<</Type/Pages/Kids[3 0 R]/Count 1/MediaBox[0 0 200 200]>>",
      "<</Type/Page/Parent 2 0 R/Resources<</XObject<</Fm0 4 0 R>>>>/Contents 5 0 R>>",
      StreamObject("0 0 1 rg 0 0 10 10 re f /Fm0 Do", "/Type/XObject/Subtype/Form" + formEntries),
      StreamObject("/Fm0 Do"),
  });
}

TEST(FormXObjectTest, CreateFormXObjectMakesAFormStreamWithItsBox) {
  std::unique_ptr<CDom> dom = OpenPdf(FormPdf("/BBox[0 0 1 1]"));
  CXOForm* form = CreateFormXObject(dom.get(), tq_rect(0, 0, 100, 50));
  ASSERT_NE(form, nullptr);
  auto* stream = static_cast<IStreamObject*>(form->GetDictionary());
  ASSERT_EQ(stream->GetType(), ObjectStream);
  EXPECT_EQ(Text(stream->GetName("Type")->GetValue()), "XObject");
  EXPECT_EQ(Text(stream->GetName("Subtype")->GetValue()), "Form");
  IArray* box = stream->GetArray("BBox");
  ASSERT_NE(box, nullptr);
  const double expected[] = {0, 0, 100, 50};
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(box->GetNumericAt(i)->GetReal(), expected[i]);
  }
  // Looking the XObject up from the stream gives back the very object that was created, so there
  // is one form per stream and not a second wrapper with a state of its own.
  EXPECT_EQ(GetXObject(stream), form->AsRefObject());
  EXPECT_FALSE(form->IsImage());
  EXPECT_EQ(form->GetContentStream()->GetOperators()->Count(), 0u) << "no data, no operators";
  EXPECT_EQ(form->GetResources(false), nullptr);
  IResources* loose = form->GetResources(true);
  ASSERT_NE(loose, nullptr);
  EXPECT_EQ(stream->Get("Resources"), nullptr) << "a created set is not stored";
}

// The file starts with both keys, and StructParent (3) wins over StructParents (7). After that
// each setter removes the other's key, so the single getter reads whichever is left; -1 removes
// the entry, and is also the answer when neither key exists.
TEST(FormXObjectTest, StructParentEntriesExcludeEachOther) {
  std::unique_ptr<CDom> dom = OpenPdf(FormPdf("/BBox[0 0 10 10]/StructParent 3/StructParents 7"));
  CXOForm* form = CXOForm::FromStream(Stream(*dom, 4));
  IDictionary* stream = form->GetDictionary();
  EXPECT_EQ(form->GetStructParent(), 3);
  form->SetStructParents(5);
  EXPECT_EQ(stream->Get("StructParent"), nullptr);
  EXPECT_EQ(stream->GetNumeric("StructParents")->GetInt(), 5);
  EXPECT_EQ(form->GetStructParent(), 5);
  form->SetStructParent(9);
  EXPECT_EQ(stream->Get("StructParents"), nullptr);
  EXPECT_EQ(form->GetStructParent(), 9);
  form->SetStructParent(-1);
  EXPECT_EQ(stream->Get("StructParent"), nullptr);
  EXPECT_EQ(form->GetStructParent(), -1);
}

TEST(FormXObjectTest, BoxAndMatrixReadWriteAndPlaceOnTheDevice) {
  // The corners are given in reverse order, and GetBBox must still answer with the lower left
  // corner and a positive size.
  std::unique_ptr<CDom> dom = OpenPdf(FormPdf("/BBox[100 50 0 0]"));
  CXOForm* form = CXOForm::FromStream(Stream(*dom, 4));
  tq_rect box;
  ASSERT_TRUE(form->GetBBox(box));
  EXPECT_EQ(box.x, 0);
  EXPECT_EQ(box.y, 0);
  EXPECT_EQ(box.width, 100);
  EXPECT_EQ(box.height, 50);
  // Starts as something other than the identity, so the check fails if GetMatrix leaves its
  // argument untouched when there is no Matrix entry.
  tq_matrix matrix(2, 0, 0, 2, 5, 5);
  form->GetMatrix(matrix);
  EXPECT_TRUE(matrix.IsIdentity()) << "no Matrix is the identity";

  // Form space has y upwards and the device y downwards, so with a box 50 high an unrotated point
  // lands at (x, 50 - y) times resolution / 72, plus the offsets. For (100, 0) at 144 that is
  // (200, 100).
  struct Case {
    const char* name;
    int32_t rotation;
    double resolution;
    double offset;      // dx and dy
    tq_point corner;    // a corner of the box
    tq_point expected;  // where it lands on the device
  };
  const Case cases[] = {
      {"top left at the origin", 0, 72, 0, {0, 50}, {0, 0}},
      {"y downwards", 0, 72, 0, {100, 0}, {100, 50}},
      {"twice the resolution", 0, 144, 0, {100, 0}, {200, 100}},
      {"offsets", 0, 72, 7, {0, 50}, {7, 7}},
      {"half turn", 180, 72, 0, {0, 50}, {100, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tq_matrix page;
    form->GetPageMatrix(page, c.rotation, c.resolution, 1, c.offset, c.offset);
    tq_point p = c.corner;
    page.TransformPoint(p);
    EXPECT_NEAR(p.x, c.expected.x, 1e-9);
    EXPECT_NEAR(p.y, c.expected.y, 1e-9);
  }
  // Turned a quarter, the box stays on the device's positive quadrant from (dx, dy).
  tq_matrix turned;
  form->GetPageMatrix(turned, 90, 72, 1, 3, 4);
  // Works on a copy, because the untransformed box is the argument of GetBBox again below. The 100
  // x 50 box turns into 50 x 100, with its device corner at the offsets (3, 4).
  tq_rect device = box;
  device.Transform(turned);
  EXPECT_NEAR(device.x, 3, 1e-9);
  EXPECT_NEAR(device.y, 4, 1e-9);
  EXPECT_NEAR(device.width, 50, 1e-9);
  EXPECT_NEAR(device.height, 100, 1e-9);

  // The form's own matrix applies first.
  form->SetMatrix(tq_matrix(2, 0, 0, 2, 0, 0));
  // With the scale of 2 the box covers 200 x 100, so its lower right corner (100, 0) goes to (200,
  // 0) and then, with y turned over, to (200, 100).
  tq_matrix scaled;
  form->GetPageMatrix(scaled, 0, 72, 1, 0, 0);
  tq_point corner{100, 0};
  scaled.TransformPoint(corner);
  EXPECT_NEAR(corner.x, 200, 1e-9);
  EXPECT_NEAR(corner.y, 100, 1e-9);

  // A new size keeps the top edge, moved down by dy, and the left edge, moved by dx.
  form->SetPageBox(60, 80, 10, 5);
  ASSERT_TRUE(form->GetBBox(box));
  EXPECT_EQ(box.x, 10);
  EXPECT_EQ(box.width, 60);
  EXPECT_EQ(box.height, 80);
  // The top edge was at 50 and is now at 45, so the new box starts at y = 45 - 80 = -35. The
  // scale-2 matrix is still set, yet the size is taken in the form's own units.
  EXPECT_EQ(box.y + box.height, 50 - 5);
}

TEST(FormXObjectTest, EditedContentIsWrittenOnceAndReachedThroughThePageResources) {
  // The form draws itself: asking and flushing must still end.
  std::unique_ptr<CDom> dom = OpenPdf(FormPdf("/BBox[0 0 10 10]/Resources<</XObject<</Fm0 4 0 R>>>>"));
  CPage* page = CPage::FromDictionary(PageDictionary(*dom, 0));
  IResources* resources = page->GetResources(false, false);
  auto* form = static_cast<CXOForm*>(static_cast<IXOFormEx*>(resources->FindXObject("Fm0")));
  ASSERT_NE(form, nullptr);
  // Looking the form up must not count as an edit.
  EXPECT_FALSE(page->IsModified());
  auto* content = static_cast<Content::CContentStream*>(form->GetContentStream());
  // The operators are rg, re, f and Do; the n added below makes five.
  ASSERT_EQ(content->GetOperators()->Count(), 4u);
  form->GetResources(false);
  content->AddOp_n();
  content->SetModified();
  EXPECT_TRUE(form->IsModified());
  EXPECT_TRUE(page->IsModified()) << "found through the page's XObjects";

  page->Flush();
  EXPECT_FALSE(form->IsModified());
  IStreamObject* stream = form->GetStream();
  EXPECT_EQ(Text(stream->GetName("Filter")->GetValue()), "FlateDecode");
  ISmartPtr<IStream> decoded;
  stream->GetDecodedData(decoded, true);
  // None of the original operators or operands contains a lower-case n, so finding one shows that
  // the added operator was written.
  EXPECT_NE(StreamBytes(decoded.Get()).find("n"), std::string::npos);
  // Kept to compare identity, not bytes: a second write that stored a new data stream would show
  // up even if the content were equal.
  IStream* written = stream->GetData().Get();
  form->Flush();
  EXPECT_EQ(stream->GetData().Get(), written) << "nothing to write the second time";

  // Compact with 0x03 drops the operators; they come back from the stream.
  form->Compact(0x03);
  // Five, not four: the operators are parsed again from the flushed data, which includes the added
  // n.
  EXPECT_EQ(form->GetContentStream()->GetOperators()->Count(), 5u);
}

TEST(FormXObjectTest, CopiesAndWhatComesLater) {
  std::unique_ptr<CDom> dom = OpenPdf(FormPdf("/BBox[0 0 10 10]/Resources<</XObject<</Fm0 4 0 R>>>>"));
  CXOForm* form = CXOForm::FromStream(Stream(*dom, 4));
  // A missing target and the form's own document are both refused; a copy within the same document
  // is made with Duplicate.
  EXPECT_EQ(Testing::ErrorOf([&] { form->CopyToDocument(nullptr); }), ErrorInvalidParam);
  EXPECT_EQ(Testing::ErrorOf([&] { form->CopyToDocument(dom.get()); }), ErrorInvalidParam);
  auto* duplicate = static_cast<IXOFormEx*>(form->Duplicate(true));
  ASSERT_NE(duplicate, nullptr);
  EXPECT_NE(duplicate->GetDictionary(), form->GetDictionary());
  EXPECT_EQ(duplicate->GetDictionary()->GetDOM(), dom.get());
  // The form's resources refer back to the form. Had the reference been copied unchanged, Fm0 in
  // the copy would still resolve to the original stream.
  EXPECT_EQ(
      duplicate->GetDictionary()->GetDictionary("Resources")->GetDictionary("XObject")->GetResolved("Fm0"),
      duplicate->GetDictionary())
      << "the copy draws itself, not the original";

  // The PDF/A rules of a form need the conversion they report to.
  EXPECT_EQ(Testing::ErrorOf([&] { form->ConvertToPDFA(nullptr); }), ErrorInvalidParam);
}

TEST(FormXObjectTest, RenderBitmapOfAnEmptyFormIsItsBackground) {
  std::unique_ptr<CDom> dom = OpenPdf(FormPdf("/BBox[0 0 10 10]"));
  // Without a matrix a unit of the box gives one pixel, so this box renders as 30 x 20.
  CXOForm* empty = CreateFormXObject(dom.get(), tq_rect(0, 0, 30, 20));
  EXPECT_EQ(Testing::ErrorOf([&] { empty->DrawToContext(nullptr, nullptr, 0); }), ErrorInvalidUse);

  struct Case {
    const char* name;
    uint32_t background;
    uint32_t flags;
    uint32_t format;
  };
  // Opaque backgrounds give 8-bit RGB unless the caller keeps the alpha.
  const Case cases[] = {
      {"opaque", 0xFF336699u, 0, Graphics::BitmapRGB},
      {"opaque, alpha kept", 0xFF336699u, RenderFlagAlphaBitmap, Graphics::BitmapRGBA},
      {"transparent", 0x00000000u, 0, Graphics::BitmapRGBA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ISmartPtr<Graphics::IBitmapDataEx> bitmap =
        ISmartPtr<Graphics::IBitmapDataEx>::Adopt(empty->RenderBitmap(c.background, nullptr, c.flags));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetWidth(), 30u);
    EXPECT_EQ(bitmap->GetHeight(), 20u);
    EXPECT_EQ(bitmap->GetFormat(), c.format);
    if (c.format == Graphics::BitmapRGB) {
      // The rows hold red, green, blue in that order. Nothing is drawn over the background, so row
      // 5 stands for any other.
      const uint8_t* row = bitmap->GetRow(5);
      EXPECT_EQ(row[0], 0x33);
      EXPECT_EQ(row[1], 0x66);
      EXPECT_EQ(row[2], 0x99);
      bitmap->GetRow(-1);
    }
  }
  // Twice the size under a matrix of scale 2.
  const tq_matrix scale(2, 0, 0, -2, 0, 40);
  // The matrix also turns y over: y = 20 goes to 40 - 40 = 0 and y = 0 to 40, which puts the 60 x
  // 40 result on the positive side of both axes.
  ISmartPtr<Graphics::IBitmapDataEx> scaled =
      ISmartPtr<Graphics::IBitmapDataEx>::Adopt(empty->RenderBitmap(0xFFFFFFFFu, &scale, 0));
  ASSERT_NE(scaled, nullptr);
  EXPECT_EQ(scaled->GetWidth(), 60u);
  EXPECT_EQ(scaled->GetHeight(), 40u);
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
