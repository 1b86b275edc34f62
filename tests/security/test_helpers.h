/*
 * Converts between hex text, plain strings and the engine's own byte types, so that tests can
 * write bytes as readable literals and compare results as text.
 */
#pragma once
// Small helpers of the security tests: hex text, error codes and byte buffers.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/byte_buffer.h"
#include "tests/common/engine_error.h"

namespace TQ {
namespace Test {

// An odd last digit is dropped, so "abc" gives the single byte 0xAB. A pair that does not start
// with a number makes std::stoi throw.
inline std::string FromHex(std::string_view hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return out;
}

// Puts the high half of each byte first and uses lower case, so expected texts must be lower case
// too.
inline std::string ToHex(const void* data, size_t size) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) {
    out.push_back(digits[p[i] >> 4]);
    out.push_back(digits[p[i] & 15]);
  }
  return out;
}
inline std::string ToHex(const ByteBuffer& b) { return ToHex(b.Data(), b.Size()); }
inline std::string ToHex(const AString& s) { return ToHex(s.data(), s.size()); }

inline ByteBuffer Buffer(std::string_view bytes) {
  return ByteBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
}
// The temporary string lives until Buffer has returned, so the view into it stays valid during the
// call.
inline ByteBuffer HexBuffer(std::string_view hex) { return Buffer(FromHex(hex)); }
inline AString AStr(std::string_view bytes) { return AString(bytes.data(), bytes.size()); }

using ::TQ::Testing::ErrorOf;

}  // namespace Test
}  // namespace TQ
