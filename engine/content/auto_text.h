#pragma once
// Auto-text: patterns whose private-use characters stand for values of the document (page
// number, page label, page count, title ...), expanded by the document that shows them.

#include <cstdint>

namespace TQ {
namespace Content {

class IAutoTextMacro {
 public:
  // The page the text is shown on, -1 for none.
  virtual int32_t GetPageIndex() = 0;
  // The pattern's characters, zero-terminated.
  virtual const char16_t* GetPattern() = 0;
  // The expanded text (copied); null is ignored.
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

}  // namespace Content
}  // namespace TQ
