/*
 * Picks and builds the transformer for a PDF colour space, given its family and defining array.
 * CreateTransformer switches on the family: with colour management on, CMYK goes through default
 * profiles, while CIE-based spaces get a profile made from their dictionary. ICCBased spaces try
 * the embedded profile, then the Alternate, then a plain device space, and may re-enter
 * CreateTransformer for the Alternate. A null result means that the space has no transformer. The
 * end of the code holds the conversion helpers shared by the transformer classes and the lookup of
 * base spaces through the document's cache.
 */
#include "engine/pdf/content/colour/cs_transformer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/foundation/app/app.h"
#include "engine/foundation/errors.h"
#include "engine/graphics/color/color_profile.h"
#include "engine/pdf/content/colour/cie_transformer.h"
#include "engine/pdf/content/colour/device_transformer.h"
#include "engine/pdf/content/colour/indexed_transformer.h"
#include "engine/pdf/content/colour/special_transformer.h"
#include "engine/pdf/content/model/content_limits.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"

namespace TQ {
namespace PDF {

namespace {

// An embedded profile larger than this is not read: no real profile comes near it.
constexpr uint64_t kMaxProfileBytes = uint64_t{64} << 20;

IObject* Resolved(IObject* object) {
  if (object && object->GetType() == ObjectIndirect) return static_cast<IIndirect*>(object)->Resolve();
  return object;
}

// NaN becomes 0 and values beyond the float range are clamped first, since casting them directly
// is not defined: 1e300 ends up as FLT_MAX.
float ToFloat(double value) {
  if (!(value == value)) return 0;
  return static_cast<float>(std::clamp(value, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

// Numbers of the array from `start` into values (as many as fit); other elements leave the
// value as it was.
void ReadFloatArray(IArray* array, float* values, uint32_t start, uint32_t slots) {
  if (!array) return;
  // `slots` is the end index in `values`, not a length: start 3 with slots 12 fills at most nine
  // entries, 3 to 11. A shorter array leaves the defaults in the rest, and `start` must not exceed
  // `slots` or the subtraction wraps.
  const uint32_t count = std::min(array->GetCount(), slots - start);
  for (uint32_t i = 0; i < count; ++i)
    if (INumeric* number = array->GetNumericAt(i)) values[start + i] = ToFloat(number->GetReal());
}

// The profile of a CalRGB, CalGray or Lab space; none for other families.
ISmartPtr<Encoders::CColorProfile> DescribeCIEColorSpace(int32_t family, IArray* array) {
  // The dictionary is the array's second element. Without it every read below does nothing and the
  // defaults describe the space.
  IDictionary* dictionary = array && array->GetCount() > 1 ? array->GetDictionaryAt(1) : nullptr;
  auto read = [&](const char* key, float* values, uint32_t start, uint32_t slots) {
    if (dictionary) ReadFloatArray(dictionary->GetArray(key), values, start, slots);
  };
  Encoders::CIEColorSpaceRecord description;
  float params[15];
  switch (family) {
    case FamilyCalRGB: {
      // Layout: white point at 0..2, matrix at 3..11 (identity by default), gamma at 12..14. The
      // read calls below depend on these positions.
      const float defaults[15] = {1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1};
      std::copy(defaults, defaults + 15, params);
      read("WhitePoint", params, 0, 3);
      read("Matrix", params, 3, 12);
      read("Gamma", params, 12, 15);
      description.kind = 15;
      break;
    }
    case FamilyCalGray:
      // White point at 0..2 and gamma at 3; Gamma is a single number here, where CalRGB has an
      // array of three.
      std::fill(params, params + 4, 1.0f);
      read("WhitePoint", params, 0, 3);
      if (dictionary)
        if (INumeric* gamma = dictionary->GetNumeric("Gamma")) params[3] = ToFloat(gamma->GetReal());
      description.kind = 4;
      break;
    case FamilyLab: {
      // White point at 0..2, then the lower and upper limits of a and of b, each -100 to 100
      // unless Range says otherwise.
      const float defaults[7] = {1, 1, 1, -100, 100, -100, 100};
      std::copy(defaults, defaults + 7, params);
      read("WhitePoint", params, 0, 3);
      read("Range", params, 3, 7);
      description.kind = 7;
      break;
    }
    default:
      return nullptr;
  }
  // The record points at the local array, so it must not be used after this function returns.
  description.params = params;
  return Encoders::CColorProfile::CColorProfileFromCIE(description);
}

bool IsUsable(const ISmartPtr<Encoders::CColorProfile>& profile) { return profile && profile->GetHandle(); }

ISmartPtr<Encoders::CColorProfile> DefaultProfile(CDom* owner, int32_t kind) {
  ISmartPtr<Encoders::CColorProfile> profile;
  if (owner) {
    profile = owner->GetColorProfile(kind);
  } else {
    CApp::Instance()->GetDefaultProfile(profile, kind);
  }
  // A profile object without a handle counts as missing, so callers need to test only for null.
  return IsUsable(profile) ? profile : nullptr;
}

// An RGB destination: the default profile of `kind` when colour management is on and it can be
// had, else the built-in sRGB profile.
ISmartPtr<Encoders::CColorProfile> RGBDestination(CDom* owner, int32_t kind) {
  ISmartPtr<Encoders::CColorProfile> profile;
  if (IsColorManagementOn()) profile = DefaultProfile(owner, kind);
  if (!profile) profile = Encoders::CColorProfile::CColorProfileSRGB();
  return profile;
}

// The decoded bytes of an embedded profile as a profile; none when they cannot be read.
ISmartPtr<Encoders::CColorProfile> ReadEmbeddedProfile(IStreamObject* stream) {
  ISmartPtr<IStream> data;
  try {
    stream->GetDecodedData(data, false);
  } catch (const IException& e) {
    // A damaged or unsupported stream only means no embedded profile, and CreateICCBased goes on
    // to the Alternate. Other errors are passed on to the caller.
    if (!IsDamageError(e) && e.GetCode() != ErrorNotImplemented) throw;
    return nullptr;
  }
  if (!data) return nullptr;
  const uint64_t size = data->GetSize();
  // The limit of 64 MiB is checked before the allocation, and it also keeps the casts to 32 bits
  // below from losing anything.
  if (size == 0 || size > kMaxProfileBytes) return nullptr;
  tq_array<uint8_t> bytes;
  bytes.Resize(static_cast<uint32_t>(size), false);
  data->Rewind();
  uint32_t done = 0;
  // Read may return fewer bytes than asked for, so the loop runs until the size is reached or a
  // read gives nothing. Only the `done` bytes that arrived are handed to the profile.
  while (done < size) {
    const uint32_t got = data->Read(bytes.Data() + done, static_cast<uint32_t>(size) - done);
    if (got == 0) break;
    done += got;
  }
  return MakeRef<Encoders::CColorProfile>(bytes.Data(), done);
}

ISmartPtr<ICSTransformer> CreateICCBased(CDom* owner, IArray* array, uint32_t depth);

ISmartPtr<ICSTransformer> CreateTransformer(int32_t family, CDom* owner, IArray* array, uint32_t depth) {
  switch (family) {
    case FamilyDeviceRGB:
    case FamilyDeviceGray:
      return ISmartPtr<ICSTransformer>::Adopt(new CDeviceTransformer(family, owner, OutputRGB));
    case FamilyDeviceCMYK:
    case FamilyCalCMYK: {
      // Both profiles are needed; if either is missing, the plain device conversion is used.
      // CalCMYK is built as DeviceCMYK in both cases, so GetFamily reports that family.
      if (IsColorManagementOn()) {
        ISmartPtr<Encoders::CColorProfile> cmyk = DefaultProfile(owner, 3);
        ISmartPtr<Encoders::CColorProfile> rgb = DefaultProfile(owner, 2);
        if (cmyk && rgb)
          return ISmartPtr<ICSTransformer>::Adopt(
              new CCIETransformer(FamilyDeviceCMYK, owner, std::move(cmyk), std::move(rgb), OutputRGB));
      }
      return ISmartPtr<ICSTransformer>::Adopt(new CDeviceTransformer(FamilyDeviceCMYK, owner, OutputRGB));
    }
    case FamilyCalRGB:
    case FamilyCalGray:
    case FamilyLab:
      // The object is made even when no source profile could be had: it then reports 0 components
      // and its conversions take their fallbacks.
      return ISmartPtr<ICSTransformer>::Adopt(new CCIETransformer(
          family, owner, DescribeCIEColorSpace(family, array), RGBDestination(owner, 1), OutputRGB));
    case FamilyICCBased:
      return CreateICCBased(owner, array, depth);
    case FamilyIndexed:
      return ISmartPtr<ICSTransformer>::Adopt(new CIndexedTransformer(owner, array));
    case FamilyDeviceN: {
      // More colorants than a transformer takes: none.
      IArray* names = array && array->GetCount() > 1 ? array->GetArrayAt(1) : nullptr;
      if (names && names->GetCount() > ICSTransformer::kMaxColorants) return nullptr;
      [[fallthrough]];
    }
    case FamilySeparation:
    case FamilyPattern:
      return ISmartPtr<ICSTransformer>::Adopt(new CSpecialTransformer(family, owner, array));
    default:
      return nullptr;
  }
}

ISmartPtr<ICSTransformer> CreateICCBased(CDom* owner, IArray* array, uint32_t depth) {
  IStreamObject* stream = array && array->GetCount() > 1 ? array->GetStreamAt(1) : nullptr;
  if (!stream) return nullptr;
  // N says how many components the data has. A profile or Alternate of another count would read
  // the samples in the wrong groups: the next choice is taken, down to N's device space.
  INumeric* n = stream->GetNumeric("N");
  // 0 stands for a missing N, and `fits` then accepts any count. With N = 4, a profile of three
  // channels is turned down.
  const int32_t components = n ? n->GetInt() : 0;
  auto fits = [components](const ICSTransformer* transformer) {
    return components <= 0 || transformer->GetComponentCount() == static_cast<uint32_t>(components);
  };
  // Only the setting is asked, not IsColorManagementOn: the source profile is embedded in the file
  // and RGBDestination can fall back to the built-in sRGB profile, so the default package is not
  // required.
  if (CApp::Instance()->GetSettings()->GetUseColorManagement()) {
    ISmartPtr<Encoders::CColorProfile> source = ReadEmbeddedProfile(stream);
    if (IsUsable(source)) {
      ISmartPtr<CCIETransformer> transformer = ISmartPtr<CCIETransformer>::Adopt(
          new CCIETransformer(FamilyICCBased, owner, std::move(source), RGBDestination(owner, 2), OutputRGB));
      // CanConvert makes a transform now, so that a profile which loads but cannot convert is
      // dropped while the Alternate can still be tried.
      if (transformer->GetComponentCount() != 0 && transformer->CanConvert() && fits(transformer.Get()))
        return ISmartPtr<ICSTransformer>(transformer.Get());
    }
  }
  if (IObject* object = stream->GetResolved("Alternate")) {
    int32_t family = FamilyUnknown;
    IArray* alternate = nullptr;
    GetColorSpaceFamily(object, family, alternate);
    // With neither a known Alternate nor a positive N there is nothing left to choose by. With N
    // given, the code goes on to the device space.
    if (family == FamilyUnknown && components <= 0) return nullptr;
    ISmartPtr<ICSTransformer> transformer;
    if (family != FamilyUnknown) {
      // The alternate is one more link of the chain: through the document's cache, which refuses
      // a space that is being built, or counted here without a document.
      if (owner) {
        transformer = owner->GetColorSpaceTransformer(family, alternate);
      } else if (alternate != array && depth + 1 < Content::kMaxContentNesting) {
        // The pointer test stops a space that names itself as its Alternate; the depth limit ends
        // longer loops such as A to B to A.
        transformer = CreateTransformer(family, owner, alternate, depth + 1);
      }
    }
    // Without a positive N the Alternate's result is final, even when it is null. Otherwise a null
    // or a wrong count falls through to the device space.
    if (components <= 0 || (transformer && fits(transformer.Get()))) return transformer;
  }
  if (n) {
    const int32_t family = components == 1   ? FamilyDeviceGray
                           : components == 3 ? FamilyDeviceRGB
                                             : FamilyDeviceCMYK;
    // Built directly rather than through CreateTransformer, so a four-component space that gets
    // this far is converted without the default profiles.
    return ISmartPtr<ICSTransformer>::Adopt(new CDeviceTransformer(family, owner, OutputRGB));
  }
  return nullptr;
}

}  // namespace

// The outputs are written only when something is found, so callers must initialise both. An array
// that does not start with a name still sets `array` but leaves `family` alone.
void GetColorSpaceFamily(IObject* object, int32_t& family, IArray*& array) {
  object = Resolved(object);
  if (!object) return;
  if (object->GetType() == ObjectName) {
    family = ColorSpaceFamilyFromName(static_cast<IName*>(object)->GetValue());
  } else if (object->GetType() == ObjectArray) {
    array = static_cast<IArray*>(object);
    if (IName* name = array->GetCount() > 0 ? array->GetNameAt(0) : nullptr)
      family = ColorSpaceFamilyFromName(name->GetValue());
  }
}

int32_t ColorSpaceFamilyFromName(std::string_view name) {
  // The position in the table is the family's number, so the order must follow the family
  // constants: "DeviceCMYK" at index 3 gives 3. Matching is exact, and the search starts at 1
  // because index 0 is no family.
  static constexpr std::string_view kNames[] = {
      "",    "DeviceRGB", "DeviceGray", "DeviceCMYK", "CalRGB",  "CalGray", "CalCMYK",
      "Lab", "ICCBased",  "Indexed",    "Separation", "DeviceN", "Pattern"};
  for (int32_t family = 1; family < static_cast<int32_t>(std::size(kNames)); ++family)
    if (name == kNames[family]) return family;
  return FamilyUnknown;
}

bool IsColorManagementOn() {
  CApp* app = CApp::Instance();
  // The setting alone is not enough: the package behind the default profiles must be available
  // too.
  return app->GetSettings()->GetUseColorManagement() && !app->IsStorageUnavailable(CApp::kDefaultPackage);
}

ISmartPtr<ICSTransformer> CreateColorSpaceTransformer(int32_t family, CDom* owner, IArray* array) {
  return CreateTransformer(family, owner, array, 0);
}

ISmartPtr<ICSTransformer> CreateDeviceTransformer(CDom* owner) {
  if (IsColorManagementOn()) {
    // The roles are swapped compared with CreateTransformer: RGB is the source here and CMYK the
    // destination. `owner` serves only to find the profiles; the transformer itself is given no
    // document.
    ISmartPtr<Encoders::CColorProfile> rgb = DefaultProfile(owner, 2);
    ISmartPtr<Encoders::CColorProfile> cmyk = DefaultProfile(owner, 3);
    if (rgb && cmyk)
      return ISmartPtr<ICSTransformer>::Adopt(
          new CCIETransformer(FamilyDeviceRGB, nullptr, std::move(rgb), std::move(cmyk), OutputCMYK));
  }
  return ISmartPtr<ICSTransformer>::Adopt(new CDeviceTransformer(FamilyDeviceRGB, nullptr, OutputCMYK));
}

// The base class.

void CBaseTransformer::CheckRGBOutput(const ColorRecord& in, const ColorRecord& out) {
  if (in.tag != ColorTagN) ThrowEngineError(ErrorInvalidUse);
  switch (out.tag) {
    case ColorTagRGB8:
    case ColorTagRGBA8:
    case ColorTagRGBFloat:
    case ColorTagRGBAFloat:
      return;
    default:
      ThrowEngineError(ErrorInvalidUse);
  }
}

void CBaseTransformer::WriteRGB(ColorRecord& out, float r, float g, float b) {
  // The record's tag decides the form. Floats are stored without a clamp, bytes are clamped and
  // truncated (0.5 gives 127), and the alpha of RGBA records is not touched.
  if (out.tag == ColorTagRGBFloat || out.tag == ColorTagRGBAFloat) {
    out.SetFloat(0, r);
    out.SetFloat(1, g);
    out.SetFloat(2, b);
  } else {
    out.data[0] = UnitToByte(r);
    out.data[1] = UnitToByte(g);
    out.data[2] = UnitToByte(b);
  }
}

void CBaseTransformer::ConvertColorFallback(const ColorRecord& in, ColorRecord& out) {
  if (in.count != 3) return;
  WriteRGB(out, in.GetFloat(0), in.GetFloat(1), in.GetFloat(2));
}

void ConvertImagePixels(ICSTransformer* transformer, const uint8_t* src, uint8_t* dst, size_t count,
                        int32_t intent, uint64_t imagePixels) {
  // The size hint exists only on CBaseTransformer, hence the cast; other implementations get the
  // plain buffer call. `transformer` must not be null, as that branch calls through it.
  if (auto* ours = dynamic_cast<CBaseTransformer*>(transformer)) {
    ours->ConvertImagePixels(src, dst, count, intent, imagePixels);
  } else {
    transformer->ConvertBuffer(src, dst, count, intent);
  }
}

bool CreateBaseTransformer(CBaseTransformer&, CDom* owner, ISmartPtr<ICSTransformer>& slot, IObject* object) {
  // Emptied first, so that every failing path leaves no transformer from an earlier call in the
  // slot.
  slot.Reset();
  int32_t family = FamilyUnknown;
  IArray* array = nullptr;
  object = Resolved(object);
  if (object && object->GetType() == ObjectName) {
    family = ColorSpaceFamilyFromName(static_cast<IName*>(object)->GetValue());
  } else if (object && object->GetType() == ObjectArray) {
    IName* name =
        static_cast<IArray*>(object)->GetCount() > 0 ? static_cast<IArray*>(object)->GetNameAt(0) : nullptr;
    // Unlike in GetColorSpaceFamily, `array` is set only together with a name; any other array
    // leaves the family unknown and is refused below.
    if (name) {
      family = ColorSpaceFamilyFromName(name->GetValue());
      array = static_cast<IArray*>(object);
    }
  }
  // A base or alternate is a space of colours, not of indices or patterns: those would be
  // looked up or painted by nothing here.
  if (!owner || family == FamilyUnknown || family == FamilyIndexed || family == FamilyPattern) return false;
  // Going through the document's cache lets it refuse a space that is still being built, so a base
  // that leads back to its own space cannot recurse without end.
  slot = owner->GetColorSpaceTransformer(family, array);
  return static_cast<bool>(slot);
}

}  // namespace PDF
}  // namespace TQ
