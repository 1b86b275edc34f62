// The writers of fixed-page markup: path text, Path and Glyphs elements, brushes of every form,
// and canvases with their transforms, dictionary links and page relationships, checked on the
// markup they leave in a real page of a new package.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/documents/packages/opc_package.h"
#include "engine/documents/packages/opc_part.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/records/color_record.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/utf8.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/xps/documents.h"
#include "engine/xps/import/canvas.h"
#include "engine/xps/import/page_rels.h"
#include "engine/xps/import/path.h"
#include "engine/xps/package.h"
#include "engine/xps/package_resources.h"
#include "engine/xps/page.h"
#include "tests/common/engine_error.h"

namespace TQ::XPS::Import {
namespace {

using Testing::ErrorOf;

std::string Narrow(const char16_t* text) { return text ? Utf16ToUtf8(std::u16string_view(text)) : "<none>"; }
std::string Narrow(const WString& text) { return Utf16ToUtf8(std::u16string_view(text.data(), text.size())); }
std::string Attr(const XML::Node* node, const char16_t* name) { return Narrow(node->GetAttribute(name)); }

// Builds a record with one component per value, in the order given. The count comes from the list,
// so the same helper serves two, three and four components.
ColorRecord Floats(std::initializer_list<float> values) {
  ColorRecord color{};
  color.tag = ColorTagN;
  color.count = static_cast<uint8_t>(values.size());
  int i = 0;
  for (float v : values) color.SetFloat(i++, v);
  return color;
}

// A package with one empty page whose root is handed out as a canvas.
struct PageFixture {
  // Member order matters: members are destroyed in reverse, so the canvas goes before the
  // CPageRels object it was given as a plain pointer, and the package goes last.
  ISmartPtr<CPackage> package = MakeRef<CPackage>();
  CPage* page = nullptr;
  std::unique_ptr<CPageRels> rels;
  ISmartPtr<CCanvas> canvas;

