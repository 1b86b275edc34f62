/*
 * Gives the engine its operating-system services through one process-wide object: shared
 * libraries, text and URI conversion, clock and time zone, folders, random bytes and small
 * factories. The shared libraries are built on first request and owned by that object. Text
 * crosses to the platform as UTF-8 through the object's own code-page conversions, and folder
 * choices live in a separate locked record. Time calculations pass through file times, so an
 * out-of-range record is caught there.
 */
#include "engine/os/system_tools.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/byte_buffer.h"
#include "engine/foundation/xml/xml_lite_reader.h"
#include "engine/graphics/d2d/dwrite_library.h"
#include "engine/os/com_stream.h"
#include "engine/os/crit_section.h"
#include "engine/os/http_client.h"
#include "engine/os/media/media_library.h"
#include "engine/os/multi_language.h"
#include "engine/os/platform_loaders.h"
#include "engine/os/sys_locale.h"
#include "engine/os/timer.h"
#include "engine/os/virtual_clock.h"
#include "platform/crypto/random.h"
#include "platform/net/uri.h"
#include "platform/text/char_types.h"
#include "platform/text/codepage.h"
#include "platform/text/locale_data.h"

namespace TQ::OS {
namespace {

// The conversions carry passwords too: their temporaries are wiped, unused tail included,
// before they are freed.
template <class S>
void WipeTemporary(S& text) noexcept {
  // Growing to the present capacity does not reallocate, so the wipe covers the same buffer that
  // held the text.
  text.resize(text.capacity());
  SecureWipe(text.data(), text.size() * sizeof(typename S::value_type));
}

constexpr char kLogConfigName[] = "PDFOrvaneSDK13.LogConfig";
constexpr char kFolderName[] = "pdf-orvane";
// The configuration is a few lines; a larger file is read only this far.
constexpr size_t kMaxLogConfigSize = 1 << 20;
// 100-ns units between 1601-01-01 and 1970-01-01.
constexpr int64_t kUnixEpochFileTime = 116444736000000000LL;

std::string ToUtf8(const WString& text) {
  AString bytes =
      CSystemTools::Instance()->WideToMultiByte(text.data(), static_cast<int32_t>(text.size()), CodePageUtf8);
  return std::string(bytes.data(), bytes.size());
}

WString FromUtf8(const std::string& text) {
  return CSystemTools::Instance()->MultiByteToWide(text.data(), static_cast<int32_t>(text.size()),
                                                   CodePageUtf8);
}

// A variable that is set but empty counts as unset, so callers need to test only for an empty
// string.
std::string EnvPath(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? std::string(value) : std::string();
}

std::string HomeFolder() {
  std::string home = EnvPath("HOME");
  if (!home.empty()) return home;
  struct passwd entry;
  struct passwd* result = nullptr;
  char buffer[4096];
  // The strings of the entry point into the local buffer, so the folder is returned as a copy. If
  // the user database gives no answer either, /tmp is used.
  if (getpwuid_r(getuid(), &entry, buffer, sizeof(buffer), &result) == 0 && result && result->pw_dir)
    return result->pw_dir;
  return "/tmp";
}

// Creates the folder and its missing parents, each mode 0700.
void MakeFolders(const std::string& path) {
  // Starts at 1 so that a leading slash is not taken for an empty folder name: "/a/b" makes "/a",
  // then "/a/b". Folders that already exist are passed over. Another error ends the work silently,
  // and the caller learns of it only when it uses the path.
  for (size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos == path.size() || path[pos] == '/') {
      const std::string part = path.substr(0, pos);
      if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return;
    }
  }
}

// Folders of the application; overrides come from the setters or the environment.
struct Folders {
  // Guards the two overrides and privateTemp.
  std::mutex mutex;
  std::string localOverride;
  std::string tempOverride;
  std::string privateTemp;  // made once, removed at exit when empty

  ~Folders() {
    if (!privateTemp.empty()) rmdir(privateTemp.c_str());
  }

