// rewrite OP "outline": text of the selected fonts becomes outlines (--mask HEX: font kind bits
// 1 Type 1, 2 TrueType, 4 Type 3, 8 CID Type 0, 16 CID Type 2, and 1000 embedded, 2000 not
// embedded nor installed, 4000 installed; every font by default), with --nested also in the
// forms, patterns, soft masks and glyph procedures the pages draw. The converted fonts leave the
// resources once every page is done.
#include <memory>
#include <string>
#include <vector>

#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/content/richcontent/font_vectorizer.h"
#include "engine/pdf/objects/model/object.h"
#include "samples/rewrite_op.h"

namespace TQ {
namespace Sample {
namespace {

constexpr uint32_t kEveryFont = 0x701F;

bool ParseHexMask(const std::string& text, uint32_t& value) {
  std::string digits = text;
  if (digits.rfind("0x", 0) == 0 || digits.rfind("0X", 0) == 0) digits = digits.substr(2);
  if (digits.empty() || digits.size() > 8) return false;
  value = 0;
  for (char c : digits) {
    uint32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<uint32_t>(c - 'A' + 10);
    } else {
      return false;
    }
    value = value * 16 + digit;
  }
  return true;
}

class COutlineOp final : public IRewriteOp {
 public:
  COutlineOp(uint32_t mask, bool nested)
      : m_conversion(MakeRef<PDF::Content::OutlineConversion>(nullptr, mask, nested)) {}

  bool RewritePage(PageToRewrite& page) override {
    // Fonts leave the page's Resources afterwards: pages outside the run that name the same
    // dictionary keep theirs.
    if (page.sharedResources) {
      if (PDF::IDictionary* own = page.resources->MakePrivate()) page.page->Set("Resources", own);
    }
    return PDF::Content::ConvertContentTextToOutlines(*m_conversion, page.content, page.resources);
  }

  void Finish() override { PDF::Content::CFontRemover::Run(*m_conversion); }

 private:
  ISmartPtr<PDF::Content::OutlineConversion> m_conversion;
};

}  // namespace

std::unique_ptr<IRewriteOp> MakeOutlineOp(const std::vector<std::string>& options) {
  uint32_t mask = kEveryFont;
  bool nested = false;
  for (size_t i = 0; i < options.size(); ++i) {
    if (options[i] == "--mask" && i + 1 < options.size()) {
      if (!ParseHexMask(options[++i], mask)) return nullptr;
    } else if (options[i] == "--nested") {
      nested = true;
    } else {
      return nullptr;
    }
  }
  return std::make_unique<COutlineOp>(mask, nested);
}

}  // namespace Sample
}  // namespace TQ
