#include "samples/css_command.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/utf8.h"
#include "engine/xhtml/css/css_manager.h"
#include "engine/xhtml/css/html_document.h"
#include "engine/xhtml/css/node_styler.h"
#include "engine/xhtml/css/stylesheet.h"
#include "samples/files_commands.h"
#include "samples/json_text.h"

namespace TQ {
namespace Sample {

namespace {

void AppendValue(std::string& out, const CSS::CssValue* value) {
  out += "{\"kind\": " + std::to_string(value->unit) +
         ", \"text\": " + JsonString(CSS::ValueToText(value).c_str());
  if (value->unit == Platform::CssValueFunction) {
    out += ", \"args\": [";
    const Platform::CssArray<CSS::CssValue>& args = value->function->args;
    for (uint32_t i = 0; i < args.count; ++i) {
      if (i) out += ", ";
      AppendValue(out, args.items[i]);
    }
    out += ']';
  }
  out += '}';
}

std::string RuleLine(uint32_t index, const CSS::CssRule* rule) {
  std::string line = "{\"rule\": " + std::to_string(index) + ", \"kind\": " + std::to_string(rule->type) +
                     ", \"name\": " + JsonString(rule->name);
  if (rule->type == Platform::CssRuleStyle) {
    line += ", \"selectors\": [";
    for (uint32_t k = 0; k < CSS::GetSelectorCount(rule); ++k) {
      const CSS::CssSelector* selector = CSS::GetSelector(rule, k);
      const uint32_t s = Platform::CssSelectorSpecificity(selector);
      line += std::string(k ? ", " : "") + "{\"text\": " + JsonString(CSS::SelectorToText(selector).c_str()) +
              ", \"specificity\": [" + std::to_string(s >> 16) + ", " + std::to_string((s >> 8) & 0xFF) +
              ", " + std::to_string(s & 0xFF) + "]}";
    }
    line += ']';
  }
  if (rule->href) line += ", \"href\": " + JsonString(rule->href);
  if (rule->media) line += ", \"media\": " + JsonString(rule->media);
  if (rule->type == Platform::CssRuleStyle || rule->type == Platform::CssRuleFontFace) {
    const Platform::CssArray<CSS::CssDeclaration>* declarations = CSS::GetRuleDeclarations(rule);
    line += ", \"declarations\": [";
    for (uint32_t k = 0; k < declarations->count; ++k) {
      const CSS::CssDeclaration* d = declarations->items[k];
      line += std::string(k ? ", " : "") + "{\"property\": " + JsonString(d->property) + ", \"values\": [";
      for (uint32_t j = 0; j < d->values.count; ++j) {
        if (j) line += ", ";
        AppendValue(line, d->values.items[j]);
      }
      line += std::string("], \"important\": ") + (d->important ? "true" : "false") + "}";
    }
    line += ']';
  }
  return line + "}";
}

// An element of the parsed page as the selector matcher sees it.
class CMatchNode final : public CSS::INodeStyler {
 public:
  CMatchNode(CHtmlNode* node, CMatchNode* parent, int32_t position)
      : m_node(node), m_parent(parent), m_position(position) {}

  AString GetTagName() override { return Narrow(m_node->GetTagName()); }
  INodeStyler* GetParent() override { return m_parent; }
  AString GetAttribute(const WString& name) override { return Narrow(m_node->GetAttribute(name)); }
  bool HasAttribute(const WString& name) override { return m_node->HasAttribute(name); }
  int32_t SetProperty(std::string_view, std::string_view) override { return 0; }
  int32_t GetPosition(int32_t* count) override {
    if (count) *count = m_count;
    return m_position;
  }

  CHtmlNode* m_node;
  CMatchNode* m_parent;
  int32_t m_position;
  int32_t m_count = 1;
  std::string m_path;

