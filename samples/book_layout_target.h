#pragma once
// An e-book import laid out straight into a page store of rich content with the engine's
// layouter, one layouter per load: the host's way to show a book's pages, outline and text after
// layout.

#include <cstdint>

#include "engine/documents/ebooks/book_import_target.h"
#include "engine/documents/rc_doc_provider.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/xhtml/import_props.h"

namespace TQ::Sample {

class CBookPageOwner;

class CLayoutImportTarget final : public IBookImportTarget {
 public:
  // An A4 page with 15-point margins and one column.
  CLayoutImportTarget();
  ~CLayoutImportTarget();
  CLayoutImportTarget(const CLayoutImportTarget&) = delete;
  CLayoutImportTarget& operator=(const CLayoutImportTarget&) = delete;

  ILoadProvider* GetLoader() override { return m_loader; }
  void SetLoader(ILoadProvider* loader) override { m_loader = loader; }
  void SetLayoutOptions(uint32_t options) override { m_options = options; }
  void Load(IStream* stream, uint32_t importFlags, uint32_t sourceKind) override;
  void SetInfo(const char16_t* key, const char16_t* value) override;
  bool IsTwoColumnLayout() override { return false; }
  uint32_t GetPageCount() override;
  Content::CRCDocProvider* GetPageProvider() override;

  // The information keys set, in the order set (empty values left out).
  const tq_vector<std::pair<WString, WString>>& GetInfo() const { return m_info; }

 private:
  ISmartPtr<CBookPageOwner> m_owner;
  ISmartPtr<XHTML::CImportProps> m_props;
  ILoadProvider* m_loader = nullptr;
  uint32_t m_options = 0;
  tq_vector<std::pair<WString, WString>> m_info;
};

}  // namespace TQ::Sample
