// The annotate tour: a blank document of one page per annotation kind, saved and opened again by
// path; on each page one annotation of its kind is added through the page's list and given its
// contents, colours, border, opacity, areas, vertices, strokes, callout, line endings, icon and
// date (sounds their samples, movies and screens their clip and rendition, 3D and rich media
// their scene, view and assets), then its appearance is built and the file saved. qpdf checks the file, mutool shows the
// entries the setters wrote, mutool and pdftoppm both draw each appearance inside its rectangle
// and nowhere else on the page, and the library's own drawing of each page agrees with pdftoppm.

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/winrt/streams/sequential_stream.h"
#include "samples/app-tour/tours.h"
#include "tq/uwp/app_factory.h"
#include "tq/uwp/application.h"
#include "tq/uwp/graphics/bitmap_data.h"
#include "tq/uwp/graphics/i_points_array.h"
#include "tq/uwp/graphics/region.h"
#include "tq/uwp/pdf/action_rendition.h"
#include "tq/uwp/pdf/annots.h"
#include "tq/uwp/pdf/attachment.h"
#include "tq/uwp/pdf/c3_d_artwork.h"
#include "tq/uwp/pdf/c3_d_scene.h"
#include "tq/uwp/pdf/c3_d_view.h"
#include "tq/uwp/pdf/caret.h"
#include "tq/uwp/pdf/circle.h"
#include "tq/uwp/pdf/doc_resources.h"
#include "tq/uwp/pdf/document.h"
#include "tq/uwp/pdf/file_ref.h"
#include "tq/uwp/pdf/free_text.h"
#include "tq/uwp/pdf/i_annot.h"
#include "tq/uwp/pdf/i_markup_annot.h"
#include "tq/uwp/pdf/i_media_rendition.h"
#include "tq/uwp/pdf/i_text_markup.h"
#include "tq/uwp/pdf/ink.h"
#include "tq/uwp/pdf/ink_line_segment.h"
#include "tq/uwp/pdf/line.h"
#include "tq/uwp/pdf/link.h"
#include "tq/uwp/pdf/movie.h"
#include "tq/uwp/pdf/page.h"
#include "tq/uwp/pdf/pages.h"
#include "tq/uwp/pdf/polygon.h"
#include "tq/uwp/pdf/polyline.h"
#include "tq/uwp/pdf/redact.h"
#include "tq/uwp/pdf/rich_media.h"
#include "tq/uwp/pdf/rich_media_content.h"
#include "tq/uwp/pdf/screen.h"
#include "tq/uwp/pdf/sound.h"
#include "tq/uwp/pdf/sound_stream.h"
#include "tq/uwp/pdf/square.h"
#include "tq/uwp/pdf/stamp.h"
#include "tq/uwp/pdf/sticky_note.h"
#include "tq/uwp/pdf/text_markup.h"
#include "tq/uwp/pdf_orvane_sdk.h"
#include "tq/uwp/tq_color_i_rgb.h"

