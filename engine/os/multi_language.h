#pragma once
// Guesses the code page of a byte text that comes without one.

#include <cstdint>

namespace TQ::OS {

class IMultiLanguage {
 public:
  // The most likely code page of `count` (at least 1) bytes, or 0 when none is found.
  virtual uint32_t DetectCodePage(const uint8_t* bytes, int32_t count) = 0;

 protected:
  ~IMultiLanguage() = default;
};

class CMultiLanguage final : public IMultiLanguage {
 public:
  uint32_t DetectCodePage(const uint8_t* bytes, int32_t count) override;
};

}  // namespace TQ::OS
