#pragma once
// The node hierarchy of a U3D scene: group, model, light and view nodes. A node holds its
// children; its parent links are plain, each with the transform from the node into that parent.

#include <array>
#include <cstdint>

#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace U3D {

// A 4 × 4 matrix of singles in the order the file stores it.
using Matrix4 = std::array<float, 16>;
Matrix4 IdentityMatrix();

enum NodeType : uint32_t { NodeGroup = 0, NodeModel = 1, NodeLight = 2, NodeView = 3 };

// GetParent and GetChild hand out plain pointers without an added reference, so a caller that
// keeps a node must hold its own.
class IGroupNode : public IRefObject {
 public:
  virtual uint32_t GetNodeType() = 0;
  virtual const char16_t* GetName() = 0;
  virtual uint32_t GetParentCount() = 0;
  // ErrorOutOfRange when i is not below the count (for every indexed operation below).
  virtual IGroupNode* GetParent(uint32_t i) = 0;
  // Makes this node a child of `node` with an identity transform and returns the parent's
  // index; the node itself or one of its descendants is refused (ErrorInvalidParam).
  virtual uint32_t AddParent(IGroupNode* node) = 0;
  // Indexes above i move down by one: with parents A, B, C, RemoveParent(0) leaves B at 0 and C at
  // 1. To remove several, go from the last index down. The caller needs its own reference to go on
  // using the node afterwards.
  virtual void RemoveParent(uint32_t i) = 0;
  virtual void GetParentTransform(uint32_t i, Matrix4& matrix) = 0;
  // The transform belongs to the link, not to the node, so a node under two parents can be placed
  // differently in each.
  virtual void SetParentTransform(uint32_t i, const Matrix4& matrix) = 0;
  virtual uint32_t GetChildCount() = 0;
  virtual IGroupNode* GetChild(uint32_t i) = 0;

 protected:
  ~IGroupNode() = default;
};

// The parent's half of a link. These calls change the child list alone and leave the child's
// parent list as it was; AddParent and RemoveParent keep both in step.
class IGroupNodeEx {
 public:
  virtual void AddChild(IGroupNode* node) = 0;
  // Drops the last occurrence of the node; none changes nothing.
  virtual void RemoveChild(IGroupNode* node) = 0;

 protected:
  ~IGroupNodeEx() = default;
};

// Model and light nodes name the resource they show.
class IModelNode : public IGroupNode {
 public:
  virtual const char16_t* GetResourceName() = 0;
  virtual void SetResourceName(const char16_t* name) = 0;
  virtual uint32_t GetVisibility() = 0;
  virtual void SetVisibility(uint32_t visibility) = 0;

 protected:
  ~IModelNode() = default;
};

class ILightNode : public IGroupNode {
 public:
  virtual const char16_t* GetResourceName() = 0;
  virtual void SetResourceName(const char16_t* name) = 0;

 protected:
  ~ILightNode() = default;
};

// A view's camera. Setters answer false and keep the old value for what they refuse.
class IViewProjection {
 public:
  virtual uint32_t GetAttributes() = 0;
  virtual bool SetAttributes(uint32_t attributes) = 0;
  virtual float GetNearClip() = 0;
  virtual bool SetNearClip(float value) = 0;
  virtual float GetFarClip() = 0;
  virtual bool SetFarClip(float value) = 0;
  virtual tq_rect GetViewport() = 0;
  virtual bool SetViewport(const tq_rect& rect) = 0;
  virtual float GetFieldOfView() = 0;
  virtual bool SetFieldOfView(float degrees) = 0;
  virtual float GetOrthoHeight() = 0;
  virtual bool SetOrthoHeight(float height) = 0;

 protected:
  ~IViewProjection() = default;
};

class IViewLayer {
 public:
  virtual const char16_t* GetTextureName() = 0;
  virtual void SetTextureName(const char16_t* name) = 0;
  virtual float GetBlend() = 0;
  virtual void SetBlend(float blend) = 0;
  virtual float GetRotation() = 0;
  virtual void SetRotation(float rotation) = 0;
  virtual tq_point GetLocation() = 0;
  virtual void SetLocation(const tq_point& location) = 0;
  virtual tq_point GetRegistrationPoint() = 0;
  virtual void SetRegistrationPoint(const tq_point& point) = 0;
  virtual void GetScale(float& x, float& y) = 0;
  virtual void SetScale(float x, float y) = 0;

 protected:
  ~IViewLayer() = default;
};

