// The character maps of the document's fonts: predefined maps by name through the application,
// embedded maps from their streams, each read once per document. A map stream is decoded
// through a size bound, and identical texts are recognised by their digest.

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "engine/fonts/cmaps/cmap.h"
#include "engine/fonts/cmaps/umap.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/capped_stream.h"
#include "engine/foundation/log.h"
#include "engine/foundation/memory/byte_buffer.h"
#include "engine/foundation/streams/stream.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/security/crypto/encoder_sha.h"

namespace TQ {
namespace PDF {

namespace {

void GetNamedMap(const char* name, ISmartPtr<ICMap>& map) {
  ISmartPtr<CCMap> named;
  CApp::Instance()->GetCMap(named, name);
  map = named;
}

void GetNamedMap(const char* name, ISmartPtr<IUMap>& map) {
  ISmartPtr<CUMap> named;
  CApp::Instance()->GetUMap(named, name);
  map = named;
}

void LogRefusedMap(uint64_t limit) {
  if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(2)) {
    LogLine(log) << "TQ: "
                 << "A character map stream decodes to more than " << static_cast<uint32_t>(limit >> 20)
                 << " MB; the font is read without it."
                 << "\n";
  }
}

// The digest that stands for a map's decoded text in the cache.
AString TextDigest(IStream* data) {
  Encoders::CEncoderSHA sha(256);
  data->Rewind();
  uint8_t buffer[65536];
  for (;;) {
    const uint32_t got = data->Read(buffer, sizeof buffer);
    if (got == 0) break;
    sha.Update(buffer, got);
  }
  ByteBuffer digest;
  sha.Final(digest);
  data->Rewind();
  return AString(reinterpret_cast<const char*>(digest.Data()), digest.Size());
}

}  // namespace

bool CDom::DecodeMapStream(IStreamObject* stream, ISmartPtr<IStream>& out) {
  out.Reset();
  ISmartPtr<IStream> raw;
  GetRawStreamData(stream, raw);
  if (!raw) return false;
  IObject* filter = stream->GetResolved("Filter");
  tq_vector<IName*> names;
  if (filter && filter->GetType() == ObjectName) {
    names.push_back(static_cast<IName*>(filter));
  } else if (filter && filter->GetType() == ObjectArray) {
    auto* chain = static_cast<IArray*>(filter);
    for (uint32_t i = 0; i < chain->GetCount(); ++i) {
      IName* name = chain->GetNameAt(i);
      if (!name) ThrowEngineError(ErrorInvalidFormat);
      names.push_back(name);
    }
  } else if (filter) {
    ThrowEngineError(ErrorInvalidFormat);
  }
  IObject* decodeParms = stream->GetResolved("DecodeParms");
  ISmartPtr<IStream> input = raw;
  input->Rewind();
  if (names.empty()) {
    // Unfiltered data is read in place; only its size is bounded.
    if (raw->GetSize() > kMaxMapText) {
      LogRefusedMap(kMaxMapText);
      return false;
    }
    out = raw;
    return true;
  }
  for (size_t i = 0; i < names.size(); ++i) {
    // Every stage is bounded: a stage in the middle may expand as much as the last.
    ISmartPtr<CCappedStream> capped = MakeRef<CCappedStream>(kMaxMapText, ErrorOutOfRange);
    ISmartPtr<IStream> output(capped.Get());
    IObject* params = decodeParms;
    if (decodeParms && decodeParms->GetType() == ObjectArray) {
      auto* array = static_cast<IArray*>(decodeParms);
      params = i < array->GetCount() ? array->GetResolvedAt(static_cast<uint32_t>(i)) : nullptr;
    } else if (names.size() > 1) {
      params = nullptr;
    }
    try {
      ApplyFilter(names[i], params, input, output, false, stream, nullptr);
    } catch (const CException&) {
      if (!capped->Overflowed()) throw;
      LogRefusedMap(kMaxMapText);
      return false;
    }
    output->Rewind();
    input = output;
  }
  out = input;
  return true;
}

void CDom::LoadCMap(IObject* object, ISmartPtr<ICMap>& map) { LoadMap<ICMap, CCMap>(object, map, m_cmaps); }

void CDom::LoadUMap(IObject* object, ISmartPtr<IUMap>& map) { LoadMap<IUMap, CUMap>(object, map, m_umaps); }

template <class Map, class Impl>
void CDom::LoadMap(IObject* object, ISmartPtr<Map>& map, MapCache<Map>& cache) {
  map.Reset();
  if (object && object->GetType() == ObjectIndirect) object = static_cast<IIndirect*>(object)->Resolve();
  if (!object) return;
  if (object->GetType() == ObjectName) {
    GetNamedMap(static_cast<IName*>(object)->GetValue().c_str(), map);
    return;
  }
  if (object->GetType() != ObjectStream) return;
  IStreamObject* stream = static_cast<IStreamObject*>(object);
  if (auto found = cache.byStream.find(stream); found != cache.byStream.end()) {
    map = found->second;
    return;
  }
  // A stream that is already being read is a UseCMap cycle, and a chain is followed only so
  // deep: either gives no parent.
  if (m_mapsInProgress.count(stream) || m_mapDepth > kMaxMapChain) return;
  if (!stream->GetData()) return;
  ISmartPtr<IStream> data;
  if (!DecodeMapStream(stream, data) || !data) return;
  if (data->GetSize() == 0 && std::is_same_v<Map, IUMap>) return;
  AString digest = TextDigest(data.Get());
  if (auto found = cache.byText.find(digest); found != cache.byText.end()) {
    map = found->second;
    cache.byStream.emplace(stream, map);
    return;
  }
  ISmartPtr<Map> parent;
  {
    m_mapsInProgress.insert(stream);
    ++m_mapDepth;
    struct CLeave {
      CDom& dom;
      IStreamObject* stream;
      ~CLeave() {
        dom.m_mapsInProgress.erase(stream);
        --dom.m_mapDepth;
      }
    } leave{*this, stream};
    LoadMap<Map, Impl>(stream->GetResolved("UseCMap"), parent, cache);
  }
  ISmartPtr<Impl> built = MakeRef<Impl>(data.Get(), parent.Get());
  map = built;
  cache.byText.emplace(std::move(digest), map);
  cache.byStream.emplace(stream, map);
}

}  // namespace PDF
}  // namespace TQ
