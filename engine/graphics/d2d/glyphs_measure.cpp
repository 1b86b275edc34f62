/*
 * Measures XPS Glyphs elements and rich glyph runs, giving cluster boxes, positioned glyph items
 * or the parallel arrays of a glyph run. An entry method first loads the face and sets metrics, em
 * size, bidi level and orientation in members; MapText then fills m_glyphs with one glyph per code
 * unit, and a builder walks the Indices mappings over that text, taking what they leave one
 * character at a time. Because face, glyphs and mappings are shared members, an object works on
 * one run at a time and the order of calls matters: GetGlyphItems uses the mappings that the last
 * measuring call left.
 */
#include "engine/graphics/d2d/glyphs_measure.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/content/model/rich_glyph_run.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/graphics/d2d/dwrite_library.h"
#include "engine/graphics/d2d/font_collection.h"
#include "engine/os/system_tools.h"
#include "engine/xps/attribute_readers.h"
#include "engine/xps/resources.h"
#include "engine/xps/xps_font.h"

namespace TQ::Graphics {

namespace {

size_t Length(const char16_t* text) { return text ? std::char_traits<char16_t>::length(text) : 0; }

// A number attribute; 0 when absent or unreadable.
double NumberAttribute(XML::Node* node, const char16_t* name) {
  const char16_t* text = node->GetAttribute(name);
  if (!text) return 0;
  const char16_t* p = text;
  const double value = XPS::ParseNumberAt(p, text + Length(text));
  return std::isfinite(value) ? value : 0;
}

// The names are compared exactly, case included; any other value means no simulation.
uint32_t Simulations(const char16_t* text) {
  if (!text) return 0;
  const std::u16string_view value(text);
  if (value == u"ItalicSimulation") return DWRITE_FONT_SIMULATIONS_OBLIQUE;
  if (value == u"BoldSimulation") return DWRITE_FONT_SIMULATIONS_BOLD;
  if (value == u"BoldItalicSimulation") return DWRITE_FONT_SIMULATIONS_BOLD | DWRITE_FONT_SIMULATIONS_OBLIQUE;
  return 0;
}

// Splits "uri#n" into the URI and the face index n (0 without "#"); false when the index is no
// face index (outside 0 to 65,535, or not a whole number).
bool SplitFaceIndex(const char16_t* text, size_t length, size_t& uriLength, uint32_t& faceIndex) {
  uriLength = length;
  faceIndex = 0;
  // "/Fonts/a.ttc#2" gives a URI length of 12 and face index 2.
  const char16_t* hash = std::find(text, text + length, u'#');
  if (hash == text + length) return true;
  uriLength = size_t(hash - text);
  const char16_t* p = hash + 1;
  const double index = XPS::ParseNumberAt(p, text + length);
  // The range test is written as a negation so that a NaN fails it as well, before the cast.
  if (!(index >= 0 && index <= 65535) || index != std::floor(index)) return false;
  faceIndex = static_cast<uint32_t>(index);
  return true;
}

}  // namespace

XPSGlyphsMeasure::XPSGlyphsMeasure(XPS::CResources* source, const char* baseUri) : m_source(source) {
  if (baseUri) m_baseUri = baseUri;
}

XPSGlyphsMeasure::~XPSGlyphsMeasure() = default;

IGlyphsMeasure* CreateXPSGlyphsMeasure(XPS::CResources* source, const char* baseUri) {
  return new XPSGlyphsMeasure(source, baseUri);
}

// Zero is usable and gives boxes without size; NAN is what the readers store for a size that float
// cannot hold, and it fails here.
bool XPSGlyphsMeasure::EmSizeUsable() const { return std::isfinite(m_emSize) && m_emSize >= 0; }

// Settles on one collection at first use: the source's own if it has one, else a new one from the
// library. It raises ErrorLibrary rather than return null, so callers use the result unchecked.
OS::ICustomFontCollection* XPSGlyphsMeasure::GetFontCollection() {
  if (m_collection) return m_collection.Get();
  if (m_source) m_collection.Assign(m_source->GetFontCollection());
  if (!m_collection) {
    OS::CDWriteLibrary* library = OS::CSystemTools::Instance()->GetDWriteLibrary();
    if (library) m_collection = ISmartPtr<OS::ICustomFontCollection>::Adopt(library->CreateFontCollection());
  }
  if (!m_collection) ThrowEngineError(ErrorLibrary);
  return m_collection.Get();
}

// Resolves against the base URI of the moment, so the entry methods store a new base before they
// load the font. Without a source nothing resolves, and LoadFont falls back to the URI as written.
bool XPSGlyphsMeasure::ResolveFontUri(const char* uri, AString& partName) {
  return m_source && m_source->Resolve(m_baseUri.c_str(), uri, partName);
}

// Asks the collection for the face first, registers the font part's data only on a miss, and then
// asks again. The returned face carries a reference that the caller must adopt.
IDWriteFontFace* XPSGlyphsMeasure::LoadFont(XML::Node* glyphs, GlyphRunInfo* info) {
  if (!glyphs) return nullptr;
  const char16_t* attribute = glyphs->GetAttribute(u"FontUri");
  if (!attribute || !*attribute) return nullptr;
  size_t uriLength = 0;
  uint32_t faceIndex = 0;
  if (!SplitFaceIndex(attribute, Length(attribute), uriLength, faceIndex)) return nullptr;
  const uint32_t simulations = Simulations(glyphs->GetAttribute(u"StyleSimulations"));
  OS::ICustomFontCollection* collection = GetFontCollection();
  const auto simulation = static_cast<DWRITE_FONT_SIMULATIONS>(simulations);

  // Faces are kept under the part they come from where the URI resolves: one URI text names
  // different parts from pages in different folders, and a collection may serve a whole package.
  const AString uri =
      OS::CSystemTools::Instance()->WideToMultiByte(attribute, static_cast<int32_t>(uriLength), 0);
  AString partName;
  const bool resolved = ResolveFontUri(uri.c_str(), partName);
  const WString resolvedKey = resolved ? OS::CSystemTools::Instance()->MultiByteToWide(
                                             partName.c_str(), static_cast<int32_t>(partName.size()), 0)
                                       : WString();
  const char16_t* key = resolved ? resolvedKey.c_str() : attribute;
  // The length leaves out "#n", since the face index travels separately and all faces of one file
  // share a registered stream. For an unresolved "/a.ttc#2" it is 6 units, 12 bytes, although the
  // pointer runs on to the "#2".
  const uint32_t keyBytes =
      static_cast<uint32_t>((resolved ? resolvedKey.size() : uriLength) * sizeof(char16_t));

  TComPtr<IDWriteFontFace> face;
  face =
      TComPtr<IDWriteFontFace>::Adopt(collection->CreateFontFace(key, keyBytes, simulation, faceIndex, true));
  // A caller without `info` does not need the part, so the source is not asked for it.
  if (face && !info) return face.Detach();

  // The font part: to register its program, or only to tell the caller which part it is.
  XPS::CXPSFont* part = nullptr;
  if (resolved && m_source) part = m_source->GetFont(partName.c_str(), faceIndex);
  if (!face && part) {
    ISmartPtr<IStream> data;
    part->GetData(data);
    if (data) {
      collection->AddFont(key, keyBytes, data.Get());
      face = TComPtr<IDWriteFontFace>::Adopt(
          collection->CreateFontFace(key, keyBytes, simulation, faceIndex, true));
    }
  }
  if (info) info->font.Assign(part);
  return face.Detach();
}

// Same ask, register, ask again order as LoadFont, but the key is the font object's own name, with
// an optional "#n", and no URI is resolved. The caller owns the returned reference.
IDWriteFontFace* XPSGlyphsMeasure::LoadFontFromObject(Content::IFontEx* font, uint32_t simulations) {
  const char* name = font ? font->GetName() : nullptr;
  if (!name || !*name) return nullptr;
  const WString key =
      OS::CSystemTools::Instance()->MultiByteToWide(name, static_cast<int32_t>(std::strlen(name)), 0);
  size_t keyLength = 0;
  uint32_t faceIndex = 0;
  if (!SplitFaceIndex(key.data(), key.size(), keyLength, faceIndex)) return nullptr;
  OS::ICustomFontCollection* collection = GetFontCollection();
  const uint32_t keyBytes = static_cast<uint32_t>(keyLength * sizeof(char16_t));
  // The mask keeps the bold (1) and oblique (2) bits, the two simulations DirectWrite defines.
  const auto simulation = static_cast<DWRITE_FONT_SIMULATIONS>(simulations & 3);
  IDWriteFontFace* face = collection->CreateFontFace(key.data(), keyBytes, simulation, faceIndex, true);
  if (face) return face;
  ISmartPtr<IStream> data;
  font->GetData(data);
  if (!data) return nullptr;
  collection->AddFont(key.data(), keyBytes, data.Get());
  return collection->CreateFontFace(key.data(), keyBytes, simulation, faceIndex, true);
}

void XPSGlyphsMeasure::ParseIndices(const char16_t* text, size_t length, tq_vector<GlyphMapping>& mappings,
                                    float emSize) {
  ParseGlyphIndices(text, length, emSize, mappings);
}

// Falls back to the glyph it was given when the face is missing, lacks the newer interface, has no
// vertical variants or fails to answer.
uint16_t XPSGlyphsMeasure::VerticalVariant(uint16_t glyph) {
  TComPtr<IDWriteFontFace1> face1;
  if (!m_face || FAILED(m_face.As(&face1)) || !face1 || !face1->HasVerticalGlyphVariants()) return glyph;
  uint16_t variant = glyph;
  if (FAILED(face1->GetVerticalGlyphVariants(1, &glyph, &variant))) return glyph;
  return variant;
}

// Leaves m_glyphs with exactly `length` entries, whatever fails, so a position from the cluster
// walk indexes it directly. `text` may be null only when `length` is 0.
void XPSGlyphsMeasure::MapText(const char16_t* text, size_t length) {
  m_glyphs.assign(length, 0);
  if (!m_face || length == 0) return;
  // One code point per code unit: the Indices map counts code units, and a surrogate pair is
  // two of them.
  tq_vector<uint32_t> codes(text, text + length);
  if (FAILED(m_face->GetGlyphIndices(codes.data(), static_cast<uint32_t>(length), m_glyphs.data())))
    std::fill(m_glyphs.begin(), m_glyphs.end(), 0);
  if (!m_sideways) return;
  TComPtr<IDWriteFontFace1> face1;
  if (FAILED(m_face.As(&face1)) || !face1 || !face1->HasVerticalGlyphVariants()) return;
  tq_vector<uint16_t> vertical(length);
  // Swapped in only on success; otherwise the upright glyphs stay.
  if (SUCCEEDED(
          face1->GetVerticalGlyphVariants(static_cast<uint32_t>(length), m_glyphs.data(), vertical.data())))
    m_glyphs.swap(vertical);
}

// A failed query gives zeros, so such a glyph has no advance and does not move the pen.
DWRITE_GLYPH_METRICS XPSGlyphsMeasure::DesignMetrics(uint16_t glyph) {
  DWRITE_GLYPH_METRICS metrics{};
  if (!m_face || FAILED(m_face->GetDesignGlyphMetrics(&glyph, 1, &metrics, m_sideways != 0))) metrics = {};
  return metrics;
}

// Sets the text extent as fractions of the em, both normally positive. It starts from the face
// metrics, so m_metrics must be read before, and prefers the ascender and descender of the 'hhea'
// table.
void XPSGlyphsMeasure::ReadFontExtent() {
  const double unitsPerEm = m_metrics.designUnitsPerEm;
  m_ascender = m_descender = 0;
  if (unitsPerEm == 0) return;
  m_ascender = m_metrics.ascent / unitsPerEm;
  m_descender = m_metrics.descent / unitsPerEm;
  const void* data = nullptr;
  uint32_t size = 0;
  void* context = nullptr;
  bool exists = false;
  if (!m_face ||
      FAILED(m_face->TryGetFontTable(DWriteFeatureTag('h', 'h', 'e', 'a'), &data, &size, &context, &exists)))
    return;
  // Eight bytes cover both fields, which sit at offsets 4 and 6.
  if (exists && data && size >= 8) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Font tables are big-endian: the bytes FE 0C read as -500.
    const auto s16 = [&](size_t at) { return static_cast<int16_t>((bytes[at] << 8) | bytes[at + 1]); };
    const int ascender = s16(4), descender = s16(6);
    // A header that gives no extent leaves the face metrics.
    if (ascender > descender) {
      // The table's descender is negative below the baseline and has its sign turned: 1900 and
      // -500 at 2048 units per em become 0.928 and 0.244.
      m_ascender = ascender / unitsPerEm;
      m_descender = -descender / unitsPerEm;
    }
  }
  // The table's bytes belong to the face and may not be read after this release.
  if (context) m_face->ReleaseFontTable(context);
}

