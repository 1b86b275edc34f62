#pragma once
// The interfaces every annotation object answers: IAnnot (all kinds), IMarkupAnnot (the kinds
// of kAnnotMarkupMask and their interfaces), IAnnotEx (appearance dictionary, in-page control,
// PDF/A conversion, text to outlines). Every annotation object, markup or not, answers the
// markup operations through IMarkupOperations as well.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/text/ref_string.h"
// The counted results of the interfaces are complete for every caller.
#include "engine/pdf/content/xobjects/xobject_interfaces.h"
#include "engine/pdf/document/layers.h"
#include "engine/pdf/document/navigation/actions.h"

namespace TQ {
struct tq_rect;
struct tq_matrix;
struct DateRecord;
struct ColorRecord;
namespace PDF {

class IDictionary;
class IXOForm;
class ILayer;
class IPDFActions;
class CAssociatedFiles;
class CRichText;
class CConvert2PDFAContext;
class IPopup;
namespace Content {
class CCompositeVectorizer;
}

// The object kind (GetType) of every annotation object.
constexpr int32_t kAnnotObjectKind = 24;

class IAnnot : public IRefObject {
 public:
  // The kind bit of the object's class (AnnotKind).
  virtual uint32_t GetSubtype() = 0;
  virtual bool IsMarkup() = 0;
  // "Contents" as text; null when absent or not a string.
  virtual ISmartPtr<IStr> GetContents() = 0;
  // Null text: ErrorInvalidUse. Other text replaces "Contents" and drops "RC", unless the
  // stored bytes are those of the text already.
  virtual void SetContents(const char16_t* text) = 0;
  virtual ISmartPtr<IStr> GetName() = 0;
  virtual void SetName(const char16_t* text) = 0;
  virtual uint32_t GetFlags() = 0;
  virtual void SetFlags(uint32_t flags) = 0;
  virtual double GetOpacity() = 0;
  // Outside 0..1 or NaN: ErrorInvalidParam.
  virtual void SetOpacity(double value) = 0;
  virtual ISmartPtr<ILayer> GetOptionalContent() = 0;
  virtual void SetOptionalContent(ILayer* layer) = 0;
  // "StructParent", else "StructParents", on the dictionary or along "Parent"; -1 without.
  virtual int32_t GetStructParent() = 0;
  virtual void SetStructParent(int32_t index) = 0;
  virtual CAssociatedFiles* GetAssociatedFiles() = 0;
  // False when "Rect" is not an array of exactly four elements.
  virtual bool GetRect(tq_rect& rect) = 0;
  virtual void SetRect(const tq_rect& rect) = 0;
  // The rectangle becomes the bounds of its transformed corners; no "Rect": ErrorInvalidUse.
  virtual void Transform(const tq_matrix& matrix) = 0;
  virtual bool GetModDate(DateRecord& date) = 0;
  virtual void SetModDate(const DateRecord& date) = 0;
  // Makes the form the normal appearance; with `fitRect` (or no valid "Rect") the rectangle
  // takes the form's size on the page.
  virtual void SetAppearance(IXOForm* form, bool fitRect) = 0;
  // The normal appearance as a form, with a reference; null without one.
  virtual ISmartPtr<IXOForm> GetAppearance() = 0;
  // The actions of one annotation trigger (TriggerMouseUp ... TriggerPageInvisible); other
  // triggers raise ErrorInvalidParam.
  virtual ISmartPtr<IPDFActions> GetActions(uint32_t trigger) = 0;

 protected:
  ~IAnnot() = default;
};

// The markup operations, as every annotation object answers them.
class IMarkupOperations {
 public:
  // The popup annotation of "Popup", with a reference; null when absent or no popup.
  virtual ISmartPtr<IPopup> GetPopup() = 0;
  // "C" as a float grey, RGB or CMYK record (tag 0 for none or another count); null for a
  // one-element array that holds no number. Owned by the annotation until the next SetColor.
  virtual const ColorRecord* GetColor() = 0;
  // Tag 0 removes "C"; 8-bit RGB, RGBA and CMYK and float grey, RGB and CMYK are written as
  // reals; other tags raise ErrorInvalidParam.
  virtual void SetColor(const ColorRecord& colour) = 0;
  virtual ISmartPtr<IStr> GetTitle() = 0;
  virtual void SetTitle(const char16_t* text) = 0;
  virtual ISmartPtr<IStr> GetSubject() = 0;
  virtual void SetSubject(const char16_t* text) = 0;
  virtual CRichText* GetRichText() = 0;
  virtual bool GetCreationDate(DateRecord& date) = 0;

 protected:
  ~IMarkupOperations() = default;
};

class IMarkupAnnot : public IAnnot {
 public:
  virtual ISmartPtr<IPopup> GetPopup() = 0;
  virtual const ColorRecord* GetColor() = 0;
  virtual void SetColor(const ColorRecord& colour) = 0;
  virtual ISmartPtr<IStr> GetTitle() = 0;
  virtual void SetTitle(const char16_t* text) = 0;
  virtual ISmartPtr<IStr> GetSubject() = 0;
  virtual void SetSubject(const char16_t* text) = 0;
  virtual CRichText* GetRichText() = 0;
  virtual bool GetCreationDate(DateRecord& date) = 0;

 protected:
  ~IMarkupAnnot() = default;
};

class IAnnotEx {
 public:
  // The appearance dictionary. Without `regenerate` the one handed out before, else "AP", else
  // a new empty one (not stored). With it, a class that builds appearances stores a fresh
  // normal appearance as "N" of that dictionary and returns it (null when nothing can be
  // built); the others return a new empty dictionary.
  virtual IDictionary* GetAppearanceDict(bool regenerate) = 0;
  // The viewer's in-page editing control, with a reference; null for most kinds.
  virtual ISmartPtr<IRefObject> CreateControl() = 0;
  virtual void ConvertToPDFA(CConvert2PDFAContext* context) = 0;
  // Turns the text of every appearance form into outlines; 0 without "AP".
  virtual int32_t VectorizeAppearances(Content::CCompositeVectorizer* vectorizer) = 0;

 protected:
  ~IAnnotEx() = default;
};

// The popup window of a markup annotation. Its text, name, modification date and colour are
// those of its parent, read and written there.
class IPopup : public IAnnot {
 public:
  // "Open"; false when missing.
  virtual bool GetOpen() = 0;
  virtual void SetOpen(bool open) = 0;
  // The parent's object, with a reference; null without one. A "Parent" that is the popup
  // itself or another popup counts as none.
  virtual ISmartPtr<IAnnot> GetParent() = 0;
  // The parent's colour; ErrorInvalidUse without a parent.
  virtual const ColorRecord* GetColor() = 0;
  virtual void SetColor(const ColorRecord& colour) = 0;

 protected:
  ~IPopup() = default;
};

// The other interfaces of an annotation object; null when `annot` is null.
IAnnotEx* GetAnnotEx(IAnnot* annot);
IMarkupOperations* GetMarkupOperations(IAnnot* annot);

}  // namespace PDF
}  // namespace TQ
