#pragma once
// A capture device as the media layer describes it: name, identifier, kind and the format name
// that chooses how a recording from it is encoded.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ::Media {

enum MediaDeviceKind : uint8_t { MediaDeviceAudio = 0, MediaDeviceVideo = 1 };

class IMediaDeviceEx : public IRefObject {
 public:
  virtual const char16_t* GetName() const = 0;
  // Never none.
  virtual const char16_t* GetDeviceId() const = 0;
  // Non-zero for a video capture device.
  virtual int32_t IsVideoDevice() const = 0;
  // Empty until one is set.
  virtual const char16_t* GetFormatName() const = 0;
  // An empty or missing name raises ErrorInvalidParam.
  virtual void SetFormatName(const char16_t* name) = 0;

 protected:
  ~IMediaDeviceEx() = default;
};

class CMediaDevice final : public CRefCounter<IMediaDeviceEx> {
 public:
  CMediaDevice(const WString& name, const WString& id, uint8_t kind) : m_name(name), m_id(id), m_kind(kind) {}

  const char16_t* GetName() const override { return m_name.c_str(); }
  const char16_t* GetDeviceId() const override { return m_id.c_str(); }
  int32_t IsVideoDevice() const override { return m_kind == MediaDeviceVideo ? 1 : 0; }
  const char16_t* GetFormatName() const override { return m_format.c_str(); }
  void SetFormatName(const char16_t* name) override;
  uint8_t GetKind() const { return m_kind; }

 private:
  WString m_name;
  WString m_id;
  WString m_format;
  uint8_t m_kind;
};

}  // namespace TQ::Media
