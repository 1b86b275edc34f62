// Text of the SVG import: text, tspan, tref and textPath elements become real PDF text, one text
// object per run of character data with one text matrix and one show operator per character, in
// a font the target document makes for the run's family, weight, style and stretch. Decorations
// are rectangles beside the characters. Inside a clip path the same layout gives the glyph
// outlines instead.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/fonts/pdf/font.h"
#include "engine/fonts/programs/font_file.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/pdf/content/graphics/pdf_graphics.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/vector/svg/svg_importer.h"
#include "engine/vector/svg/svg_style.h"
#include "engine/vector/svg/svg_values.h"

namespace TQ::PDF {

namespace {

using SVG::Equal;
using SVG::Writable;

// Decoration measures, in em, for fonts that give none.
constexpr double kLineThickness = 0.0498046875;
constexpr double kStrikeoutPosition = 0.224609375;

// With row vectors, 90 degrees takes (1, 0) to (0, 1), which is a clockwise turn in SVG's downward
// y axis.
tq_matrix Rotation(double degrees) {
  const double r = degrees * std::numbers::pi / 180;
  return tq_matrix(std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0);
}

// Tells whether a paint refers to another element, which may need the bounding box of the text.
// The tests short-circuit, so a string that ends in "ur" is not read past its terminator; null
// gives false.
bool HasUrl(const char16_t* paint) {
  for (const char16_t* p = paint; p && *p; ++p)
    if (p[0] == u'u' && p[1] == u'r' && p[2] == u'l' && p[3] == u'(') return true;
  return false;
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// The first family of a font-family list: a quoted name up to its closing quote, else the text
// up to the first comma with its blanks trimmed and inner blank runs made one.
WString FirstFamily(const char16_t* list) {
  WString family;
  if (!list) return family;
  const char16_t* p = list;
  while (IsBlank(*p)) ++p;
  // Commas and blank runs inside quotes belong to the name. A quote that is not closed runs to the
  // end of the list.
  if (*p == u'"' || *p == u'\'') {
    const char16_t quote = *p++;
    while (*p && *p != quote) family.push_back(*p++);
    return family;
  }
  bool blank = false;
  for (; *p && *p != u','; ++p) {
    if (IsBlank(*p)) {
      // A blank is remembered and written in front of the next character, so trailing blanks drop
      // out: "Foo   Bar , Baz" gives "Foo Bar".
      blank = !family.empty();
      continue;
    }
    if (blank) family.push_back(u' ');
    blank = false;
    family.push_back(*p);
  }
  return family;
}

// The decoration lines the text-decoration words turn on.
struct Decorations {
  bool underline = false, overline = false, lineThrough = false;
};

// Words are separated by blanks or commas, so "underline, line-through" sets two flags. Unknown
// words, "none" among them, set nothing, and null gives no lines.
Decorations ReadDecorations(const char16_t* value) {
  Decorations d;
  const char16_t* p = value;
  while (p && *p) {
    while (*p == u' ' || *p == u',' || *p == u'\t' || *p == u'\n' || *p == u'\r') ++p;
    const char16_t* word = p;
    while (*p && !IsBlank(*p) && *p != u',') ++p;
    const WString w(word, static_cast<size_t>(p - word));
    if (w == u"underline") d.underline = true;
    if (w == u"overline") d.overline = true;
    if (w == u"line-through") d.lineThrough = true;
  }
  return d;
}

// A line of the given height and thickness under (or over) one character, in glyph space with
// its y axis upward.
void AddDecoration(CSVGImporter::CPath& sink, double advance, double height, double thickness) {
  // The height is the middle of the line: height -2 and thickness 0.5 give a bar from -2.25 to
  // -1.75.
  sink.AddRect(tq_rect(0, height - thickness / 2, advance, thickness));
}

}  // namespace

// ---- positions ----

bool CSVGImporter::CTextPositions::Place() {
  // Availability is asked before any value is taken, since taking uses the value up. The caller
  // needs the answer to know whether a new anchored chunk starts; dx and dy move the pen without
  // starting one.
  const bool absolute = m_x.Available() || m_y.Available();
  if (m_x.Available()) x = m_x.Take();
  if (m_y.Available()) y = m_y.Take();
  if (m_dx.Available()) x += m_dx.Take();
  if (m_dy.Available()) y += m_dy.Take();
  // Once the list runs out the last rotation stays in force for the characters that follow.
  if (m_rotate.Available()) rotation = m_rotate.Take();
  return absolute;
}

void CSVGImporter::CTextPositions::Next(double advance) { x += advance; }

// Moves the lists past characters that a child element has laid out. The child reads these lists
// through its base links without moving them, so the parent has to catch up. Counts beyond the end
// stop at the size.
void CSVGImporter::CTextPositions::Skip(size_t count) {
  for (List* list : {&m_x, &m_y, &m_dx, &m_dy, &m_rotate})
    list->next = std::min(list->size, list->next + count);
}

// The pen goes on where the child stopped. The place on the path is taken over only for the same
// path, since a segment index into another path would mean nothing here.
void CSVGImporter::CTextPositions::TakeOver(const CTextPositions& child) {
  x = child.x;
  y = child.y;
  rotation = child.rotation;
  if (child.path == path) {
    segment = child.segment;
    travelled = child.travelled;
  }
}

// Prepares the positions of one element: its own lists first, with the unread rest of the parent's
// lists behind them. The record points into the parent's record and to the path, so both must
// outlive it.
void CSVGImporter::ReadTextPositions(CTextPositions& record, const XML::Node* element,
                                     const tq_rect& viewport, const STextPath* path, SVG::IStyle* style,
                                     const CTextPositions* parent) const {
  record = CTextPositions();
  record.path = path;
  CTextPositions::List* lists[5] = {&record.m_x, &record.m_y, &record.m_dx, &record.m_dy, &record.m_rotate};
  if (parent) {
    // An element inside a textPath that brings no path of its own goes on along the parent's, from
    // the same segment.
    if (!path) record.path = parent->path;
    if (record.path == parent->path) {
      record.segment = parent->segment;
      record.travelled = parent->travelled;
    }
    record.x = parent->x;
    record.y = parent->y;
    record.rotation = parent->rotation;
    const CTextPositions::List* inherited[5] = {&parent->m_x, &parent->m_y, &parent->m_dx, &parent->m_dy,
                                                &parent->m_rotate};
    for (int i = 0; i < 5; ++i) {
      lists[i]->base = inherited[i];
      // The parent's read index is fixed here, so index 0 of the child is the next character the
      // parent would have placed.
      lists[i]->baseStart = inherited[i]->next;
    }
  }
  const double em = style->GetFontSizeValue();
  for (const XML::Attribute* a = element->GetFirstAttribute(); a; a = a->GetNext()) {
    const char16_t* name = a->GetName();
    const char16_t* value = a->GetValue();
    if (!name || !value || !IsSvgAttribute(name)) continue;
    // The part after the last colon counts, so "svg:x" is read as "x".
    const char16_t* local = name;
    for (const char16_t* p = name; *p; ++p)
      if (*p == u':') local = p + 1;
    const char16_t* cursor = value;
    // Horizontal lists use the horizontal resolution and the viewport's width; the y lists below
    // use the vertical resolution and the height.
    if (Equal(local, u"x") || Equal(local, u"dx")) {
      SVG::ParseLengthList(cursor, (Equal(local, u"x") ? record.m_x : record.m_dx).own, m_resolutionX,
                           viewport.width, em, em / 2);
    } else if (Equal(local, u"y") || Equal(local, u"dy")) {
      SVG::ParseLengthList(cursor, (Equal(local, u"y") ? record.m_y : record.m_dy).own, m_resolutionY,
                           viewport.height, em, em / 2);
    } else if (Equal(local, u"rotate")) {
      SVG::ParseNumberList(cursor, record.m_rotate.own);
    }
  }
  for (CTextPositions::List* list : lists) {
    // A list reaches as far as the longer of its two sources. With one own value and a parent at
    // index 2 of 5, the size is max(1, 3) = 3. The test on baseStart keeps the unsigned
    // subtraction from wrapping.
    list->size = list->own.size();
    if (list->base && list->base->size > list->baseStart)
      list->size = std::max(list->size, list->base->size - list->baseStart);
  }
}

// ---- character data ----

WString CSVGImporter::NormalizeSpace(const char16_t* text, bool preserve, SWhiteSpace& space, bool& carried) {
  // White space state lives in the caller's record, because a blank run may cross element borders.
  // For "a " followed by a tspan with "b" the results are "a" and " b", the second with carried
  // set.
  WString out;
  carried = false;
  if (!text) return out;
  for (const char16_t* p = text; *p; ++p) {
    char16_t c = *p;
    if (preserve) {
      // With preserved space each tab or line break becomes one blank, and runs are not collapsed.
      if (c == u'\t' || c == u'\n' || c == u'\r') c = u' ';
    } else {
      if (c == u'\n' || c == u'\r') continue;
      if (c == u' ' || c == u'\t') {
        // A blank becomes pending only once something has been written, which drops leading
        // blanks. It is written out by the next character, so blanks at the very end disappear
        // too.
        space.pending = space.written;
        continue;
      }
    }
    if (space.pending) {
      // The blank is reported when it opens this result, so that the run can draw it without
      // spending a position value on it.
      carried = out.empty();
      out.push_back(u' ');
      space.pending = false;
    }
    out.push_back(c);
    space.written = true;
  }
  return out;
}

// The nearest element with an xml:space attribute decides, and any value other than "preserve"
// there means default handling. An outer "preserve" is no longer looked at then.
WString CSVGImporter::CollectText(const XML::Node* node, SWhiteSpace& space, bool& carried) {
  bool preserve = false;
  for (const XML::Node* n = node; n; n = n->GetParent()) {
    if (n->GetType() != XML::XmlElement) continue;
    if (const char16_t* value = n->GetAttribute(u"xml:space")) {
      preserve = Equal(value, u"preserve");
      break;
    }
  }
  return NormalizeSpace(node->GetText(), preserve, space, carried);
}

// ---- glyph outlines ----

// Glyph outlines into a path sink; a contour that the program leaves open is closed.
class CSVGImporter::CGlyphBuilder final : public CRefCounter<IGlyphBuilder> {
 public:
  // Holds a plain reference, so the sink must outlive the builder.
  explicit CGlyphBuilder(Graphics::IPathSaver& sink) : m_sink(sink) {}
  void BeginGlyph(uint32_t) override {}
  void MoveTo(double x, double y) override {
    // A new contour closes the one before it, in case the font program did not.
    Close();
    m_sink.MoveTo(tq_point(x, y));
    m_open = true;
  }
  void LineTo(double x, double y) override {
    const tq_point p(x, y);
    m_sink.LineTo(&p, 1);
  }
  void QuadTo(double cx, double cy, double x, double y) override {
    const tq_point p[2] = {{cx, cy}, {x, y}};
    m_sink.QuadTo(p, 2);
  }
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override {
    const tq_point p[3] = {{x1, y1}, {x2, y2}, {x3, y3}};
    m_sink.CurveTo(p, 3);
  }
  void ClosePath() override { Close(); }
  void EndGlyph() override { Close(); }

