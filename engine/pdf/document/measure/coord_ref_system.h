/*
 * Gives typed access to a small tree of dictionaries: a reference system leads to its datum, and a
 * datum to its ellipsoid and its shift. Each level pairs an abstract interface with one final
 * class, and that class adds no data members, so the dictionary is the only state and a getter
 * looks its entry up again on each call. A setter writes one entry and leaves the related ones
 * alone, so keeping them consistent is up to the caller. "Datum", "Ellipsoid" and "ToWGS84" can
 * each hold either a name or a dictionary, and writing one form replaces the other.
 */
#pragma once
// The coordinate reference systems of map frames ("Projection", "Display"), their geodetic datums,
// ellipsoids and shifts to WGS 84: views over the dictionaries' named entries, which they read
// and write without computing with them. Text setters refuse null (ErrorInvalidParam); number
// getters read 0 for an entry that is absent or not a number.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/document/doc_object_t.h"

namespace TQ {
namespace OGC {

class CGeodeticDatum;
class CEllipsoid;
class CWGS84Shift;

// Entry helpers shared by the four views.
ISmartPtr<IStr> GetTextEntry(PDF::IDictionary* dictionary, const char* key);
// Stores a new text string under `key` in place of whatever was there. There is no way to remove
// an entry through this helper, since null is refused.
void SetTextEntry(PDF::IDictionary* dictionary, const char* key, const char16_t* text);
// A stored zero and a missing entry give the same result. With no "ScaleFactor" in the dictionary,
// GetScaleFactor gives 0 and not 1, so a caller that multiplies by it has to handle 0 first.
double GetNumberEntry(PDF::IDictionary* dictionary, const char* key);
void SetNumberEntry(PDF::IDictionary* dictionary, const char* key, double value);

// Seven numbers and a description. The interface fixes no units for the numbers, so a caller has
// to know them from elsewhere.
class IWGS84Shift : public IRefObject {
 public:
  virtual ISmartPtr<IStr> GetDescription() = 0;
  virtual void SetDescription(const char16_t* text) = 0;
  virtual double GetDX() = 0;
  virtual void SetDX(double value) = 0;
  virtual double GetDY() = 0;
  virtual void SetDY(double value) = 0;
  virtual double GetDZ() = 0;
  virtual void SetDZ(double value) = 0;
  virtual double GetRX() = 0;
  virtual void SetRX(double value) = 0;
  virtual double GetRY() = 0;
  virtual void SetRY(double value) = 0;
  virtual double GetRZ() = 0;
  virtual void SetRZ(double value) = 0;
  virtual double GetSF() = 0;
  virtual void SetSF(double value) = 0;

 protected:
  // Protected and not declared virtual here, so code that holds only the interface cannot delete
  // the object; it has to give up its reference instead. The other interfaces below do the same.
  ~IWGS84Shift() = default;
};

// On an empty dictionary this view reads as a null description and seven zeros, the same numbers
// as a shift whose entries were all written as 0.
class CWGS84Shift final : public PDF::CDocObjectT<IWGS84Shift> {
 public:
  // The kind as a compile-time constant, for code that names the class, such as a template.
  static constexpr int32_t kKind = PDF::DocObjectWGS84Shift;
  explicit CWGS84Shift(PDF::IDictionary* dictionary) : CDocObjectT(dictionary) {}
  // The same number through a virtual call, for code that does not know the concrete class. The
  // two must agree, which is why this returns kKind.
  int32_t GetKindTag() const override { return kKind; }

