#pragma once
// Auto-text blocks in page content: marked-content sequences tagged "tqautotext" whose
// properties carry a macro pattern (page number, page count, date …) and an alignment. The
// updater asks the document's auto-text source to expand the pattern for one page and writes
// the result into the show-text operators inside each block, encoded with the font in use.

#include <cstdint>

#include "engine/content/model/auto_text.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/pdf/content/text/text_extractor.h"

namespace TQ {
namespace PDF {

class IResources;

namespace Content {

class IContentStream;
class IContentFactory;
class IOperator;

class CAutoTextUpdater final : public ::TQ::Content::IAutoTextMacro {
 public:
  // Alignment values of a block's "align" entry.
  static constexpr int32_t kAlignCentre = 2;
  static constexpr int32_t kAlignRight = 3;

  CAutoTextUpdater(::TQ::Content::IAutoText* source, int32_t pageIndex);
  CAutoTextUpdater(const CAutoTextUpdater&) = delete;
  CAutoTextUpdater& operator=(const CAutoTextUpdater&) = delete;
  ~CAutoTextUpdater() = default;

  int32_t GetPageIndex() override { return m_pageIndex; }
  const char16_t* GetPattern() override { return m_pattern.c_str(); }
  // Null is ignored.
  void SetResult(const char16_t* text) override;

  // True when an operator was rewritten or a form drawn by the content reported a change.
  bool UpdateAutoTextBlocks(IContentStream* content, IResources* resources);
  // Puts the expanded text into a Tj, TJ, ' or " operator; true when it was rewritten.
  bool ReplaceTextOperatorInBlock(IContentFactory* factory, IOperator* op);

 private:
  void Expand();
  bool UpdateForm(std::string_view name, IResources* resources);

  ::TQ::Content::IAutoText* m_source;
  int32_t m_pageIndex;
  WString m_pattern;
  int32_t m_alignment = 0;
  WString m_expanded;
  tq_vector<TextGState> m_states;
};

}  // namespace Content
}  // namespace PDF
}  // namespace TQ
