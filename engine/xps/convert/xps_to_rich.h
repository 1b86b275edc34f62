#pragma once
// Fixed-page markup, or the Visual of a VisualBrush, imported into an editable rich content:
// canvases become groups, paths vector objects, Glyphs text objects, clips clip paths and
// brushes rich-content brushes. Visual brushes become pattern brushes over forms whose content
// the same importer fills.

#include <cstdint>
#include <vector>

#include "engine/content/model/rich_content_provider.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/xps/content_walker.h"

namespace TQ {
namespace Content {
class IBrush;
class IPath;
class IPen;
class IRichCollectionEx;
class IRichContentEx;
class IRichObject;
}  // namespace Content
namespace XML {
class Node;
}
namespace XPS {

class CPackage;

// The visual brushes whose Visual is being imported right now, shared by an import and every
// import it starts for a brush: a brush that reaches itself again is skipped, and nesting stops
// at the content nesting limit.
class CVisualsInUse final : public CRefCounter<IRefObject> {
 public:
  // False (nothing recorded, one log line) when the brush is in use or the nesting is too deep.
  bool Enter(const XML::Node* brush);
  void Leave(const XML::Node* brush);
  uint32_t GetDepth() const { return static_cast<uint32_t>(m_brushes.size()); }
  // The providers of forms made under this import keep their package alive unless the content
  // lives inside the package itself (a page's own content), where that would keep both forever.
  bool HoldsPackage() const { return m_holdsPackage; }
  void SetHoldsPackage(bool hold) { m_holdsPackage = hold; }

 private:
  ~CVisualsInUse() override = default;
  std::vector<const XML::Node*> m_brushes;
  bool m_holdsPackage = true;
};

// One open canvas of an import.
struct CRCImportState {
  Content::IPath* clip = nullptr;
  Content::IRichObject* mask = nullptr;
  // Receives the canvas's children; made with the canvas's group on the first object.
  Content::IRichCollectionEx* collection = nullptr;
  Content::IRichObject* group = nullptr;
  // The current matrix when the canvas was entered.
  tq_matrix canvasMatrix;
};

class CXPStoRC final : public CContentWalker {
 public:
  // `partName` is the page part that relative references are taken from.
  CXPStoRC(XML::Node* root, CPackage* package, AString partName);

  // The element (a FixedPage, or any Canvas, Path or Glyphs of a Visual) into the target's root
  // collection.
  void Import(Content::IRichContentEx* target);
  // Nested imports share the visual brushes in use and the resources in scope of their brush.
  void SetVisualsInUse(CVisualsInUse* inUse);
  void SetScope(const ResourceScope& scope) { GetScope() = scope; }

  void OnTransformChanged(const tq_matrix* transform) override;
  bool WalkChildren(XML::Node* element) override;
  bool OnGlyphs(XML::Node* element) override;
  bool OnPath(XML::Node* element) override;

 private:
  Content::IRichObject* AddObject(int32_t kind);
  Content::IRichCollectionEx* EnsureCollection(size_t level);
  void FinishState(double opacity);
  // The geometry property as a path in the element's space, or null when absent.
  Content::IPath* ReadPath(XML::Node* element, const char16_t* property, tq_rect* bounds, bool* rectangle,
                           tq_matrix* geometryTransform);
  Content::IBrush* GetBrush(XML::Node* element, const char16_t* property);
  Content::IBrush* CreateBrush(XML::Node* node, double opacity);
  Content::IBrush* CreateGradient(XML::Node* node, bool radial);
  // The pattern brush of a VisualBrush, left for CreateBrush; false when the brush is skipped.
  bool CreateVisualBrush(XML::Node* node, const WString& key);
  Content::IBrush* CreateImageBrush(XML::Node* node);
  Content::IPen* CreatePen(XML::Node* element);
  void ImportPath(XML::Node* element);
  Content::IRichObject* ImportOpacityMask(XML::Node* element);

  AString m_partName;
  Content::IRichContentEx* m_target = nullptr;
  Content::IBrush* m_pendingVisual = nullptr;
  // Where the last untiled image or visual fill shows, in the element's space.
  Content::IPath* m_imageClip = nullptr;
  std::vector<CRCImportState> m_states;
  ISmartPtr<CVisualsInUse> m_inUse;
  ISmartPtr<CPackage> m_package;
};

// The provider of a VisualBrush's form: it knows the brush's Viewbox and the mapping into its
// Viewport and fills the form from the Visual on first access.
class CVisualBrushProvider final : public CRefCounter<Content::IRichContentProvider> {
 public:
  CVisualBrushProvider(CPackage* owner, AString partName, const ResourceScope& scope, CVisualsInUse* inUse);

  // With a brush element: its Visual, Viewbox and Viewport; then a new content over the
  // provider, replacing any it held. Without one: an empty content of the page box.
  void BuildContent(XML::Node* brush, uint32_t formatFlags);
  Content::IRichContentEx* GetContent() const { return m_content.Get(); }
  void SetPageBox(const tq_rect& box) { m_box = box; }
  // The element the content is imported from: a Visual, or a whole FixedPage.
  void SetVisual(XML::Node* visual);

  int32_t GetType() const override { return Content::ProviderXPS; }
  bool GetPageBox(tq_rect& box) override;
  void GetMatrix(tq_matrix& matrix) override { matrix = m_matrix; }
  void GetPlacementMatrix(tq_matrix& matrix) override { matrix = m_matrix; }
  int32_t ReleaseNotice() override;
  void Load(Content::IRichContentEx* content) override;
  bool Accepts(Content::IRichContentProvider* other) override;
  ISmartPtr<IRefObject> AddPageFrom(IRefObject* object, uint32_t formatFlags) override;
  // An empty form of the size, registered with this provider's content.
  ISmartPtr<IRefObject> AddPage(double width, double height, uint32_t formatFlags) override;
  Content::CRCHolder* GetHolder() override { return nullptr; }
  IRefObject* GetDocument() override;
  int32_t GetPageIndex() override { return -1; }
  Content::IAutoText* GetAutoTextInfo() override { return nullptr; }
  int32_t ProviderCommand(int32_t) override { return 0; }
  IRefObject* GetBackingObject() override { return GetDocument(); }
  void Commit(uint32_t) override {}
  IRefObject* GetBackingDocument() override { return nullptr; }
  bool SetPageBox(double, double, double, double) override { return false; }
  Content::IRichContentEx* GetClipboard() override { return nullptr; }

 private:
  ~CVisualBrushProvider() override;

  tq_rect m_box;
  tq_matrix m_matrix;
  XML::Node* m_visual = nullptr;
  ISmartPtr<Content::IRichContentEx> m_content;
  CPackage* m_owner;
  // Set unless the visuals in use say that the package is not held.
  ISmartPtr<CPackage> m_ownerHold;
  AString m_partName;
  ResourceScope m_scope;
  ISmartPtr<CVisualsInUse> m_inUse;
};

// An empty form of the size whose provider the content keeps, registered with the content under
// a fresh name; null for a size that is not positive, ErrorInvalidUse without a content.
ISmartPtr<IRefObject> AddForm(Content::IRichContentEx* content, CPackage* package, const AString& partName,
                              const ResourceScope& scope, CVisualsInUse* inUse, double width, double height,
                              uint32_t formatFlags);

// The provider of a page's markup as a rich content of the page's size: its content fills on
// first access; the provider owns the content and makes its forms.
ISmartPtr<CVisualBrushProvider> CreatePageRichContent(CPackage* package, XML::Node* fixedPage,
                                                      const char* partName, double width, double height,
                                                      uint32_t formatFlags);

}  // namespace XPS
}  // namespace TQ
