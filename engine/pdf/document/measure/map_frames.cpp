/*
 * Reads and edits the map frames under a page's "LGIDict" entry, working directly on the PDF
 * objects. CMapFrames finds, adds and removes frame dictionaries; CMapFrame reads and writes a
 * frame's matrix, and hands out its coordinate systems and the wrappers of its registration points
 * and neatline. These wrappers work on the frame's own arrays, so an edit needs no separate step
 * to store it. Reading is lenient, with numbers accepted as strings and unreadable ones taken as
 * 0, while a bad point or frame index throws ErrorOutOfRange.
 */
#include "engine/pdf/document/measure/map_frames.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

#include "engine/foundation/errors.h"
#include "engine/pdf/document/properties/document_values.h"
#include "engine/pdf/document/walk_guard.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/values/dict_values.h"

namespace TQ {
namespace OGC {

using PDF::IArray;
using PDF::IDictionary;
using PDF::IObject;
using PDF::IObjectFactory;

namespace {

// Follows an indirect reference to its target, so that the type tests in ReadLooseNumber see the
// value itself.
IObject* Resolved(IObject* element) {
  if (element && element->GetType() == PDF::ObjectIndirect)
    return static_cast<PDF::IIndirect*>(element)->Resolve();
  return element;
}

// A missing element reads as 0, so short arrays need no special case in the callers.
double LooseAt(IArray* array, uint32_t index) {
  return index < array->GetCount() ? ReadLooseNumber(array->GetResolvedAt(index)) : 0;
}

IObject* MakeValue(IObjectFactory* factory, double value, bool asStrings) {
  // Checked ahead of both forms, since text made from an infinity or NaN would not read back as a
  // number.
  PDF::RequireFinite(value);
  if (!asStrings) return PDF::MakeNumber(factory, value);
  return factory->CreateString(NumberToText12(value), true, false);
}

void Append(IArray* array, IObject* value) { array->Insert(value, array->GetCount()); }

}  // namespace

// Accepts a number or a string that starts with one: " +12.5 m" gives 12.5, as blanks and a plus
// are skipped and the rest after the number is ignored. Anything else gives 0, which a caller
// cannot tell from a real 0.
double ReadLooseNumber(IObject* element) {
  element = Resolved(element);
  if (!element) return 0;
  if (element->GetType() == PDF::ObjectNumeric) return static_cast<PDF::INumeric*>(element)->GetReal();
  if (element->GetType() != PDF::ObjectString) return 0;
  const AString& text = static_cast<PDF::IString*>(element)->GetValue();
  const char* at = text.data();
  const char* end = at + text.size();
  while (at < end && (*at == ' ' || *at == '\t' || *at == '\r' || *at == '\n')) ++at;
  if (at < end && *at == '+') ++at;
  // Only digits, a sign and a point start a number here: from_chars would also take "inf" and
  // "nan", which have no place in a coordinate.
  if (at == end || !(std::isdigit(static_cast<unsigned char>(*at)) || *at == '-' || *at == '.')) return 0;
  double value = 0;
  const auto [stop, error] = std::from_chars(at, end, value);
  if (error != std::errc() || stop == at || !std::isfinite(value)) return 0;
  return value;
}

std::string NumberToText12(double value) {
  char text[64];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 12);
  std::string out = error == std::errc() ? std::string(text, end) : std::string("0");
  const size_t exponent = out.find('e');
  if (out.find('.') == std::string::npos) {
    if (exponent == std::string::npos) {
      out += '.';
    } else {
      // The point has to go before the exponent; at the end it would follow the exponent's digits
      // and not belong to the number.
      out.insert(exponent, ".");
    }
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Registration points

CGeoRegPoints::CGeoRegPoints(IArray* points, IObjectFactory* factory, bool asStrings)
    : m_points(points), m_factory(factory), m_asStrings(asStrings) {
  if (!points || !factory) ThrowEngineError(ErrorInvalidUse);
}

IObject* CGeoRegPoints::Number(double value) { return MakeValue(m_factory, value, m_asStrings); }

uint32_t CGeoRegPoints::GetCount() { return m_points->GetCount(); }

// Returns the array of one point. For reading, an entry that is not an array gives null; for
// writing it is replaced by a new empty array, which drops what was there.
IArray* CGeoRegPoints::Inner(uint32_t index, bool forWriting) {
  if (index >= GetCount()) ThrowEngineError(ErrorOutOfRange);
  IArray* inner = m_points->GetArrayAt(index);
  if (inner || !forWriting) return inner;
  inner = m_factory->CreateArray(false);
  m_points->SetAt(index, inner);
  return inner;
}

// An entry holds the device point at 0 and 1 and the geographic point at 2 and 3. An entry without
// an array reads as (0, 0).
void CGeoRegPoints::GetDevicePoint(uint32_t index, tq_point& point) {
  IArray* inner = Inner(index, false);
  point = tq_point(0, 0);
  if (!inner) return;
  point = tq_point(LooseAt(inner, 0), LooseAt(inner, 1));
}

void CGeoRegPoints::GetGeoPoint(uint32_t index, tq_point& point) {
  IArray* inner = Inner(index, false);
  point = tq_point(0, 0);
  if (!inner || inner->GetCount() < 3) return;
  point = tq_point(LooseAt(inner, 2), LooseAt(inner, 3));
}

void CGeoRegPoints::SetDevicePoint(uint32_t index, const tq_point& point) {
  if (index >= GetCount()) ThrowEngineError(ErrorOutOfRange);
  // Both values are made before Inner may replace the entry, so an exception from making them
  // leaves the list as it was.
  IObject* x = Number(point.x);
  IObject* y = Number(point.y);
  IArray* inner = Inner(index, true);
  const uint32_t count = inner->GetCount();
  // Elements from 2 on are not touched, so a geographic point already stored survives a change of
  // the device point.
  if (count >= 2) {
    inner->SetAt(0, x);
    inner->SetAt(1, y);
  } else if (count == 1) {
    inner->SetAt(0, x);
    Append(inner, y);
  } else {
    Append(inner, x);
    Append(inner, y);
  }
}

// Brings an entry of any length to at least four elements, in the same order of steps as
// SetDevicePoint.
void CGeoRegPoints::SetGeoPoint(uint32_t index, const tq_point& point) {
  if (index >= GetCount()) ThrowEngineError(ErrorOutOfRange);
  IObject* x = Number(point.x);
  IObject* y = Number(point.y);
  IArray* inner = Inner(index, true);
  const uint32_t count = inner->GetCount();
  if (count < 3) {
    while (inner->GetCount() < 2) Append(inner, PDF::MakeNumber(m_factory, 0));
    Append(inner, x);
    Append(inner, y);
  } else if (count == 3) {
    inner->SetAt(2, x);
    Append(inner, y);
  } else {
    inner->SetAt(2, x);
    inner->SetAt(3, y);
  }
}

// An index equal to the count appends. The new entry has only a device point, so its geographic
// point reads as (0, 0) until SetGeoPoint extends it.
void CGeoRegPoints::InsertPoint(uint32_t index, const tq_point& point) {
  if (index > GetCount()) ThrowEngineError(ErrorOutOfRange);
  IObject* x = Number(point.x);
  IObject* y = Number(point.y);
  IArray* inner = m_factory->CreateArray(false);
  Append(inner, x);
  Append(inner, y);
  m_points->Insert(inner, index);
}

void CGeoRegPoints::RemovePoint(uint32_t index) {
  if (index >= GetCount()) ThrowEngineError(ErrorOutOfRange);
  m_points->RemoveAt(index);
}

// ---------------------------------------------------------------------------------------------
// Neatline

CPointsArray::CPointsArray(IArray* points, IObjectFactory* factory, bool asStrings)
    : m_points(points), m_factory(factory), m_asStrings(asStrings) {
  if (!points || !factory) ThrowEngineError(ErrorInvalidUse);
}

IObject* CPointsArray::Number(double value) { return MakeValue(m_factory, value, m_asStrings); }

// The neatline is a flat list x0 y0 x1 y1 and so on, two elements per point. An odd element at the
// end is not counted: five elements are two points.
uint32_t CPointsArray::GetCount() { return m_points->GetCount() / 2; }

void CPointsArray::GetPoint(uint32_t index, tq_point& point) {
  if (index >= GetCount()) ThrowEngineError(ErrorOutOfRange);
  point = tq_point(LooseAt(m_points, 2 * index), LooseAt(m_points, 2 * index + 1));
}

void CPointsArray::SetPoint(uint32_t index, const tq_point& point) {
  if (index >= GetCount()) ThrowEngineError(ErrorOutOfRange);
  IObject* x = Number(point.x);
  IObject* y = Number(point.y);
  m_points->SetAt(2 * index, x);
  m_points->SetAt(2 * index + 1, y);
}

void CPointsArray::InsertPoint(uint32_t index, const tq_point& point) {
  if (index > GetCount()) ThrowEngineError(ErrorOutOfRange);
  IObject* x = Number(point.x);
  IObject* y = Number(point.y);
  // y goes in first and x then pushes it one place up, so both calls use the same index and the
  // pair ends as x, y.
  m_points->Insert(y, 2 * index);
  m_points->Insert(x, 2 * index);
}

void CPointsArray::RemovePoint(uint32_t index) {
  if (index >= GetCount()) ThrowEngineError(ErrorOutOfRange);
  // The higher place goes first; removing x first would move y down, and the second call would
  // take the x of the next point.
  m_points->RemoveAt(2 * index + 1);
  m_points->RemoveAt(2 * index);
}

// ---------------------------------------------------------------------------------------------
// Frame

bool CMapFrame::GetCTM(tq_matrix& matrix) {
  IArray* ctm = GetDictionary()->GetArray("CTM");
  if (!ctm) return false;
  matrix.SetIdentity();
  double* coefficients[6] = {&matrix.a, &matrix.b, &matrix.c, &matrix.d, &matrix.e, &matrix.f};
  // With fewer than six elements the others keep their identity values: [2 0 0 2] gives a scale of
  // 2 without a shift. Elements after the sixth are ignored.
  const uint32_t count = ctm->GetCount() < 6 ? ctm->GetCount() : 6;
  for (uint32_t i = 0; i < count; ++i) *coefficients[i] = LooseAt(ctm, i);
  return true;
}

void CMapFrame::SetCTM(const tq_matrix& matrix, bool asStrings) {
  const double values[6] = {matrix.a, matrix.b, matrix.c, matrix.d, matrix.e, matrix.f};
  // All six are checked before anything is created or set.
  PDF::RequireFinite(values, 6);
  IObjectFactory* factory = GetDictionary()->GetObjectFactory();
  if (!asStrings) {
    GetDictionary()->Set("CTM", PDF::MatrixToArray(factory, matrix));
    return;
  }
  IArray* ctm = factory->CreateArray(false);
  for (double value : values) Append(ctm, MakeValue(factory, value, true));
  GetDictionary()->Set("CTM", ctm);
}

// The wrapper is made on first use and owned by the frame, so the pointer must not outlive it.
// Later calls return the same wrapper, and `asStrings` matters only in the call that makes it.
// Without `create`, a missing array gives null and the dictionary is not changed.
CGeoRegPoints* CMapFrame::GetRegistration(bool create, bool asStrings) {
  if (m_registration) return m_registration.get();
  IArray* points = GetDictionary()->GetArray("Registration");
  if (!points) {
    if (!create) return nullptr;
    points = GetDictionary()->GetObjectFactory()->CreateArray(false);
    GetDictionary()->Set("Registration", points);
  }
  m_registration = std::make_unique<CGeoRegPoints>(points, GetDictionary()->GetObjectFactory(), asStrings);
  return m_registration.get();
}

// Works as GetRegistration does, with the flat array of the neatline.
CPointsArray* CMapFrame::GetNeatline(bool create, bool asStrings) {
  if (m_neatline) return m_neatline.get();
  IArray* points = GetDictionary()->GetArray("Neatline");
  if (!points) {
    if (!create) return nullptr;
    points = GetDictionary()->GetObjectFactory()->CreateArray(false);
    GetDictionary()->Set("Neatline", points);
  }
  m_neatline = std::make_unique<CPointsArray>(points, GetDictionary()->GetObjectFactory(), asStrings);
  return m_neatline.get();
}

// A new system gets the key as its Type name and is stored by reference. Without `create` a
// missing one gives null.
ISmartPtr<CCoordRefSystem> CMapFrame::System(const char* key, bool create) {
  if (IDictionary* system = GetDictionary()->GetDictionary(key)) return GetOrCreateCoordRefSystem(system);
  if (!create) return nullptr;
  IObjectFactory* factory = GetDictionary()->GetObjectFactory();
  IDictionary* system = factory->CreateDictionary(nullptr, false);
  system->Set("Type", factory->CreateName(key, true, false));
  GetDictionary()->Set(key, factory->CreateReference(system));
  return GetOrCreateCoordRefSystem(system);
}

ISmartPtr<CMapFrame> GetOrCreateMapFrame(IDictionary* frame) {
  return PDF::GetOrCreateDocObject<CMapFrame>(frame);
}

// ---------------------------------------------------------------------------------------------
// Frames of a page

CMapFrames::CMapFrames(IDictionary* page) : m_page(page) {
  if (!page) ThrowEngineError(ErrorInvalidUse);
}

// With `create` the result is a list in any case, and the page entry is changed if it was not one.
// Without it the page is left as it is and the result may be null.
IArray* CMapFrames::Frames(bool create) {
  IArray* frames = m_page->GetArray("LGIDict");
  if (frames || !create) return frames;
  IObjectFactory* factory = m_page->GetObjectFactory();
  frames = factory->CreateArray(false);
  // A single frame dictionary is kept as the first of the list.
  if (IObject* single = m_page->Get("LGIDict"); single && m_page->GetDictionary("LGIDict"))
    Append(frames, single);
  // Replaces the entry only after the single frame was fetched from it; the other way round the
  // frame would no longer be found under the key.
  m_page->Set("LGIDict", frames);
  return frames;
}

uint32_t CMapFrames::GetCount() {
  IArray* frames = Frames(false);
  return frames ? frames->GetCount() : 0;
}

ISmartPtr<CMapFrame> CMapFrames::GetAt(uint32_t index) {
  IArray* frames = Frames(false);
  if (!frames || index >= frames->GetCount()) ThrowEngineError(ErrorOutOfRange);
  // An element of the list that is not a dictionary is an error in the file, not in the index,
  // hence the other error code.
  IDictionary* frame = frames->GetDictionaryAt(index);
  if (!frame) ThrowEngineError(ErrorInvalidFormat);
  return GetOrCreateMapFrame(frame);
}

// The largest index is cut down to the count in InsertAt, so the frame goes to the end.
ISmartPtr<CMapFrame> CMapFrames::Add() { return InsertAt(Frames(true), UINT32_MAX); }

ISmartPtr<CMapFrame> CMapFrames::Insert(uint32_t index) {
  // Tested before Frames(true), so a refused index does not create or convert the list.
  if (index > GetCount()) ThrowEngineError(ErrorOutOfRange);
  return InsertAt(Frames(true), index);
}

ISmartPtr<CMapFrame> CMapFrames::InsertAt(IArray* frames, uint32_t index) {
  if (index > frames->GetCount()) index = frames->GetCount();
  IObjectFactory* factory = m_page->GetObjectFactory();
  IDictionary* frame = factory->CreateDictionary(nullptr, false);
  frame->Set("Type", factory->CreateName("LGIDict", true, false));
  // The list holds a reference, while the returned frame wraps the new dictionary itself, so what
  // the caller sets there belongs to the listed frame.
  frames->Insert(factory->CreateReference(frame), index);
  return GetOrCreateMapFrame(frame);
}

void CMapFrames::RemoveAt(uint32_t index) {
  IArray* frames = Frames(false);
  if (!frames || index >= frames->GetCount()) ThrowEngineError(ErrorOutOfRange);
  // Removing the last frame takes the whole entry off the page, so no empty list stays behind.
  if (frames->GetCount() > 1) {
    frames->RemoveAt(index);
  } else {
    m_page->Remove("LGIDict");
  }
}

}  // namespace OGC
}  // namespace TQ
