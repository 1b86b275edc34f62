// A page's content as a whole: made into a form XObject, given a form or an image over or under
// it, scaled and turned with its annotations, and run through the layer flattener and the content
// processor. The drawing of the results is checked against qpdf by orvane_edit_vs_qpdf.py.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/model/rich_object.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/graphics/d2d/path_helper.h"
#include "engine/graphics/regions/region_impl.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/processors/content_kind_remover.h"
#include "engine/pdf/content/processors/content_process_state.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/content/xobjects/xobject_interfaces.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/undo_list.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/text_string.h"
#include "engine/pdf/objects/undo/undo_pdf_transaction.h"
#include "tests/common/cpu_time.h"
#include "tests/common/engine_error.h"
#include "tests/common/make_pdf.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/pdf/document/dom_bytes.h"

namespace TQ {
namespace PDF {
namespace {

using Test::OpenDoc;
using Testing::ErrorOf;

// The Length counts the operators and not the line feed put before endstream, so Content("0 g")
// declares 3 bytes. Decoding such a stream therefore gives back exactly the string passed in.
std::string Content(const std::string& operators) {
  return "<< /Length " + std::to_string(operators.size()) + " >>\nstream\n" + operators + "\nendstream";
}

// A document of the given pages (objects 3 on) and further objects after them.
ISmartPtr<CDoc> Document(const std::vector<std::string>& pages, const std::vector<std::string>& more = {}) {
  // Object 1 is the catalog and 2 the page tree, so page i is object 3 + i and more[j] is object 3
  // + pages.size() + j. With one page the first further object is 4; with three pages it is 6. The
  // object numbers written into the tests' page dictionaries depend on this, so adding a page
  // shifts the numbers of the objects after it.
  std::string kids;
  for (size_t i = 0; i < pages.size(); ++i) kids += std::to_string(3 + i) + " 0 R ";
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>"};
  for (const std::string& page : pages) objects.push_back(page);
  for (const std::string& object : more) objects.push_back(object);
  return OpenDoc(Testing::MakePdf(objects));
}

CPages* Pages(CDoc& doc) { return doc.GetDom().GetDocProps()->GetPageTree(); }
// The index counts from 0 and is not checked here, so it must be below the number of pages. The
// pointer is borrowed from the document, which has to outlive its use.
IDictionary* PageDict(CDoc& doc, uint32_t index) { return Pages(doc)->GetPageDictionaries()[index]; }

// Gives the decoded bytes of a stream. The data is rewound first, since the read starts at the
// current position, and the string is then cut to the count that Read returns, so a short read
// leaves no zero bytes at the end.
std::string Decoded(CDoc& doc, IStreamObject* stream) {
  ISmartPtr<IStream> data;
  doc.GetDom().DecodeStream(stream, data, true);
  data->Rewind();
  std::string bytes(static_cast<size_t>(data->GetSize()), '\0');
  if (!bytes.empty()) bytes.resize(data->Read(bytes.data(), static_cast<uint32_t>(bytes.size())));
  return bytes;
}

// The tokens of a content stream, whitespace dropped.
std::vector<std::string> Tokens(const std::string& text) {
  // Splitting at whitespace makes the comparison independent of line breaks and spacing in the
  // written content. It knows no PDF syntax: a literal string holding a space would come apart
  // into two tokens.
  std::istringstream in(text);
  std::vector<std::string> tokens;
  for (std::string token; in >> token;) tokens.push_back(token);
  return tokens;
}

// The tokens of each stream of the page's Contents.
std::vector<std::vector<std::string>> ContentsTokens(CDoc& doc, IDictionary* page) {
  // One entry per stream, so a test can check where the content is divided as well as what it
  // says. A page without Contents gives no entries at all, which differs from one entry without
  // tokens for an empty stream.
  std::vector<std::vector<std::string>> streams;
  IObject* contents = page->GetResolved("Contents");
  if (!contents) return streams;
  if (contents->GetType() == ObjectStream) {
    streams.push_back(Tokens(Decoded(doc, static_cast<IStreamObject*>(contents))));
    return streams;
  }
  // A value that is not a stream is taken to be an array without a further check, as these are the
  // two forms the format allows for Contents.
  auto* array = static_cast<IArray*>(contents);
  for (uint32_t i = 0; i < array->GetCount(); ++i) {
    auto* stream = static_cast<IStreamObject*>(array->GetResolvedAt(i));
    streams.push_back(stream ? Tokens(Decoded(doc, stream)) : std::vector<std::string>{"<none>"});
  }
  return streams;
}

// A missing array gives an empty list and an element that is not a number gives NaN. Both make
// ExpectNear fail instead of crashing: the first by its size, the second because NaN is within no
// tolerance of anything.
std::vector<double> Numbers(IArray* array) {
  std::vector<double> values;
  for (uint32_t i = 0; array && i < array->GetCount(); ++i) {
    INumeric* n = array->GetNumericAt(i);
    values.push_back(n ? n->GetReal() : std::nan(""));
  }
  return values;
}

void ExpectNear(const std::vector<double>& actual, const std::vector<double>& expected) {
  // The sizes are asserted before the loop so that it cannot index past the shorter list. A failed
  // ASSERT leaves this helper only; the calling test goes on and is still reported as failed.
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-9) << "element " << i;
}

// A grey image XObject of the document, 30 by 20 pixels (object `number`).
std::string Image() {
  // One component of 8 bits for 30 by 20 pixels makes 600 bytes, which is both the Length and the
  // size of the unfiltered data. Changing the width or height means changing the two together.
  return "<< /Type /XObject /Subtype /Image /Width 30 /Height 20 /ColorSpace /DeviceGray "
         "/BitsPerComponent 8 /Length 600 >>\nstream\n" +
         std::string(600, '\x80') + "\nendstream";
}

// Gives the XObject for a stream object of the document. If the number does not name a stream, the
// expectation fails and a null pointer is returned, so the caller continues with null.
ISmartPtr<IRefObject> XObjectOf(CDoc& doc, uint32_t number) {
  auto* stream = dynamic_cast<IStreamObject*>(doc.GetDom().LoadObject(number, 0));
  EXPECT_NE(stream, nullptr);
  return ISmartPtr<IRefObject>(stream ? GetXObject(stream) : nullptr);
}

// The identity leaves the position to the engine: passed to a placement on a page with a box, it
// puts the object in the middle of that box, as the expected cm operators below show.
const tq_matrix kIdentity(1, 0, 0, 1, 0, 0);

// After a placement, with the content written back: the page's MediaBox, and its Contents
// stream by stream ("NAME" standing for the name the page's resources give `xobject`).
void ExpectPlaced(CDoc& doc, IPageEx* page, IRefObject* xobject, const std::vector<double>& mediaBox,
                  const std::vector<std::vector<std::string>>& expected) {
  // Compact must come before anything is read from the dictionary, because the checks look at the
  // streams in the page's dictionary and not at content held in parsed form.
  page->Compact(1);
  IDictionary* dictionary = PageDict(doc, 0);
  ExpectNear(Numbers(dictionary->GetArray("MediaBox")), mediaBox);
  const std::vector<std::vector<std::string>> contents = ContentsTokens(doc, dictionary);
  ASSERT_EQ(contents.size(), expected.size());
  IResources* resources = page->GetResources(false, false);
  for (size_t i = 0; i < contents.size(); ++i) {
    ASSERT_EQ(contents[i].size(), expected[i].size()) << "stream " << i;
    for (size_t t = 0; t < contents[i].size(); ++t) {
      // The engine chooses the resource name, so the test cannot spell it out. The token is
      // checked by what it leads to: without its slash it must find the very object that was
      // placed. Each other token has to match literally.
      if (expected[i][t] != "NAME") {
        EXPECT_EQ(contents[i][t], expected[i][t]) << "stream " << i << " token " << t;
        continue;
      }
      ASSERT_EQ(contents[i][t][0], '/');
      EXPECT_EQ(resources->FindXObject(contents[i][t].substr(1)), xobject);
    }
  }
}

// Each case places one object in a fresh document and compares the MediaBox and the content
// streams. An object laid over existing content needs that content enclosed in q and Q, or its
// colour and matrix would carry over into the object. One laid under comes first with its own q
// and Q, so the old stream stays as it was.
TEST(PagePlace, PlacingGivesTheContentsAndBoxesOfEachCase) {
  const std::string S = "1 0 0 rg 0 0 50 50 re f";
  const std::string form =
      "<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << >> /Length 19 >>"
      "\nstream\n0 0 1 rg 0 0 9 9 re f\nendstream";
  // One placement and its expected result. The single page makes the further objects 4 the stream
  // S, 5 the image, 6 the small form and 7 the large form.
  struct Case {
    const char* name;
    std::string page;
    // True places the image, object 5, and false the small form, object 6, unless the field object
    // names another one.
    bool image;
    bool underlay;
    // Parses the page's content before the placement. The result is then written as one stream
    // holding the old operators and the new ones, where unparsed content stays in its own stream
    // between two added ones.
    bool parseFirst;
    tq_matrix matrix;
    std::vector<double> mediaBox;
    std::vector<std::vector<std::string>> contents;  // "NAME" stands for the resource name
    // With 1 the object is drawn through a Do operator even on an empty page; the next test shows
    // what 0 does there. Adding kPlaceFit shrinks an object larger than the page.
    int32_t mode = 1;
    uint32_t object = 0;  // the XObject placed, when not the image or the small form
  };
  const std::vector<std::string> S_tokens = Tokens(S);
  // An image fills the unit square, so its cm carries the size: 30 and 20, moved by (200 - 30) / 2
  // = 85 and (300 - 20) / 2 = 140. A form has its size in its BBox, so the 100 by 100 one is only
  // moved, by 50 and 100. For the 400 by 400 form, fitting takes the smaller of 200 / 400 and 300
  // / 400, which is .5, and centres the resulting 200 by 200 with an offset of 0 and 50.
  const Case cases[] = {
      {"empty page takes the image's box",
       "<< /Type /Page /Parent 2 0 R >>",
       true,
       false,
       false,
       tq_matrix(1, 0, 0, 1, 5, 7),
       {5, 7, 35, 27},
       {{"q", "30", "0", "0", "20", "5", "7", "cm", "NAME", "Do", "Q"}}},
      {"image centred on a page",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] /Contents 4 0 R >>",
       true,
       false,
       false,
       kIdentity,
       {0, 0, 200, 300},
       {{"q"}, S_tokens, {"Q", "q", "30", "0", "0", "20", "85", "140", "cm", "NAME", "Do", "Q"}}},
      {"one stream S and a form over it",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] /Contents 4 0 R >>",
       false,
       false,
       false,
       kIdentity,
       {0, 0, 200, 300},
       {{"q"}, S_tokens, {"Q", "q", "1", "0", "0", "1", "50", "100", "cm", "NAME", "Do", "Q"}}},
      {"one stream S and a form under it",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] /Contents 4 0 R >>",
       false,
       true,
       false,
       kIdentity,
       {0, 0, 200, 300},
       {{"q", "1", "0", "0", "1", "50", "100", "cm", "NAME", "Do", "Q"}, S_tokens}},
      {"parsed content with a form over it",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] /Contents 4 0 R >>",
       false,
       false,
       true,
       kIdentity,
       {0, 0, 200, 300},
       {[&] {
         // The same operators as in the unparsed case, but in a single list, since parsed content
         // is written back as one stream.
         std::vector<std::string> all = {"q"};
         all.insert(all.end(), S_tokens.begin(), S_tokens.end());
         for (const char* t : {"Q", "q", "1", "0", "0", "1", "50", "100", "cm", "NAME", "Do", "Q"})
           all.push_back(t);
         return all;
       }()}},
      {"a page without content takes the form under nothing",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>",
       false,
       false,
       false,
       kIdentity,
       {0, 0, 200, 300},
       {{"q", "1", "0", "0", "1", "50", "100", "cm", "NAME", "Do", "Q"}}},
      // A page turned by its Rotate shows what is placed on it upright.
      {"form on a page turned by 90",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] /Rotate 90 >>",
       false,
       false,
       false,
       kIdentity,
       {0, 0, 200, 300},
       {{"q", "0", "1", "-1", "0", "150", "100", "cm", "NAME", "Do", "Q"}}},
      {"image on a page turned by 90",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] /Rotate 90 >>",
       true,
       false,
       false,
       kIdentity,
       {0, 0, 200, 300},
       {{"q", "0", "30", "-20", "0", "110", "135", "cm", "NAME", "Do", "Q"}}},
      {"form larger than the page at full size",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>",
       false,
       false,
       false,
       kIdentity,
       {0, 0, 200, 300},
       {{"q", "1", "0", "0", "1", "-100", "-50", "cm", "NAME", "Do", "Q"}},
       1,
       7},
      {"form larger than the page, fitted",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>",
       false,
       false,
       false,
       kIdentity,
       {0, 0, 200, 300},
       {{"q", ".5", "0", "0", ".5", "0", "50", "cm", "NAME", "Do", "Q"}},
       1 | kPlaceFit,
       7},
      {"form fitted on a page turned by 270",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] /Rotate 270 >>",
       false,
       false,
       false,
       kIdentity,
       {0, 0, 200, 300},
       {{"q", "0", "-.5", ".5", "0", "0", "250", "cm", "NAME", "Do", "Q"}},
       1 | kPlaceFit,
       7},
      {"small form is not enlarged by fit",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>",
       false,
       false,
       false,
       kIdentity,
       {0, 0, 200, 300},
       {{"q", "1", "0", "0", "1", "50", "100", "cm", "NAME", "Do", "Q"}},
       1 | kPlaceFit},
  };
  // Larger than the 200 by 300 page in both directions. At full size it hangs over evenly, moved
  // by (200 - 400) / 2 = -100 and (300 - 400) / 2 = -50.
  const std::string large =
      "<< /Type /XObject /Subtype /Form /BBox [0 0 400 400] /Resources << >> /Length 19 >>"
      "\nstream\n0 0 1 rg 0 0 9 9 re f\nendstream";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new document for each case, because a placement changes the page and its resources and
    // would show up in the next comparison.
    ISmartPtr<CDoc> doc = Document({c.page}, {Content(S), Image(), form, large});
    ISmartPtr<IPageEx> page = Pages(*doc)->GetPage(0);
    if (c.parseFirst) page->GetContentStream();
    // The explicit object number wins; 0 means none was given and leaves the choice to the image
    // flag.
    ISmartPtr<IRefObject> xobject = XObjectOf(*doc, c.object ? c.object : c.image ? 5 : 6);
    page->PlaceXObjectCore(xobject.Get(), c.matrix, c.underlay, c.mode);
    ExpectPlaced(*doc, page.Get(), xobject.Get(), c.mediaBox, c.contents);
  }
}

