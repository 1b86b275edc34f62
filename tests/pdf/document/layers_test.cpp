#include "engine/pdf/document/layers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "tests/common/engine_error.h"
#include "tests/pdf/document/doc_test_dom.h"

namespace TQ {
namespace PDF {
namespace {

using Test::CDocTestDom;
using ::TQ::Testing::ErrorOf;

// Three groups A, B, C listed in "OCGs" of an "OCProperties" dictionary with the default
// configuration `config` (null: none).
struct LayerDoc {
  explicit LayerDoc(IDictionary* config = nullptr) {
    a = Group("A");
    b = Group("B");
    c = Group("C");
    properties = dom.Dict({{"OCGs", dom.Array({dom.Ref(a), dom.Ref(b), dom.Ref(c)})}});
    if (config) properties->GetEntries()->Set("D", config);
    layers = CLayers::FromDictionary(properties);
  }
  IDictionary* Group(const char*) { return dom.Dict({{"Type", dom.Name("OCG")}}); }
  IDictionary* Membership(std::initializer_list<std::pair<const char*, IObject*>> entries) {
    IDictionary* md = dom.Dict(entries);
    md->GetEntries()->Set("Type", dom.Name("OCMD"));
    return md;
  }
  INamedLayer* Named(IDictionary* group) { return static_cast<INamedLayer*>(layers->GetLayer(group)); }
  bool Visible(IDictionary* oc) { return layers->GetLayer(oc)->IsVisible(); }

