/*
 * Serves fonts held in engine streams to the text services. AddFont stores a stream under a name;
 * FontFileFor turns it, on first use, into a font file whose key is an id in a stream table shared
 * with the file loader. The text services hand that id back to the loader, which wraps the stream
 * for reading. Faces are built straight from such a file, while a whole collection goes through a
 * second loader that looks the name up again in its owner. Both loaders must be registered with
 * the factory before use and are unregistered in the destructor.
 */
#include "engine/graphics/d2d/font_collection.h"

#include <cstring>
#include <mutex>
#include <set>

#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/streams/stream.h"
#include "engine/graphics/d2d/d2d_helpers.h"
#include "engine/os/crit_section.h"
#include "engine/os/system_tools.h"

namespace TQ::OS {

// The streams font files were made for, by the id the collection issued as the file's key. Shared
// with the loader, which the text services may keep and call from their own threads.
struct FontStreamTable {
  std::mutex mutex;
  uint64_t next = 1;
  std::map<uint64_t, ISmartPtr<IStream>> streams;

  uint64_t Add(IStream* stream) {
    std::lock_guard<std::mutex> lock(mutex);
    // Ids start at 1 and are not reused, even after Clear, so an old key cannot lead to a later
    // stream.
    const uint64_t id = next++;
    streams.emplace(id, ISmartPtr<IStream>(stream));
    return id;
  }
  ISmartPtr<IStream> Find(uint64_t id) {
    std::lock_guard<std::mutex> lock(mutex);
    auto found = streams.find(id);
    return found == streams.end() ? ISmartPtr<IStream>() : found->second;
  }
  void Clear() {
    // Declared before the lock and so destroyed after it: the streams are released once the mutex
    // is free again, and a release that does lengthy work does not hold up Find.
    std::map<uint64_t, ISmartPtr<IStream>> gone;
    std::lock_guard<std::mutex> lock(mutex);
    gone.swap(streams);
  }
};

namespace {

void LogHResult(const char16_t* text, HRESULT hr) {
  Log::ILog* log = Log::CLog::Instance();
  if (!log || !log->IsLevel(5)) return;
  // The cast makes failure codes, which are negative as HRESULT, print as unsigned numbers.
  LogLine(log) << u"TQ: " << text << static_cast<uint32_t>(hr) << u"\n";
}

// Reads one engine stream for the text services.
class CFontFileStream final : public Platform::TComObject<IDWriteFontFileStream> {
 public:
  explicit CFontFileStream(ISmartPtr<IStream> stream) : m_stream(std::move(stream)) {}
  // Fragments still unreleased are freed here, so a copied fragment must not be used after its
  // stream object is gone.
  ~CFontFileStream() override {
    for (void* buffer : m_buffers) MemFree(buffer);
  }

  HRESULT ReadFileFragment(const void** fragmentStart, uint64_t fileOffset, uint64_t fragmentSize,
                           void** fragmentContext) override {
    if (!fragmentStart || !fragmentContext) return E_INVALIDARG;
    *fragmentStart = nullptr;
    *fragmentContext = nullptr;
    // The caller expects result codes, so engine exceptions and failed allocations are turned into
    // HRESULTs here instead of passing through it.
    try {
      const uint64_t size = m_stream->GetSize();
      if (size == 0) return E_FAIL;
      // A fragment reaching past the end is refused, never handed out partly filled.
      if (fileOffset > size || fragmentSize > size - fileOffset) return E_FAIL;
      uint64_t available = 0;
      // A stream with its data in memory is read in place. The context then stays null, which
      // tells ReleaseFileFragment that there is nothing to free.
      if (const uint8_t* memory = m_stream->GetBuffer(available, fileOffset)) {
        if (fragmentSize > available) ThrowEngineError(ErrorOutOfRange);
        *fragmentStart = memory;
        return S_OK;
      }
      // Read takes a 32-bit count; a larger size would be cut short by the cast below.
      if (fragmentSize > UINT32_MAX) return E_FAIL;
      void* buffer = MemAlloc(fragmentSize ? static_cast<size_t>(fragmentSize) : 1);
      if (!buffer) return E_OUTOFMEMORY;
      uint32_t read = 0;
      try {
        // Seek and Read share the stream's one position, so both happen under the system lock;
        // another reader taking that lock cannot move the position in between.
        CCritSectionLock lock(CSystemTools::Instance()->GetSystemLock());
        m_stream->Seek(fileOffset, SeekFromStart);
        read = m_stream->Read(buffer, static_cast<uint32_t>(fragmentSize));
      } catch (...) {
        // The buffer is not in m_buffers yet, so neither the destructor nor ReleaseFileFragment
        // would free it.
        MemFree(buffer);
        throw;
      }
      if (read != fragmentSize) {
        MemFree(buffer);
        return E_FAIL;
      }
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_buffers.insert(buffer);
      }
      *fragmentStart = buffer;
      *fragmentContext = buffer;
      return S_OK;
    } catch (const IException&) {
      return E_FAIL;
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }
  void ReleaseFileFragment(void* context) override {
    if (!context) return;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Frees only pointers this object handed out and still holds; releasing the same context twice
    // does nothing the second time.
    if (m_buffers.erase(context)) MemFree(context);
  }
  HRESULT GetFileSize(uint64_t* fileSize) override {
    if (!fileSize) return E_INVALIDARG;
    try {
      *fileSize = m_stream->GetSize();
    } catch (const IException&) {
      return E_FAIL;
    }
    return S_OK;
  }
  HRESULT GetLastWriteTime(uint64_t* lastWriteTime) override {
    if (lastWriteTime) *lastWriteTime = 0;
    return E_NOTIMPL;
  }