// In mode 0 a page with neither box nor content does not draw the form as an XObject but becomes a
// page with the same data: the MediaBox comes from the BBox, [10 20 110 70], and no q, cm or Do is
// added.
TEST(PagePlace, EmptyPageInModeZeroTakesTheFormDataAsItsContent) {
  const std::string form =
      "<< /Type /XObject /Subtype /Form /BBox [10 20 110 70] /Resources 5 0 R /Length 19 >>"
      "\nstream\n0 0 1 rg 0 0 9 9 re f\nendstream";
  ISmartPtr<CDoc> doc = Document({"<< /Type /Page /Parent 2 0 R >>"}, {form, "<< /ProcSet [/PDF] >>"});
  ISmartPtr<IPageEx> page = Pages(*doc)->GetPage(0);
  ISmartPtr<IRefObject> xobject = XObjectOf(*doc, 4);
  page->PlaceXObjectCore(xobject.Get(), kIdentity, false, 0);
  IDictionary* dictionary = PageDict(*doc, 0);
  ExpectNear(Numbers(dictionary->GetArray("MediaBox")), {10, 20, 110, 70});
  auto* contents = dynamic_cast<IStreamObject*>(dictionary->GetResolved("Contents"));
  ASSERT_NE(contents, nullptr);
  EXPECT_EQ(Decoded(*doc, contents), "0 0 1 rg 0 0 9 9 re f");
  // Pointers are compared, so the page must refer to the form's own resource object 5; a
  // dictionary with equal entries would not pass.
  EXPECT_EQ(dictionary->GetResolved("Resources"), doc->GetDom().LoadObject(5, 0));
}

