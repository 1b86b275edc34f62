// The application's resource lookups: packages and their entries, colour profiles, the CJK
// test, the WinAnsi table, the standard fonts and the installed fonts.

#include "engine/foundation/app/app_resources.h"

#include <algorithm>
#include <cstring>

#include "engine/fonts/cmaps/cmap.h"
#include "engine/fonts/cmaps/umap.h"
#include "engine/fonts/programs/truetype_font.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/app/font_face_stream.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/streams/smart_stream.h"
#include "engine/graphics/bitmaps/rgb_helper.h"
#include "engine/graphics/color/color_profile.h"
#include "engine/graphics/d2d/dwrite_library.h"
#include "engine/os/crit_section.h"
#include "engine/os/file_system.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/content/colour/cie_transformer.h"
#include "engine/pdf/content/colour/device_transformer.h"

namespace TQ {

// ---- shared entry data and the callers' streams

ISmartPtr<CResourceData> CResourceData::ReadAll(IStream* source) {
  const uint64_t size = source->GetSize();
  if (size > UINT32_MAX) ThrowEngineError(ErrorOutOfMemory);
  ISmartPtr<CResourceData> data = ISmartPtr<CResourceData>::Adopt(new CResourceData());
  data->m_bytes.resize(static_cast<size_t>(size));
  // The stream may keep only part of its data in memory (a large entry lives in a temporary
  // file): read it piece by piece until it ends.
  source->Seek(0, SeekFromStart);
  uint64_t done = 0;
  while (done < size) {
    const uint64_t left = size - done;
    const uint32_t got = source->Read(data->m_bytes.data() + done,
                                      left > 0x40000000u ? 0x40000000u : static_cast<uint32_t>(left));
    if (got == 0) break;
    done += got;
  }
  // A stream that ends early gives what it had.
  data->m_bytes.resize(static_cast<size_t>(done));
  return data;
}

ISmartPtr<IStream> CResourceStream::Create(CResourceData* data) {
  if (!data) ThrowEngineError(ErrorInvalidParam);
  ISmartPtr<CResourceStream> stream = MakeRef<CResourceStream>(data);
  return ISmartPtr<IStream>(stream.Get());
}

uint32_t CResourceStream::Read(void* buffer, uint32_t count) {
  if (!buffer) ThrowEngineError(ErrorInvalidParam);
  const uint64_t size = m_data->GetSize();
  if (m_position >= size) return 0;
  const uint64_t left = size - m_position;
  if (count > left) count = static_cast<uint32_t>(left);
  std::memcpy(buffer, m_data->GetBytes() + m_position, count);
  m_position += count;
  return count;
}

uint32_t CResourceStream::Write(const void*, uint32_t) { ThrowEngineError(ErrorAccessDenied); }

void CResourceStream::SetSize(const uint64_t&) { ThrowEngineError(ErrorAccessDenied); }

void CResourceStream::Seek(const uint64_t& offset, int32_t mode) {
  m_position = SeekTargetPosition(m_position, m_data->GetSize(), offset, mode);
}

uint64_t CResourceStream::CopyTo(IStream* target, uint64_t count) {
  if (!target) ThrowEngineError(ErrorInvalidParam);
  uint64_t copied = 0;
  while (copied < count && m_position < m_data->GetSize()) {
    const uint64_t left = std::min(count - copied, m_data->GetSize() - m_position);
    const uint32_t piece = left > 0x40000000u ? 0x40000000u : static_cast<uint32_t>(left);
    const uint32_t written = target->Write(m_data->GetBytes() + m_position, piece);
    m_position += written;
    copied += written;
    if (written < piece) break;
  }
  return copied;
}

uint8_t* CResourceStream::GetBuffer(uint64_t& count, const uint64_t& position) {
  count = 0;
  if (position >= m_data->GetSize()) return nullptr;
  count = m_data->GetSize() - position;
  return const_cast<uint8_t*>(m_data->GetBytes()) + position;
}

// ---- shared package handle

CSharedStorage::CSharedStorage(ISmartPtr<PDF::IStorage> storage, OS::ICriticalSection* lock)
    : m_storage(std::move(storage)), m_lock(lock) {}

ISmartPtr<IStream> CSharedStorage::OpenStream(const char16_t* path) {
  OS::CCritSectionLock lock(m_lock);
  return m_storage->OpenStream(path);
}

void CSharedStorage::WriteStream(const char16_t* path, IStream* source) {
  OS::CCritSectionLock lock(m_lock);
  m_storage->WriteStream(path, source);
}

void CSharedStorage::CreateFolder(const char16_t* path) {
  OS::CCritSectionLock lock(m_lock);
  m_storage->CreateFolder(path);
}

void CSharedStorage::Remove(const char16_t* path) {
  OS::CCritSectionLock lock(m_lock);
  m_storage->Remove(path);
}

void CSharedStorage::Save(IStream* target) {
  OS::CCritSectionLock lock(m_lock);
  m_storage->Save(target);
}

void CSharedStorage::List(const char16_t* path, tq_vector<WString>& names) {
  OS::CCritSectionLock lock(m_lock);
  m_storage->List(path, names);
}

bool CSharedStorage::IsFolder(const char16_t* path) {
  OS::CCritSectionLock lock(m_lock);
  return m_storage->IsFolder(path);
}

// ---- lookups of the application object

namespace {

void LogLineAt(int32_t level, const char16_t* text, const WString& subject) {
  Log::ILog* log = Log::CLog::Instance();
  if (!log || !log->IsLevel(level)) return;
  LogLine line(log);
  line << u"TQ: " << text << subject << u"\n";
}

const char16_t* ProfileEntry(int32_t kind) {
  switch (kind) {
    case 1:
      return u"icm/rgb4.icm";
    case 2:
      return u"icm/rgb.icm";
    case 3:
      return u"icm/cmyk.icm";
    default:
      return nullptr;
  }
}

// WinAnsi codes 128 to 159 as Windows code page 1252 has them; 0 where the code page has no
// character (those codes carry the bullet, like 127).
constexpr char16_t kWinAnsiHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

char16_t WinAnsiCharacter(uint32_t code) {
  if (code < 32) return 0;
  if (code == 127) return 0x2022;
  if (code >= 128 && code < 160) return kWinAnsiHigh[code - 128] ? kWinAnsiHigh[code - 128] : 0x2022;
  return static_cast<char16_t>(code);
}

}  // namespace

void CApp::LoadStorage(ISmartPtr<PDF::IStorage>& storage, const char16_t* package) {
  OpenPackage(storage, package, true);
}

bool CApp::OpenPackage(ISmartPtr<PDF::IStorage>& storage, const char16_t* package, bool raise) {
  storage.Reset();
  if (!package) ThrowEngineError(ErrorInvalidParam);
  OS::CCritSectionLock lock(m_systemLock);
  const WString name(package);
  if (auto found = m_storages.find(name); found != m_storages.end()) {
    storage = found->second;
    return true;
  }
  WString path(m_settings.GetResourceFolder());
  if (!path.empty() && path.back() != u'/') path += u'/';
  path += name;
  LogLineAt(3, u"LoadStorage: ", path);
  // A file that cannot be opened leaves nothing cached: a later lookup tries again. A file that
  // is no storage of ours gives none, which is kept.
  ISmartPtr<IStream> file;
  try {
    file = OS::CFileSystem::Instance().Open(path.c_str(), OS::OpenExisting, OS::AccessRead);
  } catch (const IException&) {
    m_unopenedPackages.insert(name);
    if (raise) throw;
    return false;
  }
  m_unopenedPackages.erase(name);
  ISmartPtr<PDF::IStorage> opened = PDF::CStorage::Create(std::move(file), m_settings.GetStoragePassword());
  ISmartPtr<PDF::IStorage> shared;
  if (opened) shared = ISmartPtr<PDF::IStorage>::Adopt(new CSharedStorage(std::move(opened), m_systemLock));
  m_storages.emplace(name, shared);
  storage = std::move(shared);
  return true;
}

bool CApp::IsStorageMissing(const char16_t* package) {
  if (!package) return false;
  OS::CCritSectionLock lock(m_systemLock);
  auto found = m_storages.find(WString(package));
  return found != m_storages.end() && !found->second;
}

bool CApp::IsStorageUnavailable(const char16_t* package) {
  if (!package) return false;
  OS::CCritSectionLock lock(m_systemLock);
  return IsStorageMissing(package) || m_unopenedPackages.count(WString(package)) != 0;
}

void CApp::OpenStorageStream(ISmartPtr<IStream>& stream, const char16_t* package, const char16_t* entry) {
  stream.Reset();
  if (!entry) ThrowEngineError(ErrorInvalidParam);
  OS::CCritSectionLock lock(m_systemLock);
  // A package that is not there gives none, as a package that holds no storage does.
  ISmartPtr<PDF::IStorage> storage;
  OpenPackage(storage, package, false);
  if (!storage) return;
  try {
    stream = storage->OpenStream(entry);
  } catch (const IException& e) {
    // An entry under a folder the package lacks is just as missing.
    if (e.GetCode() != ErrorPathNotFound) throw;
  }
}

void CApp::GetResourceStream(ISmartPtr<IStream>& stream, const char16_t* entry) {
  stream.Reset();
  if (!entry) ThrowEngineError(ErrorInvalidParam);
  OS::CCritSectionLock lock(m_systemLock);
  const WString name(entry);
  ISmartPtr<CResourceData> data;
  if (auto found = m_resourceStreams.find(name); found != m_resourceStreams.end()) {
    data = found->second;
  } else {
    ISmartPtr<IStream> opened;
    OpenStorageStream(opened, kDefaultPackage, entry);
    if (!opened) return;  // not remembered: the next call asks the package again
    data = CResourceData::ReadAll(opened.Get());
    m_resourceStreams.emplace(name, data);
  }
  stream = CResourceStream::Create(data.Get());
}

void CApp::GetICCProfile(ISmartPtr<Encoders::CColorProfile>& profile, int32_t kind) {
  profile.Reset();
  const char16_t* entry = ProfileEntry(kind);
  if (!entry) return;
  OS::CCritSectionLock lock(m_systemLock);
  ISmartPtr<IStream> stream;
  OpenStorageStream(stream, kDefaultPackage, entry);
  if (!stream) return;
  // A profile is handed to the colour library in one piece counted in 32 bits.
  if (stream->GetSize() > UINT32_MAX) ThrowEngineError(ErrorInvalidUse);
  // Profiles are not kept: each call builds a new object from the entry's whole content, read
  // piece by piece when the entry does not sit in memory as one buffer.
  ISmartPtr<CResourceData> data = CResourceData::ReadAll(stream.Get());
  profile = MakeRef<Encoders::CColorProfile>(data->GetBytes(), static_cast<uint32_t>(data->GetSize()));
}

bool CApp::HasCJKResources() {
  OS::CCritSectionLock lock(m_systemLock);
  ISmartPtr<PDF::IStorage> storage;
  OpenPackage(storage, kCJKPackage, false);
  return static_cast<bool>(storage);
}

bool CApp::IsCJKText(const char16_t* text, int32_t length) {
  if (!text) return false;
  for (int32_t i = 0; i < length; ++i) {
    const char16_t c = text[i];
    if ((c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xA960 && c <= 0xA97F) ||
        (c >= 0xAC00 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
        (c >= 0xFF01 && c <= 0xFFEE))
      return true;
  }
  return false;
}

void CApp::BuildWinAnsiTable() {
  OS::CCritSectionLock lock(m_systemLock);
  if (m_winAnsiBuilt.load(std::memory_order_relaxed)) return;
  tq_vector<std::pair<char16_t, uint8_t>> table;
  table.reserve(224);
  // The bullet stands at several codes; 149 is its own.
  table.emplace_back(char16_t{0x2022}, uint8_t{149});
  for (uint32_t code = 0; code < 256; ++code) {
    const char16_t c = WinAnsiCharacter(code);
    if (c && c != 0x2022) table.emplace_back(c, static_cast<uint8_t>(code));
  }
  std::sort(table.begin(), table.end());
  m_winAnsiTable.swap(table);
  m_winAnsiBuilt.store(true, std::memory_order_release);
}

uint8_t CApp::UnicodeToWinAnsi(char16_t c) {
  if (!m_winAnsiBuilt.load(std::memory_order_acquire)) BuildWinAnsiTable();
  auto found = std::lower_bound(
      m_winAnsiTable.begin(), m_winAnsiTable.end(), c,
      [](const std::pair<char16_t, uint8_t>& entry, char16_t key) { return entry.first < key; });
  return found != m_winAnsiTable.end() && found->first == c ? found->second : 0;
}

bool CApp::WriteSystemFont(ISmartPtr<IStream>& stream, const char16_t* name, uint32_t style,
                           uint32_t* faceIndex) {
  stream.Reset();
  if (!name || !*name) return false;
  OS::CDWriteLibrary* service = OS::CSystemTools::Instance()->GetDWriteLibrary();
  if (!service) return false;
  ISmartPtr<CSmartStream> file = CSmartStream::Create();
  if (!service->WriteSystemFontFile(name, style, file.Get(), faceIndex)) return false;
  file->Seek(0, SeekFromStart);
  stream = ISmartPtr<IStream>(file.Get());
  return true;
}

void CApp::GetSystemFontStream(ISmartPtr<IStream>& stream, const char16_t* name, uint32_t style) {
  uint32_t faceIndex = 0;
  if (!WriteSystemFont(stream, name, style, &faceIndex)) {
    LogLineAt(4, u"System font stream is not available: ", WString(name ? name : u""));
    return;
  }
  // The face the service chose goes with the file: in a collection it need not be the first.
  stream = ISmartPtr<IStream>(MakeRef<CFontFaceStream>(stream.Get(), faceIndex).Get());
}

void CApp::GetSystemFontStreamByName(ISmartPtr<IStream>& stream, const char16_t* name) {
  uint32_t faceIndex = 0;
  if (WriteSystemFont(stream, name, 0, &faceIndex))
    stream = ISmartPtr<IStream>(MakeRef<CFontFaceStream>(stream.Get(), faceIndex).Get());
}

void CApp::GetStdFontStream(ISmartPtr<IStream>& stream, const char16_t* name) {
  stream.Reset();
  if (!name) ThrowEngineError(ErrorInvalidParam);
  OS::CCritSectionLock lock(m_systemLock);
  ISmartPtr<PDF::IStorage> storage;
  OpenPackage(storage, kDefaultPackage, false);
  if (!storage) {
    LogLineAt(4, u"Std font stream is not available: ", WString(name));
    return;
  }
  const WString entry = WString(u"fonts/") + name + u".pfb";
  OpenStorageStream(stream, kDefaultPackage, entry.c_str());
}

void CApp::OpenSystemFontFile(ISmartPtr<IFontFile>& font, const char16_t* name, uint32_t style,
                              int32_t readerFlag) {
  font.Reset();
  uint32_t faceIndex = 0;
  // The program reads a few tables and the glyphs drawn: the file is mapped, not copied, so
  // that a CJK collection of tens of megabytes costs only what is read of it.
  OS::CDWriteLibrary* service = name && *name ? OS::CSystemTools::Instance()->GetDWriteLibrary() : nullptr;
  ISmartPtr<IStream> stream =
      service ? service->MapSystemFontFile(name, style, &faceIndex) : ISmartPtr<IStream>();
  if (!stream && !WriteSystemFont(stream, name, style, &faceIndex)) {
    LogLineAt(4, u"System font stream is not available: ", WString(name ? name : u""));
    return;
  }
  // The face the font service chose: a family served by another (MS Mincho by a CJK
  // collection) has no face of its own name to look for.
  ISmartPtr<CTrueTypeFont> current =
      MakeRef<CTrueTypeFont>(stream.Get(), readerFlag != 0, nullptr, nullptr, faceIndex, nullptr, 1, false);
  if (!current->IsValid()) return;
  if (current->IsVariable()) current->SelectVariation(static_cast<uint16_t>(style & FontStyleMask));
  // Further faces of a collection may hold other weights of the same family; faces of other
  // families (the other languages of a CJK collection) are never taken for it.
  const uint32_t weight = (style & 0xFF) * 50;
  WString family;
  current->GetFamilyName(family);
  while (current->GetFaceIndex() + 1 < current->GetFaceCount() && current->GetWeight() != weight) {
    ISmartPtr<CTrueTypeFont> next = MakeRef<CTrueTypeFont>(stream.Get(), readerFlag != 0, nullptr, nullptr,
                                                           current->GetFaceIndex() + 1, nullptr, 1, false);
    WString nextFamily;
    if (next->IsValid()) next->GetFamilyName(nextFamily);
    if (!next->IsValid() || nextFamily != family) break;
    current = std::move(next);
  }
  font = ISmartPtr<IFontFile>(current.Get());
}

namespace {

// The named map of the CJK package (or the identity map of Identity-H and Identity-V), built once
// and kept, also when the name gave none. Runs under the system lock.
template <class Map>
void GetNamedMap(CApp& app, tq_map<AString, ISmartPtr<IRefObject>>& cache, ISmartPtr<Map>& map,
                 const char* name, const char16_t* logText) {
  map.Reset();
  if (!name) ThrowEngineError(ErrorInvalidParam);
  const AString key(name);
  WString wide;
  for (const char c : key) wide.push_back(static_cast<char16_t>(static_cast<uint8_t>(c)));
  LogLineAt(5, logText, wide);
  if (auto found = cache.find(key); found != cache.end()) {
    map.Assign(static_cast<Map*>(found->second.Get()));
    return;
  }
  // Held as none while the map is read: a map that includes itself, directly or through
  // others, gets no parent instead of reading itself again without end.
  cache.emplace(key, nullptr);
  ISmartPtr<Map> built;
  try {
    if (key == "Identity-H" || key == "Identity-V") {
      built = MakeRef<Map>(nullptr, nullptr);
    } else {
      ISmartPtr<IStream> stream;
      app.OpenStorageStream(stream, CApp::kCJKPackage, wide.c_str());
      if (stream) built = MakeRef<Map>(stream.Get(), nullptr);
    }
  } catch (...) {
    cache.erase(key);
    throw;
  }
  cache[key] = ISmartPtr<IRefObject>(built.Get());
  map = std::move(built);
}

}  // namespace

void CApp::GetCMap(ISmartPtr<CCMap>& map, const char* name) {
  OS::CCritSectionLock lock(m_systemLock);
  GetNamedMap(*this, m_cmaps, map, name, u"GetCMap: ");
}

void CApp::GetUMap(ISmartPtr<CUMap>& map, const char* name) {
  OS::CCritSectionLock lock(m_systemLock);
  GetNamedMap(*this, m_umaps, map, name, u"GetUMap: ");
}

void CApp::CreateRGBHelper(ISmartPtr<Graphics::CRGBHelper>& helper, bool toCmyk, Encoders::CColorProfile* rgb,
                           Encoders::CColorProfile* cmyk) {
  helper.Reset();
  ISmartPtr<Encoders::CColorProfile> rgbProfile(rgb), cmykProfile(cmyk);
  ISmartPtr<PDF::ICSTransformer> transformer;
  if (!IsStorageMissing(kDefaultPackage) && m_settings.GetUseColorManagement()) {
    if (!rgbProfile) GetICCProfile(rgbProfile, 2);
    if (!cmykProfile) GetICCProfile(cmykProfile, 3);
    // A profile that did not open converts nothing: the device formulas then.
    if (rgbProfile && rgbProfile->GetHandle() && cmykProfile && cmykProfile->GetHandle()) {
      if (toCmyk) {
        transformer = ISmartPtr<PDF::ICSTransformer>::Adopt(new PDF::CCIETransformer(
            PDF::FamilyDeviceRGB, nullptr, std::move(rgbProfile), std::move(cmykProfile), PDF::OutputCMYK));
      } else {
        transformer = ISmartPtr<PDF::ICSTransformer>::Adopt(new PDF::CCIETransformer(
            PDF::FamilyDeviceCMYK, nullptr, std::move(cmykProfile), std::move(rgbProfile), PDF::OutputRGB));
      }
    }
  }
  if (!transformer)
    transformer = ISmartPtr<PDF::ICSTransformer>::Adopt(
        toCmyk ? new PDF::CDeviceTransformer(PDF::FamilyDeviceRGB, nullptr, PDF::OutputCMYK)
               : new PDF::CDeviceTransformer(PDF::FamilyDeviceCMYK, nullptr, PDF::OutputRGB));
  helper = ISmartPtr<Graphics::CRGBHelper>::Adopt(new Graphics::CRGBHelper(std::move(transformer)));
}

}  // namespace TQ
