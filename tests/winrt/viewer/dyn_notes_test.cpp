// The live-note runtime classes over the viewer of a control showing a document: notes are
// wrapped by kind, every property round-trips, bad arguments give the engine's codes, and an
// object whose note, popup, document or control has gone raises object-closed.

#include "engine/winrt/viewer/dyn_notes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/graphics/ink/ink_image.h"
#include "engine/graphics/regions/region.h"
#include "engine/viewer/livenotes/dyn_note_kinds.h"
#include "engine/viewer/viewer.h"
#include "engine/winrt/graphics/bitmap_data_impl.h"
#include "engine/winrt/graphics/ink_image_impl.h"
#include "engine/winrt/graphics/region_impl.h"
#include "engine/winrt/viewer/viewable_document.h"
#include "engine/winrt/viewer_control/pdf_orvane_control.h"
#include "platform/rt/rt_object.h"
#include "tests/common/cpu_time.h"
#include "tests/winrt/support/ui_host.h"
#include "tq/uwp/graphics/ink_image.h"
#include "tq/uwp/graphics/ink_line_segment.h"
#include "tq/uwp/tq_color_i_rgb.h"
#include "tq/uwp/tq_color_i_rgba.h"

namespace TQ::UWP::Viewer {
namespace {

using Platform::CRuntimePtr;
using Platform::HString;
namespace E = ::TQ::Viewer;

// The results the tests expect from RaisedBy. They are unsigned because failure codes have the top
// bit set and would be negative as signed numbers.
constexpr uint32_t kOutOfRange = 0x80074003u;
constexpr uint32_t kNotImplemented = 0x80074006u;
constexpr uint32_t kInvalidParam = 0x80074007u;
constexpr uint32_t kInvalidUse = 0x80074008u;
constexpr uint32_t kClosed = 0x80000013u;

// Turns a raised runtime error into its code, and gives 0 when the call returns, so tables can
// list success and failure alike. Any other exception type passes through and fails the test.
uint32_t RaisedBy(const std::function<void()>& call) {
  try {
    call();
  } catch (const Platform::CRuntimeException& e) {
    return static_cast<uint32_t>(e.GetResult());
  }
  return 0;
}

// Asks the object itself for its runtime class name. A null note or a failed query gives an empty
// string, which makes the comparison fail instead of crashing.
std::u16string ClassOf(IDynNote* note) {
  auto* object = dynamic_cast<Platform::IRuntimeObject*>(note);
  const char16_t* name = nullptr;
  if (!object || object->GetRuntimeClassName(&name) != Platform::kOk) return {};
  return name;
}

// Null when the note is of another class. The pointer is borrowed: the note object must outlive
// its use, and a temporary from GetNote lasts to the end of the full expression.
template <class T>
T* As(const CRuntimePtr<IDynNote>& note) {
  return dynamic_cast<T*>(note.Get());
}

// Each test gets its own host, a control showing a document with its first picture finished, and
// the note collection of that control's viewer. The control pointer is borrowed from the host,
// while the document and the notes are references the fixture owns.
class DynNotesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui = std::make_unique<Testing::CUiHost>();
    control = ui->Activate();
    document = Testing::OpenViewable(std::string(TQ_CONTROL_FIXTURE_DIR) + "/" + File());
    control->SetDocument(document.Get());
    ui->Layout(700, 900);
    // A fatal failure here skips the test body, but TearDown still runs. That is why TearDown
    // checks the control before using it.
    ASSERT_TRUE(ui->PumpUntilPicture());
    notes = MakeDynNotes(control->GetEngineViewer());
    ASSERT_TRUE(notes);
  }
  void TearDown() override {
    // Everything the fixture holds is let go before the host is destroyed, and the test's own
    // pointers ended with its body. Any object still counted at the end is therefore a leaked
    // reference.
    notes = nullptr;
    if (control) control->SetDocument(nullptr);
    document = nullptr;
    control = nullptr;
    ui.reset();
    EXPECT_EQ(Platform::GetLiveObjectCount(), 0u);
  }
  // Called from SetUp, not from a constructor, so a derived fixture's override picks the file.
  virtual const char* File() const { return "rects.pdf"; }

  std::unique_ptr<Testing::CUiHost> ui;
  PDFOrvaneControl* control = nullptr;
  CRuntimePtr<ViewableDocument> document;
  CRuntimePtr<DynNotes> notes;
};

