#pragma once
// The counted wide string that engine interfaces return where a caller keeps a text.

#include <cstdint>
#include <string_view>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {

class IStr : public IRefObject {
 public:
  // The zero-terminated UTF-16 text, valid while the object lives; a NUL inside the text shows
  // as a blank here, so that the zero-terminated form holds the whole text.
  virtual const char16_t* GetText() = 0;
  // The whole text as it was given, NUL code units included.
  virtual std::u16string_view GetView() = 0;

 protected:
  ~IStr() = default;
};

class CRefString final : public CRefCounter<IStr> {
 public:
  // Null is taken as the empty text.
  static ISmartPtr<IStr> Create(const char16_t* text);
  static ISmartPtr<IStr> CreateFromWide(const WString& text);
  // `text` in `codePage` (a code page of the system services), converted to UTF-16 first; null
  // is taken as the empty text.
  static ISmartPtr<IStr> CreateFromNarrow(const char* text, uint32_t codePage);

  int32_t GetType() const override { return 2; }
  const char16_t* GetText() override { return m_blanked.empty() ? m_text.c_str() : m_blanked.c_str(); }
  std::u16string_view GetView() override { return m_text; }

 private:
  explicit CRefString(const char16_t* text, size_t length);
  ~CRefString() override = default;

  WString m_text;
  // The zero-terminated form of a text that holds NUL; empty for every other text.
  WString m_blanked;
};

// The text of a held string, NUL code units included; empty when none is held.
WString GetRefStringText(IStr* str);
// The text of a held string; `fallback` when none is held.
WString GetRefStringTextOr(IStr* str, const char16_t* fallback);

}  // namespace TQ
