// Page copies, page deletion and the PDF combiner, driven through the documents they edit.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/fonts/pdf/font.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/document/combine/combiner.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/properties/doc_scripts.h"
#include "engine/pdf/document/undo_list.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/undo/undo_pdf_transaction.h"
#include "tests/common/engine_error.h"
#include "tests/common/make_pdf.h"
#include "tests/pdf/document/dom_bytes.h"

namespace TQ {
namespace PDF {
namespace {

using Test::OpenDoc;
using Testing::ErrorOf;
using Testing::MakePdf;

// Copies, deletes and combines pages, checks the edited dictionaries, and in many tests saves and
// reopens the document through this helper to see that the result survives as a file. A combine
// runs on the target: BeginCombine names the source and the flags, then come CombinePage calls or
// a single CombineAllPages, and EndCombine finishes, after which the results are read. Sources are
// small PDFs written out as text, so that each expected number can be traced back to an object in
// them.
std::string SaveBytes(CDoc& doc) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  doc.Save(stream.Get());
  std::string bytes(stream->GetSize(), '\0');
  // Saving leaves the position at the end of the data, where a read would find nothing.
  stream->Rewind();
  stream->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return bytes;
}

CPages* Pages(CDoc& doc) { return doc.GetDom().GetDocProps()->GetPageTree(); }
IDictionary* Catalog(CDoc& doc) { return doc.GetDom().GetDocProps()->GetCatalog(); }
// Returns the page's own dictionary, so tests can compare pointers to tell the same page from a
// copy of it.
IDictionary* PageDict(CDoc& doc, uint32_t index) { return Pages(doc)->GetPageDictionaries().at(index); }

// Two pages that inherit their box, rotation and resources from the tree; the first one has a
// text annotation, a link to the second page and a widget of field "f".
std::string TwoPages(const std::string& extraCatalog = "") {
  // References follow the order of this list, counted from 1: "8 0 R" is the eighth string, the
  // widget. The text annotation names the second page under Other, a plain reference that is
  // neither a link nor a tree entry. extraCatalog lands inside the catalog dictionary, so it has
  // to consist of key and value pairs.
  return MakePdf({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [8 0 R] >>" + extraCatalog + " >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 300 200] /Rotate 90"
      " /Resources << /Font << /F1 5 0 R >> >> >>",
      "<< /Type /Page /Parent 2 0 R /Contents 6 0 R /Annots [7 0 R 9 0 R 8 0 R] /Thumb 6 0 R"
      " /StructParents 0 >>",
      "<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Length 26 >>\nstream\nBT /F1 9 Tf (Hi) Tj ET\n \nendstream",
      "<< /Type /Annot /Subtype /Text /Rect [0 0 9 9] /P 3 0 R /Other [4 0 R] >>",
      "<< /FT /Tx /T (f) /Type /Annot /Subtype /Widget /Rect [0 0 9 9] /P 3 0 R >>",
      "<< /Type /Annot /Subtype /Link /Rect [0 0 9 9] /Dest [4 0 R /Fit] >>",
  });
}

// Has no form, fonts, structure or inherited entries, so such things found after an edit came from
// the source. The box sits on the page itself.
ISmartPtr<CDoc> OnePageTarget() {
  return OpenDoc(MakePdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>"}));
}

TEST(PageCopy, IntoAnotherDocumentTheCopyOwnsItsInheritedEntriesAndNothingElse) {
  ISmartPtr<CDoc> source = OpenDoc(TwoPages());
  ISmartPtr<CDoc> target = OnePageTarget();
  // Index 1 is the position just after the target's only page.
  ISmartPtr<IPageEx> copy = Pages(*target)->InsertPageCopy(Pages(*source)->GetPage(0).Get(), 1);
  IDictionary* page = PageDict(*target, 1);
  ASSERT_EQ(Pages(*target)->GetCount(), 2u);
  // Box, rotation and resources stand on the source's tree node, not on its page. The target's
  // root has none of them, so a copy that kept only the page's own keys would lose its size.
  IArray* box = page->GetArray("MediaBox");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetNumericAt(2)->GetInt(), 300);
  EXPECT_EQ(page->GetNumeric("Rotate")->GetInt(), 90);
  IDictionary* font = page->GetDictionary("Resources")->GetDictionary("Font")->GetDictionary("F1");
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->GetName("BaseFont")->GetValue(), "Helvetica");
  EXPECT_NE(page->GetStream("Contents"), nullptr);
  // Annotations, thumbnail and structure key stay behind; the source page has all three, so their
  // absence is the copier's doing.
  for (const char* key : {"Annots", "Thumb", "StructParents"}) EXPECT_EQ(page->Get(key), nullptr) << key;
  // Parent must name the target's root. Left as it was, it would lead back into the source's tree.
  EXPECT_EQ(page->GetDictionary("Parent"), Pages(*target)->GetDictionary());
}

