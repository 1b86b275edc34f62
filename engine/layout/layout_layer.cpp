/*
 * Keeps a tree of switches in which a parent owns its first child and each child owns its next
 * sibling, with plain pointers leading back up. Lookups walk the sibling chain, while visibility
 * and ancestry tests climb the parent pointers. A node bound to a PDF group reads and writes its
 * state there, leaving its own stored flag and name unused. Removal tells the host before the
 * subtree goes, so that holders of raw layer pointers can drop them.
 */
#include "engine/layout/layout_layer.h"

#include <utility>

#include "engine/foundation/errors.h"
#include "engine/pdf/document/layers.h"

namespace TQ {
namespace Layout {

CLayoutLayer::CLayoutLayer(ILayerHost* host, CLayoutLayer* parent, const char16_t* name)
    : m_host(host), m_parent(parent), m_name(name ? name : u"") {}

CLayoutLayer::~CLayoutLayer() {
  // Unlink the whole subtree into one list first, then free it node by node: each node's own
  // destructor then finds no children and no siblings.
  tq_vector<std::unique_ptr<CLayoutLayer>> pending;
  if (m_firstChild) pending.push_back(std::move(m_firstChild));
  // Siblings are unlinked as well as children, because a long flat list would otherwise recurse
  // once per sibling.
  if (m_next) pending.push_back(std::move(m_next));
  while (!pending.empty()) {
    std::unique_ptr<CLayoutLayer> node = std::move(pending.back());
    pending.pop_back();
    if (node->m_firstChild) pending.push_back(std::move(node->m_firstChild));
    if (node->m_next) pending.push_back(std::move(node->m_next));
  }
}

ISmartPtr<IStr> CLayoutLayer::GetName() {
  if (!m_parent) return nullptr;
  if (m_group) return m_group->GetName();
  return CRefString::CreateFromWide(m_name);
}

WString CLayoutLayer::GetNameText() {
  if (m_group) {
    ISmartPtr<IStr> name = m_group->GetName();
    return name ? WString(name->GetText()) : WString();
  }
  return m_name;
}

void CLayoutLayer::SetName(const char16_t* name) {
  if (!m_parent || m_group) ThrowEngineError(ErrorInvalidUse);
  m_name = name ? name : u"";
}

bool CLayoutLayer::IsOn() { return m_group ? m_group->IsVisible() : m_on; }

void CLayoutLayer::SetOn(bool on) {
  if (!m_parent) ThrowEngineError(ErrorInvalidUse);
  if (m_group)
    m_group->SetVisible(on);
  else
    m_on = on;
}

bool CLayoutLayer::IsVisible() {
  // The climb includes the root, which cannot hide anything: SetOn refuses it, so its flag stays
  // true.
  for (CLayoutLayer* layer = this; layer; layer = layer->m_parent)
    if (!layer->IsOn()) return false;
  return true;
}

ILayer* CLayoutLayer::GetNextChild(ILayer* after) {
  if (!after) return m_firstChild.get();
  for (CLayoutLayer* child = m_firstChild.get(); child; child = child->m_next.get())
    if (child == after) return child->m_next.get();
  ThrowEngineError(ErrorInvalidParam);
}

ILayer* CLayoutLayer::FindChild(const char16_t* name) {
  if (!name || !*name) return nullptr;
  for (CLayoutLayer* child = m_firstChild.get(); child; child = child->m_next.get())
    if (child->GetNameText() == name) return child;
  return nullptr;
}

CLayoutLayer* CLayoutLayer::AppendChild(std::unique_ptr<CLayoutLayer> child) {
  // The slot is the owning pointer itself, so an empty list needs no separate case; siblings keep
  // the order they were added in.
  std::unique_ptr<CLayoutLayer>* slot = &m_firstChild;
  while (*slot) slot = &(*slot)->m_next;
  *slot = std::move(child);
  return slot->get();
}

ILayer* CLayoutLayer::AddChild(const char16_t* name) {
  if (!name || !*name) ThrowEngineError(ErrorInvalidParam);
  return AppendChild(std::make_unique<CLayoutLayer>(m_host, this, name));
}

CLayoutLayer* CLayoutLayer::AddBoundChild(PDF::INamedLayer* group) {
  if (!group) ThrowEngineError(ErrorInvalidParam);
  auto child = std::make_unique<CLayoutLayer>(m_host, this, nullptr);
  child->m_group = ISmartPtr<PDF::INamedLayer>(group);
  return AppendChild(std::move(child));
}

void CLayoutLayer::RemoveChild(ILayer* child) {
  for (std::unique_ptr<CLayoutLayer>* slot = &m_firstChild; *slot; slot = &(*slot)->m_next) {
    if (slot->get() != child) continue;
    // The child is still linked at this point, so the host can test the ancestry of layers below
    // it.
    if (m_host) m_host->OnLayerRemoved(child);
    // The successor moves back into the slot before removed is destroyed, or the later siblings
    // would be freed with it: taking B out of A, B, C leaves A owning C.
    std::unique_ptr<CLayoutLayer> removed = std::move(*slot);
    *slot = std::move(removed->m_next);
    return;
  }
  ThrowEngineError(ErrorInvalidParam);
}

void CLayoutLayer::RemoveAllChildren() {
  while (m_firstChild) RemoveChild(m_firstChild.get());
}

bool CLayoutLayer::IsWithin(const ILayer* ancestor) const {
  for (const CLayoutLayer* layer = this; layer; layer = layer->m_parent)
    if (layer == ancestor) return true;
  return false;
}

}  // namespace Layout
}  // namespace TQ
