#include "engine/foundation/text/base64.h"

#include <cstdint>

namespace TQ {

namespace {

// The 6-bit value of a character of the alphabet, 0xFF for every other byte.
constexpr uint8_t Sextet(uint8_t c) {
  if (c >= 'A' && c <= 'Z') return static_cast<uint8_t>(c - 'A');
  if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 'a' + 26);
  if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0' + 52);
  if (c == '+') return 62;
  if (c == '/') return 63;
  return 0xFF;
}

}  // namespace

ISmartPtr<CMemoryStream> Base64DecodeToMemoryStream(const char* text, size_t length) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  if (!text) return stream;
  uint8_t out[4096];
  size_t used = 0;
  uint32_t group = 0;
  int filled = 0;
  for (size_t i = 0; i < length; ++i) {
    const uint8_t c = static_cast<uint8_t>(text[i]);
    if (c == 0 && filled == 0) break;
    const uint8_t value = Sextet(c);
    if (value == 0xFF) continue;
    group = (group << 6) | value;
    if (++filled < 4) continue;
    out[used++] = static_cast<uint8_t>(group >> 16);
    out[used++] = static_cast<uint8_t>(group >> 8);
    out[used++] = static_cast<uint8_t>(group);
    group = 0;
    filled = 0;
    if (used + 3 > sizeof(out)) {
      stream->Write(out, static_cast<uint32_t>(used));
      used = 0;
    }
  }
  if (filled == 2) {
    out[used++] = static_cast<uint8_t>(group >> 4);
  } else if (filled == 3) {
    out[used++] = static_cast<uint8_t>(group >> 10);
    out[used++] = static_cast<uint8_t>(group >> 2);
  }
  if (used) stream->Write(out, static_cast<uint32_t>(used));
  stream->Rewind();
  return stream;
}

}  // namespace TQ
