/*
 * Holds a popup's state and reports changes through its note. Opening and closing are both
 * reported, but edits to text, colour or rectangle only while the popup is open. After DetachNote
 * the state can still change, with no notice sent.
 */
#include "engine/viewer/livenotes/dyn_popup.h"

namespace TQ::Viewer {

CDynPopup::CDynPopup(IDynNote* note, IDynNoteEx* noteEx) : m_note(note), m_noteEx(noteEx) {
  m_colour.tag = ColorTagRGB8;
  m_colour.data[0] = 255;
  m_colour.data[1] = 255;
  // The initialisers have already set m_noteEx, so the note can be asked: bounds (10, 20, 30, 40)
  // put the popup at (40, 20).
  const tq_rect bounds = GetNoteBounds();
  m_rect = tq_rect(bounds.x + bounds.width, bounds.y, 400, 300);
}

void CDynPopup::SetOpen(bool open) {
  if (m_open == open) return;
  // Stored before the notice, so a handler reads the new state.
  m_open = open;
  if (m_noteEx) m_noteEx->NotifyChanged();
}

ISmartPtr<IStr> CDynPopup::GetSubject() { return CRefString::CreateFromWide(m_subject); }

void CDynPopup::SetSubject(const char16_t* text) {
  m_subject = text ? text : u"";
  NotifyWhileOpen();
}

ISmartPtr<IStr> CDynPopup::GetContents() { return CRefString::CreateFromWide(m_contents); }

void CDynPopup::SetContents(const char16_t* text) {
  m_contents = text ? text : u"";
  NotifyWhileOpen();
}

void CDynPopup::SetColor(const ColorRecord& colour) {
  m_colour = colour;
  NotifyWhileOpen();
}

void CDynPopup::SetRect(const tq_rect& rect) {
  m_rect = rect;
  NotifyWhileOpen();
}

tq_rect CDynPopup::GetNoteBounds() { return m_noteEx ? m_noteEx->GetBounds() : tq_rect(0, 0, 0, 0); }

void CDynPopup::NotifyWhileOpen() {
  if (m_open && m_noteEx) m_noteEx->NotifyChanged();
}

}  // namespace TQ::Viewer