  // The setter's path wins, then the environment variable, then the user's data folder. Only the
  // last gets the application's folder name appended; the others are used as given. The lock
  // covers just the copy of the override, so no folder is made while holding it.
  std::string Local(bool create) {
    std::string path;
    {
      std::lock_guard<std::mutex> lock(mutex);
      path = localOverride;
    }
    if (path.empty()) path = EnvPath("TQ_LOCAL_FOLDER");
    if (path.empty()) {
      // Relative data homes are ignored, as the desktop conventions ask.
      std::string base = EnvPath("XDG_DATA_HOME");
      if (base.empty() || base[0] != '/') base = HomeFolder() + "/.local/share";
      path = base + "/" + kFolderName;
    }
    if (create) MakeFolders(path);
    return path;
  }

  std::string Temp() {
    // Held for the whole call, so that two threads asking at once share one private folder instead
    // of each making its own.
    std::lock_guard<std::mutex> lock(mutex);
    std::string path = tempOverride;
    if (path.empty()) path = EnvPath("TQ_TEMP_FOLDER");
    if (!path.empty()) {
      MakeFolders(path);
      return path;
    }
    // The private folder is made once and reused. If it cannot be made, the base folder is
    // returned and privateTemp stays empty, so the next call tries again.
    if (privateTemp.empty()) {
      std::string base = EnvPath("TMPDIR");
      if (base.empty()) base = "/tmp";
      std::string pattern = base + "/" + kFolderName + "-XXXXXX";
      // mkdtemp makes the directory with mode 0700.
      if (mkdtemp(pattern.data()))
        privateTemp = pattern;
      else
        return base;
    }
    return privateTemp;
  }
};

Folders& GetFolders() {
  static Folders folders;
  return folders;
}

int32_t OffsetOfTime(time_t t) {
  struct tm local;
  if (!localtime_r(&t, &local)) return 0;
  // tm_gmtoff is in seconds east of UTC, so an hour ahead, 3600, becomes 60 minutes.
  return static_cast<int32_t>(local.tm_gmtoff / 60);
}

struct tm ToTm(const SystemTime& r) {
  struct tm t = {};
  t.tm_year = r.year - 1900;
  t.tm_mon = r.month - 1;
  t.tm_mday = r.day;
  t.tm_hour = r.hour;
  t.tm_min = r.minute;
  t.tm_sec = r.second;
  // A negative value leaves it to mktime to find out whether summer time applies on that date.
  t.tm_isdst = -1;
  return t;
}

}  // namespace

struct SystemToolsHolder {
  CSystemTools tools;
};

CSystemTools* CSystemTools::Instance() {
  // A function-local static: built once, thread-safely, on first use, also when other static
  // objects ask for it while they are being built.
  static SystemToolsHolder holder;
  return &holder.tools;
}

CSystemTools::CSystemTools() { m_globalLock = new CCritSection(); }

// The global lock is kept to the very end of the process: other static objects (the logger,
// the application object) may still take it while the process ends.
CSystemTools::~CSystemTools() {
  // Emptying each slot before the delete means it never holds a pointer to a destroyed object.
  // Libraries that were not requested are null, and deleting null does nothing.
  delete m_mediaLibrary.exchange(nullptr);
  delete m_multiLanguage.exchange(nullptr);
  delete m_httpClient.exchange(nullptr);
  delete m_d2dLibrary.exchange(nullptr);
  delete m_d3dLibrary.exchange(nullptr);
  delete m_wicLibrary.exchange(nullptr);
  delete m_dwriteLibrary.exchange(nullptr);
}

// Built while the library loads, as soon as this unit is part of the program.
[[maybe_unused]] const CSystemTools* const g_systemToolsAtLoad = CSystemTools::Instance();

