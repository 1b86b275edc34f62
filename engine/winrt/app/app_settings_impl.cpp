/*
 * Converts between platform values and the engine settings object, to which each setting is passed
 * on. Strings go in as zero-terminated UTF-16 pointers, the drawing colour as a tagged four-byte
 * record, and page lists come out as platform arrays. Where a member checks its arguments, it does
 * so before the engine is called, so a refused put leaves the setting as it was. Members without a
 * check hand the value on unchanged.
 */
#include "engine/winrt/app/app_settings_impl.h"

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_settings.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/records/color_record.h"
#include "engine/graphics/page_ranges.h"
#include "engine/winrt/identities/signing_identities_impl.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "tq/uwp/app_settings.h"
#include "tq/uwp/application.h"
#include "tq/uwp/pdf_orvane_sdk.h"

namespace TQ::UWP::Impl {

using namespace Platform;

namespace {

// A null platform string enters as a null buffer.
const char16_t* Raw(const HString& text) { return text.IsEmpty() ? nullptr : text.Data(); }

}  // namespace

HString CAppSettings::GetResourceFolder() const { return HString(m_settings->GetResourceFolder()); }

// An empty folder is refused, so the setting can be replaced here but not cleared. Companion
// modules are looked for in this folder too: a change counts for the next load, while a module
// already held stays in use.
void CAppSettings::PutResourceFolder(const HString& value) {
  if (value.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  m_settings->SetResourceFolder(value.Data());
}

int32_t CAppSettings::GetCacheFraction() const {
  return static_cast<int32_t>(m_settings->GetCacheFraction());
}
// The engine takes an unsigned value. Without the check, -1 would arrive there as 4294967295.
void CAppSettings::PutCacheFraction(int32_t value) {
  if (value < 0) ThrowEngineError(ErrorInvalidParam);
  m_settings->SetCacheFraction(static_cast<uint32_t>(value));
}

bool CAppSettings::GetColorManagement() const { return m_settings->GetUseColorManagement(); }
void CAppSettings::PutColorManagement(bool value) { m_settings->SetUseColorManagement(value); }
int32_t CAppSettings::GetDrawingModeA() const { return m_settings->GetRenderOption1(); }
void CAppSettings::PutDrawingModeA(int32_t value) { m_settings->SetRenderOption1(value); }
int32_t CAppSettings::GetDrawingModeB() const { return m_settings->GetRenderOption2(); }
void CAppSettings::PutDrawingModeB(int32_t value) { m_settings->SetRenderOption2(value); }

Color CAppSettings::GetDrawingColor() const {
  const uint8_t* record = m_settings->GetRenderColor();
  // Byte 0 of the record is the tag, so the channels start at byte 1.
  return Color{255, record[1], record[2], record[3]};
}

// A colour with A=128, R=10, G=20, B=30 is stored as {ColorTagRGB8, 10, 20, 30} and reads back
// with alpha 255.
void CAppSettings::PutDrawingColor(const Color& value) {
  const uint8_t record[4] = {ColorTagRGB8, value.R, value.G, value.B};
  m_settings->SetRenderColor(record);
}

int32_t CAppSettings::GetTimeZoneOffset() const { return m_settings->GetTimeZoneOffset(); }
void CAppSettings::PutTimeZoneOffset(int32_t value) { m_settings->SetTimeZoneOffset(value); }

HString CAppSettings::GetAuxiliaryText() const {
  const char16_t* text = m_settings->GetUserText();
  return HString(text ? text : u"");
}
// Empty text goes in as a zero-length string, not as the null pointer Raw would make of it.
void CAppSettings::PutAuxiliaryText(const HString& value) {
  m_settings->SetUserText(value.IsEmpty() ? u"" : value.Data());
}

int32_t CAppSettings::GetLanguage() const { return m_settings->GetLanguage(); }
void CAppSettings::PutLanguage(int32_t value) { m_settings->SetLanguage(value); }

CRuntimePtr<TrustedIdentities> CAppSettings::GetTrustedIdentities() const {
  return WrapTrustedIdentities(m_settings->GetTrustedIdentities());
}

void CAppSettings::InitFontSubstitutions(bool withSystemFonts) {
  // The engine's flag has the opposite sense: asking for system fonts passes false.
  m_settings->RefreshSystemFonts(!withSystemFonts);
}

HString CAppSettings::FindFontSubstitute(const HString& name, int32_t& weight, int32_t& style,
                                         int32_t& stretch) {
  if (name.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  // The engine writes into locals, which are copied out only on a match. When nothing is found the
  // result is an empty string and the caller's weight, style and stretch keep their values.
  int32_t w = 0, s = 0, t = 0;
  const char16_t* found = m_settings->GetSystemFontInfo(name.Data(), w, s, t);
  if (!found) return HString();
  weight = w, style = s, stretch = t;
  return HString(found);
}

// Empty names are not refused here, unlike in AddSystemFontSubstitute: Raw turns them into null
// pointers and the engine receives those.
void CAppSettings::AddFontSubstitute(const HString& name, int32_t weight, int32_t style, int32_t stretch,
                                     const HString& substitute, int32_t substituteWeight,
                                     int32_t substituteStyle, int32_t substituteStretch) {
  m_settings->AddFullNameSubstitution(Raw(name), weight, style, stretch, Raw(substitute), substituteWeight,
                                      substituteStyle, substituteStretch);
}

void CAppSettings::AddSystemFontSubstitute(const HString& name, const HString& familyName, int32_t weight,
                                           int32_t style, int32_t stretch) {
  if (name.IsEmpty() || familyName.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  m_settings->AddSystemFontSubstitution(name.Data(), familyName.Data(), weight, style, stretch);
}

// The stream comes in as a plain runtime object, so its type is checked here. An empty name or a
// null stream raises ErrorInvalidParam; an object of another class, or a stream that is not usable
// or has no engine stream, raises ErrorInvalidUse.
void CAppSettings::AddCustomFont(const HString& name, IRuntimeObject* stream) {
  if (name.IsEmpty() || !stream) ThrowEngineError(ErrorInvalidParam);
  // The cast gives null for an object of another class, so that test has to come before the calls
  // on the result.
  auto* sequential = RtCast<SequentialStream>(stream);
  if (!sequential || !sequential->IsUsable() || !sequential->GetEngineStream())
    ThrowEngineError(ErrorInvalidUse);
  m_settings->AddCustomFont(name.Data(), sequential->GetEngineStream());
}

uint64_t CAppSettings::GetUrlBodyLimit() const { return m_settings->GetUrlBodyLimit(); }
void CAppSettings::PutUrlBodyLimit(uint64_t value) { m_settings->SetUrlBodyLimit(value); }
bool CAppSettings::GetBasicAuthOverHttp() const { return m_settings->GetBasicAuthOverHttp(); }
void CAppSettings::PutBasicAuthOverHttp(bool value) { m_settings->SetBasicAuthOverHttp(value); }
uint64_t CAppSettings::GetZipDataLimit() const { return m_settings->GetZipDataLimit(); }
void CAppSettings::PutZipDataLimit(uint64_t value) {
  if (value == 0) ThrowEngineError(ErrorInvalidParam);
  m_settings->SetZipDataLimit(value);
}
uint32_t CAppSettings::GetUrlStallSeconds() const { return m_settings->GetUrlStallSeconds(); }
void CAppSettings::PutUrlStallSeconds(uint32_t value) {
  // Values outside the range are refused, not clamped: 1 and 30 pass, 0 and 31 raise.
  if (value < 1 || value > 30) ThrowEngineError(ErrorInvalidParam);
  m_settings->SetUrlStallSeconds(value);
}

ReceiveArray<uint32_t> CAppSettings::ParsePageRanges(const HString& text, uint32_t pageCount) {
  const tq_vector<uint32_t> pages = ::TQ::Graphics::ParsePageRanges(Raw(text), pageCount);
  // The platform array is sized from the engine's list first, then filled element by element in
  // the same order.
  ReceiveArray<uint32_t> result(static_cast<uint32_t>(pages.size()));
  for (uint32_t i = 0; i < result.Size(); ++i) result[i] = pages[i];
  return result;
}

// A new wrapper on each call, but over the same engine settings, so a change made through one is
// seen through the others.
CRuntimePtr<AppSettings> CAppSettings::MakeForSweep() {
  return AppSettings::FromImpl(std::make_unique<CAppSettings>(CApp::Instance()->GetSettings()));
}

}  // namespace TQ::UWP::Impl
