#include "engine/pdf/content/text/text_lines.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "engine/content/text_region.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/tq_matrix.h"
#include "engine/foundation/tq_rect.h"
#include "engine/graphics/region.h"
#include "engine/os/locale.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/text/text_extractor.h"
#include "engine/pdf/document/page.h"

namespace TQ {
namespace PDF {
namespace Content {
namespace {

constexpr double kPi = 3.14159265358979323846;

bool IsBreak(char16_t c) { return c == u'\r' || c == u'\n'; }

double Distance(const tq_point& a, const tq_point& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Lines sharing a baseline become one (the nearest earlier line takes a later one), then the
// lines run top to bottom.
void MergeAndSortLines(std::vector<std::unique_ptr<CTextLine>>& lines) {
  for (size_t i = 1; i < lines.size();) {
    CTextLine& line = *lines[i];
    CTextLine* target = nullptr;
    for (size_t j = i; j-- > 0;) {
      if (std::fabs(line.origin.y - lines[j]->origin.y) < lines[j]->height * 0.5) {
        target = lines[j].get();
        break;
      }
    }
    if (!target) {
      ++i;
      continue;
    }
    target->text += line.text;
    target->quads.insert(target->quads.end(), line.quads.begin(), line.quads.end());
    target->thresholds.insert(target->thresholds.end(), line.thresholds.begin(), line.thresholds.end());
    target->height = line.height;
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
  }
  // Stable, so that lines on one height keep their content order and the output is the same
  // on every run.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const std::unique_ptr<CTextLine>& a, const std::unique_ptr<CTextLine>& b) {
                     return a->origin.y > b->origin.y;
                   });
}

void RegroupWords(CTextLine& line, uint32_t flags) {
  const size_t count = line.text.size();
  if (count < 2) return;
  const tq_point pivot = line.quads[0].p[0];
  tq_matrix upright = tq_matrix::MakeTranslate(-pivot.x, -pivot.y);
  upright.Rotate(-QuadDirection(line.quads[0]), true);
  std::vector<tq_rect> rects(count);
  for (size_t i = 0; i < count; ++i) {
    tq_quad quad = line.quads[i];
    upright.TransformQuad(quad);
    rects[i] = quad.GetBounds();
    if (!std::isfinite(rects[i].x)) rects[i] = tq_rect(0, 0, 0, 0);
  }
  // Reading order by position; a stable sort keeps glyphs at one x in content order. The further
  // characters of one glyph (an expanded ligature) sit on its trailing edge and go with it, even
  // where the next glyph is kerned under that edge.
  std::vector<double> keys(count);
  for (size_t i = 0; i < count; ++i) {
    const tq_quad& q = line.quads[i];
    const bool attached = i > 0 && line.quads[i - 1].p[1] == q.p[0] && line.quads[i - 1].p[3] == q.p[2] &&
                          q.p[0] == q.p[1] && q.p[2] == q.p[3];
    keys[i] = attached ? keys[i - 1] : rects[i].x;
  }
  std::vector<size_t> order(count);
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
  WString text(count, u'\0');
  std::vector<tq_quad> quads(count);
  std::vector<double> thresholds(count);
  std::vector<tq_rect> sorted(count);
  for (size_t i = 0; i < count; ++i) {
    text[i] = line.text[order[i]];
    quads[i] = line.quads[order[i]];
    thresholds[i] = line.thresholds[order[i]];
    sorted[i] = rects[order[i]];
  }
  if (flags & (TextWordSpaces | TextTabs)) {
    // Built afresh rather than inserted into, so that a long line costs one pass.
    WString spaced;
    std::vector<tq_quad> spacedQuads;
    std::vector<double> spacedThresholds;
    spaced.reserve(count + count / 4);
    spacedQuads.reserve(count + count / 4);
    spacedThresholds.reserve(count + count / 4);
    for (size_t i = 0; i < count; ++i) {
      spaced.push_back(text[i]);
      spacedQuads.push_back(quads[i]);
      spacedThresholds.push_back(thresholds[i]);
      if (i + 1 == count) break;
      const tq_rect& r = sorted[i];
      const double gap = sorted[i + 1].x - (r.x + r.width);
      char16_t inserted = 0;
      if (gap > 4 * r.height) {
        if (flags & TextTabs) {
          inserted = u'\t';
        } else if (flags & TextWordSpaces) {
          inserted = u' ';
        }
      } else if (r.width != 0 && gap > thresholds[i] && (flags & TextWordSpaces)) {
        inserted = u' ';
      }
      // Never two blanks side by side.
      if (inserted == u' ' && (text[i] == u' ' || text[i + 1] == u' ')) inserted = 0;
      if (!inserted) continue;
      const tq_quad& q = quads[i];
      spaced.push_back(inserted);
      spacedQuads.push_back(tq_quad{{q.p[1], q.p[1], q.p[3], q.p[3]}});
      spacedThresholds.push_back(thresholds[i]);
    }
    text.swap(spaced);
    quads.swap(spacedQuads);
    thresholds.swap(spacedThresholds);
  }
  line.text.swap(text);
  line.quads.swap(quads);
  line.thresholds.swap(thresholds);
}

void ReorderRightToLeft(CTextLine& line, CTextGeometryExtractor& extractor) {
  const size_t count = line.text.size();
  if (count == 0) return;
  tq_array<uint16_t> types;
  extractor.GetCharTypes(line.text.data(), static_cast<uint32_t>(count), types);
  bool any = false;
  for (size_t i = 0; i < count; ++i)
    any = any || types[static_cast<uint32_t>(i)] == OS::CharLayoutRightToLeft;
  if (!any) return;
  auto type = [&](size_t i) { return types[static_cast<uint32_t>(i)]; };
  for (size_t b = 0; b < count; ++b) {
    if (type(b) != OS::CharLayoutRightToLeft || IsBreak(line.text[b])) continue;
    size_t j = b;
    while (j + 1 < count && type(j + 1) != OS::CharLayoutLeftToRight && !IsBreak(line.text[j + 1])) ++j;
    while (j > b && type(j) != OS::CharLayoutRightToLeft) --j;
    std::reverse(line.text.begin() + static_cast<std::ptrdiff_t>(b),
                 line.text.begin() + static_cast<std::ptrdiff_t>(j + 1));
    std::reverse(line.quads.begin() + static_cast<std::ptrdiff_t>(b),
                 line.quads.begin() + static_cast<std::ptrdiff_t>(j + 1));
    std::reverse(line.thresholds.begin() + static_cast<std::ptrdiff_t>(b),
                 line.thresholds.begin() + static_cast<std::ptrdiff_t>(j + 1));
    b = j;
  }
}

}  // namespace

double QuadDirection(const tq_quad& quad) {
  const tq_point& p0 = quad.p[0];
  const tq_point& p1 = quad.p[1];
  const tq_point& p2 = quad.p[2];
  if (Distance(p0, p1) < 0.001 && Distance(p0, p2) < 0.001) return 0;
  double degrees = 0;
  if (Distance(p0, p1) >= 0.001) {
    degrees = std::atan2(p1.y - p0.y, p1.x - p0.x) * 180 / kPi;
  } else {
    // A zero-width quad: its side from corner 0 to corner 2 stands a quarter turn off.
    degrees = std::atan2(p2.y - p0.y, p2.x - p0.x) * 180 / kPi - 90;
  }
  return std::isfinite(degrees) ? degrees : 0;
}

void CTextLine::Measure() {
  height = 0;
  for (const tq_quad& q : quads) {
    const double h = Distance(q.p[0], q.p[2]);
    if (std::isfinite(h)) height = std::max(height, h);
  }
  if (!quads.empty()) origin = quads[0].p[2];
}

TextLineList SplitIntoLines(CTextGeometryExtractor& extractor, uint32_t flags) {
  TextLineList list;
  list.extractor = &extractor;
  list.flags = flags;
  const WString& text = extractor.GetOutput();
  Graphics::IRegion* sink = extractor.GetQuadSink();
  const std::vector<double>& thresholds = extractor.GetCharThresholds();
  if (!sink || sink->GetCount() < text.size() || thresholds.size() < text.size())
    ThrowEngineError(ErrorInvalidParam);
  const tq_array<tq_quad>& quads = sink->GetQuads();
  auto makeLine = [&](size_t start, size_t end, size_t breakAt) {
    auto line = std::make_unique<CTextLine>();
    line->text.assign(text, start, end - start);
    line->quads.assign(quads.begin() + start, quads.begin() + end);
    line->thresholds.assign(thresholds.begin() + static_cast<std::ptrdiff_t>(start),
                            thresholds.begin() + static_cast<std::ptrdiff_t>(end));
    line->Measure();
    // An empty line stands where its break is.
    if (line->quads.empty() && breakAt < quads.Count())
      line->origin = quads[static_cast<uint32_t>(breakAt)].p[2];
    list.lines.push_back(std::move(line));
  };
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!IsBreak(text[i])) continue;
    makeLine(start, i, i);
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) makeLine(start, text.size(), text.size());
  return list;
}

