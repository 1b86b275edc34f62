#pragma once
// An in-page editing control of the viewer, the callback through which it makes its text layouts
// and brushes while it lays itself out, and the text layout it edits.

#include <cstdint>

#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/color_record.h"

struct ID2D1Brush;
struct IDWriteTextLayout;

namespace TQ {
struct tq_matrix;
struct tq_size;

namespace Graphics {
class IRegion;
}
namespace XHTML {
class IRichText;
}

namespace Controls {

// Kinds of IControl::GetKind.
enum ControlKind : int32_t {
  ControlPopup = 0,
  ControlText = 1,
  ControlCombo = 2,
  ControlList = 3,
  ControlButton = 4,
  ControlFreeText = 5,
  ControlCalendar = 6,
  ControlRichTextBox = 7,
  ControlRCText = 8,
  ControlRedact = 9,
};

// Directions of ITextLayout::Navigate.
enum NavigateDirection : int32_t {
  NavigateLineUp = 0,
  NavigateLineDown = 1,
  NavigateLineStart = 4,
  NavigateLineEnd = 5,
};

class ITextLayout : public IRefObject {
 public:
  virtual int32_t Update() = 0;
  // True when the text overflows the box.
  virtual bool SetRichText(XHTML::IRichText* text, bool applyDpi) = 0;
  virtual bool SetText(const WString& text, double* scale) = 0;
  virtual void Setup(const tq_rect& box, double sizeFactor, const char16_t* family, double* lineSpacing,
                     double* baseline) = 0;
  virtual void GetCaretRect(int32_t index, tq_rect& cell, bool& rightEdge) = 0;
  virtual bool UsesContentLayout() = 0;
  virtual tq_rect* GetBox() = 0;
  virtual void SetBox(const tq_rect& box) = 0;
  virtual WString* GetText() = 0;
  // Not counted for the caller; null before text is set.
  virtual IDWriteTextLayout* GetDWriteLayout() = 0;
  virtual int32_t HitTest(double x, double y, bool advance) = 0;
  virtual int32_t Navigate(int32_t index, int32_t direction) = 0;
  virtual bool IsInside(double x, double y) = 0;
  virtual tq_size GetSize() = 0;
  virtual bool IsMultiline() = 0;
  virtual void SetMultiline(bool multiline) = 0;
  virtual bool IsRich() = 0;
  virtual void SetAlignment(int32_t alignment) = 0;
  virtual double GetLineHeight() = 0;
  virtual void SetMatrix(const tq_matrix& matrix) = 0;
  virtual void GetMatrix(tq_matrix& matrix) = 0;
  virtual void InsertText(int32_t index, const char16_t* text, int32_t length) = 0;
  virtual void DeleteText(int32_t index, int32_t count) = 0;
  // Null where the layout has no shapes of ranges.
  virtual Graphics::IRegion* GetRangeShape(int32_t start, int32_t end) = 0;

 protected:
  ~ITextLayout() = default;
};

class IControlRenderer {
 public:
  // New layouts with one reference for the caller.
  virtual ITextLayout* CreateRichTextLayout(XHTML::IRichText* text) = 0;
  virtual ITextLayout* CreateTextLayout(bool multiline, int32_t alignment) = 0;
  // A brush the caller owns (one reference).
  virtual ID2D1Brush* CreateBrush(const ColorRecord& colour) = 0;

 protected:
  ~IControlRenderer() = default;
};

class IControl : public IRefObject {
 public:
  virtual int32_t GetKind() = 0;
  virtual bool IsVisible() = 0;
  virtual bool IsHovered() = 0;
  // Lays the control out in `area` (device units) and gives the rectangle to draw in.
  virtual tq_rect Layout(const tq_matrix& matrix, const tq_rect& area, uint32_t dpi,
                         IControlRenderer* renderer) = 0;

 protected:
  ~IControl() = default;
};

}  // namespace Controls
}  // namespace TQ
