#pragma once
// The application's door to media: players, clips and the capture devices.

#include <vector>

#include "engine/foundation/memory/ref_object.h"

namespace TQ::Media {

class IClipStream;
class IMediaDeviceEx;
class IPlayer;

class IMedia {
 public:
  virtual ISmartPtr<IPlayer> CreatePlayer() = 0;
  // Empty until opened.
  virtual ISmartPtr<IClipStream> CreateClipStream() = 0;
  // With none, the capture devices are listed afresh and the first is returned; with a device of
  // the current list, the one after it. None at the end or for a device not in the list.
  virtual ISmartPtr<IMediaDeviceEx> NextDevice(IMediaDeviceEx* device) = 0;
  // Lists the devices afresh; the first whose name is `name` exactly. No name raises
  // ErrorInvalidParam.
  virtual ISmartPtr<IMediaDeviceEx> FindDevice(const char16_t* name) = 0;
  virtual ~IMedia() = default;
};

// Owned by the application factory.
class CMedia final : public IMedia {
 public:
  CMedia();
  ~CMedia() override;
  CMedia(const CMedia&) = delete;
  CMedia& operator=(const CMedia&) = delete;

  ISmartPtr<IPlayer> CreatePlayer() override;
  ISmartPtr<IClipStream> CreateClipStream() override;
  ISmartPtr<IMediaDeviceEx> NextDevice(IMediaDeviceEx* device) override;
  ISmartPtr<IMediaDeviceEx> FindDevice(const char16_t* name) override;

 private:
  void Renew();

  std::vector<ISmartPtr<IMediaDeviceEx>> m_devices;
};

}  // namespace TQ::Media
