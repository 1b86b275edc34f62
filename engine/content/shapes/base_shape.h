#pragma once
// The class templates every shape is built on: the parameters a shape shares (box, angle,
// description), how they reach and leave the group's "tqshape" properties, and the box-based
// template of the figures.

#include <cmath>
#include <string>

#include "engine/content/model/mark_info.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/shapes/shape_data.h"
#include "engine/content/shapes/shape_factory.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/text/ref_string.h"

namespace TQ {
namespace Content {

class CUndoShape;

// The properties of a group when its data block is the shape block, else null.
PDF::IRawProps* GetShapeProperties(IRichGroupEx* group);

template <class I>
class CBaseShape : public CBaseHeapObject, public I, public IShapeEx {
 public:
  explicit CBaseShape(IRichGroupEx* group) : m_group(group) {}

  IRichGroupEx* GetGroup() override { return m_group; }
  tq_point GetPosition() override { return m_keys.position; }
  tq_size GetSize() override { return m_keys.size; }
  double GetAngle() override { return m_keys.angle; }

  void SetPosition(const tq_point& position) override {
    if (!std::isfinite(position.x) || !std::isfinite(position.y)) return;
    if (position.x == m_keys.position.x && position.y == m_keys.position.y) return;
    BeginUndo();
    m_keys.position = position;
    MarkChanged();
  }

  void SetSize(const tq_size& size) override { AssignSize(size); }

  void SetAngle(double angle) override {
    if (!std::isfinite(angle)) return;
    double normal = std::fmod(angle, 360.0);
    if (normal < 0) normal += 360.0;
    // -1e-18 leaves 360 after the addition.
    if (normal >= 360.0) normal = 0;
    if (normal == m_keys.angle) return;
    BeginUndo();
    m_keys.angle = normal;
    MarkChanged();
  }

  ISmartPtr<IStr> GetDescription() override { return CRefString::Create(m_keys.description.c_str()); }

  void SetDescription(const char16_t* text) override {
    if (!text) ThrowEngineError(ErrorInvalidParam);
    if (m_keys.description == text) return;
    BeginUndo();
    m_keys.description = text;
    MarkChanged();
  }

  bool UpdateGroup() override {
    Rebuild();
    if (PDF::IRawProps* props = GetShapeProperties(m_group)) {
      WriteShapeCommonKeys(props, m_keys);
      SaveParams(props);
    }
    m_changed = false;
    return true;
  }

  void InitNew() override {
    SetDefaults();
    m_changed = false;
  }

  void LoadData() override {
    PDF::IRawProps* props = GetShapeProperties(m_group);
    if (props) {
      // Values are taken as stored; whatever the families set while reading records nothing.
      CLoadScope loading(m_loading);
      ReadShapeCommonKeys(props, m_keys);
      LoadParams(props);
    }
    m_changed = false;
  }

  bool IsChanged() const { return m_changed; }

 protected:
  ~CBaseShape() = default;

  virtual void SetDefaults() = 0;
  virtual void LoadParams(PDF::IRawProps* props) = 0;
  virtual void SaveParams(PDF::IRawProps* props) = 0;
  virtual void Rebuild() = 0;

  // The operation that records the next change, or null when nothing records: always while the
  // shape is being loaded.
  virtual CUndoShape* BeginUndo() { return nullptr; }
  bool IsLoading() const { return m_loading; }

  void MarkChanged() {
    m_changed = true;
    m_handlesDirty = true;
  }

  void AssignSize(const tq_size& size) {
    if (!std::isfinite(size.width) || !std::isfinite(size.height)) return;
    const tq_size clamped = ClampSize(size);
    if (clamped.width == m_keys.size.width && clamped.height == m_keys.size.height) return;
    BeginUndo();
    m_keys.size = clamped;
    MarkChanged();
  }
  virtual tq_size ClampSize(const tq_size& size) { return size; }

  // The group's child at index when it is a vector object, else null.
  IRichObject* GetVectorChild(uint32_t index) {
    IRichCollectionEx* children = m_group->GetChildren();
    if (index >= children->GetCount()) return nullptr;
    IRichObject* child = children->GetAt(index);
    return child && child->GetType() == RichObjectVector ? child : nullptr;
  }
  IRichObject* AppendVectorChild() {
    IRichCollectionEx* children = m_group->GetChildren();
    return children->CreateObjectAt(children->GetCount(), RichObjectVector);
  }

  IRichGroupEx* m_group;
  CShapeCommonKeys m_keys;
  bool m_changed = false;
  bool m_handlesDirty = true;

 private:
  struct CLoadScope {
    explicit CLoadScope(bool& flag) : m_flag(flag), m_was(flag) { m_flag = true; }
    ~CLoadScope() { m_flag = m_was; }
    bool& m_flag;
    bool m_was;
  };
  bool m_loading = false;
};

// The template of every shape placed by a box: a box never smaller than 3 by 3, and an outline
// drawn by the group's first child.
template <class I>
class CShape2D : public CBaseShape<I> {
 public:
  using CBaseShape<I>::CBaseShape;

  // (-width / 2, -height / 2, width, height), with non-negative extents.
  tq_rect GetLocalRect() const {
    const tq_size& size = this->m_keys.size;
    tq_rect rect(-size.width / 2, -size.height / 2, size.width, size.height);
    rect.Normalize();
    return rect;
  }

  // Local to content coordinates: the origin at the box centre and, with rotation, the axes
  // turned by the angle, the rotation applied before the move.
  void GetMatrix(tq_matrix& matrix, bool withRotation) const {
    const CShapeCommonKeys& keys = this->m_keys;
    matrix = tq_matrix::MakeTranslate(keys.position.x + keys.size.width / 2,
                                      keys.position.y + keys.size.height / 2);
    if (withRotation) matrix.Rotate(keys.angle, false);
  }

 protected:
  ~CShape2D() = default;

  tq_size ClampSize(const tq_size& size) override {
    return {ClampExtent(size.width), ClampExtent(size.height)};
  }
  void SetDefaults() override {
    this->m_keys.size = {100, 100};
    this->AppendVectorChild();
  }
  void LoadParams(PDF::IRawProps*) override {}
  void SaveParams(PDF::IRawProps*) override {}

 private:
  static double ClampExtent(double value) {
    if (value > 3) return value;
    if (value < -3) return -value;
    return 3;
  }
};

}  // namespace Content
}  // namespace TQ
