#include "platform/fonts/font_service.h"

#include <fontconfig/fontconfig.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/text/codepage.h"
#include "platform/text/icu_api.h"

namespace TQ::Platform {

namespace {

// The library's configuration is loaded once; its calls are serialised here, since the
// configuration object is shared by every thread.
std::mutex g_mutex;

void ReleaseFallbackLists();
void ReleaseCharsets();

// The configuration is loaded on first use and released when the process ends.
struct ConfigHolder {
  FcConfig* config = FcInitLoadConfigAndFonts();
  ~ConfigHolder() {
    std::lock_guard<std::mutex> lock(g_mutex);
    ReleaseFallbackLists();
    ReleaseCharsets();
    if (config) FcConfigDestroy(config);
    config = nullptr;
    FcFini();
  }
};

FcConfig* Config() {
  static ConfigHolder holder;
  return holder.config;
}

// Malformed sequences become U+FFFD both ways.
std::u16string FromUtf8(const FcChar8* text) {
  std::u16string wide;
  if (text) {
    const char* bytes = reinterpret_cast<const char*>(text);
    CodePageToUtf16(65001, bytes, std::strlen(bytes), wide);
  }
  return wide;
}

std::string ToUtf8(const std::u16string& text) {
  std::string narrow;
  Utf16ToCodePage(65001, text.data(), text.size(), narrow);
  return narrow;
}

uint32_t WidthClass(int width) {
  // The library's widths are percentages of normal.
  static const int kWidths[] = {50, 63, 75, 88, 100, 113, 125, 150, 200};
  uint32_t best = 5;
  int bestDistance = 1 << 30;
  for (uint32_t i = 0; i < 9; ++i) {
    const int d = width > kWidths[i] ? width - kWidths[i] : kWidths[i] - width;
    if (d < bestDistance) {
      bestDistance = d;
      best = i + 1;
    }
  }
  return best;
}

// The family name in English where the face has one, else its first.
std::u16string FamilyOf(FcPattern* pattern) {
  FcChar8* family = nullptr;
  FcChar8* lang = nullptr;
  for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
    if (FcPatternGetString(pattern, FC_FAMILYLANG, i, &lang) == FcResultMatch && lang &&
        FcStrCmpIgnoreCase(lang, reinterpret_cast<const FcChar8*>("en")) == 0)
      return FromUtf8(family);
  }
  if (FcPatternGetString(pattern, FC_FAMILY, 0, &family) == FcResultMatch) return FromUtf8(family);
  return {};
}

InstalledFace FaceOf(FcPattern* pattern) {
  InstalledFace face;
  FcChar8* text = nullptr;
  if (FcPatternGetString(pattern, FC_POSTSCRIPT_NAME, 0, &text) == FcResultMatch)
    face.postScriptName = FromUtf8(text);
  face.family = FamilyOf(pattern);
  for (int i = 0; FcPatternGetString(pattern, FC_FULLNAME, i, &text) == FcResultMatch; ++i)
    face.fullNames.push_back(FromUtf8(text));
  if (FcPatternGetString(pattern, FC_FILE, 0, &text) == FcResultMatch && text)
    face.file = reinterpret_cast<const char*>(text);
  int value = 0;
  if (FcPatternGetInteger(pattern, FC_INDEX, 0, &value) == FcResultMatch && value >= 0)
    face.index = static_cast<uint32_t>(value) & 0xFFFF;  // the upper bits name a variation instance
  double number = 0;
  uint32_t weight = 400;
  if (FcPatternGetDouble(pattern, FC_WEIGHT, 0, &number) == FcResultMatch ||
      (FcPatternGetInteger(pattern, FC_WEIGHT, 0, &value) == FcResultMatch && ((number = value), true))) {
    const double open = FcWeightToOpenTypeDouble(number);
    if (open >= 1 && open <= 1000) weight = static_cast<uint32_t>(open);
  }
  uint32_t width = 5;
  if (FcPatternGetDouble(pattern, FC_WIDTH, 0, &number) == FcResultMatch ||
      (FcPatternGetInteger(pattern, FC_WIDTH, 0, &value) == FcResultMatch && ((number = value), true)))
    width = WidthClass(static_cast<int>(number + 0.5));
  uint32_t slant = 0;
  if (FcPatternGetInteger(pattern, FC_SLANT, 0, &value) == FcResultMatch)
    slant = value == FC_SLANT_OBLIQUE ? 1 : value == FC_SLANT_ITALIC ? 2 : 0;
  face.style = ((weight / 50) & 0xFF) | (width << 8) | (slant << 12);
  FcBool variable = FcFalse;
  face.variable = FcPatternGetBool(pattern, FC_VARIABLE, 0, &variable) == FcResultMatch && variable;
  return face;
}

std::vector<InstalledFace> List(FcPattern* filter) {
  std::vector<InstalledFace> faces;
  FcObjectSet* objects = FcObjectSetBuild(FC_POSTSCRIPT_NAME, FC_FAMILY, FC_FAMILYLANG, FC_FULLNAME, FC_FILE,
                                          FC_INDEX, FC_WEIGHT, FC_WIDTH, FC_SLANT, FC_VARIABLE, nullptr);
  if (!objects) return faces;
  std::lock_guard<std::mutex> lock(g_mutex);
  FcConfig* config = Config();
  if (FcFontSet* set = config ? FcFontList(config, filter, objects) : nullptr) {
    faces.reserve(static_cast<size_t>(set->nfont));
    for (int i = 0; i < set->nfont; ++i) faces.push_back(FaceOf(set->fonts[i]));
    FcFontSetDestroy(set);
  }
  FcObjectSetDestroy(objects);
  return faces;
}

}  // namespace