// Negative below the baseline, and taken from the face metrics, not from the 'hhea' figures: a
// descent of 400 at 2000 units per em gives -0.2.
double XPSGlyphsMeasure::GetDescent() {
  if (m_metrics.designUnitsPerEm == 0) return 0;
  return -(double(m_metrics.descent) / m_metrics.designUnitsPerEm);
}

// Needs m_glyphs as MapText left it, one entry per code unit, and replaces it by the glyphs in
// drawing order. Glyphs, advances and offsets end up with equal length, since `add` appends one
// entry to each.
uint32_t XPSGlyphsMeasure::BuildGlyphRun(const tq_vector<GlyphMapping>& mappings) {
  if (!EmSizeUsable()) {
    m_glyphs.clear();
    m_advances.clear();
    m_offsets.clear();
    return 0;
  }
  // Factor from design units to the em size; a face without design units gets advances of 0
  // instead of a division by zero.
  const double k = m_metrics.designUnitsPerEm ? double(m_emSize) / m_metrics.designUnitsPerEm : 0;
  tq_vector<uint16_t> glyphs;
  m_advances.clear();
  m_offsets.clear();
  auto add = [&](uint16_t glyph, const GlyphMapping* mapping) {
    glyphs.push_back(glyph);
    const bool offsets = mapping && (mapping->flags & GlyphMappingOffsets);
    m_offsets.push_back(offsets ? DWRITE_GLYPH_OFFSET{mapping->uOffset, mapping->vOffset}
                                : DWRITE_GLYPH_OFFSET{0, 0});
    if (mapping && (mapping->flags & GlyphMappingAdvance)) {
      m_advances.push_back(mapping->advance);
    } else {
      const DWRITE_GLYPH_METRICS metrics = DesignMetrics(glyph);
      m_advances.push_back(
          static_cast<float>((m_sideways ? metrics.advanceHeight : metrics.advanceWidth) * k));
    }
  };
  GlyphClusterWalk walk(m_glyphs.size());
  for (const GlyphMapping& mapping : mappings) {
    if (mapping.flags & GlyphMappingIndex) {
      size_t start = 0, count = 0;
      // The answer is not needed: an explicit index is drawn whether it starts a cluster or
      // continues one, and the call only moves the walk. "(3:1)120" over "ffi" adds one glyph and
      // passes three code units.
      walk.StartCluster(mapping, start, count);
      add(mapping.index, &mapping);
    } else {
      // A mapping past the end of the text has no glyph of the text to draw.
      size_t at = 0;
      if (walk.TakeCharacter(at)) add(m_glyphs[at], &mapping);
    }
  }
  size_t at = 0;
  while (walk.TakeCharacter(at)) add(m_glyphs[at], nullptr);
  // Glyphs were collected in a local because `add` still read the text's glyphs from m_glyphs.
  // From here on m_glyphs no longer lines up with the text, so MapText must run before another
  // build.
  m_glyphs.swap(glyphs);
  return static_cast<uint32_t>(m_glyphs.size());
}

