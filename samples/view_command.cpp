#include "samples/view_command.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/app/app.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_quad.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/graphics/bitmaps/cache_data.h"
#include "engine/graphics/regions/region.h"
#include "engine/os/dispatcher.h"
#include "engine/os/virtual_clock.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/annotations/annot_kinds.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/page_annots.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/model/text_string.h"
#include "engine/viewer/canvas.h"
#include "engine/viewer/custom_controller.h"
#include "engine/viewer/livenotes/controller_dyn_notes.h"
#include "engine/viewer/rich_text_editor.h"
#include "engine/viewer/tools/tool_annot.h"
#include "engine/viewer/tools/tool_eraser.h"
#include "engine/viewer/tools/tool_free_text.h"
#include "engine/viewer/tools/tool_ink.h"
#include "engine/viewer/tools/tool_page_content.h"
#include "engine/viewer/tools/tool_rect_mark.h"
#include "engine/viewer/tools/tool_shape.h"
#include "engine/viewer/tools/tool_text_select.h"
#include "engine/viewer/viewer.h"
#include "samples/area_tool_verbs.h"
#include "samples/arguments.h"
#include "samples/custom_view_document.h"
#include "samples/json_text.h"
#include "samples/save_commands.h"
#include "samples/security_options.h"

namespace TQ {
namespace Sample {

namespace {

using Viewer::IViewerEvent;

std::optional<double> ParseReal(const char* text) {
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  if (!*text || *end || !(v == v)) return std::nullopt;
  return v;
}

std::optional<int32_t> ParseInt(const char* text) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (!*text || *end || v < INT32_MIN || v > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(v);
}

// Prints every event that reaches the host, and keeps the text editor that is open, as the host
// control does for its typing and clipboard.
class CPrintingSink final : public Viewer::IViewerEvents {
 public:
  bool OnEvent(IViewerEvent* event) override {
    if (auto* undo = dynamic_cast<Viewer::IViewerEvent_Undo*>(event)) {
      std::printf("{\"event\": %u, \"action\": %u}\n", event->GetType(), undo->GetAction());
      return true;
    }
    if (auto* tool = dynamic_cast<Viewer::IViewerEvent_ToolActivity*>(event)) {
      Viewer::IToolState* state = tool->GetToolState();
      std::printf("{\"event\": %u, \"state\": %u, \"canceled\": %s}\n", event->GetType(),
                  state ? state->GetState() : 0u, tool->IsCanceled() ? "true" : "false");
      // The host's part of a new shape (51) or free text (42): it makes the annotation the tool
      // asks for and hands it over.
      const uint32_t code = state ? state->GetState() : 0;
      if (attachKind && attach && (code == 51 || code == 42)) {
        const uint32_t kind = attachKind;
        attachKind = 0;
        attach(state, kind);
      }
      return true;
    }
    if (auto* activate = dynamic_cast<Viewer::IViewerEvent_TextEditorActivate*>(event)) {
      editor.Assign(activate->GetEditor());
      return true;
    }
    if (auto* edit = dynamic_cast<Viewer::IViewerEvent_TextEditor*>(event)) {
      const char16_t* text = edit->GetText();
      std::printf("{\"event\": %u, \"action\": %u, \"text\": %s}\n", event->GetType(), edit->GetCode(),
                  JsonText(text ? std::u16string_view(text) : std::u16string_view()).c_str());
      return true;
    }
    // Custom controller: link events with what the link item tells.
    if (auto* link = dynamic_cast<Viewer::IViewerEvent_Link*>(event)) {
      auto* item = dynamic_cast<Viewer::ILinkItem*>(link->GetLink().Get());
      const std::string target = !item ? std::string("null")
                                 : item->IsLocal()
                                     ? "{\"page\": " + std::to_string(item->GetPage() + 1) + "}"
                                     : "{\"uri\": " + JsonText(std::u16string_view(item->GetURI())) + "}";
      std::printf("{\"event\": %u, \"activity\": %u, \"link\": %s}\n", event->GetType(), link->GetActivity(),
                  target.c_str());
      return true;
    }
    int32_t page = -1;
    if (auto* p = dynamic_cast<Viewer::IViewerEvent_Page*>(event)) {
      page = p->GetOpenedPage() != -1 ? p->GetOpenedPage() : p->GetClosedPage();
    } else if (auto* a = dynamic_cast<Viewer::IViewerEvent_SetActivePage*>(event)) {
      page = a->GetPage();
    } else if (auto* pdf = dynamic_cast<Viewer::IViewerEvent_PDF_Page*>(event)) {
      page = pdf->GetPage();
    }
    std::printf("{\"event\": %u, \"page\": %d, \"handled\": %s}\n", event->GetType(),
                page < 0 ? -1 : page + 1, event->IsHandled() ? "true" : "false");
    return true;
  }

