#include "engine/pdf/forms/formdata/xfdf_annot.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/records/color_record.h"
#include "engine/foundation/records/date_record.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/base64.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/foundation/xml/xml_elements.h"
#include "engine/graphics/geometry/points_array.h"
#include "engine/media/pdf/sound_stream.h"
#include "engine/pdf/annotations/annot_factory.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/annotations/appearance/rich_text.h"
#include "engine/pdf/annotations/classes/free_text.h"
#include "engine/pdf/annotations/classes/ink.h"
#include "engine/pdf/annotations/classes/line.h"
#include "engine/pdf/annotations/classes/media.h"
#include "engine/pdf/annotations/classes/polygon.h"
#include "engine/pdf/annotations/classes/popup.h"
#include "engine/pdf/annotations/classes/shape_properties.h"
#include "engine/pdf/annotations/classes/square_circle.h"
#include "engine/pdf/annotations/classes/stamp.h"
#include "engine/pdf/annotations/classes/sticky_note.h"
#include "engine/pdf/annotations/classes/text_markup.h"
#include "engine/pdf/document/files/file_ref.h"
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

// ---- PDF helpers

void SetText(IDictionary* dictionary, std::string_view key, const char16_t* text) {
  if (!text) return;
  dictionary->Set(key, dictionary->GetObjectFactory()->CreateTextString(std::u16string_view(text), false));
}

void SetName(IDictionary* dictionary, std::string_view key, std::string_view name) {
  dictionary->Set(key, dictionary->GetObjectFactory()->CreateName(name, false, false));
}

// ---- colours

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

