// The table's grips through the shape tool's interface: found under a view, a column boundary
// dragged by device points, and the dragged boundaries drawn by the tracking feedback on a real
// bitmap context.

#include <gtest/gtest.h>

#include <vector>

#include "engine/content/model/rc_holder.h"
#include "engine/content/model/rich_collection.h"
#include "engine/content/model/rich_content.h"
#include "engine/content/model/rich_group.h"
#include "engine/content/shapes/shape_types.h"
#include "engine/content/shapes/table_shape.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_helpers.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/os/system_tools.h"
#include "engine/viewer/tools/tracker_style.h"

namespace TQ::Content {
namespace {

constexpr int kWidth = 340;
constexpr int kHeight = 240;

// Green ink within a pixel of the device point in what the tracking drew.
bool Inked(const std::vector<uint8_t>& pixels, size_t stride, const tq_point& p) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      const uint8_t* q = pixels.data() + size_t(int(p.y) + dy) * stride + size_t(int(p.x) + dx) * 4;
      if (q[1] > 100 && q[0] < 100 && q[2] < 100) return true;
    }
  return false;
}

TEST(TableHandles, ColumnGripDragsThroughTheToolInterfaceAndTrackingShowsTheBoundaries) {
  CRCHolder holder;
  ISmartPtr<IRichContentEx> page = holder.AddPage(612, 792, 0);
  auto* group = static_cast<IRichGroupEx*>(page->GetRootCollection()->CreateObject(0, RichObjectGroup));
  ASSERT_TRUE(static_cast<CRichGroup*>(group)->MakeShape(ShapeTable));
  auto* table = dynamic_cast<CShapeTable*>(group->GetShapeObject());
  ASSERT_NE(table, nullptr);
  IShapeEx* shape = GetShapeEx(table);
  table->SetDimensions(3, 1);
  for (uint32_t c = 0; c < 3; ++c) table->GetColumn(c)->SetSizeSpec(50);
  table->GetRow(0)->SetSizeSpec(40);
  table->SetPosition({10, 20});
  // Fixed columns and rows hold the size at their sums (plus 0.01).
  table->SetSize({10, 10});
  table->UpdateGroup();
  ASSERT_NEAR(table->GetSize().width, 150, 0.02);
  ASSERT_NEAR(table->GetSize().height, 40, 0.02);

  Viewer::CTrackerStyle style{3};
  style.SetFrameColor(ColorRecord{ColorTagRGB8, {0, 255, 0}, 0});
  const tq_matrix view(2, 0, 0, 2, 40, 60);
  // The grip of column 0 sits on the top edge at its right boundary: local (-25, -20), content
  // (60, 20), device (160, 100). The mover is the top-left corner; the last column's grip is the
  // top-right one.
  EXPECT_EQ(shape->HitTestHandle(view, {160, 100}, &style), 2);
  EXPECT_EQ(shape->HitTestHandle(view, {60, 100}, &style), 0);
  EXPECT_EQ(shape->GetHandleKind(2), ShapeHandleAdjust);
  EXPECT_EQ(shape->GetHandleKind(4), ShapeHandleTopRight);
  ASSERT_EQ(table->GetHandles().size(), 5u);
  // 40 device pixels right are 20 points: the fixed columns become 70 and 30.
  EXPECT_FALSE(shape->TrackHandle(2, view, {160, 100}, 0, true));
  EXPECT_TRUE(shape->TrackHandle(2, view, {200, 100}, 0, false));
  EXPECT_EQ(table->GetColumn(0)->GetSizeSpec(), 70);
  EXPECT_EQ(table->GetColumn(1)->GetSizeSpec(), 30);
  EXPECT_EQ(table->GetColumn(2)->GetSizeSpec(), 50);

  ISmartPtr<Graphics::CD2DBitmapContext> context =
      OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(kWidth, kHeight, 96, 96, false);
  ASSERT_TRUE(context && context->BeginDraw());
  shape->DrawTracking(context.Get(), view, &style, page.Get(), false);
  context->EndDraw();
  TComPtr<IWICBitmapLock> lock;
  ASSERT_EQ(context->GetWICBitmap()->Lock(nullptr, WICBitmapLockRead, lock.ReleaseAndGetAddressOf()), S_OK);
  uint32_t bytes = 0;
  uint8_t* data = nullptr;
  lock->GetDataPointer(&bytes, &data);
  const std::vector<uint8_t> pixels(data, data + bytes);
  const size_t stride = bytes / kHeight;
  // The box: its left edge at content x 10, device 60, half-way down at device y 140.
  EXPECT_TRUE(Inked(pixels, stride, {60, 140}));
  // The dragged boundaries at local -5 and 25 (device 200 and 260); the old one at device 160 is
  // not drawn.
  EXPECT_TRUE(Inked(pixels, stride, {200, 140}));
  EXPECT_TRUE(Inked(pixels, stride, {260, 140}));
  EXPECT_FALSE(Inked(pixels, stride, {160, 140}));
}

}  // namespace
}  // namespace TQ::Content
