#pragma once
// The public 3D classes: the 3D annotation, its activation options, its scene or shared scene,
// the views of a scene and the parts of a view (background, rendering, lighting, measurements,
// cross sections, nodes).
//
// Every object holds its document through an anchor and, when it was reached from an
// annotation, that annotation through a second one: removing the annotation's page or
// replacing the document's content makes the object stale (ErrorInvalidUse).

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/winrt/pdf/annotations_impl.h"
#include "engine/winrt/wrap/anchor.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_array.h"
#include "platform/rt/rt_object.h"
#include "platform/rt/values.h"
#include "tq/uwp/graphics/values.h"

namespace TQ::PDF {
class CDoc;
class I3DActOptions;
class I3DScene;
class I3DSharedScene;
class I3DView;
class I3DMeasure;
class I3DCrossSection;
class I3DNode;
}  // namespace TQ::PDF

namespace TQ::UWP {
class SequentialStream;
class tq_color;
}  // namespace TQ::UWP

namespace TQ::UWP::PDF {

class C3DActOptions;
class C3DBackground;
class C3DCrossSection;
class C3DLightingScheme;
class C3DMeasure;
class C3DNode;
class C3DRendering;
class C3DScene;
class C3DSharedScene;
class C3DView;
class CompositeImage;
class RawProps;

namespace Impl {

// Where a media object came from: its document and, when reached from an annotation, that
// annotation (null otherwise).
struct MediaOwner {
  ::TQ::PDF::CDoc* doc = nullptr;
  IRefObject* holder = nullptr;
};

// The anchors every media object keeps; GetAnchor checks the holder's before handing out the
// document's.
class CMediaPart {
 public:
  explicit CMediaPart(const MediaOwner& owner);

  const CAnchor& GetAnchor() const;
  MediaOwner GetOwner() const { return {m_doc, m_holder.GetOwner()}; }
  ::TQ::PDF::CDoc* GetDoc() const noexcept { return m_doc; }

 private:
  CAnchor m_anchor;
  CAnchor m_holder;
  ::TQ::PDF::CDoc* m_doc;
};

}  // namespace Impl

// New public objects over engine 3D objects; null gives null.
Platform::CRuntimePtr<C3DView> Make3DView(ISmartPtr<::TQ::PDF::I3DView> view, const Impl::MediaOwner& owner);
Platform::CRuntimePtr<C3DView> Make3DView(ISmartPtr<IRefObject> view, const Impl::MediaOwner& owner);
Platform::CRuntimePtr<C3DScene> Make3DScene(ISmartPtr<IRefObject> scene, const Impl::MediaOwner& owner);
// The engine view behind a public view; null for null. A stale view raises ErrorInvalidUse.
::TQ::PDF::I3DView* Engine3DViewOf(C3DView* view);

namespace Impl {

class C3DArtworkObject : public CAnnotObject {
 public:
  using CAnnotObject::CAnnotObject;

  Platform::CRuntimePtr<C3DView> GetDefaultView();
  // Null raises ErrorInvalidParam.
  void PutDefaultView(C3DView* value);
  bool GetIsInteractive();
  void PutIsInteractive(bool value);
  // A "3DD" of the other kind with `create` raises ErrorInvalidParam.
  Platform::CRuntimePtr<C3DScene> GetScene(bool create);
  Platform::CRuntimePtr<C3DSharedScene> GetSharedScene(bool create);
  Platform::CRuntimePtr<C3DActOptions> GetActivationOptions(bool create);
  ::TQ::UWP::Graphics::tq_rect GetViewBox();
  void PutViewBox(const ::TQ::UWP::Graphics::tq_rect& value);

 private:
  MediaOwner Owner() const;
};

class C3DActOptionsObject : public CMediaPart {
 public:
  C3DActOptionsObject(ISmartPtr<::TQ::PDF::I3DActOptions> options, const MediaOwner& owner);
  ~C3DActOptionsObject();

  int32_t GetActivation();
  void PutActivation(int32_t value);
  int32_t GetDeactivation();
  void PutDeactivation(int32_t value);
  int32_t GetActivationState();
  void PutActivationState(int32_t value);
  int32_t GetDeactivationState();
  void PutDeactivationState(int32_t value);
  bool GetShowToolbar();
  void PutShowToolbar(bool value);
  bool GetShowNavigationPane();
  void PutShowNavigationPane(bool value);
  bool GetIsEmbedded();
  void PutIsEmbedded(bool value);
  bool GetIsTransparent();
  void PutIsTransparent(bool value);
  Platform::CRuntimePtr<RawProps> GetWindow();

