#pragma once
// The formatting the layouter works with: paragraph and run formats resolved from the document
// defaults, the style chains (basedOn walked with a visited set), character styles and direct
// formatting; theme fonts; the settings the layout reads; list numbering with its counters; and
// the fonts of runs, measured through the font service and kept per family and style. Settings
// and theme fonts come from the document's settings and theme readers.

#include <cstdint>
#include <memory>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace Graphics {
class IFontMetrics;
}
namespace XML {
class Node;
}
namespace OOXML::DOCX {

class CDocSettings;
class CLayoutPackage;
class CParagraphProperties;
class CRunProperties;
class CStyles;
class CTheme;

struct TabStop {
  double position = 0;
  // 0 left (also decimal and bar), 1 centre, 2 right, 3 decimal.
  int32_t alignment = 0;
  // 0 none, 1 dot, 2 hyphen, 3 underscore, 4 heavy, 5 middle dot.
  int32_t leader = 0;
  bool clear = false;
};

// A run's resolved formatting with its font; shared by the items of equal formatting.
class CRunFormat final : public CRefCounter<IRefObject> {
 public:
  WString family;
  double size = 10;
  bool bold = false;
  bool italic = false;
  bool strike = false;
  bool caps = false;
  bool smallCaps = false;
  bool vanish = false;
  // 0 none, else the underline kind (1 single, 3 double, 4 words …).
  int32_t underline = 0;
  // 0xRRGGBB, or -1 for automatic.
  int32_t color = -1;
  // The highlight colour, or -1 for none.
  int32_t highlight = -1;
  double spacing = 0;
  double position = 0;
  double scale = 100;
  ISmartPtr<Graphics::IFontMetrics> metrics;
  double ascent = 0.9;
  double descent = 0.1;

  // The advance of `c` in points, character spacing and scale included.
  float Advance(char16_t c) const;

 private:
  ~CRunFormat() override;
};

// One border line: style 0 none, 1 single, 2 dotted, 3 dashed, 4 dotDash, 5 dotDotDash,
// 6 thick, 7 double (others draw as single).
struct BorderLine {
  int32_t style = 0;
  double width = 0;
  double space = 0;
  int32_t color = -1;
  bool operator==(const BorderLine& other) const {
    return style == other.style && width == other.width && space == other.space && color == other.color;
  }
};

enum ParagraphBorderSide : int32_t {
  BorderTop = 0,
  BorderLeft = 1,
  BorderBottom = 2,
  BorderRight = 3,
  BorderBetween = 4
};

// Parses a border element (pBdr's or pgBorders' children).
BorderLine ReadBorderLine(const XML::Node* node);

struct ParaFormat {
  WString styleId;
  // 0 left (start), 2 centre, 3 right (end), 4 both/distribute.
  int32_t justification = 0;
  double indentLeft = 0;
  double indentRight = 0;
  // Positive for a first-line indent, negative for a hanging one.
  double indentFirst = 0;
  double spaceBefore = 0;
  double spaceAfter = 0;
  // 0 auto (multiple of the natural height), 1 exact, 2 at least.
  int32_t lineRule = 0;
  bool hasLine = false;
  // A multiple for auto, else points.
  double line = 1;
  bool keepNext = false;
  bool keepLines = false;
  bool widowControl = true;
  bool pageBreakBefore = false;
  bool contextualSpacing = false;
  tq_vector<TabStop> tabs;
  bool SameBorders(const ParaFormat& other) const {
    if (!hasBorders || !other.hasBorders) return false;
    for (int i = 0; i < 5; ++i)
      if (!(borders[i] == other.borders[i])) return false;
    return true;
  }
  int32_t numId = -1;
  int32_t numLevel = 0;
  BorderLine borders[5];
  bool hasBorders = false;
  // The fill colour (0xRRGGBB) of the paragraph's shading, or -1.
  int32_t shading = -1;
  // Set by the style chain or the direct properties: a run format of the paragraph mark.
  const XML::Node* markRun = nullptr;
};

// A list label ready to be placed before the paragraph's text.
struct NumberingLabel {
  WString text;
  // 0 tab, 1 space, 2 nothing.
  int32_t suffix = 0;
  const XML::Node* runProperties = nullptr;
  bool hasIndent = false;
  double left = 0;
  double hanging = 0;
};

class CDocFormat {
 public:
  explicit CDocFormat(CLayoutPackage* package);
  ~CDocFormat();

  // Reads settings, styles, theme and numbering; a missing part leaves its defaults.
  void Load();

  double GetDefaultTabStop() const;
  bool GetEvenAndOddHeaders() const { return m_evenAndOdd; }
  bool GetMirrorMargins() const { return m_mirrorMargins; }

  // The paragraph's format: defaults, the style chain, then the direct `pPr` (may be null).
  ParaFormat ResolveParagraph(const XML::Node* pPr, const WString* tableStyle);
  // The run's format within a paragraph; the direct `rPr` may be null. Equal formats are one
  // shared object.
  ISmartPtr<CRunFormat> ResolveRun(const ParaFormat& paragraph, const XML::Node* rPr,
                                   const WString* tableStyle);
  // The label of the paragraph's list level with the counters advanced, or false when the
  // paragraph is in no list.
  bool NextLabel(const ParaFormat& paragraph, NumberingLabel& label);
  // A run format for the same font at another size (small capitals).
  ISmartPtr<CRunFormat> Resized(const CRunFormat& format, double size);

  CLayoutPackage* GetPackage() const { return m_package; }

  // The footnote of that id in the footnotes part, or null.
  const XML::Node* FindFootnote(int64_t id);
  // Footnotes are numbered in the order their references are read.
  int32_t NextFootnoteNumber() { return ++m_footnotes; }

 private:
  struct RunSpec;
  struct Style;
  struct Level;
  struct AbstractNum;
  struct Numbering;

  void LoadSettings();
  void LoadTheme();
  void LoadStyles();
  void LoadNumbering();
  const Style* FindStyle(const WString& id) const;
  // The layout's paragraph values from resolved paragraph properties.
  void FillParagraph(ParaFormat& format, const CParagraphProperties& properties) const;
  // The layout's run values from resolved run properties.
  RunSpec SpecOf(const CRunProperties& run) const;
  ISmartPtr<CRunFormat> MakeRun(const RunSpec& spec);
  const AbstractNum* FindAbstract(int32_t numId) const;
  WString FormatNumber(int32_t value, const WString& format) const;

  CLayoutPackage* m_package;
  std::unique_ptr<CDocSettings> m_settings;
  std::unique_ptr<CTheme> m_theme;
  // The document's styles and defaults, which run formats are resolved against.
  std::unique_ptr<CStyles> m_model;
  bool m_evenAndOdd = false;
  bool m_mirrorMargins = false;
  WString m_majorFont;
  WString m_minorFont;
  tq_map<WString, Style> m_styles;
  tq_map<int32_t, Numbering> m_nums;
  tq_map<int32_t, AbstractNum> m_abstracts;
  // Counters per list instance and level.
  tq_map<int32_t, tq_vector<int32_t>> m_counters;
  tq_map<WString, ISmartPtr<CRunFormat>> m_runs;
  tq_map<WString, ISmartPtr<Graphics::IFontMetrics>> m_fonts;
  int32_t m_footnotes = 0;
  bool m_notesRead = false;
  tq_map<int64_t, const XML::Node*> m_notes;
};

}  // namespace OOXML::DOCX
}  // namespace TQ
