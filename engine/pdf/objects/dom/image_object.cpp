#include "engine/pdf/objects/dom/image_object.h"

#include "engine/foundation/errors.h"
#include "engine/pdf/objects/model/object.h"

namespace TQ {
namespace PDF {

namespace {
ImageObjectCreator g_imageObjectCreator = nullptr;
}

void SetImageObjectCreator(ImageObjectCreator creator) { g_imageObjectCreator = creator; }

IRefObject* GetOrCreateImageObject(IStreamObject* stream) {
  if (!stream) return nullptr;
  if (IRefObject* existing = stream->GetDocObject()) return existing;
  if (!g_imageObjectCreator) ThrowEngineError(ErrorNotImplemented);
  return g_imageObjectCreator(stream);
}

}  // namespace PDF
}  // namespace TQ
