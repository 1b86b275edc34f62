/*
 * Collects the widths and vertical extents of a PDF font into tables, from its dictionary, the
 * standard font metrics and the font program. The base constructor runs first and sets the descent
 * ratio; the derived constructors then fill the widths, by byte code for simple fonts and by CID
 * for composite ones. Sources are applied from the weakest to the strongest, each overwriting what
 * it knows. Values end up as fractions of the font size, or scaled by FontMatrix for Type 3 fonts.
 * Later lookups use these tables, and the average width is worked out on request and kept.
 */
#include "engine/fonts/pdf/glyph_metrics.h"

#include <algorithm>
#include <cmath>

#include "engine/fonts/pdf/composite_encoding.h"
#include "engine/fonts/pdf/font.h"
#include "engine/fonts/pdf/font_encoding.h"
#include "engine/fonts/pdf/simple_encoding.h"
#include "engine/fonts/pdf/standard_font_metrics.h"
#include "engine/pdf/objects/model/object.h"

namespace TQ::PDF {

namespace {

// A number of an array element, or false when the element is no number.
bool NumberAt(IArray* array, uint32_t index, double& value) {
  IObject* item = array->GetResolvedAt(index);
  if (!item || item->GetType() != ObjectNumeric) return false;
  value = static_cast<INumeric*>(item)->GetReal();
  return true;
}

// Accepts a null dictionary, so a missing descriptor can be passed straight in. On false `value`
// is untouched and the caller's default stands.
bool NumberOf(IDictionary* dictionary, std::string_view key, double& value) {
  INumeric* number = dictionary ? dictionary->GetNumeric(key) : nullptr;
  if (!number) return false;
  value = number->GetReal();
  return true;
}

// A CID from a W or W2 array: CIDs are 16-bit, so values beyond clamp to 0 and 65,535.
uint32_t ClampCID(double value) {
  // Written as a negation so that NaN also gives 0 before the cast, which would be undefined for
  // it. Fractions are cut: 12.7 is CID 12.
  if (!(value > 0)) return 0;
  return value >= 65535 ? 65535 : static_cast<uint32_t>(value);
}

}  // namespace

// "ABCDEF+Helvetica" gives "Helvetica". The result points into the characters of `name` and must
// not outlive them.
std::string_view CGlyphMetrics::WithoutSubsetTag(std::string_view name) {
  if (name.size() >= 7 && name[6] == '+' &&
      std::all_of(name.begin(), name.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; })) {
    return name.substr(7);
  }
  return name;
}

// Ascent and descent come from the standard metrics, then the descriptor, then the program, the
// later source winning. The ratio is the descent's share of the whole height: 0.75 and -0.25 give
// -0.25.
CGlyphMetrics::CGlyphMetrics(IDictionary* fontDictionary, bool simple) : m_dictionary(fontDictionary) {
  CFont* font = GetFont();
  double ascent = 0;
  double descent = 0;
  if (simple) {
    IName* baseFont = fontDictionary->GetName("BaseFont");
    if (const StandardFontMetrics* standard =
            baseFont ? FindStandardFontMetrics(WithoutSubsetTag(baseFont->GetValue())) : nullptr) {
      ascent = standard->ascent;
      descent = standard->descent;
    }
  }
  if (IDictionary* descriptor = font->GetDescriptor()) {
    double value = 0;
    // The sign is forced, so a Descent of 250 and one of -250 both become -0.25.
    if (NumberOf(descriptor, "Descent", value)) descent = -std::fabs(value) / 1000;
    if (NumberOf(descriptor, "Ascent", value)) ascent = value / 1000;
    // Without an ascent the font is taken to be one font size high: a descent of -0.25 gives 0.75.
    if (ascent == 0) ascent = descent + 1;
  }
  ISmartPtr<IFontFile> program;
  IgnoreFontDataErrors([&] { font->GetFontFile(program, false, true); });
  if (program &&
      (program->GetFormat() == FontFormatTrueType || program->GetFormat() == FontFormatOpenTypeCFF)) {
    // The program's values are not divided by 1000 as the descriptor's are, because they are
    // fractions of the font size already.
    ascent = program->GetAscent();
    descent = -std::fabs(program->GetDescent());
  }
  // A height near zero or negative would make the quotient meaningless, so the ratio then keeps
  // its initial value.
  if (ascent - descent > 0.1) m_descentRatio = descent / (ascent - descent);
}

CFont* CGlyphMetrics::GetFont() const { return CFont::FromDictionary(m_dictionary); }

