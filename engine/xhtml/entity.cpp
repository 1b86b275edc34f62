/*
 * Turns a node of an HTML or XML source into an entity with a kind, a text and a style. Create
 * makes the entity bare and ReadNode fills it: a text takes a style shared by the texts of its
 * parent style and is then collapsed and case-mapped, while an element gets its kind from a tag
 * table and its style from rules and attributes. The provider supplies the rules, the ancestors
 * and the table of shared styles, so parents are asked of it and not stored here. Memory of
 * released entities is reused per thread.
 */
#include "engine/xhtml/entity.h"

#include <sanitizer/asan_interface.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "engine/foundation/records/color_record.h"
#include "engine/foundation/text/string_utils.h"
#include "engine/foundation/text/utf8.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/os/locale.h"
#include "engine/os/system_tools.h"
#include "engine/xhtml/css/html_document.h"
#include "engine/xhtml/css/style_keys.h"
#include "engine/xhtml/css/value.h"
#include "engine/xhtml/style.h"
#include "engine/xhtml/xhtml_provider.h"

namespace TQ::XHTML {

namespace {

// What a tag name stands for: the entity's kind, and whether the provider's rules run a second
// time after the presentation attributes.
struct TagRow {
  int32_t kind;
  bool authorStyles;
};

// Looked up by a view of the name, so that a lookup copies nothing.
struct TagHash {
  using is_transparent = void;
  // Stored names convert to a view as well, so a key and a looked-up view go through the same
  // hash. is_transparent here and std::equal_to<> in the table together let find take the view
  // directly.
  size_t operator()(std::u16string_view tag) const { return std::hash<std::u16string_view>()(tag); }
};
using TagTable = std::unordered_map<std::u16string, TagRow, TagHash, std::equal_to<>>;

// emplace leaves an existing row alone, so a tag listed twice in one table keeps the kind and flag
// of its first listing.
void AddRows(TagTable& table, std::initializer_list<const char16_t*> tags, int32_t kind, bool authorStyles) {
  for (const char16_t* tag : tags) table.emplace(tag, TagRow{kind, authorStyles});
}

const TagTable& HtmlTags() {
  // Built on the first call; the language runs this initialisation once even when several threads
  // arrive together, and the table is only read afterwards.
  static const TagTable table = [] {
    TagTable t;
    AddRows(t, {u"html"}, KindHtml, false);
    AddRows(t, {u"head"}, KindHead, false);
    AddRows(t, {u"title"}, KindTitle, false);
    AddRows(t, {u"style"}, KindStyle, false);
    AddRows(t, {u"link"}, KindLink, false);
    AddRows(t, {u"body"}, KindBody, true);
    // The mbp names are stored with an underscore because Lookup rewrites the colon of "mbp:"
    // before it searches; a row spelled with the colon would not be found for them.
    AddRows(t, {u"mbp_nu", u"mbp_pagebreak", u"mbp_section", u"var", u"b", u"i", u"u", u"strong", u"strike"},
            KindGeneric, false);
    AddRows(t, {u"abbr",     u"acronym",   u"address", u"article", u"aside",   u"blockquote", u"caption",
                u"center",   u"cite",      u"code",    u"data",    u"dfn",     u"del",        u"dd",
                u"div",      u"dl",        u"dt",      u"em",      u"figure",  u"figcaption", u"footer",
                u"h1",       u"h2",        u"h3",      u"h4",      u"h5",      u"h6",         u"header",
                u"hgroup",   u"ins",       u"kbd",     u"li",      u"main",    u"mark",       u"nav",
                u"ol",       u"pagebreak", u"pre",     u"q",       u"section", u"samp",       u"span",
                u"small",    u"sub",       u"sup",     u"time",    u"ul",      u"tt",         u"form",
                u"fieldset", u"legend",    u"label",   u"meter"},
            KindGeneric, true);
    AddRows(t, {u"p"}, KindParagraph, true);
    AddRows(t, {u"a"}, KindAnchor, true);
    // KindFont lasts only until the attributes are mapped: MapPresentationAttributes then changes
    // the entity to KindGeneric.
    AddRows(t, {u"font"}, KindFont, false);
    AddRows(t, {u"table"}, KindTable, true);
    AddRows(t, {u"tbody"}, KindTableBody, true);
    AddRows(t, {u"thead"}, KindTableHead, true);
    AddRows(t, {u"tfoot"}, KindTableFoot, true);
    AddRows(t, {u"tr"}, KindTableRow, true);
    AddRows(t, {u"td"}, KindTableCell, true);
    AddRows(t, {u"th"}, KindTableHeaderCell, true);
    AddRows(t, {u"img"}, KindImage, true);
    AddRows(t, {u"svg"}, KindSvg, true);
    AddRows(t, {u"hr"}, KindRule, true);
    AddRows(t, {u"br"}, KindLineBreak, false);
    AddRows(t, {u"wbr"}, KindWordBreak, false);
    AddRows(t, {u"input", u"button", u"select", u"textarea"}, KindFormControl, true);
    // Scripts and their fallbacks, embedded media and frames, a list's choices, ruby parentheses
    // and the head's metadata: none of their text belongs to the page as laid out. Of a book's
    // switch, only the default is shown: its cases need what this system does not render.
    AddRows(t,
            {u"script", u"noscript", u"template", u"iframe", u"object", u"embed", u"video", u"audio",
             u"canvas", u"datalist", u"option", u"optgroup", u"rp", u"meta", u"base", u"epub:case"},
            KindSkipped, false);
    return t;
  }();
  return table;
}

const TagTable& FictionBookTags() {
  static const TagTable table = [] {
    TagTable t;
    // No row of this table asks for the second pass of rules. Some names also differ in kind from
    // the HTML table: title is an ordinary generic element here, and cite and code lack the flag
    // they have there.
    AddRows(t, {u"body"}, KindBody, false);
    AddRows(t, {u"bodyex"}, KindBodyEx, false);
    AddRows(
        t,
        {u"annotation", u"cite", u"code", u"date", u"div", u"epigraph", u"emphasis", u"section", u"title",
         u"text-author", u"stanza", u"strong", u"strikethrough", u"subtitle", u"sub", u"sup", u"span", u"v"},
        KindGeneric, false);
    AddRows(t, {u"p"}, KindParagraph, false);
    AddRows(t, {u"a"}, KindAnchor, false);
    AddRows(t, {u"table"}, KindTable, false);
    AddRows(t, {u"tr"}, KindTableRow, false);
    AddRows(t, {u"td"}, KindTableCell, false);
    AddRows(t, {u"th"}, KindTableHeaderCell, false);
    AddRows(t, {u"image"}, KindImage, false);
    AddRows(t, {u"empty-line"}, KindLineBreak, false);
    // The book's metadata, its stored images and its stylesheet.
    AddRows(t, {u"description", u"binary", u"stylesheet"}, KindSkipped, false);
    return t;
  }();
  return table;
}

// For an unknown tag authorStyles is left untouched, so the caller must set it beforehand. A name
// needs more than five units to be renamed: "mbp:nu" has six and is looked up as "mbp_nu".
int32_t Lookup(const TagTable& table, const WString& tag, bool& authorStyles) {
  const bool mobi = tag.size() > 5 && tag.compare(0, 4, u"mbp:") == 0;
  const WString renamed = mobi ? MobiTagName(tag) : WString();
  // Binds to the caller's string unless a renamed copy was needed, so the usual lookup copies no
  // name.
  const WString& name = mobi ? renamed : tag;
  const auto it = table.find(std::u16string_view(name.data(), name.size()));
  if (it == table.end()) return KindUnknown;
  authorStyles = it->second.authorStyles;
  return it->second.kind;
}

// White space as the ECMAScript \s class has it.
bool IsScriptSpace(char16_t c) {
  switch (c) {
    case u' ':
    case u'\t':
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// Each byte of a UTF-16 unit's low half: names and values of XML sources in the CSS engine's
// narrow form.
AString LowBytes(const char16_t* text) {
  // A null text gives an empty result, which lets GetAttribute pass on the value of a missing
  // attribute unchecked. Only the low byte survives: U+0141 comes out as the byte 0x41.
  AString out;
  if (text)
    for (const char16_t* p = text; *p; ++p) out += static_cast<char>(*p & 0xFF);
  return out;
}

WString FromUtf8(std::string_view text) {
  // Empty text returns before the system tools are asked. 65001 in the call below is the code page
  // number of UTF-8.
  if (text.empty()) return WString();
  return OS::CSystemTools::Instance()->MultiByteToWide(text.data(), static_cast<int32_t>(text.size()), 65001);
}

AString ToUtf8(const WString& text) {
  return Utf16ToUtf8<AString>(std::u16string_view(text.data(), text.size()));
}

// The value of the attribute whose local name (after any prefix) is `name`; a prefixed `name`
// (a book's "l:href") is the attribute of exactly that name.
const char16_t* XmlAttributeByLocalName(XML::Node* node, const WString& name) {
  // Null for a missing node, a node that is not an element, or an attribute that is not there;
  // callers treat the three alike.
  if (!node || node->GetType() != XML::XmlElement) return nullptr;
  const bool qualified = name.find(u':') != WString::npos;
  for (XML::Attribute* a = node->GetFirstAttribute(); a; a = a->GetNext()) {
    const char16_t* full = a->GetName();
    if (!full) continue;
    std::u16string_view local(full);
    // A qualified name is compared whole, so "l:href" does not match an attribute written
    // "xlink:href".
    if (qualified) {
      if (local == std::u16string_view(name.data(), name.size())) return a->GetValue();
      continue;
    }
    // Drops everything through the first colon, so that "href" finds "l:href" as well as plain
    // "href". If an element has both, the one that comes first in the attribute list wins.
    if (const size_t colon = local.find(u':'); colon != std::u16string_view::npos)
      local.remove_prefix(colon + 1);
    if (local == std::u16string_view(name.data(), name.size())) return a->GetValue();
  }
  return nullptr;
}

// Table "rules" values: none 1, all 2, cols 3, rows 4, groups 5; 0 otherwise.
int32_t RulesOf(const AString& value) {
  AString lower;
  for (char c : value) lower += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  // The position in this list fixes the number returned: "Cols" is lower-cased, matches index 2
  // and gives 3. The table, row and cell mappings compare against these numbers, so the order must
  // stay.
  static const char* const kRules[] = {"none", "all", "cols", "rows", "groups"};
  for (int32_t i = 0; i < 5; ++i)
    if (lower == kRules[i]) return i + 1;
  return 0;
}

// Only a is lower-cased, and only in ASCII; b must already be in lower case or its capitals will
// not match.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    if (x != b[i]) return false;
  }
  return true;
}

const char* FontSizeOf(const AString& size) {
  // Only a single character is read as a size. An empty value or a longer one such as "+1" gives
  // the same 16px as size 3.
  if (size.size() != 1) return "16px";
  switch (size[0]) {
    case '0':
    case '1':
      return "10px";
    case '2':
      return "13px";
    case '3':
      return "16px";
    case '4':
      return "18px";
    case '5':
      return "24px";
    case '6':
      return "32px";
    case '7':
    case '8':
    case '9':
      return "48px";
    default:
      return "16px";
  }
}

}  // namespace

WString MobiTagName(const WString& tag) {
  // The replacement has the same length, so only unit 3 changes: "mbp:section" becomes
  // "mbp_section", the spelling of the tag tables. Other names, and those already renamed, come
  // back unchanged, so applying this twice does no harm.
  if (tag.size() > 5 && tag[0] == u'm' && tag[1] == u'b' && tag[2] == u'p' && tag[3] == u':') {
    WString name = tag;
    name[3] = u'_';
    return name;
  }
  return tag;
}

int32_t IXHTMLProvider::LookupKnownTagKind(uint32_t, const char* name, bool& authorStyles) {
  WString tag;
  // Goes through unsigned char so that a byte above 0x7F is not sign-extended into a unit of
  // 0xFF80 or more. A null name gives an empty tag. The tag's number is ignored here and the
  // lookup goes by name.
  for (const char* p = name; p && *p; ++p) tag += static_cast<char16_t>(static_cast<unsigned char>(*p));
  return LookupElementKind(MobiTagName(tag), authorStyles);
}

int32_t LookupHtmlElementKind(const WString& tag, bool& authorStyles) {
  return Lookup(HtmlTags(), tag, authorStyles);
}

int32_t LookupFictionBookElementKind(const WString& tag, bool& authorStyles) {
  return Lookup(FictionBookTags(), tag, authorStyles);
}

// Line ends become a single CR in both modes, and with preserve that is the only change. Otherwise
// "a \n\n b" first becomes "a \r\r b"; the blank and both CRs join into one blank, giving "a  b",
// and the last step leaves "a b".
WString CollapseEntityText(WString input, bool preserve) {
  // Most text has no line break, tab or double blank, and then every step below keeps it as it is.
  bool unchanged = true;
  // Stops at the first unit that a later step would change. The i == 0 test comes before input[i -
  // 1] is read, so a blank at the very start is accepted without looking before the text.
  for (size_t i = 0; i < input.size() && unchanged; ++i) {
    const char16_t c = input[i];
    unchanged = c != u'\r' && c != u'\n' &&
                (preserve || (c != u'\t' && (c != u' ' || i == 0 || input[i - 1] != u' ')));
  }
  if (unchanged) return input;
  WString text;
  text.reserve(input.size());
  for (size_t i = 0; i < input.size(); ++i) {
    if (input[i] == u'\r') {
      text += u'\r';
      // Skips the LF of a CR LF pair, which would otherwise add a second CR and show as two line
      // breaks in preserved text.
      if (i + 1 < input.size() && input[i + 1] == u'\n') ++i;
    } else {
      text += input[i] == u'\n' ? u'\r' : input[i];
    }
  }
  if (preserve) return text;
  // A run of white space reaching a run of CRs (and the CRs) becomes one blank; white space after
  // the last CR of a run stays for the next steps.
  WString joined;
  joined.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (!IsScriptSpace(text[i])) {
      joined += text[i++];
      continue;
    }
    // cr first passes the white space that is not a CR, then, if it stopped at a CR, the whole run
    // of CRs.
    size_t cr = i;
    while (cr < text.size() && IsScriptSpace(text[cr]) && text[cr] != u'\r') ++cr;
    // Only white space that reaches a CR is replaced, and then of any sort: a no-break space
    // before a line end goes with it, while one inside a line is copied unchanged.
    if (cr < text.size() && text[cr] == u'\r') {
      while (cr < text.size() && text[cr] == u'\r') ++cr;
      joined += u' ';
    } else {
      joined.append(text, i, cr - i);
    }
    // text[i] was white space, so cr has moved on by at least one unit and the loop always
    // advances.
    i = cr;
  }
  // Tabs to blanks, then runs of two or more blanks to one.
  WString out;
  out.reserve(joined.size());
  for (char16_t c : joined) {
    if (c == u'\t') c = u' ';
    // Compares with what was already written, so a tab next to a blank counts as part of the same
    // run. A single blank at the start is kept, as in the unchanged case above.
    if (c == u' ' && !out.empty() && out.back() == u' ') continue;
    out += c;
  }
  return out;
}

