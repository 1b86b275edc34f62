#include "engine/media/u3d/nodes.h"

#include "engine/foundation/errors.h"

namespace TQ {
namespace U3D {

Matrix4 IdentityMatrix() {
  Matrix4 m{};
  m[0] = m[5] = m[10] = m[15] = 1.0f;
  return m;
}

namespace {

CNodeData* DataOf(IGroupNode* node) { return node ? dynamic_cast<CNodeData*>(node) : nullptr; }

}  // namespace

CNodeData::CNodeData(IGroupNode* self, const char16_t* name) : m_self(self), m_name(name ? name : u"") {}

CNodeData::~CNodeData() {
  // Children outlive this node only through other holders; their links to it must not dangle.
  for (const ISmartPtr<IGroupNode>& child : m_children)
    if (CNodeData* data = DataOf(child.Get())) data->ForgetParent(m_self);
}

bool CNodeData::CanParent(IGroupNode* self, IGroupNode* node) {
  if (!node || node == self) return false;
  // `node` may not be below `self`, i.e. `self` may not be above `node`. Either walk answers
  // once it is done, so both go one step at a time: long chains cost what the shorter side has.
  tq_vector<IGroupNode*> down{self}, up{node};
  tq_set<IGroupNode*> seenDown{self}, seenUp{node};
  while (!down.empty() && !up.empty()) {
    IGroupNode* below = down.back();
    down.pop_back();
    for (uint32_t i = 0, n = below->GetChildCount(); i < n; ++i) {
      IGroupNode* child = below->GetChild(i);
      if (child == node) return false;
      if (seenDown.insert(child).second) down.push_back(child);
    }
    IGroupNode* above = up.back();
    up.pop_back();
    for (uint32_t i = 0, n = above->GetParentCount(); i < n; ++i) {
      IGroupNode* parent = above->GetParent(i);
      if (parent == self) return false;
      if (seenUp.insert(parent).second) up.push_back(parent);
    }
  }
  return true;
}

IGroupNode* CNodeData::ParentAt(uint32_t i) {
  if (i >= m_parents.size()) ThrowEngineError(ErrorOutOfRange);
  return m_parents[i];
}

uint32_t CNodeData::LinkParent(IGroupNode* node) {
  CNodeData* parent = DataOf(node);
  // A cycle would keep its nodes alive for ever and send every walk round it.
  if (!parent || !CanParent(m_self, node)) ThrowEngineError(ErrorInvalidParam);
  parent->AddChild(m_self);
  m_parents.push_back(node);
  m_transforms.push_back(IdentityMatrix());
  return static_cast<uint32_t>(m_parents.size() - 1);
}

void CNodeData::UnlinkParent(uint32_t i) {
  if (i >= m_parents.size()) ThrowEngineError(ErrorOutOfRange);
  IGroupNode* parent = m_parents[i];
  m_parents.erase(m_parents.begin() + i);
  m_transforms.erase(m_transforms.begin() + i);
  // The parent may hold the last reference to this node.
  ISmartPtr<IGroupNode> keep(m_self);
  if (CNodeData* data = DataOf(parent)) data->RemoveChild(m_self);
}

void CNodeData::CopyTransform(uint32_t i, Matrix4& matrix) {
  if (i >= m_transforms.size()) ThrowEngineError(ErrorOutOfRange);
  matrix = m_transforms[i];
}

void CNodeData::StoreTransform(uint32_t i, const Matrix4& matrix) {
  if (i >= m_transforms.size()) ThrowEngineError(ErrorOutOfRange);
  m_transforms[i] = matrix;
}

IGroupNode* CNodeData::ChildAt(uint32_t i) {
  if (i >= m_children.size()) ThrowEngineError(ErrorOutOfRange);
  return m_children[i].Get();
}

void CNodeData::AddChild(IGroupNode* node) { m_children.emplace_back(node); }

void CNodeData::RemoveChild(IGroupNode* node) {
  for (size_t i = m_children.size(); i-- > 0;) {
    if (m_children[i].Get() == node) {
      m_children.erase(m_children.begin() + static_cast<ptrdiff_t>(i));
      return;
    }
  }
}

void CNodeData::ForgetParent(IGroupNode* node) {
  for (size_t i = m_parents.size(); i-- > 0;) {
    if (m_parents[i] == node) {
      m_parents.erase(m_parents.begin() + static_cast<ptrdiff_t>(i));
      m_transforms.erase(m_transforms.begin() + static_cast<ptrdiff_t>(i));
    }
  }
}

IViewLayer* CViewNode::GetBackdrop(uint32_t i) {
  if (i >= m_backdrops.size()) ThrowEngineError(ErrorOutOfRange);
  return &m_backdrops[i];
}

IViewLayer* CViewNode::GetOverlay(uint32_t i) {
  if (i >= m_overlays.size()) ThrowEngineError(ErrorOutOfRange);
  return &m_overlays[i];
}

bool CViewNode::SetViewport(const tq_rect& rect) {
  if (!(rect.width > 0) || !(rect.height > 0)) return false;
  m_viewport = rect;
  return true;
}

bool CViewNode::SetFieldOfView(float degrees) {
  if (!(degrees >= 0.0f && degrees <= 180.0f)) return false;
  m_fieldOfView = degrees;
  return true;
}

}  // namespace U3D
}  // namespace TQ
