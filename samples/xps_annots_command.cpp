/*
 * Lists the annotations of an XPS package as JSON lines, going page by page through the package's
 * annotation store. Each line starts with the members common to all kinds; the interface the
 * annotation offers then decides which further members follow. The helpers turn a missing text,
 * date or popup rectangle into null, so a key that belongs to a kind is always printed.
 */
#include "samples/xps_annots_command.h"

#include <cstdio>
#include <string>

#include "engine/documents/packages/opc_package.h"
#include "engine/foundation/records/w3cdtf.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/graphics/regions/region.h"
#include "engine/media/ink/ink_image.h"
#include "engine/xps/annots.h"
#include "engine/xps/package.h"
#include "samples/json_text.h"

namespace TQ {
namespace Sample {

namespace {

std::string Json(IStr* text) {
  if (!text) return "null";
  const AString narrow = OPC::OpcNarrow(text->GetText());
  return JsonString(std::string_view(narrow.data(), narrow.size()));
}

// Keeps six significant digits, so 0.3333333 prints as 0.333333 and 100 as 100.
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

// Takes the getter as a member pointer so that one function serves both times. A getter that
// returns false means the time is not set, which gives null.
std::string Date(XPS::IAnnot* annot, bool (XPS::IAnnot::*get)(DateRecord&)) {
  DateRecord date{};
  if (!(annot->*get)(date)) return "null";
  const AString text = XPS::FormatW3CDTF(date, nullptr);
  return JsonString(std::string_view(text.data(), text.size()));
}

// Returns a tail for a line already begun, hence the leading comma; the closing brace is the
// caller's. Only the rectangle can be null, the open state is printed either way.
std::string Popup(XPS::INotePopup* popup) {
  tq_rect rect{};
  std::string out = ", \"open\": " + std::string(popup->IsOpen() ? "true" : "false") + ", \"popup\": ";
  if (!popup->GetPopupRect(rect)) return out + "null";
  return out + "[" + Number(rect.x) + ", " + Number(rect.y) + ", " + Number(rect.width) + ", " +
         Number(rect.height) + "]";
}

}  // namespace

// xps annots FILE: every annotation of the store with its page (from 1 over the sequence), times,
// the colour and text range of a highlight, the text of a note and the strokes of an ink note.
int RunXpsAnnots(int argc, char** argv) {
  if (argc != 4) return 2;
  auto package = MakeRef<XPS::CPackage>();
  package->OpenFile(OPC::OpcWide(argv[3]).c_str());
  XPS::CAnnots* annots = package->GetAnnots();
  const uint32_t pages = package->GetPageCount();
  // Counts on across pages and starts at 0, while the printed page number starts at 1.
  uint32_t index = 0;
  for (uint32_t page = 0; page < pages; ++page) {
    // Null asks for the first annotation of the page and the current one asks for its successor.
    // The loop ends with a null result, so a page without annotations prints nothing.
    for (ISmartPtr<XPS::IAnnot> a = annots->FindNext(page, nullptr); a; a = annots->FindNext(page, a.Get())) {
      std::string line =
          "{\"index\": " + std::to_string(index++) + ", \"page\": " + std::to_string(page + 1) +
          ", \"kind\": " + std::to_string(a->GetKind()) + ", \"id\": " + Json(a->GetId().Get()) +
          ", \"created\": " + Date(a.Get(), &XPS::IAnnot::GetCreationTime) +
          ", \"modified\": " + Date(a.Get(), &XPS::IAnnot::GetLastModificationTime);
      // The interfaces are tried in turn and the first match wins. An annotation that offers none
      // of the three keeps just the common members, and the brace is closed below for all of them.
      if (auto* markup = dynamic_cast<XPS::ITextMarkup*>(a.Get())) {
        const ColorRecord color = markup->GetColor();
        line += ", \"type\": \"highlight\", \"color\": [" + Number(color.GetFloat(0)) + ", " +
                Number(color.GetFloat(1)) + ", " + Number(color.GetFloat(2)) + ", " +
                Number(color.GetFloat(3)) +
                "], \"boxes\": " + std::to_string(markup->GetTextRange()->GetCount());
      } else if (auto* note = dynamic_cast<XPS::IStickyNote*>(a.Get())) {
        line += ", \"type\": \"text note\", \"text\": " + Json(note->GetText().Get()) + Popup(note);
      } else if (auto* ink = dynamic_cast<XPS::IInkNote*>(a.Get())) {
        line += ", \"type\": \"ink note\", \"strokes\": " + std::to_string(ink->GetInk()->GetStrokeCount()) +
                Popup(ink);
      }
      std::printf("%s}\n", line.c_str());
    }
  }
  std::fflush(stdout);
  return 0;
}

}  // namespace Sample
}  // namespace TQ
