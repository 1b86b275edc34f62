#pragma once
// Builds small PDF files byte by byte for the loading tests: objects with their offsets
// recorded, classic cross-reference sections (also appended as incremental updates), and
// cross-reference streams with unfiltered rows.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/streams/memory_stream.h"

namespace TQ {
namespace PDF {
namespace Test {

class CPdfFile {
 public:
  explicit CPdfFile(std::string_view version = "1.7", std::string_view prefix = {}) {
    m_bytes.append(prefix);
    m_base = m_bytes.size();
    m_bytes.append("%PDF-").append(version).append("\n%\xE2\xE3\xCF\xD3\n");
  }

  // Offsets in the file count from the "%" of the header.
  uint64_t Offset() const { return m_bytes.size() - m_base; }

  // Appends "num 0 obj body endobj" and records where it starts.
  CPdfFile& Object(uint32_t num, std::string_view body, uint32_t generation = 0) {
    m_offsets[num] = {Offset(), generation};
    m_bytes.append(std::to_string(num) + " " + std::to_string(generation) + " obj\n");
    m_bytes.append(body).append("\nendobj\n");
    return *this;
  }

  // Appends raw bytes (comments, padding, damage).
  CPdfFile& Raw(std::string_view bytes) {
    m_bytes.append(bytes);
    return *this;
  }

  // A classic section listing the objects written since the last section (one subsection per
  // run of numbers; a fresh file also lists the free head 0) and its trailer, then startxref.
  // `trailer` holds the entries between "<<" and ">>" without Size and Prev.
  CPdfFile& Classic(std::string_view trailer) {
    const uint64_t at = Offset();
    std::map<uint32_t, Entry> entries = TakePending();
    std::string table = "xref\n";
    std::vector<std::pair<uint32_t, std::string>> runs;
    if (m_sections.empty()) runs.push_back({0, "0000000000 65535 f \n"});
    for (const auto& [num, e] : entries) {
      char line[32];
      snprintf(line, sizeof line, "%010llu %05u n \n", static_cast<unsigned long long>(e.offset),
               e.generation);
      if (!runs.empty() && runs.back().first + CountLines(runs.back().second) == num) {
        runs.back().second += line;
      } else {
        runs.push_back({num, line});
      }
    }
    for (const auto& [first, lines] : runs) {
      table += std::to_string(first) + " " + std::to_string(CountLines(lines)) + "\n" + lines;
    }
    m_bytes.append(table).append("trailer\n<< /Size " + std::to_string(m_size) + " ");
    if (!m_sections.empty()) m_bytes.append("/Prev " + std::to_string(m_sections.back()) + " ");
    m_bytes.append(trailer).append(" >>\n");
    return EndSection(at);
  }

  // A cross-reference stream object `num` with W [1 4 2]; `compressed` lists objects inside
  // object streams as number → (stream, index). `dict` holds further entries (Root ...).
  CPdfFile& XRefStream(uint32_t num, std::string_view dict,
                       const std::map<uint32_t, std::pair<uint32_t, uint32_t>>& compressed = {}) {
    const uint64_t at = Offset();
    std::map<uint32_t, Entry> entries = TakePending();
    entries[num] = {at, 0};
    std::map<uint32_t, std::string> rows;
    auto row = [](uint8_t type, uint32_t f2, uint16_t f3) {
      std::string r(1, static_cast<char>(type));
      for (int s = 24; s >= 0; s -= 8) r.push_back(static_cast<char>((f2 >> s) & 0xFF));
      r.push_back(static_cast<char>(f3 >> 8));
      r.push_back(static_cast<char>(f3 & 0xFF));
      return r;
    };
    for (const auto& [n, e] : entries)
      rows[n] = row(1, static_cast<uint32_t>(e.offset), static_cast<uint16_t>(e.generation));
    for (const auto& [n, where] : compressed) {
      rows[n] = row(2, where.first, static_cast<uint16_t>(where.second));
      m_size = std::max(m_size, n + 1);
    }
    m_size = std::max(m_size, num + 1);
    std::string index, data;
    uint32_t runStart = 0, runLength = 0;
    for (const auto& [n, r] : rows) {
      if (runLength > 0 && runStart + runLength == n) {
        ++runLength;
      } else {
        if (runLength > 0) index += std::to_string(runStart) + " " + std::to_string(runLength) + " ";
        runStart = n;
        runLength = 1;
      }
      data += r;
    }
    index += std::to_string(runStart) + " " + std::to_string(runLength);
    std::string head = "<< /Type /XRef /W [1 4 2] /Size " + std::to_string(m_size) + " /Index [" + index +
                       "] /Length " + std::to_string(data.size()) + " ";
    if (!m_sections.empty()) head += "/Prev " + std::to_string(m_sections.back()) + " ";
    head += std::string(dict) + " >>\nstream\n" + data + "\nendstream";
    m_offsets.erase(num);
    m_bytes.append(std::to_string(num) + " 0 obj\n").append(head).append("\nendobj\n");
    return EndSection(at);
  }

  // An unfiltered object stream `num` holding `objects` (number → body) in order.
  CPdfFile& ObjectStream(uint32_t num, const std::vector<std::pair<uint32_t, std::string>>& objects) {
    std::string header, body;
    for (const auto& [n, text] : objects) {
      header += std::to_string(n) + " " + std::to_string(body.size()) + " ";
      body += text + "\n";
    }
    const std::string data = header + body;
    return Object(num, "<< /Type /ObjStm /N " + std::to_string(objects.size()) + " /First " +
                           std::to_string(header.size()) + " /Length " + std::to_string(data.size()) +
                           " >>\nstream\n" + data + "\nendstream");
  }

  // Pads with a comment line so that the file reaches `size` bytes before its tail.
  CPdfFile& PadTo(size_t size) {
    if (m_bytes.size() + 2 < size) m_bytes.append("%").append(size - m_bytes.size() - 2, 'x').append("\n");
    return *this;
  }

  uint64_t OffsetOf(uint32_t num) const { return m_offsets.at(num).offset; }
  uint64_t LastSection() const { return m_sections.back(); }
  std::string& Bytes() { return m_bytes; }

  ISmartPtr<IStream> Stream() const {
    ISmartPtr<CMemoryStream> s = CMemoryStream::Create();
    s->Write(m_bytes.data(), static_cast<uint32_t>(m_bytes.size()));
    s->Rewind();
    return ISmartPtr<IStream>(s);
  }

 private:
  struct Entry {
    uint64_t offset;
    uint32_t generation;
  };

  static uint32_t CountLines(const std::string& lines) { return static_cast<uint32_t>(lines.size() / 20); }

  std::map<uint32_t, Entry> TakePending() {
    std::map<uint32_t, Entry> pending;
    for (const auto& [num, e] : m_offsets) {
      if (!m_listed.count(num) || m_listed[num] != e.offset) pending[num] = e;
    }
    for (const auto& [num, e] : pending) {
      m_listed[num] = e.offset;
      m_size = std::max(m_size, num + 1);
    }
    return pending;
  }

  CPdfFile& EndSection(uint64_t at) {
    m_sections.push_back(at);
    m_bytes.append("startxref\n" + std::to_string(at) + "\n%%EOF\n");
    return *this;
  }

  std::string m_bytes;
  size_t m_base = 0;
  std::map<uint32_t, Entry> m_offsets;
  std::map<uint32_t, uint64_t> m_listed;
  std::vector<uint64_t> m_sections;
  uint32_t m_size = 1;
};

}  // namespace Test
}  // namespace PDF
}  // namespace TQ
