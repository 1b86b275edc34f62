#pragma once
// Rectilinear measures ("Subtype" "RL"): a scale ratio, an origin, a y-to-x factor and six chains
// of number formats ("X", "Y", "D", "A", "T", "S"), each a list of units such as feet then inches
// with a conversion factor, a label and display rules. FormatMeasurement writes a value through
// such a chain.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/document/doc_object_t.h"
#include "engine/pdf/document/measure/measure.h"

namespace TQ {
namespace PDF {

class IArray;
class IObjectFactory;
class CMeasureUnit;

// Display forms of a number format.
enum NumberFormKind : int32_t {
  NumberFormDecimal = 0,
  NumberFormFraction = 1,
  NumberFormRound = 2,
  NumberFormTruncate = 3,
};

class IMeasureUnit : public IRefObject {
 public:
  virtual ISmartPtr<IStr> GetLabel() = 0;
  virtual void SetLabel(const char16_t* label) = 0;
  virtual double GetFactor() = 0;
  virtual void SetFactor(const double& factor) = 0;
  virtual int32_t GetFormat() = 0;
  virtual void SetFormat(int32_t form) = 0;
  virtual uint32_t GetPrecision() = 0;
  virtual void SetPrecision(uint32_t precision) = 0;
  virtual bool GetFixedDigits() = 0;
  virtual void SetFixedDigits(bool fixed) = 0;
  virtual ISmartPtr<IStr> GetDecimalSeparator() = 0;
  virtual void SetDecimalSeparator(const char16_t* text) = 0;
  virtual ISmartPtr<IStr> GetThousandsSeparator() = 0;
  virtual void SetThousandsSeparator(const char16_t* text) = 0;
  virtual ISmartPtr<IStr> GetPrefixSpace() = 0;
  virtual void SetPrefixSpace(const char16_t* text) = 0;
  virtual ISmartPtr<IStr> GetSuffixSpace() = 0;
  virtual void SetSuffixSpace(const char16_t* text) = 0;

 protected:
  ~IMeasureUnit() = default;
};

// One number-format dictionary.
class CMeasureUnit final : public CDocObjectT<IMeasureUnit> {
 public:
  static constexpr int32_t kKind = DocObjectMeasureUnit;
  explicit CMeasureUnit(IDictionary* format) : CDocObjectT(format) {}
  int32_t GetKindTag() const override { return kKind; }

  ISmartPtr<IStr> GetLabel() override;
  void SetLabel(const char16_t* label) override;
  double GetFactor() override;
  void SetFactor(const double& factor) override;
  int32_t GetFormat() override;
  void SetFormat(int32_t form) override;
  // Decimal form: the number of decimals (2 when "D" is absent or outside 1 to 10^6); fraction
  // form: the denominator (16 likewise); round and truncate: 0.
  uint32_t GetPrecision() override;
  // Decimal form: up to 6 decimals; fraction form: a denominator up to 10^6 (ErrorInvalidParam
  // beyond, and for 0). ErrorInvalidUse on the round and truncate forms.
  void SetPrecision(uint32_t precision) override;
  bool GetFixedDigits() override;
  void SetFixedDigits(bool fixed) override;
  ISmartPtr<IStr> GetDecimalSeparator() override;
  void SetDecimalSeparator(const char16_t* text) override;
  ISmartPtr<IStr> GetThousandsSeparator() override;
  void SetThousandsSeparator(const char16_t* text) override;
  ISmartPtr<IStr> GetPrefixSpace() override;
  void SetPrefixSpace(const char16_t* text) override;
  ISmartPtr<IStr> GetSuffixSpace() override;
  void SetSuffixSpace(const char16_t* text) override;

 private:
  ~CMeasureUnit() override = default;
  void SetSeparator(const char* key, const char16_t* text, const char16_t* fallback);
};

class IMeasureFormatter {
 public:
  virtual uint32_t GetCount() = 0;
  virtual ISmartPtr<CMeasureUnit> GetAt(uint32_t index) = 0;
  virtual ISmartPtr<CMeasureUnit> Add(const double& factor, const char16_t* label) = 0;
  virtual void RemoveAt(uint32_t index) = 0;

 protected:
  ~IMeasureFormatter() = default;
};

// One number-format array; owned by the measure that handed it out.
class CMeasureFormatter final : public IMeasureFormatter {
 public:
  CMeasureFormatter(IArray* formats, IObjectFactory* factory);

