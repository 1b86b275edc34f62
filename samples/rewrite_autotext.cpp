// rewrite OP "autotext": the auto-text blocks of each page (and of the forms it draws) show
// their pattern expanded for that page by the document.
#include <memory>
#include <string>
#include <vector>

#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/processors/auto_text_updater.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "samples/rewrite_op.h"

namespace TQ {
namespace Sample {
namespace {

class CAutoTextOp final : public IRewriteOp {
 public:
  bool RewritePage(PageToRewrite& page) override {
    PDF::Content::CAutoTextUpdater updater(page.doc->GetDom().GetDocProps(),
                                           static_cast<int32_t>(page.number) - 1);
    return updater.UpdateAutoTextBlocks(page.content, page.resources);
  }
};

}  // namespace

std::unique_ptr<IRewriteOp> MakeAutoTextOp(const std::vector<std::string>& options) {
  if (!options.empty()) return nullptr;
  return std::make_unique<CAutoTextOp>();
}

}  // namespace Sample
}  // namespace TQ