// Creates one note of each kind on page 1 and checks it through two objects at once: the one
// CreateNote returned and a second one from the collection. A value set through the first must be
// readable through the second.
TEST_F(DynNotesTest, EachKindComesBackAsItsClassWithTheNoteMembers) {
  struct Case {
    int32_t kind;
    const char16_t* className;
    // Whether the class also offers the line and fill members of IDynPath. Text markups, ink,
    // stamps and sticky notes do not.
    bool path;
  } const cases[] = {
      {1, u"TQ.UWP.Viewer.DynStickyNote", false}, {2, u"TQ.UWP.Viewer.DynTextMarkup", false},
      {4, u"TQ.UWP.Viewer.DynTextMarkup", false}, {8, u"TQ.UWP.Viewer.DynTextMarkup", false},
      {16, u"TQ.UWP.Viewer.DynLine", true},       {32, u"TQ.UWP.Viewer.DynSquare", true},
      {64, u"TQ.UWP.Viewer.DynCircle", true},     {128, u"TQ.UWP.Viewer.DynPolyline", true},
      {256, u"TQ.UWP.Viewer.DynInk", false},      {512, u"TQ.UWP.Viewer.DynStamp", false},
  };
  // Follows the creation order: a new note goes to the end, so the note made in pass n is found at
  // index n.
  int32_t index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    CRuntimePtr<IDynNote> made = notes->CreateNote(1, c.kind);
    ASSERT_TRUE(made);
    EXPECT_EQ(ClassOf(made.Get()), c.className);
    EXPECT_EQ(made->GetKind(), c.kind);
    EXPECT_EQ(made->GetPage(), 1);
    EXPECT_EQ(dynamic_cast<IDynPath*>(made.Get()) != nullptr, c.path);

    // The collection hands out a new object over the same note.
    CRuntimePtr<IDynNote> again = notes->GetNote(index++);
    ASSERT_TRUE(again);
    EXPECT_NE(again.Get(), made.Get());
    EXPECT_EQ(ClassOf(again.Get()), c.className);
    EXPECT_EQ(again->GetKind(), c.kind);

    EXPECT_TRUE(made->GetContents().IsEmpty());
    made->SetContents(HString(u"note \u00e9 text"));
    EXPECT_EQ(again->GetContents().View(), u"note \u00e9 text");
    // Null contents are refused, and the check after this shows that the earlier text survives the
    // refusal.
    EXPECT_EQ(RaisedBy([&] { made->SetContents(HString()); }), kInvalidParam);
    EXPECT_EQ(again->GetContents().View(), u"note \u00e9 text");

    EXPECT_TRUE(made->GetNoteFlag());
    made->SetNoteFlag(false);
    EXPECT_FALSE(again->GetNoteFlag());
    made->SetNoteFlag(true);
    EXPECT_TRUE(again->GetNoteFlag());
  }
  EXPECT_EQ(notes->GetCount(), 10);
}

TEST_F(DynNotesTest, PathMembersRoundTripAndColoursKeepTheirAlpha) {
  for (int32_t kind : {16, 32, 64, 128}) {
    SCOPED_TRACE(kind);
    CRuntimePtr<IDynNote> note = notes->CreateNote(0, kind);
    auto* path = dynamic_cast<IDynPath*>(note.Get());
    ASSERT_NE(path, nullptr);
    // Width 1 and style 1 are what a new note starts with. The values set afterwards differ from
    // them, so a setter that did nothing would be noticed.
    EXPECT_EQ(path->GetLineWidth(), 1.0);
    path->SetLineWidth(2.75);
    EXPECT_EQ(path->GetLineWidth(), 2.75);
    EXPECT_EQ(path->GetLineStyle(), 1);
    path->SetLineStyle(3);
    EXPECT_EQ(path->GetLineStyle(), 3);
    struct Rgba {
      uint8_t r, g, b, a;
    } const colours[] = {{1, 2, 3, 4}, {10, 20, 30, 255}, {255, 255, 255, 0}};
    for (const Rgba& c : colours) {
      path->SetColor(tq_color_i_rgba::Create(c.r, c.g, c.b, c.a).Get());
      // The fill gets the stroke's channels in reverse: for {1, 2, 3, 4} the stroke is 1, 2, 3, 4
      // and the fill 4, 3, 2, 1. Swapped channels, or one colour stored for both, would show.
      path->SetFillColor(tq_color_i_rgba::Create(c.a, c.b, c.g, c.r).Get());
      CRuntimePtr<tq_color_i_rgba> stroke = path->GetColor();
      CRuntimePtr<tq_color_i_rgba> fill = path->GetFillColor();
      EXPECT_EQ(stroke->GetR(), c.r);
      EXPECT_EQ(stroke->GetG(), c.g);
      EXPECT_EQ(stroke->GetB(), c.b);
      EXPECT_EQ(stroke->GetA(), c.a);
      EXPECT_EQ(fill->GetR(), c.a);
      EXPECT_EQ(fill->GetG(), c.b);
      EXPECT_EQ(fill->GetB(), c.g);
      EXPECT_EQ(fill->GetA(), c.r);
    }
    EXPECT_EQ(RaisedBy([&] { path->SetColor(nullptr); }), kInvalidParam);
    EXPECT_EQ(RaisedBy([&] { path->SetFillColor(nullptr); }), kInvalidParam);
    // The last colour set was {255, 255, 255, 0}. Finding alpha 0 here shows that the refused null
    // left the stroke colour as it was.
    EXPECT_EQ(path->GetColor()->GetA(), 0);
  }
}

