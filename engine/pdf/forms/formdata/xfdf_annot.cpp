#include "engine/pdf/forms/formdata/xfdf_annot.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/base64.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/pdf/annotations/classes/stamp.h"
#include "engine/pdf/filters/filter.h"
#include "engine/pdf/filters/filter_factory.h"
#include "engine/pdf/forms/formdata/export_as.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"

namespace TQ {
namespace PDF {
namespace XFDF {

namespace {

enum Kind : uint32_t {
  KText = 0x1,
  KFreeText = 0x4,
  KLine = 0x8,
  KSquare = 0x10,
  KCircle = 0x20,
  KPolygon = 0x40,
  KPolyLine = 0x80,
  KHighlight = 0x100,
  KUnderline = 0x200,
  KSquiggly = 0x400,
  KStrikeOut = 0x800,
  KCaret = 0x1000,
  KStamp = 0x2000,
  KInk = 0x4000,
  KPopup = 0x8000,
  KFileAttachment = 0x10000,
  KSound = 0x20000,
};

struct KindName {
  uint32_t kind;
  const char16_t* element;
  const char* subtype;
};
constexpr KindName kKinds[] = {
    {KText, u"text", "Text"},
    {KFreeText, u"freetext", "FreeText"},
    {KLine, u"line", "Line"},
    {KSquare, u"square", "Square"},
    {KCircle, u"circle", "Circle"},
    {KPolygon, u"polygon", "Polygon"},
    {KPolyLine, u"polyline", "PolyLine"},
    {KHighlight, u"highlight", "Highlight"},
    {KUnderline, u"underline", "Underline"},
    {KSquiggly, u"squiggly", "Squiggly"},
    {KStrikeOut, u"strikeout", "StrikeOut"},
    {KCaret, u"caret", "Caret"},
    {KStamp, u"stamp", "Stamp"},
    {KInk, u"ink", "Ink"},
    {KPopup, u"popup", "Popup"},
    {KFileAttachment, u"fileattachment", "FileAttachment"},
    {KSound, u"sound", "Sound"},
};

const char* SubtypeOf(uint32_t kind) {
  for (const KindName& k : kKinds)
    if (k.kind == kind) return k.subtype;
  return nullptr;
}

constexpr bool IsMarkup(uint32_t kind) { return kind != KPopup; }

// ---- text helpers

WString Wide(std::string_view ascii) { return WString(ascii.begin(), ascii.end()); }

AString Narrow(const char16_t* text) {
  AString out;
  if (!text) return out;
  for (; *text; ++text) out.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
  return out;
}

WString TextOf(IString* string) {
  ISmartPtr<IStr> text = string->GetText();
  return WString(text->GetText());
}

const char16_t* Attr(XML::Node* element, const char16_t* name) {
  const char16_t* value = element->GetAttribute(name);
  return value && *value ? value : nullptr;
}

void SetAttr(XML::Node* element, const char16_t* name, std::string_view value) {
  element->SetAttribute(name, Wide(value).c_str());
}

// The engine's number text: "0" below 5e-7, at most six decimals, no trailing zeros.
AString NumberText(double value) {
  if (!std::isfinite(value) || std::fabs(value) < 5e-7) return "0";
  char buffer[64];
  std::snprintf(buffer, sizeof(buffer), "%.6f", value);
  AString text(buffer);
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  if (text == "-0") text = "0";
  return text;
}

AString Fixed(double value, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof(buffer), "%.*f", decimals, std::isfinite(value) ? value : 0.0);
  return buffer;
}

// Numbers separated by ","; reading stops at the first number not followed by ",", and at `max`.
tq_vector<double> ParseNumberList(const char16_t* text, size_t max) {
  tq_vector<double> numbers;
  if (!text) return numbers;
  const AString narrow = Narrow(text);
  const char* at = narrow.data();
  const char* end = at + narrow.size();
  while (numbers.size() < max) {
    while (at < end && (*at == ' ' || *at == '\t' || *at == '\n' || *at == '\r')) ++at;
    if (at < end && *at == '+') ++at;
    double value = 0;
    auto [next, error] = std::from_chars(at, end, value);
    if (error != std::errc() || !std::isfinite(value)) break;
    numbers.push_back(value);
    at = next;
    while (at < end && (*at == ' ' || *at == '\t' || *at == '\n' || *at == '\r')) ++at;
    if (at >= end || *at != ',') break;
    ++at;
  }
  return numbers;
}

double ParseNumber(const char16_t* text) {
  tq_vector<double> numbers = ParseNumberList(text, 1);
  return numbers.empty() ? 0 : numbers[0];
}

AString JoinNumbers(IArray* array) {
  AString text;
  for (uint32_t i = 0; array && i < array->GetCount(); ++i) {
    INumeric* number = array->GetNumericAt(i);
    if (!text.empty()) text.push_back(',');
    text += NumberText(number ? number->GetReal() : 0);
  }
  return text;
}

// ---- PDF helpers

IArray* NumberArray(IObjectFactory* factory, const tq_vector<double>& numbers) {
  IArray* array = factory->CreateArray(false);
  for (double n : numbers) array->Add(factory->CreateNumeric(n, false, false));
  return array;
}

void SetText(IDictionary* dictionary, std::string_view key, const char16_t* text) {
  if (!text) return;
  dictionary->Set(key, dictionary->GetObjectFactory()->CreateTextString(std::u16string_view(text), false));
}

void SetName(IDictionary* dictionary, std::string_view key, std::string_view name) {
  dictionary->Set(key, dictionary->GetObjectFactory()->CreateName(name, false, false));
}

void WriteText(XML::Node* element, const char16_t* name, IDictionary* dictionary, std::string_view key) {
  if (IString* text = dictionary->GetString(key)) element->SetAttribute(name, TextOf(text).c_str());
}

void WriteName(XML::Node* element, const char16_t* name, IDictionary* dictionary, std::string_view key) {
  if (IName* value = dictionary->GetName(key)) SetAttr(element, name, value->GetValue());
}

// ---- colours

bool ColorText(IArray* color, AString& text) {
  if (!color) return false;
  double r, g, b;
  auto c = [&](uint32_t i) {
    INumeric* n = color->GetNumericAt(i);
    return n ? std::clamp(n->GetReal(), 0.0, 1.0) : 0.0;
  };
  switch (color->GetCount()) {
    case 1:
      r = g = b = c(0);
      break;
    case 3:
      r = c(0), g = c(1), b = c(2);
      break;
    case 4:
      r = (1 - c(0)) * (1 - c(3)), g = (1 - c(1)) * (1 - c(3)), b = (1 - c(2)) * (1 - c(3));
      break;
    default:
      return false;
  }
  char buffer[16];
  std::snprintf(buffer, sizeof(buffer), "#%02X%02X%02X", static_cast<int>(std::lround(r * 255)),
                static_cast<int>(std::lround(g * 255)), static_cast<int>(std::lround(b * 255)));
  text = buffer;
  return true;
}

IArray* ParseXfdfColor(const char16_t* text, IObjectFactory* factory) {
  if (!text || *text != u'#') return nullptr;
  uint32_t value = 0;
  int digits = 0;
  for (const char16_t* p = text + 1; *p && digits < 6; ++p, ++digits) {
    const char16_t c = *p;
    int d;
    if (c >= u'0' && c <= u'9')
      d = c - u'0';
    else if (c >= u'a' && c <= u'f')
      d = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
      d = c - u'A' + 10;
    else
      break;
    value = value * 16 + static_cast<uint32_t>(d);
  }
  return NumberArray(factory,
                     {((value >> 16) & 255) / 255.0, ((value >> 8) & 255) / 255.0, (value & 255) / 255.0});
}

void WriteColor(XML::Node* element, const char16_t* name, IDictionary* dictionary, std::string_view key) {
  AString text;
  if (ColorText(dictionary->GetArray(key), text)) SetAttr(element, name, text);
}

void ReadColor(XML::Node* element, const char16_t* name, IDictionary* dictionary, std::string_view key) {
  if (IArray* color = ParseXfdfColor(Attr(element, name), dictionary->GetObjectFactory()))
    dictionary->Set(key, color);
}

// ---- flags

struct FlagName {
  uint32_t bit;
  const char* name;
};
constexpr FlagName kFlagNames[] = {{0x1, "invisible"}, {0x2, "hidden"},    {0x4, "print"},
                                   {0x40, "readonly"}, {0x80, "locked"},   {0x100, "togglenoview"},
                                   {0x8, "nozoom"},    {0x10, "norotate"}, {0x20, "noview"}};

uint32_t ParseFlags(const char16_t* text) {
  uint32_t flags = 0;
  const AString narrow = Narrow(text);
  size_t start = 0;
  while (start <= narrow.size()) {
    size_t comma = narrow.find(',', start);
    if (comma == AString::npos) comma = narrow.size();
    const std::string_view token(narrow.data() + start, comma - start);
    if (!token.empty()) {
      switch (token[0]) {
        case 'h':
          flags |= 0x2;
          break;
        case 'i':
          flags |= 0x1;
          break;
        case 'l':
          flags |= 0x80;
          break;
        case 'p':
          flags |= 0x4;
          break;
        case 'r':
          flags |= 0x40;
          break;
        case 't':
          flags |= 0x100;
          break;
        case 'n':
          if (token.size() > 2 && token[1] == 'o') {
            if (token[2] == 'r')
              flags |= 0x10;
            else if (token[2] == 'v')
              flags |= 0x20;
            else if (token[2] == 'z')
              flags |= 0x8;
          }
          break;
        default:
          break;
      }
    }
    start = comma + 1;
  }
  return flags;
}

// ---- border style

const char* StyleName(IDictionary* annotation) {
  IDictionary* bs = annotation->GetDictionary("BS");
  IName* style = bs ? bs->GetName("S") : nullptr;
  if (!style) return nullptr;
  const AString& s = style->GetValue();
  if (s == "S") return nullptr;
  if (s == "D") return "dash";
  if (s == "B") return "bevelled";
  if (s == "I") return "inset";
  if (s == "U") return "underline";
  return "solid";
}

const char* StyleCode(const char16_t* text) {
  if (!text) return "S";
  switch (*text) {
    case u'b':
      return "B";
    case u'd':
      return "D";
    case u'i':
      return "I";
    case u'u':
      return "U";
    default:
      return "S";
  }
}

IDictionary* EnsureDictionary(IDictionary* owner, std::string_view key) {
  if (IDictionary* d = owner->GetDictionary(key)) return d;
  IDictionary* d = owner->GetObjectFactory()->CreateDictionary(nullptr, false);
  owner->Set(key, d);
  return d;
}

void WriteBorder(XML::Node* element, IDictionary* annotation, bool cloudy) {
  IDictionary* bs = annotation->GetDictionary("BS");
  INumeric* width = bs ? bs->GetNumeric("W") : nullptr;
  if (width) SetAttr(element, u"width", std::to_string(static_cast<int32_t>(width->GetReal())));
  IDictionary* be = annotation->GetDictionary("BE");
  IName* effect = be ? be->GetName("S") : nullptr;
  if (cloudy && effect && effect->GetValue() == "C") {
    SetAttr(element, u"style", "cloudy");
    INumeric* intensity = be->GetNumeric("I");
    SetAttr(element, u"intensity", Fixed(intensity ? intensity->GetReal() : 0, 5));
    return;
  }
  if (const char* style = StyleName(annotation)) SetAttr(element, u"style", style);
}

void ReadBorder(XML::Node* element, IDictionary* annotation, bool cloudy) {
  IObjectFactory* factory = annotation->GetObjectFactory();
  const double width = std::trunc(ParseNumber(Attr(element, u"width")));
  if (width != 0) EnsureDictionary(annotation, "BS")->Set("W", factory->CreateNumeric(width, false, false));
  const char16_t* style = Attr(element, u"style");
  if (cloudy && style && std::u16string_view(style) == u"cloudy") {
    IDictionary* be = EnsureDictionary(annotation, "BE");
    SetName(be, "S", "C");
    be->Set("I", factory->CreateNumeric(ParseNumber(Attr(element, u"intensity")), false, false));
    return;
  }
  if (style) SetName(EnsureDictionary(annotation, "BS"), "S", StyleCode(style));
}

// ---- line endings

const char* LineEndingName(const char16_t* text) {
  if (!text || !*text) return "None";
  switch (text[0]) {
    case u'B':
      return "Butt";
    case u'C':
      return text[1] == u'i' ? "Circle" : "ClosedArrow";
    case u'D':
      return "Diamond";
    case u'O':
      return "OpenArrow";
    case u'R':
      return text[1] == u'O' ? "ROpenArrow" : "RClosedArrow";
    case u'S':
      return text[1] == u'q' ? "Square" : "Slash";
    default:
      return "None";
  }
}

void WriteEndings(XML::Node* element, IDictionary* annotation, bool tail) {
  IArray* le = annotation->GetArray("LE");
  IName* head = le ? le->GetNameAt(0) : nullptr;
  SetAttr(element, u"head", head ? std::string_view(head->GetValue()) : std::string_view("None"));
  if (!tail) return;
  IName* end = le ? le->GetNameAt(1) : nullptr;
  SetAttr(element, u"tail", end ? std::string_view(end->GetValue()) : std::string_view("None"));
}

void ReadEndings(XML::Node* element, IDictionary* annotation, bool tail) {
  const char16_t* head = Attr(element, u"head");
  const char16_t* end = tail ? Attr(element, u"tail") : nullptr;
  if (!head && !end) return;
  IObjectFactory* factory = annotation->GetObjectFactory();
  IArray* le = factory->CreateArray(false);
  le->Add(factory->CreateName(LineEndingName(head), false, false));
  if (tail) le->Add(factory->CreateName(LineEndingName(end), false, false));
  annotation->Set("LE", tail ? static_cast<IObject*>(le) : le->GetAt(0));
  if (!tail) annotation->Set("LE", factory->CreateName(LineEndingName(head), false, false));
}

// ---- vertices

AString PointsText(IArray* points) { return JoinNumbers(points); }

void ReadVertices(const char16_t* text, IDictionary* annotation, std::string_view key) {
  tq_vector<double> numbers = ParseNumberList(text, SIZE_MAX);
  if (numbers.size() % 2) numbers.pop_back();
  if (!numbers.empty()) annotation->Set(key, NumberArray(annotation->GetObjectFactory(), numbers));
}

XML::Node* Child(XML::Node* element, const char16_t* name) {
  for (XML::Node* child = element->GetFirstChild(); child; child = child->GetNextSibling())
    if (child->GetType() == XML::XmlElement && child->GetName() &&
        std::u16string_view(child->GetName()) == name)
      return child;
  return nullptr;
}

void AppendTextChild(XML::Node* element, const char16_t* name, const WString& text) {
  XML::Node* child = element->AppendChild(name, XML::XmlElement);
  if (!text.empty()) child->AppendText(text.c_str());
}

void AppendTextChild(XML::Node* element, const char16_t* name, std::string_view text) {
  AppendTextChild(element, name, Wide(text));
}

// ---- data children

AString HexOf(const uint8_t* bytes, uint64_t count) {
  static const char kHex[] = "0123456789ABCDEF";
  AString out;
  out.reserve(static_cast<size_t>(count * 2));
  for (uint64_t i = 0; i < count; ++i) {
    out.push_back(kHex[bytes[i] >> 4]);
    out.push_back(kHex[bytes[i] & 15]);
  }
  return out;
}

// Hexadecimal digits to bytes, two digits per byte; a lone trailing digit and other
// characters are skipped.
ISmartPtr<CMemoryStream> HexToStream(const char16_t* text) {
  ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
  int high = -1;
  uint8_t buffer[4096];
  uint32_t fill = 0;
  uint64_t total = 0;
  for (const char16_t* p = text; p && *p; ++p) {
    const char16_t c = *p;
    int d;
    if (c >= u'0' && c <= u'9')
      d = c - u'0';
    else if (c >= u'a' && c <= u'f')
      d = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
      d = c - u'A' + 10;
    else
      continue;
    if (high < 0) {
      high = d;
      continue;
    }
    buffer[fill++] = static_cast<uint8_t>(high * 16 + d);
    high = -1;
    if (++total > kMaxXfdfData) ThrowEngineError(ErrorOutOfMemory);
    if (fill == sizeof(buffer)) {
      out->Write(buffer, fill);
      fill = 0;
    }
  }
  if (fill) out->Write(buffer, fill);
  out->Rewind();
  return out;
}

// A memory stream that refuses to grow past kMaxXfdfData.
class CCappedStream final : public CRefCounter<IStream> {
 public:
  CCappedStream() : m_data(CMemoryStream::Create()) {}
  int32_t GetType() const override { return 3; }
  uint64_t GetSize() override { return m_data->GetSize(); }
  void Rewind() override { m_data->Rewind(); }
  uint32_t Read(void* buffer, uint32_t count) override { return m_data->Read(buffer, count); }
  uint32_t Write(const void* buffer, uint32_t count) override {
    if (m_data->GetPosition() + count > kMaxXfdfData) ThrowEngineError(ErrorOutOfMemory);
    return m_data->Write(buffer, count);
  }
  uint64_t GetPosition() override { return m_data->GetPosition(); }
  void Seek(const uint64_t& offset, int32_t mode) override { m_data->Seek(offset, mode); }
  void SetSize(const uint64_t& size) override {
    if (size > kMaxXfdfData) ThrowEngineError(ErrorOutOfMemory);
    m_data->SetSize(size);
  }
  uint64_t CopyTo(IStream* target, uint64_t count) override { return m_data->CopyTo(target, count); }
  uint8_t* GetBuffer(uint64_t& count, const uint64_t& position) override {
    return m_data->GetBuffer(count, position);
  }
  const ISmartPtr<CMemoryStream>& Data() const { return m_data; }

