#pragma once
// The runtime faces of the viewer's active tool: one class per tool kind, each a thin adapter that
// forwards to the engine tool. The application gets them only from the tool-activity event.
//
// Every face holds a counted reference to the engine tool and a reference to the viewer with the
// tool's generation: once the viewer replaces the tool (another tool mode) or goes, every member
// raises object-closed instead of reaching a tool the viewer no longer drives. A kind class owns
// a plain ToolState over the same tool (the snapshot tool a ToolCropper) and answers the common
// members through it.

#include <cstdint>
#include <memory>

#include "engine/foundation/memory/ref_object.h"
#include "engine/winrt/viewer/viewer_part_ref.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"
#include "tq/uwp/graphics/values.h"
#include "tq/uwp/viewer/i_tool_cropper.h"
#include "tq/uwp/viewer/i_tool_state.h"

namespace TQ::Viewer {
class ITool;
class IToolState;
}  // namespace TQ::Viewer

namespace TQ::UWP {
class tq_color_i_rgb;
namespace PDF {
class IAnnot;
class Ink;
class FreeText;
}  // namespace PDF
namespace Graphics {
class BitmapData;
class InkImage;
class Region;
}  // namespace Graphics
namespace Content {
class RichContent;
}
namespace XHTML {
class TextBox;
}
}  // namespace TQ::UWP

namespace TQ::UWP::Viewer {

class ToolState;
class ToolCropper;

// The runtime face of the tool an engine tool-activity event carries, of the class its mode calls
// for; null for none.
Platform::CRuntimePtr<IToolState> WrapTool(TQ::Viewer::IToolState* state);

namespace Impl {

class CToolStateOwn;

// What every face holds of its engine tool.
class CToolHold {
 public:
  CToolHold() noexcept;
  // Over the state of an event: a counted reference to the tool it belongs to, the viewer the
  // tool works for (when it was attached to one) and the tool's generation there. A mode without
  // a tool reports a state of the event's own: the face keeps a copy of it.
  explicit CToolHold(TQ::Viewer::IToolState* state);
  CToolHold(const CToolHold&) noexcept;
  CToolHold& operator=(const CToolHold&) noexcept;
  ~CToolHold();

  // Object-closed once the viewer replaced or dropped the tool, and for a face over nothing.
  void Check() const;
  TQ::Viewer::IToolState* State() const noexcept { return m_state; }
  // The engine tool under the interface of its kind; ErrorInvalidUse for a tool of another kind.
  template <class I>
  I* As() const {
    auto* typed = dynamic_cast<I*>(m_state);
    if (!typed) ThrowKindMismatch();
    return typed;
  }
  // The viewer the tool works for, or null.
  TQ::Viewer::IViewer* GetViewer() const noexcept { return m_part.GetViewerUnchecked(); }
  // The engine tool, or null for a mode without one.
  TQ::Viewer::ITool* GetTool() const noexcept { return m_tool.Get(); }

 private:
  [[noreturn]] static void ThrowKindMismatch();

  CViewerPartRef m_part;
  ISmartPtr<TQ::Viewer::ITool> m_tool;
  std::shared_ptr<CToolStateOwn> m_own;
  TQ::Viewer::IToolState* m_state = nullptr;
};

class CToolState {
 public:
  explicit CToolState(const CToolHold& hold) : m_hold(hold) {}
  const CToolHold& GetAnchor() const noexcept { return m_hold; }

  int32_t GetMode();
  int32_t GetActivity();
  int32_t GetPage();
  void SetPage(int32_t page);
  bool GetStickyControl();
  void SetStickyControl(bool on);
  bool GetStickyShift();
  void SetStickyShift(bool on);
  bool GetStateFlag3();
  void SetStateFlag3(bool on);
  void Reset();
  int32_t GetCursor(int32_t x, int32_t y);

 private:
  CToolHold m_hold;
};

// The common members of a kind class, answered by its inner face `Inner`.
template <class Inner>
class TToolKind {
 public:
  const CToolHold& GetAnchor() const noexcept { return m_hold; }

