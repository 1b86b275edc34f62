#pragma once
// Writes EMF records byte by byte for the importer's tests: a header of a chosen reference
// device and frame, then whatever records a test appends.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

namespace TQ {
namespace Test {

class EmfBuilder {
 public:
  // A reference device of `pixels` over `millimetres`, and a frame in 0.01 mm.
  EmfBuilder(int32_t pixelsX = 960, int32_t pixelsY = 720, int32_t mmX = 254, int32_t mmY = 190,
             int32_t frameRight = 25400, int32_t frameBottom = 19050) {
    std::string h;
    Put(h, 1u);
    Put(h, 108u);
    for (int32_t v : {0, 0, pixelsX - 1, pixelsY - 1, 0, 0, frameRight, frameBottom}) Put(h, v);
    Put(h, 0x464D4520u);  // " EMF"
    Put(h, 0x10000u);     // version
    Put(h, 0u);           // bytes, patched by Bytes()
    Put(h, 0u);           // records, patched
    Put(h, uint16_t{0});  // handles
    Put(h, uint16_t{0});
    Put(h, 0u);  // description
    Put(h, 0u);
    Put(h, 0u);  // palette entries
    for (int32_t v : {pixelsX, pixelsY, mmX, mmY}) Put(h, v);
    Put(h, 0u);  // pixel format
    Put(h, 0u);
    Put(h, 0u);  // OpenGL
    Put(h, mmX * 1000);
    Put(h, mmY * 1000);
    m_bytes = h;
    m_records = 1;
  }

  template <typename T>
  static void Put(std::string& s, T value) {
    char b[sizeof(T)];
    std::memcpy(b, &value, sizeof(T));
    s.append(b, sizeof(T));
  }

  // A record of `type` with 32-bit fields.
  EmfBuilder& Record(uint32_t type, std::initializer_list<int32_t> fields) {
    std::string body;
    for (int32_t v : fields) Put(body, v);
    return Raw(type, body);
  }
  // A record of `type` with the given body bytes (padded to a multiple of 4 unless `exact`).
  EmfBuilder& Raw(uint32_t type, std::string body, bool exact = false) {
    if (!exact)
      while (body.size() % 4) body.push_back('\0');
    std::string r;
    Put(r, type);
    Put(r, static_cast<uint32_t>(body.size() + 8));
    m_bytes += r + body;
    ++m_records;
    return *this;
  }
  // A record written exactly as given (type and size included).
  EmfBuilder& Bytes(const std::string& record) {
    m_bytes += record;
    ++m_records;
    return *this;
  }
  // EMR_POLYGON (or another 32-bit poly record) over x, y pairs.
  EmfBuilder& Poly(uint32_t type, std::initializer_list<int32_t> xy) {
    std::string body;
    for (int i = 0; i < 4; ++i) Put(body, int32_t{0});
    Put(body, static_cast<uint32_t>(xy.size() / 2));
    for (int32_t v : xy) Put(body, v);
    return Raw(type, body);
  }
  EmfBuilder& Eof() { return Record(14, {0, 16, 20}); }
  // A record of six floats (world transforms) and optional trailing 32-bit fields.
  EmfBuilder& XForm(uint32_t type, std::initializer_list<float> m,
                    std::initializer_list<int32_t> after = {}) {
    std::string body;
    for (float v : m) Put(body, v);
    for (int32_t v : after) Put(body, v);
    return Raw(type, body);
  }
  // EMR_EXTTEXTOUTW of `text` (UTF-16) at (x, y), without advances.
  EmfBuilder& TextW(int32_t x, int32_t y, const std::u16string& text, uint32_t options = 0) {
    std::string body;
    for (int i = 0; i < 4; ++i) Put(body, int32_t{0});  // bounds
    Put(body, 1u);                                      // graphics mode
    Put(body, 1.0f);
    Put(body, 1.0f);
    Put(body, x);
    Put(body, y);
    Put(body, static_cast<uint32_t>(text.size()));
    Put(body, 76u);  // string offset from the record start
    Put(body, options | 0x100u);
    for (int i = 0; i < 4; ++i) Put(body, int32_t{0});
    Put(body, 0u);  // no advances
    for (char16_t c : text) Put(body, static_cast<uint16_t>(c));
    return Raw(84, body);
  }
  // EMR_EXTCREATEFONTINDIRECTW: a LOGFONTW of height, weight, character set and face.
  EmfBuilder& Font(uint32_t index, int32_t height, int32_t weight, uint8_t charset,
                   const std::u16string& face, int32_t escapement = 0) {
    std::string body;
    Put(body, index);
    Put(body, height);
    Put(body, int32_t{0});
    Put(body, escapement);
    Put(body, escapement);
    Put(body, weight);
    body += std::string("\0\0\0", 3);
    body.push_back(static_cast<char>(charset));
    body += std::string(4, '\0');
    for (int i = 0; i < 32; ++i) Put(body, static_cast<uint16_t>(i < int(face.size()) ? face[i] : 0));
    return Raw(82, body);
  }

  std::string Build() const {
    std::string out = m_bytes;
    const uint32_t size = static_cast<uint32_t>(out.size());
    std::memcpy(&out[48], &size, 4);
    std::memcpy(&out[52], &m_records, 4);
    return out;
  }

 private:
  std::string m_bytes;
  uint32_t m_records = 0;
};

}  // namespace Test
}  // namespace TQ