 private:
  void Close() {
    // The flag lets ClosePath, MoveTo and EndGlyph all come here while each contour is closed just
    // once.
    if (m_open) m_sink.ClosePath(true);
    m_open = false;
  }

  Graphics::IPathSaver& m_sink;
  bool m_open = false;
};

// ---- fonts ----

bool CSVGImporter::RequestTextFont(SVG::IStyle* style, bool unicode, STextFont& result) {
  // Finds or makes the font for a style, together with the builder that encodes its characters. It
  // returns false when the font cannot serve; a missing font program alone is no failure, as
  // result.program is then null.
  WString family = FirstFamily(style->GetFontFamily());
  // The document's fonts know families, not the generic names of CSS: those take the families
  // that stand for them.
  if (family.empty() || family == u"sans-serif") family = u"Arial";
  if (family == u"serif") family = u"Times New Roman";
  if (family == u"monospace") family = u"Courier New";
  const int32_t stretch = style->GetFontStretch(), weight = style->GetFontWeight(),
                italic = style->GetFontStyle();
  // Family and numbers together form the cache key, for example "Arial", a line break and
  // "5/400/0/0/". The unicode flag is part of it because the same style may need both kinds of
  // font.
  WString key = family;
  key.push_back(u'\n');
  for (int32_t v : {stretch, weight, italic, unicode ? 1 : 0}) {
    for (char c : std::to_string(v)) key.push_back(static_cast<char16_t>(c));
    key.push_back(u'/');
  }
  CFont* font = nullptr;
  if (auto it = m_textFonts.find(key); it != m_textFonts.end()) {
    font = it->second;
  } else {
    try {
      font = m_dom ? m_dom->CreateStandardFont(family.c_str(), stretch, weight, italic, unicode, true, false,
                                               true)
                   : nullptr;
    } catch (const CException& e) {
      // Running out of memory ends the import. Any other failure means that this font is not
      // available.
      if (e.GetCode() == ErrorOutOfMemory) throw;
      font = nullptr;
    }
    // A null result is stored as well, so a family that cannot be made is tried once and not for
    // every run.
    m_textFonts[key] = font;
  }
  if (!font || !font->GetEncoding() || !font->GetGlyphMetrics()) return false;
  // Runs that use the same font share one builder. The reference points into the map, so the new
  // builder is stored there by the assignment below.
  ISmartPtr<IFontBuilder>& builder = m_fontBuilders[font];
  if (!builder) builder = font->CreateFontBuilder();
  if (!builder) return false;
  result.font = font;
  result.builder = builder.Get();
  result.program = nullptr;
  try {
    // The program is needed for outlines, for the glyphs of composite fonts and for strikeout
    // measures. Simple fonts can show text without it.
    font->GetFontFile(result.program, true, false);
  } catch (const CException& e) {
    if (e.GetCode() == ErrorOutOfMemory) throw;
    result.program = nullptr;
  }
  return true;
}

// ---- the walk ----

constexpr size_t kNoChunk = static_cast<size_t>(-1);

// State of one pass over a text element, shared by its nested elements. The measuring pass fills
// the chunks, and the pass after it reads their shifts by the same index, so both must visit the
// characters in the same order.
struct CSVGImporter::STextWalk {
  bool outline = false;
  // The measuring pass: layout only.
  bool measure = false;
  // A stretch of characters that is aligned as one piece. The shift is worked out from start, end
  // and anchor after measuring.
  struct Chunk {
    double start, end;
    int32_t anchor;
    double shift = 0;
  };
  std::vector<Chunk> chunks;
  size_t chunk = kNoChunk;
  // The opacity collected from outside the current element; its own opacity is not yet in it.
  double opacity = 1;
  SWhiteSpace space;
  // Outline mode: where the glyph outlines go.
  CPath* target = nullptr;
  // The text element's box, made when a paint asks for it.
  XML::Node* text = nullptr;
  // Borrowed from the caller, which holds the style for as long as the walk lasts.
  SVG::IStyle* textStyle = nullptr;
  tq_rect viewport;
  // Set even when the text has no outlines, so an empty box is not computed again.
  bool boxMade = false;
  tq_rect box{0, 0, 0, 0};
};

// Entry point for drawing a text element: it resolves the style, measures the anchored chunks and
// then draws.
void CSVGImporter::DrawTextElement(XML::Node* element, const tq_rect& viewport, double opacity,
                                   SVG::IStyle* parent) {
  if (m_characterBudgetNoted) return;
  StyleRef style = ResolveStyle(parent, element);
  if (!style->GetDisplay() || !style->GetVisibility()) return;
  if (!Enter(element)) return;
  ++m_depth;
  STextWalk walk;
  walk.opacity = opacity;
  walk.text = element;
  walk.textStyle = style.Get();
  walk.viewport = viewport;
  CTextPositions record;
  ReadTextPositions(record, element, viewport, nullptr, style.Get(), nullptr);
  try {
    // The whole text is measured first, because the shift of a centred or end-aligned chunk
    // depends on characters that come after its first one.
    MeasureChunks(walk, element, viewport, style.Get());
    DrawText(walk, element, viewport, style.Get(), record);
  } catch (...) {
    // The depth is restored on the error path as well, so a caller that catches the error goes on
    // with a correct count.
    --m_depth;
    throw;
  }
  --m_depth;
}

// Draws one text element or nested element inside its own graphics state and returns the number of
// characters it used up. The caller moves its position lists on by that number, so hidden elements
// return 0 and use no values.
uint32_t CSVGImporter::DrawText(STextWalk& walk, XML::Node* element, const tq_rect& viewport,
                                SVG::IStyle* style, CTextPositions& record) {
  if (!style->GetDisplay() || !style->GetVisibility()) return 0;
  // Outline passes produce geometry alone, so they leave out graphics state, transform, clip and
  // mask.
  if (walk.outline) return WalkTextChildren(walk, element, viewport, style, record);
  const bool isText = Equal(element->GetLocalName(), u"text");
  uint32_t count = 0;
  m_current->SaveState();
  tq_matrix m;
  // The transform is read for the text element alone. If it cannot be applied the content is left
  // out, but the saved state is still restored.
  if (!isText || !GetTransform(element, m) || ConcatChecked(m)) {
    // Bounding-box units measure the glyph outlines of the whole text element.
    auto box = [&] { return TextBox(walk); };
    WithClipAndMask(style, viewport, box,
                    [&] { count = WalkTextChildren(walk, element, viewport, style, record); });
  }
  m_current->RestoreState();
  return count;
}

// Walks the children in document order: character data becomes runs, tspan and textPath recurse
// through drawChild, and tref is drawn in place. Children with other names are passed over.
uint32_t CSVGImporter::WalkTextChildren(STextWalk& walk, XML::Node* element, const tq_rect& viewport,
                                        SVG::IStyle* style, CTextPositions& record) {
  uint32_t count = 0;
  auto drawChild = [&](XML::Node* child, SVG::IStyle* childStyle, const STextPath* path) {
    if (!Enter(child)) return;
    ++m_depth;
    CTextPositions childRecord;
    ReadTextPositions(childRecord, child, viewport, path, childStyle, &record);
    const double outer = walk.opacity;
    // The child gets the opacity of everything around it, while its own travels in its style. A
    // text at 0.5 with a tspan at 0.5 passes 0.5 here along with the tspan's style.
    walk.opacity = outer * style->GetOpacity();
    uint32_t drawn = 0;
    try {
      drawn = DrawText(walk, child, viewport, childStyle, childRecord);
    } catch (...) {
      walk.opacity = outer;
      --m_depth;
      throw;
    }
    walk.opacity = outer;
    --m_depth;
    // First the parent's lists are moved past the child's characters, then the pen is set to where
    // the child ended. Without the first step the next run would reuse values that belong to the
    // child.
    record.Skip(drawn);
    record.TakeOver(childRecord);
    count += drawn;
  };
  for (XML::Node* child = element->GetFirstChild(); child; child = child->GetNextSibling()) {
    if (m_budgetNoted) break;
    const uint8_t type = child->GetType();
    if (type == XML::XmlText || type == XML::XmlCData) {
      bool carried = false;
      const WString text = CollectText(child, walk.space, carried);
      if (text.empty()) continue;
      // Each run collects its decorations, or in outline mode its glyphs, in a fresh path.
      auto sink = MakeRef<CPath>(0);
      if (walk.outline) {
        count += DrawTextRun(walk, record, text, carried, style, *sink, true);
        if (walk.target) DrawPathData(*walk.target, sink->Data());
      } else {
        // The text box costs another layout of the whole element, so it is made only when a paint
        // refers to a url.
        const bool boxed = HasUrl(style->GetFill()) || HasUrl(style->GetStroke());
        bool evenOdd = false;
        const int32_t mode =
            SetPaint(style, viewport, boxed ? TextBox(walk) : tq_rect(0, 0, 1, 1), walk.opacity, evenOdd);
        // Turns the paint mode into a PDF text render mode: 0 fills, 1 strokes and 2 does both.
        // Without any paint, mode 3 keeps the characters in the page as invisible text.
        m_current->SetTextRenderMode(mode == 4 ? 0 : mode == 3 ? 1 : mode == 5 ? 2 : 3);
        count += DrawTextRun(walk, record, text, carried, style, *sink, false);
        // Decorations are painted after the run, because path operators are not allowed inside a
        // PDF text object. They take the same paint as the characters.
        if (sink->Data().Count() > 0 && mode != 0 && sink->IsWritable()) {
          DrawPathData(*m_current, sink->Data());
          m_current->SetEvenOdd(evenOdd);
          m_current->EndPath(mode);
        }
      }
      continue;
    }
    if (!IsSvgElement(child)) continue;
    const char16_t* name = child->GetLocalName();
    if (Equal(name, u"tspan")) {
      StyleRef childStyle = ResolveStyle(style, child);
      drawChild(child, childStyle.Get(), nullptr);
    } else if (Equal(name, u"textPath")) {
      const Entry* target = FindHrefTarget(child);
      if (!target || !IsSvgElement(target->element) || !Equal(target->element->GetLocalName(), u"path")) {
        // The measuring pass meets the same child, so it keeps quiet to avoid a second message.
        if (!walk.measure) Skip("unresolved reference");
        continue;
      }
      StyleRef childStyle = ResolveStyle(style, child);
      // The path is followed in the text's space, through its own transform.
      auto flat = MakeRef<CPath>(0.01);
      tq_matrix own;
      // An unusable transform on the path drops the textPath, since no position along it could be
      // computed.
      if (GetTransform(target->element, own)) {
        if (!SVG::IsUsable(own)) continue;
        flat->SetMatrix(own);
      }
      AddPathData(*flat, target->element);
      STextPath path;
      const CPathDataT& data = flat->Data();
      tq_point start(0, 0), previous(0, 0);
      auto segment = [&](const tq_point& a, const tq_point& b) {
        const double dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
        // Points that coincide give no direction and would divide by zero, so they make no
        // segment. From (0, 0) to (3, 4) the length is 5 and the direction (0.6, 0.8).
        if (length > 0 && std::isfinite(length))
          path.segments.push_back({a, tq_point(dx / length, dy / length), length});
      };
      for (uint32_t i = 0; i < data.Count(); ++i) {
        const tq_point p = data.Points()[i];
        const uint8_t kind = data.Types()[i];
        // A new subpath adds no segment for the jump, so text goes straight from the end of one
        // subpath to the start of the next. The curves must already be flattened here, as each
        // further point is taken as the end of a straight line.
        if ((kind & kPathPointTypeMask) == kPathPointStart) {
          start = p;
        } else {
          segment(previous, p);
        }
        previous = p;
        // Closing adds the edge back to the start, which is not among the points, and text can run
        // along it too.
        if (kind & kPathPointClose) {
          segment(p, start);
          previous = start;
        }
      }
      // The path lives on this stack frame. That is long enough, because TakeOver does not copy
      // the path pointer into the outer record.
      drawChild(child, childStyle.Get(), &path);
    } else if (Equal(name, u"tref")) {
      const Entry* target = FindHrefTarget(child);
      if (!target) {
        if (!walk.measure) Skip("unresolved reference");
        continue;
      }
      // The characters of the referenced element, drawn in the tref's place with its style.
      XML::Node* source = target->element;
      // Refuses an element that is already being drawn as well as one that contains the tref,
      // since its text would include the reference itself.
      bool cycle = m_active.count(source) != 0;
      for (const XML::Node* up = child; up && !cycle; up = up->GetParent()) cycle = up == source;
      if (cycle) {
        if (!walk.measure) Skip("reference cycle");
        continue;
      }
      StyleRef childStyle = ResolveStyle(style, child);
      if (!childStyle->GetDisplay() || !childStyle->GetVisibility()) continue;
      if (!Enter(child)) continue;
      WString raw;
      // White space follows the place of the tref, not that of the referenced element.
      bool preserve = false;
      for (const XML::Node* n = child; n; n = n->GetParent()) {
        if (const char16_t* value = n->GetAttribute(u"xml:space")) {
          preserve = Equal(value, u"preserve");
          break;
        }
      }
      // Document order without recursion; stops at the character budget.
      for (const XML::Node* n = source->GetFirstChild(); n && raw.size() <= kMaxCharacters;) {
        const uint8_t kind = n->GetType();
        if ((kind == XML::XmlText || kind == XML::XmlCData) && n->GetText()) raw += n->GetText();
        // Elements without children fall through to the sibling step, and the climb back up stops
        // at the source, so nothing outside the referenced element is read.
        if (kind == XML::XmlElement && n->GetFirstChild()) {
          n = n->GetFirstChild();
          continue;
        }
        while (n && n != source && !n->GetNextSibling()) n = n->GetParent();
        if (!n || n == source) break;
        n = n->GetNextSibling();
      }
      bool carried = false;
      const WString text = NormalizeSpace(raw.c_str(), preserve, walk.space, carried);
      if (text.empty()) continue;
      CTextPositions childRecord;
      ReadTextPositions(childRecord, child, viewport, nullptr, childStyle.Get(), &record);
      // While the source is marked, the cycle check above refuses another tref to it. The mark is
      // removed on the error path too, or later references would be refused without reason.
      m_active.insert(source);
      auto sink = MakeRef<CPath>(0);
      uint32_t drawn = 0;
      try {
        if (walk.outline) {
          drawn = DrawTextRun(walk, childRecord, text, carried, childStyle.Get(), *sink, true);
          if (walk.target) DrawPathData(*walk.target, sink->Data());
        } else {
          bool evenOdd = false;
          const bool boxed = HasUrl(childStyle->GetFill()) || HasUrl(childStyle->GetStroke());
          const int32_t mode =
              SetPaint(childStyle.Get(), viewport, boxed ? TextBox(walk) : tq_rect(0, 0, 1, 1),
                       walk.opacity * style->GetOpacity(), evenOdd);
          m_current->SetTextRenderMode(mode == 4 ? 0 : mode == 3 ? 1 : mode == 5 ? 2 : 3);
          drawn = DrawTextRun(walk, childRecord, text, carried, childStyle.Get(), *sink, false);
          if (sink->Data().Count() > 0 && mode != 0 && sink->IsWritable()) {
            DrawPathData(*m_current, sink->Data());
            m_current->SetEvenOdd(evenOdd);
            m_current->EndPath(mode);
          }
        }
      } catch (...) {
        m_active.erase(source);
        throw;
      }
      m_active.erase(source);
      // The same hand-back as in drawChild: lists first, then the pen.
      record.Skip(drawn);
      record.TakeOver(childRecord);
      count += drawn;
    }
  }
  return count;
}

// Adds the text's outlines to a path under the given matrix and returns the number of characters
// used. The element's own transform is not applied here, so a caller that wants it has to put it
// into the matrix, as TextBounds does.
uint32_t CSVGImporter::AddTextToClipPath(CPath& sink, XML::Node* element, const tq_rect& viewport,
                                         SVG::IStyle* style, const tq_matrix& matrix) {
  if (!style->GetDisplay() || !style->GetVisibility()) return 0;
  STextWalk walk;
  walk.outline = true;
  walk.target = &sink;
  walk.text = element;
  walk.textStyle = style;
  walk.viewport = viewport;
  // Runs are built in text space in paths of their own and pass through this matrix when they are
  // copied to the target.
  sink.SetMatrix(matrix);
  CTextPositions record;
  ReadTextPositions(record, element, viewport, nullptr, style, nullptr);
  ++m_depth;
  uint32_t count = 0;
  try {
    MeasureChunks(walk, element, viewport, style);
    count = WalkTextChildren(walk, element, viewport, style, record);
  } catch (...) {
    --m_depth;
    throw;
  }
  --m_depth;
  return count;
}

// Lays the text out once without drawing and leaves the anchor shifts in the walk. It uses its own
// walk and record, so the drawing pass starts with unread lists and fresh white space state.
void CSVGImporter::MeasureChunks(STextWalk& walk, XML::Node* element, const tq_rect& viewport,
                                 SVG::IStyle* style) {
  STextWalk measure;
  // The outline flag keeps this pass away from the page content, and without a target no outlines
  // are collected.
  measure.outline = true;
  measure.measure = true;
  CTextPositions record;
  ReadTextPositions(record, element, viewport, nullptr, style, nullptr);
  WalkTextChildren(measure, element, viewport, style, record);
  for (STextWalk::Chunk& chunk : measure.chunks) {
    const double extent = chunk.end - chunk.start;
    // A chunk from 10 to 50 moves by -20 for a middle anchor and by -40 for an end anchor; a start
    // anchor moves nothing.
    chunk.shift = chunk.anchor == 1 ? -extent / 2 : chunk.anchor == 2 ? -extent : 0;
    if (!Writable(chunk.shift)) chunk.shift = 0;
  }
  walk.chunks = std::move(measure.chunks);
  walk.chunk = kNoChunk;
}

// Extends the box by the outlines of the text under its own transform followed by the given
// matrix. It returns false and leaves the box alone for hidden text, text without outlines or an
// unusable matrix.
bool CSVGImporter::TextBounds(XML::Node* element, const tq_rect& viewport, SVG::IStyle* parent,
                              const tq_matrix& matrix, tq_rect& box) {
  StyleRef style = ResolveStyle(parent, element);
  tq_matrix m = matrix;
  tq_matrix own;
  if (GetTransform(element, own)) m = SVG::Then(own, matrix);
  if (!SVG::IsUsable(m)) return false;
  auto sink = MakeRef<CPath>(0);
  AddTextToClipPath(*sink, element, viewport, style.Get(), m);
  if (sink->Data().Count() == 0) return false;
  ExtendBounds(box, sink->Data().Points(), nullptr, sink->Data().Count(), true);
  return true;
}

// The box covers the whole text element, even when a nested tspan asks, and is measured in the
// text's own space. Without outlines it stays the zero rectangle.
tq_rect CSVGImporter::TextBox(STextWalk& walk) {
  if (!walk.boxMade) {
    walk.boxMade = true;
    auto sink = MakeRef<CPath>(0);
    AddTextToClipPath(*sink, walk.text, walk.viewport, walk.textStyle, tq_matrix());
    if (sink->Data().Count() > 0)
      ExtendBounds(walk.box, sink->Data().Points(), nullptr, sink->Data().Count(), true);
  }
  return walk.box;
}

// ---- one run ----

uint32_t CSVGImporter::DrawTextRun(STextWalk& walk, CTextPositions& record, const WString& text,
                                   bool carriedBlank, SVG::IStyle* style, CPath& sink, bool outline) {
  // Code points; a lone surrogate stands for itself.
  std::vector<uint32_t> chars;
  chars.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      // The pair D83D DE00 gives 0x1F600. It becomes one entry and so takes one value from each
      // position list.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    chars.push_back(c);
  }
  // The limit drops a run as a whole. Its length is still returned, so the position lists of the
  // outer elements stay in step.
  if (m_characters + chars.size() > kMaxCharacters) {
    // Noted by the drawing pass only; the measuring pass skips what it will skip.
    if (walk.measure) return static_cast<uint32_t>(chars.size());
    if (!m_characterBudgetNoted) Skip("character budget");
    m_characterBudgetNoted = true;
    return static_cast<uint32_t>(chars.size());
  }
  if (!walk.measure) m_characters += static_cast<uint32_t>(chars.size());
  CApp* app = CApp::Instance();
  bool unicode = false;
  // One character outside WinAnsi is enough to ask for a Unicode font for the whole run: "é" has a
  // WinAnsi code, a Cyrillic letter has none.
  for (uint32_t c : chars)
    unicode = unicode || c > 0xFFFF || (c >= 0x80 && app->UnicodeToWinAnsi(char16_t(c)) == 0);
  STextFont font;
  if (!RequestTextFont(style, unicode, font)) {
    if (!walk.measure) Skip("font");
    return static_cast<uint32_t>(chars.size());
  }
  const double size = style->GetFontSizeValue();
  // Written as a negated comparison so that NaN is turned away together with zero and negative
  // sizes.
  if (!(size > 0) || !Writable(size)) {
    if (!walk.measure) Skip("coordinates out of range");
    return static_cast<uint32_t>(chars.size());
  }
  const Decorations lines = ReadDecorations(style->GetTextDecoration());
  IGlyphMetrics* metrics = font.font->GetGlyphMetrics();
  IFontEncoding* encoding = font.font->GetEncoding();
  IFontFile* program = font.program.Get();
  double descent = metrics->GetDescentRatio();
  if (!std::isfinite(descent)) descent = 0;
  double strikePosition = kStrikeoutPosition, strikeThickness = kLineThickness;
  if (program) {
    // The font's own strikeout measures are used only within a plausible range in em; otherwise
    // the constants stay.
    const double s = program->GetStrikeoutPosition(), t = program->GetStrikeoutSize();
    if (std::isfinite(s) && s > 0 && s < 2) strikePosition = s;
    if (std::isfinite(t) && t > 0 && t < 1) strikeThickness = t;
  }

