// orvane-window FILE [--size WxH] [--script SCRIPT] [--snapshot OUT.png] [--exit]
//
// The viewer control in a window: SDL's mouse, wheel, touch, key and text events become the
// control's input through the input injector, the control's picture is shown in a texture, and
// the overlay elements that are visible are drawn over it as plain shapes with Cairo. The window
// system's clipboard backs the control's. Pen input has no SDL 2 events and stays headless.
//
// With --script the script's steps (samples/window/window_session.h) are pushed as SDL events
// and taken through the same event handling as a user's, then --snapshot writes the control's
// picture; --exit ends the program there, otherwise the window stays open for the user (or a test
// that reads the clipboard) until it is closed. Exit codes: 0 done, 1 failed, 2 bad arguments.

#include <SDL.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/text/utf8.h"
#include "engine/winrt/viewer_control/pdf_orvane_control.h"
#include "engine/winrt/xaml/control_page.h"
#include "platform/devices/clipboard/clipboard.h"
#include "platform/runtime_object.h"
#include "platform/xaml/controls.h"
#include "platform/xaml/input_injector.h"
#include "platform/xaml/pointer_point.h"
#include "samples/arguments.h"
#include "samples/json_text.h"
#include "samples/window/sdl_clipboard.h"
#include "samples/window/window_session.h"
#include "tests/winrt/support/ui_host.h"

