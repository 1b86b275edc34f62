#pragma once
// An acquisition document collects the images a scanner or camera delivers as the pages of one
// document: each image becomes an image document, a part of the composite document underneath,
// which does the viewing, searching, printing and moving of pages.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/base_document.h"

namespace TQ {

class ICompositeDocument;
namespace Graphics {
class IBitmapDataEx;
}

class IAcquisitionDocument : public IBaseDocument {
 public:
  virtual uint32_t GetImageCount() = 0;
  // Always null.
  virtual IRefObject* GetReserved1() = 0;
  // The image of page `index` (ErrorOutOfRange past the end), or null when its part has none.
  virtual ISmartPtr<Graphics::IBitmapDataEx> GetImageAt(uint32_t index) = 0;
  // Makes an image document of `image` at the image's own resolution (whole dots per inch) and
  // puts it before page `position` (the count appends).
  virtual void AddImage(Graphics::IBitmapDataEx* image, uint32_t position) = 0;
  virtual void MoveImage(uint32_t from, uint32_t to) = 0;
  virtual void RemoveImage(uint32_t index) = 0;
  // Always null.
  virtual IRefObject* GetReserved2() = 0;

 protected:
  ~IAcquisitionDocument() = default;
};

class CAcquisitionDocument final : public CRefCounter<CBaseEventDocument<IAcquisitionDocument>> {
 public:
  CAcquisitionDocument();

  int32_t GetType() const override { return DocumentKindAcquisition; }

  Viewer::IViewableDocument* CreateViewable() override;
  CSearchProvider* CreateSearchProvider() override;
  CPrintProvider* CreatePrintProvider() override;
  void SetObserver(IDocEvents* observer) override { m_observer = observer; }
  // Drops every image.
  void Close() override;

  uint32_t GetImageCount() override;
  IRefObject* GetReserved1() override { return nullptr; }
  ISmartPtr<Graphics::IBitmapDataEx> GetImageAt(uint32_t index) override;
  void AddImage(Graphics::IBitmapDataEx* image, uint32_t position) override;
  void MoveImage(uint32_t from, uint32_t to) override;
  void RemoveImage(uint32_t index) override;
  IRefObject* GetReserved2() override { return nullptr; }

 private:
  ~CAcquisitionDocument() override;

  ISmartPtr<ICompositeDocument> m_pages;
};

}  // namespace TQ
