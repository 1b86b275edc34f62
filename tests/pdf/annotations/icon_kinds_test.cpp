// Sticky notes, file attachments and stamps: icon and stamp names and their codes, setters, the
// file specification, resets and regenerated appearances, and the PDF/A flags of notes.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/pdf/annotations/annot_factory.h"
#include "engine/pdf/annotations/classes/stamp.h"
#include "engine/pdf/annotations/classes/sticky_note.h"
#include "engine/pdf/document/pdfa/convert_pdfa.h"
#include "engine/pdf/document/files/file_ref.h"
#include "tests/common/engine_error.h"
#include "tests/pdf/annotations/annot_test_doc.h"

namespace TQ {
namespace PDF {
namespace {

using Test::AnnotFile;
using Test::CAnnotDoc;
using Test::Syntax;
using Testing::ErrorOf;

// A null pointer comes back as "(null)", which keeps a missing text apart from an empty one.
// UTF-16 units from 0x80 up become '?', so this suits ASCII expectations only.
std::string Text(const ISmartPtr<IStr>& text) {
  if (!text) return "(null)";
  std::string out;
  for (const char16_t* p = text->GetText(); *p; ++p) out += *p < 0x80 ? static_cast<char>(*p) : '?';
  return out;
}

// The index counts from 0 through the document's annotations. T has to match the annotation's
// Subtype, since the cast gives null for another kind.
template <class T>
T* Object(CAnnotDoc& doc, uint32_t index) {
  return dynamic_cast<T*>(CreateAnnotObject(doc.Annot(index), 0));
}

// An annotation without a Name reads as its kind's default, 3, 2 or 13, while a name that is not
// known reads as 0. Callers can thus tell the two apart.
TEST(IconKinds, NamesReadAsTheirCodes) {
  struct Case {
    std::string annotation;
    int32_t code;
  };
  // Case matters, so /comment is unknown. Note belongs to sticky notes and is unknown to
  // attachments. Sold and Solid share code 9. Approved#00x holds a zero byte after Approved, so a
  // comparison that stopped there would wrongly match. A Name written as a string counts as absent
  // and gives 13.
  const std::vector<Case> cases = {
      {"<< /Subtype /Text >>", 3},
      {"<< /Subtype /Text /Name /Comment >>", 1},
      {"<< /Subtype /Text /Name /RightPointer >>", 15},
      {"<< /Subtype /Text /Name /comment >>", 0},
      {"<< /Subtype /FileAttachment >>", 2},
      {"<< /Subtype /FileAttachment /Name /Paperclip >>", 3},
      {"<< /Subtype /FileAttachment /Name /Note >>", 0},
      {"<< /Subtype /Stamp >>", 13},
      {"<< /Subtype /Stamp /Name /SBApproved >>", 1},
      {"<< /Subtype /Stamp /Name /Sold >>", 9},
      {"<< /Subtype /Stamp /Name /Solid >>", 9},
      {"<< /Subtype /Stamp /Name /SBVoid >>", 18},
      {"<< /Subtype /Stamp /Name /Approved#00x >>", 0},
      {"<< /Subtype /Stamp /Name (Approved) >>", 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.annotation);
    CAnnotDoc doc(AnnotFile({c.annotation}, {4}));
    IAnnot* annot = CreateAnnotObject(doc.Annot(0), 0);
    // No case expects -1, so an annotation that fits none of the three interfaces fails the check
    // below.
    int32_t code = -1;
    if (auto* note = dynamic_cast<IStickyNote*>(annot)) code = note->GetIcon();
    if (auto* file = dynamic_cast<IAttachment*>(annot)) code = file->GetIcon();
    if (auto* stamp = dynamic_cast<IStamp*>(annot)) code = stamp->GetStamp();
    EXPECT_EQ(code, c.code);
  }
  // The lookups take a null name as an absent one and give the same defaults as above.
  EXPECT_EQ(StickyNoteIconCode(nullptr), 3);
  EXPECT_EQ(AttachmentIconCode(nullptr), 2);
  EXPECT_EQ(StampNameCode(nullptr), 13);
  EXPECT_EQ(StampNameCode("Solid"), 9);
}

TEST(IconKinds, SettersWriteNamesAndRefuseUnknownCodes) {
  CAnnotDoc doc(AnnotFile({"<< /Subtype /Text >>", "<< /Subtype /FileAttachment >>", "<< /Subtype /Stamp >>"},
                          {4, 5, 6}));
  auto* note = Object<IStickyNote>(doc, 0);
  auto* file = Object<IAttachment>(doc, 1);
  auto* stamp = Object<IStamp>(doc, 2);
  note->SetIcon(11);
  EXPECT_EQ(Syntax(doc.Annot(0), "Name"), "/Star");
  // Code 0 is what the getters answer for an unknown name, so it cannot be set. The valid codes of
  // notes end at 15, which makes 16 the first one past them.
  for (int32_t code : {0, 16, -1}) EXPECT_EQ(ErrorOf([&] { note->SetIcon(code); }), ErrorInvalidParam);
  for (int32_t code : {0, 5}) EXPECT_EQ(ErrorOf([&] { file->SetIcon(code); }), ErrorInvalidParam);
  stamp->SetStamp(9);
  EXPECT_EQ(Syntax(doc.Annot(2), "Name"), "/Sold");
  for (int32_t code : {0, 19}) EXPECT_EQ(ErrorOf([&] { stamp->SetStamp(code); }), ErrorInvalidParam);

  // Any name is kept as given, in UTF-8; an unknown one leaves nothing to reset to.
  note->SetIconName(u"Gr\u00fcn");
  // The letter U+00FC is the bytes C3 BC in UTF-8, and each is written as a # escape in the PDF
  // name.
  EXPECT_EQ(Syntax(doc.Annot(0), "Name"), "/Gr#C3#BCn");
  EXPECT_EQ(note->GetIconName()->GetText(), std::u16string(u"Gr\u00fcn"));
  EXPECT_EQ(note->GetIcon(), 0);
  EXPECT_EQ(ErrorOf([&] { note->ResetAppearance(); }), ErrorInvalidUse);
  // The refused reset must also leave no appearance dictionary behind on an annotation that had
  // none.
  EXPECT_EQ(GetAnnotEx(note)->GetAppearanceDict(true), nullptr);
  // Setting an empty name takes the entry out instead of writing an empty one.
  note->SetIconName(u"");
  EXPECT_EQ(Syntax(doc.Annot(0), "Name"), "(none)");
  stamp->SetStampName(u"Unknown");
  EXPECT_EQ(ErrorOf([&] { stamp->ResetAppearance(); }), ErrorInvalidUse);
  EXPECT_EQ(GetAnnotEx(stamp)->GetAppearanceDict(true), nullptr);
  stamp->SetStampName(nullptr);
  EXPECT_EQ(Text(stamp->GetStampName()), "(null)");
}

// Each form keeps its own size and hangs from the top left corner of the old rectangle, here (10,
// 110). A note of 20 by 20 therefore gets [10 90 30 110].
TEST(IconKinds, ResetsShowTheStockFormsAtTheirOwnSize) {
  CAnnotDoc doc(AnnotFile({"<< /Subtype /Text /P 3 0 R /Rect [10 10 110 110] >>",
                           "<< /Subtype /FileAttachment /Name /Paperclip /P 3 0 R /Rect [10 10 110 110] >>",
                           "<< /Subtype /Stamp /Name /Solid /P 3 0 R /Rect [10 10 110 110] >>"},
                          {4, 5, 6}));
  Object<IStickyNote>(doc, 0)->ResetAppearance();
  Object<IAttachment>(doc, 1)->ResetAppearance();
  Object<IStamp>(doc, 2)->ResetAppearance();
  // The streams are compared as pointers: the annotation refers to the document's shared form, not
  // to a copy of it.
  EXPECT_EQ(doc.Annot(0)->GetDictionary("AP")->GetStream("N"), doc.Dom().GetStockAppearance(10));
  EXPECT_EQ(Syntax(doc.Annot(0), "Rect"), "[10 90 30 110]");
  EXPECT_EQ(doc.Annot(1)->GetDictionary("AP")->GetStream("N"), doc.Dom().GetStockAppearance(19));
  IStreamObject* sold = doc.Dom().GetStockAppearance(39);
  EXPECT_EQ(doc.Annot(2)->GetDictionary("AP")->GetStream("N"), sold);
  EXPECT_EQ(Syntax(sold, "BBox"), "[0 0 76 36]");
  // The form is 76 by 36, so the right edge is 10 + 76 = 86 and the bottom is 110 - 36 = 74.
  EXPECT_EQ(Syntax(doc.Annot(2), "Rect"), "[10 74 86 110]");
}

TEST(IconKinds, AStampOnATurnedPageShowsATurnedCopy) {
  CAnnotDoc doc(
      AnnotFile({"<< /Subtype /Stamp /Name /Sold /P 3 0 R /Rect [10 10 110 110] >>"}, {4}, "/Rotate 90"));
  Object<IStamp>(doc, 0)->ResetAppearance();
  IStreamObject* sold = doc.Dom().GetStockAppearance(39);
  IStreamObject* shown = doc.Annot(0)->GetDictionary("AP")->GetStream("N");
  ASSERT_TRUE(shown);
  EXPECT_NE(shown, sold);
  // The shared form must keep its identity matrix, because upright stamps of the same document
  // show it too. The turn goes into the copy alone.
  EXPECT_EQ(Syntax(sold, "Matrix"), "[1 0 0 1 0 0]");
  // This matrix takes (x, y) to (36 - y, x), so the 76 by 36 box becomes 36 wide and 76 high and
  // still starts at 0, 0.
  EXPECT_EQ(Syntax(shown, "Matrix"), "[0 1 -1 0 36 0]");
  // On a page turned by 90 the lower left corner is the one seen at the top left, so (10, 10)
  // stays and the edges become 10 + 36 = 46 and 10 + 76 = 86.
  EXPECT_EQ(Syntax(doc.Annot(0), "Rect"), "[10 10 46 86]");
  // A second reset turns the shared form again from its own matrix, not twice.
  Object<IStamp>(doc, 0)->ResetAppearance();
  EXPECT_EQ(Syntax(doc.Annot(0)->GetDictionary("AP")->GetStream("N"), "Matrix"), "[0 1 -1 0 36 0]");
}

TEST(IconKinds, AttachmentTakesAFileSpecificationOfItsOwnDocumentOnly) {
  CAnnotDoc doc(AnnotFile({"<< /Subtype /FileAttachment /FS 5 0 R >>", "<< /Type /Filespec /F (a.txt) >>",
                           "<< /Type /Filespec /F (b.txt) >>"},
                          {4}));
  auto* file = Object<IAttachment>(doc, 0);
  ISmartPtr<IFileRef> spec = file->GetFile();
  ASSERT_TRUE(spec);
  EXPECT_EQ(Text(spec->GetFileName()), "a.txt");
  // Objects are numbered from 4 in the order given, so 6 is the specification of b.txt, which the
  // annotation does not refer to yet.
  ISmartPtr<CFileRef> other = GetOrCreateFileRef(static_cast<IDictionary*>(doc.Object(6)));
  file->SetFile(other.Get());
  EXPECT_EQ(Syntax(doc.Annot(0), "FS").substr(0, 2), "<<");
  EXPECT_EQ(Text(file->GetFile()->GetFileName()), "b.txt");
  // Object numbers mean something only within their own document, so a specification from a second
  // one must be refused, as null is.
  CAnnotDoc second(AnnotFile({"<< /Type /Filespec /F (c.txt) >>"}, {}));
  ISmartPtr<CFileRef> foreign = GetOrCreateFileRef(static_cast<IDictionary*>(second.Object(4)));
  EXPECT_EQ(ErrorOf([&] { file->SetFile(foreign.Get()); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { file->SetFile(nullptr); }), ErrorInvalidParam);
}

TEST(IconKinds, PdfaConversionFixesTheSizeAndTurnOfNotes) {
  struct Case {
    const char* annotation;
    std::string flags;
    bool reported;
  };
  // In F, 4 is Print, 8 is NoZoom and 16 is NoRotate. A note with 4 gets both others, 4 + 8 + 16 =
  // 28, and the change is reported. A note with 20 already has NoRotate and stays as it is,
  // without NoZoom and without that report.
  const std::vector<Case> cases = {{"<< /Subtype /Text /F 4 >>", "28", true},
                                   {"<< /Subtype /Text /F 20 >>", "20", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.annotation);
    CAnnotDoc doc(AnnotFile({c.annotation}, {4}));
    // Collects the code of each message and returns true every time. It is declared before the
    // context that receives its address, so it outlives it.
    struct CReports final : IStatusPDFA {
      bool OnMessage(IMessagePDFA* message) override {
        codes.push_back(message->GetCode());
        return true;
      }
      std::vector<int32_t> codes;
    } reports;
    CConvert2PDFAContext context(0x2B, 0, &reports);
    GetAnnotEx(CreateAnnotObject(doc.Annot(0), 0))->ConvertToPDFA(&context);
    EXPECT_EQ(Syntax(doc.Annot(0), "F"), c.flags);
    // Only the presence of this one code is compared, so other messages from the conversion do not
    // matter.
    EXPECT_EQ(std::count(reports.codes.begin(), reports.codes.end(), 0x2017) > 0, c.reported);
  }
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
