// Undo of object edits in a document: every kind of change undone and redone to the same bytes,
// undone edits marked for the next save, recording suspended by operation scopes, records
// closed into the undo list at the right moments, and records dropped with the objects.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/pdf/document/undo_list.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/trees/name_tree.h"
#include "engine/pdf/objects/undo/undo_pdf_dom.h"
#include "engine/pdf/objects/undo/undo_pdf_named_dests.h"
#include "engine/pdf/objects/undo/undo_pdf_transaction.h"
#include "tests/pdf/objects/test_dom.h"
#include "tests/pdf/objects/test_stream_writer.h"

namespace TQ {
namespace PDF {
namespace {

using Test::MakeData;
using Test::ReadAll;

// Hears the end of a transaction and what the list held then.
class CStackEnd final : public CRefCounter<Viewer::IUndoTransactionEnd> {
 public:
  explicit CStackEnd(Viewer::CUndoList* list) : m_list(list) {}
  uint32_t GetGeneration() override { return 0; }
  void EndTransaction(uint32_t) override {
    ++ends;
    // Taking the count during the call shows whether the last record had joined the list before
    // the end was announced.
    stepsAtEnd = m_list->GetCount();
  }
  int ends = 0;
  uint32_t stepsAtEnd = 0;

 private:
  Viewer::CUndoList* m_list;
};

// A dictionary, an array and a stream of a document, as a file would give them.
struct Objects {
  // Plain pointers to objects made by the document's factory; a test must not use them after
  // dom.reset().
  IDictionary* dict;
  IArray* array;
  IStreamObject* stream;
};

std::string Bytes(IObject* object) {
  Test::CTestStreamWriter writer;
  object->Write(&writer);
  return writer.Text();
}

// The stream is compared by its data and its Encrypted mark. FlagModified is left out on purpose:
// an undo sets it, so including it would make the state after an undo differ from the one before
// the edit.
std::string Snapshot(const Objects& o) {
  return Bytes(o.dict) + "|" + Bytes(o.array) + "|" + ReadAll(o.stream->GetData().Get()) + "|" +
         std::to_string(o.stream->GetFlags() & FlagEncrypted);
}

class UndoTest : public ::testing::Test {
 public:
  UndoTest()
      : list(MakeRef<Viewer::CUndoList>()),
        stack(MakeRef<CStackEnd>(list.Get())),
        transaction(MakeRef<CUndoPDFTransaction>(stack.Get(), list.Get())),
        dom(std::make_unique<CDom>()) {}

  IObjectFactory* F() { return dom->GetObjectStorage(); }
  IObject* Num(double v) { return F()->CreateNumeric(v, true, false); }

  // Call this while no undo manager is installed, or building the objects would itself be recorded
  // and the record counts in the tests would be off. The array holds 0, 1, 2, 3, and Items refers
  // to it.
  Objects Make() {
    Objects o;
    o.dict = F()->CreateDictionary(nullptr, true);
    o.dict->Set("Type", F()->CreateName("Example", true, true));
    o.dict->Set("Count", Num(3));
    o.array = F()->CreateArray(true);
    for (int i = 0; i < 4; ++i) o.array->Insert(Num(i), o.array->GetCount());
    o.dict->Set("Items", F()->CreateReference(o.array));
    o.stream = F()->CreateStream(nullptr, MakeData("old data"), true);
    // Marks the data as if it came from an encrypted file, so that the tests can see the mark go
    // with new data and return on undo.
    o.stream->SetFlags(o.stream->GetFlags() | FlagEncrypted);
    for (IObject* object :
         {static_cast<IObject*>(o.dict), static_cast<IObject*>(o.array), static_cast<IObject*>(o.stream)}) {
      // Clears the marks left by building, so a FlagModified seen later comes from an edit or an
      // undo.
      object->SetFlags(static_cast<uint8_t>(object->GetFlags() & ~FlagModified));
    }
    return o;
  }