// The object's box is mapped onto the rectangle with separate scales for width and height. The
// scale is the rectangle's extent over the box's, and the offset is the rectangle's corner less
// the scaled corner of the box.
TEST(PagePlace, PlacingIntoARectangleStretchesTheObjectOntoIt) {
  const std::string S = "1 0 0 rg 0 0 50 50 re f";
  // 100 by 50, not at the origin: the cm must move its corner as well as scale it.
  const std::string form =
      "<< /Type /XObject /Subtype /Form /BBox [10 20 110 70] /Resources << >> /Length 19 >>"
      "\nstream\n0 0 1 rg 0 0 9 9 re f\nendstream";
  // The same box shown through a Matrix that turns it a quarter (-70 10 -20 110 on the page).
  const std::string turned =
      "<< /Type /XObject /Subtype /Form /BBox [10 20 110 70] /Matrix [0 1 -1 0 0 0] /Resources << >> "
      "/Length 19 >>\nstream\n0 0 1 rg 0 0 9 9 re f\nendstream";
  struct Case {
    const char* name;
    std::string page;
    uint32_t object;  // 5 the 30 by 20 image, 6 the form, 7 the turned form
    // Corner, then width and height. Negative extents reach back from the corner: (80, 40, -60,
    // -10) covers 20 to 80 and 30 to 40, the same area as (20, 30, 60, 10).
    tq_rect rect;
    std::vector<double> mediaBox;
    std::vector<std::vector<std::string>> contents;  // "NAME" stands for the resource name
  };
  const std::vector<std::string> S_tokens = Tokens(S);
  const std::string full = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] /Contents 4 0 R >>";
  // The form's box of 100 by 50 at (10, 20) goes onto 50 by 100 at the origin with the scales .5
  // and 2 and the offsets 0 - 10 * .5 = -5 and 0 - 20 * 2 = -40. The turned form shows as 50 by
  // 100 at (-70, 10), so onto 100 by 100 it takes the scales 2 and 1 and the offsets 140 and -10.
  const Case cases[] = {
      {"image stretched, its aspect given up",
       full,
       5,
       tq_rect(20, 30, 60, 10),
       {0, 0, 200, 300},
       {{"q"}, S_tokens, {"Q", "q", "60", "0", "0", "10", "20", "30", "cm", "NAME", "Do", "Q"}}},
      {"negative extents are flipped",
       full,
       5,
       tq_rect(80, 40, -60, -10),
       {0, 0, 200, 300},
       {{"q"}, S_tokens, {"Q", "q", "60", "0", "0", "10", "20", "30", "cm", "NAME", "Do", "Q"}}},
      {"form box moved and scaled onto the rectangle",
       full,
       6,
       tq_rect(0, 0, 50, 100),
       {0, 0, 200, 300},
       {{"q"}, S_tokens, {"Q", "q", ".5", "0", "0", "2", "-5", "-40", "cm", "NAME", "Do", "Q"}}},
      {"form box as its Matrix shows it",
       full,
       7,
       tq_rect(0, 0, 100, 100),
       {0, 0, 200, 300},
       {{"q"}, S_tokens, {"Q", "q", "2", "0", "0", "1", "140", "-10", "cm", "NAME", "Do", "Q"}}},
      {"the rectangle is page space, whatever the page's Rotate",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] /Rotate 90 /Contents 4 0 R >>",
       5,
       tq_rect(20, 30, 60, 10),
       {0, 0, 200, 300},
       {{"q"}, S_tokens, {"Q", "q", "60", "0", "0", "10", "20", "30", "cm", "NAME", "Do", "Q"}}},
      {"a page with a box but no content takes the image's size first",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>",
       5,
       tq_rect(20, 30, 60, 10),
       {0, 0, 30, 20},
       {{"q", "60", "0", "0", "10", "20", "30", "cm", "NAME", "Do", "Q"}}},
      {"a page whose visible box has no area takes the image's size first",
       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] /CropBox [300 300 400 400] /Contents 4 0 R >>",
       5,
       tq_rect(20, 30, 60, 10),
       {0, 0, 30, 20},
       {{"q"}, S_tokens, {"Q", "q", "60", "0", "0", "10", "20", "30", "cm", "NAME", "Do", "Q"}}},
      {"a blank page takes the image's size first",
       "<< /Type /Page /Parent 2 0 R >>",
       5,
       tq_rect(5, 5, 10, 10),
       {0, 0, 30, 20},
       {{"q", "10", "0", "0", "10", "5", "5", "cm", "NAME", "Do", "Q"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ISmartPtr<CDoc> doc = Document({c.page}, {Content(S), Image(), form, turned});
    ISmartPtr<IPageEx> page = Pages(*doc)->GetPage(0);
    ISmartPtr<IRefObject> xobject = XObjectOf(*doc, c.object);
    // The last argument keeps a form as an XObject. The test after this one shows that it decides
    // the result when the page is blank.
    page->PlaceXObjectInRect(xobject.Get(), c.rect, true);
    ExpectPlaced(*doc, page.Get(), xobject.Get(), c.mediaBox, c.contents);
  }
}

TEST(PagePlace, ABlankPageCopiesAFormIntoTheRectangleUnlessItIsKeptAsAForm) {
  const std::string form =
      "<< /Type /XObject /Subtype /Form /BBox [10 20 110 70] /Resources 5 0 R /Length 19 >>"
      "\nstream\n0 0 1 rg 0 0 9 9 re f\nendstream";
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    ISmartPtr<CDoc> doc = Document({"<< /Type /Page /Parent 2 0 R >>"}, {form, "<< /ProcSet [/PDF] >>"});
    ISmartPtr<IPageEx> page = Pages(*doc)->GetPage(0);
    ISmartPtr<IRefObject> xobject = XObjectOf(*doc, 4);
    // The form's box is 100 by 50 at (10, 20) and the rectangle 200 by 50 at the same corner, so x
    // doubles and y keeps its size. The offset is 10 - 2 * 10 = -10 in x and 20 - 20 = 0 in y.
    page->PlaceXObjectInRect(xobject.Get(), tq_rect(10, 20, 200, 50), keep);
    page->Compact(1);
    IDictionary* dictionary = PageDict(*doc, 0);
    ExpectNear(Numbers(dictionary->GetArray("MediaBox")), {10, 20, 110, 70});
    const std::vector<std::vector<std::string>> contents = ContentsTokens(*doc, dictionary);
    if (keep) {
      ASSERT_EQ(contents.size(), 1u);
      // The tokens are q, six numbers, cm, the name, Do and Q, 11 together, which puts the
      // resource name at index 8.
      EXPECT_EQ(contents[0].size(), 11u);
      EXPECT_NE(page->GetResources(false, false)->FindXObject(contents[0][8].substr(1)), nullptr);
      continue;
    }
    // The form's operators themselves, drawn twice as wide from its corner.
    const std::vector<std::vector<std::string>> expected = {
        {"q", "2", "0", "0", "1", "-10", "0", "cm"}, Tokens("0 0 1 rg 0 0 9 9 re f"), {"Q"}};
    EXPECT_EQ(contents, expected);
    // The copied operators may use names from the form's resources, so the page takes over that
    // same resource object along with them.
    EXPECT_EQ(dictionary->GetResolved("Resources"), doc->GetDom().LoadObject(5, 0));
  }
}

