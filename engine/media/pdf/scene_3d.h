#pragma once
// The 3D objects of a PDF document: the 3D stream (scene) with its model data and views, a
// holder that refers to a shared 3D stream, and the 3D view with its camera, background,
// rendering mode, lighting scheme, measurements, cross sections and nodes. Each wrapper works on
// its dictionary directly and is attached to it, so that one dictionary has one wrapper.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/color_record.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/document/doc_object_t.h"

namespace TQ {
class ISequentialStream;
namespace PDF {

class IArray;
class IStreamObject;

// Kinds the 3D and rich-media wrappers are found again by on their dictionaries.
enum Media3DObjectKind : int32_t {
  Media3DObjectScene = 0x1150,
  Media3DObjectSharedScene = 0x1151,
  Media3DObjectView = 0x1152,
  Media3DObjectMeasure = 0x1153,
  Media3DObjectCrossSection = 0x1154,
  Media3DObjectNode = 0x1155,
  RichMediaObjectContent = 0x1156,
  RichMediaObjectScene = 0x1157,
  RichMediaObjectFile = 0x1158,
};

// Rendering modes ("RM" Subtype); 15 is none.
enum Render3DMode : int32_t {
  Render3DSolid = 0,
  Render3DSolidWireframe = 1,
  Render3DTransparent = 2,
  Render3DTransparentWireframe = 3,
  Render3DBoundingBox = 4,
  Render3DTransparentBoundingBox = 5,
  Render3DTransparentBoundingBoxOutline = 6,
  Render3DWireframe = 7,
  Render3DShadedWireframe = 8,
  Render3DHiddenWireframe = 9,
  Render3DVertices = 10,
  Render3DShadedVertices = 11,
  Render3DIllustration = 12,
  Render3DSolidOutline = 13,
  Render3DShadedIllustration = 14,
  Render3DNone = 15,
};

// Lighting schemes ("LS" Subtype); 12 is none.
enum Lighting3DScheme : int32_t { Lighting3DArtwork = 0, Lighting3DCad = 10, Lighting3DNone = 12 };

// Scene kinds ("Subtype" of the 3D stream).
enum Scene3DKind : int32_t { Scene3DNone = 0, Scene3DU3D = 1, Scene3DPRC = 2 };

// Measurement kinds ("Subtype" of a measurement); 5 is none.
enum Measure3DKind : int32_t {
  Measure3DLinear = 0,
  Measure3DPerpendicular = 1,
  Measure3DAngular = 2,
  Measure3DRadial = 3,
  Measure3DComment = 4,
  Measure3DNone = 5,
};

class I3DView;

class I3DScene : public IRefObject {
 public:
  // "DV" resolved against "VA", with a reference; null without DV.
  virtual ISmartPtr<I3DView> GetDefaultView() = 0;
  // DV becomes the view's index in VA; a view not in VA raises ErrorInvalidParam.
  virtual void SetDefaultView(I3DView* view) = 0;
  // The script of "OnInstantiate" in the system's narrow code page; null without it.
  virtual ISmartPtr<IStr> GetOnInstantiate() = 0;
  // Null removes the script.
  virtual void SetOnInstantiate(const char16_t* script) = 0;
  virtual int32_t GetSceneType() = 0;
  // 1 U3D, any other non-zero kind PRC; 0 raises ErrorInvalidParam.
  virtual void SetSceneType(int32_t kind) = 0;
  // The decoded model data into `target`, a full IStream (else ErrorInvalidParam).
  virtual void ReadData(ISequentialStream* target) = 0;
  // The bytes of `source` (a full IStream, else ErrorInvalidParam) become the compressed data.
  virtual void WriteData(ISequentialStream* source) = 0;
  virtual ISmartPtr<I3DView> GetNextView(I3DView* view) = 0;
  virtual ISmartPtr<I3DView> AddView() = 0;
  // Null removes every view.
  virtual void RemoveView(I3DView* view) = 0;

