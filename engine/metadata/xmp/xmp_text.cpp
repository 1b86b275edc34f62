/*
 * Converts packet text between UTF-16 and UTF-8 through the system tools, with empty input giving
 * an empty string.
 */
#include "engine/metadata/xmp/xmp_text.h"

#include <climits>

#include "engine/foundation/errors.h"
#include "engine/os/system_tools.h"

namespace TQ::XMP {

namespace {
constexpr uint32_t kUtf8 = 65001;
}

AString WideToUtf8Text(const char16_t* text) {
  if (!text || !*text) return AString();
  return OS::CSystemTools::Instance()->WideToMultiByte(text, -1, kUtf8);
}

WString Utf8TextToWide(const void* bytes, size_t count) {
  if (!bytes || !count) return WString();
  // The converter takes a signed 32-bit length, which a larger count would not survive in the
  // cast.
  if (count > INT_MAX) ThrowEngineError(ErrorOutOfMemory);
  return OS::CSystemTools::Instance()->MultiByteToWide(bytes, static_cast<int32_t>(count), kUtf8);
}

WString Utf8TextToWide(const AString& bytes) { return Utf8TextToWide(bytes.data(), bytes.size()); }

}  // namespace TQ::XMP
