#include "engine/pdf/document/navigation/page_labels.h"

#include <algorithm>
#include <string_view>

#include "engine/foundation/errors.h"
#include "engine/pdf/document/properties/document_values.h"
#include "engine/pdf/objects/model/indirect.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"

namespace TQ {
namespace PDF {

namespace {

constexpr std::string_view kStyleNames[] = {"", "D", "R", "r", "A", "a"};

void AppendDecimal(WString& text, uint64_t n) {
  char16_t digits[20];
  int count = 0;
  do {
    digits[count++] = static_cast<char16_t>(u'0' + n % 10);
    n /= 10;
  } while (n != 0);
  while (count > 0) text.push_back(digits[--count]);
}

// The classical numeral, as every viewer shows it: 4 iv, 49 xlix, 1999 mcmxcix, one "m" per
// thousand; 0 gives nothing.
void AppendRoman(WString& text, uint64_t n, bool upperCase) {
  struct Step {
    uint64_t value;
    const char* digits;
  };
  static constexpr Step kSteps[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"},
                                    {90, "xc"},  {50, "l"},   {40, "xl"}, {10, "x"},   {9, "ix"},
                                    {5, "v"},    {4, "iv"},   {1, "i"}};
  for (const Step& step : kSteps) {
    for (; n >= step.value; n -= step.value) {
      for (const char* c = step.digits; *c; ++c)
        text.push_back(static_cast<char16_t>(upperCase ? *c - 32 : *c));
    }
  }
}

// 1 A, 26 Z, 27 AA, 52 ZZ, 53 AAA; from 100 repeats on, 100 letters and "...".
void AppendLetters(WString& text, uint64_t n, bool upperCase) {
  if (n == 0) return;
  const char16_t letter = static_cast<char16_t>((upperCase ? u'A' : u'a') + (n - 1) % 26);
  const uint64_t repeats = (n - 1) / 26 + 1;
  text.append(static_cast<size_t>(std::min<uint64_t>(repeats, 100)), letter);
  if (repeats >= 100) text.append(u"...");
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// One range

uint32_t CPageLabels::GetStart() {
  INumeric* start = GetDictionary()->GetNumeric("St");
  return start ? start->GetUInt() : 1;
}

void CPageLabels::SetStart(int32_t start) {
  IDictionary* label = GetDictionary();
  INumeric* current = label->GetNumeric("St");
  if (current && current->GetReal() == start) return;
  label->Set("St", MakeNumber(label->GetObjectFactory(), start));
}

int32_t CPageLabels::GetStyle() {
  IName* style = GetDictionary()->GetName("S");
  if (!style || style->GetValue().empty()) return PageLabelNone;
  for (int32_t i = PageLabelDecimal; i <= PageLabelLowerLetters; ++i) {
    if (style->GetValue()[0] == kStyleNames[i][0]) return i;
  }
  return PageLabelNone;
}

void CPageLabels::SetStyle(int32_t style) {
  if (style == GetStyle()) return;
  IDictionary* label = GetDictionary();
  if (style == PageLabelNone) {
    label->Remove("S");
    return;
  }
  const std::string_view name =
      style >= PageLabelDecimal && style <= PageLabelLowerLetters ? kStyleNames[style] : "-";
  label->Set("S", label->GetObjectFactory()->CreateName(name, true, false));
}

ISmartPtr<IStr> CPageLabels::GetPrefix() {
  IString* prefix = GetDictionary()->GetString("P");
  return prefix ? prefix->GetText() : nullptr;
}

void CPageLabels::SetPrefix(const char16_t* prefix) {
  if (!prefix) ThrowEngineError(ErrorInvalidParam);
  IDictionary* label = GetDictionary();
  if (!*prefix) {
    label->Remove("P");
    return;
  }
  const AString bytes = WideToPdfText(WString(prefix), false);
  IString* current = label->GetString("P");
  if (current && current->GetValue() == bytes) return;
  label->Set("P", label->GetObjectFactory()->CreateString(std::string_view(bytes.data(), bytes.size()), true,
                                                          false));
}

ISmartPtr<IPageLabels> GetPageLabelsObject(IDictionary* label) {
  return ISmartPtr<IPageLabels>(GetOrCreateDocObject<CPageLabels>(label).Get());
}

WString FormatPageLabel(IPageLabels* range, uint64_t n) {
  WString text;
  if (!range) {
    AppendDecimal(text, n);
    return text;
  }
  if (ISmartPtr<IStr> prefix = range->GetPrefix()) text = GetRefStringText(prefix.Get());
  switch (range->GetStyle()) {
    case PageLabelDecimal:
      AppendDecimal(text, n);
      break;
    case PageLabelUpperRoman:
    case PageLabelLowerRoman:
      if (n > CLabelsTree::kMaxRoman) {
        AppendDecimal(text, n);
      } else {
        AppendRoman(text, n, range->GetStyle() == PageLabelUpperRoman);
      }
      break;
    case PageLabelUpperLetters:
    case PageLabelLowerLetters:
      AppendLetters(text, n, range->GetStyle() == PageLabelUpperLetters);
      break;
    default:
      break;
  }
  return text;
}

// ---------------------------------------------------------------------------------------------
// The tree

CLabelsTree::CLabelsTree(IDictionary* root) : CDocObjectT(root) {
  m_tree.owner = AsRefObject();
  NumberTreeInit(m_tree, root);
}

const tq_vector<CLabelsTree::Range>& CLabelsTree::Ranges() {
  if (m_rangesRead && m_rangesOf == m_tree.changes) return m_ranges;
  NumberTreeEntries entries;
  NumberTreeGetEntries(m_tree.root, entries);
  m_ranges.clear();
  m_ranges.reserve(entries.size());
  for (const NumberTreeEntry& entry : entries)
    m_ranges.push_back({static_cast<uint32_t>(entry.first), entry.second});
  // A key stored twice counts where it comes first in the tree.
  std::stable_sort(m_ranges.begin(), m_ranges.end(),
                   [](const Range& a, const Range& b) { return a.key < b.key; });
  m_ranges.erase(std::unique(m_ranges.begin(), m_ranges.end(),
                             [](const Range& a, const Range& b) { return a.key == b.key; }),
                 m_ranges.end());
  m_rangesOf = m_tree.changes;
  m_rangesRead = true;
  return m_ranges;
}

int32_t CLabelsTree::FindRange(uint32_t index) {
  const tq_vector<Range>& ranges = Ranges();
  auto it = std::upper_bound(ranges.begin(), ranges.end(), index,
                             [](uint32_t i, const Range& range) { return i < range.key; });
  if (it == ranges.begin()) return -1;
  return static_cast<int32_t>(it - ranges.begin() - 1);
}

int32_t CLabelsTree::GetRangeStart(int32_t index) {
  if (index == -1) return -1;
  const int32_t at = FindRange(static_cast<uint32_t>(index));
  return at < 0 ? -1 : static_cast<int32_t>(Ranges()[at].key);
}

ISmartPtr<IPageLabels> CLabelsTree::GetRange(int32_t index) {
  if (index == -1) return nullptr;
  const int32_t at = FindRange(static_cast<uint32_t>(index));
  if (at < 0) return nullptr;
  IDictionary* label = dynamic_cast<IDictionary*>(ResolveObject(Ranges()[at].value));
  return label && label->GetType() == ObjectDictionary ? GetPageLabelsObject(label) : nullptr;
}

WString CLabelsTree::GetLabel(uint32_t index) {
  const int32_t at = FindRange(index);
  if (at < 0) return FormatPageLabel(nullptr, uint64_t{index} + 1);
  const Range range = Ranges()[at];
  IDictionary* label = dynamic_cast<IDictionary*>(ResolveObject(range.value));
  // A value that is no label dictionary leaves the page without a range.
  if (!label || label->GetType() != ObjectDictionary) return FormatPageLabel(nullptr, uint64_t{index} + 1);
  ISmartPtr<IPageLabels> labels = GetPageLabelsObject(label);
  // In 64 bits: a range may start at the largest 32-bit number and go on past it.
  return FormatPageLabel(labels.Get(), uint64_t{labels->GetStart()} + (index - range.key));
}

IDictionary* CLabelsTree::NewDecimalLabel() {
  IObjectFactory* factory = GetDictionary()->GetObjectFactory();
  IDictionary* label = factory->CreateDictionary(nullptr, false);
  label->GetEntries()->Set("S", factory->CreateName("D", true, false));
  return label;
}

ISmartPtr<IPageLabels> CLabelsTree::AddRange(int32_t index) {
  if (index == -1) return nullptr;
  ISmartPtr<IPageLabels> range;
  if (GetRangeStart(index) == index && (range = GetRange(index))) {
    IDictionary* label = dynamic_cast<IDocObject*>(range.Get())->GetDictionary();
    range->SetStyle(PageLabelDecimal);
    label->Remove("P");
    label->Remove("St");
  } else {
    // The first page must start a range: pages before the new one keep the numbers they show.
    if (index != 0 && !NumberTreeLookupStored(m_tree, 0)) NumberTreeSet(m_tree, 0, NewDecimalLabel());
    // A key whose value is no label dictionary gives way to the new range.
    if (NumberTreeLookupStored(m_tree, index)) NumberTreeRemove(m_tree, index);
    IDictionary* label = NewDecimalLabel();
    NumberTreeSet(m_tree, index, label);
    range = GetPageLabelsObject(label);
  }
  SetModified(true);
  return range;
}

ISmartPtr<IPageLabels> CLabelsTree::GetNextRange(IPageLabels* range) {
  const tq_vector<Range>& ranges = Ranges();
  size_t next = 0;
  if (range) {
    auto* object = dynamic_cast<IDocObject*>(range);
    IDictionary* label = object ? object->GetDictionary() : nullptr;
    auto it = std::find_if(ranges.begin(), ranges.end(),
                           [&](const Range& r) { return label && ResolveObject(r.value) == label; });
    if (it == ranges.end()) return nullptr;
    next = static_cast<size_t>(it - ranges.begin()) + 1;
  }
  for (; next < ranges.size(); ++next) {
    IDictionary* label = dynamic_cast<IDictionary*>(ResolveObject(ranges[next].value));
    if (label && label->GetType() == ObjectDictionary) return GetPageLabelsObject(label);
  }
  return nullptr;
}

void CLabelsTree::RemoveRange(IPageLabels* range) {
  auto* object = dynamic_cast<IDocObject*>(range);
  if (!object) return;
  for (const Range& r : Ranges()) {
    if (ResolveObject(r.value) == object->GetDictionary()) {
      NumberTreeRemove(m_tree, static_cast<int32_t>(r.key));
      SetModified(true);
      return;
    }
  }
}

bool CLabelsTree::MoveKey(int32_t from, int32_t to, IObject* value) {
  if (!NumberTreeSet(m_tree, to, value)) return false;
  NumberTreeRemove(m_tree, from);
  return true;
}

void CLabelsTree::OnPageInserted(int32_t index) {
  if (IsEmpty() || index < 0) return;
  // The keys are listed before any moves: moving changes the tree under a walk.
  const tq_vector<Range> ranges = Ranges();
  for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
    const auto key = static_cast<int32_t>(it->key);
    if (key > index && key < INT32_MAX) MoveKey(key, key + 1, it->value);
  }
  SetModified(true);
}

void CLabelsTree::OnPageRemoved(int32_t index, uint32_t count) {
  if (IsEmpty() || index < 0) return;
  const int32_t start = GetRangeStart(index);
  if (static_cast<uint32_t>(index) == count) {
    if (start == index) NumberTreeRemove(m_tree, index);
    SetModified(true);
    return;
  }
  const tq_vector<Range> ranges = Ranges();
  for (const Range& range : ranges) {
    const auto key = static_cast<int32_t>(range.key);
    if (key <= index) continue;
    // The range of the removed page gives way to the one that now starts there.
    if (key == index + 1 && start == index) NumberTreeRemove(m_tree, index);
    MoveKey(key, key - 1, range.value);
  }
  SetModified(true);
}

}  // namespace PDF
}  // namespace TQ