void PostProcessLines(TextLineList& list) {
  CTextGeometryExtractor& extractor = *list.extractor;
  if (list.flags & TextMergeLines) MergeAndSortLines(list.lines);
  if (list.flags & TextRegroupLines)
    for (auto& line : list.lines) RegroupWords(*line, list.flags);
  if (list.flags & TextRightToLeft)
    for (auto& line : list.lines) ReorderRightToLeft(*line, extractor);

  WString& output = extractor.GetOutputForUpdate();
  std::vector<double>& thresholds = extractor.GetCharThresholdsForUpdate();
  tq_array<tq_quad>& quads = extractor.GetQuadSink()->GetQuads();
  output.clear();
  thresholds.clear();
  quads.SetCount(0);
  WString separator;
  for (const auto& line : list.lines) {
    output += line->text;
    thresholds.insert(thresholds.end(), line->thresholds.begin(), line->thresholds.end());
    quads.Append(line->quads.data(), static_cast<uint32_t>(line->quads.size()));
    if (!(list.flags & TextLineBreaks)) continue;
    CTextGeometryExtractor::SeparatorText(SeparatorLine, list.flags, output, separator);
    output += separator;
    const double threshold = thresholds.empty() ? 0 : thresholds.back();
    thresholds.insert(thresholds.end(), separator.size(), threshold);
    if (quads.Count() == 0) continue;
    const tq_quad last = quads[quads.Count() - 1];
    const tq_quad edge{{last.p[1], last.p[1], last.p[3], last.p[3]}};
    for (size_t i = 0; i < separator.size(); ++i) quads.Append(edge);
  }
}

ISmartPtr<::TQ::Content::CTextRegion> BuildTextRegions(IPageEx* page, uint32_t flags) {
  if (!page) return nullptr;
  tq_matrix matrix;
  page->GetPageMatrix(matrix, 0, 72, 1, 0, 0);
  ISmartPtr<Graphics::IRegionEx> quads = CApp::Instance()->GetFactory()->CreateRegion();
  CTextGeometryExtractor extractor(flags);
  extractor.SetRange(0, 0xFFFFFFFF, true);
  IContentStream* content = page->GetContentStream();
  extractor.BeginPage(quads.Get(), content ? content->GetOperators() : nullptr,
                      page->GetResources(false, false), matrix);
  const WString& text = extractor.GetOutput();
  return MakeRef<::TQ::Content::CTextRegion>(quads.Get(), std::u16string_view(text.data(), text.size()));
}

}  // namespace Content
}  // namespace PDF
}  // namespace TQ
