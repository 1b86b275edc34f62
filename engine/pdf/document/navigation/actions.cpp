#include "engine/pdf/document/navigation/actions.h"

#include "engine/foundation/errors.h"
#include "engine/pdf/document/properties/document_values.h"
#include "engine/pdf/document/walk_guard.h"
#include "engine/pdf/objects/model/indirect.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"

namespace TQ {
namespace PDF {

namespace {

struct TriggerName {
  uint32_t trigger;
  const char* key;
};
constexpr TriggerName kTriggerKeys[] = {
    {0x1, "WO"},     {0x2, "WC"},     {0x4, "WS"},      {0x8, "DS"},      {0x10, "WP"},    {0x20, "DP"},
    {0x40, "O"},     {0x80, "C"},     {0x100, "K"},     {0x200, "F"},     {0x400, "V"},    {0x800, "C"},
    {0x1000, "U"},   {0x2000, "D"},   {0x4000, "E"},    {0x8000, "X"},    {0x10000, "Fo"}, {0x20000, "Bl"},
    {0x40000, "PO"}, {0x80000, "PC"}, {0x100000, "PV"}, {0x200000, "PI"},
};

// Triggers whose chains take scripts only: the document's close, save and print triggers and
// the form field's keystroke, format, validate and calculate triggers.
constexpr uint32_t kScriptOnlyTriggers = 0xF3E;
constexpr uint32_t kDocumentTriggers = 0x3F;
constexpr uint32_t kAnnotationTriggers = 0x3FF000;
constexpr uint32_t kFieldTriggers = 0xF00;

bool IsSingleBit(uint32_t value) { return value && !(value & (value - 1)); }

IObject* Resolve(IObject* object) {
  if (object && object->GetType() == ObjectIndirect) return static_cast<IIndirect*>(object)->Resolve();
  return object;
}

IObject* Ref(IDictionary* owner, IDictionary* target) {
  return owner->GetObjectFactory()->CreateReference(target);
}

void Walk(IObject* node, CWalkGuard& guard, IActionVisitor& visitor, bool& stopped) {
  // Chains of single actions are followed in a loop, so that a long chain needs no stack;
  // arrays nest by recursion under the guard's depth limit.
  while (!stopped) {
    node = Resolve(node);
    if (!node) return;
    if (node->GetType() == ObjectDictionary) {
      auto* action = static_cast<IDictionary*>(node);
      if (!guard.Visit(action)) return;
      if (!visitor.OnAction(action)) {
        stopped = true;
        return;
      }
      node = action->Get("Next");
    } else if (node->GetType() == ObjectArray) {
      auto* array = static_cast<IArray*>(node);
      CWalkGuard::CLevel level(guard, array);
      if (!level) return;
      for (uint32_t i = 0; i < array->GetCount() && !stopped; ++i)
        Walk(array->GetAt(i), guard, visitor, stopped);
      return;
    } else {
      return;
    }
  }
}

}  // namespace

const char* TriggerKey(uint32_t trigger) {
  for (const TriggerName& entry : kTriggerKeys)
    if (entry.trigger == trigger) return entry.key;
  return "";
}

void WalkActions(IObject* first, IActionVisitor& visitor) {
  CWalkGuard guard;
  bool stopped = false;
  Walk(first, guard, visitor, stopped);
}

CActions::CActions(IDictionary* owner, uint32_t trigger, bool writeToA)
    : m_owner(owner),
      m_trigger(trigger),
      m_writeToA(writeToA),
      m_allowedTypes(trigger & kScriptOnlyTriggers ? static_cast<uint32_t>(ActionJavaScript) : 0xFFFFFFFFu) {
  if (!owner) ThrowEngineError(ErrorInvalidParam);
}

ISmartPtr<CActions> CActions::ForDocument(IDictionary* catalog, uint32_t trigger) {
  if (!IsSingleBit(trigger) || !(trigger & kDocumentTriggers)) ThrowEngineError(ErrorInvalidParam);
  return MakeRef<CActions>(catalog, trigger, false);
}

ISmartPtr<CActions> CActions::ForPage(IDictionary* page, uint32_t triggers) {
  if (!(triggers & (TriggerPageOpen | TriggerPageClose))) ThrowEngineError(ErrorInvalidParam);
  return MakeRef<CActions>(page, triggers & TriggerPageOpen ? TriggerPageOpen : TriggerPageClose, false);
}

ISmartPtr<CActions> CActions::ForAnnotation(IDictionary* annotation, uint32_t trigger) {
  if (!IsSingleBit(trigger) || !(trigger & kAnnotationTriggers) || !annotation)
    ThrowEngineError(ErrorInvalidParam);
  const bool link = HasName(annotation, "Subtype", "Link");
  return MakeRef<CActions>(annotation, trigger, trigger == TriggerMouseUp && link);
}

ISmartPtr<CActions> CActions::ForField(IDictionary* field, uint32_t trigger, bool create) {
  if (!IsSingleBit(trigger) || !(trigger & kFieldTriggers) || !field) ThrowEngineError(ErrorInvalidParam);
  if (!create && !field->GetDictionary("AA")) return nullptr;
  return MakeRef<CActions>(field, trigger, false);
}

ISmartPtr<CActions> CActions::ForOutlineItem(IDictionary* item, uint32_t trigger) {
  if (trigger != TriggerMouseUp) ThrowEngineError(ErrorInvalidParam);
  return MakeRef<CActions>(item, trigger, true);
}

IDictionary* CActions::GetFirst() {
  if (m_trigger == TriggerMouseUp)
    if (IDictionary* a = m_owner->GetDictionary("A")) return a;
  IDictionary* aa = m_owner->GetDictionary("AA");
  return aa ? aa->GetDictionary(TriggerKey(m_trigger)) : nullptr;
}

tq_vector<IDictionary*> CActions::Chain() {
  tq_vector<IDictionary*> chain;
  CWalkGuard guard;
  for (IDictionary* action = GetFirst(); action && guard.Visit(action);
       action = action->GetDictionary("Next"))
    chain.push_back(action);
  return chain;
}

uint32_t CActions::GetCount() { return static_cast<uint32_t>(Chain().size()); }

ISmartPtr<IPDFAction> CActions::GetAt(uint32_t index) {
  // Walked only as far as needed: a long chain is not listed for an early index.
  CWalkGuard guard;
  IDictionary* action = GetFirst();
  for (uint32_t i = 0; action && guard.Visit(action); ++i, action = action->GetDictionary("Next"))
    if (i == index) return ISmartPtr<IPDFAction>(CreateActionObject(action, 0));
  ThrowEngineError(ErrorOutOfRange);
}

void CActions::SetFirst(IDictionary* action, bool inA) {
  if (inA) {
    m_owner->Set("A", Ref(m_owner, action));
    return;
  }
  IDictionary* aa = m_owner->GetDictionary("AA");
  if (!aa) {
    aa = m_owner->GetObjectFactory()->CreateDictionary(nullptr, false);
    m_owner->Set("AA", aa);
  }
  aa->Set(TriggerKey(m_trigger), Ref(m_owner, action));
}

void CActions::RemoveFirstKey() {
  IDictionary* aa = m_owner->GetDictionary("AA");
  if (!aa) return;
  if (aa->Get(TriggerKey(m_trigger))) aa->Remove(TriggerKey(m_trigger));
  if (aa->GetCount() == 0) m_owner->Remove("AA");
}

ISmartPtr<IPDFAction> CActions::Add(uint32_t type, IPDFAction* before) {
  const char* name = ActionTypeName(type);
  if (!(type & m_allowedTypes) || !name) ThrowEngineError(ErrorInvalidParam);
  const tq_vector<IDictionary*> chain = Chain();
  IDictionary* beforeDictionary = nullptr;
  size_t at = chain.size();
  if (before) {
    beforeDictionary = ActionDictionary(before);
    if (chain.empty() || !beforeDictionary) ThrowEngineError(ErrorInvalidParam);
    for (at = 0; at < chain.size() && chain[at] != beforeDictionary; ++at) {
    }
    if (at == chain.size()) ThrowEngineError(ErrorInvalidParam);
  }
  IObjectFactory* factory = m_owner->GetObjectFactory();
  IDictionary* action = factory->CreateDictionary(nullptr, false);
  action->Set("S", factory->CreateName(name, false, false));
  const bool firstInA =
      m_trigger == TriggerMouseUp && m_owner->GetDictionary("A") == (chain.empty() ? nullptr : chain[0]);
  if (beforeDictionary) {
    action->Set("Next", Ref(m_owner, beforeDictionary));
    if (at == 0)
      SetFirst(action, firstInA && !chain.empty());
    else
      chain[at - 1]->Set("Next", Ref(m_owner, action));
  } else if (!chain.empty()) {
    // A chain that came back on itself is cut here: the new action takes the looping link.
    chain.back()->Set("Next", Ref(m_owner, action));
  } else {
    SetFirst(action, m_writeToA);
  }
  return ISmartPtr<IPDFAction>(CreateActionObject(action, type));
}

void CActions::Remove(IPDFAction* object) {
  IDictionary* action = object ? ActionDictionary(object) : nullptr;
  const tq_vector<IDictionary*> chain = Chain();
  if (!action || chain.empty()) ThrowEngineError(ErrorInvalidParam);
  size_t at = 0;
  while (at < chain.size() && chain[at] != action) ++at;
  if (at == chain.size()) ThrowEngineError(ErrorInvalidParam);
  IDictionary* next = at + 1 < chain.size() ? chain[at + 1] : nullptr;
  if (at > 0) {
    if (next)
      chain[at - 1]->Set("Next", Ref(m_owner, next));
    else
      chain[at - 1]->Remove("Next");
    return;
  }
  if (m_trigger == TriggerMouseUp && m_owner->GetDictionary("A") == action) {
    if (next)
      m_owner->Set("A", Ref(m_owner, next));
    else
      m_owner->Remove("A");
    return;
  }
  if (next)
    SetFirst(next, false);
  else
    RemoveFirstKey();
}

void CActions::Clear() {
  if (m_trigger == TriggerMouseUp && m_owner->Get("A")) m_owner->Remove("A");
  RemoveFirstKey();
}

}  // namespace PDF
}  // namespace TQ
