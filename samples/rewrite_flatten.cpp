// rewrite OP "flatten": content of hidden layers leaves the pages (with --layer only that
// layer's), and with --unmark the blocks of shown layers lose their optional-content marking.
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/processors/content_layer_flatter.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/text_string.h"
#include "samples/rewrite_op.h"

namespace TQ {
namespace Sample {
namespace {

// The optional content group of the document named `name`, or null.
PDF::IDictionary* FindLayer(PDF::CDoc* doc, const std::string& name) {
  PDF::IDictionary* catalog = doc->GetDom().GetDocProps()->GetCatalog();
  PDF::IDictionary* properties = catalog ? catalog->GetDictionary("OCProperties") : nullptr;
  PDF::IArray* groups = properties ? properties->GetArray("OCGs") : nullptr;
  const WString wanted = PDF::Utf8ToWide(AString(name.data(), name.size()));
  for (uint32_t i = 0; groups && i < groups->GetCount(); ++i) {
    PDF::IDictionary* group = groups->GetDictionaryAt(i);
    PDF::IString* groupName = group ? group->GetString("Name") : nullptr;
    if (groupName && groupName->EqualsText(wanted.c_str())) return group;
  }
  return nullptr;
}

class CFlattenOp final : public IRewriteOp {
 public:
  CFlattenOp(std::string layer, bool hasLayer, bool unmark)
      : m_layer(std::move(layer)), m_hasLayer(hasLayer), m_unmark(unmark) {}

  bool RewritePage(PageToRewrite& page) override {
    if (!m_flatter) {
      PDF::IDictionary* target = nullptr;
      if (m_hasLayer) {
        target = FindLayer(page.doc, m_layer);
        if (!target) ThrowEngineError(ErrorInvalidParam);
      }
      // One flatter for the document: a form drawn by several pages is flattened once.
      m_flatter = std::make_unique<PDF::Content::CContentLayerFlatter>(target, m_unmark, true);
    }
    return m_flatter->Run(page.content, page.resources, page.sharedResources);
  }

 private:
  std::string m_layer;
  bool m_hasLayer;
  bool m_unmark;
  std::unique_ptr<PDF::Content::CContentLayerFlatter> m_flatter;
};

}  // namespace

std::unique_ptr<IRewriteOp> MakeFlattenOp(const std::vector<std::string>& options) {
  std::string layer;
  bool hasLayer = false;
  bool unmark = false;
  for (size_t i = 0; i < options.size(); ++i) {
    if (options[i] == "--layer" && i + 1 < options.size()) {
      layer = options[++i];
      hasLayer = true;
    } else if (options[i] == "--unmark") {
      unmark = true;
    } else {
      return nullptr;
    }
  }
  return std::make_unique<CFlattenOp>(std::move(layer), hasLayer, unmark);
}

}  // namespace Sample
}  // namespace TQ
