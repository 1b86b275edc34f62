// The generated runtime classes of every kind of row, over the sample list: members forward to
// the implementation through the boundary guard, interfaces and statics, the engine handle and
// identity, anchors that go stale, transient values, events, and the sweep of the samples.

#include <gtest/gtest.h>

#include <string_view>

#include "engine/winrt/wrap/anchor.h"
#include "engine/winrt/wrap/engine_handle.h"
#include "platform/rt/core_dispatcher.h"
#include "tests/platform/rt/rt_test_support.h"
#include "tests/winrt/generated/sample_impl.h"
#include "tests/winrt/support/boundary_sweep.h"
#include "tq/uwp/sample/corner.h"
#include "tq/uwp/sample/moved.h"
#include "tq/uwp/sample/pending.h"
#include "tq/uwp/sample/square.h"

namespace TQ::UWP::Sample {
namespace {

using namespace Platform;
using Platform::Test::RaisedBy;
using GeneratedClasses = Platform::Test::RtTest;

TEST_F(GeneratedClasses, MembersForwardThroughTheGuard) {
  auto square = Square::Create(3);
  EXPECT_EQ(square->GetSide(), 3);
  square->PutSide(4);
  EXPECT_EQ(square->GetImplementation()->GetSide(), 4);
  EXPECT_EQ(square->Scaled(0.5)->GetSide(), 2);
  EXPECT_EQ(square->GetCentre(), (spot{2, 2}));
  EXPECT_EQ(spot{}.x, 1);  // the struct's default
  int32_t whole = 0;
  HString text;
  square->Split(whole, text);
  EXPECT_EQ(whole, 4);
  EXPECT_EQ(text.View(), std::u16string_view(u"split"));
  // A platform class travels as its pointer, null included.
  auto dispatcher = CCoreDispatcher::CreateForCurrentThread();
  EXPECT_TRUE(square->OnThread(dispatcher.Get()));
  EXPECT_FALSE(square->OnThread(nullptr));
  EXPECT_EQ(Square::Create()->GetSide(), 1);
  EXPECT_EQ(Square::Count(), 1u);
  // Engine errors leave as their result codes; stubs raise not-implemented.
  EXPECT_EQ(RaisedBy([&] { square->PutSide(-1); }), static_cast<HResult>(0x80074007u));
  EXPECT_EQ(RaisedBy([&] { square->Fail(ErrorPathNotFound); }), static_cast<HResult>(0x80070003u));
  EXPECT_EQ(RaisedBy([&] { square->Later(); }), static_cast<HResult>(0x80074006u));
  // Through the interface.
  IShape* shape = square.Get();
  EXPECT_EQ(shape->GetArea(), 16);
  // An interface brings the members of the interface it extends, and converts to it.
  ISolid* solid = square.Get();
  EXPECT_EQ(solid->GetVolume(), 64);
  EXPECT_EQ(static_cast<IShape*>(solid)->GetArea(), 16);
  // Close: the implementation hears of it once; every member then raises the closed error.
  square->Close();
  EXPECT_TRUE(square->GetImplementation()->closed);
  EXPECT_EQ(RaisedBy([&] { square->GetSide(); }), kObjectClosed);
  EXPECT_EQ(RaisedBy([&] { shape->GetArea(); }), kObjectClosed);
  EXPECT_EQ(RaisedBy([&] { solid->GetVolume(); }), kObjectClosed);
  EXPECT_EQ(Square::Count(), 1u);  // statics are not the object's
}

TEST_F(GeneratedClasses, TheEngineHandleGivesFamilyPointerAndIdentity) {
  auto a = Square::Create(2);
  auto b = Square::Create(2);
  auto* record = static_cast<Impl::CShapeRecord*>(a->GetImplementation()->GetEnginePointer());
  EXPECT_EQ(UnwrapEngine<Impl::CShapeRecord>(a.Get(), EngineFamily::Document), record);
  EXPECT_EQ(UnwrapEngine<Impl::CShapeRecord>(a.Get(), EngineFamily::Stream), nullptr);
  EXPECT_TRUE(IsSameEngineObject(a.Get(), a.Get(), EngineFamily::Document));
  EXPECT_FALSE(IsSameEngineObject(a.Get(), b.Get(), EngineFamily::Document));
  auto moved = Moved::FromValues(1, HString(u"x"), spot{});
  EXPECT_EQ(EngineHandleOf(moved.Get()), nullptr);
}

TEST_F(GeneratedClasses, AnchoredWrappersGoStaleWhenTheOwnerBumpsItsGeneration) {
  ISmartPtr<Impl::CShapeRecord> owner = ISmartPtr<Impl::CShapeRecord>::Adopt(new Impl::CShapeRecord);
  ISmartPtr<Impl::CShapeRecord> other = ISmartPtr<Impl::CShapeRecord>::Adopt(new Impl::CShapeRecord);
  auto first = Corner::FromImpl(std::make_unique<Impl::CCorner>(owner.Get(), 1));
  auto unrelated = Corner::FromImpl(std::make_unique<Impl::CCorner>(other.Get(), 9));
  EXPECT_EQ(first->GetIndex(), 1);
  CAnchor::Bump(owner.Get());
  EXPECT_EQ(RaisedBy([&] { first->GetIndex(); }), static_cast<HResult>(0x80074008u));
  EXPECT_EQ(unrelated->GetIndex(), 9);
  // A wrapper made after the change is current; the owner stays alive while wrappers hold it.
  auto second = Corner::FromImpl(std::make_unique<Impl::CCorner>(owner.Get(), 2));
  EXPECT_EQ(second->GetIndex(), 2);
  IRefObject* raw = owner.Get();
  owner = nullptr;
  EXPECT_EQ(second->GetIndex(), 2);
  second = nullptr;
  first = nullptr;
  (void)raw;
  // No anchor is left on an owner: bumping costs nothing and changes nothing.
  CAnchor::Bump(raw);
  EXPECT_FALSE(CAnchor().IsCurrent());
}

TEST_F(GeneratedClasses, ExemptMembersRunAfterCloseButStillCheckTheAnchor) {
  ISmartPtr<Impl::CShapeRecord> owner = ISmartPtr<Impl::CShapeRecord>::Adopt(new Impl::CShapeRecord);
  auto corner = Corner::FromImpl(std::make_unique<Impl::CCorner>(owner.Get(), 3));
  corner->Close();
  EXPECT_EQ(RaisedBy([&] { corner->GetIndex(); }), kObjectClosed);
  EXPECT_EQ(corner->GetPosition(), 3);
  CAnchor::Bump(owner.Get());
  EXPECT_EQ(RaisedBy([&] { corner->GetPosition(); }), static_cast<HResult>(0x80074008u));
  // A class whose every member is exempt and not built yet answers not-implemented, closed or not.
  for (size_t i = 0; i < kSweepRowCount; ++i) {
    if (std::u16string_view(kSweepRows[i].name) != u"TQ.UWP.Sample.Held") continue;
    auto held = kSweepRows[i].make();
    dynamic_cast<CRtObjectBase*>(held.Get())->Close();
    std::vector<SweepCall> calls;
    kSweepRows[i].callAll(held.Get(), calls);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].exempt);
    EXPECT_TRUE(calls[0].hollow);
    EXPECT_EQ(static_cast<uint32_t>(calls[0].result), 0x80074006u);
    return;
  }
  ADD_FAILURE() << "no sweep row for the held sample";
}

