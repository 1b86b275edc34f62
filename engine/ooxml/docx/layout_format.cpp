/*
 * Turns the styles, numbering, settings and theme of a document into the plain values the layout
 * measures with. Load reads the parts once; after that each paragraph goes through
 * ResolveParagraph, and its ParaFormat is handed to ResolveRun for the text and to NextLabel for
 * the list label. Property objects are merged from weakest to strongest, flattened into a
 * ParaFormat or a RunSpec, and a RunSpec becomes a cached CRunFormat with font metrics. NextLabel
 * and the footnote counter keep state between calls, so paragraphs must be taken in document
 * order. Styles, levels and notes hold raw pointers into the parsed XML, which has to stay loaded
 * while they are in use.
 */
#include "engine/ooxml/docx/layout_format.h"

#include <algorithm>
#include <cstdio>

#include "engine/documents/packages/opc_part.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/graphics/d2d/font_metrics.h"
#include "engine/ooxml/docx/docx_properties.h"
#include "engine/ooxml/docx/docx_styles.h"
#include "engine/ooxml/docx/docx_table_properties.h"
#include "engine/ooxml/docx/layout_package.h"
#include "engine/ooxml/ooxml_xml.h"

namespace TQ::OOXML::DOCX {
namespace {

// A twip is a twentieth of a point: 720 twips become 36 points.
constexpr double kTwips = 0.05;
// Sizes the level arrays and the counters. Levels read from the numbering part are skipped outside
// 0 to 8 and paragraph levels are clamped, which keeps every index inside these arrays.
constexpr int32_t kMaxLevels = 9;

WString Text(const char16_t* text) { return text ? WString(text) : WString(); }

// Case-sensitive prefix test. A text shorter than `head` fails at its terminator, so nothing past
// its end is read.
bool Begins(const char16_t* text, const char16_t* head) {
  if (!text) return false;
  for (; *head; ++head, ++text)
    if (*text != *head) return false;
  return true;
}

// Reads six hex digits and ignores what follows them; "FF8000" gives 0xFF8000. A shorter text
// meets its terminator, which is no digit, and gives -1 like "auto".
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

// Takes the largest row that still fits, again and again. The subtractive pairs are rows of their
// own, so 1994 runs through m, cm, xc and iv to "mcmxciv". The rows must stay in falling order.
WString Roman(int32_t value, bool upper) {
  static const struct {
    int32_t value;
    const char16_t* text;
  } kRows[] = {{1000, u"m"}, {900, u"cm"}, {500, u"d"}, {400, u"cd"}, {100, u"c"}, {90, u"xc"}, {50, u"l"},
               {40, u"xl"},  {10, u"x"},   {9, u"ix"},  {5, u"v"},    {4, u"iv"},  {1, u"i"}};
  WString out;
  // A list may start at 0, which has no Roman form and shows as "i".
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
  // 28 gives index 27 % 26 = 1, the letter b, repeated 27 / 26 + 1 = 2 times: "bb". The limit of
  // 780 keeps a label to thirty letters.
  const char16_t letter = static_cast<char16_t>((upper ? u'A' : u'a') + (value - 1) % 26);
  return WString(static_cast<size_t>((value - 1) / 26 + 1), letter);
}

}  // namespace

BorderLine ReadBorderLine(const XML::Node* node) {
  BorderLine line;
  const char16_t* value = XmlGetAttributeText(node, u"val", nullptr);
  if (!node || !value || Begins(value, u"none") || Begins(value, u"nil")) return line;
  // Matching by prefix lets longer names join their family: "thickThinSmallGap" draws as thick. A
  // name that matches no row draws as single.
  line.style = Begins(value, u"dotDotDash") ? 5
               : Begins(value, u"dotDash")  ? 4
               : Begins(value, u"dotted")   ? 2
               : Begins(value, u"dashed")   ? 3
               : Begins(value, u"thick")    ? 6
               : Begins(value, u"double")   ? 7
                                            : 1;
  // The width is given in eighths of a point: 4 becomes 0.5 points, and the clamp allows 0.25 to
  // 12 points.
  line.width = std::clamp<double>(AttributeInt(node, u"sz", 4), 2, 96) * 0.125;
  line.space = std::clamp<double>(AttributeInt(node, u"space", 0), 0, 31);
  line.color = ParseColor(XmlGetAttributeText(node, u"color", nullptr));
  return line;
}

// Run values still in the file's integer units, so that MakeRun can print them exactly into its
// cache key. SpecOf fills one from resolved properties, Resized from a finished format.
struct CDocFormat::RunSpec {
  WString font;
  // 0 none, 1 minor, 2 major.
  int32_t theme = 0;
  // Half-points: 20 is 10 points, kept when no positive size is resolved.
  int32_t halfPoints = 20;
  bool bold = false, italic = false, strike = false, caps = false, smallCaps = false, vanish = false;
  int32_t underline = 0;
  int32_t color = -1;
  int32_t highlight = -1;
  // Spacing is in twips, position in half-points and scale in percent.
  int32_t spacing = 0;
  int32_t position = 0;
  int32_t scale = 100;
  // 0 baseline, 1 superscript, 2 subscript.
  int32_t vertAlign = 0;
};

// Kept just to follow a numStyleLink to the style's numPr; formatting itself comes from m_model.
struct CDocFormat::Style {
  WString id;
  const XML::Node* pPr = nullptr;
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
  // -1 means no lvlRestart was given: the level restarts whenever any shallower level moves on. 0
  // and positive values are told apart in NextLabel.
  int32_t restart = -1;
};

struct CDocFormat::AbstractNum {
  Level levels[kMaxLevels];
  WString numStyleLink;
};

// One list instance. An override of -1 leaves the start to the abstract level, while 0 is a real
// start value.
struct CDocFormat::Numbering {
  int32_t abstractId = -1;
  int32_t startOverride[kMaxLevels] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
};

CRunFormat::~CRunFormat() = default;

// Character spacing is added after scaling and is not scaled itself. Without metrics a character
// counts as half an em: at size 10, scale 100 and spacing 1 that is 1 + 5 = 6 points.
float CRunFormat::Advance(char16_t c) const {
  double em = 0.5;
  if (metrics) em = metrics->GetAdvance(c, false);
  return static_cast<float>(spacing + em * size * scale / 100);
}

CDocFormat::CDocFormat(CLayoutPackage* package) : m_package(package) {}
// Defined here because the unique_ptr members need their complete types, which the header only
// declares.
CDocFormat::~CDocFormat() = default;

// Settings come first because LoadStyles passes them to the style model. The resolving methods use
// that model directly, so Load has to run before them.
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

// The fallback applies until Load has created the settings; the cap keeps a huge stop at 1000
// points.
double CDocFormat::GetDefaultTabStop() const {
  return m_settings ? std::min(m_settings->GetDefaultTabStop(), 1000.0) : 35.4;
}

// When the fonts cannot be read, both theme names stay empty and MakeRun falls back to other
// families.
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
  // The numbering a numStyleLink leads to is read from the linked style's own pPr until the
  // lists move onto the numbering reader.
  XML::Document* styles = m_package->OpenXml(m_package->FindByType(u"styles"));
  if (!styles) return;
  for (XML::Node* node = FirstElement(styles->GetRoot()); node; node = NextElement(node)) {
    if (!IsElement(node, u"style")) continue;
    Style style;
    style.id = Text(XmlGetAttributeText(node, u"styleId", nullptr));
    style.pPr = XmlFindChildByName(node, u"pPr");
    // Of styles sharing an id the first one is kept.
    m_styles.try_emplace(style.id, std::move(style));
  }
}

