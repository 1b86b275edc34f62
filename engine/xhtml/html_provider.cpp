/*
 * Turns a source tree into the stream of entities that layout reads, and finds the stylesheets and
 * fonts they need. A concrete provider's NextNode makes the raw steps; NextEntity drops
 * undisplayed subtrees, resolves fonts and inserts the generated boxes. CollectStylesheets runs
 * first and moves the same walk forward, so the two share one position. The font cache and the
 * table of shared styles belong to the base provider. The XHTML provider has a walk of its own,
 * which closes a paragraph when a block turns up inside it.
 */
#include "engine/xhtml/html_provider.h"

#include <algorithm>
#include <functional>

#include "engine/content/text/rich_font_stream.h"
#include "engine/documents/doc_loader.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/text/string_utils.h"
#include "engine/foundation/text/utf8.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/os/system_tools.h"
#include "engine/xhtml/css/html_document.h"
#include "engine/xhtml/layout/css_font_finder.h"
#include "engine/xhtml/provider_walk.h"
#include "engine/xhtml/style.h"
#include "engine/xhtml/url_parts.h"

namespace TQ::XHTML {

namespace {

AString ToUtf8(const WString& text) {
  return Utf16ToUtf8<AString>(std::u16string_view(text.data(), text.size()));
}

WString FromUtf8(const char* text) {
  if (!text || !*text) return WString();
  return OS::CSystemTools::Instance()->MultiByteToWide(
      text, static_cast<int32_t>(std::char_traits<char>::length(text)), 65001);
}

void LogSkippedImport(const WString& path, const char* why) {
  if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(2))
    LogLine(log) << "TQ: stylesheet " << path << " not loaded: " << why << "\n";
}

}  // namespace

CBaseHTMLProvider::CBaseHTMLProvider(IStyle* rootStyle, CSS::CManager* defaultManager,
                                     ICssFontFinder* fontFinder)
    : m_rootStyle(rootStyle), m_defaultManager(defaultManager), m_fontFinder(fontFinder) {}

void CBaseHTMLProvider::ApplyStyles(CSS::INodeStyler* styler, bool defaultSheetOnly) {
  if (defaultSheetOnly) {
    if (m_defaultManager) m_defaultManager->StyleNode(styler, nullptr);
    return;
  }
  const AString inline_ = styler->GetAttribute(u"style");
  StyleNode(styler, inline_.empty() ? nullptr : inline_.c_str());
}

void CBaseHTMLProvider::AddStyleText(std::string_view text) {
  CSS::CManager::AddStyleText(AString(text).c_str());
}

// Reads the walk from the current entity up to the first content after the body opens, and leaves
// that entity in `first`. The walk has already moved onto it, so the caller has to handle `first`
// before asking NextEntity for more. Without a body the whole walk is used up and both `body` and
// `first` end up null.
void CBaseHTMLProvider::CollectStylesheets(ISmartPtr<CEntity>& first, ILoadProvider* loader,
                                           ISmartPtr<CEntity>& body, WString& title) {
  body = nullptr;
  IDocLoader* document = dynamic_cast<IDocLoader*>(loader);
  const char16_t* documentPath = document ? document->GetDocumentPath() : nullptr;
  const WString path = documentPath ? WString(documentPath) : WString();
  const CUrlParts folder = CUrlParts(path, nullptr).GetFolder();
  const auto resolve = [&](const WString& reference) {
    return document ? CUrlParts(reference, &folder).ToString(true) : reference;
  };
  ISmartPtr<CEntity> entity = m_current;
  while (entity) {
    const int32_t kind = entity->GetKind();
    // Kinds up to KindUnknown are document structure: a paragraph or a text ends the search, while
    // the closing of the body itself does not.
    if (kind > KindUnknown && body) break;
    if (kind == KindBody && entity->IsOpenContainer()) {
      body = entity;
    } else if (kind == KindHead && entity->IsOpenContainer()) {
      bool inTitle = false;
      for (;;) {
        NextEntity(entity);
        if (!entity || (entity->GetKind() == KindHead && entity->IsClosed())) break;
        switch (entity->GetKind()) {
          case KindTitle:
            inTitle = entity->IsOpenContainer();
            break;
          case KindText:
            if (inTitle) title = entity->GetText();
            break;
          case KindStyle: {
            if (entity->GetText().empty()) break;
            ISmartPtr<CSS::IStylesheet> sheet = ISmartPtr<CSS::IStylesheet>::Adopt(
                CSS::CStylesheet::FromText(ToUtf8(entity->GetText()).c_str()));
            if (!sheet) break;
            // Imports go in before the sheet that names them, because CSS ranks imported rules
            // ahead of the sheet's own, which then win a tie.
            if (document)
              for (uint32_t i = 0; i < sheet->GetImportCount(); ++i)
                LoadLinkedStylesheet(resolve(FromUtf8(sheet->GetImportHref(i))), loader);
            AddStylesheet(sheet.Get(), path);
            break;
          }
          case KindLink: {
            if (!loader) break;
            const WString rel = WStringToLower(entity->GetAttributeText(u"rel"));
            if (rel == u"stylesheet") LoadLinkedStylesheet(resolve(entity->GetText()), loader);
            break;
          }
          default:
            break;
        }
      }
      if (!entity) break;
    }
    NextEntity(entity);
  }
  first = entity;
}