  ISmartPtr<IStr> GetDescription() override { return GetTextEntry(GetDictionary(), "Description"); }
  void SetDescription(const char16_t* text) override { SetTextEntry(GetDictionary(), "Description", text); }
  // PDF names are case-sensitive, so the lower-case keys of this class matter: an entry written as
  // "DX" would not be found here, and GetDX would give 0.
  double GetDX() override { return GetNumberEntry(GetDictionary(), "dx"); }
  void SetDX(double value) override { SetNumberEntry(GetDictionary(), "dx", value); }
  double GetDY() override { return GetNumberEntry(GetDictionary(), "dy"); }
  void SetDY(double value) override { SetNumberEntry(GetDictionary(), "dy", value); }
  double GetDZ() override { return GetNumberEntry(GetDictionary(), "dz"); }
  void SetDZ(double value) override { SetNumberEntry(GetDictionary(), "dz", value); }
  double GetRX() override { return GetNumberEntry(GetDictionary(), "rx"); }
  void SetRX(double value) override { SetNumberEntry(GetDictionary(), "rx", value); }
  double GetRY() override { return GetNumberEntry(GetDictionary(), "ry"); }
  void SetRY(double value) override { SetNumberEntry(GetDictionary(), "ry", value); }
  double GetRZ() override { return GetNumberEntry(GetDictionary(), "rz"); }
  void SetRZ(double value) override { SetNumberEntry(GetDictionary(), "rz", value); }
  double GetSF() override { return GetNumberEntry(GetDictionary(), "sf"); }
  void SetSF(double value) override { SetNumberEntry(GetDictionary(), "sf", value); }

 private:
  // Private, so an instance cannot be a local variable or be deleted from outside; it has to be
  // made on the heap and held by reference. The other three views follow the same rule.
  ~CWGS84Shift() override = default;
};

ISmartPtr<CWGS84Shift> GetOrCreateWGS84Shift(PDF::IDictionary* dictionary);

// Both axes and the inverse flattening can be set, although any two of them determine the third.
// The interface does not say which pair takes precedence when they disagree.
class IEllipsoid : public IRefObject {
 public:
  virtual ISmartPtr<IStr> GetDescription() = 0;
  virtual void SetDescription(const char16_t* text) = 0;
  virtual double GetSemiMajorAxis() = 0;
  virtual void SetSemiMajorAxis(double value) = 0;
  virtual double GetSemiMinorAxis() = 0;
  virtual void SetSemiMinorAxis(double value) = 0;
  virtual double GetInvFlattening() = 0;
  virtual void SetInvFlattening(double value) = 0;

 protected:
  ~IEllipsoid() = default;
};

// Nothing is derived between the entries. After SetSemiMajorAxis(6378137) and
// SetSemiMinorAxis(6356752.314) on an empty dictionary, GetInvFlattening still gives 0, although a
// / (a - b) is about 298.257.
class CEllipsoid final : public PDF::CDocObjectT<IEllipsoid> {
 public:
  static constexpr int32_t kKind = PDF::DocObjectEllipsoid;
  explicit CEllipsoid(PDF::IDictionary* dictionary) : CDocObjectT(dictionary) {}
  int32_t GetKindTag() const override { return kKind; }

  ISmartPtr<IStr> GetDescription() override { return GetTextEntry(GetDictionary(), "Description"); }
  void SetDescription(const char16_t* text) override { SetTextEntry(GetDictionary(), "Description", text); }
  double GetSemiMajorAxis() override { return GetNumberEntry(GetDictionary(), "SemiMajorAxis"); }
  void SetSemiMajorAxis(double value) override { SetNumberEntry(GetDictionary(), "SemiMajorAxis", value); }
  double GetSemiMinorAxis() override { return GetNumberEntry(GetDictionary(), "SemiMinorAxis"); }
  void SetSemiMinorAxis(double value) override { SetNumberEntry(GetDictionary(), "SemiMinorAxis", value); }
  double GetInvFlattening() override { return GetNumberEntry(GetDictionary(), "InvFlattening"); }
  // For a sphere the two axes are equal and a / (a - b) divides by zero, so a caller that computes
  // this value has to treat that case before calling.
  void SetInvFlattening(double value) override { SetNumberEntry(GetDictionary(), "InvFlattening", value); }

 private:
  ~CEllipsoid() override = default;
};

ISmartPtr<CEllipsoid> GetOrCreateEllipsoid(PDF::IDictionary* dictionary);

// The ellipsoid and the shift each have a name accessor and an object accessor over one shared
// entry, so at most one of the two forms is present at a time.
class IGeodeticDatum : public IRefObject {
 public:
  virtual ISmartPtr<IStr> GetDescription() = 0;
  virtual void SetDescription(const char16_t* text) = 0;
  virtual ISmartPtr<IStr> GetEllipsoidName() = 0;
  virtual void SetEllipsoidName(const char16_t* text) = 0;
  // With `create` true a new, empty ellipsoid replaces the entry, even one that already holds a
  // dictionary or a name. Pass false to reach an existing one.
  virtual ISmartPtr<CEllipsoid> GetEllipsoid(bool create) = 0;
  virtual ISmartPtr<IStr> GetToWGS84Name() = 0;
  virtual void SetToWGS84Name(const char16_t* text) = 0;
  virtual ISmartPtr<CWGS84Shift> GetToWGS84(bool create) = 0;

