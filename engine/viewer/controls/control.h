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
namespace Content {
class IObjectTrunk;
}
namespace XHTML {
class IRichText;
}
namespace PDF {
class IAnnot;
}
namespace Viewer {
class IViewerEvents;
}

namespace Controls {

// The viewer-object kind that every control answers to GetType, so that holders tell controls from
// annotations and live notes.
constexpr int32_t kControlObjectType = 8192;

// Answers of IControl::OnPointer and OnKey.
enum ControlResult : int32_t {
  // The input is not for the control: the caller goes on routing it.
  ControlResultNone = 0,
  ControlResultHandled = 1,
  // The control is finished with (a drop-down list chose an item, a popup asks to be closed).
  ControlResultDone = 2,
  ControlResultRedraw = 3,
  // Handled and redrawn; the caller still passes the pointer event on to its own handling.
  ControlResultRedrawPass = 4,
};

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
  // New layouts with one reference for the caller. The rich one lays out the text object that
  // `entry` holds with the object's own line layout.
  virtual ITextLayout* CreateRichTextLayout(Content::IObjectTrunk* entry) = 0;
  virtual ITextLayout* CreateTextLayout(bool multiline, int32_t alignment) = 0;
  // A brush the caller owns (one reference).
  virtual ID2D1Brush* CreateBrush(const ColorRecord& colour) = 0;

 protected:
  ~IControlRenderer() = default;
};

class IControl : public IRefObject {
 public:
  virtual int32_t GetKind() = 0;
  // The edited annotation with a reference for the caller; null when there is none.
  virtual ISmartPtr<PDF::IAnnot> GetAnnot() = 0;
  virtual bool IsVisible() = 0;
  // True when the annotation's own appearance is drawn under the control.
  virtual bool KeepsAppearance() = 0;
  virtual bool IsHovered() = 0;
  virtual void SetVisible(bool visible) = 0;
  // The sink receives the control's events while it is active; it is not counted.
  virtual void SetActive(bool active, Viewer::IViewerEvents* sink) = 0;
  virtual bool IsActive() = 0;
  // Pointer input in view pixels (the action in bits 16-19 of the flags); a ControlResult.
  virtual int32_t OnPointer(int32_t x, int32_t y, uint32_t flags) = 0;
  // Key input (virtual-key code and key flags); a ControlResult.
  virtual int32_t OnKey(uint32_t key, uint32_t flags) = 0;
  // False for an invisible control; else whether the control's bounds hold the view point.
  virtual bool HitTest(double x, double y) = 0;
  // Stores the view geometry (page to view, the part of the view the control may use, the view
  // resolution) and lays the control out with the renderer's text layouts.
  virtual void SetView(const tq_matrix& view, const tq_rect& visibleArea, uint32_t dpi,
                       IControlRenderer* renderer) = 0;
  // Writes the edited value to the document.
  virtual void Commit(bool flag) = 0;
  // Lays the control out in `area` (device units) and gives the rectangle to draw in.
  virtual tq_rect Layout(const tq_matrix& matrix, const tq_rect& area, uint32_t dpi,
                         IControlRenderer* renderer) = 0;

 protected:
  ~IControl() = default;
};

}  // namespace Controls
}  // namespace TQ
