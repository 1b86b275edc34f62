// The rich objects of a content at the public boundary: which class wraps which engine kind, the
// identity statics, the members every object answers, collections, groups, paths and figures,
// and what a wrapper does once the part it stands for was removed.
#include "engine/content/model/rich_object.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/winrt/content/path_impl.h"
#include "engine/winrt/content/resource_impl.h"
#include "engine/winrt/content/rich_collection_impl.h"
#include "engine/winrt/content/text_impl.h"
#include "tests/common/cpu_time.h"
#include "tests/winrt/content/rich_content_support.h"

namespace TQ::UWP::Content::Testing {
namespace {

namespace E = ::TQ::Content;
using Impl::WrapRichObject;

// The object must not be null and must report a name. Callers hand in the result of a dynamic_cast
// without checking it, and a string cannot be built from the null that name starts with.
std::u16string ClassOf(Platform::IRuntimeObject* object) {
  const char16_t* name = nullptr;
  object->GetRuntimeClassName(&name);
  return name;
}

// An engine object of a kind no public class stands for.
class CUnknownKind final : public E::IRichObject {
 public:
  // One bit above 16, the highest kind the tests create, so the number matches no public class.
  // WrapRichObject has to answer with null for it.
  int32_t GetType() override { return 32; }
  E::IRichObjectEx* GetExtended() override { return nullptr; }
  E::IRichCollectionEx* GetCollection() override { return nullptr; }
  E::IPath* GetClip() override { return nullptr; }
  void SetClip(E::IPath*) override {}
  double GetOpacity() override { return 1; }
  void SetOpacity(const double&) override {}
  E::IRichObject* GetMask() override { return nullptr; }
  void SetMask(E::IRichObject*) override {}
  ISmartPtr<IStr> GetBlendMode() override { return nullptr; }
  void SetBlendMode(const char16_t*) override {}
  uint16_t GetFlags() override { return 0; }
  void SetFlags(uint16_t) override {}
  void GetMatrix(::TQ::tq_matrix&) override {}
  void SetMatrix(const ::TQ::tq_matrix&) override {}
  void GetTotalMatrix(::TQ::tq_matrix&) override {}
  void Transform(const ::TQ::tq_matrix&) override {}
  void GetBounds(const ::TQ::tq_matrix&, ::TQ::tq_rect&) override {}
  ISmartPtr<IRefObject> CreateTrunk() override { return nullptr; }
  E::IMarkInfoEx* GetMarkInfo() override { return nullptr; }
  void SetMarkTag(const char16_t*) override {}
};

// An app's own implementation of the public interface: no engine object stands behind it.
class CAppObject final : public IRichObject {
 public:
  // The count is constant because the tests keep this object on the stack. A pointer class that
  // releases it must never lead to a delete.
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  // Answers with 2, the kind of a real vector, so the refusals in the tests cannot come from an
  // invalid kind number. What it lacks is an engine object behind it.
  int32_t GetType() const override { return 2; }
  CRuntimePtr<RichCollection> GetCollection() const override { return nullptr; }
  CRuntimePtr<Path> GetClip() const override { return nullptr; }
  void PutClip(Path*) override {}
  double GetOpacity() const override { return 1; }
  void PutOpacity(double) override {}
  CRuntimePtr<IRichObject> GetMask() const override { return nullptr; }
  void PutMask(IRichObject*) override {}
  HString GetBlendMode() const override { return {}; }
  void PutBlendMode(const HString&) override {}
  int32_t GetFlags() const override { return 0; }
  void PutFlags(int32_t) override {}
  Graphics::tq_matrix GetMatrix() const override { return {}; }
  void PutMatrix(const Graphics::tq_matrix&) override {}
  Graphics::tq_matrix GetTotalMatrix() const override { return {}; }
  Graphics::tq_rect GetBounds(const Graphics::tq_matrix&) override { return {}; }
  void Transform(const Graphics::tq_matrix&) override {}
  CRuntimePtr<ObjectTrunk> CreateTrunk() override { return nullptr; }
  CRuntimePtr<PDF::MarkInfo> GetMarkInfo() const override { return nullptr; }
  CRuntimePtr<PDF::MarkInfo> GetData(const HString&) override { return nullptr; }
};

using RichObjects = RichPage;

// Checks the mapping in both directions: a kind number creates the class with the expected name,
// and that wrapper unwraps to the engine object in the page's root collection.
TEST_F(RichObjects, EachEngineKindGetsItsClassAndAnUnknownKindNone) {
  struct Case {
    int32_t kind;
    const char16_t* name;
  } cases[] = {{0, u"TQ.UWP.Content.RichObject"}, {1, u"TQ.UWP.Content.RichGroup"},
               {2, u"TQ.UWP.Content.RichVector"}, {4, u"TQ.UWP.Content.RichRaster"},
               {8, u"TQ.UWP.Content.RichText"},   {16, u"TQ.UWP.Content.RichComposite"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // Inserting at index 0 pushes the objects of earlier rounds back. The newest one is therefore
    // item 0 of the root collection, which the unwrap check below reads.
    CRuntimePtr<IRichObject> object = objects->CreateObject(0, c.kind);
    ASSERT_TRUE(object);
    auto* runtime = dynamic_cast<Platform::IRuntimeObject*>(object.Get());
    EXPECT_EQ(ClassOf(runtime), c.name);
    EXPECT_EQ(object->GetType(), c.kind);
    // Every kind unwraps to the engine object it was made over, through the family handle.
    EXPECT_EQ(Impl::UnwrapRichObject(runtime), page->GetRootCollection()->GetAt(0));
  }
  CUnknownKind unknown;
  // An engine object without a public class and a null one both give an empty wrapper instead of
  // an error, so callers of WrapRichObject have to test the result.
  EXPECT_FALSE(WrapRichObject(CAnchor(page.Get()), &unknown));
  EXPECT_FALSE(WrapRichObject(CAnchor(page.Get()), nullptr));
  // Kinds are single bits, so 3 would be a group (1) and a vector (2) at once. Creation raises
  // here, unlike WrapRichObject, which returns null.
  EXPECT_EQ(ResultOf([&] { objects->CreateObject(0, 3); }), kInvalidParam);
}

// Getters make a new wrapper on each call, so comparing wrapper pointers says nothing about
// identity. Callers must use IsSameObject and IsSameCollection, which look at the engine side.
TEST_F(RichObjects, IdentityIsTheEngineObjectsNotTheWrappers) {
  auto group = Add<RichGroup>(1);
  auto text = Add<RichText>(8);
  auto vector = Add<RichVector>(2);
  // The text stays an item of the page while it also serves as the mask. The mask read back is
  // that same engine object and not a copy, as the comparison with text shows.
  vector->PutMask(text.Get());
  vector->PutClip(content->CreatePath().Get());

  CRuntimePtr<IRichObject> mask1 = vector->GetMask(), mask2 = vector->GetMask();
  EXPECT_NE(mask1.Get(), mask2.Get());
  EXPECT_TRUE(RichCollection::IsSameObject(mask1.Get(), mask2.Get()));
  EXPECT_TRUE(RichCollection::IsSameObject(mask1.Get(), text.Get()));
  // Both temporaries live until the comparison ends, so the second wrapper cannot land on the
  // freed address of the first and make the two look equal.
  EXPECT_NE(vector->GetClip().Get(), vector->GetClip().Get());
  EXPECT_EQ(vector->GetClip()->GetImplementation()->Engine(),
            vector->GetClip()->GetImplementation()->Engine());

  // Two routes to the page's root collection, one up from an object in it and one down from the
  // content. The wrappers differ but the collection is the same.
  CRuntimePtr<RichCollection> c1 = text->GetCollection(), c2 = content->GetObjects();
  EXPECT_NE(c1.Get(), c2.Get());
  EXPECT_TRUE(RichCollection::IsSameCollection(c1.Get(), c2.Get()));
  EXPECT_FALSE(RichCollection::IsSameCollection(c1.Get(), group->GetObjects().Get()));

  CAppObject app;
  // Two nulls count as the same object, but the app's object is not even the same as itself:
  // identity is that of the engine object, and it has none.
  struct Case {
    IRichObject* a;
    IRichObject* b;
    bool same;
  } cases[] = {{nullptr, nullptr, true},
               {text.Get(), nullptr, false},
               {&app, &app, false},
               {&app, text.Get(), false},
               {text.Get(), group.Get(), false}};
  for (const Case& c : cases) EXPECT_EQ(RichCollection::IsSameObject(c.a, c.b), c.same);
  // Unlike IsSameObject, the collection check answers false for two nulls.
  EXPECT_FALSE(RichCollection::IsSameCollection(nullptr, nullptr));
  EXPECT_FALSE(RichCollection::IsSameCollection(c1.Get(), nullptr));
}

TEST_F(RichObjects, CommonMembersKeepTheirBounds) {
  auto vector = Add<RichVector>(2);
  // A result of 0 stands for a call that raises nothing. Both ends of the range, 0 and 1, are
  // accepted.
  struct Opacity {
    double value;
    Platform::HResult result;
  } opacities[] = {{0, 0}, {1, 0}, {0.25, 0}, {1.5, kInvalidParam}, {-0.01, kInvalidParam}};
  for (const Opacity& o : opacities) {
    SCOPED_TRACE(o.value);
    const double before = vector->GetOpacity();
    EXPECT_EQ(ResultOf([&] { vector->PutOpacity(o.value); }), o.result);
    // A refused value must leave the old one in place. The rows share one vector, so after 0.25 is
    // stored, 1.5 and then -0.01 are refused and the opacity still reads 0.25.
    EXPECT_EQ(vector->GetOpacity(), o.result ? before : o.value);
  }

  // The engine keeps flags in 16 bits, so the public 32-bit value loses its upper half: 0x12345
  // reads back as 0x2345. The stored value is unsigned, so -1 returns as 65535 and not as -1.
  vector->PutFlags(0x12345);
  EXPECT_EQ(vector->GetFlags(), 0x2345);
  vector->PutFlags(-1);
  EXPECT_EQ(vector->GetFlags(), 0xFFFF);

  // A mode that was never set reads as empty, while putting an empty one below stores Normal. The
  // two states stay distinguishable.
  EXPECT_TRUE(vector->GetBlendMode().IsEmpty());
  for (const HString& mode : {HString(), HString(u"")}) {
    // Multiply goes in first so that the Normal read afterwards can only come from the empty value
    // replacing it, and not from a mode left unset.
    vector->PutBlendMode(HString(u"Multiply"));
    vector->PutBlendMode(mode);
    EXPECT_EQ(vector->GetBlendMode(), HString(u"Normal"));
  }
  vector->PutBlendMode(HString(u"Luminosity"));
  EXPECT_EQ(vector->GetBlendMode(), HString(u"Luminosity"));

  // A non-uniform scale and a shift: the bounds and the total matrix follow the group's matrix.
  auto group = Add<RichGroup>(1);
  group->PutMatrix({2, 0, 0, 3, 10, 20});
  CRuntimePtr<RichCollection> inside = group->GetObjects();
  auto child = CRuntimePtr<RichVector>(Platform::RtCast<RichVector>(inside->CreateObject(0, 2).Get()));
  child->PutMatrix({1, 0, 0, 1, 5, 0});
  // The child's matrix applies first and the group's second. The child's shift of 5 is doubled by
  // the group's scale and moved by 10, so e = 5 * 2 + 10 = 20, and f = 0 * 3 + 20 = 20.
  const Graphics::tq_matrix total = child->GetTotalMatrix();
  EXPECT_DOUBLE_EQ(total.a, 2);
  EXPECT_DOUBLE_EQ(total.d, 3);
  EXPECT_DOUBLE_EQ(total.e, 20);
  EXPECT_DOUBLE_EQ(total.f, 20);
  EXPECT_TRUE(RichCollection::IsSameObject(inside->GetGroup().Get(), group.Get()));
  // The page's root collection belongs to no group, so the answer is null. Code that walks upwards
  // can stop there.
  EXPECT_FALSE(objects->GetGroup());

  // A plain object draws nothing: clip, mask and transform are refused by the engine.
  auto plain = Add<RichObject>(0);
  EXPECT_EQ(ResultOf([&] { plain->PutClip(content->CreatePath().Get()); }), kInvalidUse);
  EXPECT_EQ(ResultOf([&] { plain->Transform({1, 0, 0, 1, 1, 1}); }), kInvalidUse);
}

// An app's own object is no mask: it is refused instead of removing the mask it would replace;
// null still removes the mask and the clip.
TEST_F(RichObjects, AForeignMaskIsRefusedAndNullRemoves) {
  auto vector = Add<RichVector>(2);
  auto text = Add<RichText>(8);
  vector->PutMask(text.Get());
  vector->PutClip(content->CreatePath().Get());
  CAppObject app;
  EXPECT_EQ(ResultOf([&] { vector->PutMask(&app); }), kInvalidParam);
  EXPECT_TRUE(RichCollection::IsSameObject(vector->GetMask().Get(), text.Get()));
  EXPECT_EQ(ResultOf([&] { objects->IndexOf(&app); }), kInvalidParam);
  // Null is simply not found and gives -1, while the app's object one line up raises. Callers have
  // to handle both outcomes.
  EXPECT_EQ(objects->IndexOf(nullptr), -1);

  // Parts of another content would be left behind when it goes: both are refused and the old
  // mask and clip stay.
  CRuntimePtr<RichContent> other = MakeRichContent(holder.AddPage(100, 100, 0));
  // The other page comes from the same holder, so sharing a holder is not enough: a clip or mask
  // must belong to the same content.
  CRuntimePtr<Path> foreignPath = other->CreatePath();
  // The foreign path gets one figure and the current clip has none. A figure count of 0 further
  // down therefore proves that the old clip is still in place.
  foreignPath->AddRect({0, 0, 5, 5}, true, true);
  CRuntimePtr<IRichObject> foreignText = other->GetObjects()->CreateObject(0, 8);
  EXPECT_EQ(ResultOf([&] { vector->PutClip(foreignPath.Get()); }), kInvalidParam);
  EXPECT_EQ(ResultOf([&] { vector->PutMask(foreignText.Get()); }), kInvalidParam);
  // A fatal check, because the next line calls through the clip and would crash on null.
  ASSERT_TRUE(vector->GetClip());
  EXPECT_EQ(vector->GetClip()->GetFigureCount(), 0);
  EXPECT_TRUE(RichCollection::IsSameObject(vector->GetMask().Get(), text.Get()));

  vector->PutMask(nullptr);
  EXPECT_FALSE(vector->GetMask());
  vector->PutClip(nullptr);
  EXPECT_FALSE(vector->GetClip());
}

TEST_F(RichObjects, CollectionsEditInOrderAndRefuseBadIndices) {
  auto first = Add<RichVector>(2);
  first->PutOpacity(0.5);
  Add<RichText>(8);
  // Reading accepts 0 to count - 1, so the count itself is already out of range. Inserting does
  // accept the count, as InsertCopy at index 2 of two objects shows below.
  EXPECT_EQ(ResultOf([&] { objects->GetAt(objects->GetCount()); }), kOutOfRange);
  EXPECT_EQ(ResultOf([&] { objects->GetAt(-1); }), kOutOfRange);
  // With two objects both numbers are valid indices, yet the call raises. Do not take a move as
  // accepted just because each number is in range.
  EXPECT_EQ(ResultOf([&] { objects->Move(1, 1); }), kOutOfRange);

  // The copy is a new engine object that takes over the properties of its source, here the opacity
  // of 0.5. The source keeps its place at index 0.
  CRuntimePtr<IRichObject> copy = objects->InsertCopy(2, first.Get());
  EXPECT_EQ(objects->GetCount(), 3);
  EXPECT_FALSE(RichCollection::IsSameObject(copy.Get(), first.Get()));
  EXPECT_EQ(copy->GetOpacity(), 0.5);
  EXPECT_EQ(objects->IndexOf(first.Get()), 0);

  // The order goes from first, text, copy to text, copy, first: the moved object ends up last and
  // the others close up.
  objects->Move(0, objects->GetCount() - 1);
  EXPECT_EQ(objects->GetAt(2)->GetType(), 2);
  EXPECT_EQ(objects->GetAt(0)->GetType(), 8);
  // Depends on the move above: index 0 now holds the text, which is no group. The index is valid,
  // so the error is an invalid use and not an out of range.
  EXPECT_EQ(ResultOf([&] { objects->Ungroup(0); }), kInvalidUse);
  EXPECT_EQ(ResultOf([&] { objects->InsertCopy(0, nullptr); }), kInvalidParam);
  EXPECT_EQ(ResultOf([&] { objects->InsertCollection(0, nullptr); }), kInvalidParam);
}

TEST_F(RichObjects, ContentMembersAnswerForAnEmptyPage) {
  Graphics::tq_rect bounds{1, 1, 1, 1};
  EXPECT_FALSE(content->GetObjectsBounds(bounds));
  EXPECT_EQ(content->GetResolution(), 72);
  EXPECT_TRUE(content->GetInheritedFlag());
  const Graphics::tq_rect box = content->GetPageBox();
  EXPECT_DOUBLE_EQ(box.width, 612);
  EXPECT_DOUBLE_EQ(box.height, 792);
  // A width of 0.5 is refused through the return value and not by an error, so a caller that
  // ignores the bool would miss it. The page box keeps its 612.
  EXPECT_FALSE(content->Resize(0.5, 100, 0, 0));
  EXPECT_DOUBLE_EQ(content->GetPageBox().width, 612);
  EXPECT_TRUE(content->Resize(300, 200, 0, 0));
  EXPECT_DOUBLE_EQ(content->GetPageBox().width, 300);

  struct Brush {
    int32_t kind;
    const char16_t* name;
  } brushes[] = {{1, u"TQ.UWP.Content.SolidBrush"},
                 {2, u"TQ.UWP.Content.LinearGradientBrush"},
                 {3, u"TQ.UWP.Content.RadialGradientBrush"},
                 {4, u"TQ.UWP.Content.ImageBrush"},
                 {5, u"TQ.UWP.Content.PatternBrush"}};
  for (const Brush& b : brushes) {
    SCOPED_TRACE(b.kind);
    CRuntimePtr<IBrush> brush = content->CreateBrush(b.kind);
    EXPECT_EQ(ClassOf(dynamic_cast<Platform::IRuntimeObject*>(brush.Get())), b.name);
    EXPECT_EQ(brush->GetKind(), b.kind);
    EXPECT_EQ(brush->GetOpacity(), 1);
  }
  // The valid kinds are 1 to 5, so 0 and 6 test the values just outside and -1 a negative number.
  for (int32_t kind : {0, 6, -1}) EXPECT_EQ(ResultOf([&] { content->CreateBrush(kind); }), kInvalidParam);
  EXPECT_EQ(ResultOf([&] { content->CreateFont(HString(), 400, 0, 5); }), kInvalidParam);
  EXPECT_EQ(ResultOf([&] { content->CreateFontStreamFromStream(nullptr, 400, 0, 5); }), kInvalidParam);
}

TEST_F(RichObjects, PathsAndFiguresKeepTheirGeometry) {
  CRuntimePtr<Path> path = content->CreatePath();
  // Bits of the value that the path does not keep are dropped without an error: of 0x01000005 the
  // low 5 disappears and 0x01000000 remains.
  path->PutFillFlags(0x01000005);
  EXPECT_EQ(path->GetFillFlags(), 0x01000000);
  EXPECT_EQ(path->GetFigureCount(), 0);

  CRuntimePtr<Figure> rect = path->AddRect({10, 20, 30, 40}, true, true);
  EXPECT_EQ(path->GetFigureCount(), 1);
  EXPECT_TRUE(rect->GetIsClosed());
  EXPECT_EQ(rect->GetSegmentCount(), 4);
  // The rectangle has x 10, y 20, width 30 and height 40, and its figure starts at the corner (10,
  // 20 + 40) = (10, 60). The fourth segment leads back to that point although the figure is also
  // marked closed, so a rectangle has four segments and not three.
  EXPECT_EQ(rect->GetStartPoint(), (Graphics::tq_point{10, 60}));
  const Graphics::tq_point ends[] = {{40, 60}, {40, 20}, {10, 20}, {10, 60}};
  CRuntimePtr<ISegment> segment = rect->GetSegment(0);
  // Follows the chain with GetNext instead of asking by index. After the last segment the chain
  // ends in null, which the check after the loop confirms.
  for (const Graphics::tq_point& end : ends) {
    ASSERT_TRUE(segment);
    auto line =
        CRuntimePtr<Line>(Platform::RtCast<Line>(dynamic_cast<Platform::IRuntimeObject*>(segment.Get())));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->GetPoint(), end);
    segment = segment->GetNext();
  }
  EXPECT_FALSE(segment);
  EXPECT_EQ(rect->GetShape(), 3);
  EXPECT_EQ(path->AddLine({0, 0}, {5, 5})->GetShape(), 1);

  // Start points are kept as floats.
  rect->PutStartPoint({0.1, 0.2});
  EXPECT_EQ(rect->GetStartPoint().x, static_cast<double>(0.1f));

  CRuntimePtr<Figure> open = path->InsertFigure(path->GetFigureCount());
  // The arguments are kind, index and count. A count of 0 is an invalid parameter, while index 1
  // in a figure that is still empty is out of range.
  EXPECT_EQ(ResultOf([&] { open->InsertSegments(1, 0, 0); }), kInvalidParam);
  EXPECT_EQ(ResultOf([&] { open->InsertSegments(1, 1, 1); }), kOutOfRange);
  struct Kind {
    int32_t kind;
    const char16_t* name;
  } kinds[] = {{1, u"TQ.UWP.Content.Line"},
               {2, u"TQ.UWP.Content.SLine"},
               {3, u"TQ.UWP.Content.Bezier"},
               {4, u"TQ.UWP.Content.QBezier"},
               {5, u"TQ.UWP.Content.Arc"}};
  for (const Kind& k : kinds) {
    // Each kind is appended behind the previous one, so kind k ends up at index k - 1. The arc,
    // kind 5, is fetched from index 4 below for that reason.
    CRuntimePtr<ISegment> made = open->InsertSegments(k.kind, open->GetSegmentCount(), 1);
    EXPECT_EQ(ClassOf(dynamic_cast<Platform::IRuntimeObject*>(made.Get())), k.name);
    EXPECT_EQ(made->GetType(), k.kind);
  }
  EXPECT_FALSE(open->GetSegment(open->GetSegmentCount() - 1)->GetNext());
  auto arc = CRuntimePtr<Arc>(
      Platform::RtCast<Arc>(dynamic_cast<Platform::IRuntimeObject*>(open->GetSegment(4).Get())));
  // Whole numbers of this size are exact in a float as well as in a double, so the values read
  // back can be compared for equality.
  arc->PutParameters({{50, 60}, {7, 8}, 30, true, false});
  const tq_arc read = arc->GetParameters();
  EXPECT_EQ(read.end, (Graphics::tq_point{50, 60}));
  EXPECT_EQ(read.radii, (Graphics::tq_point{7, 8}));
  EXPECT_TRUE(read.largeArc);
  EXPECT_FALSE(read.sweep);

  auto vector = Add<RichVector>(2);
  // A vector cannot be left without a path, so null raises here. Null is allowed for the pen,
  // where it removes the one that was set.
  EXPECT_EQ(ResultOf([&] { vector->PutPath(nullptr); }), kInvalidParam);
  vector->PutPath(path.Get());
  vector->PutPen(content->CreatePen(2).Get());
  vector->PutPen(nullptr);
  EXPECT_FALSE(vector->GetPen());
  EXPECT_EQ(vector->GetPath()->GetFigureCount(), path->GetFigureCount());

  auto text = Add<RichText>(8);
  text->InsertText(0, HString(u"ab"), nullptr);
  EXPECT_EQ(ResultOf([&] { path->AddUnderline(text.Get(), 1, 1); }), kInvalidParam);
  EXPECT_EQ(ResultOf([&] { path->AddStrikeout(nullptr, 0, 1); }), kInvalidParam);
}

// Each removal made through the public classes leaves the wrappers made before it on the
// content raising ErrorInvalidUse, never reaching a removed part; the wrapper that removed stays
// usable.
TEST_F(RichObjects, WrappersOfRemovedPartsRaiseInvalidUse) {
  struct Case {
    const char* name;
    // Works in two steps: the function makes a wrapper, removes the part behind it and returns the
    // late call. The returned lambda captures the wrapper's pointer and so keeps it alive, which
    // means the error comes from the removed part and not from a released wrapper.
    std::function<std::function<void()>(RichPage&)> removeThenCall;
  } cases[] = {
      {"object after RemoveAt",
       [](RichPage& p) {
         auto vector = p.Add<RichVector>(2);
         // Index 0 is the new vector only because the page is still empty. This case has to come
         // first, and the next one, which ungroups index 0, relies on the page being empty again.
         p.objects->RemoveAt(0);
         EXPECT_EQ(p.objects->GetCount(), 0);
         return std::function<void()>([vector] { vector->PutOpacity(0.5); });
       }},
      {"group's collection after Ungroup",
       [](RichPage& p) {
         auto group = p.Add<RichGroup>(1);
         CRuntimePtr<RichCollection> inside = group->GetObjects();
         inside->CreateObject(0, 2);
         p.objects->Ungroup(0);
         return std::function<void()>([inside] { inside->GetCount(); });
       }},
      {"figure after RemoveFigure",
       [](RichPage& p) {
         CRuntimePtr<Path> path = p.content->CreatePath();
         CRuntimePtr<Figure> figure = path->AddLine({0, 0}, {1, 1});
         path->RemoveFigure(0);
         EXPECT_EQ(path->GetFigureCount(), 0);
         return std::function<void()>([figure] { figure->GetSegmentCount(); });
       }},
      {"segment after RemoveSegments",
       [](RichPage& p) {
         // The path's own wrapper is released at the end of this statement. The figure stays
         // usable without it, as the calls below show.
         CRuntimePtr<Figure> figure = p.content->CreatePath()->AddRect({0, 0, 5, 5}, true, true);
         // Segment 3 is the last of the rectangle's four. Removing two from index 2 takes out 2
         // and 3, so the wrapper held here loses its segment and two remain.
         CRuntimePtr<ISegment> segment = figure->GetSegment(3);
         figure->RemoveSegments(2, 2);
         EXPECT_EQ(figure->GetSegmentCount(), 2);
         return std::function<void()>([segment] { segment->PutIsStroked(false); });
       }},
      {"style of a text after Clear",
       [](RichPage& p) {
         auto text = p.Add<RichText>(8);
         CRuntimePtr<TextStyle> style = text->GetStyle();
         p.content->Clear();
         return std::function<void()>([style] { style->PutFontSize(20); });
       }},
      {"brush after Clear",
       [](RichPage& p) {
         auto vector = p.Add<RichVector>(2);
         vector->PutFillBrush(p.content->CreateBrush(1).Get());
         // Reads the brush back from the vector instead of keeping the one passed in, so the
         // wrapper stands for the vector's own brush, which goes away with Clear.
         CRuntimePtr<IBrush> brush = vector->GetFillBrush();
         p.content->Clear();
         return std::function<void()>([brush] { brush->PutOpacity(0.5); });
       }},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case removed something, which makes older wrappers of the content raise.
    // Without a new collection here, Add in the next case would fail for the wrong reason.
    objects = content->GetObjects();
    std::function<void()> stale = c.removeThenCall(*this);
    EXPECT_EQ(ResultOf(stale), kInvalidUse);
    // A fresh wrapper of the same content works.
    EXPECT_EQ(ResultOf([&] { content->GetObjects()->GetCount(); }), 0);
  }
}

TEST_F(RichObjects, AnAncestorCannotBeInsertedIntoItsDescendant) {
  auto group = Add<RichGroup>(1);
  CRuntimePtr<RichCollection> inside = group->GetObjects();
  auto nested = CRuntimePtr<RichGroup>(Platform::RtCast<RichGroup>(inside->CreateObject(0, 1).Get()));
  CRuntimePtr<RichCollection> deepest = nested->GetObjects();
  // The page holds group, group holds nested, and deepest is nested's collection. Inserting the
  // page's objects, or those of group, would put nested inside itself and close a loop in the
  // tree.
  EXPECT_EQ(ResultOf([&] { deepest->InsertCollection(0, objects.Get()); }), kInvalidUse);
  EXPECT_EQ(ResultOf([&] { deepest->InsertCollection(0, inside.Get()); }), kInvalidUse);
  // Inserting a collection into itself is reported with a different code than inserting an
  // ancestor: an invalid parameter instead of an invalid use.
  EXPECT_EQ(ResultOf([&] { objects->InsertCollection(0, objects.Get()); }), kInvalidParam);
  // A sibling's objects may come in.
  EXPECT_EQ(ResultOf([&] { objects->InsertCollection(0, inside.Get()); }), 0);
  // The group that was there before plus the one object from inside makes two.
  EXPECT_EQ(objects->GetCount(), 2);
}

// A tree as deep as a hostile file may make it: building, reading and removing it stays in time
// and memory, without recursion as deep as the tree.
TEST_F(RichObjects, ATreeOfAHundredThousandNestedGroupsStaysBounded) {
  // Constructed before the tree is built, so building counts towards the two seconds as well as
  // reading and removing.
  const ::TQ::Testing::TimeBound bound;
  CRuntimePtr<RichCollection> level = objects;
  for (int i = 0; i < 100000; ++i) {
    auto group = CRuntimePtr<RichGroup>(Platform::RtCast<RichGroup>(level->CreateObject(0, 1).Get()));
    ASSERT_TRUE(group);
    // Only the newest collection is kept. The group's wrapper goes at the end of each pass, so the
    // wrappers do not pile up along with the levels.
    level = group->GetObjects();
  }
  auto leaf = CRuntimePtr<RichVector>(Platform::RtCast<RichVector>(level->CreateObject(0, 2).Get()));
  // The total matrix takes in the matrix of each enclosing group, so from the leaf it has to cover
  // 100000 ancestors. The content's bounds below cover the same depth starting from the page.
  leaf->GetTotalMatrix();
  leaf->GetBounds({1, 0, 0, 1, 0, 0});
  Graphics::tq_rect bounds{};
  content->GetObjectsBounds(bounds);
  content->UpdateAutoText(1);
  objects->RemoveAt(0);
  EXPECT_TRUE(bound.Within(2.0)) << bound.WallSeconds() << " s";
}

}  // namespace
}  // namespace TQ::UWP::Content::Testing
