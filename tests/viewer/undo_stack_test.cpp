/*
 * Drives the viewer's undo stack through plain steps, nested transactions and edits of a PDF
 * document, and checks its counts, its owner events and the order in which steps run. Journal
 * steps write each undo and redo into one vector of strings, so a single comparison shows both
 * which steps survived and in what order they ran. The stack records only once a limit is set.
 * Where set-up calls would write to the journal or the event list too, the tests clear it just
 * before the part they measure. The last tests let transactions and handles outlive a reset or the
 * stack itself.
 */
#include "engine/viewer/undo/undo_stack.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_storage.h"

namespace TQ::Viewer {
namespace {

// A step that writes what it does into a shared journal: "u1" when step 1 is undone, "r1"
// when it is redone.
class CJournalStep final : public CRefCounter<IUndoOperation> {
 public:
  // The journal is a plain pointer and must outlive the step.
  CJournalStep(int id, std::vector<std::string>* journal, const void* owner = nullptr, uint64_t size = 0)
      : m_id(id), m_journal(journal), m_owner(owner), m_size(size) {}
  void Undo() override {
    m_journal->push_back("u" + std::to_string(m_id));
    Echo();
  }
  void Redo() override {
    m_journal->push_back("r" + std::to_string(m_id));
    Echo();
  }
  IRefObject* GetDetails() override { return nullptr; }
  bool IsEmpty() override { return false; }
  // A step without an owner matches no set, so it never asks to be dropped.
  bool ForgetObjects(const UndoObjectSet& objects) override { return m_owner && objects.count(m_owner); }
  // Size 0 is replaced by kUndoStepSize. The byte cap cases pass sizes such as 100 MiB, which are
  // only reported and never allocated.
  uint64_t EstimateSize() override { return m_size ? m_size : kUndoStepSize; }
  // Pushes a step of its own while it is undone or redone, as a document recording its edits does.
  void EchoInto(IUndoStackEx* stack) { m_echo = stack; }

 private:
  // Runs after the journal entry is written. The pushed step has the negated id, so "u-1" in a
  // journal would show that the stack had recorded and undone it. It gets no echo target, so one
  // echo cannot set off another.
  void Echo() {
    // The temporary gives up its reference at the end of this statement, so the pushed step lives
    // on only if the stack takes one of its own.
    if (m_echo) m_echo->Push(ISmartPtr<IUndoOperation>::Adopt(new CJournalStep(-m_id, m_journal)).Get());
  }

  int m_id;
  std::vector<std::string>* m_journal;
  const void* m_owner;
  uint64_t m_size;
  IUndoStackEx* m_echo = nullptr;
};

// Keeps the action codes in order of arrival. The tests expect 1 then 0 from Undo, 2 then 0 from
// Redo, and a single 0 when SetLimit(0) or Clean drops steps.
class CEvents final : public IUndoStackOwner {
 public:
  void OnUndoEvent(uint32_t action) override { actions.push_back(action); }
  std::vector<uint32_t> actions;
};

class UndoStack : public ::testing::Test {
 protected:
  // The local reference ends with this call, so a step that is undone later was kept alive by the
  // stack.
  void Push(int id, const void* owner = nullptr) {
    ISmartPtr<CJournalStep> step = MakeRef<CJournalStep>(id, &journal, owner);
    stack.Push(step.Get());
  }