// A backdrop or overlay picture of a view, held by value in its node.
class CViewLayer final : public IViewLayer {
 public:
  const char16_t* GetTextureName() override { return m_textureName.c_str(); }
  void SetTextureName(const char16_t* name) override { m_textureName = name ? name : u""; }
  float GetBlend() override { return m_blend; }
  void SetBlend(float blend) override { m_blend = blend; }
  float GetRotation() override { return m_rotation; }
  void SetRotation(float rotation) override { m_rotation = rotation; }
  tq_point GetLocation() override { return m_location; }
  void SetLocation(const tq_point& location) override { m_location = location; }
  tq_point GetRegistrationPoint() override { return m_registration; }
  void SetRegistrationPoint(const tq_point& point) override { m_registration = point; }
  void GetScale(float& x, float& y) override {
    x = m_scaleX;
    y = m_scaleY;
  }
  void SetScale(float x, float y) override {
    m_scaleX = x;
    m_scaleY = y;
  }

 private:
  WString m_textureName;
  float m_blend = 1.0f;
  float m_rotation = 0.0f;
  tq_point m_location{0, 0};
  tq_point m_registration{0, 0};
  float m_scaleX = 1.0f;
  float m_scaleY = 1.0f;
};

class IViewNode : public IGroupNode {
 public:
  virtual const char16_t* GetResourceName() = 0;
  virtual void SetResourceName(const char16_t* name) = 0;
  virtual IViewProjection* GetProjection() = 0;
  // A layer stays valid until the next one is added to the same list.
  virtual uint32_t GetBackdropCount() = 0;
  virtual IViewLayer* GetBackdrop(uint32_t i) = 0;
  virtual IViewLayer* AddBackdrop() = 0;
  virtual uint32_t GetOverlayCount() = 0;
  virtual IViewLayer* GetOverlay(uint32_t i) = 0;
  virtual IViewLayer* AddOverlay() = 0;

 protected:
  ~IViewNode() = default;
};

// What every node holds, whatever its interface.
class CNodeData : public IGroupNodeEx {
 public:
  // True when `node` may become a parent of `self`: not `self` and not below it.
  static bool CanParent(IGroupNode* self, IGroupNode* node);

 protected:
  // `self` is the same object seen as an IGroupNode. It is only stored here, because the object is
  // still being built. A null name becomes an empty one.
  CNodeData(IGroupNode* self, const char16_t* name);
  // The body runs before m_children is destroyed, so the children drop their links while this node
  // still holds them.
  ~CNodeData();
  CNodeData(const CNodeData&) = delete;
  CNodeData& operator=(const CNodeData&) = delete;

  IGroupNode* ParentAt(uint32_t i);
  // Refuses null, a node not built on CNodeData, the node itself and its descendants. The same
  // parent may be linked twice: each link then has its own index and transform, and the parent
  // lists the child twice.
  uint32_t LinkParent(IGroupNode* node);
  void UnlinkParent(uint32_t i);
  void CopyTransform(uint32_t i, Matrix4& matrix);
  void StoreTransform(uint32_t i, const Matrix4& matrix);
  IGroupNode* ChildAt(uint32_t i);

 public:
  void AddChild(IGroupNode* node) override;
  void RemoveChild(IGroupNode* node) override;
  // A parent being destroyed drops its links from its children.
  void ForgetParent(IGroupNode* node);

 protected:
  // CNodeData does not derive from IGroupNode, so this is how it names its own node. It is plain
  // because a counted pointer to itself would keep the node alive for ever.
  IGroupNode* m_self;
  WString m_name;
  // Entry i here goes with entry i of m_transforms, so the two must be added to and erased
  // together. Counted pointers here would form a reference loop with the parent's m_children.
  tq_vector<IGroupNode*> m_parents;
  tq_vector<Matrix4> m_transforms;
  // These references keep the children alive; a child linked twice to this node appears twice.
  tq_vector<ISmartPtr<IGroupNode>> m_children;
};

// CRefCounter<I> is the first base, so it is built before CNodeData and destroyed after it. The
// interface that m_self points to therefore still exists while ~CNodeData runs; keep the bases in
// this order.
template <class I>
class CNodeGroup : public CRefCounter<I>, public CNodeData {
 public:
  explicit CNodeGroup(const char16_t* name) : CNodeData(this, name) {}

