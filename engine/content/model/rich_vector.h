#pragma once
// A vector object draws a path: its interior painted with a fill brush, its outline stroked with
// a pen and a stroke brush, all resources of the object's own content.

#include "engine/content/model/rich_object.h"
#include "engine/content/undo/undo_operations.h"

namespace TQ {
namespace Content {

class IPath;
class IBrush;
class IPen;

class IRichVectorEx : public IRichObject {
 public:
  virtual IPath* GetPath() = 0;
  // ErrorInvalidUse in a locked collection, ErrorInvalidParam for null.
  virtual void SetPath(IPath* path) = 0;
  virtual IPen* GetPen() = 0;
  // Null is allowed; a resource of another content raises ErrorInvalidUse.
  virtual void SetPen(IPen* pen) = 0;
  virtual IBrush* GetStrokeBrush() = 0;
  virtual void SetStrokeBrush(IBrush* brush) = 0;
  virtual IBrush* GetFillBrush() = 0;
  virtual void SetFillBrush(IBrush* brush) = 0;
  // Replaces the path without undo record.
  virtual void AttachPath(IPath* path) = 0;

 protected:
  ~IRichVectorEx() = default;
};

class CRichVector final : public CRichObject<IRichVectorEx> {
 public:
  explicit CRichVector(IRichCollectionEx* collection);

  int32_t GetType() override { return RichObjectVector; }
  void GetBounds(const tq_matrix& matrix, tq_rect& bounds) override;
  IRichObject* Clone(IRichCollectionEx* targetCollection, IRichContentEx* targetContent) override;
  bool ApplyUndo(bool redo, Viewer::IUndoOperation* operation) override;

  IPath* GetPath() override { return m_state.path; }
  void SetPath(IPath* path) override;
  IPen* GetPen() override { return m_state.pen; }
  void SetPen(IPen* pen) override;
  IBrush* GetStrokeBrush() override { return m_state.stroke; }
  void SetStrokeBrush(IBrush* brush) override;
  IBrush* GetFillBrush() override { return m_state.fill; }
  void SetFillBrush(IBrush* brush) override;
  void AttachPath(IPath* path) override;

 private:
  template <class F>
  void Edit(F&& change);

  VectorState m_state;
};

}  // namespace Content
}  // namespace TQ
