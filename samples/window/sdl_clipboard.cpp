#include "samples/window/sdl_clipboard.h"

#include <SDL.h>

#include <string>

#include "engine/foundation/text/utf8.h"
#include "platform/runtime_object.h"
#include "samples/window/window_session.h"

namespace TQ::Sample::Window {

std::optional<std::u16string> CSdlClipboard::ReadText() {
  if (!SDL_HasClipboardText()) return std::nullopt;
  char* text = SDL_GetClipboardText();
  if (!text) Platform::ThrowRuntimeError(Platform::kAccessDenied);
  std::u16string wide = Widen(text);
  SDL_free(text);
  return wide;
}

void CSdlClipboard::WriteText(std::u16string_view text) {
  // SDL takes a C string: text up to an embedded NUL is what reaches the clipboard.
  const std::string narrow = Utf16ToUtf8(text);
  if (SDL_SetClipboardText(narrow.c_str()) != 0) Platform::ThrowRuntimeError(Platform::kAccessDenied);
}

}  // namespace TQ::Sample::Window
