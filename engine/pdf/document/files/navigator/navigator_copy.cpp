/*
 * Copies one navigator into another through the abstract interfaces alone, so a single routine
 * serves both storage forms. CopyNavigator checks both ends before the first write, then moves
 * locales, texts, load type, fields, field orders and resources in that sequence. The
 * destination's GetType decides two things: whether one locale or the whole list is taken, and how
 * field orders are written. Entries that the source lacks are skipped.
 */
#include <algorithm>
#include <utility>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"
#include "engine/pdf/document/files/navigator/navigator.h"

namespace TQ {
namespace NAV {

namespace {

// Keys that are null or empty are passed over, since CLocale::SetString throws on an empty key. A
// key whose text comes back null, such as a name tree value that is not a string, is skipped too.
void CopyStrings(ILocale* from, ILocale* to) {
  const uint32_t count = from->GetCount();
  for (uint32_t i = 0; i < count; ++i) {
    ISmartPtr<IStr> key = from->GetKey(i);
    if (!key || !*key->GetText()) continue;
    ISmartPtr<IStr> text = from->GetString(key->GetText());
    if (text) to->SetString(key->GetText(), text->GetText());
  }
}

}  // namespace

void CopyNavigator(INavigator* source, INavigator* destination) {
  if (!source || !destination || source == destination) ThrowEngineError(ErrorInvalidParam);
  // A null GetSource() stands for "no module". These checks precede the first write, so a rejected
  // call leaves the destination as it was.
  if (!source->GetSource() || destination->GetSource()) ThrowEngineError(ErrorInvalidUse);
  ILocales* fromLocales = source->GetLocales();
  ILocales* toLocales = destination->GetLocales();
  if (fromLocales->GetCount() == 0 || toLocales->GetCount() != 0) ThrowEngineError(ErrorInvalidUse);

  using Getter = ISmartPtr<IStr> (INavigator::*)();
  using Setter = void (INavigator::*)(const char16_t*);
  // Pairs of member pointers; the calls through them stay virtual, so the same table drives both
  // forms.
  static constexpr std::pair<Getter, Setter> kTexts[] = {
      {&INavigator::GetName, &INavigator::SetName},
      {&INavigator::GetDescription, &INavigator::SetDescription},
      {&INavigator::GetID, &INavigator::SetID},
      {&INavigator::GetVersion, &INavigator::SetVersion},
      {&INavigator::GetAPIVersion, &INavigator::SetAPIVersion},
      {&INavigator::GetSource, &INavigator::SetSource},
      {&INavigator::GetIcon, &INavigator::SetIcon},
  };
  // Locales first: a package destination keeps localised texts in its default locale.
  if (destination->GetType() == kPdfNavigatorKind) {
    ISmartPtr<ILocale> from = fromLocales->GetDefault();
    ISmartPtr<IStr> name = from ? from->GetName() : nullptr;
    if (from && name) {
      ISmartPtr<ILocale> to = toLocales->Add(name->GetText());
      toLocales->SetDefault(name->GetText());
      if (to) CopyStrings(from.Get(), to.Get());
    }
  } else {
    // The default is taken up front but set only after the loop, when the locale it names has been
    // added.
    ISmartPtr<ILocale> fromDefault = fromLocales->GetDefault();
    for (uint32_t i = 0; i < fromLocales->GetCount(); ++i) {
      ISmartPtr<ILocale> from = fromLocales->GetAt(i);
      ISmartPtr<IStr> name = from ? from->GetName() : nullptr;
      if (!name) continue;
      ISmartPtr<ILocale> to = toLocales->Add(name->GetText());
      if (to) CopyStrings(from.Get(), to.Get());
    }
    if (ISmartPtr<IStr> name = fromDefault ? fromDefault->GetName() : nullptr)
      toLocales->SetDefault(name->GetText());
  }
  for (const auto& [get, set] : kTexts) {
    if (ISmartPtr<IStr> text = (source->*get)()) (destination->*set)(text->GetText());
  }
  // Zero means the source reports no load type; CNavigator::SetLoadType would throw on it.
  if (const int32_t load = source->GetLoadType()) destination->SetLoadType(load);

  // Fields with their attributes, then their order once all are there.
  IFields* fromFields = source->GetFields();
  IFields* toFields = destination->GetFields();
  std::vector<std::pair<uint32_t, WString>> orders;
  for (uint32_t i = 0; i < fromFields->GetCount(); ++i) {
    ISmartPtr<IStr> name = fromFields->GetName(i);
    if (!name || !*name->GetText()) continue;
    ISmartPtr<IField> from = fromFields->GetField(name->GetText());
    // A field of no known type cannot be written in either form.
    if (!from || from->GetFieldType() == NavFieldNone) continue;
    ISmartPtr<IField> to = toFields->AddField(name->GetText(), from->GetFieldType());
    // CFields::AddField has already set the field name as display name, so that one stays when the
    // source has none. SetDisplayName rejects empty text.
    if (ISmartPtr<IStr> display = from->GetDisplayName(); display && *display->GetText())
      to->SetDisplayName(display->GetText());
    to->SetVisible(from->IsVisible());
    to->SetEditable(from->IsEditable());
    orders.emplace_back(from->GetOrder(), WString(name->GetText()));
  }
  if (destination->GetType() == kPdfNavigatorKind) {
    for (const auto& [order, name] : orders) toFields->GetField(name.c_str())->SetOrder(order);
  } else {
    // Outside a PDF navigator the orders become ranks without gaps, and the stable sort keeps the
    // source sequence for equal values. Orders a=5, b=2, c=5 are written as b=0, a=1, c=2; a PDF
    // navigator gets 5, 2, 5 unchanged.
    std::stable_sort(orders.begin(), orders.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (uint32_t rank = 0; rank < orders.size(); ++rank)
      toFields->GetField(orders[rank].second.c_str())->SetOrder(rank);
  }

  IResources* fromResources = source->GetResources();
  IResources* toResources = destination->GetResources();
  for (uint32_t i = 0; i < fromResources->GetCount(); ++i) {
    ISmartPtr<IStr> name = fromResources->GetName(i);
    if (!name || !*name->GetText()) continue;
    if (ISmartPtr<IStream> data = fromResources->Get(name->GetText()))
      toResources->Add(name->GetText(), data.Get());
  }
}

}  // namespace NAV
}  // namespace TQ