 private:
  ~CCappedStream() override = default;
  ISmartPtr<CMemoryStream> m_data;
};

void RunFilter(const char* name, IStream* in, IStream* out, bool encode) {
  Filters::IFilter* filter = Filters::CreateFilter(AString(name));
  try {
    filter->SetParams(nullptr);
    if (encode)
      filter->Encode(in, out);
    else
      filter->Decode(in, out);
  } catch (...) {
    filter->Destroy();
    throw;
  }
  filter->Destroy();
}

void WriteData(XML::Node* element, IStream* plain) {
  ISmartPtr<CMemoryStream> packed = CMemoryStream::Create();
  plain->Rewind();
  RunFilter("FlateDecode", plain, packed.Get(), true);
  uint64_t size = 0;
  const uint8_t* bytes = packed->GetBuffer(size, 0);
  XML::Node* data = element->AppendChild(u"data", XML::XmlElement);
  SetAttr(data, u"mode", "raw");
  SetAttr(data, u"encoding", "hex");
  SetAttr(data, u"length", std::to_string(size));
  SetAttr(data, u"filter", "FlateDecode");
  if (size) data->AppendText(Wide(HexOf(bytes, size)).c_str());
}

// The decoded bytes of a "data" child, or null when they cannot be read: only the general
// filters are taken, and at most kMaxXfdfData bytes come out.
ISmartPtr<CMemoryStream> ReadData(XML::Node* data) {
  const char16_t* text = ElementText(data);
  const char16_t* filter = data ? Attr(data, u"filter") : nullptr;
  if (!text || !filter) return nullptr;
  static constexpr std::u16string_view kFilters[] = {u"FlateDecode", u"LZWDecode", u"ASCIIHexDecode",
                                                     u"ASCII85Decode", u"RunLengthDecode"};
  const std::u16string_view name(filter);
  if (std::find(std::begin(kFilters), std::end(kFilters), name) == std::end(kFilters)) return nullptr;
  ISmartPtr<CMemoryStream> raw;
  const char16_t* encoding = Attr(data, u"encoding");
  if (encoding && std::u16string_view(encoding) == u"hex") {
    raw = HexToStream(text);
  } else {
    raw = CMemoryStream::Create();
    const AString bytes = WideToUtf8(WString(text));
    if (bytes.size() > kMaxXfdfData) return nullptr;
    raw->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    raw->Rewind();
  }
  ISmartPtr<CCappedStream> out = MakeRef<CCappedStream>();
  try {
    RunFilter(Narrow(filter).c_str(), raw.Get(), out.Get(), false);
  } catch (const IException&) {
    return nullptr;
  }
  out->Data()->Rewind();
  return out->Data();
}

ISmartPtr<CMemoryStream> DecodedData(IStreamObject* stream) {
  ISmartPtr<IStream> data;
  stream->GetDecodedData(data, true);
  ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
  if (data) {
    data->Rewind();
    data->CopyTo(out.Get(), data->GetSize());
  }
  out->Rewind();
  return out;
}

// ---- appearance

const char16_t* TypeElement(IObject* object) {
  switch (object->GetType()) {
    case ObjectBoolean:
      return u"BOOL";
    case ObjectNumeric:
      return u"INT";
    case ObjectName:
      return u"NAME";
    case ObjectString:
      return u"STRING";
    case ObjectDictionary:
      return u"DICT";
    case ObjectStream:
      return u"STREAM";
    case ObjectArray:
      return u"ARRAY";
    default:
      return nullptr;
  }
}

WString Latin1(const AString& bytes) {
  WString out;
  for (char c : bytes) out.push_back(static_cast<uint8_t>(c));
  return out;
}

AString FromLatin1(const char16_t* text) {
  AString out;
  for (; text && *text; ++text) out.push_back(static_cast<char>(*text & 0xFF));
  return out;
}

IObject* Resolve(IObject* object) {
  for (int i = 0; object && object->GetType() == ObjectIndirect && i < 8; ++i)
    object = static_cast<IIndirect*>(object)->Resolve();
  return object && object->GetType() == ObjectIndirect ? nullptr : object;
}

void AppearanceToXmlAt(IObject* object, XML::Node* element, tq_vector<IObject*>& path) {
  switch (object->GetType()) {
    case ObjectBoolean:
      element->SetAttribute(u"VAL", static_cast<IBoolean*>(object)->GetValue() ? u"true" : u"false");
      return;
    case ObjectNumeric:
      SetAttr(element, u"VAL", Fixed(static_cast<INumeric*>(object)->GetReal(), 5));
      return;
    case ObjectName:
      element->SetAttribute(u"VAL", Latin1(static_cast<IName*>(object)->GetValue()).c_str());
      return;
    case ObjectString:
      element->SetAttribute(u"VAL", Latin1(static_cast<IString*>(object)->GetValue()).c_str());
      return;
    default:
      break;
  }
  if (path.size() >= kMaxAppearanceDepth) return;
  path.push_back(object);
  auto child = [&](IObject* value, const AString* key) {
    IObject* target = Resolve(value);
    if (!target) return;
    const char16_t* name = TypeElement(target);
    if (!name) return;
    // An object already on the way down would repeat forever.
    if (std::find(path.begin(), path.end(), target) != path.end()) return;
    XML::Node* node = element->AppendChild(name, XML::XmlElement);
    if (key) node->SetAttribute(u"KEY", Latin1(*key).c_str());
    AppearanceToXmlAt(target, node, path);
  };
  if (object->GetType() == ObjectDictionary || object->GetType() == ObjectStream) {
    auto* dictionary = static_cast<IDictionary*>(object);
    for (uint32_t i = 0; i < dictionary->GetCount(); ++i) {
      const DictEntry* entry = dictionary->GetEntryAt(i);
      child(entry->second, &entry->first);
    }
    if (object->GetType() == ObjectStream) {
      ISmartPtr<IStream> raw;
      static_cast<IStreamObject*>(object)->GetRawData(raw);
      XML::Node* data = element->AppendChild(u"DATA", XML::XmlElement);
      data->SetAttribute(u"MODE", u"RAW");
      data->SetAttribute(u"ENCODING", u"HEX");
      if (raw) {
        ISmartPtr<CMemoryStream> copy = CMemoryStream::Create();
        raw->Rewind();
        raw->CopyTo(copy.Get(), raw->GetSize());
        uint64_t size = 0;
        const uint8_t* bytes = copy->GetBuffer(size, 0);
        if (size) data->AppendText(Wide(HexOf(bytes, size)).c_str());
      }
    }
  } else if (object->GetType() == ObjectArray) {
    auto* array = static_cast<IArray*>(object);
    for (uint32_t i = 0; i < array->GetCount(); ++i) child(array->GetAt(i), nullptr);
  }
  path.pop_back();
}

IObject* XmlToPdfObjectAt(XML::Node* element, IObjectFactory* factory, uint32_t depth) {
  if (depth > kMaxAppearanceDepth) ThrowEngineError(ErrorInvalidFormat);
  const char16_t* name = element->GetName();
  if (!name || !*name) return nullptr;
  const std::u16string_view n(name);
  const char16_t* val = element->GetAttribute(u"VAL");
  if (n[0] == u'B') return factory->CreateBoolean(val && std::u16string_view(val) == u"true", false, false);
  if (n[0] == u'I') return factory->CreateNumeric(ParseNumber(val), false, false);
  if (n[0] == u'N') {
    const AString bytes = FromLatin1(val);
    return factory->CreateName(bytes, false, false);
  }
  if (n == u"STRING") {
    const AString bytes = FromLatin1(val);
    return factory->CreateString(bytes, false, false);
  }
  IDictionary* dictionary = nullptr;
  IStreamObject* stream = nullptr;
  if (n[0] == u'S') {
    ISmartPtr<CMemoryStream> data = CMemoryStream::Create();
    if (XML::Node* child = Child(element, u"DATA")) {
      const char16_t* encoding = child->GetAttribute(u"ENCODING");
      if (encoding && std::u16string_view(encoding) == u"HEX") {
        data = HexToStream(ElementText(child));
      } else if (const char16_t* text = ElementText(child)) {
        const AString bytes = FromLatin1(text);
        data->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
        data->Rewind();
      }
    }
    stream = factory->CreateStream(nullptr, ISmartPtr<IStream>(data.Get()), false);
    dictionary = stream;
  } else if (n[0] == u'D') {
    dictionary = factory->CreateDictionary(nullptr, false);
  } else if (n[0] == u'A') {
    IArray* array = factory->CreateArray(false);
    for (XML::Node* child = element->GetFirstChild(); child; child = child->GetNextSibling()) {
      if (child->GetType() != XML::XmlElement) continue;
      if (IObject* value = XmlToPdfObjectAt(child, factory, depth + 1)) array->Add(value);
    }
    return array;
  } else {
    return nullptr;
  }
  for (XML::Node* child = element->GetFirstChild(); child; child = child->GetNextSibling()) {
    if (child->GetType() != XML::XmlElement) continue;
    const char16_t* key = child->GetAttribute(u"KEY");
    if (!key) continue;
    IObject* value = XmlToPdfObjectAt(child, factory, depth + 1);
    if (!value) continue;
    if (value->GetType() == ObjectDictionary || value->GetType() == ObjectStream)
      value = factory->CreateReference(value);
    const AString k = FromLatin1(key);
    if (k == "Length" && stream) continue;
    dictionary->Set(k, value);
  }
  return dictionary;
}

void ExportAppearance(XML::Node* element, IDictionary* annotation) {
  IDictionary* ap = annotation->GetDictionary("AP");
  if (!ap || !ap->Get("N")) return;
  XML::Document document;
  XML::Node* root = document.CreateRoot(u"DICT");
  root->SetAttribute(u"KEY", u"AP");
  AppearanceToXml(ap, root);
  ISmartPtr<CMemoryStream> text = CMemoryStream::Create();
  document.SaveNode(text.Get(), root, false);
  text->Rewind();
  const AString base64 = Base64EncodeStream(text.Get());
  AppendTextChild(element, u"appearance", std::string_view(base64));
}

void ImportAppearance(XML::Node* element, IDictionary* annotation) {
  const char16_t* text = ElementText(Child(element, u"appearance"));
  if (!text) return;
  const AString base64 = Narrow(text);
  ISmartPtr<CMemoryStream> xml = Base64DecodeToMemoryStream(base64.data(), base64.size());
  if (!xml) return;
  xml->Rewind();
  XML::Document document;
  document.Load(xml.Get(), false);
  XML::Node* root = document.GetRoot();
  if (!root) return;
  IObject* ap = XmlToPdfObject(root, annotation->GetObjectFactory());
  if (ap) annotation->Set("AP", ap);
}

// ---- common part

void ExportCommon(XML::Node* element, uint32_t kind, IDictionary* annotation) {
  INumeric* f = annotation->GetNumeric("F");
  if (f && f->GetUInt()) {
    AString text;
    for (const FlagName& flag : kFlagNames)
      if (f->GetUInt() & flag.bit) {
        if (!text.empty()) text.push_back(',');
        text += flag.name;
      }
    if (!text.empty()) SetAttr(element, u"flags", text);
  }
  if (IsMarkup(kind)) {
    WriteColor(element, u"color", annotation, "C");
    WriteText(element, u"subject", annotation, "Subj");
    WriteText(element, u"title", annotation, "T");
  }
  if (INumeric* ca = annotation->GetNumeric("CA"); ca && ca->GetReal() < 1)
    SetAttr(element, u"opacity", Fixed(ca->GetReal(), 5));
  if (IArray* rect = annotation->GetArray("Rect"); rect && rect->GetCount() == 4) {
    double v[4];
    for (uint32_t i = 0; i < 4; ++i) {
      INumeric* n = rect->GetNumericAt(i);
      v[i] = n ? n->GetReal() : 0;
    }
    SetAttr(element, u"rect",
            Fixed(std::min(v[0], v[2]), 2) + "," + Fixed(std::min(v[1], v[3]), 2) + "," +
                Fixed(std::max(v[0], v[2]), 2) + "," + Fixed(std::max(v[1], v[3]), 2));
  }
  WriteText(element, u"date", annotation, "M");
  WriteText(element, u"name", annotation, "NM");
  if (IsMarkup(kind)) {
    if (IDictionary* popup = annotation->GetDictionary("Popup"); popup && popup != annotation) {
      XML::Node* child = element->AppendChild(u"popup", XML::XmlElement);
      ExportCommon(child, KPopup, popup);
      if (IBoolean* open = popup->GetBoolean("Open"); open && open->GetValue())
        SetAttr(child, u"open", "yes");
    }
    if (IString* rich = annotation->GetString("RC"))
      AppendTextChild(element, u"contents-richtext", TextOf(rich));
  }
  if (IString* contents = annotation->GetString("Contents"))
    AppendTextChild(element, u"contents", TextOf(contents));
}

IDictionary* NewAnnotation(IObjectFactory* factory, uint32_t kind) {
  IDictionary* annotation = factory->CreateDictionary(nullptr, false);
  SetName(annotation, "Type", "Annot");
  SetName(annotation, "Subtype", SubtypeOf(kind));
  return annotation;
}

void ImportCommon(XML::Node* element, uint32_t kind, IDictionary* annotation) {
  IObjectFactory* factory = annotation->GetObjectFactory();
  if (const char16_t* flags = Attr(element, u"flags"))
    annotation->Set("F", factory->CreateInteger(ParseFlags(flags)));
  if (IsMarkup(kind)) {
    ReadColor(element, u"color", annotation, "C");
    SetText(annotation, "Subj", Attr(element, u"subject"));
    SetText(annotation, "T", Attr(element, u"title"));
  }
  const double opacity = ParseNumber(Attr(element, u"opacity"));
  if (opacity != 0) {
    if (opacity < 0 || opacity > 1) ThrowEngineError(ErrorInvalidParam);
    annotation->Set("CA", factory->CreateNumeric(opacity, false, false));
  }
  const tq_vector<double> r = ParseNumberList(Attr(element, u"rect"), 4);
  if (!r.empty()) {
    double v[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < r.size(); ++i) v[i] = r[i];
    // The rectangle runs from its lower-left corner, whatever order the corners come in.
    annotation->Set("Rect", NumberArray(factory, {std::min(v[0], v[2]), std::min(v[1], v[3]),
                                                  std::max(v[0], v[2]), std::max(v[1], v[3])}));
  }
  SetText(annotation, "M", Attr(element, u"date"));
  SetText(annotation, "NM", Attr(element, u"name"));
  if (XML::Node* contents = Child(element, u"contents"))
    SetText(annotation, "Contents", ElementText(contents));
}

// ---- kinds

void ExportKind(XML::Node* element, uint32_t kind, IDictionary* a, uint32_t flags) {
  switch (kind) {
    case KText:
      WriteName(element, u"icon", a, "Name");
      break;
    case KFreeText: {
      if (INumeric* q = a->GetNumeric("Q"); q && q->GetInt())
        SetAttr(element, u"justification",
                q->GetInt() == 1   ? "centered"
                : q->GetInt() == 2 ? "right"
                                   : "left");
      WriteName(element, u"IT", a, "IT");
      WriteBorder(element, a, true);
      if (INumeric* rotate = a->GetNumeric("Rotate"); rotate && rotate->GetInt())
        SetAttr(element, u"rotation", std::to_string(rotate->GetInt()));
      if (IArray* rd = a->GetArray("RD"); rd && rd->GetCount() == 4)
        SetAttr(element, u"fringe", JoinNumbers(rd));
      if (IArray* cl = a->GetArray("CL"); cl && cl->GetCount() >= 4) {
        SetAttr(element, u"callout", JoinNumbers(cl));
        if (IName* le = a->GetName("LE")) SetAttr(element, u"head", le->GetValue());
      }
      if (IString* rich = a->GetString("RC")) AppendTextChild(element, u"contents-richtext", TextOf(rich));
      if (IString* ds = a->GetString("DS")) AppendTextChild(element, u"defaultstyle", TextOf(ds));
      if (IString* da = a->GetString("DA")) AppendTextChild(element, u"defaultappearance", TextOf(da));
      break;
    }
    case KLine: {
      IArray* l = a->GetArray("L");
      if (l && l->GetCount() == 4) {
        auto num = [&](uint32_t i) {
          INumeric* n = l->GetNumericAt(i);
          return NumberText(n ? n->GetReal() : 0);
        };
        SetAttr(element, u"start", num(0) + "," + num(1));
        SetAttr(element, u"end", num(2) + "," + num(3));
      }
      WriteEndings(element, a, true);
      WriteColor(element, u"interior-color", a, "IC");
      WriteName(element, u"IT", a, "IT");
      if (INumeric* n = a->GetNumeric("LL"); n && n->GetReal())
        SetAttr(element, u"leaderLength", Fixed(n->GetReal(), 5));
      if (INumeric* n = a->GetNumeric("LLE"); n && n->GetReal())
        SetAttr(element, u"leaderExtend", Fixed(n->GetReal(), 5));
      if (INumeric* n = a->GetNumeric("LLO"); n && n->GetReal())
        SetAttr(element, u"leader_offset", Fixed(n->GetReal(), 5));
      if (IName* cp = a->GetName("CP"); cp && cp->GetValue() == "Top")
        SetAttr(element, u"caption-style", "Top");
      if (IArray* co = a->GetArray("CO"); co && co->GetCount() == 2) {
        INumeric* h = co->GetNumericAt(0);
        INumeric* v = co->GetNumericAt(1);
        if (h && h->GetReal()) SetAttr(element, u"caption-offset-h", NumberText(h->GetReal()));
        if (v && v->GetReal()) SetAttr(element, u"caption-offset-v", NumberText(v->GetReal()));
      }
      WriteBorder(element, a, false);
      break;
    }
    case KSquare:
    case KCircle:
      WriteColor(element, u"interior-color", a, "IC");
      if (IArray* rd = a->GetArray("RD"); rd && rd->GetCount() == 4)
        SetAttr(element, u"fringe", JoinNumbers(rd));
      WriteBorder(element, a, true);
      break;
    case KPolygon:
    case KPolyLine:
      WriteColor(element, u"interior-color", a, "IC");
      WriteName(element, u"IT", a, "IT");
      if (kind == KPolyLine) WriteEndings(element, a, true);
      WriteBorder(element, a, kind == KPolygon);
      if (IArray* v = a->GetArray("Vertices"); v && v->GetCount() >= 2)
        AppendTextChild(element, u"vertices", std::string_view(PointsText(v)));
      break;
    case KHighlight:
    case KUnderline:
    case KSquiggly:
    case KStrikeOut:
      if (IArray* q = a->GetArray("QuadPoints"); q && q->GetCount() >= 8)
        SetAttr(element, u"coords", JoinNumbers(q));
      break;
    case KCaret: {
      IArray* rd = a->GetArray("RD");
      SetAttr(element, u"fringe", rd && rd->GetCount() == 4 ? JoinNumbers(rd) : AString("0,0,0,0"));
      break;
    }
    case KStamp: {
      IName* name = a->GetName("Name");
      if (name) SetAttr(element, u"icon", name->GetValue());
      if ((flags & FormDataStampAppearance) && (!name || StampNameCode(name->GetValue().c_str()) == 0))
        ExportAppearance(element, a);
      break;
    }
    case KInk: {
      WriteBorder(element, a, false);
      IArray* strokes = a->GetArray("InkList");
      if (!strokes || strokes->GetCount() == 0) break;
      XML::Node* list = element->AppendChild(u"inklist", XML::XmlElement);
      for (uint32_t i = strokes->GetCount(); i-- > 0;) {
        IArray* points = strokes->GetArrayAt(i);
        if (points && points->GetCount() >= 2)
          AppendTextChild(list, u"gesture", std::string_view(PointsText(points)));
      }
      break;
    }
    case KFileAttachment: {
      WriteName(element, u"icon", a, "Name");
      IDictionary* fs = a->GetDictionary("FS");
      IDictionary* ef = fs ? fs->GetDictionary("EF") : nullptr;
      IStreamObject* file = ef ? (ef->GetStream("UF") ? ef->GetStream("UF") : ef->GetStream("F")) : nullptr;
      if (!file) break;
      WriteName(element, u"mimetype", file, "Subtype");
      if (IString* name = fs->GetString("UF") ? fs->GetString("UF") : fs->GetString("F"))
        element->SetAttribute(u"file", TextOf(name).c_str());
      ISmartPtr<CMemoryStream> data = DecodedData(file);
      WriteData(element, data.Get());
      break;
    }
    case KSound: {
      WriteName(element, u"icon", a, "Name");
      IStreamObject* sound = a->GetStream("Sound");
      if (!sound) break;
      if (INumeric* n = sound->GetNumeric("B")) SetAttr(element, u"bits", std::to_string(n->GetInt()));
      if (INumeric* n = sound->GetNumeric("C")) SetAttr(element, u"channels", std::to_string(n->GetInt()));
      if (INumeric* n = sound->GetNumeric("R")) SetAttr(element, u"rate", std::to_string(n->GetInt()));
      AString encoding = "raw";
      if (IName* e = sound->GetName("E")) {
        encoding = e->GetValue();
        for (char& c : encoding) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      }
      SetAttr(element, u"encoding", encoding);
      if (flags & FormDataSoundData) {
        ISmartPtr<CMemoryStream> data = DecodedData(sound);
        if (data->GetSize()) WriteData(element, data.Get());
      }
      break;
    }
    default:
      break;
  }
}

void SetNumber(IDictionary* a, std::string_view key, double value) {
  a->Set(key, a->GetObjectFactory()->CreateNumeric(value, false, false));
}

void ImportKind(XML::Node* element, uint32_t kind, IDictionary* a) {
  IObjectFactory* factory = a->GetObjectFactory();
  auto name = [&](const char16_t* attribute, std::string_view key) {
    if (const char16_t* text = Attr(element, attribute)) SetName(a, key, Narrow(text));
  };
  switch (kind) {
    case KText:
      name(u"icon", "Name");
      break;
    case KFreeText: {
      if (const char16_t* j = Attr(element, u"justification"))
        a->Set("Q", factory->CreateInteger(j[0] == u'c' ? 1 : j[0] == u'r' ? 2 : 0));
      name(u"IT", "IT");
      if (const double rotation = ParseNumber(Attr(element, u"rotation")); rotation != 0)
        a->Set("Rotate", factory->CreateNumeric(std::trunc(rotation), false, false));
      ReadBorder(element, a, true);
      if (const tq_vector<double> rd = ParseNumberList(Attr(element, u"fringe"), 4); !rd.empty()) {
        tq_vector<double> four(4, 0.0);
        std::copy(rd.begin(), rd.end(), four.begin());
        a->Set("RD", NumberArray(factory, four));
      }
      if (const tq_vector<double> cl = ParseNumberList(Attr(element, u"callout"), 6); cl.size() >= 4) {
        a->Set("CL",
               NumberArray(factory, tq_vector<double>(cl.begin(), cl.begin() + (cl.size() >= 6 ? 6 : 4))));
        if (const char16_t* head = Attr(element, u"head")) SetName(a, "LE", LineEndingName(head));
      }
      if (XML::Node* rich = Child(element, u"contents-richtext")) SetText(a, "RC", ElementText(rich));
      if (XML::Node* ds = Child(element, u"defaultstyle")) {
        if (const char16_t* text = ElementText(ds)) SetText(a, "DS", text);
      }
      if (XML::Node* da = Child(element, u"defaultappearance"); da && ElementText(da))
        SetText(a, "DA", ElementText(da));
      break;
    }
    case KLine: {
      const tq_vector<double> start = ParseNumberList(Attr(element, u"start"), 2);
      const tq_vector<double> end = ParseNumberList(Attr(element, u"end"), 2);
      if (start.size() == 2 && end.size() == 2)
        a->Set("L", NumberArray(factory, {start[0], start[1], end[0], end[1]}));
      ReadEndings(element, a, true);
      ReadColor(element, u"interior-color", a, "IC");
      if (double v = ParseNumber(Attr(element, u"leaderLength")); v != 0) SetNumber(a, "LL", v);
      if (double v = ParseNumber(Attr(element, u"leaderExtend")); v != 0) SetNumber(a, "LLE", v);
      if (double v = ParseNumber(Attr(element, u"leader_offset")); v != 0) SetNumber(a, "LLO", v);
      name(u"IT", "IT");
      if (const char16_t* caption = Attr(element, u"caption-style")) {
        a->Set("Cap", factory->CreateBoolean(true, false, false));
        SetName(a, "CP", std::u16string_view(caption) == u"Top" ? "Top" : "Inline");
      }
      a->Set("CO", NumberArray(factory, {ParseNumber(Attr(element, u"caption-offset-h")),
                                         ParseNumber(Attr(element, u"caption-offset-v"))}));
      ReadBorder(element, a, false);
      break;
    }
    case KSquare:
    case KCircle:
      ReadColor(element, u"interior-color", a, "IC");
      if (const tq_vector<double> rd = ParseNumberList(Attr(element, u"fringe"), 4); !rd.empty()) {
        tq_vector<double> four(4, 0.0);
        std::copy(rd.begin(), rd.end(), four.begin());
        a->Set("RD", NumberArray(factory, four));
      }
      ReadBorder(element, a, true);
      break;
    case KPolygon:
    case KPolyLine:
      ReadColor(element, u"interior-color", a, "IC");
      name(u"IT", "IT");
      if (kind == KPolyLine) ReadEndings(element, a, true);
      ReadBorder(element, a, kind == KPolygon);
      if (XML::Node* v = Child(element, u"vertices")) ReadVertices(ElementText(v), a, "Vertices");
      break;
    case KHighlight:
    case KUnderline:
    case KSquiggly:
    case KStrikeOut: {
      tq_vector<double> coords = ParseNumberList(Attr(element, u"coords"), SIZE_MAX);
      coords.resize(coords.size() / 8 * 8);
      if (!coords.empty()) a->Set("QuadPoints", NumberArray(factory, coords));
      break;
    }
    case KCaret:
      if (const tq_vector<double> rd = ParseNumberList(Attr(element, u"fringe"), 4); !rd.empty()) {
        tq_vector<double> four(4, 0.0);
        std::copy(rd.begin(), rd.end(), four.begin());
        a->Set("RD", NumberArray(factory, four));
      }
      break;
    case KStamp:
      // A name outside the standard stamps is kept as it is, with its appearance.
      name(u"icon", "Name");
      ImportAppearance(element, a);
      break;
    case KInk: {
      ReadBorder(element, a, false);
      XML::Node* list = Child(element, u"inklist");
      if (!list) break;
      IArray* strokes = factory->CreateArray(false);
      for (XML::Node* gesture = list->GetFirstChild(); gesture; gesture = gesture->GetNextSibling()) {
        if (gesture->GetType() != XML::XmlElement) continue;
        tq_vector<double> points = ParseNumberList(ElementText(gesture), SIZE_MAX);
        if (points.size() % 2) points.pop_back();
        if (!points.empty()) strokes->Add(NumberArray(factory, points));
      }
      if (strokes->GetCount()) a->Set("InkList", strokes);
      break;
    }
    case KFileAttachment: {
      name(u"icon", "Name");
      XML::Node* data = Child(element, u"data");
      if (!data) break;
      IDictionary* fs = factory->CreateDictionary(nullptr, false);
      SetName(fs, "Type", "Filespec");
      if (const char16_t* file = Attr(element, u"file")) {
        SetText(fs, "F", file);
        SetText(fs, "UF", file);
      }
      if (ISmartPtr<CMemoryStream> bytes = ReadData(data)) {
        IStreamObject* embedded = factory->CreateStream(nullptr, ISmartPtr<IStream>(bytes.Get()), false);
        SetName(embedded, "Type", "EmbeddedFile");
        if (const char16_t* mime = Attr(element, u"mimetype")) SetName(embedded, "Subtype", Narrow(mime));
        IDictionary* ef = factory->CreateDictionary(nullptr, false);
        ef->Set("F", factory->CreateReference(embedded));
        fs->Set("EF", ef);
      }
      a->Set("FS", factory->CreateReference(fs));
      break;
    }
    case KSound:
      // Sound samples need the sound stream support, which this engine does not have yet.
      ThrowEngineError(ErrorNotImplemented);
    default:
      break;
  }
}

}  // namespace

const char16_t* XfdfElementName(uint32_t kind) {
  if (kind == KPopup) return nullptr;
  for (const KindName& k : kKinds)
    if (k.kind == kind) return k.element;
  return nullptr;
}

uint32_t XfdfAnnotKind(const char16_t* name) {
  if (!name) return 0;
  const std::u16string_view n(name);
  auto starts = [&](std::u16string_view prefix) { return n.substr(0, prefix.size()) == prefix; };
  if (starts(u"ca")) return KCaret;
  if (starts(u"ci")) return KCircle;
  if (starts(u"fr")) return KFreeText;
  if (starts(u"fi")) return KFileAttachment;
  if (starts(u"h")) return KHighlight;
  if (starts(u"i")) return KInk;
  if (starts(u"l")) return KLine;
  if (n == u"polygon") return KPolygon;
  if (n == u"polyline") return KPolyLine;
  // "square" and "squiggly" part at their fourth letter.
  if (starts(u"sq") && n.size() >= 4) return n[3] == u'i' ? KSquiggly : n[3] == u'a' ? KSquare : 0;
  if (starts(u"str")) return KStrikeOut;
  if (starts(u"sta")) return KStamp;
  if (starts(u"so")) return KSound;
  if (starts(u"t")) return KText;
  if (starts(u"u")) return KUnderline;
  return 0;
}

int64_t ParseXfdfPage(const char16_t* text) {
  if (!text || !*text) return -1;
  int64_t value = 0;
  for (const char16_t* p = text; *p; ++p) {
    if (*p < u'0' || *p > u'9') return -1;
    value = value * 10 + (*p - u'0');
    if (value > INT32_MAX) return -1;
  }
  return value;
}

const char16_t* ElementText(XML::Node* element) {
  XML::Node* first = element ? element->GetFirstChild() : nullptr;
  if (!first || (first->GetType() != XML::XmlText && first->GetType() != XML::XmlCData)) return nullptr;
  return first->GetText();
}

void ExportXfdfAnnot(XML::Node* element, uint32_t kind, IDictionary* annotation, uint32_t flags) {
  ExportCommon(element, kind, annotation);
  ExportKind(element, kind, annotation, flags);
}

bool ParseXfdfAnnot(XML::Node* element, uint32_t kind, IObjectFactory* factory, ParsedXfdfAnnot& parsed) {
  if (!SubtypeOf(kind) || kind == KPopup) return false;
  IDictionary* annotation = NewAnnotation(factory, kind);
  ImportCommon(element, kind, annotation);
  ImportKind(element, kind, annotation);
  if (XML::Node* popupElement = Child(element, u"popup")) {
    IDictionary* popup = NewAnnotation(factory, KPopup);
    ImportCommon(popupElement, KPopup, popup);
    const char16_t* open = Attr(popupElement, u"open");
    popup->Set("Open", factory->CreateBoolean(open && std::u16string_view(open) == u"yes", false, false));
    parsed.popup = popup;
    if (kind != KFreeText)
      if (XML::Node* rich = Child(element, u"contents-richtext"))
        SetText(annotation, "RC", ElementText(rich));
  }
  parsed.annotation = annotation;
  return true;
}

void ApplyXfdfAnnot(ParsedXfdfAnnot& parsed, IObjectFactory* factory, IDictionary* page) {
  IDictionary* annotation = parsed.annotation;
  if (!parsed.name.empty()) SetText(annotation, "NM", parsed.name.c_str());
  annotation->Set("P", factory->CreateReference(page));
  IArray* annots = page->GetArray("Annots");
  if (!annots) {
    annots = factory->CreateArray(false);
    page->Set("Annots", annots);
  }
  annots->Add(factory->CreateReference(annotation));
  if (parsed.popup) {
    parsed.popup->Set("Parent", factory->CreateReference(annotation));
    parsed.popup->Set("P", factory->CreateReference(page));
    annotation->Set("Popup", factory->CreateReference(parsed.popup));
    annots->Add(factory->CreateReference(parsed.popup));
  }
}

void AppearanceToXml(IObject* object, XML::Node* element) {
  IObject* target = Resolve(object);
  if (!target) return;
  tq_vector<IObject*> path;
  AppearanceToXmlAt(target, element, path);
}

IObject* XmlToPdfObject(XML::Node* element, IObjectFactory* factory) {
  return element ? XmlToPdfObjectAt(element, factory, 0) : nullptr;
}

}  // namespace XFDF
}  // namespace PDF
}  // namespace TQ
