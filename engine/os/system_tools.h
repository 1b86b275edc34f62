#pragma once
// The system services: the one object through which the engine reaches the operating system for
// locks, code pages, time, GUIDs and random bytes, URIs, folders, debugger output and the
// loaders of platform services.

#include <atomic>
#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/os/print_library.h"
#include "engine/os/system_time.h"

namespace TQ {
class IComStream;
class IStream;
namespace Platform {
class IComObjectStream;
}
namespace XML {
class IXmlReader;
}
namespace Graphics {
class CWICLibrary;
class CD2DLibrary;
class CD3DLibrary;
class IBitmapData;
}  // namespace Graphics

namespace OS {

class CDWriteLibrary;
class HttpClient;
class CMediaLibrary;
class CMultiLanguage;
class ICriticalSection;
class IHttpClient;
class ILocale;
class IMediaLibrary;
class IMultiLanguage;
class ITimer;

// Code pages the engine names.
enum CodePage : uint32_t {
  CodePageAnsi = 0,  // 1252 here
  CodePageUtf16LE = 1200,
  CodePageUtf16BE = 1201,
  CodePageUtf8 = 65001,
};

class ISystemTools {
 public:
  // Lazily created loaders and services; the pointers stay valid to the end of the process.
  virtual Graphics::CWICLibrary* GetWICLibrary() = 0;
  virtual Graphics::CD2DLibrary* GetD2DLibrary() = 0;
  virtual Graphics::CD3DLibrary* GetD3DLibrary() = 0;
  virtual CDWriteLibrary* GetDWriteLibrary() = 0;
  // The media services: sources, recorders and capture devices.
  virtual IMediaLibrary* GetMediaLibrary() = 0;
  virtual IPrintLibrary* GetPrintLibrary() = 0;
  // Services this system does not have: always none.
  virtual void* GetImageFileReader() = 0;
  virtual void* GetSystemHook(void* first, void* second) = 0;
  // The one HTTP client of the process.
  virtual IHttpClient* GetHttpClient() = 0;
  virtual IMultiLanguage* GetMultiLanguage() = 0;
  virtual void* GetFontMerger() = 0;
  virtual void* GetGdiPlusLibrary() = 0;
  virtual void* CreateSystemFont(const char16_t* name, uint32_t style) = 0;

  // A new engine stream over a platform COM stream; none raises ErrorInvalidParam.
  virtual ISmartPtr<IComStream> CreateComStream(Platform::IComObjectStream* stream) = 0;
  // A new XML reader; the caller destroys it.
  virtual XML::IXmlReader* NewXmlReader() = 0;
  // A new re-entrant lock; the caller frees it with Destroy.
  virtual ICriticalSection* CreateLock() = 0;
  // The process-wide lock under which singletons are created; never destroyed by callers.
  virtual ICriticalSection* GetSystemLock() = 0;

  // Bytes to UTF-16: 1200 and 1201 are copied (an odd last byte is ignored); every other code
  // page converts, 0 meaning 1252. Invalid input becomes U+FFFD; an unknown code page gives an
  // empty text. No byte-order mark is removed. A negative count reads up to a NUL byte.
  virtual WString MultiByteToWide(const void* bytes, int32_t count, uint32_t codePage) = 0;
  // UTF-16 to bytes; a character the code page lacks becomes "?". 1200, 1201, unknown code
  // pages, no text or a count of 0 give an empty string. A negative count reads up to a NUL.
  virtual AString WideToMultiByte(const char16_t* text, int32_t count, uint32_t codePage) = 0;
  // In place, over the whole text; upper case when `upper` is set.
  virtual void ChangeCase(WString& text, bool upper) = 0;
  virtual int32_t ReservedTrue() = 0;
  // Replaces an absolute URI with its canonical form; a text that is no absolute URI raises
  // ErrorInvalidParam.
  virtual void CanonicalizeUri(WString& text) = 0;
  virtual WString EscapeUriQuery(const WString& text) = 0;
  virtual WString UnescapeUri(const WString& text) = 0;