namespace AppTour {

using namespace TQ;
using namespace TQ::UWP;
using Platform::CRuntimePtr;
using Platform::HString;
using Platform::RtAs;
using UWP::Graphics::tq_point;
using UWP::Graphics::tq_quad;
using UWP::Graphics::tq_rect;

namespace {

const char* const kTour = "annotate";

// Every page is this many points square, drawn at 72 dpi: one pixel a point.
constexpr int kPageSize = 200;
// 2026-12-24 12:34:56 UTC, in the runtime's 100-nanosecond units since 1601.
constexpr int64_t kModified = 134425892960000000;

// The annotation kinds as the page's list takes them.
constexpr int32_t kText = 0x1, kLink = 0x2, kFreeText = 0x4, kLine = 0x8, kSquare = 0x10, kCircle = 0x20,
                  kPolygon = 0x40, kPolyLine = 0x80, kHighlight = 0x100, kUnderline = 0x200,
                  kSquiggly = 0x400, kStrikeOut = 0x800, kCaret = 0x1000, kStamp = 0x2000, kInk = 0x4000,
                  kAttachment = 0x10000, kSound = 0x20000, kMovie = 0x40000, kScreen = 0x80000,
                  k3D = 0x1000000, kRedact = 0x2000000, kRichMedia = 0x8000000;

// The length is passed along with the bytes, so zero bytes inside the string are kept, as the 3D
// scene's data needs.
CRuntimePtr<SequentialStream> BytesStream(AppFactory* factory, const std::string& bytes) {
  return factory->CreateStreamFromBytes(Platform::PassArray<uint8_t>(
      reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size())));
}

CRuntimePtr<tq_color> Rgb(uint8_t r, uint8_t g, uint8_t b) { return tq_color_i_rgb::Create(r, g, b); }

// The quadrilateral over a box, in the order "QuadPoints" keeps: upper left, upper right, lower
// left, lower right.
tq_quad Over(double x1, double y1, double x2, double y2) {
  // Over(40, 90, 160, 110) gives (40,110), (160,110), (40,90), (160,90): the upper edge first,
  // each edge from left to right.
  return tq_quad{{x1, y2}, {x2, y2}, {x1, y1}, {x2, y1}};
}

// Casts from the interface to the annotation's own class; the pointer is empty when the annotation
// is of another class.
template <class T>
CRuntimePtr<T> As(PDF::IAnnot* annot) {
  return CRuntimePtr<T>(dynamic_cast<T*>(annot));
}

// How far the drawings of an annotation are compared: not at all (the kind stores no appearance
// here, and each peer draws one of its own), the peers drawing it inside its rectangle only, or
// that and our drawing of the page against pdftoppm's.
enum Drawn { kNotDrawn, kInsideRect, kLikePdftoppm };

// One page's annotation: its kind, what the tour sets on it, how its drawing is checked, and the
// entries mutool must then show in its dictionary, as mutool writes them.
struct Kind {
  // Names the kind in failure messages and goes into the general contents, "A line annotation" for
  // example, which mutool must show again.
  const char* name;
  // The bit given to the page's list to add the annotation; its GetType must report the same
  // value.
  int32_t kind;
  // Runs after the general contents are set and before the date, so it may replace the contents
  // but not the date that is checked.
  std::function<void(AppFactory*, PDF::Document*, PDF::IAnnot*)> set;
  Drawn drawn;
  // Each entry is looked for on its own, so their order doesn't matter. Blanks don't count either,
  // since both sides are squeezed before the search.
  std::vector<const char*> shown;
  // How close our drawing comes to pdftoppm's at least, in dB.
  double psnr = 28;
};

// The place in this list is also the page: entry i is put on page i of the file and checked there.
// The functions outlive this call, so they capture the helper below by copy.
std::vector<Kind> Kinds() {
  // A cast across to the interface with the colour and title setters; null for an annotation that
  // doesn't implement it.
  auto markup = [](PDF::IAnnot* annot) { return dynamic_cast<PDF::IMarkupAnnot*>(annot); };
  // Shared by the four text markups, which differ here only in the kind bit. The two areas stand
  // for two lines of text, the lower one shorter.
  auto textMarkup = [](AppFactory* factory, PDF::Document*, PDF::IAnnot* annot) {
    CRuntimePtr<UWP::Graphics::Region> areas = factory->CreateRegion();
    areas->AddQuad(Over(40, 90, 160, 110));
    areas->AddQuad(Over(40, 60, 120, 80));
    // The colour has to go in before the areas. No UpdateAppearance call follows, so a colour set
    // later would not be in the appearance built by PutQuadPoints.
    dynamic_cast<PDF::IMarkupAnnot*>(annot)->PutColor(Rgb(0, 0, 255).Get());
    dynamic_cast<PDF::ITextMarkup*>(annot)->PutQuadPoints(areas.Get());
  };
  // Eight numbers for each box, in the order Over gives them, so two boxes make sixteen. Colour
  // parts are written from 0 to 1: blue 255 becomes 1.
  const std::vector<const char*> areasShown = {
      "/QuadPoints [ 40 110 160 110 40 90 160 90 40 80 120 80 40 60 120 60 ]", "/C [ 0 0 1 ]"};
  return {
      {"text",
       kText,
       [=](AppFactory*, PDF::Document*, PDF::IAnnot* annot) {
         auto note = As<PDF::StickyNote>(annot);
         annot->PutRect({80, 80, 40, 40});
         note->PutIconName(HString(u"Comment"));
         markup(annot)->PutColor(Rgb(255, 0, 0).Get());
         markup(annot)->PutTitle(HString(u"Tour"));
         // Built last, when rectangle, icon and colour are all in place.
         note->UpdateAppearance();
       },
       kLikePdftoppm,
       {"/Name /Comment", "/C [ 1 0 0 ]", "/T (Tour)"}},
      {"link",
       kLink,
       [](AppFactory*, PDF::Document*, PDF::IAnnot* annot) {
         auto link = As<PDF::Link>(annot);
         annot->PutRect({40, 40, 120, 30});
         link->PutURI(HString(u"https://example.org/tour"));
         link->PutBorderWidth(2);
         link->PutColor(Rgb(0, 255, 0).Get());
       },
       kNotDrawn,
       {"/URI (https://example.org/tour)", "/C [ 0 1 0 ]"}},
      {"free text",
       kFreeText,
       [=](AppFactory*, PDF::Document*, PDF::IAnnot* annot) {
         auto text = As<PDF::FreeText>(annot);
         // Replaces the general contents that RunAnnotate has just set, which is why its check
         // leaves out the general entry for this kind.
         annot->PutContents(HString(u"Callout"));
         // The first box is the whole annotation, the second the text box inside it. "/RD" holds
         // the gaps between them as left, top, right, bottom: 80 - 30 = 50 on the left, 110 - 30 =
         // 80 at the bottom, and none where both boxes end at 170. "/CL" lists the three points
         // the other way round, from the tip at (35,40) to the text box.
         text->SetCallout({30, 30, 140, 140}, {80, 110, 90, 60}, {80, 130}, {50, 130}, {35, 40});
         text->PutCalloutEnding(5);
         text->PutFontSize(12);
         text->PutTextColor(Rgb(255, 0, 0).Get());
         text->PutBorderWidth(2);
         markup(annot)->PutColor(Rgb(0, 0, 255).Get());
         text->UpdateAppearance();
       },
       kLikePdftoppm,
       {"/CL [ 35 40 50 130 80 130 ]", "/LE /ClosedArrow", "/Contents (Callout)", "/RD [ 50 0 0 80 ]"}},
      {"line",
       kLine,
       [=](AppFactory*, PDF::Document*, PDF::IAnnot* annot) {
         auto line = As<PDF::Line>(annot);
         line->PutLineStart({40, 60});
         line->PutLineEnd({160, 140});
         // Endings are set as numbers and written as names, start before end: 2 shows as /Circle
         // and 5 as /ClosedArrow.
         line->PutStartEnding(2);
         line->PutEndEnding(5);
         line->PutBorderWidth(3);
         line->PutInteriorColor(Rgb(255, 255, 0).Get());
         markup(annot)->PutColor(Rgb(255, 0, 0).Get());
         line->UpdateAppearance();
       },
       kLikePdftoppm,
       {"/L [ 40 60 160 140 ]", "/LE [ /Circle /ClosedArrow ]", "/IC [ 1 1 0 ]", "/W 3"}},
      {"square",
       kSquare,
       [=](AppFactory*, PDF::Document*, PDF::IAnnot* annot) {
         auto square = As<PDF::Square>(annot);
         // Given as a corner with width and height but stored as two corners: 40 + 120 = 160 and
         // 50 + 100 = 150, hence "/Rect [ 40 50 160 150 ]".
         annot->PutRect({40, 50, 120, 100});
         square->PutBorderWidth(4);
         square->PutInteriorColor(Rgb(0, 255, 255).Get());
         markup(annot)->PutColor(Rgb(0, 0, 255).Get());
         // mutool prints the value without its leading zero, so the entry to look for is "/CA .5".
         annot->PutOpacity(0.5);
         square->UpdateAppearance();
       },
       kLikePdftoppm,
       {"/Rect [ 40 50 160 150 ]", "/IC [ 0 1 1 ]", "/C [ 0 0 1 ]", "/CA .5", "/W 4"}},
      {"circle",
       kCircle,
       [=](AppFactory*, PDF::Document*, PDF::IAnnot* annot) {
         auto circle = As<PDF::Circle>(annot);
         annot->PutRect({50, 40, 100, 120});
         circle->PutBorderWidth(3);
         // Shows in the border style dictionary as "/S /D", a dashed border.
         circle->PutBorderStyle(2);
         markup(annot)->PutColor(Rgb(255, 0, 255).Get());
         circle->UpdateAppearance();
       },
       kLikePdftoppm,
       {"/Rect [ 50 40 150 160 ]", "/C [ 1 0 1 ]", "/S /D"}},
      {"polygon",
       kPolygon,
       [=](AppFactory*, PDF::Document*, PDF::IAnnot* annot) {
         auto polygon = As<PDF::Polygon>(annot);
         const tq_point points[] = {{40, 40}, {160, 50}, {120, 160}};
         // Each point goes in at the index just past the last one, so "/Vertices" keeps the order
         // of the array.
         for (uint32_t i = 0; i < 3; ++i) polygon->InsertPoint(i, points[i]);
         polygon->PutBorderWidth(2);
         polygon->PutInteriorColor(Rgb(0, 255, 0).Get());
         markup(annot)->PutColor(Rgb(0, 0, 0).Get());
         polygon->UpdateAppearance();
       },
       kLikePdftoppm,
       {"/Vertices [ 40 40 160 50 120 160 ]", "/IC [ 0 1 0 ]"}},
      {"polyline",
       kPolyLine,
       [=](AppFactory*, PDF::Document*, PDF::IAnnot* annot) {
         auto polyline = As<PDF::Polyline>(annot);
         const tq_point points[] = {{40, 40}, {100, 150}, {160, 60}};
         for (uint32_t i = 0; i < 3; ++i) polyline->InsertPoint(i, points[i]);
         // The same numbering as for the line's endings: 1 shows as /Square and 4 as /OpenArrow.
         polyline->PutStartEnding(1);
         polyline->PutEndEnding(4);
         polyline->PutBorderWidth(2);
         markup(annot)->PutColor(Rgb(255, 0, 0).Get());
         polyline->UpdateAppearance();
       },
       kLikePdftoppm,
       {"/Vertices [ 40 40 100 150 160 60 ]", "/LE [ /Square /OpenArrow ]"}},
      // Text markups build their appearance when they get their areas, in the colour they have
      // then.
      {"highlight", kHighlight, textMarkup, kLikePdftoppm, areasShown},
      {"underline", kUnderline, textMarkup, kLikePdftoppm, areasShown},
      {"squiggly", kSquiggly, textMarkup, kLikePdftoppm, areasShown},
      {"strike-out", kStrikeOut, textMarkup, kLikePdftoppm, areasShown},
      {"caret",
       kCaret,
       [=](AppFactory* factory, PDF::Document*, PDF::IAnnot* annot) {
         CRuntimePtr<UWP::Graphics::Region> word = factory->CreateRegion();
         word->AddQuad(Over(60, 80, 140, 120));
         markup(annot)->PutColor(Rgb(0, 0, 255).Get());
         // The caret gets no rectangle of its own here; it is placed from the word's area. The
         // drawing check therefore relies on the rectangle read back from the file.
         As<PDF::Caret>(annot)->Place(word.Get(), 1, false);
       },
       kLikePdftoppm,
       {"/Sy /P", "/C [ 0 0 1 ]"}},
      {"stamp",
       kStamp,
       [=](AppFactory*, PDF::Document*, PDF::IAnnot* annot) {
         auto stamp = As<PDF::Stamp>(annot);
         annot->PutRect({30, 70, 140, 50});
         stamp->PutIconName(HString(u"Approved"));
         markup(annot)->PutColor(Rgb(0, 128, 0).Get());
         stamp->UpdateAppearance();
       },
       kLikePdftoppm,
       {"/Name /Approved"}},
      {"ink",
       kInk,
       [=](AppFactory*, PDF::Document*, PDF::IAnnot* annot) {
         auto ink = As<PDF::Ink>(annot);
         const std::vector<std::vector<tq_point>> strokes = {{{40, 40}, {80, 120}, {120, 60}},
                                                             {{60, 150}, {160, 150}}};
         // A stroke enters the list empty and is filled through the segment that InsertSegment
         // returns. Strokes and points are added in order, so "/InkList" has one inner array per
         // stroke, the first with three points and the second with two.
         for (size_t s = 0; s < strokes.size(); ++s) {
           CRuntimePtr<PDF::InkLineSegment> stroke = ink->InsertSegment(static_cast<int32_t>(s));
           for (size_t p = 0; p < strokes[s].size(); ++p)
             stroke->InsertPoint(static_cast<uint32_t>(p), strokes[s][p]);
         }
         ink->PutBorderWidth(3);
         markup(annot)->PutColor(Rgb(0, 0, 255).Get());
         ink->UpdateAppearance();
       },
       kLikePdftoppm,
       {"/InkList [ [ 40 40 80 120 120 60 ] [ 60 150 160 150 ] ]", "/W 3"}},
      {"file attachment",
       kAttachment,
       [=](AppFactory* factory, PDF::Document* doc, PDF::IAnnot* annot) {
         auto attachment = As<PDF::Attachment>(annot);
         annot->PutRect({90, 90, 20, 20});
         // The file it carries, embedded in the document.
         CRuntimePtr<PDF::IFileRef> file = doc->GetResources()->CreateFileRef();
         file->PutFileName(HString(u"tour.txt"));
         const uint8_t text[] = {'T', 'o', 'u', 'r', '\n'};
         // The array has no closing zero, so sizeof gives just the five bytes of the text.
         file->Embed(factory->CreateStreamFromBytes(Platform::PassArray<uint8_t>(text, sizeof text)).Get(),
                     true);
         file->PutMimeType(HString(u"text/plain"));
         // PutFile takes the class, while the resources hand out the interface.
         attachment->PutFile(dynamic_cast<PDF::FileRef*>(file.Get()));
         attachment->PutIconName(HString(u"Paperclip"));
         markup(annot)->PutColor(Rgb(255, 0, 0).Get());
         attachment->UpdateAppearance();
       },
       kLikePdftoppm,
       {"/Name /Paperclip", "/FS"}},
      {"redact",
       kRedact,
       [=](AppFactory* factory, PDF::Document*, PDF::IAnnot* annot) {
         auto redact = As<PDF::Redact>(annot);
         CRuntimePtr<UWP::Graphics::Region> areas = factory->CreateRegion();
         // The area is the one place where this annotation's position is given; no PutRect is
         // called.
         areas->AddQuad(Over(40, 60, 160, 140));
         redact->PutQuadPoints(areas.Get());
         redact->PutOutlineColor(Rgb(255, 0, 0).Get());
         redact->PutInteriorColor(Rgb(0, 0, 0).Get());
         redact->PutOverlayText(HString(u"Removed"));
         redact->UpdateAppearance();
       },
       kLikePdftoppm,
       {"/OC [ 1 0 0 ]", "/IC [ 0 0 0 ]", "/OverlayText (Removed)"},
       // pdftoppm widens the 1.5-point outline to whole pixels, two on one side and one on the
       // other; mutool and we shade the partly covered pixel (mutool and pdftoppm are 27.7 dB
       // apart here, mutool and we over 50).
       27},
      {"sound",
       kSound,
       [=](AppFactory* factory, PDF::Document*, PDF::IAnnot* annot) {
         auto sound = As<PDF::Sound>(annot);
         annot->PutRect({90, 90, 20, 20});
         sound->PutIcon(2);
         // A tenth of a second of 8-bit samples, a rising ramp.
         CRuntimePtr<PDF::SoundStream> stream = sound->GetStream();
         stream->PutSamplingRate(8000);
         stream->PutChannels(1);
         stream->PutBitsPerSample(8);
         std::string samples;
         // The value starts again at 0 after 255, so the 800 samples hold three full ramps and the
         // first 32 values of a fourth. At 8000 samples a second that is 0.1 s.
         for (int i = 0; i < 800; ++i) samples += static_cast<char>(i % 256);
         stream->SetData(BytesStream(factory, samples).Get());
         markup(annot)->PutColor(Rgb(0, 0, 255).Get());
         sound->UpdateAppearance();
       },
       kLikePdftoppm,
       {"/Name /Mic", "/C [ 0 0 1 ]"}},
      {"movie",
       kMovie,
       [=](AppFactory*, PDF::Document* doc, PDF::IAnnot* annot) {
         auto movie = As<PDF::Movie>(annot);
         annot->PutRect({40, 40, 120, 90});
         CRuntimePtr<PDF::IFileRef> file = doc->GetResources()->CreateFileRef();
         // Unlike the attachment, this reference gets a name but no embedded data, so the tour
         // needs no real clip.
         file->PutFileName(HString(u"tour.mp4"));
         movie->PutFile(dynamic_cast<PDF::FileRef*>(file.Get()));
         movie->PutTitle(HString(u"Tour clip"));
         // Width and height have separate setters but share one array in the file, "/Aspect [ 320
         // 240 ]".
         movie->PutAspectWidth(320);
         movie->PutAspectHeight(240);
         movie->PutRotation(90);
       },
       kNotDrawn,
       {"/T (Tour clip)", "/Aspect [ 320 240 ]", "/Rotate 90"}},
      {"screen",
       kScreen,
       [=](AppFactory*, PDF::Document*, PDF::IAnnot* annot) {
         auto screen = As<PDF::Screen>(annot);
         annot->PutRect({40, 40, 120, 90});
         screen->PutTitle(HString(u"Player"));
         // The rendition is reached through the screen's action. "/AN" among the expected entries
         // is that action's reference back to the screen annotation.
         CRuntimePtr<PDF::IMediaRendition> rendition =
             screen->GetRenditionAction(true)->GetRendition(true, false);
         rendition->PutName(HString(u"Tour clip"));
       },
       kNotDrawn,
       {"/T (Player)", "/S /Rendition", "/AN"}},
      {"3D",
       k3D,
       [=](AppFactory* factory, PDF::Document*, PDF::IAnnot* annot) {
         auto artwork = As<PDF::C3DArtwork>(annot);
         annot->PutRect({40, 40, 120, 120});
         CRuntimePtr<PDF::C3DScene> scene = artwork->GetScene(true);
         scene->PutFormat(1);
         // The length 8 is needed because of the zero byte after "U3D": built from the literal
         // alone, the string would stop there and hold three bytes.
         scene->SetData(BytesStream(factory, std::string("U3D\0tour", 8)).Get());
         CRuntimePtr<PDF::C3DView> front = scene->AddView();
         front->PutInternalName(HString(u"Front"));
         // The default has to be a view of this scene, so the view is added first.
         artwork->PutDefaultView(front.Get());
       },
       kNotDrawn,
       {"/3DD", "/3DV"}},
      {"rich media",
       kRichMedia,
       [=](AppFactory*, PDF::Document*, PDF::IAnnot* annot) {
         auto media = As<PDF::RichMedia>(annot);
         annot->PutRect({40, 40, 120, 120});
         media->PutActivation(1);
         media->PutPlayCount(2);
         // The asset is given by name alone, and that name must turn up as the first key of the
         // "/Names" array.
         media->GetContent(true)->AddAsset(HString(u"tour.mp4"));
       },
       kNotDrawn,
       {"/Condition /PO", "/PlayCount 2", "/Names [ (tour.mp4)"}},
  };
}

// A file that can't be opened reads as an empty string, in which no expected entry is found.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Takes out all blanks and line breaks, so that mutool's layout doesn't matter: "/C [ 0 0 1 ]"
// becomes "/C[001]". It has to be applied to the output and to the expected entry alike.
std::string Squeezed(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != ' ' && c != '\n' && c != '\r' && c != '\t') out += c;
  return out;
}

