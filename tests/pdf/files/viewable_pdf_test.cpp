// The viewable form of a PDF document: page sizes with rotation and user unit, labels, text,
// the combiner it makes, and the calls it refuses.

#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/document/combine/combiner.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/doc.h"
#include "tests/common/engine_error.h"
#include "tests/common/make_pdf.h"

namespace TQ {
namespace PDF {
namespace {

// Opens a document from bytes in memory. The write leaves the position at the end, so the stream
// is rewound before Open reads it.
ISmartPtr<CDoc> OpenBytes(const std::string& bytes) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream->Rewind();
  ISmartPtr<CDoc> doc = CDoc::CreateNew();
  doc->Open(stream.Get());
  return doc;
}

// The strings become objects 1, 2, 3 and so on in list order, which the references inside them
// rely on. One document with three different pages serves all the checks, so a change to a page
// affects the sizes, the label and the text expected below.
TEST(ViewablePDF, PageBoxesFollowRotationAndUserUnit) {
  ISmartPtr<CDoc> doc = OpenBytes(Testing::MakePdf({
      "<< /Type /Catalog /Pages 2 0 R /PageLabels << /Nums [0 << /S /r >>] >> >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 612 792] >>",
      "<< /Type /Page /Parent 2 0 R /Rotate 90 /Contents 6 0 R /Resources << /Font << /F 7 0 R >> >> >>",
      "<< /Type /Page /Parent 2 0 R /UserUnit 2 >>",
      "<< /Type /Page /Parent 2 0 R /Rotate -90 /CropBox [0 0 100 50] >>",
      "<< /Length 35 >>\nstream\nBT /F 12 Tf 10 10 Td (Hello) Tj ET\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  }));
  auto viewable = ISmartPtr<Viewer::IViewableDocument>::Adopt(doc->CreateViewable());
  ASSERT_TRUE(viewable);
  EXPECT_EQ(viewable->GetType(), 1);
  // At 72 units per inch the page boxes are in points, the default unit of PDF.
  EXPECT_EQ(viewable->GetResolution(), 72);
  ASSERT_EQ(viewable->GetPageCount(), 3u);
  // Page 0 inherits 612 by 792 from the page tree and its quarter turn swaps the sides. Page 1
  // inherits the same box and its UserUnit of 2 doubles it to 1224 by 1584. Page 2 has a CropBox
  // of 100 by 50, which wins over the inherited MediaBox, and the turn by -90 makes it 50 by 100.
  const struct {
    uint32_t index;
    double width, height;
  } boxes[] = {{0, 792, 612}, {1, 1224, 1584}, {2, 50, 100}};
  for (const auto& box : boxes) {
    SCOPED_TRACE(box.index);
    double width = 0, height = 0;
    viewable->GetPageBox(box.index, width, height);
    EXPECT_EQ(width, box.width);
    EXPECT_EQ(height, box.height);
  }
  double width, height;
  // With three pages, 3 is the first index past the end.
  EXPECT_EQ(Testing::ErrorOf([&] { viewable->GetPageBox(3, width, height); }), ErrorOutOfRange);
  WString label;
  viewable->GetPageLabel(label, 1);
  // The label style is lower-case roman and numbering starts at 1 on page 0, so page index 1 reads
  // "ii".
  EXPECT_EQ(label, WString(u"ii"));
  WString text;
  viewable->GetPageText(text, 0, 0);
  // A search, not a comparison, so separators around the word do not matter.
  EXPECT_NE(text.find(u"Hello"), WString::npos);
  EXPECT_TRUE(viewable->CompactPage(0));
  auto document = ISmartPtr<IBaseDocument>::Adopt(viewable->GetDocument());
  // The viewable returns the very document it was made from, not a copy. The cast brings both
  // pointers to the same base type.
  EXPECT_EQ(document.Get(), static_cast<IBaseDocument*>(doc.Get()));
  EXPECT_EQ(viewable->AttachObserver(nullptr), nullptr);
  viewable->SetRememberedPage(2);
  EXPECT_TRUE(viewable->IsRememberedPage(2));
  tq_matrix matrix;
  // Page 0 exists, so the refusal comes from the null target and not from the index.
  EXPECT_EQ(Testing::ErrorOf([&] { viewable->DrawPageDefault(0, nullptr, matrix, 0); }), ErrorInvalidUse);

  // The combiner it makes appends its pages to another document.
  ISmartPtr<CDoc> target = CDoc::CreateNew();
  target->GetPages();
  auto combiner = ISmartPtr<ICombiner>::Adopt(viewable->CreatePDFCombiner(target.Get(), 0));
  ASSERT_TRUE(combiner);
  combiner->CombineAllPages(0, 0, nullptr);
  combiner->Finish();
  // Counted after Finish. The target began as a new document, so its three pages are the ones
  // taken from the source.
  EXPECT_EQ(target->GetPages()->GetCount(), 3u);
}

// Text is replaced by its character range on the page; a page past the end is refused and one
// without content has nothing to replace.
TEST(ViewablePDF, ReplaceTextChangesACharacterRangeOfThePage) {
  // Page 0 has content and page 1 has none, so the two indexes reach different outcomes below.
  ISmartPtr<CDoc> doc = OpenBytes(Testing::MakePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 612 792] >>",
      "<< /Type /Page /Parent 2 0 R /Contents 5 0 R /Resources << /Font << /F 6 0 R >> >> >>",
      "<< /Type /Page /Parent 2 0 R >>",
      "<< /Length 40 >>\nstream\nBT /F 12 Tf 10 10 Td (Hello there) Tj ET\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  }));
  auto viewable = ISmartPtr<Viewer::IViewableDocument>::Adopt(doc->CreateViewable());
  constexpr uint32_t kFlags = 0x1000910;
  // The range is half open. In "Hello there" the word "there" takes characters 6 to 10, so 6 and
  // 11 replace it and leave "Hello " alone.
  EXPECT_TRUE(viewable->ReplaceText(0, 6, 11, u"world", kFlags, 0));
  WString text;
  viewable->GetPageText(text, 0, 0);
  // The text is read back from the same viewable, so the edit has to show without saving or
  // reopening. Searching for both words also proves that the characters before the range survived.
  EXPECT_NE(text.find(u"Hello world"), WString::npos);
  EXPECT_FALSE(viewable->ReplaceText(1, 0, 1, u"x", kFlags, 0));
  // This index equals the page count and raises an error, whereas the page without content above
  // just returns false.
  EXPECT_EQ(Testing::ErrorOf([&] { viewable->ReplaceText(2, 0, 1, u"x", kFlags, 0); }), ErrorOutOfRange);
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
