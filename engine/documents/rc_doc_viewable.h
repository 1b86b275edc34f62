#pragma once
// The viewable form of a rich-content page store: every page operation asks the owner for its
// store, so a viewable always shows the pages as they are now. Page units are points.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/document_provider.h"

namespace TQ {
namespace Content {

class CRCDocProvider;
class IRCDocExtension;
class IRichContent;
class IRichContentEx;

class CRCDocViewable final : public Viewer::CBaseDocumentProvider {
 public:
  explicit CRCDocViewable(IRCDocExtension* owner);

  double GetResolution() override { return 72; }
  uint32_t GetPageCount() override;
  // The page box after the content's own matrix.
  void GetPageBox(uint32_t index, double& width, double& height) override;
  bool DrawPageDefault(uint32_t, Graphics::IDrawingContext*, const tq_matrix&, uint32_t) override;
  IBaseDocument* GetDocument() override;
  IBaseDocument* AttachObserver(IRefObject* observer) override;
  // The page's name, or its number from 1.
  void GetPageLabel(WString& label, uint32_t index) override;
  // The page centred, scaled to the device resolution and zoom, turned, with the turned page's
  // top-left corner at the offset.
  void GetPageMatrix(uint32_t index, tq_matrix& matrix, int32_t rotation, double resolution, double zoom,
                     double offsetX, double offsetY) override;
  bool DrawPage(uint32_t index, Graphics::IDrawingContext* context, const tq_matrix& matrix, uint32_t flags,
                uint32_t annotFlags) override;
  void GetPageText(WString& text, uint32_t index, uint32_t flags) override;
  IRefObject* GetTextRegions(uint32_t index, uint32_t flags) override;
  bool ExtractText(uint32_t index, uint32_t first, uint32_t last, WString& output) override;
  // The page's links from the last to the first (below `previous` when it is one of them): the
  // first whose rectangle holds the point, in page units. Null past the last page.
  IRefObject* HitTestLink(double x, double y, uint32_t index, IRefObject* previous) override;
  PDF::ICombiner* CreatePDFCombiner(PDF::IDocumentEx* target, uint32_t flags) override;
  IRefObject* CreateXpsConverter(IRefObject*, uint32_t) override { return nullptr; }
  void SetRememberedPage(int32_t) override {}
  bool IsRememberedPage(int32_t) override { return false; }
  bool ReplaceText(uint32_t, uint32_t, uint32_t, const char16_t*, uint32_t, int32_t) override { return false; }
  bool CompactPage(uint32_t) override { return false; }
  IRefObject* GetExtension() override { return nullptr; }
  // The page's content with a reference; the matrix at 72 dpi and zoom 1, the page box, and a
  // content box of no size.
  IRichContent* GetPageContent(uint32_t index, uint32_t contentFlags, tq_matrix& matrix, tq_rect& pageBox,
                               tq_rect& contentBox) override;

 private:
  ~CRCDocViewable() override;

  CRCDocProvider& Store();
  // ErrorOutOfRange past the last page.
  ISmartPtr<IRichContentEx> PageContent(uint32_t index);

  IRCDocExtension* m_owner;
  ISmartPtr<IBaseDocument> m_document;
  ISmartPtr<IRefObject> m_observer;
};

}  // namespace Content
}  // namespace TQ
