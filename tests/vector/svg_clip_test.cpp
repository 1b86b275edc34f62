// Clip paths and masks of the SVG import, read back from the form's content: the outline each
// clip path becomes and the soft masks' groups.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/doc_object.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/vector/svg/svg_importer.h"
#include "tests/common/cpu_time.h"
#include "tests/pdf/content/content_support.h"
#include "tests/vector/import_support.h"

namespace TQ {
namespace PDF {
namespace {

using Content::Test::BytesStream;
using Content::Test::StreamBytes;
using Test::Count;
using Test::EmptyDocument;

struct Imported {
  std::string content;
  std::string saved;
};

// Wraps `body` in a 200 x 200 SVG root that declares the xlink prefix, imports it into a fresh
// document and reads back the resulting form. Passing no loader is enough here because every
// reference in these tests is a fragment within the same text.
Imported Import(const std::string& body, bool save = false) {
  const std::string svg =
      "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='200' "
      "height='200'>" +
      body + "</svg>";
  // The document lives only for this call, so the result carries copied text and no pointers into
  // it.
  std::unique_ptr<CDom> dom = EmptyDocument();
  ISmartPtr<IStream> stream = BytesStream(svg);
  IRefObject* object = dom->GetDocProps()->ImportSVG(stream.Get(), 72, 0, 0, 0, nullptr);
  auto* doc = dynamic_cast<IDocObject*>(object);
  Imported result;
  // An import that gives no document object returns both strings empty. ClipOutlines then finds
  // nothing, so a test that expects no outline has to check separately that something was drawn.
  if (!doc) return result;
  auto* form = static_cast<IStreamObject*>(doc->GetDictionary());
  ISmartPtr<IStream> data;
  form->GetDecodedData(data, true);
  result.content = data ? StreamBytes(data.Get()) : "";
  if (save) result.saved = Test::SavedText(*dom, form);
  return result;
}

// The clipping paths set after the root's overflow clip, each as its figures' points.
struct Outline {
  std::vector<std::vector<double>> figures;  // x y x y ... per figure
  double box[4] = {0, 0, 0, 0};              // x0 y0 x1 y1 over all points
};

// Reads the content as a token stream: numbers pile up until an operator takes them, `m` opens a
// figure, `l` extends the last one and `W` closes the outline. Any other operator drops the
// figures gathered so far, so only straight-line figures written directly before `W` are seen.
// `W*` is one of those others: an even-odd clip path has to reach the content as an outline that
// works under the non-zero rule.
std::vector<Outline> ClipOutlines(const std::string& content) {
  std::vector<Outline> outlines;
  Outline current;
  std::vector<double> numbers;
  std::istringstream in(content);
  std::string token;
  bool sawRootClip = false;
  while (in >> token) {
    char* end = nullptr;
    const double value = std::strtod(token.c_str(), &end);
    // A token counts as a number only if strtod consumed all of it. Operators and names such as
    // `/X1` stop the conversion early and fall through to the operator branches.
    if (end && *end == 0) {
      numbers.push_back(value);
      continue;
    }
    // A move or line without exactly two operands, or a line before any move, is ignored but
    // leaves the figures gathered so far in place, since the last branch excludes `l` and `m`.
    if (token == "m" && numbers.size() == 2) {
      current.figures.push_back(numbers);
    } else if (token == "l" && numbers.size() == 2 && !current.figures.empty()) {
      current.figures.back().insert(current.figures.back().end(), numbers.begin(), numbers.end());
    } else if (token == "W") {
      // The first `W` belongs to the root's overflow clip and is not recorded; it only sets the
      // flag for those that follow.
      if (sawRootClip) {
        // The box starts inside out, with the largest value as minimum and its negative as
        // maximum, so the first point sets all four sides.
        double x0 = std::numeric_limits<double>::max(), y0 = x0, x1 = -x0, y1 = -x0;
        for (const auto& f : current.figures)
          for (size_t i = 0; i + 1 < f.size(); i += 2) {
            x0 = std::min(x0, f[i]), x1 = std::max(x1, f[i]);
            y0 = std::min(y0, f[i + 1]), y1 = std::max(y1, f[i + 1]);
          }
        current.box[0] = x0, current.box[1] = y0, current.box[2] = x1, current.box[3] = y1;
        outlines.push_back(current);
      }
      sawRootClip = true;
      current = {};
    } else if (token != "l" && token != "m") {
      current = {};
    }
    // Operands belong to one operator only, so they are cleared after each one, known or not.
    numbers.clear();
  }
  return outlines;
}

// Every case clips a single element or group, so one outline is expected after the root's clip.
// ClipOutlines does not apply `cm`, so the boxes are in the drawing's own coordinates with y
// pointing down.
TEST(SvgClip, ClipPathsBecomeOneOutlineInTheElementsSpace) {
  struct Case {
    const char* name;
    std::string body;
    size_t figures;
    double box[4];
  };
  // Five points joined in an order that crosses itself. The centre is wound around twice: the
  // non-zero rule fills it and one outline remains, while even-odd leaves it open and adds the
  // hole as a second figure. The outer box is the same for both.
  const std::string star = "points='50,5 80,95 5,40 95,40 20,95'";
  // Some boxes worked out. The unit-box case takes half of the width 30 from x 10, hence 25. The
  // `use` case moves the rectangle to 5..15 by 3..13 and then doubles it to 10..30 by 6..26. In
  // the symbol case the 10 x 10 viewBox meets 100 x 50 at scale 5 and is centred, so it covers x
  // 45..95, and half of that ends at 70. In the last case neither a group nor a line adds an area,
  // and what is left is a figure with all its points at the origin.
  const Case cases[] = {
      {"two overlapping rectangles unite",
       "<clipPath id='c'><rect width='50' height='50'/><rect x='25' y='25' width='50' "
       "height='50'/></clipPath>"
       "<rect width='200' height='200' clip-path='url(#c)'/>",
       1,
       {0, 0, 75, 75}},
      {"a non-zero star is one figure",
       "<clipPath id='c'><polygon " + star +
           "/></clipPath><rect width='200' height='200' clip-path='url(#c)'/>",
       1,
       {5, 5, 95, 95}},
      {"an even-odd star leaves its centre out",
       "<clipPath id='c'><polygon clip-rule='evenodd' " + star +
           "/></clipPath><rect width='200' height='200' clip-path='url(#c)'/>",
       2,
       {5, 5, 95, 95}},
      {"the clip path's transform",
       "<clipPath id='c' transform='translate(10 20) scale(2)'><rect width='10' height='5'/></clipPath>"
       "<rect width='200' height='200' clip-path='url(#c)'/>",
       1,
       {10, 20, 30, 30}},
      {"a child's own clip path intersects it",
       "<clipPath id='i'><rect x='30' y='30' width='60' height='60'/></clipPath>"
       "<clipPath id='c'><rect width='60' height='60' clip-path='url(#i)'/></clipPath>"
       "<rect width='200' height='200' clip-path='url(#c)'/>",
       1,
       {30, 30, 60, 60}},
      {"the clip path's own clip path intersects it",
       "<clipPath id='i'><rect x='30' y='30' width='60' height='60'/></clipPath>"
       "<clipPath id='c' clip-path='url(#i)'><rect width='60' height='60'/></clipPath>"
       "<rect width='200' height='200' clip-path='url(#c)'/>",
       1,
       {30, 30, 60, 60}},
      {"bounding-box units clip to the element's box",
       "<clipPath id='c' clipPathUnits='objectBoundingBox'><rect width='1' height='1'/></clipPath>"
       "<rect x='10' y='20' width='30' height='40' clip-path='url(#c)'/>",
       1,
       {10, 20, 40, 60}},
      {"a clip path nested in bounding-box units measures against the unit box",
       "<clipPath id='i' clipPathUnits='objectBoundingBox'><rect width='0.5' height='1'/></clipPath>"
       "<clipPath id='c' clipPathUnits='objectBoundingBox' clip-path='url(#i)'><rect width='1' "
       "height='1'/></clipPath><rect x='10' y='20' width='30' height='40' clip-path='url(#c)'/>",
       1,
       {10, 20, 25, 60}},
      {"a group's box is its children's",
       "<clipPath id='c' clipPathUnits='objectBoundingBox'><rect width='1' height='1'/></clipPath>"
       "<g clip-path='url(#c)'><rect x='10' y='10' width='10' height='10'/>"
       "<g transform='translate(50 0)'><rect y='30' width='10' height='10'/></g></g>",
       1,
       {10, 10, 60, 40}},
      {"a use inside moves its shape by x before the clip's transform",
       "<rect id='r' width='10' height='10' transform='translate(0 3)'/>"
       "<clipPath id='c' transform='scale(2)'><use xlink:href='#r' x='5'/></clipPath>"
       "<rect width='200' height='200' clip-path='url(#c)'/>",
       1,
       {10, 6, 30, 26}},
      {"a use of a symbol measures what the symbol draws in the use's viewport (written where the "
       "use's x and y place it)",
       "<symbol id='s' viewBox='0 0 10 10' overflow='visible'><rect width='10' height='10'/></symbol>"
       "<clipPath id='c' clipPathUnits='objectBoundingBox'><rect width='0.5' height='1'/></clipPath>"
       "<use xlink:href='#s' x='20' y='30' width='100' height='50' clip-path='url(#c)'/>",
       1,
       {45, 30, 70, 80}},
      {"a nested svg's box is what it draws through its viewBox",
       "<clipPath id='c' clipPathUnits='objectBoundingBox'><rect width='1' height='1'/></clipPath>"
       "<g clip-path='url(#c)'><svg x='10' y='10' width='40' height='20' viewBox='0 0 4 2' "
       "overflow='visible'>"
       "<rect width='4' height='2'/></svg></g>",
       1,
       {10, 10, 50, 30}},
      {"a clip path without shapes clips everything away",
       "<clipPath id='c'><g><rect width='9' height='9'/></g><line x2='9' y2='9'/></clipPath>"
       "<rect width='200' height='200' clip-path='url(#c)'/>",
       1,
       {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Outline> outlines = ClipOutlines(Import(c.body).content);
    // This has to stop the test, because the lines below index the first outline.
    ASSERT_EQ(outlines.size(), 1u);
    EXPECT_EQ(outlines[0].figures.size(), c.figures);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(outlines[0].box[i], c.box[i], 1e-3);
  }
  // An unresolved reference leaves the element unclipped.
  const Imported unclipped = Import("<rect width='9' height='9' clip-path='url(#none)'/>");
  // The list would also be empty if the import had failed, so the fill count on the next line
  // proves that the rectangle was really drawn.
  EXPECT_TRUE(ClipOutlines(unclipped.content).empty());
  EXPECT_EQ(Count(unclipped.content, "\nf\n"), 1u);
}

// The first part checks how a mask is written and which rectangle it covers; the table after it
// covers masks that hide the element and a reference that resolves to nothing.
TEST(SvgClip, MasksAreLuminositySoftMasksOverTheirRectangle) {
  // The default rectangle in bounding-box units: -10 % and 120 % of the box.
  const Imported masked = Import(
      "<mask id='m'><rect width='200' height='200' fill='white'/></mask>"
      "<rect x='10' y='20' width='100' height='50' fill='red' mask='url(#m)'/>",
      true);
  // The masked element is painted through one XObject under one graphics state, so the form's own
  // content holds a single `gs` and a single `Do`.
  EXPECT_EQ(Count(masked.content, " gs\n"), 1u);
  EXPECT_EQ(Count(masked.content, " Do\n"), 1u);
  EXPECT_NE(masked.saved.find("/S /Luminosity"), std::string::npos);
  EXPECT_NE(masked.saved.find("/CS /DeviceRGB"), std::string::npos);
  std::string compact;
  // The array may be broken over lines or padded in the saved file. Newlines become spaces here,
  // and the next loop reduces each run of spaces to one, so that the box can be searched for as
  // plain text.
  for (char ch : masked.saved) compact += (ch == '\n' || ch == ' ') ? ' ' : ch;
  std::string squeezed;
  for (char ch : compact)
    if (!(ch == ' ' && !squeezed.empty() && squeezed.back() == ' ')) squeezed += ch;
  // The element's box is 10 20 100 50. Ten percent of each side gives x = 10 - 10 = 0 and y = 20 -
  // 5 = 15, and 120 percent gives a size of 120 x 60, so the far corner is at 120 75.
  EXPECT_NE(squeezed.find("/BBox [ 0 15 120 75 ]"), std::string::npos);

  struct Case {
    const char* name;
    std::string body;
    size_t fills, draws;
  };
  // A hidden element leaves neither a fill nor a `Do` in the form's content, while an unmasked one
  // is filled directly without a group. The path in the last case runs along y = 0, so its box has
  // no height and gives bounding-box units nothing to measure against.
  const Case cases[] = {
      {"a mask of width 0 hides the element",
       "<mask id='m' width='0'><rect width='9' height='9' fill='white'/></mask>"
       "<rect width='9' height='9' mask='url(#m)'/>",
       0, 0},
      {"a user-space mask of negative height hides the element",
       "<mask id='m' maskUnits='userSpaceOnUse' height='-5'><rect width='9' height='9'/></mask>"
       "<rect width='9' height='9' mask='url(#m)'/>",
       0, 0},
      {"a missing mask leaves the element unmasked", "<rect width='9' height='9' mask='url(#gone)'/>", 1, 0},
      {"an element of no size in bounding-box units is hidden",
       "<mask id='m'><rect width='9' height='9' fill='white'/></mask>"
       "<path d='M0 0 L10 0' stroke='red' mask='url(#m)'/>",
       0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Imported imported = Import(c.body);
    EXPECT_EQ(Count(imported.content, "\nf\n"), c.fills);
    EXPECT_EQ(Count(imported.content, " Do\n"), c.draws);
  }
}

TEST(SvgClip, LargeAndDeepClipPathsAndMasksEndQuickly) {
  std::string many = "<clipPath id='c'>";
  // The centres run over 0..199 in both directions, so with radius 7 the union reaches from -7 to
  // 206 in x, which the check at the end relies on.
  for (int i = 0; i < 10000; ++i)
    many += "<circle cx='" + std::to_string(i % 200) + "' cy='" + std::to_string(i / 50) + "' r='7'/>";
  many += "</clipPath><rect width='200' height='200' clip-path='url(#c)'/>";
  // Chains of clip paths and masks, each naming the next, deeper than the element limit.
  std::string clips, masks;
  // The clip paths are chained through their own `clip-path` attribute, the masks through the
  // rectangle inside each one. The last link names an id that is never defined, so the chains are
  // deep but not circular.
  for (int i = 0; i < 2000; ++i) {
    const std::string next = std::to_string(i + 1);
    clips += "<clipPath id='c" + std::to_string(i) + "' clip-path='url(#c" + next +
             ")'><rect width='9' "
             "height='9'/></clipPath>";
    masks += "<mask id='m" + std::to_string(i) + "'><rect width='9' height='9' fill='white' mask='url(#m" +
             next + ")'/></mask>";
  }
  clips += "<rect width='9' height='9' clip-path='url(#c0)'/>";
  masks += "<rect width='9' height='9' mask='url(#m0)'/>";
  // A clip path of a thousand shapes on a thousand elements ends at the budget of instanced
  // elements.
  std::string reused = "<clipPath id='k'>";
  // Without a budget this would build 1000 x 1000, that is a million, clip shapes from a short
  // text.
  for (int i = 0; i < 1000; ++i) reused += "<rect x='" + std::to_string(i % 200) + "' width='1' height='9'/>";
  reused += "</clipPath>";
  for (int i = 0; i < 1000; ++i) reused += "<rect width='9' height='9' clip-path='url(#k)'/>";
  // The bodies are taken by pointer, which lets the loop recognise the circles by address and
  // check their outline as well.
  for (const std::string* body : {&many, &clips, &masks, &reused}) {
    Imported imported;
    const double seconds = Testing::CpuSeconds([&] { imported = Import(*body); });
    // CPU time is measured rather than elapsed time, and the limit is scaled by the sanitizer
    // factor.
    EXPECT_LT(seconds, 2 * Testing::kSanitizerSlowdown);
    // Running into a limit must still give a drawing; an import that gave up altogether would be
    // quick too.
    EXPECT_FALSE(imported.content.empty());
    // Ten thousand circles flatten to far more points than a metafile's clip region takes: their
    // union still clips to where they lie, not to nothing.
    if (body == &many) {
      const std::vector<Outline> outlines = ClipOutlines(imported.content);
      ASSERT_EQ(outlines.size(), 1u);
      EXPECT_NEAR(outlines[0].box[0], -7, 0.1);
      EXPECT_NEAR(outlines[0].box[2], 206, 0.1);
    }
  }
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