// One pass reads abstract lists and list instances in whatever order they stand, since an instance
// stores just the id of its abstract list and FindAbstract joins them later. Entries with an id
// outside the int32_t range or below 0 are skipped, and of duplicates the first is kept.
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
        // The upper limit leaves a counter ample room to count up within int32_t.
        level.start = static_cast<int32_t>(
            std::clamp<int64_t>(AttributeInt(XmlFindChildByName(lvl, u"start"), u"val", 1), 0, 1000000));
        if (XML::Node* format = XmlFindChildByName(lvl, u"numFmt"))
          level.format = Text(XmlGetAttributeText(format, u"val", nullptr));
        if (XML::Node* text = XmlFindChildByName(lvl, u"lvlText"))
          level.text = Text(XmlGetAttributeText(text, u"val", nullptr));
        const WString suffix = Text(XmlGetAttributeText(XmlFindChildByName(lvl, u"suff"), u"val", nullptr));
        // A missing suffix or any other value means a tab, 0.
        level.suffix = suffix == u"space" ? 1 : suffix == u"nothing" ? 2 : 0;
        if (XML::Node* restart = XmlFindChildByName(lvl, u"lvlRestart"))
          level.restart = static_cast<int32_t>(std::clamp<int64_t>(AttributeInt(restart, u"val", -1), -1, 9));
        level.rPr = XmlFindChildByName(lvl, u"rPr");
        if (XML::Node* ind = XmlFindChildByName(XmlFindChildByName(lvl, u"pPr"), u"ind")) {
          level.hasIndent = true;
          // "left" wins over "start" when both are there.
          level.left = AttributeInt(ind, u"left", AttributeInt(ind, u"start", 0)) * kTwips;
          level.hanging = AttributeInt(ind, u"hanging", 0) * kTwips;
        }
      }
      m_abstracts.try_emplace(static_cast<int32_t>(id), std::move(abstract));
    } else if (IsElement(node, u"num")) {
      const int64_t id = AttributeInt(node, u"numId", -1);
      if (id < 0 || id > INT32_MAX) continue;
      Numbering num;
      // A missing reference becomes -1, which matches no abstract list because negative ids are
      // not stored.
      num.abstractId = static_cast<int32_t>(std::clamp<int64_t>(
          AttributeInt(XmlFindChildByName(node, u"abstractNumId"), u"val", -1), -1, INT32_MAX));
      for (XML::Node* o = FirstElement(node); o; o = NextElement(o)) {
        if (!IsElement(o, u"lvlOverride")) continue;
        const int64_t index = AttributeInt(o, u"ilvl", -1);
        if (index < 0 || index >= kMaxLevels) continue;
        // A startOverride element without a value counts as 1; no element at all leaves the -1.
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

namespace {

// Automatic and absent colours both become -1, so later code has a single test for "no colour
// given".
int32_t Rgb(const WordColor& c) {
  if (!c.IsGiven() || c.Kind == ColorAuto) return -1;
  return int32_t{c.Red} << 16 | int32_t{c.Green} << 8 | int32_t{c.Blue};
}

// Does for parsed border properties what ReadBorderLine does for XML, with the same units and
// limits, so borders from both sources compare and draw alike. No border gives style 0.
BorderLine LineOf(const CBorder* border) {
  BorderLine line;
  const int32_t style = border ? border->GetStyle().value_or(BorderNone) : BorderNone;
  if (style == BorderNone) return line;
  // Styles past double draw as single.
  line.style = style > BorderDouble ? BorderSingle : style;
  line.width = std::clamp(border->GetWidthValue().value_or(4), 2, 96) * 0.125;
  line.space = std::clamp(border->GetSpaceValue().value_or(0), 0, 31);
  line.color = Rgb(border->GetColor());
  return line;
}

}  // namespace

// Flattens merged properties into `f`. Indents, spacing and numbering are written just where the
// properties have them, so `f` should come in with its defaults.
void CDocFormat::FillParagraph(ParaFormat& f, const CParagraphProperties& p) const {
  const int32_t jc = p.GetJustification().value_or(JustifyLeft);
  f.justification = jc == JustifyCenter                              ? 2
                    : (jc == JustifyRight || jc == JustifyEnd)       ? 3
                    : (jc == JustifyBoth || jc == JustifyDistribute) ? 4
                                                                     : 0;
  if (ISmartPtr<CIndentation> ind = p.GetIndentation()) {
    f.indentLeft = ind->GetLeftIndent(0);
    f.indentRight = ind->GetRightIndent(0);
    f.indentFirst = ind->GetFirstLineIndent();
  }
  if (ISmartPtr<CLineSpacing> spacing = p.GetSpacing()) {
    f.spaceBefore = std::max(0.0, spacing->GetSpaceBefore(0));
    f.spaceAfter = std::max(0.0, spacing->GetSpaceAfter(0));
    if (const std::optional<int32_t> value = spacing->GetLineValue()) {
      f.hasLine = true;
      const int32_t rule = spacing->GetLineRule().value_or(LineRuleAuto);
      if (rule == LineRuleExact) {
        f.lineRule = 1;
        f.line = std::max(1.0, *value * kTwips);
      } else if (rule == LineRuleAtLeast) {
        f.lineRule = 2;
        f.line = std::max(0.0, *value * kTwips);
      } else {
        f.lineRule = 0;
        // Auto line height is in 240ths of a line: 360 becomes 1.5 times the natural height. The
        // clamp prevents lines of no height.
        f.line = std::clamp(*value / 240.0, 0.1, 20.0);
      }
    }
  }
  f.keepNext = p.GetKeepNext().value_or(false);
  f.keepLines = p.GetKeepLines().value_or(false);
  f.widowControl = p.GetWidowControl().value_or(true);
  f.pageBreakBefore = p.GetPageBreakBefore().value_or(false);
  f.contextualSpacing = p.GetContextualSpacing().value_or(false);
  f.tabs.clear();
  if (ISmartPtr<CTabStops> tabs = p.GetTabs()) {
    for (uint32_t i = 0; i < tabs->GetCount(); ++i) {
      ISmartPtr<CTabStop> tab = tabs->GetAt(i);
      const int32_t alignment = tab->GetAlignment().value_or(TabLeft);
      // A clear entry takes away an inherited stop and sets none, so it must not become a stop at
      // that position.
      if (alignment == TabClear) continue;
      TabStop stop;
      stop.position = tab->GetPosition();
      // Alignments outside the left-to-decimal range, such as bar, are treated as left.
      stop.alignment = alignment >= TabLeft && alignment <= TabDecimal ? alignment : 0;
      const int32_t leader = tab->GetLeader().value_or(LeaderNone);
      stop.leader = leader >= LeaderNone && leader <= LeaderMiddleDot ? leader : 0;
      f.tabs.push_back(stop);
    }
  }
  if (ISmartPtr<CNumberingProperties> numbering = p.GetNumbering()) {
    // An explicit 0 is kept apart from the missing value -1, but NextLabel takes both as "in no
    // list".
    f.numId = std::max(-1, numbering->GetNumId().value_or(-1));
    f.numLevel = std::clamp(numbering->GetLevel().value_or(0), 0, kMaxLevels - 1);
  }
  f.hasBorders = false;
  if (ISmartPtr<CBorders> borders = p.GetBorders()) {
    // The order must match ParagraphBorderSide, whose values index `borders`.
    static constexpr BorderSide kSides[5] = {SideTop, SideLeft, SideBottom, SideRight, SideBetween};
    for (int i = 0; i < 5; ++i) {
      f.borders[i] = LineOf(borders->GetSide(kSides[i]).Get());
      f.hasBorders = f.hasBorders || f.borders[i].style != 0;
    }
  }
  f.shading = -1;
  if (ISmartPtr<CShading> shading = p.GetShading()) {
    const int32_t pattern = shading->GetPattern().value_or(ShadingClear);
    // Solid shading shows the pattern colour. The other patterns, percentages included, show just
    // their fill, without mixing the two colours.
    f.shading = pattern == ShadingNil     ? -1
                : pattern == ShadingSolid ? Rgb(shading->GetColor())
                                          : Rgb(shading->GetFill());
  }
}

ParaFormat CDocFormat::ResolveParagraph(const XML::Node* pPr, const WString* tableStyle) {
  ISmartPtr<CParagraphProperties> direct = CParagraphProperties::Load(pPr);
  // A paragraph naming no style, or one that does not exist, takes the default paragraph style.
  WString id = direct->GetStyle() ? WString(direct->GetStyle()) : WString();
  if (id.empty() || !m_model->FindStyle(id.c_str())) id = m_model->GetDefaultStyleId(StyleParagraph);
  // Merging goes into a clone, because the defaults are shared by all paragraphs. Table style,
  // paragraph style and direct properties follow in rising strength, so the order of the merges
  // decides which value wins.
  ISmartPtr<CParagraphProperties> resolved = m_model->GetParagraphDefaults()->Clone();
  if (tableStyle)
    if (ISmartPtr<CTableStyleSet> table = m_model->GetStyleTableStyle(tableStyle->c_str()))
      if (CParagraphProperties* whole = table->GetWholeTableParagraphProperties())
        resolved->Merge(*whole, false);
  if (!id.empty())
    if (ISmartPtr<CParagraphProperties> style = m_model->GetStyleParagraphProperties(id.c_str()))
      resolved->Merge(*style, false);
  resolved->Merge(*direct, false);
  ParaFormat format;
  FillParagraph(format, *resolved);
  // Stores the style really used, not the one asked for, so that ResolveRun builds on the same
  // style. It is empty when there is no default style either.
  format.styleId = id;
  return format;
}

CDocFormat::RunSpec CDocFormat::SpecOf(const CRunProperties& run) const {
  RunSpec s;
  if (ISmartPtr<CRunFonts> fonts = run.GetRunFonts()) {
    // A run gets one font: the ASCII slot is asked first, then the high ANSI slot, and within a
    // slot a theme reference wins over a name.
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
  // A size of zero or less leaves the default of 20 half-points.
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
  s.color = Rgb(run.GetColor());
  s.highlight = Rgb(run.GetHighlight());
  s.spacing = std::clamp(run.GetSpacingTwips().value_or(0), -2000, 2000);
  s.position = std::clamp(run.GetPositionHalfPoints().value_or(0), -2000, 2000);
  s.scale = std::clamp(run.GetScale().value_or(100), 1, 600);
  const int32_t vertical = run.GetVerticalAlignment().value_or(VerticalBaseline);
  s.vertAlign = vertical == VerticalSuperscript ? 1 : vertical == VerticalSubscript ? 2 : 0;
  return s;
}

// Outside tables the style model does the whole resolving and needs just the paragraph's style
// name. Both routes end in MakeRun, which is what makes equal formats share one object.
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
    // From weak to strong: table style, paragraph style, then the character style the run names.
    // Direct formatting is merged after them.
    for (const char16_t* id : {tableStyle->c_str(), paragraph.styleId.c_str(),
                               direct ? direct->GetStyle() : static_cast<const char16_t*>(nullptr)})
      if (id && *id)
        if (ISmartPtr<CRunProperties> style = m_model->GetStyleRunProperties(id))
          resolved->Merge(*style, false);
    if (direct) resolved->Merge(*direct, true);
  }
  return MakeRun(SpecOf(*resolved));
}

// Finds or builds the shared run format for these values. Callers share the result, so changing it
// would change every run of equal formatting.
ISmartPtr<CRunFormat> CDocFormat::MakeRun(const RunSpec& spec) {
  WString family = spec.theme == 2 ? m_majorFont : spec.theme == 1 ? m_minorFont : spec.font;
  // An empty theme font gives way to the run's own font name, then to the minor theme font, then
  // to Times New Roman.
  if (family.empty())
    family =
        spec.font.empty() ? (m_minorFont.empty() ? WString(u"Times New Roman") : m_minorFont) : spec.font;
  char key[160];
  // Each value that affects the result must be in this key, or different runs would share a
  // format. Highlight and vertAlign share the last field: vertAlign is at most 2, so multiplying
  // by 4 keeps the pairs apart.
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
    // Superscript at 10 points becomes 5.8 points, raised by 3.3; subscript has the same size and
    // is lowered by 0.8. This adds to a position set on the run.
    run->size = full * 0.58;
    run->position += spec.vertAlign == 1 ? full * 0.33 : -full * 0.08;
  }
  // The low bits hold the weight in steps of 50, 8 for regular and 14 for bold; 0x2000 marks
  // italic. Bold italic gives 0x250E.
  const uint32_t packed = (spec.bold ? 700 : 400) / 50 | (5u << 8) | (spec.italic ? 0x2000u : 0u);
  const char16_t* candidates[] = {family.c_str(), u"Liberation Serif", u"DejaVu Serif"};
  // The first family with valid metrics is taken, and the run then carries that family's name, so
  // that drawing and measuring agree.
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
      // A failed lookup is stored as null, so a missing font is asked for once per name and style.
      m_fonts[fontKey] = metrics;
    }
    if (metrics) {
      run->metrics = metrics;
      run->family = name;
      break;
    }
  }
  // With no font found, the run keeps the requested name, the default ascent and descent, and
  // Advance's half-em widths.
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

