/*
 * Gathers the glyphs each font shows and hands every font its map of them, to have its widths
 * rewritten or its program embedded. Collect is the first step of both walks: page contents and
 * the streams met by the resource walk go through Scan into m_usage, which is then turned into
 * m_maps. Run and Embed go over m_maps font by font. A font that fails makes the result false but
 * does not stop the others.
 */
#include "engine/fonts/pdf/font_embedder.h"

#include "engine/fonts/pdf/font.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/find_inherited_entry.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"

namespace TQ {
namespace PDF {

namespace {

// All six resource kinds.
constexpr uint32_t kAllResourceKinds = 63;

// Called from catch blocks too, so the lookup of the name has its own try: a font whose dictionary
// cannot be read is logged as "?".
void LogFontFailure(IDictionary* font, const char* what) {
  if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(3)) {
    CFont* object = nullptr;
    try {
      object = CFont::FromDictionary(font);
    } catch (const CException&) {
      object = nullptr;
    }
    LogLine(log) << "TQ: Font " << (object ? object->GetNameText() : WString(u"?")) << ": " << what << "\n";
  }
}

// Whether the application supplies a font of this name itself (marked entries do not count).
bool HasSubstitute(const WString& name) {
  if (name.empty()) return false;
  try {
    WString family;
    uint32_t style = 0;
    return CApp::Instance()->FindFontByPostScriptName(name.c_str(), family, style, false, true);
  } catch (const CException&) {
    // A failed lookup counts as no substitute, so the font is embedded and not left out.
    return false;
  }
}

}  // namespace

CFontEmbedder::CFontEmbedder(IDOMService* dom) : CResourceWalker(this, kAllResourceKinds), m_dom(dom) {
  InitResourceNameSet(m_usage, nullptr);
}

CFontEmbedder::~CFontEmbedder() = default;

FontGlyphMap& CFontEmbedder::FindFont(IDictionary* font) { return m_maps[font]; }

void CFontEmbedder::Scan(IObject* contents, IDictionary* resources) {
  if (!contents || !resources) return;
  try {
    ISmartPtr<Content::CContentStream> content = MakeRef<Content::CContentStream>(2u);
    content->Parse(contents, resources);
    CollectUsedResourceNames(m_usage, content.Get(), resources, m_allFonts);
  } catch (const CException& e) {
    // Content that cannot be read shows nothing; the other pages still count.
    if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(3))
      LogLine(log) << "TQ: Font embedding: content unreadable, " << EngineErrorText(e.GetCode()) << "\n";
  }
}

bool CFontEmbedder::OnXObject(IStreamObject* xobject) {
  if (!xobject) return true;
  // Forms, and every stream drawn like one (patterns, groups, appearances, glyph procedures):
  // a glyph they show and the scan missed would be lost from the subset.
  IName* subtype = xobject->GetName("Subtype");
  // A stream without a Subtype is scanned as well; one with another value, such as Image, holds no
  // text operators.
  if (subtype && subtype->GetValue() != "Form") return true;
  Scan(xobject, xobject->GetDictionary("Resources"));
  return true;
}

bool CFontEmbedder::OnFont(IDictionary* font) {
  if (!m_allFonts || !font) return true;
  CFont* object = nullptr;
  try {
    object = CFont::FromDictionary(font);
  } catch (const CException&) {
    return true;
  }
  // The subscript alone makes an entry with no glyphs, or keeps the glyphs already gathered, so
  // the font reaches m_maps even when no text uses it.
  if (object && !object->IsEmbedded()) m_usage.fonts[font];
  return true;
}

void CFontEmbedder::Collect(IDictionary* font) {
  Reset();
  m_usage.fonts.clear();
  m_maps.clear();
  m_allFonts = font == nullptr;
  // Entered before the walk, so the font asked for is handled even if no page shows it.
  if (font) m_usage.fonts[font];
  auto* dom = dynamic_cast<CDom*>(m_dom);
  if (dom) {
    const tq_vector<IDictionary*> pages = dom->GetDocProps()->GetPageTree()->GetPageDictionaries();
    for (IDictionary* page : pages) {
      if (!page) continue;
      const PageDrawing drawing = FindPageDrawing(page);
      Scan(drawing.contents, drawing.resources);
      WalkPage(page, true);
    }
  }
  Reset();
  for (const auto& [dictionary, glyphs] : m_usage.fonts) {
    FontGlyphMap& map = m_maps[dictionary];
    // Glyphs 5 and 9 give 5 to 5 and 9 to 9; a CFF subset keeping glyphs 0, 5 and 9 later makes
    // them 5 to 1 and 9 to 2.
    for (uint16_t glyph : glyphs) map.emplace(glyph, glyph);
  }
}

bool CFontEmbedder::Run(IDictionary* font) {
  Collect(font);
  bool result = true;
  for (auto& [dictionary, glyphs] : m_maps) {
    try {
      CFont* object = CFont::FromDictionary(dictionary);
      ISmartPtr<IFontEx> hold(object);
      // The map must be passed even when empty: UpdateWidths with null builds an embedder of its
      // own and calls Run again.
      if (!object || !object->UpdateWidths(&glyphs)) result = false;
    } catch (const CException& e) {
      LogFontFailure(dictionary, EngineErrorText(e.GetCode()));
      result = false;
    }
  }
  return result;
}

bool CFontEmbedder::Embed(IDictionary* font) {
  Collect(font);
  bool result = true;
  for (auto& [dictionary, glyphs] : m_maps) {
    try {
      CFont* object = CFont::FromDictionary(dictionary);
      ISmartPtr<IFontEx> hold(object);
      if (!object) {
        result = false;
        continue;
      }
      if (!m_embedAll && !object->IsEmbeddingForced() && HasSubstitute(object->GetNameText())) continue;
      // Embed may write new glyph ids into the map. With null widths, a font already embedded
      // returns true at once and its map stays as it is.
      if (!object->Embed(&glyphs, nullptr, true)) {
        LogFontFailure(dictionary, "not embedded");
        result = false;
      }
    } catch (const CException& e) {
      LogFontFailure(dictionary, EngineErrorText(e.GetCode()));
      result = false;
    }
  }
  return result;
}

bool CFontEmbedder::RunWithOption(bool embedAll) {
  m_embedAll = embedAll;
  const bool result = Embed(nullptr);
  // Back to the default, so that a later direct call of Embed takes every font again.
  m_embedAll = true;
  return result;
}

}  // namespace PDF
}  // namespace TQ