namespace TQ::Sample::Window {
namespace {

namespace Xaml = Platform::Xaml;

// Mouse events the script pushes carry this device number; while a script runs, the window
// system's own pointer events (the pointer entering the new window) are left out.
constexpr Uint32 kScriptMouse = 0x5C41;

// The strings point into argv, which lasts for the whole program, so nothing here is copied or
// freed.
struct Options {
  const char* file = nullptr;
  uint32_t width = 800;
  uint32_t height = 600;
  const char* script = nullptr;
  const char* snapshot = nullptr;
  bool exit = false;
};

// --exit is the only option without a value, so it is handled before the check that another
// argument follows. Thus "--script" at the end is refused, as is an unknown option, with or
// without a value.
bool ParseOptions(int argc, char** argv, Options& o) {
  if (argc < 2) return false;
  o.file = argv[1];
  for (int i = 2; i < argc; ++i) {
    const char* option = argv[i];
    if (std::strcmp(option, "--exit") == 0) {
      o.exit = true;
      continue;
    }
    if (i + 1 >= argc) return false;
    const char* value = argv[++i];
    if (std::strcmp(option, "--size") == 0) {
      if (!ParseSize(value, o.width, o.height, 4096)) return false;
    } else if (std::strcmp(option, "--script") == 0) {
      o.script = value;
    } else if (std::strcmp(option, "--snapshot") == 0) {
      o.snapshot = value;
    } else {
      return false;
    }
  }
  return true;
}

// Keys both ways: the virtual key and SDL's key code.
constexpr struct {
  // Letters and digits are not listed, because KeyOf and SdlKeyOf compute them.
  int32_t key;
  SDL_Keycode sdl;
} kKeys[] = {{8, SDLK_BACKSPACE}, {9, SDLK_TAB},     {13, SDLK_RETURN},   {27, SDLK_ESCAPE},
             {32, SDLK_SPACE},    {33, SDLK_PAGEUP}, {34, SDLK_PAGEDOWN}, {35, SDLK_END},
             {36, SDLK_HOME},     {37, SDLK_LEFT},   {38, SDLK_UP},       {39, SDLK_RIGHT},
             {40, SDLK_DOWN},     {45, SDLK_INSERT}, {46, SDLK_DELETE}};

// SDL names letter keys by their lower-case character, virtual keys use the upper-case one: SDLK_c
// (99) becomes 'A' + 2 = 67. Zero means the key has no counterpart, and Deliver then drops the
// event.
int32_t KeyOf(SDL_Keycode sdl) {
  if (sdl >= SDLK_a && sdl <= SDLK_z) return 'A' + (sdl - SDLK_a);
  if (sdl >= SDLK_0 && sdl <= SDLK_9) return '0' + (sdl - SDLK_0);
  for (const auto& k : kKeys)
    if (k.sdl == sdl) return k.key;
  return 0;
}

// The inverse of KeyOf over the same keys. SDLK_UNKNOWN makes Push fail, which ends a script run
// instead of skipping the key.
SDL_Keycode SdlKeyOf(int32_t key) {
  if (key >= 'A' && key <= 'Z') return SDLK_a + (key - 'A');
  if (key >= '0' && key <= '9') return SDLK_0 + (key - '0');
  for (const auto& k : kKeys)
    if (k.key == key) return k.sdl;
  return SDLK_UNKNOWN;
}

// The KMOD masks cover the left and the right key, so either one sets the modifier.
uint32_t ModifiersOf(Uint16 mod) {
  uint32_t modifiers = 0;
  if (mod & KMOD_CTRL) modifiers |= Xaml::ModifierControl;
  if (mod & KMOD_SHIFT) modifiers |= Xaml::ModifierShift;
  if (mod & KMOD_ALT) modifiers |= Xaml::ModifierMenu;
  return modifiers;
}

// Sets the left-hand keys only; ModifiersOf maps them back to the same modifiers, so a script's
// modifiers survive the trip through SDL.
Uint16 SdlModOf(uint32_t modifiers) {
  Uint16 mod = KMOD_NONE;
  if (modifiers & Xaml::ModifierControl) mod |= KMOD_LCTRL;
  if (modifiers & Xaml::ModifierShift) mod |= KMOD_LSHIFT;
  if (modifiers & Xaml::ModifierMenu) mod |= KMOD_LALT;
  return mod;
}

// Buttons other than right and middle, such as the side buttons, count as left.
Xaml::MouseButton ButtonOf(Uint8 button) {
  return button == SDL_BUTTON_RIGHT    ? Xaml::MouseButton::Right
         : button == SDL_BUTTON_MIDDLE ? Xaml::MouseButton::Middle
                                       : Xaml::MouseButton::Left;
}

Uint8 SdlButtonOf(int32_t button) {
  const auto b = static_cast<Xaml::MouseButton>(button);
  return b == Xaml::MouseButton::Right    ? SDL_BUTTON_RIGHT
         : b == Xaml::MouseButton::Middle ? SDL_BUTTON_MIDDLE
                                          : SDL_BUTTON_LEFT;
}

// SDL's events as the control's input.
class CEventInput {
 public:
  // The session is held by reference and must outlive this object. The size is needed because SDL
  // gives finger positions as fractions of the window, so it has to follow each resize through
  // SetSize.
  CEventInput(CSession& session, uint32_t width, uint32_t height)
      : m_session(session), m_width(width), m_height(height) {}
  void SetSize(uint32_t width, uint32_t height) {
    m_width = width;
    m_height = height;
  }
  // While scripted, only the script's mouse events are taken.
  bool scripted = false;

