// Font files: references by key and loader, the loader of installed files, reading a file whole and
// telling sfnt files apart.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "platform/dwrite/dwrite_internal.h"

namespace TQ::Platform::DWrite {

namespace {

// Each byte is widened to 32 bits before its shift; a plain uint8_t would be promoted to signed
// int, and a top byte of 0x80 or more would not fit there after shifting by 24. The bytes 4F 54 54
// 4F give 0x4F54544F.
uint32_t BigEndian32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Installed files are read once while any face holds them.
std::mutex g_cacheMutex;
// Keyed by path. The weak pointers let a file's memory go when its last holder drops it; an
// expired entry stays in the map until the next successful read of that path replaces it. Guarded
// by g_cacheMutex.
std::map<std::string, std::weak_ptr<const std::vector<uint8_t>>> g_cache;

// Returns the shared bytes of the file, from the cache if someone still holds them, otherwise from
// disk. Null stands for every failure: a file that won't open, is empty, exceeds kMaxFontFileSize
// or can't be read in full.
FileBytes ReadPath(const std::string& path) {
  {
    // The lock covers only the lookup and is released before the file is opened, so a slow read
    // does not hold up requests for other paths.
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    auto found = g_cache.find(path);
    if (found != g_cache.end()) {
      // lock() gives null once the last holder is gone, and the code then falls through to a fresh
      // read.
      if (FileBytes bytes = found->second.lock()) return bytes;
    }
  }
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat status {};
  FileBytes result;
  if (fstat(fd, &status) == 0 && status.st_size > 0 &&
      static_cast<uint64_t>(status.st_size) <= kMaxFontFileSize) {
    auto bytes = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(status.st_size));
    size_t done = 0;
    while (done < bytes->size()) {
      // pread may deliver less than asked, so the loop goes on from done. An error or an early end
      // of file leaves done short of the size, and the partial buffer is then dropped.
      const ssize_t n = pread(fd, bytes->data() + done, bytes->size() - done, static_cast<off_t>(done));
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    if (done == bytes->size()) result = std::move(bytes);
  }
  close(fd);
  // Only successes are stored, so a path that failed is tried again on the next call.
  if (result) {
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    g_cache[path] = result;
  }
  return result;
}

class CLocalFileStream final : public TComObject<IDWriteFontFileStream> {
 public:
  explicit CLocalFileStream(FileBytes bytes) : m_bytes(std::move(bytes)) {}
  const FileBytes& Bytes() const { return m_bytes; }

  HRESULT ReadFileFragment(const void** fragmentStart, uint64_t fileOffset, uint64_t fragmentSize,
                           void** fragmentContext) override {
    if (!fragmentStart || !fragmentContext) return E_INVALIDARG;
    *fragmentStart = nullptr;
    *fragmentContext = nullptr;
    const uint64_t size = m_bytes->size();
    // The offset is checked first so that the subtraction cannot wrap. With 100 bytes, offset 90
    // and a fragment of 20, 20 > 10 fails; offset 100 with a fragment of 0 passes.
    if (fileOffset > size || fragmentSize > size - fileOffset) return E_FAIL;
    *fragmentStart = m_bytes->data() + fileOffset;
    return S_OK;
  }
  // Fragments point straight into m_bytes, so there is nothing to free; they stay valid as long as
  // the bytes do.
  void ReleaseFileFragment(void*) override {}
  HRESULT GetFileSize(uint64_t* fileSize) override {
    if (!fileSize) return E_INVALIDARG;
    *fileSize = m_bytes->size();
    return S_OK;
  }
  HRESULT GetLastWriteTime(uint64_t* lastWriteTime) override {
    if (!lastWriteTime) return E_INVALIDARG;
    *lastWriteTime = 0;
    return E_NOTIMPL;
  }