namespace {

// The blocks of released entities, at most kKept of them. Kept blocks stay poisoned for the
// address sanitizer, so that a use after release is still reported.
class CEntityBlocks {
 public:
  ~CEntityBlocks() {
    m_gone = true;
    while (Block* block = m_free) {
      // The link to the next block lies inside the poisoned memory, so the block must be
      // unpoisoned before next is read.
      ASAN_UNPOISON_MEMORY_REGION(block, sizeof(CEntity));
      m_free = block->next;
      MemFree(block);
    }
  }
  void* Take(size_t size) {
    Block* block = m_free;
    // Kept blocks are taken as the size of a CEntity; a request of another size, such as for a
    // larger derived class, goes to the allocator.
    if (size != sizeof(CEntity) || !block || m_gone) return MemAlloc(size);
    ASAN_UNPOISON_MEMORY_REGION(block, sizeof(CEntity));
    m_free = block->next;
    --m_count;
    return block;
  }
  void Give(void* memory) {
    // Released after the thread's own blocks went (an entity freed by a thread-exit destructor).
    if (m_gone || m_count >= kKept) return MemFree(memory);
    Block* block = static_cast<Block*>(memory);
    // The link is written while the block may still be accessed; poisoning has to come last.
    block->next = m_free;
    m_free = block;
    ++m_count;
    ASAN_POISON_MEMORY_REGION(block, sizeof(CEntity));
  }