template <class T>
T* CSystemTools::GetOrCreate(std::atomic<T*>& slot) {
  // The usual case takes no lock; the acquire load pairs with the release store below.
  if (T* p = slot.load(std::memory_order_acquire)) return p;
  CCritSectionLock lock(m_globalLock);
  // Looked up again under the lock, because another thread may have built the object since the
  // first load. Without this, two objects could be made and one lost. Relaxed order is enough
  // here, as the lock already orders the threads.
  T* p = slot.load(std::memory_order_relaxed);
  if (!p) {
    p = new T();
    // Published with release order so that a reader that sees the pointer sees the object.
    slot.store(p, std::memory_order_release);
  }
  return p;
}

// The pointers returned by these getters stay owned by this object, which deletes them in its
// destructor; callers must not.
Graphics::CWICLibrary* CSystemTools::GetWICLibrary() { return GetOrCreate(m_wicLibrary); }
Graphics::CD2DLibrary* CSystemTools::GetD2DLibrary() { return GetOrCreate(m_d2dLibrary); }
Graphics::CD3DLibrary* CSystemTools::GetD3DLibrary() { return GetOrCreate(m_d3dLibrary); }
CDWriteLibrary* CSystemTools::GetDWriteLibrary() { return GetOrCreate(m_dwriteLibrary); }
IMediaLibrary* CSystemTools::GetMediaLibrary() { return GetOrCreate(m_mediaLibrary); }
IHttpClient* CSystemTools::GetHttpClient() { return GetOrCreate(m_httpClient); }
IMultiLanguage* CSystemTools::GetMultiLanguage() { return GetOrCreate(m_multiLanguage); }

ISmartPtr<IComStream> CSystemTools::CreateComStream(Platform::IComObjectStream* stream) {
  if (!stream) ThrowEngineError(ErrorInvalidParam);
  return ISmartPtr<IComStream>::Adopt(new CComStream(stream));
}

// The caller receives a plain pointer to a new reader on each call; nothing here keeps track of
// it. CreateLock does the same.
XML::IXmlReader* CSystemTools::NewXmlReader() { return new XML::CXMLLiteReader(); }

ICriticalSection* CSystemTools::CreateLock() { return new CCritSection(); }

WString CSystemTools::MultiByteToWide(const void* bytes, int32_t count, uint32_t codePage) {
  if (!bytes) return {};
  const auto* b = static_cast<const uint8_t*>(bytes);
  // A negative count means text that ends in a zero byte. UTF-16 input needs an explicit count,
  // since the search would stop at the zero half of its first ASCII character.
  const size_t n = count < 0 ? std::strlen(static_cast<const char*>(bytes)) : static_cast<size_t>(count);
  if (n == 0) return {};
  WString result;
  if (codePage == CodePageUtf16LE || codePage == CodePageUtf16BE) {
    // An odd last byte is dropped: five bytes give two units. The bytes 41 00 read as
    // little-endian give U+0041.
    result.resize(n / 2);
    for (size_t i = 0; i < n / 2; ++i)
      result[i] = codePage == CodePageUtf16LE ? static_cast<char16_t>(b[2 * i] | (b[2 * i + 1] << 8))
                                              : static_cast<char16_t>((b[2 * i] << 8) | b[2 * i + 1]);
    return result;
  }
  // Names and most page text are ASCII, which widens unit by unit straight into the result.
  if (codePage == CodePageUtf8 && std::all_of(b, b + n, [](uint8_t c) { return c < 0x80; }))
    return WString(b, b + n);
  // Text that cannot be converted gives an empty result, and the temporary is wiped in that case
  // too.
  std::u16string text;
  if (Platform::CodePageToUtf16(codePage, reinterpret_cast<const char*>(b), n, text))
    result.assign(text.data(), text.size());
  WipeTemporary(text);
  return result;
}