// Appends to `boxes` without clearing them. The pen starts at (x0, y0) and moves left on odd bidi
// levels, right on even ones.
void XPSGlyphsMeasure::MeasureItems(const char16_t* text, size_t length,
                                    const tq_vector<GlyphMapping>& mappings, double x0, double y0,
                                    tq_vector<GlyphClusterBox>& boxes) {
  if (!m_face || !EmSizeUsable() || m_metrics.designUnitsPerEm == 0) return;
  MapText(text, length);
  const double em = m_emSize;
  const double k = em / m_metrics.designUnitsPerEm;
  const double ascentDescent = double(m_metrics.ascent) + m_metrics.descent;
  // The em size shared out by descent: with em 10, ascent 1600 and descent 400 it is 2. The
  // upright box below then starts 11 - 2 = 9 above the baseline and, being 12 high, ends 3 below
  // it.
  const double below = ascentDescent > 0 ? em * m_metrics.descent / ascentDescent : 0;
  const bool odd = (m_bidiLevel & 1) != 0;
  double penX = x0;
  const double penY = y0;
  bool havePrevious = false;

  auto measure = [&](uint16_t glyph, const GlyphMapping& mapping, WString&& clusterText) {
    const DWRITE_GLYPH_METRICS metrics = DesignMetrics(glyph);
    const double natural = (m_sideways ? metrics.advanceHeight : metrics.advanceWidth) * k;
    const double advance = (mapping.flags & GlyphMappingAdvance) ? double(mapping.advance) : natural;
    GlyphClusterBox box;
    box.text = std::move(clusterText);
    if (!m_sideways) {
      // On an odd level the pen stands at the glyph's right edge, so the box begins one glyph
      // width to the left.
      box.x = penX - (odd ? metrics.advanceWidth * k : 0);
      box.y = penY - 1.1 * em + below;
      box.width = (mapping.flags & GlyphMappingAdvance) ? double(mapping.advance) : metrics.advanceWidth * k;
      box.height = 1.2 * em;
      // The text extent follows m_ascender and m_descender, unlike the box itself, whose height is
      // a fixed 1.2 em.
      box.textY = penY - m_ascender * em;
      box.textHeight = (m_ascender + m_descender) * em;
    } else {
      // Equals penX when ascent and descent fill the em exactly. At em 10 with 2200 of 2000 units
      // the box starts 1 further left; vertically it is centred on the pen.
      box.x = penX + em - ascentDescent * k;
      box.y = penY - metrics.advanceWidth * k * 0.5;
      box.width = em;
      box.height = metrics.advanceWidth * k;
      box.textY = box.y;
      box.textHeight = box.height;
    }
    // Offsets shift this box only, not the pen. u runs in reading direction, so it is negated on
    // odd levels; v points up while y grows downwards, so it is subtracted.
    if (mapping.flags & GlyphMappingOffsets) {
      box.x += odd ? -double(mapping.uOffset) : double(mapping.uOffset);
      box.y -= mapping.vOffset;
      box.textY -= mapping.vOffset;
    }
    penX += odd ? -advance : advance;
    boxes.push_back(std::move(box));
    havePrevious = true;
  };

  GlyphClusterWalk walk(length);
  for (const GlyphMapping& mapping : mappings) {
    if (mapping.flags & GlyphMappingIndex) {
      size_t start = 0, count = 0;
      if (!walk.StartCluster(mapping, start, count)) {
        // A further glyph of the cluster: the cluster's box once more.
        if (havePrevious) boxes.push_back(GlyphClusterBox(boxes.back()));
        // Skipping `measure` means that the advance of a further glyph does not move the pen; only
        // the cluster's first glyph counts.
        continue;
      }
      // Past the text's end `count` is 0, and the glyph still gets a box, with empty text.
      measure(mapping.index, mapping, WString(text + start, count));
    } else {
      // A mapping past the end of the text has no character to measure, as in the glyph run.
      size_t at = 0;
      if (walk.TakeCharacter(at)) measure(m_glyphs[at], mapping, WString(text + at, 1));
    }
  }
  const GlyphMapping plain;
  size_t at = 0;
  while (walk.TakeCharacter(at)) measure(m_glyphs[at], plain, WString(text + at, 1));
}

