/*
 * Drives the viewer control on a test host with one document and prints what happens as JSON
 * lines. RunControl parses the options, swaps in an in-process clipboard, activates and lays out
 * the control, assigns the document and pumps until a picture is finished or the step count is
 * used up. CControlScript then plays an input script, if one is given, injecting one line at a
 * time and settling the host before the next. A call script follows unless the input script
 * failed, and after both come the summary line and the optional picture. A bad line in either
 * script makes the result 2, yet the summary and the teardown still run.
 */
#include "samples/control_command.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/viewer/canvas.h"
#include "engine/viewer/viewer.h"
#include "engine/winrt/viewer/viewable_document.h"
#include "engine/winrt/viewer_control/pdf_orvane_control.h"
#include "engine/winrt/viewer_control/system_clipboard.h"
#include "engine/winrt/xaml/control_page.h"
#include "platform/devices/clipboard/clipboard.h"
#include "platform/xaml/input_injector.h"
#include "samples/arguments.h"
#include "samples/control_typed.h"
#include "samples/control_call.h"
#include "samples/json_text.h"
#include "samples/snapshot_writer.h"
#include "samples/security_options.h"
#include "tests/winrt/support/ui_host.h"

namespace TQ {
namespace Sample {

namespace {

// The pointers are borrowed from argv, and null means the option was not given. steps is an
// optional and not a plain count because its absence selects another way of pumping.
struct ControlOptions {
  const char* file = nullptr;
  uint32_t width = 800;
  uint32_t height = 1000;
  float dpi = 96.0f;
  std::optional<uint32_t> steps;
  const char* out = nullptr;
  const char* script = nullptr;
  const char* calls = nullptr;
};

// The names of the typed events of the kinds, and of the control's own kinds.
const char* EventName(int32_t kind) {
  switch (kind) {
    case 1:
      return "AttachDoc";
    case 2:
      return "DetachDoc";
    case 3:
      return "DocActivity";
    case 4:
      return "Invalidate";
    case 5:
      return "ChangedActPage";
    case 6:
      return "ChangedPageVisibility";
    case 7:
      return "ChangedLayout";
    case 8:
      return "ScrolledCanvas";
    case 9:
      return "ChangedConfig";
    case 10:
      return "ChangedMarking";
    case 11:
      return "ChangedThumbMarking";
    case 12:
      return "PDFEvent";
    case 13:
      return "XPSLinkEvent";
    case 14:
      return "PopupEvent";
    case 15:
      return "LinkEvent";
    case 16:
      return "UndoEvent";
    // Kinds from 257 on are the control's own. RunControl counts 259 for the summary's draws and
    // looks for 260 as the sign of a finished picture.
    case 257:
      return "OverlayShown";
    case 258:
      return "OverlayHidden";
    case 259:
      return "RedrawStarting";
    case 260:
      return "RedrawFinished";
    case 4098:
      return "ChangeActPage";
    case 4099:
      return "ScrollCanvas";
    case 4100:
      return "Mouse";
    case 4101:
      return "Keyboard";
    case 4102:
      return "Tool";
    case 4103:
      return "TextEditorEvent";
    case 4104:
      return "MediaPlayerEvent";
    // A kind without a name still gets its event line, where the printed number tells it apart.
    default:
      return "Other";
  }
}

// Reads option and value pairs after the file name and stops with 2 at the first one it cannot
// take. The options may be half filled by then, so the caller must not use them after a nonzero
// result.
int ParseOptions(int argc, char** argv, ControlOptions& o) {
  if (argc < 3) return 2;
  o.file = argv[2];
  for (int i = 3; i < argc; ++i) {
    const char* option = argv[i];
    // Each option here takes a value, so a last word standing alone is an error. A bare flag such
    // as --typed must be taken out beforehand.
    if (i + 1 >= argc) return 2;
    const char* value = argv[++i];
    // Tried on every value but used by --steps alone, so a path that is no number does no harm
    // here.
    const std::optional<uint32_t> number = ParseNumber(value);
    if (std::strcmp(option, "--size") == 0) {
      // Sizes in device-independent units; the surface refuses what it cannot hold.
      if (!ParseSize(value, o.width, o.height, 1000000)) return 2;
    } else if (std::strcmp(option, "--dpi") == 0) {
      char* end = nullptr;
      const double dpi = std::strtod(value, &end);
      // The range test is written as a negation so that nan, for which both comparisons are false,
      // is refused too. The empty value needs its own test because strtod then stops at the
      // terminator, which looks like a complete parse.
      if (!*value || *end || !(dpi >= 24 && dpi <= 960)) return 2;
      o.dpi = static_cast<float>(dpi);
    } else if (std::strcmp(option, "--steps") == 0) {
      if (!number) return 2;
      o.steps = number;
    } else if (std::strcmp(option, "-o") == 0) {
      o.out = value;
    } else if (std::strcmp(option, "--script") == 0) {
      o.script = value;
    } else if (std::strcmp(option, "--call") == 0) {
      o.calls = value;
    } else {
      return 2;
    }
  }
  return 0;
}

namespace Xaml = Platform::Xaml;

// A number of the script: finite, or nothing.
std::optional<double> ScriptNumber(const std::string& word) {
  char* end = nullptr;
  const double value = std::strtod(word.c_str(), &end);
  // *end refuses trailing characters, as in 12px. strtod accepts nan and inf as words, hence the
  // separate test for a finite value.
  if (word.empty() || *end || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Whole numbers saturate to the 32-bit range.
int32_t Saturated(double value) {
  // The clamp has to come before the cast, since converting a double outside the range of int32_t
  // is undefined. So 3e9 gives 2147483647 and -1.9 gives -1. The value must not be nan, which
  // ScriptNumber rules out.
  return static_cast<int32_t>(std::clamp(std::trunc(value), -2147483648.0, 2147483647.0));
}

// Key names of `key`; any other key is given by its virtual-key code.
std::optional<Xaml::VirtualKey> KeyCode(const std::string& name) {
  static const struct {
    const char* name;
    int32_t code;
  } kKeys[] = {{"Back", 8},    {"Tab", 9},       {"Enter", 13}, {"Escape", 27}, {"Space", 32},
               {"PageUp", 33}, {"PageDown", 34}, {"End", 35},   {"Home", 36},   {"Left", 37},
               {"Up", 38},     {"Right", 39},    {"Down", 40},  {"Insert", 45}, {"Delete", 46},
               {"Add", 107},   {"Subtract", 109}};
  for (const auto& key : kKeys)
    if (name == key.name) return key.code;
  // Tested before the numeric form, so 7 means the digit key with code 55 and not virtual-key code
  // 7. Lower-case letters do not match here.
  if (name.size() == 1 && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= '0' && name[0] <= '9')))
    return name[0];
  const std::optional<uint32_t> code = ParseNumber(name.c_str());
  // Numbers of two or more digits arrive here as codes, so 65 is the same key as A.
  if (code && *code >= 1 && *code <= 254) return static_cast<int32_t>(*code);
  return std::nullopt;
}

// The script's text with \r, \n, \t and \\ escapes, as UTF-16.
std::u16string ScriptText(const std::string& line) {
  std::string bytes;
  for (size_t i = 0; i < line.size(); ++i) {
    // A backslash that ends the text has nothing to escape and is kept as it is.
    if (line[i] != '\\' || i + 1 == line.size()) {
      bytes.push_back(line[i]);
      continue;
    }
    const char next = line[++i];
    // An unknown escape gives the character after the backslash, which is also how a doubled
    // backslash becomes one.
    bytes.push_back(next == 'r' ? '\r' : next == 'n' ? '\n' : next == 't' ? '\t' : next);
  }
  // Code page 65001 is UTF-8. Working byte by byte above is fine for it, because no byte of a
  // multi-byte sequence can equal a backslash.
  const WString text = GetRefStringText(CRefString::CreateFromNarrow(bytes.c_str(), 65001).Get());
  return std::u16string(text.begin(), text.end());
}

// Runs a script of input against the control through the input injector, on the host's virtual
// clock, and reports each change of the overlay's parts after the input that made it.
class CControlScript {
 public:
  CControlScript(UWP::Testing::CUiHost& host, UWP::PDFOrvaneControl* control)
      : m_host(host), m_control(control), m_input(control) {
    // The parts keep plain pointers to the page's elements, so the control must outlive this
    // object.
    const UWP::CControlPage& page = control->GetPage();
    m_parts = {
        {"zoom-buttons", page.zoomButtonGroup.Get()},   {"page-indicator", page.pageIndicator.Get()},
        {"previous-page", page.previousButton.Get()},   {"next-page", page.nextButton.Get()},
        {"favourites", page.favouritesButton.Get()},    {"menu", page.menuButton.Get()},
        {"history-back", page.historyBackButton.Get()}, {"history-forward", page.historyForwardButton.Get()},
        {"vertical-bar", page.verticalScrollBar.Get()}, {"horizontal-bar", page.horizontalScrollBar.Get()}};
    // The state found now is the baseline, so Settle reports changes from here on and not the
    // initial visibility.
    for (Part& part : m_parts) part.visible = Visible(part.element);
  }