// ---- vertices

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
    if (XML::Node* child = XML::XmlFirstChildByName(element, u"DATA")) {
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
  const char16_t* text = ElementText(XML::XmlFirstChildByName(element, u"appearance"));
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

WString TextOf(const ISmartPtr<IStr>& text) { return text ? WString(text->GetText()) : WString(); }

void WriteColorRecord(XML::Node* element, const char16_t* name, const ColorRecord* colour) {
  if (!colour || colour->tag == ColorTagNone) return;
  ColorRecord rgb{};
  ColorToRGBBytes(rgb, colour);
  char buffer[16];
  std::snprintf(buffer, sizeof(buffer), "#%02X%02X%02X", rgb.data[0], rgb.data[1], rgb.data[2]);
  SetAttr(element, name, buffer);
}

// The attributes every element carries, read through the annotation's getters.
void ExportCommon(XML::Node* element, uint32_t kind, IAnnot* annot) {
  if (const uint32_t f = annot->GetFlags()) {
    AString text;
    for (const FlagName& flag : kFlagNames)
      if (f & flag.bit) {
        if (!text.empty()) text.push_back(',');
        text += flag.name;
      }
    if (!text.empty()) SetAttr(element, u"flags", text);
  }
  IMarkupOperations* markup = IsMarkup(kind) ? GetMarkupOperations(annot) : nullptr;
  if (markup) {
    WriteColorRecord(element, u"color", markup->GetColor());
    if (ISmartPtr<IStr> subject = markup->GetSubject()) element->SetAttribute(u"subject", subject->GetText());
    if (ISmartPtr<IStr> title = markup->GetTitle()) element->SetAttribute(u"title", title->GetText());
  }
  if (const double opacity = annot->GetOpacity(); opacity < 1) SetAttr(element, u"opacity", Fixed(opacity, 5));
  if (tq_rect rect; annot->GetRect(rect)) {
    const double x1 = std::min(rect.x, rect.x + rect.width), x2 = std::max(rect.x, rect.x + rect.width);
    const double y1 = std::min(rect.y, rect.y + rect.height), y2 = std::max(rect.y, rect.y + rect.height);
    SetAttr(element, u"rect", Fixed(x1, 2) + "," + Fixed(y1, 2) + "," + Fixed(x2, 2) + "," + Fixed(y2, 2));
  }
  if (DateRecord date; annot->GetModDate(date)) {
    const AString text = FormatDateString(date, true);
    if (!text.empty()) SetAttr(element, u"date", text);
  }
  if (ISmartPtr<IStr> name = annot->GetName()) element->SetAttribute(u"name", name->GetText());
  if (markup) {
    if (ISmartPtr<IPopup> popup = markup->GetPopup()) {
      XML::Node* child = element->AppendChild(u"popup", XML::XmlElement);
      ExportCommon(child, KPopup, popup.Get());
      if (popup->GetOpen()) SetAttr(child, u"open", "yes");
    }
    if (ISmartPtr<IStr> rich = markup->GetRichText()->GetRichContents())
      AppendTextChild(element, u"contents-richtext", TextOf(rich));
  }
  if (ISmartPtr<IStr> contents = annot->GetContents()) AppendTextChild(element, u"contents", TextOf(contents));
}

IDictionary* NewAnnotation(IObjectFactory* factory, uint32_t kind) {
  IDictionary* annotation = factory->CreateDictionary(nullptr, false);
  SetName(annotation, "Type", "Annot");
  SetName(annotation, "Subtype", SubtypeOf(kind));
  return annotation;
}

// The colour of a "#RRGGBB" text as a float RGB record; false for a text without "#".
bool ParseColorRecord(const char16_t* text, ColorRecord& colour) {
  if (!text || *text != u'#') return false;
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
  colour = ColorRecord{};
  colour.tag = ColorTagRGBFloat;
  colour.SetFloat(0, static_cast<float>(((value >> 16) & 255) / 255.0));
  colour.SetFloat(1, static_cast<float>(((value >> 8) & 255) / 255.0));
  colour.SetFloat(2, static_cast<float>((value & 255) / 255.0));
  return true;
}

// A "rect" is four numbers, the corners' x1, y1, x2, y2: an element that gives fewer, or more,
// names no place on the page.
bool HasUsableRect(XML::Node* element) {
  const char16_t* text = Attr(element, u"rect");
  return !text || ParseNumberList(text, 5).size() == 4;
}

// The attributes every element carries, through the annotation's own setters, so that their
// checks hold (opacity in 0..1, a rectangle that keeps the kind's margins).
void ImportCommon(XML::Node* element, uint32_t kind, IAnnot* annot) {
  if (const char16_t* flags = Attr(element, u"flags")) annot->SetFlags(ParseFlags(flags));
  if (IsMarkup(kind)) {
    IMarkupOperations* markup = GetMarkupOperations(annot);
    ColorRecord colour;
    if (ParseColorRecord(Attr(element, u"color"), colour)) markup->SetColor(colour);
    if (const char16_t* subject = Attr(element, u"subject")) markup->SetSubject(subject);
    if (const char16_t* title = Attr(element, u"title")) markup->SetTitle(title);
  }
  if (const double opacity = ParseNumber(Attr(element, u"opacity")); opacity != 0) annot->SetOpacity(opacity);
  if (const char16_t* text = Attr(element, u"rect")) {
    const tq_vector<double> v = ParseNumberList(text, 5);
    if (v.size() != 4) ThrowEngineError(ErrorInvalidFormat);
    // The rectangle runs from its lower-left corner, whatever order the corners come in.
    annot->SetRect(tq_rect(std::min(v[0], v[2]), std::min(v[1], v[3]), std::fabs(v[2] - v[0]),
                           std::fabs(v[3] - v[1])));
  }
  // A popup's name, date and text are its parent's: the popup element's own are not taken.
  if (kind == KPopup) return;
  if (const char16_t* date = Attr(element, u"date")) {
    const DateRecord record = ParseDateString(Narrow(date));
    if (record.year != 0) annot->SetModDate(record);
  }
  if (const char16_t* name = Attr(element, u"name")) annot->SetName(name);
  if (XML::Node* contents = XML::XmlFirstChildByName(element, u"contents"))
    if (const char16_t* text = ElementText(contents)) annot->SetContents(text);
}

// ---- kinds

const char* BorderStyleName(int32_t code) {
  switch (code) {
    case BorderSolid:
      return nullptr;
    case BorderDashed:
      return "dash";
    case BorderBeveled:
      return "bevelled";
    case BorderInset:
      return "inset";
    case BorderUnderline:
      return "underline";
    default:
      return "solid";
  }
}

// Width (where the annotation has a border style dictionary), then a cloudy border (where the
// kind has one) or a border style.
template <class T>
void WriteBorderOf(XML::Node* element, T* annot, IDictionary* a, bool cloudy) {
  if (a->GetDictionary("BS"))
    SetAttr(element, u"width", std::to_string(static_cast<int32_t>(std::trunc(annot->GetBorderWidth()))));
  if constexpr (requires(T* t) { t->GetBorderEffect(); }) {
    if (cloudy && annot->GetBorderEffect() == BorderEffectCloudy) {
      SetAttr(element, u"style", "cloudy");
      SetAttr(element, u"intensity", Fixed(annot->GetBorderEffectIntensity(), 5));
      return;
    }
  }
  if (a->GetDictionary("BS"))
    if (const char* style = BorderStyleName(annot->GetBorderStyle())) SetAttr(element, u"style", style);
}

template <class T>
void WriteInterior(XML::Node* element, T* annot) {
  WriteColorRecord(element, u"interior-color", annot->GetInteriorColor());
}

void WriteIntent(XML::Node* element, const ISmartPtr<IStr>& intent) {
  if (intent) element->SetAttribute(u"IT", intent->GetText());
}

AString PointText(const tq_point& point) { return NumberText(point.x) + "," + NumberText(point.y); }

AString PointsText(Graphics::IPointsArray* points) {
  AString text;
  const uint32_t count = points->GetCount();
  for (uint32_t i = 0; i < count; ++i) {
    tq_point point;
    points->GetPoint(i, point);
    if (!text.empty()) text.push_back(',');
    text += PointText(point);
  }
  return text;
}

template <class T>
T* AsOrNull(IAnnot* annot) {
  return dynamic_cast<T*>(annot);
}

void ExportKind(XML::Node* element, uint32_t kind, IAnnot* annot, IDictionary* a, uint32_t flags) {
  switch (kind) {
    case KText:
      if (auto* note = AsOrNull<IStickyNote>(annot))
        if (ISmartPtr<IStr> icon = note->GetIconName()) element->SetAttribute(u"icon", icon->GetText());
      break;
    case KFreeText: {
      auto* text = AsOrNull<IFreeTextEx>(annot);
      if (!text) break;
      if (const uint32_t q = text->GetQuadding())
        SetAttr(element, u"justification", q == 1 ? "centered" : q == 2 ? "right" : "left");
      WriteIntent(element, text->GetIntent());
      WriteBorderOf(element, text, a, true);
      if (const int32_t rotate = text->GetRotate()) SetAttr(element, u"rotation", std::to_string(rotate));
      if (double l = 0, lo = 0, r = 0, up = 0; a->GetArray("RD") && text->GetRD(l, lo, r, up))
        SetAttr(element, u"fringe",
                NumberText(l) + "," + NumberText(lo) + "," + NumberText(r) + "," + NumberText(up));
      if (tq_point p0, p1; text->GetCalloutPoint(0, p0) && text->GetCalloutPoint(1, p1)) {
        AString callout = PointText(p0) + "," + PointText(p1);
        if (tq_point p2; text->GetCalloutPoint(2, p2)) callout += "," + PointText(p2);
        SetAttr(element, u"callout", callout);
        if (const int32_t head = text->GetLineEnding()) SetAttr(element, u"head", PDF::LineEndingName(head));
      }
      CRichText* rich = text->GetRichText();
      if (ISmartPtr<IStr> rc = rich->GetRichContents()) AppendTextChild(element, u"contents-richtext", TextOf(rc));
      if (ISmartPtr<IStr> ds = rich->GetDefaultStyle()) AppendTextChild(element, u"defaultstyle", TextOf(ds));
      if (ISmartPtr<IStr> da = rich->GetDefaultAppearanceText())
        AppendTextChild(element, u"defaultappearance", TextOf(da));
      break;
    }
    case KLine: {
      auto* line = AsOrNull<ILine>(annot);
      if (!line) break;
      if (a->GetArray("L")) {
        SetAttr(element, u"start", PointText(line->GetStartPoint()));
        SetAttr(element, u"end", PointText(line->GetEndPoint()));
      }
      SetAttr(element, u"head", PDF::LineEndingName(line->GetStartEnding()));
      SetAttr(element, u"tail", PDF::LineEndingName(line->GetEndEnding()));
      WriteInterior(element, line);
      WriteIntent(element, line->GetIntent());
      if (const double v = line->GetLeaderLength(); v != 0) SetAttr(element, u"leaderLength", Fixed(v, 5));
      if (const double v = line->GetLeaderExtension(); v != 0) SetAttr(element, u"leaderExtend", Fixed(v, 5));
      if (const double v = line->GetLeaderOffset(); v != 0) SetAttr(element, u"leader_offset", Fixed(v, 5));
      if (line->GetCaption() == LineCaptionTop) SetAttr(element, u"caption-style", "Top");
      const tq_point offset = line->GetCaptionOffset();
      if (offset.x != 0) SetAttr(element, u"caption-offset-h", NumberText(offset.x));
      if (offset.y != 0) SetAttr(element, u"caption-offset-v", NumberText(offset.y));
      WriteBorderOf(element, line, a, false);
      break;
    }
    case KSquare:
    case KCircle: {
      auto* shape = AsOrNull<ISquareOrCircle>(annot);
      if (!shape) break;
      WriteInterior(element, shape);
      // Margins in the order they are stored: left, lower, right, upper.
      if (double l = 0, up = 0, r = 0, lo = 0; a->GetArray("RD")) {
        shape->GetRD(l, up, r, lo);
        SetAttr(element, u"fringe",
                NumberText(l) + "," + NumberText(lo) + "," + NumberText(r) + "," + NumberText(up));
      }
      WriteBorderOf(element, shape, a, true);
      break;
    }
    case KPolygon:
    case KPolyLine: {
      auto* shape = AsOrNull<IPolyShape>(annot);
      if (!shape) break;
      WriteInterior(element, shape);
      WriteIntent(element, shape->GetIntent());
      if (auto* polyline = AsOrNull<IPolyline>(annot)) {
        SetAttr(element, u"head", PDF::LineEndingName(polyline->GetStartEnding()));
        SetAttr(element, u"tail", PDF::LineEndingName(polyline->GetEndEnding()));
        WriteBorderOf(element, shape, a, false);
      } else if (auto* polygon = AsOrNull<IPolygon>(annot)) {
        WriteBorderOf(element, polygon, a, true);
      }
      if (auto* points = AsOrNull<Graphics::IPointsArray>(annot); points && points->GetCount())
        AppendTextChild(element, u"vertices", std::string_view(PointsText(points)));
      break;
    }
    case KHighlight:
    case KUnderline:
    case KSquiggly:
    case KStrikeOut: {
      auto* markup = AsOrNull<ITextMarkup>(annot);
      ISmartPtr<Graphics::IRegion> region = markup ? markup->GetQuadPoints() : nullptr;
      if (!region || region->GetQuads().Count() == 0) break;
      AString coords;
      const tq_array<tq_quad>& quads = region->GetQuads();
      for (uint32_t i = 0; i < quads.Count(); ++i)
        for (const tq_point& point : quads[i].p) {
          if (!coords.empty()) coords.push_back(',');
          coords += PointText(point);
        }
      SetAttr(element, u"coords", coords);
      break;
    }
    case KCaret: {
      double l = 0, t = 0, r = 0, b = 0;
      if (auto* caret = AsOrNull<ICaret>(annot)) caret->GetRD(l, t, r, b);
      SetAttr(element, u"fringe", NumberText(l) + "," + NumberText(t) + "," + NumberText(r) + "," + NumberText(b));
      break;
    }
    case KStamp: {
      auto* stamp = AsOrNull<IStamp>(annot);
      if (!stamp) break;
      ISmartPtr<IStr> name = stamp->GetStampName();
      if (name) element->SetAttribute(u"icon", name->GetText());
      // The standard stamps are drawn from their names; any other carries its appearance.
      if ((flags & FormDataStampAppearance) && (!name || stamp->GetStamp() == 0)) ExportAppearance(element, a);
      break;
    }
    case KInk: {
      auto* ink = AsOrNull<IInkEx>(annot);
      if (!ink) break;
      WriteBorderOf(element, ink, a, false);
      const uint32_t count = ink->GetStrokeCount();
      if (count == 0) break;
      XML::Node* list = element->AppendChild(u"inklist", XML::XmlElement);
      IArray* strokes = a->GetArray("InkList");
      for (uint32_t i = count; i-- > 0;) {
        // An entry that is no list of points is passed over.
        if (!strokes || !strokes->GetArrayAt(i)) continue;
        ISmartPtr<IInkLineSegment> stroke = ink->GetStroke(i);
        if (stroke && stroke->GetCount())
          AppendTextChild(list, u"gesture", std::string_view(PointsText(stroke.Get())));
      }
      break;
    }
    case KFileAttachment: {
      auto* attachment = AsOrNull<IAttachment>(annot);
      if (!attachment) break;
      if (ISmartPtr<IStr> icon = attachment->GetIconName()) element->SetAttribute(u"icon", icon->GetText());
      ISmartPtr<IFileRef> file = attachment->GetFile();
      auto* fileRef = dynamic_cast<CFileRef*>(file.Get());
      if (!fileRef || !fileRef->GetEmbeddedStream()) break;
      if (ISmartPtr<IStr> mime = fileRef->GetSubtype()) element->SetAttribute(u"mimetype", mime->GetText());
      if (ISmartPtr<IStr> name = fileRef->GetFileName()) element->SetAttribute(u"file", name->GetText());
      ISmartPtr<CMemoryStream> data = CMemoryStream::Create();
      fileRef->GetData(data.Get());
      WriteData(element, data.Get());
      break;
    }
    case KSound: {
      if (auto* sound = AsOrNull<ISound>(annot))
        if (ISmartPtr<IStr> icon = sound->GetIconName()) element->SetAttribute(u"icon", icon->GetText());
      IStreamObject* stream = a->GetStream("Sound");
      if (!stream) break;
      ISmartPtr<CSoundStream> sound = MakeRef<CSoundStream>(stream);
      if (stream->GetNumeric("B")) SetAttr(element, u"bits", std::to_string(sound->GetBits()));
      if (stream->GetNumeric("C")) SetAttr(element, u"channels", std::to_string(sound->GetChannels()));
      if (stream->GetNumeric("R")) SetAttr(element, u"rate", std::to_string(sound->GetRate()));
      AString encoding = WideToUtf8(GetRefStringText(sound->GetEncoding().Get()));
      for (char& c : encoding) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      SetAttr(element, u"encoding", encoding);
      if (flags & FormDataSoundData) {
        ISmartPtr<CMemoryStream> data = CMemoryStream::Create();
        sound->GetData(data.Get());
        if (data->GetSize()) WriteData(element, data.Get());
      }
      break;
    }
    default:
      break;
  }
}

// The rich text below a "contents-richtext" child: its text, or the XHTML element that it
// holds written out as text.
WString RichTextOf(XML::Node* rich) {
  XML::Node* first = rich ? rich->GetFirstChild() : nullptr;
  if (!first) return WString();
  if (first->GetType() == XML::XmlText || first->GetType() == XML::XmlCData)
    return first->GetText() ? WString(first->GetText()) : WString();
  if (first->GetType() != XML::XmlElement) return WString();
  XML::Document writer;
  ISmartPtr<CMemoryStream> text = CMemoryStream::Create();
  writer.SaveNode(text.Get(), first, false);
  uint64_t size = 0;
  const uint8_t* bytes = text->GetBuffer(size, 0);
  return Utf8ToWide(AString(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size)));
}

