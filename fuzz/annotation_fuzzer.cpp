// Takes the input as one annotation dictionary on a fixed page and works everything the engine
// reads from it: the kind and flags of the dictionary view, its rectangle, visibility and
// appearance selection, the annotation object's getters, a regenerated appearance dictionary,
// the appearance form with its content parsed back, the appearance characteristics, the reply
// threads, the PDF/A conversion and the rebuilt appearances of every kind, text included. Any engine error is
// an acceptable answer; a crash, hang, sanitizer report or unbounded memory is not.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/records/date_record.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/annotations/annot_appearance.h"
#include "engine/pdf/annotations/annot_factory.h"
#include "engine/pdf/annotations/annot_info.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/annotations/replies.h"
// The kinds shown as stock forms and the kinds without geometry.
#include "engine/pdf/annotations/appearance/rich_text.h"
#include "engine/pdf/annotations/classes/free_text.h"
#include "engine/pdf/annotations/classes/link.h"
#include "engine/pdf/annotations/classes/media.h"
#include "engine/pdf/annotations/classes/plain_kinds.h"
#include "engine/pdf/annotations/classes/popup.h"
#include "engine/pdf/annotations/classes/stamp.h"
#include "engine/pdf/annotations/classes/sticky_note.h"
#include "engine/pdf/annotations/classes/three_d.h"
#include "engine/pdf/annotations/classes/watermark.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/xobjects/form_xobject.h"
#include "engine/pdf/document/pdfa/convert_pdfa.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/files/file_ref.h"
#include "engine/pdf/document/navigation/dest.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/forms/annot_design.h"
#include "engine/pdf/objects/dom/dom.h"
// The geometric kinds.
#include "engine/pdf/annotations/classes/ink.h"
#include "engine/pdf/annotations/classes/line.h"
#include "engine/pdf/annotations/classes/polygon.h"
#include "engine/pdf/annotations/classes/text_markup.h"
#include "fuzz/fuzz_step.h"
#include "tests/common/make_pdf.h"

using namespace TQ;
using namespace TQ::PDF;

namespace {

using Fuzz::Step;

// Object 3 the page (rotated, so that placement turns), 4 the input, 5 a form, 6 a second
// annotation it may answer or name and 7 the interactive form, whose fonts text is drawn with.
std::string File(std::string_view annotation) {
  const std::string form =
      "<< /Type /XObject /Subtype /Form /BBox [0 0 20 20] /Resources << >> /Length 21 >>\n"
      "stream\n1 0 0 rg 0 0 20 20 re f\nendstream";
  // A string's place in this list, counted from 1, is the object number the references use, so an
  // entry added anywhere but at the end means renumbering every "n 0 R" after it. The input goes
  // in as raw text at place 4 and may itself refer to the others, for example to 5 0 R as its
  // appearance. It also stands first in /Annots, where the entry point looks for it.
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R /AcroForm 7 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Rotate 90 /Annots [4 0 R 6 0 R] >>",
      std::string(annotation),
      form,
      "<< /Type /Annot /Subtype /Text /IRT 4 0 R /T (A) /Rect [0 0 5 5] >>",
      "<< /Fields [] /DA (/F1 0 Tf 0 g) /DR << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Courier"
      " /Encoding /WinAnsiEncoding >> >> >> >>"};
  return Testing::MakePdf(objects);
}

// Runs the getters every annotation kind has, before the steps that change the annotation. The
// values are dropped; only the reading matters.
void Getters(IAnnot* annot) {
  Step([&] { annot->IsMarkup(); });
  Step([&] { annot->GetContents(); });
  Step([&] { annot->GetName(); });
  Step([&] { annot->GetFlags(); });
  Step([&] { annot->GetOpacity(); });
  Step([&] { annot->GetOptionalContent(); });
  Step([&] { annot->GetStructParent(); });
  tq_rect rect;
  Step([&] { annot->GetRect(rect); });
  DateRecord date{};
  Step([&] { annot->GetModDate(date); });
  Step([&] { annot->GetAppearance(); });
  Step([&] { annot->GetActions(0x1000); });
  // Asked of every kind, whatever IsMarkup answered above, so the markup getters also meet
  // annotations that are not markup.
  IMarkupOperations* markup = GetMarkupOperations(annot);
  Step([&] { markup->GetPopup(); });
  Step([&] { markup->GetColor(); });
  Step([&] { markup->GetTitle(); });
  Step([&] { markup->GetSubject(); });
  Step([&] { markup->GetCreationDate(date); });
}