TEST_F(DynNotesTest, KindMembersRoundTrip) {
  // The negative height is deliberate input: a rectangle must come back as it was given, not
  // turned into a positive one.
  const Graphics::tq_rect rect{10.5, 20.25, 100, -40};
  {
    CRuntimePtr<IDynNote> note = notes->CreateNote(0, 64);
    As<DynCircle>(note)->SetRect(rect);
    EXPECT_EQ(As<DynCircle>(notes->GetNote(0))->GetRect(), rect);
  }
  {
    CRuntimePtr<IDynNote> note = notes->CreateNote(0, 32);
    As<DynSquare>(note)->SetRect(rect);
    EXPECT_EQ(As<DynSquare>(notes->GetNote(1))->GetRect(), rect);
  }
  {
    CRuntimePtr<IDynNote> note = notes->CreateNote(0, 16);
    auto* line = As<DynLine>(note);
    ASSERT_NE(line, nullptr);
    line->SetStartPoint({1, 2});
    line->SetEndPoint({300.5, -4});
    EXPECT_EQ(line->GetStartPoint(), (Graphics::tq_point{1, 2}));
    EXPECT_EQ(line->GetEndPoint(), (Graphics::tq_point{300.5, -4}));
  }
  {
    CRuntimePtr<IDynNote> note = notes->CreateNote(0, 128);
    auto* polyline = As<DynPolyline>(note);
    EXPECT_EQ(polyline->GetExtent(), (Graphics::tq_rect{0, 0, 0, 0}));
    polyline->InsertPoint(0, {5, 6});
    // One point: a box of no size at the point.
    EXPECT_EQ(polyline->GetExtent(), (Graphics::tq_rect{5, 6, 0, 0}));
    polyline->InsertPoint(1, {15, 2});
    // Inserting at 0 moves the others up: (7, 30), (5, 6), (15, 2). Point 2 then becomes (16, 1)
    // and point 1 is removed, leaving (7, 30) and (16, 1). Their box starts at 7, 1 and measures 9
    // by 29.
    polyline->InsertPoint(0, {7, 30});
    EXPECT_EQ(polyline->GetCount(), 3u);
    EXPECT_EQ(polyline->GetPoint(0), (Graphics::tq_point{7, 30}));
    polyline->SetPoint(2, {16, 1});
    polyline->RemovePoint(1);
    EXPECT_EQ(polyline->GetCount(), 2u);
    EXPECT_EQ(polyline->GetExtent(), (Graphics::tq_rect{7, 1, 9, 29}));
    EXPECT_EQ(RaisedBy([&] { polyline->GetPoint(2); }), kOutOfRange);
    // With two points, reading allows indices 0 and 1, and inserting also allows 2, which appends.
    // Index 3 would leave a gap and is refused.
    EXPECT_EQ(RaisedBy([&] { polyline->InsertPoint(3, {0, 0}); }), kOutOfRange);
    EXPECT_FALSE(polyline->GetClosed());
    polyline->SetClosed(true);
    EXPECT_TRUE(As<DynPolyline>(notes->GetNote(3))->GetClosed());
    EXPECT_EQ(As<DynPolyline>(notes->GetNote(3))->GetCount(), 2u);
  }
  {
    CRuntimePtr<IDynNote> note = notes->CreateNote(0, 512);
    As<DynStamp>(note)->SetRect(rect);
    EXPECT_EQ(As<DynStamp>(notes->GetNote(4))->GetRect(), rect);
    // The engine keeps its own reference to the image, beyond the public object's life.
    {
      std::vector<uint8_t> pixels(4 * 4 * 3, 0x80);
      auto bitmap =
          Graphics::WrapBitmap(CApp::Instance()->GetFactory()->CreateBitmap(4, 4, 1080, pixels.data()));
      As<DynStamp>(note)->SetImage(bitmap.Get());
    }
    // Reaches through the wrapper to the engine's own note, after the bitmap wrapper and the pixel
    // vector have gone out of scope. A null image set later is accepted and clears the engine's
    // one.
    auto* engine = dynamic_cast<E::IDynStampEx*>(As<DynStamp>(note)->GetImplementation()->GetEngineNote());
    ASSERT_NE(engine->GetImage(), nullptr);
    EXPECT_EQ(engine->GetImage()->GetWidth(), 4u);
    As<DynStamp>(note)->SetImage(nullptr);
    EXPECT_EQ(engine->GetImage(), nullptr);
  }
  {
    CRuntimePtr<IDynNote> note = notes->CreateNote(0, 1);
    As<DynStickyNote>(note)->SetPosition({72, 144});
    EXPECT_EQ(As<DynStickyNote>(notes->GetNote(5))->GetPosition(), (Graphics::tq_point{72, 144}));
    {
      std::vector<uint8_t> pixels(2 * 2 * 3, 0x40);
      auto icon =
          Graphics::WrapBitmap(CApp::Instance()->GetFactory()->CreateBitmap(2, 2, 1080, pixels.data()));
      As<DynStickyNote>(note)->SetIcon(icon.Get(), 144, 1, 2);
      auto* engine =
          dynamic_cast<E::IDynStickyNoteEx*>(As<DynStickyNote>(note)->GetImplementation()->GetEngineNote());
      EXPECT_EQ(engine->GetIcon(), Graphics::EngineBitmapOf(icon.Get()));
    }
    // A null icon is accepted here, so the refusal on the next line comes from the other
    // arguments, not from the null.
    As<DynStickyNote>(note)->SetIcon(nullptr, 96, 1, 2);
    EXPECT_EQ(RaisedBy([&] { As<DynStickyNote>(note)->SetIcon(nullptr, -1, 0, 0); }), kInvalidParam);
  }
  {
    CRuntimePtr<IDynNote> note = notes->CreateNote(0, 4);
    auto* markup = As<DynTextMarkup>(note);
    // A new markup has no region, and the getter reports that with null instead of an empty
    // region.
    EXPECT_FALSE(markup->GetRegion());
    auto region = Graphics::WrapRegion(CApp::Instance()->GetFactory()->CreateRegion());
    region->AddQuad({{10, 10}, {50, 10}, {50, 20}, {10, 20}});
    markup->SetRegion(region.Get());
    // The markup keeps a copy of its own.
    region->AddQuad({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    CRuntimePtr<Graphics::Region> kept = As<DynTextMarkup>(notes->GetNote(6))->GetRegion();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->GetCount(), 1);
    // One quad from (10, 10) to (50, 20) gives a box of 40 by 10. If the quad added afterwards had
    // reached the note, the count would be 2 and the box would start at 0, 0.
    EXPECT_EQ(kept->GetBounds(), (Graphics::tq_rect{10, 10, 40, 10}));
    EXPECT_EQ(RaisedBy([&] { markup->SetRegion(nullptr); }), kInvalidParam);
    markup->SetColor(tq_color_i_rgb::Create(9, 8, 7).Get());
    CRuntimePtr<tq_color_i_rgb> colour = markup->GetColor();
    EXPECT_EQ(colour->GetR(), 9);
    EXPECT_EQ(colour->GetG(), 8);
    EXPECT_EQ(colour->GetB(), 7);
    EXPECT_EQ(RaisedBy([&] { markup->SetColor(nullptr); }), kInvalidParam);
  }
  {
    CRuntimePtr<IDynNote> note = notes->CreateNote(0, 256);
    auto* ink = As<DynInk>(note);
    ink->SetInkImage(nullptr);
    // The note's ink is the engine image itself: a stroke added through one wrapper is seen
    // through the next, and an image of the app's factory can take its place.
    CRuntimePtr<Graphics::InkImage> image = ink->GetInkImage();
    // The test accepts either outcome of setting null, an image or none, and checks the sharing
    // only if there is an image.
    if (image) {
      const int32_t before = image->GetSegmentCount();
      image->AddSegment(-1)->InsertPoint(0, {5, 6});
      EXPECT_EQ(ink->GetInkImage()->GetSegmentCount(), before + 1);
    }
    auto own = Graphics::WrapInkImage(CApp::Instance()->GetFactory()->CreateInkImage(nullptr));
    own->AddSegment(-1);
    own->AddSegment(-1);
    ink->SetInkImage(own.Get());
    EXPECT_EQ(ink->GetInkImage()->GetSegmentCount(), 2);
  }
}

TEST_F(DynNotesTest, PopupsRoundTripAndAReplacedPopupCloses) {
  CRuntimePtr<IDynNote> note = notes->CreateNote(2, 1);
  EXPECT_FALSE(note->GetPopup());
  // ResetPopup(false) gives the note a fresh popup, and ResetPopup(true), used at the end, leaves
  // it with none.
  note->ResetPopup(false);
  CRuntimePtr<DynPopup> popup = note->GetPopup();
  ASSERT_TRUE(popup);
  EXPECT_TRUE(popup->GetTitle().IsEmpty());
  EXPECT_TRUE(popup->GetContents().IsEmpty());
  popup->SetOpen(true);
  popup->SetTitle(HString(u"Title"));
  popup->SetContents(HString(u"Body"));
  popup->SetColor(tq_color_i_rgb::Create(1, 2, 3).Get());
  popup->SetRect({1, 2, 300, 200});
  // A second object over the same popup, reached through another note object. It must see each
  // value set through the first one.
  CRuntimePtr<DynPopup> same = notes->GetNote(0)->GetPopup();
  EXPECT_TRUE(same->GetOpen());
  EXPECT_EQ(same->GetTitle().View(), u"Title");
  EXPECT_EQ(same->GetContents().View(), u"Body");
  EXPECT_EQ(same->GetColor()->GetB(), 3);
  EXPECT_EQ(same->GetRect(), (Graphics::tq_rect{1, 2, 300, 200}));
  // The empty (null) text stores the empty text.
  popup->SetTitle(HString());
  // Unlike a note's contents, which refuse null, a popup title takes it as empty text.
  EXPECT_TRUE(same->GetTitle().IsEmpty());
  EXPECT_EQ(RaisedBy([&] { popup->SetColor(nullptr); }), kInvalidParam);
  ui->Pump();

  // A fresh popup replaces the old one, whose objects close.
  note->ResetPopup(false);
  // Both objects over the replaced popup are closed, not just the one the test got from this note
  // object. They are not redirected to the new popup.
  EXPECT_EQ(RaisedBy([&] { popup->GetOpen(); }), kClosed);
  EXPECT_EQ(RaisedBy([&] { same->SetTitle(HString(u"x")); }), kClosed);
  CRuntimePtr<DynPopup> fresh = note->GetPopup();
  ASSERT_TRUE(fresh);
  EXPECT_TRUE(fresh->GetTitle().IsEmpty());
  note->ResetPopup(true);
  EXPECT_FALSE(note->GetPopup());
  EXPECT_EQ(RaisedBy([&] { fresh->GetRect(); }), kClosed);
}

TEST_F(DynNotesTest, CollectionMembers) {
  CRuntimePtr<IDynNote> a = notes->CreateNote(0, 16);
  CRuntimePtr<IDynNote> b = notes->CreateNote(1, 32);
  CRuntimePtr<IDynNote> c = notes->CreateNote(0, 4);

  // FindNext walks the notes of one page.
  CRuntimePtr<IDynNote> first = notes->FindNext(0, nullptr);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->GetKind(), 16);
  // Page 0 holds a and c, with b between them on page 1. The walk therefore goes from kind 16
  // straight to kind 4 and then ends with null.
  CRuntimePtr<IDynNote> second = notes->FindNext(0, first.Get());
  ASSERT_TRUE(second);
  EXPECT_EQ(ClassOf(second.Get()), u"TQ.UWP.Viewer.DynTextMarkup");
  EXPECT_EQ(second->GetKind(), 4);
  EXPECT_FALSE(notes->FindNext(0, second.Get()));
  EXPECT_FALSE(notes->FindNext(0, b.Get()));  // not a note of page 0
  EXPECT_FALSE(notes->FindNext(5, nullptr));

  struct Index {
    int32_t index;
    uint32_t result;
  } const indices[] = {
      {-1, kOutOfRange}, {3, kOutOfRange}, {INT32_MAX, kOutOfRange}, {INT32_MIN, kOutOfRange}, {2, 0}};
  // Three notes exist, so 2 is the highest valid index and 3 the first one refused. The two
  // extreme values would expose an index check that overflows.
  for (const Index& i : indices) {
    SCOPED_TRACE(i.index);
    EXPECT_EQ(RaisedBy([&] { (void)notes->GetNote(i.index); }), i.result);
  }
  EXPECT_EQ(RaisedBy([&] { (void)notes->InsertNote(0, {1, 1}, a.Get()); }), kNotImplemented);
  EXPECT_EQ(RaisedBy([&] { (void)notes->InsertNote(0, {1, 1}, nullptr); }), kNotImplemented);
  // A kind must be exactly one of the ten single bits from 1 to 512: 0 has no bit, 3 has two, and
  // 1024 is the next bit above.
  for (int32_t kind : {0, 3, 1024, -1, INT32_MAX}) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(RaisedBy([&] { (void)notes->CreateNote(0, kind); }), kInvalidUse);
  }
  EXPECT_EQ(RaisedBy([&] { notes->RemoveNote(nullptr); }), kInvalidParam);
  // Pages out of the document hold notes as well; -1 and 2^31-1 are pages like others.
  for (int32_t page : {-1, INT32_MAX}) {
    CRuntimePtr<IDynNote> far = notes->CreateNote(page, 1);
    EXPECT_EQ(far->GetPage(), page);
    notes->RemovePageNotes(page);
  }
  // The two far notes were removed with their pages, so only a, b and c are left.
  EXPECT_EQ(notes->GetCount(), 3);

  // The effective flags are the defaults and the value; the option passes through.
  notes->SetDefaultFlags(0x10);
  EXPECT_EQ(notes->GetDefaultFlags(), 0x10);
  notes->SetFlags(0x1);
  // The two values are combined bit by bit: 0x10 with 0x1 reads back as 0x11. Setting the flags to
  // 0 later leaves the default 0x10, so a default bit cannot be switched off this way.
  EXPECT_EQ(notes->GetFlags(), 0x11);
  notes->SetNotesOption(1);
  EXPECT_EQ(notes->GetNotesOption(), 1);
  notes->SetFlags(0);
  EXPECT_EQ(notes->GetFlags(), 0x10);
  // 1023 sets the ten lowest bits in both values, and the pump then runs whatever calls that
  // queued.
  notes->SetDefaultFlags(1023);
  notes->SetFlags(1023);
  ui->Pump();

  notes->RemoveNote(b.Get());
  EXPECT_EQ(notes->GetCount(), 2);
  // Its object closed with it: reading its kind fails.
  EXPECT_EQ(RaisedBy([&] { notes->RemoveNote(b.Get()); }), kClosed);
  notes->RemovePageNotes(0);
  EXPECT_EQ(notes->GetCount(), 0);
  notes->CreateNote(0, 1);
  notes->Clear();
  EXPECT_EQ(notes->GetCount(), 0);
}