  // Members are destroyed in reverse order: the document first, then the transaction, the stack
  // and the list. CStackEnd reads the list through a plain pointer when the transaction ends, so
  // the list has to be declared before the others.
  ISmartPtr<Viewer::CUndoList> list;
  ISmartPtr<CStackEnd> stack;
  ISmartPtr<CUndoPDFTransaction> transaction;
  std::unique_ptr<CDom> dom;
};

TEST_F(UndoTest, EveryEditUndoesAndRedoesToTheSameBytes) {
  struct Case {
    const char* name;
    std::function<void(UndoTest&, Objects&)> edit;
  };
  // Each case must end up as exactly one record, also where the edits cancel out, repeat on one
  // key or remove a key that is absent.
  const Case cases[] = {
      {"a key set twice",
       [](UndoTest& t, Objects& o) {
         o.dict->Set("Count", t.Num(4));
         o.dict->Set("Count", t.Num(5));
       }},
      {"keys added and removed",
       [](UndoTest& t, Objects& o) {
         o.dict->Set("New", t.Num(1));
         o.dict->Remove("Type");
         o.dict->Remove("Absent");
       }},
      {"a dictionary cleared", [](UndoTest&, Objects& o) { o.dict->Clear(); }},
      {"an element inserted and removed",
       [](UndoTest& t, Objects& o) {
         o.array->Insert(t.Num(9), 1);
         o.array->RemoveAt(1);
       }},
      {"elements set, inserted and removed",
       [](UndoTest& t, Objects& o) {
         // The array goes from 0 1 2 3 to 7 1 2 3, then 7 1 2 3 8, then 7 1 3 8. The indexes hold
         // only for the state at each step, so the undo has to take the steps back last first.
         o.array->SetAt(0, t.Num(7));
         o.array->Insert(t.Num(8), 4);
         o.array->RemoveAt(2);
       }},
      {"an array cleared", [](UndoTest&, Objects& o) { o.array->Clear(); }},
      {"stream data replaced twice",
       [](UndoTest&, Objects& o) {
         o.stream->SetData(MakeData("new data"));
         o.stream->SetData(MakeData("newer data"));
       }},
      {"a name tree grown past a split",
       [](UndoTest& t, Objects& o) {
         IDictionary* root = t.F()->CreateDictionary(nullptr, false);
         o.dict->Set("Names", t.F()->CreateReference(root));
         NameTree tree;
         tree.Attach(root);
         // Forty keys, kA to kh in ascending order. The new entries and any nodes the tree adds on
         // the way all belong to the same record.
         for (int i = 0; i < 40; ++i) tree.Insert(WString(u"k") + static_cast<char16_t>(u'A' + i), t.Num(i));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one list; emptying it makes the count of 1 below belong to this case. No
    // manager is installed at this point, so Make is not recorded.
    list->Clear();
    Objects o = Make();
    const std::string before = Snapshot(o);
    dom->SetUndoManager(transaction.Get());
    c.edit(*this, o);
    const std::string after = Snapshot(o);
    // A save in between clears the marks; the undo must set them again.
    for (IObject* object :
         {static_cast<IObject*>(o.dict), static_cast<IObject*>(o.array), static_cast<IObject*>(o.stream)}) {
      object->SetFlags(static_cast<uint8_t>(object->GetFlags() & ~FlagModified));
    }
    {
      // Opening the scope closes the pending record into the list, and keeping it alive suspends
      // recording. Without it there would be nothing to undo yet, and the changes made by Undo
      // could be recorded as new edits.
      ISmartPtr<IUndoPDFOperation> replay = transaction->BeginOperation();
      ASSERT_EQ(list->GetCount(), 1u);
      EXPECT_FALSE(list->IsEmpty());
      list->Undo();
      EXPECT_EQ(Snapshot(o), before);
      EXPECT_EQ(list->GetCount(), 1u);  // nothing recorded while undoing
      list->Redo();
      EXPECT_EQ(Snapshot(o), after);
      // Leaves the edit undone, so that the flags read below are those after an undo.
      list->Undo();
    }
    // A case touches only some of the three objects, so the flags are joined and one marked object
    // is enough.
    const uint8_t changed = (o.dict->GetFlags() | o.array->GetFlags() | o.stream->GetFlags()) & FlagModified;
    EXPECT_NE(changed, 0) << "an undone edit leaves its object marked for the next save";
    EXPECT_EQ(list->GetCount(), 1u);
    // Detaches the transaction before the next pass builds its objects.
    dom->SetUndoManager(nullptr);
  }
}

TEST_F(UndoTest, UndoOfAStreamKeepsItModifiedAndGivesBackOnlyTheEncryptedMark) {
  Objects o = Make();
  dom->SetUndoManager(transaction.Get());
  o.stream->SetData(MakeData("plain"));
  // New data arrives unencrypted, so the mark that described the old bytes has to go with them.
  EXPECT_EQ(o.stream->GetFlags() & FlagEncrypted, 0);
  // SetData set FlagModified too. Clearing it here means the check after Undo passes only if the
  // undo sets it again.
  o.stream->SetFlags(static_cast<uint8_t>(o.stream->GetFlags() & ~FlagModified));
  ISmartPtr<IUndoPDFOperation> replay = transaction->BeginOperation();
  list->Undo();
  EXPECT_EQ(ReadAll(o.stream->GetData().Get()), "old data");
  EXPECT_NE(o.stream->GetFlags() & FlagEncrypted, 0);
  EXPECT_NE(o.stream->GetFlags() & FlagModified, 0);
  list->Redo();
  EXPECT_EQ(ReadAll(o.stream->GetData().Get()), "plain");
  EXPECT_EQ(o.stream->GetFlags() & FlagEncrypted, 0);
  dom->SetUndoManager(nullptr);
}

TEST_F(UndoTest, ScopesSuspendRecordingAndRecordsJoinTheListInOrder) {
  Objects o = Make();
  dom->SetUndoManager(transaction.Get());
  o.dict->Set("A", Num(1));  // record 1 opens
  EXPECT_EQ(list->GetCount(), 0u);
  {
    ISmartPtr<IUndoPDFOperation> scope = transaction->BeginOperation();  // closes record 1
    ASSERT_EQ(list->GetCount(), 1u);
    o.dict->Set("B", Num(2));  // not recorded
    EXPECT_FALSE(transaction->IsRecording());
    {
      ISmartPtr<IUndoPDFOperation> inner = GetUndoTransaction(o.dict);
      ASSERT_TRUE(inner);
      // The record joins the list by the end of the inner scope although it holds no changes.
      inner->SetRecord(MakeRef<CUndoPDFDom>().Get());  // an empty record, handed in by its owner
    }
    EXPECT_EQ(list->GetCount(), 2u);
    EXPECT_TRUE(list->GetAt(1)->IsEmpty());
    // The inner scope has ended but the outer one is still open: recording resumes only when the
    // last scope is gone.
    EXPECT_FALSE(transaction->IsRecording());
  }
  EXPECT_TRUE(transaction->IsRecording());
  auto* first = dynamic_cast<CUndoPDFDom*>(list->GetAt(0));
  ASSERT_NE(first, nullptr);
  // One atom, for key A. The change to B was made inside the scope and left no trace.
  EXPECT_EQ(first->GetAtomCount(), 1u);
  o.array->Insert(Num(5), 0);  // record 3 opens
  o.array->RemoveAt(0);
  // Both array edits sit in record 3, which is still open and therefore not counted yet.
  EXPECT_EQ(list->GetCount(), 2u);

  // Asking for the scope does not mark the document modified; without a transaction or a
  // dictionary there is none.
  dom->GetSaveOptions().m_modified = false;
  // The returned scope is a temporary that ends with this statement, so recording is on again when
  // C is set below.
  EXPECT_TRUE(GetUndoTransaction(o.dict));
  EXPECT_FALSE(dom->GetSaveOptions().m_modified);
  EXPECT_FALSE(GetUndoTransaction(nullptr));
  EXPECT_EQ(list->GetCount(), 3u);  // the scope closed record 3

  // The end of the transaction closes the last record, then tells the stack.
  o.dict->Set("C", Num(3));
  dom->SetUndoManager(nullptr);
  // The document let go one line earlier; this drops the fixture's reference, and only now does
  // the transaction end.
  transaction = nullptr;
  EXPECT_EQ(stack->ends, 1);
  // The four are the record of A, the empty record, the array record and the record of C.
  EXPECT_EQ(stack->stepsAtEnd, 4u);
}

// The document holds its transaction: the one that installed it may let it go.
TEST_F(UndoTest, TheDocumentHoldsItsTransaction) {
  Objects o = Make();
  dom->SetUndoManager(transaction.Get());
  transaction = nullptr;
  // The fixture's reference is gone, but the one held by the document keeps the transaction
  // running.
  EXPECT_EQ(stack->ends, 0);
  o.dict->Set("A", Num(1));
  dom->SetUndoManager(nullptr);  // the last reference: the transaction ends with its record
  EXPECT_EQ(stack->ends, 1);
  EXPECT_EQ(list->GetCount(), 1u);
}

TEST_F(UndoTest, RecordsGoWithTheDocumentTheyPointInto) {
  Objects o = Make();
  dom->SetUndoManager(transaction.Get());
  o.dict->Set("A", Num(1));
  // The scope is dropped at once. Its only effect is to close the record of A into the list, so
  // the insert below opens a second record.
  transaction->BeginOperation();
  ASSERT_EQ(list->GetCount(), 1u);
  o.array->Insert(Num(1), 0);
  // At this moment one record is in the list and one is still open, both pointing at objects of
  // the document. Neither may remain, although the list and the transaction live on.
  dom.reset();
  EXPECT_EQ(list->GetCount(), 0u);
}

TEST_F(UndoTest, NamedDestinationEditsUndoAndRedoInTheirMap) {
  class CMaps final : public CRefCounter<INamedDestMaps> {
   public:
    // Any nonzero map number selects maps[1], which is why the record made with 7 below acts on
    // the same map as the one made with 1.
    void SetDest(uint8_t map, const AString& name, IObject* value) override { maps[map != 0][name] = value; }
    void EraseDest(uint8_t map, const AString& name) override { maps[map != 0].erase(name); }
    std::map<AString, IObject*> maps[2];
  };
  ISmartPtr<CMaps> dests = MakeRef<CMaps>();
  IObject* oldValue = Num(1);
  IObject* newValue = Num(2);
  dests->maps[1]["kept"] = oldValue;
  dests->maps[1]["gone"] = oldValue;

  // A null old value means the name did not exist, so undo has to erase it rather than store a
  // null. The records only describe the edits; the test makes the same changes to the maps by hand
  // afterwards.
  auto added = MakeRef<CUndoPDFNamedDests>(dests.Get(), false, 0, "new", newValue, nullptr);
  auto replaced = MakeRef<CUndoPDFNamedDests>(dests.Get(), false, 7, "kept", newValue, oldValue);
  auto removed = MakeRef<CUndoPDFNamedDests>(dests.Get(), true, 1, "gone", nullptr, oldValue);
  dests->maps[0]["new"] = newValue;
  dests->maps[1]["kept"] = newValue;
  dests->maps[1].erase("gone");
  const auto after0 = dests->maps[0];
  const auto after1 = dests->maps[1];
  list->Add(added.Get());
  list->Add(replaced.Get());
  list->Add(removed.Get());
  // A single Undo takes back all three records, and a single Redo applies them again.
  list->Undo();
  EXPECT_TRUE(dests->maps[0].empty());
  EXPECT_EQ(dests->maps[1], (std::map<AString, IObject*>{{"gone", oldValue}, {"kept", oldValue}}));
  list->Redo();
  EXPECT_EQ(dests->maps[0], after0);
  EXPECT_EQ(dests->maps[1], after1);
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
