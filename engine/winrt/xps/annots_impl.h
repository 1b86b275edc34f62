#pragma once
// The public face of a package's annotation store and of its three annotation kinds. Each
// annotation wrapper holds its engine annotation and the package; the store wrapper holds the
// package and asks it for the store on every call.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"
#include "platform/rt/values.h"
#include "tq/uwp/graphics/values.h"
#include "tq/uwp/xps/annot.h"
#include "tq/uwp/xps/annots.h"
#include "tq/uwp/xps/i_annot.h"
#include "tq/uwp/xps/ink_note.h"
#include "tq/uwp/xps/sticky_note.h"
#include "tq/uwp/xps/text_markup.h"

namespace TQ::XPS {
class CAnnots;
class CPackage;
class IAnnot;
class IInkNote;
class IStickyNote;
class ITextMarkup;
}  // namespace TQ::XPS

namespace TQ::UWP {
class SequentialStream;
class tq_color;
}  // namespace TQ::UWP

namespace TQ::UWP::Graphics {
class InkImage;
class Region;
}  // namespace TQ::UWP::Graphics

namespace TQ::UWP::XPS {

class Document;
class Page;

// By the engine kind: 1 a StickyNote, 256 a TextMarkup, 0x4000 an InkNote; null for null and for
// any other kind. The wrapper takes over the reference.
Platform::CRuntimePtr<IAnnot> WrapXpsAnnot(ISmartPtr<::TQ::XPS::IAnnot> annot);
// The engine annotation of a public one of those three classes; null otherwise.
::TQ::XPS::IAnnot* UnwrapXpsAnnot(IAnnot* annot);
Platform::CRuntimePtr<Annots> MakeAnnots(ISmartPtr<::TQ::XPS::CPackage> package);

namespace Impl {

// What every annotation answers.
class CAnnot {
 public:
  CAnnot(ISmartPtr<::TQ::XPS::IAnnot> annot, ISmartPtr<::TQ::XPS::CPackage> package);
  ~CAnnot();

  ::TQ::XPS::IAnnot* GetEngineAnnot() const noexcept { return m_annot.Get(); }

  int32_t GetType() const;
  // The zero date when the attribute is missing.
  Platform::DateTime GetCreationTime() const;
  Platform::CRuntimePtr<Document> GetDocument() const;
  Platform::HString GetId() const;
  Platform::DateTime GetLastModificationTime() const;
  Platform::CRuntimePtr<Page> GetPage() const;
  Platform::CRuntimePtr<Graphics::Region> GetAnchor() const;
  // A null id raises ErrorInvalidParam.
  void SetId(const Platform::HString& id);
  void SetLastModificationTime(const Platform::DateTime& time);
  void SetAnchor(Graphics::Region* region);

 protected:
  ISmartPtr<::TQ::XPS::IAnnot> m_annot;
  ISmartPtr<::TQ::XPS::CPackage> m_package;
};

class CStickyNote final : public CAnnot {
 public:
  CStickyNote(ISmartPtr<::TQ::XPS::IAnnot> annot, ISmartPtr<::TQ::XPS::CPackage> package);

  Platform::HString GetText() const;
  void PutText(const Platform::HString& value);
  Graphics::tq_rect GetPopupRect() const;
  void SetPopupRect(const Graphics::tq_rect& rect);
  // False without popup metadata.
  bool GetIsExpanded() const;
  void SetExpanded(bool expanded);

 private:
  ::TQ::XPS::IStickyNote* m_note;
};

class CTextMarkup final : public CAnnot {
 public:
  CTextMarkup(ISmartPtr<::TQ::XPS::IAnnot> annot, ISmartPtr<::TQ::XPS::CPackage> package);

  Platform::CRuntimePtr<tq_color> GetColor() const;
  // A null colour raises ErrorInvalidParam.
  void PutColor(tq_color* value);

 private:
  ::TQ::XPS::ITextMarkup* m_markup;
};

class CInkNote final : public CAnnot {
 public:
  CInkNote(ISmartPtr<::TQ::XPS::IAnnot> annot, ISmartPtr<::TQ::XPS::CPackage> package);

  // Null when the note has no ink.
  Platform::CRuntimePtr<SequentialStream> GetInkData() const;
  // A null or unusable stream raises ErrorInvalidParam.
  void SetInkData(SequentialStream* data);
  Platform::CRuntimePtr<Graphics::InkImage> GetInkImage() const;
  Graphics::tq_rect GetPopupRect() const;
  void SetPopupRect(const Graphics::tq_rect& rect);
  bool GetIsExpanded() const;
  void SetExpanded(bool expanded);
  void UpdateInkData(bool discard);

 private:
  ::TQ::XPS::IInkNote* m_note;
};

class CAnnots final {
 public:
  explicit CAnnots(ISmartPtr<::TQ::XPS::CPackage> package);
  ~CAnnots();

  uint32_t GetCount() const;
  // ErrorOutOfRange for an index at or past Count.
  Platform::CRuntimePtr<IAnnot> GetAt(uint32_t index);
  // After `after` (from the start when null); an `after` not in the store raises
  // ErrorInvalidParam.
  Platform::CRuntimePtr<IAnnot> FindNextOnPage(uint32_t pageIndex, IAnnot* after);
  Platform::CRuntimePtr<IAnnot> FindAt(uint32_t pageIndex, const Graphics::tq_point& point, IAnnot* after);
  Platform::CRuntimePtr<IAnnot> Add(int32_t kind, uint32_t pageIndex);
  void Remove(IAnnot* annot);
  void RemoveOnPage(uint32_t pageIndex);
  void Clear();

 private:
  ::TQ::XPS::CAnnots* Store() const;
  ::TQ::XPS::IAnnot* After(IAnnot* after) const;
  ISmartPtr<::TQ::XPS::CPackage> m_package;
};

Platform::CRuntimePtr<Annots> SampleAnnots();
Platform::CRuntimePtr<Annot> SampleAnnot();
Platform::CRuntimePtr<StickyNote> SampleStickyNote();
Platform::CRuntimePtr<TextMarkup> SampleTextMarkup();
Platform::CRuntimePtr<InkNote> SampleInkNote();

}  // namespace Impl
}  // namespace TQ::UWP::XPS
