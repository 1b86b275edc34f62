#pragma once
// A destination: a place in a document, kept as an array [target fit parameters...] in an
// outline item's "Dest", a link's "Dest", a GoTo action's "D", the open action or a named
// destination. CDest is a live view of one such array: it copies nothing, every read goes to
// the array and every change is written into it at once. Several views may share an array.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/text/ref_string.h"

namespace TQ {
namespace PDF {

class IArray;
class IDictionary;
class IObjectFactory;
class IPage;

// Fit kinds (element 1).
enum DestFit : int32_t {
  DestFitOther = 0,
  DestFitXYZ = 1,
  DestFitFit = 2,
  DestFitH = 3,
  DestFitV = 4,
  DestFitR = 5,
  DestFitB = 6,
  DestFitBH = 7,
  DestFitBV = 8,
};

// The parameters a destination lacks (GetParams, SetParams).
enum DestParamFlag : uint32_t {
  DestNoLeft = 0x1,
  DestNoBottom = 0x2,
  DestNoRight = 0x4,
  DestNoTop = 0x8,
};

class IDest : public IRefObject {
 public:
  // The page object of a page target, with a reference; null for other targets.
  virtual ISmartPtr<IPage> GetPage() = 0;
  virtual void SetPage(IPage* page) = 0;
  // A page-number target (another document's page), or -1 when the target is no number, is
  // negative or is not a number at all.
  virtual int64_t GetPageNumber() = 0;
  virtual void SetPageNumber(uint32_t number) = 0;
  virtual ISmartPtr<IRefObject> GetStructElement() = 0;
  virtual void SetStructElement(IRefObject* element) = 0;
  virtual ISmartPtr<IStr> GetStructElementID() = 0;
  virtual void SetStructElementID(const char16_t* id) = 0;
  virtual int32_t GetFitType() = 0;
  virtual void SetFitType(int32_t fit) = 0;
  virtual double GetZoom() = 0;
  virtual void SetZoom(double zoom) = 0;
  virtual void GetParams(double& left, double& top, double& right, double& bottom, uint32_t& flags) = 0;
  virtual void SetParams(uint32_t flags, double left, double top, double right, double bottom) = 0;

 protected:
  ~IDest() = default;
};

class CDest final : public CRefCounter<IDest> {
 public:
  static constexpr int32_t kKind = 25;

  // An empty array is first made a default destination: [null /Fit], or [0 /Fit] with
  // `pageAsNumber` (the targets of actions that go to other documents). `factory` is the
  // document's that owns the array.
  CDest(IArray* array, IObjectFactory* factory, bool pageAsNumber);

  int32_t GetType() const override { return kKind; }

  ISmartPtr<IPage> GetPage() override;
  void SetPage(IPage* page) override;
  int64_t GetPageNumber() override;
  void SetPageNumber(uint32_t number) override;
  // A structure-element target: the element or reference object of its dictionary.
  ISmartPtr<IRefObject> GetStructElement() override;
  void SetStructElement(IRefObject* element) override;
  ISmartPtr<IStr> GetStructElementID() override;
  void SetStructElementID(const char16_t* id) override;
  int32_t GetFitType() override;
  void SetFitType(int32_t fit) override;
  double GetZoom() override;
  // NaN, the infinities and negative zooms raise ErrorInvalidParam.
  void SetZoom(double zoom) override;
  void GetParams(double& left, double& top, double& right, double& bottom, uint32_t& flags) override;
  // NaN and the infinities raise ErrorInvalidParam (absent values are not checked).
  void SetParams(uint32_t flags, double left, double top, double right, double bottom) override;

  IArray* GetArray() const { return m_array; }
  // The page dictionary of a page target, or null.
  IDictionary* GetPageDictionary();

 private:
  ~CDest() override = default;

  // Element 0 is a number or a string: the target lies in another document.
  bool TargetsOtherDocument();
  void SetParam(uint32_t index, bool absent, double value);

  IArray* m_array;
  IObjectFactory* m_factory;
};

// Whether `dictionary` is a page of its document: "Type" /Page, a page of the page list, or,
// for files that leave out "Type", a dictionary with "Contents", "MediaBox" or "CropBox".
bool IsPageDictionary(IDictionary* dictionary);

}  // namespace PDF
}  // namespace TQ