 private:
  // Laid over the first bytes of a released entity, whose destructor has already run, so the list
  // needs no memory of its own.
  struct Block {
    Block* next;
  };
  static constexpr size_t kKept = 1024;
  Block* m_free = nullptr;
  size_t m_count = 0;
  bool m_gone = false;
};

// One list per thread, so taking and giving need no lock. An entity released on another thread
// than the one that made it joins the list of the releasing thread.
thread_local CEntityBlocks t_entityBlocks;

}  // namespace

void* CEntity::operator new(size_t size) { return t_entityBlocks.Take(size); }

void CEntity::operator delete(void* block) noexcept {
  if (block) t_entityBlocks.Give(block);
}

CEntity::CEntity(IXHTMLProvider* provider, IStyle* parentStyle) : m_provider(provider) {
  // Without a parent style m_style stays empty; Set and the other users of the style check for
  // that.
  if (parentStyle) m_style = parentStyle->CreateChildStyle();
}

CEntity::~CEntity() = default;

ISmartPtr<CEntity> CEntity::Create(CHtmlNode* node, IXHTMLProvider* provider, IStyle* parentStyle) {
  // The style is made once the node shows whether an earlier one left it.
  ISmartPtr<CEntity> entity = ISmartPtr<CEntity>::Adopt(new CEntity(provider, nullptr));
  entity->m_html = node;
  // The node must be set before this call, since ReadNode chooses its path by which of m_html and
  // m_xml is present.
  entity->ReadNode(parentStyle);
  return entity;
}

