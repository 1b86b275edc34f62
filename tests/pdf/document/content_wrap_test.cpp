// Content put between a q and a Q of the engine's own (scaled, drawn over, cropped, copied from a
// form, with annotations flattened or drawn after it) with what the content leaves open: a text
// object without its ET, q without their Q, Q without a q. Readers draw the results;
// orvane_content_wrap_vs_peers.py holds the drawings to pdftoppm and mutool.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_quad.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/graphics/d2d/path_helper.h"
#include "engine/graphics/regions/region_impl.h"
#include "engine/pdf/annotations/annot_kinds.h"
#include "engine/pdf/content/model/content_nesting.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/model/operators.h"
#include "engine/pdf/content/processors/content_process_state.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/content/xobjects/xobject_interfaces.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/page_text.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "tests/common/make_pdf.h"
#include "tests/pdf/document/dom_bytes.h"

namespace TQ {
namespace PDF {
namespace {

using Test::OpenDoc;
using Content::ContentNesting;

std::string Stream(const std::string& dictionary, const std::string& data) {
  return "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
         "\nendstream";
}

// One page (object 3) drawing `content` over resources with a font, a form (object 6) whose own
// content leaves a q and a text object open, which its Do closes for it, and a stamp (object 7)
// whose appearance (object 8) holds words.
ISmartPtr<CDoc> PageOf(const std::string& content,
                       const std::string& formContent = "q 2 0 0 2 0 0 cm BT /F1 10 Tf 5 5 Td (F) Tj") {
  const std::string objects[] = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Annots [7 0 R] "
      "/Resources << /Font << /F1 5 0 R >> /XObject << /Fm 6 0 R >> >> >>",
      Stream("", content),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      Stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources << /Font << /F1 5 0 R >> >>",
             formContent),
      "<< /Type /Annot /Subtype /Stamp /Rect [20 150 180 180] /F 4 /AP << /N 8 0 R >> >>",
      Stream("/Type /XObject /Subtype /Form /BBox [0 0 160 30] /Resources << /Font << /F1 5 0 R >> >>",
             "BT /F1 10 Tf 2 5 Td (Stamp words) Tj ET"),
  };
  return OpenDoc(Testing::MakePdf(std::vector<std::string>(std::begin(objects), std::end(objects))));
}

IDictionary* PageDict(CDoc& doc) {
  return doc.GetDom().GetDocProps()->GetPageTree()->GetPageDictionaries()[0];
}

// The operators of what the page's Contents now hold, as the content reader reads them.
std::vector<int32_t> PageOperators(CDoc& doc) {
  IDictionary* page = PageDict(doc);
  Content::CContentStream read(4u);
  EXPECT_TRUE(read.Parse(page->GetResolved("Contents"), page->GetDictionary("Resources")));
  std::vector<int32_t> ids;
  for (uint32_t i = 0; i < read.GetOperators()->Count(); ++i)
    ids.push_back((*read.GetOperators())[i]->GetType());
  return ids;
}

struct Case {
  const char* name;
  std::string content;
  ContentNesting nesting;
};

// An inline image whose four data bytes spell operators: its data never counts.
const std::string kInlineImage = "q 20 0 0 20 10 10 cm BI /W 4 /H 1 /BPC 8 /CS /G ID BT Q\nEI Q ";

const Case kCases[] = {
    {"balanced", "q 0 0 1 rg 10 10 50 50 re f Q BT /F1 12 Tf 20 100 Td (a) Tj ET", {false, 0, 0}},
    {"text left open", "0 0 1 rg BT /F1 24 Tf 30 120 Td (Open) Tj", {true, 0, 0}},
    {"q left open", "q 1 0 0 rg q 2 0 0 2 0 0 cm 10 10 20 20 re f", {false, 0, 2}},
    {"stray Q", "q 0 1 0 rg 10 10 50 50 re f Q Q 0 0 1 rg 100 100 50 50 re f", {false, 1, 0}},
    {"stray Q, then a matrix", "q Q Q 2 0 0 2 0 0 cm 0 0 1 rg 10 10 20 20 re f", {false, 1, 0}},
    {"stray Q first, then q left open", "Q Q q 2 0 0 2 0 0 cm Q q 0 0 1 rg 10 10 20 20 re f", {false, 2, 1}},
    {"text open inside a q", "q BT /F1 12 Tf 20 20 Td (in) Tj", {true, 0, 1}},
    {"operators inside strings", "BT /F1 12 Tf 20 20 Td (ET Q) Tj", {true, 0, 0}},
    {"operators in a closed string", "BT /F1 12 Tf 20 20 Td (BT q \\) q) Tj ET", {false, 0, 0}},
    {"operators in inline image data", kInlineImage + "0 0 1 rg 100 100 20 20 re f", {false, 0, 0}},
    {"operators in a comment", "% BT q Q\n0 0 1 rg 100 100 20 20 re f", {false, 0, 0}},
    {"a form that leaves its own open", "/Fm Do 1 0 0 rg 100 100 20 20 re f", {false, 0, 0}},
};

void ExpectNesting(const ContentNesting& actual, const ContentNesting& expected) {
  EXPECT_EQ(actual.textOpen, expected.textOpen);
  EXPECT_EQ(actual.strayRestores, expected.strayRestores);
  EXPECT_EQ(actual.openSaves, expected.openSaves);
}

// Where the wrap that the page's operators start with ends: the Q that restores its q, with no Q
// of the content popping it before, no Q inside a text object and nothing restored below depth 0;
// what follows starts at depth 0 outside text, and closes what it opens.
size_t WrapEnd(const std::vector<int32_t>& ids) {
  EXPECT_FALSE(ids.empty());
  if (ids.empty()) return 0;
  EXPECT_EQ(ids[0], Content::OpId_q);
  size_t end = ids.size();
  int depth = 0;
  bool inText = false;
  for (size_t i = 0; i < ids.size(); ++i) {
    SCOPED_TRACE(i);
    if (ids[i] == Content::OpId_BT) inText = true;
    if (ids[i] == Content::OpId_ET) inText = false;
    if (ids[i] == Content::OpId_q) ++depth;
    if (ids[i] == Content::OpId_Q) {
      EXPECT_FALSE(inText) << "a Q inside a text object";
      EXPECT_GT(depth, 0) << "a Q that restores nothing";
      --depth;
      if (depth == 0 && end == ids.size()) {
        end = i;
        EXPECT_FALSE(inText);
      }
    }
  }
  EXPECT_EQ(depth, 0);
  EXPECT_FALSE(inText);
  return end;
}

void ExpectWrapped(const std::vector<int32_t>& ids, size_t trailing) {
  ASSERT_GT(ids.size(), trailing);
  EXPECT_EQ(WrapEnd(ids), ids.size() - 1 - trailing) << "the wrap's q is restored early";
}

TEST(ContentNesting, CountsWhatTheReaderReads) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ISmartPtr<CDoc> doc = PageOf(c.content);
    IDictionary* page = PageDict(*doc);
    ExpectNesting(
        Content::MeasureContentNesting(page->GetResolved("Contents"), page->GetDictionary("Resources")),
        c.nesting);
  }
  // The pieces of a Contents array read as one content.
  ISmartPtr<CDoc> doc = PageOf("q BT");
  IDictionary* page = PageDict(*doc);
  IArray* pieces = page->GetObjectFactory()->CreateArray(false);
  pieces->Add(page->Get("Contents"));
  pieces->Add(page->Get("Contents"));
  ExpectNesting(Content::MeasureContentNesting(pieces, nullptr), {true, 0, 2});
}

