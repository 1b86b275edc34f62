#pragma once
// The layout items of a word-processing document: each section, header, footer and table cell
// owns a context into which its paragraphs and tables are read as blocks. A text paragraph holds
// text blocks (one advance per character, measured when read), tabs, breaks, bookmarks and
// drawings; measuring breaks it into lines. Every block of a context is measured once into one
// vertical flow; a page area is a window of that flow (the page context) into which blocks are
// placed until it is full, a paragraph or table row being split between areas when needed.

#include <cstdint>
#include <initializer_list>
#include <memory>

#include "engine/content/model/shared_bitmap.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/ooxml/docx/layout_format.h"

namespace TQ {
namespace Content {
class CRCDocProvider;
class IRichContentEx;
class ISharedBitmap;
class ITextStyle;
}  // namespace Content
namespace XML {
class Node;
}
namespace OOXML::DOCX {

class CWordContext;
class CWordTable;
struct PartRelationships;
struct CWordPgCtx;

enum WordObjectKind : int32_t {
  WordKindItem = 0,
  WordKindTable = 1,
  WordKindTextParagraph = 2,
  WordKindTextBlock = 4,
  WordKindDrawing = 5,
  WordKindBreak = 6,
  WordKindTab = 7,
  WordKindBookmark = 8,
};

enum WordBreakType : int32_t {
  BreakLine = 0,
  BreakColumn = 1,
  BreakPage = 2,
  BreakBeforeParagraph = 3,
};

// Results of placing a block or a context into an area.
enum PlaceResult : int32_t {
  PlaceAreaFull = 1,
  PlacePageBreak = 2,
  PlaceFinished = 3,
};

// The field results the layouter fills in when a line is placed.
enum FieldKind : int32_t {
  FieldNone = 0,
  FieldOther = 1,
  FieldPage = 3,
  FieldNumPages = 4,
};

struct CWordItem {
  int32_t kind = WordKindTextBlock;
  ISmartPtr<CRunFormat> run;
  // Text block: the characters and one advance each.
  WString text;
  tq_vector<float> widths;
  int32_t field = FieldNone;
  // Index into the context's link addresses, or -1.
  int32_t link = -1;
  // Tab: an explicit target position from the context's left edge, or -1 for the next stop.
  double position = -1;
  int32_t breakType = BreakLine;
  // Drawing: extent in points, the picture (may be null), anchoring.
  double drawWidth = 0;
  double drawHeight = 0;
  ISmartPtr<Content::ISharedBitmap> picture;
  bool anchored = false;
  bool inFront = false;
  // Anchor offsets (points) and frames: 0 page, 1 margin, 2 column or paragraph.
  double offsetX = 0;
  double offsetY = 0;
  int32_t frameX = 2;
  int32_t frameY = 2;
  // Bookmark name.
  WString name;
  // The footnote a reference shows (its context), or null.
  CWordContext* footnote = nullptr;

