/*
 * Turns a computed style, a font address or a registered stream into font metrics or a font
 * program, and finds an installed font for a single character. The CLayoutFonts lookups ask the
 * target's resource cache first and store what they make there, nulls included, so a failed font
 * is not tried again. A style that carries a rich font stream gets its metrics from that stream,
 * another from its family name. Engine exceptions while a font is loaded or its metrics are made
 * turn into null results. The per-character fallback stands apart and uses no cache.
 */
#include "engine/xhtml/layout/layout_fonts.h"

#include <cstdio>

#include "engine/content/text/rich_font_stream.h"
#include "engine/documents/doc_loader.h"
#include "engine/documents/rc_doc_provider.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/streams/stream.h"
#include "engine/graphics/d2d/font_metrics.h"
#include "engine/xhtml/style.h"

namespace TQ::XHTML {
namespace {

void LogFont(int32_t level, const char* what, const WString& name) {
  if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(level))
    LogLine(log) << "TQ: " << what << name << "\n";
}

// The request budget of one document lives in the target's cache beside the fonts, so that
// every load into the target counts its own requests.
class CFontRequestCount final : public CRefCounter<IRefObject> {
 public:
  uint32_t count = 0;

 private:
  ~CFontRequestCount() override = default;
};

// Metrics that cannot be made, or describe no font, are none.
template <class Make>
ISmartPtr<Graphics::IFontMetrics> MakeMetrics(Make&& make) {
  ISmartPtr<Graphics::IFontMetrics> metrics;
  try {
    metrics = make();
  } catch (const IException&) {
    metrics.Reset();
  }
  if (metrics && !metrics->IsValid()) metrics.Reset();
  return metrics;
}

// A font program that the engine reads and accepts, made from `stream`; null otherwise.
ISmartPtr<Content::IRichFontStream> ReadFontProgram(IStream* stream) {
  // `stream` must not be null. Load may throw an engine exception, which both callers catch and
  // treat as no font.
  ISmartPtr<Content::IRichFontStream> font = Content::CRichFontStream::CreateRichFontStream();
  stream->Rewind();
  font->Load(stream);
  IFontFile* program = font->GetFontFile();
  if (!program || !program->IsValid()) return nullptr;
  return font;
}

// Fonts, font files and images share the cache: an entry of another kind under the same key
// gives nothing of this one.
ISmartPtr<Graphics::IFontMetrics> CachedMetrics(IRefObject* entry) {
  // A null entry casts to null as well, so a remembered failure and an entry of another kind look
  // the same to the caller.
  return ISmartPtr<Graphics::IFontMetrics>(dynamic_cast<Graphics::IFontMetrics*>(entry));
}

}  // namespace

// The count rises before the load, so a request that then fails is spent too. Counts 0 to 63 pass;
// the 65th call returns false and leaves the count at 64.
bool CLayoutFonts::TakeFontRequest() {
  // A control character starts no address or family name.
  auto& slot = m_target->GetResourceCache()[u"\u0001font requests of " + m_document];
  if (!slot) slot = MakeRef<CFontRequestCount>();
  // The cast is unchecked and relies on nothing but a counter being stored under this key.
  auto* counter = static_cast<CFontRequestCount*>(slot.Get());
  if (counter->count >= kMaxFontFilesPerDocument) return false;
  ++counter->count;
  return true;
}