  // The current time in UTC.
  virtual void GetSystemTime(SystemTime& record) = 0;
  // Local time minus UTC now, in minutes (positive east of Greenwich).
  virtual int32_t GetTimeZoneOffset() = 0;
  virtual bool AddMinutes(SystemTime& record, int32_t minutes) = 0;
  // Whole minutes from `first` to `second`, truncated toward zero.
  virtual int64_t DiffMinutes(const SystemTime& first, const SystemTime& second) = 0;
  // Short date, a blank and short time of a local record in the user's language; a record that
  // does not convert raises ErrorInvalidFormat.
  virtual WString FormatDateTime(const SystemTime& local) = 0;
  virtual bool IsValidSystemTime(const SystemTime& record) = 0;
  // A new timer with one reference; no callback or an interval of 0 raises ErrorInvalidUse.
  virtual ISmartPtr<IRefObject> CreateTimer(ITimer* callback, uint32_t intervalMs) = 0;
  // A locale for the user's default locale, with one reference.
  virtual ISmartPtr<ILocale> CreateLocale() = 0;
  // The folder of the engine's binary.
  virtual WString GetInstallPath() = 0;
  virtual void* ReservedNone() = 0;
  // The text of the log configuration file of the local folder; empty when there is none.
  virtual WString ReadLogConfig() = 0;
  // `count` random bytes (16 for 0) from the system's random source; a failing source raises
  // ErrorSystem.
  virtual AString GetRandomBytes(uint32_t count) = 0;
  // A new random GUID as 36 lower-case characters; empty when no random bytes can be had.
  virtual AString CreateGuidText() = 0;
  // Nothing can be shown here: returns 1.
  virtual int32_t ShowMessage(const char16_t* message, const char16_t* caption, uint32_t style) = 0;
  // Writes the text to standard error; none does nothing.
  virtual void DebugOutput(const char16_t* text) = 0;
  virtual void Stop() = 0;
  // Milliseconds since the system started; on a thread with a virtual clock, that clock's time.
  virtual uint64_t GetTickCount() = 0;

  // The application's local folder: $TQ_LOCAL_FOLDER, else $XDG_DATA_HOME/pdf-orvane, else
  // ~/.local/share/pdf-orvane; created (mode 0700) when missing.
  virtual WString GetLocalFolder() = 0;
  // The private temporary folder: $TQ_TEMP_FOLDER, else a new mode-0700 directory under $TMPDIR
  // (or /tmp) that is removed at exit when empty.
  virtual WString GetTemporaryFolder() = 0;
  // Overrides for tests and hosts; an empty path returns to the default.
  virtual void SetLocalFolder(const WString& path) = 0;
  virtual void SetTemporaryFolder(const WString& path) = 0;
  // Local time minus UTC in force at a local (or UTC) date, in minutes, daylight saving
  // included; today's offset when the record does not convert.
  virtual int32_t GetTimeZoneOffsetAt(const SystemTime& local) = 0;
  virtual int32_t GetTimeZoneOffsetAtUtc(const SystemTime& utc) = 0;
  // Calendar record <-> file time (100-ns units since 1601); false when out of range.
  virtual bool SystemTimeToFileTime(const SystemTime& record, uint64_t& fileTime) = 0;
  virtual bool FileTimeToSystemTime(uint64_t fileTime, SystemTime& record) = 0;

 protected:
  ~ISystemTools() = default;
};

class CSystemTools final : public ISystemTools, public IPrintLibrary {
 public:
  // The one object of the process (never none).
  static CSystemTools* Instance();
  // Fills `bytes` with the raw bytes of new GUIDs: 16 bytes for a length of 0, else `length`
  // bytes (the last GUID cut).
  static void MakeGuidBytes(AString& bytes, size_t length);
  // The image of an encoded stream (JPEG or JPEG 2000) as a bitmap, decoded under the pixel
  // budget; null when no decoder accepts the data.
  static ISmartPtr<Graphics::IBitmapData> DecodeImage(IStream* stream);