  // Codes and advances.
  struct Slot {
    AString bytes;
    uint16_t glyph = 0;
    double advance = 0;
  };
  std::vector<Slot> slots(chars.size());
  const bool composite = font.font->IsComposite();
  for (size_t i = 0; i < chars.size(); ++i) {
    Slot& slot = slots[i];
    const uint32_t c = chars[i];
    double width = 0;
    if (!composite) {
      // Code 0 means the simple font has no place for the character, and characters above 0xFFFF
      // get that answer without asking.
      const uint32_t code = c <= 0xFFFF ? font.builder->AddChar(char16_t(c)) : 0;
      if (code != 0) {
        slot.bytes.push_back(static_cast<char>(code));
        slot.glyph = encoding->GetGlyph(code);
        width = metrics->GetWidth(code);
      }
    } else {
      // A composite font is addressed by glyph, so the glyph comes from the font program, and
      // AddGlyphs appends the bytes to show. The character goes along where it fits into one
      // UTF-16 unit.
      slot.glyph = program ? program->GlyphIdFromCode(c, true) : 0;
      const char16_t unit = static_cast<char16_t>(c);
      font.builder->AddGlyphs(c <= 0xFFFF ? &unit : nullptr, c <= 0xFFFF ? 1 : 0, &slot.glyph, 1, slot.bytes);
      if (program && slot.glyph) width = program->GetAdvanceWidth(slot.glyph);
    }
    // Widths are in em, so 0.5 at size 12 moves the pen by 6.
    slot.advance = std::isfinite(width) ? width * size : 0;
    if (!Writable(slot.advance)) slot.advance = 0;
  }

