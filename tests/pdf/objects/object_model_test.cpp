/*
 * Checks how PDF objects behave in memory: editing arrays and dictionaries, modification marks,
 * lazy loading of references, walks, undo reports and cloning. The tests build objects through the
 * factory of a test DOM, which also records whether it was modified and how many loads it served.
 * Edits leave their traces in three places, the object's flags, the DOM's modified state and the
 * undo manager's reports, and the tests compare these with the contents. An undo manager has to be
 * set on the DOM before the edits it is to report.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/pdf/objects/dom/doc_object.h"
#include "engine/pdf/objects/model/indirect_cloner.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/object_mark.h"
#include "tests/pdf/objects/test_dom.h"
#include "tests/common/engine_error.h"

namespace TQ {
namespace PDF {
namespace {

using Test::CTestDom;
using Test::CTestUndo;
using Test::UndoReport;

using ::TQ::Testing::ErrorOf;

// The test framework builds a new fixture for each test, so the DOM's load counter, modified state
// and numbered objects never carry over from one test to the next.
class ObjectModelTest : public ::testing::Test {
 protected:
  IObjectFactory* F() { return dom.Factory(); }
  // The second argument asks for an inline number, which keeps no flags and no object number of
  // its own.
  INumeric* Num(double v) { return F()->CreateNumeric(v, true, false); }

  CTestDom dom;
};

TEST_F(ObjectModelTest, InsertAcceptsEndMarkerAndCountButNotBeyond) {
  IArray* a = F()->CreateArray(true);
  // The end marker appends to the still empty array. With the two calls after it the array grows
  // as [1], [1, 2], [0, 1, 2], so element i ends up holding the value i.
  a->Insert(Num(1), 0xFFFFFFFFu);
  a->Insert(Num(2), a->GetCount());
  a->Insert(Num(0), 0);
  ASSERT_EQ(a->GetCount(), 3u);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(a->GetNumericAt(i)->GetInt(), static_cast<int32_t>(i));

  // With three elements, 3 is still a valid place to insert, since it appends, and 4 is the first
  // index refused. Reading, replacing and removing need an existing element, so for them 3 is
  // already out of range.
  EXPECT_EQ(ErrorOf([&] { a->Insert(Num(9), 4); }), ErrorOutOfRange);
  // The index is checked before the object.
  EXPECT_EQ(ErrorOf([&] { a->Insert(nullptr, 4); }), ErrorOutOfRange);
  // Index 0 is valid here, so it is the null object itself that is refused, with a different
  // error.
  EXPECT_EQ(ErrorOf([&] { a->Insert(nullptr, 0); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { a->Add(nullptr); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { a->GetAt(3); }), ErrorOutOfRange);
  EXPECT_EQ(ErrorOf([&] { a->SetAt(3, Num(1)); }), ErrorOutOfRange);
  EXPECT_EQ(ErrorOf([&] { a->RemoveAt(3); }), ErrorOutOfRange);
  EXPECT_EQ(a->GetCount(), 3u);
}

TEST_F(ObjectModelTest, AddBuildsWithoutMarkingWhileEditsMark) {
  IArray* a = F()->CreateArray(true);
  INumeric* n = Num(5);
  // Add leaves both the array's flag and the DOM's state alone, so an array can be filled without
  // counting as edited. Code that changes an existing array needs Insert, SetAt or RemoveAt for
  // the change to be marked.
  a->Add(n);
  EXPECT_EQ(a->GetFlags() & FlagModified, 0);
  EXPECT_FALSE(dom.modified);

  a->SetAt(0, nullptr);  // a null object changes nothing
  EXPECT_EQ(a->GetAt(0), n);
  EXPECT_EQ(a->GetFlags() & FlagModified, 0);
  EXPECT_FALSE(dom.modified);

  // Same object, same place at the end as Add would use, but Insert counts as an edit and marks
  // the array and the DOM.
  a->Insert(n, 1);
  EXPECT_NE(a->GetFlags() & FlagModified, 0);
  EXPECT_TRUE(dom.modified);
}

TEST_F(ObjectModelTest, EditMarksTheNearestIndirectAncestorOnly) {
  IDictionary* outer = F()->CreateDictionary(F()->CreateDictEntries(), true);
  IArray* middle = F()->CreateArray(true);
  IDictionary* inner = F()->CreateDictionary(F()->CreateDictEntries(), true);
  middle->Add(inner);
  outer->GetEntries()->Set("Kids", middle);
  dom.AddIndirect(7, outer);
  // Without a parent, outer is the top of the chain, and the search for an indirect ancestor ends
  // there.
  outer->SetParent(nullptr);

  // The edit marks inner itself, then goes up the parents: middle is a direct object and is passed
  // over, outer is indirect and takes the mark. An unmarked outer would hide the change, because
  // inner is stored as part of object 7.
  inner->Set("Type", F()->CreateName("Page", true, false));
  EXPECT_NE(inner->GetFlags() & FlagModified, 0);
  EXPECT_NE(outer->GetFlags() & FlagModified, 0);
  EXPECT_EQ(middle->GetFlags() & FlagModified, 0);
  EXPECT_EQ(outer->GetFlags() & FlagIndirect, FlagIndirect) << "other flags of the ancestor stay";
}

TEST_F(ObjectModelTest, ObjectMarksAreRestoredOnEveryExit) {
  for (const uint8_t flag : {uint8_t{FlagVisited}, uint8_t{FlagInUse}, uint8_t{FlagEditing}}) {
    SCOPED_TRACE(static_cast<int>(flag));
    IDictionary* form = F()->CreateDictionary(F()->CreateDictEntries(), true);
    const uint8_t before = form->GetFlags();
    try {
      // The guard sets the flag for its lifetime and remembers whether it was set before. WasSet
      // is how a recursive walk notices that it has come back to an object it is still working on.
      CObjectMark outer(form, flag);
      EXPECT_FALSE(outer.WasSet());
      EXPECT_NE(form->GetFlags() & flag, 0);
      {
        CObjectMark inner(form, flag);  // the walk meets the object again
        EXPECT_TRUE(inner.WasSet());
      }
      EXPECT_NE(form->GetFlags() & flag, 0) << "an inner guard keeps the outer mark";
      // Leaving by an exception unwinds the outer guard, whose destructor must take the flag off
      // again. A flag left behind would make the next walk believe the object is already being
      // visited.
      ThrowEngineError(ErrorInvalidFormat);
    } catch (const CException&) {
    }
    EXPECT_EQ(form->GetFlags(), before);
    form->SetFlags(static_cast<uint8_t>(before | flag));
    { CObjectMark kept(form, flag); }
    EXPECT_EQ(form->GetFlags(), before | flag) << "a mark found set stays set";
  }
  // A null object is allowed: the guard reports the flag as not set and has nothing to restore at
  // the end.
  CObjectMark none(nullptr, FlagInUse);
  EXPECT_FALSE(none.WasSet());
}

TEST_F(ObjectModelTest, TypedGettersResolveAndAnswerNullForOtherKinds) {
  // Objects 3 and 4 exist in the DOM, a number and a name. Nothing is registered under 99, so the
  // third reference leads nowhere.
  dom.AddIndirect(3, F()->CreateNumeric(42, false, true));
  dom.AddIndirect(4, F()->CreateName("X", false, true));
  IArray* a = F()->CreateArray(true);
  a->Add(F()->CreateReferenceByNumber(3, 0));
  a->Add(F()->CreateReferenceByNumber(4, 0));
  a->Add(F()->CreateReferenceByNumber(99, 0));

  ASSERT_NE(a->GetNumericAt(0), nullptr);
  EXPECT_EQ(a->GetNumericAt(0)->GetInt(), 42);
  // The reference does resolve, but to a name. A getter for another type answers null instead of
  // throwing, so callers must test the result before using it.
  EXPECT_EQ(a->GetNumericAt(1), nullptr);
  EXPECT_NE(a->GetNameAt(1), nullptr);
  EXPECT_EQ(a->GetDictionaryAt(2), nullptr);
  EXPECT_EQ(a->GetResolvedAt(2), nullptr);
  EXPECT_EQ(a->GetAt(2)->GetType(), ObjectIndirect);

  // A loaded reference is not loaded again; a missing one stays unloaded and is asked again.
  const int loads = dom.loads;
  // Index 0 was loaded above, so the counter stands still, while the reference to 99 costs one
  // more load each time it is resolved.
  a->GetNumericAt(0);
  EXPECT_EQ(dom.loads, loads);
  a->GetResolvedAt(2);
  EXPECT_EQ(dom.loads, loads + 1);
  EXPECT_EQ(static_cast<IIndirect*>(a->GetAt(2))->GetTargetIfLoaded(), nullptr);
}

TEST_F(ObjectModelTest, NumbersConvertTowardZeroAndSaturate) {
  struct Case {
    double value;
    int32_t asInt;
    uint32_t asUInt;
  } cases[] = {
      {-2.7, -2, 0},
      {2.7, 2, 2},
      {4294967295.0, INT32_MAX, 4294967295u},
      {std::numeric_limits<double>::infinity(), INT32_MAX, UINT32_MAX},
      {-std::numeric_limits<double>::infinity(), INT32_MIN, 0},
      {99999999999999999999.0, INT32_MAX, UINT32_MAX},
      {-3e9, INT32_MIN, 0},
      {std::numeric_limits<double>::quiet_NaN(), 0, 0},
      {2147483647.9, INT32_MAX, 2147483647u},
      {-2147483648.5, INT32_MIN, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // The getters convert the stored double on each read. 4294967295.0 fits the unsigned range but
    // stops at INT32_MAX as a signed value, and -2.7 reads as -2 signed but 0 unsigned.
    INumeric* n = F()->CreateNumeric(c.value, true, true);
    EXPECT_EQ(n->GetInt(), c.asInt);
    EXPECT_EQ(n->GetUInt(), c.asUInt);
  }
}

TEST_F(ObjectModelTest, InlineObjectsIgnoreFlagsAndNumbers) {
  IObject* objects[] = {F()->CreateNumeric(1, true, false), F()->CreateName("N", true, false),
                        F()->CreateString("s", true, false), F()->CreateBoolean(true, true, false),
                        F()->CreateReferenceByNumber(5, 0)};
  for (IObject* o : objects) {
    SCOPED_TRACE(o->GetType());
    // The setters accept the call on an inline object but store nothing, so such an object can't
    // carry a modified or indirect mark or be given a number.
    o->SetFlags(FlagIndirect | FlagModified);
    o->SetObjNum(12);
    EXPECT_EQ(o->GetFlags(), 0);
    EXPECT_EQ(o->GetObjNum(), 0u);
  }
  // With false as its second argument the factory makes a full object, which starts with
  // FlagCreated and keeps the number it is given.
  IObject* full = F()->CreateNumeric(1, false, false);
  EXPECT_EQ(full->GetFlags(), FlagCreated);
  full->SetObjNum(12);
  EXPECT_EQ(full->GetObjNum(), 12u);
  EXPECT_EQ(F()->CreateNull(true)->GetFlags(), 0);
}

TEST_F(ObjectModelTest, ReferencesMakeTheirTargetIndirect) {
  IDictionary* d = F()->CreateDictionary(nullptr, false);
  IIndirect* r = F()->CreateReference(d);
  // Creating the reference changes the target as well: it gets FlagIndirect, since it is now an
  // object others refer to and no longer just a value inside its container.
  EXPECT_NE(d->GetFlags() & FlagIndirect, 0);
  EXPECT_EQ(r->GetTargetIfLoaded(), d);
  r->SetTarget(nullptr);
  EXPECT_EQ(r->Resolve(), nullptr);
}

TEST_F(ObjectModelTest, StringTextDecodesAndComparesCodeUnits) {
  IString* s = F()->CreateTextString(u"Gr\u00FC\u00DFe \u20AC", false);
  EXPECT_TRUE(s->EqualsText(u"Gr\u00FC\u00DFe \u20AC"));
  // The shorter text lacks the last two characters, the space and the euro sign, so a matching
  // beginning is not enough.
  EXPECT_FALSE(s->EqualsText(u"Gr\u00FC\u00DFe"));
  // A null pointer compares as unequal, even though the string has a value.
  EXPECT_FALSE(s->EqualsText(nullptr));
  EXPECT_EQ(std::u16string_view(s->GetText()->GetText()), u"Gr\u00FC\u00DFe \u20AC");
}

// Records every Visit; descends only into objects not seen before.
struct RecordingWalker : IObjectWalker {
  bool Visit(IObject* object) override {
    visits.push_back(object);
    // The object was recorded just before, so the search leaves out the last entry. Otherwise each
    // object would find itself and count as seen on its first visit.
    for (size_t i = 0; i + 1 < visits.size(); ++i) {
      if (visits[i] == object) return descendAgain;
    }
    return true;
  }
  std::vector<IObject*> visits;
  // False ends a cycle at the second visit. Setting it to true on a cyclic structure would let the
  // walk go round again and again.
  bool descendAgain = false;
};

TEST_F(ObjectModelTest, IndirectWalkVisitsASelfReferenceOnceAndLetsTheWalkerDecide) {
  IArray* a = F()->CreateArray(true);
  dom.AddIndirect(1, a);
  // The array refers to itself by its own number, the smallest possible cycle.
  a->Add(F()->CreateReferenceByNumber(1, 0));
  a->Add(Num(3));
  IDictionary* direct = F()->CreateDictionary(nullptr, false);
  direct->Set("K", F()->CreateName("V", true, false));
  a->Add(direct);

  RecordingWalker walker;
  a->Accept(&walker, WalkIndirect);
  // The array itself, then the array again for the reference; the number is skipped, the
  // direct dictionary is walked without being visited, and its name is skipped.
  ASSERT_EQ(walker.visits.size(), 2u);
  EXPECT_EQ(walker.visits[0], a);
  EXPECT_EQ(walker.visits[1], a);

  // Without indirect mode every child is visited, the dictionary included.
  RecordingWalker all;
  // The self-reference goes first, which leaves the number and the direct dictionary as children
  // for the plain walk.
  a->RemoveAt(0);
  a->Accept(&all, 0);
  EXPECT_EQ(all.visits.size(), 4u);  // array, number, dictionary, name
}

TEST_F(ObjectModelTest, LoadedOnlyWalkDoesNotLoad) {
  dom.AddIndirect(2, F()->CreateNumeric(1, false, true));
  IArray* a = F()->CreateArray(true);
  dom.AddIndirect(1, a);
  a->Add(F()->CreateReferenceByNumber(2, 0));
  RecordingWalker walker;
  // Object 2 has not been loaded yet, so its reference is passed over and the array is the single
  // visit. Without WalkLoadedOnly the walk would have to load the target to visit it.
  a->Accept(&walker, WalkIndirect | WalkLoadedOnly);
  EXPECT_EQ(dom.loads, 0);
  EXPECT_EQ(walker.visits.size(), 1u);
}

// A document object that leaves evidence: Flush writes an entry into its dictionary and the
// destructor raises a counter. Both are held by plain pointers, so the dictionary and the counter
// must outlive it.
struct FlushingDocObject final : CRefCounter<IDocObject> {
  explicit FlushingDocObject(IDictionary* d, int* released) : dict(d), releasedCount(released) {}
  ~FlushingDocObject() override { ++*releasedCount; }
  IDictionary* GetDictionary() const override { return dict; }
  bool IsModified() override { return true; }
  void SetModified(bool) override {}
  void Compact(uint32_t) override {}
  void Flush() override {
    dict->GetEntries()->Set("Flushed", dict->GetDOM()->GetObjectStorage()->CreateInteger(1));
  }
  IDictionary* dict;
  int* releasedCount;
};

TEST_F(ObjectModelTest, DocumentObjectsAreReleasedWhenReplacedAndFlushedByTheWalk) {
  int released = 0;
  IDictionary* d = F()->CreateDictionary(nullptr, false);
  d->SetDocObject(new FlushingDocObject(d, &released));
  RecordingWalker walker;
  // A walk without WalkFlushDocObjects leaves the attached object alone, although it says it is
  // modified. The missing entry shows that Flush was not called.
  d->Accept(&walker, 0);
  EXPECT_EQ(d->Get("Flushed"), nullptr);
  d->Accept(&walker, WalkFlushDocObjects);
  EXPECT_NE(d->Get("Flushed"), nullptr);
  EXPECT_EQ(GetAttachedDocObject(d), d->GetDocObject());

  // The dictionary holds the last reference to its document object, so attaching another one
  // destroys the first, and setting null destroys the second. The counter goes from 0 to 1 to 2.
  d->SetDocObject(new FlushingDocObject(d, &released));
  EXPECT_EQ(released, 1);
  d->SetDocObject(nullptr);
  EXPECT_EQ(released, 2);
}

TEST_F(ObjectModelTest, ChangesAreReportedBeforeTheyHappen) {
  CTestUndo undo;
  // The manager is set before the array is filled, because Add is reported too, even though it
  // does not mark the array as modified.
  dom.SetUndoManager(&undo);
  IArray* a = F()->CreateArray(true);
  INumeric* one = Num(1);
  INumeric* two = Num(2);
  a->Add(one);
  a->Insert(two, 1);
  a->SetAt(0, two);
  a->RemoveAt(1);

  IDictionary* d = F()->CreateDictionary(nullptr, false);
  d->Set("A", one);
  d->Set("A", two);
  // Removing a key that isn't there returns false and leaves no report, so there is no entry for
  // it in the list below.
  EXPECT_FALSE(d->Remove("Missing"));
  EXPECT_TRUE(d->Remove("A"));
  // The report is made before the value is checked. This call therefore still adds the eighth
  // report, key B with neither an old nor a new value, while the dictionary stays empty.
  EXPECT_EQ(ErrorOf([&] { d->Set("B", nullptr); }), ErrorInvalidParam);
  EXPECT_EQ(d->GetCount(), 0u);

  struct Expected {
    UndoReport::Kind kind;
    uint32_t index;
    const char* key;
    IObject* oldValue;
    IObject* newValue;
  } expected[] = {
      {UndoReport::Array, 0, "", nullptr, one}, {UndoReport::Array, 1, "", nullptr, two},
      {UndoReport::Array, 0, "", one, two},     {UndoReport::Array, 1, "", two, nullptr},
      {UndoReport::Dict, 0, "A", nullptr, one}, {UndoReport::Dict, 0, "A", one, two},
      {UndoReport::Dict, 0, "A", two, nullptr}, {UndoReport::Dict, 0, "B", nullptr, nullptr},
  };
  ASSERT_EQ(undo.reports.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    const UndoReport& r = undo.reports[i];
    EXPECT_EQ(r.kind, expected[i].kind);
    EXPECT_EQ(r.container, r.kind == UndoReport::Array ? static_cast<IObject*>(a) : d);
    // Dictionary reports are identified by their key, so the index is compared for arrays alone.
    if (r.kind == UndoReport::Array) {
      EXPECT_EQ(r.index, expected[i].index);
    }
    EXPECT_EQ(r.key, expected[i].key);
    EXPECT_EQ(r.oldValue, expected[i].oldValue);
    EXPECT_EQ(r.newValue, expected[i].newValue);
  }
}

TEST_F(ObjectModelTest, ClearReportsSoThatReplayingInReverseRestores) {
  CTestUndo undo;
  dom.SetUndoManager(&undo);
  IArray* a = F()->CreateArray(true);
  for (int i = 0; i < 4; ++i) a->Add(Num(i));
  // Filling the array was reported as well. Those reports must go, or the replay below would run
  // them together with the ones from Clear.
  undo.reports.clear();
  a->Clear();
  EXPECT_EQ(a->GetCount(), 0u);
  // An emptied array is an edit an incremental save must write.
  EXPECT_NE(a->GetFlags() & FlagModified, 0) << "an array's Clear marks it";

  // Undo runs the reports last first and puts each element back at its index.
  dom.SetUndoManager(nullptr);
  // Insert refuses an index beyond the count, so the order of the reports matters. Had Clear
  // reported the indexes as 0, 1, 2, 3, the replay would begin by inserting at 3 into an empty
  // array and throw.
  for (auto it = undo.reports.rbegin(); it != undo.reports.rend(); ++it) a->Insert(it->oldValue, it->index);
  ASSERT_EQ(a->GetCount(), 4u);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(a->GetNumericAt(i)->GetInt(), static_cast<int32_t>(i));

  dom.SetUndoManager(&undo);
  undo.reports.clear();
  IDictionary* d = F()->CreateDictionary(nullptr, false);
  // B is set before A, yet Clear reports A first: the entries are gone through in key order, not
  // in the order they were added.
  d->Set("B", Num(2));
  d->Set("A", Num(1));
  // Both calls to Set marked the dictionary. Its flags are reset so that the mark found after
  // Clear can come from Clear alone.
  d->SetFlags(0);
  undo.reports.clear();
  d->Clear();
  ASSERT_EQ(undo.reports.size(), 2u);
  EXPECT_EQ(undo.reports[0].key, "A");
  EXPECT_EQ(undo.reports[1].key, "B");
  EXPECT_NE(d->GetFlags() & FlagModified, 0);
  d->SetFlags(0);
  d->Clear();  // nothing to clear: no report, no mark
  EXPECT_EQ(undo.reports.size(), 2u);
  EXPECT_EQ(d->GetFlags() & FlagModified, 0);
}

TEST_F(ObjectModelTest, SetDataReportsClearsEncryptedAndMarks) {
  CTestUndo undo;
  dom.SetUndoManager(&undo);
  ISmartPtr<IStream> oldData = PDF::Test::MakeData("old");
  IStreamObject* s = F()->CreateStream(F()->CreateDictEntries(), oldData, true);
  s->SetFlags(FlagEncrypted);
  ISmartPtr<IStream> newData = PDF::Test::MakeData("new");
  s->SetData(newData);
  EXPECT_EQ(s->GetData().Get(), newData.Get());
  // The comparison is exact: FlagModified is set and FlagEncrypted is gone. The new data is plain,
  // and with the old flag left on, a later Clone would decrypt bytes that were never encrypted.
  EXPECT_EQ(s->GetFlags(), FlagModified);
  ASSERT_EQ(undo.reports.size(), 1u);
  EXPECT_EQ(undo.reports[0].kind, UndoReport::Stream);
  EXPECT_EQ(undo.reports[0].oldData, oldData.Get());
  EXPECT_EQ(undo.reports[0].newData, newData.Get());
}

TEST_F(ObjectModelTest, CloneCopiesValuesAsCreatedObjects) {
  IDictionary* target = F()->CreateDictionary(nullptr, true);
  dom.AddIndirect(9, target);
  IDictionary* d = F()->CreateDictionary(nullptr, true);
  IArray* a = F()->CreateArray(true);
  a->Add(F()->CreateNumeric(-1.5, true, true));
  a->Add(F()->CreateString("s", true, true));
  a->Add(F()->CreateReferenceByNumber(9, 0));
  d->GetEntries()->Set("Arr", a);
  d->GetEntries()->Set("Flag", F()->CreateBoolean(true, true, true));

  // Without a cloner the dictionary copies its direct children itself, nested ones included, which
  // is why the array in the copy is a different object.
  auto* copy = static_cast<IDictionary*>(d->Clone(F(), nullptr));
  ASSERT_NE(copy, d);
  EXPECT_EQ(copy->GetFlags(), FlagCreated);
  IArray* ca = copy->GetArray("Arr");
  ASSERT_NE(ca, nullptr);
  ASSERT_NE(ca, a);
  // The copy's array is filled without being marked as modified. It is a new object, not an edited
  // one.
  EXPECT_EQ(ca->GetFlags() & FlagModified, 0);
  EXPECT_EQ(ca->GetNumericAt(0)->GetReal(), -1.5);
  EXPECT_EQ(ca->GetStringAt(1)->GetValue(), "s");
  EXPECT_EQ(ca->GetDictionaryAt(2), target) << "a copied reference points at the same object";
  EXPECT_TRUE(copy->GetBoolean("Flag")->GetValue());

  // A full scalar that is not indirect becomes inline; an indirect one stays full.
  INumeric* full = F()->CreateNumeric(4, false, true);
  // The clone has no flags at all, which is how an inline object shows itself. Once the source is
  // indirect, its clone stays full and starts with FlagCreated.
  EXPECT_EQ(full->Clone(F(), nullptr)->GetFlags(), 0);
  full->SetFlags(FlagIndirect);
  EXPECT_EQ(full->Clone(F(), nullptr)->GetFlags(), FlagCreated);
}

// Answers each child with a null object, so a child that went through the cloner can be told from
// one the container copied itself.
struct CountingCloner : IIndirectCloner {
  explicit CountingCloner(IObjectFactory* f) : factory(f) {}
  IObject* Clone(IObject* source) override {
    ++calls;
    return factory->CreateNull(false);
  }
  bool AcceptKey(std::string_view key) override { return key != "Skip"; }
  IObjectFactory* factory;
  int calls = 0;
};

TEST_F(ObjectModelTest, ContainersHandTheirChildrenToTheCloner) {
  CountingCloner cloner(F());
  IArray* a = F()->CreateArray(true);
  a->Add(Num(1));
  a->Add(F()->CreateArray(true));
  auto* copy = static_cast<IArray*>(a->Clone(F(), &cloner));
  // One call for the number and one for the nested array, which is handed over whole. What becomes
  // of its contents is up to the cloner.
  EXPECT_EQ(cloner.calls, 2);
  EXPECT_EQ(copy->GetAt(0)->GetType(), ObjectNull);
  EXPECT_EQ(copy->GetAt(1)->GetType(), ObjectNull);

  // A dictionary leaves out the keys the cloner refuses.
  IDictionary* d = F()->CreateDictionary(nullptr, true);
  d->Set("Keep", Num(1));
  d->Set("Skip", Num(2));
  auto* dictCopy = static_cast<IDictionary*>(d->Clone(F(), &cloner));
  // The two calls from the array plus one for Keep. Skip is refused by its key before its value
  // reaches the cloner, so it adds none.
  EXPECT_EQ(cloner.calls, 3);
  EXPECT_NE(dictCopy->Get("Keep"), nullptr);
  EXPECT_EQ(dictCopy->Get("Skip"), nullptr);
}

TEST_F(ObjectModelTest, CloningStillEncryptedStreamGivesDecryptedData) {
  ISmartPtr<IStream> data = PDF::Test::MakeData(std::string("\x8B\x9A\x8C\x8B", 4));  // inverted "test"
  IDictEntries* entries = F()->CreateDictEntries();
  entries->Set("Length", F()->CreateInteger(4));
  IStreamObject* s = F()->CreateStream(entries, data, true);
  s->SetFlags(FlagEncrypted | FlagIndirect);

  auto* copy = static_cast<IStreamObject*>(s->Clone(F(), nullptr));
  EXPECT_EQ(copy->GetType(), ObjectStream);
  // The copy holds decrypted data, so it must not inherit FlagEncrypted, or its data would be
  // decrypted a second time. FlagIndirect is dropped as well, since the copy has no number yet.
  EXPECT_EQ(copy->GetFlags(), FlagCreated);
  EXPECT_EQ(PDF::Test::ReadAll(copy->GetData().Get()), "test");
  EXPECT_EQ(copy->GetNumeric("Length")->GetUInt(), 4u);

  // With FlagEncrypted taken off, the same bytes count as plain data and are copied unchanged. The
  // flag alone decides whether Clone decrypts.
  s->SetFlags(FlagIndirect);
  auto* plain = static_cast<IStreamObject*>(s->Clone(F(), nullptr));
  EXPECT_EQ(PDF::Test::ReadAll(plain->GetData().Get()), std::string("\x8B\x9A\x8C\x8B", 4));
  EXPECT_NE(plain->GetData().Get(), data.Get()) << "the copy has data of its own";

  // A stream without data can be cloned too, and the copy has none either.
  IStreamObject* empty = F()->CreateStream(nullptr, nullptr, false);
  EXPECT_FALSE(static_cast<IStreamObject*>(empty->Clone(F(), nullptr))->GetData());
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
