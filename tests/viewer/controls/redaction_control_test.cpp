// The redaction control: hovering over the marked quadrilaterals (or the rectangle without
// them), its bounds in the view, and the rollover appearance its renderer draws while hovered.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/graphics/renderers/controls/control_renderer.h"
#include "engine/graphics/renderers/pdf/annot_renderer.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/annotations/annot_factory.h"
#include "engine/pdf/annotations/classes/redaction.h"
#include "engine/pdf/content/xobjects/xobject_interfaces.h"
#include "engine/viewer/controls/control_redact.h"
#include "engine/viewer/viewer_config.h"
#include "engine/viewer/viewer_event.h"
#include "tests/pdf/annotations/annot_test_doc.h"
#include "tests/pdf/content/content_support.h"

namespace TQ::Controls {
namespace {

using PDF::Test::AnnotFile;
using PDF::Test::CAnnotDoc;

constexpr uint32_t kMove = Viewer::PointerMove;

// A Redact annotation (object 4) with a red normal and a green rollover appearance (5 and 6).
std::string RedactFile(const std::string& entries) {
  // The rectangle is 100 by 50, the same size as both BBoxes, so either appearance covers it
  // without scaling. The entries are spliced in ahead of /AP, which lets a case add /QuadPoints or
  // nothing at all.
  return AnnotFile({"<< /Type /Annot /Subtype /Redact /Rect [20 20 120 70] /F 4 " + entries +
                        " /AP << /N 5 0 R /R 6 0 R >> >>",
                    PDF::Content::Test::StreamObject("1 0 0 rg 0 0 100 50 re f",
                                                     "/Type /XObject /Subtype /Form /BBox [0 0 100 50]"),
                    PDF::Content::Test::StreamObject("0 1 0 rg 0 0 100 50 re f",
                                                     "/Type /XObject /Subtype /Form /BBox [0 0 100 50]")},
                   {4});
}

// Page (x, y) is view (x, 200 - y).
const tq_matrix kView(1, 0, 0, -1, 0, 200);

// Builds the annotation from the document's object and asks it for its control. The result is null
// when the control is of another class, so callers assert on it before use. Callers also declare
// the document first, so the control is released before it.
ISmartPtr<CControlRedact> MakeControl(CAnnotDoc& doc) {
  PDF::IAnnot* annot = PDF::CreateAnnotObject(doc.Annot(0), 0);
  ISmartPtr<IRefObject> made = dynamic_cast<PDF::IAnnotEx*>(annot)->CreateControl();
  auto* control = dynamic_cast<CControlRedact*>(made.Get());
  EXPECT_TRUE(control);
  // A second reference is held here because the one in made ends when the function returns.
  ISmartPtr<CControlRedact> held(control);
  if (held) held->SetView(kView, tq_rect{0, 0, 200, 200}, 96, nullptr);
  return held;
}

TEST(RedactionControl, HoverFollowsTheQuadrilateralsOrTheRectangle) {
  struct Case {
    const char* entries;
    int32_t x, y;
    bool inside;
  };
  // Two quads: page (20..50, 20..70) and (90..120, 20..70); the gap between is outside them.
  const std::string quads = "/QuadPoints [20 70 50 70 20 20 50 20 90 70 120 70 90 20 120 20]";
  // The y axis is flipped, so view (30, 150) is page (30, 50), inside the first quad, while view
  // (70, 150) is page (70, 50), in the gap. The same point counts as inside once there are no
  // quads, and an empty /QuadPoints array behaves like a missing one. The cases keep pointers into
  // quads, which must outlive them.
  const Case cases[] = {
      {quads.c_str(), 30, 150, true},  {quads.c_str(), 70, 150, false},
      {quads.c_str(), 100, 140, true}, {"", 70, 150, true},
      {"", 130, 150, false},           {"/QuadPoints []", 70, 150, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.entries) + " " + std::to_string(c.x));
    CAnnotDoc doc(RedactFile(c.entries));
    ISmartPtr<CControlRedact> control = MakeControl(doc);
    ASSERT_TRUE(control);
    // The answer is 3 only when the move changes the hover state. A fresh control is not hovered,
    // so a first move outside changes nothing and already answers 1.
    EXPECT_EQ(control->OnPointer(c.x, c.y, kMove), c.inside ? 3 : 1);
    // Further moves at the same place change nothing.
    EXPECT_EQ(control->OnPointer(c.x, c.y, kMove), 1);
    EXPECT_EQ(control->IsHovered(), c.inside);
  }
}

TEST(RedactionControl, OtherInputIsHandledAndTheBoundsAreTheRectangleInTheView) {
  CAnnotDoc doc(RedactFile(""));
  ISmartPtr<CControlRedact> control = MakeControl(doc);
  ASSERT_TRUE(control);
  EXPECT_EQ(control->GetKind(), ControlRedact);
  EXPECT_FALSE(control->KeepsAppearance());
  // The point lies inside the mark, yet none of these actions sets the hover state; that is left
  // to moves.
  for (uint32_t action : {Viewer::PointerPress, Viewer::PointerRelease, Viewer::PointerWheel})
    EXPECT_EQ(control->OnPointer(70, 150, action), 1);
  EXPECT_EQ(control->OnKey(32, Viewer::KeyDown), 1);
  EXPECT_FALSE(control->IsHovered());
  tq_rect bounds{};
  control->GetBounds(bounds);
  // Page y 20..70 becomes view y 130..180, so the top edge is 200 - 70 = 130.
  EXPECT_EQ(bounds.x, 20);
  EXPECT_EQ(bounds.y, 130);
  EXPECT_EQ(bounds.width, 100);
  EXPECT_EQ(bounds.height, 50);
  EXPECT_TRUE(control->HitTest(70, 150));
  // The right edge is at 120 and the bottom edge at 180. The test allows a tiny overshoot of
  // 0.0005 but not a whole unit.
  EXPECT_TRUE(control->HitTest(120.0005, 180));
  EXPECT_FALSE(control->HitTest(121, 150));
  control->SetVisible(false);
  EXPECT_FALSE(control->HitTest(70, 150));
}

// Draws the control through its renderer over a white bitmap; the pixels, blue-green-red-alpha.
std::vector<uint8_t> Drawn(CControlRedact* control) {
  ISmartPtr<Graphics::CD2DBitmapContext> context =
      OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(200, 200, 96, 96, false);
  ColorRecord white{};
  white.tag = ColorTagRGB8;
  white.data[0] = white.data[1] = white.data[2] = 255;
  EXPECT_TRUE(context->BeginDraw());
  context->Clear(white, true, 1);
  // Adopt takes over the reference that the create call returns. The annotation renderer gets the
  // same view matrix as the control's Draw below, so both place the mark at the same pixels.
  auto annots = ISmartPtr<Graphics::IPDFAnnotRenderer>::Adopt(context->CreatePDFAnnotRenderer());
  const tq_rect clip(0, 0, 200, 200);
  annots->Begin(kView, &clip, 0);
  Viewer::CViewerConfig config;
  ISmartPtr<Graphics::CD2DControlRenderer> renderer = Graphics::CreateControlRendererOfKind(
      context->GetD2DTarget(), control, &config, nullptr, annots.Get(), 0, nullptr);
  renderer->SetTargetSize(tq_size{200, 200});
  renderer->Draw(kView, 0);
  // Direct2D may batch drawing until EndDraw, so the bitmap is locked only afterwards.
  context->EndDraw();
  TComPtr<IWICBitmapLock> lock;
  context->GetWICBitmap()->Lock(nullptr, WICBitmapLockRead, lock.ReleaseAndGetAddressOf());
  uint32_t size = 0;
  uint8_t* data = nullptr;
  lock->GetDataPointer(&size, &data);
  // The data pointer is valid only while the lock is held; the vector copies the bytes before the
  // lock is released.
  return std::vector<uint8_t>(data, data + size);
}

TEST(RedactionControl, HoverDrawsTheRolloverAppearanceInsideTheRectangleOnly) {
  // No QuadPoints at all: the rectangle is the marked area.
  CAnnotDoc doc(RedactFile(""));
  ISmartPtr<CControlRedact> control = MakeControl(doc);
  ASSERT_TRUE(control);
  // This must be drawn before the move below, since hovering switches the appearance that the
  // renderer picks.
  const std::vector<uint8_t> normal = Drawn(control.Get());
  ASSERT_EQ(control->OnPointer(70, 150, kMove), 3);
  const std::vector<uint8_t> rollover = Drawn(control.Get());
  ASSERT_EQ(normal.size(), rollover.size());
  size_t inside = 0, outside = 0;
  // Each pixel takes four bytes and a row 800, with no padding, so the index gives the position
  // directly: byte 124280 is pixel 31070, which is x 70, y 155. Alpha is left out of the
  // comparison.
  for (size_t i = 0; i < normal.size(); i += 4) {
    const size_t x = (i / 4) % 200, y = (i / 4) / 200;
    const bool differs =
        normal[i] != rollover[i] || normal[i + 1] != rollover[i + 1] || normal[i + 2] != rollover[i + 2];
    const bool in = x >= 20 && x < 120 && y >= 130 && y < 180;
    (in ? inside : outside) += differs;
  }
  EXPECT_EQ(outside, 0u);
  // The rectangle holds 100 * 50 = 5000 pixels. The lower limit leaves room for edge pixels while
  // still requiring most of the mark to change.
  EXPECT_GT(inside, 4000u);
  // Red before, green while hovered, at the centre of the mark.
  const size_t centre = (155 * 200 + 70) * 4;
  EXPECT_GT(normal[centre + 2], 200);
  EXPECT_GT(rollover[centre + 1], 200);
  EXPECT_LT(rollover[centre + 2], 60);
}

}  // namespace
}  // namespace TQ::Controls
