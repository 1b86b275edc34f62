// The shared factory: the system collection, custom collections over registered loaders, font
// files and faces, the analyzer, and the layout engine's formats and layouts.

#include <algorithm>

#include "platform/dwrite/dwrite_internal.h"
#include "platform/dwrite/text_layout.h"
#include "platform/fonts/font_service.h"
#include "platform/text/codepage.h"

namespace TQ::Platform::DWrite {

namespace {

// Answers the factory calls of the text API: it makes the system collection once and keeps it,
// builds custom collections by walking a loader's enumerator and describing the faces it can read,
// and passes files, faces, formats, layouts and the analyzer on to their own makers. Loaders must
// be registered before a collection or file is made over them, the local file loader being the one
// exception. One factory serves the process, so a single mutex guards the cached system collection
// and both loader lists. Custom collections are not cached here.
std::u16string SystemAlias(const std::u16string& name) { return FamilySubstitute(name); }

class CFactory final : public TComObject<IDWriteFactory> {
 public:
  HRESULT GetSystemFontCollection(IDWriteFontCollection** collection, bool checkForUpdates) override {
    if (!collection) return E_INVALIDARG;
    *collection = nullptr;
    // Held while the collection is made, so two threads that ask at the same time end up sharing
    // one collection.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_system || checkForUpdates) {
      TComPtr<IDWriteFontCollection> made;
      HRESULT hr = CreateSystemCollection(this, SystemAlias, made.ReleaseAndGetAddressOf());
      // A failed refresh leaves m_system as it was. After a good one, callers holding the earlier
      // collection keep it through their own references.
      if (FAILED(hr)) return hr;
      m_system = made;
    }
    return m_system.CopyTo(collection);
  }

