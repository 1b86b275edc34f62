#include "engine/xhtml/css/css_manager.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <unordered_map>

#include "engine/foundation/log.h"
#include "engine/foundation/text/string_utils.h"
#include "engine/xhtml/css/declaration.h"
#include "engine/xhtml/css/node_styler.h"
#include "engine/xhtml/css/style_keys.h"
#include "engine/xhtml/css/value.h"
#include "engine/xhtml/url_parts.h"

namespace TQ::CSS {

namespace {

using Platform::CssArray;

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

AString Lower(std::string_view text) {
  AString out(text.data(), text.size());
  for (char& c : out) c = LowerAscii(c);
  return out;
}

WString LowerWide(std::u16string_view text) {
  WString out(text.data(), text.size());
  for (char16_t& c : out) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return out;
}

WString Widen(const char* text) { return StringToWString(AString(text ? text : "")); }

bool IsDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Checks one selector chain and measures it. Unusable: a combinator other than descendant and
// child, an attribute operator other than presence and equality, an unknown pseudo-class.
bool AnalyzeSelector(CssSelector* first, uint32_t& specificity, uint32_t& pseudoElement) {
  specificity = 0;
  pseudoElement = 0;
  for (CssSelector* s = first; s; s = s->next) {
    if (s->relation != Platform::CssRelationSubSelector && s->relation != Platform::CssRelationDescendant &&
        s->relation != Platform::CssRelationChild) {
      return false;
    }
    switch (s->match) {
      case Platform::CssMatchTag:
        if (!s->tag || std::string_view(s->tag) != "*") specificity += 1;
        break;
      case Platform::CssMatchId:
        specificity += 0x10000;
        break;
      case Platform::CssMatchClass:
      case Platform::CssMatchAttributeExact:
      case Platform::CssMatchAttributeSet:
        specificity += 0x100;
        break;
      case Platform::CssMatchPseudoClass:
        switch (s->pseudo) {
          case Platform::CssPseudoFirstChild:
          case Platform::CssPseudoLastChild:
          case Platform::CssPseudoLink:
            specificity += 0x100;
            break;
          case Platform::CssPseudoNthChild:
          case Platform::CssPseudoNthLastChild: {
            const AString argument = Lower(s->data && s->data->argument ? s->data->argument : "");
            if (IsDigits(argument)) {
              s->data->flags = static_cast<uint32_t>(std::strtoul(argument.c_str(), nullptr, 10));
            } else if (argument != "odd" && argument != "even") {
              return false;
            }
            specificity += 0x100;
            break;
          }
          default:
            return false;
        }
        break;
      case Platform::CssMatchPseudoElement:
        if (s->pseudo == Platform::CssPseudoBefore || s->pseudo == Platform::CssPseudoAfter) {
          pseudoElement = s->pseudo == Platform::CssPseudoBefore ? 1 : 2;
          specificity += 1;
        }
        break;
      default:
        return false;
    }
  }
  return true;
}

// The index key of a chain: its first simple selector's type, id or class; the universal bucket
// (kind 0) for every other start, so that universal and attribute-only subjects are looked up for
// every element.
std::pair<char, AString> IndexKey(const CssSelector* first) {
  switch (first->match) {
    case Platform::CssMatchTag:
      if (!first->tag || std::string_view(first->tag) == "*") return {0, AString()};
      return {KeyType, Lower(first->tag)};
    case Platform::CssMatchId:
      return {KeyId, AString(first->data && first->data->value ? first->data->value : "")};
    case Platform::CssMatchClass:
      return {KeyClass, AString(first->data && first->data->value ? first->data->value : "")};
    default:
      return {0, AString()};
  }
}

// The keys of the elements met while one element is styled (the element and its ancestors): the
// element's own when it keeps them, else read here once per styling. The few elements of one
// styling are searched in a list; a deep chain adds a map. Entries keep their place, so
// references to them stay valid.
class KeyCache {
 public:
  StyleKeys& Of(INodeStyler* element) {
    if (StyleKeys* kept = element->GetStyleKeys()) return *kept;
    if (!m_read) m_read = std::make_unique<Read>();
    auto& entries = m_read->entries;
    auto& map = m_read->map;
    if (entries.size() <= kListed) {
      for (auto& [key, entry] : entries) {
        if (key == element) return entry;
      }
    } else {
      const auto it = map.find(element);
      if (it != map.end()) return *it->second;
    }
    StyleKeys& entry = entries.emplace_back(element, StyleKeys{}).second;
    if (entries.size() > kListed) {
      if (map.empty()) {
        for (auto& [key, known] : entries) map.emplace(key, &known);
      } else {
        map.emplace(element, &entry);
      }
    }
    entry.Read(element);
    return entry;
  }