  // A chunk starts with the text and at every absolute position; its anchor is that of its first
  // character, and the measuring pass finds its extent.
  const int32_t anchor = style->GetTextAnchor();
  auto place = [&] {
    // Place has to run before the test, as it moves the pen for relative values too.
    const bool absolute = record.Place();
    if (!absolute && walk.chunk != kNoChunk) return;
    ++walk.chunk;
    if (walk.measure) walk.chunks.push_back({record.x, record.x, anchor});
  };
  // Opens chunk 0 at the start of the text. If the first character has an absolute position, it
  // opens chunk 1 and chunk 0 stays empty. Both passes count this way, so their indexes agree.
  if (walk.chunk == kNoChunk) {
    walk.chunk = 0;
    if (walk.measure) walk.chunks.push_back({record.x, record.x, anchor});
  }
  // A blank carried in from before belongs to the text already placed: it is drawn at the pen, and
  // the next character takes the first position value.
  if (!carriedBlank) place();
  if (walk.measure) {
    for (size_t i = 0; i < slots.size(); ++i) {
      if (i > 0) place();
      // The end is overwritten by each character and so finishes at the right edge of the chunk's
      // last one.
      walk.chunks[walk.chunk].end = record.x + slots[i].advance;
      record.Next(slots[i].advance);
    }
    return static_cast<uint32_t>(chars.size());
  }
  // An index beyond the measured chunks gives no shift.
  auto shift = [&] { return walk.chunk < walk.chunks.size() ? walk.chunks[walk.chunk].shift : 0.0; };

