#pragma once
// The system clipboard, text only, in the platform's shape: a data package is put on it, and a
// view of what it holds answers which formats are there and hands the text out asynchronously.
// Where the text lives is a backend: the in-process one (the default, used by tests and headless
// hosts) or one a window host installs over its window system's clipboard.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/async_operation.h"
#include "platform/rt/rt_object.h"

namespace TQ::Platform::Clipboard {

// The name of the standard text format.
inline constexpr std::u16string_view kTextFormat = u"Text";

// What a clipboard keeps its text in. Called on the user-interface thread.
class IClipboardBackend {
 public:
  virtual ~IClipboardBackend() = default;
  // The text it holds, or nothing; an access failure raises CRuntimeException.
  virtual std::optional<std::u16string> ReadText() = 0;
  virtual void WriteText(std::u16string_view text) = 0;
};

// Text held by the process itself. Denying access makes every read and write raise
// kAccessDenied, as a clipboard held by another program does.
class CInProcessBackend final : public IClipboardBackend {
 public:
  std::optional<std::u16string> ReadText() override;
  void WriteText(std::u16string_view text) override;
  void Clear();
  void SetAccessDenied(bool denied);
  // Writes so far.
  uint64_t GetWriteCount() const;

 private:
  mutable std::mutex m_lock;
  std::optional<std::u16string> m_text;
  bool m_denied = false;
  uint64_t m_writes = 0;
};

// The backend of the process; null installs a new in-process one. Returns the one it replaced.
std::shared_ptr<IClipboardBackend> SetBackend(std::shared_ptr<IClipboardBackend> backend);
// The installed backend (an in-process one until another is installed).
std::shared_ptr<IClipboardBackend> GetBackend();

class CDataPackage final : public CRtObject {
 public:
  const char16_t* GetClassName() const noexcept override {
    return u"Windows.ApplicationModel.DataTransfer.DataPackage";
  }
  void SetText(std::u16string text) { m_text = std::move(text); }
  const std::optional<std::u16string>& GetText() const { return m_text; }

 private:
  std::optional<std::u16string> m_text;
};

using CTextOperation = CAsyncOperation<std::u16string>;

// What the clipboard held when the view was taken.
class CDataPackageView final : public CRtObject {
 public:
  explicit CDataPackageView(std::optional<std::u16string> text) : m_text(std::move(text)) {}
  const char16_t* GetClassName() const noexcept override {
    return u"Windows.ApplicationModel.DataTransfer.DataPackageView";
  }
  bool Contains(std::u16string_view format) const { return format == kTextFormat && m_text.has_value(); }
  // The text, as the platform's read does: it completes later, in a call queued on the calling
  // thread's dispatcher (at once without one), so the caller always returns first. A view
  // without text ends in error (kDataNotAvailable).
  CRuntimePtr<CTextOperation> GetTextAsync();

 private:
  std::optional<std::u16string> m_text;
};

// The platform's answer for a format the content does not hold.
constexpr HResult kDataNotAvailable = static_cast<HResult>(0x80040064u);

// A view of the current content; the backend's access failure raises.
CRuntimePtr<CDataPackageView> GetContent();
// Puts the package's text on the clipboard (a package without text empties nothing and writes
// nothing); null raises kInvalidPointer.
void SetContent(CDataPackage* package);

}  // namespace TQ::Platform::Clipboard
