#include "engine/pdf/forms/fields/widget_text.h"

#include <algorithm>
#include <cmath>

#include "engine/fonts/pdf/font.h"
#include "engine/fonts/pdf/standard_font_metrics.h"
#include "engine/foundation/errors.h"
#include "engine/pdf/annotations/appearance/appearance_builder.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"

namespace TQ {
namespace PDF {

namespace {

constexpr double kFloatMax = 3.4028234663852886e38;
// Lines written by one text block at most: a hostile size or rectangle never writes more.
constexpr uint32_t kMaxBlockLines = 4096;
// Characters of one text drawn at most: far more than any field shows.
constexpr size_t kMaxDrawnChars = 65536;

std::string_view NameOf(IName* name) {
  return name ? std::string_view(name->GetValue().data(), name->GetValue().size()) : std::string_view();
}

// The bounding boxes' bottom and top of the standard families, as fractions of the size.
bool StandardBoundingBox(std::string_view base, double& bottom, double& top) {
  struct Family {
    const char* prefix;
    double bottom, top;
  };
  static constexpr Family kFamilies[] = {{"Helvetica", -0.225, 0.931},   {"Arial", -0.225, 0.931},
                                         {"Times", -0.218, 0.898},       {"Courier", -0.25, 0.805},
                                         {"ZapfDingbats", -0.143, 0.82}, {"Symbol", -0.293, 1.01}};
  for (const Family& family : kFamilies) {
    if (!base.starts_with(family.prefix)) continue;
    bottom = family.bottom;
    top = family.top;
    return true;
  }
  return false;
}

std::string_view WithoutSubsetTag(std::string_view name) {
  if (name.size() > 7 && name[6] == '+' &&
      std::all_of(name.begin(), name.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; }))
    return name.substr(7);
  return name;
}

// Operands of the text operators: finite values clamped to what the content stores; any other
// spoils the build.
double Operand(AppearanceBuilder& b, double value) {
  if (!std::isfinite(value)) {
    b.spoiled = true;
    return 0;
  }
  return std::clamp(value, -kFloatMax, kFloatMax);
}

Content::CContentStream& Ops(AppearanceBuilder& b) {
  if (!b.content) ThrowEngineError(ErrorInvalidUse);
  return *b.content;
}

void BeginText(AppearanceBuilder& b, const CWidgetFont& font, double size, const ColorRecord& colour) {
  font.Register(b);
  Content::CContentStream& ops = Ops(b);
  ops.AddOp_BT();
  AppearanceSetFillColor(b, colour);
  ops.AddOp_Tf(std::string_view(font.Name().data(), font.Name().size()), Operand(b, size));
}

void ShowAt(AppearanceBuilder& b, const AString& codes, double x, double y) {
  Content::CContentStream& ops = Ops(b);
  ops.AddOp_Td(Operand(b, x), Operand(b, y));
  ops.AddOp_Tj(std::string_view(codes.data(), codes.size()));
}

// The extent of a line above and below the baseline: the larger of the font's ascent and
// descent and its bounding box, so that the glyphs of any reader's stand-in font stay inside.
void Metrics(const CWidgetFont& font, double& top, double& bottom) {
  double ascent = 0, descent = 0;
  const bool known = font.GetAscentDescent(ascent, descent);
  top = std::max(known ? ascent : 0, font.BoundingTop());
  bottom = std::min(known ? descent : 0, font.BoundingBottom());
  if (!(top - bottom > 0) || !std::isfinite(top - bottom)) {
    top = 0.8;
    bottom = -0.2;
  }
}

// Automatic sizes leave this much line spacing around a line's extent.
constexpr double kAutoSpacing = 1.3;

}  // namespace

CWidgetFont::CWidgetFont(IDictionary* form, IDictionary* anyObject, std::string_view name, bool checkBox)
    : m_name(name.empty() ? std::string_view(checkBox ? "ZaDb" : "Helv") : name) {
  if (!anyObject) ThrowEngineError(ErrorInvalidParam);
  IDictionary* dr = form ? form->GetDictionary("DR") : nullptr;
  IDictionary* fonts = dr ? dr->GetDictionary("Font") : nullptr;
  m_dictionary = fonts ? fonts->GetDictionary(m_name) : nullptr;
  if (!m_dictionary && form) {
    // The form adds the standard font that stands for the name to its resources, so that every
    // widget naming it shares one font dictionary.
    CFormFields* fields = CFormFields::FromDictionary(form);
    if (ISmartPtr<CFont> made = fields->GetOrCreateResourceFont(m_name.c_str(), nullptr, checkBox, true)) {
      m_dictionary = made->GetDictionary();
      const AString resource = fields->GetResourceFontName(m_dictionary);
      if (!resource.empty()) m_name = resource;
    }
  }
  m_fromForm = m_dictionary != nullptr;
  if (!m_dictionary) {
    // Without a form a standard font of the appearance's own stands in.
    IObjectFactory* factory = anyObject->GetObjectFactory();
    const bool dingbats = checkBox || m_name == "ZaDb";
    IDictionary* made = factory->CreateDictionary(nullptr, false);
    made->Set("Type", factory->CreateName("Font", true, false));
    made->Set("Subtype", factory->CreateName("Type1", true, false));
    made->Set("BaseFont", factory->CreateName(dingbats ? "ZapfDingbats" : "Helvetica", true, false));
    if (!dingbats) made->Set("Encoding", factory->CreateName("WinAnsiEncoding", true, false));
    m_dictionary = made;
  }
  m_font = CFont::FromDictionary(m_dictionary);
  const std::string_view base = WithoutSubsetTag(NameOf(m_dictionary->GetName("BaseFont")));
  m_symbolic = m_font->IsSymbolic() || base == "ZapfDingbats" || base == "Symbol";
  double ascent = 0, descent = 0;
  const StandardFontMetrics* standard = FindStandardFontMetrics(base);
  if (m_font->GetAscentDescent(ascent, descent) && std::isfinite(ascent) && std::isfinite(descent) &&
      ascent - descent > 0) {
    m_hasMetrics = true;
  } else if (standard) {
    ascent = standard->ascent;
    descent = standard->descent;
    m_hasMetrics = true;
  }
  m_ascent = ascent;
  m_descent = descent > 0 ? -descent : descent;
  StandardBoundingBox(standard ? std::string_view(standard->widths->face) : base, m_bboxBottom, m_bboxTop);
  IDictionary* descriptor = m_font->GetDescriptor();
  if (IArray* bbox = descriptor ? descriptor->GetArray("FontBBox") : nullptr; bbox && bbox->GetCount() == 4) {
    INumeric* bottom = bbox->GetNumericAt(1);
    INumeric* top = bbox->GetNumericAt(3);
    const double b = bottom ? bottom->GetReal() / 1000 : 0, t = top ? top->GetReal() / 1000 : 0;
    if (std::isfinite(b) && std::isfinite(t) && t - b > 0) {
      m_bboxBottom = std::min(b, t);
      m_bboxTop = std::max(b, t);
    }
  }
}

bool CWidgetFont::GetAscentDescent(double& ascent, double& descent) const {
  if (!m_hasMetrics) return false;
  ascent = m_ascent;
  descent = m_descent;
  return true;
}

double CWidgetFont::BoundingHeight() const { return m_bboxTop - m_bboxBottom; }

AString CWidgetFont::Encode(std::u16string_view text, double& width) const {
  AString codes;
  width = 0;
  IFontEncoding* encoding = m_font->GetEncoding();
  IGlyphMetrics* metrics = m_font->GetGlyphMetrics();
  for (char16_t c : text) {
    AString one;
    if (m_symbolic && c < 256) {
      // Captions of symbol fonts name their codes.
      one.push_back(static_cast<char>(c));
    } else if (!encoding || !encoding->EncodeText(std::u16string_view(&c, 1), one, false) || one.empty()) {
      continue;
    }
    // Simple fonts use one byte per code; composite fonts two, high byte first.
    uint32_t code = 0;
    if (one.size() == 1) {
      code = static_cast<uint8_t>(one[0]);
    } else {
      for (size_t i = 0; i < one.size() && i < 4; ++i)
        code |= static_cast<uint32_t>(static_cast<uint8_t>(one[i])) << (8 * i);
    }
    const double advance = metrics ? metrics->GetWidth(code) : 0;
    if (std::isfinite(advance) && advance > 0) width += advance;
    codes.append(one.data(), one.size());
  }
  return codes;
}

double CWidgetFont::Measure(std::u16string_view text) const {
  double width = 0;
  Encode(text, width);
  return width;
}

void CWidgetFont::Register(AppearanceBuilder& builder) const {
  if (!builder.resources) AppearanceGetResources(builder);
  IObjectFactory* factory = builder.document->GetObjectStorage();
  IDictionary* fonts = builder.resources->GetDictionary("Font");
  if (!fonts) {
    fonts = factory->CreateDictionary(nullptr, false);
    builder.resources->Set("Font", fonts);
  }
  if (fonts->GetDictionary(m_name) != m_dictionary)
    fonts->Set(m_name, factory->CreateReference(m_dictionary));
}

double AutoLineSize(const CWidgetFont& font, std::u16string_view text, const tq_rect& rect) {
  double ascent, descent;
  Metrics(font, ascent, descent);
  if (!(rect.height > 0) || !(rect.width > 0)) return 0;
  double size = rect.height / ((ascent - descent) * kAutoSpacing);
  const double width = font.Measure(text);
  if (width > 0 && width * size > rect.width) size = rect.width / width;
  return std::isfinite(size) && size > 0 ? size : 0;
}

tq_rect DrawWidgetTextLine(AppearanceBuilder& builder, const CWidgetFont& font, std::u16string_view text,
                           const tq_rect& rect, double size, const ColorRecord& colour, int32_t hAlign,
                           bool vCentre, int32_t combCount, double combGap) {
  text = text.substr(0, kMaxDrawnChars);
  if (text.empty()) return tq_rect(rect.x, rect.y, 0, 0);
  if (!(size > 0)) {
    if (combCount > 0) {
      // A comb's characters fit their cells one by one.
      const double cell = (rect.width - (combCount - 1) * combGap) / combCount;
      size = AutoLineSize(font, u"W", tq_rect(0, 0, cell, rect.height));
    } else {
      size = AutoLineSize(font, text, rect);
    }
  }
  if (!(size > 0) || !std::isfinite(size)) return tq_rect(rect.x, rect.y, 0, 0);
  double ascent, descent;
  Metrics(font, ascent, descent);
  double y = rect.y - descent * size;
  if (vCentre) y = rect.y + (rect.height - (ascent - descent) * size) / 2 - descent * size;
  BeginText(builder, font, size, colour);
  double left = rect.x, right = rect.x;
  if (combCount > 0) {
    const double cell = (rect.width - (combCount - 1) * combGap) / combCount;
    double x = 0, previous = 0;
    const size_t shown = std::min<size_t>(text.size(), static_cast<size_t>(combCount));
    for (size_t i = 0; i < shown; ++i) {
      double width = 0;
      const AString codes = font.Encode(text.substr(i, 1), width);
      const double start = rect.x + i * (cell + combGap) + (cell - width * size) / 2;
      if (i == 0) left = start;
      right = start + width * size;
      x = start;
      ShowAt(builder, codes, x - previous, i == 0 ? y : 0);
      previous = x;
    }
  } else {
    double width = 0;
    const AString codes = font.Encode(text, width);
    const double extent = width * size;
    double x = rect.x;
    if (hAlign == 1) x = rect.x + (rect.width - extent) / 2;
    if (hAlign == 2) x = rect.x + rect.width - extent;
    left = x;
    right = x + extent;
    ShowAt(builder, codes, x, y);
  }
  Ops(builder).AddOp_ET();
  return tq_rect(left, y + descent * size, right - left, (ascent - descent) * size);
}

tq_rect DrawWidgetTextBlock(AppearanceBuilder& builder, const CWidgetFont& font, std::u16string_view text,
                            const tq_rect& rect, double size, const ColorRecord& colour, int32_t hAlign) {
  text = text.substr(0, kMaxDrawnChars);
  if (text.empty() || !(size > 0) || !std::isfinite(size)) return tq_rect(rect.x, rect.y, 0, 0);
  double ascent, descent;
  Metrics(font, ascent, descent);
  const double leading = (ascent - descent) * size;
  const double top = rect.y + rect.height;
  const double maxWidth = rect.width;

  // Lines by width: words are kept whole where they fit, a word wider than the rectangle is
  // broken between characters. Each character is measured once.
  tq_vector<double> advances(text.size());
  for (size_t i = 0; i < text.size(); ++i) advances[i] = font.Measure(text.substr(i, 1)) * size;
  tq_vector<std::u16string_view> lines;
  size_t start = 0;
  while (start < text.size() && lines.size() < kMaxBlockLines) {
    if (top - (lines.size() + 1) * leading < rect.y - leading) break;
    size_t end = start;
    size_t lastBreak = std::u16string_view::npos;
    double width = 0;
    while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') {
      if (width + advances[end] > maxWidth && end > start) break;
      width += advances[end];
      if (text[end] == u' ') lastBreak = end;
      ++end;
    }
    const bool hardBreak = end >= text.size() || text[end] == u'\r' || text[end] == u'\n';
    size_t next = end;
    if (!hardBreak && lastBreak != std::u16string_view::npos && lastBreak > start) {
      end = lastBreak;
      next = lastBreak + 1;
    } else if (hardBreak && end < text.size()) {
      next = end + (text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n' ? 2 : 1);
    }
    lines.push_back(text.substr(start, end - start));
    start = next;
  }

  BeginText(builder, font, size, colour);
  double y = top - ascent * size;
  double previousX = 0, previousY = 0;
  double left = rect.x + rect.width, right = rect.x;
  for (const std::u16string_view line : lines) {
    double width = 0;
    const AString codes = font.Encode(line, width);
    const double extent = width * size;
    double x = rect.x;
    if (hAlign == 1) x = rect.x + (rect.width - extent) / 2;
    if (hAlign == 2) x = rect.x + rect.width - extent;
    left = std::min(left, x);
    right = std::max(right, x + extent);
    ShowAt(builder, codes, x - previousX, y - previousY);
    previousX = x;
    previousY = y;
    y -= leading;
  }
  Ops(builder).AddOp_ET();
  const double bottom = y + leading + descent * size;
  return tq_rect(left, bottom, std::max(0.0, right - left), top - bottom);
}

}  // namespace PDF
}  // namespace TQ
