#pragma once
// The common font description (IFont), the packed style word that travels with family names,
// and the light font reference by family and style that a content keeps until metrics are needed.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/text/ref_string.h"

namespace TQ::Content {

class IRichContentEx;

// Bits 0-7 weight / 50, bits 8-11 stretch (1 to 9, 5 normal), bits 12-13 style (0 normal,
// 1 oblique, 2 italic).
struct FontStyleWord {
  static uint32_t Pack(int32_t weight, int32_t stretch, int32_t style) {
    return (static_cast<uint32_t>(weight / 50) & 0xFF) | ((static_cast<uint32_t>(stretch) & 15) << 8) |
           ((static_cast<uint32_t>(style) & 3) << 12);
  }
  static uint32_t Pack(int32_t weight, bool italic, int32_t stretch) {
    return Pack(weight, stretch, italic ? 2 : 0);
  }
  static int32_t Weight(uint32_t word) { return static_cast<int32_t>(word & 0xFF) * 50; }
  static int32_t Stretch(uint32_t word) { return static_cast<int32_t>((word >> 8) & 15); }
  static bool Italic(uint32_t word) { return ((word >> 12) & 3) != 0; }
};

class IFont {
 public:
  // New counted strings; null where the font has no such name.
  virtual ISmartPtr<IStr> GetFamilyName() = 0;
  virtual int32_t GetStyle() = 0;
  virtual int32_t GetWeight() = 0;
  virtual int32_t GetStretch() = 0;
  virtual ISmartPtr<IStr> GetFaceName() = 0;

 protected:
  ~IFont() = default;
};

// Carved from its content's arena and never changed after construction; its names are interned
// in the content.
class CRichFont final : public IFont, public CBaseHeapObject {
 public:
  CRichFont(IRichContentEx* owner, const char16_t* family, const char16_t* face, int32_t weight, bool italic,
            int32_t stretch);

  ISmartPtr<IStr> GetFamilyName() override;
  int32_t GetStyle() override { return m_italic ? 1 : 0; }
  int32_t GetWeight() override { return m_weight; }
  int32_t GetStretch() override { return m_stretch; }
  ISmartPtr<IStr> GetFaceName() override;
  // The font's copy in the target content, made once per target (the target's copy map).
  CRichFont* CopyTo(IRichContentEx* target);

  IRichContentEx* GetContent() const { return m_owner; }
  const char16_t* GetFamilyText() const { return m_family; }
  bool IsItalic() const { return m_italic; }
  uint32_t GetStyleWord() const { return FontStyleWord::Pack(m_weight, m_italic, m_stretch); }

 private:
  const char16_t* m_family;
  const char16_t* m_face;
  uint16_t m_weight;
  uint16_t m_stretch;
  bool m_italic;
  IRichContentEx* m_owner;
};

}  // namespace TQ::Content
