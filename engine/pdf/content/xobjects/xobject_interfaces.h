#pragma once
// The interfaces of the document objects of XObjects: what every image and form object offers
// (IImageObject), what a form offers as a composite image (ICompositeImage), and the form
// XObject itself (IXOForm, IXOFormEx).

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"

namespace TQ {
struct tq_rect;
struct tq_matrix;
namespace Graphics {
class IDrawingContext;
class IBitmapDataEx;
}  // namespace Graphics
namespace Content {
class IRichContent;
class IAutoText;
}  // namespace Content
namespace PDF {

class IDictionary;
class IDOMService;
class IResources;
class IRawProps;
class CAssociatedFiles;
class CConvert2PDFAContext;
namespace Content {
class IContentStream;
}

class IImageObject : public IRefObject {
 public:
  // False for a form, true for an image.
  virtual bool IsImage() = 0;
  // The layer or membership object of "OC", with a reference added, or null.
  virtual IRefObject* GetOC() = 0;
  // Null removes "OC".
  virtual void SetOC(IRefObject* layer) = 0;
  // "StructParent" (also inherited along "Parent"), else "StructParents", else -1.
  virtual int32_t GetStructParent() = 0;
  // Removes "StructParents"; -1 removes "StructParent".
  virtual void SetStructParent(int32_t value) = 0;
  virtual CAssociatedFiles* GetAssociatedFiles() = 0;
  // A copy in another document (ErrorInvalidParam for null or the object's own document).
  virtual IImageObject* CopyToDocument(IDOMService* target) = 0;

 protected:
  ~IImageObject() = default;
};

class ICompositeImage : public IImageObject {
 public:
  // "BBox" as origin and size; false when the form has none.
  virtual bool GetBBox(tq_rect& box) = 0;
  virtual void SetBBox(const tq_rect& box) = 0;
  // "Matrix", the identity when absent.
  virtual void GetMatrix(tq_matrix& matrix) = 0;
  virtual void SetMatrix(const tq_matrix& matrix) = 0;
  // The form's matrix followed by the device mapping of its box: centred, scaled by
  // resolution / 72 × zoom with y downwards, rotated, and moved to start at (dx, dy).
  virtual void GetPageMatrix(tq_matrix& matrix, int32_t rotation, double resolution, double zoom, double dx,
                             double dy) = 0;
  // Starts rendering the form's content under `matrix` (form space to device), clipped to its box;
  // 1 while the context has work left, 0 when nothing is to be drawn or the first step drew all.
  virtual int32_t DrawToContext(Graphics::IDrawingContext* context, const tq_matrix* matrix,
                                uint32_t flags) = 0;
  // `background` is 0xAARRGGBB; `matrix` may be null (72 dpi). A bitmap with one reference, or null.
  virtual Graphics::IBitmapDataEx* RenderBitmap(uint32_t background, const tq_matrix* matrix,
                                                uint32_t flags) = 0;
  // A copy in the same document; `deep` also copies nested forms with rebuilt resources.
  virtual ICompositeImage* Duplicate(bool deep) = 0;
  // Auto-text blocks of the form's content expanded for page `pageIndex` by `source`, or by the
  // document's own source when null.
  virtual void UpdateAutoText(int32_t pageIndex, ::TQ::Content::IAutoText* source) = 0;
  // The form's rich content, made on first request with the options `mode`; the form keeps it
  // (no reference is added).
  virtual ::TQ::Content::IRichContent* GetRichContent(int32_t mode) = 0;
  virtual void ConvertTextToOutlines(uint32_t options) = 0;
  virtual IRawProps* GetPieceInfo(const char16_t* application, bool create) = 0;
  // Removes "StructParent"; -1 removes "StructParents".
  virtual void SetStructParents(int32_t value) = 0;

 protected:
  ~ICompositeImage() = default;
};

class IXOForm : public ICompositeImage {
 public:
  // The resource set of "Resources"; without one, with `create`, a set over a new empty
  // dictionary that is not stored in the form; else null. No reference added.
  virtual IResources* GetResources(bool create) = 0;
  // The parsed content, made on first use. No reference added.
  virtual Content::IContentStream* GetContentStream() = 0;
  // The form stream.
  virtual IDictionary* GetDictionary() const = 0;

 protected:
  ~IXOForm() = default;
};

class IXOFormEx : public IXOForm {
 public:
  virtual void ConvertTextToOutlinesWith(IRefObject* parameters, IResources* resources) = 0;
  // An empty rich content when the form has none, without reading the form; no reference added.
  virtual ::TQ::Content::IRichContent* CreateRichContent() = 0;
  // A copy of the form in `target` (which may be the form's own document); `deep` copies
  // nested forms with their data and rebuilt resources.
  virtual IXOFormEx* CopyTo(IDOMService* target, bool deep) = 0;
  virtual int32_t CommitRichContent(uint32_t arguments) = 0;
  virtual int32_t ConvertToPDFA(CConvert2PDFAContext* context) = 0;
  // True when a block changed; `fallback` serves a form without resources of its own.
  virtual bool UpdateAutoTextWith(::TQ::Content::IAutoText* source, IResources* fallback,
                                  int32_t pageIndex) = 0;
  virtual void CStoRC(::TQ::Content::IRichContent* richContent, int32_t mode) = 0;
  virtual void RCtoCS(::TQ::Content::IRichContent* richContent, uint32_t options) = 0;
  // The box keeps its top-left corner moved by (dx, -dy) and takes the given size.
  virtual void SetPageBox(double width, double height, double dx, double dy) = 0;

 protected:
  ~IXOFormEx() = default;
};

}  // namespace PDF
}  // namespace TQ
