// rewrite OP "replace-text": replaces the characters FROM .. TO - 1 of each page's text by new
// text. Positions count in the text `orvane text --quads --flags 1000500` prints (one position per
// glyph and separator, in content order).
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/text/text_replacer.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/text_string.h"
#include "samples/arguments.h"
#include "samples/rewrite_op.h"

namespace TQ {
namespace Sample {
namespace {

// Word spaces, line breaks and ligatures expanded, as the text command counts with --quads.
constexpr uint32_t kReplaceTextFlags = 0x1000500;

class CReplaceTextOp final : public IRewriteOp {
 public:
  CReplaceTextOp(uint32_t from, uint32_t to, WString text, bool substitute)
      : m_from(from), m_to(to), m_text(std::move(text)), m_substitute(substitute) {}

  bool RewritePage(PageToRewrite& page) override {
    ISmartPtr<PDF::CPage> object = PDF::CPage::GetOrCreatePage(page.page);
    tq_matrix matrix;
    object->GetPageMatrix(matrix, 0, 72, 1, 0, 0);
    PDF::Content::CTextReplacer replacer(
        kReplaceTextFlags, m_substitute ? PDF::Content::kReplaceAllowSubstitute : 0,
        std::u16string_view(m_text.data(), m_text.size()), &page.doc->GetDom());
    return replacer.Run(m_from, m_to, page.content, page.resources, matrix);
  }

 private:
  uint32_t m_from;
  uint32_t m_to;
  WString m_text;
  bool m_substitute;
};

}  // namespace

std::unique_ptr<IRewriteOp> MakeReplaceTextOp(const std::vector<std::string>& options) {
  std::optional<uint32_t> from, to;
  std::optional<std::string> text;
  bool substitute = false;
  for (size_t i = 0; i < options.size(); ++i) {
    if (options[i] == "--from" && i + 1 < options.size()) {
      from = ParseNumber(options[++i].c_str());
      if (!from) return nullptr;
    } else if (options[i] == "--to" && i + 1 < options.size()) {
      to = ParseNumber(options[++i].c_str());
      if (!to) return nullptr;
    } else if (options[i] == "--text" && i + 1 < options.size()) {
      text = options[++i];
    } else if (options[i] == "--substitute") {
      substitute = true;
    } else {
      return nullptr;
    }
  }
  if (!from || !to || !text || *to <= *from) return nullptr;
  return std::make_unique<CReplaceTextOp>(*from, *to, PDF::Utf8ToWide(AString(*text)), substitute);
}

}  // namespace Sample
}  // namespace TQ
