/*
 * Character ranges, word bounds and replacements are checked on CTextRegion, which pairs a string
 * with one quad per character. The helpers build regions whose quads sit at known x positions, so
 * a test can tell from a single coordinate which quad it got. Ranges are half-open, and calls with
 * bad arguments are expected to raise an engine error.
 */
#include "engine/content/text/text_region.h"

#include <gtest/gtest.h>

#include "engine/foundation/app/app.h"
#include "engine/foundation/errors.h"
#include "engine/graphics/regions/region.h"
#include "tests/common/engine_error.h"

namespace TQ::Content {
namespace {

using ::TQ::Testing::ErrorOf;

// Quad k of a region spans x from k to k + 1 (plus `shift`).
ISmartPtr<Graphics::IRegion> Quads(uint32_t count, double shift = 0) {
  ISmartPtr<Graphics::IRegion> region(CApp::Instance()->GetFactory()->CreateRegion().Get());
  for (uint32_t k = 0; k < count; ++k) {
    const double x = k + shift;
    // The first corner lies at k plus shift, which is why the tests read p[0].x to identify a
    // quad.
    region->Add(tq_quad{{{x, 0}, {x + 1, 0}, {x, 1}, {x + 1, 1}}});
  }
  return region;
}

// Takes the number of quads from the text, so character k has its quad at x = k.
ISmartPtr<CTextRegion> Make(std::u16string_view text) {
  return MakeRef<CTextRegion>(Quads(static_cast<uint32_t>(text.size())).Get(), text);
}

TEST(TextRegion, CharactersTextAndSubRegionsCheckTheirRanges) {
  ISmartPtr<CTextRegion> region = Make(u"abcdef");
  EXPECT_EQ(region->GetChar(2), u'c');
  EXPECT_EQ(GetRefStringText(region->GetText(1, 4).Get()), u"bcd");
  // An empty range gives an empty region here, while GetText refuses the same range 3 to 3 below.
  EXPECT_EQ(region->GetSubRegion(3, 3)->GetCount(), 0u);
  EXPECT_EQ(region->GetSubRegion(1, 3)->GetCount(), 2u);
  tq_quad quad;
  region->GetCharQuad(5, quad);
  EXPECT_EQ(quad.p[0].x, 5);
  struct Case {
    const char* name;
    // A plain function pointer takes no capturing lambda, so the region is handed in as an
    // argument.
    void (*action)(CTextRegion&);
  };
  const Case errors[] = {
      {"GetText of an empty range", [](CTextRegion& r) { r.GetText(3, 3); }},
      {"GetText past the end", [](CTextRegion& r) { r.GetText(3, 7); }},
      {"GetSubRegion reversed", [](CTextRegion& r) { r.GetSubRegion(3, 2); }},
      {"GetSubRegion past the end", [](CTextRegion& r) { r.GetSubRegion(0, 7); }},
      {"GetChar past the end", [](CTextRegion& r) { r.GetChar(6); }},
      {"GetCharQuad past the end",
       [](CTextRegion& r) {
         tq_quad q;
         r.GetCharQuad(6, q);
       }},
  };
  for (const Case& c : errors) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorOf([&] { c.action(*region); }), ErrorOutOfRange);
  }
}

// The position goes in by reference and comes back as the start of the word, while the end is
// returned. On the space of "ab cd" the following word, 3 to 5, is taken. At the end of the text
// the result is -1 and the position stays. In "x, (yz)" the brackets are left out, giving 4 to 6,
// but the leading comma of ",ab" is included.
TEST(TextRegion, WordBoundsAroundAPosition) {
  struct Case {
    std::u16string_view text;
    uint32_t position;
    uint32_t start;
    int32_t end;
  };
  const Case cases[] = {
      {u"ab cd", 4, 3, 5},  {u"ab cd", 2, 3, 5}, {u"ab cd", 0, 0, 2},
      {u"ab cd", 5, 5, -1}, {u",ab", 2, 0, 3},   {u"x, (yz)", 5, 4, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    ISmartPtr<CTextRegion> region = Make(c.text);
    uint32_t position = c.position;
    EXPECT_EQ(region->GetWordBounds(position), c.end);
    EXPECT_EQ(position, c.start);
  }
}

TEST(TextRegion, ReplaceKeepsTextAndQuadsAligned) {
  ISmartPtr<CTextRegion> region = Make(u"abcdef");
  // Three new characters and two more positions for what follows them.
  ISmartPtr<Graphics::IRegion> fresh = Quads(5, 100);
  // Quads 1 and 2 go with "bc". Of the five fresh quads 100 to 102 serve "XYZ", and 103 and 104
  // replace those of "d" and "e", so "f" alone keeps its old quad at 5.
  region->Replace(1, 2, u"XYZ", fresh.Get());
  EXPECT_EQ(region->GetTextValue(), u"aXYZdef");
  // Seven is 6 - 2 + 3; the check must stop the test on failure because the loop below reads seven
  // quads.
  ASSERT_EQ(region->GetRegion()->GetCount(), 7u);
  const double expected[] = {0, 100, 101, 102, 103, 104, 5};
  for (uint32_t k = 0; k < 7; ++k) {
    tq_quad q;
    region->GetCharQuad(k, q);
    EXPECT_EQ(q.p[0].x, expected[k]) << k;
  }
  ISmartPtr<Graphics::IRegion> none = Quads(0);
  region->Replace(0, 0, u"", none.Get());
  EXPECT_EQ(region->GetTextValue(), u"aXYZdef");
  // One new character needs at least one quad, and this region has none. The next call fails on
  // its range instead: 6 + 2 exceeds the seven characters. Neither may change the text.
  EXPECT_EQ(ErrorOf([&] { region->Replace(0, 0, u"Q", none.Get()); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { region->Replace(6, 2, u"", none.Get()); }), ErrorOutOfRange);
  EXPECT_EQ(region->GetTextValue(), u"aXYZdef");
}

}  // namespace
}  // namespace TQ::Content