// Widths stay in the units of the Widths array until the last loop scales them all together. The
// order matters: MissingWidth fills every code, the standard metrics or the program replace what
// they know, and the Widths array goes on top.
CSimpleGlyphMetrics::CSimpleGlyphMetrics(IDictionary* fontDictionary) : CGlyphMetrics(fontDictionary, true) {
  CFont* font = GetFont();
  double missingWidth = 0;
  NumberOf(font->GetDescriptor(), "MissingWidth", missingWidth);
  std::fill(std::begin(m_widths), std::end(m_widths), missingWidth);

  IArray* widths = fontDictionary->GetArray("Widths");
  IName* baseFont = fontDictionary->GetName("BaseFont");
  const StandardFontMetrics* standard =
      baseFont ? FindStandardFontMetrics(WithoutSubsetTag(baseFont->GetValue())) : nullptr;
  CSimpleFontEncoding* encoding = static_cast<CSimpleFontEncoding*>(font->GetEncoding());
  // Code 32 is the word space whatever glyph it names: named .notdef (or nothing the program
  // has), it keeps the width of the space.
  if (standard) {
    for (uint32_t code = 0; code < 256; ++code) {
      // A negative width means the name is not in the standard table; the code then keeps
      // MissingWidth.
      const int32_t width = FindStandardGlyphWidth(*standard->widths, encoding->GetGlyphName(code));
      if (width >= 0) m_widths[code] = width;
    }
    if (FindStandardGlyphWidth(*standard->widths, encoding->GetGlyphName(32)) < 0) {
      const int32_t space = FindStandardGlyphWidth(*standard->widths, "space");
      if (space >= 0) m_widths[32] = space;
    }
  } else if (!widths && font->GetKind() != FontKindType3) {
    // Without widths the glyphs are as wide as the program that draws them says, a stand-in
    // included.
    ISmartPtr<IFontFile> program;
    IgnoreFontDataErrors([&] { font->GetFontFile(program, true, false); });
    if (program) {
      for (uint32_t code = 0; code < 256; ++code) {
        // The program gives fractions of the font size; times 1000 they match the other sources,
        // so 0.5 is stored as 500 and scaled back to 0.5 at the end.
        m_widths[code] = program->GetAdvanceWidth(encoding->GetGlyph(code)) * 1000;
      }
      if (encoding->GetGlyph(32) == 0) {
        if (const uint16_t space = program->GlyphIdFromName(32, "space", u" "))
          m_widths[32] = program->GetAdvanceWidth(space) * 1000;
      }
    }
  }

  // Widths cover FirstChar to LastChar; codes are bytes, so FirstChar lies in 0 to 255.
  double firstChar = 0;
  double lastChar = 0;
  NumberOf(fontDictionary, "FirstChar", firstChar);
  // A missing FirstChar counts as 0, but without LastChar the array is not used at all.
  if (widths && widths->GetCount() > 0 && firstChar >= 0 && firstChar <= 255 &&
      NumberOf(fontDictionary, "LastChar", lastChar)) {
    const int64_t first = static_cast<int64_t>(firstChar);
    // The range ends at the array's end, LastChar or 255, whichever is first: FirstChar 32 with
    // 224 widths reaches 255, and a LastChar of 126 cuts it there.
    int64_t last = first + static_cast<int64_t>(widths->GetCount()) - 1;
    // Compared as doubles before the cast, so a huge LastChar is never converted. A negative one
    // gives -1, which leaves the loop below empty.
    if (lastChar < static_cast<double>(last)) last = lastChar < 0 ? -1 : static_cast<int64_t>(lastChar);
    last = std::min<int64_t>(last, 255);
    for (int64_t code = first; code <= last; ++code) {
      double width = 0;
      // An element that is no number leaves the code the width it had from an earlier source.
      if (NumberAt(widths, static_cast<uint32_t>(code - first), width)) m_widths[code] = width;
    }
  }

  // Type 3 glyphs have their own coordinate system, so their widths take the first FontMatrix
  // element, or 1 when it can't be read. The other kinds count in thousandths.
  double scale = 0.001;
  if (font->GetKind() == FontKindType3) {
    scale = 1;
    IArray* matrix = fontDictionary->GetArray("FontMatrix");
    double value = 0;
    if (matrix && matrix->GetCount() > 0 && NumberAt(matrix, 0, value)) scale = value;
  }
  for (double& width : m_widths) width *= scale;
}