 private:
  ISmartPtr<IStream> m_stream;
  std::mutex m_mutex;
  std::set<void*> m_buffers;
};

// An enumeration of at most one file: the first MoveNext reports it, each later one reports the
// end.
class CFontFileEnumerator final : public Platform::TComObject<IDWriteFontFileEnumerator> {
 public:
  explicit CFontFileEnumerator(IDWriteFontFile* file) : m_file(file) {}
  HRESULT MoveNext(bool* hasCurrentFile) override {
    if (!hasCurrentFile) return E_INVALIDARG;
    *hasCurrentFile = m_steps == 0 && m_file;
    ++m_steps;
    return S_OK;
  }
  HRESULT GetCurrentFontFile(IDWriteFontFile** fontFile) override {
    if (!fontFile) return E_INVALIDARG;
    *fontFile = nullptr;
    if (!m_file) return E_FAIL;
    return m_file.CopyTo(fontFile);
  }

 private:
  TComPtr<IDWriteFontFile> m_file;
  uint32_t m_steps = 0;
};

}  // namespace

class CFontLoader final : public Platform::TComObject<IDWriteFontFileLoader> {
 public:
  explicit CFontLoader(std::shared_ptr<FontStreamTable> streams) : m_streams(std::move(streams)) {}
  HRESULT CreateStreamFromKey(const void* key, uint32_t keySize, IDWriteFontFileStream** stream) override {
    if (!key || keySize != sizeof(uint64_t) || !stream) return E_INVALIDARG;
    *stream = nullptr;
    uint64_t id = 0;
    // Copied out rather than read through a cast, since the key pointer need not be aligned for a
    // 64-bit value.
    std::memcpy(&id, key, sizeof id);
    try {
      ISmartPtr<IStream> found = m_streams->Find(id);
      // Reached for ids that were never issued, and for all ids once the collection has cleared
      // the table, as this loader can outlive it.
      if (!found) return HRESULT_ERROR_NOT_FOUND;
      *stream = new CFontFileStream(std::move(found));
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    } catch (const IException&) {
      return E_FAIL;
    }
    return S_OK;
  }

 private:
  std::shared_ptr<FontStreamTable> m_streams;
};

class CFontCollectionLoader final : public Platform::TComObject<IDWriteFontCollectionLoader> {
 public:
  explicit CFontCollectionLoader(CFontCollection* owner) : m_owner(owner) {}
  // After this, CreateEnumeratorFromKey fails instead of reaching into a destroyed collection.
  void Detach() { m_owner = nullptr; }
  HRESULT CreateEnumeratorFromKey(IDWriteFactory*, const void* key, uint32_t keySize,
                                  IDWriteFontFileEnumerator** enumerator) override {
    if (!enumerator) return E_INVALIDARG;
    *enumerator = nullptr;
    // Keys are names made from an address: pointer-sized.
    if (!key || keySize != sizeof(void*) || !m_owner) return E_FAIL;
    try {
      // FontFileFor returns a reference that belongs to the caller; Adopt takes it over without
      // adding another.
      TComPtr<IDWriteFontFile> file = TComPtr<IDWriteFontFile>::Adopt(
          m_owner->FontFileFor(std::string(static_cast<const char*>(key), keySize)));
      if (!file) return E_FAIL;
      *enumerator = new CFontFileEnumerator(file.Get());
      return S_OK;
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    } catch (const IException&) {
      return E_FAIL;
    }
  }