  PageFixture() {
    CDocument* document = package->OpenDocumentSequence()->AddDocument();
    page = document->AppendPage();
    rels = std::make_unique<CPageRels>(page);
    // The canvas writes straight into the page's own root element, so a test sees the result
    // through Root() without saving or reloading the page.
    canvas = MakeRef<CCanvas>(page->GetMarkup(), rels.get(), package->GetResources());
  }
  XML::Node* Root() const { return page->GetMarkup(); }
  // Lists the targets in document order. A page without a relationships part gives an empty list,
  // so a test can compare the result directly.
  std::vector<std::string> RelationshipTargets() const {
    std::vector<std::string> targets;
    ISmartPtr<OPC::RelsPart> part = package->GetRelsPart(page->GetPartName(), false);
    if (!part) return targets;
    XML::Node* root = part->GetDocument()->GetRoot();
    for (XML::Node* r = root->GetFirstChild(); r; r = r->GetNextSibling())
      if (r->GetType() == XML::XmlElement) targets.push_back(Attr(r, u"Target"));
    return targets;
  }
};

TEST(MarkupWritersTest, PathTextFollowsTheAbbreviatedSyntax) {
  struct Case {
    const char* name;
    void (*build)(CPath& path);
    std::string expected;
  };
  const Case cases[] = {
      {"rectangle",
       [](CPath& p) {
         // The rectangle spans x 10 to 40 and y 20 to 60. The figure starts at the corner x, y +
         // height, which is 10,60, and runs through the other three before closing.
         p.AddRectFigure({10, 20, 30, 40});
       },
       "M 10,60 L 40,60 40,20 10,20 Z"},
      {"non-zero rule",
       [](CPath& p) {
         // The non-zero rule is written as the prefix F1. The other cases leave the rule alone and
         // get no prefix.
         p.SetEvenOdd(false);
         p.MoveTo({0, 0});
         const tq_point to{100, 100};
         p.LineTo(&to, 1);
       },
       "F1 M 0,0 L 100,100"},
      {"curves and arc",
       [](CPath& p) {
         // Numbers drop the zero before the decimal point: 0.5 becomes .5 and -0.25 becomes -.25.
         p.MoveTo({0.5, -0.25});
         const tq_point c[3] = {{1, 2}, {3, 4}, {5, 6}};
         // The count is in points, not curves: three points make one cubic segment, and two make
         // one quadratic segment.
         p.CubicTo(c, 3);
         const tq_point q[2] = {{7, 8}, {9, 10}};
         p.QuadTo(q, 2);
         // The two flags become the 1 and 0 between the rotation and the end point.
         p.ArcTo({2, 3}, 45, {11, 12}, true, false);
         p.ClosePath(true);
       },
       "M .5,-.25 C 1,2 3,4 5,6 Q 7,8 9,10 A 2,3 45 1 0 11,12 Z"},
      {"transformed points",
       [](CPath& p) {
         // The matrix has to be set before the point is added. It is applied to the coordinates
         // themselves: x is 2 * 1 + 5 = 7 and y is -1 * 1 + 5 = 4.
         p.SetTransform(tq_matrix(2, 0, 0, -1, 5, 5));
         p.MoveTo({1, 1});
       },
       "M 7,4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto path = MakeRef<CPath>();
    c.build(*path);
    EXPECT_EQ(Narrow(path->GetData()), c.expected);
  }
  auto path = MakeRef<CPath>();
  EXPECT_TRUE(path->IsEmpty());
  EXPECT_EQ(Narrow(path->GetData()), "");
  const tq_point four[4] = {};
  // Four points are no whole number of cubic segments, and three are no whole number of quadratic
  // ones. Both calls raise an error rather than drop the surplus point.
  EXPECT_EQ(ErrorOf([&] { path->CubicTo(four, 4); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { path->QuadTo(four, 3); }), ErrorInvalidParam);
}

TEST(MarkupWritersTest, PathItemWritesOnlyWhatDiffersFromTheDefaults) {
  PageFixture f;
  // The element is made only once a property needs it, so an unused path leaves no trace in the
  // page.
  IPathItem* item = f.canvas->AddPath();
  EXPECT_EQ(f.Root()->GetFirstChild(), nullptr) << "a path with no property makes no element";
  item = f.canvas->AddPath();
  auto geometry = f.canvas->NewGeometry();
  geometry->AddRectFigure({0, 0, 1, 1});
  item->SetData(geometry.Get());
  // Values within a small tolerance of the default count as the default and write nothing: 10.0005
  // passes for 10, 0.9995 for 1, and the matrix below for the identity.
  item->SetMiterLimit(10.0005);
  item->SetOpacity(0.9995);
  // The thickness is the exception: it is written even when it is 1.
  item->SetStrokeThickness(1);
  item->SetRenderTransform(tq_matrix(1.000001, 0, 0, 1, 0, 0.000001));
  const double dash[2] = {3, 3};
  // The last argument scales the dashes: 3 * 0.5 gives the 1.5 checked below. An offset of 0.0001
  // is close enough to 0 to be left out.
  item->SetDash(dash, 2, 0.0001, 0.5);
  // The three names go to the start, end and dash caps. The null join writes no attribute.
  item->SetLineStyle(u"Square", u"Square", u"Square", nullptr);
  XML::Node* path = item->GetElement();
  EXPECT_EQ(Attr(path, u"StrokeThickness"), "1");
  EXPECT_EQ(Attr(path, u"StrokeMiterLimit"), "<none>");
  EXPECT_EQ(Attr(path, u"Opacity"), "<none>");
  EXPECT_EQ(Attr(path, u"RenderTransform"), "<none>");
  EXPECT_EQ(Attr(path, u"StrokeDashArray"), "1.5 1.5");
  EXPECT_EQ(Attr(path, u"StrokeDashOffset"), "<none>");
  EXPECT_EQ(Attr(path, u"StrokeStartLineCap"), "Square");
  EXPECT_EQ(Attr(path, u"StrokeEndLineCap"), "Square");
  EXPECT_EQ(Attr(path, u"StrokeDashCap"), "Square");
  EXPECT_EQ(Attr(path, u"StrokeLineJoin"), "<none>");
  // Setters keep working after GetElement() and change the same element. The negative opacity is
  // held at 0.
  item->SetMiterLimit(4);
  item->SetOpacity(-2);
  EXPECT_EQ(Attr(path, u"StrokeMiterLimit"), "4");
  EXPECT_EQ(Attr(path, u"Opacity"), "0");
  // A second path ends the first: each has its own element.
  f.canvas->AddPath()->SetData(geometry.Get());
  // Three paths were added but only two elements exist, because the first one never received a
  // property.
  EXPECT_EQ(f.Root()->GetChildCount(), 2u);
}

TEST(MarkupWritersTest, ColourAttributes) {
  struct Case {
    const char* name;
    ColorRecord color;
    const char16_t* profile;
    double opacity;
    std::string expected;
  };
  // Each component is scaled by 255 and cut, not rounded: 0.5 gives 127, or 7F. Three components
  // ignore the opacity. With four, the opacity supplies the alpha and the first component is
  // dropped, so 0.2 never shows up. With a profile, the opacity comes first and all components
  // follow as decimals.
  const Case cases[] = {
      {"three components", Floats({1, 0.5f, 0}), nullptr, 0.3, "#FF7F00"},
      {"four components", Floats({0.2f, 1, 0.5f, 0}), nullptr, 0.5, "#7FFF7F00"},
      {"invisible", Floats({0, 0, 0, 0}), nullptr, 0, "#00000000"},
      {"out of range held", Floats({1.5f, -1, 0}), nullptr, 1, "#FF0000"},
      {"profile", Floats({0.25f, 1}), u"/Resources/p.icc", 0.5, "ContextColor /Resources/p.icc .5,.25,1"},
  };
  PageFixture f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case gets a new path, so a Fill left by the case before can't satisfy the check.
    IPathItem* item = f.canvas->AddPath();
    item->GetFillBrush()->SetColor(c.color, c.profile, c.opacity);
    EXPECT_EQ(Attr(item->GetElement(), u"Fill"), c.expected);
  }
}

TEST(MarkupWritersTest, BrushElementsAndSharedDictionaryEntries) {
  PageFixture f;
  IPathItem* item = f.canvas->AddPath();
  IBrush* fill = item->GetFillBrush();
  fill->SetOpacity(0.5);  // no brush element yet: nothing
  // This call creates the brush element. The setters after it add to that element, so they have to
  // come later.
  fill->SetLinearGradient({0, 0}, {10, 0});
  // Each stop is red, green, blue and then its offset: the first is red at 0, the second blue at
  // 1.
  const GradientStopRecord stops[2] = {{1, 0, 0, 0}, {0, 0, 1, 1}};
  fill->SetGradientStops(stops, 2);
  fill->SetTransform(tq_matrix());
  fill->SetOpacity(1);
  // Brushes are stricter than path items here: 0.9999 is written, while a path item drops 0.9995
  // as the default.
  fill->SetOpacity(0.9999);
  fill->SetSpreadMethod(2);
  // A tile mode outside the known values writes no attribute.
  fill->SetTileMode(9);
  // The brush sits two levels down: the path holds Path.Fill, which holds the brush.
  XML::Node* property = item->GetElement()->GetFirstChild();
  ASSERT_NE(property, nullptr);
  EXPECT_EQ(Narrow(property->GetName()), "Path.Fill");
  XML::Node* brush = property->GetFirstChild();
  EXPECT_EQ(Narrow(brush->GetName()), "LinearGradientBrush");
  EXPECT_EQ(Attr(brush, u"StartPoint"), "0,0");
  EXPECT_EQ(Attr(brush, u"EndPoint"), "10,0");
  EXPECT_EQ(Attr(brush, u"MappingMode"), "Absolute");
  EXPECT_EQ(Attr(brush, u"Transform"), "<none>");
  EXPECT_EQ(Attr(brush, u"Opacity"), ".9999");
  EXPECT_EQ(Attr(brush, u"SpreadMethod"), "Repeat");
  EXPECT_EQ(Attr(brush, u"TileMode"), "<none>");
  XML::Node* list = brush->GetFirstChild();
  EXPECT_EQ(Narrow(list->GetName()), "LinearGradientBrush.GradientStops");
  ASSERT_EQ(list->GetChildCount(), 2u);
  EXPECT_EQ(Attr(list->GetChild(0), u"Color"), "#FF0000");
  EXPECT_EQ(Attr(list->GetChild(0), u"Offset"), "0");
  EXPECT_EQ(Attr(list->GetChild(1), u"Color"), "#0000FF");
  EXPECT_EQ(Attr(list->GetChild(1), u"Offset"), "1");

  // Keyed brushes go into the shared dictionary; the property refers to the key.
  IPathItem* keyed = f.canvas->AddPath();
  // The key must be set before the brush is built, as it sends the gradient that follows to the
  // shared dictionary instead of the path.
  keyed->GetFillBrush()->SetStaticResource(u"br1", true, true);
  keyed->GetFillBrush()->SetRadialGradient({1, 2}, {3, 4}, 5);
  IBrush* stroke = keyed->GetStrokeBrush();
  // The returned node is where the caller writes the content of the brush.
  XML::Node* visual = stroke->SetVisualBrushResource(u"br2", true, {0, 0, 8, 9});
  ASSERT_NE(visual, nullptr);
  EXPECT_EQ(Narrow(visual->GetName()), "VisualBrush.Visual");
  EXPECT_EQ(Attr(keyed->GetElement(), u"Fill"), "{StaticResource br1}");
  EXPECT_EQ(Attr(keyed->GetElement(), u"Stroke"), "{StaticResource br2}");
  EXPECT_EQ(keyed->GetElement()->GetFirstChild(), nullptr) << "keyed brushes write nothing inline";
  XML::Node* radial = f.package->GetResources()->GetDictionaryEntry(u"br1", DictionaryRadialGradient);
  EXPECT_EQ(Narrow(radial->GetName()), "RadialGradientBrush");
  // With false the call returns null, so a caller must test the result before writing content into
  // it.
  EXPECT_EQ(stroke->SetVisualBrushResource(u"br2", false, {0, 0, 1, 1}), nullptr);

  // An inline visual brush sits in the property element.
  IPathItem* inlined = f.canvas->AddPath();
  // Returns the inner node to be filled. The brush with its Viewbox is the parent of that node,
  // which the checks below rely on.
  XML::Node* inner = inlined->GetFillBrush()->SetVisualBrush({1, 2, 3, 4});
  EXPECT_EQ(Narrow(inner->GetParent()->GetName()), "VisualBrush");
  EXPECT_EQ(Attr(inner->GetParent(), u"Viewbox"), "1,2,3,4");
  EXPECT_EQ(Attr(inner->GetParent(), u"ViewportUnits"), "Absolute");

  // An image brush needs the part in the package; the page gets a relationship to it.
  EXPECT_EQ(ErrorOf([&] {
              f.canvas->AddPath()->GetFillBrush()->SetImageBrush("/Resources/none.png", {}, {}, nullptr);
            }),
            ErrorInvalidParam);
}

TEST(MarkupWritersTest, GlyphsElement) {
  PageFixture f;
  IGlyphsItem* glyphs = f.canvas->AddGlyphs();
  // A leading brace would open a markup extension such as {StaticResource ...}, so the writer puts
  // {} in front to keep the text literal. Empty indices write no attribute.
  glyphs->SetText(u"{abc", u"");
  glyphs->SetOrigin(0, 0);
  // The level of 0 is left out of the element, and style 3 stands for bold and italic together.
  glyphs->SetFont(u"/Resources/f.ttf", 12.5, 0, true, 3);
  glyphs->SetOpacity(0.5);
  glyphs->SetRenderTransform(tq_matrix(1, 0, 0, -1, 0, 0));
  XML::Node* element = f.Root()->GetFirstChild();
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(Attr(element, u"UnicodeString"), "{}{abc");
  EXPECT_EQ(Attr(element, u"Indices"), "<none>");
  EXPECT_EQ(Attr(element, u"FontRenderingEmSize"), "12.5");
  EXPECT_EQ(Attr(element, u"IsSideways"), "true");
  EXPECT_EQ(Attr(element, u"StyleSimulations"), "BoldItalicSimulation");
  EXPECT_EQ(Attr(element, u"BidiLevel"), "<none>");
  // The opacity set above leaves no attribute on the Glyphs element.
  EXPECT_EQ(Attr(element, u"Opacity"), "<none>");
  EXPECT_EQ(Attr(element, u"RenderTransform"), "1,0,0,-1,0,0");
}

TEST(MarkupWritersTest, CanvasTransformsOpacityAndDictionaryLink) {
  PageFixture f;
  struct Case {
    double value;
    std::string expected;
  };
  // A negative opacity is held at 0. From 1 upwards nothing is written, since the canvas is then
  // fully opaque.
  for (const Case& c : {Case{-0.5, "0"}, Case{1, "<none>"}, Case{1.5, "<none>"}, Case{0.25, ".25"}}) {
    SCOPED_TRACE(c.value);
    ISmartPtr<ICanvas> child = f.canvas->AddCanvas();
    child->SetOpacity(c.value);
    EXPECT_EQ(Attr(child->GetElement(), u"Opacity"), c.expected);
  }
  f.canvas->ConcatTransform(tq_matrix(2, 0, 0, 2, 0, 0));
  // The later matrix applies after the earlier one: x is doubled and then moved by 10, which gives
  // 2,0,0,2,10,0. The opposite order would move it by 20.
  f.canvas->ConcatTransform(tq_matrix(1, 0, 0, 1, 10, 0));
  EXPECT_TRUE(f.canvas->HasTransform());
  ISmartPtr<ICanvas> first = f.canvas->AddCanvas();
  ISmartPtr<ICanvas> second = f.canvas->AddCanvas();
  // The parent keeps its transform and writes it on each child canvas made from then on, not on
  // the page root. A child starts without a transform of its own, so it isn't applied twice
  // further down.
  EXPECT_EQ(Attr(first->GetElement(), u"RenderTransform"), "2,0,0,2,10,0");
  EXPECT_EQ(Attr(second->GetElement(), u"RenderTransform"), "2,0,0,2,10,0");
  EXPECT_EQ(Attr(f.Root(), u"RenderTransform"), "<none>");
  EXPECT_FALSE(first->HasTransform());

  // Six child canvases are already in the page, so the resources element has to be inserted ahead
  // of them rather than appended.
  f.canvas->SetResourceDictionary("/Resources/tq.dict", u"/Resources/tq.dict");
  XML::Node* resources = f.Root()->GetFirstChild();
  EXPECT_EQ(Narrow(resources->GetName()), "FixedPage.Resources") << "resources come before the content";
  EXPECT_EQ(Narrow(resources->GetFirstChild()->GetName()), "ResourceDictionary");
  EXPECT_EQ(Attr(resources->GetFirstChild(), u"Source"), "/Resources/tq.dict");
  // Setting the dictionary has already added the relationship. Part names are compared without
  // regard to case, so this spelling names the same part and adds nothing.
  f.canvas->AddRelationship(u"/resources/TQ.dict");
  EXPECT_EQ(f.RelationshipTargets(), std::vector<std::string>{"/Resources/tq.dict"})
      << "one relationship per part";
}

}  // namespace
}  // namespace TQ::XPS::Import
