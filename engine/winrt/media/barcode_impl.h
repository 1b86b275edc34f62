#pragma once
// Barcodes as public classes: the barcode of one symbology over the engine barcode object, and
// the options of that symbology. Every options object is a new wrapper over the one options
// object the engine barcode keeps, so settings made through one are seen through all; each
// wrapper holds the barcode, which owns the engine options.

#include <cstdint>
#include <utility>

#include "engine/foundation/memory/ref_object.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"

namespace TQ::Barcode {
class IBarcode;
class IEncodeOptions;
class IEncodePDF417;
class IEncodeQRcode;
class IEncodeDataMatrix;
}  // namespace TQ::Barcode

namespace TQ::UWP::Graphics {
class BitmapData;
}

namespace TQ::UWP::Barcode {

class Barcode;
class encodeoptions;

// The public barcode over `barcode`, taken over; null gives null.
Platform::CRuntimePtr<Barcode> WrapBarcode(ISmartPtr<::TQ::Barcode::IBarcode> barcode);

namespace Impl {

class CBarcodeObject {
 public:
  explicit CBarcodeObject(ISmartPtr<::TQ::Barcode::IBarcode> barcode);
  ~CBarcodeObject();

  int32_t GetKind();
  // A new EncodePDF417, EncodeQRcode or EncodeDataMatrix over the engine options; null when the
  // engine has none.
  Platform::CRuntimePtr<Platform::IRuntimeObject> GetEncodeOptions();
  // A null text raises ErrorInvalidParam, a text the encoder refuses with the current options
  // ErrorInvalidUse.
  Platform::CRuntimePtr<Graphics::BitmapData> Encode(const Platform::HString& text);
  // `options` is reserved: the symbology alone chooses the reader. Null when no symbol is found.
  Platform::HString Decode(Graphics::BitmapData* image, int32_t options);

 private:
  ISmartPtr<::TQ::Barcode::IBarcode> m_barcode;
};

// The common settings. The engine options live as long as `owner`.
class CEncodeOptionsObject {
 public:
  CEncodeOptionsObject(::TQ::Barcode::IEncodeOptions* options, ISmartPtr<::TQ::Barcode::IBarcode> owner);
  ~CEncodeOptionsObject();

  int32_t GetWidth();
  void PutWidth(int32_t value);
  int32_t GetHeight();
  void PutHeight(int32_t value);
  int32_t GetModuleWidth();
  void PutModuleWidth(int32_t value);
  int32_t GetModuleHeight();
  void PutModuleHeight(int32_t value);
  int32_t GetScaleMode();
  void PutScaleMode(int32_t value);

 protected:
  ::TQ::Barcode::IEncodeOptions* m_options;
  ISmartPtr<::TQ::Barcode::IBarcode> m_owner;
};

// A symbology's options: the common settings, and those of its own over the same engine options.
template <class E>
class CSymbologyOptions : public CEncodeOptionsObject {
 public:
  CSymbologyOptions(E* options, ISmartPtr<::TQ::Barcode::IBarcode> owner)
      : CEncodeOptionsObject(options, std::move(owner)), m_symbology(options) {}

 protected:
  E* m_symbology;
};

class CEncodePDF417Object : public CSymbologyOptions<::TQ::Barcode::IEncodePDF417> {
 public:
  using CSymbologyOptions::CSymbologyOptions;

  int32_t GetVariant();
  void PutVariant(int32_t value);
  int32_t GetErrorCorrection();
  void PutErrorCorrection(int32_t value);
  int32_t GetColumns();
  void PutColumns(int32_t value);
};

class CEncodeQRcodeObject : public CSymbologyOptions<::TQ::Barcode::IEncodeQRcode> {
 public:
  using CSymbologyOptions::CSymbologyOptions;

  int32_t GetVariant();
  void PutVariant(int32_t value);
  int32_t GetErrorCorrection();
  void PutErrorCorrection(int32_t value);
  int32_t GetModules();
  void PutModules(int32_t value);
};

class CEncodeDataMatrixObject : public CSymbologyOptions<::TQ::Barcode::IEncodeDataMatrix> {
 public:
  using CSymbologyOptions::CSymbologyOptions;

  int32_t GetSymbolSize();
  void PutSymbolSize(int32_t value);
  bool GetSquareOnly();
  void PutSquareOnly(bool value);
};

// For the boundary sweep: objects over barcodes of the application's factory.
Platform::CRuntimePtr<Barcode> SampleBarcode();
Platform::CRuntimePtr<encodeoptions> SampleEncodeOptions();
Platform::CRuntimePtr<Platform::IRuntimeObject> SampleEncodePDF417();
Platform::CRuntimePtr<Platform::IRuntimeObject> SampleEncodeQRcode();
Platform::CRuntimePtr<Platform::IRuntimeObject> SampleEncodeDataMatrix();

}  // namespace Impl
}  // namespace TQ::UWP::Barcode