void CBaseHTMLProvider::LoadLinkedStylesheet(const WString& path, ILoadProvider* loader) {
  tq_vector<WString> chain;
  LoadSheetInChain(path, loader, chain);
}

// Loads one sheet with its imports, depth first. `chain` holds the paths from the outermost sheet
// down to the one being loaded, not those already finished: A importing B importing A stops at the
// second A, while a sheet imported from two places is added both times.
void CBaseHTMLProvider::LoadSheetInChain(const WString& path, ILoadProvider* loader,
                                         tq_vector<WString>& chain) {
  if (!loader || path.empty()) return;
  for (const WString& link : chain)
    if (link == path) return LogSkippedImport(path, "it imports itself");
  if (chain.size() >= kMaxImportDepth) return LogSkippedImport(path, "imports nest too deep");
  if (m_linkedSheets >= kMaxLinkedSheets)
    return LogSkippedImport(path, "the document has too many stylesheets");
  ISmartPtr<IStream> stream = loader->Load(path.c_str(), u"text/css");
  ISmartPtr<CSS::IStylesheet> sheet;
  if (auto* cached = dynamic_cast<ILoadProviderCss*>(loader->FindLoaded(path.c_str())))
    sheet = ISmartPtr<CSS::IStylesheet>::Adopt(cached->GetStylesheet());
  if (!stream && !sheet) return;
  if (!sheet) {
    try {
      sheet = ISmartPtr<CSS::IStylesheet>::Adopt(CSS::CStylesheet::FromStream(stream.Get()));
    } catch (const CException&) {
      // A sheet that cannot be read is skipped like one that is missing.
    }
    if (!sheet) return;
  }
  // Counts only sheets that could be read, with imports counted like linked ones.
  ++m_linkedSheets;
  IDocLoader* document = dynamic_cast<IDocLoader*>(loader);
  if (document && sheet->GetImportCount() > 0) {
    const char16_t* documentPath = document->GetDocumentPath();
    const CUrlParts documentFolder =
        CUrlParts(WString(documentPath ? documentPath : u""), nullptr).GetFolder();
    // Import references are relative to the importing sheet, not to the document: in
    // "css/main.css" the reference "a.css" means "css/a.css".
    const CUrlParts sheetFolder = CUrlParts(path, &documentFolder).GetFolder();
    chain.push_back(path);
    for (uint32_t i = 0; i < sheet->GetImportCount(); ++i)
      LoadSheetInChain(CUrlParts(FromUtf8(sheet->GetImportHref(i)), &sheetFolder).ToString(true), loader,
                       chain);
    chain.pop_back();
  }
  AddStylesheet(sheet.Get(), path);
}

namespace {

WString Decimal(uint32_t value) {
  WString text;
  do {
    text.insert(text.begin(), static_cast<char16_t>(u'0' + value % 10));
    value /= 10;
  } while (value);
  return text;
}

// One name of a family list, without the blanks and quotes around it.
std::u16string_view TrimFamily(std::u16string_view name) {
  auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; };
  while (!name.empty() && blank(name.front())) name.remove_prefix(1);
  while (!name.empty() && blank(name.back())) name.remove_suffix(1);
  // Only a matching pair is taken off; blanks inside it stay, and a lone quote remains part of the
  // name. The result is a view into the caller's list.
  if (name.size() >= 2 && (name.front() == u'"' || name.front() == u'\'') && name.back() == name.front())
    name = name.substr(1, name.size() - 2);
  return name;
}

}  // namespace

