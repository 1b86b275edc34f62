#pragma once
// Companion modules of the application (the OCR module, the script host): shared libraries that
// ship in the install folder beside the library. One is loaded only from there, by absolute
// path, and only when it exports the ABI version this library speaks. Every object made from a
// module holds a counted handle on it, so the module stays mapped until the last of them goes.

#include <cstdint>
#include <string>

#include "engine/foundation/memory/ref_object.h"

namespace TQ::UWP {

// The version a module exports as `uint32_t TQCompanionAbiVersion(void)`.
constexpr uint32_t kCompanionAbiVersion = 1;

class CCompanionModule final : public CSharedRefCounter<IRefObject> {
 public:
  // The module `fileName` (a plain file name: no folder part, no "..") of the folder, which must
  // be absolute; null when anything is missing or wrong (a name with a folder part, a module
  // that resolves outside the folder, one that does not load or that exports another ABI
  // version). Never throws for those.
  static ISmartPtr<CCompanionModule> Load(const std::u16string& folder, const std::string& fileName);

  // The module's export, or null.
  void* FindEntry(const char* name) const noexcept;

 private:
  explicit CCompanionModule(void* module) noexcept : m_module(module) {}
  ~CCompanionModule() override;
  void* m_module;
};

}  // namespace TQ::UWP
