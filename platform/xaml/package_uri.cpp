/*
 * Turns a package URI into a file path by checking the form, decoding the path one segment at a
 * time and joining it to the installed folder. The folder comes from the environment or from a
 * string guarded by a mutex. Nothing here looks at the disk, so success does not mean that the
 * file exists.
 */
#include "platform/xaml/package_uri.h"

#include <cstdlib>
#include <mutex>

#include "engine/foundation/text/path_segment.h"
#include "platform/runtime_object.h"

namespace TQ::Platform::Xaml {

namespace {

std::mutex g_lock;
std::string g_installedLocation;

// Folds only ASCII letters, independent of the locale.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

std::string GetInstalledLocation() {
  // Read at each call, so a change applies to the next lookup; an empty variable counts as unset.
  if (const char* folder = std::getenv("TQ_PACKAGE_FOLDER"); folder && *folder) return folder;
  std::lock_guard<std::mutex> lock(g_lock);
  return g_installedLocation;
}

void SetInstalledLocation(std::string folder) {
  std::lock_guard<std::mutex> lock(g_lock);
  g_installedLocation = std::move(folder);
}

HResult ResolvePackageUri(std::string_view uri, std::string& path) {
  // Cleared first, so the path is empty after any failure.
  path.clear();
  constexpr std::string_view kScheme = "ms-appx:";
  if (uri.size() < kScheme.size() + 3 || !EqualsIgnoringCase(uri.substr(0, kScheme.size()), kScheme))
    return kInvalidArgument;
  std::string_view rest = uri.substr(kScheme.size());
  if (rest.substr(0, 3) != "///") return kInvalidArgument;
  rest.remove_prefix(3);
  if (rest.empty() || rest.find_first_of("?#") != std::string_view::npos) return kInvalidArgument;
  std::string relative;
  while (true) {
    const size_t slash = rest.find('/');
    const size_t segmentStart = relative.size();
    // An encoded separator would smuggle a segment past the checks.
    if (!DecodePathSegment(rest.substr(0, slash), relative)) return kInvalidArgument;
    // The view is made after decoding, which may reallocate the string. Checking the decoded text
    // also catches "%2E%2E", and "a//b" fails on its empty segment.
    const std::string_view segment = std::string_view(relative).substr(segmentStart);
    if (segment.empty() || segment == "." || segment == "..") return kInvalidArgument;
    if (slash == std::string_view::npos) break;
    relative += '/';
    rest.remove_prefix(slash + 1);
  }
  std::string folder = GetInstalledLocation();
  if (folder.empty()) return kPathNotFound;
  // "/opt/app" and "Assets/a%20b.png" give "/opt/app/Assets/a b.png", with or without a final
  // slash on the folder.
  if (folder.back() != '/') folder += '/';
  path = folder + relative;
  return kOk;
}

}  // namespace TQ::Platform::Xaml