 protected:
  ~I3DScene() = default;
};

class I3DSharedScene : public IRefObject {
 public:
  // The scene of "3DD"; with `create` a new 3D stream when there is none.
  virtual ISmartPtr<I3DScene> GetScene(bool create) = 0;
  // Null removes 3DD.
  virtual void SetScene(IRefObject* scene) = 0;

 protected:
  ~I3DSharedScene() = default;
};

class I3DBackground {
 public:
  // Float RGB; white when the view has no background colour.
  virtual const ColorRecord* GetBackgroundColor() = 0;
  virtual void SetBackgroundColor(const ColorRecord& color) = 0;
  virtual bool GetEntireAnnotation() = 0;
  virtual void SetEntireAnnotation(bool on) = 0;

 protected:
  ~I3DBackground() = default;
};

class I3DRendering {
 public:
  virtual int32_t GetRenderMode() = 0;
  // Modes outside 0 ... 14 raise ErrorInvalidParam; colours the mode does not use go.
  virtual void SetRenderMode(int32_t mode) = 0;
  virtual double GetRenderOpacity() = 0;
  // Clamped to 0 ... 1.
  virtual void SetRenderOpacity(double opacity) = 0;
  virtual double GetCreaseValue() = 0;
  virtual void SetCreaseValue(double value) = 0;
  // Null in TransparentBoundingBox mode, black when not set.
  virtual const ColorRecord* GetAuxiliaryColor() = 0;
  // ErrorInvalidUse in TransparentBoundingBox mode.
  virtual void SetAuxiliaryColor(const ColorRecord& color) = 0;
  // Only in the TransparentBoundingBox, TransparentBoundingBoxOutline and Illustration modes
  // (null otherwise); the background colour when not set.
  virtual const ColorRecord* GetFaceColor() = 0;
  // ErrorInvalidUse outside those modes.
  virtual void SetFaceColor(const ColorRecord& color) = 0;

 protected:
  ~I3DRendering() = default;
};

class I3DLightingScheme {
 public:
  virtual int32_t GetScheme() = 0;
  // Values outside 0 ... 11 raise ErrorInvalidParam.
  virtual void SetScheme(int32_t scheme) = 0;

 protected:
  ~I3DLightingScheme() = default;
};

class I3DMeasure : public IRefObject {
 public:
  virtual int32_t GetMeasureType() = 0;
  // Values outside 0 ... 4 raise ErrorInvalidParam.
  virtual void SetMeasureType(int32_t kind) = 0;
  virtual ISmartPtr<IStr> GetMeasureText() = 0;
  virtual void SetMeasureText(const char16_t* text) = 0;

 protected:
  ~I3DMeasure() = default;
};

class I3DCrossSection : public IRefObject {
 protected:
  ~I3DCrossSection() = default;
};

class I3DNode : public IRefObject {
 protected:
  ~I3DNode() = default;
};

class I3DView : public IRefObject {
 public:
  virtual ISmartPtr<IStr> GetExternalName() = 0;
  // Null raises ErrorInvalidParam, as for the internal name.
  virtual void SetExternalName(const char16_t* name) = 0;
  virtual ISmartPtr<IStr> GetInternalName() = 0;
  virtual void SetInternalName(const char16_t* name) = 0;
  // The camera-to-world matrix (C2W) when MS is M; elements the file lacks are left as given.
  virtual bool GetCameraMatrix(double matrix[12]) = 0;
  virtual void SetCameraMatrix(const double matrix[12]) = 0;
  virtual bool GetCenterOfOrbit(double& distance) = 0;
  // A negative distance raises ErrorInvalidParam unless `remove` is set.
  virtual void SetCenterOfOrbit(double distance, bool remove) = 0;
  // The overlay form XObject ("O"), or null.
  virtual ISmartPtr<IRefObject> GetOverlay() = 0;
  virtual void SetOverlay(IRefObject* overlay) = 0;
  // Owned by the view: valid while the view lives.
  virtual I3DBackground* GetBackground() = 0;
  virtual I3DRendering* GetRendering() = 0;
  virtual I3DLightingScheme* GetLightingScheme() = 0;
  virtual ISmartPtr<I3DMeasure> GetNextMeasure(I3DMeasure* measure) = 0;
  virtual ISmartPtr<I3DMeasure> AddMeasure() = 0;
  virtual void RemoveMeasure(I3DMeasure* measure) = 0;
  virtual ISmartPtr<I3DCrossSection> GetNextCrossSection(I3DCrossSection* section) = 0;
  virtual ISmartPtr<I3DCrossSection> AddCrossSection() = 0;
  virtual void RemoveCrossSection(I3DCrossSection* section) = 0;
  virtual ISmartPtr<I3DNode> GetNextNode(I3DNode* node) = 0;
  virtual ISmartPtr<I3DNode> AddNode() = 0;
  virtual void RemoveNode(I3DNode* node) = 0;
  virtual bool GetNodesRestore() = 0;
  virtual void SetNodesRestore(bool on) = 0;

