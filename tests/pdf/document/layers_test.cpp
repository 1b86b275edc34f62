/*
 * Checks how optional content groups and membership dictionaries become layer objects and how
 * their visibility is worked out. Small documents are built in memory through LayerDoc and
 * OrderDoc, or opened from bytes made by GroupsFile where saving matters. CLayers hands out the
 * layer objects, and the tests compare two states of a group: the view state, which membership
 * policies read, and the saved state, which visibility expressions read and which goes into the
 * file. Further tests edit the "Order" tree, remove a group from a whole document, and attach
 * layers to forms and images. Several feed in cyclic or very deep structures, where the main point
 * is that the call returns.
 */
#include "engine/pdf/document/layers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/content/xobjects/image_xobject.h"
#include "engine/pdf/content/xobjects/xobject_interfaces.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/indirect.h"
#include "tests/common/engine_error.h"
#include "tests/common/make_pdf.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/pdf/document/doc_test_dom.h"
#include "tests/pdf/document/dom_bytes.h"

namespace TQ {
namespace PDF {
namespace {

using Test::CDocTestDom;
using ::TQ::Testing::ErrorOf;

// Three groups A, B, C listed in "OCGs" of an "OCProperties" dictionary with the default
// configuration `config` (null: none).
struct LayerDoc {
  // The configuration can also be set after construction, as several tests do, but they do so
  // before they ask for the first layer, so that the group states are read from it.
  explicit LayerDoc(IDictionary* config = nullptr) {
    a = Group("A");
    b = Group("B");
    c = Group("C");
    // The order here gives the indexes used with GetAt: A is 0, B is 1 and C is 2.
    properties = dom.Dict({{"OCGs", dom.Array({dom.Ref(a), dom.Ref(b), dom.Ref(c)})}});
    if (config) properties->GetEntries()->Set("D", config);
    layers = CLayers::FromDictionary(properties);
  }
  // Makes the dictionary without listing it in "OCGs". The constructor lists its three; a group
  // made later stays unknown to the collection until a test adds it.
  IDictionary* Group(const char* name) {
    return dom.Dict(
        {{"Type", dom.Name("OCG")}, {"Name", dom.Factory()->CreateTextString(Wide(name), false)}});
  }
  // Widens char by char, which is right for ASCII names only.
  static std::u16string Wide(const char* text) { return std::u16string(text, text + std::strlen(text)); }
  IDictionary* Membership(std::initializer_list<std::pair<const char*, IObject*>> entries) {
    IDictionary* md = dom.Dict(entries);
    // Set last, so callers pass just "OCGs", "P" and "VE", and a "Type" among the entries would be
    // replaced.
    md->GetEntries()->Set("Type", dom.Name("OCMD"));
    return md;
  }
  // The group must be listed in "OCGs": otherwise GetLayer gives null. The pointer is borrowed,
  // unlike the one from GetAt, which the tests adopt.
  INamedLayer* Named(IDictionary* group) { return static_cast<INamedLayer*>(layers->GetLayer(group)); }
  // Reads the answer straight from the layer, so `oc` has to be a listed group or a membership
  // dictionary. GetLayer gives null for other dictionaries.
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
    // Indexes into the groups: 0 is A, 1 is B and 2 is C.
    std::vector<int> on, off, locked;
    bool a, b, c, aLocked;
  };
  // The base state comes first and the lists change it. With OFF, all three start hidden and ON
  // [A] brings back A alone. "Unchanged" starts as shown here: C is in neither list and comes out
  // visible.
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
    // The three arrays are present even when empty, so an empty list must count as no change.
    IDictionary* config =
        doc.dom.Dict({{"ON", list(k.on)}, {"OFF", list(k.off)}, {"Locked", list(k.locked)}});
    if (k.baseState) config->GetEntries()->Set("BaseState", doc.dom.Name(k.baseState));
    // The collection exists already, but no layer has been asked for yet, so the states still
    // follow this configuration.
    doc.properties->GetEntries()->Set("D", config);
    EXPECT_EQ(doc.Visible(doc.a), k.a);
    EXPECT_EQ(doc.Visible(doc.b), k.b);
    EXPECT_EQ(doc.Visible(doc.c), k.c);
    EXPECT_EQ(doc.Named(doc.a)->IsLocked(), k.aLocked);
    // The view state starts out equal to the saved one; the two part only when SetViewState is
    // called.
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
  // GetAt hands over a reference, which Adopt takes without adding another. GetLayer's result is
  // used as a plain pointer.
  ISmartPtr<INamedLayer> first = ISmartPtr<INamedLayer>::Adopt(doc.layers->GetAt(0));
  EXPECT_EQ(first.Get(), group);

  // Membership dictionaries get a layer object too, again one per dictionary, but it is not a
  // named layer and does not count in GetCount.
  IDictionary* md = doc.Membership({{"OCGs", doc.dom.Ref(doc.a)}});
  ILayer* membership = doc.layers->GetLayer(md);
  ASSERT_NE(membership, nullptr);
  EXPECT_FALSE(membership->IsNamedLayer());
  EXPECT_EQ(doc.layers->GetLayer(md), membership);

