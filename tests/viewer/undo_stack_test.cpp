#include "engine/viewer/undo/undo_stack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace TQ::Viewer {
namespace {

// A step that writes what it does into a shared journal: "u1" when step 1 is undone, "r1"
// when it is redone.
class CJournalStep final : public CRefCounter<IUndoOperation> {
 public:
  CJournalStep(int id, std::vector<std::string>* journal, const void* owner = nullptr)
      : m_id(id), m_journal(journal), m_owner(owner) {}
  void Undo() override { m_journal->push_back("u" + std::to_string(m_id)); }
  void Redo() override { m_journal->push_back("r" + std::to_string(m_id)); }
  IRefObject* GetDetails() override { return nullptr; }
  bool IsEmpty() override { return false; }
  bool ForgetObjects(const UndoObjectSet& objects) override { return m_owner && objects.count(m_owner); }

 private:
  int m_id;
  std::vector<std::string>* m_journal;
  const void* m_owner;
};

class CEvents final : public IUndoStackOwner {
 public:
  void OnUndoEvent(uint32_t action) override { actions.push_back(action); }
  std::vector<uint32_t> actions;
};

class UndoStack : public ::testing::Test {
 protected:
  void Push(int id, const void* owner = nullptr) {
    ISmartPtr<CJournalStep> step = MakeRef<CJournalStep>(id, &journal, owner);
    stack.Push(step.Get());
  }

  std::vector<std::string> journal;
  CEvents events;
  CUndoStack stack{&events};
};

TEST_F(UndoStack, OffUntilALimitIsSet) {
  EXPECT_FALSE(stack.IsRecording(UndoRecordDefault));
  Push(1);
  EXPECT_EQ(stack.GetUndoCount(), 0u);
  EXPECT_FALSE(stack.BeginTransaction());
  stack.SetLimit(5000);
  EXPECT_EQ(stack.GetLimit(), kMaxUndoLimit);
  EXPECT_TRUE(stack.IsRecording(UndoRecordDefault));
  EXPECT_FALSE(stack.IsRecording(UndoRecordRichContent));
  stack.SetRecording(UndoRecordRichContent, true);
  EXPECT_TRUE(stack.IsRecording(UndoRecordRichContent));
  Push(1);
  events.actions.clear();
  stack.SetLimit(0);
  EXPECT_EQ(stack.GetUndoCount(), 0u);
  EXPECT_EQ(events.actions, std::vector<uint32_t>{0});
  EXPECT_FALSE(stack.IsRecording(UndoRecordRichContent));
  EXPECT_FALSE(stack.BeginTransaction());
  // Without a document there is no PDF transaction.
  stack.SetLimit(10);
  EXPECT_FALSE(stack.BeginPDFTransaction());
}

TEST_F(UndoStack, PushDropsTheRedoPartAndTheOldestSteps) {
  stack.SetLimit(3);
  for (int id = 1; id <= 4; ++id) Push(id);
  EXPECT_EQ(stack.GetUndoCount(), 3u);
  events.actions.clear();
  ASSERT_TRUE(stack.Undo());
  ASSERT_TRUE(stack.Undo());
  EXPECT_EQ(events.actions, (std::vector<uint32_t>{1, 0, 1, 0}));
  EXPECT_EQ(stack.GetRedoCount(), 2u);
  Push(5);
  EXPECT_EQ(stack.GetRedoCount(), 0u);
  EXPECT_EQ(stack.GetUndoCount(), 2u);
  while (stack.Undo()) {
  }
  EXPECT_FALSE(stack.Undo());
  ASSERT_TRUE(stack.Redo());
  EXPECT_EQ(journal, (std::vector<std::string>{"u4", "u3", "u5", "u2", "r2"}));
}

TEST_F(UndoStack, LoweringTheLimitDropsDoneStepsFirst) {
  stack.SetLimit(10);
  for (int id = 1; id <= 6; ++id) Push(id);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(stack.Undo());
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
  const Case cases[] = {{0, 0, {}}, {1, 1, {"u1"}}, {3, 1, {"u3", "u2", "u1"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pushes);
    stack.Clear();
    journal.clear();
    events.actions.clear();
    {
      ISmartPtr<IUndoTransaction> outer = stack.BeginTransaction();
      ISmartPtr<IUndoTransaction> inner = stack.BeginTransaction();
      ASSERT_TRUE(outer && inner);
      for (int id = 1; id <= c.pushes; ++id) Push(id);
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

TEST(UndoStackHandle, ForgetsTheStackWhenItGoes) {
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
