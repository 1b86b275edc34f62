#pragma once
// The fonts a layout draws with: a family's face for a style, found once per process, and the
// installed family that stands in for characters a font lacks.

#include <memory>
#include <string>

#include "platform/dwrite/dwrite.h"

namespace TQ::Platform::DWrite {

struct ResolvedFont {
  TComPtr<IDWriteFont> font;
  TComPtr<IDWriteFontFace> face;
  DWRITE_FONT_METRICS metrics{};
};

// The family's font nearest to the style in `collection` (null: the factory's system
// collection); null when the collection has no such family.
std::shared_ptr<const ResolvedFont> ResolveFont(IDWriteFactory* factory, IDWriteFontCollection* collection,
                                                const std::u16string& family, DWRITE_FONT_WEIGHT weight,
                                                DWRITE_FONT_STRETCH stretch, DWRITE_FONT_STYLE style);

// The installed family with an outline font that has `codePoint`, in the order the font
// configuration ranks fonts for `family`; empty when no installed font has it.
std::u16string FallbackFamily(const std::u16string& family, uint32_t codePoint);

bool HasCharacter(const ResolvedFont& font, uint32_t codePoint);

}  // namespace TQ::Platform::DWrite