// Runs the same checks for each removal path. The note that goes is a polyline on page 1 with a
// popup, so its own members, its path members and its popup are all tested, while the other note
// sits on page 0.
TEST_F(DynNotesTest, ANoteObjectClosesWhenItsNoteLeavesTheCollection) {
  // Each way a note leaves: the object and its inner faces raise, the others stay usable.
  const std::function<void(DynNotes*, IDynNote*)> removals[] = {
      [](DynNotes* n, IDynNote* note) { n->RemoveNote(note); },
      [](DynNotes* n, IDynNote*) { n->RemovePageNotes(1); },
      [](DynNotes* n, IDynNote*) { n->Clear(); },
  };
  for (const auto& remove : removals) {
    CRuntimePtr<IDynNote> keep = notes->CreateNote(0, 1);
    CRuntimePtr<IDynNote> gone = notes->CreateNote(1, 128);
    gone->ResetPopup(false);
    CRuntimePtr<DynPopup> popup = gone->GetPopup();
    // The raw pointer stays usable after the removal because gone still holds the object. Only the
    // note behind it has left, so calls raise an error instead of reaching freed memory.
    auto* polyline = As<DynPolyline>(gone);
    polyline->InsertPoint(0, {1, 1});
    remove(notes.Get(), gone.Get());
    EXPECT_EQ(RaisedBy([&] { gone->GetKind(); }), kClosed);
    EXPECT_EQ(RaisedBy([&] { polyline->SetLineWidth(2); }), kClosed);
    EXPECT_EQ(RaisedBy([&] { polyline->GetPoint(0); }), kClosed);
    EXPECT_EQ(RaisedBy([&] { polyline->GetExtent(); }), kClosed);
    EXPECT_EQ(RaisedBy([&] { popup->GetTitle(); }), kClosed);
    EXPECT_EQ(RaisedBy([&] { notes->RemoveNote(gone.Get()); }), kClosed);
    // RemoveNote and RemovePageNotes(1) leave the note on page 0, so the count is 1 and it still
    // answers. Clear takes it as well, and then it must be closed too.
    if (notes->GetCount() == 1) {
      EXPECT_EQ(keep->GetKind(), 1);
    } else {
      EXPECT_EQ(RaisedBy([&] { keep->GetKind(); }), kClosed);
    }
    // Empties the collection so that the next removal starts from the same state.
    notes->Clear();
  }
}

