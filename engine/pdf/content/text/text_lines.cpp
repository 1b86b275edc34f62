#include "engine/pdf/content/text/text_lines.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

#include "engine/content/text/text_region.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/graphics/regions/region.h"
#include "engine/os/locale.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/text/text_extractor.h"
#include "engine/pdf/document/pages/page.h"

namespace TQ {
namespace PDF {
namespace Content {
namespace {

constexpr double kPi = 3.14159265358979323846;

bool IsBreak(char16_t c) { return c == u'\r' || c == u'\n'; }

double Distance(const tq_point& a, const tq_point& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The height class of a line: lines of one class differ in height by less than a factor of two.
int32_t HeightClass(double height) {
  return std::clamp(static_cast<int32_t>(std::floor(std::log2(height))), -1100, 1100);
}

// The direction a line runs in, to the nearest 10 degrees in [0, 360): lines of one direction
// share a frame in which they are merged and ordered.
int32_t DirectionBucket(double degrees) {
  if (!std::isfinite(degrees)) return 0;
  const int32_t bucket = static_cast<int32_t>(std::lround(degrees / 10)) % 36;
  return bucket < 0 ? bucket + 36 : bucket;
}

// Lines sharing a baseline become one (the nearest earlier line of the same direction whose
// baseline lies within half its height takes a later one), then the lines run top to bottom.
// Both are judged in each line's own frame, its direction turned to the right, so that text
// drawn at a quarter turn is neither merged across its lines nor ordered along them. Directions
// keep the order in which the page first uses them. Earlier lines are indexed by direction,
// height class and baseline: within one class, lines that stayed apart lie at least half the
// class height from each other, so each class gives a handful of candidates and a page of many
// lines is never compared line against line.
void MergeAndSortLines(std::vector<std::unique_ptr<CTextLine>>& lines) {
  constexpr uint32_t kMaxCandidates = 64;
  using Index = std::multimap<double, size_t>;
  std::vector<std::unique_ptr<CTextLine>> kept;
  kept.reserve(lines.size());
  // Per direction, its rank in order of first use.
  int32_t ranks[36];
  std::fill(std::begin(ranks), std::end(ranks), -1);
  int32_t used = 0;
  // Per kept line: its direction and its baseline across that direction (up is larger).
  std::vector<std::pair<int32_t, double>> frames;
  std::map<std::pair<int32_t, int32_t>, Index> classes;
  // Where each kept line is indexed (its direction and class, and entry), when it is.
  std::vector<std::pair<std::pair<int32_t, int32_t>, Index::iterator>> entries;
  auto index = [&](size_t k) {
    const CTextLine& line = *kept[k];
    const double across = frames[k].second;
    if (!(line.height > 0) || !std::isfinite(line.height) || !std::isfinite(across)) return;
    const std::pair<int32_t, int32_t> key{frames[k].first, HeightClass(line.height)};
    entries[k] = {key, classes[key].emplace(across, k)};
  };
  // Per kept line: its extent along its direction (empty when it has no quads).
  std::vector<std::pair<double, double>> extents;
  for (std::unique_ptr<CTextLine>& line : lines) {
    const int32_t bucket = DirectionBucket(line->direction);
    const double angle = bucket * 10 * kPi / 180;
    const double y = -std::sin(angle) * line->origin.x + std::cos(angle) * line->origin.y;
    std::pair<double, double> extent{INFINITY, -INFINITY};
    for (const tq_quad& q : line->quads) {
      for (const tq_point& p : q.p) {
        const double along = std::cos(angle) * p.x + std::sin(angle) * p.y;
        if (!std::isfinite(along)) continue;
        extent.first = std::min(extent.first, along);
        extent.second = std::max(extent.second, along);
      }
    }
    // Lines that overlap along their direction by more than a quarter of their height stay
    // apart: they are runs drawn over one another (a stamp, text drawn twice).
    auto overlaps = [&](size_t k, double height) {
      const double overlap =
          std::min(extent.second, extents[k].second) - std::max(extent.first, extents[k].first);
      return overlap > 0.25 * height;
    };
    if (ranks[bucket] < 0) ranks[bucket] = used++;
    bool found = false;
    size_t target = 0;
    if (std::isfinite(y)) {
      for (auto it = classes.lower_bound({bucket, INT32_MIN});
           it != classes.end() && it->first.first == bucket; ++it) {
        // Heights of the class are below 2^(c+1): their half lies below 2^c.
        const double reach = std::ldexp(1.0, it->first.second);
        Index& byBaseline = it->second;
        const auto end = byBaseline.upper_bound(y + reach);
        // Lines drawn over one another stay apart on one baseline: only so many of them are
        // looked at, so that a page of runs drawn on one spot is not compared line by line.
        uint32_t examined = 0;
        for (auto at = byBaseline.lower_bound(y - reach); at != end && examined < kMaxCandidates;
             ++at, ++examined) {
          const CTextLine& earlier = *kept[at->second];
          if (std::fabs(y - frames[at->second].second) < earlier.height * 0.5 &&
              (!found || at->second > target) &&
              !overlaps(at->second, std::min(earlier.height, line->height))) {
            target = at->second;
            found = true;
          }
        }
      }
    }
    if (!found) {
      kept.push_back(std::move(line));
      frames.emplace_back(bucket, y);
      extents.push_back(extent);
      entries.emplace_back(std::pair<int32_t, int32_t>{0, 0}, Index::iterator());
      index(kept.size() - 1);
      continue;
    }
    CTextLine& into = *kept[target];
    extents[target] = {std::min(extents[target].first, extent.first),
                       std::max(extents[target].second, extent.second)};
    into.text += line->text;
    Graphics::ReserveQuads(into.quads, size_t{into.quads.Count()} + line->quads.Count());
    into.quads.Append(line->quads.Data(), line->quads.Count());
    into.thresholds.insert(into.thresholds.end(), line->thresholds.begin(), line->thresholds.end());
    // The line takes the height of the one it took in, which may move it to another class.
    classes[entries[target].first].erase(entries[target].second);
    into.height = line->height;
    index(target);
  }
  // Stable, so that lines on one height keep their content order and the output is the same
  // on every run.
  std::vector<uint32_t> order(kept.size());
  std::iota(order.begin(), order.end(), uint32_t{0});
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    const int32_t rankA = ranks[frames[a].first], rankB = ranks[frames[b].first];
    if (rankA != rankB) return rankA < rankB;
    return frames[a].second > frames[b].second;
  });
  lines.clear();
  for (uint32_t k : order) lines.push_back(std::move(kept[k]));
}

// The bounding rectangle of a quad turned upright.
tq_rect UprightBounds(const tq_matrix& upright, const tq_quad& quad) {
  tq_quad turned = quad;
  upright.TransformQuad(turned);
  tq_rect r = turned.GetBounds();
  if (!std::isfinite(r.x)) r = tq_rect(0, 0, 0, 0);
  return r;
}

// Puts the characters, quads and thresholds of a line in the order `order` gives (position k
// takes what was at order[k]), following each cycle of the permutation in place.
void Permute(CTextLine& line, std::vector<uint32_t>& order) {
  constexpr uint32_t kDone = 0xFFFFFFFF;
  for (uint32_t start = 0; start < order.size(); ++start) {
    if (order[start] == kDone) continue;
    const char16_t c = line.text[start];
    const tq_quad q = line.quads[start];
    const double t = line.thresholds[start];
    uint32_t k = start;
    for (;;) {
      const uint32_t from = order[k];
      order[k] = kDone;
      if (from == start) {
        line.text[k] = c;
        line.quads[k] = q;
        line.thresholds[k] = t;
        break;
      }
      line.text[k] = line.text[from];
      line.quads[k] = line.quads[from];
      line.thresholds[k] = line.thresholds[from];
      k = from;
    }
  }
}

void RegroupWords(CTextLine& line, uint32_t flags) {
  const size_t count = line.text.size();
  if (count < 2) return;
  const tq_point pivot = line.quads[0].p[0];
  tq_matrix upright = tq_matrix::MakeTranslate(-pivot.x, -pivot.y);
  upright.Rotate(-QuadDirection(line.quads[0]), true);
  // Reading order by position; a stable sort keeps glyphs at one x in content order. The further
  // characters of one glyph (an expanded ligature) sit on its trailing edge and go with it, even
  // where the next glyph is kerned under that edge.
  std::vector<double> keys(count);
  bool sorted = true;
  for (size_t i = 0; i < count; ++i) {
    const tq_quad& q = line.quads[static_cast<uint32_t>(i)];
    const bool attached = i > 0 && line.quads[static_cast<uint32_t>(i - 1)].p[1] == q.p[0] &&
                          line.quads[static_cast<uint32_t>(i - 1)].p[3] == q.p[2] && q.p[0] == q.p[1] &&
                          q.p[2] == q.p[3];
    keys[i] = attached ? keys[i - 1] : UprightBounds(upright, q).x;
    sorted = sorted && (i == 0 || !(keys[i] < keys[i - 1]));
  }
  // Most lines are drawn in reading order already and keep their order untouched.
  if (!sorted) {
    std::vector<uint32_t> order(count);
    std::iota(order.begin(), order.end(), uint32_t{0});
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return keys[a] < keys[b]; });
    std::vector<double>().swap(keys);
    Permute(line, order);
  }
  if (!(flags & (TextWordSpaces | TextTabs))) return;