  // Turns one SDL event into injector calls at once. User events and the script's events both come
  // through here; the only difference is the filtering done by `scripted`. Events of other types
  // are ignored.
  void Deliver(const SDL_Event& e) {
    Xaml::CInputInjector& in = m_session.Input();
    switch (e.type) {
      case SDL_MOUSEMOTION:
        if (Mouse(e.motion.which)) in.MouseMove(float(e.motion.x), float(e.motion.y));
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (Mouse(e.button.which))
          in.MouseDown(ButtonOf(e.button.button), float(e.button.x), float(e.button.y));
        break;
      case SDL_MOUSEBUTTONUP:
        if (Mouse(e.button.which))
          in.MouseUp(ButtonOf(e.button.button), float(e.button.x), float(e.button.y));
        break;
      case SDL_MOUSEWHEEL: {
        if (!Mouse(e.wheel.which)) break;
        // SDL marks devices with reversed scrolling as flipped; the sign brings their values back
        // to the normal direction.
        const float sign = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
        // One event can carry both axes. The vertical one wins, and the horizontal one is used
        // only when there is no vertical movement.
        const bool horizontal = e.wheel.preciseY == 0 && e.wheel.preciseX != 0;
        const float notches = sign * (horizontal ? e.wheel.preciseX : e.wheel.preciseY);
        // One notch is 120 units, so a touchpad's 0.5 becomes 60. The clamp keeps the product at
        // 120 million at most, well inside int32_t, before the conversion.
        const auto delta = static_cast<int32_t>(std::lround(std::clamp(notches, -1e6f, 1e6f) * 120.0f));
        // Movements that round to nothing are dropped: 0.004 notches are 0.48 units, hence 0.
        if (delta == 0) break;
        in.SetModifiers(ModifiersOf(static_cast<Uint16>(SDL_GetModState())));
        in.MouseWheel(delta, float(e.wheel.mouseX), float(e.wheel.mouseY), horizontal);
        // The injector keeps its modifiers between calls, so they are cleared again; otherwise a
        // Ctrl held during this wheel turn would also apply to later input.
        in.SetModifiers(0);
        break;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        const int32_t key = KeyOf(e.key.keysym.sym);
        if (key == 0) break;
        in.SetModifiers(ModifiersOf(e.key.keysym.mod));
        if (e.type == SDL_KEYDOWN)
          in.KeyDown(key, e.key.repeat != 0);
        else
          in.KeyUp(key);
        in.SetModifiers(0);
        break;
      }
      case SDL_WINDOWEVENT:
        // During a script the real pointer may leave the window at any moment, which must not
        // disturb the pointer state the script has built up.
        if (!scripted && e.window.event == SDL_WINDOWEVENT_LEAVE) in.MouseLeave();
        break;
      case SDL_TEXTINPUT:
        // SDL's text field has a fixed size; strnlen stops at its end even if no terminator is
        // found.
        in.TypeText(Widen(std::string_view(e.text.text, strnlen(e.text.text, sizeof e.text.text))));
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        const float x = Position(e.tfinger.x, m_width), y = Position(e.tfinger.y, m_height);
        if (e.type == SDL_FINGERDOWN) {
          // A motion or lift for a finger that has no recorded contact is ignored, so the control
          // gets no move or release without a press before it.
          in.TouchDown(Contact(e.tfinger.fingerId), x, y);
        } else if (auto found = m_contacts.find(e.tfinger.fingerId); found != m_contacts.end()) {
          if (e.type == SDL_FINGERMOTION) {
            in.TouchMove(found->second, x, y);
          } else {
            in.TouchUp(found->second, x, y);
            // Frees the contact number for a later finger.
            m_contacts.erase(found);
          }
        }
        break;
      }
      default:
        break;
    }
  }