 private:
  ISmartPtr<::TQ::PDF::I3DActOptions> m_options;
};

class C3DSceneObject : public CMediaPart {
 public:
  C3DSceneObject(ISmartPtr<::TQ::PDF::I3DScene> scene, const MediaOwner& owner);
  ~C3DSceneObject();

  ::TQ::PDF::I3DScene* GetEngineScene() const noexcept { return m_scene.Get(); }

  Platform::CRuntimePtr<C3DView> GetDefaultView();
  // A view not in "VA" (null among them) raises ErrorInvalidParam.
  void PutDefaultView(C3DView* value);
  Platform::HString GetOnInstantiate();
  void PutOnInstantiate(const Platform::HString& value);
  int32_t GetFormat();
  // 0 raises ErrorInvalidParam.
  void PutFormat(int32_t value);
  // A new memory stream holding the decoded data.
  Platform::CRuntimePtr<SequentialStream> GetData();
  // A null or unusable stream raises ErrorInvalidParam.
  void SetData(SequentialStream* stream);
  // An `after` outside "VA" raises ErrorInvalidParam.
  Platform::CRuntimePtr<C3DView> GetNextView(C3DView* after);
  Platform::CRuntimePtr<C3DView> AddView();
  // Null raises ErrorInvalidParam.
  void RemoveView(C3DView* view);

 private:
  ISmartPtr<::TQ::PDF::I3DScene> m_scene;
};

class C3DSharedSceneObject : public CMediaPart {
 public:
  C3DSharedSceneObject(ISmartPtr<::TQ::PDF::I3DSharedScene> shared, const MediaOwner& owner);
  ~C3DSharedSceneObject();

  // A "3DD" that is no stream raises ErrorInvalidParam.
  Platform::CRuntimePtr<C3DScene> GetScene(bool create);
  // Null raises ErrorInvalidParam.
  void SetScene(C3DScene* scene);

 private:
  ISmartPtr<::TQ::PDF::I3DSharedScene> m_shared;
};

class C3DViewObject : public CMediaPart {
 public:
  C3DViewObject(ISmartPtr<::TQ::PDF::I3DView> view, const MediaOwner& owner);
  ~C3DViewObject();

  ::TQ::PDF::I3DView* GetEngineView() const noexcept { return m_view.Get(); }

  Platform::HString GetExternalName();
  // Null raises ErrorInvalidParam, as for the internal name.
  void PutExternalName(const Platform::HString& value);
  Platform::HString GetInternalName();
  void PutInternalName(const Platform::HString& value);
  // The twelve numbers of "C2W", or none when the view gives no matrix.
  Platform::ReceiveArray<double> GetCameraMatrix();
  // Anything but twelve finite numbers raises ErrorInvalidParam.
  void SetCameraMatrix(Platform::PassArray<double> matrix);
  bool GetCenterOfOrbit(double& distance);
  void SetCenterOfOrbit(double distance);
  Platform::CRuntimePtr<CompositeImage> GetOverlay();
  // Null raises ErrorInvalidParam.
  void PutOverlay(CompositeImage* value);
  Platform::CRuntimePtr<C3DBackground> GetBackground();
  Platform::CRuntimePtr<C3DRendering> GetRenderMode();
  Platform::CRuntimePtr<C3DLightingScheme> GetLightingScheme();
  Platform::CRuntimePtr<C3DMeasure> GetNextMeasure(C3DMeasure* after);
  Platform::CRuntimePtr<C3DMeasure> AddMeasure();
  void RemoveMeasure(C3DMeasure* measure);
  Platform::CRuntimePtr<C3DCrossSection> GetNextCrossSection(C3DCrossSection* after);
  Platform::CRuntimePtr<C3DCrossSection> AddCrossSection();
  void RemoveCrossSection(C3DCrossSection* section);
  Platform::CRuntimePtr<C3DNode> GetNextNode(C3DNode* after);
  Platform::CRuntimePtr<C3DNode> AddNode();
  void RemoveNode(C3DNode* node);
  bool GetRestoreNodes();
  void PutRestoreNodes(bool value);