// The own getters of the kinds shown as stock forms and of the kinds without geometry.
void KindGetters(IAnnot* annot) {
  Step([&] { GetMarkupOperations(annot)->GetRichText()->GetRichContents(); });
  Step([&] { GetMarkupOperations(annot)->GetRichText()->GetQuadding(); });
  tq_point point;
  tq_rect rect;
  // One chain, so only the first interface that matches is worked. An object with two of these
  // interfaces would never reach the later branch, which makes the order of the tests matter when
  // a kind is added.
  if (auto* note = dynamic_cast<IStickyNote*>(annot)) {
    Step([&] { note->GetIcon(); });
    Step([&] { note->GetIconName(); });
    // Comes after the icon getters, so that they read the icon before the appearance is reset.
    Step([&] { note->ResetAppearance(); });
  } else if (auto* file = dynamic_cast<IAttachment*>(annot)) {
    Step([&] { file->GetIcon(); });
    Step([&] { file->GetFile(); });
    Step([&] { file->ResetAppearance(); });
  } else if (auto* stamp = dynamic_cast<IStamp*>(annot)) {
    Step([&] { stamp->GetStamp(); });
    Step([&] { stamp->GetStampName(); });
    Step([&] { stamp->ResetAppearance(); });
  } else if (auto* link = dynamic_cast<ILink*>(annot)) {
    Step([&] { link->GetDestName(); });
    Step([&] { link->GetURI(); });
    Step([&] { link->GetDest(); });
    Step([&] { link->GetQuadPoints(); });
    Step([&] { link->GetHighlightMode(); });
    // A quarter turn with a shift of 10 along x: the point (3, 4) goes to (6, 3).
    Step([&] { link->Transform(tq_matrix(0, 1, -1, 0, 10, 0)); });
  } else if (auto* popup = dynamic_cast<IPopup*>(annot)) {
    Step([&] { popup->GetParent(); });
    Step([&] { popup->GetContents(); });
    Step([&] { popup->GetOpen(); });
  } else if (auto* reply = dynamic_cast<IReply*>(annot)) {
    Step([&] { reply->GetParent(); });
    Step([&] { reply->IsGroup(); });
  } else if (auto* mark = dynamic_cast<IWatermark*>(annot)) {
    Step([&] { mark->GetHorizontalOffset(); });
    Step([&] { mark->SetVerticalOffset(0.5); });
    // Doubles and then shifts by 5, so (10, 10) goes to (25, 25).
    Step([&] { mark->Transform(tq_matrix(2, 0, 0, 2, 5, 5)); });
    Step([&] { mark->SetFixedPrintMatrix(tq_matrix(0, 1, -1, 0, 0, 0)); });
  } else if (auto* sound = dynamic_cast<ISound*>(annot)) {
    Step([&] { sound->GetIconKind(); });
    Step([&] { sound->SetIconAppearance(); });
  } else if (auto* movie = dynamic_cast<IMovie*>(annot)) {
    bool flag = false;
    Step([&] { movie->GetPoster(flag); });
    Step([&] { movie->GetAspectWidth(); });
    Step([&] { movie->GetFile(); });
    Step([&] { movie->GetPlayMode(); });
  } else if (auto* screen = dynamic_cast<IScreen*>(annot)) {
    Step([&] { screen->UpdateAppearance(); });
  } else if (auto* art = dynamic_cast<I3DArtwork*>(annot)) {
    Step([&] { art->GetViewBox(rect); });
    Step([&] {
      // The options may be null, which is a normal answer for an annotation without them. The
      // smart pointer holds its reference until the block ends, covering the three reads.
      if (ISmartPtr<I3DActOptions> options = art->GetActivationOptions(false)) {
        options->GetActivationMode();
        options->GetDeactivationState();
        options->GetStyle();
      }
    });
  } else if (auto* media = dynamic_cast<IRichMedia*>(annot)) {
    Step([&] { media->GetActivationCondition(); });
    Step([&] { media->GetAnimationStyle(); });
    Step([&] { media->GetPlayCount(); });
    Step([&] { media->GetSpeed(); });
    Step([&] {
      if (ISmartPtr<IRichMediaPresent> present = media->GetPresentation(false)) present->GetStyle();
    });
  } else if (auto* text = dynamic_cast<CFreeText*>(annot)) {
    Step([&] { text->GetTextRect(rect); });
    Step([&] { text->GetCalloutEnd(point); });
    Step([&] { text->GetCalloutKnee(point); });
    Step([&] { text->GetQuadding(); });
    Step([&] { text->GetLineEnding(); });
    Step([&] { text->BuildAppearance(nullptr, false); });
    Step([&] { text->RebuildAppearance(); });
    // The rebuild above lays the text out in the input's own rectangle, which may be empty or
    // huge; this fixed box, 40 by 20, gives the second rebuild a plain one.
    Step([&] { text->SetRect(tq_rect(10, 10, 50, 30)); });
    Step([&] { text->RebuildAppearance(); });
  }
}