// Covers a rectangle without width, one without height, one with a NaN and one with an infinite
// extent, and then an object of another document and a null one. Each has to be refused before the
// page is touched, which the last check confirms.
TEST(PagePlace, ARectangleWithoutAreaOrAForeignObjectIsRefused) {
  ISmartPtr<CDoc> doc = Document({"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>"}, {Image()});
  // The second document is built exactly like the first, so its image has the same object number
  // and the same data. What makes it foreign is the document it belongs to and nothing else.
  ISmartPtr<CDoc> other = Document({"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>"}, {Image()});
  ISmartPtr<IPageEx> page = Pages(*doc)->GetPage(0);
  ISmartPtr<IRefObject> image = XObjectOf(*doc, 4);
  ISmartPtr<IRefObject> foreign = XObjectOf(*other, 4);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const tq_rect& rect : {tq_rect(0, 0, 0, 10), tq_rect(0, 0, 10, 0), tq_rect(nan, 0, 10, 10),
                              tq_rect(0, 0, std::numeric_limits<double>::infinity(), 10)})
    EXPECT_EQ(ErrorOf([&] { page->PlaceXObjectInRect(image.Get(), rect, true); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { page->PlaceXObjectInRect(foreign.Get(), tq_rect(0, 0, 10, 10), true); }),
            ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { page->PlaceXObjectInRect(nullptr, tq_rect(0, 0, 10, 10), true); }),
            ErrorInvalidParam);
  // A refused call leaves nothing behind: after all the attempts the page still has no Contents
  // entry.
  EXPECT_EQ(PageDict(*doc, 0)->Get("Contents"), nullptr);
}

