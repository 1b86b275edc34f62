// Takes the input as one annotation dictionary on a fixed page, opens the file through the public
// document class and works the annotation as an application would: every getter of the class the
// page's list hands out, of its interfaces and of the objects they hand out in turn (popups, rich
// text, designs, icons, measures, 3D and media settings, bounded in depth and count), the reply
// threads of the page, the appearance rebuilt by the kind's own class and the document saved to
// memory. Any failure the boundary reports as an HRESULT is an acceptable answer; a crash, hang,
// sanitizer report or unbounded memory is not.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/pdf/objects/dom/doc.h"
#include "engine/winrt/pdf/document_impl.h"
#include "fuzz/runtime_fuzz_support.h"
#include "tests/common/make_pdf.h"
#include "tq/uwp/pdf/annot.h"
#include "tq/uwp/pdf/annot_design.h"
#include "tq/uwp/pdf/annots.h"
#include "tq/uwp/pdf/attachment.h"
#include "tq/uwp/pdf/barcode_image.h"
#include "tq/uwp/pdf/c3_d_act_options.h"
#include "tq/uwp/pdf/c3_d_artwork.h"
#include "tq/uwp/pdf/c3_d_background.h"
#include "tq/uwp/pdf/c3_d_cross_section.h"
#include "tq/uwp/pdf/c3_d_lighting_scheme.h"
#include "tq/uwp/pdf/c3_d_measure.h"
#include "tq/uwp/pdf/c3_d_node.h"
#include "tq/uwp/pdf/c3_d_rendering.h"
#include "tq/uwp/pdf/c3_d_scene.h"
#include "tq/uwp/pdf/c3_d_shared_scene.h"
#include "tq/uwp/pdf/c3_d_view.h"
#include "tq/uwp/pdf/caret.h"
#include "tq/uwp/pdf/circle.h"
#include "tq/uwp/pdf/free_text.h"
#include "tq/uwp/pdf/i_annot.h"
#include "tq/uwp/pdf/i_markup_annot.h"
#include "tq/uwp/pdf/i_media_clip.h"
#include "tq/uwp/pdf/i_media_rendition.h"
#include "tq/uwp/pdf/i_text_markup.h"
#include "tq/uwp/pdf/icon_properties.h"
#include "tq/uwp/pdf/ink.h"
#include "tq/uwp/pdf/ink_eraser.h"
#include "tq/uwp/pdf/ink_line_segment.h"
#include "tq/uwp/pdf/line.h"
#include "tq/uwp/pdf/link.h"
#include "tq/uwp/pdf/markup_annot.h"
#include "tq/uwp/pdf/media_clip.h"
#include "tq/uwp/pdf/media_clip_range.h"
#include "tq/uwp/pdf/media_criteria.h"
#include "tq/uwp/pdf/media_data.h"
#include "tq/uwp/pdf/media_play.h"
#include "tq/uwp/pdf/media_play_settings.h"
#include "tq/uwp/pdf/media_rendition.h"
#include "tq/uwp/pdf/media_screen.h"
#include "tq/uwp/pdf/media_screen_settings.h"
#include "tq/uwp/pdf/media_section.h"
#include "tq/uwp/pdf/media_window.h"
#include "tq/uwp/pdf/movie.h"
#include "tq/uwp/pdf/multi_lang_text.h"
#include "tq/uwp/pdf/multi_rendition.h"
#include "tq/uwp/pdf/page.h"
#include "tq/uwp/pdf/pages.h"
#include "tq/uwp/pdf/pdf_actions.h"
#include "tq/uwp/pdf/polygon.h"
#include "tq/uwp/pdf/polyline.h"
#include "tq/uwp/pdf/popup.h"
#include "tq/uwp/pdf/redact.h"
#include "tq/uwp/pdf/replies.h"
#include "tq/uwp/pdf/reply.h"
#include "tq/uwp/pdf/rich_media.h"
#include "tq/uwp/pdf/rich_media_content.h"
#include "tq/uwp/pdf/rich_media_file.h"
#include "tq/uwp/pdf/rich_media_present.h"
#include "tq/uwp/pdf/rich_media_scene.h"
#include "tq/uwp/pdf/rich_text.h"
#include "tq/uwp/pdf/screen.h"
#include "tq/uwp/pdf/single_rendition.h"
#include "tq/uwp/pdf/sound.h"
#include "tq/uwp/pdf/sound_stream.h"
#include "tq/uwp/pdf/square.h"
#include "tq/uwp/pdf/stamp.h"
#include "tq/uwp/pdf/sticky_note.h"
#include "tq/uwp/pdf/text_markup.h"
#include "tq/uwp/pdf/watermark.h"
#include "tq/uwp/pdf/widget.h"

using namespace TQ;
using FuzzSupport::CBudget;
using FuzzSupport::EmptyStream;
using FuzzSupport::StreamOf;
using FuzzSupport::Try;
namespace PDFRt = UWP::PDF;