// Reads the appearance characteristics from the bare dictionary, so it needs no annotation object
// and runs even for input from which none can be made. The design object is built outside any
// Step: an exception from its constructor goes to the caller.
void Design(IDictionary* dictionary) {
  CAnnotDesign design(dictionary);
  Step([&] { design.GetFontSize(); });
  Step([&] { design.GetTextColor(); });
  Step([&] { design.GetBackgroundColor(); });
  Step([&] { design.GetBorderColor(); });
  Step([&] { design.GetBorderWidth(); });
  Step([&] { design.GetBorderStyle(); });
  Step([&] { design.GetDashPattern(); });
  Step([&] { design.GetRotation(); });
  Step([&] { design.GetHighlight(); });
  Step([&] { design.GetQuadding(); });
  Step([&] { design.GetCaption(0); });
  Step([&] { design.GetIcon(0); });
  tq_matrix matrix;
  // The two boxes differ in proportion: filling 40 by 20 from 10 by 10 takes factors 4 and 2,
  // while a proportional fit takes 2 and leaves 20 units of width to share out.
  Step([&] { design.GetIconMatrix(matrix, tq_rect(0, 0, 10, 10), tq_rect(0, 0, 40, 20)); });
}

// The getters and the rebuilds of lines, polygons, polylines, text markup, carets and ink, and
// the ink's live copy, a commit and an erase through every stroke.
void GeometricKinds(IAnnot* annot) {
  // Separate tests rather than one chain: an object with several of these interfaces goes through
  // each matching block. Only caret and text markup exclude each other.
  if (auto* line = dynamic_cast<ILine*>(annot)) {
    Step([&] { line->GetStartPoint(); });
    Step([&] { line->GetEndPoint(); });
    Step([&] { line->GetStartEnding(); });
    Step([&] { line->GetEndEnding(); });
    Step([&] { line->GetLeaderLength(); });
    Step([&] { line->GetLeaderOffset(); });
    Step([&] { line->GetCaption(); });
    Step([&] { line->GetCaptionOffset(); });
    Step([&] { line->GetInteriorColor(); });
    Step([&] { line->RebuildAppearance(); });
    Step([&] {
      // The rebuild before this used the input's caption position; this one forces the top
      // position. Both calls share a step, so a caption that cannot be set also skips the rebuild.
      line->SetCaption(LineCaptionTop);
      line->RebuildAppearance();
    });
  }
  if (auto* shape = dynamic_cast<IPolyShape*>(annot)) {
    // A cross cast to a second interface of the same object. The step below uses it untested, so
    // every poly shape has to be a points array as well.
    auto* points = dynamic_cast<Graphics::IPointsArray*>(annot);
    tq_point point;
    // Asks for the last point: index 4 of 5. An empty list is still asked for index 0, which tries
    // the out-of-range case without taking one from zero.
    Step([&] { points->GetPoint(points->GetCount() ? points->GetCount() - 1 : 0, point); });
    Step([&] { shape->GetInteriorColor(); });
    Step([&] { shape->GetIntent(); });
    if (auto* polygon = dynamic_cast<IPolygon*>(annot)) Step([&] { polygon->GetBorderEffectIntensity(); });
    // Mirrors top to bottom within the page height of 300, so (10, 20) goes to (10, 280). The
    // rebuild that follows then works on the moved points.
    Step([&] { shape->Transform(tq_matrix(1, 0, 0, -1, 0, 300)); });
    Step([&] { shape->RebuildAppearance(); });
  }
  if (auto* caret = dynamic_cast<ICaret*>(annot)) {
    double l, t, r, b;
    Step([&] { caret->GetRD(l, t, r, b); });
    Step([&] { caret->GetSymbol(); });
    Step([&] {
      ISmartPtr<Graphics::IRegion> quads = RectToQuadList(tq_rect(0, 0, 40, 10), nullptr);
      caret->SetCaret(quads.Get(), 1, false);
    });
  } else if (auto* markup = dynamic_cast<ITextMarkup*>(annot)) {
    Step([&] {
      ISmartPtr<Graphics::IRegion> quads = markup->GetQuadPoints();
      // Markup without quadrilaterals is left alone, since there is nothing to scale.
      if (quads && quads->GetCount()) markup->Transform(tq_matrix(2, 0, 0, 2, 0, 0));
    });
  }
  if (auto* ink = dynamic_cast<IInkEx*>(annot)) {
    Step([&] {
      // The cap bounds the time spent on input with very many strokes: of 1000, the first 64 are
      // read. The count is asked again on each round.
      for (uint32_t i = 0; i < ink->GetStrokeCount() && i < 64; ++i) {
        ISmartPtr<IInkLineSegment> stroke = ink->GetStroke(i);
        tq_point point;
        if (stroke->GetCount()) stroke->GetPoint(0, point);
      }
    });
    Step([&] {
      ISmartPtr<CDynamicInc> live = ink->CreateLiveInk();
      // Swaps the first stroke for a single-point one: three strokes stay three, and an empty list
      // ends with one. An exception in any of these edits skips the commit, as they share a step.
      if (live->GetStrokeCount()) live->RemoveStroke(0);
      live->InsertStroke(0)->InsertPoint(0, {1, 1});
      live->Commit();
    });
    Step([&] {
      ISmartPtr<IInkEraser> eraser = ink->CreateEraser();
      // The eraser path runs corner to corner over the 300 by 300 page. The point (1, 1) inserted
      // by the step above lies on this diagonal.
      eraser->InsertPoint(0, {0, 0});
      eraser->InsertPoint(1, {300, 300});
      eraser->Erase(4);
    });
    Step([&] { ink->RebuildAppearance(); });
  }
}

}  // namespace