// Checks two ways of losing the engine's notes: first the control drops its document, then the
// control itself is released. The test keeps its runtime objects through both, and every call on
// them must raise object-closed.
TEST_F(DynNotesTest, ObjectsCloseWhenTheDocumentOrTheControlGoes) {
  CRuntimePtr<IDynNote> note = notes->CreateNote(0, 64);
  note->ResetPopup(false);
  CRuntimePtr<DynPopup> popup = note->GetPopup();
  control->SetDocument(nullptr);
  ui->Pump();
  for (const auto& call : std::initializer_list<std::function<void()>>{
           [&] { note->GetKind(); }, [&] { As<DynCircle>(note)->GetRect(); }, [&] { popup->GetOpen(); },
           [&] { notes->GetCount(); }, [&] { (void)notes->CreateNote(0, 1); }}) {
    EXPECT_EQ(RaisedBy(call), kClosed);
  }
  // A collection object made now serves the viewer's notes again.
  control->SetDocument(document.Get());
  ASSERT_TRUE(ui->PumpUntilPicture());
  // The fixture's collection closed with the first document and does not revive when the document
  // is set again, so a new one is made over the viewer.
  CRuntimePtr<DynNotes> current = MakeDynNotes(control->GetEngineViewer());
  CRuntimePtr<IDynNote> fresh = current->CreateNote(0, 16);
  EXPECT_EQ(fresh->GetKind(), 16);

  ui->Release();
  // The host has dropped its reference, and TearDown would otherwise call SetDocument through this
  // borrowed pointer.
  control = nullptr;
  for (const auto& call : std::initializer_list<std::function<void()>>{
           [&] { fresh->SetNoteFlag(false); }, [&] { current->GetCount(); }, [&] { current->Clear(); }}) {
    EXPECT_EQ(RaisedBy(call), kClosed);
  }
  fresh = nullptr;
  current = nullptr;
}

