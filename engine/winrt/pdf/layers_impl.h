#pragma once
// The optional content of a PDF document as runtime classes: the group collection (Layers), its
// order tree (LayersOrder), one group (NamedLayer) and one membership dictionary (Layer). Every
// wrapper holds its engine object counted and is anchored on the engine document, so that a
// wrapper made before the document replaced its content raises ErrorInvalidUse instead of
// reaching the dictionaries that went with the old content.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/winrt/wrap/anchor.h"
#include "engine/winrt/wrap/engine_handle.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"
#include "tq/uwp/pdf/i_layer.h"
#include "tq/uwp/pdf/layer.h"
#include "tq/uwp/pdf/layers.h"
#include "tq/uwp/pdf/layers_order.h"
#include "tq/uwp/pdf/named_layer.h"

namespace TQ::PDF {
class CDoc;
class CLayers;
class ILayer;
class INamedLayer;
}  // namespace TQ::PDF

namespace TQ::UWP::PDF {

// The document's layer collection (made on first request by the engine), bound to `doc`.
Platform::CRuntimePtr<Layers> MakeLayers(::TQ::PDF::CDoc* doc);
// A new NamedLayer for a group, a new Layer for a membership dictionary, taking `layer` over;
// null gives null. The wrapper keeps `doc` and goes stale when the document replaces its content.
Platform::CRuntimePtr<ILayer> WrapLayer(ISmartPtr<::TQ::PDF::ILayer> layer, ::TQ::PDF::CDoc* doc);
// The engine layer behind a layer of this library, no reference added; null for null. An object
// that is no layer of this library raises ErrorInvalidParam, one whose document replaced its
// content since ErrorInvalidUse.
::TQ::PDF::ILayer* UnwrapLayer(Platform::IRuntimeObject* layer);
::TQ::PDF::ILayer* UnwrapLayer(ILayer* layer);
// The group behind a NamedLayer; null for null.
::TQ::PDF::INamedLayer* UnwrapNamedLayer(NamedLayer* layer);

namespace Impl {

// What NamedLayer and Layer share: the anchor on the document and the counted engine layer.
class CLayerObject : public IEngineHandle {
 public:
  CLayerObject(ISmartPtr<::TQ::PDF::ILayer> layer, ::TQ::PDF::CDoc* doc);
  ~CLayerObject();
  CLayerObject(const CLayerObject&) = delete;
  CLayerObject& operator=(const CLayerObject&) = delete;

  EngineFamily GetEngineFamily() const noexcept override { return EngineFamily::Layer; }
  void* GetEnginePointer() const noexcept override;
  const void* GetEngineIdentity() const noexcept override;

  const CAnchor& GetAnchor() const { return m_anchor; }
  ::TQ::PDF::ILayer* GetLayer() const noexcept { return m_layer.Get(); }

  bool GetVisible();
  bool GetIsNamed();

 private:
  // First, so that the layer goes before its document.
  CAnchor m_anchor;
  ISmartPtr<::TQ::PDF::ILayer> m_layer;
};

class CNamedLayer final : public CLayerObject {
 public:
  using CLayerObject::CLayerObject;

  void SetVisible(bool visible);
  bool GetLocked();
  void PutLocked(bool value);
  Platform::HString GetName();
  // Null stores an empty text.
  void PutName(const Platform::HString& value);
  // "View" when the group has none.
  Platform::HString GetIntent();
  // Null removes the entry.
  void PutIntent(const Platform::HString& value);
  bool GetViewState();
  void PutViewState(bool value);

 private:
  ::TQ::PDF::INamedLayer* Group() const;
};

class CLayer final : public CLayerObject {
 public:
  using CLayerObject::CLayerObject;
};

// What the collection and its order share: the anchor and the counted engine collection.
class CLayersPart {
 public:
  explicit CLayersPart(::TQ::PDF::CDoc* doc);
  ~CLayersPart();
  CLayersPart(const CLayersPart&) = delete;
  CLayersPart& operator=(const CLayersPart&) = delete;

  const CAnchor& GetAnchor() const { return m_anchor; }

 protected:
  ::TQ::PDF::CDoc* Doc() const { return m_doc; }
  ::TQ::PDF::CLayers* Collection() const { return m_layers.Get(); }
  Platform::CRuntimePtr<NamedLayer> Wrap(::TQ::PDF::INamedLayer* adopted) const;

 private:
  CAnchor m_anchor;
  ::TQ::PDF::CDoc* m_doc;
  ISmartPtr<::TQ::PDF::CLayers> m_layers;
};

class CLayers final : public CLayersPart {
 public:
  using CLayersPart::CLayersPart;

  int32_t GetCount();
  Platform::CRuntimePtr<LayersOrder> GetOrder();
  // -1 raises ErrorInvalidParam, another index outside the list ErrorOutOfRange; null without
  // "OCGs".
  Platform::CRuntimePtr<NamedLayer> GetLayer(int32_t index);
  int32_t IndexOf(const Platform::HString& name);
  Platform::CRuntimePtr<NamedLayer> AddLayer(const Platform::HString& name);
  void RemoveAt(int32_t index);
  // Two nulls are the same; a foreign object raises ErrorInvalidParam.
  static bool IsSameLayer(ILayer* a, ILayer* b);
};

class CLayersOrder final : public CLayersPart {
 public:
  using CLayersPart::CLayersPart;

  Platform::CRuntimePtr<NamedLayer> GetNext(NamedLayer* after, NamedLayer* parent);
  Platform::CRuntimePtr<NamedLayer> FindChild(const Platform::HString& name, NamedLayer* parent);
  void Move(NamedLayer* layer, NamedLayer* before, NamedLayer* parent);
  void Remove(NamedLayer* layer, Platform::IRuntimeObject* unused);
  void Clear(bool keep);
  bool GetHasOrder();
};

// Objects over a layer of a new document of their own, for the boundary sweep.
Platform::CRuntimePtr<Layers> SampleLayers();
Platform::CRuntimePtr<LayersOrder> SampleLayersOrder();
Platform::CRuntimePtr<NamedLayer> SampleNamedLayer();
Platform::CRuntimePtr<Layer> SampleLayer();

}  // namespace Impl
}  // namespace TQ::UWP::PDF