  // 0 when every line ran, 2 for a script that cannot be read or a line that is no verb.
  int Run(const char* path) {
    std::ifstream file(path);
    if (!file) {
      std::fprintf(stderr, "orvane: cannot read %s\n", path);
      return 2;
    }
    std::string line;
    while (std::getline(file, line)) {
      // Files with CRLF line ends leave a \r behind, which would otherwise end up in the last word
      // or in the text of a type line.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::istringstream words(line);
      std::string verb;
      if (!(words >> verb) || verb[0] == '#') continue;
      // The first bad line ends the run, and what earlier lines did to the control stays done.
      if (!Step(verb, words)) {
        std::fprintf(stderr, "orvane: bad script line: %s\n", line.c_str());
        return 2;
      }
      Settle();
    }
    return 0;
  }

  // Runs what the input left queued and reports the overlay's parts that changed.
  void Settle() {
    // Pumping must come before the comparison, or a change made by queued work would be reported
    // after the wrong line.
    m_host.Pump();
    for (Part& part : m_parts) {
      const bool visible = Visible(part.element);
      // Only the state after the pump counts: a part that shows and hides again within one pump
      // prints nothing.
      if (visible == part.visible) continue;
      part.visible = visible;
      std::printf("{\"overlay\":\"%s\",\"visible\":%s}\n", part.name, visible ? "true" : "false");
    }
  }

