#pragma once
// What the window program and its headless replay share: a scripted input step, the script
// reader, and a session that shows a file in the viewer control on the headless user-interface
// host, with an input injector on the control.
//
// Script lines (blank lines and lines starting with # are skipped):
//   press X Y [left|right|middle]     move X Y     release X Y [left|right|middle]
//   wheel D X Y [ctrl]                (D in 120ths of a notch)
//   key NAME|CODE [ctrl] [shift]      (a press and release; NAME: a letter, a digit, PageDown,
//                                      PageUp, Home, End, Left, Up, Right, Down, Insert, Delete,
//                                      Enter, Escape, Tab, Back, Space; CODE: a virtual key of
//                                      two or three decimal digits, 10 to 255)
//   type TEXT                         (the rest of the line, UTF-8)
//   touch down|move|up N X Y          advance MS          tool MODE

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rt/rt_object.h"

namespace TQ {
namespace Platform::Xaml {
class CInputInjector;
}
namespace UWP {
class PDFOrvaneControl;
namespace Testing {
class CUiHost;
}
namespace Viewer {
class ViewableDocument;
}
}  // namespace UWP

namespace Sample::Window {

struct Step {
  enum class Kind { Press, Move, Release, Wheel, Key, Type, Touch, Advance, Tool };
  enum class Touch { Down, Move, Up };
  Kind kind = Kind::Move;
  float x = 0;
  float y = 0;
  int32_t button = 0;  // Platform::Xaml::MouseButton
  int32_t delta = 0;
  int32_t key = 0;
  uint32_t modifiers = 0;  // VirtualKeyModifiers
  Touch touch = Touch::Down;
  uint32_t contact = 0;
  uint32_t value = 0;  // milliseconds or tool mode
  std::string text;
};

// The steps of a script file; false with `error` naming the file or the first bad line.
bool ReadScript(const char* path, std::vector<Step>& steps, std::string& error);
// The virtual key of a name or a decimal code (a single digit names the digit's key).
std::optional<int32_t> KeyByName(std::string_view name);
// UTF-8 as UTF-16, through the engine's code-page conversion (a broken sequence gives U+FFFD).
std::u16string Widen(std::string_view text);

class CSession {
 public:
  // Opens the file and shows it in a control laid out at width x height DIPs, pumped until its
  // first picture. A file that cannot be opened raises its engine error.
  CSession(const char* file, uint32_t width, uint32_t height);
  ~CSession();
  CSession(const CSession&) = delete;
  CSession& operator=(const CSession&) = delete;

  UWP::Testing::CUiHost& Host() { return *m_host; }
  UWP::PDFOrvaneControl* Control() { return m_control; }
  Platform::Xaml::CInputInjector& Input() { return *m_input; }

  // A step handed straight to the injector (or the host, for advance and tool), then the host
  // pumped.
  void Apply(const Step& step);
  // The steps that are no device input.
  void Advance(uint32_t milliseconds);
  void SetTool(uint32_t mode);
  // The part of the control's picture its view covers, as PNG; false when it cannot be written.
  bool WriteSnapshot(const char* path) const;

 private:
  std::unique_ptr<UWP::Testing::CUiHost> m_host;
  UWP::PDFOrvaneControl* m_control = nullptr;
  Platform::CRuntimePtr<UWP::Viewer::ViewableDocument> m_document;
  std::unique_ptr<Platform::Xaml::CInputInjector> m_input;
};

}  // namespace Sample::Window
}  // namespace TQ
