#include "engine/foundation/text/unique_name.h"

#include <cstdio>

#include "engine/foundation/errors.h"

namespace TQ {

namespace {

// The counter's value as "%d", then the counter moves on (wrapping instead of overflowing).
void TakeNumber(int32_t* counter, char (&digits)[16]) {
  std::snprintf(digits, sizeof digits, "%d", *counter);
  *counter = static_cast<int32_t>(static_cast<uint32_t>(*counter) + 1u);
}

}  // namespace

CUniqueName::CUniqueName(const WString* baseName, int32_t* counter)
    : m_baseName(baseName), m_counter(counter) {
  if (!baseName || !counter) ThrowEngineError(ErrorInvalidParam);
  Next();
}

const WString& CUniqueName::Next() {
  char digits[16];
  TakeNumber(m_counter, digits);
  m_name = *m_baseName;
  for (const char* p = digits; *p; ++p) m_name.push_back(static_cast<char16_t>(*p));
  return m_name;
}

CUniqueNameA::CUniqueNameA(const AString* baseName, int32_t* counter)
    : m_baseName(baseName), m_counter(counter) {
  if (!baseName || !counter) ThrowEngineError(ErrorInvalidParam);
  Next();
}

const AString& CUniqueNameA::Next() {
  char digits[16];
  TakeNumber(m_counter, digits);
  m_name = *m_baseName;
  m_name += digits;
  return m_name;
}

}  // namespace TQ
