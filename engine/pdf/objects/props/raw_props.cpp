/*
 * Turns a text key into an array index or a dictionary name, looks up the resolved value and
 * checks its type before casting it. Both views share the helpers at the top, so kinds, text,
 * children and stream data are interpreted alike. Writers build a new value with the document's
 * factory and put it under the key; only a dictionary view given stream data without a key changes
 * its own object in place. GetChild returns another view through ViewOf, so callers walk a nested
 * structure one view at a time. Failures are raised as engine errors, and the code for the same
 * mishap can differ between the two views.
 */
#include "engine/pdf/objects/props/raw_props.h"

#include <string>

#include "engine/content/model/mark_properties.h"
#include "engine/foundation/errors.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/dom/flate_stream.h"
#include "engine/pdf/objects/model/indirect.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"

namespace TQ {
namespace PDF {

namespace {

// No length is passed, so the text must end in a zero, and callers check it for null first.
AString AnsiBytes(const char16_t* text) {
  return OS::CSystemTools::Instance()->WideToMultiByte(text, -1, OS::CodePageAnsi);
}

// Uses the same code page as AnsiBytes, so a key handed out by GetKeyAt can be passed back to find
// its entry. The length comes from the byte string.
ISmartPtr<IStr> AnsiText(const AString& bytes) {
  return CRefString::CreateFromWide(OS::CSystemTools::Instance()->MultiByteToWide(
      bytes.data(), static_cast<int32_t>(bytes.size()), OS::CodePageAnsi));
}

const char16_t* RequireKey(const char16_t* key) {
  if (!key) ThrowEngineError(ErrorInvalidParam);
  return key;
}

// The key of an array view read as a decimal number the way the C library reads one: leading
// blanks and a sign allowed, digits up to the first other character, 0 when there are none.
// Negative and oversized numbers name no element.
uint32_t IndexOf(const char16_t* key) {
  // A null key raises ErrorInvalidParam here, before the first character is read. An empty key has
  // no digits and therefore means element 0.
  const char16_t* p = RequireKey(key);
  while (*p == u' ' || (*p >= u'\t' && *p <= u'\r')) ++p;
  bool negative = false;
  // Only one sign is consumed: "-3" sets the flag and leaves "3", while "+-3" stops at the second
  // sign and yields 0.
  if (*p == u'+' || *p == u'-') negative = *p++ == u'-';
  uint64_t value = 0;
  for (; *p >= u'0' && *p <= u'9'; ++p) {
    value = value * 10 + static_cast<uint64_t>(*p - u'0');
    // Checked after each digit, so the 64-bit value stays far from wrapping however long the key
    // is: "4294967296" leaves the loop at its last digit.
    if (value > UINT32_MAX) return UINT32_MAX;
  }
  // UINT32_MAX fails the callers' comparison with the element count, so "-3" is refused like any
  // index too large. "-0" is still element 0, and "12abc" is element 12.
  return negative && value != 0 ? UINT32_MAX : static_cast<uint32_t>(value);
}

// A null value, such as an array element that resolves to nothing, and any type without a case
// both give RawPropNone rather than an error.
int32_t KindOf(IObject* value) {
  switch (value ? value->GetType() : 0) {
    case ObjectName:
      return RawPropName;
    case ObjectString:
      return RawPropString;
    case ObjectNumeric:
      return RawPropNumber;
    case ObjectBoolean:
      return RawPropBoolean;
    case ObjectDictionary:
      return RawPropDictionary;
    case ObjectArray:
      return RawPropArray;
    case ObjectStream:
      return RawPropStream;
    default:
      return RawPropNone;
  }
}

// Text of a name (ANSI bytes) or of a string (decoded); any other value raises `otherwise`.
ISmartPtr<IStr> TextOf(IObject* value, EngineErrorCode otherwise) {
  // Names hold raw bytes and are widened with the code page that TextValue used to write them;
  // strings do their own decoding.
  if (value && value->GetType() == ObjectName) return AnsiText(static_cast<IName*>(value)->GetValue());
  if (value && value->GetType() == ObjectString) return static_cast<IString*>(value)->GetText();
  ThrowEngineError(otherwise);
}

// A name takes the text's ANSI bytes, whereas a string receives the UTF-16 text unconverted, so
// only the name form is limited to the characters of the code page.
IObject* TextValue(IObjectFactory* factory, const char16_t* text, bool asName) {
  if (!text) ThrowEngineError(ErrorInvalidParam);
  if (asName) {
    const AString bytes = AnsiBytes(text);
    return factory->CreateName(std::string_view(bytes.data(), bytes.size()), true, false);
  }
  return factory->CreateTextString(std::u16string_view(text), false);
}

IObject* ContainerValue(IObjectFactory* factory, bool asDictionary) {
  if (asDictionary) return factory->CreateDictionary(nullptr, false);
  return factory->CreateArray(false);
}

template <class I>
ISmartPtr<IRawProps> ViewOf(IObject* value, IDOMService* dom, EngineErrorCode otherwise) {
  const int32_t type = value ? value->GetType() : 0;
  // A stream is also a dictionary here, so its view shows the stream's entries, and the data is
  // reached by calling GetStreamData without a key.
  if (type == ObjectDictionary || type == ObjectStream) {
    return ISmartPtr<IRawProps>::Adopt(new CDictRawProps<I>(static_cast<IDictionary*>(value)));
  }
  if (type == ObjectArray) {
    // An array view is handed its document, while a dictionary view asks its dictionary for it.
    return ISmartPtr<IRawProps>::Adopt(new CArrayRawProps<I>(static_cast<IArray*>(value), dom));
  }
  ThrowEngineError(otherwise);
}

ISmartPtr<IStream> DecodedData(IObject* value) {
  if (!value || value->GetType() != ObjectStream) ThrowEngineError(ErrorInvalidUse);
  ISmartPtr<IStream> data;
  // The caller gets the data through the out parameter; a null value or one of another type has
  // already raised ErrorInvalidUse.
  static_cast<IStreamObject*>(value)->GetDecodedData(data, true);
  return data;
}

IStream* RequireEngineStream(ISequentialStream* data) {
  // A null argument fails the cast as well, so null data and a foreign stream class both raise
  // ErrorInvalidParam. Both SetStreamData methods call this first, before anything in the document
  // changes.
  IStream* stream = dynamic_cast<IStream*>(data);
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  return stream;
}

// A new stream of the data, compressed, under a reference.
IObject* StreamReference(IDOMService* dom, IStream* data) {
  if (!dom) ThrowEngineError(ErrorInvalidUse);
  // The caller may have left the position at the end after writing the data; without the rewind
  // the part before it could be missed.
  data->Rewind();
  IStreamObject* stream = CreateFlateStream(dom, data);
  // PDF requires streams to be indirect objects, so the container receives a reference and not the
  // stream itself.
  return dom->GetObjectStorage()->CreateReference(stream);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Array views

template <class I>
CArrayRawProps<I>::CArrayRawProps(IArray* array, IDOMService* dom) : m_array(array), m_dom(dom) {
  // Only the array is required. With a null document the view still reads and removes elements,
  // but methods that need new values raise ErrorInvalidUse.
  if (!array) ThrowEngineError(ErrorInvalidParam);
}

template <class I>
IObjectFactory* CArrayRawProps<I>::Factory() {
  if (!m_dom) ThrowEngineError(ErrorInvalidUse);
  return m_dom->GetObjectStorage();
}

template <class I>
IObject* CArrayRawProps<I>::Element(const char16_t* key) {
  const uint32_t index = IndexOf(key);
  if (index >= m_array->GetCount()) ThrowEngineError(ErrorInvalidParam);
  // May return null when the element resolves to nothing, so each caller must handle null as well
  // as a wrong type.
  return m_array->GetResolvedAt(index);
}

template <class I>
void CArrayRawProps<I>::Store(const char16_t* key, IObject* value, int32_t beyond) {
  const uint32_t index = IndexOf(key);
  const uint32_t count = m_array->GetCount();
  if (index > count) ThrowEngineError(beyond);
  // With 3 elements, key "1" replaces the second one, "3" appends and "4" raises `beyond`. No gap
  // is ever filled with nulls.
  if (index == count) {
    m_array->Insert(value, index);
  } else {
    m_array->SetAt(index, value);
  }
}

template <class I>
uint32_t CArrayRawProps<I>::GetCount() {
  return m_array->GetCount();
}

template <class I>
ISmartPtr<IStr> CArrayRawProps<I>::GetKeyAt(uint32_t index) {
  if (index >= m_array->GetCount()) ThrowEngineError(ErrorOutOfRange);
  // The digits are ASCII, so each char widens directly to one UTF-16 unit, and IndexOf reads the
  // result back as the same index.
  const std::string digits = std::to_string(index);
  return CRefString::CreateFromWide(WString(digits.begin(), digits.end()));
}

template <class I>
int32_t CArrayRawProps<I>::GetKind(const char16_t* key) {
  return KindOf(Element(key));
}

template <class I>
ISmartPtr<IStr> CArrayRawProps<I>::GetText(const char16_t* key) {
  return TextOf(Element(key), ErrorInvalidUse);
}

template <class I>
void CArrayRawProps<I>::SetText(const char16_t* key, const char16_t* text, bool asName) {
  if (!key || !text) ThrowEngineError(ErrorInvalidParam);
  // Checked ahead of Store so that a bad index is reported before Factory can raise its own error
  // and before a value is made.
  if (IndexOf(key) > m_array->GetCount()) ThrowEngineError(ErrorOutOfRange);
  Store(key, TextValue(Factory(), text, asName), ErrorOutOfRange);
}

template <class I>
double CArrayRawProps<I>::GetNumber(const char16_t* key) {
  IObject* value = Element(key);
  if (!value || value->GetType() != ObjectNumeric) ThrowEngineError(ErrorInvalidUse);
  return static_cast<INumeric*>(value)->GetReal();
}

template <class I>
void CArrayRawProps<I>::SetNumber(const char16_t* key, double value) {
  // The argument is evaluated before Store runs, so a view without a document raises
  // ErrorInvalidUse even when the key is bad too. SetBoolean and CreateChild behave the same way.
  Store(key, Factory()->CreateNumeric(value, true, false), ErrorInvalidParam);
}

template <class I>
bool CArrayRawProps<I>::GetBoolean(const char16_t* key) {
  IObject* value = Element(key);
  if (!value || value->GetType() != ObjectBoolean) ThrowEngineError(ErrorInvalidUse);
  return static_cast<IBoolean*>(value)->GetValue();
}

template <class I>
void CArrayRawProps<I>::SetBoolean(const char16_t* key, bool value) {
  Store(key, Factory()->CreateBoolean(value, true, false), ErrorInvalidParam);
}

template <class I>
ISmartPtr<IRawProps> CArrayRawProps<I>::GetChild(const char16_t* key) {
  return ViewOf<I>(Element(key), m_dom, ErrorInvalidUse);
}

template <class I>
void CArrayRawProps<I>::CreateChild(const char16_t* key, bool asDictionary) {
  Store(key, ContainerValue(Factory(), asDictionary), ErrorInvalidParam);
}

template <class I>
ISmartPtr<IStream> CArrayRawProps<I>::GetStreamData(const char16_t* key) {
  return DecodedData(Element(key));
}

template <class I>
void CArrayRawProps<I>::SetStreamData(const char16_t* key, ISequentialStream* data) {
  IStream* stream = RequireEngineStream(data);
  const uint32_t index = IndexOf(key);
  // The key is checked before StreamReference creates objects in the document. An index equal to
  // the count passes and appends; a lower one must already hold a stream.
  if (index > m_array->GetCount()) ThrowEngineError(ErrorInvalidParam);
  if (index < m_array->GetCount()) {
    // An element whose reference leads nowhere is no stream either.
    IObject* existing = m_array->GetResolvedAt(index);
    if (!existing || existing->GetType() != ObjectStream) ThrowEngineError(ErrorInvalidUse);
  }
  Store(key, StreamReference(m_dom, stream), ErrorInvalidParam);
}

template <class I>
void CArrayRawProps<I>::Remove(const char16_t* key) {
  const uint32_t index = IndexOf(key);
  // An index equal to the count, which the setters accept as an append, names nothing to remove
  // and is refused.
  if (index >= m_array->GetCount()) ThrowEngineError(ErrorInvalidParam);
  m_array->RemoveAt(index);
}

// ---------------------------------------------------------------------------------------
// Dictionary views

template <class I>
CDictRawProps<I>::CDictRawProps(IDictionary* dictionary) : m_dictionary(dictionary) {
  if (!dictionary) ThrowEngineError(ErrorInvalidParam);
}

template <class I>
uint32_t CDictRawProps<I>::GetCount() {
  return m_dictionary->GetCount();
}

template <class I>
ISmartPtr<IStr> CDictRawProps<I>::GetKeyAt(uint32_t index) {
  if (index >= m_dictionary->GetCount()) ThrowEngineError(ErrorOutOfRange);
  return AnsiText(m_dictionary->GetEntryAt(index)->first);
}

template <class I>
int32_t CDictRawProps<I>::GetKind(const char16_t* key) {
  IObject* value = m_dictionary->GetResolved(AnsiBytes(RequireKey(key)));
  // A missing entry is an error here, whereas the array view answers RawPropNone for an element
  // that resolves to nothing.
  if (!value) ThrowEngineError(ErrorInvalidParam);
  return KindOf(value);
}

template <class I>
ISmartPtr<IStr> CDictRawProps<I>::GetText(const char16_t* key) {
  IObject* value = m_dictionary->GetResolved(AnsiBytes(RequireKey(key)));
  if (!value) ThrowEngineError(ErrorInvalidParam);
  return TextOf(value, ErrorInvalidUse);
}

template <class I>
void CDictRawProps<I>::SetText(const char16_t* key, const char16_t* text, bool asName) {
  if (!key || !text) ThrowEngineError(ErrorInvalidParam);
  m_dictionary->Set(AnsiBytes(key), TextValue(m_dictionary->GetObjectFactory(), text, asName));
}

template <class I>
double CDictRawProps<I>::GetNumber(const char16_t* key) {
  INumeric* value = m_dictionary->GetNumeric(AnsiBytes(RequireKey(key)));
  // Only a null result is seen here, so there is one error code for every failed lookup, unlike
  // GetText, which separates a missing entry from a wrong kind.
  if (!value) ThrowEngineError(ErrorInvalidUse);
  return value->GetReal();
}

template <class I>
void CDictRawProps<I>::SetNumber(const char16_t* key, double value) {
  m_dictionary->Set(AnsiBytes(RequireKey(key)),
                    m_dictionary->GetObjectFactory()->CreateNumeric(value, true, false));
}

template <class I>
bool CDictRawProps<I>::GetBoolean(const char16_t* key) {
  IBoolean* value = m_dictionary->GetBoolean(AnsiBytes(RequireKey(key)));
  if (!value) ThrowEngineError(ErrorInvalidUse);
  return value->GetValue();
}

template <class I>
void CDictRawProps<I>::SetBoolean(const char16_t* key, bool value) {
  m_dictionary->Set(AnsiBytes(RequireKey(key)),
                    m_dictionary->GetObjectFactory()->CreateBoolean(value, true, false));
}

template <class I>
ISmartPtr<IRawProps> CDictRawProps<I>::GetChild(const char16_t* key) {
  // A missing entry and a value that is no container both raise ErrorInvalidParam; the array view
  // raises ErrorInvalidUse for the second case.
  return ViewOf<I>(m_dictionary->GetResolved(AnsiBytes(RequireKey(key))), m_dictionary->GetDOM(),
                   ErrorInvalidParam);
}

template <class I>
void CDictRawProps<I>::CreateChild(const char16_t* key, bool asDictionary) {
  // The new empty container is set without looking at what the key held before. GetChild then
  // gives the view to fill it.
  m_dictionary->Set(AnsiBytes(RequireKey(key)),
                    ContainerValue(m_dictionary->GetObjectFactory(), asDictionary));
}

template <class I>
ISmartPtr<IStream> CDictRawProps<I>::GetStreamData(const char16_t* key) {
  if (!key) {
    // Tested here although DecodedData tests it again, so that a plain dictionary asked for its
    // own data raises ErrorInvalidParam and not ErrorInvalidUse.
    if (m_dictionary->GetType() != ObjectStream) ThrowEngineError(ErrorInvalidParam);
    return DecodedData(m_dictionary);
  }
  IObject* value = m_dictionary->GetResolved(AnsiBytes(key));
  if (!value) ThrowEngineError(ErrorInvalidParam);
  return DecodedData(value);
}

template <class I>
void CDictRawProps<I>::SetStreamData(const char16_t* key, ISequentialStream* data) {
  IStream* stream = RequireEngineStream(data);
  IDOMService* dom = m_dictionary->GetDOM();
  if (key) {
    const AString name = AnsiBytes(key);
    IObject* existing = m_dictionary->GetResolved(name);
    // A missing entry is accepted and created, and so is one that resolves to nothing, which the
    // array view refuses. A value of any other kind is never overwritten.
    if (existing && existing->GetType() != ObjectStream) ThrowEngineError(ErrorInvalidUse);
    m_dictionary->Set(name, StreamReference(dom, stream));
    return;
  }
  // The view's own stream takes the data, compressed through its own filter chain.
  if (m_dictionary->GetType() != ObjectStream || !dom) ThrowEngineError(ErrorInvalidParam);
  auto* own = static_cast<IStreamObject*>(m_dictionary);
  IObjectFactory* factory = m_dictionary->GetObjectFactory();
  // These parameters belong to the previous filters. Left in place, a predictor set for the old
  // data, for instance, would make readers decode the new data wrongly.
  own->Remove("DecodeParms");
  // Must be set before EncodeStream, which compresses through the filters the stream names at that
  // moment.
  own->Set("Filter", factory->CreateName("FlateDecode", true, false));
  own->Set("Length", factory->CreateNumeric(static_cast<double>(stream->GetSize()), true, false));
  stream->Rewind();
  ISmartPtr<IStream> holder(stream);
  dom->EncodeStream(own, holder, nullptr);
}

template <class I>
void CDictRawProps<I>::Remove(const char16_t* key) {
  m_dictionary->Remove(AnsiBytes(RequireKey(key)));
}

// The method bodies are visible only in this source file, so each flavour used elsewhere must be
// instantiated here or it will not link. Array and dictionary views create each other through
// ViewOf, so a new flavour needs both lines.
template class CArrayRawProps<IRawProps>;
template class CArrayRawProps<Content::IMarkPropertiesEx>;
template class CDictRawProps<IRawProps>;
template class CDictRawProps<Content::IMarkPropertiesEx>;

}  // namespace PDF
}  // namespace TQ
