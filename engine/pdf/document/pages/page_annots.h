#pragma once
// A page's "Annots" as an annotation list: counting, getting the annotation objects, creating,
// adding, copying, moving and removing annotations with the page's own bookkeeping (popups,
// replies, widgets of form fields, the "P" back-reference), and hit testing.

#include <cstdint>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace PDF {

class IAnnot;
class IArray;
class IDictionary;
class IFormField;
class IReplies;
class CPage;

class IAnnots : public IRefObject {
 public:
  virtual uint32_t GetCount() = 0;
  virtual IReplies* GetReplies() = 0;
  // New references.
  virtual ISmartPtr<IAnnot> GetAnnot(uint32_t index) = 0;
  // The topmost annotation of a kind in `mask` whose area holds the point, starting below
  // `start` when given; null when none.
  virtual ISmartPtr<IAnnot> HitTest(const tq_point& point, uint32_t mask, IAnnot* start) = 0;
  // A new annotation of the kind before `before` (null: at the end).
  virtual ISmartPtr<IAnnot> CreateAnnot(uint32_t kind, IAnnot* before) = 0;
  virtual ISmartPtr<IAnnot> AddWidget(IFormField* field, IAnnot* before) = 0;
  virtual void AddAnnot(IAnnot* annot, IAnnot* before) = 0;
  virtual void MoveAnnot(IAnnot* annot, IAnnot* before) = 0;
  virtual void RemoveAnnot(IAnnot* annot) = 0;
  // Every annotation of the kinds in the mask (the Popup and reply bits are not looked at).
  virtual void RemoveAnnots(uint32_t mask) = 0;
  virtual ISmartPtr<IAnnot> CopyAnnot(IAnnot* source, IAnnot* before) = 0;
  virtual ISmartPtr<IAnnot> CopyWidget(IAnnot* widget, IFormField* field, IAnnot* before) = 0;
  virtual ISmartPtr<IAnnot> ReplacePopup(IAnnot* annot, bool removeOnly) = 0;

 protected:
  ~IAnnots() = default;
};

class IAnnotsEx : public IAnnots {
 public:
  // −1 when the annotation is not on the page.
  virtual int32_t IndexOf(IAnnot* annot) = 0;
  virtual IArray* GetAnnotsArray() = 0;
  virtual ISmartPtr<IAnnot> GetAnnotAt(uint32_t index) = 0;
  virtual void InsertAnnot(IDictionary* annot, uint32_t index, bool setPage) = 0;
  virtual bool HasAnnotName(const char16_t* name) = 0;
  virtual void RemoveAnnotAt(uint32_t index) = 0;

 protected:
  ~IAnnotsEx() = default;
};

// Made by the page (GetAnnots); holds the page for its life.
ISmartPtr<IAnnotsEx> CreatePageAnnots(CPage* page);

}  // namespace PDF
}  // namespace TQ