TEST(PagePlace, ForeignOrUnplaceableObjectsAreRefused) {
  ISmartPtr<CDoc> doc = Document({"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>"}, {Image()});
  ISmartPtr<CDoc> other = Document({"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>"}, {Image()});
  ISmartPtr<IPageEx> page = Pages(*doc)->GetPage(0);
  ISmartPtr<IRefObject> foreign = XObjectOf(*other, 4);
  EXPECT_EQ(ErrorOf([&] { page->PlaceXObject(foreign.Get(), kIdentity, false); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { page->PlaceXObject(nullptr, kIdentity, false); }), ErrorInvalidParam);
  // The page is itself a reference object and belongs to the right document, but it is neither an
  // image nor a form, so it must be refused as well.
  EXPECT_EQ(ErrorOf([&] { page->PlaceXObject(page.Get(), kIdentity, false); }), ErrorInvalidParam);
  ISmartPtr<IRefObject> image = XObjectOf(*doc, 4);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(ErrorOf([&] { page->PlaceXObject(image.Get(), tq_matrix(nan, 0, 0, 1, 0, 0), false); }),
            ErrorInvalidParam);
  EXPECT_EQ(PageDict(*doc, 0)->Get("Contents"), nullptr);
}

// Follows a placement through an undo: the streams are three after it, and after the undo the page
// refers to its first content stream again and parses to the single operator it began with.
TEST(PagePlace, PlacingUnderAnUndoTransactionIsUndone) {
  ISmartPtr<CDoc> doc = Document({"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] /Contents 4 0 R >>"},
                                 {Content("0 g"), Image()});
  ISmartPtr<Viewer::CUndoList> list = MakeRef<Viewer::CUndoList>();
  ISmartPtr<CUndoPDFTransaction> transaction = MakeRef<CUndoPDFTransaction>(nullptr, list.Get());
  // The undo manager has to be in place before the page is changed; changes made earlier would not
  // be in the list that is undone below.
  doc->GetDom().SetUndoManager(transaction.Get());
  ISmartPtr<IPageEx> page = Pages(*doc)->GetPage(0);
  // Parsing before the placement means the page already holds a parsed form of its content, which
  // would be out of date after the undo if the page kept it.
  page->GetContentStream();
  ISmartPtr<IRefObject> image = XObjectOf(*doc, 5);
  page->PlaceXObject(image.Get(), kIdentity, false);
  IDictionary* dictionary = PageDict(*doc, 0);
  EXPECT_EQ(ContentsTokens(*doc, dictionary).size(), 3u);
  ASSERT_GT(list->GetCount(), 0u);
  list->Undo();
  // The document is detached from the transaction while both still exist, and the checks after
  // this run without an undo manager.
  doc->GetDom().SetUndoManager(nullptr);
  EXPECT_EQ(dictionary->GetResolved("Contents"), doc->GetDom().LoadObject(4, 0));
  // The page reads its content again from what the undo restored.
  EXPECT_EQ(page->GetContentStream()->GetOperators()->Count(), 1u);
}

// Three pages share object 6 as content: one has two streams and a Rotate, one a UserUnit, and one
// just the single stream. The order of the blocks matters, because the last one turns object 6
// itself into a form and the first two expect it to be plain content.
TEST(PageForm, MakeFormXObjectShowsThePageAsSeenAndKeepsStreamBoundaries) {
  ISmartPtr<CDoc> doc =
      Document({"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Rotate 90 /Contents [6 0 R 7 0 R] "
                "/Resources << /ProcSet [/PDF] >> >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /UserUnit 2 /Contents 6 0 R >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 6 0 R >>"},
               {Content("0 0 10 10 re"), Content("f")});
  {
    ISmartPtr<IPageEx> page = Pages(*doc)->GetPage(0);
    ISmartPtr<IXOFormEx> form = ISmartPtr<IXOFormEx>::Adopt(page->MakeFormXObject(nullptr, true));
    IDictionary* stream = form->GetDictionary();
    // The BBox stays in the page's unturned coordinates, and the turn is in the Matrix alone. It
    // sends (x, y) to (y, 300 - x), so the corner (300, 0) goes to (0, 0) and (0, 200) to (200,
    // 300).
    ExpectNear(Numbers(stream->GetArray("BBox")), {0, 0, 300, 200});
    // Upright: the quarter turn back, 200 wide and 300 high.
    ExpectNear(Numbers(stream->GetArray("Matrix")), {0, -1, 1, 0, 0, 300});
    // Two streams become one, a line feed where they met: "re" and "f" stay two operators.
    EXPECT_EQ(Decoded(*doc, static_cast<IStreamObject*>(stream)), "0 0 10 10 re\nf");
    EXPECT_EQ(form->GetContentStream()->GetOperators()->Count(), 2u);
    ASSERT_NE(stream->GetDictionary("Resources"), nullptr);
    EXPECT_NE(stream->GetDictionary("Resources")->Get("ProcSet"), nullptr);
  }
  {
    ISmartPtr<IPageEx> page = Pages(*doc)->GetPage(1);
    ISmartPtr<IXOFormEx> form = ISmartPtr<IXOFormEx>::Adopt(page->MakeFormXObject(nullptr, false));
    // A UserUnit of 2 makes each unit of the page twice as large, and the form carries this as a
    // scale of 2 in its Matrix.
    ExpectNear(Numbers(form->GetDictionary()->GetArray("Matrix")), {2, 0, 0, 2, 0, 0});
    // Without reuse the form must be a new stream, even though the page has a single stream that
    // could have served.
    EXPECT_NE(form->GetDictionary(), doc->GetDom().LoadObject(6, 0));
  }
  {
    // Reuse turns the single stream itself into the form.
    ISmartPtr<IPageEx> page = Pages(*doc)->GetPage(2);
    ISmartPtr<IXOFormEx> form = ISmartPtr<IXOFormEx>::Adopt(page->MakeFormXObject(nullptr, true));
    EXPECT_EQ(form->GetDictionary(), doc->GetDom().LoadObject(6, 0));
    // A page without Rotate or UserUnit needs no change of coordinates, so the Matrix is left out
    // and not written as an identity.
    EXPECT_EQ(form->GetDictionary()->GetArray("Matrix"), nullptr);
  }
}

// The form made for another document must bring its resources with it. The image its content draws
// has to exist in the target, as a reference back to an object of the source would mean nothing
// there.
TEST(PageForm, ToFormXObjectCopiesIntoAnotherDocument) {
  ISmartPtr<CDoc> doc = Document({"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R "
                                  "/Resources << /XObject << /Im 5 0 R >> >> >>"},
                                 {Content("q 10 0 0 10 0 0 cm /Im Do Q"), Image()});
  ISmartPtr<CDoc> target = Document({"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>"});
  ISmartPtr<IPageEx> page = Pages(*doc)->GetPage(0);
  ISmartPtr<IXOFormEx> form = ISmartPtr<IXOFormEx>::Adopt(page->ToFormXObject(target.Get()));
  IDictionary* stream = form->GetDictionary();
  // The factory shows which document the new stream belongs to; it must be the storage of the
  // target and not of the page's own document.
  EXPECT_EQ(stream->GetObjectFactory(), target->GetDom().GetObjectStorage());
  IDictionary* xobjects = stream->GetDictionary("Resources")->GetDictionary("XObject");
  ASSERT_NE(xobjects, nullptr);
  IObject* image = xobjects->GetResolved("Im");
  ASSERT_NE(image, nullptr);
  EXPECT_NE(image, doc->GetDom().LoadObject(5, 0));
  // The copy can be placed on the target's page.
  ISmartPtr<IPageEx> targetPage = Pages(*target)->GetPage(0);
  targetPage->PlaceXObject(form.Get(), kIdentity, false);
  EXPECT_EQ(ContentsTokens(*target, PageDict(*target, 0)).size(), 1u);
}

// The pixels of a page of `file` drawn by pdftoppm at 72 dpi.
std::string Drawn(const Testing::CTempFolder& folder, const std::string& file, int page) {
  // The name is given without an extension because pdftoppm adds .ppm itself, and with -singlefile
  // it adds no page number. At 72 dpi one point becomes one pixel, so a 200 by 150 page gives 200
  // by 150 pixels.
  const std::string out = folder.File("page" + std::to_string(page));
  const std::string number = std::to_string(page);
  if (Testing::RunProgram({"pdftoppm", "-r", "72", "-f", number, "-l", number, "-singlefile", file, out})
          .status != 0)
    return {};
  // The whole file is returned, header included. Pages of different dimensions therefore differ in
  // the header too, and a file that cannot be opened gives an empty string, the same as a failed
  // run.
  std::ifstream in(out + ".ppm", std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Gives 256 when there is nothing to compare or the sizes differ. Two bytes are at most 255 apart,
// so this value cannot be mistaken for a real difference and fails any useful limit. The bytes are
// compared unsigned: 0x80 and 0x7F differ by 1, but as signed chars they would differ by 255.
int LargestDifference(const std::string& a, const std::string& b) {
  if (a.size() != b.size() || a.empty()) return 256;
  int worst = 0;
  for (size_t i = 0; i < a.size(); ++i)
    worst =
        std::max(worst, std::abs(static_cast<int>(static_cast<uint8_t>(a[i])) - static_cast<uint8_t>(b[i])));
  return worst;
}

// Draws the same picture in two ways and compares the pixels: page 1 with its annotations drawn by
// pdftoppm, and page 2 with the form that the engine made from page 1 and those annotations.
TEST(PageForm, FormWithAnnotationsDrawsAsThePageWithThem) {
  Testing::CTempFolder folder("page_form_annots");
  ASSERT_TRUE(folder.Ok());
  // Page 1: content that leaves a scale in force, a Square with an appearance whose Matrix and
  // box differ from its rectangle, a hidden Square, a Circle (not selected), and a Square whose
  // appearance Matrix is singular (drawn by no one). Page 2 is blank: the form goes there.
  const std::string appearance = "0 0 1 rg 0 0 40 20 re f";
  // The first Square's box, moved by its Matrix to 5 5 45 25, is fitted to the rectangle 100 50
  // 180 90 with a scale of 80 / 40 = 2 and an offset of 90 and 40. The content ends without a Q,
  // so its scale of 0.5 would shrink the annotations if the form did not close it first. The
  // singular Matrix has the determinant 1 * 4 - 2 * 2 = 0.
  const std::string bytes = Testing::MakePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 150] /Contents 5 0 R /Annots [6 0 R 7 0 R 8 0 R 10 0 "
      "R] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 150] >>",
      Content("q 0.5 0 0 0.5 0 0 cm 1 0 0 rg 0 0 200 150 re f"),
      "<< /Type /Annot /Subtype /Square /Rect [100 50 180 90] /AP << /N 9 0 R >> >>",
      "<< /Type /Annot /Subtype /Square /Rect [10 100 50 140] /F 2 /AP << /N 9 0 R >> >>",
      "<< /Type /Annot /Subtype /Circle /Rect [10 10 50 50] /AP << /N 9 0 R >> >>",
      "<< /Type /XObject /Subtype /Form /BBox [0 0 40 20] /Matrix [1 0 0 1 5 5] /Length " +
          std::to_string(appearance.size()) + " >>\nstream\n" + appearance + "\nendstream",
      "<< /Type /Annot /Subtype /Square /Rect [120 100 190 140] /AP << /N 11 0 R >> >>",
      "<< /Type /XObject /Subtype /Form /BBox [0 0 40 20] /Matrix [1 2 2 4 0 0] /Length " +
          std::to_string(appearance.size()) + " >>\nstream\n" + appearance + "\nendstream",
  });
  ISmartPtr<CDoc> doc = OpenDoc(bytes);
  ISmartPtr<IPageEx> page = Pages(*doc)->GetPage(0);
  const TQ::Testing::TimeBound started;
  // The mask 0x10 takes in the Squares and leaves out the Circle. The form is made while the page
  // still lists all four annotations, so it is the engine that has to pick among them.
  ISmartPtr<IXOFormEx> form = ISmartPtr<IXOFormEx>::Adopt(page->ToFormXObjectWithAnnots(0x10, nullptr));
  EXPECT_TRUE(started.Within(2)) << started.Describe();
  ISmartPtr<IPageEx> blank = Pages(*doc)->GetPage(1);
  blank->PlaceXObject(form.Get(), kIdentity, false);
  // The page itself shows only the annotations the form holds.
  IArray* shown = doc->GetDom().GetObjectStorage()->CreateArray(false);
  shown->Add(doc->GetDom().GetObjectStorage()->CreateReference(doc->GetDom().LoadObject(6, 0)));
  PageDict(*doc, 0)->Set("Annots", shown);
  const std::string file = folder.File("out.pdf");
  doc->SaveFile(Utf8ToWide(AString(file.c_str())).c_str());
  const std::string withAnnots = Drawn(folder, file, 1);
  const std::string asForm = Drawn(folder, file, 2);
  ASSERT_FALSE(withAnnots.empty());
  // A difference of one step per sample is allowed, since the two pages reach the same place
  // through different matrices and may round differently at the edges.
  EXPECT_LE(LargestDifference(withAnnots, asForm), 1);
}

TEST(PageForm, FormWithAnnotationsOfATurnedPageDrawsAsThatPage) {
  Testing::CTempFolder folder("page_form_turned");
  ASSERT_TRUE(folder.Ok());
  // The form shows the page upright; the appearances turn with the content, as a reader turns
  // them with the page.
  const std::string appearance = "0 0 1 rg 0 0 40 20 re f 1 0 0 rg 0 0 10 20 re f";
  ISmartPtr<CDoc> doc = OpenDoc(Testing::MakePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 150] /Rotate 90 /Contents 5 0 R /Annots [6 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 150 200] >>",
      Content("0 0.6 0 rg 0 0 120 30 re f"),
      "<< /Type /Annot /Subtype /Square /Rect [100 50 180 90] /AP << /N 7 0 R >> >>",
      "<< /Type /XObject /Subtype /Form /BBox [0 0 40 20] /Length " + std::to_string(appearance.size()) +
          " >>\nstream\n" + appearance + "\nendstream",
  }));
  ISmartPtr<IXOFormEx> form =
      ISmartPtr<IXOFormEx>::Adopt(Pages(*doc)->GetPage(0)->ToFormXObjectWithAnnots(0x10, nullptr));
  // Turned upright, the 200 by 150 page measures 150 by 200, which is the box of page 2. Centring
  // the form there moves it by nothing, and both drawings have the same pixel size.
  Pages(*doc)->GetPage(1)->PlaceXObject(form.Get(), kIdentity, false);
  const std::string file = folder.File("out.pdf");
  doc->SaveFile(Utf8ToWide(AString(file.c_str())).c_str());
  const std::string turned = Drawn(folder, file, 1);
  ASSERT_FALSE(turned.empty());
  EXPECT_LE(LargestDifference(turned, Drawn(folder, file, 2)), 1);
}

