/*
 * Collects a page's text while the base class walks the markup and hands over Glyphs elements.
 * With no flags OnGlyphs appends the UnicodeString alone; with flags it has the element measured
 * into cluster boxes, and compares the first box with the last one of the previous element to
 * choose a separator. SetRange limits what is taken and stays in force for later extractions,
 * while the text, the run counter and the previous box start afresh each time. The returned text
 * is the extractor's own buffer, which the next extraction overwrites.
 */
#include "engine/xps/text_extractor.h"

#include <string_view>

#include "engine/foundation/errors.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/graphics/d2d/glyphs_measure.h"
#include "engine/xps/documents.h"
#include "engine/xps/page.h"

namespace TQ::XPS {

namespace {

enum Separator { SeparatorNone, SeparatorSpace, SeparatorTab, SeparatorLine };

// Distances run from left edge to left edge, not across the gap. With p at x 100, y 50, 10 wide
// and 12 high, a next box on the same line at x 111 gets nothing, at 113 a space (over 12) and at
// 149 a tab (over 48). An x below 90, or a box wholly above 50 or below 62, means a new line.
Separator ChooseSeparator(const tq_rect& p, const tq_rect& n) {
  if (n.x < p.x - p.width || n.y + n.height < p.y || n.y > p.y + p.height) return SeparatorLine;
  const double d = n.x - p.x;
  if (d > 4 * p.height) return SeparatorTab;
  if (d > 1.2 * p.width) return SeparatorSpace;
  return SeparatorNone;
}

// All four corners are transformed, so rotated or skewed text keeps its true outline; the order
// runs around the box from its origin corner.
tq_quad QuadOf(const tq_rect& box, const tq_matrix& matrix) {
  tq_quad quad;
  quad.p[0] = {box.x, box.y};
  quad.p[1] = {box.x + box.width, box.y};
  quad.p[2] = {box.x + box.width, box.y + box.height};
  quad.p[3] = {box.x, box.y + box.height};
  matrix.TransformPoints(quad.p, 4);
  return quad;
}

}  // namespace

// A page without a document is walked without a package.
CTextExtractor::CTextExtractor(CPage* page, uint32_t flags, Graphics::IGlyphsMeasure* measure)
    : CTextExtractor(page->GetMarkup(), page->GetDocument() ? page->GetDocument()->GetPackage() : nullptr,
                     page->GetFolder(), flags, measure) {}

CTextExtractor::CTextExtractor(XML::Node* root, CPackage* package, AString baseFolder, uint32_t flags,
                               Graphics::IGlyphsMeasure* measure)
    : CContentWalker(root, package, std::move(baseFolder)), m_flags(flags), m_measure(measure) {}

CTextExtractor::~CTextExtractor() = default;

// In count mode the limits count clusters, otherwise UTF-16 units of text. Equal limits are
// accepted.
void CTextExtractor::SetRange(uint32_t first, uint32_t last, bool countMode) {
  if (first > last) ThrowEngineError(ErrorInvalidParam);
  m_first = first;
  m_last = last;
  m_countMode = countMode;
}

const WString& CTextExtractor::ExtractPage() {
  m_runs = 0;
  m_text.clear();
  m_hasPrevious = false;
  Walk(true);
  // A range starting at 0 ends with a line separator if the text is shorter than the limit: "AB"
  // with TextLineBreaks becomes "AB\r\n". Without flags this adds nothing.
  if (m_first == 0 && m_text.size() < m_last) AppendSeparator(SeparatorLine);
  return m_text;
}

const WString& CTextExtractor::ExtractPage(tq_vector<tq_quad>& quads) {
  // Clears m_quads on every way out, exceptions included, so no pointer to the caller's list
  // outlives the call.
  struct Detach {
    tq_vector<tq_quad>*& slot;
    ~Detach() { slot = nullptr; }
  } detach{m_quads};
  m_quads = &quads;
  return ExtractPage();
}

// Repeats the last quad for units that have no box of their own; an empty list is filled with zero
// quads. Does nothing outside count mode.
void CTextExtractor::CopyLastQuad(size_t count) {
  if (!m_quads || !m_countMode) return;
  const tq_quad last = m_quads->empty() ? tq_quad{} : m_quads->back();
  m_quads->insert(m_quads->end(), count, last);
}

// A kind whose flag is off falls back to a space when TextSpaces is set, so a line break can
// become a single space. Spaces are not doubled.
void CTextExtractor::AppendSeparator(int kind) {
  const size_t before = m_text.size();
  if (kind == SeparatorLine && (m_flags & TextLineBreaks)) {
    m_text += (m_flags & TextCarriageReturnOnly) ? u"\r" : u"\r\n";
  } else if (kind == SeparatorTab && (m_flags & TextTabs)) {
    m_text += u'\t';
  } else if (kind != SeparatorNone && (m_flags & TextSpaces) && (m_text.empty() || m_text.back() != u' ')) {
    m_text += u' ';
  }
  CopyLastQuad(m_text.size() - before);
}

void CTextExtractor::AppendText(const char16_t* text, size_t length, const tq_quad* quad) {
  if (m_runs < m_first && !m_quads) return;
  if (quad && m_quads) m_quads->push_back(*quad);
  // A cluster without text still has a quad, so it gets one placeholder character to keep text and
  // quads in step.
  if (length == 0 && m_quads && m_countMode) {
    m_text += u'?';
    return;
  }
  m_text.append(text, length);
  if (quad && m_quads && length > 1) CopyLastQuad(length - 1);
  if (!m_countMode) m_runs += static_cast<uint32_t>(length);
}

bool CTextExtractor::OnGlyphs(XML::Node* glyphs) {
  const char16_t* unicode = glyphs->GetAttribute(u"UnicodeString");
  // A leading "{}" only escapes text that itself begins with "{".
  if (unicode && unicode[0] == u'{' && unicode[1] == u'}') unicode += 2;
  // Plain mode needs no geometry: no measuring, separators or quads.
  if (m_flags == 0) {
    if (unicode) AppendText(unicode, std::u16string_view(unicode).size(), nullptr);
    return m_runs < m_last;
  }
  tq_vector<Graphics::GlyphClusterBox> boxes;
  if (m_measure) {
    // A font that cannot be measured costs its own runs their boxes, not the page its text.
    try {
      m_measure->MeasureElement(glyphs, boxes, nullptr);
    } catch (const CException&) {
      // Boxes gathered before the failure are dropped, so the element is taken whole below and not
      // in part.
      boxes.clear();
    }
  }
  if (boxes.empty() && unicode && *unicode) {
    // Nothing measured (no font): the element is one run at its origin.
    Graphics::GlyphClusterBox whole;
    whole.text.assign(unicode);
    whole.x = glyphs->GetAttributeDouble(u"OriginX");
    whole.y = whole.textY = glyphs->GetAttributeDouble(u"OriginY");
    boxes.push_back(std::move(whole));
  }
  // Only an element's first run can get a separator before it; the runs within one element are
  // joined as they come.
  bool first = true;
  for (const Graphics::GlyphClusterBox& run : boxes) {
    // Line and word breaks are judged on the measurer's boxes; the quads span the font's
    // ascender to its descender, as selection shows them.
    const tq_rect page = QuadOf(tq_rect(run.x, run.y, run.width, run.height), GetMatrix()).GetBounds();
    const tq_quad quad = QuadOf(tq_rect(run.x, run.textY, run.width, run.textHeight), GetMatrix());
    if (first && m_hasPrevious && (!m_countMode || m_runs != m_first))
      AppendSeparator(ChooseSeparator(m_previous, page));
    first = false;
    // Updated for runs before the range too, so the next comparison uses the true neighbour.
    m_previous = page;
    m_hasPrevious = true;
    const bool inRange = m_runs >= m_first;
    AppendText(run.text.data(), run.text.size(), inRange ? &quad : nullptr);
    if (m_countMode) ++m_runs;
    if (m_runs >= m_last) return false;
  }
  return true;
}

}  // namespace TQ::XPS
