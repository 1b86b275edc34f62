#include "engine/pdf/objects/dom/flate_stream.h"

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"
#include "engine/pdf/filters/params/filter_params.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"

namespace TQ {
namespace PDF {

namespace {

// Below this the Flate header and checksum outweigh what compression saves.
constexpr uint64_t kSmallestCompressed = 10;

// The one parameter the Flate encoder reads: its level.
class CFlateLevel final : public Filters::IFilterParams {
 public:
  explicit CFlateLevel(int32_t level) : m_level(level) {}
  int32_t GetInt(const AString& name, int32_t fallback) override {
    return name == "Level" ? m_level : fallback;
  }
  bool GetBool(const AString&, bool fallback) override { return fallback; }
  ISmartPtr<IStream> GetStreamValue(const AString&) override { return nullptr; }

 private:
  int32_t m_level;
};

}  // namespace

IStreamObject* CreateFlateStream(IDOMService* dom, IStream* data, IStreamObject* stream, FlateEffort effort) {
  if (!dom || !data) ThrowEngineError(ErrorInvalidParam);
  IObjectFactory* factory = dom->GetObjectStorage();
  if (!stream) stream = factory->CreateStream(nullptr, ISmartPtr<IStream>(), false);
  stream->Remove("Filter");
  stream->Remove("DecodeParms");
  stream->Remove("DL");
  if (effort != FlateEffort::Stored && data->GetSize() > kSmallestCompressed)
    stream->Set("Filter", factory->CreateName("FlateDecode", true, false));
  ISmartPtr<IStream> bytes(data);
  CFlateLevel fast(1);
  dom->EncodeStream(stream, bytes, effort == FlateEffort::Fast ? &fast : nullptr);
  return stream;
}

}  // namespace PDF
}  // namespace TQ
