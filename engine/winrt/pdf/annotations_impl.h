#pragma once
// The public annotations: the object of each annotation kind over its engine annotation, the
// conversions between engine annotations and public objects, and a page's annotation list.
//
// Every kind class stands for its engine annotation through the engine handle (family Annot), so
// unwrapping and identity never depend on a kind read through the public interface: an
// annotation whose kind changed after it was wrapped still unwraps as what it is.

#include <cstdint>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/winrt/wrap/anchor.h"
#include "engine/winrt/wrap/engine_handle.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"
#include "platform/rt/values.h"
#include "tq/uwp/graphics/values.h"

namespace TQ::PDF {
class CDoc;
class IAnnot;
class IAnnotsEx;
class IMarkupOperations;
class IPage;
}  // namespace TQ::PDF

namespace TQ::UWP::PDF {

class Annots;
class AssociatedFiles;
class CompositeImage;
class IAnnot;
class IFormField;
class PDFActions;
class Popup;
class Replies;
class RichText;
class Widget;

// The annotation kinds as they cross the boundary: one bit each, the engine's kind bits.
enum AnnotType : int32_t {
  AnnotTypeUnknown = 0,
  AnnotTypeText = 0x1,
  AnnotTypeLink = 0x2,
  AnnotTypeFreeText = 0x4,
  AnnotTypeLine = 0x8,
  AnnotTypeSquare = 0x10,
  AnnotTypeCircle = 0x20,
  AnnotTypePolygon = 0x40,
  AnnotTypePolyLine = 0x80,
  AnnotTypeHighlight = 0x100,
  AnnotTypeUnderline = 0x200,
  AnnotTypeSquiggly = 0x400,
  AnnotTypeStrikeOut = 0x800,
  AnnotTypeCaret = 0x1000,
  AnnotTypeStamp = 0x2000,
  AnnotTypeInk = 0x4000,
  AnnotTypePopup = 0x8000,
  AnnotTypeFileAttachment = 0x10000,
  AnnotTypeSound = 0x20000,
  AnnotTypeMovie = 0x40000,
  AnnotTypeScreen = 0x80000,
  AnnotTypeWidget = 0x100000,
  AnnotTypePrinterMark = 0x200000,
  AnnotTypeTrapNet = 0x400000,
  AnnotTypeWatermark = 0x800000,
  AnnotTypeThreeD = 0x1000000,
  AnnotTypeRedact = 0x2000000,
  AnnotTypeProjection = 0x4000000,
  AnnotTypeRichMedia = 0x8000000,
  AnnotTypeReply = 0x10000000,
};

// The kinds that carry the markup entries; a reply is outside it.
constexpr uint32_t MarkupTypeMask = 0x6037FFD;

// A new public object of the class the annotation's kind calls for (plain Annot for kinds
// without a class of their own), over `annot`, which it takes over; null gives null. `doc` is
// the annotation's document: the object keeps it, and goes stale when it replaces its content.
Platform::CRuntimePtr<IAnnot> WrapAnnot(ISmartPtr<::TQ::PDF::IAnnot> annot, ::TQ::PDF::CDoc* doc);
// The engine annotation behind a public annotation, no reference added; null for null. An
// object that is no annotation of this library raises ErrorInvalidParam, one whose document
// replaced its content since ErrorInvalidUse.
::TQ::PDF::IAnnot* UnwrapAnnot(IAnnot* annot);
::TQ::PDF::IAnnot* UnwrapAnnot(Platform::IRuntimeObject* object);

// The annotation list of `page` (a page of `doc`), bound to the document: after the document
// replaced its content every member raises ErrorInvalidUse.
Platform::CRuntimePtr<Annots> MakeAnnots(::TQ::PDF::CDoc* doc, ::TQ::PDF::IPage* page);

// Every kind class, for the lists that name each once.
#define TQ_ANNOT_KIND_CLASSES(X) \
  X(Annot)                       \
  X(MarkupAnnot)                 \
  X(StickyNote)                  \
  X(Stamp)                       \
  X(Attachment)                  \
  X(Link)                        \
  X(TextMarkup)                  \
  X(Caret)                       \
  X(FreeText)                    \
  X(Line)                        \
  X(Square)                      \
  X(Circle)                      \
  X(Polygon)                     \
  X(Polyline)                    \
  X(Ink)                         \
  X(Redact)                      \
  X(Watermark)                   \
  X(Widget)                      \
  X(Popup)                       \
  X(Reply)                       \
  X(Sound)                       \
  X(Movie)                       \
  X(Screen)                      \
  X(C3DArtwork)                  \
  X(RichMedia)

class ILayer;

}  // namespace TQ::UWP::PDF

