#pragma once
// Plain text laid out in a box with one font, size, style, alignment, wrapping and trimming; the
// size it takes, and the layout drawn later.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/color_record.h"
#include "platform/com/com_base.h"

struct ID2D1RenderTarget;
struct IDWriteTextLayout;

namespace TQ {
struct tq_point;
struct tq_rect;

namespace Graphics {
struct TextStyle;

class ITextMeasurer : public IRefObject {
 public:
  // Lays `text` out in a box of `width` by `height`: `rect` gets the width (trailing white space
  // included) and height of the layout, and as y the negative depth below the first baseline; its
  // x is left alone. False when no layout could be made.
  virtual bool Measure(const char16_t* text, double width, double height, const TextStyle& style,
                       tq_rect& rect) = 0;

 protected:
  ~ITextMeasurer() = default;
};

class CD2DTextDrawer final : public CRefCounter<ITextMeasurer> {
 public:
  CD2DTextDrawer() = default;

  bool Measure(const char16_t* text, double width, double height, const TextStyle& style,
               tq_rect& rect) override;
  // Draws the last layout with its top left at `origin`, in the colour's red, green and blue.
  void Draw(ID2D1RenderTarget* target, const tq_point& origin, const ColorRecord& colour);
  // The last layout (null when none); not counted for the caller.
  IDWriteTextLayout* GetLayout() const { return m_layout.Get(); }

 private:
  ~CD2DTextDrawer() override;

  TComPtr<IDWriteTextLayout> m_layout;
};

ISmartPtr<CD2DTextDrawer> CreateTextMeasurer();

}  // namespace Graphics
}  // namespace TQ
