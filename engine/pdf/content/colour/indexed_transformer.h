#pragma once
// Indexed colour spaces: a lookup table over a base transformer, with an 8-bit RGB table
// computed once (relative colorimetric) so that a pixel is one table lookup.

#include "engine/foundation/memory/tq_array.h"
#include "engine/pdf/content/colour/base_transformer.h"

namespace TQ {
namespace PDF {

class CIndexedTransformer final : public CBaseTransformer {
 public:
  // Entries beyond this count are never read: the highest index is at most 255.
  static constexpr uint32_t kMaxHival = 255;

  CIndexedTransformer(CDom* owner, IArray* array);

  int32_t GetOutputKind() const override;
  uint32_t GetComponentCount() const override { return 1; }
  void ConvertColor(const ColorRecord& in, ColorRecord& out, int32_t intent) override;
  // Indexed samples are looked up through GetPalette, never converted here: ErrorInvalidUse.
  void ConvertBuffer(const uint8_t* src, uint8_t* dst, size_t count, int32_t intent) override;

  // The palette as 32-bit entries whose bytes are blue, green, red, 255 in memory order; empty
  // without a base.
  void GetPalette(tq_array<uint32_t>& out, int32_t intent);
  // The raw lookup table: one byte per base component and entry (empty for a DeviceRGB base,
  // whose lookup is the RGB table itself).
  void GetLookup(tq_array<uint8_t>& out) const;
  bool IsBaseCMYK() const;

  ICSTransformer* GetBase() const { return m_base.Get(); }
  // The highest index (hival, at most 255); entries are 0 to hival.
  uint32_t GetHival() const { return m_hival; }

 private:
  void BuildRGBTable();
  // The RGB bytes of every entry through the base at `intent` (empty without a lookup).
  void ConvertLookup(tq_array<uint8_t>& rgb, int32_t intent);

  ISmartPtr<ICSTransformer> m_base;
  uint32_t m_hival = 0;
  tq_array<uint8_t> m_rgbTable;  // 3 bytes an entry
  tq_array<uint8_t> m_lookup;    // base components an entry
};

}  // namespace PDF
}  // namespace TQ
