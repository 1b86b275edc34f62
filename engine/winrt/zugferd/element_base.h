#pragma once
// What every invoice element class holds: the engine element object, which its invoice stream
// keeps in its cache without counting, and an anchor on that stream. The anchor keeps the stream
// (and with it the element object) alive while the wrapper lives, and goes stale when the
// stream's XML is replaced, so a wrapper of a replaced invoice raises ErrorInvalidUse instead of
// reaching an element of another tree. A removed element is refused by the engine element itself.

#include <cstdint>
#include <memory>

#include "engine/metadata/zugferd/invoice_element.h"
#include "engine/winrt/wrap/anchor.h"
#include "platform/rt/hstring.h"
#include "platform/rt/rt_object.h"
#include "platform/rt/values.h"

namespace TQ::ZUGFeRD {
class CInvoiceStream;
}

namespace TQ::UWP::ZUGFeRD {
class IIDElement;
class INumericElement;
}  // namespace TQ::UWP::ZUGFeRD

namespace TQ::UWP::ZUGFeRD::Impl {

class CElementBase {
 public:
  CElementBase(::TQ::ZUGFeRD::CElement* element, const CAnchor& anchor) : m_element(element), m_anchor(anchor) {}
  CElementBase(const CElementBase&) = delete;
  CElementBase& operator=(const CElementBase&) = delete;

  const CAnchor& GetAnchor() const noexcept { return m_anchor; }
  ::TQ::ZUGFeRD::CElement* GetEngineElement() const noexcept { return m_element; }

  // Whether the element's node is still in the invoice tree.
  bool GetExists() const { return m_element->IsAttached(); }
  // Detaches the node; the header and the transaction refuse with ErrorInvalidUse.
  void Remove() { m_element->Remove(); }

 protected:
  ~CElementBase() = default;

  // A repeatable child's position as the engine takes it: a negative one is past every child.
  static uint32_t Index(int32_t index) noexcept { return static_cast<uint32_t>(index); }
  static Platform::HString TextOf(const char16_t* text);
  // A child holding a text (a postcode): empty when it is missing; writing makes it.
  Platform::HString ChildText(const char16_t* name) const;
  void SetChildText(const char16_t* name, const Platform::HString& value);
  // Engine dates are local records; an empty record (no date that parses) raises
  // ErrorInvalidFormat.
  static Platform::DateTime FromEngineDate(const DateRecord& date);
  static DateRecord ToEngineDate(Platform::DateTime time);
  // The attributes no element kind supports: ErrorInvalidParam, ErrorInvalidUse once removed.
  [[noreturn]] void Unsupported() const;

  ::TQ::ZUGFeRD::CElement* m_element;
  CAnchor m_anchor;
};

// A new wrapper of class T over the engine element; null for null.
template <class T>
Platform::CRuntimePtr<T> WrapElement(::TQ::ZUGFeRD::CElement* element, const CAnchor& anchor) {
  if (!element) return nullptr;
  return T::FromImpl(std::make_unique<typename T::Implementation>(element, anchor));
}

// Identifier and numeric children as the class of their engine kind: a language, shipment,
// global or tax identifier, else a plain identifier; an amount, measured quantity or quantity,
// else a plain number.
Platform::CRuntimePtr<IIDElement> WrapIDElement(::TQ::ZUGFeRD::CElement* element, const CAnchor& anchor);
Platform::CRuntimePtr<INumericElement> WrapNumericElement(::TQ::ZUGFeRD::CElement* element, const CAnchor& anchor);

// The anchor every element of the stream's current XML is made with.
CAnchor AnchorOn(::TQ::ZUGFeRD::CInvoiceStream* stream);

// For the boundary sweep: the header of a new invoice, anchored on its stream.
struct SampleTarget {
  ::TQ::ZUGFeRD::CElement* element;
  CAnchor anchor;
};
SampleTarget MakeSampleTarget();

}  // namespace TQ::UWP::ZUGFeRD::Impl