  Graphics::CWICLibrary* GetWICLibrary() override;
  Graphics::CD2DLibrary* GetD2DLibrary() override;
  Graphics::CD3DLibrary* GetD3DLibrary() override;
  CDWriteLibrary* GetDWriteLibrary() override;
  IMediaLibrary* GetMediaLibrary() override;
  IPrintLibrary* GetPrintLibrary() override { return this; }
  void* GetImageFileReader() override { return nullptr; }
  void* GetSystemHook(void*, void*) override { return nullptr; }
  IHttpClient* GetHttpClient() override;
  IMultiLanguage* GetMultiLanguage() override;
  void* GetFontMerger() override { return nullptr; }
  void* GetGdiPlusLibrary() override { return nullptr; }
  void* CreateSystemFont(const char16_t*, uint32_t) override { return nullptr; }
  ISmartPtr<IComStream> CreateComStream(Platform::IComObjectStream* stream) override;
  XML::IXmlReader* NewXmlReader() override;
  ICriticalSection* CreateLock() override;
  ICriticalSection* GetSystemLock() override { return m_globalLock; }
  WString MultiByteToWide(const void* bytes, int32_t count, uint32_t codePage) override;
  AString WideToMultiByte(const char16_t* text, int32_t count, uint32_t codePage) override;
  void ChangeCase(WString& text, bool upper) override;
  int32_t ReservedTrue() override { return 1; }
  void CanonicalizeUri(WString& text) override;
  WString EscapeUriQuery(const WString& text) override;
  WString UnescapeUri(const WString& text) override;
  void GetSystemTime(SystemTime& record) override;
  int32_t GetTimeZoneOffset() override;
  bool AddMinutes(SystemTime& record, int32_t minutes) override;
  int64_t DiffMinutes(const SystemTime& first, const SystemTime& second) override;
  WString FormatDateTime(const SystemTime& local) override;
  bool IsValidSystemTime(const SystemTime& record) override;
  ISmartPtr<IRefObject> CreateTimer(ITimer* callback, uint32_t intervalMs) override;
  ISmartPtr<ILocale> CreateLocale() override;
  WString GetInstallPath() override;
  void* ReservedNone() override { return nullptr; }
  WString ReadLogConfig() override;
  AString GetRandomBytes(uint32_t count) override;
  AString CreateGuidText() override;
  int32_t ShowMessage(const char16_t*, const char16_t*, uint32_t) override { return 1; }
  void DebugOutput(const char16_t* text) override;
  void Stop() override {}
  uint64_t GetTickCount() override;
  WString GetLocalFolder() override;
  WString GetTemporaryFolder() override;
  void SetLocalFolder(const WString& path) override;
  void SetTemporaryFolder(const WString& path) override;
  int32_t GetTimeZoneOffsetAt(const SystemTime& local) override;
  int32_t GetTimeZoneOffsetAtUtc(const SystemTime& utc) override;
  bool SystemTimeToFileTime(const SystemTime& record, uint64_t& fileTime) override;
  bool FileTimeToSystemTime(uint64_t fileTime, SystemTime& record) override;

  // IPrintLibrary
  void ReleaseJob(IRefObject* job) override;
  void RetainJob(IRefObject* job) override;
  void* PreparePrint(const char16_t*, const char16_t*, void*, uint32_t) override { return nullptr; }

  CSystemTools(const CSystemTools&) = delete;
  CSystemTools& operator=(const CSystemTools&) = delete;

 private:
  CSystemTools();
  ~CSystemTools();
  friend struct SystemToolsHolder;

  // Creates the service of `slot` once under the global lock; the first test takes no lock.
  template <class T>
  T* GetOrCreate(std::atomic<T*>& slot);

  std::atomic<CDWriteLibrary*> m_dwriteLibrary{nullptr};
  std::atomic<Graphics::CWICLibrary*> m_wicLibrary{nullptr};
  std::atomic<Graphics::CD3DLibrary*> m_d3dLibrary{nullptr};
  std::atomic<Graphics::CD2DLibrary*> m_d2dLibrary{nullptr};
  std::atomic<CMediaLibrary*> m_mediaLibrary{nullptr};
  std::atomic<CMultiLanguage*> m_multiLanguage{nullptr};
  std::atomic<HttpClient*> m_httpClient{nullptr};
  ICriticalSection* m_globalLock = nullptr;
};

}  // namespace OS
}  // namespace TQ