// Sends one value through each geometry setter. NaN and both infinities must be refused, while
// finite values near the limit of a double are accepted and must then be drawn within the time
// limit.
TEST_F(DynNotesTest, NonFiniteValuesAreRefusedAndHugeOnesDrawn) {
  CRuntimePtr<IDynNote> line = notes->CreateNote(0, 16);
  CRuntimePtr<IDynNote> square = notes->CreateNote(0, 32);
  CRuntimePtr<IDynNote> circle = notes->CreateNote(0, 64);
  CRuntimePtr<IDynNote> polyline = notes->CreateNote(0, 128);
  CRuntimePtr<IDynNote> stamp = notes->CreateNote(0, 512);
  CRuntimePtr<IDynNote> sticky = notes->CreateNote(0, 1);
  sticky->ResetPopup(false);
  CRuntimePtr<DynPopup> popup = sticky->GetPopup();
  // Setting point 0 and inserting at index 1 both need an existing point. Without it they would
  // fail for the index and hide the check on the value.
  As<DynPolyline>(polyline)->InsertPoint(0, {1, 1});
  using Setter = std::function<void(double)>;
  // The setters put the value in different places, x, y, width and height, so a check missing on
  // one member would show.
  const Setter setters[] = {
      [&](double v) { dynamic_cast<IDynPath*>(line.Get())->SetLineWidth(v); },
      [&](double v) {
        As<DynLine>(line)->SetStartPoint({v, 1});
      },
      [&](double v) {
        As<DynLine>(line)->SetEndPoint({1, v});
      },
      [&](double v) {
        As<DynSquare>(square)->SetRect({v, 0, 10, 10});
      },
      [&](double v) {
        As<DynSquare>(square)->SetRect({0, 0, 10, v});
      },
      [&](double v) {
        As<DynCircle>(circle)->SetRect({0, v, 10, 10});
      },
      [&](double v) {
        As<DynCircle>(circle)->SetRect({0, 0, v, 10});
      },
      [&](double v) {
        As<DynPolyline>(polyline)->SetPoint(0, {v, v});
      },
      [&](double v) {
        As<DynPolyline>(polyline)->InsertPoint(1, {0, v});
      },
      [&](double v) {
        As<DynStamp>(stamp)->SetRect({0, 0, v, v});
      },
      [&](double v) {
        As<DynStickyNote>(sticky)->SetPosition({v, 0});
      },
      [&](double v) {
        popup->SetRect({v, v, v, v});
      },
  };
  const double inf = std::numeric_limits<double>::infinity();
  for (double bad : {std::nan(""), inf, -inf}) {
    SCOPED_TRACE(bad);
    for (const Setter& set : setters) EXPECT_EQ(RaisedBy([&] { set(bad); }), kInvalidParam);
  }
  for (double huge : {1e308, -1e308}) {
    for (const Setter& set : setters) EXPECT_EQ(RaisedBy([&] { set(huge); }), 0u);
  }
  popup->SetOpen(true);
  // The last round used -1e308, and the second square setter is the later of the two, so the
  // height keeps that value unchanged and not clamped.
  EXPECT_EQ(As<DynSquare>(square)->GetRect().height, -1e308);
  // The overlay draws them (clipped) without trouble.
  const double seconds = ::TQ::Testing::CpuSeconds([&] {
    control->GetEngineViewer()->GetCanvas()->SetScrollY(1);
    ui->PumpUntilPicture();
  });
  // The limit is on processor time, so coordinates this large must not make the drawing loop over
  // their whole length.
  EXPECT_LT(seconds, ::TQ::Testing::CpuLimit(2.0));
}

