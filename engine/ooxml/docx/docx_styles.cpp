/*
 * Turns a document's styles part into formatting that can be looked up by style id, then layers it
 * with document defaults, table styles, numbering levels and direct formatting into the effective
 * properties of a paragraph, run or table. LoadDefaults has to run first, because it fills the
 * style map and the default ids that the resolving methods read. A style's basedOn chain is
 * resolved once and cached per id. The cached objects are shared, so each resolving step clones
 * before it merges. While a table's set is on the stack, its whole-table formatting replaces the
 * document defaults as the starting layer.
 */
#include "engine/ooxml/docx/docx_styles.h"

#include "engine/content/model/shared_bitmap.h"
#include "engine/documents/packages/opc_package.h"
#include "engine/documents/packages/opc_part.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/foundation/xml/xml_elements.h"
#include "engine/ooxml/docx/docx_properties.h"
#include "engine/ooxml/docx/docx_table_properties.h"
#include "engine/ooxml/ooxml_xml.h"
#include "engine/xhtml/layout/layout_images.h"

namespace TQ::OOXML::DOCX {

namespace {

// Gives null for a missing part as well as for a part without a document, so callers handle both
// as an empty tree.
XML::Node* RootOf(const ISmartPtr<OPC::XmlPart>& part) {
  XML::Document* document = part ? part->GetDocument() : nullptr;
  return document ? document->GetRoot() : nullptr;
}

bool Empty(const char16_t* text) { return !text || !*text; }

// Turns a null id into a usable map key, so that map lookups need no null test of their own.
WString Key(const char16_t* id) { return WString(id ? id : u""); }

}  // namespace

// --- CDocSettings ---

CDocSettings::CDocSettings(OPC::Package* package, const char* mainPartName)
    : m_package(package), m_mainPart(mainPartName ? mainPartName : "") {}

CDocSettings::~CDocSettings() = default;

bool CDocSettings::Load() {
  m_part = OpenRelatedXmlPart(m_package, m_mainPart.c_str(), kSettingsRelationship);
  m_root = RootOf(m_part);
  defaultTabStop = 0;
  if (const XML::Node* tab = XmlFindChildByName(m_root, u"defaultTabStop")) {
    // The value is in twentieths of a point: 720 becomes 36 points, while 60 becomes 3, which is
    // under the limit of 5 and is replaced by 35.4.
    if (const XML::Attribute* val = XmlFindAttributeByName(tab, u"val"))
      defaultTabStop = static_cast<uint32_t>(XmlTextToInt(val->GetValue())) * 0.05;
  }
  if (defaultTabStop < 5) defaultTabStop = 35.4;
  return true;
}

bool CDocSettings::ReadFlag(const char16_t* name) const {
  const XML::Node* flag = XmlFindChildByName(m_root, name);
  return flag && XmlOnOffElement(flag);
}

bool CDocSettings::GetEvenAndOddHeaders() const { return ReadFlag(u"evenAndOddHeaders"); }
bool CDocSettings::GetMirrorMargins() const { return ReadFlag(u"mirrorMargins"); }

// --- CTheme ---

CTheme::~CTheme() = default;

// Keeps pointers to the major and minor font nodes inside the tree that m_part holds, so they are
// valid only as long as that part is kept. Both are cleared first, so a theme without a font
// scheme leaves them null.
void CTheme::LoadFonts(OPC::Package* package, const char* mainPartName) {
  m_part = OpenRelatedXmlPart(package, mainPartName, kThemeRelationship);
  m_major = m_minor = nullptr;
  const XML::Node* elements = XmlFindChildByName(RootOf(m_part), u"themeElements");
  const XML::Node* scheme = XmlFindChildByName(elements, u"fontScheme");
  XML::Node* child = XML::XmlFirstChildElement(scheme);
  // Looks at the first two child elements only and tells them apart by their second letter, 'a'
  // for major and 'i' for minor, so their order does not matter.
  for (int i = 0; i < 2 && child; ++i, child = XML::XmlNextSiblingElement(child)) {
    const char16_t* name = child->GetLocalName();
    if (!XmlTextStarts(name, u"m")) continue;
    if (name[1] == u'a') m_major = child;
    if (name[1] == u'i') m_minor = child;
  }
}

// Five letters spell just "major" or "minor", so a sixth is required before the name counts. What
// the suffix says is not looked at: "majorHAnsi" and "majorBidi" both give the latin typeface of
// the major font.
const char16_t* CTheme::GetTypeface(const char16_t* themeName) const {
  if (!XmlTextStarts(themeName, u"m") || XmlTextLength(themeName) < 6) return nullptr;
  const XML::Node* font = themeName[1] == u'a' ? m_major : themeName[1] == u'i' ? m_minor : nullptr;
  const char16_t* typeface = XmlGetAttributeText(XmlFindChildByName(font, u"latin"), u"typeface", nullptr);
  return Empty(typeface) ? nullptr : typeface;
}

// --- CStyle ---

CStyle::CStyle(const XML::Node* style) {
  // Attributes are told apart by the first letter of their local name, and values by their first
  // letter or two. "1", "true" and "on" mark a default style; "off" fails on its second letter.
  // The id is kept as a pointer into the XML tree, not as a copy.
  for (const XML::Attribute* a = style ? style->GetFirstAttribute() : nullptr; a; a = a->GetNext()) {
    const char16_t* name = a->GetLocalName();
    const char16_t* value = a->GetValue();
    switch (XmlTextLength(name) ? name[0] : 0) {
      case u'd':
        m_default = value && (value[0] == u'1' || value[0] == u't' || (value[0] == u'o' && value[1] == u'n'));
        break;
      case u's':
        m_id = value;
        break;
      case u't': {
        const char16_t first = value ? value[0] : 0;
        m_type = first == u'p'   ? StyleParagraph
                 : first == u'c' ? StyleCharacter
                 : first == u't' ? StyleTable
                 : first == u'n' ? StyleNumbering
                                 : StyleOther;
        break;
      }
      default:
        break;
    }
  }
  for (XML::Node* c = XML::XmlFirstChildElement(style); c; c = XML::XmlNextSiblingElement(c)) {
    const char16_t* name = c->GetLocalName();
    if (XmlTextStarts(name, u"b")) {
      m_basedOn = XmlGetAttributeText(c, u"val", nullptr);
    } else if (XmlTextStarts(name, u"pPr")) {
      m_paragraph = CParagraphProperties::Load(c);
    } else if (XmlTextStarts(name, u"rPr")) {
      m_run = CRunProperties::Load(c);
    } else if (XmlTextStarts(name, u"t")) {
      // The table set is created at the first child whose name starts with 't', so a style without
      // such children keeps a null set. GetStyleTableStyle relies on that to see that a style has
      // none.
      if (!m_table) m_table = MakeRef<CTableStyleSet>();
      // This test must come before the plain "tbl" one, which would also match "tblPr" and treat
      // the table's own properties as a conditional part.
      if (XmlTextStarts(name, u"tblP")) {
        m_table->SetTableProperties(c);
      } else if (XmlTextStarts(name, u"tbl") && XmlTextLength(name) > 3) {
        m_table->AddConditionalPart(c);
      } else if (XmlTextStarts(name, u"trP")) {
        m_table->SetWholeTableRowMask(c);
      } else if (XmlTextStarts(name, u"tcP")) {
        m_table->SetWholeTableCellProperties();
      }
    }
  }
  // Done after the loop so that pPr and rPr are both known wherever they stood among the children.
  // The clones keep the set's formatting apart from the style's own. They are temporaries that die
  // when the call ends, so the set must take its references inside it.
  if (m_table) {
    m_table->SetWholeTableFormatting(m_paragraph ? m_paragraph->Clone().Get() : nullptr,
                                     m_run ? m_run->Clone().Get() : nullptr);
  }
}

CStyle::~CStyle() = default;

ISmartPtr<CRunProperties> CStyle::GetRunProperties() const { return m_run; }

// Table, character and numbering styles may carry a pPr, but asking for it here throws, so callers
// test the type first. The paragraph formatting of a table style is reached through its table set
// instead.
ISmartPtr<CParagraphProperties> CStyle::GetParagraphProperties() const {
  if (m_type != StyleOther && m_type != StyleParagraph) ThrowEngineError(ErrorInvalidUse);
  return m_paragraph;
}

ISmartPtr<CTableStyleSet> CStyle::GetTableStyle() const { return m_table; }

// --- CStyles ---

CStyles::CStyles(OPC::Package* package, const char* mainPartName, CDocSettings* settings)
    : m_package(package), m_mainPart(mainPartName ? mainPartName : ""), m_settings(settings) {
  // Empty objects from the start, since ResolveParagraph and ResolveRun clone the defaults without
  // a null test.
  m_paragraphDefaults = MakeRef<CParagraphProperties>();
  m_runDefaults = MakeRef<CRunProperties>();
}

CStyles::~CStyles() = default;

// Walks the top-level elements of the styles part once, collecting styles and document defaults.
// The defaults gather in locals and replace the members at the end, with empty objects standing in
// for those not found.
bool CStyles::LoadDefaults() {
  m_part = OpenRelatedXmlPart(m_package, m_mainPart.c_str(), kStylesRelationship);
  m_theme.LoadFonts(m_package, m_mainPart.c_str());
  for (WString& id : m_defaultIds) id.clear();
  ISmartPtr<CParagraphProperties> paragraphDefaults;
  ISmartPtr<CRunProperties> runDefaults;
  for (XML::Node* c = XML::XmlFirstChildElement(RootOf(m_part)); c; c = XML::XmlNextSiblingElement(c)) {
    const char16_t* name = c->GetLocalName();
    if (XmlTextStarts(name, u"s")) {
      ISmartPtr<CStyle> style = MakeRef<CStyle>(c);
      const int32_t type = style->GetStyleType();
      // The first default style of a type wins, and one without an id is passed over because
      // nothing could look it up. In the map below it is the other way round: a later style with
      // the same id replaces the earlier one.
      if (style->IsDefault() && !Empty(style->GetStyleId()) && m_defaultIds[type].empty())
        m_defaultIds[type] = style->GetStyleId();
      m_styles[Key(style->GetStyleId())] = style;
    } else if (XmlTextStarts(name, u"d")) {
      for (XML::Node* d = XML::XmlFirstChildElement(c); d; d = XML::XmlNextSiblingElement(d)) {
        if (XmlTextEquals(d->GetLocalName(), u"rPrDefault")) {
          runDefaults = CRunProperties::Load(XmlFindChildByName(d, u"rPr"));
        } else if (XmlTextEquals(d->GetLocalName(), u"pPrDefault")) {
          paragraphDefaults = CParagraphProperties::Load(XmlFindChildByName(d, u"pPr"));
        }
      }
    }
  }
  m_paragraphDefaults = paragraphDefaults ? paragraphDefaults : MakeRef<CParagraphProperties>();
  m_runDefaults = runDefaults ? runDefaults : MakeRef<CRunProperties>();
  return true;
}

ISmartPtr<CStyle> CStyles::FindStyle(const char16_t* id) const {
  auto at = m_styles.find(Key(id));
  return at == m_styles.end() ? nullptr : at->second;
}

// Returns a reference, so an out-of-range type needs an empty string that outlives the call; hence
// the static.
const WString& CStyles::GetDefaultStyleId(int32_t type) const {
  static const WString kNone;
  return type >= 0 && type < 5 ? m_defaultIds[type] : kNone;
}

// The chain from `id` up its basedOn ids, stopping at a cached id, a missing style or an id
// already on the chain; then resolved from its far end down, each step cached.
template <class T, class Own, class Cache>
ISmartPtr<T> CStyles::ResolveChain(const char16_t* id, Cache& cache, Own own) {
  // A cached null counts as a hit too: it stands for a style already resolved that has no such
  // properties along its chain.
  if (auto hit = cache.find(Key(id)); hit != cache.end()) return hit->second;
  tq_vector<ISmartPtr<CStyle>> chain;
  tq_set<WString> visited;
  ISmartPtr<T> base;
  for (const char16_t* at = id;;) {
    if (auto hit = cache.find(Key(at)); hit != cache.end()) {
      base = hit->second;
      break;
    }
    ISmartPtr<CStyle> style = FindStyle(at);
    // The visited set ends loops. With A based on B and B based on A, the chain becomes A, B and
    // the third step stops; B is then resolved first and A is laid over it.
    if (!style || !visited.insert(Key(at)).second) break;
    chain.push_back(style);
    at = style->GetBasedOn();
    if (Empty(at)) break;
  }
  // Only an unknown id gets here with an empty chain. Nothing is cached for it.
  if (chain.empty()) return nullptr;
  // Runs from the most distant ancestor to the requested style, so nearer styles override. For C
  // on B on A, the cache receives A, then A with B, then that with C.
  for (size_t i = chain.size(); i-- > 0;) {
    ISmartPtr<T> mine = own(*chain[i]);
    ISmartPtr<T> result;
    if (base && mine) {
      // The base is itself a cache entry, so it is cloned before merging; otherwise a derived
      // style would change its parent.
      result = base->Clone();
      result->Merge(*mine, false);
    } else {
      // With only one side present no copy is made, so several ids may share one cached object.
      // That is why callers must clone before changing a result.
      result = base ? base : mine;
    }
    cache[Key(chain[i]->GetStyleId())] = result;
    base = result;
  }
  return base;
}

ISmartPtr<CParagraphProperties> CStyles::GetStyleParagraphProperties(const char16_t* id) {
  // A style of another type named as a paragraph style adds nothing to the paragraph.
  return ResolveChain<CParagraphProperties>(id, m_paragraphCache, [](const CStyle& s) {
    // GetParagraphProperties throws for the remaining types, hence the test before the call. A
    // null lets the chain hand the parent's result on unchanged.
    return s.GetStyleType() == StyleOther || s.GetStyleType() == StyleParagraph ? s.GetParagraphProperties()
                                                                                : nullptr;
  });
}

ISmartPtr<CRunProperties> CStyles::GetStyleRunProperties(const char16_t* id) {
  return ResolveChain<CRunProperties>(id, m_runCache, [](const CStyle& s) { return s.GetRunProperties(); });
}

// Walks the chain as ResolveChain does but combines it differently, as a style without a set cuts
// inheritance. If C has a set, B on C has none and A on B has one, B resolves to null and A to its
// own set alone.
ISmartPtr<CTableStyleSet> CStyles::GetStyleTableStyle(const char16_t* id) {
  if (auto hit = m_tableCache.find(Key(id)); hit != m_tableCache.end()) return hit->second;
  tq_vector<ISmartPtr<CStyle>> chain;
  tq_set<WString> visited;
  ISmartPtr<CTableStyleSet> base;
  for (const char16_t* at = id;;) {
    if (auto hit = m_tableCache.find(Key(at)); hit != m_tableCache.end()) {
      base = hit->second;
      break;
    }
    ISmartPtr<CStyle> style = FindStyle(at);
    if (!style || !visited.insert(Key(at)).second) break;
    chain.push_back(style);
    at = style->GetBasedOn();
    if (Empty(at)) break;
  }
  if (chain.empty()) return nullptr;
  for (size_t i = chain.size(); i-- > 0;) {
    ISmartPtr<CTableStyleSet> mine = chain[i]->GetTableStyle();
    ISmartPtr<CTableStyleSet> result;
    // A style without a set of its own has none, whatever its parent has.
    if (mine && base) {
      // A new set takes the parent first and the style second, so the style's values win and
      // neither cached set is touched.
      result = MakeRef<CTableStyleSet>();
      result->Merge(*base);
      result->Merge(*mine);
    } else {
      result = mine;
    }
    m_tableCache[Key(chain[i]->GetStyleId())] = result;
    base = result;
  }
  return base;
}

// Layers from weakest to strongest: the base, the paragraph style, the numbering level's style,
// the level itself, then direct formatting. When the innermost table has whole-table paragraph
// properties, they are the base, and neither the document defaults nor the paragraph style are
// merged.
ISmartPtr<CParagraphProperties> CStyles::ResolveParagraph(const CParagraphProperties* direct) {
  CParagraphProperties* tableBase =
      m_tableStack.empty() ? nullptr : m_tableStack.back()->GetWholeTableParagraphProperties();
  ISmartPtr<CParagraphProperties> r = (tableBase ? tableBase : m_paragraphDefaults.Get())->Clone();
  if (!tableBase) {
    const char16_t* style = direct && direct->GetStyle() ? direct->GetStyle() : nullptr;
    const WString& fallback = m_defaultIds[StyleParagraph];
    if (!style && !fallback.empty()) style = fallback.c_str();
    if (style)
      if (ISmartPtr<CParagraphProperties> s = GetStyleParagraphProperties(style)) r->Merge(*s, false);
  } else if (!direct) {
    return r;
  }
  const char16_t* levelStyle = nullptr;
  ISmartPtr<CParagraphProperties> level = GetNumberingLevel(direct, &levelStyle);
  // When direct formatting names no list, the list may come from the layers merged so far, such as
  // a paragraph style. If direct formatting does name one, that choice stands even when its level
  // gives nothing.
  if (!level && !(direct && direct->GetNumbering())) level = GetNumberingLevel(r.Get(), &levelStyle);
  if (Empty(levelStyle) && level) levelStyle = level->GetStyle();
  if (level || levelStyle) {
    // The level's style goes in before the level, so the level's own indents and the like override
    // it.
    if (!Empty(levelStyle))
      if (ISmartPtr<CParagraphProperties> s = GetStyleParagraphProperties(levelStyle)) r->Merge(*s, false);
    if (level) r->Merge(*level, false);
  }
  if (direct) r->Merge(*direct, true);
  return r;
}

// Builds on the whole-table run properties if the innermost table has them; otherwise on the
// document defaults plus the run side of the paragraph's style, or of the default paragraph style.
// The run's own character style and then its direct formatting go on top. The default character
// style is merged only for a run without direct properties.
ISmartPtr<CRunProperties> CStyles::ResolveRun(const CRunProperties* direct,
                                              const CParagraphProperties* paragraph) {
  CRunProperties* tableBase =
      m_tableStack.empty() ? nullptr : m_tableStack.back()->GetWholeTableRunProperties();
  ISmartPtr<CRunProperties> r = (tableBase ? tableBase : m_runDefaults.Get())->Clone();
  if (!tableBase) {
    if (!direct && !m_defaultIds[StyleCharacter].empty())
      if (ISmartPtr<CRunProperties> s = GetStyleRunProperties(m_defaultIds[StyleCharacter].c_str()))
        r->Merge(*s, false);
    const char16_t* style = paragraph && paragraph->GetStyle() ? paragraph->GetStyle() : nullptr;
    if (!style && !m_defaultIds[StyleParagraph].empty()) style = m_defaultIds[StyleParagraph].c_str();
    if (style)
      if (ISmartPtr<CRunProperties> s = GetStyleRunProperties(style)) r->Merge(*s, false);
  }
  if (!direct) return r;
  if (direct->GetStyle())
    if (ISmartPtr<CRunProperties> s = GetStyleRunProperties(direct->GetStyle())) r->Merge(*s, false);
  r->Merge(*direct, true);
  return r;
}

// Starts from a new set, so merging the named style leaves the cached one alone.
// ApplyTableProperties runs last to put direct values over the style, and it gives the set table
// properties even when direct is null.
ISmartPtr<CTableStyleSet> CStyles::ResolveTable(CTblProperties* direct) {
  ISmartPtr<CTableStyleSet> set = MakeRef<CTableStyleSet>();
  if (direct && direct->GetTableStyle())
    if (ISmartPtr<CTableStyleSet> style = GetStyleTableStyle(direct->GetTableStyle())) set->Merge(*style);
  set->ApplyTableProperties(direct);
  return set;
}

// The stack holds a reference, so the set stays alive while its cells are resolved. Each push
// needs one later call with null; for nested tables the inner one must be popped first. A pop on
// an empty stack does nothing.
void CStyles::PushTableStyle(CTableStyleSet* set) {
  if (set) {
    m_tableStack.push_back(ISmartPtr<CTableStyleSet>(set));
  } else if (!m_tableStack.empty()) {
    m_tableStack.pop_back();
  }
}

ISmartPtr<CParagraphProperties> CStyles::GetNumberingLevel(const CParagraphProperties* paragraph,
                                                           const char16_t** paragraphStyle) {
  // Cleared before the early exits so that the caller never reads a stale style. A style can also
  // come back alongside a null level, which is why ResolveParagraph tests the two separately.
  if (paragraphStyle) *paragraphStyle = nullptr;
  ISmartPtr<CNumberingProperties> numbering = paragraph ? paragraph->GetNumbering() : nullptr;
  if (!numbering || !m_numbering) return nullptr;
  const char16_t* style = nullptr;
  ISmartPtr<CParagraphProperties> level = m_numbering->GetLevelParagraphProperties(
      numbering->GetNumId().value_or(0), numbering->GetLevel().value_or(0), &style);
  if (paragraphStyle) *paragraphStyle = style;
  return level;
}

// Begins with the defaults of FontRequest and overrides only what the run gives. Weight and slant
// follow the run's complex-script flag, while the font slot follows the script argument, so the
// two choices are independent.
FontRequest CStyles::GetFontRequest(const CRunProperties* run, int32_t script) const {
  FontRequest request;
  if (!run) return request;
  const bool complex = run->GetComplexScript().value_or(false);
  const std::optional<bool> bold = complex ? run->GetBoldComplex() : run->GetBold();
  const std::optional<bool> italic = complex ? run->GetItalicComplex() : run->GetItalic();
  if (bold.value_or(false)) request.Weight = 700;
  if (italic.value_or(false)) request.Style = 2;
  ISmartPtr<CRunFonts> fonts = run->GetRunFonts();
  if (!fonts) return request;
  // High ANSI also serves script values that match none of the tests below.
  CRunFonts::Slot slot = CRunFonts::SlotHighAnsi;
  if (script == ScriptAscii) slot = CRunFonts::SlotAscii;
  if (script == ScriptComplex) slot = CRunFonts::SlotComplexScript;
  if (script == ScriptEastAsian) slot = CRunFonts::SlotEastAsia;
  // A name written out in the run wins; the slot's theme font is consulted only without one. If
  // neither gives a name, the request keeps its default.
  const char16_t* name = fonts->Name(slot, false);
  if (Empty(name)) name = m_theme.GetTypeface(fonts->Name(slot, true));
  if (!Empty(name)) request.Name = name;
  return request;
}

// The cache goes by relationship id, so two ids that lead to the same picture are decoded and
// stored separately. Only successful decodes are stored.
ISmartPtr<Content::ISharedBitmap> CStyles::GetImage(const char16_t* id) {
  if (auto hit = m_images.find(Key(id)); hit != m_images.end()) return hit->second;
  ISmartPtr<OPC::Part> part = OpenRelatedPartById(m_package, m_mainPart.c_str(), id);
  if (!part) return nullptr;
  ISmartPtr<IStream> data;
  part->GetStream(data, false);
  if (!data) return nullptr;
  // Decoding has to begin at the first byte, wherever the stream stood when it was handed over.
  data->Rewind();
  // The one decoding route of pictures in laid-out documents, pixel budget included.
  ISmartPtr<Content::ISharedBitmap> bitmap = XHTML::DecodeSharedBitmap(data.Get());
  if (!bitmap) return nullptr;
  m_images[Key(id)] = bitmap;
  return bitmap;
}

WString CStyles::GetRelationshipTarget(const char16_t* id) const {
  Relationship found;
  if (!FindRelationshipById(m_package, m_mainPart.c_str(), id, found)) return WString();
  return found.Target;
}

}  // namespace TQ::OOXML::DOCX