ISmartPtr<CEntity> CEntity::Create(XML::Node* node, IXHTMLProvider* provider, IStyle* parentStyle) {
  ISmartPtr<CEntity> entity = ISmartPtr<CEntity>::Adopt(new CEntity(provider, nullptr));
  entity->m_xml = node;
  entity->ReadNode(parentStyle);
  return entity;
}

// Makes the box of a pseudo-element. It keeps the owner's node, so tag name and attributes answer
// as the owner's, but has a child style of its own. ReadNode is not run; the text arrives later
// through the content property.
ISmartPtr<CEntity> CEntity::CreateGenerated(CEntity* owner) {
  ISmartPtr<CEntity> entity = ISmartPtr<CEntity>::Adopt(new CEntity(owner->m_provider, owner->m_style.Get()));
  entity->m_html = owner->m_html;
  entity->m_xml = owner->m_xml;
  entity->m_kind = KindGenerated;
  return entity;
}

void CEntity::ReadNode(IStyle* parentStyle) {
  if (m_html) {
    switch (m_html->GetKind()) {
      // For an HTML node kind 1 is an element and 2 a text. Any other kind gets a plain child
      // style and leaves with no text and no kind looked up.
      case 1:
        MapPresentationAttributes(parentStyle);
        break;
      case 2:
        // The style must be in place before SetText, which asks it for the white space mode and
        // the text transform.
        if (parentStyle) TakeTextStyle(parentStyle);
        SetText(m_html->GetText());
        break;
      default:
        if (parentStyle) m_style = parentStyle->CreateChildStyle();
        return;
    }
    // Gathers a style element's own text children as they stand, without the collapsing that
    // SetText does. The kind is known only after MapPresentationAttributes, so this has to follow
    // the switch.
    if (m_kind == KindStyle)
      for (CHtmlNode* child = m_html->FirstChild(); child; child = child->NextSibling())
        if (child->GetKind() == 2) m_text += child->GetText();
  } else if (m_xml) {
    switch (m_xml->GetType()) {
      case XML::XmlElement:
        MapPresentationAttributes(parentStyle);
        break;
      case XML::XmlText:
        if (parentStyle) TakeTextStyle(parentStyle);
        SetText(m_xml->GetText() ? WString(m_xml->GetText()) : WString());
        break;
      default:
        if (parentStyle) m_style = parentStyle->CreateChildStyle();
        return;
    }
    if (m_kind == KindStyle)
      for (XML::Node* child = m_xml->GetFirstChild(); child; child = child->GetNextSibling())
        if (child->GetType() == XML::XmlText && child->GetText()) m_text += child->GetText();
  }
}

void CEntity::TakeTextStyle(IStyle* parentStyle) {
  // No rule styles text: every text under one parent style has the same style, which nothing
  // changes once made.
  AString key(reinterpret_cast<const char*>(&parentStyle), sizeof parentStyle);
  // The kind byte keeps this key apart from the element keys made in MapPresentationAttributes,
  // which start with the same pointer bytes but carry another kind.
  key += static_cast<char>(KindText);
  bool shareable = false;
  if (IStyle* shared = m_provider ? m_provider->FindSharedStyle(key, shareable) : nullptr) {
    m_style = ISmartPtr<IStyle>(shared);
    return;
  }
  m_style = parentStyle->CreateChildStyle();
  // The provider says through shareable whether a missing style is worth keeping. Without a
  // provider it stays false and each text gets its own style.
  if (shareable) m_provider->KeepSharedStyle(key, m_style.Get());
}

void CEntity::SetText(WString text) {
  m_kind = KindText;
  // White space mode 2 of the style is the one that keeps tabs and runs of blanks. Collapsing
  // comes before the transform, so words are found in the final spacing.
  m_text = CollapseEntityText(std::move(text), m_style && m_style->GetWhiteSpace() == 2);
  switch (m_style ? m_style->GetTextTransform() : 0) {
    case 2:
      m_text = WStringToUpper(m_text);
      break;
    case 3:
      m_text = WStringToLower(m_text);
      break;
    case 1: {
      ISmartPtr<OS::ILocale> locale = OS::CSystemTools::Instance()->CreateLocale();
      // No unit has class -1, so the first unit of the text counts as following a break and can be
      // capitalised.
      int32_t previous = -1;
      for (char16_t& c : m_text) {
        const int32_t kind = CharBreakClass(locale.Get(), c);
        // Class 0 is the one treated as part of a word: a unit is raised only where the one before
        // it had another class. For "ab cd" these are the a and the c.
        if (kind == 0 && previous != 0) {
          const WString upper = WStringToUpper(WString(1, c));
          // The loop writes in place, so a unit whose upper case takes more than one unit is left
          // as it is.
          if (upper.size() == 1) c = upper[0];
        }
        previous = kind;
      }
      break;
    }
    default:
      break;
  }
}