  // The editor of the in-page text control that is open; null when none is.
  ISmartPtr<Viewer::ITextEditorView> editor;
  // The annotation kind `attach-annot` waits to make at the next state 51 or 42, and the call
  // that makes it.
  uint32_t attachKind = 0;
  std::function<void(Viewer::IToolState*, uint32_t)> attach;
};

// The script's text with \r, \n, \t and \\ escapes, as UTF-16.
WString ScriptText(const std::string& line) {
  std::string bytes;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '\\' || i + 1 == line.size()) {
      bytes.push_back(line[i]);
      continue;
    }
    const char next = line[++i];
    bytes.push_back(next == 'r' ? '\r' : next == 'n' ? '\n' : next == 't' ? '\t' : next);
  }
  return GetRefStringText(CRefString::CreateFromNarrow(bytes.c_str(), 65001).Get());
}

struct ViewOptions {
  uint32_t width = 800, height = 600;
  std::optional<uint32_t> mode, columns, cache, delay, page;
  bool cover = false, horizontal = false;
  std::optional<double> zoom;
  std::optional<uint32_t> fit;
  std::optional<int32_t> rotate;
  const char* script = nullptr;
  const char* out = nullptr;
};

// 0 when the options are well formed.
int ParseOptions(int argc, char** argv, ViewOptions& o) {
  for (int i = 3; i < argc; ++i) {
    const char* option = argv[i];
    if (std::strcmp(option, "--cover") == 0) {
      o.cover = true;
      continue;
    }
    if (std::strcmp(option, "--horizontal") == 0) {
      o.horizontal = true;
      continue;
    }
    if (i + 1 >= argc) return 2;
    const char* value = argv[++i];
    std::optional<uint32_t> number = ParseNumber(value);
    if (std::strcmp(option, "--size") == 0) {
      if (!ParseSize(value, o.width, o.height, Viewer::kMaxRenderSide)) return 2;
    } else if (std::strcmp(option, "--mode") == 0) {
      if (!number || *number < 1 || *number > 4) return 2;
      o.mode = number;
    } else if (std::strcmp(option, "--columns") == 0) {
      if (!number || *number < 1 || *number > 8) return 2;
      o.columns = number;
    } else if (std::strcmp(option, "--zoom") == 0 && !o.fit) {
      o.zoom = ParseReal(value);
      if (!o.zoom || *o.zoom <= 0) return 2;
    } else if (std::strcmp(option, "--fit") == 0 && !o.zoom) {
      if (std::strcmp(value, "page") == 0) {
        o.fit = 1;
      } else if (std::strcmp(value, "width") == 0) {
        o.fit = 2;
      } else if (std::strcmp(value, "height") == 0) {
        o.fit = 3;
      } else {
        return 2;
      }
    } else if (std::strcmp(option, "--rotate") == 0) {
      o.rotate = ParseInt(value);
      if (!o.rotate) return 2;
    } else if (std::strcmp(option, "--page") == 0) {
      if (!number || *number == 0) return 2;
      o.page = number;
    } else if (std::strcmp(option, "--cache") == 0) {
      if (!number) return 2;
      o.cache = number;
    } else if (std::strcmp(option, "--delay") == 0) {
      if (!number) return 2;
      o.delay = number;
    } else if (std::strcmp(option, "--script") == 0) {
      o.script = value;
    } else if (std::strcmp(option, "-o") == 0) {
      o.out = value;
    } else {
      return 2;
    }
  }
  if (o.out) {
    const size_t n = std::strlen(o.out);
    if (n < 4 || std::strcmp(o.out + n - 4, ".ppm") != 0) return 2;
  }
  return 0;
}

void DrawToEnd(Viewer::IViewer* viewer) {
  // Every page that is still rendering costs one more call; the pass ends once all are drawn.
  for (bool more = viewer->Draw(nullptr, true, nullptr); more;) more = viewer->Draw(nullptr, false, nullptr);
}

// Saves the viewed document, whole or as an incremental update of `source`. Once a whole save
// has taken the changes, the source no longer holds the document, and an update of it has
// nothing to append.
void SaveView(PDF::CDoc* doc, const char* source, const std::string& out, bool incremental,
              bool& savedWhole) {
  if (incremental && !savedWhole && SaveUnchangedIncrement(*doc, source, out.c_str())) return;
  if (!incremental) savedWhole = true;
  const WString wide = PDF::Utf8ToWide(AString(out.c_str()));
  const std::u16string path(wide.begin(), wide.end());
  if (incremental)
    doc->SaveIncrementalFile(path.c_str());
  else
    doc->SaveFile(path.c_str());
}

// `note KIND X Y W H`: a live note on the current page over the rectangle (points, y down); false
// for an unknown kind.
bool AddLiveNote(Viewer::CViewer* viewer, const std::string& kind, const tq_rect& r) {
  static const std::pair<const char*, uint32_t> kKinds[] = {{"sticky", Viewer::DynNoteSticky},
                                                            {"highlight", Viewer::DynNoteHighlight},
                                                            {"underline", Viewer::DynNoteUnderline},
                                                            {"strikeout", Viewer::DynNoteStrikeOut},
                                                            {"line", Viewer::DynNoteLine},
                                                            {"square", Viewer::DynNoteRectangle},
                                                            {"circle", Viewer::DynNoteCircle},
                                                            {"polyline", Viewer::DynNotePolyline},
                                                            {"ink", Viewer::DynNoteInk},
                                                            {"stamp", Viewer::DynNoteStamp}};
  const auto* found =
      std::find_if(std::begin(kKinds), std::end(kKinds), [&](const auto& k) { return kind == k.first; });
  if (found == std::end(kKinds)) return false;
  auto* canvas = static_cast<Viewer::CCanvas*>(viewer->GetCanvas());
  Viewer::CControllerDynNotes* notes = canvas->GetLiveNotes(true);
  ISmartPtr<Viewer::IDynNote> note = notes->CreateNote(canvas->GetCurrentPage(), found->second);
  if (auto* square = dynamic_cast<Viewer::IDynSquare*>(note.Get())) square->SetRect(r);
  if (auto* circle = dynamic_cast<Viewer::IDynCircle*>(note.Get())) circle->SetRect(r);
  if (auto* stamp = dynamic_cast<Viewer::IDynStampEx*>(note.Get())) stamp->SetRect(r);
  if (auto* sticky = dynamic_cast<Viewer::IDynStickyNoteEx*>(note.Get())) sticky->SetPosition({r.x, r.y});
  if (auto* line = dynamic_cast<Viewer::IDynLine*>(note.Get())) {
    line->SetStart({r.x, r.y});
    line->SetEnd({r.x + r.width, r.y + r.height});
  }
  if (auto* poly = dynamic_cast<Viewer::IDynPolyline*>(note.Get())) {
    for (const tq_point& p :
         {tq_point(r.x, r.y), tq_point(r.x + r.width, r.y), tq_point(r.x + r.width, r.y + r.height)})
      poly->InsertPoint(poly->GetCount(), p);
  }
  if (auto* markup = dynamic_cast<Viewer::IDynTextMarkup*>(note.Get())) {
    markup->SetColor(ColorRecord{ColorTagRGB8, {255, 255, 0}, 0});
    markup->SetRegion(RectToQuadList(r, nullptr).Get());
  }
  // The page may be on screen already: the overlay takes the note at its next drawing.
  notes->Reset(0);
  return true;
}

// The annotation kinds `attach-annot` makes.
uint32_t AttachKind(const std::string& name) {
  static const std::pair<const char*, uint32_t> kKinds[] = {
      {"ink", PDF::AnnotKindInk},          {"line", PDF::AnnotKindLine},
      {"square", PDF::AnnotKindSquare},    {"circle", PDF::AnnotKindCircle},
      {"polygon", PDF::AnnotKindPolygon},  {"polyline", PDF::AnnotKindPolyLine},
      {"freetext", PDF::AnnotKindFreeText}};
  for (const auto& k : kKinds)
    if (name == k.first) return k.second;
  return 0;
}

ISmartPtr<PDF::IAnnotsEx> PageAnnots(PDF::CDoc* doc, int32_t page) {
  if (page < 0 || static_cast<uint32_t>(page) >= doc->GetPages()->GetCount()) return nullptr;
  ISmartPtr<PDF::IPageEx> pdfPage = doc->GetPages()->GetPage(static_cast<uint32_t>(page));
  return pdfPage ? ISmartPtr<PDF::IAnnotsEx>::Adopt(pdfPage->GetAnnots()) : nullptr;
}

// Hands an annotation of the tool's page to the active tool: the annotation tool selects it, the
// ink tool draws into it, the eraser lists it, the shape and free-text tools take it as the
// annotation they draw. False for a tool that takes none.
bool HandToTool(Viewer::ITool* tool, PDF::IAnnot* annotation) {
  if (auto* annot = dynamic_cast<Viewer::IToolAnnot*>(tool)) {
    annot->SelectAnnotation(annotation);
  } else if (auto* ink = dynamic_cast<Viewer::IToolInk*>(tool)) {
    ink->SetInkAnnot(annotation);
  } else if (auto* eraser = dynamic_cast<Viewer::IToolEraser*>(tool)) {
    eraser->AddInkAnnotation(annotation);
  } else if (auto* shape = dynamic_cast<Viewer::IToolShape*>(tool)) {
    shape->SetAnnot(annotation);
  } else if (auto* freeText = dynamic_cast<Viewer::IToolFreeText*>(tool)) {
    freeText->SetAnnot(annotation);
  } else {
    return false;
  }
  return true;
}

// `select-annot N`: annotation N (from 1) of the current page goes to the active tool, whose page
// becomes the current page.
bool SelectAnnot(Viewer::CViewer* viewer, PDF::CDoc* doc, int32_t number) {
  const int32_t page = viewer->GetCanvas()->GetCurrentPage();
  ISmartPtr<PDF::IAnnotsEx> annots = PageAnnots(doc, page);
  auto* state = dynamic_cast<Viewer::IToolState*>(viewer->GetTool());
  if (!annots || !state || number < 1 || static_cast<uint32_t>(number) > annots->GetCount()) return false;
  ISmartPtr<PDF::IAnnot> annotation = annots->GetAnnot(static_cast<uint32_t>(number - 1));
  state->SetPage(page);
  return HandToTool(viewer->GetTool(), annotation.Get());
}

// A new annotation of the kind at the end of the page's list, handed to the tool.
void MakeAnnotForTool(Viewer::ITool* tool, PDF::CDoc* doc, int32_t page, uint32_t kind) {
  ISmartPtr<PDF::IAnnotsEx> annots = PageAnnots(doc, page);
  if (!annots) return;
  ISmartPtr<PDF::IAnnot> annotation = annots->CreateAnnot(kind, nullptr);
  if (annotation) HandToTool(tool, annotation.Get());
}

// `pen [press|move|release] X Y PRESSURE`: a pen pointer word carrying the pressure (0 to 1) in
// thousandths; a move when no action is named.
bool PenInput(Viewer::CViewer* viewer, std::istringstream& words) {
  std::string first;
  if (!(words >> first)) return false;
  uint32_t action = Viewer::PointerMove;
  std::string xText = first;
  if (first == "press" || first == "move" || first == "release") {
    action = first == "press"  ? Viewer::PointerPress
             : first == "move" ? Viewer::PointerMove
                               : Viewer::PointerRelease;
    if (!(words >> xText)) return false;
  }
  std::string yText, pressureText;
  if (!(words >> yText >> pressureText)) return false;
  const std::optional<int32_t> x = ParseInt(xText.c_str()), y = ParseInt(yText.c_str());
  const std::optional<double> pressure = ParseReal(pressureText.c_str());
  if (!x || !y || !pressure || *pressure < 0 || *pressure > 65.535) return false;
  const uint32_t thousandths = static_cast<uint32_t>(*pressure * 1000 + 0.5);
  viewer->OnPointer(*x, *y, action | Viewer::PointerDevicePen | (thousandths & 0xFFFF));
  return true;
}

// `open-popup N`: shows the popup of annotation N (from 0) of the current page, or of the
// annotation that popup N belongs to. The host edits popups: the edit mode becomes 3 when it
// was 0 and the annotation's kind becomes selectable. False when there is no such annotation.
bool OpenAnnotPopup(Viewer::CViewer* viewer, PDF::CDoc* doc, double index) {
  Viewer::IViewerCanvasEx* canvas = viewer->GetCanvas();
  const int32_t page = canvas->GetCurrentPage();
  if (page < 0 || !(index >= 0) || static_cast<uint32_t>(page) >= doc->GetPages()->GetCount()) return false;
  ISmartPtr<PDF::IPageEx> pdfPage = doc->GetPages()->GetPage(static_cast<uint32_t>(page));
  ISmartPtr<PDF::IAnnotsEx> annots =
      pdfPage ? ISmartPtr<PDF::IAnnotsEx>::Adopt(pdfPage->GetAnnots()) : nullptr;
  if (!annots || index >= annots->GetCount()) return false;
  ISmartPtr<PDF::IAnnot> annot = annots->GetAnnot(static_cast<uint32_t>(index));
  if (!annot) return false;
  ISmartPtr<PDF::IAnnot> owner = annot;
  if (auto* popup = dynamic_cast<PDF::IPopup*>(annot.Get())) owner = popup->GetParent();
  if (!owner) return false;
  Viewer::IViewerConfigPDF* pdf = viewer->GetConfig()->GetPDFConfig();
  if (pdf->GetEditMode() == 0) pdf->SetEditMode(3);
  pdf->SetSelectableAnnots(pdf->GetSelectableAnnots() | owner->GetSubtype());
  return viewer->OpenPopup(static_cast<uint32_t>(page), annot.Get(), true);
}

// 0 done, 2 for a line that is no verb.
int RunScript(const char* path, Viewer::CViewer* viewer, OS::CVirtualClock& clock, CPrintingSink& sink,
              PDF::CDoc* doc, const char* source) {
  bool savedWhole = false;
  std::ifstream file(path);
  if (!file) {
    std::fprintf(stderr, "orvane: cannot read %s\n", path);
    return 2;
  }
  Viewer::IViewerCanvasEx* canvas = viewer->GetCanvas();
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream words(line);
    std::string verb;
    if (!(words >> verb) || verb[0] == '#') continue;
    double a = 0, b = 0, c = 0;
    const auto pointer = [&](uint32_t action) {
      if (!(words >> a >> b)) return false;
      viewer->OnPointer(static_cast<int32_t>(a), static_cast<int32_t>(b), action);
      return true;
    };
    bool ok = true;
    // Custom controller: the built-in document has no annotations to hand over nor a file to save.
    if (!doc &&
        (verb == "select-annot" || verb == "attach-annot" || verb == "open-popup" || verb == "save")) {
      ok = false;
    } else if (verb == "press") {
      ok = pointer(Viewer::PointerPress);
    } else if (verb == "move") {
      ok = pointer(Viewer::PointerMove);
    } else if (verb == "release") {
      ok = pointer(Viewer::PointerRelease);
    } else if (verb == "tool") {
      ok = static_cast<bool>(words >> a) && a >= 0 && a <= UINT32_MAX;
      if (ok) viewer->SetToolMode(static_cast<uint32_t>(a));
      // The host gives the annotation tool's frame its grips: corners, sides and the move area.
      if (auto* annot = dynamic_cast<Viewer::IToolAnnot*>(viewer->GetTool()))
        annot->GetTracker()->SetFlags(3);
    } else if (verb == "pen") {
      ok = PenInput(viewer, words);
    } else if (verb == "select-annot") {
      std::string number;
      ok = static_cast<bool>(words >> number);
      const std::optional<int32_t> n = ok ? ParseInt(number.c_str()) : std::nullopt;
      ok = n && SelectAnnot(viewer, doc, *n);
    } else if (verb == "attach-annot") {
      std::string name;
      ok = static_cast<bool>(words >> name);
      const uint32_t kind = ok ? AttachKind(name) : 0;
      ok = kind != 0;
      if (ok && kind == PDF::AnnotKindInk &&
          (dynamic_cast<Viewer::IToolInk*>(viewer->GetTool()) ||
           dynamic_cast<Viewer::IToolEraser*>(viewer->GetTool()))) {
        // The ink tools take their annotation before the gesture.
        const int32_t page = canvas->GetCurrentPage();
        if (auto* state = dynamic_cast<Viewer::IToolState*>(viewer->GetTool())) state->SetPage(page);
        MakeAnnotForTool(viewer->GetTool(), doc, page, kind);
      } else if (ok) {
        sink.attachKind = kind;
        sink.attach = [viewer, doc](Viewer::IToolState* state, uint32_t what) {
          MakeAnnotForTool(viewer->GetTool(), doc, state->GetPage(), what);
        };
      }
    } else if (verb == "touch") {
      std::string action;
      ok = static_cast<bool>(words >> action);
      uint32_t kind = 0;
      if (action == "press")
        kind = Viewer::PointerPress;
      else if (action == "move")
        kind = Viewer::PointerMove;
      else if (action == "release")
        kind = Viewer::PointerRelease;
      ok = ok && kind != 0 && pointer(kind | Viewer::PointerDeviceTouch);
    } else if (verb == "copy") {
      // The canvas's current text selection.
      ISmartPtr<IStr> text;
      if (auto* selection = dynamic_cast<Viewer::IToolTextSelectEx*>(canvas->GetCurrentObject()))
        text = selection->GetSelectedText();
      std::printf("{\"text\": %s}\n", JsonText(text ? text->GetView() : std::u16string_view()).c_str());
    } else if (verb == "wheel") {
      ok = static_cast<bool>(words >> c >> a >> b);
      if (ok)
        viewer->OnPointer(static_cast<int32_t>(a), static_cast<int32_t>(b),
                          Viewer::PointerWheel | (static_cast<uint32_t>(static_cast<int32_t>(c)) & 0xFFFF));
    } else if (verb == "key") {
      ok = static_cast<bool>(words >> a);
      if (ok) viewer->OnKey(static_cast<uint32_t>(a), Viewer::KeyDown);
    } else if (verb == "keydown") {
      // keydown CODE [shift] [ctrl]
      ok = static_cast<bool>(words >> a);
      uint32_t flags = Viewer::KeyDown;
      for (std::string modifier; ok && words >> modifier;) {
        if (modifier == "shift")
          flags |= Viewer::KeyShift;
        else if (modifier == "ctrl")
          flags |= Viewer::KeyControl;
        else
          ok = false;
      }
      if (ok) viewer->OnKey(static_cast<uint32_t>(a), flags);
    } else if (verb == "type") {
      // type TEXT: the rest of the line, typed into the open editor.
      std::string rest;
      std::getline(words, rest);
      if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
      if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"')
        rest = rest.substr(1, rest.size() - 2);
      if (sink.editor) sink.editor->InsertText(ScriptText(rest).c_str());
    } else if (verb == "zoom") {
      ok = static_cast<bool>(words >> c >> a >> b);
      if (ok) canvas->ZoomAt(c, static_cast<int32_t>(a), static_cast<int32_t>(b));
    } else if (verb == "scroll") {
      ok = static_cast<bool>(words >> a >> b);
      if (ok) {
        const double x = std::max(0.0, canvas->GetScrollX() + a), y = std::max(0.0, canvas->GetScrollY() + b);
        canvas->SetScrollPos(static_cast<uint32_t>(std::min(x, 4.0e9)),
                             static_cast<uint32_t>(std::min(y, 4.0e9)));
      }
    } else if (verb == "rotate") {
      ok = static_cast<bool>(words >> a);
      if (ok) canvas->SetRotation(static_cast<int32_t>(a));
    } else if (verb == "goto") {
      ok = static_cast<bool>(words >> a) && a >= 1;
      if (ok) canvas->ScrollToPagePoint(static_cast<int32_t>(a) - 1, tq_point(0, 0));
    } else if (verb == "back" || verb == "forward") {
      canvas->HistoryStep(verb == "back", true);
    } else if (verb == "advance") {
      ok = static_cast<bool>(words >> a) && a >= 0;
      if (ok) clock.Advance(static_cast<uint32_t>(a));
    } else if (verb == "draw") {
      DrawToEnd(viewer);
    } else if (verb == "tab") {
      std::string shift;
      words >> shift;
      ok = shift.empty() || shift == "shift";
      if (ok) viewer->OnKey(9, Viewer::KeyDown | (shift.empty() ? 0u : Viewer::KeyShift));
    } else if (verb == "undo") {
      canvas->GetUndoStack()->Undo();
    } else if (verb == "redo") {
      canvas->GetUndoStack()->Redo();
    } else if (verb == "limit") {
      ok = static_cast<bool>(words >> a) && a >= 0 && a <= UINT32_MAX;
      if (ok) canvas->GetUndoStack()->SetLimit(static_cast<uint32_t>(a));
    } else if (verb == "note") {
      std::string kind;
      double w = 0, h = 0;
      ok = static_cast<bool>(words >> kind >> a >> b >> w >> h) && AddLiveNote(viewer, kind, {a, b, w, h});
    } else if (verb == "open-popup") {
      ok = static_cast<bool>(words >> a) && OpenAnnotPopup(viewer, doc, a);
    } else if (verb == "snapshot") {
      // Area tools: the snapshot, the lens and the cropper.
      ok = RunSnapshotVerb(viewer, words);
    } else if (verb == "lens") {
      ok = RunLensVerb(viewer, words);
    } else if (verb == "crop") {
      ok = RunCropVerb(viewer, words);
    } else if (verb == "mark") {
      // Rectangle marks: `mark X Y W H` drags a mark out over that view rectangle with the
      // rectangle-mark tool (chosen when another tool is active) and prints every mark of its
      // page in points, y down.
      double w = 0, h = 0;
      ok = static_cast<bool>(words >> a >> b >> w >> h) && std::fabs(a) < 1e9 && std::fabs(b) < 1e9 &&
           std::fabs(a + w) < 1e9 && std::fabs(b + h) < 1e9;
      if (ok && !dynamic_cast<Viewer::CToolRectMark*>(viewer->GetTool()))
        viewer->SetToolMode(Viewer::tool_mode_rect_mark);
      auto* marks = ok ? dynamic_cast<Viewer::CToolRectMark*>(viewer->GetTool()) : nullptr;
      ok = marks != nullptr;
      if (ok) {
        marks->SetAllowCreate(true);
        const auto x0 = static_cast<int32_t>(a), y0 = static_cast<int32_t>(b);
        const auto x1 = static_cast<int32_t>(a + w), y1 = static_cast<int32_t>(b + h);
        viewer->OnPointer(x0, y0, Viewer::PointerPress);
        viewer->OnPointer(x1, y1, Viewer::PointerMove);
        viewer->OnPointer(x1, y1, Viewer::PointerRelease);
        std::string out = "{\"marks\": [";
        for (uint32_t i = 0; i < marks->GetCount(); ++i) {
          const tq_rect r = marks->GetRect(i);
          out += std::string(i ? ", [" : "[") + JsonNumber(r.x) + ", " + JsonNumber(r.y) + ", " +
                 JsonNumber(r.x + r.width) + ", " + JsonNumber(r.y + r.height) + "]";
        }
        out += "], \"page\": " + std::to_string(marks->GetPage()) +
               ", \"selected\": " + std::to_string(marks->GetSelected()) + "}";
        std::printf("%s\n", out.c_str());
      }
    } else if (verb == "save") {
      std::string out, flag;
      ok = static_cast<bool>(words >> out);
      words >> flag;
      ok = ok && (flag.empty() || flag == "--incremental");
      if (ok) SaveView(doc, source, out, !flag.empty(), savedWhole);
      // Page-content editing (tool 11): the editing mode and the undo recording of content edits.
    } else if (verb == "content-mode" || verb == "content-undo") {
      auto* content = dynamic_cast<Viewer::IToolPageContent*>(viewer->GetTool());
      std::string value;
      ok = content && static_cast<bool>(words >> value);
      if (ok && verb == "content-mode") {
        const std::optional<int32_t> mode = ParseInt(value.c_str());
        ok = mode && *mode >= 0;
        if (ok) content->SetMode(static_cast<uint32_t>(*mode));
      } else if (ok) {
        ok = value == "on" || value == "off";
        if (ok) content->SetUndoEnabled(value == "on");
      }
      // The host gives the frame its grips: corners, sides, the move area and the rotation grip.
      if (ok) content->GetTracker()->SetFlags(7);
    } else {
      ok = false;
    }
    if (!ok) {
      std::fprintf(stderr, "orvane: bad script line: %s\n", line.c_str());
      return 2;
    }
  }
  return 0;
}