TEST(PageCopy, CopiesOfTwoPagesShareTheFontTheyBothUse) {
  ISmartPtr<CDoc> source = OpenDoc(TwoPages());
  for (bool sameDocument : {false, true}) {
    SCOPED_TRACE(sameDocument);
    // In the second round the target is also the source, so originals and copies sit in one
    // document.
    ISmartPtr<CDoc> target = sameDocument ? OpenDoc(TwoPages()) : OnePageTarget();
    CDoc& from = sameDocument ? *target : *source;
    // Is 1 for the one-page target and 2 within one document. Appending from here on keeps the
    // source pages at indexes 0 and 1, even when they are in the same tree.
    const uint32_t before = Pages(*target)->GetCount();
    Pages(*target)->InsertPageCopy(Pages(from)->GetPage(0).Get(), before);
    Pages(*target)->InsertPageCopy(Pages(from)->GetPage(1).Get(), before + 1);
    auto fontOf = [&](uint32_t index) {
      return PageDict(*target, index)->GetDictionary("Resources")->GetDictionary("Font")->GetDictionary("F1");
    };
    // Each page is copied by its own call, so the second call has to find the font that the first
    // one brought in. Copying it again would give two different dictionaries.
    EXPECT_EQ(fontOf(before), fontOf(before + 1));
    // The document's font list counts the shared copy once (and the original, in one document).
    auto fonts =
        ISmartPtr<CFonts>::Adopt(static_cast<CFonts*>(static_cast<IFonts*>(Pages(*target)->GetFonts(false))));
    EXPECT_EQ(fonts->GetCount(), sameDocument ? 2u : 1u);
    ISmartPtr<CDoc> reopened = OpenDoc(SaveBytes(*target));
    // Gives 1 + 2 = 3 pages in the first round and 2 + 2 = 4 in the second.
    EXPECT_EQ(Pages(*reopened)->GetCount(), before + 2);
  }
}

TEST(PageCopy, WithinOneDocumentAFormNamingItselfIsCopiedOnce) {
  // Form 4 names itself in its own resources, and array 5 holds itself twice. A copier has to note
  // each copy before going into its entries; otherwise it would follow these loops without end.
  ISmartPtr<CDoc> doc = OpenDoc(MakePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Resources << /XObject << /X 4 0 R >>"
      " /Loop 5 0 R >> >>",
      "<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << /X 4 0 R >> >>"
      " /Length 0 >>\nstream\n\nendstream",
      "[5 0 R 5 0 R]",
  }));
  Pages(*doc)->InsertPageCopy(Pages(*doc)->GetPage(0).Get(), 1);
  IDictionary* copy = PageDict(*doc, 1);
  IStreamObject* form = copy->GetDictionary("Resources")->GetDictionary("XObject")->GetStream("X");
  ASSERT_NE(form, nullptr);
  // The loop must close on the same stream. A second copy made on the way down would show up here
  // as a different pointer.
  EXPECT_EQ(form->GetDictionary("Resources")->GetDictionary("XObject")->GetStream("X"), form);
  ISmartPtr<CDoc> reopened = OpenDoc(SaveBytes(*doc));
  EXPECT_EQ(Pages(*reopened)->GetCount(), 2u);
}

TEST(DeletePage, WidgetsLeaveTheirFieldsAndThePageLeavesTheTree) {
  ISmartPtr<CDoc> doc = OpenDoc(TwoPages());
  // Taken before the deletion, because afterwards index 0 means the page that used to be second.
  IDictionary* gone = PageDict(*doc, 0);
  Pages(*doc)->DeletePage(0);
  EXPECT_EQ(Pages(*doc)->GetCount(), 1u);
  EXPECT_EQ(gone->Get("Parent"), nullptr);
  // Of the three annotations only the widget goes; the text note and the link stay with the
  // detached page.
  EXPECT_EQ(gone->GetArray("Annots")->GetCount(), 2u);
  // The widget was also the form's only field, so the Fields array ends up empty but still exists.
  EXPECT_EQ(Catalog(*doc)->GetDictionary("AcroForm")->GetArray("Fields")->GetCount(), 0u);
  // One page is left, so index 1 is now past the end.
  EXPECT_EQ(ErrorOf([&] { Pages(*doc)->DeletePage(1); }), ErrorOutOfRange);
  ISmartPtr<CDoc> reopened = OpenDoc(SaveBytes(*doc));
  EXPECT_EQ(Pages(*reopened)->GetCount(), 1u);
}

TEST(DeletePage, UndoLinksThePageInAgainUnderItsParent) {
  ISmartPtr<CDoc> doc = OpenDoc(TwoPages());
  CDom& dom = doc->GetDom();
  ISmartPtr<Viewer::CUndoList> list = MakeRef<Viewer::CUndoList>();
  ISmartPtr<CUndoPDFTransaction> transaction = MakeRef<CUndoPDFTransaction>(nullptr, list.Get());
  // Set before the deletion, since the undo list can only replay changes made while the manager is
  // in place.
  dom.SetUndoManager(transaction.Get());
  IDictionary* page = PageDict(*doc, 0);
  Pages(*doc)->DeletePage(0);
  EXPECT_EQ(page->Get("Parent"), nullptr);
  {
    // Undo runs while this operation is open, and the enclosing block closes it before the manager
    // is taken away.
    ISmartPtr<IUndoPDFOperation> replay = transaction->BeginOperation();
    list->Undo();
  }
  // The transaction is declared after the document and so destroyed before it; the document lets
  // go of it first.
  dom.SetUndoManager(nullptr);
  ASSERT_EQ(Pages(*doc)->GetCount(), 2u);
  // Undo must put back the very dictionary that was removed, not an equal new one, so that
  // pointers held elsewhere still mean this page.
  EXPECT_EQ(PageDict(*doc, 0), page);
  EXPECT_EQ(page->GetDictionary("Parent"), Pages(*doc)->GetDictionary());
}