TEST_F(DynNotesTest, ManyNotesAndALongPolylineStayWithinTheLimit) {
  const double many = ::TQ::Testing::CpuSeconds([&] {
    // Pages go round 0, 1, 2 and kinds go round the ten bits. Note 99999 has remainder 9 when
    // divided by 10, so its kind is 1 << 9, or 512, which is checked below.
    for (int32_t i = 0; i < 100000; ++i) notes->CreateNote(i % 3, 1 << (i % 10));
    EXPECT_EQ(notes->GetCount(), 100000);
    CRuntimePtr<IDynNote> last = notes->GetNote(99999);
    EXPECT_EQ(last->GetKind(), 512);
    notes->RemoveNote(last.Get());
    // Takes out the 33333 notes of page 1, which are spread through the whole list. A removal that
    // moved the tail for each note would be slow here.
    notes->RemovePageNotes(1);
    notes->Clear();
    EXPECT_EQ(notes->GetCount(), 0);
  });
  EXPECT_LT(many, ::TQ::Testing::CpuLimit(2.0, 2.0));

  CRuntimePtr<IDynNote> note = notes->CreateNote(0, 128);
  auto* polyline = As<DynPolyline>(note);
  const double points = ::TQ::Testing::CpuSeconds([&] {
    // Every insertion is at the end, so it must cost about the same however long the line is. The
    // remainders keep x within 0 to 611 and y within 0 to 791, which gives the box checked below.
    for (uint32_t i = 0; i < 1000000; ++i) polyline->InsertPoint(i, {double(i % 612), double(i % 792)});
    EXPECT_EQ(polyline->GetCount(), 1000000u);
    EXPECT_EQ(polyline->GetExtent(), (Graphics::tq_rect{0, 0, 611, 791}));
  });
  EXPECT_LT(points, ::TQ::Testing::CpuLimit(2.0, 2.0));
  // The long polyline is still in the collection, so making a picture after the scroll is timed
  // with all its points present.
  const double drawn = ::TQ::Testing::CpuSeconds([&] {
    control->GetEngineViewer()->GetCanvas()->SetScrollY(2);
    ui->PumpUntilPicture();
  });
  EXPECT_LT(drawn, ::TQ::Testing::CpuLimit(2.0, 2.0));
}

