#pragma once
// Optional content: the document's layer collection over the catalog's "OCProperties"
// (CLayers), the object of one optional content group (CNamedLayer) and the object of one
// membership dictionary (CMembershipLayer). Drawing asks a layer whether content marked with it
// is visible; IsOptionalContentVisible answers that for any "OC" value in one call.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/document/doc_object_t.h"
#include "engine/pdf/document/walk_guard.h"

namespace TQ {
namespace PDF {

class IArray;
class IDictionary;
class IObject;
class IDOMService;
class CConvert2PDFAContext;
class CLayers;

// Kind numbers (GetType) of the layer objects and of the collection.
constexpr int32_t kLayerObjectKind = 17;
constexpr int32_t kLayersObjectKind = 0x1003;

class ILayer : public IRefObject {
 public:
  virtual bool IsVisible() = 0;
  virtual bool IsNamedLayer() = 0;

 protected:
  ~ILayer() = default;
};

// An optional content group. The visible state is what a save stores; the view state is what
// membership dictionaries see, and can be changed without touching the document.
class INamedLayer : public ILayer {
 public:
  virtual void SetVisible(bool visible) = 0;
  virtual bool IsLocked() = 0;
  virtual void SetLocked(bool locked) = 0;
  virtual ISmartPtr<IStr> GetName() = 0;
  virtual void SetName(const char16_t* name) = 0;
  virtual ISmartPtr<IStr> GetIntent() = 0;
  virtual void SetIntent(const char16_t* intent) = 0;
  virtual bool GetViewState() = 0;
  virtual void SetViewState(bool visible) = 0;

 protected:
  ~INamedLayer() = default;
};

class ILayers {
 public:
  virtual int32_t GetCount() = 0;
  virtual class ILayersOrderEx* GetOrder() = 0;
  // The group of "OCGs"[index], with a new reference.
  virtual INamedLayer* GetAt(int32_t index) = 0;
  virtual int32_t IndexOfName(const char16_t* name) = 0;
  virtual INamedLayer* AddLayer(const char16_t* name) = 0;
  virtual void RemoveAt(int32_t index) = 0;

 protected:
  ~ILayers() = default;
};

class ILayersEx : public ILayers {
 public:
  // The layer object of an optional-content dictionary, or null; no reference is added (the
  // dictionary keeps its object).
  virtual ILayer* GetLayer(IDictionary* optionalContent) = 0;
  virtual void ConvertToPDFA(CConvert2PDFAContext* context) = 0;
  virtual ISmartPtr<IStr> GetPath(INamedLayer* layer) = 0;
  virtual INamedLayer* FindLayer(const char16_t* nameOrPath) = 0;
  virtual void PlaceAtPath(const char16_t* path, INamedLayer* layer) = 0;

 protected:
  ~ILayersEx() = default;
};

class ILayersOrder {
 public:
  virtual INamedLayer* GetNextChild(INamedLayer* previous, INamedLayer* parent) = 0;
  virtual INamedLayer* FindChildByName(const char16_t* name, INamedLayer* parent) = 0;
  virtual void MoveInOrder(INamedLayer* layer, INamedLayer* before, INamedLayer* parent) = 0;
  virtual void RemoveFromOrder(INamedLayer* layer) = 0;
  virtual void ResetOrder(bool keepArray) = 0;

 protected:
  ~ILayersOrder() = default;
};

class ILayersOrderEx : public ILayersOrder {
 public:
  virtual bool HasOrder() = 0;
  virtual INamedLayer* GetParent(INamedLayer* layer) = 0;

 protected:
  ~ILayersOrderEx() = default;
};

// One visibility evaluation: membership dictionaries and expressions may share operands or name
// each other. Each node is evaluated once (its value is kept for the rest of the walk), and a
// node reached again while it is still being evaluated, or below the guard's depth cap, counts
// as visible.
struct CVisibilityWalk {
  CWalkGuard guard;
  tq_map<const IObject*, bool> values;
};

class CLayers final : public CDocObjectT<IRefObject>, public ILayersEx, public ILayersOrderEx {
 public:
  static constexpr int32_t kKind = kLayersObjectKind;

  // Attaches the collection to the "OCProperties" dictionary (null: ErrorInvalidUse).
  explicit CLayers(IDictionary* properties);

  static CLayers* FromDictionary(IDictionary* properties) {
    return DocObjectFromDictionary<CLayers>(properties);
  }

  int32_t GetType() const override { return kKind; }

  // ILayersEx
  int32_t GetCount() override;
  ILayersOrderEx* GetOrder() override { return this; }
  INamedLayer* GetAt(int32_t index) override;
  int32_t IndexOfName(const char16_t* name) override;
  INamedLayer* AddLayer(const char16_t* name) override;
  // Removes the group from "OCGs" and from every place that names it: the configurations'
  // "ON", "OFF", "Locked", "Order", "RBGroups" and usage arrays, and the membership dictionaries
  // of the document.
  void RemoveAt(int32_t index) override;
  ILayer* GetLayer(IDictionary* optionalContent) override;
  void ConvertToPDFA(CConvert2PDFAContext* context) override;
  ISmartPtr<IStr> GetPath(INamedLayer* layer) override;
  INamedLayer* FindLayer(const char16_t* nameOrPath) override;
  void PlaceAtPath(const char16_t* path, INamedLayer* layer) override;

