// rewrite OP "remove": removes kinds of content from the pages (--kinds HEX, the bits of the
// removal kinds), measured against each page's box.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/geometry/tq_rect.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/processors/content_kind_remover.h"
#include "engine/pdf/document/pages/page.h"
#include "samples/rewrite_op.h"

namespace TQ {
namespace Sample {
namespace {

// Holds only the kind bits; what depends on the page is worked out again for each one.
class CRemoveOp final : public IRewriteOp {
 public:
  explicit CRemoveOp(uint32_t kinds) : m_kinds(kinds) {}

  bool RewritePage(PageToRewrite& page) override {
    tq_rect box{0, 0, 0, 0};
    PDF::CPage::GetOrCreatePage(page.page)->GetPageBox(box);
    // A remover is tied to one box, so each page needs its own.
    PDF::Content::CContentKindRemover remover(m_kinds, box);
    return remover.ProcessContentStream(page.content, page.resources, page.sharedResources, nullptr);
  }

 private:
  uint32_t m_kinds;
};

}  // namespace

std::unique_ptr<IRewriteOp> MakeRemoveOp(const std::vector<std::string>& options) {
  uint32_t kinds = 0;
  for (size_t i = 0; i < options.size(); ++i) {
    if (options[i] == "--kinds" && i + 1 < options.size()) {
      const std::string& text = options[++i];
      char* end = nullptr;
      const unsigned long value = std::strtoul(text.c_str(), &end, 16);
      // An empty text needs its own test because strtoul stops at its terminator, as after a full
      // parse. "1F" gives 31; "10000" is 65536 and is refused, as is a number too large for
      // strtoul, which returns ULONG_MAX.
      if (text.empty() || *end || value == 0 || value > 0xFFFF) return nullptr;
      // A later --kinds replaces an earlier one; the bits are not combined.
      kinds = static_cast<uint32_t>(value);
    } else {
      return nullptr;
    }
  }
  // Zero was refused above, so this means that no --kinds was given.
  if (kinds == 0) return nullptr;
  return std::make_unique<CRemoveOp>(kinds);
}

}  // namespace Sample
}  // namespace TQ
