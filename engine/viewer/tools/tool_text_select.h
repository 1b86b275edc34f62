#pragma once
// The text selection tool: selects a range of one page's characters by a mouse drag, a double
// click on a word or, with touch, a tap on a word and two handles at the ends of the selection.
// The selection is the canvas's current object while it lasts, which the viewer highlights.

#include <cstdint>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/graphics/regions/region.h"
#include "engine/graphics/selection/selection_indexes.h"
#include "engine/viewer/tools/tool.h"

namespace TQ {
namespace Content {
class ITextRegionEx;
}
namespace Viewer {

// The object kind the tool has as the canvas's current object.
constexpr int32_t kTextSelectKind = 0x2001;

class IToolTextSelect : public IToolState {
 public:
  virtual bool GetDoubleTapAsTouch() = 0;
  virtual void SetDoubleTapAsTouch(bool on) = 0;
  virtual bool GetWordMode() = 0;
  virtual void SetWordMode(bool on) = 0;
  virtual uint32_t GetTextOptions() = 0;
  virtual void SetTextOptions(uint32_t options) = 0;
  virtual tq_point GetPressPoint() = 0;
  // Null while nothing is selected.
  virtual ISmartPtr<IStr> GetSelectedText() = 0;
  virtual ISmartPtr<Graphics::IRegionEx> GetSelectionRegion() = 0;
  virtual bool IsPointRightOfWordMiddle() = 0;

 protected:
  ~IToolTextSelect() = default;
};

// What the canvas asks of its current text selection.
class IToolTextSelectEx {
 public:
  virtual ISmartPtr<IStr> GetSelectedText() = 0;
  virtual ISmartPtr<Graphics::IRegionEx> GetSelectionRegion() = 0;

 protected:
  ~IToolTextSelectEx() = default;
};

class CToolTextSelect final : public CToolState<IToolTextSelect>, public IToolTextSelectEx {
 public:
  // Text option of the tool's own: the selected text comes in logical order.
  static constexpr uint32_t kLogicalOrder = 0x4000;
  static constexpr uint32_t kDefaultTextOptions = 0x3DA0;

  CToolTextSelect(IViewerCanvasEx* canvas, IViewerConfig* settings, IViewerDocController* controller);

  int32_t GetType() const override { return kTextSelectKind; }

  void Reset() override;
  bool GetDoubleTapAsTouch() override { return m_doubleTapAsTouch; }
  void SetDoubleTapAsTouch(bool on) override { m_doubleTapAsTouch = on; }
  bool GetWordMode() override { return m_wordMode; }
  void SetWordMode(bool on) override { m_wordMode = on; }
  uint32_t GetTextOptions() override { return m_textOptions; }
  void SetTextOptions(uint32_t options) override { m_textOptions = options; }
  tq_point GetPressPoint() override { return m_ptBegin; }
  ISmartPtr<IStr> GetSelectedText() override;
  ISmartPtr<Graphics::IRegionEx> GetSelectionRegion() override { return m_region; }
  bool IsPointRightOfWordMiddle() override;

  bool OnPointer(int32_t x, int32_t y, uint32_t flags) override;
  void DrawOverlay(Graphics::IDrawingContext* target) override;
  bool UsesPageLayer() override { return true; }
  void SetController(IViewerDocController* controller) override;

  const Graphics::CSelectionIndexes& GetSelection() const { return m_selection; }
  int32_t GetHandle() const { return m_handle; }

  // Runs of right-to-left characters turned into logical order; the text itself when it has none
  // or the classes cannot be had.
  static std::u16string ToLogicalOrder(const std::u16string& text);

 private:
  ~CToolTextSelect() override;

  int32_t PageHit(int32_t x, int32_t y, tq_point& point);
  int32_t PageHitOnPage(int32_t page, int32_t x, int32_t y, tq_point& point);
  bool Press(int32_t x, int32_t y, uint32_t flags);
  bool Move(int32_t x, int32_t y, uint32_t flags);
  bool OnRelease(int32_t x, int32_t y);
  void DoubleTap(int32_t x, int32_t y, uint32_t flags);
  void SelectWord();
  void UpdateRegion();
  void CopyQuadsToRegion();
  void SetCurrent(bool self);
  void LoadPage(int32_t page);
  double Dpi();

  IViewerDocController* m_controller;
  ISmartPtr<Content::ITextRegionEx> m_textRegion;
  // The page the text region was read from: a canceled report of state 22 sets the tool's page
  // without reading it.
  int32_t m_textPage = -1;
  ISmartPtr<Graphics::IRegionEx> m_region;
  tq_point m_ptBegin{0, 0};
  bool m_bWasDrag = false;
  bool m_bTouch = false;
  bool m_doubleTapAsTouch = false;
  bool m_wordMode = false;
  bool m_notifying = false;
  int32_t m_handle = -1;
  int32_t m_pressX = 0;
  int32_t m_pressY = 0;
  tq_point m_startHandle{0, 0};
  tq_point m_endHandle{0, 0};
  tq_point m_startOffset{0, 0};
  tq_point m_endOffset{0, 0};
  double m_scale = 1.0;
  tq_point m_current{0, 0};
  Graphics::CSelectionIndexes m_selection;
  uint32_t m_textOptions = kDefaultTextOptions;
};

}  // namespace Viewer
}  // namespace TQ