namespace TQ::UWP {
class tq_color;
}

namespace TQ {
struct ColorRecord;
}

namespace TQ::UWP::PDF {
namespace Impl {

// The colour object of an engine colour record; a tq_color_n for none (also for null and for
// records of no public model).
Platform::CRuntimePtr<tq_color> ColorOrNone(const ColorRecord* colour);

// What every annotation kind holds: its document (through the anchor, which keeps it alive and
// tells when its content was replaced) and the one counted reference to the engine annotation.
// The kind classes derive from it and reach the engine annotation only through it, so no
// pointer of theirs can outlive the reference. It performs the operations every annotation
// answers.
class CAnnotObject : public IEngineHandle {
 public:
  CAnnotObject(ISmartPtr<::TQ::PDF::IAnnot> annot, ::TQ::PDF::CDoc* doc);
  virtual ~CAnnotObject();
  CAnnotObject(const CAnnotObject&) = delete;
  CAnnotObject& operator=(const CAnnotObject&) = delete;

  EngineFamily GetEngineFamily() const noexcept override { return EngineFamily::Annot; }
  void* GetEnginePointer() const noexcept override;
  const void* GetEngineIdentity() const noexcept override;

  const CAnchor& GetAnchor() const { return m_anchor; }
  ::TQ::PDF::IAnnot* GetAnnot() const noexcept { return m_annot.Get(); }
  ::TQ::PDF::CDoc* GetDoc() const noexcept { return m_doc; }

  int32_t GetType();
  bool GetIsMarkup();
  Platform::HString GetContents();
  // Null is stored as the empty text.
  void PutContents(const Platform::HString& value);
  Platform::HString GetName();
  // Null or empty raises ErrorInvalidUse.
  void PutName(const Platform::HString& value);
  int32_t GetFlags();
  void PutFlags(int32_t value);
  // The layer or membership dictionary of "OC"; null removes the entry.
  Platform::CRuntimePtr<ILayer> GetOptionalContent();
  void PutOptionalContent(ILayer* value);
  // Zero when "Rect" is missing or no array of four numbers; negative extents flipped.
  ::TQ::UWP::Graphics::tq_rect GetRect();
  void PutRect(const ::TQ::UWP::Graphics::tq_rect& value);
  double GetOpacity();
  void PutOpacity(double value);
  int32_t GetStructParent();
  void PutStructParent(int32_t value);
  Platform::CRuntimePtr<AssociatedFiles> GetAssociatedFiles();
  void Transform(const ::TQ::UWP::Graphics::tq_matrix& matrix);
  // Zero ticks without "M".
  Platform::DateTime GetModDate();
  void PutModDate(const Platform::DateTime& value);
  void SetAppearance(CompositeImage* form, bool fitRect);
  Platform::CRuntimePtr<CompositeImage> GetAppearance();
  // The annotation triggers only; others raise ErrorInvalidParam.
  Platform::CRuntimePtr<PDFActions> GetActions(int32_t trigger);