  if (!outline) {
    m_current->BeginText();
    m_current->SetFont(font.font, size);
  }
  // Glyphs are drawn with y upward while SVG's y axis runs downward; without this mirror the
  // characters would stand upside down.
  const tq_matrix flip(1, 0, 0, -1, 0, 0);
  for (size_t i = 0; i < slots.size(); ++i) {
    const Slot& slot = slots[i];
    if (i > 0) place();
    // The shift is added for drawing and not stored in the record, so the pen keeps the
    // coordinates of the measuring pass.
    const double x = record.x + shift();
    tq_matrix g;
    if (const STextPath* path = record.path) {
      // On a path the middle of the character decides where it sits and how it is turned.
      const double distance = x + slot.advance / 2;
      // Segments are searched forward from the last one found. If the character lies before that
      // segment, after a negative dx for instance, the search starts over.
      if (distance < record.travelled) {
        record.segment = 0;
        record.travelled = 0;
      }
      double rest = distance - record.travelled;
      const auto& segments = path->segments;
      // With two segments of length 10 and a distance of 14, the loop leaves rest at 4, travelled
      // at 10 and segment at 1.
      while (record.segment < segments.size() && rest > segments[record.segment].length) {
        rest -= segments[record.segment].length;
        record.travelled += segments[record.segment].length;
        ++record.segment;
      }
      tq_point point(0, 0), direction(1, 0);
      if (record.segment < segments.size()) {
        const auto& s = segments[record.segment];
        // A character that would sit before the start of the path is held at its start, and one
        // past the end at the end of the last segment. A path without segments leaves it at the
        // origin, unturned.
        const double along = std::max(rest, 0.0);
        point = tq_point(s.start.x + s.direction.x * along, s.start.y + s.direction.y * along);
        direction = s.direction;
      } else if (!segments.empty()) {
        const auto& s = segments.back();
        point = tq_point(s.start.x + s.direction.x * s.length, s.start.y + s.direction.y * s.length);
        direction = s.direction;
      }
      const double angle = std::atan2(direction.y, direction.x) * 180 / std::numbers::pi;
      // Moves the character back by half its advance, so that its middle meets the point, and by
      // record.y across the path; then it is turned and moved to the point.
      g = SVG::Then(tq_matrix(1, 0, 0, 1, -slot.advance / 2, record.y),
                    SVG::Then(Rotation(angle), tq_matrix(1, 0, 0, 1, point.x, point.y)));
    } else {
      g = tq_matrix(1, 0, 0, 1, x, record.y);
    }
    // The character is mirrored and given its own rotation about its origin before it is placed,
    // so rotate adds to the direction of the path.
    g = SVG::Then(SVG::Then(flip, Rotation(record.rotation)), g);
    // A matrix that cannot be written drops this character alone; the pen still moves on below.
    if (Writable(g)) {
      sink.SetMatrix(g);
      // At size 10 and a descent ratio of -0.2 the underline lies at -2 and the overline at 8, one
      // em higher.
      if (lines.underline) AddDecoration(sink, slot.advance, descent * size, kLineThickness * size);
      if (lines.overline) AddDecoration(sink, slot.advance, (1 + descent) * size, kLineThickness * size);
      if (!outline) {
        if (!slot.bytes.empty()) {
          // A text matrix replaces the one before it, so each character stands at its own place
          // and the viewer's own advance has no effect.
          m_current->SetTextMatrix(g);
          m_current->ShowText(std::string_view(slot.bytes.data(), slot.bytes.size()));
        }
      } else if (program && slot.glyph) {
        // Outlines come in em units and are scaled by the font size. For shown text SetFont has
        // done that already.
        sink.SetMatrix(SVG::Then(tq_matrix(size, 0, 0, size, 0, 0), g));
        auto builder = MakeRef<CGlyphBuilder>(sink);
        program->BuildGlyph(slot.glyph, builder.Get(), 0);
      }
      // Sets the matrix again, since the outline branch leaves the scaled one in the sink.
      sink.SetMatrix(g);
      if (lines.lineThrough) AddDecoration(sink, slot.advance, strikePosition * size, strikeThickness * size);
    }
    record.Next(slot.advance);
  }
  if (!outline) m_current->EndText();
  return static_cast<uint32_t>(chars.size());
}

}  // namespace TQ::PDF
