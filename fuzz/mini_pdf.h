// A tiny well-formed PDF around the objects a fuzzer wants to exercise: object 1 is the catalog,
// object 2 an empty page tree, and the given bodies become objects 3, 4, ... in order.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace TQ::Fuzz {

inline std::string StreamObject(std::string_view entries, std::string_view data) {
  return "<< " + std::string(entries) + " /Length " + std::to_string(data.size()) + " >>\nstream\n" +
         std::string(data) + "\nendstream";
}

inline std::string MiniPdf(std::initializer_list<std::string> bodies) {
  std::string file = "%PDF-1.7\n";
  std::vector<size_t> offsets;
  auto object = [&](std::string_view body) {
    offsets.push_back(file.size());
    file += std::to_string(offsets.size()) + " 0 obj\n";
    file += body;
    file += "\nendobj\n";
  };
  object("<< /Type /Catalog /Pages 2 0 R >>");
  object("<< /Type /Pages /Kids [] /Count 0 >>");
  for (const std::string& body : bodies) object(body);
  const size_t xref = file.size();
  const std::string size = std::to_string(offsets.size() + 1);
  file += "xref\n0 " + size + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char line[24];
    std::snprintf(line, sizeof line, "%010u 00000 n \n", static_cast<unsigned>(offset));
    file += line;
  }
  file += "trailer\n<< /Size " + size + " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return file;
}

}  // namespace TQ::Fuzz
