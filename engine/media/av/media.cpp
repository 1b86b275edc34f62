/*
 * Creates players and clips and walks the capture devices. NextDevice and FindDevice share the
 * list in m_devices, which Renew fills from the media library.
 */
#include "engine/media/av/media.h"

#include <string_view>

#include "engine/foundation/errors.h"
#include "engine/media/av/clip_stream.h"
#include "engine/media/av/media_player.h"
#include "engine/os/media/media_device.h"
#include "engine/os/media/media_library.h"
#include "engine/os/system_tools.h"

namespace TQ::Media {

CMedia::CMedia() = default;

CMedia::~CMedia() = default;

ISmartPtr<IPlayer> CMedia::CreatePlayer() { return MakeRef<CMediaPlayer>(); }

ISmartPtr<IClipStream> CMedia::CreateClipStream() { return MakeRef<CMediaClipStream>(); }

void CMedia::Renew() {
  // Cleared before the library is looked up, so without a library the list ends up empty rather
  // than stale.
  m_devices.clear();
  OS::IMediaLibrary* library = OS::CSystemTools::Instance()->GetMediaLibrary();
  if (!library) return;
  std::vector<ISmartPtr<CMediaDevice>> found;
  library->EnumerateCaptureDevices(found);
  for (const ISmartPtr<CMediaDevice>& device : found) m_devices.emplace_back(device);
}

ISmartPtr<IMediaDeviceEx> CMedia::NextDevice(IMediaDeviceEx* device) {
  if (!device) {
    Renew();
    return m_devices.empty() ? nullptr : m_devices.front();
  }
  for (size_t i = 0; i < m_devices.size(); ++i) {
    // Matched by object identity, not by name. With three devices, the one at index 2 has no
    // successor and gives null.
    if (m_devices[i].Get() == device) return i + 1 < m_devices.size() ? m_devices[i + 1] : nullptr;
  }
  return nullptr;
}

ISmartPtr<IMediaDeviceEx> CMedia::FindDevice(const char16_t* name) {
  if (!name || !*name) ThrowEngineError(ErrorInvalidParam);
  // This replaces the list that a NextDevice walk steps through, so a search in mid-walk can end
  // that walk early.
  Renew();
  for (const ISmartPtr<IMediaDeviceEx>& device : m_devices) {
    if (std::u16string_view(device->GetName()) == name) return device;
  }
  return nullptr;
}

}  // namespace TQ::Media
