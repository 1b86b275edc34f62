#include "engine/os/multi_language.h"

#include <string>

#include "platform/text/codepage.h"

namespace TQ::OS {

uint32_t CMultiLanguage::DetectCodePage(const uint8_t* bytes, int32_t count) {
  if (!bytes || count <= 0) return 0;
  const auto* text = reinterpret_cast<const char*>(bytes);
  // Detection wants at least 256 bytes: a shorter text is repeated until it is that long.
  if (count < 256) {
    const size_t n = static_cast<size_t>(count);
    std::string sample;
    sample.reserve(n * (256 / n + 1));
    for (size_t i = 0; i < 256 / n + 1; ++i) sample.append(text, n);
    return Platform::DetectCodePage(sample.data(), sample.size());
  }
  return Platform::DetectCodePage(text, static_cast<size_t>(count));
}

}  // namespace TQ::OS
