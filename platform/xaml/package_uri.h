#pragma once
// Files of the application package named by "ms-appx:///" URIs, which map to the folder the
// package is installed in.

#include <string>
#include <string_view>

#include "platform/com/com_object_stream.h"

namespace TQ::Platform::Xaml {

// The folder of the installed package (UTF-8). $TQ_PACKAGE_FOLDER overrides what the program set;
// empty when neither says.
std::string GetInstalledLocation();
void SetInstalledLocation(std::string folder);

// The file a package URI names: "ms-appx:///" (scheme in any case, no authority) followed by a
// path whose segments, once percent-decoded, are neither empty, "." nor ".." and hold no NUL or
// backslash; no query or fragment. kInvalidArgument for anything else;
// ERROR_PATH_NOT_FOUND's result (0x80070003) when no installed location is known.
HResult ResolvePackageUri(std::string_view uri, std::string& path);

constexpr HResult kPathNotFound = static_cast<HResult>(0x80070003u);
constexpr HResult kFileNotFound = static_cast<HResult>(0x80070002u);

}  // namespace TQ::Platform::Xaml
