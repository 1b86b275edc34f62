#pragma once
// The in-page window of a note: a title area of up to two lines with a close button, a
// scrollable contents area edited through the text editor, resize grips at the two bottom
// corners and a background in the note's colour. It shows either a PDF popup annotation (and
// edits its parent markup annotation) or the live popup of a live note.

#include <cstdint>
#include <memory>

#include "engine/viewer/controls/control_base.h"
#include "engine/viewer/controls/control_kinds.h"

namespace TQ {
namespace PDF {
class IPopup;
}
namespace XHTML {
class CXHTMLText;
}
namespace Viewer {
class IDynPopupEx;
class IViewerConfig;
}  // namespace Viewer

namespace Controls {

class CTextEditor;

class CControlPopup final : public CControlBase<IControlPopup> {
 public:
  // Part rectangles of GetPartRect; only parts 0 to 6 are hit-tested, in this order.
  enum Part : int32_t {
    PartGripLeft = 0,
    PartGripRight = 1,
    PartBottomEdge = 2,
    PartClose = 3,
    PartTitleBar = 4,
    PartContents = 5,
    PartScrollColumn = 6,
    PartCloseMark = 7,
    PartGripLeftMark = 8,
    PartGripRightMark = 9,
    PartScrollThumb = 10,
    PartScrollTrack = 11,
    PartText = 12,
    PartWhole = 13,
    PartTitleLine1 = 14,
    PartTitleLine2 = 15,
    PartInner = 16,
    PartCount = kPopupPartCount,
    PartNone = kPopupPartCount,
  };

  // Activities of the popup's viewer_event_popup.
  enum Activity : uint32_t {
    ActivityVisible = 0,
    ActivityEditing = 1,
    ActivityMoved = 2,
    ActivityCommitted = 3,
  };

  // A PDF popup: `annotation` is the popup annotation; any other annotation gives an empty
  // popup that belongs to nothing.
  explicit CControlPopup(PDF::IAnnot* annotation);
  // The popup of a live note.
  explicit CControlPopup(Viewer::IDynPopupEx* popup);

  // IControl
  int32_t GetKind() override { return ControlPopup; }
  ISmartPtr<PDF::IAnnot> GetAnnot() override;
  bool KeepsAppearance() override;
  void SetVisible(bool visible) override;
  void SetActive(bool active, Viewer::IViewerEvents* sink) override;
  int32_t OnPointer(int32_t x, int32_t y, uint32_t flags) override;
  int32_t OnKey(uint32_t key, uint32_t flags) override;
  bool HitTest(double x, double y) override;
  void Commit(bool flag) override;

  // IControlPopup
  ColorRecord GetBackgroundColor() override { return m_background; }
  WString GetTitle() override { return m_title; }
  WString GetSubject() override { return m_subject; }
  double GetScrollPosition() override;
  void Attach(Viewer::IViewerConfig* config, bool edit) override;
  ITextLayout* GetTextLayout() override { return m_layout.Get(); }
  Viewer::IRichTextEditorEx* GetEditor() override;
  void SetAnchorRect(const tq_rect* rect) override;
  void GetPartRect(int32_t part, tq_rect& rect) override;
  bool GetAnchorRect(tq_rect& rect) override;
  tq_rect GetRect() override { return m_parts[PartWhole]; }
  void Reload() override;

  using CControlBase<IControlPopup>::Layout;
  void Layout(IControlRenderer* renderer) override;
  void GetBounds(tq_rect& rect) override { rect = m_parts[PartWhole]; }

  // The popup's rectangle in page space, as the last drag left it.
  const tq_rect& GetPopupRect() const { return m_popupRect; }
  const WString& GetContents() const { return m_contents; }
  CTextEditor* GetTextEditor() const { return m_editor.get(); }
  bool IsLivePopup() const { return m_live.Get() != nullptr; }
  Viewer::IDynPopupEx* GetLivePopup() const { return m_live.Get(); }

 private:
  ~CControlPopup() override;

  // The view rectangle kept inside the bounds at the minimum size, every coordinate rounded.
  tq_rect Fitted(tq_rect rect) const;
  // Parts 0 to 16 from the whole popup (part 13) and the text area's width.
  void PlaceParts(double textWidthCut);
  // The contents' height laid out in the text area.
  double MeasureContents(IControlRenderer* renderer);
  int32_t PartAt(double x, double y) const;
  // The sink's answer; false without a sink.
  bool Raise(uint32_t activity);
  void ScrollTo(double position);
  // Scale of the popup's size: PDF popups keep their size in screen units (points as pixels).
  double SizeFactor() const;
  int32_t EditMode() const;

  tq_rect m_popupRect{0, 0, 0, 0};
  tq_rect m_anchor{0, 0, 0, 0};
  bool m_anchorSet = false;
  tq_rect m_pressRect{0, 0, 0, 0};
  ColorRecord m_background{};
  WString m_subject;
  WString m_title;
  WString m_contents;
  double m_fontSize = 12;
  ISmartPtr<PDF::IPopup> m_popupAnnot;
  ISmartPtr<PDF::IAnnot> m_parent;
  double m_textScale = 1;
  ISmartPtr<ITextLayout> m_layout;
  ISmartPtr<XHTML::CXHTMLText> m_richText;
  tq_rect m_parts[PartCount] = {};
  int32_t m_pressedPart = PartNone;
  double m_pressX = 0, m_pressY = 0;
  double m_scrollMax = 0, m_scrollPos = 0, m_scrollAtPress = 0, m_scrollRatio = 1;
  bool m_editorCaptured = false;
  bool m_firstLayoutPending = true;
  std::unique_ptr<CTextEditor> m_editor;
  Viewer::IViewerEvents* m_sink = nullptr;
  // Held while the control lives: a note that replaces its popup leaves this one to the control.
  ISmartPtr<Viewer::IDynPopupEx> m_live;
  Viewer::IViewerConfig* m_config = nullptr;
  WString m_fontName;
};

}  // namespace Controls
}  // namespace TQ