  void AppendText(const WString& more);
};

// A piece of a line: a text range of an item, a tab range, a drawing, a bookmark or a break.
struct LinePiece {
  const CWordItem* item = nullptr;
  uint32_t begin = 0;
  uint32_t end = 0;
  double x = 0;
  double width = 0;
  char16_t leader = 0;
};

struct CWordLine {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  double ascent = 0;
  double usedWidth = 0;
  // A page or column break standing alone on its line, else -1.
  int32_t breakType = -1;
  // Offset (points) of the first text after the last tab, for justification.
  uint32_t firstJustified = 0;
  tq_vector<LinePiece> pieces;
};

// The state carried while measuring one context.
struct CWordLtCtx {
  double width = 0;
  double total = 0;
  // The after-spacing of the previous paragraph; below -999 none.
  double pendingAfter = -1000;
  double defaultTabStop = 36;
  const ParaFormat* previous = nullptr;
  const ParaFormat* next = nullptr;
};

// A laid-out line as the dump reports it.
struct LaidLine {
  uint32_t page = 0;
  // 0 body, 1 header, 2 footer, 3 cell.
  int32_t area = 0;
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  WString words;
};

// Where placed content goes: one page's content and the document's page store.
struct CPlaceTarget {
  Content::IRichContentEx* content = nullptr;
  Content::CRCDocProvider* provider = nullptr;
  uint32_t page = 0;
  uint32_t pageCount = 0;
  int32_t area = 0;
  tq_vector<LaidLine>* sink = nullptr;
  tq_map<const CRunFormat*, Content::ITextStyle*> styles;
  // The page box the anchored drawings are positioned in.
  double pageWidth = 0;
  double pageHeight = 0;
  double marginLeft = 0;
  double marginTop = 0;
  // Link addresses of the context being placed.
  const tq_vector<WString>* links = nullptr;
};

class CWordParagraph {
 public:
  virtual ~CWordParagraph() = default;
  virtual int32_t GetKind() const = 0;
  // The height this block adds to the flow; measured once.
  virtual double Measure(CWordLtCtx& context) = 0;
  virtual int32_t Place(CPlaceTarget& target, CWordPgCtx& page) = 0;
  virtual const ParaFormat* GetParagraphProperties() const { return nullptr; }
  // True when the block is only a page break before the next paragraph.
  virtual bool IsBreakBefore() const { return false; }

  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  bool measured = false;
};

class CWordTextParagraph final : public CWordParagraph {
 public:
  int32_t GetKind() const override { return WordKindTextParagraph; }
  double Measure(CWordLtCtx& context) override;
  int32_t Place(CPlaceTarget& target, CWordPgCtx& page) override;
  const ParaFormat* GetParagraphProperties() const override { return &format; }
  bool IsBreakBefore() const override;

  // Text added with `run`; equal formatting joins the last block.
  void AddText(const WString& text, const ISmartPtr<CRunFormat>& run, int32_t field, int32_t link,
               CDocFormat& formats);
  CWordItem& AddItem(int32_t kind, const ISmartPtr<CRunFormat>& run);
  void BreakLines(double firstIndent, double defaultTabStop);

  ParaFormat format;
  ISmartPtr<CRunFormat> markRun;
  tq_vector<std::unique_ptr<CWordItem>> items;
  tq_vector<CWordLine> lines;
  // Border room above the first and below the last line; whether the borders join the
  // neighbours' (the between border replaces the top one, the bottom one is left out).
  double topOffset = 0;
  double bottomOffset = 0;
  bool joinsPrevious = false;
  bool joinsNext = false;

 private:
  void DrawDecorations(CPlaceTarget& target, CWordPgCtx& page, uint32_t firstObject, size_t firstLine,
                       size_t endLine);
  void FinishLine(CWordLine& line);
  void EmitLine(CPlaceTarget& target, CWordPgCtx& page, const CWordLine& line, double originX, double originY,
                bool last);
};

// A context's blocks with the reading state (fields, table styles) and the measured flow.
class CWordContext {
 public:
  // Relationship ids of the content read are those of `relationships`.
  CWordContext(CDocFormat* format, CLayoutPackage* package, const PartRelationships* relationships)
      : m_format(format), m_package(package), m_relationships(relationships) {}
  ~CWordContext();

  // Reads blocks from `start` and its following siblings. With `sectPr` asked for, reading stops
  // after the paragraph whose properties carry section properties (that paragraph belongs to
  // the section it closes) or at a body-level sectPr; the next sibling is returned.
  XML::Node* ReadBlocks(XML::Node* start, XML::Node** sectPr);
  // Reads one `p` or `tbl` (other elements: their block content, when they wrap one).
  void ReadBodyElement(XML::Node* element);
  double MeasureBlocks(double width);
  // Places the blocks from the page context's resume point; a PlaceResult.
  int32_t LayoutOnPage(CPlaceTarget& target, CWordPgCtx& page);

  CDocFormat* GetFormat() const { return m_format; }
  CLayoutPackage* GetPackage() const { return m_package; }
  const PartRelationships* GetRelationships() const { return m_relationships; }
  const WString* GetTableStyle() const { return m_tableStyles.empty() ? nullptr : &m_tableStyles.back(); }
  void PushTableStyle(const WString& id) { m_tableStyles.push_back(id); }
  void PopTableStyle() {
    if (!m_tableStyles.empty()) m_tableStyles.pop_back();
  }
  bool HasPageFields() const { return m_pageFields; }
  double GetTotalHeight() const { return m_totalHeight; }
  double GetColumnWidth() const { return m_columnWidth; }
  void SetColumnWidth(double width) { m_columnWidth = width; }
  bool IsMeasured() const { return m_measured; }
  size_t GetBlockCount() const { return m_blocks.size(); }
  CWordParagraph* GetBlock(size_t index) const { return m_blocks[index].get(); }
  const tq_vector<WString>& GetLinks() const { return m_links; }
  // The number a footnote's own reference mark shows; 0 outside footnotes.
  int32_t noteNumber = 0;
  // Nesting of tables being read, bounded so that hostile depth cannot exhaust the stack.
  uint32_t depth = 0;