// What mutool shows of the first annotation of page `page` (from 0).
std::string MutoolShows(const std::string& pdf, int page) {
  // One file serves for all pages, since the redirection empties it before each run.
  const std::string out = TourFile("shown.txt");
  // A shell is needed for the redirection. The paths are passed as its parameters and quoted, so
  // blanks or special characters in them are not interpreted. mutool counts pages and array
  // entries from 1, so page 0 here is "pages/1". If the command fails the result is empty.
  if (!RunTool({"sh", "-c", "mutool show \"$0\" \"$1\" > \"$2\" 2>/dev/null", pdf,
                "pages/" + std::to_string(page + 1) + "/Annots/1", out}))
    return {};
  return ReadText(out);
}

// Three bytes a pixel, rows from the top down without padding. ReadPpm and PixelsOf both fill it
// this way, which lets Psnr compare two images byte by byte.
struct Pixels {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  // Near-white counts as white, so faint smoothing is not taken for ink; one channel at 240 or
  // below is enough to make a pixel ink, as with pure yellow, whose blue is 0. The caller must
  // keep x and y inside the image.
  bool White(int x, int y) const {
    const uint8_t* p = &rgb[3 * (size_t(y) * width + x)];
    return p[0] > 240 && p[1] > 240 && p[2] > 240;
  }
};

