#pragma once
// TQ.UWP.AppSettings: the application's handle on the engine settings. It keeps no values of
// its own, so every reader in the engine sees a change at once.

#include <cstdint>

#include "platform/rt/hstring.h"
#include "platform/rt/rt_array.h"
#include "platform/rt/rt_object.h"
#include "platform/rt/values.h"

namespace TQ {
class IAppSettings;
}

namespace TQ::UWP {
class AppSettings;
class TrustedIdentities;
}  // namespace TQ::UWP

namespace TQ::UWP::Impl {

class CAppSettings {
 public:
  // Over the engine settings, which belong to the engine application (not counted).
  explicit CAppSettings(IAppSettings* settings) noexcept : m_settings(settings) {}

  Platform::HString GetResourceFolder() const;
  void PutResourceFolder(const Platform::HString& value);
  int32_t GetCacheFraction() const;
  void PutCacheFraction(int32_t value);
  // The file service keeps no value: 0, and a put changes nothing.
  int32_t GetFileServiceOption() const { return 0; }
  void PutFileServiceOption(int32_t) {}
  bool GetColorManagement() const;
  void PutColorManagement(bool value);
  int32_t GetDrawingModeA() const;
  void PutDrawingModeA(int32_t value);
  int32_t GetDrawingModeB() const;
  void PutDrawingModeB(int32_t value);
  // Opaque on the way out; the alpha is dropped on the way in.
  Platform::Color GetDrawingColor() const;
  void PutDrawingColor(const Platform::Color& value);
  int32_t GetTimeZoneOffset() const;
  void PutTimeZoneOffset(int32_t value);
  Platform::HString GetAuxiliaryText() const;
  void PutAuxiliaryText(const Platform::HString& value);
  int32_t GetLanguage() const;
  void PutLanguage(int32_t value);
  Platform::CRuntimePtr<TrustedIdentities> GetTrustedIdentities() const;
  void InitFontSubstitutions(bool withSystemFonts);
  Platform::HString FindFontSubstitute(const Platform::HString& name, int32_t& weight, int32_t& style,
                                       int32_t& stretch);
  void AddFontSubstitute(const Platform::HString& name, int32_t weight, int32_t style, int32_t stretch,
                         const Platform::HString& substitute, int32_t substituteWeight,
                         int32_t substituteStyle, int32_t substituteStretch);
  void AddSystemFontSubstitute(const Platform::HString& name, const Platform::HString& familyName,
                               int32_t weight, int32_t style, int32_t stretch);
  void AddCustomFont(const Platform::HString& name, Platform::IRuntimeObject* stream);
  uint64_t GetUrlBodyLimit() const;
  void PutUrlBodyLimit(uint64_t value);
  bool GetBasicAuthOverHttp() const;
  void PutBasicAuthOverHttp(bool value);
  // 1 to 30 seconds.
  uint32_t GetUrlStallSeconds() const;
  void PutUrlStallSeconds(uint32_t value);
  // The most bytes one Data read of a ZIP entry hands out; 0 raises ErrorInvalidParam.
  uint64_t GetZipDataLimit() const;
  void PutZipDataLimit(uint64_t value);

  // The 0-based pages of a page-range text in a document of `pageCount` pages; an empty result
  // gives an empty array.
  static Platform::ReceiveArray<uint32_t> ParsePageRanges(const Platform::HString& text, uint32_t pageCount);

  // The application's settings object, for the boundary sweep.
  static Platform::CRuntimePtr<AppSettings> MakeForSweep();

 private:
  IAppSettings* m_settings;
};

}  // namespace TQ::UWP::Impl
