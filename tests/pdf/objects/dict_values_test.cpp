// Arrays of numbers read into rectangles, matrices, points, quadrilaterals and written back
// from them and from colours, as a document stores MediaBox, Matrix, QuadPoints and C.

#include "engine/pdf/objects/values/dict_values.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/foundation/geometry/tq_quad.h"
#include "engine/graphics/regions/region.h"
#include "engine/pdf/forms/fields/field_interfaces.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "tests/common/engine_error.h"
#include "tests/pdf/objects/test_stream_writer.h"

namespace TQ {
namespace PDF {
namespace {

// Values are built in the object storage of the fixture's own document, and results are mostly
// compared as written text. Number formatting is therefore part of what is expected: one half
// appears as ".5", with no leading zero.
class DictValuesTest : public ::testing::Test {
 protected:
  IObjectFactory* F() { return dom.GetObjectStorage(); }
  // Inserting at the current count appends, so the array keeps the order of the list.
  IArray* Numbers(std::initializer_list<double> values) {
    IArray* array = F()->CreateArray(false);
    for (double v : values) array->Insert(F()->CreateNumeric(v, true, false), array->GetCount());
    return array;
  }
  static std::string Written(IObject* object) {
    PDF::Test::CTestStreamWriter writer;
    object->Write(&writer);
    return writer.Text();
  }