// Resolves the family list to one font and writes it to the style. Families are tried in order
// until one is available. The answer, fallback included, is cached under the list and the packed
// style, so a font that turns up later is not noticed while that entry stays.
void CBaseHTMLProvider::FindFont(IStyle* style) {
  if (!style) return;
  // Packs the style into 14 bits: the weight in steps of 50 in bits 0 to 7, the stretch in bits 8
  // to 11, the font style in bits 12 and 13. Weight 700, stretch 5 and style 1 give 0x00E + 0x500
  // + 0x1000 = 0x150E.
  const uint32_t styleKey = ((static_cast<uint32_t>(style->GetFontStretch()) << 8) & 0xFFF) |
                            (static_cast<uint32_t>(style->GetFontWeight() / 50) & 0xFF) |
                            ((static_cast<uint32_t>(style->GetFontStyle()) << 12) & 0x3FFF);
  const std::u16string_view families = style->GetFontFamily();
  // Every element asks: the key is built in a buffer kept between calls, so that only a new
  // key allocates. The packed style fits one unit; as the key's last two units after a null, it
  // cannot run into the families.
  m_fontKey.assign(families);
  m_fontKey += u'\0';
  m_fontKey += static_cast<char16_t>(styleKey);
  // Runs of elements mostly ask for the same fonts: the last answer first.
  auto found = m_lastFont != m_fonts.end() && m_lastFont->first == m_fontKey
                   ? m_lastFont
                   : m_fonts.find(std::u16string_view(m_fontKey));
  if (found == m_fonts.end()) {
    WString chosen;
    ISmartPtr<IRefObject> font;
    bool available = false;
    // For "Foo, 'Bar'", 10 units long, the first round takes "Foo" and sets `start` to 4; the
    // second ends at 10 and sets it to 11, which ends the loop. An empty list gives one empty name
    // and so reaches the fallback.
    for (size_t start = 0; !available && start <= families.size();) {
      size_t end = families.find(u',', start);
      if (end == std::u16string_view::npos) end = families.size();
      const std::u16string_view name = TrimFamily(families.substr(start, end - start));
      start = end + 1;
      if (name.empty()) continue;
      WString family(name);
      uint32_t answerStyle = styleKey;
      // Answer 1 settles on the name alone. Answer 2 goes on to the application's font stream when
      // there is a finder, and other answers go to the document's own font faces.
      const int32_t answer = CApp::Instance()->RequestFont(family, answerStyle, 1 | 2);
      if (answer == 1) {
        chosen = family;
        available = true;
      } else if (answer == 2 && !m_fontFinder) {
        // Without a finder a registered family is still drawn by name.
        chosen = family;
        available = true;
      } else if (answer == 2) {
        const WString fontKey = WString(name) + Decimal(styleKey);
        // Tried without a stream first, so that the application's font is fetched only when the
        // finder has none under this key.
        ISmartPtr<Content::IRichFontStream> registered = m_fontFinder->AddFontStream(fontKey, nullptr);
        if (!registered) {
          ISmartPtr<IStream> stream;
          CApp::Instance()->GetCustomFontStream(stream, WString(name).c_str(), styleKey);
          if (stream) registered = m_fontFinder->AddFontStream(fontKey, stream.Get());
        }
        if (registered) {
          chosen = family;
          font = ISmartPtr<IRefObject>(registered.Get());
          available = true;
        }
      } else if (m_fontFinder) {
        if (const char16_t* source = FindFontFace(name, styleKey)) {
          if (ISmartPtr<Content::IRichFontStream> file = m_fontFinder->FindFontFile(WString(source))) {
            chosen = WString(name);
            font = ISmartPtr<IRefObject>(file.Get());
            available = true;
          }
        }
      }
    }
    if (!available) {
      chosen = m_rootStyle ? WString(m_rootStyle->GetFontFamily()) : WString();
      if (chosen.empty()) chosen = u"Arial";
    }
    found = m_fonts.emplace(WString(m_fontKey), std::make_pair(std::move(chosen), std::move(font))).first;
  }
  m_lastFont = found;
  const auto& [family, font] = found->second;
  if (font || std::u16string_view(family) != families) style->SetFont(family, font.Get());
}

// A style may pass from one element to an alike one only while no rule asks for an element's
// position, in this manager or in the default one.
bool CBaseHTMLProvider::SharesStyles() const {
  return m_shareStyles && !TestsPosition() && !(m_defaultManager && m_defaultManager->TestsPosition());
}

