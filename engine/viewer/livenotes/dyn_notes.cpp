/*
 * Keeps the ordered list of live notes and the link from each note back to the collection. Notes
 * are reference counted and may outlive their place in the list, so leaving it goes through
 * DetachNote, which clears that link. Removals first take the notes off the list and then call
 * Forget, so the removal hook sees a list without them. The hooks do nothing here and exist for a
 * derived class to override.
 */
#include "engine/viewer/livenotes/dyn_notes.h"

#include <algorithm>
#include <new>

#include "engine/foundation/errors.h"
#include "engine/viewer/livenotes/dyn_note_kinds.h"

namespace TQ::Viewer {

namespace {

void DetachNote(IDynNote* note) {
  if (auto* owned = dynamic_cast<IDynNoteOwned*>(note)) owned->DetachOwner();
}

IDynNote* AllocateNote(int32_t page, LiveNoteKind kind, CDynNotes* owner) {
  switch (kind) {
    case DynNoteSticky:
      return new CDynStickyNote(page, owner);
    case DynNoteHighlight:
    case DynNoteUnderline:
    case DynNoteStrikeOut:
      return new CDynTextNote(page, owner, kind);
    case DynNoteLine:
      return new CDynLine(page, owner);
    case DynNoteRectangle:
      return new CDynRect(page, owner);
    case DynNoteCircle:
      return new CDynCircle(page, owner);
    case DynNotePolyline:
      return static_cast<IDynPolyline*>(new CDynPolyline(page, owner));
    case DynNoteInk:
      return new CDynInk(page, owner);
    case DynNoteStamp:
      return new CDynStamp(page, owner);
    default:
      ThrowEngineError(ErrorInvalidUse);
  }
}

}  // namespace

CDynNotes::~CDynNotes() {
  // OnNoteRemoved is not called here: the derived part is already destroyed, so the call could not
  // reach its override.
  for (ISmartPtr<IDynNote>& note : m_notes) DetachNote(note.Get());
}

void CDynNotes::SetEditableKinds(uint32_t mask) {
  m_editableKinds = mask;
  // Editable kinds have to be shown as well: with 1 shown, a mask of 6 gives 7. Kinds dropped from
  // the mask stay shown until SetVisibleKinds.
  m_shownKinds |= mask;
}

void CDynNotes::SetPopupMode(int32_t mode) {
  m_popupMode = mode;
  if (m_shownKinds) Invalidate();
}

ISmartPtr<IDynNote> CDynNotes::GetAt(uint32_t index) {
  if (index >= m_notes.size()) ThrowEngineError(ErrorOutOfRange);
  return m_notes[index];
}

// To walk a page, start with null and pass back each note found. A note that has left the list or
// lies on another page ends the walk with null.
ISmartPtr<IDynNote> CDynNotes::FindOnPage(int32_t page, IDynNote* after) {
  auto it = m_notes.begin();
  if (after) {
    it = std::find_if(m_notes.begin(), m_notes.end(),
                      [&](const ISmartPtr<IDynNote>& n) { return n.Get() == after; });
    if (it == m_notes.end() || after->GetPage() != page) return nullptr;
    ++it;
  }
  for (; it != m_notes.end(); ++it) {
    if ((*it)->GetPage() == page) return *it;
  }
  return nullptr;
}

ISmartPtr<IDynNote> CDynNotes::CreateNote(int32_t page, LiveNoteKind kind) {
  ISmartPtr<IDynNote> note;
  try {
    note = ISmartPtr<IDynNote>::Adopt(AllocateNote(page, kind, this));
    m_notes.push_back(note);
  } catch (const std::bad_alloc&) {
    // The note was built but did not get onto the list, so it must not keep pointing here.
    if (note) DetachNote(note.Get());
    return nullptr;
  } catch (const CException& e) {
    if (e.GetCode() != ErrorOutOfMemory) throw;
    if (note) DetachNote(note.Get());
    return nullptr;
  }
  // Outside the try, so an error from the hook reaches the caller with the note already in the
  // list.
  OnNoteAdded(note.Get());
  return note;
}

void CDynNotes::Release(std::vector<ISmartPtr<IDynNote>>::iterator at) {
  // The note may live on in other hands; it must not reach this collection any more.
  std::vector<ISmartPtr<IDynNote>> removed;
  // The local vector keeps the note alive through Forget once the list has dropped it.
  removed.push_back(std::move(*at));
  m_notes.erase(at);
  Forget(removed);
}

void CDynNotes::RemoveNote(IDynNote* note) {
  if (!note) ThrowEngineError(ErrorInvalidParam);
  auto it = std::find_if(m_notes.begin(), m_notes.end(),
                         [&](const ISmartPtr<IDynNote>& n) { return n.Get() == note; });
  if (it != m_notes.end()) Release(it);
}

void CDynNotes::RemoveNotesOnPage(int32_t page) {
  // One pass keeps the rest in order, so that a page of many notes costs linear time.
  std::vector<ISmartPtr<IDynNote>> removed;
  auto keep = m_notes.begin();
  for (auto it = m_notes.begin(); it != m_notes.end(); ++it) {
    if ((*it)->GetPage() == page) {
      removed.push_back(std::move(*it));
    } else {
      // Removing page 3 from notes on pages 3, 5, 3, 7 moves 5 to slot 0 and 7 to slot 1, and
      // slots 2 and 3 are erased below. The test avoids moving a pointer onto itself.
      if (keep != it) *keep = std::move(*it);
      ++keep;
    }
  }
  m_notes.erase(keep, m_notes.end());
  Forget(removed);
}

void CDynNotes::RemoveAll() {
  std::vector<ISmartPtr<IDynNote>> removed = std::move(m_notes);
  m_notes.clear();
  Forget(removed);
}

void CDynNotes::Forget(const std::vector<ISmartPtr<IDynNote>>& removed) {
  for (const ISmartPtr<IDynNote>& note : removed) {
    DetachNote(note.Get());
    OnNoteRemoved(note.Get());
  }
}

void CDynNotes::OnNoteChanged(IDynNote*) {}

void CDynNotes::OnNoteAdded(IDynNote*) {}

void CDynNotes::OnNoteRemoved(IDynNote*) {}

}  // namespace TQ::Viewer
