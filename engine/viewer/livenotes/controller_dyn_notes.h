#pragma once
// The live-note overlay of the canvas: the collection of the viewer's own notes, which it keeps
// in step with the visible pages, draws over them and offers the user's pointer input.

#include <cstdint>
#include <vector>

#include "engine/viewer/controls/control_kinds.h"
#include "engine/viewer/livenotes/dyn_notes.h"

namespace TQ {
namespace Graphics {
class IDrawingContextEx;
class IRegion;
}  // namespace Graphics

namespace Viewer {

// Passes of DrawOverlay; 0 draws the four others in order.
enum OverlayPass : uint32_t {
  OverlayPassAll = 0,
  OverlayPassNotes = 1,
  OverlayPassPopups = 2,
  OverlayPassPopupsAbove = 3,
  OverlayPassSelected = 4,
};

class CControllerDynNotes final : public CDynNotes {
 public:
  CControllerDynNotes(IViewerCanvasEx* owner, IViewerConfig* settings) : CDynNotes(owner, settings) {}
  ~CControllerDynNotes() override;

  void OnNoteChanged(IDynNote* note) override;
  // One redraw event until the next DrawOverlay.
  void Invalidate() override;

  void DrawOverlay(Graphics::IDrawingContextEx* context, uint32_t pass);
  // The notes of one page, unselected, as part of the page image.
  void DrawPageNotes(Graphics::IDrawingContextEx* context, int32_t page, const tq_matrix& matrix);
  // View pixels; phase 0 both, 1 notes only, 2 popup controls only.
  bool OnPointer(int32_t x, int32_t y, uint32_t code, uint32_t phase);
  bool OnKey(uint32_t key, uint32_t flags);
  void SetPopupEditing(bool on);
  // Drops every entry so that the next drawing synchronises; a non-zero value suspends input,
  // popups and the selection frame.
  void Reset(uint32_t suspended);
  void ClosePopup(bool close);
  // The region of a selected live note's bounds; null for other objects.
  ISmartPtr<Graphics::IRegion> CreateNoteRegion(IRefObject* object);

  IDynNote* GetHoveredNote() const { return m_hovered.Get(); }
  // The popup control of the note's entry; null when it has none.
  Controls::IControlPopup* GetPopupControl(IDynNote* note) const;
  bool IsRedrawPending() const { return m_invalidatePending; }

 protected:
  void OnNoteAdded(IDynNote* note) override;
  void OnNoteRemoved(IDynNote* note) override;

 private:
  struct NoteEntry {
    ISmartPtr<IDynNote> note;
    int32_t page;
    ISmartPtr<Controls::IControlPopup> control;
  };

  bool SyncEntries();
  tq_matrix GetPageMatrix(int32_t page);
  IDynNote* GetSelectedNote();
  void DrawEntry(const NoteEntry& entry, Graphics::IDrawingContextEx* context, const tq_matrix& matrix,
                 bool selected, uint32_t pass);
  void DrawPass(Graphics::IDrawingContextEx* context, uint32_t pass);
  void OnHover(int32_t x, int32_t y);
  bool OnNotesPress(uint32_t code);
  void SelectEntry(const NoteEntry* entry);
  bool OnControlsPointer(int32_t x, int32_t y, uint32_t code);
  // The popup control of a note that has a popup, attached to the settings and opened when its
  // popup is open; null without a popup.
  ISmartPtr<Controls::IControlPopup> MakeControl(IDynNote* note);
  Controls::IControlPopup* GetSelectedControl();
  IViewerEvents* GetSink();
  void FocusControl(Controls::IControlPopup* target);
  void OpenControl(Controls::IControlPopup* control, bool edit);
  void CloseControl(Controls::IControlPopup* control, bool commit);
  void SetControlEditing(Controls::IControlPopup* control, bool on);
  bool IsModeThree() { return GetPopupMode() == 3; }

  std::vector<NoteEntry> m_entries;
  std::vector<int32_t> m_visiblePages;
  // Whether m_visiblePages holds what the canvas showed at the last synchronisation.
  bool m_synced = false;
  ISmartPtr<IDynNote> m_hovered;
  bool m_invalidatePending = false;
  bool m_pressedOnNote = false;
  bool m_editingJustStarted = false;
  uint32_t m_suspended = 0;
};

}  // namespace Viewer
}  // namespace TQ