const std::vector<InstalledFace>& ListInstalledFaces() {
  // The configuration never changes once loaded: the whole list is made once, and every caller
  // reads that one list.
  static const std::vector<InstalledFace> faces = [] {
    FcPattern* all = FcPatternCreate();
    if (!all) return std::vector<InstalledFace>();
    std::vector<InstalledFace> listed = List(all);
    FcPatternDestroy(all);
    return listed;
  }();
  return faces;
}

namespace {

// The configuration never changes once loaded, so the faces of a family stay what the first
// question found: every page of a long document asks again for the families it draws with.
// Names from documents are many and arbitrary; past the limits they are asked afresh.
constexpr size_t kMaxKeptFamilies = 512;
constexpr size_t kMaxKeptFamilyLength = 256;
std::mutex g_familiesMutex;
std::map<std::u16string, std::vector<InstalledFace>> g_families;

}  // namespace

std::vector<InstalledFace> FacesOfFamily(const std::u16string& family) {
  if (family.empty()) return {};
  const bool keep = family.size() <= kMaxKeptFamilyLength;
  if (keep) {
    std::lock_guard<std::mutex> lock(g_familiesMutex);
    if (auto found = g_families.find(family); found != g_families.end()) return found->second;
  }
  FcPattern* filter = FcPatternCreate();
  if (!filter) return {};
  const std::string name = ToUtf8(family);
  FcPatternAddString(filter, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  std::vector<InstalledFace> faces = List(filter);
  FcPatternDestroy(filter);
  if (keep) {
    std::lock_guard<std::mutex> lock(g_familiesMutex);
    if (g_families.size() < kMaxKeptFamilies) g_families.emplace(family, faces);
  }
  return faces;
}

namespace {

// The character sets of the faces asked about, each held by one reference; a face asked about
// again is not listed again. Past the limit a set is looked up afresh each time.
constexpr size_t kMaxKeptCharsets = 256;

std::map<std::pair<std::string, uint32_t>, FcCharSet*>& Charsets() {
  static auto* charsets = new std::map<std::pair<std::string, uint32_t>, FcCharSet*>;
  return *charsets;
}

void ReleaseCharsets() {
  for (auto& [face, charset] : Charsets()) FcCharSetDestroy(charset);
  Charsets().clear();
}

// The character set of one face, with a reference the caller releases; null when the face is
// not installed. Runs with g_mutex held.
FcCharSet* CharsetOf(FcConfig* config, const InstalledFace& face) {
  auto& kept = Charsets();
  const std::pair<std::string, uint32_t> key(face.file, face.index);
  if (auto found = kept.find(key); found != kept.end()) return FcCharSetCopy(found->second);
  FcPattern* filter = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_CHARSET, nullptr);
  FcCharSet* charset = nullptr;
  if (filter && objects && config) {
    FcPatternAddString(filter, FC_FILE, reinterpret_cast<const FcChar8*>(face.file.c_str()));
    FcPatternAddInteger(filter, FC_INDEX, static_cast<int>(face.index));
    FcFontSet* set = FcFontList(config, filter, objects);
    FcCharSet* listed = nullptr;
    if (set && set->nfont > 0 &&
        FcPatternGetCharSet(set->fonts[0], FC_CHARSET, 0, &listed) == FcResultMatch && listed)
      charset = FcCharSetCopy(listed);
    if (set) FcFontSetDestroy(set);
    // Only the sets of listed faces are kept: the names asked about come from documents too.
    if (charset && kept.size() < kMaxKeptCharsets) kept.emplace(key, FcCharSetCopy(charset));
  }
  if (objects) FcObjectSetDestroy(objects);
  if (filter) FcPatternDestroy(filter);
  return charset;
}

}  // namespace

