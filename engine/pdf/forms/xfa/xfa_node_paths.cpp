// Dotted paths in the XFA template and data.

#include "engine/pdf/forms/xfa/xfa_node_paths.h"

#include <limits>

#include "engine/foundation/xml/xml_document.h"

namespace TQ::PDFXFA {

namespace {

// One step of a dotted path: name[index], optionally written #name (the class form).
struct CPathStep {
  std::u16string_view name;
  int64_t index = 0;
  bool byClass = false;
};

// The index as the wide-text number reader takes it: blanks, a sign and the digits that
// follow; anything else ends it. Saturates rather than wrapping.
int64_t ReadIndex(std::u16string_view text) {
  size_t at = 0;
  while (at < text.size() && (text[at] == u' ' || text[at] == u'\t')) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) negative = text[at++] == u'-';
  int64_t value = 0;
  for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) {
    if (value > (std::numeric_limits<int64_t>::max() - 9) / 10) {
      value = std::numeric_limits<int64_t>::max();
      break;
    }
    value = value * 10 + (text[at] - u'0');
  }
  return negative ? -value : value;
}

// Splits off the first step of `rest`; false when nothing is left.
bool NextStep(std::u16string_view& rest, CPathStep& step) {
  if (rest.empty()) return false;
  size_t end = 0;
  int depth = 0;
  for (; end < rest.size(); ++end) {
    if (rest[end] == u'[') ++depth;
    if (rest[end] == u']' && depth > 0) --depth;
    if (rest[end] == u'.' && depth == 0) break;
  }
  std::u16string_view text = rest.substr(0, end);
  rest = end < rest.size() ? rest.substr(end + 1) : std::u16string_view{};
  step = CPathStep{};
  if (!text.empty() && text[0] == u'#') {
    step.byClass = true;
    text.remove_prefix(1);
  }
  const size_t open = text.find(u'[');
  if (open != std::u16string_view::npos) {
    const size_t close = text.find(u']', open);
    step.index =
        ReadIndex(text.substr(open + 1, close == std::u16string_view::npos ? text.npos : close - open - 1));
    text = text.substr(0, open);
  }
  step.name = text;
  return true;
}

std::u16string_view View(const char16_t* text) {
  return text ? std::u16string_view(text) : std::u16string_view{};
}

// The key under which a template step matches the node; empty when it has none.
std::u16string_view TemplateKey(const XML::Node* node, bool byClass) {
  if (node->GetType() != XML::XmlElement) return {};
  return byClass ? View(node->GetName()) : View(node->GetAttribute(u"name"));
}

// The match number `index` among the children of `parent` keyed `name`; null when there are
// fewer. `matches` receives how many there are when the search ran out.
XML::Node* NthChild(XML::Node* parent, bool byElement, bool byClass, std::u16string_view name, int64_t index,
                    CNodeIndex* cache, int64_t& matches) {
  matches = 0;
  if (index < 0) return nullptr;
  if (cache) {
    const tq_vector<XML::Node*>* list = cache->Find(parent, byElement || byClass, name);
    matches = list ? static_cast<int64_t>(list->size()) : 0;
    return index < matches ? (*list)[static_cast<size_t>(index)] : nullptr;
  }
  for (XML::Node* c = parent->GetFirstChild(); c; c = c->GetNextSibling()) {
    const std::u16string_view key =
        byElement ? (c->GetType() == XML::XmlElement ? View(c->GetName()) : std::u16string_view{})
                  : TemplateKey(c, byClass);
    if (key.empty() || key != name) continue;
    if (matches++ == index) return c;
  }
  return nullptr;
}

}  // namespace

const tq_vector<XML::Node*>* CNodeIndex::Find(XML::Node* parent, bool byElement, std::u16string_view name) {
  CEntry& entry = m_parents[parent];
  bool& built = byElement ? entry.elementsBuilt : entry.namesBuilt;
  CLists& lists = byElement ? entry.byElement : entry.byName;
  if (!built) {
    built = true;
    for (XML::Node* c = parent->GetFirstChild(); c; c = c->GetNextSibling()) {
      const std::u16string_view key = TemplateKey(c, byElement);
      if (!key.empty()) lists[key].push_back(c);
    }
  }
  const auto it = lists.find(name);
  return it == lists.end() ? nullptr : &it->second;
}

