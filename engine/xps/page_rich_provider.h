#pragma once
// The XPS page as the provider of its rich content. It does not count the page: the page owns
// the content and the provider, and detaches the provider when it goes.

#include <cstdint>

#include "engine/content/model/rich_content_provider.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ::XPS {

class CPackage;
class CPage;
class CVisualsInUse;

class CPageRichProvider final : public CRefCounter<Content::IRichContentProvider> {
 public:
  explicit CPageRichProvider(CPage* page);

  void Detach() { m_page = nullptr; }
  // Shared by every import of the page's content and its forms.
  CVisualsInUse* GetVisualsInUse() const { return m_inUse.Get(); }

  int32_t GetType() const override { return Content::ProviderXPS; }
  // The page's content box.
  bool GetPageBox(tq_rect& box) override;
  // The page matrix at 96 dpi, unturned and unzoomed.
  void GetMatrix(tq_matrix& matrix) override;
  void GetPlacementMatrix(tq_matrix& matrix) override { GetMatrix(matrix); }
  // The page keeps its content until it goes.
  int32_t ReleaseNotice() override { return 0; }
  void Load(Content::IRichContentEx* content) override;
  // Contents of XPS providers over the same package.
  bool Accepts(Content::IRichContentProvider* other) override;
  ISmartPtr<IRefObject> AddPageFrom(IRefObject* object, uint32_t formatFlags) override;
  // A new empty form of the size, registered with the page's content.
  ISmartPtr<IRefObject> AddPage(double width, double height, uint32_t formatFlags) override;
  Content::CRCHolder* GetHolder() override { return nullptr; }
  IRefObject* GetDocument() override;
  int32_t GetPageIndex() override;
  Content::IAutoText* GetAutoTextInfo() override { return nullptr; }
  int32_t ProviderCommand(int32_t) override { return 0; }
  IRefObject* GetBackingObject() override;
  // Writes the content back into the page's markup.
  void Commit(uint32_t argument) override;
  IRefObject* GetBackingDocument() override { return nullptr; }
  bool SetPageBox(double, double, double, double) override { return false; }
  Content::IRichContentEx* GetClipboard() override { return nullptr; }

 private:
  ~CPageRichProvider() override;
  CPackage* GetPackage() const;

  CPage* m_page;
  ISmartPtr<CVisualsInUse> m_inUse;
};

}  // namespace TQ::XPS