// A negative count means zero-terminated text. An empty result stands for null or empty input, a
// refused code page or a failed conversion alike.
AString CSystemTools::WideToMultiByte(const char16_t* text, int32_t count, uint32_t codePage) {
  if (!text || count == 0) return {};
  // The UTF-16 code pages are no targets of the conversion.
  if (codePage == CodePageUtf16LE || codePage == CodePageUtf16BE) return {};
  const size_t n = count < 0 ? std::char_traits<char16_t>::length(text) : static_cast<size_t>(count);
  std::string bytes;
  AString result;
  if (Platform::Utf16ToCodePage(codePage, text, n, bytes)) result.assign(bytes.data(), bytes.size());
  WipeTemporary(bytes);
  return result;
}

// Works in place on the existing units, so the length of the text does not change.
void CSystemTools::ChangeCase(WString& text, bool upper) {
  if (!text.empty()) Platform::ChangeCase(text.data(), text.size(), upper);
}

void CSystemTools::CanonicalizeUri(WString& text) {
  std::string canonical;
  // The text is assigned only after success, so it is unchanged when this throws.
  if (!Platform::CanonicalizeUri(ToUtf8(text), canonical)) ThrowEngineError(ErrorInvalidParam);
  text = FromUtf8(canonical);
}

WString CSystemTools::EscapeUriQuery(const WString& text) {
  // The URI syntax escapes a query as a query: reserved characters that may stand in one stay.
  std::string canonical;
  // The host is only a carrier that makes the text a complete URI. The result is cut after the
  // first question mark, so later ones belong to the query and stay. Text the platform refuses in
  // this form is escaped as a component instead.
  if (Platform::CanonicalizeUri("http://localhost?" + ToUtf8(text), canonical)) {
    const size_t mark = canonical.find('?');
    return mark == std::string::npos ? WString() : FromUtf8(canonical.substr(mark + 1));
  }
  return FromUtf8(Platform::EscapeUriComponent(ToUtf8(text)));
}

WString CSystemTools::UnescapeUri(const WString& text) {
  return FromUtf8(Platform::UnescapeUriComponent(ToUtf8(text)));
}

void CSystemTools::GetSystemTime(SystemTime& record) {
  struct timespec now = {};
  clock_gettime(CLOCK_REALTIME, &now);
  // Seconds and nanoseconds are both brought to 100-ns units and moved from the 1970 epoch to that
  // of 1601. The record is in UTC.
  const int64_t fileTime = kUnixEpochFileTime + int64_t{now.tv_sec} * 10000000 + now.tv_nsec / 100;
  if (fileTime < 0 || !OS::FileTimeToSystemTime(static_cast<uint64_t>(fileTime), record)) record = {};
}

int32_t CSystemTools::GetTimeZoneOffset() { return OffsetOfTime(time(nullptr)); }

bool CSystemTools::AddMinutes(SystemTime& record, int32_t minutes) {
  uint64_t fileTime = 0;
  // The record changes only on success, when each field, the weekday included, is rewritten. A
  // result before 1601 is refused.
  if (!OS::SystemTimeToFileTime(record, fileTime)) return false;
  const int64_t moved = static_cast<int64_t>(fileTime) + int64_t{minutes} * kFileTimeUnitsPerMinute;
  if (moved < 0) return false;
  return OS::FileTimeToSystemTime(static_cast<uint64_t>(moved), record);
}

int64_t CSystemTools::DiffMinutes(const SystemTime& first, const SystemTime& second) {
  uint64_t a = 0, b = 0;
  if (!OS::SystemTimeToFileTime(first, a) || !OS::SystemTimeToFileTime(second, b)) return 0;
  // The result is second minus first, with part minutes dropped: 10:00:00 to 10:01:59 gives 1. A
  // record that does not convert gives 0, the same as two equal times.
  return (static_cast<int64_t>(b) - static_cast<int64_t>(a)) / kFileTimeUnitsPerMinute;
}

