#include "engine/foundation/app/app_settings.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/foundation/app/deployment.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/memory/byte_buffer.h"
#include "engine/foundation/memory/memory.h"
#include "engine/os/file_system.h"
#include "engine/os/system_tools.h"

namespace TQ {

namespace {

constexpr int32_t Packed(char first, char second) { return (first << 8) | second; }

// The interface languages, sorted.
constexpr int32_t kLanguages[] = {
    Packed('b', 'g'), Packed('b', 's'), Packed('c', 's'), Packed('d', 'a'), Packed('d', 'e'),
    Packed('e', 'l'), Packed('e', 'n'), Packed('e', 's'), Packed('e', 't'), Packed('f', 'i'),
    Packed('f', 'r'), Packed('g', 'a'), Packed('h', 'e'), Packed('h', 'r'), Packed('h', 'u'),
    Packed('i', 's'), Packed('i', 't'), Packed('j', 'a'), Packed('k', 'o'), Packed('l', 'b'),
    Packed('l', 't'), Packed('l', 'v'), Packed('m', 'k'), Packed('m', 't'), Packed('n', 'l'),
    Packed('n', 'o'), Packed('p', 'l'), Packed('p', 't'), Packed('r', 'o'), Packed('r', 'u'),
    Packed('s', 'k'), Packed('s', 'l'), Packed('s', 'r'), Packed('s', 'v'), Packed('t', 'r'),
    Packed('u', 'k'), Packed('z', 'h'),
};
static_assert(std::size(kLanguages) == 37);

// The UTF-8 value of an environment variable as UTF-16; empty when it is unset or empty.
WString FromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value) return {};
  return OS::CSystemTools::Instance()->MultiByteToWide(value, static_cast<int32_t>(std::strlen(value)),
                                                       OS::CodePageUtf8);
}

WString DefaultResourceFolder() {
  WString folder = FromEnvironment("TQ_RESOURCE_FOLDER");
  if (folder.empty()) {
    const std::u16string deployed = GetDeploymentResourceFolder();
    folder.assign(deployed.begin(), deployed.end());
  }
  if (folder.empty()) folder = OS::CSystemTools::Instance()->GetInstallPath();
  return folder;
}

WString DefaultStoragePassword() {
  WString password = FromEnvironment("TQ_STORAGE_PASSWORD");
  if (password.empty()) {
    std::u16string deployed = GetDeploymentStoragePassword();
    password.assign(deployed.begin(), deployed.end());
    SecureWipe(deployed.data(), deployed.size() * sizeof(char16_t));
  }
  return password;
}

}  // namespace

CAppSettings::CAppSettings()
    : m_timeZoneOffset(OS::CSystemTools::Instance()->GetTimeZoneOffset()),
      m_resourceFolder(DefaultResourceFolder()),
      m_startupTimeZoneOffset(m_timeZoneOffset),
      m_storagePassword(DefaultStoragePassword()) {}

CAppSettings::~CAppSettings() { SecureWipe(m_storagePassword); }

void CAppSettings::SetResourceFolder(const char16_t* folder) { m_resourceFolder = folder ? folder : u""; }

uint32_t CAppSettings::GetCacheFraction() { return OS::CMemory::Instance().GetCacheFraction(); }

void CAppSettings::SetCacheFraction(uint32_t fraction) { OS::CMemory::Instance().SetCacheFraction(fraction); }

void* CAppSettings::GetFileSystemOption() { return OS::CFileSystem::Instance().GetOption(); }

void CAppSettings::SetFileSystemOption(void* value) { OS::CFileSystem::Instance().SetOption(value); }

void CAppSettings::SetRenderColor(const uint8_t* color) {
  if (!color) ThrowEngineError(ErrorInvalidParam);
  std::memcpy(m_renderColor, color, sizeof m_renderColor);
}

void CAppSettings::SetUserText(const char16_t* text) {
  if (!text) ThrowEngineError(ErrorInvalidUse);
  m_userText = text;
}

void CAppSettings::SetLanguage(int32_t code) {
  if (!std::binary_search(std::begin(kLanguages), std::end(kLanguages), code))
    ThrowEngineError(ErrorInvalidUse);
  m_language = code;
}

void CAppSettings::SetStoragePassword(const char16_t* password) {
  if (!password) ThrowEngineError(ErrorInvalidParam);
  WString replaced(password);
  m_storagePassword.swap(replaced);
  SecureWipe(replaced);
}

}  // namespace TQ