void ReadRichText(XML::Node* rich, IAnnot* annot) {
  if (!rich || !rich->GetFirstChild()) return;
  const WString text = RichTextOf(rich);
  GetMarkupOperations(annot)->GetRichText()->SetRichContents(text.empty() ? nullptr : text.c_str());
}

int32_t BorderStyleCode(const char16_t* text) {
  switch (text ? *text : 0) {
    case u'b':
      return BorderBeveled;
    case u'd':
      return BorderDashed;
    case u'i':
      return BorderInset;
    case u'u':
      return BorderUnderline;
    default:
      return BorderSolid;
  }
}

int32_t EndingCode(const char16_t* text) { return LineEndingCode(LineEndingName(text)); }

// Width, then a cloudy border (where the kind has one) or a border style.
template <class T>
void ReadBorderOf(XML::Node* element, T* annot, bool cloudy) {
  if (const double width = std::trunc(ParseNumber(Attr(element, u"width"))); width != 0)
    annot->SetBorderWidth(width);
  const char16_t* style = Attr(element, u"style");
  if (!style) return;
  if constexpr (requires(T* t) { t->SetBorderEffect(0); }) {
    if (cloudy && std::u16string_view(style) == u"cloudy") {
      annot->SetBorderEffect(BorderEffectCloudy);
      annot->SetBorderEffectIntensity(ParseNumber(Attr(element, u"intensity")));
      return;
    }
  }
  annot->SetBorderStyle(BorderStyleCode(style));
}

