// Paragraph formatting of rich texts: joining lines, wrapping into a width, aligned line
// positions, line heights that fit their lines, and characters spread into equal cells.

#include <cmath>

#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_content_provider.h"
#include "engine/content/text/rich_text.h"
#include "engine/content/text/sub_string.h"
#include "engine/content/text/text_layout.h"
#include "engine/content/text/text_style.h"
#include "engine/foundation/errors.h"

namespace TQ::Content {
namespace {

// Wrapping into this width never breaks a line.
constexpr double kNoWrap = 4e20;

bool IsSpace(char16_t c) { return c == u' '; }

// Adjustments are thousandths of the font size and a negative one moves forward: 6 units at size
// 12 give 6 * -1000 / 12 = -500. A missing style, a zero size or a non-finite value gives 0.
float AdjustmentFor(double amount, CTextStyle* style) {
  const double size = style ? style->GetFontSize() : 0;
  if (!std::isfinite(size) || size == 0 || !std::isfinite(amount)) return 0;
  const double value = amount * -1000.0 / size;
  return std::isfinite(value) ? static_cast<float>(value) : 0;
}

}  // namespace

bool CRichText::Format(uint32_t flags, double width, int32_t alignment) {
  if (flags & 0x30) ThrowEngineError(ErrorNotImplemented);
  if (!m_first) return false;
  const bool layout = (flags & (TextFormatHardWraps | TextFormatPlaceLines | TextFormatFitLineHeights)) != 0;
  if (layout && !(width > 0) &&
      !(width == 0 && (flags & TextFormatPlaceLines) && !(flags & TextFormatHardWraps)))
    ThrowEngineError(ErrorInvalidParam);
  // The whole reformatting is one edit for undo, positions and adjustments included.
  CEditScope scope(this);
  if (flags & TextFormatJoinLines) {
    for (CSubString* run = m_first->GetNextRun(); run; run = run->GetNextRun()) run->SetPlacement(nullptr);
    m_length = -1;
    const WString text = AllText();
    // Walks backwards over a snapshot, so an edit never shifts an index still to be visited.
    // "a\nb" becomes "a b", while "a \nb" only loses its break.
    for (size_t i = text.size(); i-- > 0;) {
      if (text[i] != u'\n') continue;
      const bool spaced = (i > 0 && IsSpace(text[i - 1])) || (i + 1 < text.size() && IsSpace(text[i + 1]));
      const uint32_t at = static_cast<uint32_t>(i);
      DeleteText(at, 1);
      if (!spaced && m_first) Insert(at, u" ", 1, nullptr, false);
    }
    if (!m_first) return false;
  }
  if (!layout) {
    Modified();
    return false;
  }
  double wrapWidth = width;
  if (width == 0 ||
      ((flags & TextFormatFitLineHeights) && !(flags & (TextFormatHardWraps | TextFormatPlaceLines))))
    wrapWidth = kNoWrap;
  tq_vector<RCLineRecord> lines;
  {
    RCTextLayoutContext context;
    context.Init(GetContent(), nullptr, nullptr);
    context.WrapRuns(wrapWidth, m_first, lines);
  }
  // Where each line starts once the soft wraps have become line breaks.
  tq_vector<uint32_t> starts(lines.size(), 0);
  uint32_t inserted = 0;
  // With soft wraps at 10 and 20, the second line starts at 11 and the third at 22, as each
  // inserted break pushes the later lines on by one.
  for (size_t k = 0; k < lines.size(); ++k) {
    if ((flags & TextFormatHardWraps) && k > 0 && !lines[k].afterHardBreak) ++inserted;
    starts[k] = lines[k].first + inserted;
  }
  if (flags & TextFormatHardWraps) {
    // Inserting from the last line back keeps the measured `first` of the earlier lines valid.
    for (size_t k = lines.size(); k-- > 1;)
      if (!lines[k].afterHardBreak) Insert(lines[k].first, u"\n", 1, nullptr, false);
  }
  if (flags & TextFormatPlaceLines) {
    for (CSubString* run = m_first; run; run = run->GetNextRun()) {
      if (run != m_first) run->SetPlacement(nullptr);
      run->SetAdjustment(0);
    }
    if (alignment == 2 || alignment == 3) {
      const double factor = alignment == 2 ? 0.5 : 1.0;
      tq_matrix line;
      if (!m_first->GetPlacement(line)) line = tq_matrix();
      IRichContentProvider* provider = GetContent()->GetProvider();
      const bool yUp = provider && provider->GetType() == ProviderPDF;
      for (size_t k = 0; k < lines.size(); ++k) {
        double amount = (width - lines[k].width) * factor;
        if (!std::isfinite(amount)) amount = 0;
        // The split makes the line start with a run of its own, which can then carry a placement.
        CSubString* run = k == 0 ? m_first : SplitAt(starts[k], nullptr);
        m_length = -1;
        if (!run) break;
        // The first line is shifted through its adjustment, not its placement. The placement of
        // the first run is the origin read above, so moving it would make the shift add up with
        // each reformatting.
        if (k == 0) {
          run->SetAdjustment(AdjustmentFor(amount, run->GetTextStyle()));
        } else {
          // The shift follows the matrix's x axis (a, b) and the line step its y axis (c, d), so
          // rotated or scaled text stays aligned along its own lines.
          tq_matrix placed = line;
          placed.e += line.a * amount;
          placed.f += line.b * amount;
          run->SetPlacement(&placed);
        }
        double step = run->GetTextStyle()->GetLineHeight();
        if (!std::isfinite(step)) step = 0;
        if (yUp) step = -step;
        line.e += line.c * step;
        line.f += line.d * step;
      }
    }
  }
  if (flags & TextFormatFitLineHeights) {
    for (size_t k = 1; k < lines.size(); ++k) {
      // Only a line after a measured hard break counts, and the line before it must hold more than
      // one unit. The zero test guards the subtraction below, which finds the unit just before the
      // line, its break.
      if (!lines[k].afterHardBreak || lines[k - 1].count <= 1 || starts[k] == 0) continue;
      const double needed = lines[k].ascent + lines[k - 1].descent;
      const uint32_t at = starts[k] - 1;
      if (at >= GetLength()) continue;
      CTextStyle* style = AsTextStyle(GetStyleAt(at));
      const double current = style->GetLineHeight();
      // Differences up to 5 percent are left alone: a height of 10 stays when 10.4 is needed, but
      // is raised when 12 is needed.
      if (current < needed && std::fabs((needed - current) / current) > 0.05) {
        // Other runs may share the style, so the new height goes into a clone.
        CTextStyle* fitted = AsTextStyle(style->Clone());
        fitted->SetLineHeight(needed);
        SetStyle(at, 1, fitted);
      }
    }
  }
  Modified();
  return true;
}

double CRichText::SpreadInCells(double cellWidth, double gap) {
  if (!m_first) return 0;
  tq_vector<RCCharRecord> records;
  {
    RCTextLayoutContext context;
    context.Init(GetContent(), nullptr, nullptr);
    context.MeasureRuns(m_first, records);
  }
  const uint32_t n = static_cast<uint32_t>(records.size());
  if (n == 0) return 0;
  CEditScope scope(this);
  // Each run is cut from its end, so that every cut moves one unit only.
  for (CSubString* run = m_first; run;) {
    // The follower is read before cutting, because each cut links a new run directly behind this
    // one.
    CSubString* next = run->GetNextRun();
    for (uint32_t k = run->GetLength(); k-- > 1;) run->Split(k, GetContent()->GetArena());
    run = next;
  }
  m_length = -1;
  uint32_t index = 0;
  for (CSubString* run = m_first; run; run = run->GetNextRun()) {
    const uint32_t runLength = run->GetLength();
    if (runLength == 0) continue;
    if (index < n) {
      const double a = records[index].advance;
      // The shift covers the rest of the previous cell, the gap and the lead-in of this cell. With
      // cells of 20, a gap of 2 and advances 10 and 6, the first shift is 5 and the second 7 + 5 +
      // 2 = 14.
      double shift = (cellWidth - a) / 2;
      if (index > 0) shift += (cellWidth - records[index - 1].advance) / 2 + gap;
      run->SetAdjustment(AdjustmentFor(shift, run->GetTextStyle()));
    }
    index += runLength;
  }
  Modified();
  return n * cellWidth + (n - 1) * gap;
}

}  // namespace TQ::Content
