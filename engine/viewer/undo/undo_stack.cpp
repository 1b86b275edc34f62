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

CUndoStack::CUndoStack(IUndoStackOwner* owner)
    : m_history(MakeRef<CUndoList>()), m_owner(owner), m_handle(MakeRef<CUndoStackHandle>(this)) {}

CUndoStack::~CUndoStack() {
  m_handle->Forget();
  m_group = nullptr;
  m_history->Clear();
}

void CUndoStack::Notify(uint32_t action) {
  if (m_owner) m_owner->OnUndoEvent(action);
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
  while (m_position > 0 && StepCount() > m_limit) {
    m_history->RemoveAt(0);
    --m_position;
  }
  while (StepCount() > m_limit) m_history->RemoveAt(StepCount() - 1);
  Notify(0);
}

void CUndoStack::OpenGroup() {
  if (!m_group) m_group = MakeRef<CUndoList>();
  ++m_depth;
}

ISmartPtr<IUndoTransaction> CUndoStack::BeginTransaction() {
  if (m_limit == 0 || (m_kinds & UndoRecordPDF)) return nullptr;
  OpenGroup();
  return ISmartPtr<IUndoTransaction>::Adopt(new CUndoTransaction(this));
}

ISmartPtr<IUndoTransaction> CUndoStack::BeginPDFTransaction() {
  if (m_limit == 0 || m_depth > 0 || !m_dom) return nullptr;
  OpenGroup();
  m_kinds |= UndoRecordPDF;
  ISmartPtr<PDF::CUndoPDFTransaction> transaction = MakeRef<PDF::CUndoPDFTransaction>(this, m_group.Get());
  m_dom->SetUndoManager(transaction.Get());
  return ISmartPtr<IUndoTransaction>(transaction.Get());
}

void CUndoStack::Append(IUndoOperation* operation) {
  while (StepCount() > m_position) m_history->RemoveAt(StepCount() - 1);
  while (StepCount() >= m_limit && StepCount() > 0) {
    m_history->RemoveAt(0);
    if (m_position > 0) --m_position;
  }
  m_history->Add(operation);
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
  if (m_group) {
    m_group->Add(operation);
    return;
  }
  if (m_depth > 0 || m_limit == 0) return;
  Append(operation);
}

bool CUndoStack::Undo() {
  if (m_depth > 0 || m_position == 0) return false;
  if (Log::ILog* log = DetailLog()) {
    LogLine line(log);
    line << "TQ: Make undo ";
    log->WriteUInt(m_position - 1);
    line << "\n";
  }
  ISmartPtr<IUndoOperation> step(m_history->GetAt(m_position - 1));
  step->Undo();
  Notify(1);
  --m_position;
  Notify(0);
  return true;
}

bool CUndoStack::Redo() {
  if (m_depth > 0 || m_position >= StepCount()) return false;
  ISmartPtr<IUndoOperation> step(m_history->GetAt(m_position));
  step->Redo();
  Notify(2);
  ++m_position;
  Notify(0);
  return true;
}

void CUndoStack::Clear() {
  if (StepCount() == 0 && !m_group) return;
  m_position = 0;
  m_history->Clear();
  m_group = nullptr;
  if ((m_kinds & UndoRecordPDF) && m_dom) {
    m_kinds &= ~uint32_t{UndoRecordPDF};
    m_dom->SetUndoManager(nullptr);
  }
  Notify(0);
}

void CUndoStack::SetRecording(uint32_t kinds, bool on) {
  if (on)
    m_kinds |= kinds;
  else
    m_kinds &= ~kinds;
}

void CUndoStack::EndTransaction() {
  if (m_depth == 0) return;
  if (--m_depth > 0) return;
  if (!m_group) return;
  ISmartPtr<CUndoList> group = std::move(m_group);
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
    if (m_history->GetAt(i)->ForgetObjects(objects)) {
      m_history->RemoveAt(i);
      if (i < m_position) --m_position;
    } else {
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

}  // namespace Viewer
}  // namespace TQ
