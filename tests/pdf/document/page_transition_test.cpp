/*
 * Checks the mapping between a page's Trans dictionary and the numeric styles and directions of
 * CPageTransition. A direction packs several PDF entries into one number: 0x1 and 0x2 select Dm,
 * 0x4 and 0x8 select M, and the upper four bits hold the Di angle as a count of 45 degree steps
 * starting at 1. Which of these parts are accepted depends on the current style, so the tests set
 * the style before the direction. The display duration is kept apart, in the page's own Dur entry.
 */
#include "engine/pdf/document/navigation/page_transition.h"

#include <gtest/gtest.h>

#include "engine/foundation/errors.h"
#include "engine/pdf/document/pages/page.h"
#include "tests/common/engine_error.h"
#include "tests/pdf/document/doc_test_dom.h"

namespace TQ {
namespace PDF {
namespace {

using Test::CDocTestDom;
using ::TQ::Testing::ErrorOf;

// Builds the transition straight on a dictionary without a CPage, so a test can pass an empty one
// or one that holds just Trans. Every call makes a new object.
ISmartPtr<IPageTransition> Over(IDictionary* owner) {
  return ISmartPtr<IPageTransition>::Adopt(new CPageTransition(owner));
}

TEST(PageTransition, MissingTransReadsAsReplaceWithDefaults) {
  CDocTestDom dom;
  // A negative Dur reads as 0, and a fractional one loses its fraction, so 4.9 gives 4.
  IDictionary* page = dom.Dict({{"Type", dom.Name("Page")}, {"Dur", dom.Num(-3)}});
  auto transition = Over(page);
  EXPECT_EQ(transition->GetStyle(), TransitionReplace);
  EXPECT_EQ(transition->GetDuration(), 1u);
  EXPECT_EQ(transition->GetDirection(), 0u);
  EXPECT_EQ(transition->GetDisplayDuration(), 0u);
  page->GetEntries()->Set("Dur", dom.Num(4.9));
  EXPECT_EQ(transition->GetDisplayDuration(), 4u);
}

TEST(PageTransition, EveryStyleAndDirectionRoundTrips) {
  struct Case {
    int32_t style;
    const char* name;
    std::vector<uint32_t> directions;
  } cases[] = {
      {TransitionSplit, "Split", {0x5, 0x6, 0x9, 0xA}},
      {TransitionBlinds, "Blinds", {0x1, 0x2}},
      {TransitionBox, "Box", {0x4, 0x8}},
      {TransitionWipe, "Wipe", {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80}},
      {TransitionDissolve, "Dissolve", {}},
      {TransitionGlitter, "Glitter", {0x10, 0x20, 0x50, 0x80}},
      {TransitionFly, "Fly", {0x0, 0x8, 0x10, 0x18, 0x40, 0x88}},
      {TransitionPush, "Push", {0x10, 0x30, 0x70}},
      {TransitionCover, "Cover", {0x20, 0x60}},
      {TransitionUncover, "Uncover", {0x40, 0x80}},
      {TransitionFade, "Fade", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDocTestDom dom;
    IDictionary* page = dom.Dict();
    auto transition = Over(page);
    // The page starts out empty, so setting the style has to create the Trans dictionary.
    transition->SetStyle(c.style);
    EXPECT_EQ(page->GetDictionary("Trans")->GetName("S")->GetValue(), c.name);
    EXPECT_EQ(transition->GetStyle(), c.style);
    // The directions are set in turn on one object, so each must also clear what the previous one
    // left. For Fly, going from 0x18 to 0x40 must not keep the outward motion bit 0x8.
    for (uint32_t direction : c.directions) {
      transition->SetDirection(direction);
      EXPECT_EQ(transition->GetDirection(), direction) << std::hex << direction;
      // Directions with no angle part must leave no numeric Di. The subtraction is unsigned, so
      // for such a direction it would wrap to a huge value and the comparison would fail.
      if (INumeric* di = page->GetDictionary("Trans")->GetNumeric("Di")) {
        EXPECT_EQ(di->GetReal(), ((direction >> 4) - 1) * 45.0);
      }
    }
    EXPECT_EQ(transition->GetStyle(), c.style);
  }
}

TEST(PageTransition, StoredAnglesOfAnySizeReadAsOneOfEightDirections) {
  struct Case {
    double di;
    uint32_t direction;
  } cases[] = {{0, 0x10},    {270, 0x70},  {315, 0x80},      {-45, 0x80},      {405, 0x20},
               {-450, 0x70}, {44.9, 0x10}, {1e30, 0x10 + 0}, {-1e30, 0x10 + 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.di);
    CDocTestDom dom;
    IDictionary* page = dom.Dict({{"Trans", dom.Dict({{"S", dom.Name("Wipe")}, {"Di", dom.Num(c.di)}})}});
    auto transition = Over(page);
    const uint32_t direction = transition->GetDirection();
    EXPECT_GE(direction, 0x10u);
    EXPECT_LE(direction, 0x80u);
    // For the huge angles only the range is checked, not the exact direction.
    if (std::abs(c.di) < 1e6) EXPECT_EQ(direction, c.direction);
    // Written back, the angle lies in 0 to 315 degrees.
    transition->SetDirection(0x10);
    // The preceding write of 0x10 replaces the original angle whenever the direction differs from
    // it, so the value read below comes from the setter and not from the test data.
    transition->SetDirection(direction);
    const double stored = page->GetDictionary("Trans")->GetNumeric("Di")->GetReal();
    EXPECT_GE(stored, 0);
    EXPECT_LE(stored, 315);
  }
}

TEST(PageTransition, SettersFollowTheStyle) {
  CDocTestDom dom;
  IDictionary* trans = dom.Dict({{"S", dom.Name("Wipe")}, {"Di", dom.Num(270)}, {"M", dom.Name("O")}});
  IDictionary* page = dom.Dict({{"Trans", trans}});
  auto transition = Over(page);
  EXPECT_EQ(transition->GetDirection(), 0x70u);
  // 0x30 is the third step, so Di becomes (3 - 1) * 45 = 90. Wipe has no use for M, and the
  // leftover entry is removed.
  transition->SetDirection(0x30);
  EXPECT_EQ(trans->GetNumeric("Di")->GetReal(), 90);
  EXPECT_EQ(trans->Get("M"), nullptr);
  // Wipe needs an angle from 0x10 to 0x80: zero has none, 0x90 would be a ninth step and 0x1
  // belongs to Dm.
  EXPECT_EQ(ErrorOf([&] { transition->SetDirection(0); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { transition->SetDirection(0x90); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { transition->SetDirection(0x1); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { transition->SetStyle(0); }), ErrorInvalidParam);

  transition->SetStyle(TransitionSplit);
  // 0x5 is 0x4 for inward motion plus 0x1 for horizontal, and the Di left from Wipe must be gone.
  // Blinds takes no motion part, so it refuses the same value below.
  transition->SetDirection(0x5);
  EXPECT_EQ(trans->GetName("M")->GetValue(), "I");
  EXPECT_EQ(trans->GetName("Dm")->GetValue(), "H");
  EXPECT_EQ(trans->Get("Di"), nullptr);
  transition->SetStyle(TransitionBlinds);
  EXPECT_EQ(ErrorOf([&] { transition->SetDirection(0x5); }), ErrorInvalidParam);

  // The transition's duration in D is also cut to whole seconds on reading, so 0.5 gives 0.
  trans->GetEntries()->Set("D", dom.Num(0.5));
  EXPECT_EQ(transition->GetDuration(), 0u);
  transition->SetDuration(2);
  EXPECT_EQ(trans->GetNumeric("D")->GetReal(), 2);

  transition->SetStyle(13);
  EXPECT_EQ(trans->GetName("S")->GetValue(), "R");
  // Replace is expressed by having no Trans entry at all, matching how a missing one is read.
  transition->SetStyle(TransitionReplace);
  EXPECT_EQ(page->Get("Trans"), nullptr);

  // Di may be the name None instead of a number; the direction then has no angle part, and M alone
  // gives 0x8.
  IDictionary* fly = dom.Dict({{"S", dom.Name("Fly")}, {"M", dom.Name("O")}, {"Di", dom.Name("None")}});
  EXPECT_EQ(Over(dom.Dict({{"Trans", fly}}))->GetDirection(), 0x8u);
}

TEST(PageTransition, PageKeepsOneTransitionObject) {
  CDocTestDom dom;
  IDictionary* dictionary = dom.Page();
  ISmartPtr<CPage> page = GetOrCreateDocObject<CPage>(dictionary);
  // The first pointer is still held when the second is requested, so the test proves sharing only
  // while a reference is alive.
  auto first = ISmartPtr<CPageTransition>::Adopt(page->GetTransition());
  auto second = ISmartPtr<CPageTransition>::Adopt(page->GetTransition());
  EXPECT_EQ(first.Get(), second.Get());
  first->SetDisplayDuration(7);
  EXPECT_EQ(dictionary->GetNumeric("Dur")->GetReal(), 7);
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
