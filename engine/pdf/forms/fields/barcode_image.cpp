#include "engine/pdf/forms/fields/barcode_image.h"

#include <cmath>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"

namespace TQ {
namespace PDF {

CBarcodeImage::CBarcodeImage(IDictionary* pmd) : CDocObjectT(pmd) {}

int32_t CBarcodeImage::GetSymbology() {
  IName* name = GetDictionary()->GetName("Symbology");
  if (!name) return BarcodeSymbologyNone;
  const AString& value = name->GetValue();
  if (value == "PDF417") return BarcodeSymbologyPDF417;
  if (value == "QRCode") return BarcodeSymbologyQRCode;
  if (value == "DataMatrix") return BarcodeSymbologyDataMatrix;
  return BarcodeSymbologyNone;
}

double CBarcodeImage::GetNumber(std::string_view key, double absent) {
  INumeric* number = GetDictionary()->GetNumeric(key);
  return number ? number->GetReal() : absent;
}

void CBarcodeImage::SetNumber(std::string_view key, double value) {
  if (!std::isfinite(value)) ThrowEngineError(ErrorInvalidParam);
  GetDictionary()->Set(key, GetDictionary()->GetObjectFactory()->CreateNumeric(value, true, false));
}

int32_t CBarcodeImage::GetInteger(std::string_view key) {
  INumeric* number = GetDictionary()->GetNumeric(key);
  return number ? number->GetInt() : 0;
}

void CBarcodeImage::SetInteger(std::string_view key, int32_t value) {
  GetDictionary()->Set(key, GetDictionary()->GetObjectFactory()->CreateNumeric(value, true, false));
}

double CBarcodeImage::GetResolution() { return GetNumber("Resolution", kDefaultResolution); }
void CBarcodeImage::SetResolution(double value) { SetNumber("Resolution", value); }
double CBarcodeImage::GetWidth() { return GetNumber("Width", 0); }
void CBarcodeImage::SetWidth(double value) { SetNumber("Width", value); }
double CBarcodeImage::GetHeight() { return GetNumber("Height", 0); }
void CBarcodeImage::SetHeight(double value) { SetNumber("Height", value); }
int32_t CBarcodeImage::GetXSymWidth() { return GetInteger("XSymWidth"); }
void CBarcodeImage::SetXSymWidth(int32_t value) { SetInteger("XSymWidth", value); }
int32_t CBarcodeImage::GetXSymHeight() { return GetInteger("XSymHeight"); }
void CBarcodeImage::SetXSymHeight(int32_t value) { SetInteger("XSymHeight", value); }
int32_t CBarcodeImage::GetECC() { return GetInteger("ECC"); }
void CBarcodeImage::SetECC(int32_t value) { SetInteger("ECC", value); }

ISmartPtr<IStr> CBarcodeImage::GetCaption() {
  IString* caption = GetDictionary()->GetString("Caption");
  return caption ? caption->GetText() : nullptr;
}

void CBarcodeImage::SetCaption(const char16_t* text) {
  if (!text) {
    GetDictionary()->Remove("Caption");
    return;
  }
  GetDictionary()->Set("Caption", GetDictionary()->GetObjectFactory()->CreateTextString(text, false));
}

}  // namespace PDF
}  // namespace TQ
