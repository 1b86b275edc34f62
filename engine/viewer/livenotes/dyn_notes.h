#pragma once
// The live-note collection: an ordered list of notes, the masks of shown and editable kinds and
// the popup mode. It neither reads nor writes the document.

#include <cstdint>
#include <vector>

#include "engine/viewer/dyn_notes.h"

namespace TQ::Viewer {

class IViewerCanvasEx;
class IViewerConfig;

// Every live-note kind, one bit each.
constexpr uint32_t kAllLiveNoteKinds = 1023;

class CDynNotes : public IDynNotesEx {
 public:
  // Neither is counted: the canvas owns the collection.
  CDynNotes(IViewerCanvasEx* owner, IViewerConfig* config) : m_owner(owner), m_config(config) {}
  CDynNotes(const CDynNotes&) = delete;
  CDynNotes& operator=(const CDynNotes&) = delete;
  // Notes held elsewhere outlive the collection without their back pointer.
  virtual ~CDynNotes();

  uint32_t GetCount() override { return static_cast<uint32_t>(m_notes.size()); }
  uint32_t GetVisibleKinds() override { return m_shownKinds; }
  void SetVisibleKinds(uint32_t mask) override { m_shownKinds = mask | m_editableKinds; }
  uint32_t GetEditableKinds() override { return m_editableKinds; }
  void SetEditableKinds(uint32_t mask) override;
  int32_t GetPopupMode() override { return m_popupMode; }
  void SetPopupMode(int32_t mode) override;
  ISmartPtr<IDynNote> GetAt(uint32_t index) override;
  ISmartPtr<IDynNote> FindOnPage(int32_t page, IDynNote* after) override;
  ISmartPtr<IDynNote> CreateNote(int32_t page, LiveNoteKind kind) override;
  void RemoveNote(IDynNote* note) override;
  void RemoveNotesOnPage(int32_t page) override;
  void RemoveAll() override;
  const std::vector<ISmartPtr<IDynNote>>& GetNoteList() override { return m_notes; }

  // The change notice a note sends.
  virtual void OnNoteChanged(IDynNote* note);
  // Asks the viewer for a redraw.
  virtual void Invalidate() = 0;

  IViewerCanvasEx* GetCanvas() const { return m_owner; }
  IViewerConfig* GetConfig() const { return m_config; }

 protected:
  // A note has joined the list.
  virtual void OnNoteAdded(IDynNote* note);
  // A note has left the list; it is still alive for the duration of the call.
  virtual void OnNoteRemoved(IDynNote* note);

 private:
  void Release(std::vector<ISmartPtr<IDynNote>>::iterator at);
  // Detaches notes that left the list and tells the overlay.
  void Forget(const std::vector<ISmartPtr<IDynNote>>& removed);

  IViewerCanvasEx* m_owner;
  IViewerConfig* m_config;
  std::vector<ISmartPtr<IDynNote>> m_notes;
  uint32_t m_shownKinds = kAllLiveNoteKinds;
  uint32_t m_editableKinds = kAllLiveNoteKinds;
  int32_t m_popupMode = 3;
};

}  // namespace TQ::Viewer