 private:
  enum class Device { Mouse, Touch, Pen };
  struct Part {
    const char* name;
    Xaml::CUIElement* element;
    bool visible = false;
  };

  // A part whose element is null counts as hidden, so it is never reported.
  static bool Visible(const Xaml::CUIElement* element) {
    return element && element->GetVisibility() == Xaml::Visibility::Visible;
  }

  // X Y, then an optional device: mouse, touch N or pen PRESSURE; without one, the device of the
  // last press.
  bool Point(std::istringstream& words, float& x, float& y) {
    // Members and coordinates are set while parsing, so a false result may leave some of them
    // changed.
    std::string xs, ys, device;
    if (!(words >> xs >> ys)) return false;
    const std::optional<double> px = ScriptNumber(xs), py = ScriptNumber(ys);
    if (!px || !py) return false;
    x = static_cast<float>(*px);
    y = static_cast<float>(*py);
    // Without a device word m_device and its contact or pressure stay as they are. After "press 10
    // 10 touch 3", a plain "move 20 20" moves contact 3.
    if (!(words >> device)) return true;
    std::string value;
    if (device == "mouse") {
      m_device = Device::Mouse;
    } else if (device == "touch") {
      // touch needs its contact number and pen its pressure; a missing word leaves no value and
      // fails the line.
      const std::optional<uint32_t> contact = (words >> value) ? ParseNumber(value.c_str()) : std::nullopt;
      if (!contact || *contact > 1000) return false;
      m_device = Device::Touch;
      m_contact = *contact;
    } else if (device == "pen") {
      const std::optional<double> pressure = (words >> value) ? ScriptNumber(value) : std::nullopt;
      if (!pressure) return false;
      m_device = Device::Pen;
      m_pen.pressure = static_cast<float>(*pressure);
    } else {
      return false;
    }
    // Anything left after the device makes the line bad.
    return !(words >> value);
  }