// Builds a spec from a finished format and sends it through MakeRun, so the result is cached too.
// Theme and vertAlign stay 0: the family is already resolved, and `position` already holds any
// raise, which would otherwise be applied twice. Both capitals flags and `vanish` are not carried
// over.
ISmartPtr<CRunFormat> CDocFormat::Resized(const CRunFormat& format, double size) {
  RunSpec spec;
  spec.font = format.family;
  // Rounds to the nearest half-point: 6.4 points become 13 half-points, that is 6.5 points.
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
    // Set before reading, so a document without footnotes does not look for the part on every
    // call.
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
  // Each round goes from instance to abstract list and, if that links to a style, on to the numId
  // in the style's numPr. A numId met twice ends in null, and the paragraph then gets no label.
  while (numId > 0 && visited.insert(numId).second) {
    auto num = m_nums.find(numId);
    if (num == m_nums.end()) return nullptr;
    auto abstract = m_abstracts.find(num->second.abstractId);
    if (abstract == m_abstracts.end()) return nullptr;
    if (abstract->second.numStyleLink.empty()) return &abstract->second;
    const Style* style = FindStyle(abstract->second.numStyleLink);
    XML::Node* numPr = style ? XmlFindChildByName(style->pPr, u"numPr") : nullptr;
    const int64_t next = AttributeInt(XmlFindChildByName(numPr, u"numId"), u"val", -1);
    // A link that leads to no usable numId falls back on the levels of the list reached so far.
    if (next <= 0 || next > INT32_MAX) return &abstract->second;
    numId = static_cast<int32_t>(next);
  }
  return nullptr;
}