// A binary PPM of 8-bit samples; empty when the file is no such image.
Pixels ReadPpm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maximum = 0;
  Pixels pixels;
  in >> magic >> pixels.width >> pixels.height >> maximum;
  // Takes exactly the one blank that ends the header. Skipping all blanks would be wrong, as the
  // first sample may have the value of a blank itself.
  in.get();
  // The size is limited before the buffer is allocated: at most 4096 x 4096 x 3 = 50,331,648
  // bytes.
  if (magic != "P6" || maximum != 255 || pixels.width <= 0 || pixels.height <= 0 || pixels.width > 4096 ||
      pixels.height > 4096)
    return {};
  pixels.rgb.resize(size_t(pixels.width) * pixels.height * 3);
  in.read(reinterpret_cast<char*>(pixels.rgb.data()), static_cast<std::streamsize>(pixels.rgb.size()));
  // A file with too few samples leaves the stream failed, and its partly filled image is dropped.
  return in ? pixels : Pixels{};
}

// Brings the library's bitmap into the layout of ReadPpm. Without a bitmap, or with a row too
// short, the image is empty and Psnr then rates it 0.
Pixels PixelsOf(UWP::Graphics::BitmapData* bitmap) {
  constexpr int32_t kRgb24 = 1080;
  Pixels pixels;
  if (!bitmap) return pixels;
  CRuntimePtr<UWP::Graphics::BitmapData> rgb = bitmap->ConvertFormat(kRgb24);
  pixels.width = static_cast<int>(rgb->GetWidth());
  pixels.height = static_cast<int>(rgb->GetHeight());
  for (uint32_t y = 0; y < rgb->GetHeight(); ++y) {
    Platform::ReceiveArray<uint8_t> row = rgb->GetRow(y);
    if (row.Size() < 3 * rgb->GetWidth()) return {};
    // A row may be longer than its pixels; the rest is left out so that rows follow each other
    // without gaps.
    pixels.rgb.insert(pixels.rgb.end(), row.Data(), row.Data() + 3 * rgb->GetWidth());
  }
  return pixels;
}