void CNodeIndex::Appended(XML::Node* parent, XML::Node* child) {
  const auto it = m_parents.find(parent);
  if (it == m_parents.end()) return;
  if (it->second.elementsBuilt) {
    const std::u16string_view key = TemplateKey(child, true);
    if (!key.empty()) it->second.byElement[key].push_back(child);
  }
  if (it->second.namesBuilt) {
    const std::u16string_view key = TemplateKey(child, false);
    if (!key.empty()) it->second.byName[key].push_back(child);
  }
}

XML::Node* FindTemplateNode(XML::Node* node, const char16_t* path, CNodeIndex* index) {
  if (!node || !path) return nullptr;
  std::u16string_view rest(path);
  CPathStep step;
  bool any = false;
  while (NextStep(rest, step)) {
    any = true;
    if (step.name.empty()) return nullptr;
    int64_t matches = 0;
    node = NthChild(node, false, step.byClass, step.name, step.index, index, matches);
    if (!node) return nullptr;
  }
  return any ? node : nullptr;
}

XML::Node* FindTemplateNodeFromRoot(XML::Node* templateNode, const char16_t* path, CNodeIndex* index) {
  return FindTemplateNode(templateNode, path, index);
}

namespace {

enum class DataWalk { Find, Create, Check };

// FindDataNode, and with Check whether it could make the node, making nothing: the node or null,
// and for Check `makeable`.
XML::Node* WalkData(XML::Node* datasets, const char16_t* path, DataWalk walk, CNodeIndex* index, bool& makeable) {
  makeable = false;
  if (!datasets || !path) return nullptr;
  XML::Node* current = datasets->FindChild(u"xfa:data", 0xFFFFFFFFu);
  bool missing = !current;
  if (missing && walk == DataWalk::Find) return nullptr;
  if (missing && walk == DataWalk::Create) {
    current = datasets->AppendChild(u"xfa:data", XML::XmlElement);
    if (index) index->Appended(datasets, current);
    missing = false;
  }
  std::u16string_view rest(path);
  CPathStep step;
  while (NextStep(rest, step)) {
    // Data nodes have no class form, and a nameless step names nothing.
    if (step.byClass || step.name.empty()) return nullptr;
    int64_t matches = 0;
    if (!missing) {
      if (XML::Node* found = NthChild(current, true, false, step.name, step.index, index, matches)) {
        current = found;
        continue;
      }
    }
    // A field name can ask for any index; an element count beyond reason is refused before
    // anything is made, as is a name that cannot be an element name.
    if (walk == DataWalk::Find || step.index < matches || step.index - matches >= kMaxCreatedPerStep) return nullptr;
    const WString name(step.name);
    if (!XML::Node::CheckName(name.c_str())) return nullptr;
    if (walk == DataWalk::Check) {
      missing = true;
      continue;
    }
    XML::Node* parent = current;
    for (int64_t i = step.index - matches + 1; i > 0; --i) {
      current = parent->AppendChild(name.c_str(), XML::XmlElement);
      if (index) index->Appended(parent, current);
    }
  }
  makeable = true;
  return missing ? nullptr : current;
}

}  // namespace

XML::Node* FindDataNode(XML::Node* datasets, const char16_t* path, bool create, CNodeIndex* index) {
  bool makeable = false;
  return WalkData(datasets, path, create ? DataWalk::Create : DataWalk::Find, index, makeable);
}

bool CanMakeDataNode(XML::Node* datasets, const char16_t* path, CNodeIndex* index) {
  bool makeable = false;
  WalkData(datasets, path, DataWalk::Check, index, makeable);
  return makeable;
}

}  // namespace TQ::PDFXFA
