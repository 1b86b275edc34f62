#pragma once
// The object finder: which objects of a page lie under a point, meet or lie inside a rectangle,
// are a known object, or carry a marked-content identifier. It walks the tree in drawing order
// or in reverse, enters groups and placed contents, and gives each match as a trunk, one match
// per call.

#include <cstdint>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace Content {

class IRichObject;
class IRichCollectionEx;
class IRichCompositeEx;
class IRichContentEx;
class IObjectTrunkEx;

enum FinderOptions : uint32_t {
  FindCompositeWhole = 0x0001,
  FindCompositeIfEmpty = 0x0002,
  FindGroupWhole = 0x0004,
  FindGroupIfEmpty = 0x0008,
  FindReverse = 0x0010,
  FindInside = 0x0020,
  FindHidden = 0x0040,
  FindTextCharacters = 0x0080,
  FindOpenOutlines = 0x0100,
};

class IObjectFinder : public IRefObject {
 public:
  virtual void SetPoint(const tq_point& point, uint32_t options) = 0;
  virtual void SetRect(const tq_rect& rect, uint32_t options) = 0;
  virtual void SetTarget(IRichObject* object, uint32_t options) = 0;
  virtual void SetReserved(uint32_t options) = 0;
  // ErrorInvalidParam for -1.
  virtual void SetMarkedContentId(int32_t mcid, uint32_t options) = 0;
  // The trunk of the next match, or null when the search is exhausted. ErrorInvalidUse without a
  // search, after one was exhausted, or once the content was edited since the search began.
  virtual ISmartPtr<IObjectTrunkEx> FindNext() = 0;
  virtual double GetTolerance() = 0;
  virtual void SetTolerance(const double& tolerance) = 0;

 protected:
  ~IObjectFinder() = default;
};

class CObjectFinder final : public CRefCounter<IObjectFinder> {
 public:
  explicit CObjectFinder(IRichContentEx* content);

  void SetPoint(const tq_point& point, uint32_t options) override;
  void SetRect(const tq_rect& rect, uint32_t options) override;
  void SetTarget(IRichObject* object, uint32_t options) override;
  void SetReserved(uint32_t options) override;
  void SetMarkedContentId(int32_t mcid, uint32_t options) override;
  ISmartPtr<IObjectTrunkEx> FindNext() override;
  double GetTolerance() override { return m_tolerance; }
  void SetTolerance(const double& tolerance) override { m_tolerance = tolerance; }

 private:
  struct Context {
    int64_t index;
    IRichCollectionEx* collection;
    tq_matrix matrix;
    IRichCompositeEx* composite;
    // The content of the collection and its edit generation when the walk entered it.
    IRichContentEx* content;
    uint64_t generation;
  };

  ~CObjectFinder() override = default;
  void Start(int32_t mode, uint32_t options);
  bool Done(const Context& context) const;
  void Push(IRichCollectionEx* collection, const tq_matrix& matrix, IRichCompositeEx* composite);
  ISmartPtr<IObjectTrunkEx> ScanContext();
  ISmartPtr<IObjectTrunkEx> TestObject(IRichObject* object, const tq_matrix& matrix);
  bool Matches(IRichObject* object, const tq_matrix& matrix);
  ISmartPtr<IObjectTrunkEx> Report(IRichObject* object);
  bool Hidden(IRichObject* object) const;

  tq_vector<Context> m_stack;
  int32_t m_mode = 0;
  uint32_t m_options = 0;
  double m_tolerance = 5.0;
  tq_rect m_rect{};
  tq_point m_point{0, 0};
  int32_t m_mcid = -1;
  IRichObject* m_target = nullptr;
  ISmartPtr<IRichContentEx> m_content;
};

}  // namespace Content
}  // namespace TQ