// Peak signal-to-noise ratio over all samples, in dB; higher means closer. Images of different
// size, or empty ones, give 0, which is below every limit in the list.
double Psnr(const Pixels& a, const Pixels& b) {
  if (a.rgb.size() != b.rgb.size() || a.rgb.empty()) return 0;
  double sum = 0;
  for (size_t i = 0; i < a.rgb.size(); ++i) {
    const double d = double(a.rgb[i]) - double(b.rgb[i]);
    sum += d * d;
  }
  const double mse = sum / double(a.rgb.size());
  // Equal images would divide by zero, so they get a fixed high value. Otherwise a mean squared
  // error of 65.025 gives 10 * log10(65025 / 65.025) = 30 dB; the usual limit of 28 dB allows an
  // error of about 103.
  return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// Empty when the drawing shows ink only within `box` (page units, a pixel of slack for
// smoothing) and covers at least 1 % of it; otherwise what is wrong.
std::string InsideOnly(const Pixels& pixels, const tq_rect& box) {
  // The sums below take one pixel for one point, which holds only when the drawing is as large as
  // the page.
  if (pixels.width != kPageSize || pixels.height != kPageSize) return "the drawing's size";
  // Page units count up from the bottom, pixel rows down from the top, so the upper edge is taken
  // from the page height. The square's box from (40,50), 120 wide and 100 high, gives left 39,
  // right 161, top 49 and bottom 151.
  const double left = box.x - 1, right = box.x + box.width + 1;
  const double top = kPageSize - (box.y + box.height) - 1, bottom = kPageSize - box.y + 1;
  int inside = 0, outside = 0;
  for (int y = 0; y < pixels.height; ++y)
    for (int x = 0; x < pixels.width; ++x) {
      if (pixels.White(x, y)) continue;
      // A pixel covers the span from x to x + 1, so both its edges must lie within the widened
      // box: columns 39 to 160 for the square.
      const bool in = x >= left && x + 1 <= right && y >= top && y + 1 <= bottom;
      (in ? inside : outside)++;
    }
  if (outside) return std::to_string(outside) + " pixels drawn outside the rectangle";
  // For a box of 120 by 100 at least 120 pixels must be ink, so an appearance that draws nothing
  // is reported too.
  if (inside * 100.0 < box.width * box.height) return "less than 1 % of the rectangle drawn";
  return {};
}

}  // namespace

