#pragma once
// The page selection of the thumbnail view and the look of its frames and page labels. It draws
// nothing: the page pass asks it which pages are selected, the viewer hands it the taps.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/color_record.h"

namespace TQ::Viewer {

// Pointer-word modifier bits that a tap passes on.
enum ThumbsModifier : uint32_t {
  ThumbsModifierControl = 0x100000,
  ThumbsModifierShift = 0x200000,
};

// What the selection needs of the canvas.
class IViewerThumbsOwner {
 public:
  virtual uint32_t GetPageCount() = 0;
  // The selection changed: the canvas sends viewer_event_thumbs_invalidate.
  virtual void OnThumbsSelectionChanged() = 0;

 protected:
  ~IViewerThumbsOwner() = default;
};

// What the app reaches through the public thumbnails class.
class IViewerThumbs {
 public:
  virtual bool GetMultiSelect() = 0;
  // A change empties the selection.
  virtual void SetMultiSelect(bool on) = 0;
  virtual const ColorRecord& GetFrameColor() = 0;
  virtual void SetFrameColor(const ColorRecord& colour) = 0;
  virtual uint32_t GetFrameWidth() = 0;
  virtual void SetFrameWidth(uint32_t width) = 0;
  virtual bool GetSelectOnTap() = 0;
  virtual void SetSelectOnTap(bool on) = 0;
  virtual uint32_t GetSelectedCount() = 0;
  // The i-th selected page, ascending; i not below the count raises ErrorOutOfRange.
  virtual uint32_t GetSelectedPage(uint32_t i) = 0;
  // Page 0xFFFFFFFF empties the selection; a page not below the page count raises
  // ErrorInvalidParam. With multi-select off the page becomes the whole selection (on) or leaves
  // it (off).
  virtual void SelectPage(uint32_t page, bool on) = 0;
  // Points at 96 dpi.
  virtual uint32_t GetLabelFontSize() = 0;
  virtual void SetLabelFontSize(uint32_t size) = 0;
  // 0 no labels, 1 below the pages, any other value inside the page frame.
  virtual int32_t GetLabelMode() = 0;
  virtual void SetLabelMode(int32_t mode) = 0;

 protected:
  ~IViewerThumbs() = default;
};

class IViewerThumbsEx : public IViewerThumbs {
 public:
  virtual bool IsPageSelected(uint32_t page) = 0;
  // A tap on a page with the pointer word's modifier bits: Control toggles the page, Shift
  // selects the range from the last tapped page, anything else selects the page alone. Pages
  // out of range are passed over.
  virtual void OnPageTap(uint32_t page, uint32_t modifiers) = 0;
  virtual void ClearSelection() = 0;

 protected:
  ~IViewerThumbsEx() = default;
};

// Owned by the canvas, which makes it when the thumbnail view first asks for it.
class CViewerThumbs final : public IViewerThumbsEx, public CBaseMemObject {
 public:
  explicit CViewerThumbs(IViewerThumbsOwner* owner);

  bool GetMultiSelect() override { return m_multiSelect; }
  void SetMultiSelect(bool on) override;
  const ColorRecord& GetFrameColor() override { return m_frameColor; }
  void SetFrameColor(const ColorRecord& colour) override;
  uint32_t GetFrameWidth() override { return m_frameWidth; }
  void SetFrameWidth(uint32_t width) override { m_frameWidth = width; }
  bool GetSelectOnTap() override { return m_selectOnTap; }
  void SetSelectOnTap(bool on) override { m_selectOnTap = on; }
  uint32_t GetSelectedCount() override { return static_cast<uint32_t>(m_selection.size()); }
  uint32_t GetSelectedPage(uint32_t i) override;
  void SelectPage(uint32_t page, bool on) override;
  uint32_t GetLabelFontSize() override { return m_labelFontSize; }
  void SetLabelFontSize(uint32_t size) override { m_labelFontSize = size; }
  int32_t GetLabelMode() override { return m_labelMode; }
  void SetLabelMode(int32_t mode) override { m_labelMode = mode; }

  bool IsPageSelected(uint32_t page) override;
  void OnPageTap(uint32_t page, uint32_t modifiers) override;
  void ClearSelection() override;

  int32_t GetAnchorPage() const { return m_anchorPage; }

 private:
  // Makes the selection exactly this one page; tells the owner when that changed anything.
  void SelectOnly(uint32_t page);
  void Changed() { m_owner->OnThumbsSelectionChanged(); }

  tq_vector<uint32_t> m_selection;  // ascending, no duplicates
  bool m_multiSelect = false;
  bool m_selectOnTap = true;
  int32_t m_anchorPage = -1;
  ColorRecord m_frameColor{};
  uint32_t m_frameWidth = 4;
  int32_t m_labelMode = 0;
  uint32_t m_labelFontSize = 12;
  IViewerThumbsOwner* const m_owner;
};

}  // namespace TQ::Viewer
