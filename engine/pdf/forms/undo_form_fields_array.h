#pragma once
// The undo step of one edit of a form's field list. The list is no PDF object, so the
// document's transaction does not see its edits: this step puts the list back.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/pdf/document/undo_operation.h"

namespace TQ {
namespace PDF {

class IDictionary;
class CFormFields;

enum UndoFieldsKind : int32_t { UndoFieldsRemoval = 0, UndoFieldsInsertion = 1, UndoFieldsReplacement = 2 };

class CUndoFormFieldsArray final : public CRefCounter<Viewer::IUndoOperation> {
 public:
  CUndoFormFieldsArray(CFormFields* form, int32_t kind, uint32_t index, IDictionary* oldField,
                       IDictionary* newField);

  // Adds the step to the transaction open on the form's document, if any.
  static void Record(CFormFields* form, int32_t kind, uint32_t index, IDictionary* oldField,
                     IDictionary* newField);

  void Undo() override { UndoFieldsArray(); }
  void Redo() override { RedoFieldsArray(); }
  IRefObject* GetDetails() override { return nullptr; }
  bool IsEmpty() override { return false; }

  // An index beyond the current list is refused: the step changes nothing then.
  void UndoFieldsArray();
  void RedoFieldsArray();

 private:
  ~CUndoFormFieldsArray() override;

  // Inserts, erases or replaces at m_index when it lies within the list.
  void Insert(IDictionary* field);
  void Erase();
  void Replace(IDictionary* field);

  CFormFields* m_form;
  int32_t m_kind;
  uint32_t m_index;
  IDictionary* m_old;
  IDictionary* m_new;
};

}  // namespace PDF
}  // namespace TQ