// Places a group taken from one page's rich content on another page and compares the drawing with
// page 3, whose content is the same operators written directly. The clip, the scale and both
// colours have to come along.
TEST(PagePlace, RichGroupPlacedOnAPageDrawsAsTheContentItCameFrom) {
  Testing::CTempFolder folder("page_place_rich");
  ASSERT_TRUE(folder.Ok());
  // Page 1's rich content holds a clipped group (from q … W n … Q) and a marked one; page 2 gets
  // the clipped group; page 3 draws what that group came from.
  const std::string group =
      "q 10 10 120 80 re W n 0.5 0 0 0.5 20 10 cm 1 0 0 rg 10 10 150 50 re f 0 0 1 RG 4 w "
      "0 0 m 200 100 l S Q";
  ISmartPtr<CDoc> doc =
      Document({"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 150] /Contents 6 0 R >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 150] >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 150] /Contents 7 0 R >>"},
               {Content(group + " /Span << >> BDC 0 0.6 0 rg 150 100 30 30 re f EMC"), Content(group)});
  ISmartPtr<IPageEx> source = Pages(*doc)->GetPage(0);
  // The collection, the group and its child are plain pointers obtained through this object, so it
  // is held until the group has been placed.
  ISmartPtr<::TQ::Content::IRichContent> rich =
      ISmartPtr<::TQ::Content::IRichContent>::Adopt(source->GetRichContent());
  ::TQ::Content::IRichCollectionEx* root = rich->GetRootCollection();
  ASSERT_EQ(root->GetCount(), 2u);
  ::TQ::Content::IRichObject* clipped = root->GetAt(0);
  // The type is asserted first because the cast to a group further down is static and checks
  // nothing itself.
  ASSERT_EQ(clipped->GetType(), ::TQ::Content::RichObjectGroup);
  ISmartPtr<IPageEx> target = Pages(*doc)->GetPage(1);
  // Not a group; a page whose own rich content is open.
  ::TQ::Content::IRichObject* vector =
      static_cast<::TQ::Content::IRichGroupEx*>(clipped)->GetChildren()->GetAt(0);
  EXPECT_EQ(ErrorOf([&] { target->PlaceRichObject(vector); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { target->PlaceRichObject(nullptr); }), ErrorInvalidParam);
  // The group is valid here and the page is what is wrong: its own rich content is open, so the
  // error is ErrorInvalidUse and not ErrorInvalidParam.
  EXPECT_EQ(ErrorOf([&] { source->PlaceRichObject(clipped); }), ErrorInvalidUse);
  EXPECT_EQ(target->PlaceRichObject(clipped), 1);
  const std::string file = folder.File("out.pdf");
  doc->SaveFile(Utf8ToWide(AString(file.c_str())).c_str());
  const std::string placed = Drawn(folder, file, 2);
  ASSERT_FALSE(placed.empty());
  EXPECT_LE(LargestDifference(placed, Drawn(folder, file, 3)), 1);
}

// Factors are judged by their magnitude: 0.0009 is refused with either sign and 0.001 is accepted,
// while -1 is a valid mirror image. One bad factor is enough for the refusal, and the page then
// keeps its single stream.
TEST(PageTransform, ScaleFactorsNearZeroOrNotFiniteAreRefused) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double fx, fy;
    // The expected result of ErrorOf, where 0 stands for a call that raised no error.
    EngineErrorCode error;
  };
  const Case cases[] = {{0, 1, ErrorInvalidParam},
                        {1, 0.0009, ErrorInvalidParam},
                        {-0.0009, 1, ErrorInvalidParam},
                        {1e-300, 1e-300, ErrorInvalidParam},
                        {std::nan(""), 1, ErrorInvalidParam},
                        {1, inf, ErrorInvalidParam},
                        {-inf, 1, ErrorInvalidParam},
                        {0.001, 1, 0},
                        {-1, 2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.fx << " " << c.fy);
    ISmartPtr<CDoc> doc = Document(
        {"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R >>"}, {Content("0 g")});
    ISmartPtr<IPageEx> page = Pages(*doc)->GetPage(0);
    const TQ::Testing::TimeBound started;
    EXPECT_EQ(ErrorOf([&] { page->ScaleContent(false, c.fx, c.fy); }), c.error);
    EXPECT_TRUE(started.Within(2)) << started.Describe();
    const auto contents = ContentsTokens(*doc, PageDict(*doc, 0));
    if (c.error) {
      EXPECT_EQ(contents.size(), 1u);
      continue;
    }
    // An accepted scale leaves the old stream as it is and puts one with q and cm before it and
    // one with Q after it.
    ASSERT_EQ(contents.size(), 3u);
    // About the middle of the box: x' = fx (x - 100) + 100, y' = fy (y - 50) + 50.
    ASSERT_EQ(contents[0].size(), 8u);
    EXPECT_EQ(contents[0][0], "q");
    EXPECT_EQ(contents[0][7], "cm");
    EXPECT_NEAR(std::stod(contents[0][1]), c.fx, 1e-9);
    EXPECT_NEAR(std::stod(contents[0][4]), c.fy, 1e-9);
    // With fx = -1 the offset in x is 100 + 100 = 200, and with fy = 2 the offset in y is 50 - 100
    // = -50. The middle of the box, (100, 50), stays in place.
    EXPECT_NEAR(std::stod(contents[0][5]), 100 - 100 * c.fx, 1e-4);
    EXPECT_NEAR(std::stod(contents[0][6]), 50 - 50 * c.fy, 1e-4);
    EXPECT_EQ(contents[2], std::vector<std::string>{"Q"});
  }
}

