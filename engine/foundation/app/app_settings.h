#pragma once
// The process-wide engine settings, embedded in the application object. The plain settings are
// read and written without a lock: the application sets them before it opens documents.

#include <cstdint>

#include "engine/foundation/app/font_maps.h"
#include "engine/foundation/app/trusted_identities.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/streams/stream.h"

namespace TQ {

class IFontFile;
class IStream;
class ISequentialStream;

class IAppSettings {
 public:
  virtual void SetResourceFolder(const char16_t* folder) = 0;
  // Valid until the next SetResourceFolder.
  virtual const char16_t* GetResourceFolder() = 0;
  // The engine allocator's cache fraction, in 1/1024 parts.
  virtual uint32_t GetCacheFraction() = 0;
  virtual void SetCacheFraction(uint32_t fraction) = 0;
  virtual void* GetFileSystemOption() = 0;
  virtual void SetFileSystemOption(void* value) = 0;
  virtual bool GetUseColorManagement() = 0;
  virtual void SetUseColorManagement(bool use) = 0;
  virtual int32_t GetRenderOption1() = 0;
  virtual void SetRenderOption1(int32_t value) = 0;
  virtual int32_t GetRenderOption2() = 0;
  virtual void SetRenderOption2(int32_t value) = 0;
  // Four colour bytes (tag 2: 8-bit RGB), valid for the life of the settings.
  virtual const uint8_t* GetRenderColor() = 0;
  virtual void SetRenderColor(const uint8_t* color) = 0;
  // Minutes east of UTC (local time minus UTC).
  virtual int32_t GetTimeZoneOffset() = 0;
  virtual void SetTimeZoneOffset(int32_t minutes) = 0;
  virtual const char16_t* GetUserText() = 0;
  // None raises ErrorInvalidUse.
  virtual void SetUserText(const char16_t* text) = 0;
  // Two lower-case letters packed as (first << 8) | second.
  virtual int32_t GetLanguage() = 0;
  // A code outside the supported languages raises ErrorInvalidUse and changes nothing.
  virtual void SetLanguage(int32_t code) = 0;
  virtual ITrustedIdentities* GetTrustedIdentities() = 0;

  // The font registry.
  virtual void RefreshSystemFonts(bool skipSystemService) = 0;
  virtual const char16_t* GetSystemFontInfo(const char16_t* postScriptName, int32_t& weight, int32_t& slant,
                                            int32_t& width) = 0;
  virtual void AddSystemFontSubstitution(const char16_t* postScriptName, const char16_t* family,
                                         int32_t weight, int32_t slant, int32_t width) = 0;
  virtual void AddFullNameSubstitution(const char16_t* fullName, int32_t weight, int32_t slant, int32_t width,
                                       const char16_t* family, int32_t resultWeight, int32_t resultSlant,
                                       int32_t resultWidth) = 0;
  virtual void AddCustomFont(const char16_t* name, ISequentialStream* stream) = 0;
  virtual const char16_t* GetPostScriptName(const char16_t* family, uint32_t style) = 0;
  virtual void GetCustomFontStream(ISmartPtr<IStream>& stream, const char16_t* family, uint32_t style) = 0;
  virtual void OpenCustomFontFile(ISmartPtr<IFontFile>& font, const char16_t* family, uint32_t style,
                                  int32_t readerFlag) = 0;

  // Downloads of the public factory: the most bytes of one answer's body (past it the download
  // fails with ErrorOutOfMemory), and whether Basic credentials may travel over plain http
  // (false: only over https).
  virtual uint64_t GetUrlBodyLimit() = 0;
  virtual void SetUrlBodyLimit(uint64_t bytes) = 0;
  virtual bool GetBasicAuthOverHttp() = 0;
  virtual void SetBasicAuthOverHttp(bool allow) = 0;
  // How long such a download may go without a byte before it is given up, in seconds.
  virtual uint32_t GetUrlStallSeconds() = 0;
  virtual void SetUrlStallSeconds(uint32_t seconds) = 0;
  // The most bytes one read of a ZIP entry's data through the public classes hands out (an entry
  // whose recorded size is larger is refused with ErrorOutOfMemory before anything is inflated).
  virtual uint64_t GetZipDataLimit() = 0;
  virtual void SetZipDataLimit(uint64_t bytes) = 0;

  // The password of the resource packages and the other storages. It is a secret: never logged.
  virtual const char16_t* GetStoragePassword() = 0;
  virtual void SetStoragePassword(const char16_t* password) = 0;

 protected:
  ~IAppSettings() = default;
};

class CAppSettings final : public IAppSettings {
 public:
  // The time-zone offset and the resource folder are asked from the system at this moment.
  CAppSettings();
  ~CAppSettings();
  CAppSettings(const CAppSettings&) = delete;
  CAppSettings& operator=(const CAppSettings&) = delete;

  void SetResourceFolder(const char16_t* folder) override;
  const char16_t* GetResourceFolder() override { return m_resourceFolder.c_str(); }
  uint32_t GetCacheFraction() override;
  void SetCacheFraction(uint32_t fraction) override;
  void* GetFileSystemOption() override;
  void SetFileSystemOption(void* value) override;
  bool GetUseColorManagement() override { return m_useColorManagement != 0; }
  void SetUseColorManagement(bool use) override { m_useColorManagement = use ? 1 : 0; }
  int32_t GetRenderOption1() override { return m_renderOption1; }
  void SetRenderOption1(int32_t value) override { m_renderOption1 = value; }
  int32_t GetRenderOption2() override { return m_renderOption2; }
  void SetRenderOption2(int32_t value) override { m_renderOption2 = value; }
  const uint8_t* GetRenderColor() override { return m_renderColor; }
  void SetRenderColor(const uint8_t* color) override;
  int32_t GetTimeZoneOffset() override { return m_timeZoneOffset; }
  void SetTimeZoneOffset(int32_t minutes) override { m_timeZoneOffset = minutes; }
  const char16_t* GetUserText() override { return m_userText.c_str(); }
  void SetUserText(const char16_t* text) override;
  int32_t GetLanguage() override { return m_language; }
  void SetLanguage(int32_t code) override;
  ITrustedIdentities* GetTrustedIdentities() override { return &m_trustedIdentities; }

