#pragma once
// Auto-text: patterns whose private-use characters stand for values of the document (page
// number, page label, page count, title ...), expanded by the document that shows them.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/text/ref_string.h"

namespace TQ {
namespace Content {

class IAutoTextMacro {
 public:
  // The page the text is shown on, -1 for none.
  virtual int32_t GetPageIndex() = 0;
  // The pattern's characters, zero-terminated.
  virtual const char16_t* GetPattern() = 0;
  // The expanded text (copied).
  virtual void SetResult(const char16_t* text) = 0;

 protected:
  ~IAutoTextMacro() = default;
};

class IAutoText {
 public:
  // Writes the expanded text into the macro; true when every macro character was known.
  virtual bool ExpandAutoText(IAutoTextMacro* macro) = 0;

 protected:
  ~IAutoText() = default;
};

// The pattern and alignment of a rich text that is an auto text, kept in the properties of its
// "tqautotext" mark.
class IAutoTextPattern {
 public:
  // Null when the text has no auto-text properties.
  virtual ISmartPtr<IStr> GetPattern() = 0;
  // Null or empty turns an auto text back into plain text.
  virtual void SetPattern(const char16_t* pattern) = 0;
  // 1 left, 2 centre, 3 right.
  virtual int32_t GetAlign() = 0;
  // ErrorInvalidUse without auto-text properties.
  virtual void SetAlign(int32_t align) = 0;

 protected:
  ~IAutoTextPattern() = default;
};

// The macro object handed to the document that expands a pattern.
class CAutoMacro final : public IAutoTextMacro {
 public:
  CAutoMacro(const char16_t* pattern, int32_t pageIndex) : m_pattern(pattern ? pattern : u""), m_page(pageIndex) {}

  int32_t GetPageIndex() override { return m_page; }
  const char16_t* GetPattern() override { return m_pattern; }
  // ErrorInvalidParam for null.
  void SetResult(const char16_t* text) override;
  const WString& GetResult() const { return m_result; }

 private:
  const char16_t* m_pattern;
  WString m_result;
  int32_t m_page;
};

// The mark tag of auto texts.
inline constexpr const char16_t* kAutoTextTag = u"tqautotext";

}  // namespace Content
}  // namespace TQ
