#pragma once
// The map frames of a geospatially registered page ("LGIDict"): each frame ties a region of the
// page to a map through registration points, a neatline, a matrix and two coordinate reference
// systems. Numbers in the frames' arrays may be numbers or strings of decimal text; both are
// read, and each point list writes in the form chosen when it was obtained.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/graphics/geometry/points_array.h"
#include "engine/pdf/document/doc_object_t.h"
#include "engine/pdf/document/measure/coord_ref_system.h"

namespace TQ {
namespace PDF {
class IObjectFactory;
}
namespace OGC {

class CMapFrame;

// A number element, or the leading decimal number of a string element (C locale whatever the
// host's); 0 for anything else.
double ReadLooseNumber(PDF::IObject* element);
// Twelve significant digits, always with a decimal point (2 is "2.", one third
// "0.333333333333"); C locale whatever the host's.
std::string NumberToText12(double value);

class IGeoRegPoints {
 public:
  virtual uint32_t GetCount() = 0;
  virtual void GetDevicePoint(uint32_t index, tq_point& point) = 0;
  virtual void SetDevicePoint(uint32_t index, const tq_point& point) = 0;
  virtual void InsertPoint(uint32_t index, const tq_point& point) = 0;
  virtual void RemovePoint(uint32_t index) = 0;
  virtual void GetGeoPoint(uint32_t index, tq_point& point) = 0;
  virtual void SetGeoPoint(uint32_t index, const tq_point& point) = 0;

 protected:
  ~IGeoRegPoints() = default;
};

// "Registration": one inner array [x y u v] per point. An element that is not an array reads as
// zeros and is replaced by an array when written.
class CGeoRegPoints final : public IGeoRegPoints, public Graphics::IPointsArray {
 public:
  CGeoRegPoints(PDF::IArray* points, PDF::IObjectFactory* factory, bool asStrings);

  uint32_t GetCount() override;
  void GetDevicePoint(uint32_t index, tq_point& point) override;
  void SetDevicePoint(uint32_t index, const tq_point& point) override;
  void InsertPoint(uint32_t index, const tq_point& point) override;
  void RemovePoint(uint32_t index) override;
  void GetGeoPoint(uint32_t index, tq_point& point) override;
  void SetGeoPoint(uint32_t index, const tq_point& point) override;
  // As a point list: the page coordinates.
  void GetPoint(uint32_t index, tq_point& point) override { GetDevicePoint(index, point); }
  void SetPoint(uint32_t index, const tq_point& point) override { SetDevicePoint(index, point); }

 private:
  PDF::IArray* Inner(uint32_t index, bool forWriting);
  PDF::IObject* Number(double value);

  PDF::IArray* m_points;
  PDF::IObjectFactory* m_factory;
  bool m_asStrings;
};

// "Neatline": x y pairs in page space.
class CPointsArray final : public Graphics::IPointsArray {
 public:
  CPointsArray(PDF::IArray* points, PDF::IObjectFactory* factory, bool asStrings);

  uint32_t GetCount() override;
  void GetPoint(uint32_t index, tq_point& point) override;
  void SetPoint(uint32_t index, const tq_point& point) override;
  void InsertPoint(uint32_t index, const tq_point& point) override;
  void RemovePoint(uint32_t index) override;

 private:
  PDF::IObject* Number(double value);

  PDF::IArray* m_points;
  PDF::IObjectFactory* m_factory;
  bool m_asStrings;
};

class IMapFrame : public IRefObject {
 public:
  virtual ISmartPtr<IStr> GetVersion() = 0;
  virtual void SetVersion(const char16_t* text) = 0;
  virtual ISmartPtr<IStr> GetDescription() = 0;
  virtual void SetDescription(const char16_t* text) = 0;
  virtual bool GetCTM(tq_matrix& matrix) = 0;
  virtual void SetCTM(const tq_matrix& matrix, bool asStrings) = 0;
  virtual CGeoRegPoints* GetRegistration(bool create, bool asStrings) = 0;
  virtual CPointsArray* GetNeatline(bool create, bool asStrings) = 0;
  virtual ISmartPtr<CCoordRefSystem> GetProjection(bool create) = 0;
  virtual ISmartPtr<CCoordRefSystem> GetDisplay(bool create) = 0;

 protected:
  ~IMapFrame() = default;
};

class CMapFrame final : public PDF::CDocObjectT<IMapFrame> {
 public:
  static constexpr int32_t kKind = PDF::DocObjectMapFrame;
  explicit CMapFrame(PDF::IDictionary* frame) : CDocObjectT(frame) {}
  int32_t GetKindTag() const override { return kKind; }

  ISmartPtr<IStr> GetVersion() override { return GetTextEntry(GetDictionary(), "Version"); }
  void SetVersion(const char16_t* text) override { SetTextEntry(GetDictionary(), "Version", text); }
  ISmartPtr<IStr> GetDescription() override { return GetTextEntry(GetDictionary(), "Description"); }
  void SetDescription(const char16_t* text) override { SetTextEntry(GetDictionary(), "Description", text); }
  bool GetCTM(tq_matrix& matrix) override;
  void SetCTM(const tq_matrix& matrix, bool asStrings) override;
  // Owned by the frame; the flag of a list is the one given on its first request.
  CGeoRegPoints* GetRegistration(bool create, bool asStrings) override;
  CPointsArray* GetNeatline(bool create, bool asStrings) override;
  ISmartPtr<CCoordRefSystem> GetProjection(bool create) override { return System("Projection", create); }
  ISmartPtr<CCoordRefSystem> GetDisplay(bool create) override { return System("Display", create); }

 private:
  ~CMapFrame() override = default;
  ISmartPtr<CCoordRefSystem> System(const char* key, bool create);

  std::unique_ptr<CGeoRegPoints> m_registration;
  std::unique_ptr<CPointsArray> m_neatline;
};

ISmartPtr<CMapFrame> GetOrCreateMapFrame(PDF::IDictionary* frame);

class IMapFrames {
 public:
  virtual uint32_t GetCount() = 0;
  virtual ISmartPtr<CMapFrame> GetAt(uint32_t index) = 0;
  virtual ISmartPtr<CMapFrame> Add() = 0;
  virtual ISmartPtr<CMapFrame> Insert(uint32_t index) = 0;
  virtual void RemoveAt(uint32_t index) = 0;

 protected:
  ~IMapFrames() = default;
};

// The frames of one page; owned by the page object. A page whose "LGIDict" is a single
// dictionary shows no frames, and keeps that dictionary as the first element of the array that
// adding a frame makes.
class CMapFrames final : public IMapFrames {
 public:
  explicit CMapFrames(PDF::IDictionary* page);

  uint32_t GetCount() override;
  ISmartPtr<CMapFrame> GetAt(uint32_t index) override;
  ISmartPtr<CMapFrame> Add() override;
  ISmartPtr<CMapFrame> Insert(uint32_t index) override;
  void RemoveAt(uint32_t index) override;

 private:
  PDF::IArray* Frames(bool create);
  ISmartPtr<CMapFrame> InsertAt(PDF::IArray* frames, uint32_t index);

  PDF::IDictionary* m_page;
};

}  // namespace OGC
}  // namespace TQ
