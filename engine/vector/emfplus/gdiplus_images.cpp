// EMF+ image objects made by the importer: bitmaps, compressed image files and embedded
// metafiles, each turned into an XObject of the target document.

#include "engine/vector/emfplus/gdiplus_host.h"
#include "engine/vector/emfplus/gdiplus_image.h"
#include "engine/vector/emfplus/gdiplus_importer.h"

namespace TQ::PDF {

ISmartPtr<CGDIPlusImage> CGDIPlusImporter::CreateCompressedImage(uint32_t id, const uint8_t* data, uint32_t length) {
  return Filed(id, IEMFPlusCallback::CreateCompressedImage(id, data, length));
}

ISmartPtr<CGDIPlusImage> CGDIPlusImporter::CreateBitmapImage(uint32_t id, int32_t width, int32_t height,
                                                             int32_t stride, uint32_t pixelFormat,
                                                             const uint8_t* pixels, const uint8_t* palette) {
  return Filed(id, IEMFPlusCallback::CreateBitmapImage(id, width, height, stride, pixelFormat, pixels, palette));
}

ISmartPtr<CGDIPlusImage> CGDIPlusImporter::CreateMetafileImage(uint32_t id, uint32_t type, const uint8_t* data,
                                                               uint32_t size) {
  if ((m_host.GetImportOptions() & 4) && (type == 1 || type == 2)) m_host.AddResultFlags(4);
  return Filed(id, IEMFPlusCallback::CreateMetafileImage(id, type, data, size));
}

}  // namespace TQ::PDF