 protected:
  ~IGeodeticDatum() = default;
};

class CGeodeticDatum final : public PDF::CDocObjectT<IGeodeticDatum> {
 public:
  static constexpr int32_t kKind = PDF::DocObjectGeodeticDatum;
  explicit CGeodeticDatum(PDF::IDictionary* dictionary) : CDocObjectT(dictionary) {}
  int32_t GetKindTag() const override { return kKind; }

  ISmartPtr<IStr> GetDescription() override { return GetTextEntry(GetDictionary(), "Description"); }
  void SetDescription(const char16_t* text) override { SetTextEntry(GetDictionary(), "Description", text); }
  // Null when the entry holds an ellipsoid dictionary instead of a name, so a null here does not
  // mean that the datum has no ellipsoid.
  ISmartPtr<IStr> GetEllipsoidName() override { return GetTextEntry(GetDictionary(), "Ellipsoid"); }
  void SetEllipsoidName(const char16_t* text) override { SetTextEntry(GetDictionary(), "Ellipsoid", text); }
  // Defined in the .cpp because it needs SubDictionary, which is local to that file; GetToWGS84
  // and GetDatum are there for the same reason.
  ISmartPtr<CEllipsoid> GetEllipsoid(bool create) override;
  ISmartPtr<IStr> GetToWGS84Name() override { return GetTextEntry(GetDictionary(), "ToWGS84"); }
  // Drops a shift dictionary stored under the same key. A CWGS84Shift obtained earlier is then no
  // longer what this datum refers to, so later changes to it do not show up here.
  void SetToWGS84Name(const char16_t* text) override { SetTextEntry(GetDictionary(), "ToWGS84", text); }
  ISmartPtr<CWGS84Shift> GetToWGS84(bool create) override;

 private:
  ~CGeodeticDatum() override = default;
};

ISmartPtr<CGeodeticDatum> GetOrCreateGeodeticDatum(PDF::IDictionary* dictionary);

// One flat set of parameters for every projection type. Nothing here tells which of them a given
// type uses, and a parameter that was never set reads as 0 or as null text.
class ICoordRefSystem : public IRefObject {
 public:
  virtual ISmartPtr<IStr> GetUnits() = 0;
  virtual void SetUnits(const char16_t* text) = 0;
  virtual ISmartPtr<IStr> GetDatumName() = 0;
  virtual void SetDatumName(const char16_t* text) = 0;
  // With `create` true the new datum starts empty, so its ellipsoid and shift have to be filled in
  // through the returned object.
  virtual ISmartPtr<CGeodeticDatum> GetDatum(bool create) = 0;
  virtual ISmartPtr<IStr> GetProjectionType() = 0;
  virtual void SetProjectionType(const char16_t* text) = 0;
  virtual double GetCentralMeridian() = 0;
  virtual void SetCentralMeridian(double value) = 0;
  virtual double GetFalseEasting() = 0;
  virtual void SetFalseEasting(double value) = 0;
  virtual double GetFalseNorthing() = 0;
  virtual void SetFalseNorthing(double value) = 0;
  virtual double GetHeight() = 0;
  virtual void SetHeight(double value) = 0;
  virtual ISmartPtr<IStr> GetHemisphere() = 0;
  virtual void SetHemisphere(const char16_t* text) = 0;
  virtual double GetLatitudeOne() = 0;
  virtual void SetLatitudeOne(double value) = 0;
  virtual double GetLatitudeTwo() = 0;
  virtual void SetLatitudeTwo(double value) = 0;
  virtual double GetLatitudeOfTrueScale() = 0;
  virtual void SetLatitudeOfTrueScale(double value) = 0;
  virtual double GetLongitudeOne() = 0;
  virtual void SetLongitudeOne(double value) = 0;
  virtual double GetLongitudeTwo() = 0;
  virtual void SetLongitudeTwo(double value) = 0;
  virtual double GetLongitudeDownFromPole() = 0;
  virtual void SetLongitudeDownFromPole(double value) = 0;
  virtual double GetOrientation() = 0;
  virtual void SetOrientation(double value) = 0;
  virtual double GetOriginHeight() = 0;
  virtual void SetOriginHeight(double value) = 0;
  virtual double GetOriginLatitude() = 0;
  virtual void SetOriginLatitude(double value) = 0;
  virtual double GetOriginLongitude() = 0;
  virtual void SetOriginLongitude(double value) = 0;
  virtual double GetScaleFactor() = 0;
  virtual void SetScaleFactor(double value) = 0;
  virtual double GetStandardParallel() = 0;
  virtual void SetStandardParallel(double value) = 0;
  virtual double GetStandardParallelOne() = 0;
  virtual void SetStandardParallelOne(double value) = 0;
  virtual double GetStandardParallelTwo() = 0;
  virtual void SetStandardParallelTwo(double value) = 0;
  virtual uint32_t GetZone() = 0;
  virtual void SetZone(uint32_t zone) = 0;