  // The order of these members matters: they are destroyed from last to first, so the stack goes
  // while the journal and the events it points to still exist.
  std::vector<std::string> journal;
  CEvents events;
  CUndoStack stack{&events};
};

TEST_F(UndoStack, OffUntilALimitIsSet) {
  EXPECT_FALSE(stack.IsRecording(UndoRecordDefault));
  Push(1);
  // Without a limit a push is ignored silently and no transaction is handed out.
  EXPECT_EQ(stack.GetUndoCount(), 0u);
  EXPECT_FALSE(stack.BeginTransaction());
  stack.SetLimit(5000);
  EXPECT_EQ(stack.GetLimit(), kMaxUndoLimit);
  EXPECT_TRUE(stack.IsRecording(UndoRecordDefault));
  // A limit turns on default recording but not rich content, which needs its own switch.
  EXPECT_FALSE(stack.IsRecording(UndoRecordRichContent));
  stack.SetRecording(UndoRecordRichContent, true);
  EXPECT_TRUE(stack.IsRecording(UndoRecordRichContent));
  Push(1);
  events.actions.clear();
  stack.SetLimit(0);
  EXPECT_EQ(stack.GetUndoCount(), 0u);
  EXPECT_EQ(events.actions, std::vector<uint32_t>{0});
  // The switch was turned on above, yet a limit of 0 overrides it.
  EXPECT_FALSE(stack.IsRecording(UndoRecordRichContent));
  EXPECT_FALSE(stack.BeginTransaction());
  // Without a document there is no PDF transaction.
  stack.SetLimit(10);
  EXPECT_FALSE(stack.BeginPDFTransaction());
}

TEST_F(UndoStack, PushDropsTheRedoPartAndTheOldestSteps) {
  stack.SetLimit(3);
  for (int id = 1; id <= 4; ++id) Push(id);
  // Four pushes against a limit of 3: step 1 falls out and 2, 3 and 4 remain.
  EXPECT_EQ(stack.GetUndoCount(), 3u);
  events.actions.clear();
  ASSERT_TRUE(stack.Undo());
  ASSERT_TRUE(stack.Undo());
  EXPECT_EQ(events.actions, (std::vector<uint32_t>{1, 0, 1, 0}));
  EXPECT_EQ(stack.GetRedoCount(), 2u);
  // Steps 3 and 4 are waiting for redo. The push drops both and leaves 2 and 5 done.
  Push(5);
  EXPECT_EQ(stack.GetRedoCount(), 0u);
  EXPECT_EQ(stack.GetUndoCount(), 2u);
  while (stack.Undo()) {
  }
  // A refused Undo at the bottom changes nothing, so the Redo that follows still finds step 2.
  EXPECT_FALSE(stack.Undo());
  ASSERT_TRUE(stack.Redo());
  EXPECT_EQ(journal, (std::vector<std::string>{"u4", "u3", "u5", "u2", "r2"}));
}

TEST_F(UndoStack, LoweringTheLimitDropsDoneStepsFirst) {
  stack.SetLimit(10);
  for (int id = 1; id <= 6; ++id) Push(id);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(stack.Undo());
  // Steps 1 to 3 are done and 4 to 6 undone. Two of the six must go, and they are the oldest done
  // ones, 1 and 2, so the redo part stays whole.
  stack.SetLimit(4);
  EXPECT_EQ(stack.GetUndoCount(), 1u);
  EXPECT_EQ(stack.GetRedoCount(), 3u);
  journal.clear();
  ASSERT_TRUE(stack.Undo());
  EXPECT_EQ(journal, std::vector<std::string>{"u3"});
}

TEST_F(UndoStack, TransactionsTakeTheirStepsAsOne) {
  stack.SetLimit(10);
  struct Case {
    int pushes;
    uint32_t steps;
    std::vector<std::string> undone;
  };
  // An empty transaction leaves no step and sends no event. Three pushes become one step, which is
  // undone from the last push to the first.
  const Case cases[] = {{0, 0, {}}, {1, 1, {"u1"}}, {3, 1, {"u3", "u2", "u1"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pushes);
    stack.Clear();
    journal.clear();
    // Cleared after stack.Clear(), so that an event from that call is not counted below.
    events.actions.clear();
    {
      ISmartPtr<IUndoTransaction> outer = stack.BeginTransaction();
      ISmartPtr<IUndoTransaction> inner = stack.BeginTransaction();
      ASSERT_TRUE(outer && inner);
      for (int id = 1; id <= c.pushes; ++id) Push(id);
      // Ending the inner transaction commits nothing. The outer one is still open, so Undo is
      // refused and the pushed steps do not count yet.
      inner = nullptr;
      EXPECT_TRUE(stack.IsInTransaction());
      EXPECT_FALSE(stack.Undo());
      EXPECT_EQ(stack.GetUndoCount(), 0u);
    }
    EXPECT_FALSE(stack.IsInTransaction());
    EXPECT_EQ(stack.GetUndoCount(), c.steps);
    EXPECT_EQ(events.actions.size(), c.steps);
    while (stack.Undo()) {
    }
    EXPECT_EQ(journal, c.undone);
  }
  // A clear inside a transaction discards what is pushed until it ends.
  stack.Clear();
  {
    ISmartPtr<IUndoTransaction> transaction = stack.BeginTransaction();
    Push(1);
    stack.Clear();
    Push(2);
  }
  EXPECT_EQ(stack.GetUndoCount(), 0u);
}

TEST_F(UndoStack, CleanDropsTheStepsOfTheGivenObjects) {
  stack.SetLimit(10);
  // Only the addresses are used, as owner keys.
  int a = 0, b = 0;
  Push(1, &a);
  {
    ISmartPtr<IUndoTransaction> transaction = stack.BeginTransaction();
    Push(2, &a);
    Push(3, &b);
  }
  {
    ISmartPtr<IUndoTransaction> transaction = stack.BeginTransaction();
    Push(4, &a);
    Push(5, &a);
  }
  Push(6, &b);
  ASSERT_TRUE(stack.Undo());
  events.actions.clear();
  // Step 1 and the group of 4 and 5 belong to a alone and go entirely, while the group of 2 and 3
  // loses just step 2.
  stack.Clean(UndoObjectSet{&a});
  EXPECT_EQ(events.actions, std::vector<uint32_t>{0});
  // Left: the group with step 3 alone (done) and step 6 (undone).
  EXPECT_EQ(stack.GetUndoCount(), 1u);
  EXPECT_EQ(stack.GetRedoCount(), 1u);
  journal.clear();
  ASSERT_TRUE(stack.Undo());
  ASSERT_TRUE(stack.Redo());
  ASSERT_TRUE(stack.Redo());
  EXPECT_EQ(journal, (std::vector<std::string>{"u3", "r3", "r6"}));
}

// The stack's guards against transactions that outlive what they were begun on, steps that
// record while they run, and histories that hold too much.
TEST_F(UndoStack, GuardsAgainstStaleTransactionsRunningStepsAndSize) {
  constexpr uint64_t kMiB = uint64_t{1} << 20;
  auto push = [this](int id, uint64_t size = 0) {
    stack.Push(MakeRef<CJournalStep>(id, &journal, nullptr, size).Get());
  };
  struct Case {
    const char* name;
    // An ASSERT that fails in here leaves only the lambda; the checks in the loop below still run.
    std::function<void()> run;
    uint32_t undoCount;
    uint32_t redoCount;
    std::vector<std::string> journal;
  };
  const Case cases[] = {
      {"a transaction kept past a reset ends nothing and does not stop the next one",
       [&] {
         ISmartPtr<IUndoTransaction> stale = stack.BeginTransaction();
         push(1);
         // Drops step 1 and forgets the open transaction, although stale still refers to it.
         stack.Reset();
         EXPECT_FALSE(stack.IsInTransaction());
         ISmartPtr<IUndoTransaction> next = stack.BeginTransaction();
         push(2);
         push(3);
         // Must not close next. Steps 2 and 3 then still form one group, and a single Undo writes
         // both u3 and u2.
         stale = nullptr;
         EXPECT_TRUE(stack.IsInTransaction());
         next = nullptr;
         EXPECT_FALSE(stack.IsInTransaction());
         ASSERT_TRUE(stack.Undo());
       },
       0,
       1,
       {"u3", "u2"}},
      {"a reset without steps still forgets the open transaction",
       [&] {
         ISmartPtr<IUndoTransaction> stale = stack.BeginTransaction();
         stack.Reset();
         // Goes in as a step of its own, although stale is still held.
         push(1);
         stale = nullptr;
       },
       1,
       0,
       {}},
      {"a step that pushes while it is undone keeps its redo",
       [&] {
         ISmartPtr<CJournalStep> step = MakeRef<CJournalStep>(1, &journal);
         // Each run of step 1 now tries to push step -1. Taken like any other push, it would drop
         // the redo part and the Redo below would fail.
         step->EchoInto(&stack);
         stack.Push(step.Get());
         ASSERT_TRUE(stack.Undo());
         ASSERT_TRUE(stack.Redo());
         ASSERT_TRUE(stack.Undo());
       },
       0,
       1,
       {"u1", "r1", "u1"}},
      {"the oldest done steps go while the history holds more than the byte cap",
       [&] {
         // Of four steps of 100 MiB the cap admits two but not three, so steps 1 and 2 go.
         for (int id = 1; id <= 4; ++id) push(id, 100 * kMiB);
         EXPECT_LE(stack.GetByteCount(), kMaxUndoBytes);
         while (stack.Undo()) {
         }
       },
       0,
       2,
       {"u4", "u3"}},
      {"a step larger than the cap is kept alone",
       [&] {
         push(1);
         // Over the cap by itself. Step 1 is dropped, but the newest step stays.
         push(2, 300 * kMiB);
         while (stack.Undo()) {
         }
       },
       0,
       1,
       {"u2"}},
      {"an open group over the cap is taken as a step as it stands",
       [&] {
         ISmartPtr<IUndoTransaction> transaction = stack.BeginTransaction();
         push(1, 90 * kMiB);
         push(2, 90 * kMiB);
         EXPECT_EQ(stack.GetUndoCount(), 0u);
         // 180 MiB fit into the open group, 270 do not. The group becomes a step at once, while
         // the transaction stays open and collects 4 and 5 in a new group.
         push(3, 90 * kMiB);
         EXPECT_EQ(stack.GetUndoCount(), 1u);
         push(4);
         push(5);
         transaction = nullptr;
         // The committed group alone fills the cap: the next step pushes it out.
         EXPECT_EQ(stack.GetUndoCount(), 1u);
         ASSERT_TRUE(stack.Undo());
       },
       0,
       1,
       {"u5", "u4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Reset also forgets an open transaction, so one case cannot reach into the next.
    stack.Reset();
    stack.SetLimit(50);
    journal.clear();
    c.run();
    EXPECT_EQ(stack.GetUndoCount(), c.undoCount);
    EXPECT_EQ(stack.GetRedoCount(), c.redoCount);
    EXPECT_EQ(journal, c.journal);
    EXPECT_FALSE(stack.IsInTransaction());
  }
}

TEST(UndoStackLifetime, TransactionsKeptPastTheStackEndNothing) {
  ISmartPtr<IUndoTransaction> plain;
  {
    CUndoStack stack(nullptr);
    stack.SetLimit(50);
    plain = stack.BeginTransaction();
    ASSERT_TRUE(plain);
  }
  plain = nullptr;  // reaches only the handle, which forgot the stack
}

// A PDF transaction records the document's object edits as one step; its end lets plain
// transactions begin again.
TEST(UndoStackPDF, TheEndOfAPDFTransactionReopensPlainTransactions) {
  auto dom = std::make_unique<PDF::CDom>();
  PDF::IObjectFactory* f = dom->GetObjectStorage();
  PDF::IDictionary* dict = f->CreateDictionary(nullptr, true);
  // Set before the stack knows the document, so the starting value 1 is not part of the history.
  dict->Set("V", f->CreateNumeric(1, true, false));
  std::vector<uint32_t> actions;
  struct CSink final : IUndoStackOwner {
    std::vector<uint32_t>* actions;
    void OnUndoEvent(uint32_t action) override { actions->push_back(action); }
  } sink;
  sink.actions = &actions;
  CUndoStack stack(&sink);
  stack.SetLimit(50);
  stack.SetDOMService(dom.get());
  // Looks the entry up on each call, because Set puts a new object under "V".
  auto value = [&] { return dict->GetNumeric("V")->GetReal(); };
  {
    ISmartPtr<IUndoTransaction> transaction = stack.BeginPDFTransaction();
    ASSERT_TRUE(transaction);
    // While a PDF transaction is open, neither kind can begin inside it.
    EXPECT_FALSE(stack.BeginTransaction());
    EXPECT_FALSE(stack.BeginPDFTransaction());
    dict->Set("V", f->CreateNumeric(2, true, false));
    dict->Set("V", f->CreateNumeric(3, true, false));
    // The document holds the transaction too; it ends when both let go.
    dom->SetUndoManager(nullptr);
  }
  EXPECT_FALSE(stack.IsInTransaction());
  EXPECT_TRUE(stack.BeginTransaction());
  // Both edits count as one step, so Undo goes from 3 straight back to 1, without stopping at 2.
  EXPECT_EQ(stack.GetUndoCount(), 1u);
  actions.clear();
  ASSERT_TRUE(stack.Undo());
  EXPECT_EQ(value(), 1);
  ASSERT_TRUE(stack.Redo());
  EXPECT_EQ(value(), 3);
  EXPECT_EQ(actions, (std::vector<uint32_t>{1, 0, 2, 0}));

  // Kept past a reset, the document's transaction ends nothing and the next one records.
  ISmartPtr<IUndoTransaction> stale = stack.BeginPDFTransaction();
  ASSERT_TRUE(stale);
  stack.Reset();
  EXPECT_FALSE(stack.IsInTransaction());
  EXPECT_FALSE(stack.IsRecording(UndoRecordPDF));
  {
    ISmartPtr<IUndoTransaction> next = stack.BeginPDFTransaction();
    ASSERT_TRUE(next);
    // Releasing the old transaction must leave next open, so that the edit to 4 below is recorded.
    stale = nullptr;
    EXPECT_TRUE(stack.IsInTransaction());
    dict->Set("V", f->CreateNumeric(4, true, false));
    dom->SetUndoManager(nullptr);
  }
  EXPECT_EQ(stack.GetUndoCount(), 1u);
  ASSERT_TRUE(stack.Undo());
  EXPECT_EQ(value(), 3);
  stack.SetDOMService(nullptr);
}

TEST(UndoStackHandle, ForgetsTheStackWhenItGoes) {
  // A counted reference declared outside the block, so the handle can still be asked after the
  // stack is destroyed.
  ISmartPtr<CUndoStackHandle> handle;
  {
    CUndoStack stack(nullptr);
    handle.Assign(stack.GetHandle());
    EXPECT_EQ(handle->GetStack(), &stack);
  }
  EXPECT_EQ(handle->GetStack(), nullptr);
}

}  // namespace
}  // namespace TQ::Viewer