// Format names not listed here print as plain decimals. decimalZero pads to two digits: 7 gives
// "07", 12 stays "12".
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

// Advances the counters as it builds the label, so it must be called once per list paragraph, in
// document order. With starts of 1 and the text "%1.%2" on the second level, paragraphs at levels
// 0, 1, 1, 0, 1 give the second level 1.1, 1.2 and then 2.1.
bool CDocFormat::NextLabel(const ParaFormat& paragraph, NumberingLabel& label) {
  if (paragraph.numId <= 0) return false;
  const AbstractNum* abstract = FindAbstract(paragraph.numId);
  if (!abstract) return false;
  // The lookup cannot fail, as FindAbstract has just found this numId. Start overrides come from
  // the paragraph's own instance even when the levels come from a linked list.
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
    // With lvlRestart 1 on level index 2, a paragraph at index 0 resets the counter, while one at
    // index 1 leaves it running.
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
  // Bullet text is copied without replacing placeholders, though the level's counter has moved on
  // and deeper levels have been reset above.
  if (level.format == u"bullet") {
    for (char16_t c : level.text)
      // Symbol-font bullets sit in the private use area, which text fonts lack.
      label.text.push_back(c >= 0xF000 && c <= 0xF0FF ? u'\u2022' : c);
    return true;
  }
  const WString& pattern = level.text;
  for (size_t i = 0; i < pattern.size(); ++i) {
    // Only % followed by 1 to 9 is a placeholder; any other % is copied as it stands. The digit is
    // one-based, so %1 reads counter 0.
    if (pattern[i] == u'%' && i + 1 < pattern.size() && pattern[i + 1] >= u'1' && pattern[i + 1] <= u'9') {
      const int32_t l = pattern[i + 1] - u'1';
      // A level not yet counted shows its start value without storing it, so its first own
      // paragraph still gets that number.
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