  // The SDL events of a script step, pushed to SDL's queue.
  bool Push(const Step& step) {
    // Only queues the events; the caller must poll and pass them to Deliver for them to take
    // effect. False means that SDL did not accept an event or that the step has no SDL form.
    SDL_Event e{};
    switch (step.kind) {
      case Step::Kind::Press:
      case Step::Kind::Release:
        e.type = step.kind == Step::Kind::Press ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.which = kScriptMouse;
        e.button.button = SdlButtonOf(step.button);
        e.button.state = step.kind == Step::Kind::Press ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = static_cast<Sint32>(std::lround(step.x));
        e.button.y = static_cast<Sint32>(std::lround(step.y));
        // SDL_PushEvent returns 1 for an accepted event, 0 for a filtered one and a negative value
        // on error, so only 1 counts as success.
        return SDL_PushEvent(&e) == 1;
      case Step::Kind::Move:
        e.type = SDL_MOUSEMOTION;
        e.motion.which = kScriptMouse;
        e.motion.x = static_cast<Sint32>(std::lround(step.x));
        e.motion.y = static_cast<Sint32>(std::lround(step.y));
        return SDL_PushEvent(&e) == 1;
      case Step::Kind::Wheel:
        // The wheel event has no modifiers: the handler reads the keyboard's, set here.
        SDL_SetModState(static_cast<SDL_Keymod>(SdlModOf(step.modifiers)));
        e.type = SDL_MOUSEWHEEL;
        e.wheel.which = kScriptMouse;
        e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        // Deliver reads the precise value, so parts of a notch survive: a delta of 60 gives 0.5
        // here, while the whole-notch field below gets 0.
        e.wheel.preciseY = float(step.delta) / 120.0f;
        e.wheel.y = step.delta / 120;
        e.wheel.mouseX = static_cast<Sint32>(std::lround(step.x));
        e.wheel.mouseY = static_cast<Sint32>(std::lround(step.y));
        return SDL_PushEvent(&e) == 1;
      case Step::Kind::Key: {
        const SDL_Keycode sdl = SdlKeyOf(step.key);
        if (sdl == SDLK_UNKNOWN) return false;
        // One script step is a full key stroke: the press and the release are queued in this
        // order, each from a cleared event, with the same modifiers.
        for (const Uint32 type : {Uint32(SDL_KEYDOWN), Uint32(SDL_KEYUP)}) {
          e = SDL_Event{};
          e.type = type;
          e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
          e.key.keysym.sym = sdl;
          e.key.keysym.scancode = SDL_GetScancodeFromKey(sdl);
          e.key.keysym.mod = SdlModOf(step.modifiers);
          if (SDL_PushEvent(&e) != 1) return false;
        }
        return true;
      }
      case Step::Kind::Type: {
        // Text events hold at most 31 bytes: whole characters go into each.
        const std::string& text = step.text;
        for (size_t start = 0; start < text.size();) {
          // The cut may fall inside a UTF-8 character. The loop below steps back while the first
          // byte left out is a continuation byte (10xxxxxx): if a three-byte character starts at
          // offset 30, the piece ends at 30 and the next one starts with that character.
          size_t end = std::min(text.size(), start + sizeof e.text.text - 1);
          while (end < text.size() && end > start && (static_cast<uint8_t>(text[end]) & 0xC0) == 0x80) --end;
          e = SDL_Event{};
          e.type = SDL_TEXTINPUT;
          // The event was just cleared and the piece is at least one byte shorter than the field,
          // so the text stays zero-terminated.
          std::memcpy(e.text.text, text.data() + start, end - start);
          if (SDL_PushEvent(&e) != 1) return false;
          start = end;
        }
        return true;
      }
      case Step::Kind::Touch:
        e.type = step.touch == Step::Touch::Down   ? SDL_FINGERDOWN
                 : step.touch == Step::Touch::Move ? SDL_FINGERMOTION
                                                   : SDL_FINGERUP;
        e.tfinger.fingerId = step.contact;
        // Position multiplies by the same size on the way back: x 123 in a window 800 wide travels
        // as 0.15375 and returns as 123.
        e.tfinger.x = step.x / float(m_width);
        e.tfinger.y = step.y / float(m_height);
        e.tfinger.pressure = 1.0f;
        return SDL_PushEvent(&e) == 1;
      // Run applies these steps to the session directly and does not pass them here.
      case Step::Kind::Advance:
      case Step::Kind::Tool:
        break;
    }
    return false;
  }

 private:
  // Outside a script, SDL's mouse events made from touches are refused, because the finger events
  // already deliver the same touch. In a script only events with the script's device number pass.
  bool Mouse(Uint32 which) const { return scripted ? which == kScriptMouse : which != SDL_TOUCH_MOUSEID; }
  // Finger positions come as fractions of the window; kept to 1/256 DIP, so that whole positions
  // stay whole.
  static float Position(float fraction, uint32_t size) {
    // An infinite or undefined fraction is placed at the left or top edge, so it does not reach
    // the control.
    if (!std::isfinite(fraction)) return 0;
    return std::round(fraction * float(size) * 256.0f) / 256.0f;
  }
  // SDL's finger ids as contact numbers: a small id keeps its number when free, others take the
  // lowest free one.
  uint32_t Contact(SDL_FingerID finger) {
    // A finger that is already down keeps the number it was given, even if SDL reports another
    // press for it.
    if (auto found = m_contacts.find(finger); found != m_contacts.end()) return found->second;
    auto taken = [&](uint32_t n) {
      return std::any_of(m_contacts.begin(), m_contacts.end(), [n](const auto& c) { return c.second == n; });
    };
    // SDL's ids are 64 bits wide and may be large. Finger 3 becomes contact 3 if no other finger
    // holds that number; finger 5000, with contacts 0 and 1 in use, becomes contact 2.
    uint32_t contact = finger >= 0 && finger < 100 && !taken(uint32_t(finger)) ? uint32_t(finger) : 0;
    if (contact != finger)
      while (taken(contact)) ++contact;
    m_contacts[finger] = contact;
    return contact;
  }

