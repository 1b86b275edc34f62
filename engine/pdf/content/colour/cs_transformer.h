#pragma once
// Colour-space transformers: one object per colour space of a document turns colours of that
// space into RGB (or, for the RGB-to-CMYK transformers, into CMYK), one colour at a time or a
// buffer of 8-bit samples at a time. Documents keep them in a cache keyed by the colour-space
// object (CDom::GetColorSpaceTransformer); code that paints or decodes asks that cache.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/color_record.h"

namespace TQ {
namespace PDF {

class CDom;
class IArray;
class IObject;

// The family of a colour space.
enum ColorSpaceFamily : int32_t {
  FamilyUnknown = 0,
  FamilyDeviceRGB = 1,
  FamilyDeviceGray = 2,
  FamilyDeviceCMYK = 3,
  FamilyCalRGB = 4,
  FamilyCalGray = 5,
  FamilyCalCMYK = 6,
  FamilyLab = 7,
  FamilyICCBased = 8,
  FamilyIndexed = 9,
  FamilySeparation = 10,
  FamilyDeviceN = 11,
  FamilyPattern = 12,
};

// What a transformer produces: the family codes of DeviceRGB and DeviceCMYK.
enum ColorOutputKind : int32_t {
  OutputNone = 0,
  OutputRGB = 1,
  OutputCMYK = 3,
};

// Rendering intents as content names them; the colour library counts from 0.
enum RenderingIntent : int32_t {
  IntentPerceptual = 1,
  IntentRelativeColorimetric = 2,
  IntentSaturation = 3,
  IntentAbsoluteColorimetric = 4,
};

class ICSTransformer : public IRefObject {
 public:
  // Limits that bound what a file can make a transformer do.
  // A DeviceN space of more colorants gets no transformer.
  static constexpr uint32_t kMaxColorants = 32;

  virtual int32_t GetFamily() const = 0;
  // OutputRGB or OutputCMYK; OutputNone for an Indexed or Separation/DeviceN transformer
  // without a base.
  virtual int32_t GetOutputKind() const = 0;
  // Input components of one colour (the bytes of one pixel in ConvertBuffer).
  virtual uint32_t GetComponentCount() const = 0;
  // `in` is an N-component record (tag ColorTagN); `out`'s tag selects the output form (RGB or
  // RGBA, 8-bit or float; CMYK for CMYK output). A wrong tag raises ErrorInvalidUse.
  virtual void ConvertColor(const ColorRecord& in, ColorRecord& out, int32_t intent) = 0;
  // `count` pixels of GetComponentCount() bytes each from `src` into `dst`: 3 bytes a pixel
  // for RGB output, 4 for CMYK output.
  virtual void ConvertBuffer(const uint8_t* src, uint8_t* dst, size_t count, int32_t intent) = 0;

 protected:
  ~ICSTransformer() = default;
};

// For a name, the family of its text (`array` untouched); for an array, `array` becomes the
// array and the family is that of its first element when that is a name. Other objects leave
// both outputs untouched.
void GetColorSpaceFamily(IObject* object, int32_t& family, IArray*& array);
// Exact, case-sensitive; the inline-image abbreviations are not recognised here.
int32_t ColorSpaceFamilyFromName(std::string_view name);

// A new transformer for the family and array, or none. `owner` (not held) makes base and
// alternate transformers through its cache and gives the default profiles; documents call this
// on a cache miss, everyone else asks the document.
ISmartPtr<ICSTransformer> CreateColorSpaceTransformer(int32_t family, CDom* owner, IArray* array);
// A new DeviceRGB-to-CMYK transformer (output CMYK), through the profiles when colour
// management is on.
ISmartPtr<ICSTransformer> CreateDeviceTransformer(CDom* owner);
// Whether colour management is on: the setting, and the default resource package not known to
// be unavailable.
bool IsColorManagementOn();

}  // namespace PDF
}  // namespace TQ
