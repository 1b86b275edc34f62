#include "engine/pdf/document/layers.h"

#include <string_view>

#include "engine/foundation/errors.h"
#include "engine/pdf/document/doc_collections.h"
#include "engine/pdf/document/document_values.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/model/indirect.h"
#include "engine/pdf/objects/model/object.h"

namespace TQ {
namespace PDF {

namespace {

IDictionary* AsDictionary(IObject* object) {
  object = object ? ResolveObject(object) : nullptr;
  if (!object) return nullptr;
  const int32_t type = object->GetType();
  return type == ObjectDictionary || type == ObjectStream ? static_cast<IDictionary*>(object) : nullptr;
}

IArray* AsArray(IObject* object) {
  object = object ? ResolveObject(object) : nullptr;
  return object && object->GetType() == ObjectArray ? static_cast<IArray*>(object) : nullptr;
}

// `array` holds `dictionary` itself (not an equal copy).
bool ArrayHolds(IArray* array, IDictionary* dictionary) {
  if (!array) return false;
  for (uint32_t i = 0, n = array->GetCount(); i < n; ++i) {
    if (array->GetDictionaryAt(i) == dictionary) return true;
  }
  return false;
}

std::string_view NameOf(IObject* object) {
  object = object ? ResolveObject(object) : nullptr;
  if (!object || object->GetType() != ObjectName) return {};
  const AString& value = static_cast<IName*>(object)->GetValue();
  return std::string_view(value.data(), value.size());
}

}  // namespace

ILayer* AttachedLayer(IDictionary* dictionary) {
  IRefObject* attached = dictionary ? dictionary->GetDocObject() : nullptr;
  if (!attached || attached->GetType() != kLayerObjectKind) return nullptr;
  return dynamic_cast<ILayer*>(attached);
}

CLayers::CLayers(IDictionary* properties) : CDocObjectT(properties) {}

IArray* CLayers::GetGroups() { return GetDictionary()->GetArray("OCGs"); }

int32_t CLayers::GetCount() {
  IArray* groups = GetGroups();
  return groups ? static_cast<int32_t>(groups->GetCount()) : 0;
}

INamedLayer* CLayers::GroupAt(uint32_t index) {
  IArray* groups = GetGroups();
  if (!groups) return nullptr;
  if (index >= groups->GetCount()) ThrowEngineError(ErrorOutOfRange);
  IDictionary* group = groups->GetDictionaryAt(index);
  if (!group) ThrowEngineError(ErrorInvalidFormat);
  if (ILayer* layer = AttachedLayer(group)) {
    // A dictionary listed as a group but attached as a membership object is damage.
    if (!layer->IsNamedLayer()) ThrowEngineError(ErrorInvalidFormat);
    return static_cast<INamedLayer*>(layer);
  }
  if (group->GetDocObject()) ThrowEngineError(ErrorInvalidFormat);

  IDictionary* config = GetDictionary()->GetDictionary("D");
  bool visible = true;
  bool locked = false;
  if (config) {
    locked = ArrayHolds(config->GetArray("Locked"), group);
    if (HasName(config, "BaseState", "OFF")) {
      visible = ArrayHolds(config->GetArray("ON"), group);
    } else {
      visible = !ArrayHolds(config->GetArray("OFF"), group);
    }
  }
  return new CNamedLayer(group, this, visible, locked);
}

INamedLayer* CLayers::GetAt(int32_t index) {
  if (index == -1) ThrowEngineError(ErrorInvalidParam);
  if (index < 0) ThrowEngineError(ErrorOutOfRange);
  INamedLayer* layer = GroupAt(static_cast<uint32_t>(index));
  if (layer) layer->AddRef();
  return layer;
}

ILayer* CLayers::GetLayer(IDictionary* optionalContent) {
  if (!optionalContent) return nullptr;
  if (ILayer* layer = AttachedLayer(optionalContent)) return layer;
  // A dictionary that already serves as another object (a page, a form ...) is no layer.
  if (optionalContent->GetDocObject()) return nullptr;
  if (HasName(optionalContent, "Type", "OCG")) {
    IArray* groups = GetGroups();
    if (!groups) return nullptr;
    for (uint32_t i = 0, n = groups->GetCount(); i < n; ++i) {
      if (groups->GetDictionaryAt(i) == optionalContent) return GroupAt(i);
    }
    return nullptr;
  }
  if (HasName(optionalContent, "Type", "OCMD")) return new CMembershipLayer(optionalContent, this);
  return nullptr;
}

bool CLayers::IsLayerVisible(IDictionary* optionalContent, bool viewState, uint32_t depth) {
  ILayer* layer = GetLayer(optionalContent);
  if (!layer) return true;
  if (layer->IsNamedLayer()) {
    auto* group = static_cast<INamedLayer*>(layer);
    return viewState ? group->GetViewState() : group->IsVisible();
  }
  if (auto* membership = dynamic_cast<CMembershipLayer*>(layer)) return membership->Evaluate(depth);
  return layer->IsVisible();
}

bool CLayers::EvaluateExpression(IArray* expression, uint32_t depth) {
  if (!expression || depth >= kMaxExpressionDepth) return true;
  const uint32_t count = expression->GetCount();
  if (count == 0) return true;
  const std::string_view op = NameOf(expression->GetAt(0));
  if (op.size() < 2) return true;
  const char kind = op[0];
  if (kind != 'A' && kind != 'O' && kind != 'N') return true;

  // One operand: a nested expression or a layer; false when it cannot be used.
  auto operand = [&](uint32_t index, bool& visible) {
    IObject* element = ResolveObject(expression->GetAt(index));
    if (!element) return false;
    if (IArray* nested = AsArray(element)) {
      visible = EvaluateExpression(nested, depth + 1);
      return true;
    }
    IDictionary* dictionary = AsDictionary(element);
    if (!dictionary || !GetLayer(dictionary)) return false;
    visible = IsLayerVisible(dictionary, false, depth + 1);
    return true;
  };

  if (kind == 'N') {
    bool visible = true;
    if (count < 2 || !operand(1, visible)) return true;
    return !visible;
  }
  const bool isAnd = kind == 'A';
  for (uint32_t i = 1; i < count; ++i) {
    bool visible = true;
    if (!operand(i, visible)) continue;
    if (isAnd && !visible) return false;
    if (!isAnd && visible) return true;
  }
  return isAnd;
}

// Not built yet: the rest of the collection comes with the layer editing.
int32_t CLayers::IndexOfName(const char16_t*) { ThrowEngineError(ErrorNotImplemented); }
INamedLayer* CLayers::AddLayer(const char16_t*) { ThrowEngineError(ErrorNotImplemented); }
void CLayers::RemoveAt(int32_t) { ThrowEngineError(ErrorNotImplemented); }
void CLayers::ConvertToPDFA(CConvert2PDFAContext*) { ThrowEngineError(ErrorNotImplemented); }
ISmartPtr<IStr> CLayers::GetPath(INamedLayer*) { ThrowEngineError(ErrorNotImplemented); }
INamedLayer* CLayers::FindLayer(const char16_t*) { ThrowEngineError(ErrorNotImplemented); }
void CLayers::PlaceAtPath(const char16_t*, INamedLayer*) { ThrowEngineError(ErrorNotImplemented); }
INamedLayer* CLayers::GetNextChild(INamedLayer*, INamedLayer*) { ThrowEngineError(ErrorNotImplemented); }
INamedLayer* CLayers::FindChildByName(const char16_t*, INamedLayer*) {
  ThrowEngineError(ErrorNotImplemented);
}
void CLayers::MoveInOrder(INamedLayer*, INamedLayer*, INamedLayer*) { ThrowEngineError(ErrorNotImplemented); }
void CLayers::RemoveFromOrder(INamedLayer*) { ThrowEngineError(ErrorNotImplemented); }
void CLayers::ResetOrder(bool) { ThrowEngineError(ErrorNotImplemented); }
bool CLayers::HasOrder() { ThrowEngineError(ErrorNotImplemented); }
INamedLayer* CLayers::GetParent(INamedLayer*) { ThrowEngineError(ErrorNotImplemented); }
void CLayers::Flush() {
  // Nothing can change the states yet (SetVisible and SetLocked are not built), so there is
  // nothing to write.
}

CNamedLayer::CNamedLayer(IDictionary* group, CLayers* layers, bool visible, bool locked)
    : CDocObjectT(group), m_layers(layers), m_visible(visible), m_locked(locked), m_viewState(visible) {
  if (!layers) ThrowEngineError(ErrorInvalidUse);
}

// The saved states need the collection's write-back at save, which is not built yet.
void CNamedLayer::SetVisible(bool) { ThrowEngineError(ErrorNotImplemented); }
void CNamedLayer::SetLocked(bool) { ThrowEngineError(ErrorNotImplemented); }
ISmartPtr<IStr> CNamedLayer::GetName() { ThrowEngineError(ErrorNotImplemented); }
void CNamedLayer::SetName(const char16_t*) { ThrowEngineError(ErrorNotImplemented); }
ISmartPtr<IStr> CNamedLayer::GetIntent() { ThrowEngineError(ErrorNotImplemented); }
void CNamedLayer::SetIntent(const char16_t*) { ThrowEngineError(ErrorNotImplemented); }

CMembershipLayer::CMembershipLayer(IDictionary* membership, CLayers* layers)
    : CDocObjectT(membership), m_layers(layers) {
  if (!layers) ThrowEngineError(ErrorInvalidUse);
}

bool CMembershipLayer::Evaluate(uint32_t depth) {
  if (depth >= CLayers::kMaxExpressionDepth) return true;
  IDictionary* membership = GetDictionary();
  if (IArray* expression = AsArray(membership->Get("VE")))
    return m_layers->EvaluateExpression(expression, depth);

  IObject* members = membership->GetResolved("OCGs");
  if (!members) return true;

  // The policy: AllOn, AnyOn, AllOff, AnyOff; a missing or short name is AnyOn.
  const std::string_view policy = NameOf(membership->Get("P"));
  bool all = false;
  bool on = true;
  if (policy.size() > 4) {
    all = policy[1] == 'l';
    on = policy[4] == 'n';
  }

  // A member's state: -1 when it has no layer object and is skipped.
  auto stateOf = [&](IDictionary* member) {
    if (!m_layers->GetLayer(member)) return -1;
    return m_layers->IsLayerVisible(member, true, depth + 1) ? 1 : 0;
  };

  if (IDictionary* single = AsDictionary(members); single && members->GetType() != ObjectArray) {
    const int state = stateOf(single);
    if (state < 0) return true;
    return on ? state == 1 : state == 0;
  }
  IArray* list = AsArray(members);
  if (!list) return true;
  const uint32_t count = list->GetCount();
  if (count == 0) return true;
  for (uint32_t i = 0; i < count; ++i) {
    IDictionary* member = list->GetDictionaryAt(i);
    if (!member) continue;
    const int state = stateOf(member);
    if (state < 0) continue;
    const bool memberOn = state == 1;
    if (all && on && !memberOn) return false;
    if (!all && on && memberOn) return true;
    if (all && !on && memberOn) return false;
    if (!all && !on && !memberOn) return true;
  }
  return all;
}

bool IsOptionalContentVisible(IDOMService* dom, IObject* optionalContent) {
  IDictionary* dictionary = AsDictionary(optionalContent);
  if (!dictionary) return true;
  if (ILayer* layer = AttachedLayer(dictionary)) return layer->IsVisible();
  IDocCollections* collections = dom ? dom->GetDocCollections() : nullptr;
  CLayers* layers = collections ? collections->GetLayers() : nullptr;
  if (!layers) return true;
  return layers->IsLayerVisible(dictionary, false, 0);
}

}  // namespace PDF
}  // namespace TQ