  uint32_t GetNodeType() override { return NodeGroup; }
  const char16_t* GetName() override { return m_name.c_str(); }
  uint32_t GetParentCount() override { return static_cast<uint32_t>(m_parents.size()); }
  IGroupNode* GetParent(uint32_t i) override { return ParentAt(i); }
  uint32_t AddParent(IGroupNode* node) override { return LinkParent(node); }
  void RemoveParent(uint32_t i) override { UnlinkParent(i); }
  void GetParentTransform(uint32_t i, Matrix4& matrix) override { CopyTransform(i, matrix); }
  void SetParentTransform(uint32_t i, const Matrix4& matrix) override { StoreTransform(i, matrix); }
  uint32_t GetChildCount() override { return static_cast<uint32_t>(m_children.size()); }
  IGroupNode* GetChild(uint32_t i) override { return ChildAt(i); }

 protected:
  ~CNodeGroup() override = default;
};

using CGroupNode = CNodeGroup<IGroupNode>;

class CModelNode final : public CNodeGroup<IModelNode> {
 public:
  using CNodeGroup::CNodeGroup;
  uint32_t GetNodeType() override { return NodeModel; }
  const char16_t* GetResourceName() override { return m_resourceName.c_str(); }
  void SetResourceName(const char16_t* name) override { m_resourceName = name ? name : u""; }
  uint32_t GetVisibility() override { return m_visibility; }
  void SetVisibility(uint32_t visibility) override { m_visibility = visibility; }

 private:
  WString m_resourceName;
  uint32_t m_visibility = 0;
};

class CLightNode final : public CNodeGroup<ILightNode> {
 public:
  using CNodeGroup::CNodeGroup;
  uint32_t GetNodeType() override { return NodeLight; }
  const char16_t* GetResourceName() override { return m_resourceName.c_str(); }
  void SetResourceName(const char16_t* name) override { m_resourceName = name ? name : u""; }

 private:
  WString m_resourceName;
};

// The node is its own projection: GetProjection returns this object through its second interface.
// That pointer adds no reference, so it is good only while the node itself is held.
class CViewNode final : public CNodeGroup<IViewNode>, public IViewProjection {
 public:
  using CNodeGroup::CNodeGroup;
  uint32_t GetNodeType() override { return NodeView; }
  const char16_t* GetResourceName() override { return m_resourceName.c_str(); }
  void SetResourceName(const char16_t* name) override { m_resourceName = name ? name : u""; }
  IViewProjection* GetProjection() override { return this; }
  uint32_t GetBackdropCount() override { return static_cast<uint32_t>(m_backdrops.size()); }
  IViewLayer* GetBackdrop(uint32_t i) override;
  // The new layer's index is the count less one. Adding can move the stored layers, but their
  // indexes hold, as no call here removes a layer.
  IViewLayer* AddBackdrop() override { return &m_backdrops.emplace_back(); }
  uint32_t GetOverlayCount() override { return static_cast<uint32_t>(m_overlays.size()); }
  IViewLayer* GetOverlay(uint32_t i) override;
  IViewLayer* AddOverlay() override { return &m_overlays.emplace_back(); }

  // IViewProjection
  uint32_t GetAttributes() override { return m_attributes; }
  bool SetAttributes(uint32_t attributes) override {
    m_attributes = attributes;
    return true;
  }
  float GetNearClip() override { return m_nearClip; }
  bool SetNearClip(float value) override { return StorePositive(m_nearClip, value); }
  float GetFarClip() override { return m_farClip; }
  bool SetFarClip(float value) override { return StorePositive(m_farClip, value); }
  tq_rect GetViewport() override { return m_viewport; }
  // Width and height must both be above zero; the position is not checked. A rect 0 wide and 10
  // high is refused.
  bool SetViewport(const tq_rect& rect) override;
  float GetFieldOfView() override { return m_fieldOfView; }
  // Both ends are allowed: 0 and 180 are stored, while 180.5 and NaN are refused.
  bool SetFieldOfView(float degrees) override;
  float GetOrthoHeight() override { return m_orthoHeight; }
  bool SetOrthoHeight(float height) override { return StorePositive(m_orthoHeight, height); }

 private:
  // The test is !(value > 0) so that NaN is refused along with zero and negatives; value <= 0
  // would let NaN through. SetFarClip(0) on a new node answers false and leaves 1000.
  static bool StorePositive(float& field, float value) {
    if (!(value > 0)) return false;
    field = value;
    return true;
  }

  WString m_resourceName;
  tq_vector<CViewLayer> m_backdrops;
  tq_vector<CViewLayer> m_overlays;
  uint32_t m_attributes = 6;
  float m_nearClip = 1.0f;
  float m_farClip = 1000.0f;
  tq_rect m_viewport{0, 0, 1, 1};
  float m_fieldOfView = 30.0f;
  float m_orthoHeight = 200.0f;
};

}  // namespace U3D
}  // namespace TQ