TEST(Combine, CallsOutOfOrderRaiseTheirErrors) {
  ISmartPtr<CDoc> source = OpenDoc(TwoPages());
  // A new document: a page tree without pages.
  ISmartPtr<CDoc> empty = CDoc::CreateNew();
  // The result is dropped on purpose: the call is made for its effect on the new document, before
  // it serves as a source.
  Pages(*empty);
  // In each sequence the last call is the one expected to fail; the calls before it are valid and
  // only set up the state.
  struct Case {
    const char* name;
    std::function<void(CDoc&)> run;
    EngineErrorCode error;
  };
  const Case cases[] = {
      {"itself", [&](CDoc& t) { t.BeginCombine(&t, 0); }, ErrorInvalidParam},
      {"twice open",
       [&](CDoc& t) {
         t.BeginCombine(source.Get(), 0);
         // The first combine has not been ended, so a second one cannot start, even with the same
         // source.
         t.BeginCombine(source.Get(), 0);
       },
       ErrorInvalidUse},
      {"same page twice",
       [&](CDoc& t) {
         t.BeginCombine(source.Get(), 0);
         t.CombinePage(1, 1, 0);
         // The arguments are the source index, the target position and flags. One source page can
         // come in only once per combine.
         t.CombinePage(1, 1, 0);
       },
       ErrorInvalidParam},
      {"page past the end",
       [&](CDoc& t) {
         t.BeginCombine(source.Get(), 0);
         // The source has pages 0 and 1, so index 2 does not exist.
         t.CombinePage(2, 1, 0);
       },
       ErrorOutOfRange},
      {"target past the end",
       [&](CDoc& t) {
         t.BeginCombine(source.Get(), 0);
         // With one page in the target, positions 0 and 1 are valid, 1 meaning after the last
         // page; 2 would leave a gap.
         t.CombinePage(0, 2, 0);
       },
       ErrorOutOfRange},
      {"all after one",
       [&](CDoc& t) {
         t.BeginCombine(source.Get(), 0);
         t.CombinePage(0, 1, 0);
         // Combining all pages cannot follow a single page in the same combine.
         t.CombineAllPages(0, 0, nullptr);
       },
       ErrorInvalidUse},
      {"all twice",
       [&](CDoc& t) {
         t.BeginCombine(source.Get(), 0);
         t.CombineAllPages(1, 0, nullptr);
         t.CombineAllPages(1, 0, nullptr);
       },
       ErrorInvalidUse},
      {"all of nothing",
       [&](CDoc& t) {
         t.BeginCombine(empty.Get(), 0);
         // A source without pages is an error, not a combine that does nothing.
         t.CombineAllPages(0, 0, nullptr);
       },
       ErrorInvalidUse},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh target for each case, because the failing sequences leave a combine open that would
    // upset the next one.
    ISmartPtr<CDoc> target = OnePageTarget();
    EXPECT_EQ(ErrorOf([&] { c.run(*target); }), c.error);
  }
}

TEST(Combine, APageLeftOutBecomesNullAndLinksToItGo) {
  // The second round asks for links, which shows that the link goes because its page is missing
  // and not merely because links were not requested.
  for (uint32_t flags : {0u, uint32_t{CombineLinks | CombineForm}}) {
    SCOPED_TRACE(flags);
    ISmartPtr<CDoc> source = OpenDoc(TwoPages());
    ISmartPtr<CDoc> target = OnePageTarget();
    target->BeginCombine(source.Get(), flags);
    // Takes only the first source page, so references to the second have nothing to lead to.
    target->CombinePage(0, 1, 0x1FFFFFFF);
    target->EndCombine();
    IDictionary* page = PageDict(*target, 1);
    IArray* annots = page->GetArray("Annots");
    ASSERT_NE(annots, nullptr);
    // The text note comes always; the widget with the form; the link to page 2 never: the
    // page was not combined, so the link does not resolve and is removed.
    ASSERT_EQ(annots->GetCount(), flags ? 2u : 1u);
    IDictionary* text = annots->GetDictionaryAt(0);
    // The note's back reference has to follow the page to its new dictionary in the target.
    EXPECT_EQ(text->GetDictionary("P"), page);
    // The reference to the missing page turns into a null object in place, so the array keeps its
    // slot and nothing points back into the source.
    EXPECT_EQ(text->GetArray("Other")->GetResolvedAt(0)->GetType(), ObjectNull);
    // The structure was not requested, so the page's key into the source's parent tree would have
    // no meaning here.
    EXPECT_EQ(page->Get("StructParents"), nullptr);
    // The target had no form, so the field name clashes with nothing and stays "f".
    if (flags) EXPECT_EQ(annots->GetDictionaryAt(1)->GetString("T")->GetValue(), "f");
    ISmartPtr<CDoc> reopened = OpenDoc(SaveBytes(*target));
    EXPECT_EQ(Pages(*reopened)->GetCount(), 2u);
  }
}

