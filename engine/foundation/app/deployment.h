#pragma once
// The deployment's defaults of two settings, the storage password of the resource packages and
// the resource folder. They are no values of the engine's own: the program hands them over as it
// starts (the programs of this build do so with the values the build was configured with), and
// $TQ_STORAGE_PASSWORD and $TQ_RESOURCE_FOLDER override them at run time.

#include <string>

namespace TQ {

// Takes copies; settings made afterwards start from them. A null argument changes nothing.
void SetDeploymentDefaults(const char16_t* storagePassword, const char16_t* resourceFolder);
// The values handed over; empty when none were.
std::u16string GetDeploymentStoragePassword();
std::u16string GetDeploymentResourceFolder();

}  // namespace TQ
