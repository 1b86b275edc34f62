#pragma once
// The class templates every shape is built on: the parameters a shape shares (box, angle,
// description), how they reach and leave the group's "tqshape" properties, and the box-based
// template of the figures.

#include <cmath>
#include <string>
#include <string_view>
#include <utility>

#include "engine/content/model/mark_info.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/shapes/shape_data.h"
#include "engine/content/shapes/shape_factory.h"
#include "engine/content/shapes/shape_undo.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_quad.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/text/ref_string.h"

namespace TQ {
namespace Content {

class IPath;

// The properties of a group when its data block is the shape block, else null.
PDF::IRawProps* GetShapeProperties(IRichGroupEx* group);

// One handle of a shape: where it sits in local coordinates and what dragging it does
// (ShapeHandleKind). A handle's index in the shape's list is its identity for the tool.
struct ShapeHandle {
  tq_point point;
  int32_t kind;
};

// Doubles and points closer than this to the value a setter already holds change nothing.
constexpr double kShapeSameValue = 0.001;
inline bool IsSameShapeValue(double a, double b) { return std::fabs(a - b) < kShapeSameValue; }

// The tracking feedback every shape draws, in the style's frame look: an outline of a local
// rectangle or path under a matrix to the device, a grip of a handle kind centred on a device point
// (turned by `angle`), and the connector from the rotation grip to its anchor.
void DrawTrackingRect(Graphics::IDrawingContextEx* context, const tq_matrix& matrix,
                      Viewer::CTrackerStyle* style, const tq_rect& rect);
void DrawTrackingPath(Graphics::IDrawingContextEx* context, const tq_matrix& matrix,
                      Viewer::CTrackerStyle* style, IPath* path);
// The path of a vector child (content coordinates) under `matrix`, which maps local coordinates
// to the device, `toContent` local to content coordinates; false when the child has no figures.
bool DrawTrackingChild(Graphics::IDrawingContextEx* context, const tq_matrix& matrix,
                       const tq_matrix& toContent, Viewer::CTrackerStyle* style, IRichObject* child);
void DrawTrackingGrip(Graphics::IDrawingContextEx* context, Viewer::CTrackerStyle* style,
                      const tq_point& device, int32_t kind, double angle);
void DrawTrackingConnector(Graphics::IDrawingContextEx* context, Viewer::CTrackerStyle* style,
                           const tq_point& from, const tq_point& to);
// The rotation grip's distance above the top edge, in content units under the view.
double RotationHandleDistance(const tq_matrix& view, Viewer::CTrackerStyle* style);
// How far from a handle's device point a press still hits it.
double HandleHitReach(Viewer::CTrackerStyle* style, int32_t kind);
double HandleHitMargin(Viewer::CTrackerStyle* style);
// The angle after the rotation grip moved from `from` to `to` (local points): the current angle
// plus the turn between them, in [0, 360), snapped to 15 degrees when constrained.
double TurnedAngle(double angle, const tq_point& from, const tq_point& to, bool constrain);
// The box after a box grip (kinds 3 to 10) was dragged to the local point: `rect` is the local
// rectangle, `size` the current size; gives the offset of the top-left corner and the new size
// under the drag flags, or false for another kind.
bool ResizeByGrip(int32_t kind, const tq_point& point, uint32_t flags, const tq_size& size, tq_rect rect,
                  tq_point& offset, tq_size& newSize);

// Keeps the content's own edits off the undo stack while a shape regenerates its children: they
// follow from the parameters, which are what undo restores, and recording them would drop the
// redo part of the stack on the first rebuild after an undo.
class CShapeRebuildScope {
 public:
  explicit CShapeRebuildScope(IRichGroupEx* group);
  ~CShapeRebuildScope();
  CShapeRebuildScope(const CShapeRebuildScope&) = delete;
  CShapeRebuildScope& operator=(const CShapeRebuildScope&) = delete;

 private:
  Viewer::IUndoStackEx* m_stack = nullptr;
};

template <class I>
class CBaseShape : public CBaseHeapObject, public I, public IShapeEx, public IUndoShapeHelper {
 public:
  explicit CBaseShape(IRichGroupEx* group) : m_group(group), m_release(this) {
    IRichContentEx* content = group ? group->GetChildren()->GetContent() : nullptr;
    if (content) content->AddToReleaseList(&m_release);
  }

