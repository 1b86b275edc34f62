#pragma once
// The XPS renderer: draws the markup of one fixed page onto a device context, a bounded number of
// markup nodes per drawing step. Canvas elements are walked here with their transforms, opacity,
// clips, opacity masks and resource dictionaries; Path and Glyphs elements and every brush are
// drawn by the element drawers (xps_elements.h). A visual brush runs a nested renderer of this
// kind into an offscreen bitmap, and a renderer can be made for one element only.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/graphics/drawing_context.h"
#include "engine/graphics/renderers/d2d_blocks.h"
#include "engine/xps/resource_scope.h"
#include "platform/d2d/d2d1.h"

namespace TQ {
namespace XML {
class Node;
}
namespace XPS {
class CPackage;
class CResources;
}  // namespace XPS

namespace Graphics {

class CContentInUse;
class IRegion;
class XPSElementDrawer;
class XPSGlyphs;

// Render flags this renderer reads.
enum XPSRenderFlags : uint32_t {
  XPSRenderFlagTextColor = 0x1000,
  // Fills under text are left out (image fills excepted), or outlined.
  XPSRenderFlagHideTextBackground = 0x2000,
  XPSRenderFlagOutlineTextBackground = 0x4000,
  XPSRenderFlagPrint = 0x4000000,
};

// What is in force for the elements of one Canvas level: the transform, the product of the
// enclosing opacities, the antialias mode and the clips and opacity masks pushed for the level.
class XPSRenderState final : public CRefCounter<IRefObject> {
 public:
  // Reads the transform and antialias mode of the device.
  explicit XPSRenderState(ID2D1RenderTarget* deviceContext);
  // The same transform, opacity and antialias mode, no clips.
  ISmartPtr<XPSRenderState> Clone() const;

  // transform := matrix × transform (matrix first), set on the device.
  void Concat(ID2D1RenderTarget* deviceContext, const D2D1_MATRIX_3X2_F& matrix);
  void SetAliased(ID2D1RenderTarget* deviceContext, bool aliased);
  // The transform and antialias mode set on the device.
  void Apply(ID2D1RenderTarget* deviceContext) const;
  void PushClips(ID2D1RenderTarget* deviceContext);
  void PopClips(ID2D1RenderTarget* deviceContext);

  D2D1_MATRIX_3X2_F transform = D2D1::IdentityMatrix();
  float opacity = 1;
  D2D1_ANTIALIAS_MODE antialias = D2D1_ANTIALIAS_MODE_PER_PRIMITIVE;
  std::vector<ClipEntry> clips;

 private:
  XPSRenderState() = default;
  ~XPSRenderState() override = default;
};

class CD2DRendererXPS : public IRenderer {
 public:
  // Visual brushes nested deeper than this draw nothing.
  static constexpr uint32_t kMaxVisualNesting = 64;

  // `deviceContext` is required (E_POINTER). Without `root` nothing is drawn; with
  // `singleElement` only `root` itself is drawn, else its children. `partName` is the page part
  // that relative URIs resolve against; `owner` is kept alive for the renderer's life (when it is
  // the package, resource dictionaries with Source are read from it).
  CD2DRendererXPS(ID2D1DeviceContext* deviceContext, XML::Node* root, XPS::CResources* partSource,
                  const RenderSettings& settings, const char* partName, IRefObject* owner,
                  bool singleElement);
  ~CD2DRendererXPS() override;
  CD2DRendererXPS(const CD2DRendererXPS&) = delete;
  CD2DRendererXPS& operator=(const CD2DRendererXPS&) = delete;

  void Begin(int32_t qualityLevel, const tq_matrix* matrix, const tq_rect* clip, uint32_t flags) override;
  bool Next() override;
  void SetActive(bool active) override;
  uint32_t GetStatus() override { return 0; }

  // The resource dictionaries in force, replaced for a nested renderer by its parent's (none of
  // them is closed by the nested walk).
  XPS::ResourceScope& GetScope() { return m_scope; }
  void ReplaceScopes(const XPS::ResourceScope& scope);
  // Nested renderers share the set of visuals being drawn, so that a visual that reaches itself
  // draws nothing; set before Begin.
  void SetVisualsInUse(CContentInUse* inUse);
  CContentInUse* GetVisualsInUse() const { return m_inUse.Get(); }