  CDocTestDom dom;
  IDictionary* a;
  IDictionary* b;
  IDictionary* c;
  IDictionary* properties;
  CLayers* layers;
};

TEST(Layers, GroupStatesFollowTheDefaultConfiguration) {
  struct Case {
    const char* name;
    const char* baseState;  // null: no BaseState
    std::vector<int> on, off, locked;
    bool a, b, c, aLocked;
  };
  const Case cases[] = {
      {"BaseState OFF, ON [A]", "OFF", {0}, {}, {}, true, false, false, false},
      {"no BaseState, OFF [B]", nullptr, {}, {1}, {}, true, false, true, false},
      {"BaseState ON, OFF [B C]", "ON", {}, {1, 2}, {0}, true, false, false, true},
      {"Unchanged, OFF [A]", "Unchanged", {1}, {0}, {}, false, true, true, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    LayerDoc doc;
    IDictionary* groups[] = {doc.a, doc.b, doc.c};
    auto list = [&](const std::vector<int>& indexes) {
      IArray* array = doc.dom.Array();
      for (int i : indexes) array->Add(doc.dom.Ref(groups[i]));
      return array;
    };
    IDictionary* config =
        doc.dom.Dict({{"ON", list(k.on)}, {"OFF", list(k.off)}, {"Locked", list(k.locked)}});
    if (k.baseState) config->GetEntries()->Set("BaseState", doc.dom.Name(k.baseState));
    doc.properties->GetEntries()->Set("D", config);
    EXPECT_EQ(doc.Visible(doc.a), k.a);
    EXPECT_EQ(doc.Visible(doc.b), k.b);
    EXPECT_EQ(doc.Visible(doc.c), k.c);
    EXPECT_EQ(doc.Named(doc.a)->IsLocked(), k.aLocked);
    EXPECT_EQ(doc.Named(doc.a)->GetViewState(), k.a);
  }
}

TEST(Layers, GetLayerKnowsGroupsOfOCGsAndMembershipDictionariesOnly) {
  LayerDoc doc;
  ILayer* group = doc.layers->GetLayer(doc.a);
  ASSERT_NE(group, nullptr);
  EXPECT_TRUE(group->IsNamedLayer());
  EXPECT_EQ(group->GetType(), 17);
  // One object per dictionary, also through GetAt.
  EXPECT_EQ(doc.layers->GetLayer(doc.a), group);
  ISmartPtr<INamedLayer> first = ISmartPtr<INamedLayer>::Adopt(doc.layers->GetAt(0));
  EXPECT_EQ(first.Get(), group);

  IDictionary* md = doc.Membership({{"OCGs", doc.dom.Ref(doc.a)}});
  ILayer* membership = doc.layers->GetLayer(md);
  ASSERT_NE(membership, nullptr);
  EXPECT_FALSE(membership->IsNamedLayer());
  EXPECT_EQ(doc.layers->GetLayer(md), membership);

  EXPECT_EQ(doc.layers->GetLayer(doc.Group("not listed")), nullptr);
  EXPECT_EQ(doc.layers->GetLayer(doc.dom.Dict({{"Type", doc.dom.Name("Font")}})), nullptr);
  EXPECT_EQ(doc.layers->GetLayer(doc.dom.Dict()), nullptr);
  EXPECT_EQ(doc.layers->GetLayer(nullptr), nullptr);
  EXPECT_EQ(doc.layers->GetCount(), 3);

  EXPECT_EQ(ErrorOf([&] { doc.layers->GetAt(-1); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { doc.layers->GetAt(3); }), ErrorOutOfRange);
}

TEST(Layers, MembershipPolicyOverTheMembersViewStates) {
  struct Case {
    const char* policy;  // null: no P
    bool aOn, bOn;
    bool visible;
  };
  const Case cases[] = {
      {nullptr, true, false, true},   {nullptr, false, false, false}, {"AnyOn", false, true, true},
      {"Any", false, false, false},   {"AllOn", true, false, false},  {"AllOn", true, true, true},
      {"AllOff", false, false, true}, {"AllOff", true, false, false}, {"AnyOff", true, false, true},
      {"AnyOff", true, true, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.policy ? k.policy : "none") + " " + std::to_string(k.aOn) +
                 std::to_string(k.bOn));
    LayerDoc doc;
    doc.Named(doc.a)->SetViewState(k.aOn);
    doc.Named(doc.b)->SetViewState(k.bOn);
    IDictionary* md = doc.Membership({{"OCGs", doc.dom.Array({doc.dom.Ref(doc.a), doc.dom.Ref(doc.b)})}});
    if (k.policy) md->GetEntries()->Set("P", doc.dom.Name(k.policy));
    EXPECT_EQ(doc.Visible(md), k.visible);
    // The saved state is not what membership reads.
    EXPECT_TRUE(doc.Named(doc.a)->IsVisible());
  }
}

TEST(Layers, MembershipEdgeCases) {
  LayerDoc doc;
  doc.Named(doc.a)->SetViewState(false);
  IDictionary* stranger = doc.Group("not listed");
  struct Case {
    const char* name;
    IDictionary* md;
    bool visible;
  };
  const Case cases[] = {
      {"AllOff over an empty array",
       doc.Membership({{"OCGs", doc.dom.Array()}, {"P", doc.dom.Name("AllOff")}}), true},
      {"no OCGs", doc.Membership({}), true},
      {"single member off", doc.Membership({{"OCGs", doc.dom.Ref(doc.a)}}), false},
      {"single member off, AnyOff",
       doc.Membership({{"OCGs", doc.dom.Ref(doc.a)}, {"P", doc.dom.Name("AnyOff")}}), true},
      {"single unknown member", doc.Membership({{"OCGs", doc.dom.Ref(stranger)}}), true},
      {"only unknown members, AnyOn", doc.Membership({{"OCGs", doc.dom.Array({doc.dom.Ref(stranger)})}}),
       false},
      {"OCGs of another type", doc.Membership({{"OCGs", doc.dom.Num(3)}}), true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(doc.Visible(k.md), k.visible);
  }
}

TEST(Layers, VisibilityExpressionsUseTheSavedStateAndOverrideOCGs) {
  LayerDoc doc(nullptr);
  CDocTestDom& d = doc.dom;
  // A hidden in the saved state, B and C shown; the view state of B is off.
  doc.properties->GetEntries()->Set("D", d.Dict({{"OFF", d.Array({d.Ref(doc.a)})}}));
  doc.Named(doc.b)->SetViewState(false);
  struct Case {
    const char* name;
    IArray* ve;
    bool visible;
  };
  const Case cases[] = {
      {"Not A", d.Array({d.Name("Not"), d.Ref(doc.a)}), true},
      {"Not B", d.Array({d.Name("Not"), d.Ref(doc.b)}), false},
      {"And A [Or B C]",
       d.Array({d.Name("And"), d.Ref(doc.a), d.Array({d.Name("Or"), d.Ref(doc.b), d.Ref(doc.c)})}), false},
      {"And B [Or A C]",
       d.Array({d.Name("And"), d.Ref(doc.b), d.Array({d.Name("Or"), d.Ref(doc.a), d.Ref(doc.c)})}), true},
      {"Or without operands", d.Array({d.Name("Or"), d.Num(1)}), false},
      {"And without operands", d.Array({d.Name("And")}), true},
      {"Not without operand", d.Array({d.Name("Not")}), true},
      {"empty", d.Array(), true},
      {"unknown operator", d.Array({d.Name("Xor"), d.Ref(doc.a)}), true},
      {"one-letter operator", d.Array({d.Name("N"), d.Ref(doc.b)}), true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // OCGs [A] with AllOn alone would be hidden: VE decides.
    IDictionary* md =
        doc.Membership({{"VE", k.ve}, {"OCGs", d.Array({d.Ref(doc.a)})}, {"P", d.Name("AllOn")}});
    EXPECT_EQ(doc.Visible(md), k.visible);
  }
}

TEST(Layers, DeepAndLoopingExpressionsEndCleanly) {
  LayerDoc doc;
  CDocTestDom& d = doc.dom;
  doc.properties->GetEntries()->Set("D", d.Dict({{"OFF", d.Array({d.Ref(doc.a)})}}));

  // [/Not [/Not [/Not ... A]]] 10^4 deep: cut off at the nesting cap, as visible.
  IArray* deep = d.Array({d.Name("Not"), d.Ref(doc.a)});
  for (int i = 0; i < 10000; ++i) deep = d.Array({d.Name("Not"), deep});
  IDictionary* md = doc.Membership({{"VE", deep}});
  EXPECT_NO_FATAL_FAILURE(doc.Visible(md));

  // A membership dictionary that names itself, through VE and through OCGs.
  IDictionary* self = doc.Membership({});
  self->GetEntries()->Set("VE", d.Array({d.Name("And"), d.Ref(self), d.Ref(doc.b)}));
  EXPECT_TRUE(doc.Visible(self));
  IDictionary* loop = doc.Membership({});
  loop->GetEntries()->Set("OCGs", d.Array({d.Ref(loop), d.Ref(doc.a)}));
  loop->GetEntries()->Set("P", d.Name("AllOn"));
  EXPECT_FALSE(doc.Visible(loop));

  // An expression that holds itself.
  IArray* cyclic = d.Array({d.Name("Or")});
  cyclic->Add(d.Ref(cyclic));
  EXPECT_TRUE(doc.Visible(doc.Membership({{"VE", cyclic}})));
}

TEST(Layers, OptionalContentVisibilityOfAnyValue) {
  LayerDoc doc;
  CDocTestDom& d = doc.dom;
  doc.properties->GetEntries()->Set("D", d.Dict({{"OFF", d.Array({d.Ref(doc.a)})}}));
  // Without a document collection only objects already made answer; everything else shows.
  EXPECT_TRUE(IsOptionalContentVisible(&d, doc.b));
  EXPECT_TRUE(IsOptionalContentVisible(&d, nullptr));
  EXPECT_TRUE(IsOptionalContentVisible(&d, d.Num(1)));
  doc.layers->GetLayer(doc.a);
  EXPECT_FALSE(IsOptionalContentVisible(&d, doc.a));
  EXPECT_FALSE(IsOptionalContentVisible(&d, d.Ref(doc.a)));
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