  uint32_t GetCount() override;
  // Null when the element is not a dictionary; ErrorOutOfRange past the end.
  ISmartPtr<CMeasureUnit> GetAt(uint32_t index) override;
  ISmartPtr<CMeasureUnit> Add(const double& factor, const char16_t* label) override;
  void RemoveAt(uint32_t index) override;

  IArray* GetArray() const { return m_formats; }

 private:
  IArray* m_formats;
  IObjectFactory* m_factory;
};

class IMeasureRectilinear : public IMeasure {
 public:
  virtual ISmartPtr<IStr> GetRatio() = 0;
  virtual void SetRatio(const char16_t* ratio) = 0;
  virtual double GetCXY() = 0;
  virtual void SetCXY(const double& factor) = 0;
  virtual bool GetOrigin(tq_point& origin) = 0;
  virtual void SetOrigin(const tq_point& origin) = 0;
  virtual CMeasureFormatter* GetFormatsX(bool create) = 0;
  virtual CMeasureFormatter* GetFormatsY(bool create) = 0;
  virtual CMeasureFormatter* GetFormatsD(bool create) = 0;
  virtual CMeasureFormatter* GetFormatsA(bool create) = 0;
  virtual CMeasureFormatter* GetFormatsT(bool create) = 0;
  virtual CMeasureFormatter* GetFormatsS(bool create) = 0;

 protected:
  ~IMeasureRectilinear() = default;
};

class CMeasureRectilinear final : public CDocObjectT<IMeasureRectilinear> {
 public:
  static constexpr int32_t kKind = DocObjectMeasureRectilinear;
  CMeasureRectilinear(IDictionary* measure, IMeasureBBox* owner);
  int32_t GetKindTag() const override { return kKind; }

  int32_t GetMeasureType() override { return MeasureKindRectilinear; }
  void CopyTo(IMeasure* target) override;
  std::unique_ptr<IMeasureProvider> CreateProvider() override;

  ISmartPtr<IStr> GetRatio() override;
  void SetRatio(const char16_t* ratio) override;
  double GetCXY() override;
  void SetCXY(const double& factor) override;
  bool GetOrigin(tq_point& origin) override;
  void SetOrigin(const tq_point& origin) override;
  CMeasureFormatter* GetFormatsX(bool create) override { return Formats(0, create); }
  CMeasureFormatter* GetFormatsY(bool create) override { return Formats(1, create); }
  CMeasureFormatter* GetFormatsD(bool create) override { return Formats(2, create); }
  CMeasureFormatter* GetFormatsA(bool create) override { return Formats(3, create); }
  CMeasureFormatter* GetFormatsT(bool create) override { return Formats(4, create); }
  CMeasureFormatter* GetFormatsS(bool create) override { return Formats(5, create); }

  IMeasureBBox* GetOwner() const { return m_owner; }

 private:
  ~CMeasureRectilinear() override = default;
  // 0 "X", 1 "Y", 2 "D", 3 "A", 4 "T", 5 "S".
  CMeasureFormatter* Formats(int which, bool create);

  std::array<std::unique_ptr<CMeasureFormatter>, 6> m_formats;
  std::vector<std::unique_ptr<CMeasureFormatter>> m_retired;
  IMeasureBBox* m_owner;
};

// The value written through a number-format array: every element but the last takes the whole
// part in its unit, the last writes the rest by its display form. ErrorInvalidParam without an
// array or for a value that is not finite, ErrorOutOfRange for an empty array.
ISmartPtr<IStr> FormatMeasurement(CMeasureFormatter* formats, double value);
ISmartPtr<IStr> FormatMeasurement(IArray* formats, double value);
// The same for a value already in the unit of the first element (a coordinate as the providers
// give it, scaled by the first factor of "X" or "Y"): that factor is not applied again.
ISmartPtr<IStr> FormatMeasurementIn(IArray* formats, double value, bool inFirstUnit);

// A new array with a direct copy of each number-format dictionary of `source` (the keys of
// number formats only); elements that are not dictionaries are skipped.
IArray* CopyNumberFormatArray(IArray* source, IObjectFactory* factory);

}  // namespace PDF
}  // namespace TQ
