#include "engine/xhtml/css/style_keys.h"

#include <algorithm>

#include "engine/xhtml/css/node_styler.h"

namespace TQ::CSS {

size_t StyleKeyHash(char kind, std::string_view text) {
  return std::hash<std::string_view>()(text) * 31 + static_cast<unsigned char>(kind);
}

void StyleKeys::Read(INodeStyler* element) {
  tag = element->GetTagName();
  for (char& c : tag) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  id = element->GetAttribute(u"id");
  const AString text = element->GetAttribute(u"class");
  classes.clear();
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(' ', start);
    if (end == AString::npos) end = text.size();
    if (end > start) classes.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  tagHash = StyleKeyHash(KeyType, tag);
  idHash = id.empty() ? 0 : StyleKeyHash(KeyId, id);
  classHashes.clear();
  for (const AString& name : classes) classHashes.push_back(StyleKeyHash(KeyClass, name));
}

void StyleKeys::MergeOwnInto(tq_vector<size_t>& sorted) const {
  const auto insert = [&](size_t key) {
    const auto at = std::lower_bound(sorted.begin(), sorted.end(), key);
    if (at == sorted.end() || *at != key) sorted.insert(at, key);
  };
  insert(tagHash);
  if (!id.empty()) insert(idHash);
  for (size_t key : classHashes) insert(key);
}

}  // namespace TQ::CSS
