// The character maps of the document's fonts: predefined maps by name through the application,
// embedded maps from their streams, each read once per document.

#include <type_traits>

#include "engine/fonts/cmaps/cmap.h"
#include "engine/fonts/cmaps/umap.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/errors.h"
#include "engine/pdf/objects/dom/dom.h"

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

// The whole decoded data of a map stream as text.
AString ReadText(IStream* data) {
  const uint64_t size = data->GetSize();
  if (size > UINT32_MAX) ThrowEngineError(ErrorOutOfMemory);
  AString text;
  text.resize(static_cast<size_t>(size));
  data->Rewind();
  size_t done = 0;
  while (done < text.size()) {
    const uint32_t got = data->Read(text.data() + done, static_cast<uint32_t>(text.size() - done));
    if (got == 0) break;
    done += got;
  }
  text.resize(done);
  return text;
}

}  // namespace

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
  DecodeStream(stream, data, false);
  if (!data) return;
  AString text = ReadText(data.Get());
  if (text.empty() && std::is_same_v<Map, IUMap>) return;
  if (auto found = cache.byText.find(text); found != cache.byText.end()) {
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
  cache.byText.emplace(std::move(text), map);
  cache.byStream.emplace(stream, map);
}

}  // namespace PDF
}  // namespace TQ
