/*
 * Turns a document's numbering definitions into list levels and builds the label text of numbered
 * paragraphs. CNumStyles::Load reads definitions and instances into maps; GetLevel follows an
 * instance to its definition, merges overrides and returns a level attached to a CNumCounters.
 * GetLabelText is no plain getter: it advances the shared count, so it has to be called once per
 * paragraph, in document order. Instances without overrides share their definition's counters and
 * continue one another, while an instance with overrides counts alone.
 */
#include "engine/ooxml/docx/docx_numbering.h"

#include <algorithm>
#include <cstdio>

#include "engine/documents/packages/opc_part.h"
#include "engine/foundation/text/number_text.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/ooxml/docx/docx_properties.h"
#include "engine/ooxml/ooxml_xml.h"
#include "engine/ooxml/package_entries.h"

namespace TQ::OOXML::DOCX {

namespace {

constexpr char16_t kNumberingRelationship[] =
    u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering";
constexpr char16_t kStylesRelationship[] =
    u"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";

bool IsElement(const XML::Node* node) { return node && node->GetType() == XML::XmlElement; }

// Text nodes, comments and null give an empty string, so callers can read name[0] and compare
// names without a check of their own.
const char16_t* LocalName(const XML::Node* node) {
  const char16_t* name = IsElement(node) ? node->GetLocalName() : nullptr;
  return name ? name : u"";
}

const char16_t* ValueOf(const XML::Node* element) { return XmlGetAttributeText(element, u"val", nullptr); }

// The integer of "val", 0 without one.
int32_t IntValueOf(const XML::Node* element) { return XmlTextToInt(ValueOf(element)); }

// The instance id takes the low 24 bits and the level the 8 above them: numId 5 at level 2 is
// 0x02000005.
uint32_t LevelKey(int32_t numId, int32_t ilvl) {
  return (static_cast<uint32_t>(numId) & 0xffffff) | (static_cast<uint32_t>(ilvl) << 24);
}

}  // namespace

int32_t NumberFormatFromWord(const char16_t* word) {
  static constexpr struct {
    const char16_t* word;
    int32_t format;
  } kFormats[] = {
      {u"none", NumberFormatNone},
      {u"bullet", NumberFormatBullet},
      {u"decimal", NumberFormatDecimal},
      {u"lowerLetter", NumberFormatLowerLetter},
      {u"upperLetter", NumberFormatUpperLetter},
      {u"lowerRoman", NumberFormatLowerRoman},
      {u"upperRoman", NumberFormatUpperRoman},
      {u"russianLower", NumberFormatRussianLower},
      {u"russianUpper", NumberFormatRussianUpper},
  };
  for (const auto& f : kFormats)
    if (XmlTextEquals(word, f.word)) return f.format;
  // Words outside the table, such as decimalZero, are numbered in plain decimals.
  return NumberFormatDecimal;
}

// --- CNumberingLevelStyle ---

CNumberingLevelStyle::CNumberingLevelStyle(int32_t level) : m_level(level) {}

// A level without ilvl gets kMaxNumberingLevels, one past the last valid index, and so fails the
// range checks with which CNumStyle and CNumInstance take levels in.
CNumberingLevelStyle::CNumberingLevelStyle(const XML::Node* element)
    : m_level(XmlGetIntAttribute(element, u"ilvl", kMaxNumberingLevels)) {
  for (const XML::Node* child = element->GetFirstChild(); child; child = child->GetNextSibling()) {
    if (!IsElement(child)) continue;
    const char16_t* name = LocalName(child);
    // Children are told apart by single letters and not by the whole name: after the first letter,
    // lvlText and lvlRestart by the fourth, and numFmt, pPr, pStyle, rPr, start and suff by the
    // second.
    switch (name[0]) {
      case u'l':
        // A shorter name ends before index 3, so name[3] must not be read.
        if (XmlTextLength(name) < 4) break;
        if (name[3] == u'T') {
          // Set even when val is missing. Such an lvlText counts as given and empty, and Complete
          // does not put the base's text in its place.
          m_hasLevelText = true;
          if (const char16_t* text = ValueOf(child)) m_levelText = text;
        } else if (name[3] == u'R') {
          m_restart = IntValueOf(child);
        }
        break;
      case u'n':
        if (name[1] == u'u') m_format = NumberFormatFromWord(ValueOf(child));
        break;
      case u'p':
        if (name[1] == u'P') {
          m_paragraph = CParagraphProperties::Load(child);
        } else if (name[1] == u'S') {
          if (const char16_t* style = ValueOf(child)) m_paragraphStyle = style;
        }
        break;
      case u'r':
        if (name[1] == u'P') m_run = CRunProperties::Load(child);
        break;
      case u's':
        if (name[1] == u't') {
          m_start = IntValueOf(child);
        } else if (name[1] == u'u') {
          // A suff without its word says nothing.
          if (const char16_t* word = ValueOf(child)) m_suffix = word[0] == u'n' ? 0 : word[0] == u's' ? 1 : 2;
        }
        break;
      default:
        break;
    }
  }
}

// m_counters and m_ilvl are not copied: the copy belongs to no list until Attach is called, and
// must not count in the original's. Paragraph and run properties are shared by pointer, not
// duplicated.
CNumberingLevelStyle::CNumberingLevelStyle(const CNumberingLevelStyle& other)
    : CRefCounter(other),
      m_level(other.m_level),
      m_paragraphStyle(other.m_paragraphStyle),
      m_format(other.m_format),
      m_levelText(other.m_levelText),
      m_hasLevelText(other.m_hasLevelText),
      m_suffix(other.m_suffix),
      m_start(other.m_start),
      m_restart(other.m_restart),
      m_paragraph(other.m_paragraph),
      m_run(other.m_run) {}

CNumberingLevelStyle::~CNumberingLevelStyle() {
  // The counters hold plain pointers to their levels and may outlive this one, so its slot is
  // cleared. The comparison leaves the slot alone when another level has since been attached
  // there.
  if (m_counters && m_ilvl >= 0 && m_counters->levels[m_ilvl] == this) m_counters->levels[m_ilvl] = nullptr;
}

const char16_t* CNumberingLevelStyle::GetParagraphStyle() {
  return m_paragraphStyle.empty() ? nullptr : m_paragraphStyle.c_str();
}

ISmartPtr<CParagraphProperties> CNumberingLevelStyle::GetParagraphProperties() { return m_paragraph; }

ISmartPtr<CRunProperties> CNumberingLevelStyle::GetRunProperties() { return m_run; }

namespace {
// -1 marks a value the document did not give. The getters turn it into nullopt so that callers do
// not take it for a number.
std::optional<int32_t> Given(int32_t value) {
  return value == -1 ? std::nullopt : std::optional<int32_t>(value);
}
}  // namespace

std::optional<int32_t> CNumberingLevelStyle::GetNumberFormat() { return Given(m_format); }
std::optional<int32_t> CNumberingLevelStyle::GetSuffix() { return Given(m_suffix); }
std::optional<int32_t> CNumberingLevelStyle::GetStart() { return Given(m_start); }
std::optional<int32_t> CNumberingLevelStyle::GetRestart() { return Given(m_restart); }

const char16_t* CNumberingLevelStyle::GetLevelText() {
  return m_hasLevelText ? m_levelText.c_str() : nullptr;
}

// 2 is the tab, which the element constructor also stores for a word that begins with neither n
// (0) nor s (1).
int32_t CNumberingLevelStyle::GetSuffixOrTab() { return m_suffix == -1 ? 2 : m_suffix; }

// Fills in only what this level lacks, so its own values win. An override with upperRoman and no
// start, over a decimal base that starts at 3, ends as upperRoman from 3. Properties are taken
// over whole and not merged: a level with paragraph properties of its own gets none of the base's.
void CNumberingLevelStyle::Complete(const CNumberingLevelStyle& base) {
  if (m_paragraphStyle.empty() && !base.m_paragraphStyle.empty()) m_paragraphStyle = base.m_paragraphStyle;
  if (!m_hasLevelText && base.m_hasLevelText) {
    m_levelText = base.m_levelText;
    m_hasLevelText = true;
  }
  if (m_start == -1) m_start = base.m_start;
  if (m_restart == -1) m_restart = base.m_restart;
  if (m_format == -1) m_format = base.m_format;
  if (m_suffix == -1) m_suffix = base.m_suffix;
  if (!m_paragraph) m_paragraph = base.m_paragraph;
  if (!m_run) m_run = base.m_run;
}

// The level holds a reference to the counters, and they point back without one; counting both ways
// would keep both from ever being freed. An index out of range leaves the level unattached.
void CNumberingLevelStyle::Attach(CNumCounters* counters, int32_t ilvl) {
  if (ilvl < 0 || ilvl >= kMaxNumberingLevels) return;
  m_counters = ISmartPtr<CNumCounters>(counters);
  m_ilvl = ilvl;
  counters->levels[ilvl] = this;
}

uint32_t CNumberingLevelStyle::FirstNumber() const {
  // A start of 0 is kept and counts from 0. Only a missing or negative start becomes 1.
  return m_start < 0 ? 1u : static_cast<uint32_t>(m_start);
}

bool CNumberingLevelStyle::RestartsAfter(int32_t higher) const {
  // lvlRestart names (one-based) the deepest level whose advance still restarts this one; 0
  // never restarts it. Without it any higher level does.
  if (m_restart < 0) return true;
  // The argument is zero-based and m_restart one-based. With 2 stored, levels 0 and 1 restart this
  // one (0 < 2, 1 < 2) and level 2 does not.
  return m_restart != 0 && higher < m_restart;
}

// The default branch also takes -1, so a level without a format is written in decimals when
// another level's text names it.
WString CNumberingLevelStyle::NumberText(int32_t format, uint32_t n) {
  switch (format) {
    case NumberFormatNone:
    case NumberFormatBullet:
      return {};
    case NumberFormatLowerLetter:
    case NumberFormatRussianLower:
      return FormatLetterNumeral(n, false);
    case NumberFormatUpperLetter:
    case NumberFormatRussianUpper:
      return FormatLetterNumeral(n, true);
    case NumberFormatLowerRoman:
      return FormatRomanNumeral(n, false);
    case NumberFormatUpperRoman:
      return FormatRomanNumeral(n, true);
    default: {
      // A 32-bit number has at most 10 digits, so the terminator always fits.
      char digits[16];
      std::snprintf(digits, sizeof digits, "%u", n);
      WString text;
      for (const char* d = digits; *d; ++d) text.push_back(static_cast<char16_t>(*d));
      return text;
    }
  }
}

// With level 0 as "%1." and level 1 as "%1.%2", both decimal from 1 and without lvlRestart, calls
// on levels 0, 1, 1, 0, 1 give 1., 1.1, 1.2, 2., 2.1.
void CNumberingLevelStyle::GetLabelText(WString& label) {
  label.clear();
  if (!m_hasLevelText) return;
  // A bullet level with an empty text gets a round bullet; with any other format the label stays
  // empty. Neither case touches a counter.
  if (m_levelText.empty()) {
    if (m_format == NumberFormatBullet) label = u"\u2022";
    return;
  }
  // Here a level that states no format is handled like none: its text is used as written and no
  // count moves.
  const int32_t format = m_format == -1 ? NumberFormatNone : m_format;
  if (format == NumberFormatNone || format == NumberFormatBullet) {
    label = m_levelText;
    return;
  }
  // If no digit follows the first percent sign, the text is fixed and is returned before any
  // counter is touched.
  const size_t percent = m_levelText.find(u'%');
  if (percent == WString::npos || percent + 1 >= m_levelText.size() || m_levelText[percent + 1] < u'0' ||
      m_levelText[percent + 1] > u'9') {
    label = m_levelText;
    return;
  }
  // A level outside a list (never attached) counts on its own.
  if (!m_counters) {
    m_counters = MakeRef<CNumCounters>();
    // m_level is out of range when the element had no ilvl, and m_ilvl indexes the arrays below,
    // hence the clamp. The counters stay with the level, so its next call continues the count.
    m_ilvl = std::clamp(m_level, 0, kMaxNumberingLevels - 1);
    m_counters->levels[m_ilvl] = this;
  }
  CNumCounters& list = *m_counters;
  std::optional<uint32_t>& own = list.current[m_ilvl];
  // An empty slot means nothing has been counted since the beginning or the last restart, so the
  // first number is taken unchanged: a start of 3 gives 3, 4, 5.
  own = own ? *own + 1 : FirstNumber();
  // Deeper counts are emptied and not set to their start, or the next paragraph there would get
  // one more than its first number. A slot without a level has no restart rule and is emptied too.
  for (int32_t deeper = m_ilvl + 1; deeper < kMaxNumberingLevels; ++deeper) {
    const CNumberingLevelStyle* level = list.levels[deeper];
    if (!level || level->RestartsAfter(m_ilvl)) list.current[deeper].reset();
  }
  for (size_t i = 0; i < m_levelText.size(); ++i) {
    const char16_t c = m_levelText[i];
    const char16_t digit = i + 1 < m_levelText.size() ? m_levelText[i + 1] : u'\0';
    // Only %1 to %9 are placeholders. Everything else is copied as it stands, including a percent
    // sign at the end of the text.
    if (c != u'%' || digit < u'1' || digit > u'9') {
      label.push_back(c);
      continue;
    }
    const int32_t named = digit - u'1';
    const CNumberingLevelStyle* level = list.levels[named];
    // A named level that has not counted yet shows its first number, but its slot stays empty. Its
    // own first paragraph therefore still gets that number and not the next one.
    const uint32_t number = list.current[named] ? *list.current[named] : level ? level->FirstNumber() : 1u;
    // Each placeholder is written in its own level's format.
    label += NumberText(level ? level->m_format : NumberFormatDecimal, number);
    // Skips the digit, which would otherwise be copied into the label after the number.
    ++i;
  }
}

// --- CNumStyle ---

CNumStyle::CNumStyle(const XML::Node* element)
    : m_abstractId(XmlGetIntAttribute(element, u"abstractNumId", 0xffff)) {
  m_levels.reserve(kMaxNumberingLevels);
  for (const XML::Node* child = element->GetFirstChild(); child; child = child->GetNextSibling()) {
    const char16_t* name = LocalName(child);
    // The link counts only for a definition without levels; ResolveAbstract returns one that has
    // levels without following it.
    if (XmlTextEquals(name, u"numStyleLink")) {
      if (const char16_t* style = ValueOf(child)) m_styleLink = style;
      continue;
    }
    if (!XmlTextEquals(name, u"lvl")) continue;
    auto level = MakeRef<CNumberingLevelStyle>(child);
    const int32_t ilvl = level->GetLevel();
    if (ilvl < 0 || ilvl >= kMaxNumberingLevels) continue;
    // The position in m_levels must equal ilvl, so gaps are filled with default levels. If levels
    // 0 and 3 come first, 1 and 2 are added, and a later lvl 1 replaces the filler. Of two levels
    // with the same ilvl the last one stays.
    while (static_cast<int32_t>(m_levels.size()) < ilvl)
      m_levels.push_back(MakeRef<CNumberingLevelStyle>(static_cast<int32_t>(m_levels.size())));
    if (static_cast<int32_t>(m_levels.size()) == ilvl) {
      m_levels.push_back(level);
    } else {
      m_levels[ilvl] = level;
    }
  }
}

// The definition keeps ownership of the level returned.
CNumberingLevelStyle* CNumStyle::GetLevel(int32_t ilvl) const {
  return ilvl >= 0 && ilvl < GetLevelCount() ? m_levels[ilvl].Get() : nullptr;
}

// The first call attaches all levels to one new set of counters. Later calls return the same set,
// so numbers already reached are kept.
CNumCounters* CNumStyle::GetCounters() {
  if (!m_counters) {
    m_counters = MakeRef<CNumCounters>();
    for (int32_t i = 0; i < GetLevelCount(); ++i) m_levels[i]->Attach(m_counters.Get(), i);
  }
  return m_counters.Get();
}

// --- CNumInstance ---

CNumInstance::CNumInstance(const XML::Node* element)
    : m_numId(XmlGetIntAttribute(element, u"numId", 0xffff)) {
  for (const XML::Node* child = element->GetFirstChild(); child; child = child->GetNextSibling()) {
    const char16_t* name = LocalName(child);
    if (XmlTextEquals(name, u"abstractNumId")) {
      // Without val the id keeps its initial value; IntValueOf would give 0, which may be the id
      // of a real definition.
      if (ValueOf(child)) m_abstractId = IntValueOf(child);
    } else if (XmlTextEquals(name, u"lvlOverride")) {
      // A startOverride has no level of its own and goes by the ilvl read here, while a lvl goes
      // by its own ilvl. The -1 for a missing attribute fails the range check below, so that start
      // is dropped.
      const int32_t ilvl = XmlGetIntAttribute(child, u"ilvl", -1);
      for (const XML::Node* item = child->GetFirstChild(); item; item = item->GetNextSibling()) {
        const char16_t* itemName = LocalName(item);
        if (XmlTextEquals(itemName, u"lvl")) {
          auto level = MakeRef<CNumberingLevelStyle>(item);
          if (level->GetLevel() >= 0 && level->GetLevel() < kMaxNumberingLevels)
            m_overrides[level->GetLevel()] = level;
        } else if (XmlTextEquals(itemName, u"startOverride") && ilvl >= 0 && ilvl < kMaxNumberingLevels) {
          // A list that starts again: written for every restarted list.
          m_startOverrides[ilvl] = IntValueOf(item);
        }
      }
    }
  }
}

CNumberingLevelStyle* CNumInstance::GetOverride(int32_t ilvl) const {
  auto found = m_overrides.find(ilvl);
  return found == m_overrides.end() ? nullptr : found->second.Get();
}

std::optional<int32_t> CNumInstance::GetStartOverride(int32_t ilvl) const {
  auto found = m_startOverrides.find(ilvl);
  return found == m_startOverrides.end() ? std::nullopt : std::optional<int32_t>(found->second);
}

// Unlike the counters of a CNumStyle, these begin with no levels attached; CNumStyles::GetLevel
// attaches them once they are merged.
CNumCounters* CNumInstance::GetCounters() {
  if (!m_counters) m_counters = MakeRef<CNumCounters>();
  return m_counters.Get();
}

// --- CNumStyles ---

CNumStyles::~CNumStyles() = default;

// Without a numbering part the maps stay as they were and the styles part is not opened.
void CNumStyles::Load(CPackageContent* entry) {
  if (!entry) return;
  const AString& main = entry->GetMainPartName();
  m_part = entry->OpenRelatedPart(kNumberingRelationship, main.c_str());
  XML::Document* document = m_part ? m_part->GetDocument() : nullptr;
  if (!document || !document->GetRoot()) return;
  // Numbering styles live in the styles part; a definition that links to one needs it.
  m_stylesPart = entry->OpenRelatedPart(kStylesRelationship, main.c_str());
  // The part is held in a member because StyleNumId reads the style nodes later, when GetLevel
  // resolves a link, through a plain pointer.
  XML::Document* styles = m_stylesPart ? m_stylesPart->GetDocument() : nullptr;
  LoadRoot(document->GetRoot(), styles ? styles->GetRoot() : nullptr);
}

// The caller must keep stylesRoot valid for as long as GetLevel is used, since only the pointer is
// stored.
void CNumStyles::LoadRoot(const XML::Node* root, const XML::Node* stylesRoot) {
  m_stylesRoot = stylesRoot;
  if (!root) return;
  for (const XML::Node* child = root->GetFirstChild(); child; child = child->GetNextSibling()) {
    const char16_t* name = LocalName(child);
    // The first letter separates abstractNum from num. Their order does not matter, because an
    // instance looks for its definition only in GetLevel. A repeated id replaces the earlier
    // entry.
    if (name[0] == u'a') {
      auto definition = MakeRef<CNumStyle>(child);
      m_abstracts[definition->GetAbstractId()] = definition;
    } else if (name[0] == u'n') {
      auto instance = MakeRef<CNumInstance>(child);
      m_instances[instance->GetNumId()] = instance;
    }
  }
}

std::optional<int32_t> CNumStyles::StyleNumId(const WString& styleId) const {
  if (!m_stylesRoot) return std::nullopt;
  for (const XML::Node* style = m_stylesRoot->GetFirstChild(); style; style = style->GetNextSibling()) {
    if (!XmlTextEquals(LocalName(style), u"style")) continue;
    const char16_t* id = XmlGetAttributeText(style, u"styleId", nullptr);
    if (!id || styleId != id) continue;
    const XML::Node* numId =
        XmlFindChildByName(XmlFindChildByName(XmlFindChildByName(style, u"pPr"), u"numPr"), u"numId");
    // The search ends at the first style with this id, even if it has no number. nullopt keeps
    // that case apart from a numId of 0.
    if (!numId || !ValueOf(numId)) return std::nullopt;
    return IntValueOf(numId);
  }
  return std::nullopt;
}

// Example: the instance names definition 3, which has no levels and links to a style whose numId
// is 2; instance 2 names definition 1, which has levels, so definition 1 is returned.
CNumStyle* CNumStyles::ResolveAbstract(CNumInstance* instance) {
  // A definition may take its levels from a numbering style, whose numbering names another
  // instance; such chains may loop, and each definition is visited once.
  std::set<int32_t> visited;
  int32_t abstractId = instance->GetAbstractId();
  for (;;) {
    if (!visited.insert(abstractId).second) return nullptr;
    auto found = m_abstracts.find(abstractId);
    if (found == m_abstracts.end()) return nullptr;
    CNumStyle* definition = found->second.Get();
    if (definition->GetLevelCount() > 0 || definition->GetStyleLink().empty()) return definition;
    const std::optional<int32_t> numId = StyleNumId(definition->GetStyleLink());
    auto next = numId ? m_instances.find(*numId) : m_instances.end();
    // A link that leads nowhere gives the definition itself, still without levels. An instance can
    // then get levels only from its own overrides, the same as after the null for a loop or an
    // unknown id.
    if (next == m_instances.end()) return definition;
    abstractId = next->second->GetAbstractId();
  }
}

ISmartPtr<CNumberingLevelStyle> CNumStyles::GetLevel(int32_t numId, int32_t ilvl) {
  if (ilvl < 0 || ilvl >= kMaxNumberingLevels) return nullptr;
  const uint32_t key = LevelKey(numId, ilvl);
  if (auto cached = m_levels.find(key); cached != m_levels.end()) return cached->second;
  auto found = m_instances.find(numId);
  if (found == m_instances.end()) return nullptr;
  CNumInstance* instance = found->second.Get();
  CNumStyle* definition = ResolveAbstract(instance);
  if (!instance->HasOverrides()) {
    if (!definition || !definition->GetLevel(ilvl)) return nullptr;
    // Has to run before the level is handed out. Left unattached, the level would make counters of
    // its own in GetLabelText and see no numbers from the list's other levels.
    definition->GetCounters();
    ISmartPtr<CNumberingLevelStyle> level(definition->GetLevel(ilvl));
    // Two instances of one definition store the same level object here, so the second list goes on
    // counting where the first one stopped.
    m_levels[key] = level;
    return level;
  }
  // An instance with overrides is a list of its own: all of its levels are made at once, each
  // the override completed from the definition, or a copy of the definition's level.
  if (instance->IsListMade()) return nullptr;
  // From here on each level the list has is found in m_levels, so a request that reaches the check
  // above again is for a level that does not exist.
  instance->SetListMade();
  CNumCounters* counters = instance->GetCounters();
  ISmartPtr<CNumberingLevelStyle> wanted;
  for (int32_t i = 0; i < kMaxNumberingLevels; ++i) {
    CNumberingLevelStyle* base = definition ? definition->GetLevel(i) : nullptr;
    ISmartPtr<CNumberingLevelStyle> level(instance->GetOverride(i));
    if (level && base) {
      level->Complete(*base);
    } else if (!level && base) {
      // A copy, because SetStart and Attach below change the level, and the definition's own may
      // be serving other instances.
      level = MakeRef<CNumberingLevelStyle>(*base);
    }
    // A level that neither the instance nor the definition has is left out; a start override alone
    // does not create one.
    if (!level) continue;
    // Comes after the merge so that it wins over both sources: with 1 in the definition, 3 in the
    // override's lvl and 5 here, the list counts from 5.
    if (const std::optional<int32_t> start = instance->GetStartOverride(i)) level->SetStart(*start);
    level->Attach(counters, i);
    m_levels[LevelKey(numId, i)] = level;
    if (i == ilvl) wanted = level;
  }
  return wanted;
}

}  // namespace TQ::OOXML::DOCX