// Produces items whose pen movement is width plus adjustment, and moves the origin in `info`,
// which ReadElement must have set. m_glyphs must come from MapText for the same text.
void XPSGlyphsMeasure::BuildGlyphItems(const char16_t* text, size_t length,
                                       const tq_vector<GlyphMapping>& mappings, tq_vector<GlyphItem>& items,
                                       GlyphRunInfo& info) {
  items.clear();
  if (m_metrics.designUnitsPerEm == 0) return;
  const double em = m_emSize;
  const double k = em / m_metrics.designUnitsPerEm;
  const bool odd = (m_bidiLevel & 1) != 0;
  TComPtr<IDWriteFontFace1> face1;
  const bool variants =
      m_sideways && m_face && SUCCEEDED(m_face.As(&face1)) && face1 && face1->HasVerticalGlyphVariants();

  auto natural = [&](uint16_t glyph) {
    const DWRITE_GLYPH_METRICS metrics = DesignMetrics(glyph);
    return (m_sideways ? metrics.advanceHeight : metrics.advanceWidth) * k;
  };

  GlyphClusterWalk walk(std::min(length, m_glyphs.size()));
  for (const GlyphMapping& mapping : mappings) {
    GlyphItem item;
    if (mapping.flags & GlyphMappingIndex) {
      // Only explicit indices are replaced here, as MapText has already put vertical variants into
      // m_glyphs.
      item.glyph = variants ? VerticalVariant(mapping.index) : mapping.index;
      item.flags = GlyphItemStartsCluster | GlyphItemFromIndices;
      size_t start = 0, count = 0;
      if (walk.StartCluster(mapping, start, count)) {
        item.text.assign(text + start, count);
      } else {
        item.flags &= ~uint32_t{GlyphItemStartsCluster};
      }
    } else {
      size_t at = 0;
      if (!walk.TakeCharacter(at)) continue;
      item.glyph = m_glyphs[at];
      item.text.assign(text + at, 1);
      item.flags = GlyphItemStartsCluster;
    }
    item.width = natural(item.glyph);
    if (odd) {
      item.flags |= GlyphItemAdjustment;
      item.adjustment = -item.width;
    }
    if (mapping.flags & GlyphMappingAdvance) {
      item.flags |= GlyphItemAdjustment;
      // On an even level the adjustment makes up the difference: natural width 6 and advance 7.5
      // give 1.5. On an odd level it is the whole way back, to which the pass at the end adds the
      // next item's width.
      item.adjustment = odd ? -double(mapping.advance) : double(mapping.advance) - item.width;
    }
    if (mapping.flags & GlyphMappingOffsets) {
      item.flags |= GlyphItemOffset;
      const double u = odd ? -double(mapping.uOffset) : double(mapping.uOffset);
      const double v = mapping.vOffset;
      // Sideways glyphs take their offset turned by a quarter: (u, v) becomes (v, -u).
      item.offsetX = m_sideways ? v : u;
      item.offsetY = m_sideways ? -u : v;
    }
    items.push_back(std::move(item));
  }
  size_t at = 0;
  while (walk.TakeCharacter(at)) {
    GlyphItem item;
    item.flags = GlyphItemStartsCluster;
    item.glyph = m_glyphs[at];
    item.text.assign(text + at, 1);
    item.width = natural(item.glyph);
    // A starting value for the odd-level pass below, which also sets the flag; on even levels the
    // flag stays clear.
    item.adjustment = -item.width;
    items.push_back(std::move(item));
  }
  if (items.empty()) return;
  if (m_sideways) {
    const DWRITE_GLYPH_METRICS first = DesignMetrics(items.front().glyph);
    // The first glyph sets the shift for the whole run. With em 10, 2000 units per em, advance
    // height 2000, descent 400 and advance width 1200, the origin moves by 8 in x and 3 in y.
    info.originX += (double(first.advanceHeight) - m_metrics.descent) * k;
    info.originY += first.advanceWidth * k * 0.5;
  }
  if (odd) {
    // Right-to-left runs are laid out with glyphs that draw rightwards. For widths 6 and 4 from x
    // 100, the first glyph starts at 94 and its adjustment becomes -6 - 4 = -10, so the pen goes
    // 94 + 6 - 10 = 90 and the second glyph fills 90 to 94.
    info.originX -= items.front().width;
    for (size_t i = 0; i + 1 < items.size(); ++i) {
      items[i].flags |= GlyphItemAdjustment;
      if (items[i + 1].flags & GlyphItemStartsCluster) items[i].adjustment -= items[i + 1].width;
    }
  }
}