 private:
  static AString Narrow(const WString& text) {
    return Utf16ToUtf8<AString>(std::u16string_view(text.data(), text.size()));
  }
};

// Per element of the page, in document order: the rules of the sheet whose selectors match it, in
// cascade order (specificity, then source order).
int PrintMatches(CSS::CStylesheet* sheet, const char* htmlPath) {
  ISmartPtr<CMemoryStream> html;
  if (!ReadFile(htmlPath, html)) {
    std::fprintf(stderr, "orvane: cannot read %s\n", htmlPath);
    return 1;
  }
  CHtmlDocument document;
  document.Parse(html.Get());
  if (!document.GetRoot()) {
    std::fprintf(stderr, "orvane: %s gives no document\n", htmlPath);
    return 1;
  }
  // The manager marks the selectors it cannot use, which the matcher then skips.
  CSS::CManager manager;
  manager.AddStylesheet(sheet, u"");
  std::deque<CMatchNode> nodes;
  std::vector<CMatchNode*> pending;
  nodes.emplace_back(document.GetRoot(), nullptr, 1);
  nodes.back().m_path = "html";
  pending.push_back(&nodes.back());
  while (!pending.empty()) {
    CMatchNode* node = pending.back();
    pending.pop_back();
    struct Match {
      uint32_t specificity;
      uint32_t rule;
      const CSS::CssSelector* selector;
    };
    std::vector<Match> matches;
    for (uint32_t i = 0; i < sheet->GetRuleCount(); ++i) {
      // A rule applies by the most specific of its selectors that match.
      const CSS::CssRule* rule = sheet->GetRule(i);
      const CSS::CssSelector* best = nullptr;
      uint32_t bestSpecificity = 0;
      for (uint32_t k = 0; k < CSS::GetSelectorCount(rule); ++k) {
        const CSS::CssSelector* selector = CSS::GetSelector(rule, k);
        const uint32_t specificity = Platform::CssSelectorSpecificity(selector);
        if ((!best || specificity > bestSpecificity) && CSS::MatchSelector(node, selector)) {
          best = selector;
          bestSpecificity = specificity;
        }
      }
      if (best) matches.push_back({bestSpecificity, i, best});
    }
    std::stable_sort(matches.begin(), matches.end(),
                     [](const Match& a, const Match& b) { return a.specificity < b.specificity; });
    std::string line = "{\"path\": " + JsonString(node->m_path) + ", \"rules\": [";
    for (size_t m = 0; m < matches.size(); ++m)
      line += std::string(m ? ", " : "") + "{\"rule\": " + std::to_string(matches[m].rule) +
              ", \"selector\": " + JsonString(CSS::SelectorToText(matches[m].selector).c_str()) + "}";
    std::printf("%s]}\n", line.c_str());

    std::vector<CMatchNode*> children;
    for (CHtmlNode* child = node->m_node->FirstChild(); child; child = child->NextSibling()) {
      if (child->GetKind() != 1) continue;
      nodes.emplace_back(child, node, static_cast<int32_t>(children.size() + 1));
      children.push_back(&nodes.back());
    }
    for (CMatchNode* child : children) {
      child->m_count = static_cast<int32_t>(children.size());
      child->m_path = node->m_path + "/" + std::string(child->GetTagName().c_str()) + "[" +
                      std::to_string(child->m_position) + "]";
    }
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
  return 0;
}

}  // namespace

int RunCss(int argc, char** argv) {
  const bool match = argc == 5 && std::string(argv[3]) == "--match";
  if (argc != 3 && !match) return 2;
  ISmartPtr<CMemoryStream> stream;
  if (!ReadFile(argv[2], stream)) {
    std::fprintf(stderr, "orvane: cannot read %s\n", argv[2]);
    return 1;
  }
  // An empty file is a sheet without rules.
  const ISmartPtr<CSS::CStylesheet> sheet = ISmartPtr<CSS::CStylesheet>::Adopt(
      stream->GetSize() == 0 ? CSS::CStylesheet::FromText("") : CSS::CStylesheet::FromStream(stream.Get()));
  if (!sheet) {
    std::fprintf(stderr, "orvane: %s cannot be parsed as a stylesheet\n", argv[2]);
    return 1;
  }
  if (match) return PrintMatches(sheet.Get(), argv[4]);
  for (uint32_t i = 0; i < sheet->GetRuleCount(); ++i)
    std::printf("%s\n", RuleLine(i, sheet->GetRule(i)).c_str());
  return 0;
}

}  // namespace Sample
}  // namespace TQ
