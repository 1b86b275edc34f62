#include "engine/pdf/document/walk_guard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/pdf/document/doc_object_t.h"
#include "engine/pdf/document/pages/pages.h"
#include "tests/common/engine_error.h"
#include "tests/pdf/document/doc_test_dom.h"

namespace TQ {
namespace PDF {
namespace {

using Test::CDocTestDom;
using ::TQ::Testing::ErrorOf;

// Depth first along Kids, counting the nodes entered.
uint32_t Walk(IDictionary* node, CWalkGuard& guard) {
  CWalkGuard::CLevel level(guard, node);
  if (!level) return 0;
  uint32_t entered = 1;
  if (IArray* kids = node->GetArray("Kids")) {
    for (uint32_t i = 0; i < kids->GetCount(); ++i) entered += Walk(kids->GetDictionaryAt(i), guard);
  }
  return entered;
}

TEST(WalkGuard, EntersEachNodeOnceAndNeverBelowTheCap) {
  CDocTestDom dom;
  IDictionary* a = dom.Dict();
  IDictionary* b = dom.Dict({{"Kids", dom.Array({dom.Ref(a)})}});
  a->GetEntries()->Set("Kids", dom.Array({dom.Ref(b), dom.Ref(a), dom.Ref(b)}));
  CWalkGuard loop;
  EXPECT_EQ(Walk(a, loop), 2u);
  EXPECT_EQ(loop.GetDepth(), 0u) << "every level is given back";
  EXPECT_TRUE(loop.WasVisited(dom.Ref(b))) << "a reference is its target";

  IDictionary* node = dom.Dict();
  for (int i = 0; i < 10000; ++i) node = dom.Dict({{"Kids", dom.Array({dom.Ref(node)})}});
  CWalkGuard deep;
  EXPECT_EQ(Walk(node, deep), CWalkGuard::kMaxDepth);
  EXPECT_EQ(deep.GetDepth(), 0u);

  // A level is given back when the walk leaves by an exception.
  CWalkGuard thrown;
  EXPECT_EQ(ErrorOf([&] {
              CWalkGuard::CLevel level(thrown, a);
              ThrowEngineError(ErrorInvalidFormat);
            }),
            ErrorInvalidFormat);
  EXPECT_EQ(thrown.GetDepth(), 0u);
}

TEST(WalkGuard, RealsFromCallersMustBeFinite) {
  const double inf = std::numeric_limits<double>::infinity();
  for (double bad : {std::nan(""), inf, -inf})
    EXPECT_EQ(ErrorOf([&] { RequireFinite(bad); }), ErrorInvalidParam);
  const double values[] = {0, -1e300, 5e-324, 1e308};
  EXPECT_EQ(ErrorOf([&] { RequireFinite(values, 4); }), 0);
  const double withNaN[] = {1, std::nan("")};
  EXPECT_EQ(ErrorOf([&] { RequireFinite(withNaN, 2); }), ErrorInvalidParam);
}

// A document object whose public kind is not implemented, as some kinds leave it.
class CUntyped final : public CDocObjectT<IRefObject> {
 public:
  static constexpr int32_t kKind = 0x7001;
  explicit CUntyped(IDictionary* dictionary) : CDocObjectT(dictionary) {}
  int32_t GetKindTag() const override { return kKind; }

 private:
  ~CUntyped() override = default;
};

// A class that others extend, one that extends it, and one whose tag is not its kind.
class CTaggedBase : public CDocObjectT<IRefObject> {
 public:
  static constexpr int32_t kKind = 0x7002;
  explicit CTaggedBase(IDictionary* dictionary) : CDocObjectT(dictionary) {}
  int32_t GetKindTag() const override { return kKind; }

 protected:
  ~CTaggedBase() override = default;
};

class CTaggedDerived final : public CTaggedBase {
 public:
  using CTaggedBase::CTaggedBase;

 private:
  ~CTaggedDerived() override = default;
};

class CMistagged final : public CDocObjectT<IRefObject> {
 public:
  static constexpr int32_t kKind = 0x7003;
  explicit CMistagged(IDictionary* dictionary) : CDocObjectT(dictionary) {}
  int32_t GetKindTag() const override { return kKind + 1; }

 private:
  ~CMistagged() override = default;
};

TEST(DocObjectKind, AttachedObjectsAreFoundAsTheirOwnClassOrABaseAndRefusedOnAWrongTag) {
  CDocTestDom dom;
  IDictionary* plain = dom.Dict();
  IDictionary* derived = dom.Dict();
  IDictionary* mistagged = dom.Dict();
  IDictionary* empty = dom.Dict();
  CTaggedBase* base = DocObjectFromDictionary<CTaggedBase>(plain);
  CTaggedDerived* extended = DocObjectFromDictionary<CTaggedDerived>(derived);
  EXPECT_EQ(GetAttachedObject<CTaggedBase>(plain), base);
  // An object of a derived class is found through the base it is asked for as.
  EXPECT_EQ(GetAttachedObject<CTaggedBase>(derived), static_cast<CTaggedBase*>(extended));
  EXPECT_EQ(GetAttachedObject<CTaggedDerived>(derived), extended);
  EXPECT_EQ(ErrorOf([&] { GetAttachedObject<CTaggedDerived>(plain); }), ErrorInvalidFormat);
  // An object whose tag is not its kind is not found again as itself.
  EXPECT_EQ(ErrorOf([&] { DocObjectFromDictionary<CMistagged>(mistagged); }), 0);
  EXPECT_EQ(ErrorOf([&] { GetAttachedObject<CMistagged>(mistagged); }), ErrorInvalidFormat);
  EXPECT_EQ(ErrorOf([&] { GetAttachedObject<CUntyped>(plain); }), ErrorInvalidFormat);
  EXPECT_EQ(GetAttachedObject<CTaggedBase>(empty), nullptr);
  EXPECT_EQ(GetAttachedObject<CTaggedBase>(nullptr), nullptr);
}

TEST(DocObjectKind, AttachedObjectsAreToldApartByTheirTagNotTheirPublicKind) {
  CDocTestDom dom;
  IDictionary* dictionary = dom.Dict();
  CUntyped* untyped = DocObjectFromDictionary<CUntyped>(dictionary);
  EXPECT_EQ(ErrorOf([&] { untyped->GetType(); }), ErrorNotImplemented);
  EXPECT_EQ(GetAttachedObject<CUntyped>(dictionary), untyped);
  EXPECT_EQ(DocObjectFromDictionary<CUntyped>(dictionary), untyped);
  // Asked for in another role, the dictionary is damage, not a missing feature.
  EXPECT_EQ(ErrorOf([&] { GetAttachedObject<CPages>(dictionary); }), ErrorInvalidFormat);
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