double CSimpleGlyphMetrics::GetAverageWidth() {
  // A value below 0.001 doubles as "not computed yet", so a font without usable widths is summed
  // again on each call.
  if (m_averageWidth < 0.001) {
    double sum = 0;
    uint32_t count = 0;
    for (double width : m_widths) {
      // Codes without a real width are left out; counting them would pull the average down.
      if (width > 0.001) {
        sum += width;
        ++count;
      }
    }
    m_averageWidth = count ? sum / count : 0;
  }
  return m_averageWidth;
}

CCompositeGlyphMetrics::CCompositeGlyphMetrics(IDictionary* fontDictionary)
    : CGlyphMetrics(fontDictionary, false) {
  CFont* font = GetFont();
  m_encoding = static_cast<CCompositeFontEncoding*>(font->GetEncoding());

  IObject* encoding = fontDictionary->GetResolved("Encoding");
  if (encoding && encoding->GetType() == ObjectName) {
    const AString& name = static_cast<IName*>(encoding)->GetValue();
    // A predefined encoding tells its writing direction by the last letter of its name: Identity-V
    // is vertical, Identity-H is not. An embedded CMap stream says it with WMode.
    m_vertical = !name.empty() && name.back() == 'V';
  } else if (encoding && encoding->GetType() == ObjectStream) {
    double mode = 0;
    m_vertical = NumberOf(static_cast<IDictionary*>(encoding), "WMode", mode) && mode == 1;
  }

  IDictionary* descendant = font->GetDescendant();
  if (!descendant) return;
  double value = 0;
  if (NumberOf(descendant, "DW", value)) m_defaultWidth = value / 1000;
  if (IArray* widths = descendant->GetArray("W")) ReadWidths(widths);
  // Horizontal fonts stop here: DW2 and W2 are not read, and the vertical values keep their
  // defaults.
  if (!m_vertical) return;
  if (IArray* dw2 = descendant->GetArray("DW2")) {
    // DW2 holds the vertical origin first and the advance second: [880 -1000] gives 0.88 and -1.
    if (NumberAt(dw2, 0, value)) m_defaultVy = value / 1000;
    if (dw2->GetCount() > 1 && NumberAt(dw2, 1, value)) m_defaultW1y = value / 1000;
  }
  if (IArray* widths = descendant->GetArray("W2")) {
    m_hasW2 = true;
    ReadVerticalWidths(widths);
  }
}

// The array mixes two forms, a CID with a list of widths and a CID range with one width. [10 [500
// 600] 20 22 700] gives 0.5 to CID 10, 0.6 to 11 and 0.7 to 20 through 22. A later entry replaces
// an earlier one for the same CID, and an element of the wrong type ends the reading with what was
// read so far kept.
void CCompositeGlyphMetrics::ReadWidths(IArray* widths) {
  const uint32_t count = widths->GetCount();
  // Bounds the work over the whole array, since a few numbers can name a range of 65,536 CIDs and
  // ranges may repeat.
  uint32_t budget = kMaxWidthEntries;
  double first = 0;
  for (uint32_t i = 0; i + 1 < count && budget > 0;) {
    if (!NumberAt(widths, i, first)) return;
    const uint32_t cid = ClampCID(first);
    IObject* second = widths->GetResolvedAt(i + 1);
    if (second && second->GetType() == ObjectArray) {
      IArray* list = static_cast<IArray*>(second);
      // The limit 65536 - cid keeps cid + k within 16 bits; past it the cast would wrap round to
      // CID 0 and overwrite its width.
      const uint32_t n = std::min(list->GetCount(), std::min(budget, 65536 - cid));
      for (uint32_t k = 0; k < n; ++k) {
        double width = 0;
        if (NumberAt(list, k, width)) m_widths[static_cast<uint16_t>(cid + k)] = width / 1000;
      }
      budget -= n;
      i += 2;
    } else if (second && second->GetType() == ObjectNumeric && i + 2 < count) {
      const uint32_t last = ClampCID(static_cast<INumeric*>(second)->GetReal());
      double width = 0;
      // A range that runs backwards is skipped, and reading goes on after its three elements. The
      // test also keeps the unsigned difference below from wrapping.
      if (NumberAt(widths, i + 2, width) && last >= cid) {
        const uint32_t n = std::min(last - cid + 1, budget);
        for (uint32_t k = 0; k < n; ++k) m_widths[static_cast<uint16_t>(cid + k)] = width / 1000;
        budget -= n;
      }
      i += 3;
    } else {
      return;
    }
  }
}

