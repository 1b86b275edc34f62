#include "engine/ooxml/docx/layout_format.h"

#include <algorithm>
#include <cstdio>

#include "engine/documents/packages/opc_part.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/graphics/d2d/font_metrics.h"
#include "engine/ooxml/docx/docx_properties.h"
#include "engine/ooxml/docx/docx_styles.h"
#include "engine/ooxml/docx/layout_package.h"
#include "engine/ooxml/ooxml_xml.h"

namespace TQ::OOXML::DOCX {
namespace {

constexpr double kTwips = 0.05;
constexpr int32_t kMaxLevels = 9;

WString Text(const char16_t* text) { return text ? WString(text) : WString(); }

bool Begins(const char16_t* text, const char16_t* head) {
  if (!text) return false;
  for (; *head; ++head, ++text)
    if (*text != *head) return false;
  return true;
}

int32_t ParseColor(const char16_t* text) {
  if (!text || Begins(text, u"auto")) return -1;
  int32_t value = 0;
  for (int i = 0; i < 6; ++i) {
    const char16_t c = text[i];
    int32_t digit;
    if (c >= u'0' && c <= u'9')
      digit = c - u'0';
    else if (c >= u'a' && c <= u'f')
      digit = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
      digit = c - u'A' + 10;
    else
      return -1;
    value = value * 16 + digit;
  }
  return value;
}

WString Roman(int32_t value, bool upper) {
  static const struct {
    int32_t value;
    const char16_t* text;
  } kRows[] = {{1000, u"m"}, {900, u"cm"}, {500, u"d"}, {400, u"cd"}, {100, u"c"}, {90, u"xc"}, {50, u"l"},
               {40, u"xl"},  {10, u"x"},   {9, u"ix"},  {5, u"v"},    {4, u"iv"},  {1, u"i"}};
  WString out;
  value = std::clamp(value, 1, 3999);
  for (const auto& row : kRows)
    while (value >= row.value) {
      out += row.text;
      value -= row.value;
    }
  if (upper)
    for (char16_t& c : out) c = static_cast<char16_t>(c - u'a' + u'A');
  return out;
}

WString Letters(int32_t value, bool upper) {
  // a … z, aa … zz, aaa …: the letter repeats once per round of the alphabet.
  value = std::clamp(value, 1, 780);
  const char16_t letter = static_cast<char16_t>((upper ? u'A' : u'a') + (value - 1) % 26);
  return WString(static_cast<size_t>((value - 1) / 26 + 1), letter);
}

}  // namespace

BorderLine ReadBorderLine(const XML::Node* node) {
  BorderLine line;
  const char16_t* value = XmlGetAttributeText(node, u"val", nullptr);
  if (!node || !value || Begins(value, u"none") || Begins(value, u"nil")) return line;
  line.style = Begins(value, u"dotDotDash") ? 5
               : Begins(value, u"dotDash")  ? 4
               : Begins(value, u"dotted")   ? 2
               : Begins(value, u"dashed")   ? 3
               : Begins(value, u"thick")    ? 6
               : Begins(value, u"double")   ? 7
                                            : 1;
  line.width = std::clamp<double>(AttributeInt(node, u"sz", 4), 2, 96) * 0.125;
  line.space = std::clamp<double>(AttributeInt(node, u"space", 0), 0, 31);
  line.color = ParseColor(XmlGetAttributeText(node, u"color", nullptr));
  return line;
}

struct CDocFormat::RunSpec {
  WString font;
  // 0 none, 1 minor, 2 major.
  int32_t theme = 0;
  int32_t halfPoints = 20;
  bool bold = false, italic = false, strike = false, caps = false, smallCaps = false, vanish = false;
  int32_t underline = 0;
  int32_t color = -1;
  int32_t highlight = -1;
  int32_t spacing = 0;
  int32_t position = 0;
  int32_t scale = 100;
  // 0 baseline, 1 superscript, 2 subscript.
  int32_t vertAlign = 0;
};

struct CDocFormat::Style {
  WString id;
  WString basedOn;
  WString type;
  const XML::Node* pPr = nullptr;
  const XML::Node* rPr = nullptr;
};

struct CDocFormat::Level {
  int32_t start = 1;
  WString format = u"decimal";
  WString text;
  int32_t suffix = 0;
  bool hasIndent = false;
  double left = 0;
  double hanging = 0;
  const XML::Node* rPr = nullptr;
  int32_t restart = -1;
};

struct CDocFormat::AbstractNum {
  Level levels[kMaxLevels];
  WString numStyleLink;
};

struct CDocFormat::Numbering {
  int32_t abstractId = -1;
  int32_t startOverride[kMaxLevels] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
};

CRunFormat::~CRunFormat() = default;

float CRunFormat::Advance(char16_t c) const {
  double em = 0.5;
  if (metrics) em = metrics->GetAdvance(c, false);
  return static_cast<float>(spacing + em * size * scale / 100);
}

CDocFormat::CDocFormat(CLayoutPackage* package) : m_package(package) {}
CDocFormat::~CDocFormat() = default;

void CDocFormat::Load() {
  LoadSettings();
  LoadTheme();
  LoadStyles();
  LoadNumbering();
}

void CDocFormat::LoadSettings() {
  OPC::Package* package = m_package->GetPackage();
  m_settings = std::make_unique<CDocSettings>(package, m_package->GetMainPartName().c_str());
  try {
    m_settings->Load();
  } catch (const IException&) {
    // A refused settings part counts as a missing one.
    m_settings = std::make_unique<CDocSettings>(package, m_package->GetMainPartName().c_str());
  }
  m_evenAndOdd = m_settings->GetEvenAndOddHeaders();
  m_mirrorMargins = m_settings->GetMirrorMargins();
}

double CDocFormat::GetDefaultTabStop() const {
  return m_settings ? std::min(m_settings->GetDefaultTabStop(), 1000.0) : 35.4;
}

void CDocFormat::LoadTheme() {
  m_theme = std::make_unique<CTheme>();
  try {
    m_theme->LoadFonts(m_package->GetPackage(), m_package->GetMainPartName().c_str());
  } catch (const IException&) {
    // A refused theme gives no theme fonts.
    return;
  }
  m_majorFont = Text(m_theme->GetTypeface(u"majorHAnsi"));
  m_minorFont = Text(m_theme->GetTypeface(u"minorHAnsi"));
}

void CDocFormat::LoadStyles() {
  OPC::Package* package = m_package->GetPackage();
  const char* main = m_package->GetMainPartName().c_str();
  m_model = std::make_unique<CStyles>(package, main, m_settings.get());
  try {
    m_model->LoadDefaults();
  } catch (const IException&) {
    // A refused styles part counts as a missing one.
    m_model = std::make_unique<CStyles>(package, main, m_settings.get());
  }
  XML::Document* styles = m_package->OpenXml(m_package->FindByType(u"styles"));
  if (!styles) return;
  for (XML::Node* node = FirstElement(styles->GetRoot()); node; node = NextElement(node)) {
    if (IsElement(node, u"docDefaults")) {
      m_defaultPPr = XmlFindChildByName(XmlFindChildByName(node, u"pPrDefault"), u"pPr");
      continue;
    }
    if (!IsElement(node, u"style")) continue;
    Style style;
    style.id = Text(XmlGetAttributeText(node, u"styleId", nullptr));
    style.type = Text(XmlGetAttributeText(node, u"type", nullptr));
    style.basedOn = Text(XmlGetAttributeText(XmlFindChildByName(node, u"basedOn"), u"val", nullptr));
    style.pPr = XmlFindChildByName(node, u"pPr");
    style.rPr = XmlFindChildByName(node, u"rPr");
    const char16_t* isDefault = XmlGetAttributeText(node, u"default", nullptr);
    if (style.type == u"paragraph" && isDefault && (isDefault[0] == u'1' || isDefault[0] == u't'))
      m_defaultParagraphStyle = style.id;
    m_styles.try_emplace(style.id, std::move(style));
  }
}

void CDocFormat::LoadNumbering() {
  XML::Document* numbering = m_package->OpenXml(m_package->FindByType(u"numbering"));
  if (!numbering) return;
  for (XML::Node* node = FirstElement(numbering->GetRoot()); node; node = NextElement(node)) {
    if (IsElement(node, u"abstractNum")) {
      const int64_t id = AttributeInt(node, u"abstractNumId", -1);
      if (id < 0 || id > INT32_MAX) continue;
      AbstractNum abstract;
      abstract.numStyleLink =
          Text(XmlGetAttributeText(XmlFindChildByName(node, u"numStyleLink"), u"val", nullptr));
      for (XML::Node* lvl = FirstElement(node); lvl; lvl = NextElement(lvl)) {
        if (!IsElement(lvl, u"lvl")) continue;
        const int64_t index = AttributeInt(lvl, u"ilvl", -1);
        if (index < 0 || index >= kMaxLevels) continue;
        Level& level = abstract.levels[index];
        level.start = static_cast<int32_t>(
            std::clamp<int64_t>(AttributeInt(XmlFindChildByName(lvl, u"start"), u"val", 1), 0, 1000000));
        if (XML::Node* format = XmlFindChildByName(lvl, u"numFmt"))
          level.format = Text(XmlGetAttributeText(format, u"val", nullptr));
        if (XML::Node* text = XmlFindChildByName(lvl, u"lvlText"))
          level.text = Text(XmlGetAttributeText(text, u"val", nullptr));
        const WString suffix = Text(XmlGetAttributeText(XmlFindChildByName(lvl, u"suff"), u"val", nullptr));
        level.suffix = suffix == u"space" ? 1 : suffix == u"nothing" ? 2 : 0;
        if (XML::Node* restart = XmlFindChildByName(lvl, u"lvlRestart"))
          level.restart = static_cast<int32_t>(std::clamp<int64_t>(AttributeInt(restart, u"val", -1), -1, 9));
        level.rPr = XmlFindChildByName(lvl, u"rPr");
        if (XML::Node* ind = XmlFindChildByName(XmlFindChildByName(lvl, u"pPr"), u"ind")) {
          level.hasIndent = true;
          level.left = AttributeInt(ind, u"left", AttributeInt(ind, u"start", 0)) * kTwips;
          level.hanging = AttributeInt(ind, u"hanging", 0) * kTwips;
        }
      }
      m_abstracts.try_emplace(static_cast<int32_t>(id), std::move(abstract));
    } else if (IsElement(node, u"num")) {
      const int64_t id = AttributeInt(node, u"numId", -1);
      if (id < 0 || id > INT32_MAX) continue;
      Numbering num;
      num.abstractId = static_cast<int32_t>(std::clamp<int64_t>(
          AttributeInt(XmlFindChildByName(node, u"abstractNumId"), u"val", -1), -1, INT32_MAX));
      for (XML::Node* o = FirstElement(node); o; o = NextElement(o)) {
        if (!IsElement(o, u"lvlOverride")) continue;
        const int64_t index = AttributeInt(o, u"ilvl", -1);
        if (index < 0 || index >= kMaxLevels) continue;
        if (XML::Node* start = XmlFindChildByName(o, u"startOverride"))
          num.startOverride[index] =
              static_cast<int32_t>(std::clamp<int64_t>(AttributeInt(start, u"val", 1), 0, 1000000));
      }
      m_nums.try_emplace(static_cast<int32_t>(id), num);
    }
  }
}

const CDocFormat::Style* CDocFormat::FindStyle(const WString& id) const {
  if (id.empty()) return nullptr;
  auto found = m_styles.find(id);
  return found == m_styles.end() ? nullptr : &found->second;
}

void CDocFormat::StyleChain(const WString& id, tq_vector<const Style*>& chain) const {
  chain.clear();
  for (const Style* style = FindStyle(id); style; style = FindStyle(style->basedOn)) {
    if (std::find(chain.begin(), chain.end(), style) != chain.end()) break;
    chain.push_back(style);
  }
  std::reverse(chain.begin(), chain.end());
}

void CDocFormat::ApplyParagraph(ParaFormat& f, const XML::Node* pPr) const {
  for (XML::Node* n = FirstElement(pPr); n; n = NextElement(n)) {
    const char16_t* name = LocalName(n);
    if (IsElement(n, u"jc")) {
      const char16_t* v = XmlGetAttributeText(n, u"val", nullptr);
      f.justification = Begins(v, u"center")                               ? 2
                        : (Begins(v, u"right") || Begins(v, u"end"))       ? 3
                        : (Begins(v, u"both") || Begins(v, u"distribute")) ? 4
                                                                           : 0;
    } else if (IsElement(n, u"ind")) {
      f.indentLeft =
          AttributeInt(n, u"left", AttributeInt(n, u"start", static_cast<int64_t>(f.indentLeft / kTwips))) *
          kTwips;
      f.indentRight =
          AttributeInt(n, u"right", AttributeInt(n, u"end", static_cast<int64_t>(f.indentRight / kTwips))) *
          kTwips;
      if (XmlGetAttributeText(n, u"hanging", nullptr))
        f.indentFirst = -AttributeInt(n, u"hanging", 0) * kTwips;
      else if (XmlGetAttributeText(n, u"firstLine", nullptr))
        f.indentFirst = AttributeInt(n, u"firstLine", 0) * kTwips;
    } else if (IsElement(n, u"spacing")) {
      if (XmlGetAttributeText(n, u"before", nullptr))
        f.spaceBefore = std::max<int64_t>(0, AttributeInt(n, u"before", 0)) * kTwips;
      if (XmlGetAttributeText(n, u"after", nullptr))
        f.spaceAfter = std::max<int64_t>(0, AttributeInt(n, u"after", 0)) * kTwips;
      if (const char16_t* line = XmlGetAttributeText(n, u"line", nullptr)) {
        const char16_t* rule = XmlGetAttributeText(n, u"lineRule", nullptr);
        const int64_t value = AttributeInt(n, u"line", 240);
        (void)line;
        f.hasLine = true;
        if (Begins(rule, u"exact")) {
          f.lineRule = 1;
          f.line = std::max<double>(1, value * kTwips);
        } else if (Begins(rule, u"atLeast")) {
          f.lineRule = 2;
          f.line = std::max<double>(0, value * kTwips);
        } else {
          f.lineRule = 0;
          f.line = std::clamp(value / 240.0, 0.1, 20.0);
        }
      }
    } else if (IsElement(n, u"keepNext")) {
      f.keepNext = XmlOnOffElement(n);
    } else if (IsElement(n, u"keepLines")) {
      f.keepLines = XmlOnOffElement(n);
    } else if (IsElement(n, u"widowControl")) {
      f.widowControl = XmlOnOffElement(n);
    } else if (IsElement(n, u"pageBreakBefore")) {
      f.pageBreakBefore = XmlOnOffElement(n);
    } else if (IsElement(n, u"contextualSpacing")) {
      f.contextualSpacing = XmlOnOffElement(n);
    } else if (IsElement(n, u"tabs")) {
      for (XML::Node* t = FirstElement(n); t; t = NextElement(t)) {
        if (!IsElement(t, u"tab")) continue;
        TabStop stop;
        stop.position = AttributeInt(t, u"pos", 0) * kTwips;
        const char16_t* v = XmlGetAttributeText(t, u"val", nullptr);
        stop.clear = Begins(v, u"clear");
        stop.alignment = Begins(v, u"center")                         ? 1
                         : (Begins(v, u"right") || Begins(v, u"end")) ? 2
                         : Begins(v, u"decimal")                      ? 3
                                                                      : 0;
        const char16_t* leader = XmlGetAttributeText(n == nullptr ? nullptr : t, u"leader", nullptr);
        stop.leader = Begins(leader, u"dot")          ? 1
                      : Begins(leader, u"hyphen")     ? 2
                      : Begins(leader, u"underscore") ? 3
                      : Begins(leader, u"heavy")      ? 4
                      : Begins(leader, u"middleDot")  ? 5
                                                      : 0;
        auto same = std::find_if(f.tabs.begin(), f.tabs.end(), [&](const TabStop& s) {
          return std::abs(s.position - stop.position) < 0.01;
        });
        if (same != f.tabs.end()) f.tabs.erase(same);
        if (!stop.clear) f.tabs.push_back(stop);
      }
      std::sort(f.tabs.begin(), f.tabs.end(),
                [](const TabStop& a, const TabStop& b) { return a.position < b.position; });
    } else if (IsElement(n, u"numPr")) {
      if (XML::Node* id = XmlFindChildByName(n, u"numId"))
        f.numId = static_cast<int32_t>(std::clamp<int64_t>(AttributeInt(id, u"val", -1), -1, INT32_MAX));
      if (XML::Node* level = XmlFindChildByName(n, u"ilvl"))
        f.numLevel =
            static_cast<int32_t>(std::clamp<int64_t>(AttributeInt(level, u"val", 0), 0, kMaxLevels - 1));
    } else if (IsElement(n, u"rPr")) {
      f.markRun = n;
    } else if (IsElement(n, u"pBdr")) {
      static const char16_t* kSides[5][2] = {{u"top", u"top"},
                                             {u"left", u"start"},
                                             {u"bottom", u"bottom"},
                                             {u"right", u"end"},
                                             {u"between", u"between"}};
      f.hasBorders = false;
      for (int side = 0; side < 5; ++side) {
        XML::Node* border = XmlFindChildByName(n, kSides[side][0]);
        if (!border) border = XmlFindChildByName(n, kSides[side][1]);
        f.borders[side] = ReadBorderLine(border);
        f.hasBorders = f.hasBorders || f.borders[side].style != 0;
      }
    } else if (IsElement(n, u"shd")) {
      const char16_t* value = XmlGetAttributeText(n, u"val", nullptr);
      const int32_t fill = ParseColor(XmlGetAttributeText(n, u"fill", nullptr));
      f.shading = Begins(value, u"nil")     ? -1
                  : Begins(value, u"solid") ? ParseColor(XmlGetAttributeText(n, u"color", nullptr))
                                            : fill;
    }
    (void)name;
  }
}

ParaFormat CDocFormat::ResolveParagraph(const XML::Node* pPr, const WString* tableStyle) {
  ParaFormat format;
  ApplyParagraph(format, m_defaultPPr);
  tq_vector<const Style*> chain;
  if (tableStyle) {
    StyleChain(*tableStyle, chain);
    for (const Style* style : chain) ApplyParagraph(format, style->pPr);
  }
  WString id = Text(XmlGetAttributeText(XmlFindChildByName(pPr, u"pStyle"), u"val", nullptr));
  if (id.empty() || !FindStyle(id)) id = m_defaultParagraphStyle;
  StyleChain(id, chain);
  for (const Style* style : chain) ApplyParagraph(format, style->pPr);
  format.markRun = nullptr;
  format.styleId = id;
  ApplyParagraph(format, pPr);
  // The paragraph mark's own formatting does not reach the runs.
  format.markRun = nullptr;
  return format;
}

CDocFormat::RunSpec CDocFormat::SpecOf(const CRunProperties& run) const {
  RunSpec s;
  if (ISmartPtr<CRunFonts> fonts = run.GetRunFonts()) {
    for (CRunFonts::Slot slot : {CRunFonts::SlotAscii, CRunFonts::SlotHighAnsi}) {
      if (const char16_t* theme = fonts->Name(slot, true); theme && *theme) {
        s.theme = Begins(theme, u"major") ? 2 : 1;
        break;
      }
      if (const char16_t* name = fonts->Name(slot, false); name && *name) {
        s.font = name;
        break;
      }
    }
  }
  if (const std::optional<int32_t> size = run.GetSizeHalfPoints(); size && *size > 0)
    s.halfPoints = std::min(*size, 3276);
  s.bold = run.GetBold().value_or(false);
  s.italic = run.GetItalic().value_or(false);
  s.strike = run.GetStrike().value_or(false) || run.GetDoubleStrike().value_or(false);
  s.caps = run.GetCaps().value_or(false);
  s.smallCaps = run.GetSmallCaps().value_or(false);
  s.vanish = run.GetVanish().value_or(false);
  // The layout draws single, double and word underlines; other kinds draw as single.
  const int32_t underline = run.GetUnderline().value_or(UnderlineNone);
  s.underline = underline == UnderlineNone     ? 0
                : underline == UnderlineDouble ? 3
                : underline == UnderlineWords  ? 4
                                               : 1;
  auto rgb = [](const WordColor& c) {
    if (!c.IsGiven() || c.Kind == ColorAuto) return -1;
    return int32_t{c.Red} << 16 | int32_t{c.Green} << 8 | int32_t{c.Blue};
  };
  s.color = rgb(run.GetColor());
  s.highlight = rgb(run.GetHighlight());
  s.spacing = std::clamp(run.GetSpacingTwips().value_or(0), -2000, 2000);
  s.position = std::clamp(run.GetPositionHalfPoints().value_or(0), -2000, 2000);
  s.scale = std::clamp(run.GetScale().value_or(100), 1, 600);
  const int32_t vertical = run.GetVerticalAlignment().value_or(VerticalBaseline);
  s.vertAlign = vertical == VerticalSuperscript ? 1 : vertical == VerticalSubscript ? 2 : 0;
  return s;
}

ISmartPtr<CRunFormat> CDocFormat::ResolveRun(const ParaFormat& paragraph, const XML::Node* rPr,
                                             const WString* tableStyle) {
  ISmartPtr<CRunProperties> direct = rPr ? CRunProperties::Load(rPr) : nullptr;
  ISmartPtr<CRunProperties> resolved;
  if (!tableStyle) {
    auto paragraphProperties = MakeRef<CParagraphProperties>();
    if (!paragraph.styleId.empty()) paragraphProperties->SetStyle(paragraph.styleId.c_str());
    resolved = m_model->ResolveRun(direct.Get(), paragraphProperties.Get());
  } else {
    // In a table cell the table style's run formatting sits between the defaults and the
    // paragraph style.
    resolved = m_model->GetRunDefaults()->Clone();
    for (const char16_t* id : {tableStyle->c_str(), paragraph.styleId.c_str(),
                               direct ? direct->GetStyle() : static_cast<const char16_t*>(nullptr)})
      if (id && *id)
        if (ISmartPtr<CRunProperties> style = m_model->GetStyleRunProperties(id))
          resolved->Merge(*style, false);
    if (direct) resolved->Merge(*direct, true);
  }
  return MakeRun(SpecOf(*resolved));
}

ISmartPtr<CRunFormat> CDocFormat::MakeRun(const RunSpec& spec) {
  WString family = spec.theme == 2 ? m_majorFont : spec.theme == 1 ? m_minorFont : spec.font;
  if (family.empty())
    family =
        spec.font.empty() ? (m_minorFont.empty() ? WString(u"Times New Roman") : m_minorFont) : spec.font;
  char key[160];
  std::snprintf(key, sizeof key, "|%d|%d%d%d%d%d%d|%d|%d|%d|%d|%d|%d", spec.halfPoints, spec.bold,
                spec.italic, spec.strike, spec.caps, spec.smallCaps, spec.vanish, spec.underline, spec.color,
                spec.spacing, spec.position, spec.scale, spec.highlight * 4 + spec.vertAlign);
  WString cacheKey = family;
  for (const char* c = key; *c; ++c) cacheKey.push_back(static_cast<char16_t>(*c));
  if (auto found = m_runs.find(cacheKey); found != m_runs.end()) return found->second;

  auto run = MakeRef<CRunFormat>();
  run->size = spec.halfPoints * 0.5;
  run->bold = spec.bold;
  run->italic = spec.italic;
  run->strike = spec.strike;
  run->caps = spec.caps;
  run->smallCaps = spec.smallCaps;
  run->vanish = spec.vanish;
  run->underline = spec.underline;
  run->color = spec.color;
  run->highlight = spec.highlight;
  run->spacing = spec.spacing * kTwips;
  run->position = spec.position * 0.5;
  run->scale = spec.scale;
  if (spec.vertAlign) {
    // Raised or lowered text in a smaller size, as office programs show it.
    const double full = run->size;
    run->size = full * 0.58;
    run->position += spec.vertAlign == 1 ? full * 0.33 : -full * 0.08;
  }
  const uint32_t packed = (spec.bold ? 700 : 400) / 50 | (5u << 8) | (spec.italic ? 0x2000u : 0u);
  const char16_t* candidates[] = {family.c_str(), u"Liberation Serif", u"DejaVu Serif"};
  for (const char16_t* name : candidates) {
    WString fontKey =
        WString(name) + u"|" + static_cast<char16_t>(packed & 0xFFFF) + static_cast<char16_t>(packed >> 16);
    ISmartPtr<Graphics::IFontMetrics> metrics;
    if (auto found = m_fonts.find(fontKey); found != m_fonts.end()) {
      metrics = found->second;
    } else {
      try {
        metrics = Graphics::CreateFontMetrics(name, packed);
      } catch (const IException&) {
        metrics.Reset();
      }
      if (metrics && !metrics->IsValid()) metrics.Reset();
      m_fonts[fontKey] = metrics;
    }
    if (metrics) {
      run->metrics = metrics;
      run->family = name;
      break;
    }
  }
  if (run->family.empty()) run->family = family;
  if (run->metrics) {
    const double ascent = run->metrics->GetAscent();
    const double descent = run->metrics->GetDescent();
    if (ascent > 0) run->ascent = ascent;
    // The font's line gap belongs to the line, below the text.
    if (descent > 0) run->descent = descent + std::clamp(run->metrics->GetLineGap(), 0.0, 1.0);
  }
  m_runs.emplace(std::move(cacheKey), run);
  return run;
}

ISmartPtr<CRunFormat> CDocFormat::Resized(const CRunFormat& format, double size) {
  RunSpec spec;
  spec.font = format.family;
  spec.halfPoints = std::max(1, static_cast<int32_t>(size * 2 + 0.5));
  spec.bold = format.bold;
  spec.italic = format.italic;
  spec.strike = format.strike;
  spec.underline = format.underline;
  spec.color = format.color;
  spec.highlight = format.highlight;
  spec.spacing = static_cast<int32_t>(format.spacing / kTwips);
  spec.position = static_cast<int32_t>(format.position * 2);
  spec.scale = static_cast<int32_t>(format.scale);
  return MakeRun(spec);
}

const XML::Node* CDocFormat::FindFootnote(int64_t id) {
  if (!m_notesRead) {
    m_notesRead = true;
    if (XML::Document* notes = m_package->OpenXml(m_package->FindByType(u"footnotes")))
      for (XML::Node* n = FirstElement(notes->GetRoot()); n; n = NextElement(n))
        if (IsElement(n, u"footnote") && !XmlGetAttributeText(n, u"type", nullptr))
          m_notes.emplace(AttributeInt(n, u"id", -1), n);
  }
  auto found = m_notes.find(id);
  return found == m_notes.end() ? nullptr : found->second;
}

const CDocFormat::AbstractNum* CDocFormat::FindAbstract(int32_t numId) const {
  // numStyleLink leads through a numbering style to another list; a loop ends the walk.
  tq_set<int32_t> visited;
  while (numId > 0 && visited.insert(numId).second) {
    auto num = m_nums.find(numId);
    if (num == m_nums.end()) return nullptr;
    auto abstract = m_abstracts.find(num->second.abstractId);
    if (abstract == m_abstracts.end()) return nullptr;
    if (abstract->second.numStyleLink.empty()) return &abstract->second;
    const Style* style = FindStyle(abstract->second.numStyleLink);
    XML::Node* numPr = style ? XmlFindChildByName(style->pPr, u"numPr") : nullptr;
    const int64_t next = AttributeInt(XmlFindChildByName(numPr, u"numId"), u"val", -1);
    if (next <= 0 || next > INT32_MAX) return &abstract->second;
    numId = static_cast<int32_t>(next);
  }
  return nullptr;
}

WString CDocFormat::FormatNumber(int32_t value, const WString& format) const {
  if (format == u"lowerLetter") return Letters(value, false);
  if (format == u"upperLetter") return Letters(value, true);
  if (format == u"lowerRoman") return Roman(value, false);
  if (format == u"upperRoman") return Roman(value, true);
  if (format == u"none") return WString();
  char text[16];
  if (format == u"decimalZero")
    std::snprintf(text, sizeof text, "%02d", value);
  else
    std::snprintf(text, sizeof text, "%d", value);
  WString out;
  for (const char* c = text; *c; ++c) out.push_back(static_cast<char16_t>(*c));
  return out;
}

bool CDocFormat::NextLabel(const ParaFormat& paragraph, NumberingLabel& label) {
  if (paragraph.numId <= 0) return false;
  const AbstractNum* abstract = FindAbstract(paragraph.numId);
  if (!abstract) return false;
  const Numbering& num = m_nums.find(paragraph.numId)->second;
  const int32_t levelIndex = std::clamp(paragraph.numLevel, 0, kMaxLevels - 1);
  auto startOf = [&](int32_t l) {
    return num.startOverride[l] >= 0 ? num.startOverride[l] : abstract->levels[l].start;
  };
  // -1 marks a level not counted since the list or its parent level moved on.
  tq_vector<int32_t>& counters = m_counters[paragraph.numId];
  if (counters.empty()) counters.assign(kMaxLevels, -1);
  counters[levelIndex] = counters[levelIndex] < 0 ? startOf(levelIndex) : counters[levelIndex] + 1;
  for (int32_t deeper = levelIndex + 1; deeper < kMaxLevels; ++deeper) {
    const int32_t restart = abstract->levels[deeper].restart;
    // lvlRestart 0 never restarts; n restarts after level n (one-based) moves on.
    if (restart == 0) continue;
    if (restart > 0 && restart - 1 < levelIndex) continue;
    counters[deeper] = -1;
  }
  const Level& level = abstract->levels[levelIndex];
  label.suffix = level.suffix;
  label.runProperties = level.rPr;
  label.hasIndent = level.hasIndent;
  label.left = level.left;
  label.hanging = level.hanging;
  label.text.clear();
  if (level.format == u"bullet") {
    for (char16_t c : level.text)
      // Symbol-font bullets sit in the private use area, which text fonts lack.
      label.text.push_back(c >= 0xF000 && c <= 0xF0FF ? u'\u2022' : c);
    return true;
  }
  const WString& pattern = level.text;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == u'%' && i + 1 < pattern.size() && pattern[i + 1] >= u'1' && pattern[i + 1] <= u'9') {
      const int32_t l = pattern[i + 1] - u'1';
      const int32_t value = counters[l] < 0 ? startOf(l) : counters[l];
      label.text += FormatNumber(value, abstract->levels[l].format);
      ++i;
    } else {
      label.text.push_back(pattern[i]);
    }
  }
  return true;
}

}  // namespace TQ::OOXML::DOCX
