/*
 * Gathers an element's matching keys and builds a child's sorted ancestor list from its parent's
 * keys. Read must have run on the parent, and the parent's own ancestor list must be filled,
 * before TakeAncestorsOf is called; ancestorState is left to the caller.
 */
#include "engine/xhtml/css/style_keys.h"

#include <algorithm>
#include <iterator>

#include "engine/xhtml/css/node_styler.h"

namespace TQ::CSS {

size_t StyleKeyHash(char kind, std::string_view text) {
  // Mixing in the kind gives a class and a type of the same name different keys.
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
  // A double blank yields an empty piece, which is dropped: "a  b" gives a and b.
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

void StyleKeys::TakeAncestorsOf(const StyleKeys& parent) {
  // The parent's own keys, sorted, merged with its ancestors' in one pass.
  const size_t count = 1 + (parent.id.empty() ? 0 : 1) + parent.classHashes.size();
  size_t fixed[32];
  tq_vector<size_t> more;
  size_t* own = fixed;
  if (count > std::size(fixed)) {
    more.resize(count);
    own = more.data();
  }
  size_t n = 0;
  own[n++] = parent.tagHash;
  if (!parent.id.empty()) own[n++] = parent.idHash;
  for (size_t key : parent.classHashes) own[n++] = key;
  std::sort(own, own + n);
  const tq_vector<size_t>& above = parent.ancestors;
  ancestors.clear();
  ancestors.reserve(above.size() + n);
  size_t i = 0, j = 0;
  // With above [3, 7] and own [5, 7] the result is [3, 5, 7]; comparing with the last key alone
  // drops repeats because both inputs are sorted.
  while (i < above.size() || j < n) {
    size_t key;
    if (j == n || (i < above.size() && above[i] <= own[j])) {
      key = above[i++];
    } else {
      key = own[j++];
    }
    if (ancestors.empty() || ancestors.back() != key) ancestors.push_back(key);
  }
}

}  // namespace TQ::CSS