void CEntity::Set(std::string_view name, std::string_view value) {
  // Without a style the property is dropped, so the mapping methods can call this without
  // checking.
  if (m_style) m_style->SetProperty(name, value);
}

void CEntity::MapSizeAttributes() {
  for (const char16_t* name : {u"width", u"height"}) {
    const AString value = Attribute(name);
    if (value.empty()) continue;
    // Only the first token is read. width="50%" is passed on as written, width="120" becomes
    // "120px", and other kinds, such as a number with a unit, set nothing.
    const CSS::CValue css(value);
    const std::string_view property = name[0] == u'w' ? "width" : "height";
    if (css.m_kind == CSS::ValuePercentage)
      Set(property, value);
    else if (css.m_kind == CSS::ValueNumber)
      Set(property, AString(css.m_token) + "px");
  }
}

void CEntity::AppendSourceAttributes(AString& key) const {
  if (m_html) return m_html->AppendAttributes(key);
  if (!m_xml || m_xml->GetType() != XML::XmlElement) return;
  // Names and values as their UTF-16 units, each ended by a zero unit: an XML source keeps them
  // in that form, and no unit of them is zero.
  const auto append = [&key](const char16_t* text) {
    // The length counts UTF-16 units, two bytes each. A null name or value adds just the ending
    // zero unit, so the alternation of name and value in the key is kept.
    if (text) key.append(reinterpret_cast<const char*>(text), std::char_traits<char16_t>::length(text) * 2);
    key.append(2, '\0');
  };
  for (XML::Attribute* a = m_xml->GetFirstAttribute(); a; a = a->GetNext()) {
    append(a->GetName());
    append(a->GetValue());
  }
}

int32_t CEntity::LookupKind(bool& authorStyles, uint32_t& knownTag) {
  // UINT32_MAX means that the tag has no number of its own; the style key is then built from the
  // tag's name.
  knownTag = UINT32_MAX;
  if (!m_provider) return KindUnknown;
  if (m_html) {
    // A tag the parser knows goes by its number, without making its name.
    if (const char* known = m_html->GetKnownTag(knownTag))
      return m_provider->LookupKnownTagKind(knownTag, known, authorStyles);
    return m_provider->LookupElementKind(MobiTagName(m_html->GetTagName()), authorStyles);
  }
  const char16_t* name = m_xml ? m_xml->GetName() : nullptr;
  return m_provider->LookupElementKind(MobiTagName(name ? WString(name) : WString()), authorStyles);
}

