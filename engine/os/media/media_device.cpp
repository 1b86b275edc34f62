#include "engine/os/media/media_device.h"

#include "engine/foundation/errors.h"

namespace TQ::Media {

void CMediaDevice::SetFormatName(const char16_t* name) {
  if (!name || !*name) ThrowEngineError(ErrorInvalidParam);
  m_format = name;
}

}  // namespace TQ::Media