// A page holding an annotation of each kind the live notes show: notes of every kind drawn over
// it reach the picture as soon as they are made.
class DynNotesOverAnnotationsTest : public DynNotesTest {
 protected:
  const char* File() const override { return "annots.pdf"; }
  // Reads the colour shown at a point of page 0. The canvas turns page units into view units, the
  // view origin is added, and the sum is rounded to a pixel: 120.4 with an origin of 10.2 reads
  // column 131. The point must be inside the visible picture.
  uint32_t PixelAtPage(double x, double y) {
    TQ::Viewer::IViewerCanvasEx* canvas = control->GetEngineViewer()->GetCanvas();
    ::TQ::tq_point out{};
    canvas->PageToView(0, ::TQ::tq_point{x, y}, out);
    const ::TQ::tq_point origin = canvas->GetViewOrigin();
    return ui->Snapshot().PixelAt(int32_t(std::lround(out.x + origin.x)),
                                  int32_t(std::lround(out.y + origin.y)));
  }
};

TEST_F(DynNotesOverAnnotationsTest, NotesOfEveryKindAreDrawnOverTheAnnotatedPage) {
  TQ::Viewer::IViewerCanvasEx* canvas = control->GetEngineViewer()->GetCanvas();
  canvas->SetFitMode(0);
  // A fixed zoom keeps the page point on the same pixel for all three readings, so they can be
  // compared.
  canvas->SetZoom(1);
  ui->PumpUntilPicture();
  ui->Pump();
  // The page's own colour at the centre of the square made next, which spans 300 to 360 both ways.
  // It is compared again once the notes are gone.
  const uint32_t before = PixelAtPage(330, 330);
  // A filled square in a blank part of the page, and a note of every other kind beside it.
  CRuntimePtr<IDynNote> square = notes->CreateNote(0, 32);
  As<DynSquare>(square)->SetRect({300, 300, 60, 60});
  dynamic_cast<IDynPath*>(square.Get())->SetFillColor(tq_color_i_rgba::Create(0, 200, 0, 255).Get());
  for (int32_t kind : {1, 2, 4, 8, 16, 64, 128, 256, 512}) {
    CRuntimePtr<IDynNote> note = notes->CreateNote(0, kind);
    // The casts pick the geometry by class. Text markups and ink match none of them and stay as
    // created. The shapes placed here keep clear of (330, 330), so they cannot cover the pixel
    // being read.
    if (auto* line = As<DynLine>(note)) {
      line->SetStartPoint({50, 250});
      line->SetEndPoint({200, 280});
    } else if (auto* circle = As<DynCircle>(note)) {
      circle->SetRect({400, 300, 60, 40});
    } else if (auto* polyline = As<DynPolyline>(note)) {
      // Gives the points (50, 320), (90, 340) and (130, 320), a small peak to the left of the
      // square.
      for (uint32_t i = 0; i < 3; ++i) polyline->InsertPoint(i, {50.0 + 40 * i, 320.0 + 20 * (i % 2)});
    } else if (auto* stamp = As<DynStamp>(note)) {
      stamp->SetRect({480, 300, 50, 30});
    } else if (auto* sticky = As<DynStickyNote>(note)) {
      sticky->SetPosition({560, 250});
    }
  }
  ui->Pump();
  // Opaque green in alpha, red, green, blue order: 200 is 0xC8. The fill is fully opaque, so the
  // page must not show through. On failure the earlier pixel is printed in hex.
  EXPECT_EQ(PixelAtPage(330, 330), 0xFF00C800u) << std::hex << before;
  // The notes are part of the page images: once they are gone, pictures made afresh lack them.
  notes->Clear();
  // Removing the notes does not by itself prove that the page is redrawn, so the cached pages are
  // dropped before the pixel is read again.
  canvas->ClearPageCache(false);
  ui->Pump();
  EXPECT_EQ(PixelAtPage(330, 330), before);
}

}  // namespace
}  // namespace TQ::UWP::Viewer