void CEntity::MapPresentationAttributes(IStyle* parentStyle) {
  bool authorStyles = false;
  uint32_t knownTag = UINT32_MAX;
  // Without a provider this gives KindUnknown, and that branch returns early; the code after it
  // can therefore use m_provider unchecked.
  m_kind = LookupKind(authorStyles, knownTag);
  // Elements of these kinds take their style from their name, their attributes, their parent's
  // style and the rules alone: one whose parent style, name and attributes an earlier element had
  // takes that element's style, unless the rules test places among siblings. The key is built in
  // a buffer kept between elements, so that only a key kept in the table allocates.
  thread_local AString keyBuffer;
  AString shareKey;
  bool shareable = false;
  if ((m_html || m_xml) && parentStyle && !m_style &&
      (m_kind == KindGeneric || m_kind == KindParagraph || m_kind == KindAnchor || m_kind == KindLineBreak) &&
      m_provider->SharesStyles()) {
    // Taken out while in use, should styling this element make another one meanwhile.
    shareKey = std::move(keyBuffer);
    shareKey.clear();
    shareKey.append(reinterpret_cast<const char*>(&parentStyle), sizeof parentStyle);
    shareKey += static_cast<char>(m_kind);
    // A known tag by its number, marked so that it never reads as a name.
    if (knownTag != UINT32_MAX) {
      // A name could otherwise begin with the same bytes as a number and give two different tags
      // one key.
      shareKey += '\1';
      shareKey.append(reinterpret_cast<const char*>(&knownTag), sizeof knownTag);
    } else {
      shareKey += GetTagName();
    }
    // Ends the tag, so that its last bytes cannot run into the first attribute name and make two
    // different elements look alike.
    shareKey += '\0';
    AppendSourceAttributes(shareKey);
    if (IStyle* shared = m_provider->FindSharedStyle(shareKey, shareable)) {
      // A found style already holds the result of the rules and attributes, so everything below is
      // skipped. The buffer is returned by hand because giveBack does not exist yet.
      m_style = ISmartPtr<IStyle>(shared);
      keyBuffer = std::move(shareKey);
      return;
    }
  }
  // Hands the buffer back on every way out below.
  struct GiveBack {
    AString& key;
    ~GiveBack() {
      // The larger buffer wins: one left by an element styled meanwhile is not replaced by a
      // smaller one, and an element that built no key leaves the buffer alone.
      if (key.capacity() > keyBuffer.capacity()) keyBuffer = std::move(key);
    }
  } giveBack{shareKey};
  if (parentStyle && !m_style) m_style = parentStyle->CreateChildStyle();
  if (m_kind == KindUnknown) {
    // Text inside an element this system does not know is still the document's; one the author
    // marked hidden keeps its content out of sight.
    m_transparent = !HasAttribute(u"hidden");
    return;
  }
  // A skipped element keeps a bare child style; no rule is applied and no attribute is read.
  if (m_kind == KindSkipped) return;
  // The order makes the cascade: these rules come first, then the presentation attributes, and
  // last the second pass at the end for tags flagged authorStyles. Moving a step changes which
  // value has the last word.
  m_provider->ApplyStyles(this, true);
  switch (m_kind) {
    case KindHtml:
    case KindHead:
    case KindStyle:
      return;
    case KindLink:
      m_text = GetAttributeText(u"href");
      return;
    case KindBody: {
      if (const AString text = Attribute(u"text"); !text.empty()) Set("color", text);
      // The link colour is meant for the anchors inside the body, so it is added as a rule for "a"
      // and not set on the body's own style.
      if (const AString link = Attribute(u"link"); !link.empty())
        m_provider->AddStyleText("a { color:" + link + "}");
      break;
    }
    case KindParagraph:
      if (const AString align = Attribute(u"align"); !align.empty()) Set("text-align", align);
      break;
    case KindFont: {
      m_kind = KindGeneric;
      if (AString face = Attribute(u"face"); !face.empty()) {
        if (face.find(' ') != AString::npos) face = "\"" + face + "\"";
        Set("font-family", face);
      }
      if (const AString color = Attribute(u"color"); !color.empty()) Set("color", color);
      if (HasAttribute(u"size")) {
        Set("font-size", FontSizeOf(Attribute(u"size")));
        return;
      }
      break;
    }
    case KindTable:
      MapTableAttributes();
      break;
    case KindTableRow:
      MapRowAttributes();
      break;
    case KindTableCell:
    case KindTableHeaderCell:
      MapCellAttributes();
      break;
    case KindImage:
      MapImageAttributes();
      break;
    case KindSvg:
      MapSizeAttributes();
      break;
    case KindRule: {
      const AString size = Attribute(u"size");
      // A missing attribute is replaced by a fixed default: height 0, full width, centred. The
      // color attribute fills the background, since the rule is described as a box and not as
      // text.
      Set("height", size.empty() ? AString("0") : size);
      const AString width = Attribute(u"width");
      Set("width", width.empty() ? AString("100%") : width);
      const AString align = Attribute(u"align");
      Set("text-align", align.empty() ? AString("center") : align);
      if (const AString color = Attribute(u"color"); !color.empty()) Set("background-color", color);
      break;
    }
    case KindWordBreak:
      // Becomes a text of one blank and leaves at once, so the steps below the switch do not run
      // for it.
      m_kind = KindText;
      m_text.assign(1, u' ');
      return;
    default:
      break;
  }
  if (HasAttribute(u"hidden")) Set("display", "none");
  // The type attribute matters only where the rules have already given the element a list style,
  // so the first pass must have run by now.
  if (m_style && m_style->GetListStyleType() != 0) {
    const AString type = Attribute(u"type");
    // A single character is matched with its case, since "A" and "a" ask for different numberings.
    // Longer values are read as a CSS token and matched without case, so "Disc" sets "disc".
    if (type.size() == 1) {
      switch (type[0]) {
        case '1':
          Set("list-style-type", "decimal");
          break;
        case 'A':
          Set("list-style-type", "upper-latin");
          break;
        case 'I':
          Set("list-style-type", "upper-roman");
          break;
        case 'a':
          Set("list-style-type", "lower-latin");
          break;
        case 'i':
          Set("list-style-type", "lower-roman");
          break;
        default:
          break;
      }
    } else if (type.size() > 1) {
      const CSS::CValue css(type);
      for (const char* keyword : {"circle", "disc", "square"})
        if (css.IsValue() && EqualsIgnoringCase(css.m_token, keyword)) Set("list-style-type", keyword);
    }
  }
  ISmartPtr<CEntity> parent;
  m_provider->FindParent(parent, nullptr);
  if (parent && parent->IsBlockDisplay() && m_kind != KindFormControl && m_style) {
    // Nearly every element inside a block takes this one: its value is read once per thread
    // (the style fills in its own number for the property on first use).
    thread_local const CSS::ParsedDeclaration transparent("background-color", "transparent", false);
    m_style->ApplyDeclaration(transparent);
  }
  if (authorStyles) m_provider->ApplyStyles(this, false);
  // Generated boxes are the element's own.
  if (shareable && !m_before && !m_after) m_provider->KeepSharedStyle(shareKey, m_style.Get());
}

void CEntity::MapTableAttributes() {
  MapSizeAttributes();
  // A recognised rules value chooses collapsed borders, and cellspacing is then not read. With
  // rules="all" and border="2" the table gets collapsed borders, 2px wide and outset.
  const int32_t rules = RulesOf(Attribute(u"rules"));
  if (rules == 0) {
    if (const AString spacing = Attribute(u"cellspacing"); !spacing.empty()) Set("border-spacing", spacing);
  } else {
    Set("border-collapse", "collapse");
  }
  const AString color = Attribute(u"bordercolor");
  Set("border-color", color.empty() ? AString("gray") : color);
  const AString border = Attribute(u"border");
  // atoi gives 0 for an empty or non-numeric text, so a missing border and border="0" take the
  // same way.
  if (std::atoi(border.c_str()) > 0) {
    Set("border-width", border + "px");
    Set("border-style", "outset");
  } else if (rules != 0) {
    if (rules == 2 && HasAttribute(u"bordercolor")) {
      Set("border-width", "3px");
      Set("border-style", "solid");
    } else {
      // In collapsed borders "hidden" wins over the borders of adjoining cells, so the table's
      // outer edge shows no line.
      Set("border-style", "hidden");
    }
  }
  if (const AString background = Attribute(u"bgcolor"); !background.empty())
    Set("background-color", background);
}

void CEntity::MapRowAttributes() {
  ISmartPtr<CEntity> table;
  FindEnclosingTable(table);
  // Rows draw borders only for rules value 4, "rows". "solid hidden" below means solid above and
  // below, hidden at the sides, which leaves only lines between rows.
  if (!table || RulesOf(table->Attribute(u"rules")) != 4) return;
  const AString color = table->Attribute(u"bordercolor");
  Set("border-color", color.empty() ? AString("gray") : color);
  Set("border-width", "1px");
  Set("border-style", "solid hidden");
}