// With nothing to turn, no stream is created; a q, cm and Q around nothing would give the page a
// Contents entry it did not have.
TEST(PageTransform, PageWithoutContentsIsLeftAlone) {
  ISmartPtr<CDoc> doc = Document({"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] >>"});
  ISmartPtr<IPageEx> page = Pages(*doc)->GetPage(0);
  page->RotateContent(90, true);
  EXPECT_EQ(PageDict(*doc, 0)->Get("Contents"), nullptr);
}

// Covers the kinds of data that must turn with the content: the Rect, which stays an upright box
// around the turned corners, the points of an InkList and an L, and the rotation of a widget. The
// Square's 10 20 50 40 becomes 160 10 180 50, its width and height exchanged.
TEST(PageTransform, AnnotationsFollowTheTurnedContent) {
  // Turned a quarter about (100, 100): (x, y) goes to (200 - y, x).
  ISmartPtr<CDoc> doc = Document(
      {"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Annots [5 0 R 6 0 R 7 0 R 8 0 "
       "R 9 0 R] >>"},
      {Content("0 g 0 0 10 10 re f"), "<< /Type /Annot /Subtype /Square /Rect [10 20 50 40] >>",
       "<< /Type /Annot /Subtype /Text /Rect [10 150 30 170] /F 16 >>",
       "<< /Type /Annot /Subtype /Ink /Rect [0 0 100 100] /InkList [[10 20 30 40]] >>",
       "<< /Type /Annot /Subtype /Widget /FT /Tx /T (f) /Rect [100 100 140 120] /MK << /R 270 >> >>",
       "<< /Type /Annot /Subtype /Line /Rect [5 15 35 45] /L [10 20 30 40] >>"});
  ISmartPtr<IPageEx> page = Pages(*doc)->GetPage(0);
  page->RotateContent(90, true);
  CDom& dom = doc->GetDom();
  // Reads the Rect anew from the object on each call, so it shows the values after the turn. If
  // the entry were missing, Numbers would give an empty list and the comparison would fail.
  auto rect = [&](uint32_t n) {
    return Numbers(static_cast<IDictionary*>(dom.LoadObject(n, 0))->GetArray("Rect"));
  };
  ExpectNear(rect(5), {160, 10, 180, 50});
  // NoRotate: the upper-left corner (10, 170) moves to (30, 10); the size stays.
  ExpectNear(rect(6), {30, -10, 50, 10});
  ExpectNear(Numbers(static_cast<IDictionary*>(dom.LoadObject(7, 0))->GetArray("InkList")->GetArrayAt(0)),
             {180, 10, 160, 30});
  ExpectNear(rect(8), {80, 100, 100, 140});
  // The widget's own rotation grows with the page's: 270 + 90 = 360, which is stored as 0. The
  // entry has to remain and hold 0, so a missing R fails the test.
  INumeric* turn = static_cast<IDictionary*>(dom.LoadObject(8, 0))->GetDictionary("MK")->GetNumeric("R");
  ASSERT_NE(turn, nullptr);
  EXPECT_EQ(turn->GetInt(), 0);
  ExpectNear(Numbers(static_cast<IDictionary*>(dom.LoadObject(9, 0))->GetArray("L")), {180, 10, 160, 30});
}

