#include "samples/names_command.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "samples/json_text.h"

#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/text_string.h"
#include "engine/pdf/objects/trees/name_tree.h"
#include "samples/security_options.h"
#include "samples/syntax_writer.h"

namespace TQ {
namespace Sample {

namespace {

constexpr int kUsageError = 2;

// Prints each pair as ["key", "value"]: the key as text, an indirect value as "N G R", any
// other value in PDF syntax.
class CPairPrinter final : public PDF::IEnumerateNameTree {
 public:
  explicit CPairPrinter(PDF::CDom& dom) : m_dom(dom) {}

  bool OnNameTreeEntry(const AString& key, PDF::IObject* value) override {
    const AString text = PDF::WideToUtf8(PDF::PdfTextToWide(key));
    CSyntaxWriter writer(&m_dom.GetXRefTable());
    std::string syntax = "null";
    if (value && value->GetObjNum() != 0) {
      syntax = std::to_string(value->GetObjNum()) + " " + std::to_string(writer.GetGeneration(value)) + " R";
    } else if (value) {
      value->Write(&writer);
      syntax = writer.Text();
    }
    std::printf("%s[%s, %s]", m_first ? "" : ", ", JsonString(std::string(text.c_str(), text.size())).c_str(),
                JsonString(syntax).c_str());
    m_first = false;
    return true;
  }

 private:
  PDF::CDom& m_dom;
  bool m_first = true;
};

}  // namespace

int RunNames(int argc, char** argv) {
  if (argc != 3 && !(argc == 5 && std::strcmp(argv[3], "--tree") == 0)) return kUsageError;
  const char* only = argc == 5 ? argv[4] : nullptr;
  ISmartPtr<PDF::CDoc> doc = OpenProtectedFile(argv[2]);
  PDF::CDom* dom = &doc->GetDom();
  PDF::IDictionary* trailer = dom->GetTrailer();
  PDF::IDictionary* catalog = trailer ? trailer->GetDictionary("Root") : nullptr;
  PDF::IDictionary* names = catalog ? catalog->GetDictionary("Names") : nullptr;
  std::printf("{");
  bool first = true;
  for (uint32_t i = 0; names && i < names->GetCount(); ++i) {
    const PDF::DictEntry* entry = names->GetEntryAt(i);
    if (only && entry->first != only) continue;
    PDF::IDictionary* root = names->GetDictionary(entry->first);
    if (!root) continue;
    PDF::NameTree tree;
    tree.Attach(root);
    std::printf("%s%s: {\"count\": %u, \"entries\": [", first ? "" : ", ",
                JsonString(std::string(entry->first.c_str(), entry->first.size())).c_str(), tree.count);
    CPairPrinter printer(*dom);
    PDF::NameTree::ForEach(&printer, root);
    std::printf("]}");
    first = false;
  }
  std::printf("}\n");
  return 0;
}

}  // namespace Sample
}  // namespace TQ
