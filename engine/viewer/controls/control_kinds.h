#pragma once
// What the control renderers ask of each kind of in-page control. A control computes its geometry
// while it lays itself out and shows it as numbered part rectangles.

#include <cstdint>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/viewer/controls/control.h"

namespace TQ {
namespace Graphics {
class CD2DRCTextLayout;
}
namespace OS {
class ILocale;
}
namespace XHTML {
class ITextBoxEx;
}
namespace Content {
class CRichContent;
class CRichText;
class IObjectTrunk;
}  // namespace Content
namespace Viewer {
class CTracker;
class IRichTextEditorEx;
class IViewerConfig;
}  // namespace Viewer

namespace Controls {

// Calendar cells: the grid's geometry and texts, -1 where a row or column is absent.
struct CalendarGrid {
  double x = 0, y = 0;
  double width = 0;
  double cellWidth = 0, cellHeight = 0;
  int32_t rows = 0, columns = 0;
  int32_t selectedRow = -1, selectedColumn = -1;
  int32_t hoveredRow = -1, hoveredColumn = -1;
  int32_t todayRow = -1, todayColumn = -1;
  tq_vector<WString> texts;
};

struct CalendarMonth {
  int32_t year = 0;
  int32_t month = 0;
  int32_t day = 0;
};

class IControlCalendar : public IControl {
 public:
  virtual void GetDisplayedMonth(CalendarMonth& month) = 0;
  virtual WString GetFooterText() = 0;
  virtual WString GetTitleText() = 0;
  virtual const CalendarGrid& GetGrid() = 0;
  // 0 days, 1 months, 2 years.
  virtual int32_t GetViewMode() = 0;
  virtual void GetPartRect(int32_t part, tq_rect& rect) = 0;
  virtual bool IsShown() = 0;
  virtual OS::ILocale* GetLocale() = 0;

 protected:
  ~IControlCalendar() = default;
};

class IControlList;
class IControlTextBox;

// A control that edits a form widget.
class IControlWidget : public IControl {
 public:
  // The appearance of the widget's current state (null when none); the flag asks for automatic
  // text to be refreshed.
  virtual IRefObject* GetAppearance(bool refreshText) = 0;
  // The widget rectangle in view space.
  virtual void GetWidgetRect(tq_rect& rect) = 0;
  // The widget rectangle in page space, adjusted at the current view for widgets that keep their
  // size when zoomed or rotated.
  virtual void GetPageRect(tq_rect& rect) = 0;
  // From the control's unrotated layout space into view space.
  virtual void GetAppearanceMatrix(tq_matrix& matrix) = 0;
  // The widget's background as float RGB; false when it has none (the colour is then white).
  virtual bool GetBackground(ColorRecord& colour) = 0;
  // Float RGB, kept apart from the background.
  virtual ColorRecord GetTextColor() = 0;

 protected:
  ~IControlWidget() = default;
};

class IControlCombo : public IControlWidget {
 public:
  virtual void GetMatrix(tq_matrix& matrix) = 0;
  virtual void GetPartRect(int32_t part, tq_rect& rect) = 0;
  // Null while the drop-down list is closed; not counted for the caller.
  virtual IControlList* GetDropDownList() = 0;
  // Null when the combo box is not editable; not counted for the caller.
  virtual IControlTextBox* GetTextBox() = 0;

 protected:
  ~IControlCombo() = default;
};

// Asked by a free-text control before it changes its annotation.
class IFreeTextEvents {
 public:
  // True when the change is not to be made.
  virtual bool OnBeforeChange(bool flag) = 0;

