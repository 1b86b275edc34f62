#pragma once
// The paper metadata of a text field shown as a barcode (the widget's PMD dictionary): which
// symbology encodes the value and with which size and module settings.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/document/doc_object_t.h"

namespace TQ {
namespace PDF {

class IDictionary;

// Symbology codes.
enum BarcodeSymbology : int32_t {
  BarcodeSymbologyNone = 0,
  BarcodeSymbologyPDF417 = 1,
  BarcodeSymbologyQRCode = 2,
  BarcodeSymbologyDataMatrix = 3,
};

class IBarcodeImage : public IRefObject {
 public:
  virtual int32_t GetSymbology() = 0;
  virtual double GetResolution() = 0;
  virtual void SetResolution(double value) = 0;
  virtual double GetWidth() = 0;
  virtual void SetWidth(double value) = 0;
  virtual double GetHeight() = 0;
  virtual void SetHeight(double value) = 0;
  virtual int32_t GetXSymWidth() = 0;
  virtual void SetXSymWidth(int32_t value) = 0;
  virtual int32_t GetXSymHeight() = 0;
  virtual void SetXSymHeight(int32_t value) = 0;
  virtual int32_t GetECC() = 0;
  virtual void SetECC(int32_t value) = 0;
  // The caption, or null when PMD has none.
  virtual ISmartPtr<IStr> GetCaption() = 0;
  // Null removes the caption.
  virtual void SetCaption(const char16_t* text) = 0;

 protected:
  ~IBarcodeImage() = default;
};

// Keeps no copy of the entries: every getter reads the dictionary, every setter writes it.
class CBarcodeImage final : public CDocObjectT<IBarcodeImage> {
 public:
  static constexpr int32_t kKind = 4150;
  // Resolution when PMD names none, in pixels per unit.
  static constexpr double kDefaultResolution = 300;

  // Attaches itself to `pmd`; a null dictionary raises ErrorInvalidUse.
  explicit CBarcodeImage(IDictionary* pmd);
  // The object of `pmd`, made on first request (no reference added: the dictionary owns it).
  static CBarcodeImage* FromDictionary(IDictionary* pmd) {
    return DocObjectFromDictionary<CBarcodeImage>(pmd);
  }

  int32_t GetType() const override { return kKind; }

  int32_t GetSymbology() override;
  double GetResolution() override;
  void SetResolution(double value) override;
  double GetWidth() override;
  void SetWidth(double value) override;
  double GetHeight() override;
  void SetHeight(double value) override;
  int32_t GetXSymWidth() override;
  void SetXSymWidth(int32_t value) override;
  int32_t GetXSymHeight() override;
  void SetXSymHeight(int32_t value) override;
  int32_t GetECC() override;
  void SetECC(int32_t value) override;
  ISmartPtr<IStr> GetCaption() override;
  void SetCaption(const char16_t* text) override;

 private:
  ~CBarcodeImage() override = default;

  double GetNumber(std::string_view key, double absent);
  void SetNumber(std::string_view key, double value);
  int32_t GetInteger(std::string_view key);
  void SetInteger(std::string_view key, int32_t value);
};

}  // namespace PDF
}  // namespace TQ