WString CSystemTools::FormatDateTime(const SystemTime& local) {
  uint64_t fileTime = 0;
  if (!OS::SystemTimeToFileTime(local, fileTime)) ThrowEngineError(ErrorInvalidFormat);
  // The offset in force at that date, so that a summer date is not shifted by winter's offset.
  const int64_t utc =
      static_cast<int64_t>(fileTime) - int64_t{GetTimeZoneOffsetAt(local)} * kFileTimeUnitsPerMinute;
  const double millis = static_cast<double>((utc - kUnixEpochFileTime) / 10000);
  std::u16string text = Platform::FormatShortDate(millis) + u" " + Platform::FormatShortTime(millis);
  WString result;
  result.reserve(text.size());
  // Left-to-right marks that the formatter may put into the text are invisible and are left out.
  for (char16_t c : text)
    if (c != u'\u200E') result += c;
  return result;
}

// Runs the conversion only for its verdict, so the range rules stay in one place.
bool CSystemTools::IsValidSystemTime(const SystemTime& record) {
  uint64_t fileTime = 0;
  return OS::SystemTimeToFileTime(record, fileTime);
}

ISmartPtr<IRefObject> CSystemTools::CreateTimer(ITimer* callback, uint32_t intervalMs) {
  if (!callback || intervalMs == 0) ThrowEngineError(ErrorInvalidUse);
  return CTimer::Create(callback, intervalMs);
}

ISmartPtr<ILocale> CSystemTools::CreateLocale() { return ISmartPtr<ILocale>::Adopt(new CSysLocale()); }

WString CSystemTools::GetInstallPath() {
  std::string path;
  Dl_info info = {};
  // A shared engine library names itself; linked into a program, the program is the binary.
  if (dladdr(reinterpret_cast<void*>(&CSystemTools::Instance), &info) && info.dli_fname &&
      std::strstr(info.dli_fname, ".so")) {
    char resolved[PATH_MAX];
    if (realpath(info.dli_fname, resolved)) path = resolved;
  }
  if (path.empty()) {
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    // readlink adds no terminator, so the length it returns has to be used.
    if (n > 0) path.assign(buffer, static_cast<size_t>(n));
  }
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  // The folder comes without a trailing slash, except for the root: "/opt/app/tool" gives
  // "/opt/app", "/tool" gives "/".
  return FromUtf8(slash == 0 ? std::string("/") : path.substr(0, slash));
}