// Caches the base lookup in one row per parser tag. In kindPlusOne 0 means not looked up yet, so
// KindHtml, which is 0, is stored as 1. Numbers from 1024 up, such as the UINT32_MAX of tags the
// parser has no number for, are looked up each time and never grow the table.
int32_t CBaseHTMLProvider::LookupKnownTagKind(uint32_t index, const char* name, bool& authorStyles) {
  // Tables of a few hundred entries: one row per tag the parser knows.
  constexpr uint32_t kMaxKnownTags = 1024;
  if (index >= kMaxKnownTags) return IXHTMLProvider::LookupKnownTagKind(index, name, authorStyles);
  if (index >= m_knownTags.size()) m_knownTags.resize(index + 1);
  KnownTag& row = m_knownTags[index];
  if (row.kindPlusOne == 0) {
    bool author = false;
    const int32_t kind = IXHTMLProvider::LookupKnownTagKind(index, name, author);
    row.kindPlusOne = static_cast<int8_t>(kind + 1);
    row.authorStyles = author;
  }
  // The flag is left as it is for tags outside the table, as the lookup by name does.
  if (row.kindPlusOne - 1 != KindUnknown) authorStyles = row.authorStyles;
  return row.kindPlusOne - 1;
}

namespace {

// Slots of the shared-style table: twice the styles kept, so that a probe stays short.
constexpr size_t kKeptStyles = 1 << 14;
constexpr size_t kSharedSlots = kKeptStyles * 2;

uint64_t SharedKeyHash(std::string_view key) { return std::hash<std::string_view>()(key); }

}  // namespace

void CBaseHTMLProvider::ClearSharedStyles() {
  m_sharedStyles.clear();
  std::fill(m_sharedSlots.begin(), m_sharedSlots.end(), SharedSlot{});
}

// Finds the style kept under an equal key. `shareable` tells whether sharing is allowed at all, so
// null with the flag set means that a newly made style may be kept. The pointer is borrowed:
// clearing the table drops the table's reference.
IStyle* CBaseHTMLProvider::FindSharedStyle(std::string_view key, bool& shareable) {
  shareable = SharesStyles();
  if (!shareable) return nullptr;
  // A sheet added on the way (a body's link colour) may style alike elements apart.
  const uint64_t rules =
      (uint64_t{m_defaultManager ? m_defaultManager->GetRulesAdded() : 0} << 32) | GetRulesAdded();
  if (rules != m_sharedRules) {
    ClearSharedStyles();
    m_sharedRules = rules;
    return nullptr;
  }
  // This also keeps the probe from indexing the slots before KeepSharedStyle has allocated them.
  if (m_sharedStyles.empty()) return nullptr;
  const uint64_t hash = SharedKeyHash(key);
  const uint32_t tag = static_cast<uint32_t>(hash >> 32);
  // Linear probing from the low 15 bits of the hash, wrapping at the end. The upper 32 bits, kept
  // in the slot, sort out other keys before any string is compared. At most half the slots are
  // taken, so an empty one always ends the search.
  for (size_t i = hash & (kSharedSlots - 1);; i = (i + 1) & (kSharedSlots - 1)) {
    const SharedSlot& slot = m_sharedSlots[i];
    if (slot.entry == 0) return nullptr;
    if (slot.hash == tag) {
      const auto& [kept, style] = m_sharedStyles[slot.entry - 1];
      if (std::string_view(kept) == key) return style.Get();
    }
  }
}

void CBaseHTMLProvider::KeepSharedStyle(std::string_view key, IStyle* style) {
  // Bounded: a page of ever new elements keeps the styles of its latest ones. A kept style holds
  // its parent style, so no other style can take that address while the key names it.
  if (!style || !m_shareStyles) return;
  if (m_sharedSlots.empty()) m_sharedSlots.resize(kSharedSlots);
  // Clearing has to come before the probe, as it empties the slots among which the probe chooses.
  if (m_sharedStyles.size() >= kKeptStyles) ClearSharedStyles();
  const uint64_t hash = SharedKeyHash(key);
  const uint32_t tag = static_cast<uint32_t>(hash >> 32);
  size_t i = hash & (kSharedSlots - 1);
  for (;; i = (i + 1) & (kSharedSlots - 1)) {
    const SharedSlot& slot = m_sharedSlots[i];
    if (slot.entry == 0) break;
    // The first style kept under a key stays, as an element styled meanwhile may hold it.
    if (slot.hash == tag && std::string_view(m_sharedStyles[slot.entry - 1].first) == key) return;
  }
  m_sharedStyles.emplace_back(AString(key), ISmartPtr<IStyle>(style));
  // The entry is the index plus one: the first style gets 1 and is read back from
  // m_sharedStyles[0], which leaves 0 to mark a free slot.
  m_sharedSlots[i] = SharedSlot{tag, static_cast<uint32_t>(m_sharedStyles.size())};
}

