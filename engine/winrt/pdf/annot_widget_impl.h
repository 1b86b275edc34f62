#pragma once
// Form widgets as annotations: their field, appearance characteristics, page and barcode
// settings (the paper metadata that tells how the field's value is drawn as a barcode).

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/winrt/pdf/annotations_impl.h"
#include "engine/winrt/wrap/anchor.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"

namespace TQ::PDF {
class IBarcodeImage;
}

namespace TQ::UWP::PDF {

class AnnotDesign;
class BarcodeImage;
class IFormField;
class Page;

namespace Impl {

class CWidgetObject : public CAnnotObject {
 public:
  using CAnnotObject::CAnnotObject;

  // Of the class its kind calls for.
  Platform::CRuntimePtr<IFormField> GetField();
  Platform::CRuntimePtr<AnnotDesign> GetDesign();
  // Null without "PMD".
  Platform::CRuntimePtr<BarcodeImage> GetBarcode();
  // Removes the settings; then, for a text field and a symbology other than 0, writes new ones.
  void SetBarcode(int32_t symbology);
  void UpdateAppearance(bool reset);
  // Null when "P" names no page of the document.
  Platform::CRuntimePtr<Page> GetPage(bool locate);
};

// Bound to the document and to the widget whose dictionary holds the settings.
class CBarcodeObject {
 public:
  CBarcodeObject(ISmartPtr<::TQ::PDF::IBarcodeImage> barcode, ::TQ::PDF::CDoc* doc, IRefObject* widget);
  ~CBarcodeObject();

  const CAnchor& GetAnchor() const;

  int32_t GetSymbology();
  double GetResolution();
  void PutResolution(double value);
  double GetBarcodeWidth();
  void PutBarcodeWidth(double value);
  double GetBarcodeHeight();
  void PutBarcodeHeight(double value);
  int32_t GetXSymWidth();
  void PutXSymWidth(int32_t value);
  int32_t GetXSymHeight();
  void PutXSymHeight(int32_t value);
  int32_t GetECC();
  void PutECC(int32_t value);
  Platform::HString GetBarcodeCaption();
  // Null removes "Caption".
  void PutBarcodeCaption(const Platform::HString& value);

 private:
  CAnchor m_document;
  CAnchor m_widget;
  ISmartPtr<::TQ::PDF::IBarcodeImage> m_barcode;
};

// Settings over a new text field's widget of a document of its own, for the boundary sweep.
Platform::CRuntimePtr<BarcodeImage> SampleBarcodeImage();

}  // namespace Impl
}  // namespace TQ::UWP::PDF