// Works in three steps: write the blank file, annotate and save it, then check the saved file page
// by page. Fail returns 1, so the result counts the failures; a step that leaves nothing to check
// returns at once. A runtime exception raised outside the set-up of a single annotation leaves the
// tour and is caught by the dispatched call that runs it.
int RunAnnotate() {
  const std::vector<Kind> kinds = Kinds();
  const int pageCount = static_cast<int>(kinds.size());
  int failures = 0;
  CRuntimePtr<AppFactory> factory = PDFOrvaneSDK::GetApplication()->GetFactory();

  // A blank file of one page per kind, the tour's starting point.
  const std::string blank = TourFile("annotate_blank.pdf");
  {
    CRuntimePtr<PDF::Document> doc = factory->CreatePDFDocument();
    CRuntimePtr<PDF::Pages> pages = doc->GetPages();
    // The page size must be kPageSize, as InsideOnly expects drawings of that many pixels.
    for (int i = 0; i < pageCount; ++i) pages->AddPage()->PutMediaBox({0, 0, kPageSize, kPageSize});
    CRuntimePtr<SequentialStream> out = factory->CreateStream();
    doc->Save(out.Get());
    if (!WriteFile(blank, BytesOf(out.Get()))) return Fail(kTour, "the blank file could not be written");
  }

  const std::string saved = TourFile("annotated.pdf");
  {
    // This document and its objects are released at the end of the block. The checks further down
    // use a document opened from the saved file, so they see what was written and not what was set
    // in memory.
    CRuntimePtr<PDF::Document> doc = factory->CreatePDFDocument();
    doc->OpenFile(HString::FromUtf8(blank));
    CRuntimePtr<PDF::Pages> pages = doc->GetPages();
    if (pages->GetCount() != pageCount) return Fail(kTour, "the blank file's pages");
    for (int i = 0; i < pageCount; ++i) {
      const Kind& k = kinds[static_cast<size_t>(i)];
      CRuntimePtr<PDF::Annots> annots = pages->GetPage(i)->GetAnnots();
      CRuntimePtr<PDF::IAnnot> annot = annots->Add(k.kind, nullptr);
      // The reported kind is compared as well, so an annotation of the wrong kind is caught before
      // its set-up casts it to a class.
      if (!annot || annot->GetType() != k.kind) {
        failures += Fail(kTour, (std::string("no annotation of kind ") + k.name).c_str());
        continue;
      }
      // An exception costs only this kind: it is counted, what was set before it stays, and the
      // loop goes on to the next page.
      try {
        annot->PutContents(HString::FromUtf8(std::string("A ") + k.name + " annotation"));
        k.set(factory.Get(), doc.Get(), annot.Get());
        // Set last, after everything the kind's own function does, so that this is the value the
        // file must hold.
        annot->PutModDate(Platform::DateTime{kModified});
      } catch (const Platform::CRuntimeException& e) {
        char what[160];
        std::snprintf(what, sizeof what, "setting up the %s annotation raised 0x%08x", k.name,
                      static_cast<unsigned>(e.GetResult()));
        failures += Fail(kTour, what);
      }
    }
    CRuntimePtr<SequentialStream> out = factory->CreateStream();
    doc->Save(out.Get());
    if (!WriteFile(saved, BytesOf(out.Get()))) return Fail(kTour, "the annotated file could not be written");
  }
  if (!RunTool({"qpdf", "--check", saved}))
    failures += Fail(kTour, "qpdf does not accept the annotated file");

  CRuntimePtr<PDF::Document> reread = factory->CreatePDFDocument();
  reread->OpenFile(HString::FromUtf8(saved));
  CRuntimePtr<PDF::Pages> pages = reread->GetPages();
  for (int i = 0; i < pageCount; ++i) {
    const Kind& k = kinds[static_cast<size_t>(i)];
    auto fail = [&](const std::string& what) {
      return Fail(kTour, (std::string(k.name) + ": " + what).c_str());
    };

    // The entries the setters wrote, as mutool reads them from the file.
    const std::string shown = Squeezed(MutoolShows(saved, i));
    // The list in Kinds has what is particular to the kind; the date and the general contents are
    // the same check for every page and are added here.
    std::vector<std::string> wanted(k.shown.begin(), k.shown.end());
    // Left open after the seconds, so whatever mutool shows next, such as a time zone, doesn't
    // matter.
    wanted.push_back("/M (D:20261224123456");
    wanted.push_back(std::string("/Contents (A ") + k.name + " annotation)");
    // Removes the general contents entry, which free text has replaced. This works only as long as
    // that entry is the last one pushed.
    if (k.kind == kFreeText) wanted.pop_back();
    for (const std::string& entry : wanted)
      if (shown.find(Squeezed(entry)) == std::string::npos) failures += fail("mutool does not show " + entry);

    CRuntimePtr<PDF::Page> page = pages->GetPage(i);
    CRuntimePtr<PDF::IAnnot> back = page->GetAnnots()->GetAt(0);
    // The public class must give back the very tick value that was set, which is stricter than the
    // text compared above.
    if (!back || back->GetModDate().UniversalTime != kModified) failures += fail("the date read back");
    // For these kinds the entries and the date are all there is to check.
    if (k.drawn == kNotDrawn) continue;

    // Each peer draws the appearance inside the rectangle and nowhere else.
    const std::string number = std::to_string(i + 1);
    const std::string mutoolPpm = TourFile("mutool_" + number + ".ppm");
    const std::string popplerStem = TourFile("poppler_" + number);
    // At 72 dpi both tools draw a pixel for a point. mutool gets the full file name, while
    // pdftoppm with "-singlefile" gets the stem and adds ".ppm" itself, without a page number.
    if (!RunTool({"mutool", "draw", "-q", "-r", "72", "-c", "rgb", "-o", mutoolPpm, saved, number}) ||
        !RunTool({"pdftoppm", "-r", "72", "-f", number, "-l", number, "-singlefile", saved, popplerStem})) {
      failures += fail("a peer could not draw the page");
      continue;
    }
    const Pixels byMutool = ReadPpm(mutoolPpm), byPoppler = ReadPpm(popplerStem + ".ppm");
    // Read from the saved file because several kinds, such as line, polygon and the text markups,
    // never set a rectangle themselves.
    const tq_rect box = back->GetRect();
    // The pairs hold pointers, so the images are not copied for the loop.
    for (const auto& [peer, pixels] : {std::pair{"mutool", &byMutool}, std::pair{"pdftoppm", &byPoppler}}) {
      const std::string wrong = InsideOnly(*pixels, box);
      if (!wrong.empty()) failures += fail(std::string(peer) + ": " + wrong);
    }
    // The library's own drawing agrees with pdftoppm's.
    if (k.drawn != kLikePdftoppm) continue;
    // With blend modes (a highlight is multiplied onto the page), as the peers draw.
    constexpr int32_t kBlend = 0x1;
    // Drawn at 72 dpi like the peers' images; with another resolution the sizes would differ and
    // Psnr would return 0.
    const Pixels ours = PixelsOf(page->RenderToBitmap(page->GetMatrix(0, 72, 1, 0, 0), kBlend, -1).Get());
    const double psnr = Psnr(ours, byPoppler);
    // The limit is 28 dB unless the kind sets its own, as redact does with 27.
    if (psnr < k.psnr) {
      char what[80];
      std::snprintf(what, sizeof what, "our drawing is %.1f dB from pdftoppm's", psnr);
      failures += fail(what);
    }
  }
  return failures;
}

}  // namespace AppTour
