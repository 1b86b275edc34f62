// The value readers of fixed-page markup: numbers, lists, matrices, colours, TileMode, the
// RenderTransform property and resource dictionaries.

#include "engine/xps/markup_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/foundation/xml/xml_elements.h"
#include "engine/xps/resource_scope.h"

namespace TQ::XPS {
namespace {

// Owns the parsed document. A test keeps the object in a local for as long as it uses nodes
// reached through Root().
struct MarkupDoc {
  XML::Document doc;
  explicit MarkupDoc(const std::string& text) {
    doc.LoadFromText(text.data(), static_cast<uint32_t>(text.size()));
  }
  XML::Node* Root() const { return doc.GetRoot(); }
};

TEST(XpsMarkupValues, NumbersAndListsFollowTheMarkupSyntax) {
  // Sign, leading dot, leading blank and exponent are all accepted. Text that starts no number
  // gives 0, so a caller can't tell "abc" from "0" by the result.
  struct Case {
    const char16_t* text;
    double value;
  } cases[] = {{u"1e2", 100}, {u"-.5", -0.5}, {u"+3", 3}, {u" 7", 7}, {u"abc", 0}, {u"2.5E-1", 0.25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::u16string(c.text).size());
    EXPECT_DOUBLE_EQ(ParseNumber(c.text), c.value);
  }
  double v[6];
  // Commas and blanks separate in any mix and a run of them counts once: " ,, " yields no empty
  // entry, so 4 lands in v[3]. The result is the count of values, not the capacity of 6.
  EXPECT_EQ(ParseNumberList(u"1,2 3 ,, 4", v, 6), 4u);
  EXPECT_EQ(v[3], 4);
  // A character that starts no number fills the rest with 0 and counts them.
  EXPECT_EQ(ParseNumberList(u"1 2 x 9", v, 4), 4u);
  // The 9 after the x is not picked up. v still held 1, 2, 3, 4 from the call above, so the zeros
  // in v[2] and v[3] prove that the fill was really written.
  EXPECT_EQ(v[1], 2);
  EXPECT_EQ(v[2], 0);
  EXPECT_EQ(v[3], 0);
  EXPECT_EQ(ParseNumberList(u"1e30", v, 1), 1u);
  EXPECT_DOUBLE_EQ(v[0], 1e30);
}

TEST(XpsMarkupValues, MatricesNeedSixNumbers) {
  struct Case {
    const char16_t* text;
    bool read;
    double f;
  } cases[] = {
      {u"1,0,0,1,10,20", true, 20},
      {u"1 0 0 1 10", false, 0},
      // Five numbers followed by a letter give six values, the last 0.
      {u"1,0,0,1,10 x", true, 0},
      {u"", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::u16string(c.text).size());
    // The nines are a marker: a refused text must leave f at 9, so a caller can keep its earlier
    // matrix when the read fails.
    tq_matrix m(9, 9, 9, 9, 9, 9);
    EXPECT_EQ(ParseMatrix(c.text, m), c.read);
    EXPECT_EQ(m.f, c.read ? c.f : 9);
  }
}

TEST(XpsMarkupValues, ColoursInEachForm) {
  // Eight hex digits put alpha first (80 is 128/255), six leave it at 1, and hyphens between the
  // digits are skipped. After sc#, four numbers are alpha then r, g, b, three are r, g, b with
  // alpha 1, and two are refused.
  struct Case {
    const char16_t* text;
    bool valid;
    double alpha;
    float r, g, b;
  } cases[] = {
      {u"#FF0000", true, 1, 1, 0, 0},
      {u"#80FF0000", true, 128 / 255.0, 1, 0, 0},
      {u"#FF-00-00", true, 1, 1, 0, 0},
      {u"#F00", false, 1, 0, 0, 0},
      {u"#0000FF", true, 1, 0, 0, 1},
      {u"#zz0000", false, 1, 0, 0, 0},
      {u"#F0z000", false, 1, 0, 0, 0},
      {u"sc#0.5,1,0,0", true, 0.5, 1, 0, 0},
      {u"sc#1,0", false, 1, 0, 0, 0},
      // Stored as given: no clamping.
      {u"sc# 2, 0.25, -1", true, 1, 2, 0.25f, -1},
      {u"red", false, 1, 0, 0, 0},
      // Without a scope no profile part can be resolved.
      {u"ContextColor /p.icc 1,0.5,0.5,0.5", false, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::u16string(c.text).size());
    MarkupColor color;
    EXPECT_EQ(ParseColor(nullptr, c.text, color), c.valid);
    // Alpha is kept apart from the components, so a valid colour here counts 3 even when alpha was
    // given. A failed parse leaves the count at 0.
    EXPECT_EQ(color.color.count, c.valid ? 3 : 0);
    // The tolerance demands double precision: 128/255 rounded to float would be off by about 3e-8
    // and fail.
    EXPECT_NEAR(color.alpha, c.alpha, 1e-9);
    if (!c.valid) continue;
    EXPECT_FLOAT_EQ(color.color.GetFloat(0), c.r);
    EXPECT_FLOAT_EQ(color.color.GetFloat(1), c.g);
    EXPECT_FLOAT_EQ(color.color.GetFloat(2), c.b);
  }
}

TEST(XpsMarkupValues, ContextColourResolvesItsProfileAgainstThePageFolder) {
  // The second argument is the folder that relative names start from. "../Resources/cmyk.icc"
  // climbs out of Pages and gives /Documents/1/Resources/cmyk.icc.
  ResourceScope scope(nullptr, "/Documents/1/Pages/");
  MarkupColor color;
  // The first number is alpha and the other four are the components, so the count is 4 and
  // component 3 is 0.4.
  ASSERT_TRUE(ParseColor(&scope, u"ContextColor ../Resources/cmyk.icc 0.5,0.1,0.2,0.3,0.4", color));
  EXPECT_EQ(color.color.count, 4);
  EXPECT_DOUBLE_EQ(color.alpha, 0.5);
  EXPECT_FLOAT_EQ(color.color.GetFloat(3), 0.4f);
  EXPECT_EQ(color.profile, "/Documents/1/Resources/cmyk.icc");
  // A scheme names nothing in the package.
  EXPECT_FALSE(ParseColor(&scope, u"ContextColor file:///etc/x.icc 1,0.5,0.5", color));
  // A profile name with no numbers after it is refused as well.
  EXPECT_FALSE(ParseColor(&scope, u"ContextColor /p.icc", color));
}

TEST(XpsMarkupValues, PairsRectanglesAndStaticResources) {
  // The text needs a named variable because the cursor points into its buffer during the call.
  // Unlike ParseNumber, which reads "1e2" as 100, the pair reader takes no exponent.
  const std::u16string text = u"10.5, -3e2 rest";
  const char16_t* cursor = text.data();
  tq_point p{};
  ASSERT_TRUE(ParseCommaPair(cursor, text.data() + text.size(), p));
  EXPECT_EQ(p.x, 10.5);
  // The second member stops at the exponent.
  EXPECT_EQ(p.y, -3);
  const std::u16string lone = u"5,";
  cursor = lone.data();
  EXPECT_FALSE(ParseCommaPair(cursor, lone.data() + lone.size(), p));

  // The ones are a marker: three numbers are too few, and the refused read must leave the width at
  // 1.
  tq_rect r(1, 1, 1, 1);
  EXPECT_FALSE(ParseFourNumbers(u"0 0 10", r));
  EXPECT_EQ(r.width, 1);
  EXPECT_TRUE(ParseFourNumbers(u"0,0,10,20", r));
  EXPECT_EQ(r.height, 20);
  // ParseRect is laxer than ParseFourNumbers: two numbers are enough and the size becomes 0. The
  // width was 10 after the read above, so the 0 shows it was overwritten.
  EXPECT_TRUE(ParseRect(u"5 6", r));
  EXPECT_EQ(r.x, 5);
  EXPECT_EQ(r.width, 0);

  WString key;
  // The extra blank before the key is skipped and the closing brace is not part of the key.
  EXPECT_TRUE(ParseStaticResource(u"{StaticResource  Brush1}", key));
  EXPECT_EQ(key, u"Brush1");
  EXPECT_FALSE(ParseStaticResource(u"{Binding x}", key));
}

TEST(XpsMarkupValues, TileModeWords) {
  MarkupDoc doc(R"(<r><b TileMode="None"/><b TileMode="Tile"/><b TileMode="FlipX"/><b TileMode="FlipY"/>
    <b TileMode="FlipXY"/><b TileMode="Bogus"/><b/></r>)");
  // An unknown word and a missing attribute both read as 0, the same as "None".
  const int32_t expected[] = {0, 1, 2, 3, 4, 0, 0};
  int i = 0;
  for (XML::Node* b = XML::XmlFirstChildElement(doc.Root()); b; b = XML::XmlNextSiblingElement(b)) {
    SCOPED_TRACE(i);
    // EXPECT_EQ evaluates each argument once, so i moves on by exactly one per element.
    EXPECT_EQ(ReadTileMode(b), expected[i++]);
  }
  // Without this count, a loop that ended early or never ran would pass unnoticed.
  EXPECT_EQ(i, 7);
}

TEST(XpsMarkupValues, RenderTransformFromAttributeResourceOrPropertyElement) {
  MarkupDoc doc(
      R"(<FixedPage xmlns:x="http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key"><FixedPage.Resources><ResourceDictionary>
      <MatrixTransform x:Key="T" Matrix="2,0,0,2,0,0"/><MatrixTransform x:Key="T" Matrix="3,0,0,3,0,0"/>
    </ResourceDictionary></FixedPage.Resources>
    <Canvas RenderTransform="1,0,0,1,5,6"/>
    <Canvas RenderTransform="{StaticResource T}"/>
    <Path><Path.RenderTransform><MatrixTransform Matrix="1,0,0,1,7,8"/></Path.RenderTransform></Path>
    <Path><Path.RenderTransform><MatrixTransform Data="{StaticResource T}"/></Path.RenderTransform></Path>
    <Canvas><a/><a/><a/><a/><a/><a/><a/><a/><a/><a/><Canvas.RenderTransform><MatrixTransform Matrix="1,0,0,1,9,9"/></Canvas.RenderTransform></Canvas>
    <Canvas RenderTransform="{StaticResource Missing}"/>
  </FixedPage>)");
  ResourceScope scope(nullptr, "/");
  XML::Node* resources = doc.Root()->FindChild(u"FixedPage.Resources", static_cast<uint32_t>(-1));
  // The scope takes the ResourceDictionary element itself, not the FixedPage.Resources element
  // around it.
  scope.PushDictionary(XML::XmlFirstChildElement(resources));
  struct Case {
    bool read;
    double a, e;
  } cases[] = {{true, 1, 5}, {true, 3, 0}, {true, 1, 7}, {true, 3, 0}, {false, 1, 0}, {false, 1, 0}};
  int i = 0;
  for (XML::Node* e = resources->GetNextSibling(); e; e = e->GetNextSibling()) {
    if (e->GetType() != XML::XmlElement) continue;
    SCOPED_TRACE(i);
    // Made anew for each element: a failed read must leave the default a of 1 and e of 0.
    tq_matrix m;
    EXPECT_EQ(ReadTransformProperty(&scope, e, m, u"RenderTransform"), cases[i].read);
    EXPECT_EQ(m.a, cases[i].a);
    EXPECT_EQ(m.e, cases[i].e);
    ++i;
  }
  EXPECT_EQ(i, 6);
  scope.PopDictionary();
  // Resources are visible only while their dictionary is pushed.
  EXPECT_EQ(scope.FindResource(u"T"), nullptr);
}

TEST(XpsResourceScope, InnerDictionariesHideOuterOnes) {
  MarkupDoc doc(
      R"(<r xmlns:x="http://schemas.microsoft.com/xps/2005/06/resourcedictionary-key"><ResourceDictionary><SolidColorBrush x:Key="A" Color="#000001"/><SolidColorBrush x:Key="B" Color="#000002"/></ResourceDictionary>
    <ResourceDictionary><SolidColorBrush x:Key="A" Color="#000003"/></ResourceDictionary></r>)");
  XML::Node* outer = XML::XmlFirstChildElement(doc.Root());
  // The next sibling can be the white space between the two dictionaries, so the loop below moves
  // on to an element.
  XML::Node* inner = outer->GetNextSibling();
  while (inner->GetType() != XML::XmlElement) inner = inner->GetNextSibling();
  ResourceScope scope(nullptr, "/");
  scope.PushDictionary(outer);
  // The dictionary pushed last is searched first, so the order of these two calls decides which
  // "A" is found.
  scope.PushDictionary(inner);
  // Starts non-empty so that the check for an empty folder proves FindResource wrote to it. A
  // dictionary pushed without a folder reports an empty one.
  AString folder = "x";
  XML::Node* a = scope.FindResource(u"A", &folder);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(std::u16string(a->GetAttribute(u"Color")), u"#000003");
  EXPECT_TRUE(folder.empty());
  // "B" exists only in the outer dictionary, so a miss in the inner one must carry on outwards.
  // Keys are case-sensitive: "a" finds nothing.
  ASSERT_NE(scope.FindResource(u"B"), nullptr);
  EXPECT_EQ(scope.FindResource(u"a"), nullptr);
  scope.PopDictionary();
  // Popping the inner dictionary uncovers the outer "A" again.
  EXPECT_EQ(std::u16string(scope.FindResource(u"A")->GetAttribute(u"Color")), u"#000001");
}

}  // namespace
}  // namespace TQ::XPS
