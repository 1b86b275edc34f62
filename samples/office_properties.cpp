#include "samples/office_properties.h"

#include <cmath>
#include <string>

#include "engine/documents/packages/ooxml_package.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/records/w3cdtf.h"
#include "engine/foundation/streams/stream.h"
#include "engine/ooxml/properties.h"
#include "samples/json_text.h"

namespace {

using namespace TQ;
using namespace TQ::OOXML;

// Vectors of vectors are listed this deep.
constexpr int kMaxNesting = 8;

std::string Text(const char16_t* text) { return text ? Sample::JsonText(text) : "null"; }

std::string Number(double value) {
  if (!std::isfinite(value)) return "null";
  char text[40];
  std::snprintf(text, sizeof text, "%.15g", value == 0 ? 0.0 : value);
  return text;
}

std::string Date(const DateRecord& date) {
  if (!date.year && !date.month && !date.day) return "null";
  const AString text = XPS::FormatW3CDTF(date, nullptr);
  return Sample::JsonString(std::string_view(text.data(), text.size()));
}

const char* TypeName(int32_t type) {
  switch (type) {
    case PropertyString:
      return "string";
    case PropertyNumber:
      return "number";
    case PropertyDate:
      return "date";
    case PropertyBool:
      return "bool";
    case PropertyNested:
      return "nested";
    default:
      return "unknown";
  }
}

std::string Error(const IException& e) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(e.GetCode()));
  return Sample::JsonString(code);
}

std::string Properties(IProperties* set, int depth);

// "value" of one property; a value that does not read gives "error" instead.
std::string Value(IProperties* set, const char16_t* name, int32_t type, int depth) {
  try {
    switch (type) {
      case PropertyString:
        return "\"value\": " + Text(set->GetString(name));
      case PropertyNumber:
        return "\"value\": " + Number(set->GetNumber(name));
      case PropertyDate:
        return "\"value\": " + Date(set->GetDate(name));
      case PropertyBool:
        return std::string("\"value\": ") + (set->GetBool(name) ? "true" : "false");
      case PropertyNested: {
        IProperties* nested = set->GetNested(name);
        return "\"value\": " + (nested && depth < kMaxNesting ? Properties(nested, depth + 1) : "null");
      }
      default:
        return "\"value\": null";
    }
  } catch (const IException& e) {
    return "\"error\": " + Error(e);
  }
}

std::string Property(IProperties* set, uint32_t index, int depth) {
  const char16_t* name = set->GetName(index);
  std::string line = "{\"name\": " + Text(name) + ", ";
  int32_t type = PropertyNone;
  try {
    type = set->GetType(index);
  } catch (const IException& e) {
    return line + "\"error\": " + Error(e) + "}";
  }
  return line + "\"type\": \"" + TypeName(type) + "\", " + Value(set, name, type, depth) + "}";
}

std::string Properties(IProperties* set, int depth) {
  std::string list = "[";
  const uint32_t count = set->GetCount();
  for (uint32_t i = 0; i < count; ++i) {
    if (i) list += ", ";
    list += Property(set, i, depth);
  }
  return list + "]";
}

// A custom property holds one value (normally): it is listed as that value under the
// property's own name.
std::string CustomProperties(IProperties* set) {
  std::string list = "[";
  const uint32_t count = set->GetCount();
  for (uint32_t i = 0; i < count; ++i) {
    const char16_t* name = set->GetName(i);
    if (i) list += ", ";
    list += "{\"name\": " + Text(name) + ", ";
    try {
      IProperties* property = set->GetNested(name);
      if (!property->GetCount()) {
        list += "\"type\": \"unknown\", \"value\": null}";
        continue;
      }
      const int32_t type = property->GetType(0);
      list += std::string("\"type\": \"") + TypeName(type) + "\", " +
              Value(property, property->GetName(0), type, 0) + "}";
    } catch (const IException& e) {
      list += "\"error\": " + Error(e) + "}";
    }
  }
  return list + "]";
}

}  // namespace

void PrintOfficePropertyLines(IStream* package, FILE* out) {
  static constexpr const char* kSets[] = {"core", "extended", "custom"};
  ISmartPtr<IPackageInfo> info;
  std::string failure;
  try {
    auto office = MakeRef<CPackage>();
    package->Rewind();
    office->Open(package);
    info = office->GetPackageInfo();
    if (!info) failure = Sample::JsonString("protected");
  } catch (const IException& e) {
    failure = Error(e);
  }
  for (int32_t type = PropertiesCore; type <= PropertiesCustom; ++type) {
    std::string line = std::string("{\"set\": \"") + kSets[type - 1] + "\", ";
    if (!failure.empty()) {
      line += "\"error\": " + failure;
    } else {
      try {
        IProperties* set = info->GetProperties(type);
        line += "\"properties\": ";
        line += !set ? "null" : type == PropertiesCustom ? CustomProperties(set) : Properties(set, 0);
      } catch (const IException& e) {
        line = std::string("{\"set\": \"") + kSets[type - 1] + "\", \"error\": " + Error(e);
      }
    }
    std::fprintf(out, "%s}\n", line.c_str());
  }
}
