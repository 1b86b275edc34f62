#pragma once
// The calculation order of a form: the view of the AcroForm's "CO" array, the order in which
// calculated fields are recalculated. The object keeps no copy of the array.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace PDF {

class IDictionary;
class IFormField;

// Not counted: owned by the form.
class ICalculationOrder {
 public:
  // The field of CO[0]; null without CO or when it is empty.
  virtual ISmartPtr<IFormField> CalcOrderGetFirst() = 0;
  // The field after the first entry of `field`; null when it is last or not listed.
  virtual ISmartPtr<IFormField> CalcOrderGetNext(IFormField* field) = 0;
  // Moves `field` before `before` (to the end without one).
  virtual void CalcOrderInsert(IFormField* field, IFormField* before) = 0;
  virtual void CalcOrderRemove(IFormField* field) = 0;

 protected:
  ~ICalculationOrder() = default;
};

class CCalculationOrder final : public ICalculationOrder, public CBaseMemObject {
 public:
  explicit CCalculationOrder(IDictionary* acroForm) : m_form(acroForm) {}
  ~CCalculationOrder() override = default;

  ISmartPtr<IFormField> CalcOrderGetFirst() override;
  ISmartPtr<IFormField> CalcOrderGetNext(IFormField* field) override;
  void CalcOrderInsert(IFormField* field, IFormField* before) override;
  void CalcOrderRemove(IFormField* field) override;

 private:
  // The field dictionary of a field of this form's document; ErrorInvalidParam otherwise.
  IDictionary* RequireOwnField(IFormField* field, int32_t error);

  IDictionary* m_form;
};

// The dictionary forms of the operations, used by the tree edits.
// Removes the first entry of CO that resolves to `field`; CO goes when that was its only entry.
void CalcOrderRemoveDictionary(IDictionary* acroForm, IDictionary* field);
// Inserts `field` before the first entry of `before` (appends without one); ErrorOutOfRange
// when `before` is not listed.
void CalcOrderInsertDictionary(IDictionary* acroForm, IDictionary* field, IDictionary* before);
// The fields of CO in order, each once (its first position), null entries skipped.
tq_vector<IDictionary*> CalcOrderSnapshot(IDictionary* acroForm);

}  // namespace PDF
}  // namespace TQ