 private:
  static constexpr size_t kListed = 16;
  struct Read {
    std::deque<std::pair<INodeStyler*, StyleKeys>> entries;
    std::unordered_map<INodeStyler*, StyleKeys*> map;
  };
  // Made only for elements that keep no keys of their own.
  std::unique_ptr<Read> m_read;
};

bool EqualsLower(const char* text, const AString& lower) {
  size_t i = 0;
  for (; text[i]; ++i) {
    if (i >= lower.size() || LowerAscii(text[i]) != lower[i]) return false;
  }
  return i == lower.size();
}

bool MatchSimple(INodeStyler* element, const CssSelector* s, KeyCache& classes) {
  const char* value = s->data && s->data->value ? s->data->value : "";
  switch (s->match) {
    case Platform::CssMatchTag:
      return !s->tag || std::string_view(s->tag) == "*" || EqualsLower(s->tag, classes.Of(element).tag);
    case Platform::CssMatchId:
      return classes.Of(element).id == value;
    case Platform::CssMatchClass: {
      const tq_vector<AString>& names = classes.Of(element).classes;
      return std::find(names.begin(), names.end(), value) != names.end();
    }
    case Platform::CssMatchPseudoClass: {
      int32_t count = 0;
      switch (s->pseudo) {
        case Platform::CssPseudoFirstChild:
          return element->GetPosition(nullptr) == 1;
        case Platform::CssPseudoLastChild: {
          const int32_t position = element->GetPosition(&count);
          return position == count;
        }
        case Platform::CssPseudoNthChild:
        case Platform::CssPseudoNthLastChild: {
          int32_t position = element->GetPosition(&count);
          if (s->pseudo == Platform::CssPseudoNthLastChild) position = count - position + 1;
          const AString argument = Lower(s->data && s->data->argument ? s->data->argument : "");
          if (argument == "odd") return position % 2 == 1;
          if (argument == "even") return position % 2 == 0;
          return static_cast<uint32_t>(position) == s->data->flags;
        }
        case Platform::CssPseudoLink:
          return classes.Of(element).tag == "a" && !element->GetAttribute(u"href").empty();
        default:
          return false;
      }
    }
    case Platform::CssMatchPseudoElement:
      return true;
    case Platform::CssMatchAttributeSet:
      return element->HasAttribute(LowerWide(Widen(s->data ? s->data->attribute : nullptr)));
    case Platform::CssMatchAttributeExact: {
      const WString name = LowerWide(Widen(s->data ? s->data->attribute : nullptr));
      const AString actual = element->GetAttribute(name);
      if (s->data && s->data->flags == 1) return Lower(actual) == Lower(value);
      return actual == value;
    }
    default:
      return false;
  }
}

// One compound on one element; the compound's last simple selector, whose relation leads to the
// next compound, or null when the compound does not match.
const CssSelector* MatchCompound(INodeStyler* element, const CssSelector* s, KeyCache& classes) {
  for (;; s = s->next) {
    if (!MatchSimple(element, s, classes)) return nullptr;
    if (s->relation != Platform::CssRelationSubSelector || !s->next) return s;
  }
}

// Compounds joined by child combinators, anchored at `element`. On a match, `top` is the element
// of the group's last compound and `rest` the first simple selector after the group's descendant
// combinator (null when the chain ends).
bool MatchChildGroup(INodeStyler* element, const CssSelector* s, KeyCache& classes, INodeStyler*& top,
                     const CssSelector*& rest) {
  for (;;) {
    const CssSelector* last = MatchCompound(element, s, classes);
    if (!last) return false;
    if (!last->next) {
      top = element;
      rest = nullptr;
      return true;
    }
    if (last->relation == Platform::CssRelationDescendant) {
      top = element;
      rest = last->next;
      return true;
    }
    element = element->GetParent();
    if (!element) return false;
    s = last->next;
  }
}

bool MatchChain(INodeStyler* element, const CssSelector* selector, KeyCache& classes) {
  // Descendant combinators split the chain into groups of child-joined compounds. Taking for each
  // group the nearest ancestor where it matches leaves the most ancestors to the groups after it,
  // so the greedy walk finds a match whenever one exists.
  INodeStyler* top = nullptr;
  const CssSelector* rest = nullptr;
  if (!element || !selector || !MatchChildGroup(element, selector, classes, top, rest)) return false;
  while (rest) {
    INodeStyler* candidate = top->GetParent();
    const CssSelector* group = rest;
    while (candidate && !MatchChildGroup(candidate, group, classes, top, rest))
      candidate = candidate->GetParent();
    if (!candidate) return false;
  }
  return true;
}

// The keys of the simple selectors after the subject's compound that name a type, class or id:
// ids first, then classes, then types, so that the first is the one fewest elements carry.
tq_vector<size_t> AncestorKeys(const CssSelector* first) {
  tq_vector<size_t> ids, classes, types;
  const CssSelector* s = first;
  while (s && s->relation == Platform::CssRelationSubSelector) s = s->next;
  for (s = s ? s->next : nullptr; s; s = s->next) {
    const char* value = s->data && s->data->value ? s->data->value : "";
    if (s->match == Platform::CssMatchTag && s->tag && std::string_view(s->tag) != "*") {
      types.push_back(StyleKeyHash(KeyType, Lower(s->tag)));
    } else if (s->match == Platform::CssMatchClass) {
      classes.push_back(StyleKeyHash(KeyClass, value));
    } else if (s->match == Platform::CssMatchId) {
      ids.push_back(StyleKeyHash(KeyId, value));
    }
  }
  ids.insert(ids.end(), classes.begin(), classes.end());
  ids.insert(ids.end(), types.begin(), types.end());
  return ids;
}

const char16_t* ConcreteFamily(int32_t generic) {
  static constexpr const char16_t* kFamilies[] = {u"Times New Roman", u"Arial", u"Lucida Calligraphy",
                                                  u"Comic Sans MS", u"Courier New"};
  return generic >= 0 && generic < 5 ? kFamilies[generic] : nullptr;
}

int32_t Distance(uint32_t a, uint32_t b) {
  const auto part = [](uint32_t d, int shift, uint32_t mask) {
    return static_cast<int32_t>((d >> shift) & mask);
  };
  return std::abs(part(a, 12, 3) - part(b, 12, 3)) + 100 * std::abs(part(a, 0, 0xFF) - part(b, 0, 0xFF)) +
         10000 * std::abs(part(a, 8, 0xF) - part(b, 8, 0xF));
}

}  // namespace

bool MatchSelector(INodeStyler* element, const CssSelector* selector) {
  KeyCache classes;
  return MatchChain(element, selector, classes);
}

CManager::CManager() = default;
CManager::~CManager() = default;

bool CManager::AddStylesheet(IStylesheet* sheet, std::u16string_view name) {
  if (!sheet) return false;
  m_sheets.emplace_back(sheet);
  const uint32_t count = sheet->GetRuleCount();
  Log::ILog* log = Log::CLog::Instance();
  if (!name.empty() && log && log->IsLevel(5)) {
    LogLine(log) << "TQ: "
                 << "CSS[" << WString(name) << "] = " << count << "\n";
  }
  const CUrlParts base = CUrlParts(WString(name), nullptr).GetFolder();
  for (uint32_t i = 0; i < count; ++i) {
    CssRule* rule = sheet->GetRule(i);
    if (!rule) continue;
    if (rule->type == Platform::CssRuleStyle) {
      IndexRule(rule, i);
    } else if (rule->type == Platform::CssRuleFontFace) {
      AddFontFace(&rule->declarations, base);
    }
  }
  m_ruleCounter += count;
  return true;
}

void CManager::IndexRule(CssRule* rule, uint32_t index) {
  Log::ILog* log = Log::CLog::Instance();
  const uint32_t selectors = GetSelectorCount(rule);
  for (uint32_t j = 0; j < selectors; ++j) {
    CssSelector* first = GetSelector(rule, j);
    if (!first) continue;
    uint32_t specificity = 0, pseudoElement = 0;
    const bool usable = AnalyzeSelector(first, specificity, pseudoElement);
    if (log && log->GetLevel() > 5) {
      LogLine(log) << "TQ: " << (usable ? "css rule ! " : "css rule ? ") << index << ": " << j << " "
                   << SelectorToText(first) << "\n";
    }
    if (!usable) {
      first->unusable = 1;
      continue;
    }
    for (const CssSelector* s = first; s && !m_testsPosition; s = s->next) {
      if (s->match != Platform::CssMatchPseudoClass) continue;
      m_testsPosition =
          s->pseudo == Platform::CssPseudoFirstChild || s->pseudo == Platform::CssPseudoLastChild ||
          s->pseudo == Platform::CssPseudoNthChild || s->pseudo == Platform::CssPseudoNthLastChild;
    }
    RuleEntry entry{m_ruleCounter + index, specificity, pseudoElement, rule, first, AncestorKeys(first)};
    const auto [kind, key] = IndexKey(first);
    Bucket& bucket = FileBucket(kind, key);
    if (entry.ancestorKeys.empty()) {
      bucket.open.push_back(std::move(entry));
    } else {
      const size_t key = entry.ancestorKeys.front();
      bucket.byAncestor[key].push_back(std::move(entry));
    }
  }
}

void CManager::AddStyleText(const char* text) {
  if (!text || !*text) return;
  if (CStylesheet* sheet = CStylesheet::FromText(text)) {
    AddStylesheet(sheet, {});
    sheet->Release();
  }
}

namespace {

size_t SlotOf(size_t hash, size_t mask) {
  // The key hashes end in a multiple of 31 plus the kind: mix the high bits in before masking.
  hash ^= hash >> 29;
  hash *= 0xbf58476d1ce4e5b9ull;
  return (hash ^ (hash >> 32)) & mask;
}

}  // namespace

CManager::Bucket& CManager::FileBucket(char kind, std::string_view key) {
  if (kind == 0) {
    if (m_universal == kNoBucket) {
      m_universal = static_cast<uint32_t>(m_buckets.size());
      m_buckets.emplace_back();
    }
    return m_buckets[m_universal];
  }
  const size_t hash = StyleKeyHash(kind, key);
  if (const uint32_t known = FindBucketIndex(kind, key, hash); known != kNoBucket) return m_buckets[known];
  // At most half full, so that a miss ends after a probe or two.
  if ((m_buckets.size() + 1) * 2 > m_slots.size()) {
    tq_vector<IndexSlot> old = std::move(m_slots);
    m_slots.assign(std::max<size_t>(64, old.size() * 2), IndexSlot{});
    for (IndexSlot& slot : old) {
      if (slot.bucket == kNoBucket) continue;
      size_t at = SlotOf(slot.hash, m_slots.size() - 1);
      while (m_slots[at].bucket != kNoBucket) at = (at + 1) & (m_slots.size() - 1);
      m_slots[at] = std::move(slot);
    }
  }
  size_t at = SlotOf(hash, m_slots.size() - 1);
  while (m_slots[at].bucket != kNoBucket) at = (at + 1) & (m_slots.size() - 1);
  m_slots[at] = IndexSlot{hash, static_cast<uint32_t>(m_buckets.size()), kind, AString(key)};
  return m_buckets.emplace_back();
}

uint32_t CManager::FindBucketIndex(char kind, std::string_view key, size_t hash) const {
  if (m_slots.empty()) return kNoBucket;
  const size_t mask = m_slots.size() - 1;
  for (size_t at = SlotOf(hash, mask);; at = (at + 1) & mask) {
    const IndexSlot& slot = m_slots[at];
    if (slot.bucket == kNoBucket || (slot.hash == hash && slot.kind == kind && slot.key == key))
      return slot.bucket;
  }
}

const CManager::Bucket* CManager::FindBucket(char kind, std::string_view key, size_t hash) const {
  const uint32_t index = FindBucketIndex(kind, key, hash);
  return index == kNoBucket ? nullptr : &m_buckets[index];
}

void CManager::StyleNode(INodeStyler* element, const char* styleText) {
  if (!element) return;
  const bool hasInline = styleText && *styleText;
  if (m_buckets.empty() && !hasInline) return;
  // Taken out while in use, should a receiver style another element meanwhile.
  tq_vector<const RuleEntry*> matched = std::move(m_matched);
  matched.clear();
  if (m_examined.size() < m_ruleCounter) m_examined.resize(m_ruleCounter, 0);
  if (++m_styling == 0) {
    std::fill(m_examined.begin(), m_examined.end(), 0);
    m_styling = 1;
  }
  KeyCache classes;
  StyleKeys& self = classes.Of(element);
  // The keys of every ancestor, for the quick rejection of selectors: gathered when a bucket
  // first needs them, so that pages whose rules need no ancestors pay nothing for them.
  const tq_vector<size_t>* ancestors = nullptr;
  tq_vector<size_t> walked;
  bool gathered = false, filter = true;
  const auto gather = [&] {
    if (gathered) return;
    gathered = true;
    if (ReadKeptAncestors(element, self)) {
      filter = self.ancestorState == StyleKeys::kAncestorsRead;
      ancestors = &self.ancestors;
      return;
    }
    // Elements that keep no keys are walked for each styling, and only for shallow chains, so
    // that deep trees cost no more than the matching itself. Past that depth every selector of a
    // bucket is tried.
    constexpr int kFilterDepth = 32;
    int depth = 0;
    for (INodeStyler* up = element->GetParent(); up; up = up->GetParent()) {
      if (++depth > kFilterDepth) {
        filter = false;
        return;
      }
      const StyleKeys& keys = classes.Of(up);
      walked.push_back(keys.tagHash);
      if (!keys.id.empty()) walked.push_back(keys.idHash);
      walked.insert(walked.end(), keys.classHashes.begin(), keys.classHashes.end());
    }
    std::sort(walked.begin(), walked.end());
    walked.erase(std::unique(walked.begin(), walked.end()), walked.end());
    ancestors = &walked;
  };
  const auto among = [&](size_t key) {
    return std::binary_search(ancestors->begin(), ancestors->end(), key);
  };
  const auto possible = [&](const RuleEntry& entry) {
    if (!filter) return true;
    for (size_t key : entry.ancestorKeys) {
      if (!among(key)) return false;
    }
    return true;
  };
  // A rule enters once per box it styles, with the highest specificity among its matching
  // selectors ("p, #a p" matched by both counts as #a p).
  const auto add = [&](const RuleEntry& entry) {
    if (m_examined[entry.order] == m_styling) {
      for (const RuleEntry*& known : matched) {
        if (known->order != entry.order || known->pseudoElement != entry.pseudoElement) continue;
        if (entry.specificity > known->specificity) known = &entry;
        return;
      }
    }
    m_examined[entry.order] = m_styling;
    matched.push_back(&entry);
  };
  const auto tryEntries = [&](const tq_vector<RuleEntry>& entries) {
    for (const RuleEntry& entry : entries) {
      if (!entry.selector->unusable && possible(entry) && MatchChain(element, entry.selector, classes))
        add(entry);
    }
  };
  const auto tryBucket = [&](const Bucket* bucket) {
    if (!bucket) return;
    tryEntries(bucket->open);
    if (bucket->byAncestor.empty()) return;
    gather();
    if (!filter) {
      for (const auto& [ancestor, entries] : bucket->byAncestor) tryEntries(entries);
      return;
    }
    // Whichever is smaller: the ancestors' keys or the bucket's.
    if (ancestors->size() <= bucket->byAncestor.size()) {
      for (size_t key : *ancestors) {
        const auto found = bucket->byAncestor.find(key);
        if (found != bucket->byAncestor.end()) tryEntries(found->second);
      }
    } else {
      for (const auto& [ancestor, entries] : bucket->byAncestor) {
        if (among(ancestor)) tryEntries(entries);
      }
    }
  };
  if (m_universal != kNoBucket) tryBucket(&m_buckets[m_universal]);
  tryBucket(FindBucket(KeyType, self.tag, self.tagHash));
  for (size_t i = 0; i < self.classes.size(); ++i)
    tryBucket(FindBucket(KeyClass, self.classes[i], self.classHashes[i]));
  if (!self.id.empty()) tryBucket(FindBucket(KeyId, self.id, self.idHash));

  // A rule is in the list once per box, so this order is total and a plain sort (which, unlike a
  // stable one, takes no buffer) gives the one cascade order.
  std::sort(matched.begin(), matched.end(), [](const RuleEntry* a, const RuleEntry* b) {
    if (a->specificity != b->specificity) return a->specificity < b->specificity;
    if (a->order != b->order) return a->order < b->order;
    return a->pseudoElement < b->pseudoElement;
  });

  Declarations scratch;
  const Declarations* inlineDeclarations = hasInline ? InlineDeclarations(styleText, scratch) : nullptr;

  // Normal declarations in cascade order, the style attribute last; then the important ones the
  // same way, so that an important declaration wins over every normal one.
  for (Importance important : {ApplyNormal, ApplyImportant}) {
    for (const RuleEntry* entry : matched) {
      if (entry->pseudoElement == 0) ApplyPass(element, RuleDeclarations(*entry), important);
    }
    if (inlineDeclarations) ApplyPass(element, *inlineDeclarations, important);
  }
  for (Importance important : {ApplyNormal, ApplyImportant}) {
    for (const RuleEntry* entry : matched) {
      if (entry->pseudoElement == 0) continue;
      if (INodeStyler* box = element->GetPseudoElement(static_cast<int32_t>(entry->pseudoElement))) {
        ApplyPass(box, RuleDeclarations(*entry), important);
      }
    }
  }
  m_matched = std::move(matched);
}

bool CManager::ReadKeptAncestors(INodeStyler* element, StyleKeys& keys) {
  if (element->GetStyleKeys() != &keys) return false;
  if (keys.ancestorState != StyleKeys::kAncestorsUnread) return true;
  // The chain up to the nearest ancestor whose list is read, or the top; then each list from the
  // one above it, top down. Every element of the chain must keep its keys.
  tq_vector<AncestorLink>& chain = m_chainScratch;
  chain.clear();
  INodeStyler* node = element;
  StyleKeys* at = &keys;
  while (at->ancestorState == StyleKeys::kAncestorsUnread) {
    INodeStyler* parent = node->GetParent();
    StyleKeys* above = parent ? parent->GetStyleKeys() : nullptr;
    if (parent && !above) return false;
    chain.push_back({at, above});
    if (!parent) break;
    node = parent;
    at = above;
  }
  // Beyond this many keys the list would cost more to search than the selectors it rejects.
  constexpr size_t kMaxAncestorKeys = 256;
  for (auto link = chain.rbegin(); link != chain.rend(); ++link) {
    StyleKeys& own = *link->keys;
    own.ancestors.clear();
    own.ancestorState = StyleKeys::kAncestorsRead;
    if (!link->parent) continue;
    if (link->parent->ancestorState == StyleKeys::kAncestorsUnbounded) {
      own.ancestorState = StyleKeys::kAncestorsUnbounded;
      continue;
    }
    own.TakeAncestorsOf(*link->parent);
    if (own.ancestors.size() > kMaxAncestorKeys) {
      own.ancestors = tq_vector<size_t>();
      own.ancestorState = StyleKeys::kAncestorsUnbounded;
    }
  }
  return true;
}

const CManager::Declarations& CManager::RuleDeclarations(const RuleEntry& entry) {
  if (m_declarations.size() <= entry.order) m_declarations.resize(m_ruleCounter);
  std::unique_ptr<Declarations>& known = m_declarations[entry.order];
  if (!known) known = std::make_unique<Declarations>(ParseDeclarations(GetRuleDeclarations(entry.rule)));
  return *known;
}

const CManager::Declarations* CManager::InlineDeclarations(const char* text, Declarations& scratch) {
  // Bounded, so that a page of distinct long style attributes costs no more than reading each.
  constexpr size_t kKeptStyles = 4096, kKeptLength = 512;
  const std::string_view key(text);
  if (key.size() <= kKeptLength) {
    if (const auto it = m_inlineStyles.find(key); it != m_inlineStyles.end()) return &it->second;
  }
  ISmartPtr<IStylesheet> sheet = ISmartPtr<IStylesheet>::Adopt(CStylesheet::FromDeclarations(text));
  scratch = ParseDeclarations(sheet ? sheet->GetDeclarations() : nullptr);
  if (key.size() > kKeptLength || m_inlineStyles.size() >= kKeptStyles) return &scratch;
  return &m_inlineStyles.emplace(AString(key), std::move(scratch)).first->second;
}

void CManager::ApplyInlineStyle(INodeStyler* element, const char* text) {
  if (!element || !text || !*text) return;
  ISmartPtr<IStylesheet> sheet = ISmartPtr<IStylesheet>::Adopt(CStylesheet::FromDeclarations(text));
  if (sheet) ApplyDeclarations(element, sheet->GetDeclarations());
}

void CManager::ApplyDeclarations(INodeStyler* element, const CssArray<CssDeclaration>* declarations) {
  if (element) ApplyPass(element, ParseDeclarations(declarations), ApplyAll);
}

tq_vector<ParsedDeclaration> CManager::ParseDeclarations(const CssArray<CssDeclaration>* declarations) {
  tq_vector<ParsedDeclaration> parsed;
  if (!declarations) return parsed;
  for (uint32_t i = 0; i < declarations->count; ++i) {
    const CssDeclaration* declaration = declarations->items[i];
    if (!AreValuesSupported(declaration)) continue;
    parsed.emplace_back(declaration->property ? declaration->property : "", DeclarationText(declaration),
                        declaration->important);
  }
  return parsed;
}

void CManager::ApplyPass(INodeStyler* element, const Declarations& declarations, Importance which) {
  for (const ParsedDeclaration& declaration : declarations) {
    if (which != ApplyAll && declaration.important != (which == ApplyImportant)) continue;
    element->ApplyDeclaration(declaration);
  }
}

void AppendFontFamily(WString& text, const CValue& value) {
  WString name;
  if (value.m_kind == ValueText) {
    name = value.GetTextUtf8();
  } else if (value.m_kind == ValueKeyword && value.m_group == 4) {
    if (const char16_t* concrete = ConcreteFamily(value.m_id)) name = concrete;
  }
  if (name.empty()) return;
  if (!text.empty()) text += u',';
  text += name;
}

bool FontFamilyListToText(CValue& value, WString& text) {
  if (value.m_kind == ValueListStart) {
    while (value.Next() && value.IsValue()) AppendFontFamily(text, value);
  } else {
    AppendFontFamily(text, value);
  }
  return text.size() > 1;
}

WString ResolveFontSource(CValue& value, const CUrlParts& base) {
  if (value.m_kind != ValueUrl) return WString();
  WString source = CUrlParts(value.GetTextUtf8(), &base).ToString(false);
  if (value.Next() && value.m_kind == ValueFormat && Lower(value.m_token) != "truetype") source.clear();
  return source;
}

void CManager::AddFontFace(const CssArray<CssDeclaration>* declarations, const CUrlParts& base) {
  if (!declarations) return;
  int32_t weight = 400, stretch = 5, style = 0;
  WString family, source;
  for (uint32_t i = 0; i < declarations->count; ++i) {
    const CssDeclaration* declaration = declarations->items[i];
    if (!AreValuesSupported(declaration)) continue;
    const AString property = Lower(declaration->property ? declaration->property : "");
    const AString text = DeclarationText(declaration);
    if (property == "src") {
      size_t start = 0;
      while (source.empty() && start < text.size()) {
        size_t end = text.find(',', start);
        if (end == AString::npos) end = text.size();
        if (end > start) {
          CValue item(std::string_view(text).substr(start, end - start));
          source = ResolveFontSource(item, base);
        }
        start = end + 1;
      }
    } else if (property == "font-family") {
      CValue value(text);
      family.clear();
      if (FontFamilyListToText(value, family)) family = LowerWide(family);
    } else if (property == "font-stretch") {
      CValue value(text);
      if (value.IsNormal()) {
        stretch = 5;
      } else if (value.m_kind == ValueKeyword && value.m_group == 8) {
        stretch = value.m_id;
      }
    } else if (property == "font-style") {
      CValue value(text);
      if (value.IsNormal()) {
        style = 0;
      } else if (value.m_kind == ValueKeyword && value.m_group == 6) {
        style = value.m_id;
      }
    } else if (property == "font-weight") {
      CValue value(text);
      bool bold = false;
      if (value.IsNormal()) {
        weight = 400;
      } else if (value.m_kind == ValueKeyword && value.m_group == 7 && value.m_id == 0) {
        weight = 700;
        bold = true;
      } else if (value.m_kind == ValueNumber) {
        weight = static_cast<int32_t>(std::clamp(value.m_number, -1e6, 1e6));
      }
      if (!bold) weight = std::clamp(weight, 100, 900);
    }
  }
  if (family.empty() || source.empty()) return;
  Log::ILog* log = Log::CLog::Instance();
  if (log && log->IsLevel(5))
    LogLine(log) << "TQ: "
                 << "CSS font " << family << ", " << source << "\n";
  const uint32_t descriptor = static_cast<uint32_t>(weight / 50) | static_cast<uint32_t>(stretch & 0xF) << 8 |
                              static_cast<uint32_t>(style & 0x3) << 12;
  m_fontFaces[family].push_back({std::move(source), descriptor});
}

const char16_t* CManager::FindFontFace(std::u16string_view family, uint32_t wanted) const {
  const auto it = m_fontFaces.find(LowerWide(family));
  if (it == m_fontFaces.end() || it->second.empty()) return nullptr;
  const FontFace* best = nullptr;
  int32_t bestDistance = 0;
  for (const FontFace& face : it->second) {
    const int32_t distance = Distance(face.descriptor, wanted);
    if (distance == 0) return face.source.c_str();
    if (!best || distance < bestDistance) {
      best = &face;
      bestDistance = distance;
    }
  }
  return best->source.c_str();
}

}  // namespace TQ::CSS
