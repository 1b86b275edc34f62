/*
 * Reads and edits one destination array: element 0 is the target, element 1 the fit name, the rest
 * the parameters of that fit. A number or string target lies in another document, and this decides
 * which target setters are allowed. The fit name decides what the parameter methods find at each
 * index, so the fit type has to be set before zoom or parameters. Nothing is cached between calls.
 */
#include "engine/pdf/document/navigation/dest.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/errors.h"
#include "engine/pdf/document/properties/doc_collections.h"
#include "engine/pdf/document/properties/document_values.h"
#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/document/structure/log_node.h"
#include "engine/pdf/document/walk_guard.h"
#include "engine/pdf/objects/dom/doc_object.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/model/indirect.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"

namespace TQ {
namespace PDF {

namespace {

// `length` counts the whole array, target and name included: XYZ has 5 for target, name, left, top
// and zoom.
struct FitKind {
  const char* name;
  uint32_t length;
};
// Indexed by DestFit, so the rows must stay in the order of the enum: DestFitR is 5 and finds FitR
// with 6 elements.
constexpr FitKind kFits[] = {{"", 0},     {"XYZ", 5},  {"Fit", 2},   {"FitH", 3}, {"FitV", 3},
                             {"FitR", 6}, {"FitB", 2}, {"FitBH", 3}, {"FitBV", 3}};

bool IsNumberOrString(IObject* object) {
  const int32_t type = object ? object->GetType() : 0;
  return type == ObjectNumeric || type == ObjectString;
}

IDictionary* DictionaryOf(IRefObject* object) {
  auto* attached = dynamic_cast<IDocObject*>(object);
  return attached ? attached->GetDictionary() : nullptr;
}

}  // namespace

// An explicit /Page or /Pages settles the question; a missing or different "Type" goes on to the
// page list and then to the keys. The test for /Pages has to come before the keys, because a page
// tree node may carry an inheritable "MediaBox" or "CropBox".
bool IsPageDictionary(IDictionary* dictionary) {
  if (!dictionary || dictionary->GetType() != ObjectDictionary) return false;
  if (IName* type = dictionary->GetName("Type")) {
    if (type->GetValue() == "Page") return true;
    if (type->GetValue() == "Pages") return false;
  }
  IDOMService* dom = dictionary->GetDOM();
  if (IDocCollections* collections = dom ? dom->GetDocCollections() : nullptr) {
    const tq_vector<IDictionary*>& pages = collections->GetPages()->GetPageDictionaries();
    if (std::find(pages.begin(), pages.end(), dictionary) != pages.end()) return true;
  }
  return dictionary->GetResolved("Contents") || dictionary->GetResolved("MediaBox") ||
         dictionary->GetResolved("CropBox");
}

CDest::CDest(IArray* array, IObjectFactory* factory, bool pageAsNumber) : m_array(array), m_factory(factory) {
  if (!array || !factory) ThrowEngineError(ErrorInvalidParam);
  if (array->GetCount() != 0) return;
  array->Insert(pageAsNumber ? static_cast<IObject*>(factory->CreateInteger(0)) : factory->CreateNull(false),
                0);
  array->Insert(factory->CreateName("Fit", true, false), 1);
}

IDictionary* CDest::GetPageDictionary() {
  IDictionary* target = m_array->GetCount() > 0 ? m_array->GetDictionaryAt(0) : nullptr;
  return IsPageDictionary(target) ? target : nullptr;
}

ISmartPtr<IPage> CDest::GetPage() {
  IDictionary* page = GetPageDictionary();
  return page ? ISmartPtr<IPage>(CPage::FromDictionary(page)) : nullptr;
}

bool CDest::TargetsOtherDocument() {
  return m_array->GetCount() > 0 && IsNumberOrString(m_array->GetResolvedAt(0));
}

// A number or string target is not turned into a page target. The factory comparison rejects a
// page whose dictionary belongs to another document. Setting the page that is already there writes
// nothing.
void CDest::SetPage(IPage* page) {
  if (TargetsOtherDocument()) ThrowEngineError(ErrorInvalidUse);
  IDictionary* dictionary = DictionaryOf(page);
  if (!dictionary || dictionary->GetObjectFactory() != m_factory) ThrowEngineError(ErrorInvalidParam);
  if (m_array->GetCount() > 0 && m_array->GetResolvedAt(0) == dictionary) return;
  IObject* reference = m_factory->CreateReference(dictionary);
  if (m_array->GetCount() == 0) {
    m_array->Insert(reference, 0);
  } else {
    m_array->SetAt(0, reference);
  }
}

// Fractions are cut off and large values held at the 32-bit maximum: 2.7 gives 2, 5000000000 gives
// 4294967295. The clamp comes before the cast, since converting a double that does not fit the
// integer type is undefined.
int64_t CDest::GetPageNumber() {
  INumeric* number = m_array->GetCount() > 0 ? m_array->GetNumericAt(0) : nullptr;
  if (!number) return -1;
  const double value = number->GetReal();
  if (!(value >= 0)) return -1;  // negative or NaN
  return value >= 4294967295.0 ? int64_t{UINT32_MAX} : static_cast<int64_t>(value);
}

// A string target may be replaced by a number here, but an empty array or a page target raises
// ErrorInvalidUse, so element 0 exists when SetAt runs.
void CDest::SetPageNumber(uint32_t number) {
  if (!TargetsOtherDocument()) ThrowEngineError(ErrorInvalidUse);
  m_array->SetAt(0, MakeNumber(m_factory, number));
}

ISmartPtr<IRefObject> CDest::GetStructElement() {
  IDictionary* target = m_array->GetCount() > 0 ? m_array->GetDictionaryAt(0) : nullptr;
  // Pages are ruled out here, so a page target is left to GetPage.
  if (!target || target->GetType() != ObjectDictionary || IsPageDictionary(target)) return nullptr;
  ISmartPtr<ILogObject> element = LogObjectOf(target);
  return element ? ISmartPtr<IRefObject>(static_cast<IRefObject*>(element.Get())) : nullptr;
}

void CDest::SetStructElement(IRefObject* element) {
  if (TargetsOtherDocument()) ThrowEngineError(ErrorInvalidUse);
  IDictionary* dictionary = DictionaryOf(element);
  if (!dictionary || dictionary->GetObjectFactory() != m_factory) ThrowEngineError(ErrorInvalidParam);
  if (m_array->GetCount() > 0 && m_array->GetResolvedAt(0) == dictionary) return;
  IObject* reference = m_factory->CreateReference(dictionary);
  if (m_array->GetCount() == 0) {
    m_array->Insert(reference, 0);
  } else {
    m_array->SetAt(0, reference);
  }
}

ISmartPtr<IStr> CDest::GetStructElementID() {
  IString* id = m_array->GetCount() > 0 ? m_array->GetStringAt(0) : nullptr;
  return id ? id->GetText() : nullptr;
}

void CDest::SetStructElementID(const char16_t* id) {
  if (!id) ThrowEngineError(ErrorInvalidParam);
  if (!TargetsOtherDocument()) ThrowEngineError(ErrorInvalidUse);
  m_array->SetAt(0, m_factory->CreateTextString(id, false));
}

// Tells the names apart by length and single letters instead of comparing them whole. FitBH has B
// at index 3 and H at index 4; FitB stops at the length test, which also keeps fit[4] in range.
int32_t CDest::GetFitType() {
  IName* name = m_array->GetCount() > 1 ? m_array->GetNameAt(1) : nullptr;
  if (!name) return DestFitOther;
  const AString& fit = name->GetValue();
  if (fit.size() < 3) return DestFitOther;
  if (fit[0] == 'X') return DestFitXYZ;
  if (fit[0] != 'F') return DestFitOther;
  if (fit.size() == 3) return DestFitFit;
  switch (fit[3]) {
    case 'R':
      return DestFitR;
    case 'H':
      return DestFitH;
    case 'V':
      return DestFitV;
    case 'B':
      if (fit.size() == 4) return DestFitB;
      return fit[4] == 'H' ? DestFitBH : fit[4] == 'V' ? DestFitBV : DestFitOther;
    default:
      return DestFitOther;
  }
}

// The parameters are reset to null even when the fit stays the same, so SetParams and SetZoom
// belong after this call. [page /FitR 10 20 300 400] set to FitH is cut to three elements and
// becomes [page /FitH null].
void CDest::SetFitType(int32_t fit) {
  if (fit < DestFitXYZ || fit > DestFitBV) ThrowEngineError(ErrorInvalidParam);
  const uint32_t length = kFits[fit].length;
  if (GetFitType() != fit) {
    IObject* name = m_factory->CreateName(kFits[fit].name, true, false);
    if (m_array->GetCount() == 0) m_array->Insert(m_factory->CreateNull(false), 0);
    if (m_array->GetCount() == 1) {
      m_array->Insert(name, 1);
    } else {
      m_array->SetAt(1, name);
    }
  }
  while (m_array->GetCount() > length) m_array->RemoveAt(m_array->GetCount() - 1);
  for (uint32_t i = 2; i < length; ++i) {
    if (i < m_array->GetCount()) {
      m_array->SetAt(i, m_factory->CreateNull(false));
    } else {
      m_array->Insert(m_factory->CreateNull(false), i);
    }
  }
}

// 0 stands for no usable zoom: another fit, a short array, a null or a value that is not finite.
double CDest::GetZoom() {
  if (GetFitType() != DestFitXYZ || m_array->GetCount() < 5) return 0;
  INumeric* zoom = m_array->GetNumericAt(4);
  const double value = zoom ? zoom->GetReal() : 0;
  return std::isfinite(value) ? value : 0;
}

void CDest::SetZoom(double zoom) {
  RequireFinite(zoom);
  if (zoom < 0) ThrowEngineError(ErrorInvalidParam);
  if (GetFitType() != DestFitXYZ) ThrowEngineError(ErrorInvalidUse);
  SetParam(4, false, zoom);
}

// Only parameters of the current fit are read or flagged. An absent one sets its flag and leaves
// the caller's variable untouched; for Fit, FitB and unknown fits the flags stay 0 and no value is
// written.
void CDest::GetParams(double& left, double& top, double& right, double& bottom, uint32_t& flags) {
  flags = 0;
  // A value that is missing, not a number, or not finite counts as absent.
  auto read = [&](uint32_t index, double& out, uint32_t flag) {
    INumeric* number = index < m_array->GetCount() ? m_array->GetNumericAt(index) : nullptr;
    if (number && std::isfinite(number->GetReal())) {
      out = number->GetReal();
    } else {
      flags |= flag;
    }
  };
  switch (GetFitType()) {
    case DestFitXYZ:
      read(2, left, DestNoLeft);
      read(3, top, DestNoTop);
      break;
    // FitR stores its edges as left, bottom, right, top, which is not the order of the arguments.
    case DestFitR:
      read(2, left, DestNoLeft);
      read(3, bottom, DestNoBottom);
      read(4, right, DestNoRight);
      read(5, top, DestNoTop);
      break;
    case DestFitH:
    case DestFitBH:
      read(2, top, DestNoTop);
      break;
    case DestFitV:
    case DestFitBV:
      read(2, left, DestNoLeft);
      break;
    default:
      break;
  }
}

void CDest::SetParams(uint32_t flags, double left, double top, double right, double bottom) {
  const int32_t fit = GetFitType();
  // Checked before anything is written.
  if (!(flags & DestNoLeft)) RequireFinite(left);
  if (!(flags & DestNoTop)) RequireFinite(top);
  // Right and bottom are stored for FitR alone, so other fits accept any value there. Left and
  // top, unless flagged absent, are tested for every fit, even where the switch below drops them.
  if (fit == DestFitR) {
    if (!(flags & DestNoRight)) RequireFinite(right);
    if (!(flags & DestNoBottom)) RequireFinite(bottom);
  }
  switch (fit) {
    case DestFitXYZ:
      SetParam(2, flags & DestNoLeft, left);
      SetParam(3, flags & DestNoTop, top);
      break;
    case DestFitR:
      SetParam(2, flags & DestNoLeft, left);
      SetParam(3, flags & DestNoBottom, bottom);
      SetParam(4, flags & DestNoRight, right);
      SetParam(5, flags & DestNoTop, top);
      break;
    case DestFitH:
    case DestFitBH:
      SetParam(2, flags & DestNoTop, top);
      break;
    case DestFitV:
    case DestFitBV:
      SetParam(2, flags & DestNoLeft, left);
      break;
    default:
      break;
  }
}

// Fills the array with nulls up to `index` first: index 4 on [page /XYZ] puts nulls at 2 and 3 and
// appends the value. Later elements are left alone, so SetParams on an XYZ destination keeps its
// zoom. A value that is already there is not written again.
void CDest::SetParam(uint32_t index, bool absent, double value) {
  while (m_array->GetCount() < index) m_array->Insert(m_factory->CreateNull(false), m_array->GetCount());
  IObject* element = absent ? static_cast<IObject*>(m_factory->CreateNull(false)) : nullptr;
  if (index < m_array->GetCount()) {
    if (!absent) {
      INumeric* current = m_array->GetNumericAt(index);
      if (current && current->GetReal() == value) return;
      element = MakeNumber(m_factory, value);
    } else if (m_array->GetResolvedAt(index) && m_array->GetResolvedAt(index)->GetType() == ObjectNull) {
      return;
    }
    m_array->SetAt(index, element);
    return;
  }
  m_array->Insert(absent ? element : MakeNumber(m_factory, value), index);
}

}  // namespace PDF
}  // namespace TQ