  CSession& m_session;
  uint32_t m_width;
  uint32_t m_height;
  // Holds the fingers now down; an entry lives from the press to the lift.
  std::map<SDL_FingerID, uint32_t> m_contacts;
};

// A null element counts as hidden, so the drawing functions can be given elements that the page
// does not have.
bool Visible(const Xaml::CUIElement* element) {
  return element && element->GetVisibility() == Xaml::Visibility::Visible && element->GetOpacity() > 0;
}

// Sizes are capped at 48 so that a large element does not cover the page, and an element without a
// laid-out size gets the fallback: a width of 100 gives 48, a width of 0 gives 40 for a button.
// The element must not be null, so Button checks Visible first.
double Extent(const Xaml::CFrameworkElement* element, bool width, double fallback) {
  const double value = width ? element->GetActualWidth() : element->GetActualHeight();
  return value > 0 ? std::min(value, 48.0) : fallback;
}

// Builds the path and leaves colour and filling to the caller. The four corner arcs run clockwise
// from the top right, and Cairo joins them with the straight sides.
void RoundedBox(cairo_t* cr, double x, double y, double w, double h) {
  // The radius is at most half of either side, so the arcs cannot overlap: a scroll bar 6 wide
  // gets 3 instead of 6.
  const double r = std::min({6.0, w / 2, h / 2});
  // Without a new sub-path Cairo would draw a line from the previous current point to the first
  // arc.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// Example: range 0 to 1000, viewport 500 and a track of 600 make a total of 1500, so the thumb is
// 200 long. At value 1000 it starts at 400 and ends exactly at the end of the track.
void ScrollBar(cairo_t* cr, const Xaml::CScrollBar* bar, bool vertical, double width, double height) {
  if (!Visible(bar)) return;
  const double low = bar->GetMinimum(), high = bar->GetMaximum();
  const double view = std::max(0.0, bar->GetDouble(Xaml::CScrollBar::ViewportSizeProperty()));
  const double total = high - low + view;
  // Written as a negation so that an undefined total is refused together with zero and negative
  // ones.
  if (!(total > 0) || !std::isfinite(total)) return;
  const double track = vertical ? height : width;
  // The thumb stays at least 16 long, so it can still be seen in a very long document.
  const double length = std::max(16.0, track * view / total);
  // The lengthened thumb could run past the end, so its start is held to the track. The inner max
  // keeps the upper bound at 0 or more when the track is shorter than the thumb, as std::clamp
  // needs ordered bounds.
  const double at = std::clamp((bar->GetValue() - low) / total * track, 0.0, std::max(0.0, track - length));
  cairo_set_source_rgba(cr, 0.2, 0.2, 0.2, 0.6);
  if (vertical)
    RoundedBox(cr, width - 8, at, 6, length);
  else
    RoundedBox(cr, at, height - 8, length, 6);
  cairo_fill(cr);
}

// x and y are the centre of the box. The font size is half the box height and must be set before
// the label is measured, since the measured width feeds into the width of the box.
void Button(cairo_t* cr, const Xaml::CFrameworkElement* element, double x, double y, const char* glyph) {
  if (!Visible(element)) return;
  const double h = Extent(element, false, 40);
  cairo_set_font_size(cr, h * 0.5);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, glyph, &extents);
  // A label wider than the element widens its box.
  const double w = std::max(Extent(element, true, 40), extents.width + h * 0.4);
  cairo_set_source_rgba(cr, 0.15, 0.15, 0.15, 0.75);
  RoundedBox(cr, x - w / 2, y - h / 2, w, h);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  // Cairo places text by its origin on the baseline. Subtracting the bearings centres the inked
  // area itself, so "-" sits in the middle instead of low or high.
  cairo_move_to(cr, x - extents.width / 2 - extents.x_bearing, y - extents.height / 2 - extents.y_bearing);
  cairo_show_text(cr, glyph);
}

// The overlay elements the control shows, as plain shapes where such elements sit.
void DrawOverlay(cairo_t* cr, const UWP::CControlPage& page, double width, double height) {
  // Positions are fixed offsets from the window's edges, not the elements' own layout; the page
  // decides only what is visible, the rough size and the page label.
  ScrollBar(cr, page.verticalScrollBar.Get(), true, width, height);
  ScrollBar(cr, page.horizontalScrollBar.Get(), false, width, height);
  if (Visible(page.zoomButtonGroup.Get())) {
    // The group is one element but is drawn as two boxes, 50 apart, for zooming in and out.
    Button(cr, page.zoomButtonGroup.Get(), width - 40, height - 110, "+");
    Button(cr, page.zoomButtonGroup.Get(), width - 40, height - 60, "-");
  }
  if (Visible(page.pageIndicator.Get())) {
    std::string label;
    // The two text parts are optional and checked separately; with both present the label reads
    // like "3 / 12".
    if (page.pageNumberText) label = TQ::Utf16ToUtf8(page.pageNumberText->GetText());
    if (page.pageCountText) label += " / " + TQ::Utf16ToUtf8(page.pageCountText->GetText());
    Button(cr, page.pageIndicator.Get(), width / 2, 30, label.c_str());
  }
  Button(cr, page.previousButton.Get(), 30, height / 2, "<");
  Button(cr, page.nextButton.Get(), width - 30, height / 2, ">");
  Button(cr, page.historyBackButton.Get(), 30, 30, "<<");
  Button(cr, page.historyForwardButton.Get(), 80, 30, ">>");
  Button(cr, page.favouritesButton.Get(), width - 80, 30, "*");
  Button(cr, page.menuButton.Get(), width - 30, 30, "=");
  if (Visible(page.drawProgressElement.Get())) {
    cairo_set_source_rgba(cr, 0.1, 0.4, 0.9, 0.8);
    cairo_set_line_width(cr, 4);
    // Three quarters of a circle, a still picture of a progress ring.
    cairo_arc(cr, width / 2, height / 2, 18, 0, 1.5 * M_PI);
    cairo_stroke(cr);
  }
}

// The window's picture: the control's surface, the overlay over it.
class CFrame {
 public:
  // The frame owns the texture and the Cairo surface but only borrows the renderer, which must
  // still exist when the frame is destroyed.
  CFrame(SDL_Renderer* renderer, uint32_t width, uint32_t height) : m_renderer(renderer) {
    Resize(width, height);
  }
  ~CFrame() { Free(); }
  // Both pictures are replaced together, so they always have the same size. A failed creation is
  // not reported here; Show finds it and returns false.
  void Resize(uint32_t width, uint32_t height) {
    Free();
    m_width = width;
    m_height = height;
    m_texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                  int(width), int(height));
    m_surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(width), int(height));
  }
  bool Show(CSession& session) {
    if (!m_texture || cairo_surface_status(m_surface) != CAIRO_STATUS_SUCCESS) return false;
    // Cairo must finish its pending drawing before the pixels are changed directly, and must be
    // told afterwards with mark_dirty, or it may work from stale contents.
    cairo_surface_flush(m_surface);
    uint8_t* data = cairo_image_surface_get_data(m_surface);
    const int stride = cairo_image_surface_get_stride(m_surface);
    // The control's picture is premultiplied B, G, R, A: Cairo's ARGB32 on this machine.
    const Xaml::CSurfaceSnapshot picture = session.Host().Snapshot();
    // The control's picture can differ in size from the window, so only the common part is copied.
    // Negative sizes count as 0: a picture 700 high in a window 600 high gives 600 rows.
    const uint32_t rows = std::min<uint32_t>(m_height, uint32_t(std::max(0, picture.height)));
    const size_t bytes = size_t{std::min<uint32_t>(m_width, uint32_t(std::max(0, picture.width)))} * 4;
    for (uint32_t y = 0; y < m_height; ++y) {
      uint8_t* row = data + size_t{y} * stride;
      // The whole row is filled first, so parts the picture does not reach show an even tone and
      // not the previous frame.
      std::fill(row, row + size_t{m_width} * 4, uint8_t{0x60});
      // Source and target rows have separate strides, so they are copied one at a time.
      if (y < rows) std::memcpy(row, picture.pixels.data() + size_t{y} * picture.stride, bytes);
    }
    cairo_surface_mark_dirty(m_surface);
    cairo_t* cr = cairo_create(m_surface);
    DrawOverlay(cr, session.Control()->GetPage(), m_width, m_height);
    cairo_destroy(cr);
    // The overlay must have reached the memory before SDL uploads it from there.
    cairo_surface_flush(m_surface);
    SDL_UpdateTexture(m_texture, nullptr, data, stride);
    SDL_RenderClear(m_renderer);
    SDL_RenderCopy(m_renderer, m_texture, nullptr, nullptr);
    SDL_RenderPresent(m_renderer);
    return true;
  }

 private:
  // The pointers are cleared, so a second call does nothing and Resize can start with it on a new
  // object.
  void Free() {
    if (m_texture) SDL_DestroyTexture(m_texture);
    if (m_surface) cairo_surface_destroy(m_surface);
    m_texture = nullptr;
    m_surface = nullptr;
  }
  SDL_Renderer* m_renderer;
  SDL_Texture* m_texture = nullptr;
  cairo_surface_t* m_surface = nullptr;
  uint32_t m_width = 0;
  uint32_t m_height = 0;
};