  // ctrl and shift, in any order, as the modifiers of the next input.
  bool Modifiers(std::istringstream& words, uint32_t& modifiers) {
    // Reads to the end of the line, so modifiers have to be the last arguments of a verb. A
    // repeated word changes nothing.
    modifiers = Xaml::ModifierNone;
    for (std::string word; words >> word;) {
      if (word == "ctrl") {
        modifiers |= Xaml::ModifierControl;
      } else if (word == "shift") {
        modifiers |= Xaml::ModifierShift;
      } else {
        return false;
      }
    }
    return true;
  }

  // One finger from the middle of the view by (dx, dy), in `moves` moves `gap` ms apart.
  void Stroke(double dx, double dy, int moves, uint32_t gap) {
    const float x0 = static_cast<float>(m_control->GetActualWidth() / 2);
    const float y0 = static_cast<float>(m_control->GetActualHeight() / 2);
    // The position at move i is the start plus i/moves of the way. With a view 800 wide, "pan 80
    // 0" starts at x 400 and goes through 410 and 420 up to 480.
    const auto at = [&](int i, bool vertical) {
      return static_cast<float>((vertical ? y0 : x0) + (vertical ? dy : dx) * i / moves);
    };
    m_input.TouchDown(kStrokeContact, x0, y0);
    // Stops one move short because the lift itself carries the last position. A swipe with two
    // moves is thus one TouchMove at half the distance and a TouchUp at the full one.
    for (int i = 1; i < moves; ++i) {
      if (gap) m_host.Advance(gap);
      m_input.TouchMove(kStrokeContact, at(i, false), at(i, true));
    }
    // The wait before the lift completes the pace: a pan of 8 moves at 16 ms takes 128 ms of host
    // time, while a gap of 0 does not advance the clock.
    if (gap) m_host.Advance(gap);
    m_input.TouchUp(kStrokeContact, at(moves, false), at(moves, true));
  }