// Default resources merge by name: the same font under a name both have stays once, another
// font under that name comes in renamed and the copied field's appearance string follows; a
// clashing field name and script name get suffixes, and a script open action runs after the
// target's own destination.
TEST(Combine, FormResourcesAndScriptsMergeByName) {
  // Both documents come from one template with the same font, field and script names. They differ
  // in the font behind Helv, the script text and the open action, so each merge rule meets either
  // a clash or an exact match.
  auto make = [](const char* base, const char* script, const std::string& openAction) {
    return MakePdf({
        "<< /Type /Catalog /Pages 2 0 R /OpenAction " + openAction +
            " /AcroForm << /Fields [4 0 R] /DR << /Font << /Helv 5 0 R /ZaDb 6 0 R >> >> >>"
            " /Names << /JavaScript << /Names [(init) << /S /JavaScript /JS (" +
            script + ") >>] >> >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 9 9] >>",
        "<< /Type /Page /Parent 2 0 R /Annots [4 0 R] >>",
        "<< /FT /Tx /T (name) /DA (/Helv 10 Tf /ZaDb 8 Tf 0 g) /Type /Annot /Subtype /Widget /Rect [0 0 1 1]"
        " /P 3 0 R >>",
        std::string("<< /Type /Font /Subtype /Type1 /BaseFont /") + base + " >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>",
    });
  };
  ISmartPtr<CDoc> target = OpenDoc(make("Helvetica", "mine", "[3 0 R /Fit]"));
  ISmartPtr<CDoc> source = OpenDoc(make("Times-Roman", "theirs", "<< /S /JavaScript /JS (open) >>"));
  target->BeginCombine(source.Get(), 0x7F);
  // Position 1 puts the source's page after the target's own, so the copy is page 1 in the checks
  // below.
  target->CombineAllPages(1, 0x1FFFFFFF, nullptr);
  target->EndCombine();
  ISmartPtr<CDoc> doc = OpenDoc(SaveBytes(*target));
  IDictionary* form = Catalog(*doc)->GetDictionary("AcroForm");
  IDictionary* fonts = form->GetDictionary("DR")->GetDictionary("Font");
  // The target's Helv and ZaDb plus the source's Times-Roman make three. ZaDb is the same font in
  // both and is shared; without that there would be four.
  ASSERT_EQ(fonts->GetCount(), 3u);
  EXPECT_EQ(fonts->GetDictionary("Helv")->GetName("BaseFont")->GetValue(), "Helvetica");
  IArray* fields = form->GetArray("Fields");
  ASSERT_EQ(fields->GetCount(), 2u);
  IDictionary* copy = fields->GetDictionaryAt(1);
  // The field name "name" is taken in the target, so the incoming field gets a suffix; equal names
  // would make two separate fields look like one.
  EXPECT_EQ(copy->GetString("T")->GetValue(), "name1");
  const AString da = copy->GetString("DA")->GetValue();
  const size_t at = da.find(' ');
  ASSERT_NE(at, AString::npos);
  // Cuts out the font name between the leading slash and the first space: in "/Helv 10 Tf" the
  // space is at 5, and substr(1, 4) gives "Helv".
  const AString renamed = da.substr(1, at - 1);
  EXPECT_NE(renamed, "Helv");
  // Following the new name into the default resources must lead to the source's font. With the old
  // name the field would be drawn in the target's Helvetica.
  EXPECT_EQ(fonts->GetDictionary(renamed)->GetName("BaseFont")->GetValue(), "Times-Roman");
  // ZaDb was not renamed, so its part of the string must stay untouched.
  EXPECT_NE(da.find("/ZaDb 8 Tf"), AString::npos) << da;
  EXPECT_EQ(copy->GetDictionary("P"), PageDict(*doc, 1));

  IDocProperties* props = doc->GetDocProperties();
  CDocScripts* scripts = props->GetScripts();
  // Both scripts are called "init"; a merge that kept one per name would lose the source's.
  ASSERT_EQ(scripts->GetCount(), 2u);
  IDictionary* open = Catalog(*doc)->GetDictionary("OpenAction");
  ASSERT_NE(open, nullptr);
  // The target opened with a bare destination array, which has no room for a following action. It
  // therefore becomes a GoTo action with the old array under D, and the source's script hangs
  // under Next.
  EXPECT_EQ(open->GetName("S")->GetValue(), "GoTo");
  EXPECT_EQ(open->GetArray("D")->GetDictionaryAt(0), PageDict(*doc, 0));
  EXPECT_EQ(open->GetDictionary("Next")->GetString("JS")->GetValue(), "open");
}