  // The part name of a URI relative to the page; false when it names no part.
  bool ResolvePartUri(AString& partName, const char16_t* uri);
  ID2D1Brush* GetTextBrush();
  // The device rectangles of the page's text become those of the region's quadrilaterals (page
  // units) under the Begin matrix, neighbours merged; none without a region.
  void SetTextRegions(IRegion* region);
  // Whether the rectangle (user space of the current device transform) meets the page's text.
  bool MeetsTextRects(const D2D1_RECT_F& rect);

  ID2D1DeviceContext* GetDeviceContext() const { return m_deviceContext.Get(); }
  ID2D1Factory* GetD2DFactory() const { return m_factory.Get(); }
  XPS::CResources* GetPartSource() const { return m_partSource.Get(); }
  XPS::CPackage* GetPackage() const { return m_package; }
  const RenderSettings& GetSettings() const { return m_settings; }
  uint32_t GetFlags() const { return m_flags; }
  const AString& GetPartName() const { return m_partName; }
  // The page clip mapped to device pixels, when one was given; paths wholly outside it are not
  // drawn.
  bool GetDeviceClip(D2D1_RECT_F& rect) const;
  const D2D1_MATRIX_3X2_F& GetBaseTransform() const { return m_baseTransform; }

  // Annotations over the page, in page units under the current device transform: the
  // quadrilaterals filled in the colour's red, green and blue at 30 %, and the note icon of the
  // resource package placed at the top right of the last quadrilateral.
  void DrawHighlightQuads(IRegion* quads, const ColorRecord& color);
  void DrawNoteIcon(IRegion* quads);
  // One annotation (XPS::IAnnot; other objects and kinds draw nothing) over the page, under the
  // page's base transform.
  void DrawAnnotation(IRefObject* annotation);
  // The annotations (XPS::CAnnotsList) drawn, in order, after the page's content; set before Begin.
  void SetAnnotations(IRefObject* annotations) { m_annotations = ISmartPtr<IRefObject>(annotations); }

 private:
  struct WalkEntry {
    XML::Node* node;
    size_t stateDepth;
  };

  XML::Node* WalkElements(XML::Node* node, uint32_t& counter);
  XML::Node* EnterCanvas(XML::Node* canvas);
  // Ends the Canvas levels above `depth`: their clips popped, their scopes closed.
  void PopStates(size_t depth);
  void OpenScope(XML::Node* holder);
  void ApplyPageClip();
  // One drawn element; a fault costs that element only.
  void DrawElement(XML::Node* element, char16_t kind);
  void PrepareTextBackground();

  std::vector<WalkEntry> m_walk;
  std::vector<ISmartPtr<XPSRenderState>> m_states;
  TComPtr<ID2D1DeviceContext> m_deviceContext;
  TComPtr<ID2D1DrawingStateBlock> m_savedState;
  TComPtr<ID2D1Factory> m_factory;
  bool m_firstBlock = true;
  uint32_t m_flags = 0;
  bool m_singleElement;
  ISmartPtr<IRefObject> m_owner;
  XPS::CPackage* m_package = nullptr;
  XPS::ResourceScope m_scope;
  // The state depth at which each dictionary of the scope was opened.
  std::vector<size_t> m_scopeDepths;
  ISmartPtr<XPSGlyphs> m_glyphs;
  std::unique_ptr<XPSElementDrawer> m_pathDrawer;
  D2D1_MATRIX_3X2_F m_baseTransform = D2D1::IdentityMatrix();
  bool m_hasPageClip = false;
  bool m_pageClipApplied = false;
  tq_rect m_pageClip{};
  bool m_hasDeviceClip = false;
  D2D1_RECT_F m_deviceClip = {0, 0, 0, 0};
  RenderSettings m_settings;
  ISmartPtr<XPS::CResources> m_partSource;
  AString m_partName;
  uint32_t m_blockLimit = 0;
  TComPtr<ID2D1Brush> m_textBrush;
  XML::Node* m_root;
  std::vector<tq_rect> m_textRects;
  ISmartPtr<CContentInUse> m_inUse;
  ISmartPtr<IRefObject> m_annotations;
};

}  // namespace Graphics
}  // namespace TQ