  // A virtual destructor needs a usual delete; the memory is the arena's, so it gives nothing back.
  static void operator delete(void*) noexcept {}
  using CBaseHeapObject::operator delete;

  IRichGroupEx* GetGroup() override { return m_group; }
  tq_point GetPosition() override { return m_keys.position; }
  tq_size GetSize() override { return m_keys.size; }
  double GetAngle() override { return m_keys.angle; }

  void SetPosition(const tq_point& to) override {
    if (!std::isfinite(to.x) || !std::isfinite(to.y)) return;
    const tq_point position(LimitShapeCoordinate(to.x), LimitShapeCoordinate(to.y));
    if (IsSameShapeValue(position.x, m_keys.position.x) && IsSameShapeValue(position.y, m_keys.position.y))
      return;
    if (CUndoShape* undo = this->BeginUndo()) undo->AddItem(ShapeUndoPosition, m_keys.position, position);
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
    if (IsSameShapeValue(normal, m_keys.angle)) return;
    if (CUndoShape* undo = this->BeginUndo()) undo->AddItem(ShapeUndoAngle, m_keys.angle, normal);
    m_keys.angle = normal;
    MarkChanged();
  }

  ISmartPtr<IStr> GetDescription() override { return CRefString::Create(m_keys.description.c_str()); }

  void SetDescription(const char16_t* text) override {
    if (!text) ThrowEngineError(ErrorInvalidParam);
    if (m_keys.description == text) return;
    if (CUndoShape* undo = this->BeginUndo()) {
      const std::u16string_view now(text);
      undo->AddItem(ShapeUndoDescription, WString(m_keys.description.begin(), m_keys.description.end()),
                    WString(now.begin(), now.end()));
    }
    m_keys.description = text;
    MarkChanged();
  }

