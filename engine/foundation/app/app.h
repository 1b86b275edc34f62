#pragma once
// The one process-wide application object. Every part of the engine reaches the shared services
// through it: the settings, the object factory, the locks, the resource packages with what is
// taken from them, and the font registry. It creates itself on first use and lives until the
// process ends.

#include <atomic>
#include <cstdint>
#include <utility>

#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/app/app_settings.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {

class CCMap;
class CUMap;
class CPrintProvider;
class IFontFile;
class IStream;
class ISequentialStream;
class CResourceData;

namespace Encoders {
class CColorProfile;
}
namespace Graphics {
class CD2DTextDrawer;
class CRGBHelper;
class CStreamBitmap;
}  // namespace Graphics
namespace OS {
class ICriticalSection;
}
namespace PDF {
class IStorage;
}
namespace XHTML {
class CXHTMLText;
}
namespace XML {
class Document;
}

class IApplication {
 public:
  virtual const char16_t* GetVersion() = 0;
  virtual IAppSettings* GetSettings() = 0;
  virtual IAppFactory* GetFactory() = 0;
  // Hands the object to the system's hook, when the system has one.
  virtual void ForwardToSystemHook(void* object) = 0;
  // The results of the creating operations come back through their first argument: the
  // created types belong to subsystems that their callers include, not this header.
  // A bitmap whose pixels are the stream, which must be an IStream (else ErrorInvalidParam).
  virtual void CreateBitmapFromStream(ISmartPtr<Graphics::CStreamBitmap>& bitmap, uint32_t width,
                                      uint32_t height, uint32_t pixelFormat, ISequentialStream* stream) = 0;
  // One line "TQ# " + text when logging is on.
  virtual void WriteLogLine(const char16_t* text) = 0;
  // With none: a new empty document. With a document: destroys it and returns none.
  virtual XML::Document* CreateXmlDocument(XML::Document* document) = 0;
  // None when there is no document.
  virtual void CreatePrintProvider(ISmartPtr<CPrintProvider>& provider, IRefObject* document,
                                   void* context) = 0;
  virtual void CreateTextMeasurer(ISmartPtr<Graphics::CD2DTextDrawer>& measurer) = 0;
  virtual void CreateRichText(ISmartPtr<XHTML::CXHTMLText>& text) = 0;
  // The re-entrant lock of the system services; the resource caches are kept under it.
  virtual OS::ICriticalSection* GetSystemLock() = 0;
  // A process-wide lock of the application's own, which the engine itself never takes.
  virtual OS::ICriticalSection* GetLock() = 0;

 protected:
  ~IApplication() = default;
};

