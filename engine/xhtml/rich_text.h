#pragma once
// A styled text as the HTML layer holds it (the rich text of annotations and fields): its characters
// and, per character, a style object; characters of one style share the same object.

#include <cstdint>
#include <string_view>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/text/ref_string.h"

namespace TQ {
struct ColorRecord;
class IStream;

namespace Content {
class IAutoText;
}
namespace XML {
class Node;
}

namespace XHTML {

// The bits of IRichTextStyle::Compare: which properties of two styles differ.
enum RichStyleDifference : uint32_t {
  RichStyleAlign = 0x01,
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

// The full character style: what the rich text edits and reads from and writes to CSS.
class IRichTextStyleEx : public IRichTextStyle {
 public:
  // Null gives an empty name.
  virtual void SetFontName(const char16_t* name) = 0;
  virtual void SetFontSize(double size) = 0;
  virtual void SetItalic(bool italic) = 0;
  virtual void SetWeight(int32_t weight) = 0;
  virtual void SetStretch(int32_t stretch) = 0;
  virtual void SetUnderline(bool underline) = 0;
  virtual bool IsLineThrough() = 0;
  virtual void SetLineThrough(bool lineThrough) = 0;
  // Any colour model; kept as float RGB.
  virtual void SetColor(const ColorRecord& color) = 0;
  // 1 left, 2 centre, 3 right, 4 justify.
  virtual int32_t GetTextAlign() = 0;
  virtual void SetTextAlign(int32_t align) = 0;
  virtual double GetLineHeightValue() = 0;
  // In em.
  virtual void SetLineHeight(double lineHeight) = 0;
  virtual double GetLetterSpacing() = 0;
  virtual void SetLetterSpacing(double spacing) = 0;
  // The vertical offset in points.
  virtual double GetVerticalAlign() = 0;
  virtual void SetVerticalAlign(double offset) = 0;
  virtual ISmartPtr<IRichTextStyleEx> Clone() = 0;
  // CSS declarations ("font-size:10pt;color:#ff0000"); malformed ones are skipped.
  virtual void ParseCss(std::u16string_view css) = 0;
  // Appends the declarations of the properties in `mask` (RichStyleDifference bits).
  virtual void ToCss(WString& text, uint32_t mask) = 0;
  // The unit: 0 factor of the font size, 1 em, 2 percent, 3 points, 4 picas.
  virtual int32_t GetLineHeight(double& value) = 0;

 protected:
  ~IRichTextStyleEx() = default;
};

class IRichText : public IRefObject {
 public:
  virtual int32_t GetLength() = 0;
  // The characters, line breaks as CR; null for an empty text.
  virtual ISmartPtr<IStr> GetText() = 0;
  // The style the text is drawn in before per-character styles; not counted for the caller.
  virtual IRichTextStyle* GetDefaultStyle() = 0;
  // Not counted for the caller; ErrorOutOfRange past the end.
  virtual IRichTextStyle* GetStyleAt(int32_t index) = 0;
  // The style of the last character, or the style of an empty text; counted for the caller.
  virtual ISmartPtr<IRichTextStyleEx> GetCurrentStyle() = 0;
  virtual void SetStyle(int32_t start, int32_t count, IRichTextStyleEx* style) = 0;
  // LF and CR LF are stored as one CR. Without a style the text takes its neighbour's.
  virtual void InsertText(int32_t position, std::u16string_view text, IRichTextStyleEx* style) = 0;
  virtual void InsertLineBreak(int32_t position) = 0;
  virtual void Delete(int32_t start, int32_t count) = 0;

 protected:
  ~IRichText() = default;
};

// The rich-text value and the default style string of an annotation or a field, as texts; null
// stands for none, and setting null or an empty text removes the entry.
class IRichTextAccessor {
 public:
  virtual ISmartPtr<IStr> GetRichContents() = 0;
  virtual void SetRichContents(const char16_t* text) = 0;
  virtual ISmartPtr<IStr> GetDefaultStyle() = 0;
  virtual void SetDefaultStyle(const char16_t* text) = 0;

 protected:
  ~IRichTextAccessor() = default;
};

// One run of a line drawn in one style.
struct RichTextRun {
  WString text;
  ISmartPtr<IRichTextStyleEx> style;
  // Every character of the run has a WinAnsi code.
  bool winAnsi = true;
};

class IRichTextEx : public IRichText {
 public:
  // Replaces the characters with the accessor's rich text, its default style string read first.
  virtual void LoadRichText(IRichTextAccessor* accessor) = 0;
  virtual void SaveRichText(IRichTextAccessor* accessor) = 0;
  // As XHTML, or as plain text in `codePage` (0: detected), which puts the text in plain mode.
  virtual void LoadFromStream(IStream* stream, bool asXhtml, uint32_t codePage) = 0;
  // Appends the content of an XHTML element tree.
  virtual void LoadXhtml(XML::Node* root) = 0;
  // False in plain mode, where the text has no styles.
  virtual bool IsRich() = 0;
  virtual char16_t GetCharAt(int32_t position) = 0;
  // The runs of the line at `position`, which moves past the line's end.
  virtual void GetLineRuns(int32_t& position, tq_vector<RichTextRun>& runs) = 0;
  // Appends the plain-mode line at `position`; true when all its characters have WinAnsi codes.
  virtual bool ReadPlainLine(int32_t& position, WString& text) = 0;
  // Not counted: the caller keeps the source alive while it is set.
  virtual void SetAutoTextSource(Content::IAutoText* source) = 0;
  virtual Content::IAutoText* GetAutoTextSource() = 0;
  virtual bool IsAutoText() = 0;
  virtual void UpdateAutoText(int32_t pageIndex, int32_t unused) = 0;

 protected:
  ~IRichTextEx() = default;
};

}  // namespace XHTML
}  // namespace TQ
