// Breaking text paragraphs into lines, measuring them into the flow and placing them as rich
// content: text runs, tab leaders, pictures, underlines, links and bookmarks.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_raster.h"
#include "engine/content/model/rich_vector.h"
#include "engine/content/model/shared_bitmap.h"
#include "engine/content/paths/path.h"
#include "engine/content/text/rich_text.h"
#include "engine/content/text/text_style.h"
#include "engine/documents/rc_doc_provider.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/records/color_record.h"
#include "engine/foundation/text/string_utils.h"
#include "engine/graphics/d2d/font_metrics.h"
#include "engine/ooxml/docx/layout_items.h"
#include "engine/ooxml/docx/layout_table.h"

namespace TQ::OOXML::DOCX {
namespace {

// Break classes of the characters: 1 blank, 2 break after, 0 none. The system query answers
// one character at a time, so its answers are kept.
int32_t BreakClass(char16_t c) {
  // Zero means the character was not asked for yet, so classes are stored one higher: class 2 is
  // kept as 3 and returned as 2.
  static uint8_t kept[65536];
  uint8_t& slot = kept[c];
  if (!slot) slot = static_cast<uint8_t>(1 + CharBreakClass(nullptr, c));
  return slot - 1;
}

// The space and the no-break space are settled without the query: the first is a blank, the second
// never is, so it is neither trimmed nor stretched.
bool IsBlank(char16_t c) { return c == u' ' || c == u'\u00A0' ? c == u' ' : BreakClass(c) == 1; }

// Zero and negative colors give black, because the record starts out zeroed. 0xFF8000 gives 255,
// 128, 0.
ColorRecord Rgb(int32_t color) {
  ColorRecord record{};
  record.tag = ColorTagRGB8;
  if (color > 0) {
    record.data[0] = static_cast<uint8_t>(color >> 16);
    record.data[1] = static_cast<uint8_t>(color >> 8);
    record.data[2] = static_cast<uint8_t>(color);
  }
  return record;
}

WString Decimal(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%u", value);
  WString out;
  for (const char* c = text; *c; ++c) out.push_back(static_cast<char16_t>(*c));
  return out;
}

// The text a piece shows: field results take the page number or count.
WString PieceText(const CPlaceTarget& target, const LinePiece& piece) {
  const CWordItem& item = *piece.item;
  if (item.field == FieldPage) return Decimal(target.page + 1);
  // Without a known page count the text read from the document is shown instead.
  if (item.field == FieldNumPages && target.pageCount) return Decimal(target.pageCount);
  return item.text.substr(piece.begin, piece.end - piece.begin);
}

double TextWidth(const CWordItem& item, uint32_t begin, uint32_t end) {
  double sum = 0;
  for (uint32_t i = begin; i < end && i < item.widths.size(); ++i) sum += item.widths[i];
  return sum;
}

// Sums fresh advances, for text that has no stored ones, such as a page number put in place of the
// field's text.
double StringWidth(const CRunFormat& run, const WString& text) {
  double sum = 0;
  for (char16_t c : text) sum += run.Advance(c);
  return sum;
}

}  // namespace

Content::ITextStyle* TextStyleFor(CPlaceTarget& target, const CRunFormat& run) {
  // Styles are found by the address of the run format, so the formats must outlive the target's
  // map, and the map must not be carried over to another page's content, which did not create its
  // styles.
  auto found = target.styles.find(&run);
  if (found != target.styles.end()) return found->second;
  Content::ITextStyle* style = target.content->CreateTextStyle(nullptr);
  if (!style) ThrowEngineError(ErrorOutOfMemory);
  style->SetFontByName(run.family.c_str(), run.size, run.bold ? 700 : 400, run.italic, 5);
  style->SetFillColor(Rgb(run.color));
  if (run.scale != 100) style->SetHorizontalScaling(run.scale);
  if (run.spacing != 0) style->SetCharSpacing(run.spacing);
  target.styles.emplace(&run, style);
  return style;
}

void DrawLine(CPlaceTarget& target, double x1, double y1, double x2, double y2, double width, int32_t color,
              std::initializer_list<double> dashes) {
  Content::IPath* path = target.content->CreatePath();
  Content::IBrush* brush = target.content->CreateSolidBrush(Rgb(color));
  // Thin lines are raised to a quarter point, and the dashes below scale with the same raised
  // width: the pattern 8, 4 gives 12 and 6 points at width 1.5, and 2 and 1 at width 0.1.
  Content::IPen* pen = target.content->CreatePen(std::max(0.25, width));
  if (!path || !brush || !pen) ThrowEngineError(ErrorOutOfMemory);
  if (dashes.size()) {
    Content::IDashStyle* style = target.content->CreateDashStyle();
    if (!style) ThrowEngineError(ErrorOutOfMemory);
    for (double d : dashes) style->AddDash(d * std::max(0.25, width));
    pen->SetDashStyle(style);
  }
  ISmartPtr<Content::IPathBuilder> builder = path->CreateBuilder();
  builder->BeginFigure({x1, y1});
  builder->LineTo({x2, y2});
  builder->EndFigure(false);
  Content::IRichCollectionEx* root = target.content->GetRootCollection();
  auto* vector =
      dynamic_cast<Content::IRichVectorEx*>(root->CreateObject(root->GetCount(), Content::RichObjectVector));
  if (!vector) ThrowEngineError(ErrorOutOfMemory);
  vector->SetPath(path);
  vector->SetStrokeBrush(brush);
  vector->SetPen(pen);
}

void DrawBorderLine(CPlaceTarget& target, const BorderLine& border, double x1, double y1, double x2, double y2) {
  const double w = border.width;
  switch (border.style) {
    case 0:
      return;
    case 2:
      DrawLine(target, x1, y1, x2, y2, w, border.color, {2, 2});
      return;
    case 3:
      DrawLine(target, x1, y1, x2, y2, w, border.color, {8, 4});
      return;
    case 4:
      DrawLine(target, x1, y1, x2, y2, w, border.color, {8, 2, 2, 2});
      return;
    case 5:
      DrawLine(target, x1, y1, x2, y2, w, border.color, {6, 2, 2, 2, 2, 2});
      return;
    case 6:
      // This style is drawn at three times its nominal width; the room kept for borders in Measure
      // and in DrawDecorations counts the single width.
      DrawLine(target, x1, y1, x2, y2, 3 * w, border.color);
      return;
    default:
      DrawLine(target, x1, y1, x2, y2, w, border.color);
      return;
  }
}

void FillBox(CPlaceTarget& target, uint32_t index, double x, double y, double width, double height, int32_t color) {
  Content::IPath* path = target.content->CreatePath();
  Content::IBrush* brush = target.content->CreateSolidBrush(Rgb(color));
  if (!path || !brush) ThrowEngineError(ErrorOutOfMemory);
  ISmartPtr<Content::IPathBuilder> builder = path->CreateBuilder();
  builder->BeginFigure({x, y});
  builder->LineTo({x + width, y});
  builder->LineTo({x + width, y + height});
  builder->LineTo({x, y + height});
  builder->EndFigure(true);
  Content::IRichCollectionEx* root = target.content->GetRootCollection();
  // Inserting at an earlier index puts the box beneath objects already placed. An index past the
  // end is cut to the count, which appends.
  auto* vector = dynamic_cast<Content::IRichVectorEx*>(
      root->CreateObject(std::min(index, root->GetCount()), Content::RichObjectVector));
  if (!vector) ThrowEngineError(ErrorOutOfMemory);
  vector->SetPath(path);
  vector->SetFillBrush(brush);
}

namespace {

void PlacePicture(CPlaceTarget& target, const CWordItem& item, double x, double y, bool atBottom) {
  if (item.drawWidth < 0.01 || item.drawHeight < 0.01) return;
  Content::IRichCollectionEx* root = target.content->GetRootCollection();
  if (!item.picture) return;
  uint32_t w = 0, h = 0;
  item.picture->GetSize(w, h);
  // The size is divided by below, so an empty bitmap has to stop here.
  if (!w || !h) return;
  auto* raster = dynamic_cast<Content::IRichRasterEx*>(
      root->CreateObject(atBottom ? 0 : root->GetCount(), Content::RichObjectRaster));
  if (!raster) ThrowEngineError(ErrorOutOfMemory);
  raster->SetSharedBitmap(item.picture.Get());
  // The raster is measured in pixels, so the matrix scales it to the extent: 400 pixels over 100
  // points give a factor of 0.25.
  raster->SetMatrix(tq_matrix(item.drawWidth / w, 0, 0, item.drawHeight / h, x, y));
}

void PlaceText(CPlaceTarget& target, const CRunFormat& run, const WString& text, double x, double baseline) {
  if (text.empty()) return;
  Content::IRichCollectionEx* root = target.content->GetRootCollection();
  Content::CRichText* object = Content::AsRichText(root->CreateObject(root->GetCount(), Content::RichObjectText));
  if (!object) ThrowEngineError(ErrorOutOfMemory);
  object->AppendText(TextStyleFor(target, run), text.c_str(), static_cast<uint32_t>(text.size()), 0, nullptr);
  // Vertical positions grow downwards, so a positive run position is subtracted to raise the text
  // above the baseline.
  object->SetMatrix(tq_matrix(1, 0, 0, 1, x, baseline - run.position));
}

}  // namespace

void PlaceFloatingDrawings(CPlaceTarget& target, CWordPgCtx& page) {
  for (const CWordPgCtx::Floating& f : page.floating) PlacePicture(target, *f.item, f.x, f.y, !f.item->inFront);
  // Emptied so that a second call for the same page context does not place the drawings twice.
  page.floating.clear();
}

// Completes a line once its pieces are final: trims its end, then derives width, ascent and height
// from what is left. Trimming must come first, or hanging blanks would count in the free width
// used for alignment.
void CWordTextParagraph::FinishLine(CWordLine& line) {
  // Trailing blanks hang past the line's end: they count for no width.
  while (!line.pieces.empty()) {
    LinePiece& last = line.pieces.back();
    // Trimming stops at a field result, tab, drawing, bookmark or break, so blanks before one of
    // these keep their width.
    if (last.item->kind != WordKindTextBlock || last.item->field != FieldNone) break;
    while (last.end > last.begin && IsBlank(last.item->text[last.end - 1])) --last.end;
    if (last.end > last.begin) break;
    // A piece made only of blanks disappears, and the one before it is trimmed in turn, since a
    // run of blanks may span several items.
    line.pieces.pop_back();
  }
  double used = 0, ascent = 0, descent = 0;
  bool sized = false;
  for (LinePiece& piece : line.pieces) {
    const CWordItem& item = *piece.item;
    // The piece may have been cut by trimming or by going back to a break opportunity, so its
    // width is summed only now.
    if (item.kind == WordKindTextBlock) piece.width = TextWidth(item, piece.begin, piece.end);
    if (item.kind == WordKindTextBlock || item.kind == WordKindTab || item.kind == WordKindBreak) {
      if (item.run) {
        const CRunFormat& run = *item.run;
        // A raised run makes the line taller above, a lowered one below: size 10 with ascent 0.9
        // and position 3 needs 12 points of ascent, and position -3 adds 3 to the descent.
        ascent = std::max(ascent, run.size * run.ascent + std::max(0.0, run.position));
        descent = std::max(descent, run.size * run.descent - std::min(0.0, run.position));
        sized = true;
      }
    } else if (item.kind == WordKindDrawing && !item.anchored) {
      ascent = std::max(ascent, item.drawHeight);
      sized = true;
    }
    if (!(item.kind == WordKindDrawing && item.anchored)) used = std::max(used, piece.x + piece.width);
  }
  // A line without sized content, such as that of an empty paragraph, takes its height from the
  // paragraph mark, or 10 points when there is none.
  if (!sized || (ascent == 0 && descent == 0)) {
    const CRunFormat* run = markRun.Get();
    ascent = run ? run->size * run->ascent : 9;
    descent = run ? run->size * run->descent : 1;
  }
  line.usedWidth = used;
  line.ascent = ascent;
  line.height = ascent + descent;
}

// Fills lines greedily from a cursor of item and character. Each turn adds pieces until one does
// not fit, then either goes back to the last break opportunity or cuts where it stands. A
// paragraph without items still gets one line. Measure must set `x` and `width` first, because
// line widths and tab stops depend on them.
void CWordTextParagraph::BreakLines(double firstIndent, double defaultTabStop) {
  lines.clear();
  const double paragraphWidth = std::max(1.0, width);
  // Default stops are found by dividing by this distance, so zero and tiny values are replaced.
  if (defaultTabStop < 1) defaultTabStop = 36;
  struct Pos {
    size_t item = 0;
    uint32_t ch = 0;
  } at;
  bool first = true;
  // The width of the text from `item` up to the next tab or break, for aligned tab stops; with
  // `decimal`, only up to the first decimal separator.
  auto followingWidth = [&](size_t from, bool decimal) {
    double sum = 0;
    for (size_t i = from; i < items.size(); ++i) {
      const CWordItem& item = *items[i];
      if (item.kind == WordKindTab || item.kind == WordKindBreak) break;
      if (item.kind == WordKindDrawing && !item.anchored) sum += item.drawWidth;
      if (item.kind != WordKindTextBlock) continue;
      for (size_t c = 0; c < item.text.size(); ++c) {
        // For a decimal stop only the digits before the separator count: "123.45" gives the width
        // of "123". Text without a separator counts whole, which makes it right aligned.
        if (decimal && (item.text[c] == u'.' || item.text[c] == u',')) return sum;
        sum += item.widths[c];
      }
    }
    return sum;
  };
  while (at.item < items.size() || first) {
    lines.emplace_back();
    CWordLine& line = lines.back();
    // Measure has already moved `x` left by a hanging indent, so the first line starts at 0 and
    // the others are pushed back. With left indent 36 and first indent -18, `x` is 18, the first
    // line begins at 18 and the rest at 36.
    line.x = first ? std::max(firstIndent, 0.0) : std::max(-firstIndent, 0.0);
    line.width = std::max(1.0, paragraphWidth - line.x);
    first = false;
    const double room = line.width;
    double z = 0;
    bool empty = true;
    struct Opportunity {
      bool valid = false;
      size_t pieces = 0;
      uint32_t lastEnd = 0;
      Pos next;
    } opportunity;
    auto mark = [&](Pos next) {
      // A break before anything is on the line would leave it empty.
      if (line.pieces.empty()) return;
      opportunity.valid = true;
      opportunity.pieces = line.pieces.size();
      // The last piece keeps growing after the mark, so its end is remembered beside the number of
      // pieces; going back needs both.
      opportunity.lastEnd = line.pieces.empty() ? 0 : line.pieces.back().end;
      opportunity.next = next;
    };
    auto rewind = [&]() {
      line.pieces.resize(opportunity.pieces);
      if (!line.pieces.empty()) line.pieces.back().end = opportunity.lastEnd;
      at = opportunity.next;
    };
    bool done = false;
    const Pos lineStart = at;
    while (at.item < items.size() && !done) {
      const CWordItem& item = *items[at.item];
      switch (item.kind) {
        case WordKindTextBlock: {
          const uint32_t count = static_cast<uint32_t>(item.text.size());
          uint32_t c = at.ch;
          for (; c < count; ++c) {
            const char16_t ch = item.text[c];
            const int32_t kind = BreakClass(ch);
            // Blanks before the first visible content get no piece and no width. This also
            // swallows the blank at which the previous line was wrapped.
            if (empty && kind == 1) continue;
            const double w = item.widths[c];
            if (kind == 1) {
              // The opportunity lies before the blank, and the blank itself is added even beyond
              // the room. With 10 points per character and room for 50, "abc defg" overflows at
              // "e", goes back to the end of "abc", and the next line starts at the blank, which
              // is skipped.
              mark({at.item, c});
            } else if (!empty && z + w > room + 1e-6) {
              if (opportunity.valid) {
                rewind();
              } else {
                // A word longer than the line is cut at the character that does not fit. As the
                // line already holds something, each such cut moves forward.
                at = {at.item, c};
              }
              done = true;
              break;
            }
            // A piece must be one unbroken range of one item, so a new one starts with each item
            // and after skipped blanks.
            if (line.pieces.empty() || line.pieces.back().item != &item || line.pieces.back().end != c) {
              LinePiece piece;
              piece.item = &item;
              piece.begin = c;
              piece.end = c;
              piece.x = z;
              line.pieces.push_back(piece);
            }
            line.pieces.back().end = c + 1;
            z += w;
            if (kind != 1) empty = false;
            // The break comes after this character, which stays on the line, while a blank allows
            // the break before itself.
            if (kind == 2) mark({at.item, c + 1});
          }
          if (!done) at = {at.item + 1, 0};
          break;
        }
        case WordKindTab: {
          // Tab stops count from the context's left edge, so the paragraph's and the line's own
          // offsets are added to the pen position.
          const double origin = x + line.x + z;
          double target = -1;
          const TabStop* stop = nullptr;
          // The first stop past the pen is taken, so the stops have to be in ascending order. The
          // margin of 0.01 keeps a tab that already stands on a stop from choosing it again.
          for (const TabStop& s : format.tabs)
            if (s.position > origin + 0.01) {
              stop = &s;
              break;
            }
          if (item.position >= 0 && item.position > origin + 0.01) {
            target = item.position;
            // An explicit position overrides the paragraph's stops, and with them their alignment
            // and leader.
            stop = nullptr;
          } else if (stop) {
            target = stop->position;
          } else {
            // A hanging indent is a stop of its own before the default ones.
            if (format.indentFirst < 0 && format.indentLeft > origin + 0.01) target = format.indentLeft;
            else target = (std::floor(origin / defaultTabStop + 1e-9) + 1) * defaultTabStop;
          }
          // With default stops every 36 points and the pen at 50, the target is 72 and the tab 22
          // wide. A pen exactly at 72 moves on to 108.
          double tab = target - origin;
          if (stop && stop->alignment == 1) tab -= followingWidth(at.item + 1, false) * 0.5;
          // The text up to the next tab or break has to end at the stop: a stop at 400, a pen at
          // 100 and 60 points of text leave a tab of 239.99. The extra hundredth keeps rounding
          // from pushing the text over the line's end.
          if (stop && stop->alignment == 2) tab -= followingWidth(at.item + 1, false) + 0.01;
          if (stop && stop->alignment == 3) tab -= followingWidth(at.item + 1, true);
          // Text too wide for its aligned stop closes the tab to nothing rather than moving the
          // pen back.
          tab = std::max(0.0, tab);
          if (!empty && z + tab > room + 1e-6) {
            done = true;
            break;
          }
          // The break is allowed before the tab, so when the word after it does not fit, the tab
          // moves to the next line together with the word.
          mark({at.item, 0});
          LinePiece piece;
          piece.item = &item;
          piece.x = z;
          piece.width = std::min(tab, std::max(0.0, room - z));
          if (stop) {
            static const char16_t kLeaders[] = {0, u'.', u'-', u'_', u'_', u'\u00B7'};
            if (stop->leader > 0 && stop->leader <= 5) piece.leader = kLeaders[stop->leader];
          }
          line.pieces.push_back(piece);
          z += piece.width;
          empty = false;
          // This is an index into the pieces. Justification stretches only what follows the last
          // tab, so text set by a stop keeps its place.
          line.firstJustified = static_cast<uint32_t>(line.pieces.size());
          at = {at.item + 1, 0};
          break;
        }
        case WordKindDrawing: {
          LinePiece piece;
          piece.item = &item;
          piece.x = z;
          if (!item.anchored) {
            // A drawing too wide for what is left moves to the next line; on an empty line it is
            // taken whatever its width, as it cannot be split.
            if (!empty && z + item.drawWidth > room + 1e-6) {
              done = true;
              break;
            }
            mark({at.item, 0});
            piece.width = item.drawWidth;
            z += item.drawWidth;
            empty = false;
          }
          // An anchored drawing is recorded without width, and the line stays as empty as it was;
          // the piece only tells EmitLine on which page the anchor falls.
          line.pieces.push_back(piece);
          at = {at.item + 1, 0};
          if (!item.anchored) mark(at);
          break;
        }
        case WordKindBreak: {
          // A page or column break ends a line that has content and is met again at the start of
          // the next one. It thus stands apart from text, which lets Place skip its line as a
          // whole.
          if (item.breakType != BreakLine && !empty) {
            done = true;
            break;
          }
          LinePiece piece;
          piece.item = &item;
          piece.x = z;
          line.pieces.push_back(piece);
          if (item.breakType != BreakLine) line.breakType = item.breakType;
          at = {at.item + 1, 0};
          done = true;
          break;
        }
        default: {
          LinePiece piece;
          piece.item = &item;
          piece.x = z;
          // Items such as bookmarks take no room and offer no break; they only mark a place on the
          // line.
          line.pieces.push_back(piece);
          at = {at.item + 1, 0};
          break;
        }
      }
    }
    // Every line takes something: what could not even start one is dropped.
    if (at.item == lineStart.item && at.ch == lineStart.ch && at.item < items.size()) at = {at.item + 1, 0};
    // Blanks after the last wrap make no line of their own.
    if (line.pieces.empty() && at.item >= items.size() && lines.size() > 1) {
      lines.pop_back();
      break;
    }
    FinishLine(line);
  }
}

// Sets the block's place in the flow and the vertical layout of its lines, and returns how much
// the flow grows: the gap above plus the height. The space after is not included but handed on in
// `pendingAfter`.
double CWordTextParagraph::Measure(CWordLtCtx& context) {
  // The height was added to the flow the first time, so a repeated call contributes nothing.
  if (measured) return 0;
  measured = true;
  const double minFirst = std::min(format.indentFirst, 0.0);
  x = format.indentLeft + minFirst;
  width = std::max(1.0, context.width - x - format.indentRight);
  if (format.hasBorders) {
    // Equal borders on neighbours merge the paragraphs into one box, so the line between them is
    // drawn once, by the lower paragraph.
    joinsPrevious = context.previous && format.SameBorders(*context.previous);
    joinsNext = context.next && format.SameBorders(*context.next);
    const BorderLine& top = format.borders[joinsPrevious ? BorderBetween : BorderTop];
    if (top.style) topOffset = top.space + top.width;
    const BorderLine& bottom = format.borders[BorderBottom];
    if (bottom.style && !joinsNext) bottomOffset = bottom.space + bottom.width;
  }
  BreakLines(format.indentFirst, context.defaultTabStop);
  if (lines.empty() || IsBreakBefore()) {
    // A paragraph that is only a page break takes no height and leaves the pending space untouched
    // for the paragraph after it.
    y = context.total;
    height = 0;
    return 0;
  }
  double before = format.spaceBefore;
  double pending = context.pendingAfter;
  const ParaFormat* previous = context.previous;
  if (previous && previous->styleId == format.styleId) {
    // Paragraphs of one style that ask for it keep no space between them.
    if (format.contextualSpacing) before = 0;
    if (previous->contextualSpacing) pending = pending > -999 ? 0 : pending;
  }
  // The larger of the two spaces counts, not their sum: 10 after the previous paragraph and 6
  // before this one give 10. A value below -999 means there is no previous space to compare.
  if (pending > -999 && before <= pending) before = pending;
  y = context.total + before;
  double offset = topOffset;
  for (CWordLine& line : lines) {
    const double natural = line.height;
    double advance = natural;
    double box = natural;
    if (format.hasLine) {
      if (format.lineRule == 0) {
        // A multiple changes the distance to the next line and leaves the box alone: 1.5 times a
        // natural 12 advances by 18 with a box of 12. Below single spacing the box shrinks too.
        advance = format.line * natural;
        if (format.line < 0.999) box = advance;
      } else if (format.lineRule == 1) {
        advance = box = format.line;
      } else if (natural < format.line) {
        advance = box = format.line;
      }
    }
    // The whole difference goes above the text: a natural 12 with ascent 9 set to exactly 20 gets
    // ascent 17, and set to exactly 10 gets 7. The descent stays as it was.
    line.ascent += box - natural;
    line.height = box;
    line.y = offset;
    offset += advance;
  }
  // The last line's box ends the paragraph even when its advance is shorter.
  height = std::max(offset, lines.back().y + lines.back().height) + bottomOffset;
  context.pendingAfter = format.spaceAfter;
  return before + height;
}

// Places lines from the resume point until the area is full, a break is met or the paragraph ends.
// When it stops early, LayoutOnPage keeps this block as its resume index, and `resumeLine` tells
// where to go on.
int32_t CWordTextParagraph::Place(CPlaceTarget& target, CWordPgCtx& page) {
  const double areaEnd = page.start + page.height;
  if (IsBreakBefore()) {
    // The next area meets this same block again, now as its first, and passes over it here; the
    // break is therefore not repeated.
    if (page.firstInArea) return PlaceFinished;
    page.current = y;
    // The break is done: the next area starts with the paragraph it moved.
    return PlacePageBreak;
  }
  size_t first = page.hasResumeLine ? page.resumeLine : 0;
  size_t limit = lines.size();
  // The rules on keeping lines together apply only to a paragraph that starts below other content.
  // At the top of an area, moving it on would gain no room.
  if (first == 0 && !page.firstInArea && !lines.empty()) {
    const double bottom = y + lines.back().y + lines.back().height;
    if (bottom > areaEnd + 0.01) {
      size_t fit = 0;
      while (fit < lines.size() && y + lines[fit].y + lines[fit].height <= areaEnd + 0.01) ++fit;
      if (format.keepLines) return PlaceAreaFull;
      if (format.widowControl) {
        // At least two lines go to the next area and at least two stay. With five lines of which
        // four fit, three stay; with three lines of which two fit, one would stay, so the whole
        // paragraph moves.
        if (lines.size() - fit < 2) fit = lines.size() >= 2 ? lines.size() - 2 : 0;
        if (fit < 2) return PlaceAreaFull;
      } else if (fit == 0) {
        return PlaceAreaFull;
      }
      limit = fit;
    }
  }
  const double originX = page.x + x;
  const double originY = page.y + y - page.start;
  // Remembers where the paragraph's objects begin, so that its shading can later be slipped
  // beneath the text.
  const uint32_t firstObject = target.content->GetRootCollection()->GetCount();
  for (size_t i = first; i < lines.size(); ++i) {
    const CWordLine& line = lines[i];
    const double bottom = y + line.y + line.height;
    // Footnotes placed on the page take their room from the bottom of the area.
    const double end = areaEnd - page.reserved;
    // The first line of an area is placed even when it is too tall, otherwise it would be put off
    // from area to area without end.
    if ((i >= limit || bottom > end + 0.01) && !page.firstInArea) {
      DrawDecorations(target, page, firstObject, first, i);
      page.resumeLine = i;
      page.hasResumeLine = true;
      return PlaceAreaFull;
    }
    if (line.breakType == BreakColumn || line.breakType == BreakPage) {
      DrawDecorations(target, page, firstObject, first, i);
      // Goes on after the break's line, which is never drawn. When it was the last line, the next
      // call places nothing and simply finishes the paragraph.
      page.resumeLine = i + 1;
      page.hasResumeLine = true;
      page.current = bottom;
      page.firstInArea = false;
      return line.breakType == BreakColumn ? PlaceAreaFull : PlacePageBreak;
    }
    EmitLine(target, page, line, originX, originY, i + 1 == lines.size());
    page.firstInArea = false;
    page.current = bottom;
  }
  DrawDecorations(target, page, firstObject, first, lines.size());
  page.current = y + height;
  page.hasResumeLine = false;
  page.resumeLine = 0;
  return PlaceFinished;
}

void CWordTextParagraph::DrawDecorations(CPlaceTarget& target, CWordPgCtx& page, uint32_t firstObject,
                                         size_t firstLine, size_t endLine) {
  // Called with an empty range when a break stands first or nothing is left to place; no box is
  // drawn then.
  if ((!format.hasBorders && format.shading < 0) || endLine <= firstLine) return;
  const bool whole = endLine == lines.size();
  const double originY = page.y + y - page.start;
  // The box spans the placed lines, with the border room of the paragraph's own ends.
  const double top = originY + (firstLine == 0 ? 0 : lines[firstLine].y);
  const double bottom = originY + lines[endLine - 1].y + lines[endLine - 1].height + (whole ? bottomOffset : 0);
  if (bottom - top <= 0.5) return;
  const BorderLine& left = format.borders[BorderLeft];
  const BorderLine& right = format.borders[BorderRight];
  // The box reaches outside the text: with the text at 72, a border space of 4 and a width of 1,
  // it starts at 67, and the left line is centered at 67.5.
  const double x0 = page.x + x - (left.style ? left.space + left.width : 0);
  const double x1 = page.x + x + width + (right.style ? right.space + right.width : 0);
  if (format.shading >= 0) FillBox(target, firstObject, x0, top, x1 - x0, bottom - top, format.shading);
  if (!format.hasBorders) return;
  const BorderLine& upper = format.borders[joinsPrevious ? BorderBetween : BorderTop];
  // The top line belongs to the part holding the first line and the bottom line to the part
  // holding the last, while the side lines are drawn on every part. Each line is moved inwards by
  // half its width, since a stroke is centered on its path.
  if (firstLine == 0 && upper.style)
    DrawBorderLine(target, upper, x0, top + upper.width / 2, x1, top + upper.width / 2);
  if (right.style) DrawBorderLine(target, right, x1 - right.width / 2, top, x1 - right.width / 2, bottom);
  const BorderLine& lower = format.borders[BorderBottom];
  if (whole && lower.style && !joinsNext)
    DrawBorderLine(target, lower, x0, bottom - lower.width / 2, x1, bottom - lower.width / 2);
  if (left.style) DrawBorderLine(target, left, x0 + left.width / 2, top, x0 + left.width / 2, bottom);
}

// Places the pieces of one line at their measured positions, shifted by the alignment. Besides
// drawing, it collects anchored drawings in `page.floating`, reserves room for footnotes and
// reports links and bookmarks to the provider, so a line must be emitted once only.
void CWordTextParagraph::EmitLine(CPlaceTarget& target, CWordPgCtx& page, const CWordLine& line, double originX,
                                  double originY, bool last) {
  const double top = originY + line.y;
  const double baseline = top + line.ascent;
  double lineX = originX + line.x;
  const double free = std::max(0.0, line.width - line.usedWidth);
  const bool endsWithBreak = !line.pieces.empty() && line.pieces.back().item->kind == WordKindBreak;
  bool justify = false;
  switch (format.justification) {
    case 2:
      lineX += free * 0.5;
      break;
    case 3:
      lineX += free;
      break;
    case 4:
      // The last line and a line ended by a break keep their natural width.
      justify = !last && !endsWithBreak;
      break;
    default:
      break;
  }
  // Justification spreads the free width over the blanks after the last tab.
  double extra = 0;
  if (justify) {
    uint32_t blanks = 0;
    for (size_t p = line.firstJustified; p < line.pieces.size(); ++p) {
      const LinePiece& piece = line.pieces[p];
      if (piece.item->kind != WordKindTextBlock || piece.item->field != FieldNone) continue;
      for (uint32_t c = piece.begin; c < piece.end; ++c)
        if (IsBlank(piece.item->text[c])) ++blanks;
    }
    // With 12 points free and 4 blanks, each blank grows by 3. A line without blanks stays at the
    // left.
    if (blanks) extra = free / blanks;
  }
  WString words;
  double shift = 0;
  double firstX = -1;
  for (size_t p = 0; p < line.pieces.size(); ++p) {
    const LinePiece& piece = line.pieces[p];
    const CWordItem& item = *piece.item;
    const double px = lineX + piece.x + shift;
    switch (item.kind) {
      case WordKindTextBlock: {
        const WString text = PieceText(target, piece);
        const CRunFormat& run = *item.run;
        // A field may show another text than the one measured, so its decorations use the new
        // width; the pieces after it stay where the line breaking put them.
        double width = item.field != FieldNone ? StringWidth(run, text) : piece.width;
        if (firstX < 0 && !text.empty()) firstX = px;
        if (run.highlight >= 0)
          FillBox(target, target.content->GetRootCollection()->GetCount(), px, top, width, line.height, run.highlight);
        if (extra > 0 && p >= line.firstJustified && item.field == FieldNone) {
          // Each word goes where the widened blanks before it put it.
          double wx = px;
          size_t start = 0;
          for (size_t c = 0; c <= text.size(); ++c) {
            // The step past the last character closes the final word, which has no blank after it.
            if (c == text.size() || IsBlank(text[c])) {
              if (c > start) PlaceText(target, run, text.substr(start, c - start), wx, baseline);
              wx += TextWidth(item, piece.begin + static_cast<uint32_t>(start), piece.begin + static_cast<uint32_t>(c));
              if (c < text.size()) {
                wx += item.widths[piece.begin + c] + extra;
                // Passed on to the following pieces, which were measured without the stretching.
                shift += extra;
              }
              start = c + 1;
            }
          }
          // From here on the width includes the stretched blanks, so underline, strike and link
          // area cover the text as shown.
          width = wx - px;
        } else {
          PlaceText(target, run, text, px, baseline);
        }
        words += text;
        if (item.footnote) {
          // Undoes the subtraction in Measure, so the note is laid out in the full width of the
          // context instead of the indented paragraph's.
          const double contextWidth = x + this->width + format.indentRight;
          // A note is measured once; text paragraphs add no height on a second pass, so the stored
          // total has to be used. The first note of 20 points reserves 32 with its separator, a
          // second one of the same height 20.
          const double noteHeight = item.footnote->IsMeasured() ? item.footnote->GetTotalHeight()
                                                                : item.footnote->MeasureBlocks(contextWidth);
          // The separator above the first note takes room of its own.
          page.reserved += noteHeight + (page.notes.empty() ? kNoteSeparator : 0);
          page.notes.push_back(item.footnote);
        }
        if (run.underline || run.strike || item.link >= 0) {
          // Shares of the font size serve where the font has no metrics of its own. At size 10 the
          // line is 0.5 thick and lies 1 below the baseline, and the strike 3 above it.
          double thickness = run.size * 0.05, offset = run.size * 0.1, strikeOffset = run.size * 0.3;
          if (run.metrics) {
            if (run.metrics->GetUnderlineThickness() > 0) thickness = run.metrics->GetUnderlineThickness() * run.size;
            if (run.metrics->GetUnderlinePosition() != 0) offset = std::abs(run.metrics->GetUnderlinePosition()) * run.size;
            if (run.metrics->GetStrikethroughPosition() > 0)
              strikeOffset = run.metrics->GetStrikethroughPosition() * run.size;
          }
          const double y0 = baseline - run.position;
          if (run.underline == 4) {
            // Words only: the blanks stay bare.
            size_t start = 0;
            double wx = px;
            for (size_t c = 0; c <= text.size(); ++c) {
              if (c == text.size() || IsBlank(text[c])) {
                const double ww = StringWidth(run, text.substr(start, c - start));
                if (c > start) DrawLine(target, wx, y0 + offset, wx + ww, y0 + offset, thickness, run.color);
                wx += ww + (c < text.size() ? run.Advance(text[c]) + (extra > 0 ? extra : 0) : 0);
                start = c + 1;
              }
            }
          } else if (run.underline == 3) {
            // Two lines one thickness to either side of the usual place leave a gap of one
            // thickness between them.
            DrawLine(target, px, y0 + offset - thickness, px + width, y0 + offset - thickness, thickness, run.color);
            DrawLine(target, px, y0 + offset + thickness, px + width, y0 + offset + thickness, thickness, run.color);
          } else if (run.underline) {
            DrawLine(target, px, y0 + offset, px + width, y0 + offset, thickness, run.color);
          }
          if (run.strike) DrawLine(target, px, y0 - strikeOffset, px + width, y0 - strikeOffset, thickness, run.color);
          // A link index counts in the addresses of the context being placed, which LayoutOnPage
          // puts into the target. Without a provider or a matching address the text is shown
          // without a link.
          if (item.link >= 0 && target.links && static_cast<size_t>(item.link) < target.links->size() &&
              target.provider) {
            tq_rect rect{px, top, width, line.height};
            target.provider->AddExtLink(target.page, rect, (*target.links)[item.link].c_str());
          }
        }
        break;
      }
      case WordKindTab: {
        if (firstX < 0) firstX = px;
        words.push_back(u' ');
        if (piece.leader && item.run) {
          const double advance = item.run->Advance(piece.leader);
          // The leader has to fit at least once, so the count is never zero where it divides
          // below; very narrow characters are left out.
          if (advance >= 1 && advance <= piece.width) {
            const uint32_t count = static_cast<uint32_t>(std::min(4096.0, std::floor(piece.width / advance)));
            // The leader fills the whole tab: what is left of it widens each character.
            Content::ITextStyle* style = TextStyleFor(target, *item.run)->Clone();
            if (!style) ThrowEngineError(ErrorOutOfMemory);
            // The style is shared by all text of this run, so the spacing goes into a copy. A tab
            // of 50 with an advance of 3 takes 16 characters, and the 2 points left widen each by
            // 0.125.
            style->SetCharSpacing(item.run->spacing + (piece.width - count * advance) / count);
            const WString leader(count, piece.leader);
            Content::IRichCollectionEx* root = target.content->GetRootCollection();
            Content::CRichText* object =
                Content::AsRichText(root->CreateObject(root->GetCount(), Content::RichObjectText));
            if (!object) ThrowEngineError(ErrorOutOfMemory);
            object->AppendText(style, leader.c_str(), count, 0, nullptr);
            object->SetMatrix(tq_matrix(1, 0, 0, 1, px, baseline - item.run->position));
          }
        }
        break;
      }
      case WordKindDrawing:
        if (item.anchored) {
          double fx = item.frameX == 0 ? 0 : item.frameX == 1 ? target.marginLeft : page.x;
          // The paragraph frame starts at the top of the paragraph's flow position, not at the
          // line holding the anchor.
          double fy = item.frameY == 0 ? 0 : item.frameY == 1 ? target.marginTop : originY;
          page.floating.push_back({&item, fx + item.offsetX, fy + item.offsetY});
        } else {
          if (firstX < 0) firstX = px;
          // An inline drawing stands on the baseline, which is why FinishLine counts its height as
          // ascent.
          PlacePicture(target, item, px, baseline - item.drawHeight, false);
        }
        break;
      case WordKindBookmark:
        if (target.provider) target.provider->AddBookmark(item.name.c_str(), target.page, tq_point(px, top));
        break;
      default:
        break;
    }
  }
  if (target.sink) {
    LaidLine laid;
    laid.page = target.page;
    laid.area = target.area;
    // A line that shows nothing is reported at its aligned start.
    laid.x = firstX < 0 ? lineX : firstX;
    laid.y = top;
    laid.width = line.usedWidth + shift;
    laid.height = line.height;
    laid.words = std::move(words);
    target.sink->push_back(std::move(laid));
  }
}

// Defined here and not in the header, which only declares the table context: destroying the owned
// pointer needs the complete type.
CWordPgCtx::CWordPgCtx() = default;
CWordPgCtx::~CWordPgCtx() = default;

// Measures all blocks in one pass, as opposed to the block by block measuring in LayoutOnPage. The
// total is needed where the height must be known before placing, as with footnotes.
double CWordContext::MeasureBlocks(double width) {
  m_columnWidth = width;
  CWordLtCtx context;
  context.width = width;
  context.defaultTabStop = m_format->GetDefaultTabStop();
  for (size_t i = 0; i < m_blocks.size(); ++i) {
    context.previous = i > 0 ? m_blocks[i - 1]->GetParagraphProperties() : nullptr;
    context.next = i + 1 < m_blocks.size() ? m_blocks[i + 1]->GetParagraphProperties() : nullptr;
    context.total += m_blocks[i]->Measure(context);
  }
  // The space after the last paragraph closes the flow; the lower bound drops the value that
  // stands for no space.
  m_totalHeight = context.total + std::max(0.0, context.pendingAfter);
  m_measured = true;
  return m_totalHeight;
}

int32_t CWordContext::LayoutOnPage(CPlaceTarget& target, CWordPgCtx& page) {
  if (!m_measured && !page.lineContext) {
    // Blocks not measured beforehand are measured when they are reached. The state lives in the
    // page context, so the same one has to be handed in for every area, or the flow would start
    // again at zero.
    page.lineContext = std::make_unique<CWordLtCtx>();
    page.lineContext->width = m_columnWidth;
    page.lineContext->defaultTabStop = m_format->GetDefaultTabStop();
  }
  auto measure = [&](size_t i) {
    CWordLtCtx* context = page.lineContext.get();
    if (!context || m_blocks[i]->measured) return;
    context->previous = i > 0 ? m_blocks[i - 1]->GetParagraphProperties() : nullptr;
    context->next = i + 1 < m_blocks.size() ? m_blocks[i + 1]->GetParagraphProperties() : nullptr;
    context->total += m_blocks[i]->Measure(*context);
  };
  const tq_vector<WString>* links = target.links;
  // Link indices in the items refer to this context's own addresses. The caller's are put back at
  // the end, since one target may serve several contexts.
  target.links = &m_links;
  page.firstInArea = !page.areaUsed;
  const double areaEnd = page.start + page.height;
  int32_t result = PlaceFinished;
  size_t i = page.resumeIndex;
  for (; i < m_blocks.size(); ++i) {
    measure(i);
    CWordParagraph& block = *m_blocks[i];
    const bool resuming = page.hasResumeLine || page.resumeTable;
    // The block starts below the window. A resumed block is exempt, because its start lies in an
    // earlier area, and so is the first one, so that each area takes something.
    if (!resuming && block.y >= areaEnd && !page.firstInArea) {
      result = PlaceAreaFull;
      break;
    }
    // A paragraph kept with the next moves on when the next block's start would not fit.
    if (!resuming && !page.firstInArea) {
      if (const ParaFormat* format = block.GetParagraphProperties(); format && format->keepNext &&
                                                                     i + 1 < m_blocks.size()) {
        measure(i + 1);
        CWordParagraph& next = *m_blocks[i + 1];
        double need = next.y;
        if (next.GetKind() == WordKindTextParagraph) {
          const auto& lines = static_cast<CWordTextParagraph&>(next).lines;
          if (!lines.empty()) {
            // A following text paragraph counts as started once its first two lines fit, or its
            // only one.
            const size_t keep = std::min<size_t>(lines.size(), 2) - 1;
            need = next.y + lines[keep].y + lines[keep].height;
          }
        }
        // Moving on makes sense only when this block itself would fit here and the next one is not
        // taller than a whole area; otherwise the pair could not be kept together anyway.
        if (block.y + block.height <= areaEnd && need > areaEnd + 0.01 && next.height <= page.height) {
          result = PlaceAreaFull;
          break;
        }
      }
    }
    result = block.Place(target, page);
    if (result != PlaceFinished) break;
    // Resume state belongs to the block just finished and must not reach the next one, which would
    // skip its own first lines.
    page.hasResumeLine = false;
    page.resumeTable.reset();
  }
  // After an early stop this is the block that stopped, not the one after it, so the next area
  // calls it again.
  page.resumeIndex = i;
  if (i >= m_blocks.size()) result = PlaceFinished;
  // Done after the text, so that drawings in front are appended above the area's content, while
  // the others are inserted beneath it.
  if (!page.floating.empty()) PlaceFloatingDrawings(target, page);
  target.links = links;
  return result;
}

}  // namespace TQ::OOXML::DOCX