  // The gap after each character, decided on the ordered line.
  std::vector<char16_t> gaps(count, 0);
  size_t added = 0;
  tq_rect next = UprightBounds(upright, line.quads[0]);
  for (size_t i = 0; i + 1 < count; ++i) {
    const tq_rect r = next;
    next = UprightBounds(upright, line.quads[static_cast<uint32_t>(i + 1)]);
    const double gap = next.x - (r.x + r.width);
    char16_t inserted = 0;
    if (gap > 4 * r.height) {
      if (flags & TextTabs) {
        inserted = u'\t';
      } else if (flags & TextWordSpaces) {
        inserted = u' ';
      }
    } else if (r.width != 0 && gap > line.thresholds[i] && (flags & TextWordSpaces)) {
      inserted = u' ';
    }
    // Never two blanks side by side.
    if (inserted == u' ' && (line.text[i] == u' ' || line.text[i + 1] == u' ')) inserted = 0;
    gaps[i] = inserted;
    if (inserted) ++added;
  }
  if (added == 0) return;
  // The gaps go in from the end backwards, so every character moves once.
  const size_t total = count + added;
  line.text.resize(total);
  line.thresholds.resize(total);
  Graphics::ReserveQuads(line.quads, total);
  line.quads.SetCount(static_cast<uint32_t>(total));
  size_t to = total;
  for (size_t i = count; i-- > 0 && to > i + 1;) {
    const uint32_t from = static_cast<uint32_t>(i);
    const tq_quad q = line.quads[from];
    if (gaps[i]) {
      --to;
      line.text[to] = gaps[i];
      line.quads[static_cast<uint32_t>(to)] = tq_quad{{q.p[1], q.p[1], q.p[3], q.p[3]}};
      line.thresholds[to] = line.thresholds[i];
    }
    --to;
    line.text[to] = line.text[i];
    line.quads[static_cast<uint32_t>(to)] = q;
    line.thresholds[to] = line.thresholds[i];
  }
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
  if (quads.Count() != 0) {
    origin = quads[0].p[2];
    direction = QuadDirection(quads[0]);
  }
}

TextLineList SplitIntoLines(CTextGeometryExtractor& extractor, uint32_t flags) {
  TextLineList list;
  list.extractor = &extractor;
  list.flags = flags;
  WString& text = extractor.GetOutputForUpdate();
  Graphics::IRegion* sink = extractor.GetQuadSink();
  std::vector<double>& thresholds = extractor.GetCharThresholdsForUpdate();
  if (!sink || sink->GetCount() < text.size() || thresholds.size() < text.size())
    ThrowEngineError(ErrorInvalidParam);
  tq_array<tq_quad>& quads = sink->GetQuads();
  struct Span {
    size_t start;
    size_t end;
    // Where the break after the line is (the text's length for a last line without one).
    size_t breakAt;
  };
  std::vector<Span> spans;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!IsBreak(text[i])) continue;
    spans.push_back({start, i, i});
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) spans.push_back({start, text.size(), text.size()});
  if (spans.empty()) return list;
  list.lines.resize(spans.size());
  auto finish = [&](CTextLine& line, const Span& span) {
    line.Measure();
    // An empty line stands where its break is.
    if (line.quads.Count() == 0 && span.breakAt < quads.Count()) {
      line.origin = quads[static_cast<uint32_t>(span.breakAt)].p[2];
      line.direction = QuadDirection(quads[static_cast<uint32_t>(span.breakAt)]);
    }
  };
  // Every line but the first copies its characters; the first then takes the extractor's own
  // storage, so a page of one long line is never copied.
  for (size_t k = spans.size(); k-- > 1;) {
    const Span& span = spans[k];
    auto line = std::make_unique<CTextLine>();
    line->text.assign(text, span.start, span.end - span.start);
    const uint32_t count = static_cast<uint32_t>(span.end - span.start);
    if (count != 0) {
      // Exactly the line's quads: a page of many short lines holds no spare room per line.
      line->quads.Resize(count, false);
      line->quads.Append(quads.Data() + span.start, count);
    }
    line->thresholds.assign(thresholds.begin() + static_cast<std::ptrdiff_t>(span.start),
                            thresholds.begin() + static_cast<std::ptrdiff_t>(span.end));
    finish(*line, span);
    list.lines[k] = std::move(line);
  }
  auto first = std::make_unique<CTextLine>();
  const Span& span = spans[0];
  const uint32_t available = quads.Count();
  first->text = std::move(text);
  first->text.resize(span.end);
  first->quads = std::move(quads);
  first->quads.SetCount(static_cast<uint32_t>(span.end));
  first->thresholds = std::move(thresholds);
  first->thresholds.resize(span.end);
  first->Measure();
  if (span.end == 0 && span.breakAt < available) {
    // The break's quad is still in the storage just past the (empty) line.
    first->origin = first->quads.Data()[span.breakAt].p[2];
    first->direction = QuadDirection(first->quads.Data()[span.breakAt]);
  }
  list.lines[0] = std::move(first);
  text.clear();
  quads.Clear();
  thresholds.clear();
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
  quads.Clear();
  WString separator;
  CTextGeometryExtractor::SeparatorText(SeparatorLine, list.flags, WString(), separator);
  const bool breaks = (list.flags & TextLineBreaks) != 0;
  for (auto& line : list.lines) {
    if (quads.Count() == 0 && output.empty()) {
      // The first line's storage becomes the output's.
      output = std::move(line->text);
      thresholds = std::move(line->thresholds);
      quads = std::move(line->quads);
    } else {
      output += line->text;
      thresholds.insert(thresholds.end(), line->thresholds.begin(), line->thresholds.end());
      Graphics::ReserveQuads(quads, size_t{quads.Count()} + line->quads.Count());
      quads.Append(line->quads.Data(), line->quads.Count());
    }
    // Each line is freed as soon as it is written back.
    line.reset();
    if (!breaks) continue;
    output += separator;
    const double threshold = thresholds.empty() ? 0 : thresholds.back();
    thresholds.insert(thresholds.end(), separator.size(), threshold);
    if (quads.Count() == 0) continue;
    const tq_quad last = quads[quads.Count() - 1];
    const tq_quad edge{{last.p[1], last.p[1], last.p[3], last.p[3]}};
    Graphics::ReserveQuads(quads, size_t{quads.Count()} + separator.size());
    for (size_t i = 0; i < separator.size(); ++i) quads.Append(edge);
  }
  list.lines.clear();
}

ISmartPtr<::TQ::Content::CTextRegion> BuildTextRegions(IPageEx* page, uint32_t flags) {
  if (!page) return nullptr;
  tq_matrix matrix;
  page->GetPageMatrix(matrix, 0, 72, 1, 0, 0);
  ISmartPtr<Graphics::IRegionEx> quads = CApp::Instance()->GetFactory()->CreateRegion();
  CTextGeometryExtractor extractor(flags);
  tq_rect crop;
  page->GetPageBox(crop);
  extractor.SetCropBox(crop);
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