WString CSystemTools::ReadLogConfig() {
  // Asks for the folder without creating it, so that looking for a configuration leaves nothing
  // behind on disk.
  const std::string path = GetFolders().Local(false) + "/" + kLogConfigName;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string bytes;
  struct stat info = {};
  // Anything but a regular file with content is treated like a missing configuration and gives
  // empty text.
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    size_t size = static_cast<size_t>(static_cast<uint32_t>(info.st_size));
    if (size > kMaxLogConfigSize) size = kMaxLogConfigSize;
    bytes.resize(size);
    size_t done = 0;
    // A read may return less than was asked for or be interrupted by a signal, so it is repeated.
    // If the file ends early or an error occurs, the text is cut to the bytes that arrived.
    while (done < size) {
      const ssize_t n = read(fd, bytes.data() + done, size - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    bytes.resize(done);
  }
  close(fd);
  return MultiByteToWide(bytes.data(), static_cast<int32_t>(bytes.size()), CodePageAnsi);
}

AString CSystemTools::GetRandomBytes(uint32_t count) {
  // A count of 0 asks for the default of 16 bytes. Failure throws, so the caller does not mistake
  // the initial zeros for random data.
  if (count == 0) count = 16;
  AString bytes(count, '\0');
  if (!Platform::FillRandom(bytes.data(), bytes.size())) ThrowEngineError(ErrorSystem);
  return bytes;
}

AString CSystemTools::CreateGuidText() {
  uint8_t g[16];
  if (!Platform::FillRandom(g, sizeof(g))) return {};
  // A random (version 4, RFC variant) GUID; fields are little-endian in memory.
  g[7] = static_cast<uint8_t>((g[7] & 0x0F) | 0x40);
  // The top bits are fixed and the others stay random: 0xAB in g[7] becomes 0x4B, and 0xFF in g[8]
  // becomes 0xBF. g[7] is the high byte of data3, which is why the third group of the text starts
  // with 4.
  g[8] = static_cast<uint8_t>((g[8] & 0x3F) | 0x80);
  // g[3] is widened to unsigned before the shift, since a byte of 0x80 or more would otherwise
  // move into the sign bit of an int. The bytes 78 56 34 12 print as 12345678.
  const uint32_t data1 = g[0] | (g[1] << 8) | (g[2] << 16) | (static_cast<uint32_t>(g[3]) << 24);
  const uint32_t data2 = g[4] | (g[5] << 8);
  const uint32_t data3 = g[6] | (g[7] << 8);
  char text[40];
  std::snprintf(text, sizeof(text), "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", data1, data2, data3,
                g[8], g[9], g[10], g[11], g[12], g[13], g[14], g[15]);
  return AString(text);
}

void CSystemTools::DebugOutput(const char16_t* text) {
  if (!text) return;
  const AString bytes = WideToMultiByte(text, -1, CodePageUtf8);
  size_t done = 0;
  // Writes until all bytes are out, as one write may take only part of them. An error ends the
  // output silently, and no line break is added.
  while (done < bytes.size()) {
    const ssize_t n = write(STDERR_FILENO, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
}

uint64_t CSystemTools::GetTickCount() { return CVirtualClock::Now(); }

WString CSystemTools::GetLocalFolder() { return FromUtf8(GetFolders().Local(true)); }
WString CSystemTools::GetTemporaryFolder() { return FromUtf8(GetFolders().Temp()); }

// An empty path removes the override, so the environment and the defaults apply again. The folder
// itself is made when GetLocalFolder is next called.
void CSystemTools::SetLocalFolder(const WString& path) {
  Folders& folders = GetFolders();
  const std::string utf8 = ToUtf8(path);
  // The conversion to UTF-8 is done before locking, so the mutex covers only the assignment.
  std::lock_guard<std::mutex> lock(folders.mutex);
  folders.localOverride = utf8;
}

void CSystemTools::SetTemporaryFolder(const WString& path) {
  Folders& folders = GetFolders();
  const std::string utf8 = ToUtf8(path);
  std::lock_guard<std::mutex> lock(folders.mutex);
  folders.tempOverride = utf8;
}

int32_t CSystemTools::GetTimeZoneOffsetAt(const SystemTime& local) {
  if (!IsValidSystemTime(local)) return GetTimeZoneOffset();
  struct tm t = ToTm(local);
  const time_t when = mktime(&t);
  // mktime returns -1 on failure but also for the last second before 1970. A normalized local date
  // of 31 December 1969 marks the second case, whose offset is valid.
  if (when == static_cast<time_t>(-1) && !(t.tm_year == 69 && t.tm_mon == 11 && t.tm_mday == 31))
    return GetTimeZoneOffset();
  return static_cast<int32_t>(t.tm_gmtoff / 60);
}

int32_t CSystemTools::GetTimeZoneOffsetAtUtc(const SystemTime& utc) {
  if (!IsValidSystemTime(utc)) return GetTimeZoneOffset();
  struct tm t = ToTm(utc);
  // timegm reads the fields as UTC, so no local hour is ambiguous or skipped here, unlike in
  // GetTimeZoneOffsetAt.
  return OffsetOfTime(timegm(&t));
}

bool CSystemTools::SystemTimeToFileTime(const SystemTime& record, uint64_t& fileTime) {
  return OS::SystemTimeToFileTime(record, fileTime);
}

bool CSystemTools::FileTimeToSystemTime(uint64_t fileTime, SystemTime& record) {
  return OS::FileTimeToSystemTime(fileTime, record);
}

void CSystemTools::ReleaseJob(IRefObject* job) {
  if (job) job->Release();
}

// Adds one reference, which one call of ReleaseJob gives back. Both ignore null.
void CSystemTools::RetainJob(IRefObject* job) {
  if (job) job->AddRef();
}

}  // namespace TQ::OS
