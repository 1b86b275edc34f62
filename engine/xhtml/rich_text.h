#pragma once
// A styled text as the HTML layer holds it (the rich text of annotations and fields): its characters
// and, per character, a style object; characters of one style share the same object.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/text/ref_string.h"

namespace TQ {
struct ColorRecord;

namespace XHTML {

// The bits of IRichTextStyle::Compare: which properties of two styles differ.
enum RichStyleDifference : uint32_t {
  RichStyleShift = 0x02,
  RichStyleSize = 0x04,
  RichStyleItalic = 0x08,
  RichStyleWeight = 0x10,
  RichStyleFamily = 0x20,
  RichStyleColor = 0x40,
  RichStyleUnderline = 0x80,
  RichStyleStrikethrough = 0x100,
  RichStyleStretch = 0x200,
};

class IRichTextStyle : public IRefObject {
 public:
  // The font family; null when the style names none.
  virtual ISmartPtr<IStr> GetFontName() = 0;
  // Points.
  virtual double GetFontSize() = 0;
  virtual bool IsItalic() = 0;
  // 100 … 950.
  virtual int32_t GetWeight() = 0;
  // 1 … 9 (5 normal).
  virtual int32_t GetStretch() = 0;
  virtual bool IsUnderline() = 0;
  virtual bool IsStrikethrough() = 0;
  // Null when the style sets no colour.
  virtual const ColorRecord* GetColor() = 0;
  // 1 left, 2 centre, 3 right; other codes leave the default.
  virtual int32_t GetAlignment() = 0;
  // Positive raises the text.
  virtual double GetBaselineShift() = 0;
  // RichStyleDifference bits of the properties in which `other` differs.
  virtual uint32_t Compare(IRichTextStyle* other) = 0;

 protected:
  ~IRichTextStyle() = default;
};

class IRichText : public IRefObject {
 public:
  virtual int32_t GetLength() = 0;
  // The characters; null for an empty text.
  virtual ISmartPtr<IStr> GetText() = 0;
  // Not counted for the caller.
  virtual IRichTextStyle* GetDefaultStyle() = 0;
  virtual IRichTextStyle* GetStyleAt(int32_t index) = 0;

 protected:
  ~IRichText() = default;
};

}  // namespace XHTML
}  // namespace TQ
