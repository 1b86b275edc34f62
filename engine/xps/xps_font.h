#pragma once
// A font part of an XPS package as the text code sees it: its URI and its program.

#include "engine/foundation/memory/ref_object.h"

namespace TQ {

class IStream;

namespace XPS {

class CXPSFont : public IRefObject {
 public:
  static constexpr int32_t kKind = 30;

  // The font URI, followed by "#" and the face index when the part holds several faces.
  virtual const char16_t* GetFontUri() = 0;
  // The font program, already de-obfuscated where the package stores it obfuscated; none when
  // the part holds no data.
  virtual void GetData(ISmartPtr<IStream>& stream) = 0;

 protected:
  ~CXPSFont() = default;
};

}  // namespace XPS
}  // namespace TQ