  int32_t GetMode() { return m_inner->GetMode(); }
  int32_t GetActivity() { return m_inner->GetActivity(); }
  int32_t GetPage() { return m_inner->GetPage(); }
  void SetPage(int32_t page) { m_inner->SetPage(page); }
  bool GetStickyControl() { return m_inner->GetStickyControl(); }
  void SetStickyControl(bool on) { m_inner->SetStickyControl(on); }
  bool GetStickyShift() { return m_inner->GetStickyShift(); }
  void SetStickyShift(bool on) { m_inner->SetStickyShift(on); }
  bool GetStateFlag3() { return m_inner->GetStateFlag3(); }
  void SetStateFlag3(bool on) { m_inner->SetStateFlag3(on); }
  void Reset() { m_inner->Reset(); }
  int32_t GetCursor(int32_t x, int32_t y) { return m_inner->GetCursor(x, y); }

 protected:
  explicit TToolKind(const CToolHold& hold);
  ~TToolKind();
  template <class I>
  I* Tool() const {
    return m_hold.As<I>();
  }
  Inner* GetInner() const noexcept { return m_inner.Get(); }

 private:
  CToolHold m_hold;
  Platform::CRuntimePtr<Inner> m_inner;
};

using CToolKind = TToolKind<ToolState>;

class CToolAnnot final : public CToolKind {
 public:
  explicit CToolAnnot(const CToolHold& hold) : TToolKind(hold) {}
  Platform::CRuntimePtr<Platform::IRuntimeObject> GetTrackerStyle();
  bool GetMultiSelect();
  void SetMultiSelect(bool on);
  uint32_t GetAnnotTypes();
  void SetAnnotTypes(uint32_t mask);
  int32_t GetSelectedCount();
  Platform::CRuntimePtr<PDF::IAnnot> GetSelected(int32_t index);
  int32_t GetSelectedState(int32_t index);
  int32_t GetFocusIndex();
  void Select(PDF::IAnnot* annot);
  void Deselect(PDF::IAnnot* annot);
  Graphics::tq_quad GetSelectionQuad();
  Graphics::tq_matrix GetSelectionMatrix();
};

class CToolCropper final : public CToolKind {
 public:
  explicit CToolCropper(const CToolHold& hold) : TToolKind(hold) {}
  Platform::CRuntimePtr<Platform::IRuntimeObject> GetTrackerStyle();
  Graphics::tq_rect GetCropRect();
  void SetCropRect(const Graphics::tq_rect& rect);
};

// The cropper's members and the common ones go through the inner ToolCropper.
class CToolSnapshot final : public TToolKind<ToolCropper> {
 public:
  explicit CToolSnapshot(const CToolHold& hold) : TToolKind(hold) {}
  Platform::CRuntimePtr<Platform::IRuntimeObject> GetTrackerStyle();
  Graphics::tq_rect GetCropRect();
  void SetCropRect(const Graphics::tq_rect& rect);
  Platform::CRuntimePtr<Graphics::BitmapData> GetSnapshotImage();
};

class CToolEraser final : public CToolKind {
 public:
  explicit CToolEraser(const CToolHold& hold) : TToolKind(hold) {}
  Platform::CRuntimePtr<Platform::IRuntimeObject> GetTrackerStyle();
  bool GetEraserFlag();
  void SetEraserFlag(bool on);
  double GetEraserWidth();
  void SetEraserWidth(double width);
  int32_t GetInkCount();
  Platform::CRuntimePtr<PDF::Ink> GetInk(int32_t index);
  void AddInk(PDF::Ink* ink);
  Graphics::tq_point GetPointerPoint();
};

class CToolFreeText final : public CToolKind {
 public:
  explicit CToolFreeText(const CToolHold& hold) : TToolKind(hold) {}
  Platform::CRuntimePtr<PDF::FreeText> GetFreeText();
  void SetFreeText(PDF::FreeText* annot);
  Platform::CRuntimePtr<Platform::IRuntimeObject> GetTrackerStyle();
  Graphics::tq_point GetPointerPoint();
  Platform::CRuntimePtr<Platform::IRuntimeObject> GetEditor();
  bool GetCreateNew();
  void SetCreateNew(bool on);
  bool GetCreateByDrag();
  void SetCreateByDrag(bool on);
};

class CToolInk final : public CToolKind {
 public:
  explicit CToolInk(const CToolHold& hold) : TToolKind(hold) {}
  Platform::CRuntimePtr<Platform::IRuntimeObject> GetTrackerStyle();
  bool GetInkFlag();
  void SetInkFlag(bool on);
  Platform::CRuntimePtr<PDF::Ink> GetInk();
  void SetInk(PDF::Ink* ink);
  double GetAveragePressure();
  int32_t GetInkPercent();
  void SetInkPercent(int32_t percent);
  Graphics::tq_point GetPointerPoint();
};

class CToolLens final : public CToolKind {
 public:
  explicit CToolLens(const CToolHold& hold) : TToolKind(hold) {}
  Platform::CRuntimePtr<Platform::IRuntimeObject> GetTrackerStyle();
  double GetMagnification();
  void SetMagnification(double value);
  void SetLensSize(uint32_t width, uint32_t height);
  // The lens shows the page around the rectangle's centre.
  void SetLensRect(const Graphics::tq_rect& rect);
  Graphics::tq_rect GetLensRect();
  Platform::CRuntimePtr<Graphics::BitmapData> GetLensImage();
};

class CToolPageContent final : public CToolKind {
 public:
  explicit CToolPageContent(const CToolHold& hold) : TToolKind(hold) {}
  Platform::CRuntimePtr<Platform::IRuntimeObject> GetTrackerStyle();
  Platform::CRuntimePtr<Content::RichContent> GetRichContent();
  Platform::CRuntimePtr<Platform::IRuntimeObject> GetEditor();
  int32_t GetEditFlags();
  void SetEditFlags(int32_t flags);
  bool GetContentFlag();
  void SetContentFlag(bool on);
  int32_t GetEditState();
  void SetEditState(int32_t state);
  int32_t GetContentOption();
  void SetContentOption(int32_t option);
  bool GetUndoEnabled();
  void SetUndoEnabled(bool on);
  Graphics::tq_point GetPointA();
  Graphics::tq_point GetPointB();
  int32_t GetSelectedCount();
  int32_t GetLastSelectedIndex();
  Platform::CRuntimePtr<Platform::IRuntimeObject> GetSelected(int32_t index);
  void SelectObject(Platform::IRuntimeObject* object, int32_t select, int32_t makeLast);
  // The engine clears the selection, keeping the last object when `keepLast` is not 0; 1 when
  // something was selected, else 0.
  int32_t TrimSelection(int32_t keepLast, int32_t reserved);
  void Refresh(int32_t flags);
  Graphics::tq_rect GetBoundsRect();
};

class CToolRectMark final : public CToolKind {
 public:
  explicit CToolRectMark(const CToolHold& hold) : TToolKind(hold) {}
  Platform::CRuntimePtr<Platform::IRuntimeObject> GetTrackerStyle();
  bool GetMarkFlag();
  void SetMarkFlag(bool on);
  int32_t GetRectCount();
  int32_t GetActiveRect();
  void SetActiveRect(int32_t index);
  void SetMarkImage(Graphics::BitmapData* image);
  Graphics::tq_rect GetRect(int32_t index);
  void AddRect(const Graphics::tq_rect& rect);
  void RemoveRect(int32_t index);
  void ClearRects();
};

class CToolShape final : public CToolKind {
 public:
  explicit CToolShape(const CToolHold& hold) : TToolKind(hold) {}
  Platform::CRuntimePtr<Platform::IRuntimeObject> GetTrackerStyle();
  Platform::CRuntimePtr<PDF::IAnnot> GetAnnot();
  void SetAnnot(PDF::IAnnot* annot);
  // The engine applies the shape of the tool's annotation; the argument is not used.
  bool StartShape(int32_t flags);
  Graphics::tq_point GetPointerPoint();
};

class CToolStylus final : public CToolKind {
 public:
  explicit CToolStylus(const CToolHold& hold) : TToolKind(hold) {}
  Platform::CRuntimePtr<Graphics::InkImage> GetInkImage();
  Graphics::tq_rect GetInkBounds();
  void SetInkBounds(const Graphics::tq_rect& bounds);
  Platform::CRuntimePtr<Platform::IRuntimeObject> GetTrackerStyle();
  Graphics::tq_point GetPointerPoint();
  int32_t GetStylusMode();
  void SetStylusMode(int32_t mode);
  bool GetStylusFlag();
  void SetStylusFlag(bool on);
  double GetStylusSize();
  void SetStylusSize(double size);
};

class CToolTextBox final : public CToolKind {
 public:
  explicit CToolTextBox(const CToolHold& hold) : TToolKind(hold) {}
  Platform::CRuntimePtr<Platform::IRuntimeObject> GetTrackerStyle();
  bool GetBoxFlag();
  void SetBoxFlag(bool on);
  bool GetBoxOption1();
  void SetBoxOption1(bool on);
  bool GetBoxOption2();
  void SetBoxOption2(bool on);
  Platform::CRuntimePtr<XHTML::TextBox> GetTextBox();
  void SetTextBox(XHTML::TextBox* box);
  Platform::CRuntimePtr<Platform::IRuntimeObject> GetEditor();
  Graphics::tq_rect GetBoxRect();
  void SetBoxRect(const Graphics::tq_rect& rect);
  void Redraw();
};

// The text selection follows the pointer: the application binds it to no page.
class CToolTextSelect final : public CToolKind {
 public:
  explicit CToolTextSelect(const CToolHold& hold) : TToolKind(hold) {}
  void SetPage(int32_t page);
  bool GetSelectFlag1();
  void SetSelectFlag1(bool on);
  bool GetSelectFlag2();
  void SetSelectFlag2(bool on);
  int32_t GetSelectOption();
  void SetSelectOption(int32_t option);
  Platform::HString GetSelectedText();
  Platform::CRuntimePtr<Graphics::Region> GetSelectionRegion();
  bool GetSelectionLine();
  Graphics::tq_point GetPointerPoint();
};

// The tracker works on the canvas: the application binds it to no page.
class CToolTracker final : public CToolKind {
 public:
  explicit CToolTracker(const CToolHold& hold) : TToolKind(hold) {}
  void SetPage(int32_t page);
  int32_t GetMarkerKind();
  void SetMarkerKind(int32_t kind);
  double GetLineWidth();
  void SetLineWidth(double width);
  double GetMarkerSize();
  void SetMarkerSize(double size);
  Platform::CRuntimePtr<tq_color_i_rgb> GetColor();
  void SetColor(tq_color_i_rgb* colour);
  Graphics::tq_point GetStartPoint();
  Graphics::tq_point GetEndPoint();
};

// For the boundary sweep: faces over no tool.
Platform::CRuntimePtr<Platform::IRuntimeObject> SampleToolState();
Platform::CRuntimePtr<Platform::IRuntimeObject> SampleToolAnnot();
Platform::CRuntimePtr<Platform::IRuntimeObject> SampleToolCropper();
Platform::CRuntimePtr<Platform::IRuntimeObject> SampleToolSnapshot();
Platform::CRuntimePtr<Platform::IRuntimeObject> SampleToolEraser();
Platform::CRuntimePtr<Platform::IRuntimeObject> SampleToolFreeText();
Platform::CRuntimePtr<Platform::IRuntimeObject> SampleToolInk();
Platform::CRuntimePtr<Platform::IRuntimeObject> SampleToolLens();
Platform::CRuntimePtr<Platform::IRuntimeObject> SampleToolPageContent();
Platform::CRuntimePtr<Platform::IRuntimeObject> SampleToolRectMark();
Platform::CRuntimePtr<Platform::IRuntimeObject> SampleToolShape();
Platform::CRuntimePtr<Platform::IRuntimeObject> SampleToolStylus();
Platform::CRuntimePtr<Platform::IRuntimeObject> SampleToolTextBox();
Platform::CRuntimePtr<Platform::IRuntimeObject> SampleToolTextSelect();
Platform::CRuntimePtr<Platform::IRuntimeObject> SampleToolTracker();

}  // namespace Impl
}  // namespace TQ::UWP::Viewer
