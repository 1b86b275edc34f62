#pragma once
// The annotations of an XPS package: one XML part, "Annotations.xml", named by a relationship of
// the document sequence, that holds highlights, text sticky notes and ink sticky notes next to the
// fixed pages without touching them. Each annotation is anchored to a page (and a highlight to a
// run of its text) and carries its colour, note text, ink and popup in cargos.
//
// Note text is stored as Base64 of UTF-8; text that other producers stored in Windows-1252 reads
// as such. An annotation anchored past the last page is left in the part and out of the list.

#include <cstdint>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/color_record.h"
#include "engine/foundation/records/date_record.h"

namespace TQ {
class IStr;
class IStream;
namespace Graphics {
class IRegion;
}
namespace ISF {
class CInkImage;
}
namespace OPC {
class XmlPart;
}
namespace XML {
class Node;
}

namespace XPS {

class CDocument;
class CPackage;
class CPage;

enum AnnotKind : int32_t {
  AnnotTextNote = 1,
  AnnotHighlight = 256,
  AnnotInkNote = 0x4000,
};

class IAnnot : public IRefObject {
 public:
  virtual int32_t GetKind() = 0;
  // Null when the annotation has no page.
  virtual ISmartPtr<CDocument> GetDocument() = 0;
  virtual ISmartPtr<CPage> GetPage() = 0;
  virtual ISmartPtr<IStr> GetId() = 0;
  virtual void SetId(const char16_t* id) = 0;
  // The anchored text as character boxes in page units.
  virtual ISmartPtr<Graphics::IRegion> GetTextRange() = 0;
  virtual bool GetCreationTime(DateRecord& date) = 0;
  virtual bool GetLastModificationTime(DateRecord& date) = 0;
  virtual void SetLastModificationTime(const DateRecord& date) = 0;
  virtual void SetTextRange(Graphics::IRegion* region) = 0;

 protected:
  ~IAnnot() = default;
};

class IAnnotEx {
 public:
  // Whether the point (page units) lies in the annotation's text range.
  virtual bool HitTest(const tq_point& point) = 0;
  virtual XML::Node* GetElement() = 0;

 protected:
  ~IAnnotEx() = default;
};

class ITextMarkup : public IAnnot {
 public:
  // Float RGBA.
  virtual ColorRecord GetColor() = 0;
  virtual void SetColor(const ColorRecord& color) = 0;

 protected:
  ~ITextMarkup() = default;
};

// The popup of a note: its rectangle (page units) and open state.
class INotePopup {
 public:
  virtual bool GetPopupRect(tq_rect& rect) = 0;
  virtual void SetPopupRect(const tq_rect& rect) = 0;
  virtual bool IsOpen() = 0;
  virtual void SetOpen(bool open) = 0;

 protected:
  ~INotePopup() = default;
};

class IStickyNote : public IAnnot, public INotePopup {
 public:
  // Null when the note has no text.
  virtual ISmartPtr<IStr> GetText() = 0;
  // Null or empty removes the text.
  virtual void SetText(const char16_t* text) = 0;

 protected:
  ~IStickyNote() = default;
};

class IInkNote : public IAnnot, public INotePopup {
 public:
  // The ink in Ink Serialized Format, null when there is none.
  virtual ISmartPtr<IStream> GetInkStream() = 0;
  // Null removes the ink.
  virtual void SetInkStream(IStream* stream) = 0;
  virtual ISmartPtr<ISF::CInkImage> GetInk() = 0;
  // Writes the edited ink back, or with `discard` removes it.
  virtual void UpdateInk(bool discard) = 0;

 protected:
  ~IInkNote() = default;
};

// What every kind keeps: its element and its page.
template <class I>
class CAnnot : public CRefCounter<I>, public IAnnotEx {
 public:
  CAnnot(CPackage* package, XML::Node* element, CPage* page);

  ISmartPtr<CDocument> GetDocument() override;
  ISmartPtr<CPage> GetPage() override;
  ISmartPtr<IStr> GetId() override;
  void SetId(const char16_t* id) override;
  ISmartPtr<Graphics::IRegion> GetTextRange() override;
  bool GetCreationTime(DateRecord& date) override;
  bool GetLastModificationTime(DateRecord& date) override;
  void SetLastModificationTime(const DateRecord& date) override;
  void SetTextRange(Graphics::IRegion* region) override;
  bool HitTest(const tq_point& point) override;
  XML::Node* GetElement() override { return m_element; }