// Builds a fresh document for each input, so edits made for one do not reach the next. The order
// goes from reading to changing: first the dictionary view and the design, then the annotation
// object and its getters, then appearance, replies and conversion, and last the geometric edits
// and the parse of what they left.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Exactly 65536 bytes still run. The limit also keeps the file size well within the 32-bit
  // length given to Write.
  if (size > (64u << 10)) return 0;
  const std::string file = File(std::string_view(reinterpret_cast<const char*>(data), size));
  try {
    ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
    stream->Write(file.data(), static_cast<uint32_t>(file.size()));
    // Writing leaves the position at the end; loading has to start from the first byte.
    stream->Rewind();
    ISmartPtr<IStream> input(stream.Get());
    auto dom = std::make_unique<CDom>();
    dom->Load(input);
    // The page, its array and the dictionary are held as plain pointers into the document, so dom
    // has to outlive every use of them below.
    IDictionary* page = dom->GetDocProps()->GetPageTree()->GetPageDictionaries().at(0);
    IArray* annots = page->GetArray("Annots");
    IDictionary* dictionary = annots ? annots->GetDictionaryAt(0) : nullptr;
    // Input such as 42 is a valid object but no dictionary, and leaves nothing to work on.
    if (!dictionary) return 0;
    AnnotInfo info;
    // From here to the first Step the calls stand bare: an engine error in one of them goes to the
    // catch at the end and drops the rest of the run.
    AnnotInfoInit(info, dictionary);
    tq_rect rect;
    AnnotInfoGetRect(info, rect, tq_rect(0, 0, 300, 300), true);
    AnnotInfoGetRect(info, rect, tq_rect(0, 0, 300, 300), false);
    AnnotInfoIsVisible(info, false);
    AnnotInfoIsPrintable(info);
    Step([&] { AnnotInfoGetPageRotation(info); });
    Step([&] { AnnotInfoGetOptionalContent(info); });
    for (int32_t mode = 0; mode < 3; ++mode)
      Step([&] { AnnotInfoSelectAppearance(info, nullptr, mode, false); });
    Step([&] {
      ISmartPtr<IXOForm> form = AnnotInfoGetAppearance(info, true, 0, true);
      if (form) form->GetContentStream();
    });
    Design(dictionary);
    IAnnot* annot = nullptr;
    Step([&] { annot = CreateAnnotObject(dictionary, 0); });
    // The pointer stays null when creation returns nothing or throws before the assignment.
    if (!annot) return 0;
    Getters(annot);
    KindGetters(annot);
    // Waits until the getters are done, so they have seen the appearance the input came with.
    Step([&] { GetAnnotEx(annot)->GetAppearanceDict(true); });
    Step([&] { RotateAppearanceForPage(annot); });
    Step([&] { SetAnnotRectSize(annot, 20, 30); });
    Step([&] {
      tq_rect fixed;
      // The matrix is a view at zoom 2 with y pointing down: the page's top left (0, 300) goes to
      // (0, 0) and its bottom right (300, 0) to (600, 600).
      AdjustAnnotRectForFixedSize(annot, tq_matrix(2, 0, 0, -2, 0, 600), fixed, 72);
    });
    Step([&] {
      // Looked up afresh, because the steps above may have put in another appearance. A missing
      // /AP or /N gives null and skips the recolouring.
      IDictionary* ap = dictionary->GetDictionary("AP");
      IStreamObject* normal = ap ? ap->GetStream("N") : nullptr;
      ColorRecord red{};
      red.tag = ColorTagRGBFloat;
      // The record starts zeroed, so setting the first component alone gives full red.
      red.SetFloat(0, 1);
      if (normal) RecolorIconAppearance(normal, &red, 0.5, false);
    });
    CReplies* replies = CPage::FromDictionary(page)->GetReplies();
    Step([&] { replies->GetReply(annot, nullptr); });
    // "A" is the /T of object 6, the fixed reply to the input, so the author lookups have a name
    // they can match.
    Step([&] { replies->IsMarked(annot, u"A"); });
    Step([&] { replies->GetReviewState(annot, u"A"); });
    Step([&] { replies->GetNextAuthor(annot, nullptr); });
    Step([&] { replies->GetNextAuthor(annot, u"A"); });
    // Last of the reply calls, since the queries above need the replies still in place.
    Step([&] { replies->RemoveReplies(annot); });
    Step([&] {
      CConvert2PDFAContext context(0x2B, 0, nullptr);
      GetAnnotEx(annot)->ConvertToPDFA(&context);
    });
    GeometricKinds(annot);
    // The rebuilt appearance (text included) parses back.
    Step([&] {
      // Fetched again rather than kept from the recolouring step: conversion and the geometric
      // rebuilds may have replaced the stream since.
      IDictionary* ap = dictionary->GetDictionary("AP");
      IStreamObject* normal = ap ? ap->GetStream("N") : nullptr;
      if (normal) CXOForm::FromStream(normal)->GetContentStream();
    });
  } catch (const IException&) {
  }
  // Reached after a caught engine error too. An exception of any other type is not caught here and
  // leaves the function, which the fuzzer reports as a crash.
  return 0;
}
