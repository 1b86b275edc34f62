#pragma once
// Layers of a layout document: a named tree of on/off switches. A placeholder, and each back or
// over decoration, may name a layer and is then drawn only while the layer is visible. A layer
// may be bound to an optional-content group of a PDF source, whose name and state it then shows.

#include <cstdint>
#include <memory>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/text/ref_string.h"

namespace TQ {
namespace PDF {
class INamedLayer;
}
namespace Layout {

class ILayer;

class ILayerHost {
 public:
  // Called before `layer` and its subtree are deleted.
  virtual void OnLayerRemoved(ILayer* layer) = 0;

 protected:
  ~ILayerHost() = default;
};

class ILayer {
 public:
  // Null for the root; otherwise a new counted copy of the name.
  virtual ISmartPtr<IStr> GetName() = 0;
  // ErrorInvalidUse on the root and on bound layers; null sets the empty name.
  virtual void SetName(const char16_t* name) = 0;
  virtual bool IsOn() = 0;
  // ErrorInvalidUse on the root; a bound layer switches its group.
  virtual void SetOn(bool on) = 0;
  // On, and every ancestor on.
  virtual bool IsVisible() = 0;
  virtual ILayer* GetParent() = 0;
  virtual ILayer* GetFirstChild() = 0;
  // The sibling after `after` (the first child for null); ErrorInvalidParam when `after` is not
  // a child of this layer.
  virtual ILayer* GetNextChild(ILayer* after) = 0;
  // The first child of exactly that name; null for null, empty or no match.
  virtual ILayer* FindChild(const char16_t* name) = 0;
  // ErrorInvalidParam for a null or empty name.
  virtual ILayer* AddChild(const char16_t* name) = 0;
  // ErrorInvalidParam for a layer that is not a child of this one.
  virtual void RemoveChild(ILayer* child) = 0;
  virtual void RemoveAllChildren() = 0;

 protected:
  ~ILayer() = default;
};

class CLayoutLayer final : public ILayer {
 public:
  CLayoutLayer(ILayerHost* host, CLayoutLayer* parent, const char16_t* name);
  // Children are freed one level at a time, so a deep tree does not exhaust the stack.
  ~CLayoutLayer();
  CLayoutLayer(const CLayoutLayer&) = delete;
  CLayoutLayer& operator=(const CLayoutLayer&) = delete;

  ISmartPtr<IStr> GetName() override;
  void SetName(const char16_t* name) override;
  bool IsOn() override;
  void SetOn(bool on) override;
  bool IsVisible() override;
  ILayer* GetParent() override { return m_parent; }
  ILayer* GetFirstChild() override { return m_firstChild.get(); }
  ILayer* GetNextChild(ILayer* after) override;
  ILayer* FindChild(const char16_t* name) override;
  ILayer* AddChild(const char16_t* name) override;
  void RemoveChild(ILayer* child) override;
  void RemoveAllChildren() override;

  // A child bound to `group`, which then gives its name and state.
  CLayoutLayer* AddBoundChild(PDF::INamedLayer* group);
  PDF::INamedLayer* GetGroup() const { return m_group.Get(); }
  CLayoutLayer* GetNextSibling() const { return m_next.get(); }
  CLayoutLayer* GetFirstChildLayer() const { return m_firstChild.get(); }
  // True when `ancestor` is this layer or one above it.
  bool IsWithin(const ILayer* ancestor) const;
  // The name as stored or as the group gives it.
  WString GetNameText();

 private:
  CLayoutLayer* AppendChild(std::unique_ptr<CLayoutLayer> child);

  ILayerHost* m_host;
  CLayoutLayer* m_parent;
  ISmartPtr<PDF::INamedLayer> m_group;
  bool m_on = true;
  WString m_name;
  std::unique_ptr<CLayoutLayer> m_next;
  std::unique_ptr<CLayoutLayer> m_firstChild;
};

}  // namespace Layout
}  // namespace TQ
