#pragma once
// The clipboard backend of the window program: the window system's clipboard through SDL. SDL
// needs its video subsystem (and on X11 a window, which owns the selection) before it is used.

#include "platform/devices/clipboard/clipboard.h"

namespace TQ::Sample::Window {

class CSdlClipboard final : public Platform::Clipboard::IClipboardBackend {
 public:
  std::optional<std::u16string> ReadText() override;
  void WriteText(std::u16string_view text) override;
};

}  // namespace TQ::Sample::Window