ISmartPtr<Graphics::IFontMetrics> CLayoutFonts::GetStyleFont(IStyle* style) {
  if (!style) return nullptr;
  auto& cache = m_target->GetResourceCache();
  if (Content::IRichFontStream* face = Content::AsRichFontStream(style->GetFont())) {
    const AString& key = face->GetKey();
    WString name(key.begin(), key.end());
    if (auto found = cache.find(name); found != cache.end()) return CachedMetrics(found->second.Get());
    Content::IFont* view = face->GetFontView();
    // Any slant of the view is packed as italic. Weight 700, stretch 5 and a slant give 14 | 0x500
    // | 0x2000, that is 0x250E.
    const uint32_t packed = PackFontStyle(view->GetWeight(), view->GetStretch(), view->GetStyle() ? 2 : 0);
    ISmartPtr<IStr> family = view->GetFamilyName();
    ISmartPtr<Graphics::IFontMetrics> metrics = MakeMetrics([&] {
      return Graphics::CreateFontMetricsByName(face->GetStream(), family ? family->GetText() : u"", packed);
    });
    cache[name] = ISmartPtr<IRefObject>(metrics.Get());
    return metrics;
  }
  const uint32_t packed =
      PackFontStyle(style->GetFontWeight(), style->GetFontStretch(), style->GetFontStyle() & 3);
  const std::u16string_view family = style->GetFontFamily();
  char text[32];
  // Weight 400, stretch 5 and no slant pack to 1288, so the key of Arial is "Arial-1288". The
  // packed value is at most 0x3FFF, five digits, and fits the buffer.
  std::snprintf(text, sizeof text, "-%u", packed);
  WString key(family.substr(0, 200));
  for (const char* c = text; *c; ++c) key.push_back(static_cast<char16_t>(*c));
  if (auto found = cache.find(key); found != cache.end()) return CachedMetrics(found->second.Get());
  WString name(family);
  ISmartPtr<Graphics::IFontMetrics> metrics =
      MakeMetrics([&] { return Graphics::CreateFontMetrics(name.c_str(), packed); });
  cache[key] = ISmartPtr<IRefObject>(metrics.Get());
  return metrics;
}

ISmartPtr<Content::IRichFontStream> CLayoutFonts::FindFontFile(const WString& url) {
  auto& cache = m_target->GetResourceCache();
  if (auto found = cache.find(url); found != cache.end()) {
    LogFont(6, "XHTML font# ", url);
    return ISmartPtr<Content::IRichFontStream>(Content::AsRichFontStream(found->second.Get()));
  }
  // Past the document's budget the font is missing for this document only: a later document
  // of the same target may still ask for it.
  if (!m_loader || !TakeFontRequest()) {
    LogFont(4, "XHTML font is wrong: ", url);
    // Without a loader the || stops before TakeFontRequest, so this case spends no request and is
    // remembered.
    if (!m_loader) cache[url] = nullptr;
    return nullptr;
  }
  ISmartPtr<Content::IRichFontStream> font;
  try {
    ISmartPtr<IStream> stream = m_loader->Load(url.c_str(), u"*/*");
    if (stream && stream->GetSize() <= kMaxFontFileBytes) font = ReadFontProgram(stream.Get());
  } catch (const IException&) {
    font.Reset();
  }
  if (!font) {
    LogFont(4, "XHTML font is wrong: ", url);
    cache[url] = nullptr;
    return nullptr;
  }
  cache[url] = ISmartPtr<IRefObject>(font.Get());
  LogFont(5, "XHTML font: ", url);
  return font;
}

ISmartPtr<Content::IRichFontStream> CLayoutFonts::AddFontStream(const WString& name, IStream* stream) {
  auto& cache = m_target->GetResourceCache();
  if (auto found = cache.find(name); found != cache.end())
    return ISmartPtr<Content::IRichFontStream>(Content::AsRichFontStream(found->second.Get()));
  // No entry is stored here, so a later call with a stream can still register the name.
  if (!stream) return nullptr;
  ISmartPtr<Content::IRichFontStream> font;
  try {
    font = ReadFontProgram(stream);
  } catch (const IException&) {
    font.Reset();
  }
  if (!font) LogFont(6, "XHTML - custom font err: ", name);
  cache[name] = ISmartPtr<IRefObject>(font.Get());
  return font;
}

ISmartPtr<Graphics::IFontMetrics> FindFallbackFont(char32_t c, uint32_t packedStyle) {
  uint32_t style = packedStyle ? packedStyle : kRegularFontStyle;
  char16_t text[2];
  int32_t length = 1;
  if (c > 0xFFFF) {
    // U+1F600 leaves 0xF600 after the subtraction: its upper bits 0x3D give 0xD83D and its lower
    // ten bits 0x200 give 0xDE00.
    text[0] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
    text[1] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    length = 2;
  } else {
    text[0] = static_cast<char16_t>(c);
  }
  WString family;
  if (!CApp::Instance()->SelectFontForText(family, style, text, length) || family.empty()) return nullptr;
  ISmartPtr<Graphics::IFontMetrics> metrics =
      MakeMetrics([&] { return Graphics::CreateFontMetrics(family.c_str(), style); });
  // Being selected is not enough: the metrics must report the character itself, asked as a whole
  // code point and not as surrogates.
  if (!metrics || !metrics->HasCharacter(c)) return nullptr;
  return metrics;
}

}  // namespace TQ::XHTML