// Plays the script, if there is one, writes the snapshot, and then either ends or serves the user
// until the window is closed. The return value is the exit code; exceptions from the session pass
// through to main.
int Run(const Options& options, SDL_Window* window, SDL_Renderer* renderer) {
  std::vector<Step> steps;
  std::string error;
  // The script is read before the document is opened, so a bad script gives 2 without loading the
  // file.
  if (options.script && !ReadScript(options.script, steps, error)) {
    std::fprintf(stderr, "orvane-window: %s\n", error.c_str());
    return 2;
  }
  CSession session(options.file, options.width, options.height);
  // The session is declared first and therefore destroyed last, after the input that refers to it.
  CEventInput input(session, options.width, options.height);
  CFrame frame(renderer, options.width, options.height);
  SDL_Event e;
  bool quit = false;
  if (options.script) {
    // The window system's own events so far (the window shown, the pointer entering) first.
    while (SDL_PollEvent(&e)) quit = quit || e.type == SDL_QUIT;
    // Set only after the early events have been drained; those were discarded except for a request
    // to quit.
    input.scripted = true;
    for (const Step& step : steps) {
      // Time and tool changes have no SDL event, so they go straight to the session, in their
      // place among the other steps.
      if (step.kind == Step::Kind::Advance || step.kind == Step::Kind::Tool) {
        session.Apply(step);
        continue;
      }
      if (!input.Push(step)) {
        std::fprintf(stderr, "orvane-window: SDL took no event: %s\n", SDL_GetError());
        return 1;
      }
      // The queue is emptied before the next step, so steps take effect in order. A request to
      // quit is only remembered: the remaining steps and the snapshot are still done, and the user
      // loop is then skipped.
      while (SDL_PollEvent(&e)) {
        quit = quit || e.type == SDL_QUIT;
        input.Deliver(e);
      }
      // A wheel step sets SDL's global modifier state; clearing it after delivery keeps Ctrl of
      // one step out of the next.
      SDL_SetModState(KMOD_NONE);
      // Work the step has queued in the host runs now, so that the next step meets its results.
      session.Host().Pump();
    }
    // From here on the user's own mouse is taken again and the script's device number has no
    // special meaning.
    input.scripted = false;
  }
  frame.Show(session);
  if (options.snapshot) {
    if (!session.WriteSnapshot(options.snapshot)) {
      std::fprintf(stderr, "orvane-window: cannot write %s\n", options.snapshot);
      return 1;
    }
    std::printf("{\"snapshot\":%s}\n", JsonText(Widen(options.snapshot)).c_str());
  }
  // The window may stay open for long, and a program reading the output through a pipe needs the
  // snapshot line now.
  std::fflush(stdout);
  if (options.exit) return 0;

  // The user's turn, on the real clock.
  Uint64 last = SDL_GetTicks64();
  while (!quit) {
    // Waits at most 16 ms, so time-driven changes go on without input, at roughly 60 rounds a
    // second. Once an event arrives, all waiting ones are handled before the next picture is
    // drawn.
    if (SDL_WaitEventTimeout(&e, 16)) {
      do {
        if (e.type == SDL_QUIT) {
          quit = true;
        } else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED &&
                   e.window.data1 > 0 && e.window.data2 > 0) {
          const auto w = uint32_t(e.window.data1), h = uint32_t(e.window.data2);
          // The control's layout, the scaling of finger positions and the frame must change
          // together; otherwise touches land in the wrong place or the picture is cut. Sizes of
          // zero do not get here.
          session.Host().Layout(w, h);
          input.SetSize(w, h);
          frame.Resize(w, h);
        } else {
          input.Deliver(e);
        }
      } while (SDL_PollEvent(&e));
    }
    const Uint64 now = SDL_GetTicks64();
    // One round advances the control by at most a second: after a pause of 5 s it moves on by 1000
    // ms, and the rest is dropped because `last` is set to now.
    session.Host().Advance(static_cast<uint32_t>(std::min<Uint64>(now - last, 1000)));
    last = now;
    session.Host().Pump();
    // Drawn after advancing and pumping, so the picture includes what this round's input and time
    // have changed.
    frame.Show(session);
  }
  (void)window;
  return 0;
}

}  // namespace
}  // namespace TQ::Sample::Window