 protected:
  ~ICoordRefSystem() = default;
};

// The setters do not check one entry against another, so they can be called in any order, except
// that SetDatumName and GetDatum(true) overwrite each other.
class CCoordRefSystem final : public PDF::CDocObjectT<ICoordRefSystem> {
 public:
  static constexpr int32_t kKind = PDF::DocObjectCoordRefSystem;
  explicit CCoordRefSystem(PDF::IDictionary* dictionary) : CDocObjectT(dictionary) {}
  int32_t GetKindTag() const override { return kKind; }

  ISmartPtr<IStr> GetUnits() override { return GetTextEntry(GetDictionary(), "Units"); }
  // Only the label changes; stored numbers are not converted. A false easting of 500000 still
  // reads 500000 after the units are set to something else.
  void SetUnits(const char16_t* text) override { SetTextEntry(GetDictionary(), "Units", text); }
  ISmartPtr<IStr> GetDatumName() override { return GetTextEntry(GetDictionary(), "Datum"); }
  // For example, after SetDatumName(u"A"), GetDatumName gives "A" and GetDatum(false) finds no
  // dictionary. GetDatum(true) then replaces the name with an empty dictionary, and GetDatumName
  // gives null.
  void SetDatumName(const char16_t* text) override { SetTextEntry(GetDictionary(), "Datum", text); }
  ISmartPtr<CGeodeticDatum> GetDatum(bool create) override;
  ISmartPtr<IStr> GetProjectionType() override { return GetTextEntry(GetDictionary(), "ProjectionType"); }
  void SetProjectionType(const char16_t* text) override {
    // The text is stored as given, with no check against a list of known projections, and the
    // parameters of the previous type stay in the dictionary.
    SetTextEntry(GetDictionary(), "ProjectionType", text);
  }
  double GetCentralMeridian() override { return GetNumberEntry(GetDictionary(), "CentralMeridian"); }
  void SetCentralMeridian(double value) override {
    SetNumberEntry(GetDictionary(), "CentralMeridian", value);
  }
  double GetFalseEasting() override { return GetNumberEntry(GetDictionary(), "FalseEasting"); }
  void SetFalseEasting(double value) override { SetNumberEntry(GetDictionary(), "FalseEasting", value); }
  double GetFalseNorthing() override { return GetNumberEntry(GetDictionary(), "FalseNording"); }
  void SetFalseNorthing(double value) override { SetNumberEntry(GetDictionary(), "FalseNording", value); }
  double GetHeight() override { return GetNumberEntry(GetDictionary(), "Height"); }
  void SetHeight(double value) override { SetNumberEntry(GetDictionary(), "Height", value); }
  ISmartPtr<IStr> GetHemisphere() override { return GetTextEntry(GetDictionary(), "Hemisphere"); }
  // Any text is accepted, and the zone is not touched; a caller that changes one usually has to
  // consider the other too.
  void SetHemisphere(const char16_t* text) override { SetTextEntry(GetDictionary(), "Hemisphere", text); }
  double GetLatitudeOne() override { return GetNumberEntry(GetDictionary(), "LatitudeOne"); }
  void SetLatitudeOne(double value) override { SetNumberEntry(GetDictionary(), "LatitudeOne", value); }
  double GetLatitudeTwo() override { return GetNumberEntry(GetDictionary(), "LatitudeTwo"); }
  void SetLatitudeTwo(double value) override { SetNumberEntry(GetDictionary(), "LatitudeTwo", value); }
  double GetLatitudeOfTrueScale() override { return GetNumberEntry(GetDictionary(), "LatitudeOfTrueScale"); }
  void SetLatitudeOfTrueScale(double value) override {
    SetNumberEntry(GetDictionary(), "LatitudeOfTrueScale", value);
  }
  double GetLongitudeOne() override { return GetNumberEntry(GetDictionary(), "LongitudeOne"); }
  void SetLongitudeOne(double value) override { SetNumberEntry(GetDictionary(), "LongitudeOne", value); }
  double GetLongitudeTwo() override { return GetNumberEntry(GetDictionary(), "LongitudeTwo"); }
  void SetLongitudeTwo(double value) override { SetNumberEntry(GetDictionary(), "LongitudeTwo", value); }
  double GetLongitudeDownFromPole() override {
    return GetNumberEntry(GetDictionary(), "LongitudeDownFromPole");
  }
  void SetLongitudeDownFromPole(double value) override {
    SetNumberEntry(GetDictionary(), "LongitudeDownFromPole", value);
  }
  double GetOrientation() override { return GetNumberEntry(GetDictionary(), "Orientation"); }
  void SetOrientation(double value) override { SetNumberEntry(GetDictionary(), "Orientation", value); }
  double GetOriginHeight() override { return GetNumberEntry(GetDictionary(), "OriginHeight"); }
  void SetOriginHeight(double value) override { SetNumberEntry(GetDictionary(), "OriginHeight", value); }
  double GetOriginLatitude() override { return GetNumberEntry(GetDictionary(), "OriginLatitude"); }
  void SetOriginLatitude(double value) override { SetNumberEntry(GetDictionary(), "OriginLatitude", value); }
  double GetOriginLongitude() override { return GetNumberEntry(GetDictionary(), "OriginLongitude"); }
  void SetOriginLongitude(double value) override {
    SetNumberEntry(GetDictionary(), "OriginLongitude", value);
  }
  double GetScaleFactor() override { return GetNumberEntry(GetDictionary(), "ScaleFactor"); }
  void SetScaleFactor(double value) override { SetNumberEntry(GetDictionary(), "ScaleFactor", value); }
  // Separate from the "One" and "Two" entries below: a value set here is not seen by
  // GetStandardParallelOne, and the reverse.
  double GetStandardParallel() override { return GetNumberEntry(GetDictionary(), "StandardParallel"); }
  void SetStandardParallel(double value) override {
    SetNumberEntry(GetDictionary(), "StandardParallel", value);
  }
  double GetStandardParallelOne() override { return GetNumberEntry(GetDictionary(), "StandardParallelOne"); }
  void SetStandardParallelOne(double value) override {
    SetNumberEntry(GetDictionary(), "StandardParallelOne", value);
  }
  double GetStandardParallelTwo() override { return GetNumberEntry(GetDictionary(), "StandardParallelTwo"); }
  void SetStandardParallelTwo(double value) override {
    SetNumberEntry(GetDictionary(), "StandardParallelTwo", value);
  }
  // 0 when there is no numeric "Zone", so a caller cannot tell a missing zone from a stored 0.
  uint32_t GetZone() override;
  void SetZone(uint32_t zone) override;

 private:
  ~CCoordRefSystem() override = default;
};

// The entry point for callers that hold a projection or display dictionary; the datum, ellipsoid
// and shift can then be reached from the returned view.
ISmartPtr<CCoordRefSystem> GetOrCreateCoordRefSystem(PDF::IDictionary* dictionary);

}  // namespace OGC
}  // namespace TQ
