#pragma once
// The templates every live note is built on: CDynNote (name, page, visibility, popup, the change
// notice) and CDynPath for the stroked kinds (pen width, line style, stroke and fill colours).

#include <cstdint>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/viewer/dyn_notes.h"
#include "engine/viewer/livenotes/dyn_popup.h"

namespace TQ::Viewer {

class CDynNotes;

namespace Detail {
// The change notice to the owning collection; nothing once the collection let the note go.
void NotifyNoteOwner(CDynNotes* owner, IDynNote* note);
// A fresh popup for the note, or null when none can be allocated.
ISmartPtr<CDynPopup> MakeDynPopup(IDynNote* note, IDynNoteEx* noteEx);
// The containment test of the foundation, with its tolerance.
bool BoundsContain(const tq_rect& bounds, const tq_point& point);
}  // namespace Detail

// The collection's side of a note: it drops the back pointer when it lets the note go, so that a
// note held elsewhere never reaches a collection that has gone.
class IDynNoteOwned {
 public:
  virtual void DetachOwner() = 0;
  virtual CDynNotes* GetOwner() = 0;

 protected:
  ~IDynNoteOwned() = default;
};

template <class I>
class CDynNote : public CRefCounter<I>, public IDynNoteEx, public IDynNoteOwned {
 public:
  int32_t GetType() const override { return kLiveNoteObjectType; }

  int32_t GetPage() override { return m_page; }
  ISmartPtr<IStr> GetName() override { return CRefString::CreateFromWide(m_name); }
  void SetName(const char16_t* name) override {
    if (!name) ThrowEngineError(ErrorInvalidParam);
    m_name = name;
  }
  bool IsVisible() override { return m_visible; }
  void SetVisible(bool visible) override {
    if (m_visible == visible) return;
    m_visible = visible;
    NotifyChanged();
  }
  IDynPopupEx* GetPopup() override { return m_popup.Get(); }
  void ResetPopup(bool remove) override {
    if (m_popup) {
      ISmartPtr<CDynPopup> old = std::move(m_popup);
      if (old->IsOpen()) old->SetOpen(false);
      old->DetachNote();
      if (remove) {
        NotifyChanged();
        return;
      }
    } else if (remove) {
      return;
    }
    m_popup = Detail::MakeDynPopup(this, this);
    NotifyChanged();
  }

  IDynPopupEx* GetPopupEx() override { return m_popup.Get(); }
  bool HitTest(const tq_point& point) override { return Detail::BoundsContain(GetBounds(), point); }
  void NotifyChanged() override { Detail::NotifyNoteOwner(m_owner, this); }

  void DetachOwner() override { m_owner = nullptr; }
  CDynNotes* GetOwner() override { return m_owner; }

 protected:
  CDynNote(int32_t page, CDynNotes* owner) : m_page(page), m_owner(owner) {}
  ~CDynNote() override {
    if (m_popup) m_popup->DetachNote();
  }

 private:
  WString m_name;
  const int32_t m_page;
  bool m_visible = true;
  CDynNotes* m_owner;
  ISmartPtr<CDynPopup> m_popup;
};

// Opaque red, 8-bit RGBA.
inline ColorRecord DefaultStrokeColor() {
  ColorRecord c{};
  c.tag = ColorTagRGBA8;
  c.data[0] = 255;
  c.data[3] = 255;
  return c;
}

// Fully transparent: no fill.
inline ColorRecord DefaultFillColor() {
  ColorRecord c{};
  c.tag = ColorTagRGBA8;
  return c;
}

template <class I>
class CDynPath : public CDynNote<I> {
 public:
  double GetLineWidth() override { return m_lineWidth; }
  void SetLineWidth(double width) override { m_lineWidth = width; }
  int32_t GetLineStyle() override { return m_lineStyle; }
  void SetLineStyle(int32_t style) override { m_lineStyle = style; }
  ColorRecord GetStrokeColor() override { return m_stroke; }
  void SetStrokeColor(const ColorRecord& colour) override { m_stroke = colour; }
  ColorRecord GetFillColor() override { return m_fill; }
  void SetFillColor(const ColorRecord& colour) override { m_fill = colour; }

 protected:
  CDynPath(int32_t page, CDynNotes* owner) : CDynNote<I>(page, owner) {}

  // The geometry's box grown by half the pen on every side.
  tq_rect GrownByPen(tq_rect box) const {
    const double half = m_lineWidth / 2;
    box.x -= half;
    box.y -= half;
    box.width += m_lineWidth;
    box.height += m_lineWidth;
    return box;
  }

 private:
  double m_lineWidth = 1.0;
  int32_t m_lineStyle = 1;
  ColorRecord m_stroke = DefaultStrokeColor();
  ColorRecord m_fill = DefaultFillColor();
};

}  // namespace TQ::Viewer