 private:
  CFontCollection* m_owner;  // not counted: the collection unregisters and detaches it when it goes
};

CFontCollection::CFontCollection(IDWriteFactory* factory)
    : m_factory(factory), m_streams(std::make_shared<FontStreamTable>()) {
  if (!factory) Graphics::ThrowPlatformError(E_POINTER);
  m_loader = TComPtr<CFontLoader>::Adopt(new CFontLoader(m_streams));
  m_factory->RegisterFontFileLoader(m_loader.Get());
}

// The order matters: cached files and faces go while their loader is still registered, and the
// table is emptied last. Streams already opened by the text services keep their own reference and
// stay readable.
CFontCollection::~CFontCollection() {
  m_files.clear();
  m_fonts.clear();
  m_faces.clear();
  if (m_collectionLoader) {
    m_factory->UnregisterFontCollectionLoader(m_collectionLoader.Get());
    m_collectionLoader->Detach();
    m_collectionLoader.Reset();
  }
  m_factory->UnregisterFontFileLoader(m_loader.Get());
  m_loader.Reset();
  m_streams->Clear();
}

// The name is the raw bytes of the address, 8 of them on a 64-bit build. It may contain zero
// bytes, so it must be passed with its length. This is the key size CreateEnumeratorFromKey
// accepts; fonts added under names of another length are reachable through CreateFontFace only.
std::string CFontCollection::NameOfObject(const void* object) {
  std::string name(sizeof object, '\0');
  std::memcpy(name.data(), &object, sizeof object);
  return name;
}

void CFontCollection::AddFont(const void* name, uint32_t length, IStream* stream) {
  if (!name && length > 0) ThrowEngineError(ErrorInvalidParam);
  const std::string key(static_cast<const char*>(name), length);
  // Adding under a name already present replaces the stream held there.
  ISmartPtr<IStream>& slot = m_fonts[key];
  slot = ISmartPtr<IStream>(stream);
  Log::ILog* log = Log::CLog::Instance();
  if (log && log->IsLevel(5)) LogLine(log) << u"TQ: " << u"Custom font added, " << length << u"\n";
}

// Returns the file with a reference the caller must release, or null when the name is unknown, its
// stream is null or the factory refuses.
IDWriteFontFile* CFontCollection::FontFileFor(const std::string& name) {
  auto file = m_files.find(name);
  if (file != m_files.end()) {
    IDWriteFontFile* result = file->second.Get();
    if (result) result->AddRef();
    return result;
  }
  auto font = m_fonts.find(name);
  if (font == m_fonts.end() || !font->second) return nullptr;
  // The file's key is an id of the stream it was made for; the table keeps that stream.
  const uint64_t id = m_streams->Add(font->second.Get());
  TComPtr<IDWriteFontFile> made;
  const HRESULT hr =
      m_factory->CreateCustomFontFileReference(&id, sizeof id, m_loader.Get(), made.ReleaseAndGetAddressOf());
  if (FAILED(hr) || !made) {
    LogHResult(u"Custom font file failed, ", hr);
    return nullptr;
  }
  m_files[name] = made;
  return made.Detach();
}

IDWriteFontFace* CFontCollection::CreateFontFace(const void* name, uint32_t length, uint32_t simulations,
                                                 uint32_t faceIndex, bool cached) {
  if (!name && length > 0) return nullptr;
  const std::string key(static_cast<const char*>(name), length);
  if (!m_fonts.count(key)) return nullptr;
  if (cached) {
    const FaceKey faceKey{key, simulations, faceIndex};
    auto found = m_faces.find(faceKey);
    if (found == m_faces.end()) {
      // The uncached path does the work and its reference moves into the cache. A failure is
      // stored as null, so later cached calls with the same name, simulations and index return
      // null without trying again.
      IDWriteFontFace* made = CreateFontFace(name, length, simulations, faceIndex, false);
      found = m_faces.emplace(faceKey, TComPtr<IDWriteFontFace>::Adopt(made)).first;
    }
    IDWriteFontFace* result = found->second.Get();
    if (result) result->AddRef();
    return result;
  }
  TComPtr<IDWriteFontFile> file = TComPtr<IDWriteFontFile>::Adopt(FontFileFor(key));
  if (!file) return nullptr;
  bool supported = false;
  DWRITE_FONT_FILE_TYPE fileType{};
  DWRITE_FONT_FACE_TYPE faceType{};
  uint32_t faces = 0;
  if (FAILED(file->Analyze(&supported, &fileType, &faceType, &faces)) || !supported) return nullptr;
  IDWriteFontFile* files[] = {file.Get()};
  TComPtr<IDWriteFontFace> face;
  // Only the low two simulation bits are passed on: 6 becomes 2. The cache key keeps the full
  // value, so 6 and 2 have separate entries. The face index is not compared with the analysed
  // count; a bad one is left for the factory to refuse.
  const HRESULT hr = m_factory->CreateFontFace(faceType, 1, files, faceIndex,
                                               static_cast<DWRITE_FONT_SIMULATIONS>(simulations & 3),
                                               face.ReleaseAndGetAddressOf());
  if (FAILED(hr)) {
    LogHResult(u"Custom font face failed, ", hr);
    return nullptr;
  }
  return face.Detach();
}

IDWriteFontCollection* CFontCollection::GetCollection(const void* key, uint32_t keySize,
                                                      IDWriteFactory** factory) {
  // Lent without a reference, unlike the returned collection, and set even when null is returned.
  if (factory) *factory = m_factory.Get();
  // Created and registered on the first call only, then reused for every key.
  if (!m_collectionLoader) {
    m_collectionLoader = TComPtr<CFontCollectionLoader>::Adopt(new CFontCollectionLoader(this));
    m_factory->RegisterFontCollectionLoader(m_collectionLoader.Get());
  }
  TComPtr<IDWriteFontCollection> collection;
  // During this call or later the factory may ask the loader for the key's files. A collection
  // without families counts as a failure.
  if (FAILED(m_factory->CreateCustomFontCollection(m_collectionLoader.Get(), key, keySize,
                                                   collection.ReleaseAndGetAddressOf())) ||
      !collection || collection->GetFontFamilyCount() == 0)
    return nullptr;
  return collection.Detach();
}

}  // namespace TQ::OS
