#pragma once
// What the measurement tests share: the page dictionary behind a page, and what they read from
// `orvane measure` (the value and text of one kind in the host's JSON, the line of one viewport).

#include <cmath>
#include <sstream>
#include <string>

#include "engine/pdf/document/pages/page.h"
#include "engine/pdf/objects/dom/doc_object.h"

namespace TQ::UWP::PDF::AnnotTest {

// The dictionary of an engine page, where its "VP" and "LGIDict" entries are.
inline ::TQ::PDF::IDictionary* PageDict(::TQ::PDF::IPageEx* page) {
  return dynamic_cast<::TQ::PDF::IDocObject*>(page)->GetDictionary();
}

// The number JSON gives after `"key": {"value": ` in the host's output; NaN when missing.
inline double ValueAfter(const std::string& json, const std::string& key) {
  const std::string marker = "\"" + key + "\": {\"value\": ";
  const size_t at = json.find(marker);
  if (at == std::string::npos) return std::nan("");
  return std::stod(json.substr(at + marker.size()));
}

inline std::string TextAfter(const std::string& json, const std::string& key) {
  const std::string marker = "\"" + key + "\": {\"value\": ";
  size_t at = json.find(marker);
  if (at == std::string::npos) return {};
  at = json.find("\"text\": \"", at);
  if (at == std::string::npos) return {};
  at += 9;
  return json.substr(at, json.find('"', at) - at);
}

// The JSON of one kind in the values of a viewport line: `{"value": ...}` or `{"error": ...}`;
// empty when the host left the kind out.
inline std::string KindAfter(const std::string& line, int kind) {
  const size_t values = line.find("\"values\": {");
  if (values == std::string::npos) return {};
  const std::string marker = "\"" + std::to_string(kind) + "\": {";
  const size_t at = line.find(marker, values);
  if (at == std::string::npos) return {};
  const size_t open = at + marker.size() - 1;
  return line.substr(open, line.find('}', open) - open + 1);
}

// The line the host wrote for the viewport at `index` of the page.
inline std::string ViewportLine(const std::string& output, size_t index) {
  std::istringstream lines(output);
  size_t seen = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("{\"viewport\": ", 0) != 0) continue;
    if (seen++ == index) return line;
  }
  return {};
}

}  // namespace TQ::UWP::PDF::AnnotTest