class IApplicationEx : public IApplication {
 public:
  // True only when an earlier open of the package gave no storage.
  virtual bool IsStorageMissing(const char16_t* package) = 0;
  // The entry of a package, or none.
  virtual void OpenStorageStream(ISmartPtr<IStream>& stream, const char16_t* package,
                                 const char16_t* entry) = 0;
  // The entry of the default package. Each caller gets a stream of its own (own position) over
  // data that is read once and kept.
  virtual void GetResourceStream(ISmartPtr<IStream>& stream, const char16_t* entry) = 0;
  // 1 the RGB v4 profile, 2 the RGB v2 profile, 3 the CMYK profile; none for other kinds.
  virtual void GetICCProfile(ISmartPtr<Encoders::CColorProfile>& profile, int32_t kind) = 0;
  virtual void CreateRGBHelper(ISmartPtr<Graphics::CRGBHelper>& helper, bool toCmyk,
                               Encoders::CColorProfile* rgb, Encoders::CColorProfile* cmyk) = 0;
  virtual void GetUMap(ISmartPtr<CUMap>& map, const char* name) = 0;
  virtual void GetCMap(ISmartPtr<CCMap>& map, const char* name) = 0;
  // The WinAnsi code of a UTF-16 code unit, or 0.
  virtual uint8_t UnicodeToWinAnsi(char16_t c) = 0;
  virtual bool HasCJKResources() = 0;
  virtual bool SubstituteByFullName(WString& name, uint32_t& style) = 0;
  virtual bool FindFontByPostScriptName(const char16_t* postScriptName, WString& family, uint32_t& style,
                                        bool custom, bool skipMarked) = 0;
  virtual bool ResolvePostScriptName(const char16_t* postScriptName, WString& family, uint32_t& style,
                                     bool fallback, bool& usedCustom) = 0;
  virtual int32_t RequestFont(WString& family, uint32_t& style, uint32_t flags) = 0;
  virtual const char16_t* GetPostScriptName(const char16_t* family, uint32_t style) = 0;
  virtual bool SelectFontForText(WString& family, uint32_t& style, const char16_t* text, int32_t length) = 0;
  virtual bool IsVariableFontRequest(const char16_t* family, uint32_t style) = 0;
  virtual bool FontCoversText(IFontFile* font, const char16_t* text, int32_t length) = 0;
  // Whether one of the first `length` code units is a CJK character.
  virtual bool IsCJKText(const char16_t* text, int32_t length) = 0;
  virtual void GetStdFontStream(ISmartPtr<IStream>& stream, const char16_t* name) = 0;
  virtual void GetSystemFontStream(ISmartPtr<IStream>& stream, const char16_t* name, uint32_t style) = 0;
  virtual void GetSystemFontStreamByName(ISmartPtr<IStream>& stream, const char16_t* name) = 0;
  virtual void GetCustomFontStream(ISmartPtr<IStream>& stream, const char16_t* family, uint32_t style) = 0;
  virtual void OpenSystemFontFile(ISmartPtr<IFontFile>& font, const char16_t* name, uint32_t style,
                                  int32_t readerFlag) = 0;
  virtual void OpenCustomFontFile(ISmartPtr<IFontFile>& font, const char16_t* family, uint32_t style,
                                  int32_t readerFlag) = 0;
  // Opens the package, or takes it from the cache (also when an earlier open gave none). A
  // package file that cannot be opened raises the file's error and is tried again next time.
  virtual void LoadStorage(ISmartPtr<PDF::IStorage>& storage, const char16_t* package) = 0;

 protected:
  ~IApplicationEx() = default;
};

class CApp final : public IApplicationEx {
 public:
  // The object of the process, created on first use; never none (a failed allocation raises).
  static CApp* Instance();

  static constexpr const char16_t* kDefaultPackage = u"pdf-orvane.pds";
  static constexpr const char16_t* kCJKPackage = u"pdf-orvane-cjk.pds";

  const char16_t* GetVersion() override { return u"13.4.1"; }
  IAppSettings* GetSettings() override { return &m_settings; }
  IAppFactory* GetFactory() override { return &m_factory; }
  void ForwardToSystemHook(void* object) override;
  void CreateBitmapFromStream(ISmartPtr<Graphics::CStreamBitmap>& bitmap, uint32_t width, uint32_t height,
                              uint32_t pixelFormat, ISequentialStream* stream) override;
  void WriteLogLine(const char16_t* text) override;
  XML::Document* CreateXmlDocument(XML::Document* document) override;
  void CreatePrintProvider(ISmartPtr<CPrintProvider>& provider, IRefObject* document, void* context) override;
  void CreateTextMeasurer(ISmartPtr<Graphics::CD2DTextDrawer>& measurer) override;
  void CreateRichText(ISmartPtr<XHTML::CXHTMLText>& text) override;
  OS::ICriticalSection* GetSystemLock() override { return m_systemLock; }
  OS::ICriticalSection* GetLock() override { return m_lock; }