  CDom dom;
};

// The four numbers are two opposite corners, while tq_rect holds a corner and a size. [100 200 50
// 20] gives x 50 and y 20 as the smaller values, then width 100 - 50 = 50 and height 200 - 20 =
// 180. A missing number counts as 0, and a fifth is ignored.
TEST_F(DictValuesTest, RectanglesReadNormalisedAndWriteAsGiven) {
  struct Case {
    std::vector<double> numbers;
    tq_rect expected;
  };
  const Case cases[] = {
      {{100, 200, 50, 20}, {50, 20, 50, 180}},
      {{0, 0, 612}, {0, 0, 612, 0}},
      {{10, 20, 30, 40, 99}, {10, 20, 20, 20}},
      {{}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    IArray* array = F()->CreateArray(false);
    for (double v : c.numbers) array->Insert(F()->CreateNumeric(v, true, false), array->GetCount());
    const tq_rect rect = RectFromArray(array);
    EXPECT_EQ(rect, c.expected) << Written(array);
  }
  // Elements that are not numbers count as 0; a reference to a number counts as the number.
  IArray* mixed = Numbers({1, 2});
  // The array becomes [1 2 /x 8], with the last number behind a reference. The name counts as 0,
  // so the corners are (1, 2) and (0, 8), giving x 0, y 2, width 1 and height 6.
  mixed->Insert(F()->CreateName("x", true, false), 2);
  mixed->Insert(F()->CreateReference(F()->CreateNumeric(8, false, false)), 3);
  EXPECT_EQ(RectFromArray(mixed), tq_rect(0, 2, 1, 6));
  // Filled beforehand, so that the zeros show that a null array clears the rectangle instead of
  // leaving it untouched.
  tq_rect filled(1, 2, 3, 4);
  ArrayToRect(nullptr, filled);
  EXPECT_EQ(filled, tq_rect(0, 0, 0, 0));

  // Writing does not sort the corners: a width of -5 from x 10 puts the second corner at 10 - 5 =
  // 5, left of the first.
  EXPECT_EQ(Written(RectToArray(F(), tq_rect(10, 20, -5, 5))), "[10 20 5 25]");
  EXPECT_EQ(Written(RectToArrayAlt(tq_rect(0, 0, 612, 792), F())), "[0 0 612 792]");
}

TEST_F(DictValuesTest, MatricesKeepCoefficientsTheArrayLacks) {
  // The offsets 5 and 6 differ from those of an identity matrix, which shows whether a four-number
  // array leaves them alone. An empty array also changes nothing, whereas a null one resets the
  // matrix to identity.
  tq_matrix m(1, 0, 0, 1, 5, 6);
  ArrayToMatrix(Numbers({2, 0, 0, 2}), m);
  EXPECT_EQ(Written(MatrixToArray(F(), m)), "[2 0 0 2 5 6]");
  ArrayToMatrix(Numbers({}), m);
  EXPECT_EQ(Written(MatrixToArray(F(), m)), "[2 0 0 2 5 6]");
  ArrayToMatrix(nullptr, m);
  EXPECT_TRUE(m.IsIdentity());

  // Left uninitialised on purpose of the order below: the null call has to fill all twelve values
  // before the two-number call may replace just the first two.
  double m3[12];
  ArrayToMatrix3D(nullptr, m3);
  EXPECT_EQ(Written(Matrix3DToArray(F(), m3)), "[1 0 0 0 1 0 0 0 1 0 0 0]");
  ArrayToMatrix3D(Numbers({2, 3}), m3);
  EXPECT_EQ(Written(Matrix3DToArray(F(), m3)), "[2 3 0 0 1 0 0 0 1 0 0 0]");
}

TEST_F(DictValuesTest, PointsAndQuadrilateralsTakeCompleteGroupsOnly) {
  tq_point points[10];
  // Five numbers make two whole points and the fifth is dropped. The two points stay in the buffer
  // and are written out further down.
  EXPECT_EQ(ArrayToPoints(Numbers({1, 2, 3, 4, 5}), points, 10), 2u);
  EXPECT_EQ(points[1].x, 3);
  EXPECT_EQ(points[1].y, 4);
  // The third argument is the room in the buffer, so one point is stored although the array holds
  // two.
  EXPECT_EQ(ArrayToPoints(Numbers({1, 2, 3, 4}), points, 1), 1u);
  EXPECT_EQ(ArrayToPoints(nullptr, points, 10), 0u);
  EXPECT_EQ(ArrayToPoints(Numbers({1, 2}), nullptr, 10), 0u);
  IArray* existing = Numbers({9});
  // Given an array, the function appends to it and returns the same pointer, so the 9 stays in
  // front.
  EXPECT_EQ(PointsToArray(F(), points, 2, existing), existing);
  EXPECT_EQ(Written(existing), "[9 1 2 3 4]");

  IArray* quads = F()->CreateArray(false);
  // Seventeen numbers are two groups of eight and one left over. The second quadrilateral begins
  // at number 8 and its last y is number 15, while 16 is lost on the way back.
  for (int i = 0; i < 17; ++i) quads->Insert(F()->CreateNumeric(i, true, false), quads->GetCount());
  ISmartPtr<Graphics::IRegion> list = ArrayToQuadPoints(quads);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->GetCount(), 2u);
  tq_quad second;
  list->GetAt(1, second);
  EXPECT_EQ(second.p[0].x, 8);
  EXPECT_EQ(second.p[3].y, 15);
  EXPECT_EQ(Written(QuadPointsToArray(list.Get(), F())), "[0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15]");
  EXPECT_FALSE(ArrayToQuadPoints(nullptr));
}

TEST_F(DictValuesTest, ColoursWriteTheirComponentsAndDropAlpha) {
  // The record starts zeroed, and components beyond the list stay 0. Bytes are written as
  // fractions of 255: 51 / 255 is .2, and 128 / 255 rounds to .501961.
  auto bytes = [](uint8_t tag, std::initializer_list<uint8_t> components) {
    ColorRecord c{};
    c.tag = tag;
    int i = 0;
    for (uint8_t v : components) c.data[i++] = v;
    return c;
  };
  auto floats = [](uint8_t tag, std::initializer_list<float> components) {
    ColorRecord c{};
    c.tag = tag;
    int i = 0;
    for (float v : components) c.SetFloat(i++, v);
    return c;
  };
  struct Case {
    const char* name;
    ColorRecord color;
    const char* written;
  };
  const Case cases[] = {
      {"gray", bytes(ColorTagGray8, {51}), "[.2]"},
      {"RGB", bytes(ColorTagRGB8, {255, 0, 128}), "[1 0 .501961]"},
      {"RGBA", bytes(ColorTagRGBA8, {255, 0, 128, 7}), "[1 0 .501961]"},
      {"CMYK", bytes(ColorTagCMYK8, {0, 255, 0, 255}), "[0 1 0 1]"},
      {"float gray", floats(ColorTagGrayFloat, {0.5f}), "[.5]"},
      {"float RGB", floats(ColorTagRGBFloat, {0.25f, 0.5f, 1}), "[.25 .5 1]"},
      {"float RGBA", floats(ColorTagRGBAFloat, {0.25f, 0.5f, 1, 0.5f}), "[.25 .5 1]"},
      {"float CMYK", floats(ColorTagCMYKFloat, {0, 0.5f, 0, 1}), "[0 .5 0 1]"},
      {"none", bytes(ColorTagNone, {1, 2, 3}), "[]"},
      {"N components", bytes(ColorTagN, {1, 2, 3}), "[]"},
  };
  // With no array passed in, a new one is made. The last two cases carry data bytes but still
  // write an empty array, since the tag decides how many components count.
  for (const Case& c : cases) EXPECT_EQ(Written(ColorToArray(F(), c.color, nullptr)), c.written) << c.name;
  IArray* existing = Numbers({7});
  EXPECT_EQ(ColorToArray(F(), bytes(ColorTagGray8, {0}), existing), existing);
  EXPECT_EQ(Written(existing), "[7 0]");
}

TEST_F(DictValuesTest, TheWidgetButtonFlagMarksCheckBoxesAndRadiosOnly) {
  struct Case {
    const char* name;
    const char* ft;
    uint32_t ff;
    bool flagged;
  };
  // Among "Btn" fields, the flag 0x10000 makes a push button and 0x8000 a radio button. A check
  // box has neither, so 0 is enough for it.
  const Case cases[] = {
      {"check box", "Btn", 0, true},          {"radio button", "Btn", 0x8000, true},
      {"push button", "Btn", 0x10000, false}, {"text field", "Tx", 0, false},
      {"no field type", nullptr, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IDictionary* widget = F()->CreateDictionary(nullptr, false);
    widget->Set("Subtype", F()->CreateName("Widget", true, false));
    if (c.ft) widget->Set("FT", F()->CreateName(c.ft, true, false));
    widget->Set("Ff", F()->CreateInteger(c.ff));
    EXPECT_EQ(Testing::ErrorOf([&] { SetWidgetButtonFlag(widget); }), 0);
    // A widget without a button object passes as not flagged, just like one whose button does not
    // need an appearance.
    auto* button = dynamic_cast<IFieldButtonEx*>(widget->GetDocObject());
    EXPECT_EQ(button && button->GetNeedsAppearance(), c.flagged);
  }
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
