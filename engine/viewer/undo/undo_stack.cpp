/*
 * Keeps a linear undo history with a position in it: steps before the position are done, those
 * from it on can be redone. Pushed operations go straight to Append or gather in an open group,
 * which the outermost end of a transaction appends as one step. Transactions reach the stack
 * through a handle, and an end counts only if its generation is still current. Both the number of
 * steps and their total bytes are limited. CPDFUndoScope wraps one PDF transaction and can take
 * its step back.
 */
#include "engine/viewer/undo/undo_stack.h"

#include "engine/foundation/log.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/undo/undo_pdf_transaction.h"

namespace TQ {
namespace Viewer {
namespace {

Log::ILog* DetailLog() {
  Log::ILog* log = Log::CLog::Instance();
  return log && log->IsLevel(6) ? log : nullptr;
}

}  // namespace

IUndoStackEx* CUndoStackHandle::GetStack() const { return m_stack; }

uint32_t CUndoStackHandle::GetGeneration() { return m_stack ? m_stack->GetGeneration() : 0; }

void CUndoStackHandle::EndTransaction(uint32_t generation) {
  if (m_stack) m_stack->EndTransaction(generation);
}

CUndoStack::CUndoStack(IUndoStackOwner* owner)
    : m_history(MakeRef<CUndoList>()), m_owner(owner), m_handle(MakeRef<CUndoStackHandle>(this)) {}

CUndoStack::~CUndoStack() {
  m_handle->Forget();
  ++m_generation;
  m_group = nullptr;
  m_history->Clear();
}

void CUndoStack::Notify(uint32_t action) {
  if (m_owner) m_owner->OnUndoEvent(action);
}

// The sizes and the history share their indexes, so both must drop the same one. Adjusting the
// position is left to the caller.
void CUndoStack::RemoveStep(uint32_t index) {
  m_bytes -= m_sizes[index];
  m_sizes.erase(m_sizes.begin() + index);
  m_history->RemoveAt(index);
}

void CUndoStack::ClearHistory() {
  m_sizes.clear();
  m_bytes = 0;
  m_history->Clear();
}

void CUndoStack::SetLimit(uint32_t limit) {
  if (limit == m_limit) return;
  if (limit == 0) {
    m_limit = 0;
    Clear();
    return;
  }
  m_limit = limit > kMaxUndoLimit ? kMaxUndoLimit : limit;
  if (m_limit >= StepCount()) return;
  // Done steps go first, from the oldest, then the farthest redo steps. With 10 steps, position 4
  // and a limit of 5, the four done steps go, then one from the end.
  while (m_position > 0 && StepCount() > m_limit) {
    RemoveStep(0);
    --m_position;
  }
  while (StepCount() > m_limit) RemoveStep(StepCount() - 1);
  Notify(0);
}

void CUndoStack::OpenGroup() {
  if (!m_group) {
    m_group = MakeRef<CUndoList>();
    m_groupBytes = 0;
  }
  ++m_depth;
}

ISmartPtr<IUndoTransaction> CUndoStack::BeginTransaction() {
  if (m_limit == 0 || (m_kinds & UndoRecordPDF)) return nullptr;
  OpenGroup();
  return ISmartPtr<IUndoTransaction>::Adopt(new CUndoTransaction(m_handle.Get()));
}

// An open transaction of either sort refuses a PDF one, so it cannot nest. Its kind bit in turn
// makes BeginTransaction refuse while it is set.
ISmartPtr<IUndoTransaction> CUndoStack::BeginPDFTransaction() {
  if (m_limit == 0 || m_depth > 0 || !m_dom) return nullptr;
  OpenGroup();
  m_kinds |= UndoRecordPDF;
  m_pdfOpen = true;
  ISmartPtr<PDF::CUndoPDFTransaction> transaction =
      MakeRef<PDF::CUndoPDFTransaction>(m_handle.Get(), m_group.Get());
  m_dom->SetUndoManager(transaction.Get());
  return ISmartPtr<IUndoTransaction>(transaction.Get());
}

void CUndoStack::Append(IUndoOperation* operation) {
  if (m_limit == 0) return;
  // Stored rather than measured again on removal, so that exactly what was added to m_bytes is
  // taken off.
  const uint64_t size = operation->EstimateSize();
  while (StepCount() > m_position) RemoveStep(StepCount() - 1);
  while (StepCount() >= m_limit && StepCount() > 0) {
    RemoveStep(0);
    if (m_position > 0) --m_position;
  }
  m_history->Add(operation);
  ++m_appended;
  m_sizes.push_back(size);
  // With a byte limit of 100 and steps of 40 and 50, a new one of 30 makes 120, so the 40 goes and
  // 80 remain.
  m_bytes += size;
  // Every step is a done one here; the newest stays whatever its size.
  while (m_bytes > m_byteLimit && StepCount() > 1) RemoveStep(0);
  m_position = StepCount();
  if (Log::ILog* log = DetailLog()) {
    LogLine line(log);
    line << "TQ: Push undo oper ";
    log->WriteUInt(m_position);
    line << "\n";
  }
  Notify(0);
}

void CUndoStack::Push(IUndoOperation* operation) {
  if (!operation) return;
  ISmartPtr<IUndoOperation> hold(operation);
  // A step being undone or redone may record its own changes again; taking them would cut
  // the redo part, the running step among it.
  if (m_running) return;
  if (m_group) {
    m_group->Add(operation);
    m_groupBytes += operation->EstimateSize();
    // A PDF transaction goes on adding to its group, which therefore stays open to its end.
    if (m_groupBytes > m_byteLimit && !m_pdfOpen) {
      // The outgrown group becomes a step of its own and the transaction goes on in a fresh one,
      // so undoing all of it can take more than one undo.
      ISmartPtr<CUndoList> group = std::move(m_group);
      m_group = MakeRef<CUndoList>();
      m_groupBytes = 0;
      Append(group->GetCount() == 1 ? group->GetAt(0) : group.Get());
    }
    return;
  }
  // A depth without a group means that Clear ran inside a transaction; the rest of its operations
  // are dropped.
  if (m_depth > 0 || m_limit == 0) return;
  Append(operation);
}

template <class Call>
void CUndoStack::RunStep(IUndoOperation* step, Call call) {
  // The destructor lowers the flag even when the step throws; left up, it would block Undo and
  // Redo and make Push drop everything.
  struct Guard {
    bool& running;
    ~Guard() { running = false; }
  } guard{m_running};
  m_running = true;
  call(step);
}

bool CUndoStack::Undo() {
  if (m_depth > 0 || m_position == 0 || m_running) return false;
  if (Log::ILog* log = DetailLog()) {
    LogLine line(log);
    line << "TQ: Make undo ";
    log->WriteUInt(m_position - 1);
    line << "\n";
  }
  ISmartPtr<IUndoOperation> step(m_history->GetAt(m_position - 1));
  RunStep(step.Get(), [](IUndoOperation* s) { s->Undo(); });
  // Sent while the position still counts the step as done; event 0 follows once it has moved.
  Notify(1);
  // A handler of the event may have cleared the stack.
  if (m_position > 0) --m_position;
  Notify(0);
  return true;
}

bool CUndoStack::Redo() {
  if (m_depth > 0 || m_position >= StepCount() || m_running) return false;
  ISmartPtr<IUndoOperation> step(m_history->GetAt(m_position));
  RunStep(step.Get(), [](IUndoOperation* s) { s->Redo(); });
  Notify(2);
  if (m_position < StepCount()) ++m_position;
  Notify(0);
  return true;
}

void CUndoStack::Clear() {
  if (StepCount() == 0 && !m_group) return;
  // The depth is left alone, so open transactions still count down to their end, which appends
  // nothing if it finds no group.
  m_position = 0;
  ClearHistory();
  m_group = nullptr;
  m_groupBytes = 0;
  if ((m_kinds & UndoRecordPDF) && m_dom) {
    m_kinds &= ~uint32_t{UndoRecordPDF};
    m_dom->SetUndoManager(nullptr);
  }
  Notify(0);
}

void CUndoStack::Reset() {
  // Transactions still held elsewhere now end nothing.
  ++m_generation;
  m_depth = 0;
  // Done before Clear, which returns early on an empty stack and would leave the PDF state set.
  if (m_pdfOpen) {
    m_pdfOpen = false;
    m_kinds &= ~uint32_t{UndoRecordPDF};
    if (m_dom) m_dom->SetUndoManager(nullptr);
  }
  Clear();
}

void CUndoStack::SetRecording(uint32_t kinds, bool on) {
  if (on)
    m_kinds |= kinds;
  else
    m_kinds &= ~kinds;
}

void CUndoStack::EndTransaction(uint32_t generation) {
  if (generation != m_generation || m_depth == 0) return;
  if (--m_depth > 0) return;
  // The outermost end of a PDF transaction lets plain transactions begin again.
  if (m_pdfOpen) {
    m_pdfOpen = false;
    m_kinds &= ~uint32_t{UndoRecordPDF};
  }
  if (!m_group) return;
  // Moved out before Append, whose event may lead to new pushes that must not join the finished
  // group.
  ISmartPtr<CUndoList> group = std::move(m_group);
  m_groupBytes = 0;
  if (group->GetCount() == 1)
    Append(group->GetAt(0));
  else if (group->GetCount() > 1)
    Append(group.Get());
  if (m_dom) m_dom->SetUndoManager(nullptr);
}

void CUndoStack::Clean(const UndoObjectSet& objects) {
  if (m_group && !(m_kinds & UndoRecordPDF)) m_group->ForgetObjects(objects);
  Log::ILog* log = DetailLog();
  if (log) {
    LogLine line(log);
    line << "TQ: Clean undo stack ";
    log->WriteUInt(StepCount());
    line << "\n";
  }
  for (uint32_t i = 0; i < StepCount();) {
    // The next step takes a removed one's index, so i stays. Position 3 becomes 2 when step 1
    // goes, but is unchanged when step 4 goes.
    if (m_history->GetAt(i)->ForgetObjects(objects)) {
      RemoveStep(i);
      if (i < m_position) --m_position;
    } else {
      // What the step forgot no longer counts.
      const uint64_t size = m_history->GetAt(i)->EstimateSize();
      m_bytes = m_bytes - m_sizes[i] + size;
      m_sizes[i] = size;
      ++i;
    }
  }
  if (log && StepCount() > 0) {
    LogLine line(log);
    line << "TQ: Cleaned undo stack ";
    log->WriteUInt(StepCount());
    line << "\n";
  }
  Notify(0);
}

CPDFUndoScope::CPDFUndoScope(IUndoStackEx* stack) : m_stack(stack) {
  if (!stack) return;
  m_appendedBefore = stack->GetAppendCount();
  m_transaction = stack->BeginPDFTransaction();
}

bool CPDFUndoScope::End() {
  if (!m_transaction) return m_added;
  auto* recording = dynamic_cast<PDF::IUndoPDFTransaction*>(m_transaction.Get());
  // The document holds the transaction while it records into it; the end needs both to let go.
  PDF::IDOMService* dom = m_stack->GetDOMService();
  if (dom && recording && dom->GetUndoManager(PDF::ModifyReasonNone) == recording)
    dom->SetUndoManager(nullptr);
  m_transaction = nullptr;
  // Read after the release above, which lets the transaction end and append its step. Append
  // counts are compared because at the limit the number of steps can stay the same.
  m_appendedAfter = m_stack->GetAppendCount();
  m_added = m_appendedAfter != m_appendedBefore;
  return m_added;
}

// Undo acts on the newest done step, so this is refused if anything was appended since or a step
// can be redone. End comes first because Undo refuses while a transaction is open.
bool CPDFUndoScope::TakeBack() {
  End();
  if (!m_added || m_stack->GetAppendCount() != m_appendedAfter || m_stack->GetRedoCount() != 0) return false;
  m_added = false;
  return m_stack->Undo();
}

}  // namespace Viewer
}  // namespace TQ
