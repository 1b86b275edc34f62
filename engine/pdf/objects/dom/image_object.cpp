#include "engine/pdf/objects/dom/image_object.h"

#include "engine/foundation/app/app.h"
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
  // The application object installs the maker when it is made: a document read before anything
  // asked for it still gets its images.
  if (!g_imageObjectCreator) CApp::Instance();
  if (!g_imageObjectCreator) ThrowEngineError(ErrorNotImplemented);
  return g_imageObjectCreator(stream);
}

}  // namespace PDF
}  // namespace TQ