  // ILayersOrderEx
  INamedLayer* GetNextChild(INamedLayer* previous, INamedLayer* parent) override;
  INamedLayer* FindChildByName(const char16_t* name, INamedLayer* parent) override;
  void MoveInOrder(INamedLayer* layer, INamedLayer* before, INamedLayer* parent) override;
  void RemoveFromOrder(INamedLayer* layer) override;
  void ResetOrder(bool keepArray) override;
  bool HasOrder() override;
  INamedLayer* GetParent(INamedLayer* layer) override;

  // Writes the groups' states into "D" at save.
  void Flush() override;

  // Visibility of the expression `expression` ("VE" of a membership dictionary), and of one
  // operand: a group gives its view state (`viewState`) or its visible state, a membership
  // dictionary its own evaluation. Operands without a layer object count as visible.
  bool EvaluateExpression(IArray* expression, CVisibilityWalk& walk);
  bool IsLayerVisible(IDictionary* optionalContent, bool viewState, CVisibilityWalk& walk);

 private:
  ~CLayers() override = default;

  IArray* GetGroups();
  IArray* GetOrderArray();
  // The group object of "OCGs"[index], made with its states from "D" when it has none; borrowed.
  INamedLayer* GroupAt(uint32_t index);
  // Makes the objects of every listed group that has none, reading "D" once.
  void AttachGroups();
  // The group object of a dictionary listed in "OCGs", or null.
  INamedLayer* ListedGroup(IDictionary* group);
  // The array of the order tree that holds `dictionary` directly (first occurrence, depth
  // first) and its position there; null when the tree does not hold it.
  IArray* FindInOrder(IDictionary* dictionary, uint32_t& position);
  // The list of children that GetNextChild walks for `parent` (null: the top level); null when
  // the parent has none. `missing` is set when the parent is not in the order tree.
  IArray* ChildList(INamedLayer* parent, bool& missing);
  // The children GetNextChild gives one by one for `list`, each with its own children array.
  struct OrderChild {
    IDictionary* group;
    INamedLayer* layer;
    IArray* children;
  };
  void ChildrenOf(IArray* list, tq_vector<OrderChild>& children);
};

class CNamedLayer final : public CDocObjectT<INamedLayer> {
 public:
  static constexpr int32_t kKind = kLayerObjectKind;

  CNamedLayer(IDictionary* group, CLayers* layers, bool visible, bool locked);

  int32_t GetType() const override { return kKind; }
  bool IsVisible() override { return m_visible; }
  bool IsNamedLayer() override { return true; }
  void SetVisible(bool visible) override;
  bool IsLocked() override { return m_locked; }
  void SetLocked(bool locked) override;
  ISmartPtr<IStr> GetName() override;
  void SetName(const char16_t* name) override;
  ISmartPtr<IStr> GetIntent() override;
  void SetIntent(const char16_t* intent) override;
  bool GetViewState() override { return m_viewState; }
  void SetViewState(bool visible) override { m_viewState = visible; }

 private:
  ~CNamedLayer() override = default;

  ISmartPtr<CLayers> m_layers;
  bool m_visible;
  bool m_locked;
  bool m_viewState;
};

class CMembershipLayer final : public CDocObjectT<ILayer> {
 public:
  static constexpr int32_t kKind = kLayerObjectKind;

  CMembershipLayer(IDictionary* membership, CLayers* layers);

  int32_t GetType() const override { return kKind; }
  bool IsVisible() override;
  bool IsNamedLayer() override { return false; }

  // The visibility within a walk that may already be evaluating other membership dictionaries.
  bool Evaluate(CVisibilityWalk& walk);

 private:
  ~CMembershipLayer() override = default;
  bool EvaluateMembers(CVisibilityWalk& walk);

  ISmartPtr<CLayers> m_layers;
};

// The layer object attached to `dictionary`, or null.
ILayer* AttachedLayer(IDictionary* dictionary);

// Whether content marked with the optional-content value `optionalContent` (an "OC" entry or a
// BDC /OC property, resolved or not) is shown: a value that is not a group or membership
// dictionary the document knows counts as visible, and so does a document without layers.
bool IsOptionalContentVisible(IDOMService* dom, IObject* optionalContent);

// The layer or membership object of the "OC" entry of `owner` (an XObject, an annotation ...),
// with a reference added; null when "OC" names no layer the document knows.
IRefObject* GetOptionalContentOf(IDictionary* owner);
// "OC" of `owner` becomes a reference to the dictionary of `layer` (a layer object of the same
// document, else ErrorInvalidParam); null removes "OC".
void SetOptionalContentOf(IDictionary* owner, IRefObject* layer);

}  // namespace PDF
}  // namespace TQ