 private:
  FileBytes m_bytes;
};

class CLocalFileLoader final : public TComObject<IDWriteFontFileLoader> {
 public:
  // The key is the path itself, keySize bytes without a terminating zero. Each call makes a new
  // stream, but streams of the same file can share one buffer through ReadPath.
  HRESULT CreateStreamFromKey(const void* key, uint32_t keySize, IDWriteFontFileStream** stream) override {
    if (!key || keySize == 0 || !stream) return E_INVALIDARG;
    *stream = nullptr;
    FileBytes bytes = ReadPath(std::string(static_cast<const char*>(key), keySize));
    if (!bytes) return DWRITE_E_FILENOTFOUND;
    *stream = new CLocalFileStream(std::move(bytes));
    return S_OK;
  }
};

class CFontFile final : public TComObject<IDWriteFontFile> {
 public:
  // The key is copied, so the caller's buffer need not outlive the constructor.
  CFontFile(const void* key, uint32_t keySize, IDWriteFontFileLoader* loader)
      : m_key(static_cast<const uint8_t*>(key), static_cast<const uint8_t*>(key) + keySize),
        m_loader(loader) {}

  // Hands out a pointer into m_key, valid only while this object lives.
  HRESULT GetReferenceKey(const void** key, uint32_t* keySize) override {
    if (!key || !keySize) return E_INVALIDARG;
    *key = m_key.data();
    *keySize = static_cast<uint32_t>(m_key.size());
    return S_OK;
  }
  HRESULT GetLoader(IDWriteFontFileLoader** loader) override { return m_loader.CopyTo(loader); }
  // The outputs are first set to "unsupported", so every early return leaves them defined. A
  // loader or size failure is returned as an error, while content that isn't a known font gives
  // S_OK with isSupported false. faceType may be null.
  HRESULT Analyze(bool* isSupported, DWRITE_FONT_FILE_TYPE* fileType, DWRITE_FONT_FACE_TYPE* faceType,
                  uint32_t* numberOfFaces) override {
    if (!isSupported || !fileType || !numberOfFaces) return E_INVALIDARG;
    *isSupported = false;
    *fileType = DWRITE_FONT_FILE_TYPE_UNKNOWN;
    if (faceType) *faceType = DWRITE_FONT_FACE_TYPE_UNKNOWN;
    *numberOfFaces = 0;
    TComPtr<IDWriteFontFileStream> stream;
    HRESULT hr = m_loader->CreateStreamFromKey(m_key.data(), static_cast<uint32_t>(m_key.size()),
                                               stream.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return hr;
    if (!stream) return E_FAIL;
    uint64_t size = 0;
    hr = stream->GetFileSize(&size);
    if (FAILED(hr)) return hr;
    // The header and, for a collection, its face count.
    const uint64_t wanted = size < 12 ? size : 12;
    // Too short for even the four-byte tag.
    if (wanted < 4) return S_OK;
    const void* start = nullptr;
    void* context = nullptr;
    hr = stream->ReadFileFragment(&start, 0, wanted, &context);
    if (FAILED(hr) || !start) return S_OK;  // unreadable: not a font
    DWRITE_FONT_FILE_TYPE kind = DWRITE_FONT_FILE_TYPE_UNKNOWN;
    DWRITE_FONT_FACE_TYPE face = DWRITE_FONT_FACE_TYPE_UNKNOWN;
    uint32_t faces = 0;
    // The results go into locals and reach the caller only after the fragment is released and the
    // tag was recognised.
    const bool sfnt =
        AnalyzeSfnt(static_cast<const uint8_t*>(start), static_cast<size_t>(wanted), kind, face, faces);
    stream->ReleaseFileFragment(context);
    if (!sfnt) return S_OK;
    *isSupported = true;
    *fileType = kind;
    if (faceType) *faceType = face;
    *numberOfFaces = faces;
    return S_OK;
  }

 private:
  std::vector<uint8_t> m_key;
  TComPtr<IDWriteFontFileLoader> m_loader;
};

}  // namespace

// Decides by the leading tag alone; the tables behind it are not checked. The output references
// are written only when it returns true.
bool AnalyzeSfnt(const uint8_t* data, size_t size, DWRITE_FONT_FILE_TYPE& fileType,
                 DWRITE_FONT_FACE_TYPE& faceType, uint32_t& faces) {
  if (!data || size < 4) return false;
  const uint32_t tag = BigEndian32(data);
  if (tag == 0x00010000u || tag == 0x74727565u /* true */) {
    fileType = DWRITE_FONT_FILE_TYPE_TRUETYPE;
    faceType = DWRITE_FONT_FACE_TYPE_TRUETYPE;
    faces = 1;
    return true;
  }
  if (tag == 0x4F54544Fu /* OTTO */) {
    fileType = DWRITE_FONT_FILE_TYPE_CFF;
    faceType = DWRITE_FONT_FACE_TYPE_CFF;
    faces = 1;
    return true;
  }
  // A collection keeps its face count at offset 8, hence the 12 bytes: 00 00 00 03 there means
  // three faces. A shorter header, a count of zero or one above 0xFFFF is rejected.
  if (tag == 0x74746366u /* ttcf */ && size >= 12) {
    const uint32_t count = BigEndian32(data + 8);
    if (count == 0 || count > 0xFFFF) return false;
    fileType = DWRITE_FONT_FILE_TYPE_TRUETYPE_COLLECTION;
    faceType = DWRITE_FONT_FACE_TYPE_TRUETYPE_COLLECTION;
    faces = count;
    return true;
  }
  return false;
}

IDWriteFontFileLoader* LocalFileLoader() {
  // ReadFontFile recognises local files by comparing with this pointer, so there must be just one
  // instance.
  static CLocalFileLoader* loader = new CLocalFileLoader();  // lives as long as the process
  return loader;
}

HRESULT CreateLocalFontFile(const std::string& path, IDWriteFontFile** file) {
  if (!file) return E_INVALIDARG;
  *file = nullptr;
  if (path.empty() || path.size() > 0xFFFF) return E_INVALIDARG;
  *file = new CFontFile(path.data(), static_cast<uint32_t>(path.size()), LocalFileLoader());
  return S_OK;
}

// Unlike CreateLocalFontFile, the key's meaning is left to the given loader; it only has to be
// non-empty.
HRESULT CreateFontFileObject(const void* key, uint32_t keySize, IDWriteFontFileLoader* loader,
                             IDWriteFontFile** file) {
  if (!file) return E_INVALIDARG;
  *file = nullptr;
  if (!key || keySize == 0 || !loader) return E_INVALIDARG;
  *file = new CFontFile(key, keySize, loader);
  return S_OK;
}

HRESULT ReadFontFile(IDWriteFontFile* file, FileBytes& bytes) {
  // Cleared first, so the caller never keeps old bytes after a failure.
  bytes.reset();
  if (!file) return E_INVALIDARG;
  const void* key = nullptr;
  uint32_t keySize = 0;
  TComPtr<IDWriteFontFileLoader> loader;
  HRESULT hr = file->GetReferenceKey(&key, &keySize);
  if (SUCCEEDED(hr)) hr = file->GetLoader(loader.ReleaseAndGetAddressOf());
  if (FAILED(hr)) return hr;
  if (!loader) return E_FAIL;
  // For the local loader the key is known to be a path, so the cached buffer is shared directly
  // instead of being copied through a stream.
  if (loader.Get() == LocalFileLoader()) {
    bytes = ReadPath(std::string(static_cast<const char*>(key), keySize));
    return bytes ? S_OK : DWRITE_E_FILENOTFOUND;
  }
  TComPtr<IDWriteFontFileStream> stream;
  hr = loader->CreateStreamFromKey(key, keySize, stream.ReleaseAndGetAddressOf());
  if (FAILED(hr)) return hr;
  if (!stream) return E_FAIL;
  uint64_t size = 0;
  hr = stream->GetFileSize(&size);
  if (FAILED(hr)) return hr;
  // Checked before the whole file is requested, which also bounds the copy made below.
  if (size == 0 || size > kMaxFontFileSize) return DWRITE_E_FILEFORMAT;
  const void* start = nullptr;
  void* context = nullptr;
  hr = stream->ReadFileFragment(&start, 0, size, &context);
  if (FAILED(hr)) return hr;
  if (!start) return E_FAIL;
  // The fragment belongs to the stream and may vanish on release, so it must be copied before
  // ReleaseFileFragment.
  auto copy = std::make_shared<std::vector<uint8_t>>(static_cast<const uint8_t*>(start),
                                                     static_cast<const uint8_t*>(start) + size);
  stream->ReleaseFileFragment(context);
  bytes = std::move(copy);
  return S_OK;
}

}  // namespace TQ::Platform::DWrite
