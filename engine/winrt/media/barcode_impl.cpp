/*
 * Puts the engine's barcode encoder and decoder, and the options of each symbology, behind the
 * public barcode classes. WrapBarcode builds the public object, whose Encode and Decode convert
 * strings and bitmaps on the way in and out. GetEncodeOptions picks an options class by the
 * barcode's kind, and that object shares ownership of the engine barcode. Option reads and writes
 * go straight to the engine's options, with no copy kept here.
 */
#include "engine/winrt/media/barcode_impl.h"

#include <memory>
#include <utility>

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/errors.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/media/barcode/barcode.h"
#include "engine/winrt/graphics/bitmap_data_impl.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "tq/uwp/barcode/barcode.h"
#include "tq/uwp/barcode/encode_data_matrix.h"
#include "tq/uwp/barcode/encode_pdf417.h"
#include "tq/uwp/barcode/encode_q_rcode.h"
#include "tq/uwp/barcode/encodeoptions.h"
#include "tq/uwp/graphics/bitmap_data.h"

namespace TQ::UWP::Barcode {

namespace Engine = ::TQ::Barcode;

// Null is stopped here, so a CBarcodeObject made this way has an engine barcode and its methods
// use m_barcode without testing it.
Platform::CRuntimePtr<Barcode> WrapBarcode(ISmartPtr<Engine::IBarcode> barcode) {
  if (!barcode) return nullptr;
  return Barcode::FromImpl(std::make_unique<Impl::CBarcodeObject>(std::move(barcode)));
}

namespace Impl {

CBarcodeObject::CBarcodeObject(ISmartPtr<Engine::IBarcode> barcode) : m_barcode(std::move(barcode)) {}
CBarcodeObject::~CBarcodeObject() = default;

int32_t CBarcodeObject::GetKind() { return m_barcode->GetKind(); }

// Each call builds a new public object around the engine's options pointer. m_barcode is passed as
// a copy, not moved, so this barcode stays usable and the options object holds a reference of its
// own.
Platform::CRuntimePtr<Platform::IRuntimeObject> CBarcodeObject::GetEncodeOptions() {
  Engine::IEncodeOptions* options = m_barcode->GetEncodeOptions();
  if (!options) return nullptr;
  // The engine makes the options of its own kind, so the kind names the class.
  switch (m_barcode->GetKind()) {
    // The static_cast checks nothing at run time and relies on the kind alone. A new kind needs
    // its own case with the matching interface, since a wrong pairing would be undefined
    // behaviour.
    case Engine::BarcodeKindPDF417:
      return EncodePDF417::FromImpl(
          std::make_unique<CEncodePDF417Object>(static_cast<Engine::IEncodePDF417*>(options), m_barcode));
    case Engine::BarcodeKindQRcode:
      return EncodeQRcode::FromImpl(
          std::make_unique<CEncodeQRcodeObject>(static_cast<Engine::IEncodeQRcode*>(options), m_barcode));
    case Engine::BarcodeKindDataMatrix:
      return EncodeDataMatrix::FromImpl(std::make_unique<CEncodeDataMatrixObject>(
          static_cast<Engine::IEncodeDataMatrix*>(options), m_barcode));
    // A kind without a class here gives null, the same answer as a barcode that has no options.
    default:
      return nullptr;
  }
}

Platform::CRuntimePtr<Graphics::BitmapData> CBarcodeObject::Encode(const Platform::HString& text) {
  // Empty text raises, whereas an encoder that returns no bitmap gives null below, so callers have
  // both outcomes to handle.
  if (text.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  ISmartPtr<::TQ::Graphics::IBitmapData> bitmap = m_barcode->Encode(text.Data());
  if (!bitmap) return nullptr;
  // The encoder draws into the engine's own bitmaps, which are all extended ones.
  return Graphics::WrapBitmap(
      ISmartPtr<::TQ::Graphics::IBitmapDataEx>(static_cast<::TQ::Graphics::IBitmapDataEx*>(bitmap.Get())));
}

Platform::HString CBarcodeObject::Decode(Graphics::BitmapData* image, int32_t /*options*/) {
  ::TQ::Graphics::IBitmapDataEx* bitmap = Graphics::EngineBitmapOf(image);
  // Reached whenever no engine bitmap stands behind the image, so the decoder is never called with
  // null.
  if (!bitmap) ThrowEngineError(ErrorInvalidParam);
  ISmartPtr<IStr> text = m_barcode->Decode(bitmap);
  // Finding no text is an ordinary result and not an error: it comes back as an empty string.
  if (!text) return Platform::HString();
  return Helpers::PlatformStringFromStr(std::move(text));
}

// The options arrive as a plain pointer on which no reference is taken. The owner is held to keep
// the barcode they came from alive; without it the pointer could outlive its target.
CEncodeOptionsObject::CEncodeOptionsObject(Engine::IEncodeOptions* options, ISmartPtr<Engine::IBarcode> owner)
    : m_options(options), m_owner(std::move(owner)) {}
CEncodeOptionsObject::~CEncodeOptionsObject() = default;

int32_t CEncodeOptionsObject::GetWidth() { return m_options->GetBitmapWidth(); }
// Values pass through this group of setters unchanged and unchecked; whatever limits apply are the
// engine's.
void CEncodeOptionsObject::PutWidth(int32_t value) { m_options->SetBitmapWidth(value); }
int32_t CEncodeOptionsObject::GetHeight() { return m_options->GetBitmapHeight(); }
void CEncodeOptionsObject::PutHeight(int32_t value) { m_options->SetBitmapHeight(value); }
int32_t CEncodeOptionsObject::GetModuleWidth() { return m_options->GetModuleWidth(); }
void CEncodeOptionsObject::PutModuleWidth(int32_t value) { m_options->SetModuleWidth(value); }
int32_t CEncodeOptionsObject::GetModuleHeight() { return m_options->GetModuleHeight(); }
void CEncodeOptionsObject::PutModuleHeight(int32_t value) { m_options->SetModuleHeight(value); }
// The public scale mode is the engine's size mode under another name, with the number passed
// through as it is.
int32_t CEncodeOptionsObject::GetScaleMode() { return m_options->GetSizeMode(); }
void CEncodeOptionsObject::PutScaleMode(int32_t value) { m_options->SetSizeMode(value); }

int32_t CEncodePDF417Object::GetVariant() { return m_symbology->GetVariant(); }
void CEncodePDF417Object::PutVariant(int32_t value) { m_symbology->SetVariant(value); }
int32_t CEncodePDF417Object::GetErrorCorrection() { return m_symbology->GetErrorCorrection(); }
void CEncodePDF417Object::PutErrorCorrection(int32_t value) { m_symbology->SetErrorCorrection(value); }
int32_t CEncodePDF417Object::GetColumns() { return m_symbology->GetColumns(); }
void CEncodePDF417Object::PutColumns(int32_t value) { m_symbology->SetColumns(value); }

int32_t CEncodeQRcodeObject::GetVariant() { return m_symbology->GetVariant(); }
void CEncodeQRcodeObject::PutVariant(int32_t value) { m_symbology->SetVariant(value); }
int32_t CEncodeQRcodeObject::GetErrorCorrection() { return m_symbology->GetErrorCorrection(); }
void CEncodeQRcodeObject::PutErrorCorrection(int32_t value) { m_symbology->SetErrorCorrection(value); }
// Here too the names differ: modules on the public side are the engine's symbol size, not
// converted.
int32_t CEncodeQRcodeObject::GetModules() { return m_symbology->GetSymbolSize(); }
void CEncodeQRcodeObject::PutModules(int32_t value) { m_symbology->SetSymbolSize(value); }

int32_t CEncodeDataMatrixObject::GetSymbolSize() { return m_symbology->GetSymbolSize(); }
void CEncodeDataMatrixObject::PutSymbolSize(int32_t value) { m_symbology->SetSymbolSize(value); }
// The engine keeps a number, and anything but 0 reads as true. Writing stores only 1 or 0, so an
// engine value of 2 would read as true and become 1 when written back.
bool CEncodeDataMatrixObject::GetSquareOnly() { return m_symbology->GetSquareOnly() != 0; }
void CEncodeDataMatrixObject::PutSquareOnly(bool value) { m_symbology->SetSquareOnly(value ? 1 : 0); }

namespace {

Platform::CRuntimePtr<Barcode> SampleOfKind(int32_t kind) {
  return WrapBarcode(CApp::Instance()->GetFactory()->CreateBarcode(kind));
}

}  // namespace

Platform::CRuntimePtr<Barcode> SampleBarcode() { return SampleOfKind(Engine::BarcodeKindQRcode); }
Platform::CRuntimePtr<encodeoptions> SampleEncodeOptions() {
  ISmartPtr<Engine::IBarcode> barcode =
      CApp::Instance()->GetFactory()->CreateBarcode(Engine::BarcodeKindQRcode);
  // Fetched before the move below, which leaves the local barcode empty. The engine barcode itself
  // lives on in the owner of the new object.
  Engine::IEncodeOptions* options = barcode->GetEncodeOptions();
  // Builds the general options class directly, although the kind is QR code; GetEncodeOptions
  // would give the QR code class instead.
  return encodeoptions::FromImpl(std::make_unique<CEncodeOptionsObject>(options, std::move(barcode)));
}
Platform::CRuntimePtr<Platform::IRuntimeObject> SampleEncodePDF417() {
  // The temporary public barcode is released at the end of this statement. The returned options
  // stay valid because they hold their own reference to the engine barcode.
  return SampleOfKind(Engine::BarcodeKindPDF417)->GetEncodeOptions();
}
Platform::CRuntimePtr<Platform::IRuntimeObject> SampleEncodeQRcode() {
  return SampleOfKind(Engine::BarcodeKindQRcode)->GetEncodeOptions();
}
Platform::CRuntimePtr<Platform::IRuntimeObject> SampleEncodeDataMatrix() {
  return SampleOfKind(Engine::BarcodeKindDataMatrix)->GetEncodeOptions();
}

}  // namespace Impl
}  // namespace TQ::UWP::Barcode