 protected:
  // The engine annotation as the kind's interface; one of another kind (the object was made
  // over an annotation its class does not serve) raises ErrorInvalidUse.
  template <class T>
  T* As() const {
    T* typed = dynamic_cast<T*>(m_annot.Get());
    if (!typed) ThrowEngineError(ErrorInvalidUse);
    return typed;
  }
  // The markup operations of the engine annotation, looked up on first use and kept beside the
  // reference they belong to; an annotation without them raises ErrorInvalidUse.
  ::TQ::PDF::IMarkupOperations* Markup() const;

 private:
  // Declared first so that the annotation goes before its document.
  CAnchor m_anchor;
  ::TQ::PDF::CDoc* m_doc;
  ISmartPtr<::TQ::PDF::IAnnot> m_annot;
  mutable ::TQ::PDF::IMarkupOperations* m_markup = nullptr;
};

// The markup operations (author, subject, colour, popup, rich text, creation date) over the
// same engine annotation; the base of every markup kind.
class CMarkupAnnotObject : public CAnnotObject {
 public:
  using CAnnotObject::CAnnotObject;

  Platform::CRuntimePtr<Popup> GetPopup();
  // A tq_color_n without "C" or with a count other than 1, 3 or 4.
  Platform::CRuntimePtr<tq_color> GetColor();
  // Null (and tq_color_n) removes "C"; an RGBA colour raises ErrorInvalidParam.
  void PutColor(tq_color* value);
  Platform::HString GetTitle();
  void PutTitle(const Platform::HString& value);
  Platform::HString GetSubject();
  void PutSubject(const Platform::HString& value);
  Platform::CRuntimePtr<RichText> GetRichContents();
  Platform::DateTime GetCreationDate();
};

class CAnnots {
 public:
  // `page` is the engine page whose list this is: the reply list anchors on it.
  CAnnots(::TQ::PDF::CDoc* doc, ISmartPtr<::TQ::PDF::IAnnotsEx> annots, ISmartPtr<IRefObject> page);
  ~CAnnots();

  const CAnchor& GetAnchor() const { return m_anchor; }

  int32_t GetCount() const;
  Platform::CRuntimePtr<Replies> GetReplies();
  // A negative index counts as a huge one: ErrorOutOfRange.
  Platform::CRuntimePtr<IAnnot> GetAt(int32_t index);
  Platform::CRuntimePtr<IAnnot> Add(int32_t kind, IAnnot* before);
  // A new widget of the field on this page, before `before` (null: at the end).
  Platform::CRuntimePtr<Widget> AddWidget(IFormField* field, IAnnot* before);
  void Insert(IAnnot* annot, IAnnot* before);
  void Move(IAnnot* annot, IAnnot* before);
  void Remove(IAnnot* annot);
  void RemoveAll(uint32_t kinds);
  void ReplacePopup(IAnnot* annot, bool removeOnly);
  Platform::CRuntimePtr<IAnnot> Copy(IAnnot* annot, IAnnot* before);
  Platform::CRuntimePtr<IAnnot> HitTest(double x, double y, uint32_t kinds, IAnnot* after);
  int32_t IndexOf(IAnnot* annot);
  // Whether both stand for one engine annotation; a null argument raises ErrorInvalidParam.
  static bool IsSameAnnot(IAnnot* a, IAnnot* b);

 private:
  CAnchor m_anchor;
  ::TQ::PDF::CDoc* m_doc;
  ISmartPtr<::TQ::PDF::IAnnotsEx> m_annots;
  ISmartPtr<IRefObject> m_page;
};

// Objects over an annotation of a new document of their own, for the boundary sweep.
Platform::CRuntimePtr<Annots> SampleAnnots();
#define TQ_ANNOT_SAMPLE(Class) Platform::CRuntimePtr<Platform::IRuntimeObject> Sample##Class();
TQ_ANNOT_KIND_CLASSES(TQ_ANNOT_SAMPLE)
#undef TQ_ANNOT_SAMPLE

}  // namespace Impl
}  // namespace TQ::UWP::PDF
