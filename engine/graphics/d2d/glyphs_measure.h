#pragma once
// Measuring of glyph runs described the XPS way: Unicode text, a font part with face index and
// style simulations, an em size, an origin and the Indices cluster map. The XPS importers and
// text extraction, the XPS Glyphs drawer and the rich-content glyph drawer share it.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/graphics/d2d/glyph_mapping.h"
#include "platform/com/com_base.h"
#include "platform/dwrite/dwrite.h"

namespace TQ {

class IStream;

namespace OS {
class ICustomFontCollection;
}
namespace XML {
class Node;
}
namespace XPS {
class CResources;
class CXPSFont;
}  // namespace XPS
namespace Content {
class IFontEx;
class RichGlyphRun;
}  // namespace Content

namespace Graphics {

// One cluster of a measured run: its text and its box in the run's user space.
struct GlyphClusterBox {
  WString text;
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  // The vertical extent that text selection covers: from the font's ascender to its descender
  // for horizontal runs (the box above is a fixed 1.2 em), the box's own for sideways runs.
  double textY = 0;
  double textHeight = 0;
};

enum GlyphItemFlags : uint32_t {
  GlyphItemStartsCluster = 1,
  GlyphItemFromIndices = 2,
  GlyphItemAdjustment = 4,
  GlyphItemOffset = 8,
};

// One glyph of a run with its text (the cluster's, on the glyph that starts it).
struct GlyphItem {
  uint32_t flags = 0;
  // Extra advance after the glyph.
  double adjustment = 0;
  // The glyph's natural advance.
  double width = 0;
  double offsetX = 0;
  double offsetY = 0;
  WString text;
  uint16_t glyph = 0;
};

struct GlyphRunInfo {
  ISmartPtr<XPS::CXPSFont> font;
  double originX = 0;
  double originY = 0;
  double emSize = 0;
  uint8_t sideways = 0;
  uint8_t italic = 0;
  uint8_t bold = 0;
};

class IGlyphsMeasure : public IRefObject {
 public:
  // Boxes relative to the origin (0, 0).
  virtual void MeasureRichGlyphs(Content::RichGlyphRun* run, tq_vector<GlyphClusterBox>& boxes) = 0;
  // Boxes placed at (OriginX, OriginY); `baseUri`, when given, replaces the base URI. Returns 0.
  virtual int32_t MeasureElement(XML::Node* glyphs, tq_vector<GlyphClusterBox>& boxes,
                                 const char* baseUri) = 0;
  // True when at least one item was produced. Uses the mappings of the last measuring call.
  virtual bool GetGlyphItems(XML::Node* glyphs, const char* baseUri, tq_vector<GlyphItem>& items,
                             GlyphRunInfo& info) = 0;
  // −(descent / units per em) of the face last loaded.
  virtual double GetDescent() = 0;
  virtual XPS::CResources* GetSource() = 0;
  virtual const char* GetBaseUri() = 0;

 protected:
  ~IGlyphsMeasure() = default;
};

class XPSGlyphsMeasure : public CRefCounter<IGlyphsMeasure> {
 public:
  XPSGlyphsMeasure(XPS::CResources* source, const char* baseUri);

  void MeasureRichGlyphs(Content::RichGlyphRun* run, tq_vector<GlyphClusterBox>& boxes) override;
  int32_t MeasureElement(XML::Node* glyphs, tq_vector<GlyphClusterBox>& boxes, const char* baseUri) override;
  bool GetGlyphItems(XML::Node* glyphs, const char* baseUri, tq_vector<GlyphItem>& items,
                     GlyphRunInfo& info) override;
  double GetDescent() override;
  XPS::CResources* GetSource() override { return m_source.Get(); }
  const char* GetBaseUri() override { return m_baseUri.c_str(); }

  // The face of a Glyphs element (FontUri, StyleSimulations), with one reference for the caller;
  // null when the font cannot be found or made. Raises ErrorLibrary without any collection.
  IDWriteFontFace* LoadFont(XML::Node* glyphs, GlyphRunInfo* info);
  static void ParseIndices(const char16_t* text, size_t length, tq_vector<GlyphMapping>& mappings,
                           float emSize);
  // Replaces the glyphs of the text (MapText) by those of the run; returns their count.
  uint32_t BuildGlyphRun(const tq_vector<GlyphMapping>& mappings);
  // The glyphs of a rich-content run, measured as MeasureRichGlyphs does, for drawing; returns
  // their count (0 when the run's font cannot be made).
  uint32_t BuildRichGlyphRun(Content::RichGlyphRun* run);

  // The run as last built, for drawing.
  IDWriteFontFace* GetFace() const { return m_face.Get(); }
  const tq_vector<uint16_t>& GetGlyphs() const { return m_glyphs; }
  const tq_vector<float>& GetAdvances() const { return m_advances; }
  const tq_vector<DWRITE_GLYPH_OFFSET>& GetOffsets() const { return m_offsets; }
  const DWRITE_FONT_METRICS& GetMetrics() const { return m_metrics; }
  float GetEmSize() const { return m_emSize; }
  bool IsSideways() const { return m_sideways != 0; }
  int32_t GetBidiLevel() const { return m_bidiLevel; }
  // The face of the glyph run, with the style simulations (1 bold, 2 oblique); `name` is the key
  // under which the collection keeps it.
  IDWriteFontFace* LoadFontFromObject(Content::IFontEx* font, uint32_t simulations);
  // The glyphs of the text, one per code unit (vertical variants for sideways runs).
  void MapText(const char16_t* text, size_t length);

 protected:
  ~XPSGlyphsMeasure() override;

  OS::ICustomFontCollection* GetFontCollection();
  bool ResolveFontUri(const char* uri, AString& partName);
  // Reads the run attributes of a Glyphs element into the measurer; false without a face or
  // with an em size that cannot be measured.
  bool ReadElement(XML::Node* glyphs, GlyphRunInfo* info, const char16_t*& text, size_t& length);
  void MeasureItems(const char16_t* text, size_t length, const tq_vector<GlyphMapping>& mappings, double x0,
                    double y0, tq_vector<GlyphClusterBox>& boxes);
  void BuildGlyphItems(const char16_t* text, size_t length, const tq_vector<GlyphMapping>& mappings,
                       tq_vector<GlyphItem>& items, GlyphRunInfo& info);
  // The design metrics of one glyph; zeros when the face cannot give them.
  DWRITE_GLYPH_METRICS DesignMetrics(uint16_t glyph);
  uint16_t VerticalVariant(uint16_t glyph);
  bool EmSizeUsable() const;
  // The ascender and descender of the face just loaded, in ems (descender below the baseline
  // positive): the horizontal header's, else the face metrics'.
  void ReadFontExtent();

  TComPtr<IDWriteFontFace> m_face;
  ISmartPtr<OS::ICustomFontCollection> m_collection;
  tq_vector<uint16_t> m_glyphs;
  tq_vector<float> m_advances;
  uint8_t m_sideways = 0;
  int32_t m_bidiLevel = 0;
  tq_vector<DWRITE_GLYPH_OFFSET> m_offsets;
  DWRITE_FONT_METRICS m_metrics{};
  double m_ascender = 0;
  double m_descender = 0;
  float m_emSize = 0;
  ISmartPtr<XPS::CResources> m_source;
  AString m_baseUri;
  tq_vector<GlyphMapping> m_mappings;
};

// A new measurer with one reference (`source` and `baseUri` may be null).
IGlyphsMeasure* CreateXPSGlyphsMeasure(XPS::CResources* source, const char* baseUri);

}  // namespace Graphics
}  // namespace TQ