  // Runs one verb with the rest of its line. Each branch checks its arguments before it injects
  // anything, so a line answered with false has sent no input, though Point may have changed the
  // remembered device.
  bool Step(const std::string& verb, std::istringstream& words) {
    float x = 0, y = 0;
    std::string a, b, c;
    if (verb == "press") {
      // A press that names no device is a mouse press, whatever device was used before it.
      m_device = Device::Mouse;
      if (!Point(words, x, y)) return false;
      if (m_device == Device::Mouse) m_input.MouseDown(Xaml::MouseButton::Left, x, y);
      if (m_device == Device::Touch) m_input.TouchDown(m_contact, x, y);
      if (m_device == Device::Pen) m_input.PenDown(x, y, m_pen);
      m_pressed = true;
    } else if (verb == "move") {
      // With nothing pressed, a move is the mouse hovering; during a press it stays with the
      // pressing device.
      if (!m_pressed) m_device = Device::Mouse;
      if (!Point(words, x, y)) return false;
      if (m_device == Device::Mouse) m_input.MouseMove(x, y);
      if (m_device == Device::Touch) m_input.TouchMove(m_contact, x, y);
      if (m_device == Device::Pen) m_input.PenMove(x, y, m_pen);
    } else if (verb == "release") {
      if (!Point(words, x, y)) return false;
      if (m_device == Device::Mouse) m_input.MouseUp(Xaml::MouseButton::Left, x, y);
      if (m_device == Device::Touch) m_input.TouchUp(m_contact, x, y);
      if (m_device == Device::Pen) m_input.PenUp(x, y, m_pen);
      m_pressed = false;
    } else if (verb == "wheel") {
      // wheel D X Y [ctrl]: D in the platform's units, 120 a notch.
      uint32_t modifiers = 0;
      if (!(words >> a >> b >> c)) return false;
      const std::optional<double> delta = ScriptNumber(a), px = ScriptNumber(b), py = ScriptNumber(c);
      // Modifiers also accepts shift, which the wheel verb does not offer, so it is refused here.
      if (!delta || !px || !py || !Modifiers(words, modifiers) || (modifiers & Xaml::ModifierShift))
        return false;
      m_input.SetModifiers(modifiers);
      m_input.MouseWheel(Saturated(*delta), static_cast<float>(*px), static_cast<float>(*py));
      // The modifiers are set on the injector and not passed with the input, so they have to be
      // cleared again or the next line would inherit them.
      m_input.SetModifiers(Xaml::ModifierNone);
    } else if (verb == "key") {
      uint32_t modifiers = 0;
      const std::optional<Xaml::VirtualKey> key = (words >> a) ? KeyCode(a) : std::nullopt;
      if (!key || !Modifiers(words, modifiers)) return false;
      m_input.SetModifiers(modifiers);
      m_input.PressKey(*key);
      m_input.SetModifiers(Xaml::ModifierNone);
    } else if (verb == "advance") {
      // At most an hour a line: the control's timers tick through every interval of it.
      const std::optional<uint32_t> ms = (words >> a) ? ParseNumber(a.c_str()) : std::nullopt;
      if (!ms || *ms > kMaxAdvanceMs) return false;
      m_host.Advance(*ms);
    } else if (verb == "pinch") {
      // pinch X Y SCALE: two fingers 100 DIPs apart about (X, Y) end SCALE times as far apart.
      if (!(words >> a >> b >> c) || (words >> x)) return false;
      const std::optional<double> px = ScriptNumber(a), py = ScriptNumber(b), scale = ScriptNumber(c);
      // A scale of 0 is accepted: each power of it is 0, so both fingers meet at the centre with
      // the first move.
      if (!px || !py || !scale || *scale < 0) return false;
      const float cx = static_cast<float>(*px), cy = static_cast<float>(*py);
      // The cap keeps the largest spread, 50 times 1e12, well inside what a float can hold.
      const double end = std::min(*scale, 1e12);
      m_input.TouchDown(kPinchContact, cx - kPinchHalfSpread, cy);
      m_input.TouchDown(kPinchContact + 1, cx + kPinchHalfSpread, cy);
      // The fingers part in equal ratios, a few moves each, the two moving in turn.
      float spread = kPinchHalfSpread;
      for (int i = 1; i <= kPinchMoves; ++i) {
        // For SCALE 4 the spread is 50 * 4^(i/8): about 59.5, 70.7, 84.1, 100 and on to 200, each
        // step about 1.19 times the last.
        spread = static_cast<float>(kPinchHalfSpread * std::pow(end, static_cast<double>(i) / kPinchMoves));
        m_input.TouchMove(kPinchContact, cx - spread, cy);
        m_input.TouchMove(kPinchContact + 1, cx + spread, cy);
      }
      // Lifting at the last spread means the lift adds no movement of its own.
      m_input.TouchUp(kPinchContact, cx - spread, cy);
      m_input.TouchUp(kPinchContact + 1, cx + spread, cy);
    } else if (verb == "pan" || verb == "swipe") {
      // pan DX DY: a finger drags the content by (DX, DY) DIPs at an easy pace; swipe DX DY: a
      // quick flick, which may step a page.
      if (!(words >> a >> b) || (words >> c)) return false;
      const std::optional<double> dx = ScriptNumber(a), dy = ScriptNumber(b);
      if (!dx || !dy || std::abs(*dx) > 1e6 || std::abs(*dy) > 1e6) return false;
      if (verb == "pan") {
        Stroke(*dx, *dy, 8, 16);
      } else {
        // The page gesture is forced on for this one stroke, and the control's own setting comes
        // back after it, so later lines are not affected.
        const bool pageGesture = m_control->GetEnablePageGesture();
        m_control->SetEnablePageGesture(true);
        Stroke(*dx, *dy, 2, 0);
        m_control->SetEnablePageGesture(pageGesture);
      }
    } else if (verb == "type") {
      // type TEXT: the rest of the line (quotes around it go), into the focused text box.
      std::string rest;
      std::getline(words, rest);
      // Only the one space after the verb is dropped; further spaces belong to the text.
      if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
      // Quotes make spaces at the ends of the text visible in a script. The size test keeps a
      // single quote character from being taken as a pair.
      if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"')
        rest = rest.substr(1, rest.size() - 2);
      m_input.TypeText(ScriptText(rest));
    } else if (verb == "copy" || verb == "paste") {
      if (words >> a) return false;
      // Without a clipboard object the line does nothing and still counts as run.
      UWP::SystemClipboard* clipboard = m_control->GetClipboardObject();
      // What reached the clipboard shows in the summary.
      if (clipboard) verb == "copy" ? clipboard->Copy() : clipboard->Paste();
    } else if (verb == "tool") {
      // tool N: the engine's tool mode, as the control's ToolMode sets it.
      const std::optional<uint32_t> mode = (words >> a) ? ParseNumber(a.c_str()) : std::nullopt;
      // The upper bound keeps the cast to int32_t from changing the value; which modes exist is
      // not checked here.
      if (!mode || *mode > INT32_MAX) return false;
      m_control->SetToolMode(static_cast<int32_t>(*mode));
    } else {
      return false;
    }
    return true;
  }