 private:
  void ReadParagraph(XML::Node* p, CWordTextParagraph* into);
  void ReadParagraphChildren(XML::Node* parent, CWordTextParagraph*& paragraph, XML::Node* p, int32_t link);
  void ReadRun(CWordTextParagraph& paragraph, XML::Node* run, int32_t link);
  void ReadDrawing(CWordTextParagraph& paragraph, XML::Node* drawing, const ISmartPtr<CRunFormat>& run);
  CWordTextParagraph& NewParagraph(XML::Node* pPr);
  void SetFieldKind(const WString& instruction);
  int32_t CurrentField() const;

  CDocFormat* m_format;
  CLayoutPackage* m_package;
  const PartRelationships* m_relationships;
  tq_vector<std::unique_ptr<CWordParagraph>> m_blocks;
  tq_vector<WString> m_tableStyles;
  // The open fields, innermost last: their kind and whether the result part has begun.
  struct Field {
    int32_t kind = FieldNone;
    bool separated = false;
  };
  tq_vector<Field> m_fields;
  tq_vector<WString> m_links;
  double m_columnWidth = 0;
  double m_totalHeight = 0;
  bool m_measured = false;
  bool m_pageFields = false;
  std::unique_ptr<CWordLtCtx> m_lineContext;
  // The footnotes referenced here, read into contexts of their own.
  tq_vector<std::unique_ptr<CWordContext>> m_notes;

  friend class CWordTable;
};

struct CWordTableCtx;

// The window of one page area into a context's flow.
struct CWordPgCtx {
  CWordPgCtx();
  ~CWordPgCtx();

  double start = 0;
  double height = 4096;
  double current = 0;
  double x = 0;
  double y = 0;
  size_t resumeIndex = 0;
  bool firstInArea = true;
  // Set by the caller when the area already holds other content (cells beside placed cells).
  bool areaUsed = false;
  // The next line of a paragraph split at the end of the previous area.
  size_t resumeLine = 0;
  bool hasResumeLine = false;
  std::unique_ptr<CWordTableCtx> resumeTable;
  std::unique_ptr<CWordLtCtx> lineContext;
  // Anchored drawings met in the area, placed after its content.
  struct Floating {
    const CWordItem* item;
    double x;
    double y;
  };
  tq_vector<Floating> floating;
  // Footnotes whose references were placed in the area, and the room they take at its bottom.
  tq_vector<CWordContext*> notes;
  double reserved = 0;
};

// Styles of placed text: one per run format and page content.
Content::ITextStyle* TextStyleFor(CPlaceTarget& target, const CRunFormat& run);
// Places anchored drawings collected in the area.
void PlaceFloatingDrawings(CPlaceTarget& target, CWordPgCtx& page);
// A stroked line in the page's content; `dashes` (in pen widths, alternately dash and gap) may
// be null for a solid line.
void DrawLine(CPlaceTarget& target, double x1, double y1, double x2, double y2, double width, int32_t color,
              std::initializer_list<double> dashes = {});
// A border line by its style (dotted, dashed … thick), from start to end.
void DrawBorderLine(CPlaceTarget& target, const BorderLine& border, double x1, double y1, double x2, double y2);
// A filled rectangle inserted at `index` of the page's objects (beneath what follows it).
void FillBox(CPlaceTarget& target, uint32_t index, double x, double y, double width, double height, int32_t color);

// The room between the body and the first footnote of a page, where the separator line goes.
constexpr double kNoteSeparator = 12;

// Tables nested deeper than this are left out.
constexpr uint32_t kMaxTableDepth = 64;

}  // namespace OOXML::DOCX
}  // namespace TQ
