#include "engine/xps/convert/image_to_xps_combiner.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "engine/documents/packages/opc_package.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/xps/documents.h"
#include "engine/xps/package.h"
#include "engine/xps/package_resources.h"
#include "engine/xps/page.h"
#include "engine/xps/xps_image.h"

namespace TQ::XPS {

namespace {

WString Numbers(std::initializer_list<double> values) {
  WString text;
  char number[32];
  for (double v : values) {
    if (!text.empty()) text += u',';
    std::snprintf(number, sizeof number, "%.6g", v);
    for (const char* c = number; *c; ++c) text += static_cast<char16_t>(*c);
  }
  return text;
}

}  // namespace

CImageToXPSCombiner::CImageToXPSCombiner(Graphics::IBitmapDataEx* frame, CDocument* target)
    : m_frame(frame), m_target(target) {
  if (!frame || !target) ThrowEngineError(ErrorInvalidParam);
}

void CImageToXPSCombiner::CombineAllPages(uint32_t targetIndex, uint32_t annotKinds,
                                          PDF::ICombineStatus* status) {
  if (status && !status->OnProgress(0, 1)) return;
  CombinePage(0, targetIndex, annotKinds);
}

void CImageToXPSCombiner::CombinePage(uint32_t pageIndex, uint32_t targetIndex, uint32_t) {
  if (pageIndex != 0 || targetIndex > m_target->GetPageCount()) ThrowEngineError(ErrorOutOfRange);
  CPackage* package = m_target->GetPackage();
  CPackageResources* resources = package ? package->GetResources() : nullptr;
  if (!resources) ThrowEngineError(ErrorInvalidUse);
  // A frame that carries no resolution (0, or a value that is no number) is taken at 96 dpi, and
  // is encoded so, as no image file can hold the value it has.
  const double given = m_frame->GetResolution();
  const bool usable = given > 0 && std::isfinite(given);
  const double resolution = usable ? given : kDefaultResolution;
  if (!usable) m_frame->SetResolutionExact(resolution);
  ISmartPtr<CImage> image;
  try {
    image = resources->AddBitmap(m_frame.Get(), ImageTypePNG, nullptr);
  } catch (...) {
    if (!usable) m_frame->SetResolutionExact(given);
    throw;
  }
  if (!usable) m_frame->SetResolutionExact(given);
  if (!image) ThrowEngineError(ErrorInvalidFormat);
  const double scale = 96 / resolution;
  const double width = m_frame->GetWidth() * scale, height = m_frame->GetHeight() * scale;
  // The image's own extent in 1/96 inch, as its part records its resolution.
  double stored = image->GetResolution();
  if (!(stored > 0) || !std::isfinite(stored)) stored = CImage::kDefaultResolution;
  const double natural = 96 / stored;
  const double boxWidth = image->GetWidth() * natural, boxHeight = image->GetHeight() * natural;

  CPage* page = m_target->InsertPage(targetIndex);
  XML::Node* root = page->GetMarkup();
  root->SetAttributeDouble(u"Width", width);
  root->SetAttributeDouble(u"Height", height);
  XML::Node* path = root->AppendChild(u"Path", XML::XmlElement);
  const WString w = Numbers({width}), h = Numbers({height});
  path->SetAttribute(u"Data", (u"M 0,0 L " + w + u",0 " + w + u"," + h + u" 0," + h + u" Z").c_str());
  XML::Node* fill = path->AppendChild(u"Path.Fill", XML::XmlElement);
  XML::Node* brush = fill->AppendChild(u"ImageBrush", XML::XmlElement);
  brush->SetAttribute(u"ImageSource", OPC::OpcWide(image->GetName()).c_str());
  brush->SetAttribute(u"Viewbox", Numbers({0, 0, boxWidth, boxHeight}).c_str());
  brush->SetAttribute(u"ViewboxUnits", u"Absolute");
  brush->SetAttribute(u"Viewport", Numbers({0, 0, width, height}).c_str());
  brush->SetAttribute(u"ViewportUnits", u"Absolute");
  page->Commit();
}

}  // namespace TQ::XPS
