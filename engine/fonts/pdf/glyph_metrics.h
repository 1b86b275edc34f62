#pragma once
// The glyph metrics of PDF fonts: the base (CGlyphMetrics, with the descent ratio), the 256
// widths of simple fonts (CSimpleGlyphMetrics) and the CID widths and vertical metrics of
// composite fonts (CCompositeGlyphMetrics). All values are in units of the font size.

#include <cstdint>
#include <string_view>

#include "engine/fonts/pdf/font_interfaces.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ::PDF {

class IDictionary;
class IArray;
class CFont;
class CCompositeFontEncoding;

class CGlyphMetrics : public IGlyphMetrics, public CBaseMemObject {
 public:
  double GetDescentRatio() override { return m_descentRatio; }
  void Destroy() override { delete this; }

  // A BaseFont name without its subset tag ("ABCDEF+").
  static std::string_view WithoutSubsetTag(std::string_view name);

 protected:
  // Computes the descent ratio: the descent below the baseline as a fraction of the font's
  // whole height (negative), 0 when the height is unknown.
  explicit CGlyphMetrics(IDictionary* fontDictionary, bool simple);
  ~CGlyphMetrics() override = default;

  CFont* GetFont() const;

  IDictionary* m_dictionary;
  double m_descentRatio = 0;
};

class CSimpleGlyphMetrics final : public CGlyphMetrics {
 public:
  explicit CSimpleGlyphMetrics(IDictionary* fontDictionary);

  bool IsVertical() override { return false; }
  double GetWidth(uint32_t code) override { return code < 256 ? m_widths[code] : 0; }
  double GetAverageWidth() override;
  void GetPositionVector(uint32_t, double& vx, double& vy) override { vx = vy = 0; }

 private:
  ~CSimpleGlyphMetrics() override = default;

  double m_widths[256];
  double m_averageWidth = 0;
};

class CCompositeGlyphMetrics final : public CGlyphMetrics {
 public:
  // A W or W2 array sets at most this many CID entries in all (its ranges included); what a
  // hostile array asks for beyond that is dropped. Real fonts stay far below.
  static constexpr uint32_t kMaxWidthEntries = 1u << 18;

  explicit CCompositeGlyphMetrics(IDictionary* fontDictionary);

  bool IsVertical() override { return m_vertical; }
  double GetWidth(uint32_t code) override;
  double GetAverageWidth() override;
  void GetPositionVector(uint32_t code, double& vx, double& vy) override;

 private:
  struct VerticalMetrics {
    double w1y;
    double vx;
    double vy;
  };

  ~CCompositeGlyphMetrics() override = default;

  void ReadWidths(IArray* widths);
  void ReadVerticalWidths(IArray* widths);
  uint32_t GetCID(uint32_t code);

  CCompositeFontEncoding* m_encoding = nullptr;
  bool m_vertical = false;
  double m_defaultWidth = 1.0;
  double m_defaultVy = 0.88;
  double m_defaultW1y = -1.0;
  tq_map<uint16_t, double> m_widths;
  tq_map<uint16_t, VerticalMetrics> m_verticalMetrics;
  bool m_hasW2 = false;
  double m_averageWidth = 0;
};

}  // namespace TQ::PDF