// Loads the state the builders share from the element's attributes; false means there is nothing
// to measure. `text` points into the attribute's value and is not a copy.
bool XPSGlyphsMeasure::ReadElement(XML::Node* glyphs, GlyphRunInfo* info, const char16_t*& text,
                                   size_t& length) {
  text = glyphs->GetAttribute(u"UnicodeString");
  length = Length(text);
  // A leading "{}" is the XPS escape for text that begins with a brace: "{}{a}" stands for "{a}".
  if (length >= 2 && text[0] == u'{' && text[1] == u'}') {
    text += 2;
    length -= 2;
  }
  m_face = TComPtr<IDWriteFontFace>::Adopt(LoadFont(glyphs, info));
  if (!m_face) return false;
  // ReadFontExtent divides by the design units read here, so this order is fixed.
  m_face->GetMetrics(&m_metrics);
  ReadFontExtent();
  const double bidi = NumberAttribute(glyphs, u"BidiLevel");
  // The range is checked before the cast, and a level outside 0 to 255 counts as 0. Later steps
  // use only whether it is odd.
  m_bidiLevel = bidi >= 0 && bidi <= 255 ? static_cast<int32_t>(bidi) : 0;
  const double originX = NumberAttribute(glyphs, u"OriginX");
  const double originY = NumberAttribute(glyphs, u"OriginY");
  // An em size that is not a finite, non-negative number measures nothing.
  const char16_t* emText = glyphs->GetAttribute(u"FontRenderingEmSize");
  double em = 0;
  if (emText) {
    const char16_t* p = emText;
    em = XPS::ParseNumberAt(p, emText + Length(emText));
  }
  // The bound lies just under the largest float, so the cast cannot overflow. A negative size
  // passes here and is refused by EmSizeUsable.
  m_emSize = std::isfinite(em) && std::fabs(em) < 3.0e38 ? static_cast<float>(em) : NAN;
  const char16_t* sideways = glyphs->GetAttribute(u"IsSideways");
  m_sideways = sideways && std::u16string_view(sideways) == u"true";
  if (info) {
    info->originX = originX;
    info->originY = originY;
    info->emSize = em;
    info->sideways = m_sideways;
    const uint32_t simulations = Simulations(glyphs->GetAttribute(u"StyleSimulations"));
    info->italic = (simulations & DWRITE_FONT_SIMULATIONS_OBLIQUE) ? 1 : 0;
    info->bold = (simulations & DWRITE_FONT_SIMULATIONS_BOLD) ? 1 : 0;
  }
  return EmSizeUsable();
}

