#pragma once
// A colour-profile part of an XPS package and the transform from its profile into sRGB, built
// on first use.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace Encoders {
class CColorProfile;
}
namespace OPC {
class Part;
}

namespace XPS {

class CColorTansformer final : public CRefCounter<IRefObject> {
 public:
  static constexpr uint32_t kMaxComponents = 6;

  CColorTansformer(OPC::Part* part, WString key);

  // `count` components from 0 to 1 in the profile's colour space into red, green and blue from
  // 0 to 1. False when the profile does not read or no transform can be made; more than
  // kMaxComponents components raise ErrorInvalidFormat.
  bool Transform(const float* components, uint32_t count, double (&rgb)[3]);
  OPC::Part* GetPart() const { return m_part.Get(); }
  const WString& GetName() const { return m_key; }
  // The part's profile; null when it does not read.
  Encoders::CColorProfile* GetColorSpace();

 private:
  ~CColorTansformer() override;
  void Prepare();

  ISmartPtr<Encoders::CColorProfile> m_profile;
  ISmartPtr<Encoders::CColorProfile> m_target;
  ISmartPtr<OPC::Part> m_part;
  bool m_tried = false;
  void* m_transform = nullptr;
  uint32_t m_inputChannels = 0;
  WString m_key;
};

}  // namespace XPS
}  // namespace TQ