// Widgets whose appearances the source leaves to the viewer keep their values on the combined pages:
// the target asks for the appearances too, or holds ones that draw the value.
TEST(Combine, FieldValuesLeftToTheViewerStayVisible) {
  // The appearance stream holds only an empty marked-content pair, so the value "Alice" is not
  // drawn by the file. NeedAppearances is what tells a viewer to draw it, and losing that flag
  // would make the field look blank.
  ISmartPtr<CDoc> source = OpenDoc(MakePdf({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] /NeedAppearances true"
      " /DR << /Font << /Helv 5 0 R >> >> /DA (/Helv 0 Tf 0 g) >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 300 200] >>",
      "<< /Type /Page /Parent 2 0 R /Annots [4 0 R] >>",
      "<< /FT /Tx /T (name) /V (Alice) /DA (/Helv 12 Tf 0 g) /Type /Annot /Subtype /Widget"
      " /Rect [80 140 250 165] /F 4 /P 3 0 R /AP << /N 6 0 R >> >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Type /XObject /Subtype /Form /BBox [0 0 170 25] /Length 11 >>\nstream\n/Tx BMC EMC\nendstream",
  }));
  for (const bool targetHasForm : {false, true}) {
    SCOPED_TRACE(targetHasForm ? "target with a form" : "target without a form");
    // The second target already has a form without NeedAppearances, so the flag cannot simply
    // arrive with a newly created form.
    ISmartPtr<CDoc> target = targetHasForm ? OpenDoc(TwoPages()) : OnePageTarget();
    target->BeginCombine(source.Get(), 0x7F);
    target->CombineAllPages(0, 0x1FFFFFFF, nullptr);
    target->EndCombine();
    ISmartPtr<CDoc> doc = OpenDoc(SaveBytes(*target));
    IDictionary* form = Catalog(*doc)->GetDictionary("AcroForm");
    ASSERT_NE(form, nullptr);
    // May be null, as the target is free to meet the requirement by drawing the value instead.
    IBoolean* need = form->GetBoolean("NeedAppearances");
    IDictionary* widget = PageDict(*doc, 0)->GetArray("Annots")->GetDictionaryAt(0);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->GetString("V")->GetValue(), "Alice");
    IStreamObject* shown = widget->GetDictionary("AP")->GetStream("N");
    ISmartPtr<IStream> data;
    if (shown) shown->GetDecodedData(data, true);
    // Stays empty when there is no appearance stream; the final check then depends on the flag
    // alone.
    std::string content(data ? data->GetSize() : 0, '\0');
    if (data) {
      data->Rewind();
      data->Read(content.data(), static_cast<uint32_t>(content.size()));
    }
    // Either way out is accepted. An appearance copied unchanged as "/Tx BMC EMC" lacks "Alice"
    // and passes only if the flag is set.
    EXPECT_TRUE((need && need->GetValue()) || content.find("Alice") != std::string::npos) << content;
  }
}

// A source tree merged into the target's: keys shifted past both the target's next key and
// its parent tree, the target's single kid kept first, its role mappings kept and the
// source's new ones added, and an element of a page left out gone.
TEST(Combine, StructureMergesIntoTheTargetsTree) {
  // Elements 6 and 7 belong to one page each, reached through parent tree keys 0 and 1. The array
  // under key 0 starts with null because the element's first content identifier is 1, which
  // selects slot 1.
  ISmartPtr<CDoc> source = OpenDoc(MakePdf({
      "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 5 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 9 9] >>",
      "<< /Type /Page /Parent 2 0 R /StructParents 0 >>",
      "<< /Type /Page /Parent 2 0 R /StructParents 1 >>",
      "<< /Type /StructTreeRoot /K [6 0 R 7 0 R] /ParentTree << /Nums [0 [null 6 0 R] 1 [7 0 R]] >>"
      " /RoleMap << /Note /P /Aside /Sect >> >>",
      "<< /S /Note /P 5 0 R /Pg 3 0 R /K [1 << /Type /MCR /MCID 2 >>] >>",
      "<< /S /Aside /P 5 0 R /Pg 4 0 R /K 0 >>",
  }));
  // ParentTreeNextKey says 7 although key 9 is in use, so trusting it alone would give out keys
  // that can run into the existing one. K is a single dictionary here, not an array.
  ISmartPtr<CDoc> target = OpenDoc(MakePdf({
      "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 4 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 9 9] >>",
      "<< /Type /Page /Parent 2 0 R /StructParents 9 >>",
      "<< /Type /StructTreeRoot /K 5 0 R /ParentTreeNextKey 7 /ParentTree << /Nums [9 [5 0 R]] >>"
      " /RoleMap << /Note /Div >> >>",
      "<< /S /Div /P 4 0 R /Pg 3 0 R /K 0 >>",
  }));
  target->BeginCombine(source.Get(), CombineStructure);
  // Only the first page comes in, so the element of the second, Aside, has to stay out.
  target->CombinePage(0, 1, 0);
  target->EndCombine();
  ISmartPtr<CDoc> reopened = OpenDoc(SaveBytes(*target));
  IDictionary* root = Catalog(*reopened)->GetDictionary("StructTreeRoot");
  IArray* kids = root->GetArray("K");
  ASSERT_NE(kids, nullptr);
  // The target's single kid had to be wrapped in an array to make room; the Div and the Note are
  // left, without the Aside.
  ASSERT_EQ(kids->GetCount(), 2u);
  EXPECT_EQ(kids->GetDictionaryAt(0)->GetName("S")->GetValue(), "Div");
  IDictionary* note = kids->GetDictionaryAt(1);
  EXPECT_EQ(note->GetName("S")->GetValue(), "Note");
  EXPECT_EQ(note->GetDictionary("Pg"), PageDict(*reopened, 1));
  // The marked-content reference comes along with its page.
  EXPECT_EQ(note->GetArray("K")->GetCount(), 2u);
  // The greatest key in use is 9, so the source's key 0 moves to 0 + 10 = 10.
  EXPECT_EQ(PageDict(*reopened, 1)->GetNumeric("StructParents")->GetInt(), 10);
  IArray* nums = root->GetDictionary("ParentTree")->GetArray("Nums");
  ASSERT_NE(nums, nullptr);
  // Two keys with their values make four entries. The source's key 1 belonged to the page left out
  // and takes up no number.
  ASSERT_EQ(nums->GetCount(), 4u);
  EXPECT_EQ(nums->GetNumericAt(2)->GetInt(), 10);
  IArray* slots = nums->GetArrayAt(3);
  ASSERT_EQ(slots->GetCount(), 2u);
  // The empty slot must survive, because the position in this array is the content identifier;
  // closing the gap would move the Note from slot 1 to slot 0.
  EXPECT_EQ(slots->GetResolvedAt(0)->GetType(), ObjectNull);
  EXPECT_EQ(slots->GetDictionaryAt(1), note);
  // One past the last key given out: 10 + 1 = 11.
  EXPECT_EQ(root->GetNumeric("ParentTreeNextKey")->GetInt(), 11);
  IDictionary* roles = root->GetDictionary("RoleMap");
  // Both maps define Note, as Div in the target and P in the source, and the target's meaning
  // wins.
  EXPECT_EQ(roles->GetName("Note")->GetValue(), "Div");
  // Added even though the page with the Aside element was left out; role names are merged by map,
  // not by use.
  EXPECT_EQ(roles->GetName("Aside")->GetValue(), "Sect");
  // Neither input has a MarkInfo entry, so the merge has to create it along with the structure.
  EXPECT_TRUE(Catalog(*reopened)->GetDictionary("MarkInfo")->GetBoolean("Marked")->GetValue());
}

