// The font registry of the settings: installed fonts by PostScript name and by full face name,
// fonts the application registers, style substitution and the Arial fallback.

#include <cstring>

#include "engine/fonts/programs/cff_font.h"
#include "engine/fonts/programs/font_file.h"
#include "engine/fonts/programs/truetype_font.h"
#include "engine/fonts/programs/type1_font.h"
#include "engine/foundation/app/app_settings.h"
#include "engine/foundation/app/font_tables.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/streams/smart_stream.h"
#include "engine/graphics/d2d/dwrite_library.h"
#include "engine/os/crit_section.h"
#include "engine/os/system_tools.h"
#include "platform/fonts/font_service.h"

namespace TQ {

// Orders the keys of both system font maps, so names that differ only in case are one key. The
// overloads taking a plain pointer let find() run without building a WString; they measure the
// text, so the pointer must not be null.
bool FoldedLess::operator()(const WString& a, const WString& b) const {
  return Platform::CompareFolded(a.data(), a.size(), b.data(), b.size()) < 0;
}

bool FoldedLess::operator()(const WString& a, const char16_t* b) const {
  return Platform::CompareFolded(a.data(), a.size(), b, std::char_traits<char16_t>::length(b)) < 0;
}

bool FoldedLess::operator()(const char16_t* a, const WString& b) const {
  return Platform::CompareFolded(a, std::char_traits<char16_t>::length(a), b.data(), b.size()) < 0;
}

namespace {

char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// Only A to Z are folded; then UTF-16 units compare.
int AsciiCompare(const char16_t* a, size_t aLength, const char16_t* b, size_t bLength) {
  // The common part decides first, then the length: "Arial" against "Arial Black" agrees for five
  // units, and the shorter one sorts first.
  const size_t n = aLength < bLength ? aLength : bLength;
  for (size_t i = 0; i < n; ++i) {
    const char16_t x = AsciiLower(a[i]), y = AsciiLower(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return aLength == bLength ? 0 : aLength < bLength ? -1 : 1;
}

bool AsciiEqual(const WString& a, const char16_t* b) {
  // A null name equals nothing, not even an empty string.
  return b && AsciiCompare(a.data(), a.size(), b, std::char_traits<char16_t>::length(b)) == 0;
}

bool AsciiEqual(const WString& a, const WString& b) {
  return AsciiCompare(a.data(), a.size(), b.data(), b.size()) == 0;
}

// The larger comes first because an unsigned subtraction the other way round would wrap.
uint32_t Difference(uint32_t a, uint32_t b) { return a > b ? a - b : b - a; }

// A slanted face asked for is nearer to the other slant than to upright type: an oblique request
// finds the italic face, not the regular one beside it.
uint32_t SlantDistance(uint32_t r, uint32_t c) {
  if (r == c) return 0;
  // Upright against any slant gives 2; slant 1 against slant 2 gives 1.
  return (r == 0) != (c == 0) ? 2 : 1;
}

uint32_t StyleDistance(uint32_t r, uint32_t c) {
  // One width step costs more than any usual weight gap, and one weight step of 50 more than any
  // slant gap. For bold upright (0x50E), bold slanted (0x250E) is 2 away and regular upright
  // (0x508) is 600 away, so the slanted bold wins. The masks drop the flag bits above bit 13.
  return Difference((r >> 8) & 15, (c >> 8) & 15) * 10000 + Difference(r & 0xFF, c & 0xFF) * 100 +
         SlantDistance((r >> 12) & 3, (c >> 12) & 3);
}

uint32_t MakeStyle(int32_t weight, int32_t slant, int32_t width) {
  // Weight is cut down to a multiple of 50: 400 and 420 both give 8, and with width 5 and slant 0
  // the word is 0x508.
  return (static_cast<uint32_t>(weight / 50) & 0xFF) | ((static_cast<uint32_t>(width) & 15) << 8) |
         ((static_cast<uint32_t>(slant) & 3) << 12);
}

bool Empty(const char16_t* text) { return !text || !*text; }

// A line "TQ: " + text + subject [+ ", " + style [+ ":" + new style]] at `level`.
void LogFont(int32_t level, const char16_t* text, const WString& subject, const uint32_t* style = nullptr,
             const uint32_t* newStyle = nullptr, const char16_t* styleSeparator = u", ") {
  Log::ILog* log = Log::CLog::Instance();
  // The level is tested before the line is built, so a silenced message costs no formatting.
  if (!log || !log->IsLevel(level)) return;
  LogLine line(log);
  line << u"TQ: " << text << subject;
  if (style) line << styleSeparator << *style;
  if (newStyle) line << u":" << *newStyle;
  line << u"\n";
}

// A new memory stream holding the whole of `data`.
ISmartPtr<IStream> CopyOf(IStream* data) {
  ISmartPtr<CSmartStream> copy = CSmartStream::Create();
  // The stored stream's position is wherever its last reader left it, so it is rewound before
  // copying. The caller gets a stream with a position of its own and can't disturb other users of
  // the font.
  data->Seek(0, SeekFromStart);
  data->CopyTo(copy.Get(), data->GetSize());
  copy->Seek(0, SeekFromStart);
  return ISmartPtr<IStream>(copy.Get());
}

// Removes the first " " + word (ASCII case-insensitive; the word may go on in the name).
bool RemoveStyleWord(const char16_t* word, WString& name) {
  const size_t length = std::char_traits<char16_t>::length(word);
  // The bound leaves room for the space and the whole word. In "Arial Bold" (10 units) the space
  // is at 5, 5 + 4 < 10 holds, and five units are erased, leaving "Arial". A word that opens the
  // name has no space before it and is kept.
  for (size_t i = 0; i + length < name.size(); ++i) {
    if (name[i] != u' ') continue;
    if (AsciiCompare(name.data() + i + 1, length, word, length) == 0) {
      name.erase(i, length + 1);
      return true;
    }
  }
  return false;
}

struct StyleWord {
  const char16_t* word;
  int32_t value;
};

// The first word of the list that is removed sets `value`.
template <size_t N>
bool RemoveFirstOf(const StyleWord (&words)[N], WString& name, int32_t& value) {
  // The order of the list decides, not the order of the words in the name, and one word at most is
  // removed.
  for (const StyleWord& w : words) {
    if (RemoveStyleWord(w.word, name)) {
      value = w.value;
      return true;
    }
  }
  return false;
}

// Longer words must stand before their own beginnings: if "cond" came first, "Foo Condensed" would
// become "Fooensed". The values are width classes.
constexpr StyleWord kCondensedWords[] = {
    {u"ultracondensed", 1}, {u"extracondensed", 2}, {u"semicondensed", 4}, {u"condensed", 3}, {u"cond", 3}};
constexpr StyleWord kExpandedWords[] = {
    {u"ultraexpanded", 9}, {u"extraexpanded", 8}, {u"semiexpanded", 6}, {u"expanded", 7}};
constexpr StyleWord kLightWords[] = {
    {u"ultralight", 200}, {u"extralight", 200}, {u"semilight", 350}, {u"light", 300}};
// "extra bold" has to precede "bold", or "Foo Extra Bold" would lose its last word only and stay
// "Foo Extra" with weight 700.
constexpr StyleWord kBoldWords[] = {{u"ultrabold", 800}, {u"extrabold", 800}, {u"extra bold", 800},
                                    {u"semibold", 600},  {u"demibold", 600},  {u"demi", 600},
                                    {u"bold", 700}};
constexpr StyleWord kBlackWords[] = {{u"ultrablack", 950}, {u"extrablack", 950}, {u"black", 900}};
constexpr StyleWord kOtherWeightWords[] = {{u"heavy", 900}, {u"medium", 500}, {u"thin", 100}};

// Expects text already in lower case; it finds the word anywhere, with or without a space before
// it.
bool Contains(const WString& lower, const char16_t* word) { return lower.find(word) != WString::npos; }

// The maps are filled on first use and grow later: every operation that reads or changes them
// holds the system lock (re-entrant), which also guards the request cache.
struct SystemLock : OS::CCritSectionLock {
  SystemLock() : OS::CCritSectionLock(OS::CSystemTools::Instance()->GetSystemLock()) {}
};

}  // namespace

bool CAppSettings::RequestKeyLess::operator()(const RequestKey& a, const RequestKey& b) const {
  // Family first, then style. Because ASCII case is ignored, "arial" and "Arial" with the same
  // style share one cached answer.
  const int order = AsciiCompare(a.family.data(), a.family.size(), b.family.data(), b.family.size());
  return order != 0 ? order < 0 : a.style < b.style;
}

// ---- system fonts

void CAppSettings::EnsureSystemFonts() {
  SystemLock lock;
  // The flag is tested under the lock, so two threads can't both start filling the maps.
  if (!m_systemFontsLoaded) EnumerateSystemFonts(false);
}

// Takes no lock itself: EnsureSystemFonts and RefreshSystemFonts call it while holding theirs. The
// built-in tables go in first, then the system's font service gets the same maps, and aliases come
// last.
void CAppSettings::EnumerateSystemFonts(bool skipSystemService) {
  if (m_systemFontsLoaded) return;
  // Set before the filling starts: the lock is re-entrant, so a nested EnsureSystemFonts on this
  // thread returns at once instead of enumerating again.
  m_systemFontsLoaded = 1;
  for (const FontTableRow& row : kSystemFontTable)
    m_systemFonts[WString(row.postScriptName)] = FontRegistryEntry{WString(row.family), row.style};
  for (const FullNameTableRow& row : kFullNameTable)
    m_fullNameFonts[WString(row.fullName)][row.requestedStyle] =
        FontRegistryEntry{WString(row.family), row.style};
  if (!skipSystemService)
    OS::CSystemTools::Instance()->GetDWriteLibrary()->EnumerateSystemFonts(m_systemFonts, m_fullNameFonts);
  for (const AliasTableRow& row : kAliasTable) {
    WString alias(row.alias);
    // An alias only fills a gap. A name that the tables or the service already gave, in whatever
    // case, keeps its entry.
    if (!m_systemFonts.count(alias))
      m_systemFonts.emplace(std::move(alias),
                            FontRegistryEntry{WString(row.family), row.style | FontStyleAlias});
  }
}

void CAppSettings::RefreshSystemFonts(bool skipSystemService) {
  SystemLock lock;
  // Clearing the flag makes the enumeration run again, but the maps are not emptied: names that
  // are written again get new values, and the others stay, such as those added by
  // AddSystemFontSubstitution.
  m_systemFontsLoaded = 0;
  EnumerateSystemFonts(skipSystemService);
}

// Finds the family among the installed fonts and moves `style` to the nearest style it has. The
// map is keyed by PostScript name, so finding a family takes a walk over all entries. False means
// that no entry has the family, and `style` is then unchanged.
bool CAppSettings::SystemFontLookup(const WString& family, uint32_t& style, uint32_t* extra) {
  EnsureSystemFonts();
  const FontRegistryEntry* best = nullptr;
  uint32_t bestDistance = 0;
  for (const auto& [name, entry] : m_systemFonts) {
    if (!AsciiEqual(entry.family, family)) continue;
    // A variable font can take the requested style as it is, so `style` stays and nearer
    // candidates seen so far no longer matter. `extra` is written only here; callers set it to 0
    // beforehand.
    if (entry.style & FontStyleVariable) {
      if (extra) *extra = FontStyleVariable;
      return true;
    }
    // Flag bits are stripped first, so an alias entry with 0x4508 answers a request for 0x508
    // exactly.
    const uint32_t candidate = entry.style & FontStyleMask;
    if (candidate == style) return true;
    const uint32_t distance = StyleDistance(style, candidate);
    // The strict comparison keeps the earlier entry in map order when two are equally near.
    if (!best || distance < bestDistance) {
      best = &entry;
      bestDistance = distance;
    }
  }
  if (!best) return false;
  const uint32_t nearest = best->style & FontStyleMask;
  LogFont(5, u"Change style of system font: ", family, &style, &nearest);
  style = nearest;
  return true;
}

// The same search over the fonts the application registered. It has no way to report a variable
// font to the caller, except that `style` comes back unchanged.
bool CAppSettings::CustomFontLookup(const WString& family, uint32_t& style) {
  const CustomFont* best = nullptr;
  uint32_t bestDistance = 0;
  for (const auto& [name, font] : m_customFonts) {
    if (!AsciiEqual(font.family, family)) continue;
    if (font.style & FontStyleVariable) {
      LogFont(5, u"Custom var font is used: ", family, &style);
      return true;
    }
    const uint32_t candidate = font.style & FontStyleMask;
    if (candidate == style) {
      LogFont(5, u"Custom font is used: ", family, &style);
      return true;
    }
    const uint32_t distance = StyleDistance(style, candidate);
    if (!best || distance < bestDistance) {
      best = &font;
      bestDistance = distance;
    }
  }
  if (!best) return false;
  const uint32_t nearest = best->style & FontStyleMask;
  LogFont(5, u"Change style of custom font: ", family, &style, &nearest);
  style = nearest;
  return true;
}

// Moves style words from the family name into the style word and returns whether anything was
// removed, which tells RequestFont to search again. "Foo Semibold Italic" with 0x508 becomes "Foo"
// with 0x250C: slant 2, width 5, weight 600 / 50 = 12.
bool CAppSettings::ParseStyleWords(WString& family, uint32_t& style) {
  int32_t weight = static_cast<int32_t>(style & 0xFF) * 50;
  int32_t width = static_cast<int32_t>((style >> 8) & 15);
  int32_t slant = static_cast<int32_t>((style >> 12) & 3);
  bool changed = false;
  // Lowered once, before any removal, and used only to pick the word lists; the removals work on
  // `family`, which keeps its own case.
  WString lower(family);
  for (char16_t& c : lower) c = AsciiLower(c);
  // Both words give slant 2, and the second is tried only if the first is absent.
  if (RemoveStyleWord(u"italic", family) || RemoveStyleWord(u"oblique", family)) {
    slant = 2;
    changed = true;
  }
  if (Contains(lower, u"cond")) {
    changed |= RemoveFirstOf(kCondensedWords, family, width);
  } else if (Contains(lower, u"expand")) {
    changed |= RemoveFirstOf(kExpandedWords, family, width);
  }
  // One weight list is chosen and at most one word of it removed. Finding the text is not enough
  // to change the style: "Highlight" contains "light", but no space stands before it, so the name
  // stays whole.
  if (Contains(lower, u"light")) {
    changed |= RemoveFirstOf(kLightWords, family, weight);
  } else if (Contains(lower, u"bold")) {
    changed |= RemoveFirstOf(kBoldWords, family, weight);
  } else if (Contains(lower, u"black")) {
    changed |= RemoveFirstOf(kBlackWords, family, weight);
  } else {
    changed |= RemoveFirstOf(kOtherWeightWords, family, weight);
  }
  // "normal" and "regular" carry no value: "Arial Regular" becomes "Arial" and the style is left
  // alone, yet true is returned because the shorter name is worth a new search.
  if (!changed) return RemoveStyleWord(u"normal", family) || RemoveStyleWord(u"regular", family);
  style = MakeStyle(weight, slant, width);
  return true;
}

// Resolves a family and style in place. Bits 1, 2 and 4 of `flags` allow installed fonts,
// registered fonts and the Arial fallback, and the result is the bit of the source that answered,
// or 0. With 0, the name and style may still have been changed by ParseStyleWords.
int32_t CAppSettings::RequestFont(WString& family, uint32_t& style, uint32_t flags) {
  SystemLock lock;
  // Copied before any lookup, because the lookups change both arguments and the cache must be
  // keyed by what was asked.
  const RequestKey request{family, style};
  // Remembers a system-font answer under the request and under the answer itself.
  auto remember = [&](uint32_t extra) {
    // The variable flag is kept in the cached style, where IsVariableFontRequest reads it.
    m_requestCache[request] = FontRegistryEntry{family, style | extra};
    // If "Foo Bold" was answered by "Foo" with 0x50E, asking for that pair later hits the cache
    // too. emplace leaves an answer already stored there as it is.
    if (family != request.family || style != request.style)
      m_requestCache.emplace(RequestKey{family, style}, FontRegistryEntry{family, style});
  };
  uint32_t extra = 0;
  if (flags & 1) {
    if (auto found = m_requestCache.find(request); found != m_requestCache.end()) {
      family = found->second.family;
      // The mask keeps the cached variable flag out of the caller's style word.
      style = found->second.style & FontStyleMask;
      return 1;
    }
    if (SystemFontLookup(family, style, &extra)) {
      remember(extra);
      return 1;
    }
  }
  // Comes before the name is taken apart, so a registered family whose own name contains a style
  // word is found under its full name.
  if ((flags & 2) && CustomFontLookup(family, style)) return 2;
  if (flags & 1) {
    LogFont(3, u"Unknown font is requested: ", family, &style);
    if (ParseStyleWords(family, style)) {
      LogFont(4, u"Unknown font is changed: ", family, &style);
      if (SystemFontLookup(family, style, &extra)) {
        remember(extra);
        return 1;
      }
    }
  }
  if (flags & 4) {
    const uint32_t weight = (style & 0xFF) * 50;
    const uint32_t width = (style >> 8) & 15;
    uint32_t fallback;
    // Weights up to 500 become 400 and those up to 800 become 700, any slant becomes 2, and widths
    // below 5 become 3. For example, 0x250C (weight 600) gives 0x250E.
    if (weight <= 800) {
      fallback = MakeStyle(weight <= 500 ? 400 : 700, (style & 0x3000) ? 2 : 0, width < 5 ? 3 : 5);
    } else {
      // Heavier requests lose slant and width: weight 900 always ends as 0x512.
      fallback = MakeStyle(900, 0, 5);
    }
    LogFont(5, u"Font subst (Arial): ", family, &style, &fallback);
    family = u"Arial";
    style = fallback;
    return 4;
  }
  return 0;
}

// `custom` picks the map to search. When false is returned, `family` and `style` are untouched.
bool CAppSettings::FindFontByPostScriptName(const char16_t* postScriptName, WString& family, uint32_t& style,
                                            bool custom, bool skipMarked) {
  SystemLock lock;
  if (Empty(postScriptName)) return false;
  if (!custom) {
    EnsureSystemFonts();
    auto found = m_systemFonts.find(postScriptName);
    if (found == m_systemFonts.end()) return false;
    if (skipMarked && (found->second.style & FontStyleMarked)) return false;
    family = found->second.family;
    style = found->second.style & FontStyleMask;
    return true;
  }
  auto found = m_customFonts.find(postScriptName);
  if (found == m_customFonts.end()) return false;
  family = found->second.family;
  // Not masked, unlike the installed fonts above: a variable registered font comes back with
  // FontStyleVariable set.
  style = found->second.style;
  return true;
}

// Replaces a full face name by a family and style, preferring the entry filed under the requested
// style and otherwise taking the nearest one.
bool CAppSettings::SubstituteByFullName(WString& name, uint32_t& style) {
  SystemLock lock;
  EnsureSystemFonts();
  auto found = m_fullNameFonts.find(name);
  // Refusing an empty style map here guarantees that `nearest` is set after the loop below.
  if (found == m_fullNameFonts.end() || found->second.empty()) return false;
  const auto& styles = found->second;
  if (auto exact = styles.find(style); exact != styles.end()) {
    LogFont(5, u"Font subst: ", name + u" > " + exact->second.family);
    name = exact->second.family;
    style = exact->second.style;
    return true;
  }
  const FontRegistryEntry* nearest = nullptr;
  uint32_t bestDistance = 0;
  for (const auto& [requested, entry] : styles) {
    // Measured against the style that would be handed out, not the requested style the entry is
    // filed under.
    const uint32_t distance = StyleDistance(style, entry.style);
    if (!nearest || distance < bestDistance) {
      nearest = &entry;
      bestDistance = distance;
    }
  }
  LogFont(5, u"Font subst~ ", name + u" > " + nearest->family);
  name = nearest->family;
  style = nearest->style;
  return true;
}

// The outputs are written only on success. The returned text belongs to the map entry, so it must
// be copied before a refresh or a new substitution for that name can replace it.
const char16_t* CAppSettings::GetSystemFontInfo(const char16_t* postScriptName, int32_t& weight,
                                                int32_t& slant, int32_t& width) {
  SystemLock lock;
  if (Empty(postScriptName)) return nullptr;
  EnsureSystemFonts();
  auto found = m_systemFonts.find(postScriptName);
  // An alias merely points at another family, so it has no font information of its own to give.
  if (found == m_systemFonts.end() || (found->second.style & FontStyleAlias)) return nullptr;
  const uint32_t style = found->second.style;
  weight = static_cast<int32_t>(style & 0xFF) * 50;
  slant = static_cast<int32_t>((style >> 12) & 3);
  width = static_cast<int32_t>((style >> 8) & 15);
  return found->second.family.c_str();
}

void CAppSettings::AddSystemFontSubstitution(const char16_t* postScriptName, const char16_t* family,
                                             int32_t weight, int32_t slant, int32_t width) {
  SystemLock lock;
  if (Empty(postScriptName) || !family) ThrowEngineError(ErrorInvalidParam);
  WString resolved(family);
  uint32_t style = MakeStyle(weight, slant, width);
  // The target must exist, and its nearest real style is what gets stored: asking for 600 from a
  // family with 400 and 700 stores 700 (distance 200 against 400). The system lookup also loads
  // the maps, so the first enumeration can't run later and overwrite the new entry.
  if (!SystemFontLookup(resolved, style, nullptr) && !CustomFontLookup(resolved, style))
    ThrowEngineError(ErrorInvalidParam);
  m_systemFonts[WString(postScriptName)] = FontRegistryEntry{resolved, style};
  LogFont(3, u"SystemFontSubst: ", WString(postScriptName) + u" > " + resolved, &style, nullptr, u",");
}

void CAppSettings::AddFullNameSubstitution(const char16_t* fullName, int32_t weight, int32_t slant,
                                           int32_t width, const char16_t* family, int32_t resultWeight,
                                           int32_t resultSlant, int32_t resultWidth) {
  SystemLock lock;
  if (Empty(fullName) || Empty(family)) ThrowEngineError(ErrorInvalidParam);
  // Loads the tables first, so that they can't later replace the application's entry. The target
  // family is not looked up here, unlike in AddSystemFontSubstitution.
  EnsureSystemFonts();
  m_fullNameFonts[WString(fullName)][MakeStyle(weight, slant, width)] =
      FontRegistryEntry{WString(family), MakeStyle(resultWeight, resultSlant, resultWidth)};
}

// ---- registered fonts

void CAppSettings::AddCustomFont(const char16_t* name, ISequentialStream* stream) {
  SystemLock lock;
  IStream* source = dynamic_cast<IStream*>(stream);
  if (!source) ThrowEngineError(ErrorInvalidParam);
  ISmartPtr<CSmartStream> copy = CSmartStream::Create();
  source->Seek(0, SeekFromStart);
  source->CopyTo(copy.Get(), source->GetSize());
  copy->Seek(0, SeekFromStart);
  ISmartPtr<IStream> holder(copy.Get());
  ISmartPtr<IFontFile> font = CreateFontFile(holder, 0, nullptr, 1);
  if (!font || !font->IsValid()) ThrowEngineError(ErrorInvalidFormat);
  const int32_t format = font->GetFormat();
  uint32_t style = MakeStyle(font->GetWeight(), font->IsItalic() ? 2 : 0, font->GetWidthClass());
  if (format == FontFormatTrueType || format == FontFormatOpenTypeCFF) {
    // Only the TrueType reader can tell whether a font is variable, hence the cast. The flag makes
    // the font match any style in the later searches.
    if (auto* trueType = dynamic_cast<CTrueTypeFont*>(font.Get()); trueType && trueType->IsVariable())
      style |= FontStyleVariable;
  }
  WString key;
  // Without a name from the caller, the font goes in under its own PostScript name.
  if (!Empty(name))
    key = name;
  else
    font->GetPostScriptName(key);
  WString family;
  font->GetFamilyName(family);
  // A key used before has its entry overwritten, so registering a name again replaces the font.
  CustomFont& entry = m_customFonts[key];
  entry.family = family;
  entry.style = style;
  entry.data = ISmartPtr<IStream>(copy.Get());
  entry.format = format;
  LogFont(3, u"CustomFontSubst: ", key + u" > " + family, &style, nullptr, u",");
}

// Accepts an exact style or a variable font, never a near one, so `style` should already have been
// settled by RequestFont. It takes no lock, and the pointer leads into m_customFonts: use it only
// while holding the lock.
const CAppSettings::CustomFont* CAppSettings::FindCustomFont(const char16_t* family, uint32_t style) {
  if (!family) return nullptr;
  for (const auto& [name, font] : m_customFonts) {
    if (AsciiEqual(font.family, family) &&
        ((font.style & FontStyleMask) == style || (font.style & FontStyleVariable)) && font.data)
      return &font;
  }
  return nullptr;
}

void CAppSettings::GetCustomFontStream(ISmartPtr<IStream>& stream, const char16_t* family, uint32_t style) {
  SystemLock lock;
  // Emptied first, so a font that isn't found leaves a null stream and not the caller's old one.
  stream.Reset();
  if (const CustomFont* font = FindCustomFont(family, style)) {
    stream = CopyOf(font->data.Get());
    return;
  }
  LogFont(4, u"Custom font stream is not available: ", WString(family ? family : u""));
}

void CAppSettings::OpenCustomFontFile(ISmartPtr<IFontFile>& result, const char16_t* family, uint32_t style,
                                      int32_t readerFlag) {
  SystemLock lock;
  result.Reset();
  if (family) {
    // Walks the map itself instead of calling FindCustomFont, because it must be able to go on to
    // another matching entry when the format of one can't be opened.
    for (const auto& [name, font] : m_customFonts) {
      if (!AsciiEqual(font.family, family) || !font.data) continue;
      if ((font.style & FontStyleMask) != style && !(font.style & FontStyleVariable)) continue;
      // Each reader gets its own copy, so several open files of one font don't move each other's
      // position.
      ISmartPtr<IStream> data = CopyOf(font.data.Get());
      switch (font.format) {
        case FontFormatType1:
          result = MakeRef<CType1Font>(data.Get(), nullptr, 0.0, 0.0);
          return;
        case FontFormatCFF:
          result = MakeRef<CCFFFont>(data.Get(), 0, 0, nullptr);
          return;
        case FontFormatTrueType:
        case FontFormatOpenTypeCFF: {
          ISmartPtr<CTrueTypeFont> trueType =
              MakeRef<CTrueTypeFont>(data.Get(), readerFlag != 0, nullptr, nullptr, 0, nullptr, 1, false);
          if (font.style & FontStyleVariable)
            trueType->SelectVariation(static_cast<uint16_t>(font.style & FontStyleMask));
          result = ISmartPtr<IFontFile>(trueType.Get());
          return;
        }
        default:
          break;  // a format no reader here opens: the next entry may serve
      }
    }
  }
  LogFont(4, u"Custom font stream is not available: ", WString(family ? family : u""));
}

// The reverse lookup, from family and exact style to PostScript name, with installed fonts before
// registered ones. Aliases are skipped, since they would give a standard name instead of the
// font's own. The result points at a map key and lasts only as long as that entry.
const char16_t* CAppSettings::GetPostScriptName(const char16_t* family, uint32_t style) {
  SystemLock lock;
  if (!family) return nullptr;
  EnsureSystemFonts();
  for (const auto& [name, entry] : m_systemFonts) {
    if (!(entry.style & FontStyleAlias) && (entry.style & FontStyleMask) == style &&
        AsciiEqual(entry.family, family))
      return name.c_str();
  }
  for (const auto& [name, font] : m_customFonts) {
    if ((font.style & FontStyleMask) == style && AsciiEqual(font.family, family)) return name.c_str();
  }
  return nullptr;
}

bool CAppSettings::IsVariableFontRequest(const char16_t* family, uint32_t style) {
  SystemLock lock;
  if (!family) return false;
  // Reads the cache alone: the answer is true only after RequestFont has resolved this family and
  // style to a variable installed font. A pair never requested gives false.
  auto found = m_requestCache.find(RequestKey{WString(family), style});
  return found != m_requestCache.end() && (found->second.style & FontStyleVariable);
}

}  // namespace TQ
