/*
 * Checks the live notes overlay from the note objects up to the pixels and pointer input. Notes
 * are made through a CControllerDynNotes, taken either from a viewer's canvas or built with null
 * arguments when no viewer is needed. The tests set properties on a note, then read back bounds,
 * hit tests, change notices, drawn pixels or the state of its popup control. The viewer tests
 * share a pattern of draw, clear the event log, act, then count, because a redraw request stays
 * pending until the overlay draws. Pointer tests turn page points into view points before sending
 * moves, presses and releases.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/foundation/app/app.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/graphics/ink/ink_image.h"
#include "engine/graphics/regions/region.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/viewer/canvas.h"
#include "engine/viewer/controls/control_popup.h"
#include "engine/viewer/controls/text_editor.h"
#include "engine/viewer/livenotes/controller_dyn_notes.h"
#include "engine/viewer/livenotes/dyn_note_kinds.h"
#include "engine/viewer/viewer_config.h"
#include "tests/common/engine_error.h"
#include "tests/viewer/vhost/fake_viewable.h"
#include "tests/viewer/vhost/viewer_host.h"

namespace TQ::Viewer {
namespace {

using Testing::CFakeViewable;
using Testing::CViewerHost;
using TQ::Testing::ErrorOf;

// The 1e-9 tolerance absorbs rounding from scaling and pen-width sums. The expectations are
// non-fatal, so a mismatch in x still lets the other three values be reported.
void ExpectRect(const tq_rect& r, double x, double y, double w, double h) {
  EXPECT_NEAR(r.x, x, 1e-9);
  EXPECT_NEAR(r.y, y, 1e-9);
  EXPECT_NEAR(r.width, w, 1e-9);
  EXPECT_NEAR(r.height, h, 1e-9);
}

// Gives null when the note does not implement IDynNoteEx. The result is a plain pointer that holds
// no reference, so the note must be kept by someone else while it is used.
IDynNoteEx* Ex(IDynNote* note) { return dynamic_cast<IDynNoteEx*>(note); }

// Asks for another interface of the same note and gives an empty pointer when the kind does not
// offer it, which is how the kind test tells path notes from the rest. The result holds a
// reference of its own, so the temporary returned by CreateNote may go at the end of the
// statement.
template <class I>
ISmartPtr<I> As(const ISmartPtr<IDynNote>& note) {
  return ISmartPtr<I>(dynamic_cast<I*>(note.Get()));
}

ISmartPtr<Graphics::IBitmapDataEx> MakeBitmap(uint32_t w, uint32_t h) {
  // Three bytes per pixel with no row padding, all mid grey. Widening w first makes the product
  // size_t arithmetic, so large sizes do not wrap at 32 bits.
  std::vector<uint8_t> pixels(size_t{w} * h * 3, 0x80);
  return CApp::Instance()->GetFactory()->CreateBitmap(w, h, Graphics::BitmapRGB, pixels.data());
}

// An ink image of the tests' own, in 96-dpi units: strokes bound themselves when they have points.
class CTestInk final : public CRefCounter<Graphics::IInkImageEx> {
 public:
  uint32_t GetResolution() override { return 96; }
  void GetBounds(tq_rect& b) override { b = m_extent; }
  void SetBounds(const tq_rect& b) override { m_extent = b; }
  bool GetStrokeBounds(tq_rect& b) override {
    // Without points there are no stroke bounds, and the ink note is then expected to fall back on
    // GetBounds, the full extent.
    if (m_points.empty()) return false;
    b.SetBounds(m_points.data(), static_cast<uint32_t>(m_points.size()));
    return true;
  }
  // The stroke list is permanently empty, so any index given to GetStroke or RemoveStroke is out
  // of range and throws.
  uint32_t GetStrokeCount() override { return 0; }
  Graphics::IInkLineSegmentEx* GetStroke(uint32_t) override { ThrowEngineError(ErrorOutOfRange); }
  Graphics::IInkLineSegmentEx* AppendStroke() override { return nullptr; }
  void RemoveStroke(uint32_t) override { ThrowEngineError(ErrorOutOfRange); }
  bool Erase(const tq_point&, const tq_point&, double) override { return false; }

  // At 96 units per inch this is 10 by 5 inches, hence the 720 by 360 that the bounds test expects
  // in 72-per-inch units.
  tq_rect m_extent{0, 0, 960, 480};
  std::vector<tq_point> m_points;
};

// The overlay of a real viewer over two pages.
class LiveNotes : public ::testing::Test {
 protected:
  void SetUp() override {
    host.viewer->AttachDocument(doc.Get());
    canvas()->SetZoom(0.75);
  }
  IViewerCanvasEx* canvas() { return host.viewer->GetCanvas(); }
  // The cast is unchecked and relies on the viewer's canvas being a CCanvas.
  CControllerDynNotes* notes() { return static_cast<CCanvas*>(canvas())->GetLiveNotes(true); }

  CViewerHost host{800, 1200};
  // Declared after host, so the fixture's own reference is released before the host is destroyed.
  ISmartPtr<CFakeViewable> doc =
      MakeRef<CFakeViewable>(std::vector<std::pair<double, double>>{{400, 500}, {400, 500}});
};

TEST_F(LiveNotes, CreatesEveryKindWithItsDefaultsAndRejectsOthers) {
  struct Case {
    LiveNoteKind kind;
    bool path;
  };
  // The kinds are single bits from 1 to 512. The flag marks the four that must also offer
  // IDynPath, and both branches below check it, so a kind that gains or loses the path interface
  // fails either way.
  for (const Case& c :
       {Case{1, false}, Case{2, false}, Case{4, false}, Case{8, false}, Case{16, true}, Case{32, true},
        Case{64, true}, Case{128, true}, Case{256, false}, Case{512, false}}) {
    SCOPED_TRACE(c.kind);
    ISmartPtr<IDynNote> note = notes()->CreateNote(1, c.kind);
    ASSERT_TRUE(note);
    EXPECT_EQ(note->GetType(), kLiveNoteObjectType);
    EXPECT_EQ(note->GetKind(), c.kind);
    EXPECT_EQ(note->GetPage(), 1);
    EXPECT_TRUE(note->IsVisible());
    EXPECT_TRUE(note->GetName()->GetView().empty());
    EXPECT_EQ(note->GetPopup(), nullptr);
    if (auto path = As<IDynPath>(note)) {
      EXPECT_TRUE(c.path);
      EXPECT_EQ(path->GetLineWidth(), 1.0);
      EXPECT_EQ(path->GetLineStyle(), 1);
      const ColorRecord stroke = path->GetStrokeColor(), fill = path->GetFillColor();
      EXPECT_EQ(stroke.tag, ColorTagRGBA8);
      EXPECT_EQ(std::vector<int>(stroke.data, stroke.data + 4), (std::vector<int>{255, 0, 0, 255}));
      EXPECT_EQ(fill.tag, ColorTagRGBA8);
      // Only alpha is checked: a default fill is fully transparent, so its colour channels make no
      // visible difference.
      EXPECT_EQ(fill.data[3], 0);
    } else {
      EXPECT_FALSE(c.path);
    }
  }
  EXPECT_EQ(notes()->GetCount(), 10u);
  // 3 is the bits 1 and 2 together, not one kind, and 1024 lies one bit past the highest kind.
  // Both must throw rather than return null.
  EXPECT_EQ(ErrorOf([&] { notes()->CreateNote(0, 3); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { notes()->CreateNote(0, 1024); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { notes()->GetAt(10); }), ErrorOutOfRange);
  EXPECT_EQ(ErrorOf([&] { notes()->RemoveNote(nullptr); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { notes()->GetAt(0)->SetName(nullptr); }), ErrorInvalidParam);
  // The rejected calls must leave the list as it was, with no half-made note added.
  EXPECT_EQ(notes()->GetCount(), 10u);
}

TEST_F(LiveNotes, MasksKeepEditableKindsShown) {
  notes()->SetEditableKinds(32);
  notes()->SetVisibleKinds(0);
  // The visible mask is the requested mask joined with the editable one: 0 | 32 gives 32.
  EXPECT_EQ(notes()->GetVisibleKinds(), 32u);
  notes()->SetEditableKinds(16);
  // Making kind 16 editable adds it to what is shown, 32 | 16 = 48, while the editable mask itself
  // is replaced and not accumulated.
  EXPECT_EQ(notes()->GetVisibleKinds(), 48u);
  EXPECT_EQ(notes()->GetEditableKinds(), 16u);
}

TEST_F(LiveNotes, FindsAndRemovesByPage) {
  std::vector<ISmartPtr<IDynNote>> made;
  // Page 0 gets made[0] and made[2]; page 1 gets made[1], made[3], made[4] and made[5]. The run at
  // the end exercises removal of neighbours, including the last element, where an index that
  // advances after erasing would skip a note.
  for (int32_t page : {0, 1, 0, 1, 1, 1}) made.push_back(notes()->CreateNote(page, DynNoteRectangle));
  // A null `after` starts at the front of the list; otherwise the search goes on behind the given
  // note, so walking a page means passing in the previous result until null comes back.
  EXPECT_EQ(notes()->FindOnPage(1, nullptr).Get(), made[1].Get());
  EXPECT_EQ(notes()->FindOnPage(1, made[1].Get()).Get(), made[3].Get());
  EXPECT_EQ(notes()->FindOnPage(1, made[0].Get()), nullptr);  // `after` lies on page 0
  EXPECT_EQ(notes()->FindOnPage(0, made[2].Get()), nullptr);
  // The last three notes all lie on page 1.
  notes()->RemoveNotesOnPage(1);
  ASSERT_EQ(notes()->GetCount(), 2u);
  EXPECT_EQ(notes()->GetAt(0).Get(), made[0].Get());
  EXPECT_EQ(notes()->GetAt(1).Get(), made[2].Get());
  notes()->RemoveNote(made[3].Get());  // no longer in the list: ignored
  notes()->RemoveNote(made[0].Get());
  EXPECT_EQ(notes()->GetCount(), 1u);
  notes()->RemoveAll();
  EXPECT_EQ(notes()->GetCount(), 0u);
  // A removed note held by the caller no longer reaches the collection.
  made[0]->SetVisible(false);
  // False asks for a fresh popup and true removes the present one. Here the note has left its
  // collection and must still be able to make one.
  made[0]->ResetPopup(false);
  EXPECT_TRUE(made[0]->GetPopup());
}

TEST_F(LiveNotes, RedrawRequestsAreCoalescedUntilTheOverlayDraws) {
  ISmartPtr<IDynNote> note = notes()->CreateNote(0, DynNoteRectangle);
  auto ctx = dynamic_cast<Graphics::IDrawingContextEx*>(host.target.Get());
  ASSERT_NE(ctx, nullptr);
  // A first drawing clears any request left pending by the creation; otherwise the Invalidate
  // calls below would be swallowed and the count would be 0.
  notes()->DrawOverlay(ctx, OverlayPassNotes);
  host.sink.events.clear();
  notes()->Invalidate();
  notes()->Invalidate();
  EXPECT_EQ(host.sink.Count(viewer_event_invalidate), 1u);
  // A popup pass alone is enough to end the pending state, so the next Invalidate raises a second
  // event.
  notes()->DrawOverlay(ctx, OverlayPassPopups);
  notes()->Invalidate();
  EXPECT_EQ(host.sink.Count(viewer_event_invalidate), 2u);
}

TEST_F(LiveNotes, ChangeNoticesFollowVisibilityAndPopups) {
  ISmartPtr<IDynNote> note = notes()->CreateNote(0, DynNoteRectangle);
  auto ctx = dynamic_cast<Graphics::IDrawingContextEx*>(host.target.Get());
  notes()->DrawOverlay(ctx, OverlayPassPopups);  // gives the note its entry
  // Drawing clears the pending redraw; the count is of the requests made after it.
  auto redraws = [&] {
    // Draw first, then clear the log: the drawing re-arms the redraw request, and clearing
    // afterwards also drops whatever the drawing itself logged.
    notes()->DrawOverlay(ctx, OverlayPassPopups);
    host.sink.events.clear();
  };
  auto count = [&] { return host.sink.Count(viewer_event_invalidate); };
  redraws();
  note->SetVisible(true);
  // The note is visible from the start, so setting the same value again is no change.
  EXPECT_EQ(count(), 0u);
  note->SetVisible(false);
  EXPECT_EQ(count(), 0u);  // hidden: nothing to redraw
  note->SetVisible(true);
  EXPECT_EQ(count(), 1u);

  redraws();
  note->ResetPopup(true);  // no popup: nothing happens
  EXPECT_EQ(count(), 0u);
  note->ResetPopup(false);
  // Held, so that the replacement cannot reuse its memory.
  ISmartPtr<IDynPopupEx> first(note->GetPopup());
  ASSERT_TRUE(first);
  redraws();
  note->ResetPopup(false);
  // Requests are coalesced, so 1 means that the replacement asked for a redraw, not that it gave
  // exactly one notice.
  EXPECT_EQ(count(), 1u);
  EXPECT_NE(note->GetPopup(), first.Get());
  // The replaced popup must let go of its note, or a holder of the old popup could still act on a
  // note that now has another.
  EXPECT_EQ(first->GetNote(), nullptr);
}

TEST(LiveNoteKinds, BoundsOfEachKind) {
  // Null arguments give a collection with no viewer behind it, which is enough for geometry and
  // list work.
  CControllerDynNotes notes(nullptr, nullptr);
  auto line = As<IDynLine>(notes.CreateNote(0, DynNoteLine));
  // Both ends start at the origin and the default pen is 1 wide, so half a unit is added on each
  // side.
  ExpectRect(Ex(line.Get())->GetBounds(), -0.5, -0.5, 1, 1);
  line->SetStart({30, 5});
  line->SetEnd({10, 20});
  // The ends span x 10 to 30 and y 5 to 20 whatever their order; half the pen on each side gives
  // 9.5, 4.5, 21, 16.
  ExpectRect(Ex(line.Get())->GetBounds(), 9.5, 4.5, 21, 16);

  auto poly = As<IDynPolyline>(notes.CreateNote(0, DynNotePolyline));
  // A polyline without points has the bounds of a single point at the origin, not an empty
  // rectangle.
  ExpectRect(Ex(poly.Get())->GetBounds(), -0.5, -0.5, 1, 1);
  poly->InsertPoint(0, {10, 20});
  poly->InsertPoint(1, {30, 5});
  poly->SetLineWidth(2);
  ExpectRect(Ex(poly.Get())->GetBounds(), 9, 4, 22, 17);
  EXPECT_EQ(poly->GetType(), kLiveNoteObjectType);
  // With two points, 0 to 2 are valid places to insert, 2 meaning append, and 3 is out of range.
  EXPECT_EQ(ErrorOf([&] { poly->InsertPoint(3, {0, 0}); }), ErrorOutOfRange);
  poly->InsertPoint(2, {0, 0});
  // Inserting at the front shifts the rest, giving (1,1), (10,20), (30,5), (0,0), so index 1 now
  // reads x = 10.
  poly->InsertPoint(0, {1, 1});
  tq_point p;
  poly->GetPoint(1, p);
  EXPECT_EQ(p.x, 10);
  poly->RemovePoint(0);
  EXPECT_EQ(poly->GetCount(), 3u);
  // Three points remain. Setting and removing need an existing point, so index 3 fails here
  // although it would be a valid place to insert.
  EXPECT_EQ(ErrorOf([&] { poly->SetPoint(3, {0, 0}); }), ErrorOutOfRange);
  EXPECT_EQ(ErrorOf([&] { poly->RemovePoint(3); }), ErrorOutOfRange);

  auto square = As<IDynSquare>(notes.CreateNote(0, DynNoteRectangle));
  square->SetRect({10, 20, -30, 40});  // kept as given
  ExpectRect(square->GetRect(), 10, 20, -30, 40);
  square->SetRect({10, 20, 30, 40});
  square->SetLineWidth(2);
  // The pen of 2 is centred on the edge and adds 1 on each side. The right side therefore lies at
  // 9 + 32 = 41, the limit that the hit tests probe.
  ExpectRect(Ex(square.Get())->GetBounds(), 9, 19, 32, 42);
  // The edge holds within the foundation's tolerance.
  EXPECT_TRUE(Ex(square.Get())->HitTest({41.0005, 30}));
  EXPECT_FALSE(Ex(square.Get())->HitTest({41.1, 30}));

  auto stamp = As<IDynStampEx>(notes.CreateNote(0, DynNoteStamp));
  EXPECT_TRUE(stamp->GetImageMatrix().IsIdentity());
  stamp->SetRect({10, 10, 200, 50});
  stamp->SetImage(MakeBitmap(400, 100).Get());
  // The matrix maps image pixels onto the rectangle. The far corner (400, 100) is scaled by
  // 200/400 = 0.5 and 50/100 = 0.5, then moved by (10, 10), which gives (210, 60).
  tq_point corner(400, 100);
  stamp->GetImageMatrix().TransformPoint(corner);
  EXPECT_NEAR(corner.x, 210, 1e-9);
  EXPECT_NEAR(corner.y, 60, 1e-9);

  auto ink = As<IDynInkEx>(notes.CreateNote(0, DynNoteInk));
  EXPECT_EQ(ink->GetInkIfAny(), nullptr);
  ExpectRect(Ex(ink.Get())->GetBounds(), 0, 0, 0, 0);
  auto image = MakeRef<CTestInk>();
  ink->SetInk(image.Get());
  ExpectRect(Ex(ink.Get())->GetBounds(), 0, 0, 720, 360);  // the full extent at 72/96
  // Points now take precedence over the extent. They span 96 to 192 by 192 to 288, and times 0.75
  // that is 72, 144, 72, 72, with no pen width added. The image changes after SetInk, so the
  // bounds must be read afresh and not stored.
  image->m_points = {{96, 192}, {192, 288}};
  ExpectRect(Ex(ink.Get())->GetBounds(), 72, 144, 72, 72);
}

TEST(LiveNoteKinds, StickyIconPlacesItsHotSpotOnThePosition) {
  CViewerHost host(100, 100);
  auto* notes = static_cast<CCanvas*>(host.viewer->GetCanvas())->GetLiveNotes(true);
  // Icon sizes are scaled by this resolution over the icon's own, so it is pinned here to make the
  // expected numbers hold.
  host.viewer->GetConfig()->SetResolution(96);
  auto sticky = As<IDynStickyNoteEx>(notes->CreateNote(0, DynNoteSticky));
  sticky->SetPosition({100, 200});
  auto icon = MakeBitmap(64, 64);
  sticky->SetIcon(icon.Get(), 96, 32, 64);
  // Equal resolutions give scale 1: the hot spot (32, 64) is taken from (100, 200), leaving 68,
  // 136.
  ExpectRect(Ex(sticky.Get())->GetBounds(), 68, 136, 64, 64);
  sticky->SetIcon(icon.Get(), 384, 95, 145);
  // 384 / 96 = 4 shrinks the icon to 16 and the hot spot to (23.75, 36.25), so the corner is at
  // 76.25, 163.75. The hot spot lies outside the 64-pixel icon and is used as given, not clamped.
  ExpectRect(Ex(sticky.Get())->GetBounds(), 76.25, 163.75, 16, 16);
}

TEST(LiveNoteKinds, TextMarkupKeepsACopyOfItsRegion) {
  CControllerDynNotes notes(nullptr, nullptr);
  auto markup = As<IDynTextMarkup>(notes.CreateNote(0, DynNoteUnderline));
  EXPECT_EQ(markup->GetKind(), DynNoteUnderline);
  // A markup without a region is hit nowhere, and asking must not fail.
  EXPECT_FALSE(Ex(markup.Get())->HitTest({0, 0}));
  EXPECT_EQ(ErrorOf([&] { markup->SetRegion(nullptr); }), ErrorInvalidParam);
  ISmartPtr<Graphics::IRegion> source = RectToQuadList({10, 10, 20, 5}, nullptr);
  markup->SetRegion(source.Get());
  // Changes the source after it was set. The note must still report one quad and miss the point
  // (102, 102) inside the added one.
  source->Add(RectToQuadList({100, 100, 5, 5}, nullptr)->GetQuads()[0]);
  EXPECT_EQ(markup->GetRegion()->GetCount(), 1u);
  ExpectRect(Ex(markup.Get())->GetBounds(), 10, 10, 20, 5);
  EXPECT_TRUE(Ex(markup.Get())->HitTest({15, 12}));
  EXPECT_FALSE(Ex(markup.Get())->HitTest({102, 102}));
}

TEST(LivePopup, StartsBesideItsNoteAndNotifiesOnlyWhileOpen) {
  // Without a canvas the overlay drops change notices; count them through the note's owner.
  class CCountingNotes final : public CDynNotes {
   public:
    CCountingNotes() : CDynNotes(nullptr, nullptr) {}
    void OnNoteChanged(IDynNote*) override { ++changes; }
    void Invalidate() override {}
    int changes = 0;
  };
  CCountingNotes notes;
  auto square = As<IDynSquare>(notes.CreateNote(0, DynNoteRectangle));
  square->SetRect({10, 20, 30, 40});
  square->SetLineWidth(2);
  square->ResetPopup(false);
  // Creating the note, setting its rectangle and width, and giving it a popup leave one notice in
  // total.
  EXPECT_EQ(notes.changes, 1);
  IDynPopupEx* popup = square->GetPopup();
  // The popup starts at the right edge and top of the note's bounds, pen included: 10 - 1 + 32 =
  // 41 and 20 - 1 = 19.
  ExpectRect(popup->GetRect(), 41, 19, 400, 300);
  const ColorRecord yellow = popup->GetColor();
  EXPECT_EQ(yellow.tag, ColorTagRGB8);
  EXPECT_EQ(std::vector<int>(yellow.data, yellow.data + 3), (std::vector<int>{255, 255, 0}));
  EXPECT_FALSE(popup->IsOpen());
  EXPECT_TRUE(popup->GetSubject()->GetView().empty());
  EXPECT_EQ(popup->GetNote(), square.Get());

  popup->SetContents(u"closed");
  // A closed popup shows nothing, so new contents are stored without a notice.
  EXPECT_EQ(notes.changes, 1);
  popup->SetOpen(true);
  popup->SetOpen(true);
  // The second call repeats the present state and adds no notice: the count goes from 1 to 2, not
  // 3.
  EXPECT_EQ(notes.changes, 2);
  popup->SetContents(u"open");
  EXPECT_EQ(notes.changes, 3);
  EXPECT_EQ(popup->GetContents()->GetView(), u"open");
  // A null subject is accepted and reads back as empty text, unlike a null note name, which
  // throws.
  popup->SetSubject(nullptr);
  EXPECT_TRUE(popup->GetSubject()->GetView().empty());

  // Removing the popup closes it first; a popup still held elsewhere forgets its note.
  ISmartPtr<IDynPopupEx> held(popup);
  square->ResetPopup(true);
  EXPECT_FALSE(held->IsOpen());
  EXPECT_EQ(held->GetNote(), nullptr);
  // The popup has no note any more, so this change has nobody to notify and must simply be stored.
  held->SetContents(u"after");
  square = nullptr;
}

TEST_F(LiveNotes, SelectedNoteRegionAndLifetimes) {
  ISmartPtr<IDynNote> note = notes()->CreateNote(0, DynNoteCircle);
  As<IDynCircle>(note)->SetRect({10, 20, 30, 40});
  ISmartPtr<Graphics::IRegion> region = notes()->CreateNoteRegion(note.Get());
  ASSERT_TRUE(region);
  tq_rect bounds;
  region->GetBounds(bounds);
  // The region covers the bounds with the default pen of 1, half a unit on each side, and not the
  // bare rectangle.
  ExpectRect(bounds, 9.5, 19.5, 31, 41);
  // A region is an object but no note, so the answer is null and not an error.
  EXPECT_EQ(notes()->CreateNoteRegion(region.Get()), nullptr);
  // A note held by the app outlives the viewer and its overlay.
  note->ResetPopup(false);
  host.viewer->AttachDocument(nullptr);
}

TEST(LiveNotesLifetime, NotesOutliveTheViewer) {
  ISmartPtr<IDynNote> note;
  {
    CViewerHost host(100, 100);
    note = static_cast<CCanvas*>(host.viewer->GetCanvas())->GetLiveNotes(true)->CreateNote(0, DynNoteInk);
  }
  // The host and its overlay are gone here. A change would normally notify the collection, so the
  // note must have been cut loose from it when the overlay was destroyed.
  note->SetVisible(false);
  note->ResetPopup(false);
  EXPECT_TRUE(note->GetPopup());
}

TEST(LiveNotesHostile, ManyNotesOnOnePageAreRemovedInOneWalk) {
  CControllerDynNotes notes(nullptr, nullptr);
  // Alternating pages put a kept note between any two removed ones. Erasing them one by one would
  // move the tail 50000 times; only the counts are asserted, so a slow removal shows as a long run
  // and not as a failure.
  for (int i = 0; i < 100000; ++i) notes.CreateNote(i % 2, DynNoteLine);
  notes.RemoveNotesOnPage(0);
  EXPECT_EQ(notes.GetCount(), 50000u);
  notes.RemoveAll();
  EXPECT_EQ(notes.GetCount(), 0u);
}

ColorRecord Rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  return ColorRecord{ColorTagRGBA8, {r, g, b, a}, 0};
}

// Notes drawn by the drawing context at the identity: one page unit is one pixel of the target.
class LiveNoteDrawing : public ::testing::Test {
 protected:
  // Draws a single note on a cleared target, so nothing of an earlier note remains in the pixels
  // tested. A failed ASSERT leaves this helper but not the calling test, whose pixel checks then
  // still run.
  void Draw(IDynNote* note) {
    auto* ctx = dynamic_cast<Graphics::IDrawingContextEx*>(host.target.Get());
    ASSERT_TRUE(host.target->BeginDraw());
    ctx->Clear(ColorRecord{ColorTagRGB8, {255, 255, 255}, 0}, true, 1.0);
    ctx->DrawLiveNote(note, host.viewer->GetConfig(), tq_matrix(1, 0, 0, 1, 0, 0), 0);
    host.target->EndDraw();
  }
  CViewerHost host{200, 200};
  CControllerDynNotes notes{nullptr, nullptr};
};

TEST_F(LiveNoteDrawing, RectangleFillsThenOutlinesAndEllipseIsInscribed) {
  auto square = As<IDynSquare>(notes.CreateNote(0, DynNoteRectangle));
  square->SetRect({20, 20, 60, 40});
  square->SetLineWidth(4);
  square->SetFillColor(Rgba(0, 0, 255, 255));
  Draw(square.Get());
  EXPECT_EQ(host.At(50, 40), (Testing::Pixel{0, 0, 255}));
  // The outline covers x 18 to 22. This pixel lies in its inner half, which the fill covers too,
  // so red here proves that the outline is drawn after the fill.
  EXPECT_EQ(host.At(20, 40), (Testing::Pixel{255, 0, 0}));
  EXPECT_EQ(host.At(10, 10), (Testing::Pixel{255, 255, 255}));

  auto circle = As<IDynCircle>(notes.CreateNote(0, DynNoteCircle));
  circle->SetRect({100, 100, -60, -40});  // a reversed rectangle still gives its ellipse
  circle->SetFillColor(Rgba(0, 255, 0, 255));
  Draw(circle.Get());
  EXPECT_EQ(host.At(70, 80), (Testing::Pixel{0, 255, 0}));
  // The pixel is inside the rectangle, which spans 40 to 100 by 60 to 100, but outside the
  // ellipse: (28/30)² + (18/20)² is about 1.68, above 1.
  EXPECT_EQ(host.At(42, 62), (Testing::Pixel{255, 255, 255}));  // the rectangle's corner
}

TEST_F(LiveNoteDrawing, OpenPolylineIsFilledButNotClosedByItsOutline) {
  for (bool closed : {false, true}) {
    SCOPED_TRACE(closed);
    auto poly = As<IDynPolyline>(notes.CreateNote(0, DynNotePolyline));
    poly->SetLineWidth(4);
    poly->SetFillColor(Rgba(0, 255, 0, 255));
    poly->SetClosed(closed);
    for (tq_point p : {tq_point{40, 40}, tq_point{160, 40}, tq_point{160, 160}})
      poly->InsertPoint(poly->GetCount(), p);
    Draw(poly.Get());
    EXPECT_EQ(host.At(140, 60), (Testing::Pixel{0, 255, 0}));
    // Just outside the closing side, within the pen's half width.
    const Testing::Pixel edge = host.At(99, 101);
    if (closed) {
      EXPECT_LT(edge.g, 128);
    } else {
      EXPECT_GT(edge.g, 200);
    }
  }
  auto single = As<IDynPolyline>(notes.CreateNote(0, DynNotePolyline));
  single->SetFillColor(Rgba(0, 255, 0, 255));
  single->InsertPoint(0, {50, 50});
  Draw(single.Get());
  // One point gives neither a fill nor an outline, not even a dot of the pen.
  EXPECT_EQ(host.At(50, 50), (Testing::Pixel{255, 255, 255}));
}

TEST_F(LiveNoteDrawing, DashCodesZeroOneAndFiveAreSolidAndThreeIsDashDot) {
  for (int32_t code : {0, 1, 5, 3, 2}) {
    SCOPED_TRACE(code);
    auto line = As<IDynLine>(notes.CreateNote(0, DynNoteLine));
    // At y = 100.5 a pen of 3 covers rows 99 to 101 exactly, so row 100 is sampled without
    // smoothed edges. Solid red has green 0 and a gap shows white.
    line->SetStart({10, 100.5});
    line->SetEnd({190, 100.5});
    line->SetLineWidth(3);
    line->SetLineStyle(code);
    Draw(line.Get());
    int gaps = 0;
    // Counts the white pixels among 160 samples. Staying 10 away from both ends keeps the line's
    // caps out of the count.
    for (uint32_t x = 20; x < 180; ++x) gaps += host.At(x, 100).g > 128;
    if (code == 3 || code == 2) {
      EXPECT_GT(gaps, 20);
    } else {
      EXPECT_EQ(gaps, 0);
    }
  }
}

TEST_F(LiveNoteDrawing, HighlightIsItsColourAtFortyPercentAndStrikeOutRunsThroughTheMiddle) {
  auto highlight = As<IDynTextMarkup>(notes.CreateNote(0, DynNoteHighlight));
  highlight->SetColor(ColorRecord{ColorTagRGB8, {0, 0, 255}, 0});
  ISmartPtr<Graphics::IRegion> words = RectToQuadList({40, 40, 100, 32}, nullptr);
  highlight->SetRegion(words.Get());
  Draw(highlight.Get());
  const Testing::Pixel p = host.At(90, 56);
  // Blue at 0.4 over white leaves 255 × 0.6 = 153 in red and green, while blue stays 255. One unit
  // is allowed for rounding.
  EXPECT_NEAR(p.r, 153, 1);
  EXPECT_NEAR(p.g, 153, 1);
  EXPECT_EQ(p.b, 255);

  auto strike = As<IDynTextMarkup>(notes.CreateNote(0, DynNoteStrikeOut));
  strike->SetRegion(words.Get());
  Draw(strike.Get());
  // Width 32 / 16 = 2 near the middle row, black.
  uint8_t darkest = 255;
  // Takes the darkest of seven rows around the middle, 40 + 32 / 2 = 56, so the test does not
  // depend on which rows the 2-wide line falls on. The two checks after it are inside the region
  // but off the line.
  for (uint32_t y = 53; y <= 59; ++y) darkest = std::min(darkest, host.At(90, y).r);
  EXPECT_LT(darkest, 60);
  EXPECT_EQ(host.At(90, 45), (Testing::Pixel{255, 255, 255}));
  EXPECT_EQ(host.At(90, 68), (Testing::Pixel{255, 255, 255}));
}

TEST_F(LiveNoteDrawing, StampStretchesItsImageAndNotesWithoutImageDrawNothing) {
  auto stamp = As<IDynStampEx>(notes.CreateNote(0, DynNoteStamp));
  stamp->SetRect({10, 10, 100, 50});
  Draw(stamp.Get());
  EXPECT_EQ(host.At(50, 30), (Testing::Pixel{255, 255, 255}));
  stamp->SetImage(MakeBitmap(4, 2).Get());
  Draw(stamp.Get());
  EXPECT_NEAR(host.At(50, 30).r, 0x80, 2);
  // Near the far corner (110, 60), so an image drawn at its own 4 by 2 size, not stretched, would
  // fail. The bitmap is one flat grey, so the way it is resampled has no effect.
  EXPECT_NEAR(host.At(105, 55).g, 0x80, 2);
  EXPECT_EQ(host.At(115, 30), (Testing::Pixel{255, 255, 255}));
  auto ink = notes.CreateNote(0, DynNoteInk);
  Draw(ink.Get());  // no ink image: nothing, no error
  EXPECT_EQ(host.At(50, 30), (Testing::Pixel{255, 255, 255}));
}

// Over a real PDF page: the overlay draws through the PDF controller's live layer and takes the
// pointer's hover.
TEST(LiveNotesOverPDF, NotesAreDrawnAtTheirPlaceAndHovered) {
  CViewerHost host(700, 900);
  ISmartPtr<PDF::CDoc> doc = PDF::CDoc::CreateNew();
  const std::string path = std::string(TQ_VIEWER_FIXTURE_DIR) + "/live.pdf";
  // Widens the path byte by byte, which is right for ASCII paths; other characters would be
  // garbled.
  doc->OpenFile(std::u16string(path.begin(), path.end()).c_str(), 0);
  auto viewable = ISmartPtr<IViewableDocument>::Adopt(doc->CreateViewable());
  host.viewer->AttachDocument(viewable.Get());
  IViewerCanvasEx* canvas = host.viewer->GetCanvas();
  canvas->SetZoom(0.75);  // one point, one pixel
  // Drawn before the note exists, so that the note is added to a page already on screen.
  host.DrawAll();
  // Turns a page point into a target pixel from the current page rectangle and view origin. It
  // adds without scaling, so it holds at the zoom set above and not at others.
  auto view = [&](double x, double y) {
    tq_rect r;
    canvas->GetPageRect(0, r);
    const tq_point o = canvas->GetViewOrigin();
    return tq_point(r.x + o.x + x, r.y + o.y + y);
  };
  auto* notes = static_cast<CCanvas*>(canvas)->GetLiveNotes(true);
  auto square = As<IDynSquare>(notes->CreateNote(0, DynNoteRectangle));
  square->SetRect({420, 700, 60, 40});
  square->SetFillColor(Rgba(0, 0, 255, 255));
  notes->Reset(0);  // the page is visible already: the next drawing gives the note its entry
  host.DrawAll();
  const tq_point centre = view(450, 720);
  EXPECT_EQ(host.At(uint32_t(centre.x), uint32_t(centre.y)), (Testing::Pixel{0, 0, 255}));
  host.Move(int32_t(centre.x), int32_t(centre.y));
  EXPECT_EQ(notes->GetHoveredNote(), square.Get());
  // Ten units left of and above the note's corner, well beyond its half-unit outline, so the hover
  // must end.
  const tq_point outside = view(410, 690);
  host.Move(int32_t(outside.x), int32_t(outside.y));
  EXPECT_EQ(notes->GetHoveredNote(), nullptr);
  square->SetVisible(false);
  host.DrawAll();
  // Asks just for a colour other than the note's blue, so it does not depend on what the page
  // shows there.
  EXPECT_NE(host.At(uint32_t(centre.x), uint32_t(centre.y)), (Testing::Pixel{0, 0, 255}));
}

}  // namespace
}  // namespace TQ::Viewer

namespace TQ::Viewer {
namespace {

// A rectangle note with an open popup on page 0, drawn once so that the overlay has its entry.
class LivePopups : public LiveNotes {
 protected:
  void SetUp() override {
    // The base must run first: it attaches the document and sets the zoom that the canvas and View
    // depend on.
    LiveNotes::SetUp();
    note = notes()->CreateNote(0, DynNoteRectangle);
    As<IDynSquare>(note)->SetRect({20, 20, 60, 40});
    note->ResetPopup(false);
    note->GetPopup()->SetOpen(true);
    Draw();
  }
  void Draw() { notes()->DrawOverlay(dynamic_cast<Graphics::IDrawingContextEx*>(host.target.Get()), 0); }
  // The view point of a page point of page 0.
  tq_point View(double x, double y) {
    tq_matrix m;
    canvas()->GetPageMatrix(0, m);
    tq_point p{x, y};
    m.TransformPoint(p);
    const tq_point origin = canvas()->GetViewOrigin();
    return {p.x + origin.x, p.y + origin.y};
  }
  // Coordinates are truncated to whole pixels, so test points should keep clear of edges. The
  // result tells whether the overlay took the event.
  bool Pointer(const tq_point& p, uint32_t action) {
    return notes()->OnPointer(static_cast<int32_t>(p.x), static_cast<int32_t>(p.y), action, 0);
  }
  // Looked up on each call because a new popup brings a new control; a pointer kept from before
  // ResetPopup would be the old one.
  Controls::CControlPopup* Control() {
    return dynamic_cast<Controls::CControlPopup*>(notes()->GetPopupControl(note.Get()));
  }
  ISmartPtr<IDynNote> note;
};

TEST_F(LivePopups, OpenPopupShowsPressEditsAndLeavingCommits) {
  Controls::CControlPopup* control = Control();
  ASSERT_TRUE(control);
  EXPECT_TRUE(control->IsVisible());
  // Open and active are separate states: an open popup is shown, but it is not edited until its
  // note is pressed.
  EXPECT_FALSE(control->IsActive());
  // A press on the note selects it and starts editing its popup; the release keeps it open.
  const tq_point onNote = View(40, 40);
  Pointer(onNote, PointerMove);
  EXPECT_TRUE(Pointer(onNote, PointerPress));
  EXPECT_EQ(canvas()->GetCurrentObject(), note.Get());
  EXPECT_TRUE(control->IsActive());
  EXPECT_TRUE(Pointer(onNote, PointerRelease));
  EXPECT_TRUE(control->IsVisible());
  Draw();
  control->GetTextEditor()->InsertText(u"typed");
  // A press on nothing ends the editing, which writes the contents back to the live popup.
  const tq_point empty = View(300, 450);
  Pointer(empty, PointerMove);
  // False means that the overlay did not take the press, yet the press must still have ended the
  // editing.
  EXPECT_FALSE(Pointer(empty, PointerPress));
  EXPECT_FALSE(control->IsActive());
  EXPECT_EQ(note->GetPopup()->GetContents()->GetView(), u"typed");
  // Ending the edit commits the text but leaves the popup open.
  EXPECT_TRUE(note->GetPopup()->IsOpen());
  EXPECT_EQ(canvas()->GetCurrentObject(), nullptr);

  // The close button of the selected popup hides it without ending anything else.
  Pointer(onNote, PointerMove);
  Pointer(onNote, PointerPress);
  Pointer(onNote, PointerRelease);
  tq_rect close{};
  control->GetPartRect(Controls::CControlPopup::PartClose, close);
  // The middle of the button. The part rectangle is used directly as a view position, without
  // going through View.
  const tq_point button{close.x + close.width / 2, close.y + close.height / 2};
  EXPECT_TRUE(Pointer(button, PointerPress));
  EXPECT_TRUE(Pointer(button, PointerRelease));
  EXPECT_FALSE(control->IsVisible());
}

TEST_F(LivePopups, AnUnselectedPopupIsDrawnOnceByAllPassesAtThePopupOpacity) {
  Controls::CControlPopup* control = Control();
  ASSERT_TRUE(control);
  auto* ctx = dynamic_cast<Graphics::IDrawingContextEx*>(host.target.Get());
  ASSERT_TRUE(host.target->BeginDraw());
  // The popup is half transparent, so its pixels can be predicted only over a known white ground.
  ctx->Clear(ColorRecord{ColorTagRGB8, {255, 255, 255}, 0}, true, 1.0);
  notes()->DrawOverlay(ctx, OverlayPassAll);
  host.target->EndDraw();
  const tq_rect r = control->GetRect();
  // Yellow at the default popup opacity 0.5 over white: blue 128 once, 64 if drawn twice.
  const Testing::Pixel p = host.At(static_cast<uint32_t>(r.x + 2), static_cast<uint32_t>(r.y + r.height / 2));
  EXPECT_EQ(p.r, 255);
  EXPECT_EQ(p.g, 255);
  // Blue is the telling channel: yellow over white keeps red and green at 255 however often it is
  // drawn.
  EXPECT_NEAR(p.b, 128, 2);
}

TEST_F(LivePopups, RemovingANoteWhileItsPopupEditsAndReplacingThePopup) {
  const tq_point onNote = View(40, 40);
  Pointer(onNote, PointerMove);
  Pointer(onNote, PointerPress);
  // The reference keeps the old control alive after its replacement, so its state can be asked and
  // the new control cannot come up at the same address.
  ISmartPtr<Controls::IControlPopup> held(Control());
  ASSERT_TRUE(held && held->IsActive());
  // A new popup gets a new control; the old one stops editing.
  note->ResetPopup(false);
  EXPECT_FALSE(held->IsActive());
  EXPECT_NE(Control(), held.Get());
  ASSERT_TRUE(Control());
  Pointer(onNote, PointerRelease);
  Pointer(onNote, PointerPress);
  // Removes the note between press and release, while its popup is being edited. Selection and
  // control must both go at once.
  notes()->RemoveNote(note.Get());
  EXPECT_EQ(canvas()->GetCurrentObject(), nullptr);
  EXPECT_EQ(notes()->GetPopupControl(note.Get()), nullptr);
  // This release belongs to a press whose note is gone. It and the following draw must not reach
  // for the removed entry.
  Pointer(onNote, PointerRelease);
  Draw();
  // The note and the first control are still held here, though the overlay has dropped both.
  // Changing the popup and committing the old control must simply complete; nothing is asserted
  // after them.
  note->GetPopup()->SetContents(u"after");
  held->Commit(true);
}

}  // namespace
}  // namespace TQ::Viewer
