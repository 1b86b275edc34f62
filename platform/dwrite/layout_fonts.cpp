/*
 * Finds a family's font face for a weight, stretch and style, and remembers the answers for the
 * system collection in one mutex-guarded map. ResolveFont checks that map, searches the collection
 * with the lock released, then takes the lock again to store the result. Results are shared and
 * const, so emptying the map leaves fonts that layouts still hold intact.
 */
#include "platform/dwrite/layout_fonts.h"

#include <map>
#include <mutex>
#include <tuple>
#include <vector>

#include "platform/fonts/font_service.h"

namespace TQ::Platform::DWrite {
namespace {

using FontKey = std::tuple<IDWriteFontCollection*, std::u16string, uint32_t, uint32_t, uint32_t>;

struct FontCache {
  std::mutex lock;
  std::map<FontKey, std::shared_ptr<const ResolvedFont>> fonts;
  // The collections of the keys stay alive, so that an address never names another collection.
  std::vector<TComPtr<IDWriteFontCollection>> collections;
};

// The cache is allocated once and not destroyed, so code that runs during process exit can still
// use it.
FontCache& Fonts() {
  static FontCache* cache = new FontCache;
  return *cache;
}

// Holds up to this many fonts; a layout of many families starts afresh past it.
constexpr size_t kMaxCachedFonts = 512;

}  // namespace

bool HasCharacter(const ResolvedFont& font, uint32_t codePoint) {
  bool exists = false;
  return font.font && SUCCEEDED(font.font->HasCharacter(codePoint, &exists)) && exists;
}

std::shared_ptr<const ResolvedFont> ResolveFont(IDWriteFactory* factory, IDWriteFontCollection* collection,
                                                const std::u16string& family, DWRITE_FONT_WEIGHT weight,
                                                DWRITE_FONT_STRETCH stretch, DWRITE_FONT_STYLE style) {
  TComPtr<IDWriteFontCollection> system;
  if (factory) factory->GetSystemFontCollection(system.ReleaseAndGetAddressOf(), false);
  TComPtr<IDWriteFontCollection> fonts(collection ? collection : system.Get());
  if (!fonts) return nullptr;
  // Only the installed fonts are kept for the process: a document's collection goes with it.
  const bool cached = fonts.Get() == system.Get();
  FontCache& cache = Fonts();
  const FontKey key{fonts.Get(), family, weight, stretch, style};
  if (cached) {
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
    if (SUCCEEDED(
            fontFamily->GetFirstMatchingFont(weight, stretch, style, font->font.ReleaseAndGetAddressOf())) &&
        font->font && SUCCEEDED(font->font->CreateFontFace(font->face.ReleaseAndGetAddressOf())) &&
        font->face) {
      font->face->GetMetrics(&font->metrics);
      // LineHeight and ShapeEllipsis divide by this value, so zero must not get through.
      if (font->metrics.designUnitsPerEm == 0) font->metrics.designUnitsPerEm = 1000;
      resolved = std::move(font);
    }
  }
  if (!cached) return resolved;
  std::lock_guard<std::mutex> hold(cache.lock);
  if (cache.fonts.size() >= kMaxCachedFonts) {
    cache.fonts.clear();
    cache.collections.clear();
  }
  // A null result is stored too, so a family that is missing is not searched for again. If another
  // thread stored the same key in the meantime, emplace keeps that entry and this call returns its
  // own font.
  cache.fonts.emplace(key, resolved);
  bool kept = false;
  for (const auto& held : cache.collections) kept = kept || held.Get() == fonts.Get();
  if (!kept) cache.collections.push_back(fonts);
  return resolved;
}

std::u16string FallbackFamily(const std::u16string& family, uint32_t codePoint) {
  // The Platform qualifier matters: an unqualified call would find this very function and recurse
  // without end.
  return Platform::FallbackFamily(family, codePoint);
}

}  // namespace TQ::Platform::DWrite
