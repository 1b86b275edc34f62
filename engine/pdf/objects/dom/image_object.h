#pragma once
// The image XObject object of an image stream, made by the content subsystem on first use.

#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace PDF {

class IStreamObject;

// Makes the image object over a stream dictionary; the new object attaches itself to the
// dictionary as its document object and is returned.
using ImageObjectCreator = IRefObject* (*)(IStreamObject* stream);

// Installed once by the content subsystem when it starts.
void SetImageObjectCreator(ImageObjectCreator creator);

// Null for null; the stream's document object, or a new image object when none is attached.
// Makes the application object, which installs the image object maker, when none is installed yet.
IRefObject* GetOrCreateImageObject(IStreamObject* stream);

}  // namespace PDF
}  // namespace TQ