size_t CountCoveredUnits(const InstalledFace& face, const char16_t* text, size_t length) {
  if (!text || length == 0 || face.file.empty()) return 0;
  std::lock_guard<std::mutex> lock(g_mutex);
  FcCharSet* charset = CharsetOf(Config(), face);
  size_t covered = 0;
  size_t i = 0;
  while (i < length) {
    char32_t c = text[i];
    size_t units = 1;
    if (U16_IS_LEAD(c) && i + 1 < length && U16_IS_TRAIL(text[i + 1])) {
      c = U16_GET_SUPPLEMENTARY(c, text[i + 1]);
      units = 2;
    }
    const bool always = c == u'\t' || c == u'\n' || c == u'\r' || c == 0x200E || c == 0x200F;
    if (always || (charset && FcCharSetHasChar(charset, c))) covered += units;
    i += units;
  }
  if (charset) FcCharSetDestroy(charset);
  return covered;
}

namespace {

// The installed outline fonts in the order the configuration ranks them for one family.
struct FallbackList {
  FcFontSet* set = nullptr;
  std::vector<std::pair<FcCharSet*, std::u16string>> fonts;
  std::unordered_map<uint32_t, std::u16string> answers;
};

// Families asked for beyond this many share the list of the default family.
constexpr size_t kMaxFallbackLists = 32;

std::map<std::u16string, std::unique_ptr<FallbackList>>& FallbackLists() {
  static auto* lists = new std::map<std::u16string, std::unique_ptr<FallbackList>>;
  return *lists;
}

void ReleaseFallbackLists() {
  for (auto& [family, list] : FallbackLists()) {
    if (list->set) FcFontSetDestroy(list->set);
  }
  FallbackLists().clear();
}

std::unique_ptr<FallbackList> MakeFallbackList(FcConfig* config, const std::u16string& family) {
  auto list = std::make_unique<FallbackList>();
  FcPattern* pattern = FcPatternCreate();
  if (!pattern || !config) {
    if (pattern) FcPatternDestroy(pattern);
    return list;
  }
  const std::string name = family.empty() ? std::string("sans-serif") : ToUtf8(family);
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  list->set = FcFontSort(config, pattern, FcFalse, nullptr, &result);
  FcPatternDestroy(pattern);
  if (!list->set) return list;
  for (int i = 0; i < list->set->nfont; ++i) {
    FcPattern* font = list->set->fonts[i];
    FcChar8* format = nullptr;
    FcCharSet* charset = nullptr;
    if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch) continue;
    const std::string kind(reinterpret_cast<const char*>(format));
    if (kind != "TrueType" && kind != "CFF") continue;
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch) continue;
    const std::u16string fontFamily = FamilyOf(font);
    if (!fontFamily.empty()) list->fonts.emplace_back(charset, fontFamily);
  }
  return list;
}

}  // namespace

std::u16string FallbackFamily(const std::u16string& family, uint32_t codePoint) {
  FcConfig* config = Config();
  std::lock_guard<std::mutex> lock(g_mutex);
  auto& lists = FallbackLists();
  auto found = lists.find(family);
  if (found == lists.end()) {
    const std::u16string key = lists.size() >= kMaxFallbackLists ? std::u16string() : family;
    found = lists.find(key);
    if (found == lists.end()) found = lists.emplace(key, MakeFallbackList(config, key)).first;
  }
  FallbackList& list = *found->second;
  auto answer = list.answers.find(codePoint);
  if (answer != list.answers.end()) return answer->second;
  std::u16string result;
  for (const auto& [charset, name] : list.fonts) {
    if (FcCharSetHasChar(charset, codePoint)) {
      result = name;
      break;
    }
  }
  if (list.answers.size() < 65536) list.answers.emplace(codePoint, result);
  return result;
}

namespace {

// The case folding of characters that fold to exactly one unit known here: basic Latin, the
// full-width Latin letters and the scripts without case (CJK, kana, Hangul). Anything else may
// fold to something else or to several characters, and is left to the Unicode library.
bool FoldKnown(char16_t c, char16_t& folded) {
  if (c < 0x80) {
    folded = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 0x20) : c;
    return true;
  }
  if (c >= 0xFF21 && c <= 0xFF3A) {
    folded = static_cast<char16_t>(c + 0x20);
    return true;
  }
  if ((c >= 0x3000 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xFF00 && c <= 0xFFEF)) {
    folded = c;
    return true;
  }
  return false;
}

}  // namespace