void CBaseHTMLProvider::SetStyleSharing(bool on) {
  m_shareStyles = on;
  ClearSharedStyles();
}

// Finds the nearest open container below `entity` on the stack, or from the top when `entity` is
// null or not on it. Closed ones are passed over: with html and body open and a closed p on top,
// the answer is body. `out` is null when none is open.
void CBaseHTMLProvider::FindParent(ISmartPtr<CEntity>& out, CEntity* entity) {
  out = nullptr;
  size_t top = m_stack.size();
  if (entity)
    for (size_t i = m_stack.size(); i-- > 0;)
      if (m_stack[i].Get() == entity) {
        top = i;
        break;
      }
  for (size_t i = top; i-- > 0;)
    if (m_stack[i]->IsOpenContainer()) {
      out = m_stack[i];
      return;
    }
}

// Gives the next entity to lay out, with its font resolved. A ::before box follows the opening of
// its container; an ::after box precedes the closing, while the container waits in m_pending. A p
// with both comes out as p open, ::before, content, ::after, p closed.
void CBaseHTMLProvider::NextEntity(ISmartPtr<CEntity>& out) {
  if (m_pending) {
    out = std::exchange(m_pending, nullptr);
    return;
  }
  for (;;) {
    NextNode(out);
    if (!out) return;
    // Everything inside an undisplayed container is dropped until that same entity comes back
    // closed, and its closing is dropped with it.
    if (m_hidden) {
      if (out.Get() == m_hidden.Get() && out->IsClosed()) m_hidden = nullptr;
      continue;
    }
    IStyle* style = out->GetStyle();
    if (style && style->GetDisplay() == 0) {
      if (out->IsOpenContainer()) m_hidden = out;
      continue;
    }
    FindFont(style);
    if (out->IsOpenContainer()) {
      if (CEntity* before = out->GetGenerated(1)) {
        FindFont(before->GetStyle());
        m_pending = ISmartPtr<CEntity>(before);
      }
    } else if (out->IsClosedContainer()) {
      if (CEntity* after = out->GetGenerated(2)) {
        FindFont(after->GetStyle());
        m_pending = out;
        out = ISmartPtr<CEntity>(after);
      }
    }
    return;
  }
}

CGumboProvider::CGumboProvider(CHtmlNode* root, IStyle* rootStyle, CSS::CManager* defaultManager,
                               ICssFontFinder* fontFinder)
    : CBaseHTMLProvider(rootStyle, defaultManager, fontFinder) {
  if (!root) return;
  m_current = CEntity::Create(root, this, m_rootStyle.Get());
  if (m_current->IsPassedOver()) m_current = nullptr;
}

int32_t CGumboProvider::LookupElementKind(const WString& tag, bool& authorStyles) {
  return LookupHtmlElementKind(tag, authorStyles);
}

namespace {

// Lets the walk template step through the HTML parser's tree; Of leads from an entity back to its
// node.
struct HtmlNodes {
  static CHtmlNode* FirstChild(CHtmlNode* node) { return node->FirstChild(); }
  static CHtmlNode* NextSibling(CHtmlNode* node) { return node->NextSibling(); }
  static CHtmlNode* Parent(CHtmlNode* node) { return node->GetParent(); }
  static CHtmlNode* Of(CEntity* entity) { return entity->GetHtmlNode(); }
};

}  // namespace

void CGumboProvider::NextNode(ISmartPtr<CEntity>& out) {
  WalkNextNode<CHtmlNode, HtmlNodes>(*this, m_current, m_stack, m_flattened, m_descend, out);
}

CXHTMLProvider::CXHTMLProvider(XML::Node* root, IStyle* rootStyle, CSS::CManager* defaultManager,
                               ICssFontFinder* fontFinder)
    : CBaseHTMLProvider(rootStyle, defaultManager, fontFinder), m_node(root) {
  if (!root) return;
  m_current = CEntity::Create(root, this, m_rootStyle.Get());
  // Both are cleared together, because NextNode loops on m_node and uses m_current without a
  // check.
  if (m_current->IsPassedOver()) {
    m_current = nullptr;
    m_node = nullptr;
  }
}

int32_t CXHTMLProvider::LookupElementKind(const WString& tag, bool& authorStyles) {
  return LookupHtmlElementKind(tag, authorStyles);
}