// Sets up SDL, the window, the renderer and the clipboard, and takes them down in the reverse
// order. The session and the frame live inside Run, so they are gone before the renderer is
// destroyed, also when an exception ends Run.
int main(int argc, char** argv) {
  using namespace TQ::Sample::Window;
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: orvane-window FILE [--size WxH] [--script SCRIPT] [--snapshot OUT.png] [--exit]\n");
    return 2;
  }
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "orvane-window: no window system: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window =
      SDL_CreateWindow("orvane-window", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, int(options.width),
                       int(options.height), SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
  // With no window the renderer stays null as well, so the one check below covers both failures.
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  if (!renderer) {
    std::fprintf(stderr, "orvane-window: cannot open a window: %s\n", SDL_GetError());
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
    return 1;
  }
  // Installed before the session exists, so the control works with the window system's clipboard
  // from its first use.
  TQ::Platform::Clipboard::SetBackend(std::make_shared<CSdlClipboard>());
  // Stays 1 when Run throws; each handler below only prints its message and then the common
  // clean-up follows.
  int status = 1;
  try {
    status = Run(options, window, renderer);
  } catch (const TQ::CException& error) {
    std::fprintf(stderr, "orvane-window: cannot show %s (error %d)\n", options.file, int(error.GetCode()));
  } catch (const TQ::Platform::CRuntimeException& error) {
    std::fprintf(stderr, "orvane-window: cannot show %s (platform error 0x%08x)\n", options.file,
                 unsigned(error.GetResult()));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "orvane-window: %s\n", error.what());
  } catch (...) {
    std::fprintf(stderr, "orvane-window: cannot show %s\n", options.file);
  }
  // The backend is removed while SDL is still running, so the clipboard does not keep one that
  // depends on SDL after SDL_Quit.
  TQ::Platform::Clipboard::SetBackend(nullptr);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return status;
}
