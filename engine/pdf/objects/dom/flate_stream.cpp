#include "engine/pdf/objects/dom/flate_stream.h"

#include "engine/foundation/errors.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"

namespace TQ {
namespace PDF {

namespace {

// Below this the Flate header and checksum outweigh what compression saves.
constexpr uint64_t kSmallestCompressed = 10;

}  // namespace

IStreamObject* CreateFlateStream(IDOMService* dom, IStream* data, IStreamObject* stream) {
  if (!dom || !data) ThrowEngineError(ErrorInvalidParam);
  IObjectFactory* factory = dom->GetObjectStorage();
  if (!stream) stream = factory->CreateStream(nullptr, ISmartPtr<IStream>(), false);
  stream->Remove("Filter");
  stream->Remove("DecodeParms");
  stream->Remove("DL");
  if (data->GetSize() > kSmallestCompressed)
    stream->Set("Filter", factory->CreateName("FlateDecode", true, false));
  ISmartPtr<IStream> bytes(data);
  dom->EncodeStream(stream, bytes, nullptr);
  return stream;
}

}  // namespace PDF
}  // namespace TQ
