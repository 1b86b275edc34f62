// rewrite OP "ocr": lays the text recognised in the images of each page over them as invisible
// text, so that scanned pages can be searched.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/pdf/document/pages/page.h"
#include "platform/ocr/ocr_engine.h"
#include "samples/rewrite_op.h"

namespace TQ {
namespace Sample {
namespace {

class COcrOp final : public IRewriteOp {
 public:
  bool RewritePage(PageToRewrite& page) override {
    // The engine is loaded with the first page that needs it; without it every page fails.
    if (!m_engine && !m_tried) {
      m_tried = true;
      m_engine = Platform::CreateOcrEngine();
      if (!m_engine)
        std::fprintf(stderr, "orvane: no OCR engine (the recogniser or its language data is missing)\n");
    }
    if (!m_engine) ThrowEngineError(ErrorInvalidParam);
    ISmartPtr<PDF::CPage> object = PDF::CPage::GetOrCreatePage(page.page);
    return object->AddOcrText(m_engine.get());
  }

 private:
  std::unique_ptr<Platform::IOcrEngine> m_engine;
  bool m_tried = false;
};

}  // namespace

std::unique_ptr<IRewriteOp> MakeOcrOp(const std::vector<std::string>& options) {
  if (!options.empty()) return nullptr;
  return std::make_unique<COcrOp>();
}

}  // namespace Sample
}  // namespace TQ