  // Strokes and pinches can share contact 1 because each verb lifts its fingers before its line
  // ends.
  static constexpr uint32_t kStrokeContact = 1;
  static constexpr uint32_t kPinchContact = 1;
  static constexpr float kPinchHalfSpread = 50.0f;
  static constexpr int kPinchMoves = 8;
  static constexpr uint32_t kMaxAdvanceMs = 3600000;

  UWP::Testing::CUiHost& m_host;
  UWP::PDFOrvaneControl* m_control;
  Xaml::CInputInjector m_input;
  std::vector<Part> m_parts;
  // Set by press and by any point that names a device, and kept after release.
  Device m_device = Device::Mouse;
  uint32_t m_contact = 1;
  Xaml::PenState m_pen;
  // Read by move alone, to choose between the mouse and the pressing device.
  bool m_pressed = false;
};

}  // namespace

int RunControl(int argc, char** argv) {
  CTypedEventPrinter typed;
  // Must come before ParseOptions, which knows no --typed and would refuse the line.
  argc = typed.TakeFlag(argc, argv);
  ControlOptions options;
  if (ParseOptions(argc, argv, options) != 0) return 2;
  ISmartPtr<PDF::CDoc> doc = OpenProtectedFile(options.file);
  ISmartPtr<TQ::Viewer::IViewableDocument> viewable =
      ISmartPtr<TQ::Viewer::IViewableDocument>::Adopt(doc->CreateViewable());

  // The host's clipboard lives in the process: a script's copy and paste meet there.
  namespace Clip = Platform::Clipboard;
  // Kept here as well as in the process, because the summary reads the copied text from it at the
  // end.
  auto clipboard = std::make_shared<Clip::CInProcessBackend>();
  std::shared_ptr<Clip::IClipboardBackend> previous = Clip::SetBackend(clipboard);
  UWP::Testing::CUiHost host(options.dpi);
  // Set before Activate so that events raised from activation on are printed.
  host.onEvent = [](int32_t kind) { std::printf("{\"kind\":%d,\"name\":\"%s\"}\n", kind, EventName(kind)); };
  UWP::PDFOrvaneControl* control = host.Activate();
  // Attached before the document is assigned, so the handlers are in place for the events of that
  // step.
  typed.Attach(control);
  Platform::CRuntimePtr<UWP::Viewer::ViewableDocument> document =
      UWP::Viewer::ViewableDocument::Wrap(viewable.Get());
  // The control is placed and laid out first, then shown the document, as an app's page does.
  host.Layout(options.width, options.height);
  control->SetDocument(document.Get());
  bool finished = false;
  if (options.steps) {
    host.Pump(*options.steps);
    finished = host.Count(260) != 0;
  } else {
    finished = host.PumpUntilPicture();
  }
  // Reads as (steps or finished) ? 0 : 1. A run limited by --steps is no failure without a
  // picture, while an unlimited one ends with 1.
  int status = options.steps || finished ? 0 : 1;
  if (options.script) {
    // Work still queued is run first, so that the script object takes its baseline from a settled
    // overlay.
    host.Pump();
    CControlScript script(host, control);
    if (script.Run(options.script) != 0) status = 2;
    script.Settle();
  }
  if (options.calls && status != 2) {
    host.Pump();
    if (RunControlCalls(options.calls, host, control) != 0) status = 2;
    // Gives the effects of the calls a chance to be drawn before the summary and the snapshot. The
    // result is ignored, so it does not change the status.
    host.PumpUntilPicture();
  }

  TQ::Viewer::IViewer* viewer = control->GetEngineViewer();
  TQ::Viewer::IViewerCanvasEx* canvas = viewer ? viewer->GetCanvas() : nullptr;
  const uint32_t viewWidth = viewer ? viewer->GetViewWidth() : 0;
  const uint32_t viewHeight = viewer ? viewer->GetViewHeight() : 0;
  // The summary adds 1 to the page index, so -1 makes a missing canvas print as page 0.
  const int32_t current = canvas ? canvas->GetCurrentPage() : -1;
  // An empty optional prints as null, which keeps "no text on the clipboard" apart from an empty
  // text.
  const std::optional<std::u16string> copied = clipboard->ReadText();
  std::printf(
      "{\"width\":%u,\"height\":%u,\"page\":%d,\"pages\":%u,\"draws\":%zu,\"zoom\":%.6g,\"scrollX\":%u,"
      "\"scrollY\":%u,\"clipboard\":%s}\n",
      viewWidth, viewHeight, current + 1, viewable->GetPageCount(), host.Count(259),
      canvas ? canvas->GetZoom() : 0.0, canvas ? canvas->GetScrollX() : 0u,
      canvas ? canvas->GetScrollY() : 0u, copied ? JsonText(*copied).c_str() : "null");
  // After a script error no picture is written, but one is still attempted when the status is 1
  // for an unfinished picture.
  if (status != 2 && options.out && !WriteSnapshotPicture(options.out, host.Snapshot(), viewWidth, viewHeight)) {
    std::fprintf(stderr, "orvane: cannot write %s\n", options.out);
    status = 1;
  }
  // Cleared first so that events raised by the teardown add no lines after the summary from this
  // callback.
  host.onEvent = nullptr;
  // The control lets go of the document before the wrapper is reset. The former clipboard backend
  // returns after the host is released, so the in-process one stays in place until then.
  control->SetDocument(nullptr);
  document.Reset();
  host.Release();
  Clip::SetBackend(previous);
  return status;
}

}  // namespace Sample
}  // namespace TQ
