/*
 * Lays out MathML texts with an installed math font and measures the objects that result,
 * comparing positions with the constants the font itself gives. A Formula owns all that one layout
 * needs, from font and parsed text to page and target group, and Run fills the group. Tests then
 * walk the group with Item, Child and Texts and measure with Extent. Extent asks the layout that
 * ran last, so an object must be measured before another Formula runs and while its own Formula
 * lives. In layout space y grows downward and the baseline lies at 0, so what stands above it is
 * negative.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/content/model/rc_holder.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/model/rich_object.h"
#include "engine/content/text/rich_text.h"
#include "engine/content/text/text_style.h"
#include "engine/fonts/programs/math_font.h"
#include "engine/fonts/programs/truetype_font.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/vector/mathml/math_layout.h"
#include "engine/vector/mathml/math_layout_support.h"
#include "tests/common/engine_error.h"

namespace TQ::Math {
namespace {

using Content::IRichObject;
using ::TQ::Testing::ErrorOf;

ISmartPtr<IFontFile> SystemFont(const char16_t* family) {
  ISmartPtr<IFontFile> font;
  CApp::Instance()->OpenSystemFontFile(font, family, 0x508, 0);
  return font;
}

// Needs a font file that was opened as a CTrueTypeFont; the math constants are reached through
// that class.
IMathFont* MathOf(IFontFile* font) { return dynamic_cast<CTrueTypeFont*>(font)->GetMathFont(); }

// An index past the end gives null, so a missing object can be told from a present one. The object
// passed in must be a group.
IRichObject* Child(IRichObject* group, uint32_t index) {
  Content::IRichCollectionEx* children = ChildrenOf(group);
  return index < children->GetCount() ? children->GetAt(index) : nullptr;
}

uint32_t CountOf(IRichObject* group) { return ChildrenOf(group)->GetCount(); }

// The f entry of the matrix is the vertical shift, which for a text object is where its baseline
// lies, unlike the top of its extent.
double MatrixF(IRichObject* object) {
  tq_matrix m;
  object->GetMatrix(m);
  return m.f;
}

// Every text object below the object, depth first.
void Texts(IRichObject* object, std::vector<Content::IRichTextEx*>& out) {
  if (object->GetType() == Content::RichObjectText) out.push_back(static_cast<Content::IRichTextEx*>(object));
  // Objects that are neither text nor group, such as rules, have no children to visit and end the
  // walk here.
  if (object->GetType() != Content::RichObjectGroup) return;
  for (uint32_t i = 0; i < CountOf(object); ++i) Texts(Child(object, i), out);
}

// What an object of the formula laid out last covers.
MathLayout* g_last = nullptr;
// Valid after a Run, and just for objects of the Formula that ran last, as g_last is replaced by
// each Run.
tq_rect Extent(IRichObject* object) { return g_last->ExtentOf(object); }

// One formula laid out into a fresh page with the math font of the given family.
class Formula {
 public:
  // The family serves twice, for the font file that is measured and for the style that draws, and
  // both must name the same font or the expected positions would not match the drawn ones.
  explicit Formula(const std::string& text, const char16_t* family = u"Latin Modern Math") {
    font = SystemFont(family);
    document.LoadFromText(text.data(), static_cast<uint32_t>(text.size()));
    page = holder.AddPage(0, 0, 0);
    target = page->GetRootCollection()->CreateObject(0, Content::RichObjectGroup);
    style = page->CreateTextStyle(nullptr);
    style->SetFontByName(family, 12, 400, false, 5);
    layout.Init(document.GetRoot());
  }
  // The layout is cleared while the page, the document and the font are still alive, since members
  // are destroyed after this body has run.
  ~Formula() { layout.Clear(); }
  IRichObject* Run() {
    g_last = &layout;
    return layout.Layout(target, style, font.Get(), 72);
  }
  // Must agree with the size given to SetFontByName in the constructor, as the tests multiply the
  // font's constants by it.
  double Size() const { return 12; }
  IMathFont* Math() { return MathOf(font.Get()); }
  // The formula's n-th object after the bounding rectangle.
  IRichObject* Item(uint32_t n) { return Child(target, n + 1); }

  ISmartPtr<IFontFile> font;
  XML::Document document;
  Content::CRCHolder holder;
  ISmartPtr<Content::IRichContentEx> page;
  IRichObject* target = nullptr;
  Content::ITextStyle* style = nullptr;
  // Declared last and so destroyed first, before the page and the document it worked on.
  MathLayout layout;
};

std::string Math(const std::string& body) { return "<math>" + body + "</math>"; }

TEST(MathLayouts, TheRootMustBeAMathElementAndAnEmptyFormulaGivesAnEmptyBox) {
  {
    Formula f("<mrow><mi>x</mi></mrow>");
    // At this level a root other than math gives a null result and raises no error.
    EXPECT_EQ(f.Run(), nullptr);
  }
  {
    Formula f("<m:math xmlns:m=\"http://www.w3.org/1998/Math/MathML\"><m:mi>x</m:mi></m:math>");
    // The m: prefix must not matter: elements are known by their local name, and success returns
    // the target group itself.
    ASSERT_EQ(f.Run(), f.target);
    EXPECT_GT(f.layout.GetLayoutRect().width, 0);
  }
  {
    // Loose text, a direct mspace of 50pt, an unknown element and text directly in a row all add
    // nothing to the box, yet the layout still succeeds and returns its group.
    Formula f(Math("text<mspace width=\"50pt\"/><unknown/><mrow>loose</mrow>"));
    ASSERT_EQ(f.Run(), f.target);
    const tq_rect r = f.layout.GetLayoutRect();
    EXPECT_EQ(r.width, 0);
    EXPECT_EQ(r.height, 0);
  }
}

TEST(MathLayouts, RowsAbutOnTheBaselineAndRightToLeftRowsRunBackwards) {
  for (bool rtl : {false, true}) {
    SCOPED_TRACE(rtl);
    Formula f(std::string("<math") + (rtl ? " dir=\"rtl\"" : "") + "><mi>x</mi><mn>2</mn></math>");
    ASSERT_TRUE(f.Run());
    const tq_rect x = Extent(f.Item(0));
    const tq_rect two = Extent(f.Item(1));
    // In document order x comes first. Left to right, the 2 begins where x ends; right to left,
    // the 2 ends where x begins.
    if (rtl)
      EXPECT_NEAR(two.x + two.width, x.x, 1e-6);
    else
      EXPECT_NEAR(two.x, x.x + x.width, 1e-6);
    EXPECT_EQ(MatrixF(f.Item(1)), 0);
    // The formula's box is the bounds of its group.
    const tq_rect r = f.layout.GetLayoutRect();
    tq_rect group{};
    // With an identity matrix the group's bounds stay in layout space and can be compared with the
    // layout's own rectangle.
    f.target->GetBounds(tq_matrix(), group);
    EXPECT_NEAR(group.x, r.x, 1e-6);
    EXPECT_NEAR(group.width, r.width, 1e-6);
    EXPECT_LT(r.y, 0) << "the ascent lies above the baseline";
    EXPECT_GT(r.y + r.height, 0);
  }
}

TEST(MathLayouts, ScriptsSitAtTheFontsShiftsBesideTheBase) {
  // Two fonts with their own constants show that the shifts are read from the font and are not
  // fixed numbers.
  for (const char16_t* family : {u"Latin Modern Math", u"STIX Math"}) {
    SCOPED_TRACE(std::string(family, family + std::char_traits<char16_t>::length(family)));
    Formula f(Math("<msubsup><mi>x</mi><mn>1</mn><mn>2</mn></msubsup><msup><mi>y</mi><mi>n</mi></msup>"),
              family);
    ASSERT_TRUE(f.Run());
    IRichObject* subsup = f.Item(0);
    // The children come in the order base, subscript, superscript, which the indices below rely
    // on.
    ASSERT_EQ(CountOf(subsup), 3u);
    const double size = f.Size();
    EXPECT_NEAR(MatrixF(Child(subsup, 1)), f.Math()->GetSubscriptShiftDown() * size, 1e-6);
    // The font gives the shift up as a positive share of the size, so it is negated here, while
    // the subscript's shift down keeps its sign.
    EXPECT_NEAR(MatrixF(Child(subsup, 2)), -f.Math()->GetSuperscriptShiftUp() * size, 1e-6);
    const tq_rect base = Extent(Child(subsup, 0));
    EXPECT_NEAR(Extent(Child(subsup, 1)).x, base.x + base.width, 1e-6);
    EXPECT_NEAR(Extent(Child(subsup, 2)).x, base.x + base.width, 1e-6);
    // Scripts are one level smaller.
    std::vector<Content::IRichTextEx*> texts;
    Texts(Child(subsup, 2), texts);
    ASSERT_EQ(texts.size(), 1u);
    // The font's scale is a ratio: at 0.7, for instance, a script of a 12 point formula would be
    // 8.4 points.
    EXPECT_NEAR(texts[0]->GetLastStyle()->GetFontSize(), size * f.Math()->GetScriptPercentScaleDown(), 1e-6);
  }
}

TEST(MathLayouts, FractionPartsClearTheRuleByTheGapMinimaInDisplayAndInline) {
  for (bool display : {false, true}) {
    SCOPED_TRACE(display);
    Formula f(
        std::string("<math display=\"") + (display ? "block" : "inline") +
        "\"><mfrac><mrow><msup><mi>x</mi><mn>2</mn></msup></mrow><mrow><mi>y</mi><mo>+</mo><mn>1</mn></mrow>"
        "</mfrac></math>");
    ASSERT_TRUE(f.Run());
    IRichObject* fraction = f.Item(0);
    // Numerator, denominator and then the rule, although the rule is drawn between the two.
    ASSERT_EQ(CountOf(fraction), 3u);
    const tq_rect numerator = Extent(Child(fraction, 0));
    const tq_rect denominator = Extent(Child(fraction, 1));
    const tq_rect rule = Extent(Child(fraction, 2));
    IMathFont* math = f.Math();
    const double size = f.Size();
    EXPECT_NEAR(rule.height, math->GetFractionRuleThickness() * size, 1e-6);
    // The middle of the rule, not its edge, lies on the math axis, which runs above the baseline
    // and so has a negative y.
    EXPECT_NEAR(rule.y + rule.height / 2, -math->GetAxisHeight() * size, 1e-6);
    // The gap is a minimum, not an exact distance, because the font's own shifts may push the part
    // further away. The minimum itself depends on display or inline style, which is why both are
    // run.
    EXPECT_GE(rule.y - (numerator.y + numerator.height),
              math->GetFractionNumeratorGapMin(display) * size - 1e-6);
    EXPECT_GE(denominator.y - (rule.y + rule.height),
              math->GetFractionDenominatorGapMin(display) * size - 1e-6);
    // Centred over the rule, which is as wide as the wider part.
    EXPECT_NEAR(rule.width, std::max(numerator.width, denominator.width), 1e-6);
    EXPECT_NEAR(numerator.x + numerator.width / 2, rule.x + rule.width / 2, 1e-6);
    EXPECT_NEAR(denominator.x + denominator.width / 2, rule.x + rule.width / 2, 1e-6);
  }
  // Without a rule nothing is drawn between the parts, which still keep their gaps.
  Formula f(Math("<mfrac linethickness=\"0\"><mi>a</mi><mi>b</mi></mfrac>"));
  ASSERT_TRUE(f.Run());
  // The rule would be the third child, so a count of two shows that no rule object was made.
  EXPECT_EQ(CountOf(f.Item(0)), 2u);
}

TEST(MathLayouts, LimitsStandCentredOverAndUnderTheBaseClearOfIt) {
  Formula f(
      Math("<munderover><mo>&#x2211;</mo><mrow><mi>i</mi><mo>=</mo><mn>1</mn></mrow><mi>n</mi>"
           "</munderover><mover accent=\"true\"><mi>x</mi><mo>^</mo></mover>"));
  ASSERT_TRUE(f.Run());
  IRichObject* sum = f.Item(0);
  // Base, lower limit and upper limit, in that order.
  ASSERT_EQ(CountOf(sum), 3u);
  const tq_rect base = Extent(Child(sum, 0));
  const tq_rect under = Extent(Child(sum, 1));
  const tq_rect over = Extent(Child(sum, 2));
  const double centre = base.x + base.width / 2;
  EXPECT_NEAR(under.x + under.width / 2, centre, 1e-6);
  EXPECT_NEAR(over.x + over.width / 2, centre, 1e-6);
  IMathFont* math = f.Math();
  const double size = f.Size();
  EXPECT_GE(under.y - (base.y + base.height), math->GetLowerLimitGapMin() * size - 1e-6);
  EXPECT_GE(base.y - (over.y + over.height), math->GetUpperLimitGapMin() * size - 1e-6);
  // The gap above is measured from edge to edge, whereas this distance runs from the bottom of the
  // base to the limit's baseline, hence MatrixF. Both minima must hold, and the larger demand
  // decides.
  EXPECT_GE(MatrixF(Child(sum, 1)) - (base.y + base.height),
            math->GetLowerLimitBaselineDropMin() * size - 1e-6);
  EXPECT_GE(base.y - MatrixF(Child(sum, 2)), math->GetUpperLimitBaselineRiseMin() * size - 1e-6);
  // An accent keeps the base's size.
  std::vector<Content::IRichTextEx*> texts;
  // The accent is the second child of the mover, which is the second object of the formula.
  Texts(Child(f.Item(1), 1), texts);
  ASSERT_EQ(texts.size(), 1u);
  // A script in this place would be scaled down from 12.
  EXPECT_NEAR(texts[0]->GetLastStyle()->GetFontSize(), 12, 1e-9);
}

TEST(MathLayouts, SemanticsShowsItsPresentationAndPhantomsReserveRoomAndDrawNothing) {
  Formula plain(Math("<mi>x</mi><mo>+</mo><mi>y</mi>"));
  ASSERT_TRUE(plain.Run());
  Formula wrapped(
      Math("<semantics><mrow><mi>x</mi><mo>+</mo><mi>y</mi></mrow>"
           "<annotation encoding=\"application/x-tex\">x+y</annotation></semantics>"));
  ASSERT_TRUE(wrapped.Run());
  // Equal widths show that the annotation adds nothing beside the presentation row.
  EXPECT_NEAR(wrapped.layout.GetLayoutRect().width, plain.layout.GetLayoutRect().width, 1e-6);
  Formula phantom(Math("<mi>x</mi><mphantom><mo>+</mo></mphantom><mi>y</mi>"));
  ASSERT_TRUE(phantom.Run());
  // The hidden plus still takes its full width, together with any operator spacing around it.
  EXPECT_NEAR(phantom.layout.GetLayoutRect().width, plain.layout.GetLayoutRect().width, 1e-6);
  std::vector<Content::IRichTextEx*> texts;
  Texts(phantom.target, texts);
  EXPECT_EQ(texts.size(), 2u) << "only x and y are drawn";
}

TEST(MathLayouts, MathVariantsOutsideTheBasicPlaneAreWrittenAsMathFontGlyphs) {
  Formula f(Math("<mi mathvariant=\"bold\">x</mi><mi>ab</mi>"));
  ASSERT_TRUE(f.Run());
  std::vector<Content::IRichTextEx*> texts;
  Texts(f.target, texts);
  ASSERT_EQ(texts.size(), 2u);
  auto* glyphStyle = dynamic_cast<Content::ITextStyleEx*>(texts[0]->GetLastStyle());
  ASSERT_NE(glyphStyle, nullptr);
  // A bold x is U+1D431, which needs two UTF-16 units as text. It is written as one glyph number
  // instead, and the style carries the flag that says how to read it.
  EXPECT_TRUE(glyphStyle->IsGlyphIndexed());
  const std::u16string bold(texts[0]->GetText()->GetText());
  ASSERT_EQ(bold.size(), 1u);
  EXPECT_EQ(bold[0], f.font->GlyphIdFromCode(0x1D431, true));
  EXPECT_NE(bold[0], 0);
  EXPECT_EQ(std::u16string(texts[1]->GetText()->GetText()), u"ab");
  // An identifier of two letters is upright by default, so it stays ordinary text with an ordinary
  // style.
  EXPECT_FALSE(dynamic_cast<Content::ITextStyleEx*>(texts[1]->GetLastStyle())->IsGlyphIndexed());
}

TEST(MathLayouts, RadicalsTallerThanTheLargestVariantAreAssembledOnTheAxis) {
  std::string tall = "<mtable>";
  // Twelve rows make the table taller than the font's largest ready-made radical, which forces the
  // sign to be built from parts.
  for (int i = 0; i < 12; ++i) tall += "<mtr><mtd><mn>" + std::to_string(i) + "</mn></mtd></mtr>";
  tall += "</mtable>";
  Formula f(Math("<msqrt>" + tall + "</msqrt>"));
  ASSERT_TRUE(f.Run());
  IRichObject* root = f.Item(0);
  // The base row, then the sign, then the bar.
  ASSERT_EQ(CountOf(root), 3u);
  const tq_rect base = Extent(Child(root, 0));
  IRichObject* sign = Child(root, 1);
  ASSERT_EQ(sign->GetType(), Content::RichObjectGroup);
  EXPECT_GT(CountOf(sign), 1u) << "an assembly of parts";
  const tq_rect signBox = Extent(sign);
  EXPECT_GE(signBox.height, base.height);
  const tq_rect bar = Extent(Child(root, 2));
  // The bar must join the sign's right edge; half a point is allowed here, whereas its width must
  // match the base exactly.
  EXPECT_NEAR(bar.x, signBox.x + signBox.width, 0.5);
  EXPECT_NEAR(bar.width, base.width, 1e-6);
  // The bar ends at or above the top of the base, so it does not cut into it.
  EXPECT_LE(bar.y + bar.height, base.y + 1e-6);
  // A short base takes one variant glyph.
  Formula small(Math("<msqrt><mi>x</mi></msqrt>"));
  ASSERT_TRUE(small.Run());
  IRichObject* one = Child(small.Item(0), 1);
  // One variant glyph may stand alone as a text object or be wrapped in a group of one; both are
  // accepted.
  EXPECT_TRUE(one->GetType() == Content::RichObjectText || CountOf(one) == 1u);
}

TEST(MathLayouts, FencesAndSeparatorsAndEmptyOnesDrawNothing) {
  struct Case {
    const char* fenced;
    // The signs and numbers in drawing order. Blanks in the separators are skipped and the last
    // one repeats: with "; ," and four numbers, the gaps get a semicolon, a comma and a comma
    // again. An open or close attribute that is empty or blank gives no fence.
    std::u16string text;
  } cases[] = {
      {"<mfenced><mn>1</mn><mn>2</mn><mn>3</mn></mfenced>", u"(1,2,3)"},
      {"<mfenced separators=\"; ,\"><mn>1</mn><mn>2</mn><mn>3</mn><mn>4</mn></mfenced>", u"(1;2,3,4)"},
      {"<mfenced separators=\"\" open=\"[\" close=\"]\"><mn>1</mn><mn>2</mn></mfenced>", u"[12]"},
      {"<mfenced open=\"\" close=\" \" separators=\" \"><mn>1</mn><mn>2</mn></mfenced>", u"12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fenced);
    Formula f(Math(c.fenced));
    ASSERT_TRUE(f.Run());
    std::vector<Content::IRichTextEx*> texts;
    Texts(f.target, texts);
    std::u16string shown;
    for (Content::IRichTextEx* text : texts) shown += text->GetText()->GetText();
    EXPECT_EQ(shown, c.text);
    // Pieces follow each other left to right.
    IRichObject* fenced = f.Item(0);
    // Starts at 1 to compare each piece with the one before it; the small margin demands that x
    // really grows.
    for (uint32_t i = 1; i < CountOf(fenced); ++i)
      EXPECT_GE(Extent(Child(fenced, i)).x, Extent(Child(fenced, i - 1)).x + 1e-3);
  }
}

TEST(MathLayouts, TablesLieOnAGridCentredOnTheBaselineWithClampedSpans) {
  Formula f(
      Math("<mtable><mtr><mtd><mn>1</mn></mtd><mtd><mn>2</mn></mtd></mtr>"
           "<mtr><mtd><mn>3</mn></mtd><mtd><mn>4</mn></mtd></mtr></mtable>"));
  ASSERT_TRUE(f.Run());
  const tq_rect table = Extent(f.Item(0));
  // The vertical middle of the table lies at y 0, the baseline.
  EXPECT_NEAR(table.y + table.height / 2, 0, 1e-6);
  // A cell spanning the first column's two rows sends the next row's first cell to grid row 2.
  Formula spans(
      Math("<mtable><mtr><mtd rowspan=\"2\"><mn>1</mn></mtd><mtd><mn>2</mn></mtd></mtr>"
           "<mtr><mtd><mn>3</mn></mtd></mtr></mtable>"));
  ASSERT_TRUE(spans.Run());
  IRichObject* grid = spans.Item(0);
  // The first index picks the row and the second the cell within it.
  const tq_rect one = Extent(Child(Child(grid, 0), 0));
  const tq_rect three = Extent(Child(Child(grid, 1), 0));
  EXPECT_GT(three.y, one.y + one.height / 2);
  // The 3 keeps the x of the 1, so the occupied slots move it down its column and not sideways.
  EXPECT_NEAR(three.x, one.x, 1e-6);
  // Spans of a billion rows or columns are clamped and laid out at once.
  Formula huge(
      Math("<mtable><mtr><mtd rowspan=\"1000000000\" columnspan=\"4294967295\"><mn>1</mn></mtd>"
           "<mtd columnspan=\"99999999999\"><mn>2</mn></mtd></mtr></mtable>"));
  ASSERT_TRUE(huge.Run());
  // The spans asked for are 1000000000 rows, 4294967295 columns, the largest 32-bit value, and
  // 99999999999 columns, which does not fit 32 bits. A finite height shows that none of them
  // reached the sizes.
  EXPECT_TRUE(std::isfinite(huge.layout.GetLayoutRect().height));
}

TEST(MathLayouts, DeepNestingIsRefusedAndHugeStretchesStayBounded) {
  // A tree deeper than any reader would give is built by hand.
  Formula f(Math(""));
  XML::Node* node = f.document.GetRoot();
  // The rows are added after Init was given the root, and Run still meets them because it walks
  // the tree itself. With 300 levels it must refuse, and with the 200 levels further down it must
  // succeed, so the limit lies between the two.
  for (int i = 0; i < 300; ++i) node = node->AppendChild(u"mrow", XML::XmlElement);
  node->AppendChild(u"mi", XML::XmlElement)->AppendText(u"x");
  EXPECT_EQ(ErrorOf([&] { f.Run(); }), ErrorInvalidFormat);
  std::string fine = "<mi>x</mi>";
  for (int i = 0; i < 200; ++i) fine = "<mrow>" + fine + "</mrow>";
  Formula ok(Math(fine));
  EXPECT_TRUE(ok.Run());
  // A radical over a row a million points tall is built of a bounded number of parts.
  Formula tall(Math("<msqrt><mspace/><mn mathsize=\"100000pt\">1</mn></msqrt>"));
  ASSERT_TRUE(tall.Run());
  IRichObject* sign = Child(tall.Item(0), 1);
  // A sign made of a single text object has no children to count, so the bound is checked just for
  // groups.
  if (sign->GetType() == Content::RichObjectGroup) {
    EXPECT_LE(CountOf(sign), kMaxStretchParts);
  }
  EXPECT_TRUE(std::isfinite(tall.layout.GetLayoutRect().height));
}

}  // namespace
}  // namespace TQ::Math
