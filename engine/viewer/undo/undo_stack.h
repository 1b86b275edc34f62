#pragma once
// The viewer's undo stack: a bounded history of done and undone steps, transactions that take
// several steps as one, and the bridge by which a PDF document records its object edits into
// the same history.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/pdf/document/undo_list.h"
#include "engine/pdf/document/undo_operation.h"

namespace TQ {
namespace PDF {
class IDOMService;
}
namespace Viewer {

// Bits of the recording kinds.
enum UndoRecordingKind : uint32_t {
  UndoRecordDefault = 1,
  UndoRecordRichContent = 2,
  UndoRecordPDF = 4,
};

// The most steps a stack keeps.
constexpr uint32_t kMaxUndoLimit = 1000;
// The most bytes its steps may keep alive, by their own estimates: beyond, the oldest done steps
// go, and a transaction's open group is taken as a step as it stands.
constexpr uint64_t kMaxUndoBytes = uint64_t{256} << 20;

// What the stack tells its owner: 0 the stack changed, 1 a step was undone, 2 one was redone.
class IUndoStackOwner {
 public:
  virtual void OnUndoEvent(uint32_t action) = 0;

 protected:
  ~IUndoStackOwner() = default;
};

class IUndoStack {
 public:
  virtual uint32_t GetLimit() = 0;
  virtual void SetLimit(uint32_t limit) = 0;
  virtual uint32_t GetUndoCount() = 0;
  virtual uint32_t GetRedoCount() = 0;
  virtual bool IsInTransaction() = 0;
  // Null when transactions are refused (undo off, or a PDF transaction has run).
  virtual ISmartPtr<IUndoTransaction> BeginTransaction() = 0;
  // Null when undo is off, a transaction is open or no document is attached.
  virtual ISmartPtr<IUndoTransaction> BeginPDFTransaction() = 0;
  virtual bool Undo() = 0;
  virtual bool Redo() = 0;
  virtual void Clear() = 0;

 protected:
  ~IUndoStack() = default;
};

class CUndoStackHandle;

class IUndoStackEx : public IUndoStack {
 public:
  // True when the limit is not 0 and a bit of `kinds` is recorded.
  virtual bool IsRecording(uint32_t kinds) = 0;
  virtual void SetRecording(uint32_t kinds, bool on) = 0;
  // Not counted.
  virtual void SetDOMService(PDF::IDOMService* service) = 0;
  virtual PDF::IDOMService* GetDOMService() = 0;
  // Records one done step; the stack takes a reference.
  virtual void Push(IUndoOperation* operation) = 0;
  // Drops every step that refers to one of the objects.
  virtual void Clean(const UndoObjectSet& objects) = 0;
  // Clears the history and forgets every open transaction, as when the document is detached:
  // their ends change nothing, and the next document's transactions start from depth 0.
  virtual void Reset() = 0;
  // The counted handle that holders of the stack keep: it forgets the stack when the stack goes,
  // so that a holder outliving the stack records nothing instead of reaching freed memory.
  virtual CUndoStackHandle* GetHandle() = 0;
  // How many steps were ever added to the history: a step an edit added is still the newest one
  // while the count and the redo part stay as they were after it.
  virtual uint64_t GetAppendCount() = 0;

 protected:
  ~IUndoStackEx() = default;
};

class CUndoStack;

// What transactions and rich contents hold of the stack; it outlives the stack and then passes
// nothing on.
class CUndoStackHandle final : public CRefCounter<IUndoTransactionEnd> {
 public:
  explicit CUndoStackHandle(CUndoStack* stack) : m_stack(stack) {}
  // Null once the stack is destroyed.
  IUndoStackEx* GetStack() const;
  void Forget() { m_stack = nullptr; }

  uint32_t GetGeneration() override;
  void EndTransaction(uint32_t generation) override;

 private:
  ~CUndoStackHandle() override = default;
  CUndoStack* m_stack;
};

class CUndoStack final : public IUndoStackEx {
 public:
  // `owner` (not counted, may be null) hears the stack's events.
  explicit CUndoStack(IUndoStackOwner* owner);
  ~CUndoStack();
  CUndoStack(const CUndoStack&) = delete;
  CUndoStack& operator=(const CUndoStack&) = delete;