// The value of `key` in a parent tree kept as one flat "Nums" array, or null.
IObject* ParentTreeValue(IDictionary* root, int key) {
  IArray* nums = root->GetDictionary("ParentTree")->GetArray("Nums");
  // Keys and values alternate, so the loop moves by two and ignores a last key without a value.
  // With no Nums array it does not run, and the result is null as for a key that is not there.
  for (uint32_t i = 0; nums && i + 1 < nums->GetCount(); i += 2)
    if (nums->GetNumericAt(i)->GetInt() == key) return nums->GetResolvedAt(i + 1);
  return nullptr;
}

TEST(Combine, FormsThePagesDrawFollowTheShiftedParentTree) {
  // Form 4 holds marked content of two elements and draws form 5, which the page draws as
  // well and which is itself an object of the tree.
  const std::string form = "/P << /MCID 0 >> BDC EMC /Span << /MCID 1 >> BDC /In Do EMC";
  // Key 1 leads to an array with one element per content identifier of form 4, while key 2 leads
  // straight to the one element that owns form 5. The elements point back through Stm and Obj, so
  // a merge has to keep both directions in step.
  ISmartPtr<CDoc> source = OpenDoc(MakePdf({
      "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 6 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 9 9] >>",
      "<< /Type /Page /Parent 2 0 R /StructParents 0 /Resources << /XObject << /Fm 4 0 R /Sh 5 0 R >> >> >>",
      "<< /Type /XObject /Subtype /Form /BBox [0 0 9 9] /StructParents 1"
      " /Resources << /XObject << /In 5 0 R >> >> /Length " +
          std::to_string(form.size()) + " >>\nstream\n" + form + "\nendstream",
      "<< /Type /XObject /Subtype /Form /BBox [0 0 9 9] /StructParent 2 /Length 0 >>\nstream\n\nendstream",
      "<< /Type /StructTreeRoot /K [7 0 R 8 0 R 9 0 R 10 0 R] /ParentTree << /Nums [0 [7 0 R] 1 [8 0 R 9 0 R]"
      " 2 10 0 R] >> /ParentTreeNextKey 3 >>",
      "<< /S /P /P 6 0 R /Pg 3 0 R /K 0 >>",
      "<< /S /Figure /P 6 0 R /Pg 3 0 R /K << /Type /MCR /MCID 0 /Stm 4 0 R >> >>",
      "<< /S /Span /P 6 0 R /Pg 3 0 R /K << /Type /MCR /MCID 1 /Stm 4 0 R >> >>",
      "<< /S /Figure /P 6 0 R /Pg 3 0 R /K << /Type /OBJR /Obj 5 0 R >> >>",
  }));
  // The second round leaves the structure out, when the same keys have to disappear instead of
  // moving.
  for (const bool structure : {true, false}) {
    SCOPED_TRACE(structure ? "structure merged" : "structure left out");
    ISmartPtr<CDoc> target = OpenDoc(MakePdf({
        "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 4 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 9 9] >>",
        "<< /Type /Page /Parent 2 0 R /StructParents 9 >>",
        "<< /Type /StructTreeRoot /K 5 0 R /ParentTreeNextKey 7 /ParentTree << /Nums [9 [5 0 R]] >> >>",
        "<< /S /Div /P 4 0 R /Pg 3 0 R /K 0 >>",
    }));
    target->BeginCombine(source.Get(), structure ? CombineStructure : 0);
    target->CombineAllPages(1, 0, nullptr);
    target->EndCombine();
    ISmartPtr<CDoc> reopened = OpenDoc(SaveBytes(*target));
    IDictionary* page = PageDict(*reopened, 1);
    IDictionary* xobjects = page->GetDictionary("Resources")->GetDictionary("XObject");
    // Forms are streams, which GetDictionary passes over.
    auto stream = [](IDictionary* holder, const char* key) {
      // Accepts a null holder and gives null for anything but a stream. The cast works because a
      // stream is also a dictionary in this object model.
      IObject* object = holder ? holder->GetResolved(key) : nullptr;
      return object && object->GetType() == ObjectStream ? static_cast<IDictionary*>(object) : nullptr;
    };
    IDictionary* drawn = stream(xobjects, "Fm");
    IDictionary* shared = stream(xobjects, "Sh");
    ASSERT_NE(drawn, nullptr);
    ASSERT_NE(shared, nullptr);
    // The page and the outer form draw one shared stream, and the copies must still share it.
    ASSERT_EQ(shared, stream(drawn->GetDictionary("Resources")->GetDictionary("XObject"), "In"));
    if (!structure) {
      // Without the merge these numbers would be looked up in the target's parent tree, where they
      // mean nothing or, after later additions, somebody else's content.
      for (IDictionary* object : {page, drawn, shared}) {
        EXPECT_EQ(object->Get("StructParents"), nullptr);
        EXPECT_EQ(object->Get("StructParent"), nullptr);
      }
      continue;
    }
    // The source's keys 0, 1 and 2 follow the target's greatest key 9; the shared form moves once.
    EXPECT_EQ(page->GetNumeric("StructParents")->GetInt(), 10);
    // The source's key 1 moves by 10. The form is reached only through the page's resources, so
    // the shift has to go into them and not stop at the page.
    EXPECT_EQ(drawn->GetNumeric("StructParents")->GetInt(), 11);
    // Key 2 becomes 12. Two paths lead to this form, and shifting it on each would give 22.
    EXPECT_EQ(shared->GetNumeric("StructParent")->GetInt(), 12);
    IDictionary* root = Catalog(*reopened)->GetDictionary("StructTreeRoot");
    IObject* marks = ParentTreeValue(root, 11);
    ASSERT_NE(marks, nullptr);
    ASSERT_EQ(marks->GetType(), ObjectArray);
    // Each marked-content identifier of the form leads to the element whose reference names it.
    const char* roles[] = {"Figure", "Span"};
    for (int mcid = 0; mcid < 2; ++mcid) {
      // The slot number is the content identifier, so the order of the array matters: slot 0 is
      // the Figure, slot 1 the Span.
      IDictionary* element = static_cast<IArray*>(marks)->GetDictionaryAt(mcid);
      ASSERT_NE(element, nullptr);
      EXPECT_EQ(element->GetName("S")->GetValue(), roles[mcid]);
      IDictionary* reference = element->GetDictionary("K");
      EXPECT_EQ(reference->GetNumeric("MCID")->GetInt(), mcid);
      // Stm must name the copied form on the page, not a second copy made while the structure tree
      // was followed.
      EXPECT_EQ(stream(reference, "Stm"), drawn);
    }
    IObject* owner = ParentTreeValue(root, 12);
    ASSERT_NE(owner, nullptr);
    // A StructParent key leads to a single element, not to an array as StructParents does.
    ASSERT_EQ(owner->GetType(), ObjectDictionary);
    EXPECT_EQ(stream(static_cast<IDictionary*>(owner)->GetDictionary("K"), "Obj"), shared);
    // Three keys were given out, 10 to 12, so the next free one is 13.
    EXPECT_EQ(root->GetNumeric("ParentTreeNextKey")->GetInt(), 13);
  }
}