TEST_F(GeneratedClasses, TransientArgumentsHoldCopies) {
  HString label(u"änderung");
  auto moved = Moved::FromValues(7, label, spot{3, 4});
  label = HString(u"other");
  EXPECT_EQ(moved->GetFrom(), 7);
  EXPECT_EQ(moved->GetLabel().View(), std::u16string_view(u"änderung"));
  EXPECT_EQ(moved->GetWhere(), (spot{3, 4}));
}

TEST_F(GeneratedClasses, EventsReachHandlersAndAnswerWithTheLast) {
  auto square = Square::Create(1);
  int calls = 0;
  Square* seen = nullptr;
  auto first = square->AddChanged([&](Square* s) {
    ++calls;
    seen = s;
    return true;
  });
  auto second = square->AddChanged([&](Square*) {
    ++calls;
    return false;
  });
  EXPECT_FALSE(square->Raise());
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(seen, square.Get());
  square->RemoveChanged(second);
  EXPECT_TRUE(square->Raise());
  square->RemoveChanged(first);
  EXPECT_FALSE(square->Raise());
}

TEST_F(GeneratedClasses, TheSweepClosesEverySampleClass) {
  for (size_t i = 0; i < kSweepRowCount; ++i) {
    const SweepRow& row = kSweepRows[i];
    ASSERT_NE(row.make, nullptr);
    auto object = row.make();
    dynamic_cast<CRtObjectBase*>(object.Get())->Close();
    std::vector<SweepCall> calls;
    row.callAll(object.Get(), calls);
    EXPECT_FALSE(calls.empty());
    for (const SweepCall& call : calls) {
      if (call.exempt) {
        EXPECT_NE(call.result, kObjectClosed) << call.member;
      } else {
        EXPECT_EQ(call.result, kObjectClosed) << call.member;
      }
    }
  }
}

}  // namespace
}  // namespace TQ::UWP::Sample
