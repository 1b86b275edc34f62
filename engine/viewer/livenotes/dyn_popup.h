#pragma once
// The live popup: the note window of a live note, with its open state, subject, contents, colour
// and rectangle in page space.

#include "engine/foundation/memory/allocator.h"
#include "engine/viewer/dyn_notes.h"

namespace TQ::Viewer {

class CDynPopup final : public CRefCounter<IDynPopupEx> {
 public:
  // Placed at the right edge of the note's bounds, 400 by 300.
  CDynPopup(IDynNote* note, IDynNoteEx* noteEx);

  bool IsOpen() override { return m_open; }
  void SetOpen(bool open) override;
  ISmartPtr<IStr> GetSubject() override;
  void SetSubject(const char16_t* text) override;
  ISmartPtr<IStr> GetContents() override;
  void SetContents(const char16_t* text) override;
  ColorRecord GetColor() override { return m_colour; }
  void SetColor(const ColorRecord& colour) override;
  tq_rect GetRect() override { return m_rect; }
  void SetRect(const tq_rect& rect) override;
  tq_rect GetNoteBounds() override;
  IDynNote* GetNote() override { return m_note; }

  // The note lets the popup go; a control that still holds the popup keeps a popup of no note.
  void DetachNote() {
    m_note = nullptr;
    m_noteEx = nullptr;
  }

 private:
  ~CDynPopup() override = default;
  void NotifyWhileOpen();

  bool m_open = false;
  WString m_subject;
  WString m_contents;
  ColorRecord m_colour{};
  tq_rect m_rect{};
  IDynNote* m_note;
  IDynNoteEx* m_noteEx;
};

}  // namespace TQ::Viewer