// Works like ReadWidths with three numbers per CID: advance, then the x and y of the position
// vector. [5 [-900 400 800]] gives CID 5 the values -0.9, 0.4 and 0.8; a range takes five
// elements, first, last and the three numbers.
void CCompositeGlyphMetrics::ReadVerticalWidths(IArray* widths) {
  const uint32_t count = widths->GetCount();
  uint32_t budget = kMaxWidthEntries;
  double first = 0;
  auto set = [&](uint32_t cid, double w1y, double vx, double vy) {
    m_verticalMetrics[static_cast<uint16_t>(cid)] = {w1y / 1000, vx / 1000, vy / 1000};
  };
  for (uint32_t i = 0; i + 1 < count && budget > 0;) {
    if (!NumberAt(widths, i, first)) return;
    const uint32_t cid = ClampCID(first);
    IObject* second = widths->GetResolvedAt(i + 1);
    if (second && second->GetType() == ObjectArray) {
      IArray* list = static_cast<IArray*>(second);
      // The division drops an incomplete group at the end of the list: eight numbers make two
      // groups.
      const uint32_t n = std::min(list->GetCount() / 3, std::min(budget, 65536 - cid));
      for (uint32_t k = 0; k < n; ++k) {
        double w1y = 0, vx = 0, vy = 0;
        // A group counts only when all three are numbers; otherwise its CID keeps the defaults or
        // an earlier entry.
        if (NumberAt(list, 3 * k, w1y) && NumberAt(list, 3 * k + 1, vx) && NumberAt(list, 3 * k + 2, vy)) {
          set(cid + k, w1y, vx, vy);
        }
      }
      budget -= n;
      i += 2;
    } else if (second && second->GetType() == ObjectNumeric && i + 4 < count) {
      const uint32_t last = ClampCID(static_cast<INumeric*>(second)->GetReal());
      double w1y = 0, vx = 0, vy = 0;
      if (NumberAt(widths, i + 2, w1y) && NumberAt(widths, i + 3, vx) && NumberAt(widths, i + 4, vy) &&
          last >= cid) {
        const uint32_t n = std::min(last - cid + 1, budget);
        for (uint32_t k = 0; k < n; ++k) set(cid + k, w1y, vx, vy);
        budget -= n;
      }
      i += 5;
    } else {
      return;
    }
  }
}

uint32_t CCompositeGlyphMetrics::GetCID(uint32_t code) { return m_encoding ? m_encoding->GetCID(code) : 0; }

// For a vertical font this is the advance along y with its sign kept, not the glyph's horizontal
// width.
double CCompositeGlyphMetrics::GetWidth(uint32_t code) {
  const uint16_t cid = static_cast<uint16_t>(GetCID(code));
  if (m_vertical) {
    if (!m_hasW2) return m_defaultW1y;
    const auto found = m_verticalMetrics.find(cid);
    return found == m_verticalMetrics.end() ? m_defaultW1y : found->second.w1y;
  }
  const auto found = m_widths.find(cid);
  return found == m_widths.end() ? m_defaultWidth : found->second;
}

void CCompositeGlyphMetrics::GetPositionVector(uint32_t code, double& vx, double& vy) {
  const uint16_t cid = static_cast<uint16_t>(GetCID(code));
  const auto position = m_verticalMetrics.find(cid);
  if (position != m_verticalMetrics.end()) {
    vx = position->second.vx;
    vy = position->second.vy;
    return;
  }
  // Without a W2 entry the origin lies over the middle of the glyph: a width of 0.6 gives vx 0.3.
  // The width is looked up here directly because GetWidth returns the vertical advance for
  // vertical fonts.
  const auto width = m_widths.find(cid);
  vx = (width == m_widths.end() ? m_defaultWidth : width->second) / 2;
  vy = m_defaultVy;
}

double CCompositeGlyphMetrics::GetAverageWidth() {
  if (m_averageWidth < 0.001) {
    double sum = 0;
    uint32_t count = 0;
    // The first 128 codes from 32 on that have a width stand for the font, which usually spares a
    // walk through the whole 16-bit range.
    for (uint32_t code = 32; code <= 0xFFFF && count < 128; ++code) {
      const double width = GetWidth(code);
      if (width > 0.001) {
        sum += width;
        ++count;
      }
    }
    m_averageWidth = count ? sum / count : 0;
  }
  return m_averageWidth;
}

}  // namespace TQ::PDF
