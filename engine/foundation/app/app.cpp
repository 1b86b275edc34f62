#include "engine/foundation/app/app.h"

#include <cstdlib>
#include <new>

#include "engine/fonts/programs/font_file.h"
#include "engine/foundation/app/app_resources.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/records/base_document.h"
#include "engine/foundation/records/document_provider.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/foundation/xml/xml_lite_reader.h"
#include "engine/graphics/bitmaps/stream_bitmap.h"
#include "engine/graphics/d2d/dwrite_library.h"
#include "engine/graphics/d2d/print_provider.h"
#include "engine/graphics/d2d/text_drawer.h"
#include "engine/os/crit_section.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/content/xobjects/image_xobject.h"
#include "engine/pdf/objects/dom/base_doc_events.h"
#include "engine/pdf/objects/storage/storage.h"
#include "engine/security/handlers/security_handlers.h"
#include "engine/xhtml/richtext/xhtml_text.h"
#include "platform/fonts/font_service.h"

namespace TQ {

namespace {

// The families tried, in this order, for text the requested font cannot show.
constexpr std::pair<const char16_t*, uint32_t> kCJKFallbacks[] = {
    {u"MS Mincho", 0x508}, {u"MS Gothic", 0x508}, {u"Gulim", 0x508}, {u"SimSun", 0x508}, {u"MingLiU", 0x508},
};

// Published only once the object is whole; read without a lock on the fast path.
std::atomic<CApp*> g_app{nullptr};
// Both guarded by the system lock.
bool g_constructing = false;
bool g_cleanupRegistered = false;

// The XML reader asks here for the packaged DTDs. Entries of the default package come from the
// shared resource data, so every parse reads its own stream.
ISmartPtr<IStream> PackageLookup(const char16_t* package, const char16_t* path) {
  CApp* app = CApp::Instance();
  ISmartPtr<IStream> stream;
  if (WString(package ? package : u"") == CApp::kDefaultPackage)
    app->GetResourceStream(stream, path);
  else
    app->OpenStorageStream(stream, package, path);
  return stream;
}

}  // namespace

CApp* CApp::Instance() {
  if (CApp* app = g_app.load(std::memory_order_acquire)) return app;
  OS::CCritSectionLock lock(OS::CSystemTools::Instance()->GetSystemLock());
  if (CApp* app = g_app.load(std::memory_order_relaxed)) return app;
  // The lock is re-entrant: code reached from the construction itself would otherwise build a
  // second object.
  if (g_constructing) ThrowEngineError(ErrorInvalidUse);
  g_constructing = true;
  CApp* app = nullptr;
  try {
    app = new (std::nothrow) CApp();
  } catch (const std::bad_alloc&) {
    app = nullptr;
  } catch (...) {
    g_constructing = false;
    throw;
  }
  g_constructing = false;
  if (!app) ThrowEngineError(ErrorOutOfMemory);
  if (!g_cleanupRegistered) {
    // Registered after the system services, the allocator and the file service were built, so
    // it runs before they end.
    g_cleanupRegistered = std::atexit(DestroyAtExit) == 0;
  }
  g_app.store(app, std::memory_order_release);
  return app;
}

void CApp::DestroyAtExit() {
  CApp* app = nullptr;
  {
    OS::CCritSectionLock lock(OS::CSystemTools::Instance()->GetSystemLock());
    app = g_app.exchange(nullptr, std::memory_order_acq_rel);
  }
  delete app;
}

CApp::CApp() : m_systemLock(OS::CSystemTools::Instance()->GetSystemLock()) {
  m_lock = OS::CSystemTools::Instance()->CreateLock();
  // Encrypted documents, the packages among them, need the security handlers from the start.
  PDF::InstallSecurityHandlers();
  // Image streams reached through resources become image objects.
  PDF::InstallImageObjects();
  XML::XmlResolver::SetPackageLookup(PackageLookup);
}

CApp::~CApp() {
  m_winAnsiTable.clear();
  m_umaps.clear();
  m_cmaps.clear();
  m_resourceStreams.clear();
  m_storages.clear();
  if (m_lock) m_lock->Destroy();
}

void CApp::ForwardToSystemHook(void* object) {
  if (!object) return;
  // This system has no hook object: nothing takes the pointer.
  OS::CSystemTools::Instance()->GetSystemHook(object, nullptr);
}

void CApp::CreateBitmapFromStream(ISmartPtr<Graphics::CStreamBitmap>& bitmap, uint32_t width, uint32_t height,
                                  uint32_t pixelFormat, ISequentialStream* stream) {
  auto* pixels = dynamic_cast<IStream*>(stream);
  if (!pixels) ThrowEngineError(ErrorInvalidParam);
  bitmap = MakeRef<Graphics::CStreamBitmap>(pixels, width, height, pixelFormat);
}

void CApp::WriteLogLine(const char16_t* text) {
  Log::ILog* log = Log::CLog::Instance();
  if (!log || log->GetLevel() == 0) return;
  log->StartLine();
  log->WriteWide(u"TQ# ");
  log->WriteWide(text ? text : u"");
  log->WriteWide(u"\n");
  log->EndLine();
}

XML::Document* CApp::CreateXmlDocument(XML::Document* document) {
  if (!document) return new XML::Document();
  delete document;
  return nullptr;
}

void CApp::CreatePrintProvider(ISmartPtr<CPrintProvider>& provider, IRefObject* document, void* context) {
  provider.Reset();
  if (!document) return;
  // The opaque value is the caller's document event sink, or none.
  auto* events = static_cast<IBaseDocEvents*>(context);
  if (auto* viewable = dynamic_cast<Viewer::IViewableDocument*>(document)) {
    if (viewable->GetPageCount() == 0) ThrowEngineError(ErrorInvalidUse);
    provider = MakeRef<CPrintProvider>(viewable, events);
  } else if (auto* base = dynamic_cast<IBaseDocument*>(document)) {
    provider = ISmartPtr<CPrintProvider>::Adopt(CPrintProvider::CreateFor(base, events));
  } else {
    ThrowEngineError(ErrorInvalidParam);
  }
}

void CApp::CreateTextMeasurer(ISmartPtr<Graphics::CD2DTextDrawer>& measurer) {
  measurer = Graphics::CreateTextMeasurer();
}

void CApp::CreateRichText(ISmartPtr<XHTML::CXHTMLText>& text) { text = XHTML::CXHTMLText::Create(); }

// The font registry is kept by the settings; the application passes most requests on.

bool CApp::SubstituteByFullName(WString& name, uint32_t& style) {
  return m_settings.SubstituteByFullName(name, style);
}

bool CApp::FindFontByPostScriptName(const char16_t* postScriptName, WString& family, uint32_t& style,
                                    bool custom, bool skipMarked) {
  return m_settings.FindFontByPostScriptName(postScriptName, family, style, custom, skipMarked);
}

bool CApp::ResolvePostScriptName(const char16_t* postScriptName, WString& family, uint32_t& style,
                                 bool fallback, bool& usedCustom) {
  usedCustom = false;
  if (m_settings.FindFontByPostScriptName(postScriptName, family, style, false, false)) return true;
  const WString name(postScriptName ? postScriptName : u"");
  Log::ILog* log = Log::CLog::Instance();
  if (m_settings.FindFontByPostScriptName(postScriptName, family, style, true, false)) {
    usedCustom = true;
    if (log && log->IsLevel(5))
      LogLine(log) << u"TQ: " << u"Custom font is used, PS: " << name << u", " << style << u"\n";
    return true;
  }
  if (!fallback) return false;
  family = u"Arial";
  style = FontStyleDefault;
  if (log && log->IsLevel(5))
    LogLine(log) << u"TQ: " << u"Font subst (Arial), PS: " << name << u", " << style << u"\n";
  return true;
}

int32_t CApp::RequestFont(WString& family, uint32_t& style, uint32_t flags) {
  return m_settings.RequestFont(family, style, flags);
}

const char16_t* CApp::GetPostScriptName(const char16_t* family, uint32_t style) {
  return m_settings.GetPostScriptName(family, style);
}

bool CApp::SelectFontForText(WString& family, uint32_t& style, const char16_t* text, int32_t length) {
  OS::CDWriteLibrary* service = OS::CSystemTools::Instance()->GetDWriteLibrary();
  if (!text || length <= 0 || !service) {
    if (family.empty()) {
      family = u"Arial";
      style = FontStyleDefault;
    }
    return true;
  }
  int32_t covered = 0;
  if (!family.empty()) {
    m_settings.SubstituteByFullName(family, style);
    covered = service->CountDisplayableCharacters(text, length, family.c_str(), style);
  }
  if (covered != length) {
    const int32_t arial = service->CountDisplayableCharacters(text, length, u"Arial", style);
    if (covered < arial || covered == 0) {
      family = u"Arial";
      covered = arial;
    }
  }
  if (covered != length) {
    for (const auto& [cjkFamily, cjkStyle] : kCJKFallbacks) {
      if (Platform::CompareFolded(family.data(), family.size(), cjkFamily,
                                  std::char_traits<char16_t>::length(cjkFamily)) == 0)
        continue;
      const int32_t count = service->CountDisplayableCharacters(text, length, cjkFamily, cjkStyle);
      if (count > covered) {
        family = cjkFamily;
        style = cjkStyle;
        covered = count;
      }
      if (covered == length) break;
    }
    if (covered == 0) return false;
  }
  return true;
}

bool CApp::IsVariableFontRequest(const char16_t* family, uint32_t style) {
  return m_settings.IsVariableFontRequest(family, style);
}

bool CApp::FontCoversText(IFontFile* font, const char16_t* text, int32_t length) {
  if (!font || !text || length < 0) return false;
  return font->CountMappedCodes(reinterpret_cast<const uint16_t*>(text), static_cast<uint32_t>(length)) ==
         length;
}

void CApp::GetCustomFontStream(ISmartPtr<IStream>& stream, const char16_t* family, uint32_t style) {
  m_settings.GetCustomFontStream(stream, family, style);
}

void CApp::OpenCustomFontFile(ISmartPtr<IFontFile>& font, const char16_t* family, uint32_t style,
                              int32_t readerFlag) {
  m_settings.OpenCustomFontFile(font, family, style, readerFlag);
}

}  // namespace TQ