// The view as P6: the own target's pixels are premultiplied B, G, R, A over an opaque background.
bool WriteView(const char* path, Viewer::ICacheData* pixels) {
  uint32_t width = 0, height = 0;
  const uint8_t* bgra = pixels ? pixels->LockPixels(width, height) : nullptr;
  if (!bgra) return false;
  std::FILE* file = std::fopen(path, "wb");
  bool ok = file != nullptr;
  if (ok) {
    std::fprintf(file, "P6\n%u %u\n255\n", width, height);
    std::vector<uint8_t> row(size_t{width} * 3);
    for (uint32_t y = 0; y < height && ok; ++y) {
      const uint8_t* src = bgra + size_t{y} * width * 4;
      for (uint32_t x = 0; x < width; ++x) {
        row[x * 3] = src[x * 4 + 2];
        row[x * 3 + 1] = src[x * 4 + 1];
        row[x * 3 + 2] = src[x * 4];
      }
      ok = std::fwrite(row.data(), 1, row.size(), file) == row.size();
    }
    ok = std::fclose(file) == 0 && ok;
  }
  pixels->UnlockPixels();
  return ok;
}

}  // namespace

int RunView(int argc, char** argv) {
  if (argc < 3) return 2;
  // Custom controller: `--custom N` in place of the file shows the built-in document of N pages,
  // which has no PDF document behind it.
  const bool custom = std::strcmp(argv[2], "--custom") == 0;
  // 0 stands for no page count given.
  const uint32_t customPages = custom && argc > 3 ? ParseNumber(argv[3]).value_or(0) : 0;
  if (custom && (customPages == 0 || customPages > kMaxCustomPages)) return 2;
  ViewOptions options;
  if (ParseOptions(custom ? argc - 1 : argc, custom ? argv + 1 : argv, options) != 0) return 2;
  ISmartPtr<PDF::CDoc> doc = custom ? nullptr : OpenProtectedFile(argv[2]);
  ISmartPtr<Viewer::IViewableDocument> viewable =
      custom ? CreateCustomViewDocument(customPages)
             : ISmartPtr<Viewer::IViewableDocument>::Adopt(doc->CreateViewable());
  // The timers of the viewer tick on this thread's dispatcher, moved on by the script's clock.
  ISmartPtr<OS::CDispatcher> dispatcher = OS::CDispatcher::GetForCurrentThread();
  if (!dispatcher) dispatcher = OS::CDispatcher::Create();
  OS::CVirtualClock clock;

  ISmartPtr<Viewer::IViewer> made = CApp::Instance()->GetFactory()->CreateViewer();
  auto* viewer = static_cast<Viewer::CViewer*>(made.Get());
  CPrintingSink sink;
  viewer->SetHostSink(&sink, 1);
  Viewer::IViewerConfig* settings = viewer->GetConfig();
  // The host fills forms: widgets get their in-page controls.
  settings->GetPDFConfig()->SetWidgetSwitch(true);
  if (options.mode) settings->SetViewMode(*options.mode);
  if (options.cache) settings->SetCacheSize(*options.cache);
  if (options.delay) settings->SetCacheDelay(*options.delay);
  viewer->SetViewSize(options.width, options.height);
  int status = 0;
  try {
    if (options.page && *options.page > viewable->GetPageCount()) {
      std::fprintf(stderr, "orvane: the file has no page %u (it has %u)\n", *options.page,
                   viewable->GetPageCount());
      ThrowEngineError(ErrorOutOfRange);
    }
    viewer->AttachDocument(viewable.Get());
    Viewer::IViewerCanvasEx* canvas = viewer->GetCanvas();
    if (options.columns) canvas->SetColumns(*options.columns);
    if (options.cover) canvas->SetCoverPage(true);
    if (options.horizontal) canvas->SetVertical(false);
    if (options.rotate) canvas->SetRotation(*options.rotate);
    if (options.zoom) canvas->SetZoom(*options.zoom);
    if (options.fit) canvas->SetFitMode(*options.fit);
    if (options.page) viewer->ShowPage(static_cast<int32_t>(*options.page - 1), false);
    if (options.script) status = RunScript(options.script, viewer, clock, sink, doc.Get(), argv[2]);
    if (status == 0) {
      DrawToEnd(viewer);
      const tq_point origin = canvas->GetViewOrigin();
      for (int32_t page : canvas->GetVisiblePages()) {
        tq_rect r;
        canvas->GetPageRect(page, r);
        std::printf("{\"page\": %d, \"rect\": [%.0f, %.0f, %.0f, %.0f]}\n", page + 1, r.x + origin.x,
                    r.y + origin.y, r.width, r.height);
      }
      if (options.out && !WriteView(options.out, viewer->GetOwnTargetCache())) {
        std::fprintf(stderr, "orvane: cannot write %s\n", options.out);
        status = 1;
      }
    }
  } catch (...) {
    sink.editor = nullptr;
    viewer->AttachDocument(nullptr);
    viewer->SetHostSink(nullptr, 1);
    throw;
  }
  sink.editor = nullptr;
  viewer->AttachDocument(nullptr);
  viewer->SetHostSink(nullptr, 1);
  return status;
}

}  // namespace Sample
}  // namespace TQ