 protected:
  ~IFreeTextEvents() = default;
};

class IControlFreeText : public IControl {
 public:
  // The text's turn in degrees, set by the holder.
  virtual void SetRotation(int32_t degrees) = 0;
  // Float RGB.
  virtual ColorRecord GetFillColor() = 0;
  virtual ColorRecord GetTextColor() = 0;
  // Null before the first layout; not counted for the caller.
  virtual ITextLayout* GetTextLayout() = 0;
  virtual Viewer::IRichTextEditorEx* GetEditor() = 0;
  // In view units.
  virtual double GetBorderWidth() = 0;
  // 0 the text area and 1 the border box widened for pointer routing, 4 the text area, 5 the
  // border box (view space); 2, 3, 6 and 7 stay empty. 8 or more raises ErrorOutOfRange.
  virtual void GetPartRect(int32_t part, tq_rect& rect) = 0;
  // The editor's text differs from the annotation's as loaded.
  virtual bool IsModified() = 0;
  // Not counted; null for none.
  virtual void SetChangeSink(IFreeTextEvents* sink) = 0;
  // The text's turn about the centre of the text area, view space.
  virtual void GetMatrix(tq_matrix& matrix) = 0;
  // Reads the border and colours again; with `dropText` the next layout loads the text again.
  virtual void Reload(bool dropText) = 0;
  // Writes the committed text into the annotation's contents (and its rich contents when it
  // has them).
  virtual void ApplyRichText() = 0;

 protected:
  ~IControlFreeText() = default;
};

class IControlList : public IControlWidget {
 public:
  virtual void GetMatrix(tq_matrix& matrix) = 0;
  virtual void GetPartRect(int32_t part, tq_rect& rect) = 0;
  virtual int32_t GetItemCount() = 0;
  virtual int32_t GetTopIndex() = 0;
  virtual int32_t GetCurrentIndex() = 0;
  virtual double GetFontSize() = 0;
  // The family and the FontDescriptor of the items' font.
  virtual void GetFont(WString& family, uint32_t& descriptor) = 0;
  virtual void GetItem(int32_t index, tq_rect& rect, WString& text, bool& selected, uint8_t& state) = 0;
  virtual double GetTextOffset() = 0;
  // 1 left, 2 centre, 3 right.
  virtual int32_t GetAlignment() = 0;

 protected:
  ~IControlList() = default;
};

// Part rectangles of a popup-note control.
constexpr int32_t kPopupPartCount = 17;

class IControlPopup : public IControl {
 public:
  // Float RGB.
  virtual ColorRecord GetBackgroundColor() = 0;
  // The author, then " [", the modification date and "]" when there is one; empty for live
  // popups.
  virtual WString GetTitle() = 0;
  virtual WString GetSubject() = 0;
  // The vertical offset of the contents in view pixels.
  virtual double GetScrollPosition() = 0;
  // Takes the text scale and fonts of the settings (not counted) and makes the text editor,
  // read-only with a hidden caret unless `edit` is set.
  virtual void Attach(Viewer::IViewerConfig* config, bool edit) = 0;
  // Null before the first layout; not counted for the caller.
  virtual ITextLayout* GetTextLayout() = 0;
  // Null before Attach.
  virtual Viewer::IRichTextEditorEx* GetEditor() = 0;
  // Null clears the anchor.
  virtual void SetAnchorRect(const tq_rect* rect) = 0;
  // Parts 0 to 16 in view space; a larger index raises ErrorInvalidUse.
  virtual void GetPartRect(int32_t part, tq_rect& rect) = 0;
  // The rectangle the popup belongs to in view space, shrunk by 4 on every side; false when
  // there is none.
  virtual bool GetAnchorRect(tq_rect& rect) = 0;
  // The whole popup in view space.
  virtual tq_rect GetRect() = 0;
  // Live popups read their popup again; PDF popups do nothing.
  virtual void Reload() = 0;