  uint32_t GetLimit() override { return m_limit; }
  void SetLimit(uint32_t limit) override;
  uint32_t GetUndoCount() override { return m_position; }
  uint32_t GetRedoCount() override { return StepCount() - m_position; }
  bool IsInTransaction() override { return m_depth > 0; }
  ISmartPtr<IUndoTransaction> BeginTransaction() override;
  ISmartPtr<IUndoTransaction> BeginPDFTransaction() override;
  bool Undo() override;
  bool Redo() override;
  void Clear() override;

  bool IsRecording(uint32_t kinds) override { return m_limit != 0 && (m_kinds & kinds) != 0; }
  void SetRecording(uint32_t kinds, bool on) override;
  void SetDOMService(PDF::IDOMService* service) override { m_dom = service; }
  PDF::IDOMService* GetDOMService() override { return m_dom; }
  void Push(IUndoOperation* operation) override;
  void Clean(const UndoObjectSet& objects) override;
  CUndoStackHandle* GetHandle() override { return m_handle.Get(); }
  uint64_t GetAppendCount() override { return m_appended; }
  void Reset() override;

  // Bumped by every reset: transactions begun before it end nothing.
  uint32_t GetGeneration() const { return m_generation; }
  // The end of a transaction begun in `generation`.
  void EndTransaction(uint32_t generation);
  // The bytes the history's steps keep, by their estimates when they were added.
  uint64_t GetByteCount() const { return m_bytes; }
  // Lower caps for tests; the default is kMaxUndoBytes.
  void SetByteLimit(uint64_t bytes) { m_byteLimit = bytes; }

 private:
  uint32_t StepCount() const { return m_history->GetCount(); }
  void OpenGroup();
  // Appends a step after dropping the redo part and the steps beyond the limits.
  void Append(IUndoOperation* operation);
  void RemoveStep(uint32_t index);
  void ClearHistory();
  void Notify(uint32_t action);
  // Runs a step's Undo or Redo with pushes shut out.
  template <class Call>
  void RunStep(IUndoOperation* step, Call call);

  ISmartPtr<CUndoList> m_history;
  // Each step's estimated size, beside the history.
  tq_vector<uint64_t> m_sizes;
  uint64_t m_bytes = 0;
  uint64_t m_byteLimit = kMaxUndoBytes;
  ISmartPtr<CUndoList> m_group;
  // What the pushes into the open group estimated.
  uint64_t m_groupBytes = 0;
  uint32_t m_limit = 0;
  uint32_t m_position = 0;
  uint32_t m_kinds = UndoRecordDefault;
  uint32_t m_depth = 0;
  uint32_t m_generation = 0;
  uint64_t m_appended = 0;
  // A PDF transaction is open: its end removes recording kind 4 again.
  bool m_pdfOpen = false;
  // A step's Undo or Redo is running: what it pushes is not recorded.
  bool m_running = false;
  IUndoStackOwner* m_owner;
  PDF::IDOMService* m_dom = nullptr;
  ISmartPtr<CUndoStackHandle> m_handle;
};

// An open transaction of a stack; releasing its last reference ends it.
class CUndoTransaction final : public CRefCounter<IUndoTransaction> {
 public:
  explicit CUndoTransaction(IUndoTransactionEnd* stack)
      : m_stack(stack), m_generation(stack->GetGeneration()) {}

 private:
  ~CUndoTransaction() override { m_stack->EndTransaction(m_generation); }
  ISmartPtr<IUndoTransactionEnd> m_stack;
  uint32_t m_generation;
};

// An edit of the attached document's objects (a field's value, a widget's state, a tool's move)
// recorded as one step: the PDF transaction begun here ends with the scope or with End, the
// document letting go of it as well. Without undo the edit is made unrecorded.
class CPDFUndoScope {
 public:
  explicit CPDFUndoScope(IUndoStackEx* stack);
  ~CPDFUndoScope() { End(); }
  CPDFUndoScope(const CPDFUndoScope&) = delete;
  CPDFUndoScope& operator=(const CPDFUndoScope&) = delete;
  bool IsRecording() const { return m_transaction != nullptr; }
  // Ends the transaction; true when that added a step to the history.
  bool End();
  // Undoes the step the ended transaction added while it is still the newest done one (a host
  // that refused the edit); false when there is none to take back.
  bool TakeBack();

 private:
  IUndoStackEx* m_stack;
  ISmartPtr<IUndoTransaction> m_transaction;
  uint64_t m_appendedBefore = 0;
  uint64_t m_appendedAfter = 0;
  bool m_added = false;
};

}  // namespace Viewer
}  // namespace TQ