 protected:
  ~I3DView() = default;
};

class C3DView;

class C3DBackground final : public I3DBackground {
 public:
  explicit C3DBackground(C3DView* view) : m_view(view) {}
  const ColorRecord* GetBackgroundColor() override;
  void SetBackgroundColor(const ColorRecord& color) override;
  bool GetEntireAnnotation() override;
  void SetEntireAnnotation(bool on) override;

 private:
  C3DView* m_view;
  bool m_cached = false;
  ColorRecord m_color{};
};

class C3DRendering final : public I3DRendering {
 public:
  explicit C3DRendering(C3DView* view) : m_view(view) {}
  int32_t GetRenderMode() override;
  void SetRenderMode(int32_t mode) override;
  double GetRenderOpacity() override;
  void SetRenderOpacity(double opacity) override;
  double GetCreaseValue() override;
  void SetCreaseValue(double value) override;
  const ColorRecord* GetAuxiliaryColor() override;
  void SetAuxiliaryColor(const ColorRecord& color) override;
  const ColorRecord* GetFaceColor() override;
  void SetFaceColor(const ColorRecord& color) override;

 private:
  C3DView* m_view;
  bool m_auxiliaryCached = false;
  bool m_faceCached = false;
  ColorRecord m_auxiliary{};
  ColorRecord m_face{};
};

class C3DLightingScheme final : public I3DLightingScheme {
 public:
  explicit C3DLightingScheme(C3DView* view) : m_view(view) {}
  int32_t GetScheme() override;
  void SetScheme(int32_t scheme) override;

 private:
  C3DView* m_view;
};

class C3DView final : public CDocObjectT<I3DView> {
 public:
  static constexpr int32_t kKind = Media3DObjectView;
  explicit C3DView(IDictionary* view);
  ~C3DView() override;
  int32_t GetKindTag() const override { return kKind; }

  ISmartPtr<IStr> GetExternalName() override;
  void SetExternalName(const char16_t* name) override;
  ISmartPtr<IStr> GetInternalName() override;
  void SetInternalName(const char16_t* name) override;
  bool GetCameraMatrix(double matrix[12]) override;
  void SetCameraMatrix(const double matrix[12]) override;
  bool GetCenterOfOrbit(double& distance) override;
  void SetCenterOfOrbit(double distance, bool remove) override;
  ISmartPtr<IRefObject> GetOverlay() override;
  void SetOverlay(IRefObject* overlay) override;
  I3DBackground* GetBackground() override;
  I3DRendering* GetRendering() override;
  I3DLightingScheme* GetLightingScheme() override;
  ISmartPtr<I3DMeasure> GetNextMeasure(I3DMeasure* measure) override;
  ISmartPtr<I3DMeasure> AddMeasure() override;
  void RemoveMeasure(I3DMeasure* measure) override;
  ISmartPtr<I3DCrossSection> GetNextCrossSection(I3DCrossSection* section) override;
  ISmartPtr<I3DCrossSection> AddCrossSection() override;
  void RemoveCrossSection(I3DCrossSection* section) override;
  ISmartPtr<I3DNode> GetNextNode(I3DNode* node) override;
  ISmartPtr<I3DNode> AddNode() override;
  void RemoveNode(I3DNode* node) override;
  bool GetNodesRestore() override;
  void SetNodesRestore(bool on) override;

