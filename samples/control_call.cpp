/*
 * Runs a script of member calls against a viewer control and prints a JSON line per call, with its
 * result or the HRESULT of its failure. RunControlCalls splits a line into a name and Words, finds
 * the name in the Members table and runs its Handler. Most handlers come from Bind, which reads
 * the words with the Parse overloads, fetches the object through a getter such as Canvas or
 * Config, and writes the result with the Json overloads. An empty Answer marks a badly written
 * line and ends the run, while a call that throws a CRuntimeException is reported and the script
 * goes on.
 */
#include "samples/control_call.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "engine/foundation/text/ref_string.h"
#include "engine/winrt/viewer/undo_stack.h"
#include "engine/winrt/viewer/viewer_canvas.h"
#include "engine/winrt/viewer/viewer_config.h"
#include "engine/winrt/viewer/viewer_thumbs.h"
#include "engine/winrt/viewer_control/pdf_orvane_control.h"
#include "engine/winrt/xaml/xaml_type_tables.h"
#include "platform/rt/box.h"
#include "samples/json_text.h"
#include "tests/winrt/support/ui_host.h"
#include "tq/uwp/graphics/region.h"
#include "tq/uwp/pdf/i_annot.h"

namespace TQ {
namespace Sample {

namespace {

using Platform::CRuntimePtr;
namespace G = UWP::Graphics;
namespace V = UWP::Viewer;

// Neither member is owned, so the host and the control must outlive the run.
struct CallContext {
  UWP::Testing::CUiHost& host;
  UWP::PDFOrvaneControl* control;
};

// The words of a line after the member's name.
struct Words {
  std::vector<std::string> items;
  size_t at = 0;
  // Null once the words run out, which makes a Parse overload fail on a missing argument. The
  // pointer leads into items and is good only until items grows, so WithDefaults adds its words
  // before the first Next.
  const std::string* Next() { return at < items.size() ? &items[at++] : nullptr; }
  bool AtEnd() const { return at == items.size(); }
};

// --- arguments ---

bool Parse(Words& w, double& out) {
  const std::string* word = w.Next();
  // An empty word needs its own test: strtod would convert nothing, leave end at the terminator
  // and pass it as 0.
  if (!word || word->empty()) return false;
  char* end = nullptr;
  errno = 0;
  out = std::strtod(word->c_str(), &end);
  // The whole word has to be used up: "1.5e2" is 150, but "12pt" stops at the p and fails.
  return *end == 0;
}

bool Parse(Words& w, int32_t& out) {
  const std::string* word = w.Next();
  if (!word || word->empty()) return false;
  char* end = nullptr;
  errno = 0;
  // Decimal only, so "0x10" stops at the x and fails. long long is wider than the target, so
  // 2147483648 is seen whole and refused below instead of being cut to fit.
  const long long value = std::strtoll(word->c_str(), &end, 10);
  if (*end || errno || value < INT32_MIN || value > INT32_MAX) return false;
  out = static_cast<int32_t>(value);
  return true;
}

bool Parse(Words& w, uint32_t& out) {
  const std::string* word = w.Next();
  // strtoull takes a minus sign and negates in the unsigned type: "-18446744073709551615" would
  // come out as 1 and pass the range test below, so the sign is refused here.
  if (!word || word->empty() || (*word)[0] == '-') return false;
  char* end = nullptr;
  errno = 0;
  // Base 0 goes by the prefix: "31" and "0x1F" are both 31, while "010" is octal and gives 8.
  const unsigned long long value = std::strtoull(word->c_str(), &end, 0);
  if (*end || errno || value > UINT32_MAX) return false;
  out = static_cast<uint32_t>(value);
  return true;
}

bool Parse(Words& w, bool& out) {
  const std::string* word = w.Next();
  if (!word) return false;
  // Only these four lower-case spellings count; another word makes the line a bad call, not false.
  if (*word == "true" || *word == "1") return (out = true), true;
  if (*word == "false" || *word == "0") return (out = false), true;
  return false;
}

bool Parse(Words& w, Platform::Color& out) {
  const std::string* word = w.Next();
  if (!word || (word->size() != 7 && word->size() != 9) || (*word)[0] != '#') return false;
  char* end = nullptr;
  const unsigned long value = std::strtoul(word->c_str() + 1, &end, 16);
  if (*end) return false;
  const bool alpha = word->size() == 9;
  // The casts keep the low byte of each shift, so no masks are needed. "#FF8000" has no alpha
  // digits and gives A 255, R 255, G 128, B 0; "#80FF0000" gives A 128, R 255, G 0, B 0.
  out = Platform::Color{static_cast<uint8_t>(alpha ? value >> 24 : 255), static_cast<uint8_t>(value >> 16),
                        static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  return true;
}

// Takes two words, x before y; && fixes that order and stops at the first bad one.
bool Parse(Words& w, G::tq_point& out) { return Parse(w, out.x) && Parse(w, out.y); }

bool Parse(Words& w, G::tq_rect& out) {
  return Parse(w, out.x) && Parse(w, out.y) && Parse(w, out.width) && Parse(w, out.height);
}

// One word as UTF-8; null stands for no text.
bool Parse(Words& w, Platform::HString& out) {
  const std::string* word = w.Next();
  if (!word) return false;
  // An empty string is what the result side prints as null, so the word means the same in both
  // directions.
  if (*word == "null") return (out = Platform::HString()), true;
  const WString text = GetRefStringText(CRefString::CreateFromNarrow(word->c_str(), 65001).Get());
  out = Platform::HString(std::u16string_view(text.data(), text.size()));
  return true;
}

// An object argument: null, or a text boxed as the application would pass one.
bool Parse(Words& w, CRuntimePtr<Platform::IRuntimeObject>& out) {
  Platform::HString text;
  if (!Parse(w, text)) return false;
  // The word null has come back from the string parser as empty text, and here becomes a null
  // pointer, not a boxed empty string.
  out = text.IsEmpty() ? nullptr : Platform::Box(text);
  return true;
}

// The type in which Bind stores an argument between parsing and the call. Decay drops const and
// references, so a parameter of type const HString& is held as an HString that Parse can fill.
template <class T>
struct ArgOf {
  using type = std::decay_t<T>;
};
// A raw pointer would own nothing; the CRuntimePtr in Bind's tuple keeps the boxed value alive
// until the call is over.
template <>
struct ArgOf<Platform::IRuntimeObject*> {
  using type = CRuntimePtr<Platform::IRuntimeObject>;
};

// Hands a stored argument over as a temporary. A method with a non-const reference parameter can't
// be bound this way, as a temporary doesn't bind to it.
template <class T>
T Pass(T& value) {
  return value;
}
// As a plain function with an exact match, this is chosen over the template. Ownership stays with
// the tuple.
inline Platform::IRuntimeObject* Pass(CRuntimePtr<Platform::IRuntimeObject>& value) { return value.Get(); }

// --- results ---

std::string Json(double value) {
  // JSON has no number for NaN or infinity.
  if (!std::isfinite(value)) return "null";
  // The shortest text that reads back the same.
  std::string best;
  // Fewer digits don't always make a shorter text, so each precision is tried. 100 at one digit
  // prints as 1e+02, which reads back the same, but three digits give 100, which is shorter and
  // replaces it. Seventeen significant digits are enough for any double, so best is never empty
  // after the loop.
  for (int digits = 1; digits <= 17; ++digits) {
    char text[40];
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    if (std::strtod(text, nullptr) == value && (best.empty() || std::strlen(text) < best.size())) best = text;
  }
  return best;
}
std::string Json(int32_t value) { return std::to_string(value); }
std::string Json(uint32_t value) { return std::to_string(value); }
std::string Json(bool value) { return value ? "true" : "false"; }
// Writes alpha first, the nine-character form that the colour parser reads, so a printed colour
// can go back into a script without its quotes.
std::string Json(const Platform::Color& c) {
  char text[16];
  std::snprintf(text, sizeof text, "\"#%02X%02X%02X%02X\"", c.A, c.R, c.G, c.B);
  return text;
}
std::string Json(const G::tq_point& p) { return "{\"x\":" + Json(p.x) + ",\"y\":" + Json(p.y) + "}"; }
std::string Json(const G::tq_rect& r) {
  return "{\"x\":" + Json(r.x) + ",\"y\":" + Json(r.y) + ",\"width\":" + Json(r.width) +
         ",\"height\":" + Json(r.height) + "}";
}
std::string Json(const G::tq_matrix& m) {
  return "[" + Json(m.a) + "," + Json(m.b) + "," + Json(m.c) + "," + Json(m.d) + "," + Json(m.e) + "," +
         Json(m.f) + "]";
}
std::string Json(const Platform::HString& text) { return text.IsEmpty() ? "null" : JsonText(text.View()); }
// Objects answer with their runtime class name.
template <class T>
std::string Json(const CRuntimePtr<T>& object) {
  if (!object) return "null";
  const char16_t* name = nullptr;
  // The class is null when the object has no IRuntimeObject or sets no name, which differs from
  // the bare null printed for a null object.
  if (auto* runtime = dynamic_cast<Platform::IRuntimeObject*>(object.Get()))
    runtime->GetRuntimeClassName(&name);
  return "{\"class\":" + (name ? JsonText(name) : std::string("null")) + "}";
}

// --- members ---

using Answer = std::optional<std::string>;
using Handler = std::function<Answer(CallContext&, Words&)>;

// Bind deduces Obj from both the getter and the method pointer, and the two must agree. A method
// that the class only inherits has its base's pointer type, so it does not compile there.
template <class Obj>
using Getter = CRuntimePtr<Obj> (*)(CallContext&);

// A handler that parses the member's arguments by their types, calls it on the object the getter
// makes for the line and answers with its result.
template <class Obj, class R, class... A>
Handler Bind(Getter<Obj> get, R (Obj::*method)(A...)) {
  // Captures by value, since the handler stays in the Members table long after Bind has returned.
  return [get, method](CallContext& context, Words& words) -> Answer {
    std::tuple<typename ArgOf<A>::type...> args;
    // The fold runs left to right and stops at the first failure, so words meet parameters in
    // declaration order. The parameter's type picks the overload: a uint32_t accepts "0x10", an
    // int32_t does not.
    const bool parsed = std::apply([&](auto&... v) { return (Parse(words, v) && ...); }, args);
    // Tested before the getter runs, so a bad line doesn't touch the control. For a method without
    // parameters the fold is true, and AtEnd alone refuses extra words.
    if (!parsed || !words.AtEnd()) return std::nullopt;
    CRuntimePtr<Obj> object = get(context);
    // A missing object counts as an answer: the script gets null and goes on.
    if (!object) return std::string("null");
    if constexpr (std::is_void_v<R>) {
      std::apply([&](auto&... v) { (object.Get()->*method)(Pass(v)...); }, args);
      return std::string("null");
    } else {
      return Json(std::apply([&](auto&... v) { return (object.Get()->*method)(Pass(v)...); }, args));
    }
  };
}

// A handler whose last arguments may be left out: they take the given words.
Handler WithDefaults(Handler handler, size_t total, std::vector<std::string> defaults) {
  return [handler, total, defaults](CallContext& context, Words& words) -> Answer {
    const size_t given = words.items.size();
    // Adds only the missing tail of the defaults. With a total of 7 and two defaults, 6 words get
    // the last one and 5 get both; with 4, three are missing, so nothing is added and the handler
    // refuses the line. The test given < total comes first because the unsigned subtraction would
    // wrap.
    if (given < total && total - given <= defaults.size())
      words.items.insert(words.items.end(), defaults.end() - static_cast<std::ptrdiff_t>(total - given),
                         defaults.end());
    return handler(context, words);
  };
}

// Each line's objects are made anew, as an application reading the control's properties gets them.
CRuntimePtr<V::ViewerCanvas> Canvas(CallContext& c) {
  return Platform::RtAs<V::ViewerCanvas>(c.control->GetCanvas());
}
CRuntimePtr<V::ZoomScale> Zoom(CallContext& c) {
  CRuntimePtr<V::ViewerCanvas> canvas = Canvas(c);
  // Passes a null canvas on as a null scale, which Bind answers with null; ConfigPDF and ConfigXPS
  // do the same for a null configuration.
  return canvas ? canvas->GetZoomScale() : nullptr;
}
CRuntimePtr<V::ViewerConfig> Config(CallContext& c) {
  return Platform::RtAs<V::ViewerConfig>(c.control->GetConfig());
}
CRuntimePtr<V::ViewerConfigPDF> ConfigPDF(CallContext& c) {
  CRuntimePtr<V::ViewerConfig> config = Config(c);
  return config ? config->GetPDF() : nullptr;
}
CRuntimePtr<V::ViewerConfigXPS> ConfigXPS(CallContext& c) {
  CRuntimePtr<V::ViewerConfig> config = Config(c);
  return config ? config->GetXPS() : nullptr;
}

// ToolMode [NAME|N]: sets the control's tool mode by its markup name or number, or reads it.
Answer ToolMode(CallContext& context, Words& words) {
  const std::string* word = words.Next();
  // Reading answers with the number, even though setting also accepts the name.
  if (!word) return Json(context.control->GetToolMode());
  if (!words.AtEnd()) return std::nullopt;
  namespace Info = pdf_orvane_XamlTypeInfo;
  int32_t first = 0, end = 0;
  // The loop takes these as a half-open range of rows in kXamlEnumValues: first is included, end
  // is not.
  Info::EnumValueRange(Info::kToolModeRow, first, end);
  std::optional<int32_t> mode;
  for (int32_t i = first; i < end; ++i) {
    const std::u16string_view name = Info::kXamlEnumValues[i].name;
    // Compares UTF-16 units with bytes, which works for ASCII names. The form of std::equal with
    // both ends also compares the lengths, so the mere beginning of a name doesn't match.
    if (std::equal(name.begin(), name.end(), word->begin(), word->end()))
      mode = Info::kXamlEnumValues[i].value;
  }
  if (!mode) {
    // The word is no name, so it goes through the int32_t parser in a Words of its own. The number
    // reaches SetToolMode as it stands, whether or not the table lists it.
    Words number{{*word}};
    int32_t value = 0;
    if (!Parse(number, value)) return std::nullopt;
    mode = value;
  }
  context.control->SetToolMode(*mode);
  return std::string("null");
}

// The members the script can call, by name; add a line for each new one.
const std::vector<std::pair<std::string, Handler>>& Members() {
  // Built on the first call and not changed afterwards, so the pointer that RunControlCalls takes
  // to an entry stays good. Each name must match the script's first word exactly, case included.
  static const std::vector<std::pair<std::string, Handler>> members = {
      {"ToolMode", ToolMode},
      // The canvas.
      {"Canvas.GetLayoutWidth", Bind(Canvas, &V::ViewerCanvas::GetLayoutWidth)},
      {"Canvas.GetLayoutHeight", Bind(Canvas, &V::ViewerCanvas::GetLayoutHeight)},
      {"Canvas.GetScrollY", Bind(Canvas, &V::ViewerCanvas::GetScrollY)},
      {"Canvas.SetScrollY", Bind(Canvas, &V::ViewerCanvas::SetScrollY)},
      {"Canvas.GetScrollX", Bind(Canvas, &V::ViewerCanvas::GetScrollX)},
      {"Canvas.SetScrollX", Bind(Canvas, &V::ViewerCanvas::SetScrollX)},
      {"Canvas.IsFirstPageAlone", Bind(Canvas, &V::ViewerCanvas::IsFirstPageAlone)},
      {"Canvas.SetFirstPageAlone", Bind(Canvas, &V::ViewerCanvas::SetFirstPageAlone)},
      {"Canvas.GetRotation", Bind(Canvas, &V::ViewerCanvas::GetRotation)},
      {"Canvas.SetRotation", Bind(Canvas, &V::ViewerCanvas::SetRotation)},
      {"Canvas.GetZoom", Bind(Canvas, &V::ViewerCanvas::GetZoom)},
      {"Canvas.SetZoom", Bind(Canvas, &V::ViewerCanvas::SetZoom)},
      {"Canvas.ZoomStep", Bind(Canvas, &V::ViewerCanvas::ZoomStep)},
      {"Canvas.GetZoomMode", Bind(Canvas, &V::ViewerCanvas::GetZoomMode)},
      {"Canvas.SetZoomMode", Bind(Canvas, &V::ViewerCanvas::SetZoomMode)},
      {"Canvas.IsVerticalLayout", Bind(Canvas, &V::ViewerCanvas::IsVerticalLayout)},
      {"Canvas.SetVerticalLayout", Bind(Canvas, &V::ViewerCanvas::SetVerticalLayout)},
      {"Canvas.GetPagesPerLine", Bind(Canvas, &V::ViewerCanvas::GetPagesPerLine)},
      {"Canvas.SetPagesPerLine", Bind(Canvas, &V::ViewerCanvas::SetPagesPerLine)},
      {"Canvas.GetGridColumns", Bind(Canvas, &V::ViewerCanvas::GetGridColumns)},
      {"Canvas.GetGridRows", Bind(Canvas, &V::ViewerCanvas::GetGridRows)},
      {"Canvas.GetActivePage", Bind(Canvas, &V::ViewerCanvas::GetActivePage)},
      {"Canvas.GetVisiblePageCount", Bind(Canvas, &V::ViewerCanvas::GetVisiblePageCount)},
      {"Canvas.GetVisiblePage", Bind(Canvas, &V::ViewerCanvas::GetVisiblePage)},
      {"Canvas.GetPageRect", Bind(Canvas, &V::ViewerCanvas::GetPageRect)},
      {"Canvas.GetPageMatrix", Bind(Canvas, &V::ViewerCanvas::GetPageMatrix)},
      {"Canvas.GetPageColumn", Bind(Canvas, &V::ViewerCanvas::GetPageColumn)},
      {"Canvas.GetPageRow", Bind(Canvas, &V::ViewerCanvas::GetPageRow)},
      {"Canvas.GetPageAtCell", Bind(Canvas, &V::ViewerCanvas::GetPageAtCell)},
      {"Canvas.GetPageAtPoint", Bind(Canvas, &V::ViewerCanvas::GetPageAtPoint)},
      {"Canvas.PageToCanvas", Bind(Canvas, &V::ViewerCanvas::PageToCanvas)},
      {"Canvas.CanvasToPage", Bind(Canvas, &V::ViewerCanvas::CanvasToPage)},
      {"Canvas.ScrollToPagePoint", Bind(Canvas, &V::ViewerCanvas::ScrollToPagePoint)},
      // PAGE X Y W H [ONLY_IF_HIDDEN ZOOM_TO_IT], both 0 when left out.
      {"Canvas.ScrollToPageRect",
       WithDefaults(Bind(Canvas, &V::ViewerCanvas::ScrollToPageRect), 7, {"0", "0"})},
      {"Canvas.Navigate", Bind(Canvas, &V::ViewerCanvas::Navigate)},
      {"Canvas.HistoryStep", Bind(Canvas, &V::ViewerCanvas::HistoryStep)},
      {"Canvas.ClearHistory", Bind(Canvas, &V::ViewerCanvas::ClearHistory)},
      {"Canvas.GetSelectionKind", Bind(Canvas, &V::ViewerCanvas::GetSelectionKind)},
      {"Canvas.GetSelectionRegion", Bind(Canvas, &V::ViewerCanvas::GetSelectionRegion)},
      {"Canvas.GetSelectedText", Bind(Canvas, &V::ViewerCanvas::GetSelectedText)},
      {"Canvas.GetSelectionPage", Bind(Canvas, &V::ViewerCanvas::GetSelectionPage)},
      {"Canvas.Select", Bind(Canvas, &V::ViewerCanvas::Select)},
      {"Canvas.GetSelectedAnnot", Bind(Canvas, &V::ViewerCanvas::GetSelectedAnnot)},
      {"Canvas.GetZoomScale", Bind(Canvas, &V::ViewerCanvas::GetZoomScale)},
      {"Canvas.GetUndoStack", Bind(Canvas, &V::ViewerCanvas::GetUndoStack)},
      {"Canvas.GetThumbs", Bind(Canvas, &V::ViewerCanvas::GetThumbs)},
      {"Canvas.GetDynNotes", Bind(Canvas, &V::ViewerCanvas::GetDynNotes)},
      // The zoom scale.
      {"ZoomScale.GetMinZoom", Bind(Zoom, &V::ZoomScale::GetMinZoom)},
      {"ZoomScale.GetMaxZoom", Bind(Zoom, &V::ZoomScale::GetMaxZoom)},
      {"ZoomScale.GetStepCount", Bind(Zoom, &V::ZoomScale::GetStepCount)},
      {"ZoomScale.GetStep", Bind(Zoom, &V::ZoomScale::GetStep)},
      {"ZoomScale.AddStep", Bind(Zoom, &V::ZoomScale::AddStep)},
      {"ZoomScale.ResetSteps", Bind(Zoom, &V::ZoomScale::ResetSteps)},
      // The configuration.
      {"Config.GetLayoutMode", Bind(Config, &V::ViewerConfig::GetLayoutMode)},
      {"Config.SetLayoutMode", Bind(Config, &V::ViewerConfig::SetLayoutMode)},
      {"Config.GetTouchMode", Bind(Config, &V::ViewerConfig::GetTouchMode)},
      {"Config.GetOptionB", Bind(Config, &V::ViewerConfig::GetOptionB)},
      {"Config.SetOptionB", Bind(Config, &V::ViewerConfig::SetOptionB)},
      {"Config.GetResolution", Bind(Config, &V::ViewerConfig::GetResolution)},
      {"Config.GetValueB", Bind(Config, &V::ViewerConfig::GetValueB)},
      {"Config.SetValueB", Bind(Config, &V::ViewerConfig::SetValueB)},
      {"Config.GetValueC", Bind(Config, &V::ViewerConfig::GetValueC)},
      {"Config.SetValueC", Bind(Config, &V::ViewerConfig::SetValueC)},
      {"Config.GetValueD", Bind(Config, &V::ViewerConfig::GetValueD)},
      {"Config.SetValueD", Bind(Config, &V::ViewerConfig::SetValueD)},
      {"Config.GetValueE", Bind(Config, &V::ViewerConfig::GetValueE)},
      {"Config.SetValueE", Bind(Config, &V::ViewerConfig::SetValueE)},
      {"Config.GetValueF", Bind(Config, &V::ViewerConfig::GetValueF)},
      {"Config.SetValueF", Bind(Config, &V::ViewerConfig::SetValueF)},
      {"Config.GetPageCacheSize", Bind(Config, &V::ViewerConfig::GetPageCacheSize)},
      {"Config.SetPageCacheSize", Bind(Config, &V::ViewerConfig::SetPageCacheSize)},
      {"Config.GetSecondaryCacheDelay", Bind(Config, &V::ViewerConfig::GetSecondaryCacheDelay)},
      {"Config.SetSecondaryCacheDelay", Bind(Config, &V::ViewerConfig::SetSecondaryCacheDelay)},
      {"Config.GetHistoryLimit", Bind(Config, &V::ViewerConfig::GetHistoryLimit)},
      {"Config.SetHistoryLimit", Bind(Config, &V::ViewerConfig::SetHistoryLimit)},
      {"Config.GetVerticalMargin", Bind(Config, &V::ViewerConfig::GetVerticalMargin)},
      {"Config.SetVerticalMargin", Bind(Config, &V::ViewerConfig::SetVerticalMargin)},
      {"Config.GetHorizontalMargin", Bind(Config, &V::ViewerConfig::GetHorizontalMargin)},
      {"Config.SetHorizontalMargin", Bind(Config, &V::ViewerConfig::SetHorizontalMargin)},
      {"Config.GetBackgroundColor", Bind(Config, &V::ViewerConfig::GetBackgroundColor)},
      {"Config.SetBackgroundColor", Bind(Config, &V::ViewerConfig::SetBackgroundColor)},
      {"Config.GetColor2", Bind(Config, &V::ViewerConfig::GetColor2)},
      {"Config.SetColor2", Bind(Config, &V::ViewerConfig::SetColor2)},
      {"Config.GetPageGap", Bind(Config, &V::ViewerConfig::GetPageGap)},
      {"Config.SetPageGap", Bind(Config, &V::ViewerConfig::SetPageGap)},
      {"Config.GetPageColor", Bind(Config, &V::ViewerConfig::GetPageColor)},
      {"Config.SetPageColor", Bind(Config, &V::ViewerConfig::SetPageColor)},
      {"Config.GetColor4", Bind(Config, &V::ViewerConfig::GetColor4)},
      {"Config.SetColor4", Bind(Config, &V::ViewerConfig::SetColor4)},
      {"Config.GetColor5", Bind(Config, &V::ViewerConfig::GetColor5)},
      {"Config.SetColor5", Bind(Config, &V::ViewerConfig::SetColor5)},
      {"Config.GetValueH", Bind(Config, &V::ViewerConfig::GetValueH)},
      {"Config.SetValueH", Bind(Config, &V::ViewerConfig::SetValueH)},
      {"Config.GetScrollStep", Bind(Config, &V::ViewerConfig::GetScrollStep)},
      {"Config.SetScrollStep", Bind(Config, &V::ViewerConfig::SetScrollStep)},
      {"Config.GetSwitch1", Bind(Config, &V::ViewerConfig::GetSwitch1)},
      {"Config.SetSwitch1", Bind(Config, &V::ViewerConfig::SetSwitch1)},
      {"Config.GetSwitch2", Bind(Config, &V::ViewerConfig::GetSwitch2)},
      {"Config.SetSwitch2", Bind(Config, &V::ViewerConfig::SetSwitch2)},
      {"Config.GetPDF", Bind(Config, &V::ViewerConfig::GetPDF)},
      {"Config.GetXPS", Bind(Config, &V::ViewerConfig::GetXPS)},
      {"Config.Apply", Bind(Config, &V::ViewerConfig::Apply)},
      // The configuration's PDF and XPS groups.
      {"ConfigPDF.GetFlags1", Bind(ConfigPDF, &V::ViewerConfigPDF::GetFlags1)},
      {"ConfigPDF.SetFlags1", Bind(ConfigPDF, &V::ViewerConfigPDF::SetFlags1)},
      {"ConfigPDF.GetFlags2", Bind(ConfigPDF, &V::ViewerConfigPDF::GetFlags2)},
      {"ConfigPDF.SetFlags2", Bind(ConfigPDF, &V::ViewerConfigPDF::SetFlags2)},
      {"ConfigPDF.GetFlags3", Bind(ConfigPDF, &V::ViewerConfigPDF::GetFlags3)},
      {"ConfigPDF.SetFlags3", Bind(ConfigPDF, &V::ViewerConfigPDF::SetFlags3)},
      {"ConfigPDF.GetPDFValue", Bind(ConfigPDF, &V::ViewerConfigPDF::GetPDFValue)},
      {"ConfigPDF.SetPDFValue", Bind(ConfigPDF, &V::ViewerConfigPDF::SetPDFValue)},
      {"ConfigPDF.GetPDFDouble1", Bind(ConfigPDF, &V::ViewerConfigPDF::GetPDFDouble1)},
      {"ConfigPDF.SetPDFDouble1", Bind(ConfigPDF, &V::ViewerConfigPDF::SetPDFDouble1)},
      {"ConfigPDF.GetPDFText", Bind(ConfigPDF, &V::ViewerConfigPDF::GetPDFText)},
      {"ConfigPDF.SetPDFText", Bind(ConfigPDF, &V::ViewerConfigPDF::SetPDFText)},
      {"ConfigPDF.GetPDFDouble2", Bind(ConfigPDF, &V::ViewerConfigPDF::GetPDFDouble2)},
      {"ConfigPDF.SetPDFDouble2", Bind(ConfigPDF, &V::ViewerConfigPDF::SetPDFDouble2)},
      {"ConfigPDF.GetPDFColor", Bind(ConfigPDF, &V::ViewerConfigPDF::GetPDFColor)},
      {"ConfigPDF.SetPDFColor", Bind(ConfigPDF, &V::ViewerConfigPDF::SetPDFColor)},
      {"ConfigPDF.GetPDFSwitch", Bind(ConfigPDF, &V::ViewerConfigPDF::GetPDFSwitch)},
      {"ConfigPDF.SetPDFSwitch", Bind(ConfigPDF, &V::ViewerConfigPDF::SetPDFSwitch)},
      {"ConfigXPS.GetXPSValue", Bind(ConfigXPS, &V::ViewerConfigXPS::GetXPSValue)},
      {"ConfigXPS.SetXPSValue", Bind(ConfigXPS, &V::ViewerConfigXPS::SetXPSValue)},
  };
  return members;
}

}  // namespace

// Returns 0 at the end of the script, even if some calls threw, and 2 for an unreadable file or a
// bad line. Calls made before a bad line keep their effect and their output.
int RunControlCalls(const char* path, UWP::Testing::CUiHost& host, UWP::PDFOrvaneControl* control) {
  std::ifstream file(path);
  if (!file) {
    std::fprintf(stderr, "orvane: cannot read %s\n", path);
    return 2;
  }
  CallContext context{host, control};
  std::string line;
  while (std::getline(file, line)) {
    // The words would split the same without this, as a carriage return is whitespace; it keeps
    // the character out of the message that quotes the line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream split(line);
    std::string name;
    // Skips blank lines and those whose first word begins with #. Further on, # is an ordinary
    // character, so a colour such as #FF8000 can be an argument.
    if (!(split >> name) || name[0] == '#') continue;
    Words words;
    for (std::string word; split >> word;) words.items.push_back(word);
    const Handler* handler = nullptr;
    for (const auto& [member, entry] : Members())
      if (member == name) handler = &entry;
    // Stays empty for an unknown name too, so that ends the run just as wrong arguments do.
    Answer answer;
    std::string failure;
    try {
      if (handler) answer = (*handler)(context, words);
    } catch (const Platform::CRuntimeException& e) {
      char code[16];
      // The cast shows the HRESULT's bits: E_INVALIDARG, -2147024809 as a signed number, prints as
      // 0x80070057.
      std::snprintf(code, sizeof code, "0x%08X", static_cast<uint32_t>(e.GetResult()));
      failure = code;
    }
    // A call that threw has no answer either, so failure must be looked at as well, or its line
    // would be taken for a bad one.
    if (failure.empty() && !answer) {
      std::fprintf(stderr, "orvane: bad call line: %s\n", line.c_str());
      return 2;
    }
    if (failure.empty()) {
      // The answer is JSON already and goes in without quotes or escaping.
      std::printf("{\"call\":%s,\"result\":%s}\n", JsonBytes(name).c_str(), answer->c_str());
    } else {
      std::printf("{\"call\":%s,\"hresult\":\"%s\"}\n", JsonBytes(name).c_str(), failure.c_str());
    }
    // Sends the line out before the pump runs pending work, so it isn't lost in the buffer if that
    // work ends the process.
    std::fflush(stdout);
    // What the call set in motion runs before the next line.
    host.Pump();
  }
  return 0;
}

}  // namespace Sample
}  // namespace TQ
