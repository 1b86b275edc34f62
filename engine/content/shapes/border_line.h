#pragma once
// One line of a table's grid or outline: a pen, a colour and a line style, with its stored form
// under a key of the owner's "tqshape" properties.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/color_record.h"

namespace TQ {
namespace PDF {
class IRawProps;
}
namespace Content {

class IPen;
class IRichContentEx;

enum BorderLineStyle : uint32_t {
  BorderSolid = 1,
  BorderDotted = 2,
  BorderDashed = 3,
  BorderDashDot = 4,
  BorderDashDotDot = 5,
};

class IBorderLine : public IRefObject {
 public:
  virtual IPen* GetPen() = 0;
  virtual void SetPen(IPen* pen) = 0;
  virtual const ColorRecord* GetColor() = 0;
  // Any gray, RGB or CMYK form, kept as floats; none stays none. ErrorInvalidParam otherwise.
  virtual void SetColor(const ColorRecord& color) = 0;
  virtual uint32_t GetLineStyle() = 0;
  virtual void SetLineStyle(uint32_t style) = 0;

 protected:
  ~IBorderLine() = default;
};

class CBorderLine final : public CRefCounter<IBorderLine> {
 public:
  // The pen belongs to the owner's content; the line only refers to it.
  CBorderLine(IPen* pen, const ColorRecord& color, uint32_t style);

  IPen* GetPen() override { return m_pen; }
  void SetPen(IPen* pen) override { m_pen = pen; }
  const ColorRecord* GetColor() override { return &m_color; }
  void SetColor(const ColorRecord& color) override;
  uint32_t GetLineStyle() override { return m_style; }
  void SetLineStyle(uint32_t style) override { m_style = style; }

  ISmartPtr<CBorderLine> CloneBorderLine() const;
  // data is the line's own sub-dictionary; the pen is made through the content.
  static ISmartPtr<CBorderLine> ReadBorderLine(PDF::IRawProps* data, IRichContentEx* factory);
  void WriteBorderLine(PDF::IRawProps* data, const char16_t* key) const;

 private:
  IPen* m_pen;
  ColorRecord m_color{};
  uint32_t m_style;
};

// The dash pattern of a line style for a pen of the width: dash, gap, dash ...; 0 for solid.
uint32_t BorderDashPattern(uint32_t style, double width, double pattern[6]);

// The "Clr" text of a colour: the form code and four components, "." as decimal point whatever
// the host locale ("34,1,.5,0,0").
void FormatBorderColor(const ColorRecord& color, char16_t* out, uint32_t capacity);
// Reads a "Clr" text. Components missing from the text read as 0; a form other than none, gray,
// RGB or CMYK reads as none.
ColorRecord ParseBorderColor(const char16_t* text);

}  // namespace Content
}  // namespace TQ
