#pragma once
// A counted colour profile opened or built with Little CMS, with the colour space facts that the
// code building colour transforms on it needs.

#include <cstdint>
#include <mutex>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/memory/tq_array.h"

namespace TQ {
namespace Encoders {

// A CIE-based colour space as the content layer describes it: the kind is the number of
// parameters and says which space they describe.
//   4  calibrated grey: white point X, Y, Z; gamma
//   7  Lab: white point X, Y, Z; a minimum, a maximum, b minimum, b maximum
//   15 calibrated RGB: white point X, Y, Z; the X, Y, Z of the red, green and blue primaries;
//      the gammas of red, green and blue
struct CIEColorSpaceRecord {
  int32_t kind = 0;
  const float* params = nullptr;
};

class CColorProfile final : public CRefCounter<IRefObject> {
 public:
  // Copies the bytes and opens the profile from the copy. Bytes that do not make a profile of a
  // known colour space leave the object empty (GetHandle() is null); nothing is raised but an
  // allocation failure of the copy.
  CColorProfile(const uint8_t* bytes, uint32_t count);
  CColorProfile(const CColorProfile&) = delete;
  CColorProfile& operator=(const CColorProfile&) = delete;

  // A grey, Lab or RGB profile built from the description; empty for any other kind, for a
  // description without parameters or with a parameter that is not a finite number, and when
  // the profile cannot be built.
  static ISmartPtr<CColorProfile> CColorProfileFromCIE(const CIEColorSpaceRecord& description);
  // The built-in sRGB profile.
  static ISmartPtr<CColorProfile> CColorProfileSRGB();

  // The Little CMS profile handle (a cmsHPROFILE), null when there is no profile. It stays owned
  // by this object and must not be closed by the caller.
  void* GetHandle() const { return m_profile; }
  // The handle to make transforms into this profile with, for the library's rendering intent
  // 0..3; owned like GetHandle() and giving the same colours. Every transform into an RGB
  // profile of matrix and sampled curves inverts the curves again, which costs more than the
  // rest of a page; for such a profile read from bytes this is a second handle that carries the
  // inverted stages, made once, for every intent but the perceptual one.
  void* GetOutputHandle(int32_t intent) const;
  // Channels of the profile's colour space; 0 without a profile.
  int32_t GetChannelCount() const { return m_channels; }
  // The Little CMS pixel format of the colour space with double samples (colour-space,
  // channel-count and float fields, 0 bytes a sample); 0 without a profile.
  uint32_t GetPixelFormat() const { return m_pixelFormat; }
  // True for CMY, CMYK and the device spaces of 5 to 15 colourants.
  bool IsSubtractive() const { return m_subtractive != 0; }
  // 0, 100, a minimum, a maximum, b minimum, b maximum for a profile built from a Lab
  // description; empty otherwise.
  const tq_array<float>& GetLabRange() const { return m_labRange; }

 private:
  CColorProfile() = default;
  ~CColorProfile() override;

  // Takes over a profile handle (which may be null) and reads its colour space.
  void Attach(void* profile);

  // The second handle of GetOutputHandle(); null where the profile itself serves.
  void* BuildOutputProfile() const;

  void* m_profile = nullptr;
  mutable void* m_outputProfile = nullptr;
  mutable std::once_flag m_outputBuilt;
  int32_t m_channels = 0;
  uint32_t m_pixelFormat = 0;
  uint8_t m_subtractive = 0;
  tq_array<float> m_labRange;
  tq_array<uint8_t> m_bytes;
};

}  // namespace Encoders
}  // namespace TQ