  bool IsStorageMissing(const char16_t* package) override;
  void OpenStorageStream(ISmartPtr<IStream>& stream, const char16_t* package, const char16_t* entry) override;
  void GetResourceStream(ISmartPtr<IStream>& stream, const char16_t* entry) override;
  void GetICCProfile(ISmartPtr<Encoders::CColorProfile>& profile, int32_t kind) override;
  void CreateRGBHelper(ISmartPtr<Graphics::CRGBHelper>& helper, bool toCmyk, Encoders::CColorProfile* rgb,
                       Encoders::CColorProfile* cmyk) override;
  void GetUMap(ISmartPtr<CUMap>& map, const char* name) override;
  void GetCMap(ISmartPtr<CCMap>& map, const char* name) override;
  uint8_t UnicodeToWinAnsi(char16_t c) override;
  bool HasCJKResources() override;
  bool SubstituteByFullName(WString& name, uint32_t& style) override;
  bool FindFontByPostScriptName(const char16_t* postScriptName, WString& family, uint32_t& style, bool custom,
                                bool skipMarked) override;
  bool ResolvePostScriptName(const char16_t* postScriptName, WString& family, uint32_t& style, bool fallback,
                             bool& usedCustom) override;
  int32_t RequestFont(WString& family, uint32_t& style, uint32_t flags) override;
  const char16_t* GetPostScriptName(const char16_t* family, uint32_t style) override;
  bool SelectFontForText(WString& family, uint32_t& style, const char16_t* text, int32_t length) override;
  bool IsVariableFontRequest(const char16_t* family, uint32_t style) override;
  bool FontCoversText(IFontFile* font, const char16_t* text, int32_t length) override;
  bool IsCJKText(const char16_t* text, int32_t length) override;
  void GetStdFontStream(ISmartPtr<IStream>& stream, const char16_t* name) override;
  void GetSystemFontStream(ISmartPtr<IStream>& stream, const char16_t* name, uint32_t style) override;
  void GetSystemFontStreamByName(ISmartPtr<IStream>& stream, const char16_t* name) override;
  void GetCustomFontStream(ISmartPtr<IStream>& stream, const char16_t* family, uint32_t style) override;
  void OpenSystemFontFile(ISmartPtr<IFontFile>& font, const char16_t* name, uint32_t style,
                          int32_t readerFlag) override;
  void OpenCustomFontFile(ISmartPtr<IFontFile>& font, const char16_t* family, uint32_t style,
                          int32_t readerFlag) override;
  void LoadStorage(ISmartPtr<PDF::IStorage>& storage, const char16_t* package) override;

  // The settings with the operations that only the engine uses.
  CAppSettings& Settings() { return m_settings; }
  // True when an earlier open of the package failed: its file could not be opened, or held no
  // storage. False when it opened and when it was never asked for.
  bool IsStorageUnavailable(const char16_t* package);
  // The default profile of kind 1 (RGB v4), 2 (RGB) or 3 (CMYK) of the default package, as
  // GetICCProfile gives it.
  void GetDefaultProfile(ISmartPtr<Encoders::CColorProfile>& profile, int32_t kind) {
    GetICCProfile(profile, kind);
  }

  CApp(const CApp&) = delete;
  CApp& operator=(const CApp&) = delete;

 private:
  CApp();
  ~CApp();
  static void DestroyAtExit();
  void BuildWinAnsiTable();
  // LoadStorage; a package file that cannot be opened raises with `raise`, else gives none
  // (false). Neither is cached.
  bool OpenPackage(ISmartPtr<PDF::IStorage>& storage, const char16_t* package, bool raise);
  // The file of an installed font (style 0: any face) in a new memory stream, with the face the
  // font service chose in it; false when there is none.
  bool WriteSystemFont(ISmartPtr<IStream>& stream, const char16_t* name, uint32_t style, uint32_t* faceIndex);

  OS::ICriticalSection* m_lock = nullptr;
  OS::ICriticalSection* m_systemLock = nullptr;
  // Package name to its storage; a package whose file held no storage is kept as none.
  tq_map<WString, ISmartPtr<PDF::IStorage>> m_storages;
  // Packages whose file could not be opened at the last try (not cached: tried again).
  tq_set<WString> m_unopenedPackages;
  // Entry name of the default package to its bytes; only entries that were found.
  tq_map<WString, ISmartPtr<CResourceData>> m_resourceStreams;
  // Map name to the character map built from it (none kept for names that gave none).
  tq_map<AString, ISmartPtr<IRefObject>> m_cmaps;
  tq_map<AString, ISmartPtr<IRefObject>> m_umaps;
  CAppFactory m_factory;
  CAppSettings m_settings;
  // (UTF-16 code unit, WinAnsi code), sorted by code unit; built once, then only read.
  tq_vector<std::pair<char16_t, uint8_t>> m_winAnsiTable;
  std::atomic<bool> m_winAnsiBuilt{false};
};

}  // namespace TQ
