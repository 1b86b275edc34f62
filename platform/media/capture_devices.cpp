/*
 * Builds the list of capture devices from a process-wide registry, guarded by one mutex, and from
 * the inputs the device library enumerates, and turns a listed identifier back into the format and
 * url to open. The registry comes first both ways, so a registered entry wins over a library
 * device with the same identifier. The search enumerates the library's devices again and compares
 * identifiers built by IdOf instead of taking the text apart.
 */
#include "platform/media/capture_devices.h"

#include <dirent.h>

#include <cstring>
#include <mutex>
#include <utility>

#include "platform/media/media_api.h"
#include "platform/media/media_log.h"

namespace TQ::Platform {
namespace {

struct Registered {
  CaptureDevice device;
  CaptureSource source;
};

std::mutex g_lock;
// Built on the first call, so a registration made during another file's static initialization
// still finds a constructed vector. Callers hold g_lock.
std::vector<Registered>& Registry() {
  static std::vector<Registered> registry;
  return registry;
}

std::u16string Utf16Of(const std::string& text) {
  std::u16string result;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t count = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // A sequence cut off by the end of the text becomes U+FFFD and advances one byte, which keeps
    // text[i + k] below inside the string.
    if (count == 1 || i + count > text.size()) {
      result.push_back(lead < 0x80 ? lead : 0xFFFD);
      ++i;
      continue;
    }
    // The mask keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    // C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9.
    char32_t c = lead & (0x7F >> count);
    for (size_t k = 1; k < count; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    // Beyond 16 bits a surrogate pair is needed: 0x1F600 less 0x10000 is 0xF600, which gives
    // 0xD83D and 0xDE00.
    if (c >= 0x10000) {
      c -= 0x10000;
      result.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      result.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      result.push_back(static_cast<char16_t>(c));
    }
    i += count;
  }
  return result;
}

// The identifier of a listed device: the input format's name, ":" and the device's own name.
std::u16string IdOf(const char* format, const char* device) {
  return Utf16Of(std::string(format) + ":" + device);
}

// Of the device library's video inputs only Video4Linux2 and the framebuffer list sources, and
// both list nodes of /dev by these names (the screen grabbers and the FireWire inputs list
// nothing). Without such a node the library, which brings dozens of libraries along, has no
// video device to give.
bool MayHaveVideoNodes() {
  DIR* dir = opendir("/dev");
  // An unreadable /dev proves nothing, so the library is asked.
  if (!dir) return true;
  bool found = false;
  while (const dirent* entry = readdir(dir)) {
    for (const char* prefix : {"video", "vbi", "radio", "v4l-subdev", "fb"}) {
      if (std::strncmp(entry->d_name, prefix, std::strlen(prefix)) == 0) found = true;
    }
    if (found) break;
  }
  closedir(dir);
  return found;
}

// Devices of the device library's inputs of one kind.
template <class F>
void ForEachLibraryDevice(bool video, F&& visit) {
  // The node check stands before Media(), because Media() is what loads the libraries.
  if (video && !MayHaveVideoNodes()) return;
  if (!Media()) return;
  static std::once_flag once;
  std::call_once(once, [] { Media()->avdevice_register_all(); });
  const AVInputFormat* format = nullptr;
  while ((format = video ? Media()->av_input_video_device_next(format)
                         : Media()->av_input_audio_device_next(format))) {
    // Generated sources are devices only when registered.
    if (std::string(format->name) == "lavfi") continue;
    AVDeviceInfoList* list = nullptr;
    if (Media()->avdevice_list_input_sources(format, nullptr, nullptr, &list) >= 0 && list) {
      for (int i = 0; i < list->nb_devices; ++i) {
        const AVDeviceInfo* info = list->devices[i];
        if (info && info->device_name) visit(format->name, *info);
      }
    }
    // The strings handed to `visit` end here, so a visitor copies what it keeps.
    Media()->avdevice_free_list_devices(&list);
  }
}

}  // namespace

bool CaptureListNeedsLibrary(bool video) {
  if (!video) return true;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    for (const Registered& entry : Registry())
      if (entry.device.video) return true;
  }
  return MayHaveVideoNodes();
}

void EnumerateCaptureDevices(bool video, std::vector<CaptureDevice>& devices) {
  if (CaptureListNeedsLibrary(video)) InitMediaLog();
  {
    std::lock_guard<std::mutex> lock(g_lock);
    for (const Registered& entry : Registry()) {
      if (entry.device.video == video) devices.push_back(entry.device);
    }
  }
  ForEachLibraryDevice(video, [&](const char* format, const AVDeviceInfo& info) {
    CaptureDevice device;
    device.name = Utf16Of(info.device_description ? info.device_description : info.device_name);
    device.id = IdOf(format, info.device_name);
    device.video = video;
    devices.push_back(std::move(device));
  });
}

bool FindCaptureSource(const std::u16string& id, CaptureSource& source) {
  InitMediaLog();
  {
    std::lock_guard<std::mutex> lock(g_lock);
    for (const Registered& entry : Registry()) {
      if (entry.device.id == id) {
        source = entry.source;
        return true;
      }
    }
  }
  bool found = false;
  // Both kinds are searched because the caller does not say which one it wants; source.video
  // reports it. Once `found` is set, later visits change nothing.
  for (const bool video : {true, false}) {
    ForEachLibraryDevice(video, [&](const char* format, const AVDeviceInfo& info) {
      if (found || IdOf(format, info.device_name) != id) return;
      source.format = format;
      source.url = info.device_name;
      source.video = video;
      found = true;
    });
  }
  return found;
}

void RegisterCaptureSource(const CaptureDevice& device, const CaptureSource& source) {
  std::lock_guard<std::mutex> lock(g_lock);
  for (Registered& entry : Registry()) {
    if (entry.device.id == device.id) {
      // Replacing in place keeps the entry's position in the list and keeps identifiers unique,
      // which lets UnregisterCaptureSource stop at its first match.
      entry = {device, source};
      return;
    }
  }
  Registry().push_back({device, source});
}

void UnregisterCaptureSource(const std::u16string& id) {
  std::lock_guard<std::mutex> lock(g_lock);
  auto& registry = Registry();
  for (auto it = registry.begin(); it != registry.end(); ++it) {
    if (it->device.id == id) {
      // Erasing invalidates the iterator, so the loop is left at once. An unknown identifier
      // leaves the registry as it was.
      registry.erase(it);
      return;
    }
  }
}

}  // namespace TQ::Platform