 protected:
  ~IControlPopup() = default;
};

// The page and text object that a rich-content text control edits.
struct RichTextHolder {
  Content::CRichContent* page = nullptr;
  Content::CRichText* text = nullptr;
};

class IControlRCText : public IControl {
 public:
  virtual RichTextHolder* GetHolder() = 0;
  virtual Viewer::IRichTextEditorEx* GetEditor() = 0;
  // Null before the first layout; not counted for the caller.
  virtual Graphics::CD2DRCTextLayout* GetTextLayout() = 0;
  // The text object's coordinates to view space as the text is shown (moved while dragged).
  virtual void GetTextMatrix(tq_matrix& matrix) = 0;
  // Null until the holder gives one.
  virtual Viewer::CTracker* GetTracker() = 0;
  virtual void SetGripRect(const tq_rect& rect) = 0;
  // The text box at the dragged position, view space.
  virtual void GetMoveFrame(tq_rect& rect) = 0;
  // Not counted for the caller.
  virtual Content::IObjectTrunk* GetEntry() = 0;
  // The text object's total matrix followed by the view matrix.
  virtual void GetObjectMatrix(tq_matrix& matrix) = 0;
  // Not counted: the holder keeps the tracker alive while the control lives.
  virtual void SetTracker(Viewer::CTracker* tracker) = 0;
  // The text object's own box, object space.
  virtual void GetTextRect(tq_rect& rect) = 0;
  // Where a press starts a move drag, view space; ignored while moving.
  virtual void SetMoveArea(const tq_rect& area) = 0;
  // The current point less the press point while moving, else (0, 0).
  virtual tq_point GetDragOffset() = 0;

 protected:
  ~IControlRCText() = default;
};

class IControlRedact : public IControl {
 public:
  virtual void GetRect(tq_rect& rect) = 0;
  // The current appearance stream (null when none); the flag asks for automatic text to be
  // refreshed.
  virtual IRefObject* GetAppearance(bool refreshText) = 0;

 protected:
  ~IControlRedact() = default;
};

struct BoxStyle {
  ColorRecord background{};
  ColorRecord border{};
  int32_t borderStyle = 0;
  // 1 left, 2 top, 4 right, 8 bottom.
  uint32_t borderSides = 0;
};

class IControlRichTextBox : public IControl {
 public:
  // The source box's fill, border colour, border line style and border sides.
  virtual const BoxStyle& GetBoxStyle() = 0;
  // The source's border width in view units; 0 without a border.
  virtual double GetBorderWidth() = 0;
  // 0 the text area, 1 the border line, 2 the outer box (view space); 3 and 4 stay empty. Another
  // index raises ErrorOutOfRange.
  virtual void GetPartRect(int32_t part, tq_rect& rect) = 0;
  virtual Viewer::IRichTextEditorEx* GetEditor() = 0;
  // Null before the first layout; not counted for the caller.
  virtual ITextLayout* GetTextLayout() = 0;
  // The edited box; not counted for the caller.
  virtual XHTML::ITextBoxEx* GetSource() = 0;
  // Page space.
  virtual void SetBoxRect(const tq_rect& rect) = 0;
  virtual void SetReadOnly(bool readOnly) = 0;
  virtual void SetWordWrap(bool wrap) = 0;

 protected:
  ~IControlRichTextBox() = default;
};

class IControlTextBox : public IControlWidget {
 public:
  virtual void GetMatrix(tq_matrix& matrix) = 0;
  virtual void GetBackgroundColor(ColorRecord& colour) = 0;
  // Null before the first layout; not counted for the caller.
  virtual ITextLayout* GetTextLayout() = 0;
  virtual Viewer::IRichTextEditorEx* GetEditor() = 0;
  // 0 the editor box, 2 the widget and 3 the inside of its border (layout space), 6 the scroll
  // thumb, 7 the scroll track; 1, 4 and 5 stay empty.
  virtual void GetPartRect(int32_t part, tq_rect& rect) = 0;
  // Used by a combo box for its edit box: the widget, inner and editor rectangles become `rect`,
  // the appearance matrix `matrix`; a widget scale of 0 keeps the current one. The value counts
  // as loaded, and the control is laid out.
  virtual void SetGeometry(const tq_rect& rect, const tq_matrix& matrix, IControlRenderer* renderer,
                           double scale, double widgetScale, bool active) = 0;

 protected:
  ~IControlTextBox() = default;
};

}  // namespace Controls
}  // namespace TQ
