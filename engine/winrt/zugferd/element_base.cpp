/*
 * Supplies what the invoice element wrappers share: child texts, date conversion, the refusal of
 * unsupported attributes, and the choice of a wrapper class by engine kind. A wrapper pairs a raw
 * engine element with an anchor on its stream, and the anchor is what keeps that element alive.
 * Reading a child text leaves the tree as it is, while writing one may add a node.
 */
#include "engine/winrt/zugferd/element_base.h"

#include <cstring>

#include "engine/foundation/errors.h"
#include "engine/metadata/zugferd/invoice_stream.h"
#include "engine/os/system_time.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "engine/winrt/zugferd/invoice_elements_impl.h"

namespace TQ::UWP::ZUGFeRD::Impl {

using EngineElement = ::TQ::ZUGFeRD::CElement;

// The date conversions copy one record over the other byte by byte, so the build must stop if the
// sizes ever differ: a longer SystemTime would be filled from past the end of the DateRecord.
static_assert(sizeof(DateRecord) == sizeof(OS::SystemTime));

Platform::HString CElementBase::TextOf(const char16_t* text) {
  return text ? Platform::HString(text) : Platform::HString();
}

Platform::HString CElementBase::ChildText(const char16_t* name) const {
  EngineElement* child = m_element->GetChild(name, 0, false);
  return child ? TextOf(child->GetValue()) : Platform::HString();
}

void CElementBase::SetChildText(const char16_t* name, const Platform::HString& value) {
  m_element->GetChild(name, 0, true)->SetValue(value.Data());
}

Platform::DateTime CElementBase::FromEngineDate(const DateRecord& date) {
  // Only year, month and day decide whether the record is empty; its time fields are not looked
  // at.
  if (date.year == 0 && date.month == 0 && date.day == 0) ThrowEngineError(ErrorInvalidFormat);
  OS::SystemTime time;
  std::memcpy(&time, &date, sizeof time);
  return Helpers::DateTimeFromSystemTime(time);
}

DateRecord CElementBase::ToEngineDate(Platform::DateTime time) {
  const OS::SystemTime system = Helpers::SystemTimeFromDateTime(time);
  DateRecord date;
  std::memcpy(&date, &system, sizeof date);
  return date;
}

void CElementBase::Unsupported() const {
  // Tested first, so that a removed element reports its removal rather than the unsupported
  // attribute.
  if (!m_element->IsAttached()) ThrowEngineError(ErrorInvalidUse);
  ThrowEngineError(ErrorInvalidParam);
}

Platform::CRuntimePtr<IIDElement> WrapIDElement(EngineElement* element, const CAnchor& anchor) {
  if (!element) return nullptr;
  switch (element->GetClass()->kind) {
    case ::TQ::ZUGFeRD::KindLanguageID:
      return WrapElement<LanguageID>(element, anchor);
    case ::TQ::ZUGFeRD::KindShipmentID:
      return WrapElement<ShipmentID>(element, anchor);
    case ::TQ::ZUGFeRD::KindGlobalID:
      return WrapElement<GlobalID>(element, anchor);
    case ::TQ::ZUGFeRD::KindTaxID:
      return WrapElement<TaxID>(element, anchor);
    default:
      return WrapElement<IDElement>(element, anchor);
  }
}

Platform::CRuntimePtr<INumericElement> WrapNumericElement(EngineElement* element, const CAnchor& anchor) {
  if (!element) return nullptr;
  switch (element->GetClass()->kind) {
    case ::TQ::ZUGFeRD::KindAmount:
      return WrapElement<Amount>(element, anchor);
    case ::TQ::ZUGFeRD::KindMeasuredQuantity:
      return WrapElement<MeasuredQuantity>(element, anchor);
    case ::TQ::ZUGFeRD::KindQuantity:
      return WrapElement<Quantity>(element, anchor);
    default:
      return WrapElement<NumericElement>(element, anchor);
  }
}

CAnchor AnchorOn(::TQ::ZUGFeRD::CInvoiceStream* stream) {
  // The cast picks the IInvoiceStream pointer, the same one CAnchor::Bump is given when the XML is
  // replaced.
  return CAnchor(static_cast<::TQ::ZUGFeRD::IInvoiceStream*>(stream));
}

SampleTarget MakeSampleTarget() {
  ISmartPtr<::TQ::ZUGFeRD::CInvoiceStream> stream = MakeRef<::TQ::ZUGFeRD::CInvoiceStream>();
  stream->CreateNew();
  // The local reference ends on return; from then on the anchor alone keeps the stream, and so the
  // header, alive.
  return SampleTarget{stream->GetHeader(true), AnchorOn(stream.Get())};
}

}  // namespace TQ::UWP::ZUGFeRD::Impl