void CEntity::MapCellAttributes() {
  // Sources are applied from the outside in: the row's attributes, then the table's, then the
  // cell's own. A cell with align="right" in a centred row therefore ends up right-aligned.
  ISmartPtr<CEntity> row;
  m_provider->FindParent(row, nullptr);
  if (row) {
    if (const AString align = row->Attribute(u"align"); !align.empty()) Set("text-align", align);
    if (const AString background = row->Attribute(u"bgcolor"); !background.empty())
      Set("background-color", background);
    if (const AString valign = row->Attribute(u"valign"); !valign.empty()) Set("vertical-align", valign);
  }
  ISmartPtr<CEntity> table;
  FindEnclosingTable(table);
  if (table) {
    const AString padding = table->Attribute(u"cellpadding");
    // cellpadding="4" gives 4px; a table without the attribute still gives its cells 1px.
    Set("padding", padding.empty() ? AString("1px") : padding + "px");
    const AString color = table->Attribute(u"bordercolor");
    Set("border-color", color.empty() ? AString("gray") : color);
    const int32_t rules = RulesOf(table->Attribute(u"rules"));
    // A full cell border needs either rules="all" or a positive table border with no recognised
    // rules value. Rules 4 and 5 set no border here; the lines of 4 come from MapRowAttributes.
    if ((rules == 0 && std::atoi(table->Attribute(u"border").c_str()) > 0) || rules == 2) {
      Set("border-width", "1px");
      Set("border-style", "inset");
    } else if (rules == 1) {
      Set("border-style", "hidden");
    } else if (rules == 3) {
      Set("border-width", "1px");
      // The counterpart of the row's style: hidden above and below, solid at the sides, so only
      // the lines between columns show.
      Set("border-style", "hidden solid");
    }
  }
  MapSizeAttributes();
  // The cell's own border changes just the width; the style stays the one chosen from the table
  // above.
  if (const AString border = Attribute(u"border"); std::atoi(border.c_str()) > 0)
    Set("border-width", border + "px");
  if (const AString color = Attribute(u"bordercolor"); !color.empty()) Set("border-color", color);
  if (const AString align = Attribute(u"align"); !align.empty()) Set("text-align", align);
  if (const AString background = Attribute(u"bgcolor"); !background.empty())
    Set("background-color", background);
  if (const AString valign = Attribute(u"valign"); !valign.empty()) Set("vertical-align", valign);
}

void CEntity::MapImageAttributes() {
  // A default that the align keywords further down replace, so it must be set first.
  Set("vertical-align", "bottom");
  MapSizeAttributes();
  const AString align = Attribute(u"align");
  if (EqualsIgnoringCase(align, "left")) {
    Set("float", "left");
    // Keeps the text that flows beside the image 3px away from it. hspace is read later and
    // replaces this margin when present.
    Set("margin-right", "3px");
  } else if (EqualsIgnoringCase(align, "right")) {
    Set("float", "right");
    Set("margin-left", "3px");
  } else {
    for (const char* keyword :
         {"top", "middle", "bottom", "baseline", "sub", "super", "text-top", "text-bottom"})
      if (EqualsIgnoringCase(align, keyword)) Set("vertical-align", align);
  }
  if (const AString space = Attribute(u"hspace"); !space.empty()) {
    Set("margin-left", space + "px");
    Set("margin-right", space + "px");
  }
  if (const AString space = Attribute(u"vspace"); !space.empty()) {
    Set("margin-top", space + "px");
    Set("margin-bottom", space + "px");
  }
  if (const AString border = Attribute(u"border"); !border.empty() && m_style) {
    const int value = std::atoi(border.c_str());
    if (value != 0) {
      ColorRecord rgb{};
      // The border takes the image's text colour as it stands at this moment. border="2" with
      // black text gives "2px solid #000000".
      ColorToRGBBytes(rgb, &m_style->GetColor());
      // The longest result has ten digits, ten fixed characters and six hexadecimal digits, 26 in
      // all, well within the buffer.
      char text[64];
      std::snprintf(text, sizeof text, "%upx solid #%02x%02x%02x", static_cast<unsigned>(value), rgb.data[0],
                    rgb.data[1], rgb.data[2]);
      Set("border", text);
    }
  }
}

AString CEntity::GetTagName() {
  if (!m_tagRead) {
    // A flag of its own, because an empty name is also a valid answer and must not be looked up
    // again on every call.
    m_tagRead = true;
    // A known tag's name is the parser's own lower-case ASCII text, which no conversion changes.
    if (const char* known = m_html ? m_html->GetTagNameRaw() : nullptr)
      m_tag = known;
    else if (m_html)
      m_tag = ToUtf8(MobiTagName(m_html->GetTagName()));
    else if (m_xml)
      m_tag = LowBytes(MobiTagName(m_xml->GetName() ? WString(m_xml->GetName()) : WString()).c_str());
  }
  return m_tag;
}

CSS::INodeStyler* CEntity::GetParent() {
  if (!m_provider) return nullptr;
  ISmartPtr<CEntity> parent;
  m_provider->FindParent(parent, this);
  // The parent stays on the provider's stack, which keeps it alive.
  return parent.Get();
}

AString CEntity::GetAttribute(const WString& name) {
  if (m_html) {
    const char* value = m_html->FindAttribute(name);
    // A missing attribute and an empty one both give an empty text; HasAttribute tells them apart,
    // as is needed for "hidden", which counts by its mere presence.
    return value ? AString(value) : AString();
  }
  return LowBytes(XmlAttributeByLocalName(m_xml, name));
}

bool CEntity::HasAttribute(const WString& name) {
  if (m_html) return m_html->HasAttribute(name);
  return XmlAttributeByLocalName(m_xml, name) != nullptr;
}