// Does not read the Indices attribute itself: the mappings are those in m_mappings, so
// MeasureElement must have run on the same element for them to fit.
bool XPSGlyphsMeasure::GetGlyphItems(XML::Node* glyphs, const char* baseUri, tq_vector<GlyphItem>& items,
                                     GlyphRunInfo& info) {
  items.clear();
  if (baseUri) m_baseUri = baseUri;
  if (!glyphs) return false;
  const char16_t* text = nullptr;
  size_t length = 0;
  if (!ReadElement(glyphs, &info, text, length)) return false;
  MapText(text, length);
  BuildGlyphItems(text, length, m_mappings, items, info);
  return !items.empty();
}

int32_t XPSGlyphsMeasure::MeasureElement(XML::Node* glyphs, tq_vector<GlyphClusterBox>& boxes,
                                         const char* baseUri) {
  // Cleared before any early return, so an element that cannot be read leaves no mappings of an
  // earlier one behind.
  m_mappings.clear();
  if (baseUri) m_baseUri = baseUri;
  if (!glyphs) return 0;
  const char16_t* text = nullptr;
  size_t length = 0;
  GlyphRunInfo info;
  if (!ReadElement(glyphs, &info, text, length)) return 0;
  const char16_t* indices = glyphs->GetAttribute(u"Indices");
  if (indices && *indices) ParseIndices(indices, Length(indices), m_mappings, m_emSize);
  MeasureItems(text, length, m_mappings, info.originX, info.originY, boxes);
  return 0;
}