template <class T>
void ReadInterior(XML::Node* element, T* annot) {
  ColorRecord colour;
  if (ParseColorRecord(Attr(element, u"interior-color"), colour)) annot->SetInteriorColor(colour);
}

void ReadPoints(const char16_t* text, Graphics::IPointsArray* points) {
  const tq_vector<double> numbers = ParseNumberList(text, SIZE_MAX);
  for (size_t i = 0; i + 1 < numbers.size(); i += 2)
    points->InsertPoint(points->GetCount(), tq_point{numbers[i], numbers[i + 1]});
}

template <class T>
T* As(IAnnot* annot) {
  T* typed = dynamic_cast<T*>(annot);
  if (!typed) ThrowEngineError(ErrorInvalidFormat);
  return typed;
}

void ImportKind(XML::Node* element, uint32_t kind, IAnnot* annot, IDictionary* a) {
  switch (kind) {
    case KText:
      if (const char16_t* icon = Attr(element, u"icon"))
        As<IStickyNote>(annot)->SetIcon(StickyNoteIconCode(Narrow(icon).c_str()));
      break;
    case KFreeText: {
      auto* text = As<IFreeTextEx>(annot);
      if (const char16_t* j = Attr(element, u"justification"))
        text->SetQuadding(j[0] == u'c' ? 1 : j[0] == u'r' ? 2 : 0);
      if (const char16_t* intent = Attr(element, u"IT")) text->SetIntent(intent);
      if (const double rotation = ParseNumber(Attr(element, u"rotation")); rotation != 0)
        text->SetRotate(static_cast<int32_t>(std::clamp(rotation, -360.0, 360.0)));
      ReadBorderOf(element, text, true);
      if (const tq_vector<double> rd = ParseNumberList(Attr(element, u"fringe"), 4); !rd.empty()) {
        tq_vector<double> four(4, 0.0);
        std::copy(rd.begin(), rd.end(), four.begin());
        text->SetRD(four[0], four[1], four[2], four[3]);
      }
      if (const tq_vector<double> cl = ParseNumberList(Attr(element, u"callout"), 6); cl.size() > 3) {
        text->SetCalloutPoint(0, tq_point{cl[0], cl[1]});
        text->SetCalloutPoint(1, tq_point{cl[2], cl[3]});
        if (cl.size() > 5) text->SetCalloutPoint(2, tq_point{cl[4], cl[5]});
        if (const char16_t* head = Attr(element, u"head")) text->SetLineEnding(EndingCode(head));
      }
      ReadRichText(XML::XmlFirstChildByName(element, u"contents-richtext"), annot);
      CRichText* rich = text->GetRichText();
      if (XML::Node* ds = XML::XmlFirstChildByName(element, u"defaultstyle"))
        rich->SetDefaultStyle(ElementText(ds));
      if (XML::Node* da = XML::XmlFirstChildByName(element, u"defaultappearance"); da && da->GetFirstChild())
        rich->SetDefaultAppearanceText(ElementText(da));
      break;
    }
    case KLine: {
      auto* line = As<ILine>(annot);
      const tq_vector<double> start = ParseNumberList(Attr(element, u"start"), 2);
      const tq_vector<double> end = ParseNumberList(Attr(element, u"end"), 2);
      if (start.size() == 2) line->SetStartPoint(tq_point{start[0], start[1]});
      if (end.size() == 2) line->SetEndPoint(tq_point{end[0], end[1]});
      if (const char16_t* head = Attr(element, u"head")) line->SetStartEnding(EndingCode(head));
      if (const char16_t* tail = Attr(element, u"tail")) line->SetEndEnding(EndingCode(tail));
      ReadInterior(element, line);
      if (double v = ParseNumber(Attr(element, u"leaderLength")); v != 0) line->SetLeaderLength(v);
      if (double v = ParseNumber(Attr(element, u"leaderExtend")); v != 0) line->SetLeaderExtension(v);
      if (double v = ParseNumber(Attr(element, u"leader_offset")); v != 0) line->SetLeaderOffset(v);
      if (const char16_t* intent = Attr(element, u"IT")) line->SetIntent(intent);
      if (const char16_t* caption = Attr(element, u"caption-style"))
        line->SetCaption(std::u16string_view(caption) == u"Top" ? LineCaptionTop : LineCaptionInline);
      line->SetCaptionOffset(tq_point{ParseNumber(Attr(element, u"caption-offset-h")),
                                      ParseNumber(Attr(element, u"caption-offset-v"))});
      ReadBorderOf(element, line, false);
      break;
    }
    case KSquare:
    case KCircle: {
      auto* shape = As<ISquareOrCircle>(annot);
      ReadInterior(element, shape);
      // Margins in the order they are stored: left, lower, right, upper.
      if (const tq_vector<double> rd = ParseNumberList(Attr(element, u"fringe"), 4); !rd.empty()) {
        tq_vector<double> four(4, 0.0);
        std::copy(rd.begin(), rd.end(), four.begin());
        shape->SetRD(four[0], four[3], four[2], four[1]);
      }
      ReadBorderOf(element, shape, true);
      break;
    }
    case KPolygon:
    case KPolyLine: {
      auto* shape = As<IPolyShape>(annot);
      ReadInterior(element, shape);
      if (const char16_t* intent = Attr(element, u"IT")) shape->SetIntent(intent);
      if (kind == KPolyLine) {
        auto* polyline = As<IPolyline>(annot);
        if (const char16_t* head = Attr(element, u"head")) polyline->SetStartEnding(EndingCode(head));
        if (const char16_t* tail = Attr(element, u"tail")) polyline->SetEndEnding(EndingCode(tail));
        ReadBorderOf(element, shape, false);
      } else {
        ReadBorderOf(element, As<IPolygon>(annot), true);
      }
      if (XML::Node* v = XML::XmlFirstChildByName(element, u"vertices"))
        ReadPoints(ElementText(v), As<Graphics::IPointsArray>(annot));
      break;
    }
    case KHighlight:
    case KUnderline:
    case KSquiggly:
    case KStrikeOut: {
      const tq_vector<double> coords = ParseNumberList(Attr(element, u"coords"), SIZE_MAX);
      if (coords.size() < 8) break;
      ISmartPtr<Graphics::IRegion> region = ISmartPtr<Graphics::IRegion>::Adopt(CApp::Instance()->GetFactory()->CreateRegion().Detach());
      tq_array<tq_quad>& quads = region->GetQuads();
      for (size_t i = 0; i + 8 <= coords.size(); i += 8) {
        tq_quad quad;
        for (uint32_t k = 0; k < 4; ++k) quad.p[k] = tq_point{coords[i + 2 * k], coords[i + 2 * k + 1]};
        quads.Append(quad);
      }
      As<ITextMarkup>(annot)->SetQuadPoints(region.Get());
      break;
    }
    case KCaret:
      if (const tq_vector<double> rd = ParseNumberList(Attr(element, u"fringe"), 4); !rd.empty()) {
        tq_vector<double> four(4, 0.0);
        std::copy(rd.begin(), rd.end(), four.begin());
        As<ICaret>(annot)->SetRD(four[0], four[1], four[2], four[3]);
      }
      break;
    case KStamp: {
      auto* stamp = As<IStamp>(annot);
      // A name outside the standard stamps is kept as it is, with its appearance.
      if (const char16_t* icon = Attr(element, u"icon")) {
        const int32_t code = StampNameCode(Narrow(icon).c_str());
        if (code)
          stamp->SetStamp(code);
        else
          stamp->SetStampName(icon);
      }
      ImportAppearance(element, a);
      break;
    }
    case KInk: {
      auto* ink = As<IInkEx>(annot);
      ReadBorderOf(element, ink, false);
      XML::Node* list = XML::XmlFirstChildByName(element, u"inklist");
      if (!list) break;
      for (XML::Node* gesture = list->GetFirstChild(); gesture; gesture = gesture->GetNextSibling()) {
        if (gesture->GetType() != XML::XmlElement || !gesture->GetFirstChild()) continue;
        const tq_vector<double> numbers = ParseNumberList(ElementText(gesture), SIZE_MAX);
        tq_vector<tq_point> points;
        for (size_t i = 0; i + 1 < numbers.size(); i += 2) points.push_back(tq_point{numbers[i], numbers[i + 1]});
        if (!points.empty()) ink->AddStroke(points.data(), static_cast<uint32_t>(points.size()));
      }
      break;
    }
    case KFileAttachment: {
      auto* attachment = As<IAttachment>(annot);
      if (const char16_t* icon = Attr(element, u"icon"))
        attachment->SetIcon(AttachmentIconCode(Narrow(icon).c_str()));
      XML::Node* data = XML::XmlFirstChildByName(element, u"data");
      if (!data) break;
      IObjectFactory* factory = a->GetObjectFactory();
      IDictionary* fs = factory->CreateDictionary(nullptr, false);
      factory->CreateReference(fs);
      SetName(fs, "Type", "Filespec");
      ISmartPtr<CFileRef> file = GetOrCreateFileRef(fs);
      if (const char16_t* name = Attr(element, u"file")) file->SetFileName(name);
      if (ISmartPtr<CMemoryStream> bytes = ReadData(data)) {
        file->SetData(bytes.Get(), true);
        if (const char16_t* mime = Attr(element, u"mimetype")) file->SetSubtype(mime);
      }
      attachment->SetFile(file.Get());
      break;
    }
    case KSound: {
      if (const char16_t* icon = Attr(element, u"icon")) As<ISound>(annot)->SetIconName(icon);
      XML::Node* data = XML::XmlFirstChildByName(element, u"data");
      ISmartPtr<CMemoryStream> bytes = data ? ReadData(data) : nullptr;
      if (!bytes) break;
      ISmartPtr<CSoundStream> sound = GetOrCreateSound(a);
      sound->SetData(bytes.Get());
      // Sampling values outside what a sound can mean are left to their defaults.
      auto value = [&](const char16_t* name, uint32_t fallback) {
        const double number = ParseNumber(Attr(element, name));
        return number >= 1 && number <= 0xFFFFFFFFu ? static_cast<uint32_t>(number) : fallback;
      };
      sound->SetBits(value(u"bits", 8));
      sound->SetChannels(value(u"channels", 1));
      sound->SetRate(value(u"rate", 0));
      const char16_t* encoding = Attr(element, u"encoding");
      const std::u16string_view e = encoding ? encoding : u"";
      sound->SetEncoding(e == u"signed" ? "Signed" : e == u"mulaw" ? "muLaw" : e == u"alaw" ? "ALaw" : "Raw");
      break;
    }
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
  IAnnot* annot = CreateAnnotObject(annotation, 0);
  if (!annot) return;
  ExportCommon(element, kind, annot);
  ExportKind(element, kind, annot, annotation, flags);
}

bool ParseXfdfAnnot(XML::Node* element, uint32_t kind, IObjectFactory* factory, ParsedXfdfAnnot& parsed) {
  if (!SubtypeOf(kind) || kind == KPopup || !HasUsableRect(element)) return false;
  IDictionary* annotation = NewAnnotation(factory, kind);
  parsed.annotation = annotation;
  // An error of one setter ends the reading of the element; the annotation keeps what was read
  // before it.
  try {
    IAnnot* annot = CreateAnnotObject(annotation, kind);
    if (!annot) ThrowEngineError(ErrorInvalidParam);
    ImportCommon(element, kind, annot);
    ImportKind(element, kind, annot, annotation);
    if (XML::Node* popupElement = XML::XmlFirstChildByName(element, u"popup");
        popupElement && HasUsableRect(popupElement)) {
      IDictionary* popup = NewAnnotation(factory, KPopup);
      popup->Set("Parent", factory->CreateReference(annotation));
      parsed.popup = popup;
      auto* popupObject = dynamic_cast<IPopup*>(CreateAnnotObject(popup, KPopup));
      if (!popupObject) ThrowEngineError(ErrorInvalidParam);
      ImportCommon(popupElement, KPopup, popupObject);
      const char16_t* open = Attr(popupElement, u"open");
      popupObject->SetOpen(open && std::u16string_view(open) == u"yes");
      if (kind != KFreeText) ReadRichText(XML::XmlFirstChildByName(element, u"contents-richtext"), annot);
    }
  } catch (const IException&) {
  }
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
