#pragma once
// The runtime face of the viewer's undo stack and of its open transactions. The stack belongs to
// the viewer's canvas: the face holds the stack's handle, which forgets the stack when it goes, so
// that a face kept longer than the canvas raises ErrorInvalidUse instead of reaching freed memory.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "platform/rt/rt_object.h"

namespace TQ::Viewer {
class IUndoStackEx;
class IUndoTransaction;
class CUndoStackHandle;
}  // namespace TQ::Viewer

namespace TQ::UWP::Viewer {

class UndoTransaction final : public Platform::CRtObject {
 public:
  static Platform::CRuntimePtr<UndoTransaction> Wrap(TQ::Viewer::IUndoTransaction* transaction);
  explicit UndoTransaction(TQ::Viewer::IUndoTransaction* transaction);
  ~UndoTransaction() override;
  const char16_t* GetClassName() const noexcept override { return u"TQ.UWP.Viewer.UndoTransaction"; }

 private:
  ISmartPtr<TQ::Viewer::IUndoTransaction> m_transaction;
};

class UndoStack final : public Platform::CRtObject {
 public:
  explicit UndoStack(TQ::Viewer::IUndoStackEx* stack);
  ~UndoStack() override;
  const char16_t* GetClassName() const noexcept override { return u"TQ.UWP.Viewer.UndoStack"; }

  int32_t GetLimit();
  void SetLimit(int32_t limit);
  int32_t GetUndoCount();
  int32_t GetRedoCount();
  bool IsTransactionOpen();
  // New wrappers on every call; null when the stack gives no transaction.
  Platform::CRuntimePtr<UndoTransaction> BeginTransaction();
  Platform::CRuntimePtr<UndoTransaction> GetTransaction();
  bool Undo(int32_t steps);
  bool Redo();
  void Clear();

 private:
  TQ::Viewer::IUndoStackEx* Stack() const;
  ISmartPtr<TQ::Viewer::CUndoStackHandle> m_handle;
};

}  // namespace TQ::UWP::Viewer
