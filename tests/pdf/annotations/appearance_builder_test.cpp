#include "engine/pdf/annotations/appearance/appearance_builder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/forms/annot_design.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "tests/common/engine_error.h"
#include "tests/pdf/annotations/annot_test_doc.h"

namespace TQ {
namespace PDF {
namespace {

using Test::Syntax;
using Testing::ErrorOf;

std::string Decoded(IStreamObject* stream) {
  ISmartPtr<IStream> data;
  stream->GetDecodedData(data, true);
  std::string bytes(static_cast<size_t>(data->GetSize()), '\0');
  data->Rewind();
  if (!bytes.empty()) data->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return bytes;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

class AppearanceBuilderTest : public ::testing::Test {
 protected:
  AppearanceBuilderTest() { AppearanceBuilderInit(b, &dom); }
  IStreamObject* Finish(const tq_matrix* matrix = nullptr) {
    return AppearanceBuilderFinish(b, tq_rect(0, 0, 100, 50), matrix);
  }
  CDom dom;
  AppearanceBuilder b;
};

TEST_F(AppearanceBuilderTest, SmallContentStaysRawAndLargerIsCompressed) {
  IStreamObject* empty = Finish();
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(Syntax(empty, "Length"), "0");
  EXPECT_EQ(Syntax(empty, "Filter"), "(none)");
  EXPECT_EQ(Syntax(empty, "Resources"), "(none)");
  EXPECT_EQ(Syntax(empty, "Matrix"), "(none)");
  EXPECT_EQ(Syntax(empty, "BBox"), "[0 0 100 50]");
  EXPECT_EQ(Syntax(empty, "Subtype"), "/Form");

  AppearanceBuilderInit(b, &dom);
  AppearanceSave(b);  // "q\n " ... a few bytes
  AppearanceRestore(b);
  IStreamObject* small = Finish();
  EXPECT_LE(Decoded(small).size(), 10u);
  EXPECT_EQ(Syntax(small, "Filter"), "(none)");

  AppearanceBuilderInit(b, &dom);
  AppearanceRect(b, tq_rect(6, 6, 88, 38));
  AppearancePaint(b, PaintStroke);
  AppearancePaint(b, 5);  // no such mode: nothing
  const tq_matrix turn(0, 1, -1, 0, 0, 0);
  IStreamObject* large = Finish(&turn);
  EXPECT_EQ(Syntax(large, "Filter"), "/FlateDecode");
  EXPECT_EQ(Decoded(large), "6 6 88 38 re\nS\n ");
  EXPECT_EQ(Syntax(large, "Matrix"), "[0 1 -1 0 0 0]");
}

TEST_F(AppearanceBuilderTest, ResourcesAreNamedByPrefixAndCounter) {
  IObjectFactory* f = dom.GetObjectStorage();
  IStreamObject* one = f->CreateStream(nullptr, nullptr, false);
  IStreamObject* two = f->CreateStream(nullptr, nullptr, false);
  AppearanceDrawXObject(b, one);
  AppearanceDrawXObject(b, two);
  AppearanceDrawXObject(b, one);  // the same object twice gets two names
  AppearanceSetOpacity(b, 0.5, 1);
  IStreamObject* form = Finish();
  EXPECT_EQ(Decoded(form), "/I1 Do\n/I2 Do\n/I3 Do\n/Ex1 gs\n ");
  IDictionary* states = form->GetDictionary("Resources")->GetDictionary("ExtGState");
  EXPECT_EQ(Syntax(states, "Ex1"), "<</AIS false/CA 1/ca .5>>");
}

TEST_F(AppearanceBuilderTest, CirclesAndArcsFollowTheirGeometry) {
  AppearanceCircle(b, tq_rect(0, 0, 100, 50));
  const std::string circle = Decoded(Finish());
  EXPECT_EQ(circle.substr(0, circle.find('\n')), "75 25 m");  // radius 25, from the right
  EXPECT_EQ(Count(circle, " c\n"), 4u);

  tq_vector<tq_point> points;
  AppearanceArcPoints({0, 0}, 10, 0, 450, points);
  ASSERT_EQ(points.size(), 16u);
  EXPECT_NEAR(points.back().x, 10, 1e-9);
  EXPECT_NEAR(points.back().y, 0, 1e-9);
  points.clear();
  AppearanceArcPoints({5, 5}, 10, 0, 45, points);
  ASSERT_EQ(points.size(), 4u);
  EXPECT_NEAR(points[3].x, 5 + 10 * std::cos(3.14159265358979 / 4), 1e-9);
}

TEST_F(AppearanceBuilderTest, CloudsHaveCornerArcsAndStayBounded) {
  // Sides shorter than two steps: one arc per corner, nothing between.
  const tq_vector<tq_point> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  AppearanceCloud(b, square, 4);
  const std::string small = Decoded(Finish());
  EXPECT_EQ(Count(small, " m\n"), Count(small, " c\n"));
  EXPECT_GE(Count(small, " m\n"), 4u);
  EXPECT_LE(Count(small, " m\n"), 4u * 4);

  struct Case {
    const char* name;
    double radius;
  };
  // No radius: the plain border; a tiny radius on a large square: bounded arcs.
  const tq_vector<tq_point> large = {{0, 0}, {600, 0}, {600, 600}, {0, 600}, {0, 0}};
  for (const Case& c :
       {Case{"zero", 0}, Case{"nan", std::nan("")}, Case{"tiny", 1e-6}, Case{"normal", 4.75}}) {
    SCOPED_TRACE(c.name);
    const auto started = std::chrono::steady_clock::now();
    AppearanceBuilderInit(b, &dom);
    AppearanceCloud(b, large, c.radius);
    const std::string content = Decoded(Finish());
    if (c.radius > 0.001) {
      EXPECT_GT(Count(content, " c\n"), 4u);
      EXPECT_LE(Count(content, " c\n"), 40000u);
    } else if (!(c.radius > 0)) {
      EXPECT_EQ(content, "0 0 m\n600 0 l\n600 600 l\n0 600 l\n0 0 l\nh\n ");
    } else {
      EXPECT_LE(Count(content, " c\n"), 40000u);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
  }
  // The sampled ellipse gets a cloud as well.
  AppearanceBuilderInit(b, &dom);
  AppearanceCloudEllipse(b, tq_rect(0, 0, 200, 100), 5);
  EXPECT_GT(Count(Decoded(Finish()), " c\n"), 10u);
}

TEST_F(AppearanceBuilderTest, ZigzagsRunTheirWayAndDegenerateToLines) {
  AppearanceZigzag(b, {10, 0}, {0, 0}, 1);
  const std::string left = Decoded(Finish());
  EXPECT_EQ(left.substr(0, left.find('\n')), "-1 0 0 -1 10 0 cm");  // turned towards the left
  EXPECT_EQ(Count(left, " l\n"), 6u);

  for (double width : {0.0, 1e-6}) {
    AppearanceBuilderInit(b, &dom);
    AppearanceZigzag(b, {0, 0}, {100, 0}, width);
    EXPECT_EQ(Decoded(Finish()), "1 0 0 1 0 0 cm\n0 0 m\n100 0 l\n ") << width;
  }
  AppearanceBuilderInit(b, &dom);
  AppearanceZigzag(b, {0, 0}, {1e9, 0}, 0.5);
  EXPECT_EQ(Count(Decoded(Finish()), " l\n"), 1u);
}

TEST_F(AppearanceBuilderTest, NonFiniteGeometryBuildsNothingAndHugeValuesClamp) {
  AppearanceRect(b, tq_rect(0, 0, std::nan(""), 10));
  EXPECT_EQ(Finish(), nullptr);
  AppearanceBuilderInit(b, &dom);
  AppearanceMoveTo(b, 1e39, -1e39);
  AppearanceSetLineWidth(b, -3);
  IStreamObject* clamped = Finish();
  ASSERT_NE(clamped, nullptr);
  const std::string content = Decoded(clamped);
  EXPECT_EQ(content.substr(content.find('\n') + 1), "0 w\n ");
  EXPECT_EQ(content.find("inf"), std::string::npos);
}

TEST_F(AppearanceBuilderTest, TextWaitsForTheRichContentModel) {
  ColorRecord black{};
  EXPECT_EQ(ErrorOf([&] { AppearanceMeasureText(b, u"x", "Helv", 12); }), ErrorNotImplemented);
  EXPECT_EQ(ErrorOf([&] {
              AppearanceDrawTextLine(b, u"x", tq_rect(0, 0, 10, 10), 0, "Helv", black, 0, false, 0, 0);
            }),
            ErrorNotImplemented);
  EXPECT_EQ(ErrorOf([&] {
              AppearanceDrawTextBlock(b, u"x", tq_rect(0, 0, 10, 10), 2, "Helv", black, 0, false, 0);
            }),
            ErrorNotImplemented);
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