TEST(PageTransform, TenThousandAnnotationsFollowWithinBounds) {
  std::string annots;
  std::vector<std::string> more = {Content("0 g")};
  for (int i = 0; i < 10000; ++i) {
    // The page is object 3 and its content 4, so annotation i is object 5 + i.
    annots += std::to_string(5 + i) + " 0 R ";
    more.push_back("<< /Type /Annot /Subtype /Square /Rect [" + std::to_string(i % 100) + " 0 " +
                   std::to_string(i % 100 + 10) + " 10] >>");
  }
  ISmartPtr<CDoc> doc = Document(
      {"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Annots [" + annots + "] >>"},
      more);
  ISmartPtr<IPageEx> page = Pages(*doc)->GetPage(0);
  const TQ::Testing::TimeBound started;
  page->RotateContent(180, true);
  // A guard against a walk gone quadratic, far above the expected time.
  EXPECT_TRUE(started.Within(2)) << started.Describe();
  // The last annotation, i = 9999, has the Rect 99 0 109 10. A half turn about (100, 100) sends
  // (x, y) to (200 - x, 200 - y), which gives 91 190 101 200.
  ExpectNear(Numbers(static_cast<IDictionary*>(doc->GetDom().LoadObject(5 + 9999, 0))->GetArray("Rect")),
             {91, 190, 101, 200});
}

// The layer is listed under OFF in the default configuration, so the content marked with it is
// hidden. Flattening removes its painting together with the BDC and EMC around it.
TEST(PageContent, FlattenLayersDropsHiddenLayerContent) {
  ISmartPtr<CDoc> doc = OpenDoc(Testing::MakePdf({
      "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [5 0 R] /D << /OFF [5 0 R] >> >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R "
      "/Resources << /Properties << /L 5 0 R >> >> >>",
      Content("0 g 0 0 5 5 re f /OC /L BDC 1 0 0 rg 10 10 50 50 re f EMC"),
      "<< /Type /OCG /Name (hidden) >>",
  }));
  ISmartPtr<IPageEx> page = Pages(*doc)->GetPage(0);
  EXPECT_TRUE(page->FlattenLayers(nullptr));
  page->Compact(1);
  const auto contents = ContentsTokens(*doc, PageDict(*doc, 0));
  ASSERT_EQ(contents.size(), 1u);
  // The hidden block's painting goes; the colour it set stays in force after it, as before.
  EXPECT_EQ(contents[0], Tokens("0 g 0 0 5 5 re f 1 0 0 rg"));
  // The return value tells whether the content was changed. The first run removed what there was
  // to flatten, so a second one must report false.
  EXPECT_FALSE(page->FlattenLayers(nullptr));
}

// The text is drawn with rendering mode 3, which neither fills nor strokes, so it is invisible and
// the processor has to remove it. The visible rectangle before it is content the processor has no
// reason to touch.
TEST(PageContent, ProcessContentRunsTheProcessorOverThePage) {
  ISmartPtr<CDoc> doc = Document({"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R "
                                  "/Resources << /Font << /F 5 0 R >> >> >>"},
                                 {Content("0 g 0 0 5 5 re f BT /F 12 Tf 3 Tr 10 10 Td (x) Tj ET"),
                                  "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
  ISmartPtr<IPageEx> page = Pages(*doc)->GetPage(0);
  // The call without a state must fail before it changes anything, because the same page is
  // processed for real right after it.
  EXPECT_EQ(ErrorOf([&] { page->ProcessContent(nullptr, Content::RemoveInvisibleText); }), ErrorInvalidUse);
  Content::CContentProcessState state;
  EXPECT_TRUE(page->ProcessContent(&state, Content::RemoveInvisibleText));
  page->Compact(1);
  const auto contents = ContentsTokens(*doc, PageDict(*doc, 0));
  ASSERT_EQ(contents.size(), 1u);
  for (const std::string& token : contents[0]) EXPECT_NE(token, "Tj");
  // The first token still belongs to "0 g", so the content before the text has kept its place at
  // the start of the stream.
  EXPECT_EQ(contents[0][0], "0");
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