namespace {

// The bounds: a dictionary of any size the engine reads quickly, a walk deep enough to reach the
// settings of a rendition of a screen annotation's action, and a total of objects visited.
constexpr size_t kMaxInput = 64u << 10;
// The annotation itself is at depth 0 and objects at depth 5 are still read. The longest chain of
// settings needs all of it: screen 0, rendition 1, screen parameters 2, their settings 3, floating
// window 4, its alternate texts 5. A limit of 4 would drop those texts.
constexpr int kMaxDepth = 5;
// One allowance for the whole input: the annotations and their reply threads draw on the same
// CBudget.
constexpr int kMaxVisits = 384;
// The page made by File() lists three annotations, so this leaves room for one more.
constexpr int32_t kMaxAnnots = 4;
// Bounds the two loops of WalkThreads, which would otherwise run for as long as the engine keeps
// finding a successor, as it might in a thread that loops.
constexpr int kMaxReplies = 16;

// Declared ahead because the walkers below call Walk for the objects they are given, and Walk
// calls the walkers.
void Walk(Platform::IRuntimeObject* object, int depth, CBudget& budget);

// The getters of each class and interface; interface members are walked once, through the
// interface.
void WalkIAnnot(PDFRt::IAnnot* o, int, CBudget&) {
  // Each getter has a Try of its own, here and in the walkers below, so that one refused value
  // doesn't keep the following ones from being read. The values are dropped; what counts is that
  // the call comes back.
  Try([&] { o->GetType(); });
  Try([&] { o->GetIsMarkup(); });
  Try([&] { o->GetContents(); });
  Try([&] { o->GetName(); });
  Try([&] { o->GetFlags(); });
  Try([&] { o->GetOptionalContent(); });
  Try([&] { o->GetRect(); });
  Try([&] { o->GetOpacity(); });
  Try([&] { o->GetStructParent(); });
  Try([&] { o->GetAssociatedFiles(); });
  Try([&] { o->GetModDate(); });
  Try([&] { o->GetAppearance(); });
  // Asks for the actions of each single event bit. The shift is done unsigned, since bit 31 would
  // not fit a signed int; the cast then passes that bit as the sign bit.
  for (int32_t bit = 0; bit < 32; ++bit)
    Try([&] {
      // An annotation may have no actions for the event, so the list is tested before its count is
      // read.
      auto actions = o->GetActions(static_cast<int32_t>(1u << bit));
      if (actions) actions->GetCount();
    });
}

void WalkIMarkupAnnot(PDFRt::IMarkupAnnot* o, int depth, CBudget& budget) {
  // A popup leads back to its parent, which leads to its popup again. Nothing remembers visited
  // objects; the depth limit ends the circle: annotation 0, popup 1, parent 2, popup 3, parent 4,
  // popup 5, and the next parent is turned away.
  Try([&] { Walk(o->GetPopup().Get(), depth + 1, budget); });
  Try([&] { o->GetColor(); });
  Try([&] { o->GetTitle(); });
  Try([&] { o->GetSubject(); });
  // The rich text is an object with getters of its own, so it goes through Walk instead of being
  // dropped like the plain values.
  Try([&] { Walk(o->GetRichContents().Get(), depth + 1, budget); });
  Try([&] { o->GetCreationDate(); });
}

// Reached through the interface, so a class that implements it needs no walker of its own for the
// quad points.
void WalkITextMarkup(PDFRt::ITextMarkup* o, int, CBudget&) {
  Try([&] { o->GetQuadPoints(); });
}

void WalkStickyNote(PDFRt::StickyNote* o, int, CBudget&) {
  // The icon and its name are two separate reads, as in the walkers for stamps, attachments and
  // sounds, so a dictionary with an odd name is put to both.
  Try([&] { o->GetIcon(); });
  Try([&] { o->GetIconName(); });
}

void WalkStamp(PDFRt::Stamp* o, int, CBudget&) {
  Try([&] { o->GetIcon(); });
  Try([&] { o->GetIconName(); });
}

void WalkAttachment(PDFRt::Attachment* o, int, CBudget&) {
  Try([&] { o->GetIcon(); });
  Try([&] { o->GetIconName(); });
  // The file is fetched but not opened or walked further.
  Try([&] { o->GetFile(); });
}

void WalkLink(PDFRt::Link* o, int, CBudget&) {
  Try([&] { o->GetDestName(); });
  Try([&] { o->GetURI(); });
  Try([&] { o->GetDest(); });
  // Link has quad points and a colour among its own getters, so they are read here and not left to
  // the interface walkers.
  Try([&] { o->GetQuadPoints(); });
  Try([&] { o->GetHighlighting(); });
  Try([&] { o->GetBorderWidth(); });
  Try([&] { o->GetBorderStyle(); });
  Try([&] { o->GetColor(); });
}

void WalkCaret(PDFRt::Caret* o, int, CBudget&) {
  Try([&] { o->GetRectDifferences(); });
  Try([&] { o->GetSymbol(); });
}

void WalkFreeText(PDFRt::FreeText* o, int, CBudget&) {
  // The three callout points are asked for one by one, so a callout array that is too short or
  // malformed meets each of them.
  Try([&] { o->GetCalloutEnd(); });
  Try([&] { o->GetCalloutKnee(); });
  Try([&] { o->GetCalloutStart(); });
  Try([&] { o->GetCalloutEnding(); });
  Try([&] { o->GetBorderWidth(); });
  Try([&] { o->GetBorderStyle(); });
  Try([&] { o->GetBorderEffect(); });
  Try([&] { o->GetBorderIntensity(); });
  Try([&] { o->GetFont(); });
  Try([&] { o->GetFontSize(); });
  Try([&] { o->GetTextColor(); });
  Try([&] { o->GetJustification(); });
  Try([&] { o->GetIntent(); });
  Try([&] { o->GetTextRect(); });
  Try([&] { o->GetRotation(); });
}

void WalkLine(PDFRt::Line* o, int, CBudget&) {
  Try([&] { o->GetLineStart(); });
  Try([&] { o->GetStartEnding(); });
  Try([&] { o->GetLineEnd(); });
  Try([&] { o->GetEndEnding(); });
  Try([&] { o->GetBorderWidth(); });
  Try([&] { o->GetBorderStyle(); });
  Try([&] { o->GetInteriorColor(); });
  Try([&] { o->GetLeaderLength(); });
  Try([&] { o->GetLeaderExtension(); });
  Try([&] { o->GetLeaderOffset(); });
  Try([&] { o->GetCaption(); });
  Try([&] { o->GetCaptionOffset(); });
  Try([&] { o->GetIntent(); });
  // Both indices are tried whether or not the line has a measure. The results are not handed to
  // Walk, so nothing inside a measure is read from here.
  Try([&] { o->GetMeasure(false, 0); });
  Try([&] { o->GetMeasure(false, 1); });
}

void WalkSquare(PDFRt::Square* o, int, CBudget&) {
  Try([&] { o->GetBorderWidth(); });
  Try([&] { o->GetBorderStyle(); });
  Try([&] { o->GetBorderEffect(); });
  Try([&] { o->GetBorderIntensity(); });
  Try([&] { o->GetInteriorColor(); });
  Try([&] { o->GetRectDifferences(); });
}

void WalkCircle(PDFRt::Circle* o, int, CBudget&) {
  Try([&] { o->GetBorderWidth(); });
  Try([&] { o->GetBorderStyle(); });
  Try([&] { o->GetBorderEffect(); });
  Try([&] { o->GetBorderIntensity(); });
  Try([&] { o->GetInteriorColor(); });
  Try([&] { o->GetRectDifferences(); });
}

void WalkPolygon(PDFRt::Polygon* o, int, CBudget&) {
  Try([&] { o->GetBorderWidth(); });
  Try([&] { o->GetBorderStyle(); });
  Try([&] { o->GetBorderEffect(); });
  Try([&] { o->GetBorderIntensity(); });
  Try([&] { o->GetInteriorColor(); });
  Try([&] { o->GetIntent(); });
  // Same two measure indices as for a line; each has its own Try, so a refusal of the first
  // doesn't hide the second.
  Try([&] { o->GetMeasure(false, 0); });
  Try([&] { o->GetMeasure(false, 1); });
}

void WalkPolyline(PDFRt::Polyline* o, int, CBudget&) {
  Try([&] { o->GetStartEnding(); });
  Try([&] { o->GetEndEnding(); });
  Try([&] { o->GetBorderWidth(); });
  Try([&] { o->GetBorderStyle(); });
  Try([&] { o->GetInteriorColor(); });
  Try([&] { o->GetIntent(); });
  Try([&] { o->GetMeasure(false, 0); });
  Try([&] { o->GetMeasure(false, 1); });
}

void WalkInk(PDFRt::Ink* o, int depth, CBudget& budget) {
  Try([&] { o->GetSegmentCount(); });
  // Segments 0 and 1 are asked for without looking at the count, so an ink annotation with no
  // strokes or a single one also tests an index past the end.
  Try([&] { Walk(o->GetSegment(0).Get(), depth + 1, budget); });
  Try([&] { Walk(o->GetSegment(1).Get(), depth + 1, budget); });
  Try([&] { o->GetBorderWidth(); });
  Try([&] { o->GetBorderStyle(); });
}

void WalkRedact(PDFRt::Redact* o, int, CBudget&) {
  Try([&] { o->GetQuadPoints(); });
  Try([&] { o->GetAfterColor(); });
  Try([&] { o->GetOutlineColor(); });
  Try([&] { o->GetInteriorColor(); });
  // The overlay and the text drawn over the redacted area are read independently, so a dictionary
  // that carries both has both parsed.
  Try([&] { o->GetOverlay(); });
  Try([&] { o->GetOverlayText(); });
  Try([&] { o->GetRepeat(); });
  Try([&] { o->GetFont(); });
  Try([&] { o->GetFontSize(); });
  Try([&] { o->GetJustification(); });
  Try([&] { o->GetTextColor(); });
}

void WalkWatermark(PDFRt::Watermark* o, int, CBudget&) {
  Try([&] { o->GetFixedPrint(); });
  Try([&] { o->GetHorizontalOffset(); });
  Try([&] { o->GetVerticalOffset(); });
  Try([&] { o->GetMatrix(); });
}

void WalkWidget(PDFRt::Widget* o, int depth, CBudget& budget) {
  Try([&] { o->GetField(); });
  // The design and the barcode use up a level of depth and a visit each; a null one is dropped by
  // Walk at no cost.
  Try([&] { Walk(o->GetDesign().Get(), depth + 1, budget); });
  Try([&] { Walk(o->GetBarcode().Get(), depth + 1, budget); });
  Try([&] { o->GetPage(false); });
}

void WalkPopup(PDFRt::Popup* o, int depth, CBudget& budget) {
  Try([&] { o->GetIsOpen(); });
  // GetParent hands out an interface, so a dynamic_cast finds the runtime object Walk takes. A
  // null parent stays null through the cast and Walk ignores it.
  Try([&] { Walk(dynamic_cast<Platform::IRuntimeObject*>(o->GetParent().Get()), depth + 1, budget); });
}

void WalkReply(PDFRt::Reply* o, int depth, CBudget& budget) {
  // Climbs the thread towards its root. The reply in File() answers object 4, and the input may in
  // turn name object 6 as the one it answers; depth and budget end such a circle.
  Try([&] { Walk(dynamic_cast<Platform::IRuntimeObject*>(o->GetInReplyTo().Get()), depth + 1, budget); });
  Try([&] { o->GetIsGroup(); });
}

void WalkSound(PDFRt::Sound* o, int depth, CBudget& budget) {
  // The stream's sampling values are read by WalkSoundStream, one level down.
  Try([&] { Walk(o->GetStream().Get(), depth + 1, budget); });
  Try([&] { o->GetIcon(); });
  Try([&] { o->GetIconName(); });
}

void WalkMovie(PDFRt::Movie* o, int, CBudget&) {
  Try([&] { o->GetTitle(); });
  Try([&] { o->GetAspectWidth(); });
  Try([&] { o->GetAspectHeight(); });
  Try([&] { o->GetRotation(); });
  Try([&] { o->GetFile(); });
  // The poster is asked for in two ways, from the annotation's own entry and from the movie file,
  // and each may fail without the other.
  Try([&] { o->GetPoster(); });
  Try([&] { o->GetPosterFromFile(); });
  Try([&] { o->GetPlayMode(); });
}

void WalkScreen(PDFRt::Screen* o, int depth, CBudget& budget) {
  Try([&] { o->GetTitle(); });
  Try([&] { Walk(o->GetDesign().Get(), depth + 1, budget); });
  // Start of the deepest path through the media objects, which kMaxDepth is sized for. The cast is
  // needed because the rendition comes as an interface.
  Try([&] { Walk(dynamic_cast<Platform::IRuntimeObject*>(o->GetRendition().Get()), depth + 1, budget); });
  Try([&] { o->GetRenditionAction(false); });
}

void WalkC3DArtwork(PDFRt::C3DArtwork* o, int depth, CBudget& budget) {
  Try([&] { Walk(o->GetDefaultView().Get(), depth + 1, budget); });
  Try([&] { o->GetIsInteractive(); });
  Try([&] { Walk(o->GetScene(false).Get(), depth + 1, budget); });
  // The shared scene leads to a scene, and that to its default view, so a view can be met at depth
  // 1, 2 or 3 of the same artwork. Each meeting is walked anew and costs a visit.
  Try([&] { Walk(o->GetSharedScene(false).Get(), depth + 1, budget); });
  Try([&] { Walk(o->GetActivationOptions(false).Get(), depth + 1, budget); });
  Try([&] { o->GetViewBox(); });
}

void WalkRichMedia(PDFRt::RichMedia* o, int depth, CBudget& budget) {
  Try([&] { o->GetActivation(); });
  Try([&] { o->GetDeactivation(); });
  Try([&] { o->GetAnimation(); });
  Try([&] { o->GetPlayCount(); });
  Try([&] { o->GetSpeed(); });
  // The view is of the kind 3D artwork uses as well, so its background, render mode and lighting
  // are covered by the same walker.
  Try([&] { Walk(o->GetView().Get(), depth + 1, budget); });
  Try([&] { Walk(o->GetConfiguration().Get(), depth + 1, budget); });
  Try([&] { Walk(o->GetContent(false).Get(), depth + 1, budget); });
  Try([&] { Walk(o->GetPresentation(false).Get(), depth + 1, budget); });
}

// Serves widgets and screen annotations alike, as both hand out a design.
void WalkAnnotDesign(PDFRt::AnnotDesign* o, int depth, CBudget& budget) {
  Try([&] { o->GetRotation(); });
  Try([&] { o->GetBackgroundColor(); });
  Try([&] { o->GetBorderWidth(); });
  Try([&] { o->GetBorderStyle(); });
  Try([&] { o->GetBorderColor(); });
  Try([&] { o->GetFont(); });
  Try([&] { o->GetFontSize(); });
  Try([&] { o->GetTextColor(); });
  Try([&] { Walk(o->GetIconProperties().Get(), depth + 1, budget); });
  Try([&] { o->GetHighlighting(); });
  // Captions and icons are chosen by a number; 0 and 1 are tried for both, present or not.
  Try([&] { o->GetCaption(0); });
  Try([&] { o->GetCaption(1); });
  Try([&] { o->GetIcon(0); });
  Try([&] { o->GetIcon(1); });
}

void WalkIconProperties(PDFRt::IconProperties* o, int, CBudget&) {
  Try([&] { o->GetTextPosition(); });
  Try([&] { o->GetScaleWhen(); });
  Try([&] { o->GetIsProportional(); });
  Try([&] { o->GetPositionX(); });
  Try([&] { o->GetPositionY(); });
}

void WalkRichText(PDFRt::RichText* o, int, CBudget&) {
  // The markup, the default style and the content read from it are three separate calls, so markup
  // that one of them refuses still reaches the others. The content is not walked.
  Try([&] { o->GetXhtmlText(); });
  Try([&] { o->GetDefaultStyle(); });
  Try([&] { o->GetAlignment(); });
  Try([&] { o->GetContent(); });
}

void WalkMultiLangText(PDFRt::MultiLangText* o, int, CBudget&) {
  Try([&] { o->GetCount(); });
  // Entries 0 and 1 are read whatever the count says. With one language in the array, index 1 lies
  // past the end and has to be refused or answered without harm.
  Try([&] { o->GetLanguage(0); });
  Try([&] { o->GetLanguage(1); });
  Try([&] { o->GetText(0); });
  Try([&] { o->GetText(1); });
}

void WalkC3DActOptions(PDFRt::C3DActOptions* o, int, CBudget&) {
  Try([&] { o->GetActivation(); });
  Try([&] { o->GetDeactivation(); });
  Try([&] { o->GetActivationState(); });
  Try([&] { o->GetDeactivationState(); });
  Try([&] { o->GetShowToolbar(); });
  Try([&] { o->GetShowNavigationPane(); });
  Try([&] { o->GetIsEmbedded(); });
  Try([&] { o->GetIsTransparent(); });
  // The window is fetched and dropped, while the floating window of media settings is walked.
  Try([&] { o->GetWindow(); });
}

void WalkC3DScene(PDFRt::C3DScene* o, int depth, CBudget& budget) {
  // The scene's own default view, which may be the same one the artwork already gave; it is read
  // again one level deeper.
  Try([&] { Walk(o->GetDefaultView().Get(), depth + 1, budget); });
  Try([&] { o->GetOnInstantiate(); });
  Try([&] { o->GetFormat(); });
  Try([&] { o->GetData(); });
}

void WalkC3DSharedScene(PDFRt::C3DSharedScene* o, int depth, CBudget& budget) {
  // Adds a level on the way to the scene: artwork 0, shared scene 1, scene 2, its view 3, the
  // view's background 4.
  Try([&] { Walk(o->GetScene(false).Get(), depth + 1, budget); });
}

void WalkC3DView(PDFRt::C3DView* o, int depth, CBudget& budget) {
  Try([&] { o->GetExternalName(); });
  Try([&] { o->GetInternalName(); });
  Try([&] { o->GetCameraMatrix(); });
  Try([&] { o->GetOverlay(); });
  // The background, render mode and lighting scheme are leaves: their walkers read plain values
  // and never call Walk.
  Try([&] { Walk(o->GetBackground().Get(), depth + 1, budget); });
  Try([&] { Walk(o->GetRenderMode().Get(), depth + 1, budget); });
  Try([&] { Walk(o->GetLightingScheme().Get(), depth + 1, budget); });
  Try([&] { o->GetRestoreNodes(); });
}

void WalkC3DBackground(PDFRt::C3DBackground* o, int, CBudget&) {
  Try([&] { o->GetColor(); });
  Try([&] { o->GetEntireAnnotation(); });
}

void WalkC3DRendering(PDFRt::C3DRendering* o, int, CBudget&) {
  Try([&] { o->GetMode(); });
  Try([&] { o->GetOpacity(); });
  Try([&] { o->GetCreaseValue(); });
  Try([&] { o->GetAuxiliaryColor(); });
  Try([&] { o->GetFaceColor(); });
}

void WalkC3DLightingScheme(PDFRt::C3DLightingScheme* o, int, CBudget&) {
  Try([&] { o->GetScheme(); });
}

void WalkC3DMeasure(PDFRt::C3DMeasure* o, int, CBudget&) {
  Try([&] { o->GetMeasureType(); });
  Try([&] { o->GetTextLabel(); });
}

void WalkIMediaRendition(PDFRt::IMediaRendition* o, int depth, CBudget& budget) {
  Try([&] { o->GetIsMulti(); });
  Try([&] { o->GetName(); });
  // The criteria belong to the interface and are read for any class of rendition; what a single
  // rendition adds follows in the next walker.
  Try([&] { Walk(o->GetCriteria(false, false).Get(), depth + 1, budget); });
}

void WalkSingleRendition(PDFRt::SingleRendition* o, int depth, CBudget& budget) {
  // The clip may be media data or a section of another clip; Walk tells them apart by their
  // runtime class.
  Try([&] {
    Walk(dynamic_cast<Platform::IRuntimeObject*>(o->GetClip(false, false).Get()), depth + 1, budget);
  });
  Try([&] { Walk(o->GetPlayParams(false).Get(), depth + 1, budget); });
  Try([&] { Walk(o->GetScreenParams(false).Get(), depth + 1, budget); });
}

void WalkIMediaClip(PDFRt::IMediaClip* o, int depth, CBudget& budget) {
  Try([&] { o->GetIsSection(); });
  Try([&] { o->GetName(); });
  // The alternate texts sit on the clip interface, so data and sections both have theirs read
  // here.
  Try([&] { Walk(o->GetAlternateTexts(0).Get(), depth + 1, budget); });
  Try([&] { Walk(o->GetAlternateTexts(1).Get(), depth + 1, budget); });
}

void WalkMediaData(PDFRt::MediaData* o, int, CBudget&) {
  Try([&] { o->GetTempFilePolicy(); });
  Try([&] { o->GetFile(); });
  Try([&] { o->GetContentType(); });
  Try([&] { o->GetFormData(); });
  Try([&] { o->GetBaseUrl(false); });
}

// A section names another clip, which may again be a section, even itself. Below a screen
// annotation the rendition is 1 and the first section 2, so the chain breaks off after the clip at
// depth 5.
void WalkMediaSection(PDFRt::MediaSection* o, int depth, CBudget& budget) {
  Try([&] {
    Walk(dynamic_cast<Platform::IRuntimeObject*>(o->GetClip(false, false).Get()), depth + 1, budget);
  });
}

void WalkMediaCriteria(PDFRt::MediaCriteria* o, int, CBudget&) {
  Try([&] { o->GetHasAudio(); });
  Try([&] { o->GetHasCaptions(); });
  Try([&] { o->GetHasOverdub(); });
  Try([&] { o->GetHasSubtitles(); });
  Try([&] { o->GetBitRate(); });
  Try([&] { o->GetBitDepth(); });
  Try([&] { o->GetBitDepthMonitor(); });
  Try([&] { o->GetScreenSizeMonitor(); });
  Try([&] { o->GetScreenSize(); });
}

void WalkMediaPlay(PDFRt::MediaPlay* o, int depth, CBudget& budget) {
  // The play parameters hold nothing else that is read here; they are a step on the way to their
  // settings.
  Try([&] { Walk(o->GetSettings(false, false).Get(), depth + 1, budget); });
}

void WalkMediaPlaySettings(PDFRt::MediaPlaySettings* o, int, CBudget&) {
  Try([&] { o->GetVolume(); });
  Try([&] { o->GetShowControls(); });
  Try([&] { o->GetFitMode(); });
  Try([&] { o->GetIsDurationInfinite(); });
  Try([&] { o->GetDuration(); });
  Try([&] { o->GetAutoPlay(); });
  Try([&] { o->GetRepeatCount(); });
}

void WalkMediaScreen(PDFRt::MediaScreen* o, int depth, CBudget& budget) {
  // One fixed choice of settings is followed, as for the play parameters.
  Try([&] { Walk(o->GetSettings(false, false).Get(), depth + 1, budget); });
}

void WalkMediaScreenSettings(PDFRt::MediaScreenSettings* o, int depth, CBudget& budget) {
  Try([&] { o->GetWindowType(); });
  Try([&] { o->GetBackgroundColor(); });
  Try([&] { o->GetMonitor(); });
  // Reached at depth 4 from a screen annotation, which leaves one level for the window's texts.
  Try([&] { Walk(o->GetFloatingWindow(false).Get(), depth + 1, budget); });
}

void WalkMediaWindow(PDFRt::MediaWindow* o, int depth, CBudget& budget) {
  Try([&] { o->GetSize(); });
  Try([&] { o->GetRelativeTo(); });
  Try([&] { o->GetPosition(); });
  Try([&] { o->GetOffScreen(); });
  Try([&] { o->GetWindowFlags(); });
  // At the limit of the depth when reached from a screen annotation: these texts are the objects
  // at depth 5.
  Try([&] { Walk(o->GetAlternateTexts(0).Get(), depth + 1, budget); });
  Try([&] { Walk(o->GetAlternateTexts(1).Get(), depth + 1, budget); });
}

void WalkSoundStream(PDFRt::SoundStream* o, int, CBudget&) {
  Try([&] { o->GetSamplingRate(); });
  Try([&] { o->GetChannels(); });
  Try([&] { o->GetBitsPerSample(); });
  Try([&] { o->GetEncoding(); });
  Try([&] { o->GetCompression(); });
}

void WalkRichMediaContent(PDFRt::RichMediaContent* o, int, CBudget&) {
  Try([&] { o->GetAssetCount(); });
  // Names are asked for at 0 and 1 without regard to the count, so empty and short asset lists are
  // tested past their end.
  Try([&] { o->GetAssetName(0); });
  Try([&] { o->GetAssetName(1); });
}

void WalkRichMediaScene(PDFRt::RichMediaScene* o, int, CBudget&) {
  Try([&] { o->GetType(); });
}

void WalkRichMediaFile(PDFRt::RichMediaFile* o, int, CBudget&) {
  Try([&] { o->GetType(); });
  Try([&] { o->GetAsset(); });
  // The parameters are fetched, not walked, so nothing behind them is read.
  Try([&] { o->GetParams(false); });
}

void WalkRichMediaPresent(PDFRt::RichMediaPresent* o, int, CBudget&) {
  Try([&] { o->GetIsWindowed(); });
  Try([&] { o->GetWindow(); });
  Try([&] { o->GetIsTransparent(); });
  Try([&] { o->GetShowNavigationPane(); });
  Try([&] { o->GetPassContextClick(); });
}

void WalkBarcodeImage(PDFRt::BarcodeImage* o, int, CBudget&) {
  Try([&] { o->GetSymbology(); });
  Try([&] { o->GetResolution(); });
  Try([&] { o->GetBarcodeWidth(); });
  Try([&] { o->GetBarcodeHeight(); });
  Try([&] { o->GetXSymWidth(); });
  Try([&] { o->GetXSymHeight(); });
  Try([&] { o->GetECC(); });
  // The last value of a leaf: the walk of a widget's barcode ends here at depth 1.
  Try([&] { o->GetBarcodeCaption(); });
}

// Runs all walkers that fit the object. The tests are separate and not an else chain, since one
// object can match an interface or two and its own class; it still costs a single visit. The order
// of the guard matters: null and too deep objects are turned away before Take(), so they use up
// nothing of the budget.
void Walk(Platform::IRuntimeObject* object, int depth, CBudget& budget) {
  if (!object || depth > kMaxDepth || !budget.Take()) return;
  // The interfaces come before the classes for annotations, so the common entries have been read
  // by the time the special ones are.
  if (auto* typed = dynamic_cast<PDFRt::IAnnot*>(object)) WalkIAnnot(typed, depth, budget);
  if (auto* typed = dynamic_cast<PDFRt::IMarkupAnnot*>(object)) WalkIMarkupAnnot(typed, depth, budget);
  if (auto* typed = dynamic_cast<PDFRt::ITextMarkup*>(object)) WalkITextMarkup(typed, depth, budget);
  if (auto* typed = dynamic_cast<PDFRt::StickyNote*>(object)) WalkStickyNote(typed, depth, budget);
  if (auto* typed = dynamic_cast<PDFRt::Stamp*>(object)) WalkStamp(typed, depth, budget);
  if (auto* typed = dynamic_cast<PDFRt::Attachment*>(object)) WalkAttachment(typed, depth, budget);
  if (auto* typed = dynamic_cast<PDFRt::Link*>(object)) WalkLink(typed, depth, budget);
  if (auto* typed = dynamic_cast<PDFRt::Caret*>(object)) WalkCaret(typed, depth, budget);
  if (auto* typed = dynamic_cast<PDFRt::FreeText*>(object)) WalkFreeText(typed, depth, budget);
  if (auto* typed = dynamic_cast<PDFRt::Line*>(object)) WalkLine(typed, depth, budget);
  if (auto* typed = dynamic_cast<PDFRt::Square*>(object)) WalkSquare(typed, depth, budget);
  if (auto* typed = dynamic_cast<PDFRt::Circle*>(object)) WalkCircle(typed, depth, budget);
  if (auto* typed = dynamic_cast<PDFRt::Polygon*>(object)) WalkPolygon(typed, depth, budget);
  if (auto* typed = dynamic_cast<PDFRt::Polyline*>(object)) WalkPolyline(typed, depth, budget);
  if (auto* typed = dynamic_cast<PDFRt::Ink*>(object)) WalkInk(typed, depth, budget);
  if (auto* typed = dynamic_cast<PDFRt::Redact*>(object)) WalkRedact(typed, depth, budget);
  if (auto* typed = dynamic_cast<PDFRt::Watermark*>(object)) WalkWatermark(typed, depth, budget);
  if (auto* typed = dynamic_cast<PDFRt::Widget*>(object)) WalkWidget(typed, depth, budget);
  if (auto* typed = dynamic_cast<PDFRt::Popup*>(object)) WalkPopup(typed, depth, budget);
  if (auto* typed = dynamic_cast<PDFRt::Reply*>(object)) WalkReply(typed, depth, budget);
  if (auto* typed = dynamic_cast<PDFRt::Sound*>(object)) WalkSound(typed, depth, budget);
  if (auto* typed = dynamic_cast<PDFRt::Movie*>(object)) WalkMovie(typed, depth, budget);
  if (auto* typed = dynamic_cast<PDFRt::Screen*>(object)) WalkScreen(typed, depth, budget);
  if (auto* typed = dynamic_cast<PDFRt::C3DArtwork*>(object)) WalkC3DArtwork(typed, depth, budget);
  if (auto* typed = dynamic_cast<PDFRt::RichMedia*>(object)) WalkRichMedia(typed, depth, budget);
  if (auto* typed = dynamic_cast<PDFRt::AnnotDesign*>(object)) WalkAnnotDesign(typed, depth, budget);
  if (auto* typed = dynamic_cast<PDFRt::IconProperties*>(object)) WalkIconProperties(typed, depth, budget);
  if (auto* typed = dynamic_cast<PDFRt::RichText*>(object)) WalkRichText(typed, depth, budget);
  if (auto* typed = dynamic_cast<PDFRt::MultiLangText*>(object)) WalkMultiLangText(typed, depth, budget);
  if (auto* typed = dynamic_cast<PDFRt::C3DActOptions*>(object)) WalkC3DActOptions(typed, depth, budget);
  if (auto* typed = dynamic_cast<PDFRt::C3DScene*>(object)) WalkC3DScene(typed, depth, budget);
  if (auto* typed = dynamic_cast<PDFRt::C3DSharedScene*>(object)) WalkC3DSharedScene(typed, depth, budget);
  if (auto* typed = dynamic_cast<PDFRt::C3DView*>(object)) WalkC3DView(typed, depth, budget);
  if (auto* typed = dynamic_cast<PDFRt::C3DBackground*>(object)) WalkC3DBackground(typed, depth, budget);
  if (auto* typed = dynamic_cast<PDFRt::C3DRendering*>(object)) WalkC3DRendering(typed, depth, budget);
  if (auto* typed = dynamic_cast<PDFRt::C3DLightingScheme*>(object))
    WalkC3DLightingScheme(typed, depth, budget);
  if (auto* typed = dynamic_cast<PDFRt::C3DMeasure*>(object)) WalkC3DMeasure(typed, depth, budget);
  // For a single rendition this and the next test both hold: first the common members, then the
  // clip and the parameters.
  if (auto* typed = dynamic_cast<PDFRt::IMediaRendition*>(object)) WalkIMediaRendition(typed, depth, budget);
  if (auto* typed = dynamic_cast<PDFRt::SingleRendition*>(object)) WalkSingleRendition(typed, depth, budget);
  // The same pairing for clips: name and texts through the interface, then the data or the
  // section.
  if (auto* typed = dynamic_cast<PDFRt::IMediaClip*>(object)) WalkIMediaClip(typed, depth, budget);
  if (auto* typed = dynamic_cast<PDFRt::MediaData*>(object)) WalkMediaData(typed, depth, budget);
  if (auto* typed = dynamic_cast<PDFRt::MediaSection*>(object)) WalkMediaSection(typed, depth, budget);
  if (auto* typed = dynamic_cast<PDFRt::MediaCriteria*>(object)) WalkMediaCriteria(typed, depth, budget);
  if (auto* typed = dynamic_cast<PDFRt::MediaPlay*>(object)) WalkMediaPlay(typed, depth, budget);
  if (auto* typed = dynamic_cast<PDFRt::MediaPlaySettings*>(object))
    WalkMediaPlaySettings(typed, depth, budget);
  if (auto* typed = dynamic_cast<PDFRt::MediaScreen*>(object)) WalkMediaScreen(typed, depth, budget);
  if (auto* typed = dynamic_cast<PDFRt::MediaScreenSettings*>(object))
    WalkMediaScreenSettings(typed, depth, budget);
  if (auto* typed = dynamic_cast<PDFRt::MediaWindow*>(object)) WalkMediaWindow(typed, depth, budget);
  if (auto* typed = dynamic_cast<PDFRt::SoundStream*>(object)) WalkSoundStream(typed, depth, budget);
  if (auto* typed = dynamic_cast<PDFRt::RichMediaContent*>(object))
    WalkRichMediaContent(typed, depth, budget);
  if (auto* typed = dynamic_cast<PDFRt::RichMediaScene*>(object)) WalkRichMediaScene(typed, depth, budget);
  if (auto* typed = dynamic_cast<PDFRt::RichMediaFile*>(object)) WalkRichMediaFile(typed, depth, budget);
  if (auto* typed = dynamic_cast<PDFRt::RichMediaPresent*>(object))
    WalkRichMediaPresent(typed, depth, budget);
  // An object that fits none of the tests has cost its visit and ends the path there. A new walker
  // needs its line in this list to be run at all.
  if (auto* typed = dynamic_cast<PDFRt::BarcodeImage*>(object)) WalkBarcodeImage(typed, depth, budget);
}

// The appearance rebuilt by the classes that offer it.
void UpdateAppearance(Platform::IRuntimeObject* object) {
  // There is no Try in this function, so a failure leaves it at once; the caller wraps each
  // annotation. A null object fails all the casts and nothing happens.
  if (auto* typed = dynamic_cast<PDFRt::StickyNote*>(object)) typed->UpdateAppearance();
  if (auto* typed = dynamic_cast<PDFRt::Stamp*>(object)) typed->UpdateAppearance();
  if (auto* typed = dynamic_cast<PDFRt::Attachment*>(object)) typed->UpdateAppearance();
  if (auto* typed = dynamic_cast<PDFRt::FreeText*>(object)) typed->UpdateAppearance();
  if (auto* typed = dynamic_cast<PDFRt::Line*>(object)) typed->UpdateAppearance();
  if (auto* typed = dynamic_cast<PDFRt::Square*>(object)) typed->UpdateAppearance();
  if (auto* typed = dynamic_cast<PDFRt::Circle*>(object)) typed->UpdateAppearance();
  if (auto* typed = dynamic_cast<PDFRt::Polygon*>(object)) typed->UpdateAppearance();
  if (auto* typed = dynamic_cast<PDFRt::Polyline*>(object)) typed->UpdateAppearance();
  if (auto* typed = dynamic_cast<PDFRt::Ink*>(object)) typed->UpdateAppearance();
  if (auto* typed = dynamic_cast<PDFRt::Redact*>(object)) typed->UpdateAppearance();
  // Widgets and screens take an argument where the other classes take none, so the calls can't be
  // folded into one template as they stand.
  if (auto* typed = dynamic_cast<PDFRt::Widget*>(object)) typed->UpdateAppearance(false);
  if (auto* typed = dynamic_cast<PDFRt::Sound*>(object)) typed->UpdateAppearance();
  if (auto* typed = dynamic_cast<PDFRt::Screen*>(object)) typed->UpdateAppearance(0);
}

// The reply threads of one annotation: replies in order, marks, states and authors.
void WalkThreads(PDFRt::Replies* replies, PDFRt::IAnnot* annot, CBudget& budget) {
  if (!replies || !annot) return;
  Try([&] {
    // Starts out null, which asks for the first reply; each reply found is then passed back to get
    // the one after it.
    Platform::CRuntimePtr<PDFRt::Reply> reply;
    for (int i = 0; i < kMaxReplies; ++i) {
      reply = replies->GetNextReply(annot, reply.Get());
      if (!reply) break;
      // Walked at depth 1, as an object found from the annotation. Once the budget is spent Walk
      // returns at once, while the thread itself is still followed up to kMaxReplies.
      Walk(reply.Get(), 1, budget);
    }
  });
  // The fixed reply is by author B, so A matches nothing but what the input itself brings in.
  Try([&] { replies->IsMarked(annot, Platform::HString(u"A")); });
  Try([&] { replies->GetReviewState(annot, Platform::HString(u"A")); });
  Try([&] {
    // Works like the loop over replies: an empty string asks for the first author, and an empty
    // answer ends the list.
    Platform::HString author;
    for (int i = 0; i < kMaxReplies; ++i) {
      author = replies->GetNextAuthor(annot, author);
      if (author.IsEmpty()) break;
    }
  });
}

// Object 3 the page (rotated, so that placement turns), 4 the input, 5 a form it may name as its
// appearance, 6 a reply to it, 7 a popup of it and 8 the interactive form, whose fonts text is
// drawn with.
std::string File(std::string_view annotation) {
  // The position in the list is the object number. The input goes in as object 4 byte for byte,
  // without a check that it is a dictionary, and the reply and the popup refer to it by that
  // number, so the order has to stay.
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R /AcroForm 8 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Rotate 90 /Annots [4 0 R 6 0 R 7 0 R] >>",
      std::string(annotation),
      "<< /Type /XObject /Subtype /Form /BBox [0 0 20 20] /Resources << >> /Length 21 >>\n"
      "stream\n0 0 1 rg 0 0 20 20 re f\nendstream",
      "<< /Type /Annot /Subtype /Text /IRT 4 0 R /T (B) /RT /R /State (Accepted) /StateModel (Review)"
      " /Rect [0 0 5 5] >>",
      "<< /Type /Annot /Subtype /Popup /Parent 4 0 R /Open true /Rect [100 100 200 150] >>",
      "<< /Fields [] /DA (/F1 0 Tf 0 g) /DR << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Courier"
      " /Encoding /WinAnsiEncoding >> >> >> >>"};
  return Testing::MakePdf(objects);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // 64 << 10 is 65536 bytes; larger inputs are dropped before any file is built.
  if (size > kMaxInput) return 0;
  // A named local, so the bytes outlive the stream made over them whether or not the stream copies
  // them.
  const std::string file = File(std::string_view(reinterpret_cast<const char*>(data), size));
  auto doc = PDFRt::MakeDocument(ISmartPtr<PDF::IDocumentEx>(PDF::CDoc::CreateNew().Get()));
  // Try swallows the failure of Load, so success is noted by a flag that is set after Load has
  // returned; a throw skips the assignment.
  bool loaded = false;
  Try([&] {
    doc->Load(StreamOf(reinterpret_cast<const uint8_t*>(file.data()), file.size()).Get());
    loaded = true;
  });
  if (!loaded) return 0;
  // The outer Try covers the way to the list: if the page or its annotations can't be had, the
  // walk is left out and saving is still tried.
  Try([&] {
    auto annots = doc->GetPages()->GetPage(0)->GetAnnots();
    const int32_t count = annots->GetCount();
    // Keeps the annotations alive after the loop for the three passes below, which need them
    // together.
    std::vector<Platform::CRuntimePtr<PDFRt::IAnnot>> held;
    // Created once, outside the loop: an annotation with a large tree leaves fewer visits for
    // those after it.
    CBudget budget(kMaxVisits);
    // The count comes from the file, hence the second bound.
    for (int32_t i = 0; i < count && i < kMaxAnnots; ++i) {
      // A failure costs this annotation alone. The return inside leaves the lambda, not the loop,
      // so a null entry is passed over.
      Try([&] {
        auto annot = annots->GetAt(i);
        if (!annot) return;
        Walk(dynamic_cast<Platform::IRuntimeObject*>(annot.Get()), 0, budget);
        held.push_back(annot);
      });
    }
    // Done after all annotations have been read, with what is left of the budget.
    Try([&] {
      auto replies = annots->GetReplies();
      for (auto& annot : held) WalkThreads(replies.Get(), annot.Get(), budget);
    });
    // Compares the first annotation with each of the others. With fewer than two held the loop
    // doesn't run, so held[0] is not touched on an empty list.
    for (size_t i = 1; i < held.size(); ++i)
      Try([&] { PDFRt::Annots::IsSameAnnot(held[0].Get(), held[i].Get()); });
    // Comes last because it changes the annotations; the getters and the threads above are to see
    // them as they were loaded.
    for (auto& annot : held)
      Try([&] { UpdateAppearance(dynamic_cast<Platform::IRuntimeObject*>(annot.Get())); });
  });
  // Saves the document with the rebuilt appearances in it, or as far as the steps above got. The
  // annotations, replies and list were locals of the Try above and have been let go by now.
  Try([&] { doc->Save(EmptyStream().Get()); });
  // Closed after the save, which still needs the document's objects.
  doc->CloseDocument();
  return 0;
}
