#pragma once
// The capture devices of the system: the video and audio inputs the device library lists, and
// sources a host registers as devices (a test registers generated sources). A device is opened
// only by an identifier that one of these lists gives, never by a text from elsewhere.

#include <string>
#include <vector>

namespace TQ::Platform {

struct CaptureDevice {
  std::u16string name;
  std::u16string id;
  bool video = false;
};

// Where a device's frames come from: the device library's input format and the device's name
// in it.
struct CaptureSource {
  std::string format;
  std::string url;
  bool video = false;
};

// The devices of one kind, the registered ones first, appended to `devices` in a stable order.
void EnumerateCaptureDevices(bool video, std::vector<CaptureDevice>& devices);
// Whether listing the devices of that kind needs the device library: false for video when no
// source is registered and the system has no node the library's video inputs could list.
bool CaptureListNeedsLibrary(bool video);
// The source behind a listed identifier; false for an identifier no list gives.
bool FindCaptureSource(const std::u16string& id, CaptureSource& source);

// Registers a source under a name and an identifier (an identifier in use is replaced), and
// removes it again.
void RegisterCaptureSource(const CaptureDevice& device, const CaptureSource& source);
void UnregisterCaptureSource(const std::u16string& id);

}  // namespace TQ::Platform