// Counterpart of MeasureElement for a run object. Boxes are relative to the run's own origin, as
// the pen starts at (0, 0).
void XPSGlyphsMeasure::MeasureRichGlyphs(Content::RichGlyphRun* run, tq_vector<GlyphClusterBox>& boxes) {
  m_mappings.clear();
  if (!run) return;
  const Content::RichGlyphRunStyle style = run->GetStyle();
  m_face = TComPtr<IDWriteFontFace>::Adopt(LoadFontFromObject(run->GetFont(), style.simulations));
  if (!m_face) return;
  m_face->GetMetrics(&m_metrics);
  ReadFontExtent();
  m_bidiLevel = style.bidiLevel;
  m_sideways = style.sideways;
  m_emSize = std::isfinite(style.emSize) && std::fabs(style.emSize) < 3.0e38
                 ? static_cast<float>(style.emSize)
                 : NAN;
  if (!EmSizeUsable()) return;
  if (const char* indices = run->GetIndices(); indices && run->GetIndicesCount() > 0) {
    // The conversion takes a signed length, so the unsigned count is capped at INT32_MAX before
    // the cast.
    const WString wide = OS::CSystemTools::Instance()->MultiByteToWide(
        indices, static_cast<int32_t>(std::min<uint32_t>(run->GetIndicesCount(), INT32_MAX)), 0);
    ParseIndices(wide.data(), wide.size(), m_mappings, m_emSize);
  }
  const char16_t* text = run->GetUnicode();
  // Null text is measured with length 0; explicit indices still produce boxes then.
  MeasureItems(text, text ? run->GetUnicodeCount() : 0, m_mappings, 0, 0, boxes);
}

uint32_t XPSGlyphsMeasure::BuildRichGlyphRun(Content::RichGlyphRun* run) {
  tq_vector<GlyphClusterBox> boxes;
  // The boxes are dropped; the call serves to load the face, the metrics and m_mappings.
  MeasureRichGlyphs(run, boxes);
  if (!m_face || !EmSizeUsable()) return 0;
  const char16_t* text = run->GetUnicode();
  // MeasureItems returns before mapping the text when the face has no design units, so the text is
  // mapped here in every case for BuildGlyphRun.
  MapText(text, text ? run->GetUnicodeCount() : 0);
  return BuildGlyphRun(m_mappings);
}

}  // namespace TQ::Graphics
