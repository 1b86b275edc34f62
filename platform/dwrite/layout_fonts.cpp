#include "platform/dwrite/layout_fonts.h"

#include <fontconfig/fontconfig.h>

#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace TQ::Platform::DWrite {
namespace {

using FontKey = std::tuple<IDWriteFontCollection*, std::u16string, uint32_t, uint32_t, uint32_t>;

struct FontCache {
  std::mutex lock;
  std::map<FontKey, std::shared_ptr<const ResolvedFont>> fonts;
  // The collections of the keys stay alive, so that an address never names another collection.
  std::vector<TComPtr<IDWriteFontCollection>> collections;
};

FontCache& Fonts() {
  static FontCache* cache = new FontCache;
  return *cache;
}

// Holds up to this many fonts; a layout of many families starts afresh past it.
constexpr size_t kMaxCachedFonts = 512;

std::u16string FromUtf8(const char* text) {
  std::u16string out;
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  while (*s) {
    uint32_t c = *s++;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (extra) c &= 0x3F >> extra;
    for (; extra > 0 && (*s & 0xC0) == 0x80; --extra) c = (c << 6) | (*s++ & 0x3F);
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

std::string ToUtf8(const std::u16string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The installed outline fonts in the order the configuration ranks them for one family.
struct FallbackList {
  FcFontSet* set = nullptr;
  std::vector<std::pair<FcCharSet*, std::u16string>> fonts;
  std::unordered_map<uint32_t, std::u16string> answers;
};

struct FallbackCache {
  std::mutex lock;
  std::map<std::u16string, std::unique_ptr<FallbackList>> lists;
};

FallbackCache& Fallbacks() {
  static FallbackCache* cache = new FallbackCache;
  return *cache;
}

// Families asked for beyond this many share the list of the generic sans-serif family.
constexpr size_t kMaxFallbackLists = 32;

std::unique_ptr<FallbackList> MakeFallbackList(const std::u16string& family) {
  auto list = std::make_unique<FallbackList>();
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return list;
  const std::string name = family.empty() ? std::string("sans-serif") : ToUtf8(family);
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  list->set = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
  FcPatternDestroy(pattern);
  if (!list->set) return list;
  for (int i = 0; i < list->set->nfont; ++i) {
    FcPattern* font = list->set->fonts[i];
    FcChar8* format = nullptr;
    if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch) continue;
    const std::string kind(reinterpret_cast<const char*>(format));
    if (kind != "TrueType" && kind != "CFF") continue;
    FcCharSet* charset = nullptr;
    FcChar8* familyName = nullptr;
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch) continue;
    if (FcPatternGetString(font, FC_FAMILY, 0, &familyName) != FcResultMatch) continue;
    list->fonts.emplace_back(charset, FromUtf8(reinterpret_cast<const char*>(familyName)));
  }
  return list;
}

}  // namespace

bool HasCharacter(const ResolvedFont& font, uint32_t codePoint) {
  bool exists = false;
  return font.font && SUCCEEDED(font.font->HasCharacter(codePoint, &exists)) && exists;
}

std::shared_ptr<const ResolvedFont> ResolveFont(IDWriteFactory* factory, IDWriteFontCollection* collection,
                                                const std::u16string& family, DWRITE_FONT_WEIGHT weight,
                                                DWRITE_FONT_STRETCH stretch, DWRITE_FONT_STYLE style) {
  TComPtr<IDWriteFontCollection> fonts(collection);
  if (!fonts) {
    if (!factory || FAILED(factory->GetSystemFontCollection(fonts.ReleaseAndGetAddressOf(), false)) || !fonts)
      return nullptr;
  }
  FontCache& cache = Fonts();
  const FontKey key{fonts.Get(), family, weight, stretch, style};
  {
    std::lock_guard<std::mutex> hold(cache.lock);
    auto found = cache.fonts.find(key);
    if (found != cache.fonts.end()) return found->second;
  }
  std::shared_ptr<ResolvedFont> resolved;
  uint32_t index = 0;
  bool exists = false;
  TComPtr<IDWriteFontFamily> fontFamily;
  if (!family.empty() && SUCCEEDED(fonts->FindFamilyName(family.c_str(), &index, &exists)) && exists &&
      SUCCEEDED(fonts->GetFontFamily(index, fontFamily.ReleaseAndGetAddressOf())) && fontFamily) {
    auto font = std::make_shared<ResolvedFont>();
    if (SUCCEEDED(fontFamily->GetFirstMatchingFont(weight, stretch, style, font->font.ReleaseAndGetAddressOf())) &&
        font->font && SUCCEEDED(font->font->CreateFontFace(font->face.ReleaseAndGetAddressOf())) && font->face) {
      font->face->GetMetrics(&font->metrics);
      if (font->metrics.designUnitsPerEm == 0) font->metrics.designUnitsPerEm = 1000;
      resolved = std::move(font);
    }
  }
  std::lock_guard<std::mutex> hold(cache.lock);
  if (cache.fonts.size() >= kMaxCachedFonts) {
    cache.fonts.clear();
    cache.collections.clear();
  }
  cache.fonts.emplace(key, resolved);
  bool kept = false;
  for (const auto& held : cache.collections) kept = kept || held.Get() == fonts.Get();
  if (!kept) cache.collections.push_back(fonts);
  return resolved;
}

std::u16string FallbackFamily(const std::u16string& family, uint32_t codePoint) {
  FallbackCache& cache = Fallbacks();
  std::lock_guard<std::mutex> hold(cache.lock);
  auto found = cache.lists.find(family);
  if (found == cache.lists.end()) {
    const std::u16string key = cache.lists.size() >= kMaxFallbackLists ? std::u16string() : family;
    found = cache.lists.find(key);
    if (found == cache.lists.end()) found = cache.lists.emplace(key, MakeFallbackList(key)).first;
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

}  // namespace TQ::Platform::DWrite