  // The right "Type" is not enough: a group has to be listed in "OCGs". Another type, no type at
  // all and a null dictionary give null as well, without an error.
  EXPECT_EQ(doc.layers->GetLayer(doc.Group("not listed")), nullptr);
  EXPECT_EQ(doc.layers->GetLayer(doc.dom.Dict({{"Type", doc.dom.Name("Font")}})), nullptr);
  EXPECT_EQ(doc.layers->GetLayer(doc.dom.Dict()), nullptr);
  EXPECT_EQ(doc.layers->GetLayer(nullptr), nullptr);
  EXPECT_EQ(doc.layers->GetCount(), 3);

  // A negative index is an invalid parameter, while an index equal to the count is out of range.
  EXPECT_EQ(ErrorOf([&] { doc.layers->GetAt(-1); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { doc.layers->GetAt(3); }), ErrorOutOfRange);
}

TEST(Layers, MembershipPolicyOverTheMembersViewStates) {
  struct Case {
    const char* policy;  // null: no P
    bool aOn, bOn;
    bool visible;
  };
  // With A on and B off, AnyOn and AnyOff show the content while AllOn and AllOff hide it. A
  // missing "P" works as AnyOn, and the unknown name "Any" gives the same hidden result with both
  // members off.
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
    // Sets the view state alone. The saved state stays on, which the last check of the loop relies
    // on.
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
  // A is the one member that is off here, and only in its view state.
  doc.Named(doc.a)->SetViewState(false);
  IDictionary* stranger = doc.Group("not listed");
  struct Case {
    const char* name;
    IDictionary* md;
    bool visible;
  };
  // Content shows when there is nothing to judge by: no "OCGs", an empty array or a value of the
  // wrong type. An unknown group given directly shows too, but the same group inside an array
  // hides: the array is not empty, "P" is missing, so AnyOn applies, and no member counts as on.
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
  // This must have no effect on the expressions below: "Not B" comes out hidden, so B still counts
  // as shown.
  doc.Named(doc.b)->SetViewState(false);
  struct Case {
    const char* name;
    IArray* ve;
    bool visible;
  };
  // In "And B [Or A C]", A is off but C is on, so the inner Or holds, and with B on the whole is
  // visible. The number in "Or without operands" is no operand, and an Or over nothing is false,
  // while an And over nothing is true. An empty array, an unknown operator or a Not without
  // operand cannot be evaluated and leaves the content visible.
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
  // The arrays are nested directly, without references, so evaluation that recursed without a
  // limit would use one stack frame or more for each of the 10,000 levels.
  for (int i = 0; i < 10000; ++i) deep = d.Array({d.Name("Not"), deep});
  IDictionary* md = doc.Membership({{"VE", deep}});
  // The answer is not compared; the call just has to return.
  EXPECT_NO_FATAL_FAILURE(doc.Visible(md));

  // A membership dictionary that names itself, through VE and through OCGs.
  IDictionary* self = doc.Membership({});
  // Meeting the dictionary again inside itself must not hide it: B is on, so the And comes out
  // visible.
  self->GetEntries()->Set("VE", d.Array({d.Name("And"), d.Ref(self), d.Ref(doc.b)}));
  EXPECT_TRUE(doc.Visible(self));
  IDictionary* loop = doc.Membership({});
  // A is off, so AllOn fails whatever the looping member counts for.
  loop->GetEntries()->Set("OCGs", d.Array({d.Ref(loop), d.Ref(doc.a)}));
  loop->GetEntries()->Set("P", d.Name("AllOn"));
  EXPECT_FALSE(doc.Visible(loop));

  // An expression that holds itself.
  IArray* cyclic = d.Array({d.Name("Or")});
  // The array is its own single operand, and the answer is visible.
  cyclic->Add(d.Ref(cyclic));
  EXPECT_TRUE(doc.Visible(doc.Membership({{"VE", cyclic}})));

  // Sub-expressions shared 60 levels deep, each naming the next one twice: 2^60 paths, each node
  // evaluated once.
  IArray* shared = d.Array({d.Name("Not"), d.Ref(doc.a)});
  // Not A is true, since A is hidden in the saved state, and And or Or over two equal operands
  // keeps that value at each level. Results have to be remembered per array, or the evaluation
  // would not end in any useful time.
  for (int i = 0; i < 60; ++i) shared = d.Array({d.Name(i % 2 ? "And" : "Or"), d.Ref(shared), d.Ref(shared)});
  EXPECT_TRUE(doc.Visible(doc.Membership({{"VE", shared}})));
  // The same through membership dictionaries naming each other in "OCGs".
  IDictionary* chain = doc.Membership({{"OCGs", d.Ref(doc.b)}});
  // B is on, so each link of the chain is on under AllOn. This takes the policy path, so the
  // expression test above does not cover it.
  for (int i = 0; i < 60; ++i)
    chain = doc.Membership({{"OCGs", d.Array({d.Ref(chain), d.Ref(chain)})}, {"P", d.Name("AllOn")}});
  EXPECT_TRUE(doc.Visible(chain));
}

TEST(Layers, OptionalContentVisibilityOfAnyValue) {
  LayerDoc doc;
  CDocTestDom& d = doc.dom;
  doc.properties->GetEntries()->Set("D", d.Dict({{"OFF", d.Array({d.Ref(doc.a)})}}));
  // Without a document collection only objects already made answer; everything else shows.
  EXPECT_TRUE(IsOptionalContentVisible(&d, doc.b));
  EXPECT_TRUE(IsOptionalContentVisible(&d, nullptr));
  EXPECT_TRUE(IsOptionalContentVisible(&d, d.Num(1)));
  // Called for its effect: it makes the layer object for A, and from then on the function can
  // answer for A.
  doc.layers->GetLayer(doc.a);
  // The dictionary itself and a reference to it must give the same answer.
  EXPECT_FALSE(IsOptionalContentVisible(&d, doc.a));
  EXPECT_FALSE(IsOptionalContentVisible(&d, d.Ref(doc.a)));
}

using Test::Open;
using Test::Saved;

// A null text becomes a readable marker, so a failed comparison prints it and does not crash.
std::u16string Text(IStr* text) { return text ? std::u16string(text->GetText()) : u"(null)"; }

// The names of the groups an array of "D" lists, in order.
std::string Names(IArray* array) {
  // A missing array gives "-" and an empty one "", so the tests can tell the two apart. An entry
  // that is no dictionary, or has no "Name", shows as "?"; groups A and B in order give "AB".
  if (!array) return "-";
  std::string names;
  for (uint32_t i = 0; i < array->GetCount(); ++i) {
    IDictionary* group = array->GetDictionaryAt(i);
    IString* name = group ? group->GetString("Name") : nullptr;
    names += name ? name->GetValue() : "?";
  }
  return names;
}

// Groups A, B, C (objects 3, 4, 5), "D" with OFF [B] and Locked [A], one page.
std::string GroupsFile(const std::string& extraCatalog = "", const std::vector<std::string>& extra = {}) {
  // Positions are object numbers: catalog 1, page tree 2, groups 3 to 5 and page 6, so `extra`
  // begins at 7. Without a "BaseState", the file starts with A and C shown, B hidden and A locked.
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [3 0 R 4 0 R 5 0 R] /D << /OFF [4 0 R] "
      "/Locked [3 0 R] >> >> " +
          extraCatalog + " >>",
      "<< /Type /Pages /Kids [6 0 R] /Count 1 >>",
      "<< /Type /OCG /Name (A) >>",
      "<< /Type /OCG /Name (B) >>",
      "<< /Type /OCG /Name (C) /Intent /Design >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>"};
  objects.insert(objects.end(), extra.begin(), extra.end());
  return Testing::MakePdf(objects);
}

TEST(Layers, SavedStatesReachTheDefaultConfiguration) {
  struct Case {
    const char* name;
    // Run on two separate copies of the file, so it must depend on nothing but the collection it
    // is given.
    std::function<void(CLayers*)> edit;
    const char* baseState;
    const char* on;
    const char* off;
    const char* locked;
  };
  // GetAt hands over a reference; the temporary smart pointer releases it at the end of the
  // statement that uses it.
  auto group = [](CLayers* layers, int index) { return ISmartPtr<INamedLayer>::Adopt(layers->GetAt(index)); };
  // The whole state is written anew after an edit. If all groups are shown, "BaseState" is ON and
  // both lists go; if all are hidden, it is OFF, again without lists. A mixture is written as
  // "Unchanged" with both lists: hiding A leaves C in ON and A and B in OFF. A change of locks
  // alone rewrites the visibility entries in the same way.
  const Case cases[] = {
      {"hide A", [&](CLayers* l) { group(l, 0)->SetVisible(false); }, "Unchanged", "C", "AB", "A"},
      {"show B", [&](CLayers* l) { group(l, 1)->SetVisible(true); }, "ON", "-", "-", "A"},
      {"hide A and C, unlock A",
       [&](CLayers* l) {
         group(l, 0)->SetVisible(false);
         group(l, 2)->SetVisible(false);
         group(l, 0)->SetLocked(false);
       },
       "OFF", "-", "-", "-"},
      {"lock C", [&](CLayers* l) { group(l, 2)->SetLocked(true); }, "Unchanged", "AC", "B", "AC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<CDom> dom = Open(GroupsFile());
    c.edit(dom->GetDocProps()->GetLayers());
    std::unique_ptr<CDom> again = Open(Saved(*dom));
    IDictionary* catalog = again->GetDocProps()->GetCatalog();
    IDictionary* config = catalog->GetDictionary("OCProperties")->GetDictionary("D");
    ASSERT_NE(config, nullptr);
    IName* base = config->GetName("BaseState");
    EXPECT_EQ(base ? base->GetValue() : "-", c.baseState);
    // Names gives "-" for an absent array, so an empty "ON" left behind would fail here.
    EXPECT_EQ(Names(config->GetArray("ON")), c.on);
    EXPECT_EQ(Names(config->GetArray("OFF")), c.off);
    EXPECT_EQ(Names(config->GetArray("Locked")), c.locked);
    // The states read back are the ones saved.
    std::unique_ptr<CDom> before = Open(GroupsFile());
    // This copy is edited but not saved, and its states are what the reopened file is measured
    // against.
    c.edit(before->GetDocProps()->GetLayers());
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(group(again->GetDocProps()->GetLayers(), i)->IsVisible(),
                group(before->GetDocProps()->GetLayers(), i)->IsVisible());
      EXPECT_EQ(group(again->GetDocProps()->GetLayers(), i)->IsLocked(),
                group(before->GetDocProps()->GetLayers(), i)->IsLocked());
    }
  }
}

TEST(Layers, ViewStateMovesMembershipOnlyAndVisibleStateMovesBoth) {
  LayerDoc doc;
  IDictionary* md = doc.Membership({{"OCGs", doc.dom.Ref(doc.a)}});
  INamedLayer* a = doc.Named(doc.a);
  // Only the view state moves: membership hides, while IsVisible still answers from the saved
  // state and there is nothing to save.
  a->SetViewState(false);
  EXPECT_FALSE(doc.Visible(md));
  EXPECT_TRUE(a->IsVisible());
  EXPECT_FALSE(doc.layers->IsModified());
  // The saved state was on already, so nothing is marked as modified, but the call still turns the
  // view state back on.
  a->SetVisible(true);
  EXPECT_TRUE(doc.Visible(md));
  EXPECT_FALSE(doc.layers->IsModified());  // the saved state did not change
  a->SetVisible(false);
  EXPECT_FALSE(doc.Visible(md));
  EXPECT_TRUE(doc.layers->IsModified());

  // Membership objects keep nothing: edits of "OCGs", "P" and "VE" count at the next request.
  md->GetEntries()->Set("P", doc.dom.Name("AllOff"));
  EXPECT_TRUE(doc.Visible(md));
  md->GetEntries()->Set("OCGs", doc.dom.Array({doc.dom.Ref(doc.a), doc.dom.Ref(doc.b)}));
  EXPECT_FALSE(doc.Visible(md));
  md->GetEntries()->Set("VE", doc.dom.Array({doc.dom.Name("Or"), doc.dom.Ref(doc.c)}));
  EXPECT_TRUE(doc.Visible(md));
}

TEST(Layers, AddedGroupsNamesAndIntents) {
  LayerDoc doc;
  // Two groups may share a name: each call makes a new group, and IndexOfName gives the first
  // match, 3, as A, B and C take 0 to 2. Names are compared with case, so "b" is not found.
  ISmartPtr<INamedLayer> first = ISmartPtr<INamedLayer>::Adopt(doc.layers->AddLayer(u"Ω maps"));
  ISmartPtr<INamedLayer> second = ISmartPtr<INamedLayer>::Adopt(doc.layers->AddLayer(u"Ω maps"));
  EXPECT_EQ(doc.layers->GetCount(), 5);
  EXPECT_NE(first.Get(), second.Get());
  EXPECT_EQ(doc.layers->IndexOfName(u"Ω maps"), 3);
  EXPECT_EQ(doc.layers->IndexOfName(u"B"), 1);
  EXPECT_EQ(doc.layers->IndexOfName(u"b"), -1);
  EXPECT_TRUE(first->IsVisible());
  EXPECT_FALSE(first->IsLocked());
  EXPECT_TRUE(doc.layers->IsModified());
  EXPECT_EQ(Text(first->GetName().Get()), u"Ω maps");
  // Not in PDFDocEncoding: stored as UTF-16 with its byte-order mark.
  IDictionary* added = dynamic_cast<IDocObject*>(first.Get())->GetDictionary();
  EXPECT_EQ(added->GetString("Name")->GetValue().substr(0, 2), "\xFE\xFF");

  // Comparing pointers shows whether the string object was replaced. Setting the same name again,
  // or an empty one, must leave the stored object in place.
  IString* stored = added->GetString("Name");
  first->SetName(u"Ω maps");
  EXPECT_EQ(added->GetString("Name"), stored);
  first->SetName(u"");
  EXPECT_EQ(added->GetString("Name"), stored);
  first->SetName(u"Roads");
  EXPECT_EQ(added->GetString("Name")->GetValue(), "Roads");

  // "View" is the answer when the group has no "Intent" entry. Setting an empty intent removes the
  // entry, which leads back to that default.
  EXPECT_EQ(Text(first->GetIntent().Get()), u"View");
  first->SetIntent(u"Design");
  EXPECT_EQ(added->GetName("Intent")->GetValue(), "Design");
  first->SetIntent(u"");
  EXPECT_EQ(added->Get("Intent"), nullptr);
  EXPECT_EQ(ErrorOf([&] { doc.layers->AddLayer(nullptr); }), ErrorInvalidParam);
}

// "Order" [A [B C] D] over the groups A, B, C and D.
struct OrderDoc : LayerDoc {
  // The base constructor has already built the collection, so group D and the order are added
  // afterwards, before any layer is asked for. The key "D" is the default configuration and has
  // nothing to do with the group of that name.
  OrderDoc() {
    d = Group("D");
    properties->GetArray("OCGs")->Add(dom.Ref(d));
    order = dom.Array({dom.Ref(a), dom.Array({dom.Ref(b), dom.Ref(c)}), dom.Ref(d)});
    properties->GetEntries()->Set("D", dom.Dict({{"Order", order}}));
  }
  // Named gives a borrowed pointer, so the smart pointer is constructed from it and takes a
  // reference of its own. Adopt would release a reference that was not handed over.
  ISmartPtr<INamedLayer> Get(IDictionary* group) {
    INamedLayer* layer = Named(group);
    return ISmartPtr<INamedLayer>(layer);
  }
  // The order tree as text: names, and brackets for arrays.
  std::string Shape() {
    IArray* tree =
        properties->GetDictionary("D") ? properties->GetDictionary("D")->GetArray("Order") : nullptr;
    if (!tree) return "none";
    // A std::function, so that the lambda can call itself. It has no guard against an array that
    // holds itself, so the looping trees in the tests below are not passed to it.
    std::function<std::string(IArray*)> show = [&](IArray* array) {
      std::string out = "[";
      for (uint32_t i = 0; i < array->GetCount(); ++i) {
        if (i) out += " ";
        IObject* element = ResolveObject(array->GetAt(i));
        if (element->GetType() == ObjectArray) {
          out += show(static_cast<IArray*>(element));
        } else if (element->GetType() == ObjectDictionary) {
          out += static_cast<IDictionary*>(element)->GetString("Name")->GetValue();
        } else {
          out += "?";
        }
      }
      return out + "]";
    };
    return show(tree);
  }
  // Walks the siblings: a null child asks for the first one, and each result is passed back in to
  // get the next until null ends the loop. Just the first letter of each name is kept, so "BC"
  // stands for two children.
  std::string Children(INamedLayer* parent) {
    std::string out;
    ISmartPtr<INamedLayer> child;
    while ((child = ISmartPtr<INamedLayer>::Adopt(layers->GetNextChild(child.Get(), parent))))
      out += static_cast<char>(Text(child->GetName().Get())[0]);
    return out;
  }
  IDictionary* d;
  IArray* order;
};

TEST(Layers, OrderTreeWalksParentsAndPaths) {
  OrderDoc doc;
  ISmartPtr<INamedLayer> a = doc.Get(doc.a), b = doc.Get(doc.b), c = doc.Get(doc.c), d = doc.Get(doc.d);
  EXPECT_TRUE(doc.layers->HasOrder());
  // A null parent means the top level. The array [B C] belongs to A because it directly follows
  // it, so it adds nothing at the top.
  EXPECT_EQ(doc.Children(nullptr), "AD");
  EXPECT_EQ(doc.Children(a.Get()), "BC");
  EXPECT_EQ(doc.Children(d.Get()), "");
  // The child given has to be in the list of the parent given. B is in A's list, so asking for it
  // below D or at the top level is refused.
  EXPECT_EQ(ErrorOf([&] { doc.layers->GetNextChild(b.Get(), d.Get()); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { doc.layers->GetNextChild(b.Get(), nullptr); }), ErrorInvalidParam);

  EXPECT_EQ(ISmartPtr<INamedLayer>::Adopt(doc.layers->GetParent(c.Get())).Get(), a.Get());
  EXPECT_EQ(ISmartPtr<INamedLayer>::Adopt(doc.layers->GetParent(d.Get())).Get(), nullptr);
  // Just the direct children are searched. C is found below A, but not from the top level,
  // although it exists deeper in the tree.
  EXPECT_EQ(ISmartPtr<INamedLayer>::Adopt(doc.layers->FindChildByName(u"C", a.Get())).Get(), c.Get());
  EXPECT_EQ(ISmartPtr<INamedLayer>::Adopt(doc.layers->FindChildByName(u"C", nullptr)).Get(), nullptr);
  EXPECT_EQ(ISmartPtr<INamedLayer>::Adopt(doc.layers->FindChildByName(u"C", d.Get())).Get(), nullptr);

  // U+E000 stands before each name in a path, including the first, so C below A is the separator,
  // A, the separator, C.
  const std::u16string pathC = u"\uE000A\uE000C";
  EXPECT_EQ(Text(doc.layers->GetPath(c.Get()).Get()), pathC);
  EXPECT_EQ(Text(doc.layers->GetPath(d.Get()).Get()), u"\uE000D");
  EXPECT_EQ(ISmartPtr<INamedLayer>::Adopt(doc.layers->FindLayer(pathC.c_str())).Get(), c.Get());
  // Without a separator the text is a plain name and is found wherever the group is. With one it
  // is a path from the top of the tree, where there is no C.
  EXPECT_EQ(ISmartPtr<INamedLayer>::Adopt(doc.layers->FindLayer(u"C")).Get(), c.Get());
  EXPECT_EQ(ISmartPtr<INamedLayer>::Adopt(doc.layers->FindLayer(u"\uE000C")).Get(), nullptr);
  EXPECT_EQ(ISmartPtr<INamedLayer>::Adopt(doc.layers->FindLayer(u"nobody")).Get(), nullptr);
  EXPECT_EQ(ErrorOf([&] { doc.layers->FindLayer(u""); }), ErrorInvalidParam);

  // A group outside the tree has its plain name for a path.
  ISmartPtr<INamedLayer> e = ISmartPtr<INamedLayer>::Adopt(doc.layers->AddLayer(u"E"));
  EXPECT_EQ(Text(doc.layers->GetPath(e.Get()).Get()), u"E");
  // A label string stops the walk of its list.
  doc.order->Insert(doc.dom.Factory()->CreateTextString(u"label", false), 2);
  // The list is now A, [B C], the label, D. The walk ends at the label, so D is no longer reached.
  EXPECT_EQ(doc.Children(nullptr), "A");
}

TEST(Layers, OrderTreeMovesAndRemovals) {
  struct Case {
    const char* name;
    std::function<void(OrderDoc&)> edit;
    const char* shape;
  };
  // Returns a smart pointer that lives until the end of the calling statement, long enough for the
  // edit that uses it.
  auto layer = [](OrderDoc& doc, IDictionary* group) { return doc.Get(group); };
  // MoveInOrder takes the layer, the sibling it goes before and the parent; a null sibling means
  // the end of the list and a null parent the top level. A layer takes its children array along.
  // "B below D" makes a new array after D, as D had none. In a path for PlaceAtPath the last name
  // does not have to match: "x" is accepted for D, and the names before it choose the parent.
  // Taking out the last entry of a children array removes that array, and emptying the tree
  // removes "Order".
  const Case cases[] = {
      {"D before A",
       [&](OrderDoc& d) { d.layers->MoveInOrder(layer(d, d.d).Get(), layer(d, d.a).Get(), nullptr); },
       "[D A [B C]]"},
      {"A to the end keeps its children",
       [&](OrderDoc& d) { d.layers->MoveInOrder(layer(d, d.a).Get(), nullptr, nullptr); }, "[D A [B C]]"},
      {"C before B",
       [&](OrderDoc& d) {
         d.layers->MoveInOrder(layer(d, d.c).Get(), layer(d, d.b).Get(), layer(d, d.a).Get());
       },
       "[A [C B] D]"},
      {"B below D",
       [&](OrderDoc& d) { d.layers->MoveInOrder(layer(d, d.b).Get(), nullptr, layer(d, d.d).Get()); },
       "[A [C] D [B]]"},
      {"remove B, then C: the emptied children array goes",
       [&](OrderDoc& d) {
         d.layers->RemoveFromOrder(layer(d, d.b).Get());
         d.layers->RemoveFromOrder(layer(d, d.c).Get());
       },
       "[A D]"},
      {"remove A with its children, then D: no Order",
       [&](OrderDoc& d) {
         d.layers->RemoveFromOrder(layer(d, d.a).Get());
         d.layers->RemoveFromOrder(layer(d, d.d).Get());
       },
       "none"},
      {"place at a path",
       [&](OrderDoc& d) { d.layers->PlaceAtPath(u"\uE000A\uE000B\uE000x", layer(d, d.d).Get()); },
       "[A [B [D] C]]"},
      {"place at the top", [&](OrderDoc& d) { d.layers->PlaceAtPath(u"\uE000x", layer(d, d.b).Get()); },
       "[A [C] D B]"},
      {"reset keeping the array", [&](OrderDoc& d) { d.layers->ResetOrder(true); }, "[]"},
      {"reset", [&](OrderDoc& d) { d.layers->ResetOrder(false); }, "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OrderDoc doc;
    c.edit(doc);
    EXPECT_EQ(doc.Shape(), c.shape);
  }
  // A layer cannot go below itself or below one of its descendants.
  OrderDoc doc;
  ISmartPtr<INamedLayer> a = doc.Get(doc.a), b = doc.Get(doc.b);
  // Both moves are refused before anything is taken out, as the unchanged shape at the end shows.
  EXPECT_EQ(ErrorOf([&] { doc.layers->MoveInOrder(a.Get(), nullptr, a.Get()); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { doc.layers->MoveInOrder(a.Get(), nullptr, b.Get()); }), ErrorInvalidParam);
  EXPECT_EQ(doc.Shape(), "[A [B C] D]");
}

TEST(Layers, HostileOrderTreesEndCleanly) {
  // An Order array holding itself, and children arrays nested 10,000 deep.
  OrderDoc loop;
  loop.order->Add(loop.dom.Ref(loop.order));
  // This is the array [B C]. It gets a reference to itself as well, so there are cycles at two
  // levels.
  IArray* inner = loop.order->GetArrayAt(1);
  inner->Add(loop.dom.Ref(inner));
  ISmartPtr<INamedLayer> c = loop.Get(loop.c);
  EXPECT_EQ(Text(loop.layers->GetPath(c.Get()).Get()), u"\uE000A\uE000C");
  EXPECT_EQ(ISmartPtr<INamedLayer>::Adopt(loop.layers->GetParent(c.Get())).Get(), loop.Get(loop.a).Get());
  // E is not in the tree, so the search has to go through all of it, cycles included, before it
  // falls back to the plain name.
  ISmartPtr<INamedLayer> e = ISmartPtr<INamedLayer>::Adopt(loop.layers->AddLayer(u"E"));
  EXPECT_EQ(Text(loop.layers->GetPath(e.Get()).Get()), u"E");
  // Removing a layer that the order does not name is no error, and the search for it has to end
  // here too.
  loop.layers->RemoveFromOrder(e.Get());
  loop.layers->RemoveAt(loop.layers->IndexOfName(u"B"));

  LayerDoc deep;
  IArray* order = deep.dom.Array({deep.dom.Ref(deep.a)});
  IArray* level = order;
  for (int i = 0; i < 10000; ++i) {
    // Each level is an A followed by its children array, so A is its own descendant 10,000 times
    // over, and B sits at the very bottom.
    IArray* next = deep.dom.Array({deep.dom.Ref(deep.a)});
    level->Add(next);
    level = next;
  }
  level->Add(deep.dom.Ref(deep.b));
  deep.properties->GetEntries()->Set("D", deep.dom.Dict({{"Order", order}}));
  ISmartPtr<INamedLayer> b = ISmartPtr<INamedLayer>(deep.Named(deep.b));
  // Just the return of these calls is checked, not whether B is found so far down.
  EXPECT_NO_FATAL_FAILURE(deep.layers->GetPath(b.Get()));
  EXPECT_NO_FATAL_FAILURE(deep.layers->GetParent(b.Get()));
  std::u16string path;
  // The tree does hold A below A for 300 levels, yet the lookup gives null: it stops before going
  // that deep.
  for (int i = 0; i < 300; ++i) path += u"\uE000A";
  EXPECT_EQ(ISmartPtr<INamedLayer>::Adopt(deep.layers->FindLayer(path.c_str())).Get(), nullptr);
  deep.layers->RemoveFromOrder(b.Get());

  // Names repeated in every list: the path search tries each list once per remaining path.
  LayerDoc wide;
  IArray* list = wide.dom.Array();
  // Each A is followed by the list itself, so its children are the same 400 entries again. Trying
  // each A at each step of a path of 40 would take 200^40 attempts.
  for (int i = 0; i < 200; ++i) {
    list->Add(wide.dom.Ref(wide.a));
    list->Add(list);
  }
  wide.properties->GetEntries()->Set("D", wide.dom.Dict({{"Order", list}}));
  std::u16string many;
  for (int i = 0; i < 40; ++i) many += u"\uE000A";
  // There is no Z, so the search cannot end early with a match and has to rule out all the ways.
  many += u"\uE000Z";
  EXPECT_EQ(ISmartPtr<INamedLayer>::Adopt(wide.layers->FindLayer(many.c_str())).Get(), nullptr);
}

TEST(Layers, RemovedGroupIsNamedNowhereAndTheFileStaysValid) {
  // A is object 3. Membership dictionaries reach it through OCGs and VE, from the page's
  // resources; the configurations name it in every array they have.
  const std::string file = GroupsFile(
      "/Extra 9 0 R",
      {"<< /Type /OCMD /OCGs 3 0 R >>",
       "<< /Type /OCMD /OCGs [3 0 R 4 0 R] /VE [/And 3 0 R [/Not 3 0 R] 5 0 R] >>",
       "<< /Configs [<< /ON [3 0 R] /Order [3 0 R [4 0 R] 5 0 R] /RBGroups [[3 0 R] [3 0 R 5 0 R]] >>] >>"});
  std::unique_ptr<CDom> dom = Open(file);
  IDictionary* catalog = dom->GetDocProps()->GetCatalog();
  IDictionary* properties = catalog->GetDictionary("OCProperties");
  // GroupsFile has a fixed "OCProperties", so the second configuration comes in through "Extra"
  // and is moved over here. "Extra" then goes, so that the catalog does not lead to it by a second
  // way.
  properties->Set("Configs", catalog->GetDictionary("Extra")->Get("Configs"));
  catalog->Remove("Extra");
  IDictionary* config = properties->GetDictionary("D");
  IObjectFactory* f = catalog->GetObjectFactory();
  auto ref = [&](uint32_t n) { return f->CreateReferenceByNumber(n, 0); };
  // Builds the order A, [B], C for the default configuration, the same shape as in the second one.
  IArray* order = f->CreateArray(false);
  order->Insert(ref(3), 0);
  IArray* children = f->CreateArray(false);
  children->Insert(ref(4), 0);
  order->Insert(children, 1);
  order->Insert(ref(5), 2);
  config->Set("Order", order);
  IArray* on = f->CreateArray(false);
  on->Insert(ref(3), 0);
  config->Set("ON", on);
  IDictionary* page = dom->GetDocProps()->GetPageTree()->GetPageDictionaries()[0];
  IDictionary* resources = f->CreateDictionary(nullptr, false);
  IDictionary* props = f->CreateDictionary(nullptr, false);
  // The membership dictionaries, objects 7 and 8, have to be reachable from the page. Otherwise
  // the save would leave them out, and their mention of A would not be tested.
  props->Set("oc1", ref(7));
  props->Set("oc2", ref(8));
  resources->Set("Properties", props);
  page->Set("Resources", resources);

  // Asked for after the configurations are complete, so that the collection works on their final
  // form.
  CLayers* layers = dom->GetDocProps()->GetLayers();
  layers->RemoveAt(0);
  EXPECT_EQ(layers->GetCount(), 2);
  Testing::CTempFolder folder("layers");
  ASSERT_TRUE(folder.Ok());
  const std::string path = folder.Write("removed.pdf", Saved(*dom));
  // Needs the qpdf program on the machine; status 0 means that it found neither errors nor
  // warnings.
  const Testing::ProgramResult check = Testing::RunProgram({"qpdf", "--check", path});
  EXPECT_EQ(check.status, 0) << check.output;
  // A save writes what is referenced: the group is gone when nothing names it any more.
  const Testing::ProgramResult json =
      Testing::RunProgram({"qpdf", "--json=2", "--json-key=qpdf", path}, false);
  ASSERT_EQ(json.status, 0);
  // This JSON form writes text strings with "u:" in front, so the group's name would appear as
  // "u:A". Finding B shows that the search pattern does match names that are there.
  EXPECT_EQ(json.output.find("\"u:A\""), std::string::npos) << json.output;
  EXPECT_NE(json.output.find("\"u:B\""), std::string::npos);
  std::unique_ptr<CDom> again = Open(Saved(*dom));
  IDictionary* saved = again->GetDocProps()->GetCatalog()->GetDictionary("OCProperties");
  IDictionary* other = saved->GetArray("Configs")->GetDictionaryAt(0);
  // The list was A, [B], C. Names shows "?" for a nested array, so "BC" means that B has moved up
  // into the list in place of A and the children array is gone.
  EXPECT_EQ(Names(other->GetArray("Order")), "BC");
  // The first list held nothing but A and is dropped once it is empty; the second still has C.
  EXPECT_EQ(other->GetArray("RBGroups")->GetCount(), 1u);
}

TEST(Layers, FormsAndImagesHandOutAndTakeTheirOptionalContent) {
  // Object 7 a form marked with a membership dictionary (9), object 8 an image marked with A.
  std::unique_ptr<CDom> dom = Open(GroupsFile(
      "", {"<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /OC 9 0 R /Length 0 >>\nstream\n\nendstream",
           "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 "
           "/OC 3 0 R"
           " /Length 1 >>\nstream\n\x80\nendstream",
           "<< /Type /OCMD /OCGs [4 0 R] >>"}));
  InstallImageObjects();
  IObjectFactory* factory = dom->GetDocProps()->GetCatalog()->GetObjectFactory();
  // Gives the object itself, not a reference, so its pointer can be compared with other resolved
  // ones.
  auto object = [&](uint32_t number) { return ResolveObject(factory->CreateReferenceByNumber(number, 0)); };
  auto* form = dynamic_cast<IImageObject*>(GetXObject(static_cast<IStreamObject*>(object(7))));
  auto* image = dynamic_cast<IImageObject*>(GetXObject(static_cast<IStreamObject*>(object(8))));
  ASSERT_NE(form, nullptr);
  ASSERT_NE(image, nullptr);
  ASSERT_FALSE(form->IsImage());
  ASSERT_TRUE(image->IsImage());

  // GetOC hands over a reference, as GetAt does, so both results are adopted.
  ISmartPtr<IRefObject> membership = ISmartPtr<IRefObject>::Adopt(form->GetOC());
  auto* layer = dynamic_cast<ILayer*>(membership.Get());
  ASSERT_NE(layer, nullptr);
  EXPECT_FALSE(layer->IsNamedLayer());
  EXPECT_FALSE(layer->IsVisible());  // B is off
  ISmartPtr<IRefObject> group = ISmartPtr<IRefObject>::Adopt(image->GetOC());
  ISmartPtr<INamedLayer> a = ISmartPtr<INamedLayer>::Adopt(dom->GetDocProps()->GetLayers()->GetAt(0));
  // The image gets the same layer object that the collection holds at index 0, not a second one
  // for the same dictionary.
  EXPECT_EQ(group.Get(), static_cast<IRefObject*>(a.Get()));

  IDictionary* formDictionary = static_cast<IDictionary*>(object(7));
  form->SetOC(a.Get());
  // Compared after resolving: what matters is that "OC" leads to the dictionary of A, which is
  // object 3.
  EXPECT_EQ(ResolveObject(formDictionary->Get("OC")), object(3));
  // Null removes the entry altogether, and GetOC then gives null.
  form->SetOC(nullptr);
  EXPECT_EQ(formDictionary->Get("OC"), nullptr);
  EXPECT_EQ(ISmartPtr<IRefObject>::Adopt(form->GetOC()).Get(), nullptr);
  // Only layer objects of this document are taken.
  EXPECT_EQ(ErrorOf([&] { image->SetOC(form); }), ErrorInvalidParam);
  LayerDoc other;
  // A real layer is refused as well when it comes from another document, since its dictionary is
  // not among the objects of this one.
  EXPECT_EQ(ErrorOf([&] { image->SetOC(other.Named(other.a)); }), ErrorInvalidParam);
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