  bool UpdateGroup() override {
    CShapeRebuildScope quiet(m_group);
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
    // Loading is no edit: neither the values read nor the groups a family mends are recorded.
    CShapeRebuildScope quiet(m_group);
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

  // The operation of this change, pushed on the content's undo stack, or null when nothing
  // records: while the shape is being loaded, without a stack, or while the stack records no
  // rich-content edits.
  CUndoShape* BeginUndo() override {
    if (m_loading) return nullptr;
    if (m_undoGroupDepth == 0) return PushShapeUndo(m_group->GetChildren()->GetContent(), this);
    // Inside a setter made of other setters: its changes share the operation of its first one.
    if (!m_groupUndo)
      m_groupUndo = ISmartPtr<CUndoShape>(PushShapeUndo(m_group->GetChildren()->GetContent(), this));
    return m_groupUndo.Get();
  }

  bool ApplyUndoItem(CShapeUndoParam* item, bool undo) override {
    if (!item) return false;
    bool applied = false;
    switch (item->GetKind()) {
      case ShapeUndoPosition:
        applied = GetShapeUndoValue(item, undo, m_keys.position);
        break;
      case ShapeUndoSize:
        applied = GetShapeUndoValue(item, undo, m_keys.size);
        break;
      case ShapeUndoAngle:
        applied = GetShapeUndoValue(item, undo, m_keys.angle);
        break;
      case ShapeUndoDescription: {
        WString text;
        applied = GetShapeUndoValue(item, undo, text);
        if (applied) m_keys.description.assign(text.begin(), text.end());
        break;
      }
      default:
        break;
    }
    if (applied) MarkChanged();
    return applied;
  }

  void DrawTracking(Graphics::IDrawingContextEx* context, const tq_matrix& view, Viewer::CTrackerStyle* style,
                    IRichContentEx* content, bool withGrips) override {
    if (!context || !style) return;
    const tq_matrix toDevice = LocalToDevice(view, true);
    DrawOutline(context, toDevice, style, content);
    if (!withGrips) return;
    RefreshHandles(view, style);
    tq_point origin(0, 0), unit(1, 0);
    toDevice.TransformPoint(origin);
    toDevice.TransformPoint(unit);
    const double turn = std::atan2(unit.y - origin.y, unit.x - origin.x) * 180 / 3.14159265358979323846;
    for (const ShapeHandle& handle : m_handles) {
      if (handle.kind == ShapeHandleInactive || handle.kind == ShapeHandleBody) continue;
      tq_point at = handle.point;
      toDevice.TransformPoint(at);
      if (handle.kind == ShapeHandleRotation) {
        tq_point anchor;
        GetRotationAnchor(anchor);
        toDevice.TransformPoint(anchor);
        DrawTrackingConnector(context, style, at, anchor);
      }
      DrawTrackingGrip(context, style, at, handle.kind, turn);
    }
  }

  // Line-like shapes: the start point and the signed extent to the end point.
  void SetFromPoints(const tq_point& p1, const tq_point& p2, bool defaultOnClick) override {
    SetPosition(p1);
    tq_size size(p2.x - p1.x, p2.y - p1.y);
    if (defaultOnClick && std::fabs(size.width) < 6 && std::fabs(size.height) < 6) size = {100, 100};
    SetSize(size);
  }

  bool HitTest(const tq_matrix&, const tq_point&, double) override { return false; }
  bool HitTestQuad(const tq_matrix&, const tq_quad&) override { return false; }

  int32_t HitTestHandle(const tq_matrix& view, const tq_point& point, Viewer::CTrackerStyle* style) override {
    if (!style) return -1;
    RefreshHandles(view, style);
    const tq_matrix toDevice = LocalToDevice(view, true);
    int32_t body = -1;
    // Later handles win where grips overlap.
    for (size_t i = m_handles.size(); i-- > 0;) {
      const ShapeHandle& handle = m_handles[i];
      if (handle.kind == ShapeHandleInactive) continue;
      if (handle.kind == ShapeHandleBody) {
        body = static_cast<int32_t>(i);
        continue;
      }
      tq_point at = handle.point;
      toDevice.TransformPoint(at);
      if (std::hypot(at.x - point.x, at.y - point.y) < HandleHitReach(style, handle.kind))
        return static_cast<int32_t>(i);
    }
    if (body >= 0 && HitTest(view, point, HandleHitMargin(style))) return body;
    return -1;
  }

  int32_t GetHandleKind(int32_t index) override {
    return index >= 0 && static_cast<size_t>(index) < m_handles.size() ? m_handles[index].kind : 0;
  }

  bool TrackHandle(int32_t index, const tq_matrix& view, const tq_point& point, uint32_t flags,
                   bool start) override {
    const int32_t kind = GetHandleKind(index);
    if (kind == ShapeHandleInactive) return false;
    // The body moves in content axes: its frame is not turned, so the difference of two local
    // points is a move of the position.
    tq_matrix toLocal = LocalToDevice(view, kind != ShapeHandleBody);
    if (!toLocal.Invert()) return false;
    tq_point local = point;
    toLocal.TransformPoint(local);
    if (!std::isfinite(local.x) || !std::isfinite(local.y)) return false;
    if (start) {
      if (kind == ShapeHandleBody) m_handles[index].point = local;
      return false;
    }
    return DragHandle(index, local, flags);
  }

  const tq_vector<ShapeHandle>& GetHandles() const { return m_handles; }

 protected:
  // Shapes live in the content's arena, which never frees them one by one: the content ends each
  // shape's life through its release entry when it goes, so what a shape keeps on the heap (a
  // description, handles, a table's rows and columns) goes with it, whoever made the shape.
  virtual ~CBaseShape() = default;

  // The shape's outline as tracking feedback, under the local-to-device matrix.
  virtual void DrawOutline(Graphics::IDrawingContextEx*, const tq_matrix&, Viewer::CTrackerStyle*,
                           IRichContentEx*) {}
  // One drag step of the handle to the local point; true when the shape changed.
  virtual bool DragHandle(int32_t, const tq_point&, uint32_t) { return false; }
  // Local to content coordinates. Line-like shapes have their start point as origin.
  virtual void GetMatrix(tq_matrix& matrix, bool withRotation) const {
    matrix = tq_matrix::MakeTranslate(m_keys.position.x, m_keys.position.y);
    if (withRotation) matrix.Rotate(m_keys.angle, false);
  }
  // Builds and places the handles; `rotationDistance` is the rotation grip's distance above the
  // top edge in content units.
  virtual void UpdateHandles(double) {}
  // Where the rotation grip's connector starts, in local coordinates.
  virtual void GetRotationAnchor(tq_point& anchor) { anchor = {0, 0}; }

  // Places the handles again when a parameter changed or the view's scale moved.
  void RefreshHandles(const tq_matrix& view, Viewer::CTrackerStyle* style) {
    const double scale = view.GetMaxScale();
    if (!m_handlesDirty && std::fabs(scale - m_handleScale) < 0.001) {
      m_handleScale = scale;
      return;
    }
    UpdateHandles(RotationHandleDistance(view, style));
    m_handlesDirty = false;
    m_handleScale = scale;
  }

  tq_matrix LocalToDevice(const tq_matrix& view, bool withRotation) const {
    tq_matrix matrix;
    GetMatrix(matrix, withRotation);
    return matrix.Multiplied(view);
  }

  virtual void SetDefaults() = 0;
  virtual void LoadParams(PDF::IRawProps* props) = 0;
  virtual void SaveParams(PDF::IRawProps* props) = 0;
  virtual void Rebuild() = 0;

  bool IsLoading() const { return m_loading; }

  // Opened by a setter that changes several parameters (a line's angle moves its end, a corner
  // style sets its sizes): the whole call is one operation on the undo stack, so one undo takes
  // all of it back.
  class CUndoGroup {
   public:
    explicit CUndoGroup(CBaseShape* shape) : m_shape(shape) { ++m_shape->m_undoGroupDepth; }
    ~CUndoGroup() {
      if (--m_shape->m_undoGroupDepth == 0) m_shape->m_groupUndo = nullptr;
    }
    CUndoGroup(const CUndoGroup&) = delete;
    CUndoGroup& operator=(const CUndoGroup&) = delete;

   private:
    CBaseShape* m_shape;
  };

  void MarkChanged() {
    m_changed = true;
    m_handlesDirty = true;
  }

  void AssignSize(const tq_size& size) {
    if (!std::isfinite(size.width) || !std::isfinite(size.height)) return;
    tq_size clamped = ClampSize(size);
    clamped = {LimitShapeCoordinate(clamped.width), LimitShapeCoordinate(clamped.height)};
    if (IsSameShapeValue(clamped.width, m_keys.size.width) &&
        IsSameShapeValue(clamped.height, m_keys.size.height))
      return;
    if (CUndoShape* undo = this->BeginUndo()) undo->AddItem(ShapeUndoSize, m_keys.size, clamped);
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
  // The view scale at the last placing of the handles.
  double m_handleScale = 0;
  tq_vector<ShapeHandle> m_handles;

 private:
  struct CLoadScope {
    explicit CLoadScope(bool& flag) : m_flag(flag), m_was(flag) { m_flag = true; }
    ~CLoadScope() { m_flag = m_was; }
    bool& m_flag;
    bool m_was;
  };
  bool m_loading = false;
  uint32_t m_undoGroupDepth = 0;
  // The operation the open undo group records into; counted, as the stack may drop it meanwhile.
  ISmartPtr<CUndoShape> m_groupUndo;

  class CRelease final : public IDataEx {
   public:
    explicit CRelease(CBaseShape* shape) : m_shape(shape) {}
    // The entry is part of the shape: nothing of it is touched once the shape is gone.
    void Clear() override {
      if (CBaseShape* shape = std::exchange(m_shape, nullptr)) shape->~CBaseShape();
    }
    IRefObject* GetData() override { return nullptr; }
    void SetData(IRefObject*) override {}

   private:
    CBaseShape* m_shape;
  };
  CRelease m_release;
};

bool LocalQuadIntersectsRect(const tq_matrix& toDevice, const tq_quad& quad, const tq_rect& rect);

// The template of every shape placed by a box: a box never smaller than 3 by 3, and an outline
// drawn by the group's first child.
template <class I>
class CShape2D : public CBaseShape<I> {
 public:
  using CBaseShape<I>::CBaseShape;

  // (-width / 2, -height / 2, width, height), with non-negative extents.
  virtual tq_rect GetLocalRect() const {
    const tq_size& size = this->m_keys.size;
    tq_rect rect(-size.width / 2, -size.height / 2, size.width, size.height);
    // As tq_rect::Normalize, inline: the hit tests ask for the box with every point.
    if (rect.width < 0) {
      rect.x += rect.width;
      rect.width = -rect.width;
    }
    if (rect.height < 0) {
      rect.y += rect.height;
      rect.height = -rect.height;
    }
    return rect;
  }

  // Local to content coordinates: the origin at the box centre and, with rotation, the axes
  // turned by the angle, the rotation applied before the move.
  void GetMatrix(tq_matrix& matrix, bool withRotation) const override {
    const CShapeCommonKeys& keys = this->m_keys;
    matrix = tq_matrix::MakeTranslate(keys.position.x + keys.size.width / 2,
                                      keys.position.y + keys.size.height / 2);
    if (withRotation) matrix.Rotate(keys.angle, false);
  }

  // The box spanned by the two points; a click without a drag (a side below 3) gives that side
  // the default 100 when `defaultOnClick`.
  void SetFromPoints(const tq_point& p1, const tq_point& p2, bool defaultOnClick) override {
    tq_rect rect{};
    rect.SetCorners(p1, p2);
    this->SetPosition(rect.TopLeft());
    tq_size size = rect.Size();
    if (defaultOnClick) {
      if (size.width < 3) size.width = 100;
      if (size.height < 3) size.height = 100;
    }
    this->SetSize(size);
  }

  bool HitTest(const tq_matrix& view, const tq_point& point, double) override {
    tq_matrix toLocal = this->LocalToDevice(view, true);
    if (!toLocal.Invert()) return false;
    tq_point local = point;
    toLocal.TransformPoint(local);
    return GetLocalRect().Contains(local);
  }

  bool HitTestQuad(const tq_matrix& view, const tq_quad& quad) override;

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

  // The outline the last rebuild gave the first child, else the box.
  void DrawOutline(Graphics::IDrawingContextEx* context, const tq_matrix& matrix,
                   Viewer::CTrackerStyle* style, IRichContentEx*) override {
    tq_matrix toContent;
    GetMatrix(toContent, true);
    if (DrawTrackingChild(context, matrix, toContent, style, this->GetVectorChild(0))) return;
    DrawTrackingRect(context, matrix, style, GetLocalRect());
  }

  // The body, the rotation grip and the four corners; figures append their own handles after
  // these, or place others.
  void UpdateHandles(double rotationDistance) override {
    tq_vector<ShapeHandle>& handles = this->m_handles;
    if (handles.empty()) {
      for (int32_t kind : {ShapeHandleBody, ShapeHandleRotation, ShapeHandleTopLeft, ShapeHandleTopRight,
                           ShapeHandleBottomRight, ShapeHandleBottomLeft})
        handles.push_back({{0, 0}, kind});
    }
    const tq_rect r = GetLocalRect();
    handles[1].point = {0, r.y - rotationDistance};
    handles[2].point = r.TopLeft();
    handles[3].point = r.TopRight();
    handles[4].point = r.BottomRight();
    handles[5].point = r.BottomLeft();
  }

  void GetRotationAnchor(tq_point& anchor) override { anchor = {0, GetLocalRect().y}; }

  bool DragHandle(int32_t index, const tq_point& point, uint32_t flags) override {
    const int32_t kind = this->GetHandleKind(index);
    CShapeCommonKeys& keys = this->m_keys;
    if (kind >= ShapeHandleTopLeft && kind <= ShapeHandleBottom) {
      tq_point offset;
      tq_size size;
      if (!ResizeByGrip(kind, point, flags, keys.size, GetLocalRect(), offset, size)) return false;
      const tq_point position = keys.position;
      this->SetPosition({position.x + offset.x, position.y + offset.y});
      this->SetSize(size);
      return true;
    }
    switch (kind) {
      case ShapeHandleBody: {
        const tq_point& anchor = this->m_handles[index].point;
        this->SetPosition({keys.position.x + point.x - anchor.x, keys.position.y + point.y - anchor.y});
        return true;
      }
      case ShapeHandleRotation:
        this->SetAngle(
            TurnedAngle(keys.angle, this->m_handles[index].point, point, (flags & DragConstrain) != 0));
        return true;
      case ShapeHandleAdjust:
        return DragOwnHandle(index, point, flags);
      default:
        return false;
    }
  }

  // A drag of a family's adjustment handle.
  virtual bool DragOwnHandle(int32_t, const tq_point&, uint32_t) { return false; }

 private:
  static double ClampExtent(double value) {
    if (value > 3) return value;
    if (value < -3) return -value;
    return 3;
  }
};

template <class I>
bool CShape2D<I>::HitTestQuad(const tq_matrix& view, const tq_quad& quad) {
  return LocalQuadIntersectsRect(this->LocalToDevice(view, true), quad, GetLocalRect());
}

}  // namespace Content
}  // namespace TQ
