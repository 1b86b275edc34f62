/*
 * Holds one counted reference to the XObject, taking the new before releasing the old.
 */
#include "engine/vector/emfplus/gdiplus_image.h"

namespace TQ::PDF {

CGDIPlusImage::~CGDIPlusImage() { SafeRelease(m_xobject); }

void CGDIPlusImage::SetXObject(IRefObject* xobject) {
  SafeAddRef(xobject);
  SafeRelease(m_xobject);
  m_xobject = xobject;
}

}  // namespace TQ::PDF