  // A new annotation: a new Id, both times now, the anchor to the page number.
  void Initialize(uint32_t pageNumber);

 protected:
  ~CAnnot() override;

  CPackage* m_package;
  XML::Node* m_element;
  ISmartPtr<CPage> m_page;
  ISmartPtr<Graphics::IRegion> m_range;
};

// The popup of the two notes, kept in the "Meta Data" cargo.
template <class I>
class CPopup : public CAnnot<I> {
 public:
  using CAnnot<I>::CAnnot;

  bool GetPopupRect(tq_rect& rect) override;
  void SetPopupRect(const tq_rect& rect) override;
  bool IsOpen() override;
  void SetOpen(bool open) override;

 protected:
  ~CPopup() override = default;
};

class CTextMarkup final : public CAnnot<ITextMarkup> {
 public:
  using CAnnot<ITextMarkup>::CAnnot;

  int32_t GetType() const override { return AnnotHighlight; }
  int32_t GetKind() override { return AnnotHighlight; }
  ColorRecord GetColor() override;
  void SetColor(const ColorRecord& color) override;

 private:
  ~CTextMarkup() override = default;

  ColorRecord m_color{};
  bool m_colorRead = false;
};

class CTextStickyNote final : public CPopup<IStickyNote> {
 public:
  using CPopup<IStickyNote>::CPopup;

  int32_t GetType() const override { return AnnotTextNote; }
  int32_t GetKind() override { return AnnotTextNote; }
  ISmartPtr<IStr> GetText() override;
  void SetText(const char16_t* text) override;

 private:
  ~CTextStickyNote() override = default;
};

class CInkStickyNote final : public CPopup<IInkNote> {
 public:
  using CPopup<IInkNote>::CPopup;

  int32_t GetType() const override { return AnnotInkNote; }
  int32_t GetKind() override { return AnnotInkNote; }
  ISmartPtr<IStream> GetInkStream() override;
  void SetInkStream(IStream* stream) override;
  ISmartPtr<ISF::CInkImage> GetInk() override;
  void UpdateInk(bool discard) override;

 private:
  ~CInkStickyNote() override;

  ISmartPtr<ISF::CInkImage> m_ink;
};

// The annotations of one page, in store order.
class CAnnotsList final : public CRefCounter<IRefObject> {
 public:
  int32_t GetType() const override { return 0; }
  uint32_t GetCount() const { return static_cast<uint32_t>(m_annots.size()); }
  // Without a reference; ErrorOutOfRange past the count.
  IAnnot* GetAt(uint32_t index) const;
  void Append(IAnnot* annot) { m_annots.emplace_back(annot); }

 private:
  ~CAnnotsList() override = default;
  tq_vector<ISmartPtr<IAnnot>> m_annots;
};

// The store, owned by its package.
class CAnnots final {
 public:
  explicit CAnnots(CPackage* package);
  ~CAnnots();
  CAnnots(const CAnnots&) = delete;
  CAnnots& operator=(const CAnnots&) = delete;

  uint32_t GetCount();
  // With a reference; ErrorOutOfRange past the count.
  ISmartPtr<IAnnot> GetAt(uint32_t index);
  // Page numbers count over the whole package. `after` must be in the store (else
  // ErrorInvalidParam); null starts from the first.
  ISmartPtr<IAnnot> FindNext(uint32_t pageNumber, IAnnot* after);
  ISmartPtr<IAnnot> FindAt(uint32_t pageNumber, const tq_point& point, IAnnot* after);
  // Kind 0 raises ErrorInvalidParam, any other kind outside the three gives null.
  ISmartPtr<IAnnot> Add(uint32_t pageNumber, int32_t kind);
  void Remove(IAnnot* annot);
  void RemoveAllOnPage(uint32_t pageNumber);
  void Clear();
  ISmartPtr<CAnnotsList> GetPageList(uint32_t pageNumber);
  ISmartPtr<CAnnotsList> GetPageList(const CPage* page);

 private:
  void Load(bool create);
  // The page of a package-wide number; ErrorOutOfRange past the last page.
  ISmartPtr<CPage> PageAt(uint32_t pageNumber);
  int64_t IndexOf(IAnnot* annot) const;

  CPackage* m_package;
  bool m_loaded = false;
  ISmartPtr<OPC::XmlPart> m_part;
  tq_vector<ISmartPtr<IAnnot>> m_annots;
};

}  // namespace XPS
}  // namespace TQ
