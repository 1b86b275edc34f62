#pragma once
// Action lists: the actions one owner (the document, a page, an annotation, a form field, an
// outline item) runs for one trigger. The first action is stored in the owner's "AA"
// dictionary under the trigger's key (or, for a click, in the owner's "A"); each action leads
// to the next through "Next". CActions is a view of that chain: it copies nothing, and several
// views of one chain may live side by side.
//
// A "Next" chain that comes back to an action met before ends there: counting and walking stop
// at the first repeated action, and appending links the new action in its place.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/pdf/document/navigation/action_kinds.h"

namespace TQ {
namespace PDF {

class IDictionary;
class IObject;

// One bit per trigger; the bit selects the owner's "AA" key.
enum ActionTrigger : uint32_t {
  TriggerDocWillOpen = 0x1,  // this one and the five below belong to the document
  TriggerDocWillClose = 0x2,
  TriggerWillSave = 0x4,
  TriggerDidSave = 0x8,
  TriggerWillPrint = 0x10,
  TriggerDidPrint = 0x20,
  TriggerPageOpen = 0x40,
  TriggerPageClose = 0x80,
  TriggerKeystroke = 0x100,
  TriggerFormat = 0x200,
  TriggerValidate = 0x400,
  TriggerCalculate = 0x800,
  TriggerMouseUp = 0x1000,  // also the owner's "A"
  TriggerMouseDown = 0x2000,
  TriggerEnter = 0x4000,
  TriggerExit = 0x8000,
  TriggerFocus = 0x10000,
  TriggerBlur = 0x20000,
  TriggerPageVisibleOpen = 0x40000,
  TriggerPageVisibleClose = 0x80000,
  TriggerPageVisible = 0x100000,
  TriggerPageInvisible = 0x200000,
};

class IPDFActions : public IRefObject {
 public:
  virtual uint32_t GetCount() = 0;
  // With a reference; past the end: ErrorOutOfRange.
  virtual ISmartPtr<IPDFAction> GetAt(uint32_t index) = 0;
  // A new action of `type` before `before` (null: at the end), with a reference.
  virtual ISmartPtr<IPDFAction> Add(uint32_t type, IPDFAction* before) = 0;
  virtual void Remove(IPDFAction* action) = 0;

 protected:
  ~IPDFActions() = default;
};

class CActions final : public CRefCounter<IPDFActions> {
 public:
  static constexpr int32_t kKind = 1;

  CActions(IDictionary* owner, uint32_t trigger, bool writeToA);

  // The lists each owner hands out; a trigger the owner does not have raises ErrorInvalidParam.
  static ISmartPtr<CActions> ForDocument(IDictionary* catalog, uint32_t trigger);
  // Page open (any mask with 0x40) or page close (0x80).
  static ISmartPtr<CActions> ForPage(IDictionary* page, uint32_t triggers);
  // A click on a link writes its first action to "A".
  static ISmartPtr<CActions> ForAnnotation(IDictionary* annotation, uint32_t trigger);
  // Null when the field has no "AA" and `create` is false.
  static ISmartPtr<CActions> ForField(IDictionary* field, uint32_t trigger, bool create);
  static ISmartPtr<CActions> ForOutlineItem(IDictionary* item, uint32_t trigger);

  int32_t GetType() const override { return kKind; }

  uint32_t GetCount() override;
  ISmartPtr<IPDFAction> GetAt(uint32_t index) override;
  ISmartPtr<IPDFAction> Add(uint32_t type, IPDFAction* before) override;
  void Remove(IPDFAction* action) override;
  // Removes the whole chain of the trigger from the owner.
  void Clear();

  uint32_t GetTrigger() const { return m_trigger; }
  // The first action, or null.
  IDictionary* GetFirst();

 private:
  ~CActions() override = default;

  // The actions from the first along "Next" dictionaries, each once.
  tq_vector<IDictionary*> Chain();
  void SetFirst(IDictionary* action, bool inA);
  void RemoveFirstKey();

  IDictionary* m_owner;
  uint32_t m_trigger;
  bool m_writeToA;
  uint32_t m_allowedTypes;
};

// The owner's "AA" key of a trigger; empty for a code that is no single trigger.
const char* TriggerKey(uint32_t trigger);

// Visits every action reachable from `first` (a dictionary, an array of actions, or a reference
// to either), following "Next" whether it holds one action or an array of them. Each action is
// visited once, arrays nest at most the walk guard's depth, so cycles and self-holding arrays
// end. The visitor answers false to stop.
class IActionVisitor {
 public:
  virtual bool OnAction(IDictionary* action) = 0;

 protected:
  ~IActionVisitor() = default;
};
void WalkActions(IObject* first, IActionVisitor& visitor);

}  // namespace PDF
}  // namespace TQ