int32_t CEntity::SetProperty(std::string_view name, std::string_view value) {
  // content is the entity's text and not part of its style. It is taken only by a generated box,
  // and only when its first token is plain text; in every other case it is dropped.
  if (name == "content") {
    if (m_kind == KindGenerated) {
      const CSS::CValue css(value);
      if (css.m_kind == CSS::ValueText) m_text = FromUtf8(css.m_token);
    }
    return 0;
  }
  Set(name, value);
  return 0;
}

int32_t CEntity::ApplyDeclaration(const CSS::ParsedDeclaration& declaration) {
  // Must go through SetProperty, which turns the text into the box's content; the style would not
  // fill m_text.
  if (declaration.property == "content") return SetProperty(declaration.property, declaration.text);
  if (m_style) m_style->ApplyDeclaration(declaration);
  return 0;
}

// The position counts element siblings from 1: for p, text, div, span under one parent, the div is
// at 2 and count gets 3. Both are 0 without a parent.
int32_t CEntity::GetPosition(int32_t* count) {
  ISmartPtr<CEntity> parent;
  if (m_provider) m_provider->FindParent(parent, this);
  if (count) *count = 0;
  if (!parent) return 0;
  int32_t elements = 0;
  int32_t position = 0;
  if (m_html && parent->m_html) {
    for (CHtmlNode* child = parent->m_html->FirstChild(); child; child = child->NextSibling()) {
      if (child->GetKind() != 1) continue;
      ++elements;
      if (child->GetRecord() == m_html->GetRecord()) {
        position = elements;
        // The walk goes on to the end only when the total is wanted as well.
        if (!count) return position;
      }
    }
  } else if (m_xml && parent->m_xml) {
    for (XML::Node* child = parent->m_xml->GetFirstChild(); child; child = child->GetNextSibling()) {
      if (child->GetType() != XML::XmlElement) continue;
      ++elements;
      if (child == m_xml) {
        position = elements;
        if (!count) return position;
      }
    }
  }
  if (count) *count = elements;
  return position;
}

CSS::INodeStyler* CEntity::GetPseudoElement(int32_t which) {
  // 1 is the box before the content and 2 the one after; any other number means the element
  // itself.
  if (which != 1 && which != 2) return this;
  ISmartPtr<CEntity>& box = which == 1 ? m_before : m_after;
  // Made on first request and kept, so later declarations reach the same box. An element that has
  // one does not offer its style for sharing.
  if (!box) box = CreateGenerated(this);
  return box.Get();
}

void CEntity::Close() {
  m_closed = true;
  // Nothing below a closed entity is styled any more.
  m_keys.reset();
}

CSS::StyleKeys* CEntity::GetStyleKeys() {
  // Read on first use and kept until Close drops them; a request after that reads them anew.
  if (!m_keys) {
    m_keys = std::make_unique<CSS::StyleKeys>();
    m_keys->Read(this);
  }
  return m_keys.get();
}

void CEntity::Reopen(IStyle* style) {
  m_closed = false;
  // A null style means that the entity goes on with the one it has.
  if (style && style != m_style.Get()) m_style = ISmartPtr<IStyle>(style);
}

bool CEntity::IsBlockDisplay() const {
  if (!m_style) return false;
  const int32_t display = m_style->GetDisplay();
  return display == 2 || display == 3;
}

WString CEntity::GetAttributeText(const WString& name) const {
  // The wide form of GetAttribute: an XML value keeps its full UTF-16 units here, where the other
  // keeps only their low bytes. This is why a link's href is read through it.
  if (m_html) return m_html->GetAttribute(name);
  const char16_t* value = XmlAttributeByLocalName(m_xml, name);
  return value ? WString(value) : WString();
}

void CEntity::CopyToXml(XML::Node* target) {
  if (m_xml) {
    // An XML source is copied into a new child of target, while an HTML node is given target
    // itself to write into.
    target->AppendChild(u"copy", XML::XmlElement)->CopyFrom(m_xml, true);
  } else if (m_html) {
    m_html->ToXmlNode(target);
  }
}

XML::Node* CEntity::GetXmlNode() {
  if (m_xml) return m_xml;
  if (!m_html || m_html->GetKind() != 1) return nullptr;
  // An HTML element is converted on the first call, under a root named after its tag, and the
  // document is kept by the entity. The returned node therefore lives no longer than the entity,
  // and later calls give the same one.
  if (!m_document) {
    m_document = std::make_unique<XML::Document>();
    XML::Node* root = m_document->CreateRoot(FromUtf8(GetTagName()).c_str());
    m_html->ToXmlNode(root);
  }
  return m_document->GetRoot();
}

// Entities of an XML source have no offset and report 0.
size_t CEntity::GetSourceOffset() const { return m_html ? m_html->GetSourceOffset() : 0; }

void CEntity::FindEnclosingTable(ISmartPtr<CEntity>& out) {
  out = nullptr;
  if (!m_provider) return;
  ISmartPtr<CEntity> row;
  // A row starts from itself and any other entity from its parent, so the method serves both cells
  // and rows.
  if (m_kind == KindTableRow)
    row = ISmartPtr<CEntity>(this);
  else
    m_provider->FindParent(row, this);
  if (!row) return;
  ISmartPtr<CEntity> parent;
  m_provider->FindParent(parent, row.Get());
  if (!parent) return;
  // Two shapes are accepted: a row directly in a table, or a row in a table section, whose own
  // parent is then returned. The range test below needs the body, head and foot kinds to stay
  // consecutive. In other cases out stays null, and callers check for it.
  if (parent->m_kind == KindTable) {
    out = parent;
  } else if (parent->m_kind >= KindTableBody && parent->m_kind <= KindTableFoot) {
    m_provider->FindParent(out, parent.Get());
  }
}

}  // namespace TQ::XHTML
