/*
 * Checks the shape type table for order, lookup and base kind, and that codes outside it find
 * nothing.
 */
#include "engine/content/shapes/shape_types.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/content/shapes/shape_factory.h"

namespace TQ::Content {
namespace {

TEST(ShapeTypes, EveryCodeHasOneRowAndNoOtherValueHasAny) {
  uint32_t count = 0;
  const CShapeTypeInfo* rows = ShapeTypes(count);
  ASSERT_EQ(count, 50u);
  for (uint32_t i = 0; i < count; ++i) {
    SCOPED_TRACE(rows[i].className);
    if (i) {
      // Strictly rising codes also rule out duplicates.
      EXPECT_LT(rows[i - 1].code, rows[i].code);
    }
    // Comparing addresses requires the lookup to return the table's own row.
    EXPECT_EQ(FindShapeType(rows[i].code), rows + i);
    const bool bare = rows[i].code == ShapeLine || rows[i].code == ShapeCurve;
    EXPECT_EQ(rows[i].base == ShapeBase::Base, bare);
    // Without a group there is no arena to make a shape in.
    EXPECT_EQ(ShapeFactory(nullptr, rows[i].code), nullptr);
  }
  // Zero, a negative and the largest int32_t stand beside unlisted codes in between.
  for (int32_t code : {0, 5, 49, 74, 90, 112, 199, 201, -1, INT32_MAX}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(FindShapeType(code), nullptr);
  }
  EXPECT_STREQ(FindShapeType(108)->className, "CFoldedCorner");
  EXPECT_STREQ(FindShapeType(104)->interfaceName, "IRectBalloon");
}

}  // namespace
}  // namespace TQ::Content