 private:
  ISmartPtr<::TQ::PDF::I3DView> m_view;
};

// The background, rendering and lighting settings belong to their engine view, which makes
// them once and keeps them as long as it lives: each wrapper holds the view.
class C3DViewSetting : public CMediaPart {
 public:
  C3DViewSetting(ISmartPtr<::TQ::PDF::I3DView> view, const MediaOwner& owner);
  ~C3DViewSetting();

 protected:
  ::TQ::PDF::I3DView* View() const noexcept { return m_view.Get(); }

 private:
  ISmartPtr<::TQ::PDF::I3DView> m_view;
};

class C3DBackgroundObject : public C3DViewSetting {
 public:
  using C3DViewSetting::C3DViewSetting;

  // White when the view has no background.
  Platform::CRuntimePtr<tq_color> GetColor();
  // Null raises ErrorInvalidParam.
  void PutColor(tq_color* value);
  bool GetEntireAnnotation();
  void PutEntireAnnotation(bool value);
};

class C3DRenderingObject : public C3DViewSetting {
 public:
  using C3DViewSetting::C3DViewSetting;

  int32_t GetMode();
  // 15 (none) raises ErrorInvalidParam; a value above it writes an empty name.
  void PutMode(int32_t value);
  double GetOpacity();
  void PutOpacity(double value);
  double GetCreaseValue();
  void PutCreaseValue(double value);
  // A tq_color_n in the modes that use no such colour.
  Platform::CRuntimePtr<tq_color> GetAuxiliaryColor();
  // In a mode that uses no such colour: ErrorInvalidUse.
  void PutAuxiliaryColor(tq_color* value);
  Platform::CRuntimePtr<tq_color> GetFaceColor();
  void PutFaceColor(tq_color* value);
};

class C3DLightingObject : public C3DViewSetting {
 public:
  using C3DViewSetting::C3DViewSetting;

  int32_t GetScheme();
  // 12 (none) raises ErrorInvalidParam; a value above it writes an empty name.
  void PutScheme(int32_t value);
};

class C3DMeasureObject : public CMediaPart {
 public:
  C3DMeasureObject(ISmartPtr<::TQ::PDF::I3DMeasure> measure, const MediaOwner& owner);
  ~C3DMeasureObject();

  ::TQ::PDF::I3DMeasure* GetEngineMeasure() const noexcept { return m_measure.Get(); }

  int32_t GetMeasureType();
  // Values outside 0 ... 4 raise ErrorInvalidParam.
  void PutMeasureType(int32_t value);
  Platform::HString GetTextLabel();
  void PutTextLabel(const Platform::HString& value);

 private:
  ISmartPtr<::TQ::PDF::I3DMeasure> m_measure;
};

// Cross sections and nodes are handles for their view's list operations.
template <class E>
class C3DHandleObject : public CMediaPart {
 public:
  C3DHandleObject(ISmartPtr<E> object, const MediaOwner& owner);
  ~C3DHandleObject();

  E* GetEngineObject() const noexcept { return m_object.Get(); }

 private:
  ISmartPtr<E> m_object;
};

class C3DCrossSectionObject final : public C3DHandleObject<::TQ::PDF::I3DCrossSection> {
 public:
  using C3DHandleObject::C3DHandleObject;
};

class C3DNodeObject final : public C3DHandleObject<::TQ::PDF::I3DNode> {
 public:
  using C3DHandleObject::C3DHandleObject;
};

// Objects over the parts of a 3D annotation of a new document of their own, for the boundary
// sweep.
Platform::CRuntimePtr<C3DActOptions> SampleC3DActOptions();
Platform::CRuntimePtr<C3DScene> SampleC3DScene();
Platform::CRuntimePtr<C3DSharedScene> SampleC3DSharedScene();
Platform::CRuntimePtr<C3DView> SampleC3DView();
Platform::CRuntimePtr<C3DBackground> SampleC3DBackground();
Platform::CRuntimePtr<C3DRendering> SampleC3DRendering();
Platform::CRuntimePtr<C3DLightingScheme> SampleC3DLightingScheme();
Platform::CRuntimePtr<C3DMeasure> SampleC3DMeasure();
Platform::CRuntimePtr<C3DCrossSection> SampleC3DCrossSection();
Platform::CRuntimePtr<C3DNode> SampleC3DNode();

}  // namespace Impl
}  // namespace TQ::UWP::PDF