  HRESULT CreateCustomFontCollection(IDWriteFontCollectionLoader* loader, const void* key, uint32_t keySize,
                                     IDWriteFontCollection** collection) override {
    if (!collection) return E_INVALIDARG;
    *collection = nullptr;
    // A null key is accepted only together with size 0.
    if (!loader || (!key && keySize > 0)) return E_INVALIDARG;
    if (!Registered(m_collectionLoaders, loader)) return E_INVALIDARG;
    TComPtr<IDWriteFontFileEnumerator> enumerator;
    HRESULT hr = loader->CreateEnumeratorFromKey(this, key, keySize, enumerator.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return hr;
    if (!enumerator) return E_FAIL;
    std::vector<FontRecord> records;
    // The bound ends an enumerator that never reports its end. A file or face that cannot be
    // fetched, read or described is skipped and costs only its own fonts, while a failing MoveNext
    // fails the whole call.
    for (uint32_t files = 0; files < 65536; ++files) {
      bool more = false;
      hr = enumerator->MoveNext(&more);
      if (FAILED(hr)) return hr;
      if (!more) break;
      TComPtr<IDWriteFontFile> file;
      if (FAILED(enumerator->GetCurrentFontFile(file.ReleaseAndGetAddressOf())) || !file) continue;
      FileBytes bytes;
      if (FAILED(ReadFontFile(file.Get(), bytes))) continue;
      DWRITE_FONT_FILE_TYPE fileType{};
      DWRITE_FONT_FACE_TYPE faceType{};
      uint32_t faces = 0;
      if (!AnalyzeSfnt(bytes->data(), bytes->size(), fileType, faceType, faces)) continue;
      // The faces of one file share its file object and differ by index; at most the first 256 are
      // taken.
      for (uint32_t index = 0; index < faces && index < 256; ++index) {
        FontRecord record;
        if (!DescribeFace(bytes->data(), bytes->size(), index, record.description)) continue;
        record.file = file;
        record.index = index;
        record.faceType = faceType;
        records.push_back(std::move(record));
      }
    }
    return CreateCollection(this, std::move(records), nullptr, collection);
  }

  HRESULT RegisterFontCollectionLoader(IDWriteFontCollectionLoader* loader) override {
    return Register(m_collectionLoaders, loader);
  }
  HRESULT UnregisterFontCollectionLoader(IDWriteFontCollectionLoader* loader) override {
    return Unregister(m_collectionLoaders, loader);
  }
  HRESULT RegisterFontFileLoader(IDWriteFontFileLoader* loader) override {
    return Register(m_fileLoaders, loader);
  }
  HRESULT UnregisterFontFileLoader(IDWriteFontFileLoader* loader) override {
    return Unregister(m_fileLoaders, loader);
  }

  HRESULT CreateFontFileReference(const char16_t* path, const uint64_t*, IDWriteFontFile** file) override {
    if (!file) return E_INVALIDARG;
    *file = nullptr;
    if (!path || !*path) return E_INVALIDARG;
    std::string narrow;
    // Code page 65001 is UTF-8, the form in which the local loader's keys hold paths.
    Utf16ToCodePage(65001, path, std::char_traits<char16_t>::length(path), narrow);
    return CreateLocalFontFile(narrow, file);
  }

  HRESULT CreateCustomFontFileReference(const void* key, uint32_t keySize, IDWriteFontFileLoader* loader,
                                        IDWriteFontFile** file) override {
    if (!file) return E_INVALIDARG;
    *file = nullptr;
    // The local file loader passes without registration, so keys taken from installed files can be
    // turned back into file objects.
    if (!loader || (loader != LocalFileLoader() && !Registered(m_fileLoaders, loader))) return E_INVALIDARG;
    return CreateFontFileObject(key, keySize, loader, file);
  }

  HRESULT CreateFontFace(DWRITE_FONT_FACE_TYPE faceType, uint32_t numberOfFiles,
                         IDWriteFontFile* const* files, uint32_t faceIndex,
                         DWRITE_FONT_SIMULATIONS simulations, IDWriteFontFace** face) override {
    if (!face) return E_INVALIDARG;
    *face = nullptr;
    if (numberOfFiles != 1 || !files || !files[0]) return E_INVALIDARG;
    return CreateFontFaceObject(files[0], faceType, faceIndex, simulations, face);
  }

  HRESULT CreateTextFormat(const char16_t* family, IDWriteFontCollection* collection,
                           DWRITE_FONT_WEIGHT weight, DWRITE_FONT_STYLE style, DWRITE_FONT_STRETCH stretch,
                           float size, const char16_t* locale, IDWriteTextFormat** format) override {
    // The namespace must be spelled out: inside the class the plain name finds this method and not
    // the free function. The next two methods need it for the same reason.
    return DWrite::CreateTextFormat(this, family, collection, weight, style, stretch, size, locale, format);
  }
  HRESULT CreateTextLayout(const char16_t* text, uint32_t length, IDWriteTextFormat* format, float maxWidth,
                           float maxHeight, IDWriteTextLayout** layout) override {
    return DWrite::CreateTextLayout(this, text, length, format, maxWidth, maxHeight, layout);
  }
  HRESULT CreateEllipsisTrimmingSign(IDWriteTextFormat* format, IDWriteInlineObject** sign) override {
    return DWrite::CreateEllipsisTrimmingSign(this, format, sign);
  }
  HRESULT CreateTextAnalyzer(IDWriteTextAnalyzer** analyzer) override {
    return CreateTextAnalyzerObject(analyzer);
  }

 private:
  // Loaders are told apart by pointer, so registering the same object twice is an error while two
  // loaders of one class can stand side by side.
  template <class I>
  HRESULT Register(std::vector<TComPtr<I>>& list, I* loader) {
    if (!loader) return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (std::find(list.begin(), list.end(), loader) != list.end()) return DWRITE_E_ALREADYREGISTERED;
    list.emplace_back(loader);
    return S_OK;
  }
  template <class I>
  HRESULT Unregister(std::vector<TComPtr<I>>& list, I* loader) {
    if (!loader) return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = std::find(list.begin(), list.end(), loader);
    if (found == list.end()) return E_INVALIDARG;
    list.erase(found);
    return S_OK;
  }
  // Takes m_mutex itself, and std::mutex is not recursive, so this must not be called with the
  // lock already held. The lock is gone again before the caller uses the loader.
  template <class I>
  bool Registered(std::vector<TComPtr<I>>& list, I* loader) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::find(list.begin(), list.end(), loader) != list.end();
  }

  std::mutex m_mutex;
  TComPtr<IDWriteFontCollection> m_system;
  std::vector<TComPtr<IDWriteFontFileLoader>> m_fileLoaders;
  std::vector<TComPtr<IDWriteFontCollectionLoader>> m_collectionLoaders;
};

}  // namespace

}  // namespace TQ::Platform::DWrite

HRESULT DWriteCreateFactory(DWRITE_FACTORY_TYPE, REFIID iid, IUnknown** factory) {
  if (!factory) return E_INVALIDARG;
  *factory = nullptr;
  // Initialization of a local static is thread-safe. The object is never deleted here, and callers
  // get their references through QueryInterface, which also decides whether the requested
  // interface exists.
  static TQ::Platform::DWrite::CFactory* shared = new TQ::Platform::DWrite::CFactory();  // for the process
  return shared->QueryInterface(iid, reinterpret_cast<void**>(factory));
}