// Families the documents name that this system serves with metric-compatible fonts.
namespace {

struct SubstituteEntry {
  const char16_t* family;
  const char16_t* installed;
};
constexpr SubstituteEntry kFamilySubstitutes[] = {
    {u"Arial", u"Liberation Sans"},
    {u"Times New Roman", u"Liberation Serif"},
    {u"Courier New", u"Liberation Mono"},
    {u"Calibri", u"Carlito"},
    {u"Cambria", u"Caladea"},
    {u"Cambria Math", u"Latin Modern Math"},
    {u"MS Mincho", u"Noto Serif CJK JP"},
    {u"SimSun", u"Noto Serif CJK SC"},
    {u"MingLiU", u"Noto Serif CJK TC"},
    {u"MS Gothic", u"Noto Sans CJK JP"},
    {u"Gulim", u"Noto Sans CJK KR"},
    // Further families of the Windows CJK sets, each by the design (Ming / Mincho / Batang
    // serif, Hei / Gothic / Dotum sans) and the script it was made for.
    {u"MS PMincho", u"Noto Serif CJK JP"},
    {u"MS PGothic", u"Noto Sans CJK JP"},
    {u"MS UI Gothic", u"Noto Sans CJK JP"},
    {u"Meiryo", u"Noto Sans CJK JP"},
    {u"Meiryo UI", u"Noto Sans CJK JP"},
    {u"Yu Gothic", u"Noto Sans CJK JP"},
    {u"Yu Mincho", u"Noto Serif CJK JP"},
    {u"NSimSun", u"Noto Serif CJK SC"},
    {u"SimHei", u"Noto Sans CJK SC"},
    {u"KaiTi", u"Noto Serif CJK SC"},
    {u"FangSong", u"Noto Serif CJK SC"},
    {u"DengXian", u"Noto Sans CJK SC"},
    {u"Microsoft YaHei", u"Noto Sans CJK SC"},
    {u"Microsoft YaHei UI", u"Noto Sans CJK SC"},
    {u"PMingLiU", u"Noto Serif CJK TC"},
    {u"DFKai-SB", u"Noto Serif CJK TC"},
    {u"Microsoft JhengHei", u"Noto Sans CJK TC"},
    {u"Batang", u"Noto Serif CJK KR"},
    {u"BatangChe", u"Noto Serif CJK KR"},
    {u"Gungsuh", u"Noto Serif CJK KR"},
    {u"GulimChe", u"Noto Sans CJK KR"},
    {u"Dotum", u"Noto Sans CJK KR"},
    {u"DotumChe", u"Noto Sans CJK KR"},
    {u"Malgun Gothic", u"Noto Sans CJK KR"},
};

}  // namespace

std::u16string FamilySubstitute(const std::u16string& family) {
  for (const SubstituteEntry& substitute : kFamilySubstitutes) {
    const size_t length = std::char_traits<char16_t>::length(substitute.family);
    if (CompareFolded(family.data(), family.size(), substitute.family, length) == 0)
      return substitute.installed;
  }
  return {};
}

int32_t CompareFolded(const char16_t* a, size_t aLength, const char16_t* b, size_t bLength) {
  // Folding is per character, so equal characters fold alike and the first pair that differs
  // decides, as long as both fold to one known unit. Names that differ only there never load
  // the Unicode library (font names are nearly always such).
  const size_t common = std::min(aLength, bLength);
  size_t i = 0;
  for (; i < common; ++i) {
    if (a[i] == b[i]) continue;
    char16_t fa, fb;
    if (!FoldKnown(a[i], fa) || !FoldKnown(b[i], fb)) break;
    if (fa != fb) return fa < fb ? -1 : 1;
  }
  // A longer rest folds to something longer: no character folds to nothing.
  if (i == common) return aLength == bLength ? 0 : aLength < bLength ? -1 : 1;
  if (const IcuUcApi* icu = IcuUc()) {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t result = icu->u_strCaseCompare(
        reinterpret_cast<const UChar*>(a), static_cast<int32_t>(aLength), reinterpret_cast<const UChar*>(b),
        static_cast<int32_t>(bLength), U_FOLD_CASE_DEFAULT, &status);
    return U_SUCCESS(status) ? result : 0;
  }
  // Without the library, only the characters known here are folded; the rest compare as they
  // are. The order stays one order: the same one the loop above follows where it decides.
  auto fold = [](char16_t c) {
    char16_t folded;
    return FoldKnown(c, folded) ? folded : c;
  };
  for (size_t k = i; k < common; ++k)
    if (fold(a[k]) != fold(b[k])) return fold(a[k]) < fold(b[k]) ? -1 : 1;
  return aLength == bLength ? 0 : aLength < bLength ? -1 : 1;
}

}  // namespace TQ::Platform