// Damaged and hostile sources end and give a document that saves and opens again.
TEST(Combine, HostileSourcesEndAndSave) {
  // One field with 100,000 kids written in place, to test breadth where the other cases test depth
  // or loops.
  std::string wideKids = "<< /FT /Tx /T (wide) /Kids [";
  for (int i = 0; i < 100000; ++i) wideKids += "<< /T (k) >> ";
  wideKids += "] >>";
  std::string nested = "<< /Type /Catalog /Pages 2 0 R >>";
  std::vector<std::string> forms = {
      nested, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 9 9] /Resources << /XObject << /X 4 0 R >> >> >>"};
  // Builds a chain of 10,000 forms, each drawing the next. The first one pushed is object 4 and
  // names object 5; the last is object 10003 and names 10004, the plain form added after the loop.
  // Code that used a stack frame or more per level would be at risk here.
  for (int i = 0; i < 10000; ++i)
    forms.push_back("<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << /X " +
                    std::to_string(i + 5) + " 0 R >> >> /Length 0 >>\nstream\n\nendstream");
  forms.push_back("<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Length 0 >>\nstream\n\nendstream");
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"nested forms", MakePdf(forms)},
  };
  // Supplies a catalog, a page tree, a page and its widget as objects 1 to 4, so the first string
  // in more is object 5. The references in the cases below rely on this numbering.
  auto onePage = [](const std::string& catalogExtra, const std::vector<std::string>& more) {
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R " + catalogExtra + " >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 9 9] /Annots [4 0 R] >>",
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (w) /P 3 0 R /Rect [0 0 1 1] >>"};
    objects.insert(objects.end(), more.begin(), more.end());
    return MakePdf(objects);
  };
  // Each entry makes one walk over the source run in circles or very wide. In "next cycle", for
  // example, action 5 leads to 6 and 6 back to 5, and the loop is entered from the open action as
  // well as from the additional actions.
  const Case more[] = {
      {"outline cycle",
       onePage("/Outlines 5 0 R",
               {"<< /First 6 0 R /Last 6 0 R >>",
                "<< /Title (a) /Parent 5 0 R /Next 6 0 R /First 6 0 R /Dest [3 0 R /Fit] >>"})},
      {"form naming itself", onePage("/AcroForm << /Fields [5 0 R 4 0 R] >>",
                                     {"<< /T (loop) /Kids [5 0 R 4 0 R] /Parent 5 0 R >>"})},
      {"next cycle",
       onePage("/OpenAction 5 0 R /AA << /WC 5 0 R >>",
               {"<< /S /JavaScript /JS (x) /Next 6 0 R >>", "<< /S /JavaScript /JS (y) /Next 5 0 R >>"})},
      {"self-holding array",
       onePage("/Hold 5 0 R /AcroForm << /Fields [4 0 R] /CO 5 0 R >>", {"[5 0 R 4 0 R 5 0 R]"})},
      {"wide kids", onePage("/AcroForm << /Fields [5 0 R] >>", {wideKids})},
      {"parent cycle",
       onePage("/AcroForm << /Fields [5 0 R] >>",
               {"<< /T (p) /Parent 6 0 R /Kids [4 0 R] >>", "<< /T (q) /Parent 5 0 R /Kids [5 0 R] >>"})},
      {"structure cycle",
       onePage("/StructTreeRoot 5 0 R", {"<< /Type /StructTreeRoot /K 6 0 R >>",
                                         "<< /S /P /P 6 0 R /K [6 0 R << /Type /OBJR /Obj 4 0 R >>] >>"})},
  };
  // Layer orders: one holding itself, one nested 10,000 arrays deep, one listing a group and
  // 100,000 labelled arrays.
  std::vector<std::string> deepOrder = {"<< /Type /OCG /Name (a) >>"};
  // The group is object 5 and the first array object 6, so array number i is object i + 6 and
  // names object i + 7. The last, object 10005, names 10006, the closing array pushed next.
  for (int i = 0; i < 10000; ++i) deepOrder.push_back("[(l) 5 0 R " + std::to_string(i + 7) + " 0 R]");
  deepOrder.push_back("[5 0 R]");
  std::string wideOrder = "[";
  // The labels repeat after seven, l0 to l6, so many arrays carry the same label.
  for (int i = 0; i < 100000; ++i) wideOrder += "5 0 R [(l" + std::to_string(i % 7) + ") 5 0 R] ";
  wideOrder += "]";
  // Object 6 serves as both the order and the locked list, so a damaged array is met on two
  // separate paths.
  const char* layers = "/OCProperties << /OCGs [5 0 R] /D << /Order 6 0 R /Locked 6 0 R >> >>";
  // 20,000 groups that no order shows, every one hidden and locked.
  std::vector<std::string> manyGroups = {""};
  std::string everyGroup;
  for (int i = 0; i < 20000; ++i) {
    manyGroups.push_back("<< /Type /OCG /Name (g" + std::to_string(i) + ") >>");
    // Group i is object i + 6, because the array takes number 5.
    everyGroup += std::to_string(i + 6) + " 0 R ";
  }
  manyGroups[0] = "[" + everyGroup + "]";
  // One array is the group list, the hidden list and the locked list, so looking up each group by
  // scanning a list would cost up to 20,000 steps for each of 20,000 groups.
  const std::string unordered = "/OCProperties << /OCGs 5 0 R /D << /OFF 5 0 R /Locked 5 0 R >> >>";
  const Case orders[] = {
      {"order holding itself",
       onePage(layers, {"<< /Type /OCG /Name (a) >>", "[5 0 R 6 0 R [(l) 6 0 R 5 0 R] 6 0 R]"})},
      {"order nested deep", onePage(layers, deepOrder)},
      {"order listed wide", onePage(layers, {"<< /Type /OCG /Name (a) >>", wideOrder})},
      {"many unordered groups", onePage(unordered, manyGroups)},
  };
  // Only the slot after the million nulls holds an element, so the merge has to get through the
  // nulls quickly and still cope with what follows.
  std::string nulls = "<< /Type /StructTreeRoot /K 6 0 R /ParentTree << /Nums [0 [";
  for (int i = 0; i < 1000000; ++i) nulls += "null ";
  nulls += "6 0 R]] >> >>";
  const Case tagged[] = {
      {"parent tree of a million null slots",
       onePage("/StructTreeRoot 5 0 R", {nulls, "<< /S /P /Pg 3 0 R /K 0 >>"})},
  };
  // Collects pointers instead of copying the cases, whose strings run to megabytes; the arrays
  // outlive the loop that uses them.
  std::vector<const Case*> all;
  for (const Case& c : tagged) all.push_back(&c);
  for (const Case& c : cases) all.push_back(&c);
  for (const Case& c : more) all.push_back(&c);
  for (const Case& c : orders) all.push_back(&c);
  // The second target has a structure tree of its own, with a kid written in place and no parent
  // tree, so the sources are also merged into an existing tree.
  const std::string targets[] = {TwoPages(), TwoPages(" /StructTreeRoot << /K << /S /Div >> >>")};
  for (const Case* c : all) {
    for (const std::string& bytes : targets) {
      SCOPED_TRACE(c->name);
      // Opened anew for each target, so that a source already used in one combine does not affect
      // the next.
      ISmartPtr<CDoc> source = OpenDoc(c->bytes);
      ISmartPtr<CDoc> target = OpenDoc(bytes);
      target->BeginCombine(source.Get(), 0x7F);
      target->CombineAllPages(2, 0x1FFFFFFF, nullptr);
      target->EndCombine();
      ISmartPtr<CDoc> reopened = OpenDoc(SaveBytes(*target));
      // Damage elsewhere must not cost pages: the target's two and the source's own all have to be
      // there after reopening.
      EXPECT_EQ(Pages(*reopened)->GetCount(), 2 + Pages(*source)->GetCount());
    }
  }
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
