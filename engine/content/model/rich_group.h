#pragma once
// The two kinds that hold other content: a group owns a child collection that its matrix,
// clip, mask and opacity apply to (and may be a shape whose children are its generated
// drawing); a composite places a whole other rich content with its own matrix.

#include <cstdint>

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_object.h"

namespace TQ {
namespace Content {

class IShapeObject;
class IRichContentEx;

// Internal flag bits of groups.
enum RichGroupFlags : uint32_t {
  RichGroupShapeTested = 0x00100000,
  RichGroupIsShape = 0x00200000,
};

class IRichGroupEx : public IRichObject {
 public:
  virtual IRichCollectionEx* GetChildren() = 0;
  virtual IShapeObject* GetShape() = 0;
  virtual bool IsShape() = 0;
  virtual IShapeObject* GetShapeObject() = 0;
  // SetMatrix without the lock test.
  virtual void SetMatrixUnlocked(const tq_matrix& matrix) = 0;

 protected:
  ~IRichGroupEx() = default;
};

class CRichGroup final : public CRichObject<IRichGroupEx> {
 public:
  explicit CRichGroup(IRichCollectionEx* collection);

  int32_t GetType() override { return RichObjectGroup; }
  void GetBounds(const tq_matrix& matrix, tq_rect& bounds) override;
  IMarkInfoEx* SetMarkTagEx(const char16_t* tag) override;
  void SetMarkInfo(IMarkInfoEx* markInfo) override;
  IRichObject* Clone(IRichCollectionEx* targetCollection, IRichContentEx* targetContent) override;

  IRichCollectionEx* GetChildren() override { return &m_children; }
  IShapeObject* GetShape() override { return GetShapeObject(); }
  bool IsShape() override;
  IShapeObject* GetShapeObject() override;
  void SetMatrixUnlocked(const tq_matrix& matrix) override;

  // Turns a new group into a shape of the type; false, with the group left plain, when the
  // shape factory does not know the type.
  bool MakeShape(int32_t shapeType);
  IDataEx* GetChildrenRelease() { return m_children.GetDataView(); }

 private:
  bool HasShapeTag();

  CRichCollection m_children;
  IShapeObject* m_shape = nullptr;
};

}  // namespace Content
}  // namespace TQ