 private:
  C3DBackground* m_background = nullptr;
  C3DRendering* m_rendering = nullptr;
  C3DLightingScheme* m_lighting = nullptr;
};

class C3DScene final : public CDocObjectT<I3DScene> {
 public:
  static constexpr int32_t kKind = Media3DObjectScene;
  explicit C3DScene(IStreamObject* stream);
  int32_t GetKindTag() const override { return kKind; }

  ISmartPtr<I3DView> GetDefaultView() override;
  void SetDefaultView(I3DView* view) override;
  ISmartPtr<IStr> GetOnInstantiate() override;
  void SetOnInstantiate(const char16_t* script) override;
  int32_t GetSceneType() override;
  void SetSceneType(int32_t kind) override;
  void ReadData(ISequentialStream* target) override;
  void WriteData(ISequentialStream* source) override;
  ISmartPtr<I3DView> GetNextView(I3DView* view) override;
  ISmartPtr<I3DView> AddView() override;
  void RemoveView(I3DView* view) override;

  // The views of VA, without a reference added: the caller adds its own.
  uint32_t Get3DViewCount();
  C3DView* Get3DViewAt(uint32_t index);
  // The last view of VA whose IN is exactly `name`.
  C3DView* Find3DViewByName(const char16_t* name);
};

class C3DSharedScene final : public CDocObjectT<I3DSharedScene> {
 public:
  static constexpr int32_t kKind = Media3DObjectSharedScene;
  explicit C3DSharedScene(IDictionary* holder) : CDocObjectT(holder) {}
  int32_t GetKindTag() const override { return kKind; }

  ISmartPtr<I3DScene> GetScene(bool create) override;
  void SetScene(IRefObject* scene) override;
};

class C3DMeasure final : public CDocObjectT<I3DMeasure> {
 public:
  static constexpr int32_t kKind = Media3DObjectMeasure;
  explicit C3DMeasure(IDictionary* measure) : CDocObjectT(measure) {}
  int32_t GetKindTag() const override { return kKind; }

  int32_t GetMeasureType() override;
  void SetMeasureType(int32_t kind) override;
  ISmartPtr<IStr> GetMeasureText() override;
  void SetMeasureText(const char16_t* text) override;
};

class C3DCrossSection final : public CDocObjectT<I3DCrossSection> {
 public:
  static constexpr int32_t kKind = Media3DObjectCrossSection;
  explicit C3DCrossSection(IDictionary* section) : CDocObjectT(section) {}
  int32_t GetKindTag() const override { return kKind; }
};

class C3DNode final : public CDocObjectT<I3DNode> {
 public:
  static constexpr int32_t kKind = Media3DObjectNode;
  explicit C3DNode(IDictionary* node) : CDocObjectT(node) {}
  int32_t GetKindTag() const override { return kKind; }
};

// The scene attached to a 3D stream, made when needed, with a reference; null for null.
ISmartPtr<C3DScene> Get3DScene(IStreamObject* stream);
// The view attached to a view dictionary, made when needed, with a reference; null for null.
ISmartPtr<C3DView> Get3DView(IDictionary* view);
// The view dictionary of a view object of this document's 3D support, or null.
IDictionary* ViewDictionary(IRefObject* view);

// The scene of a 3D annotation: that of its 3DD stream, else that of the stream its 3DD holder
// refers to; null when there is none.
ISmartPtr<C3DScene> SceneOfArtwork(IDictionary* annotation);
// The view a view entry selects: a dictionary is the view itself, an integer the view of that
// index of the scene's views, a text string the last of them with that internal name; null for
// anything else, and for an index or text without a scene. No reference is added.
C3DView* ViewOfEntry(C3DScene* scene, IObject* entry);

// The view at `index` of an array of view dictionaries, without a reference added; null beyond
// its end or for an element that is no dictionary.
C3DView* ViewOfArray(IArray* views, uint32_t index);

}  // namespace PDF
}  // namespace TQ