// Makes `entity` the current one, unless it is a block inside an open paragraph. HTML ends a
// paragraph there, so the open containers down to the paragraph are closed first, while the entity
// waits in m_waiting and m_node stays where it is. For a div inside b inside p, successive calls
// give b closed, p closed, then the div.
void CXHTMLProvider::Arrive(ISmartPtr<CEntity> entity, ISmartPtr<CEntity>& out) {
  if (entity->IsBlockDisplay()) {
    for (size_t i = m_stack.size(); i-- > 0;) {
      if (m_stack[i]->GetKind() != KindParagraph || !m_stack[i]->IsOpenContainer()) continue;
      // Close the innermost open container down to the paragraph, one per call.
      for (size_t k = m_stack.size(); k-- > i;) {
        if (!m_stack[k]->IsOpenContainer()) continue;
        m_stack[k]->Close();
        m_waiting = entity;
        out = m_stack[k];
        return;
      }
    }
  }
  m_node = entity->GetSourceXmlNode();
  m_current = entity;
  out = entity;
}

// Makes one step over the XML tree. A container comes out open, goes on m_stack when its first
// child is reached, and comes out closed when the children are done; one without children is
// closed without being stacked. Entities that are passed over do not end the loop, so the step
// goes on to the next node.
void CXHTMLProvider::NextNode(ISmartPtr<CEntity>& out) {
  out = nullptr;
  while (m_node) {
    if (m_waiting) {
      Arrive(std::exchange(m_waiting, nullptr), out);
    } else if (std::exchange(m_reopen, false)) {
      // Tested before the open-container case: a reopened paragraph counts as open and would
      // otherwise have its children walked a second time.
      m_current->Close();
      out = m_current;
    } else if (m_current->IsOpenContainer()) {
      XML::Node* child = m_node->GetFirstChild();
      if (!child) {
        m_current->Close();
        out = m_current;
      } else if (m_stack.size() >= kMaxOpenEntities) {
        // Past the cap the container comes out empty and its content follows it.
        m_current->Close();
        m_descend = true;
        out = m_current;
      } else {
        m_stack.push_back(m_current);
        Arrive(CEntity::Create(child, this, m_current->GetStyle()), out);
      }
    } else {
      ISmartPtr<CEntity> parent;
      // Closed containers do not count here, so text that follows a div inside a p is styled under
      // the body, not under the interrupted p.
      FindParent(parent, nullptr);
      XML::Node* next = nullptr;
      if (std::exchange(m_descend, false)) {
        m_flattened.push_back(m_node);
        next = m_node->GetFirstChild();
      } else if (m_current->GetSourceXmlNode() == m_node && WalksIntoTransparent(*m_current, parent.Get()) &&
                 m_node->GetFirstChild()) {
        // After a flattened node's last child the walk stands on that node with the child's entity
        // still current: only the element's own entity leads into its content.
        m_flattened.push_back(m_node);
        next = m_node->GetFirstChild();
      } else {
        next = m_node->GetNextSibling();
      }
      if (next) {
        Arrive(CEntity::Create(next, this, parent ? parent->GetStyle() : m_rootStyle.Get()), out);
      } else if (!m_flattened.empty() && m_node->GetParent() == m_flattened.back()) {
        // The end of a flattened container's children: go on after the container.
        m_node = m_flattened.back();
        m_flattened.pop_back();
        continue;
      } else {
        // No sibling is left, so the walk steps up. An empty stack means that the parent lies
        // above the root, and the walk ends.
        m_node = m_node->GetParent();
        if (!m_node || m_stack.empty()) {
          m_node = nullptr;
          m_current = nullptr;
          return;
        }
        m_current = m_stack.back();
        m_stack.pop_back();
        if (m_current->IsOpenContainer()) {
          m_current->Close();
          out = m_current;
        } else if (m_current->GetKind() == KindParagraph) {
          // A block closed this paragraph early. Its end now yields an empty paragraph, opened
          // here and closed by the next call, as HTML parsing does for a paragraph end tag with no
          // open paragraph.
          ISmartPtr<CEntity> parent;
          FindParent(parent, nullptr);
          m_current->Reopen(parent ? parent->GetStyle() : nullptr);
          m_reopen = true;
          out = m_current;
        } else {
          // This container was closed early together with its paragraph, so its end yields nothing
          // and the next round moves on to its sibling.
          continue;
        }
      }
    }
    if (out && !out->IsPassedOver()) return;
  }
}

}  // namespace TQ::XHTML
