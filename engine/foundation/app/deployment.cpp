#include "engine/foundation/app/deployment.h"

#include <mutex>

namespace TQ {

namespace {

// Made on first use: programs hand their values over while static objects are being built.
struct Defaults {
  std::mutex lock;
  std::u16string password;
  std::u16string folder;
};

Defaults& Held() {
  static Defaults defaults;
  return defaults;
}

}  // namespace

void SetDeploymentDefaults(const char16_t* storagePassword, const char16_t* resourceFolder) {
  Defaults& defaults = Held();
  std::lock_guard<std::mutex> lock(defaults.lock);
  if (storagePassword) defaults.password = storagePassword;
  if (resourceFolder) defaults.folder = resourceFolder;
}

std::u16string GetDeploymentStoragePassword() {
  Defaults& defaults = Held();
  std::lock_guard<std::mutex> lock(defaults.lock);
  return defaults.password;
}

std::u16string GetDeploymentResourceFolder() {
  Defaults& defaults = Held();
  std::lock_guard<std::mutex> lock(defaults.lock);
  return defaults.folder;
}

}  // namespace TQ