TEST(ContentWrap, ScaledContentKeepsItsMatrixToTheEnd) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ISmartPtr<CDoc> doc = PageOf(c.content);
    ISmartPtr<IPageEx> page = doc->GetDom().GetDocProps()->GetPageTree()->GetPage(0);
    page->ScaleContent(false, 0.5, 0.25);
    page->Compact(1);
    const std::vector<int32_t> ids = PageOperators(*doc);
    ExpectWrapped(ids, 0);
    // q cm, then a q for each stray Q, so that none of them undoes the cm.
    ASSERT_GT(ids.size(), 2 + c.nesting.strayRestores);
    EXPECT_EQ(ids[1], Content::OpId_cm);
    for (uint32_t i = 0; i < c.nesting.strayRestores; ++i) EXPECT_EQ(ids[2 + i], Content::OpId_q);
  }
}

TEST(ContentWrap, AnObjectPlacedOverTheContentStartsFromAFreshState) {
  // Over stored streams and over content already read (rewritten, stray Q dropped).
  for (const bool read : {false, true}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(c.name) + (read ? ", content read first" : ""));
      ISmartPtr<CDoc> doc = PageOf(c.content);
      ISmartPtr<IPageEx> page = doc->GetDom().GetDocProps()->GetPageTree()->GetPage(0);
      if (read) {
        ASSERT_NE(page->GetContentStream(), nullptr);
      }
      auto* form = dynamic_cast<IStreamObject*>(doc->GetDom().LoadObject(6, 0));
      ASSERT_NE(form, nullptr);
      ISmartPtr<IRefObject> xobject(GetXObject(form));
      page->PlaceXObjectCore(xobject.Get(), tq_matrix(1, 0, 0, 1, 0, 0), false, 1);
      page->Compact(1);
      const std::vector<int32_t> ids = PageOperators(*doc);
      // The placed object: q Do Q after the wrap.
      ASSERT_GE(ids.size(), 4u);
      EXPECT_EQ(std::vector<int32_t>(ids.end() - 3, ids.end()),
                (std::vector<int32_t>{Content::OpId_q, Content::OpId_Do, Content::OpId_Q}));
      ExpectWrapped(ids, 3);
    }
  }
}