  void RefreshSystemFonts(bool skipSystemService) override;
  const char16_t* GetSystemFontInfo(const char16_t* postScriptName, int32_t& weight, int32_t& slant,
                                    int32_t& width) override;
  void AddSystemFontSubstitution(const char16_t* postScriptName, const char16_t* family, int32_t weight,
                                 int32_t slant, int32_t width) override;
  void AddFullNameSubstitution(const char16_t* fullName, int32_t weight, int32_t slant, int32_t width,
                               const char16_t* family, int32_t resultWeight, int32_t resultSlant,
                               int32_t resultWidth) override;
  void AddCustomFont(const char16_t* name, ISequentialStream* stream) override;
  const char16_t* GetPostScriptName(const char16_t* family, uint32_t style) override;
  void GetCustomFontStream(ISmartPtr<IStream>& stream, const char16_t* family, uint32_t style) override;
  void OpenCustomFontFile(ISmartPtr<IFontFile>& font, const char16_t* family, uint32_t style,
                          int32_t readerFlag) override;

  uint64_t GetUrlBodyLimit() override { return m_urlBodyLimit; }
  void SetUrlBodyLimit(uint64_t bytes) override { m_urlBodyLimit = bytes; }
  bool GetBasicAuthOverHttp() override { return m_basicAuthOverHttp; }
  void SetBasicAuthOverHttp(bool allow) override { m_basicAuthOverHttp = allow; }
  uint32_t GetUrlStallSeconds() override { return m_urlStallSeconds; }
  void SetUrlStallSeconds(uint32_t seconds) override { m_urlStallSeconds = seconds; }
  static constexpr uint64_t kDefaultUrlBodyLimit = 64u << 20;
  uint64_t GetZipDataLimit() override { return m_zipDataLimit; }
  void SetZipDataLimit(uint64_t bytes) override { m_zipDataLimit = bytes; }
  // The archive reader's own bound on one entry.
  static constexpr uint64_t kDefaultZipDataLimit = uint64_t{256} << 20;

  const char16_t* GetStoragePassword() override { return m_storagePassword.c_str(); }
  void SetStoragePassword(const char16_t* password) override;

  // Font requests the application object forwards.
  // Flags: 1 system fonts, 2 registered fonts, 4 the Arial fallback; returns the source used
  // (1, 2 or 4) or 0. Runs under the system lock.
  int32_t RequestFont(WString& family, uint32_t& style, uint32_t flags);
  bool FindFontByPostScriptName(const char16_t* postScriptName, WString& family, uint32_t& style, bool custom,
                                bool skipMarked);
  bool SubstituteByFullName(WString& name, uint32_t& style);
  bool IsVariableFontRequest(const char16_t* family, uint32_t style);

  // Reads style words ("Bold", "Condensed", "Italic" ...) out of a family name: removes them
  // from the name and puts them into the style. True when something was recognised (also a
  // plain "Regular", which leaves the style as it was).
  static bool ParseStyleWords(WString& family, uint32_t& style);

  // Whether the time-zone offset still is the one the system reported at start-up; dates then
  // keep following the local zone's daylight-saving rules.
  bool IsStartupTimeZone() const { return m_timeZoneOffset == m_startupTimeZoneOffset; }

 private:
  struct CustomFont {
    WString family;
    uint32_t style = FontStyleDefault;
    ISmartPtr<IStream> data;  // the whole font file
    int32_t format = 0;       // as the program reports it
  };
  struct RequestKey {
    WString family;
    uint32_t style;
  };
  // Family ASCII case-insensitive, then style.
  struct RequestKeyLess {
    bool operator()(const RequestKey& a, const RequestKey& b) const;
  };

  // Fills the system font maps once (again after RefreshSystemFonts).
  void EnsureSystemFonts();
  void EnumerateSystemFonts(bool skipSystemService);
  bool SystemFontLookup(const WString& family, uint32_t& style, uint32_t* extra);
  bool CustomFontLookup(const WString& family, uint32_t& style);
  // The first registered font of the family with the style (or a variable one), or null.
  const CustomFont* FindCustomFont(const char16_t* family, uint32_t style);

  int32_t m_language = 0x656E;  // "en"
  uint64_t m_urlBodyLimit = kDefaultUrlBodyLimit;
  uint64_t m_zipDataLimit = kDefaultZipDataLimit;
  bool m_basicAuthOverHttp = false;
  uint32_t m_urlStallSeconds = 30;
  int32_t m_timeZoneOffset = 0;
  uint8_t m_useColorManagement = 1;
  int32_t m_renderOption1 = 1;
  int32_t m_renderOption2 = 4;
  WString m_resourceFolder;
  WString m_userText;
  uint8_t m_systemFontsLoaded = 0;
  SystemFontMap m_systemFonts;
  FullNameFontMap m_fullNameFonts;
  tq_map<WString, CustomFont, FoldedLess> m_customFonts;
  tq_map<RequestKey, FontRegistryEntry, RequestKeyLess> m_requestCache;
  CTrustedIdentities m_trustedIdentities;
  uint8_t m_renderColor[4] = {2, 0, 0, 0};
  int32_t m_startupTimeZoneOffset = 0;
  WString m_storagePassword;
};

}  // namespace TQ
