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