TEST(ContentWrap, CroppedContentStaysInsideTheClip) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ISmartPtr<CDoc> doc = PageOf(c.content);
    ISmartPtr<IPageEx> page = doc->GetDom().GetDocProps()->GetPageTree()->GetPage(0);
    ISmartPtr<Graphics::CRegion> region = ISmartPtr<Graphics::CRegion>::Adopt(new Graphics::CRegion);
    region->Add(tq_quad{{{5, 195}, {195, 195}, {5, 5}, {195, 5}}});
    Content::CContentProcessState state;
    Content::InitContentRemovalState(state, region.Get());
    state.inverted = true;
    auto* content = static_cast<Content::CContentStream*>(page->GetContentStream());
    Content::ProcessContentOperators(state, *content, page->GetResources(false, false), false);
    Content::DestroyContentProcessState(state);
    page->Compact(1);
    const std::vector<int32_t> ids = PageOperators(*doc);
    ExpectWrapped(ids, 0);
    // The clip comes right after the wrap's q, before any of the content.
    ASSERT_GT(ids.size(), 3u);
    EXPECT_EQ(ids[1], Content::OpId_m);
  }
}

TEST(ContentWrap, AFormCopiedOntoABlankPageKeepsItsPlacement) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The form's content is the case; the blank page takes it as its own content.
    ISmartPtr<CDoc> doc = PageOf("", c.content);
    IDictionary* dictionary = PageDict(*doc);
    dictionary->Remove("Contents");
    dictionary->Remove("MediaBox");
    ISmartPtr<IPageEx> page = doc->GetDom().GetDocProps()->GetPageTree()->GetPage(0);
    auto* form = dynamic_cast<IStreamObject*>(doc->GetDom().LoadObject(6, 0));
    ASSERT_NE(form, nullptr);
    ISmartPtr<IRefObject> xobject(GetXObject(form));
    page->PlaceXObjectInRect(xobject.Get(), tq_rect(0, 0, 100, 50), false);
    page->Compact(1);
    const std::vector<int32_t> ids = PageOperators(*doc);
    ExpectWrapped(ids, 0);
    EXPECT_EQ(ids[1], Content::OpId_cm);
  }
}

TEST(ContentWrap, FlattenedAnnotationsAreDrawnAfterTheContentIsClosed) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ISmartPtr<CDoc> doc = PageOf(c.content);
    ISmartPtr<IPageEx> page = doc->GetDom().GetDocProps()->GetPageTree()->GetPage(0);
    ASSERT_TRUE(page->FlattenAnnotations(0xFFFFFFFFu, 0, nullptr));
    page->Compact(1);
    // The stamp: q, its clip (re W n), cm, Do, Q.
    const std::vector<int32_t> ids = PageOperators(*doc);
    ExpectWrapped(ids, 7);
    EXPECT_EQ(ids.back(), Content::OpId_Q);
    EXPECT_EQ(ids[ids.size() - 2], Content::OpId_Do);
  }
}

TEST(ContentWrap, AFormOfThePageDrawsItsAnnotationsAfterTheContentIsClosed) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ISmartPtr<CDoc> doc = PageOf(c.content);
    ISmartPtr<IPageEx> page = doc->GetDom().GetDocProps()->GetPageTree()->GetPage(0);
    ISmartPtr<IXOFormEx> form =
        ISmartPtr<IXOFormEx>::Adopt(page->ToFormXObjectWithAnnots(0xFFFFFFFFu, nullptr));
    ASSERT_TRUE(form);
    IDictionary* dictionary = form->GetDictionary();
    Content::CContentStream read(4u);
    EXPECT_TRUE(read.Parse(dictionary, dictionary->GetDictionary("Resources")));
    std::vector<int32_t> ids;
    for (uint32_t i = 0; i < read.GetOperators()->Count(); ++i)
      ids.push_back((*read.GetOperators())[i]->GetType());
    const size_t end = WrapEnd(ids);
    ASSERT_LT(end + 1, ids.size()) << "the stamp is drawn after the content";
    EXPECT_EQ(ids[end + 1], Content::OpId_q);
    EXPECT_NE(std::find(ids.begin() + static_cast<std::ptrdiff_t>(end), ids.end(), Content::OpId_Do),
              ids.end());
  }
}

TEST(ContentWrap, AnnotationTextIsReadWhereTheAppearanceShowsIt) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ISmartPtr<CDoc> doc = PageOf(c.content);
    ISmartPtr<IPageEx> page = doc->GetDom().GetDocProps()->GetPageTree()->GetPage(0);
    // A matrix the content leaves in force would move the stamp's words off the page.
    const std::u16string text(
        GetRefStringText(page->ExtractText(TextOptions{0x1003500, AnnotKindStamp}).Get()));
    EXPECT_NE(text.find(u"Stamp words"), std::u16string::npos);
  }
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
