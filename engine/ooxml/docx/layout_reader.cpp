// Reading paragraphs and tables of a part into the blocks of a layout context.

#include <algorithm>
#include <cwctype>
#include <string>

#include "engine/content/model/shared_bitmap.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/ooxml/docx/layout_items.h"
#include "engine/ooxml/docx/layout_package.h"
#include "engine/ooxml/docx/layout_table.h"
#include "engine/ooxml/ooxml_xml.h"

namespace TQ::OOXML::DOCX {
namespace {

// Multiplying by this turns a length in EMU into points: 914400 EMU, one inch, comes out as 72.
constexpr double kEmu = 1.0 / 12700;
// Larger extents are taken as damaged: no page is this big.
constexpr double kLargestExtent = 14400;

// A null text gives false, so callers can pass an attribute that may be missing. A text shorter
// than `head` fails at its terminating zero, before the loop could run past its end.
bool Begins(const char16_t* text, const char16_t* head) {
  if (!text) return false;
  for (; *head; ++head, ++text)
    if (*text != *head) return false;
  return true;
}

// A negative extent becomes 0, so later code never gets a negative width or height from here.
double Extent(int64_t emu) { return std::clamp(emu * kEmu, 0.0, kLargestExtent); }

// Elements whose content is document text as if they were not there.
bool IsTransparent(const XML::Node* node) {
  return IsElement(node, u"ins") || IsElement(node, u"smartTag") || IsElement(node, u"customXml") ||
         IsElement(node, u"moveTo") || IsElement(node, u"dir") || IsElement(node, u"bdo");
}

// The first element named `local` at or below `node`, searched depth first a few levels deep.
XML::Node* FindDescendant(XML::Node* node, const char16_t* local, int depth) {
  // Each child is tested before its own subtree. At depth 0 the children are still tested but no
  // longer entered, so a call with 6 looks at seven levels.
  for (XML::Node* child = FirstElement(node); child; child = NextElement(child)) {
    if (IsElement(child, local)) return child;
    if (depth > 0)
      if (XML::Node* found = FindDescendant(child, local, depth - 1)) return found;
  }
  return nullptr;
}

bool IsWebAddress(const WString& target) {
  auto lower = [&](size_t n) {
    WString head = target.substr(0, n);
    for (char16_t& c : head)
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return head;
  };
  return lower(7) == u"http://" || lower(8) == u"https://" || lower(7) == u"mailto:";
}

}  // namespace

// Keeps `widths` parallel to `text`, one advance for each UTF-16 unit. Code that changes one must
// change the other. Without a run the widths are 0.
void CWordItem::AppendText(const WString& more) {
  text += more;
  widths.reserve(text.size());
  for (char16_t c : more) widths.push_back(run ? run->Advance(c) : 0.f);
}

CWordContext::~CWordContext() = default;

// Each item is held by its own pointer, so the returned reference stays good when later items make
// the vector grow.
CWordItem& CWordTextParagraph::AddItem(int32_t kind, const ISmartPtr<CRunFormat>& run) {
  if (items.size() == items.capacity()) items.reserve(std::max<size_t>(16, items.size() * 2));
  items.push_back(std::make_unique<CWordItem>());
  CWordItem& item = *items.back();
  item.kind = kind;
  item.run = run;
  return item;
}

// Adds text in the given format, or joins it to the last item where nothing tells the two apart.
// Empty text, a missing run and hidden text leave no item at all.
void CWordTextParagraph::AddText(const WString& text, const ISmartPtr<CRunFormat>& run, int32_t field,
                                 int32_t link, CDocFormat& formats) {
  if (text.empty() || !run || run->vanish) return;
  // Works unit by unit, so the result is as long as the source. The small capitals code depends on
  // that when it uses one index for both strings.
  auto upper = [](const WString& source) {
    WString out(source);
    for (char16_t& c : out) c = static_cast<char16_t>(std::towupper(c));
    return out;
  };
  auto append = [&](const WString& piece, const ISmartPtr<CRunFormat>& format) {
    CWordItem* last = items.empty() ? nullptr : items.back().get();
    // Runs are compared by pointer, not by their properties. Field text stays in an item of its
    // own, and text with another link index starts a new item, so each item has one field kind and
    // one link.
    if (last && last->kind == WordKindTextBlock && last->run.Get() == format.Get() && last->field == FieldNone &&
        field == FieldNone && last->link == link) {
      last->AppendText(piece);
      return;
    }
    CWordItem& item = AddItem(WordKindTextBlock, format);
    item.field = field;
    item.link = link;
    item.AppendText(piece);
  };
  // Full capitals win when both flags are set.
  if (run->caps) {
    append(upper(text), run);
    return;
  }
  if (!run->smallCaps) {
    append(text, run);
    return;
  }
  // Small capitals: the lower-case stretches in capitals of a smaller size.
  const WString capitals = upper(text);
  // Two points smaller, but not below 1: a run of size 11 gets small capitals of size 9.
  ISmartPtr<CRunFormat> small = formats.Resized(*run, std::max(1.0, run->size - 2));
  size_t at = 0;
  while (at < text.size()) {
    // A unit that capitals leave unchanged counts as upper case, so digits and spaces keep the
    // full size. "Ab 1" gives "A" in `run`, "B" in `small` and " 1" in `run`.
    const bool isUpper = capitals[at] == text[at];
    size_t end = at + 1;
    while (end < text.size() && (capitals[end] == text[end]) == isUpper) ++end;
    append(capitals.substr(at, end - at), isUpper ? run : small);
    at = end;
  }
}

// Recognises the separate paragraph that ReadParagraph puts ahead of one with pageBreakBefore. An
// ordinary page break has another break type and does not match.
bool CWordTextParagraph::IsBreakBefore() const {
  return items.size() == 1 && items[0]->kind == WordKindBreak && items[0]->breakType == BreakBeforeParagraph;
}

// The paragraph format is resolved first because the format of the mark is resolved on top of it.
// The block list owns the paragraph; the reference is for filling it.
CWordTextParagraph& CWordContext::NewParagraph(XML::Node* pPr) {
  auto paragraph = std::make_unique<CWordTextParagraph>();
  paragraph->format = m_format->ResolveParagraph(pPr, GetTableStyle());
  paragraph->markRun = m_format->ResolveRun(paragraph->format, XmlFindChildByName(pPr, u"rPr"), GetTableStyle());
  CWordTextParagraph& result = *paragraph;
  m_blocks.push_back(std::move(paragraph));
  return result;
}

// Reads blocks up to the end of one section and returns the element where the next one starts.
// Null means that no elements remain, which is also the case when the section properties came
// last. Without `sectPr` it reads to the end; when no properties are met, `*sectPr` keeps its old
// value.
XML::Node* CWordContext::ReadBlocks(XML::Node* start, XML::Node** sectPr) {
  for (XML::Node* node = start; node; node = NextElement(node)) {
    if (node->GetType() != XML::XmlElement) continue;
    if (sectPr && IsElement(node, u"sectPr")) {
      *sectPr = node;
      return NextElement(node);
    }
    // The element is read before its section properties are looked for, because a paragraph that
    // carries them is still part of the section it closes.
    ReadBodyElement(node);
    if (sectPr && IsElement(node, u"p")) {
      if (XML::Node* properties = XmlFindChildByName(XmlFindChildByName(node, u"pPr"), u"sectPr")) {
        *sectPr = properties;
        return NextElement(node);
      }
    }
  }
  return nullptr;
}

// Content controls and transparent wrappers are entered recursively, so their paragraphs and
// tables land in the same block list in document order. Other elements are skipped.
void CWordContext::ReadBodyElement(XML::Node* element) {
  if (IsElement(element, u"p")) {
    ReadParagraph(element, nullptr);
  } else if (IsElement(element, u"tbl")) {
    // At the depth limit a table is dropped with its whole content, which bounds the nesting.
    if (depth >= kMaxTableDepth) return;
    auto table = std::make_unique<CWordTable>();
    table->Read(*this, element);
    m_blocks.push_back(std::move(table));
  } else if (IsElement(element, u"sdt")) {
    for (XML::Node* child = FirstElement(XmlFindChildByName(element, u"sdtContent")); child; child = NextElement(child))
      ReadBodyElement(child);
  } else if (IsTransparent(element)) {
    for (XML::Node* child = FirstElement(element); child; child = NextElement(child)) ReadBodyElement(child);
  }
}

void CWordContext::ReadParagraph(XML::Node* p, CWordTextParagraph*) {
  XML::Node* pPr = XmlFindChildByName(p, u"pPr");
  // The paragraph mark of a deleted paragraph still holds its text: only the runs decide.
  CWordTextParagraph* paragraph = &NewParagraph(pPr);
  if (paragraph->format.pageBreakBefore) {
    // The break stands in a paragraph of its own, ahead of the one it moves.
    auto moved = std::move(m_blocks.back());
    m_blocks.pop_back();
    auto breaker = std::make_unique<CWordTextParagraph>();
    breaker->format = paragraph->format;
    breaker->markRun = paragraph->markRun;
    breaker->AddItem(WordKindBreak, breaker->markRun).breakType = BreakBeforeParagraph;
    m_blocks.push_back(std::move(breaker));
    m_blocks.push_back(std::move(moved));
  }
  NumberingLabel label;
  if (m_format->NextLabel(paragraph->format, label)) {
    // An indent given directly in the paragraph wins over the one from the numbering. With left 36
    // and hanging 18 the first line starts at 36 - 18 = 18.
    if (label.hasIndent && !XmlFindChildByName(pPr, u"ind")) {
      paragraph->format.indentLeft = label.left;
      paragraph->format.indentFirst = -label.hanging;
    }
    if (!label.text.empty()) {
      ISmartPtr<CRunFormat> run =
          m_format->ResolveRun(paragraph->format, label.runProperties, GetTableStyle());
      // Suffix 1 puts a space after the label and suffix 0 a tab; other values add nothing.
      if (label.suffix == 1) label.text.push_back(u' ');
      paragraph->AddText(label.text, run, FieldNone, -1, *m_format);
      if (label.suffix == 0) {
        CWordItem& tab = paragraph->AddItem(WordKindTab, run);
        // The tab leads to the left indent, so the text after the label lines up with the
        // following lines. This uses the indent as adjusted above; without a positive one the
        // position is -1.
        tab.position = paragraph->format.indentLeft > 0 ? paragraph->format.indentLeft : -1;
      }
    }
  }
  ReadParagraphChildren(p, paragraph, p, -1);
}

// Walks the inline content, calling itself for wrappers so that everything ends up in the one
// paragraph. `link` is an index into m_links, or -1 for none, and is handed down to nested
// content.
void CWordContext::ReadParagraphChildren(XML::Node* parent, CWordTextParagraph*& paragraph, XML::Node* p,
                                         int32_t link) {
  for (XML::Node* child = FirstElement(parent); child; child = NextElement(child)) {
    if (IsElement(child, u"r")) {
      ReadRun(*paragraph, child, link);
    } else if (IsElement(child, u"hyperlink")) {
      // Stays -1 when no usable address is found; the content is then read as plain text, even
      // inside another link.
      int32_t index = -1;
      WString address;
      // A non-empty anchor is taken before the relationship id. It is stored with a leading "#",
      // which tells a place in the document from an outside address.
      if (const char16_t* anchor = XmlGetAttributeText(child, u"anchor", nullptr); anchor && *anchor) {
        address = WString(u"#") + anchor;
      } else if (const char16_t* id = XmlGetAttributeText(child, u"id", nullptr)) {
        const Relationship* relationship = m_relationships ? m_relationships->Find(WString(id)) : nullptr;
        // Only web and mail addresses become links; other schemes make plain text.
        if (relationship && relationship->type == u"hyperlink" && IsWebAddress(relationship->target))
          address = relationship->target;
      }
      if (!address.empty()) {
        // The index is taken before the push, so it is the position the new address gets.
        index = static_cast<int32_t>(m_links.size());
        m_links.push_back(std::move(address));
      }
      ReadParagraphChildren(child, paragraph, p, index);
    } else if (IsElement(child, u"bookmarkStart")) {
      if (const char16_t* name = XmlGetAttributeText(child, u"name", nullptr); name && *name)
        paragraph->AddItem(WordKindBookmark, paragraph->markRun).name = name;
    } else if (IsElement(child, u"sdt")) {
      ReadParagraphChildren(XmlFindChildByName(child, u"sdtContent"), paragraph, p, link);
    } else if (IsElement(child, u"fldSimple")) {
      // The field must be on the stack before SetFieldKind, which works on the top entry. It is
      // marked separated at once because the children are already its result, not its instruction.
      m_fields.push_back(Field());
      if (const char16_t* instruction = XmlGetAttributeText(child, u"instr", nullptr)) SetFieldKind(WString(instruction));
      m_fields.back().separated = true;
      ReadParagraphChildren(child, paragraph, p, link);
      m_fields.pop_back();
    } else if (IsTransparent(child)) {
      ReadParagraphChildren(child, paragraph, p, link);
    }
    // del, moveFrom and the properties hold no document text.
  }
}

// Searches from the innermost field outwards for a page field, passing over other kinds: a PAGE
// inside another field is still found. FieldOther means that the page field has not reached its
// result yet, FieldNone that there is no page field around.
int32_t CWordContext::CurrentField() const {
  for (auto it = m_fields.rbegin(); it != m_fields.rend(); ++it)
    if (it->kind == FieldPage || it->kind == FieldNumPages) return it->separated ? it->kind : FieldOther;
  return FieldNone;
}

// Only the first piece of an instruction decides the kind; later pieces find it already set and
// change nothing. Outside a field the call has no effect.
void CWordContext::SetFieldKind(const WString& instruction) {
  if (m_fields.empty() || m_fields.back().kind != FieldNone) return;
  size_t at = 0;
  while (at < instruction.size() && (instruction[at] == u' ' || instruction[at] == u'\t')) ++at;
  // Eight units are enough for the tests below. "PAGE \* MERGEFORMAT" has a space at index 4 and
  // is a page field, while "PAGEREF x" has an R there and becomes FieldOther.
  const WString word = instruction.substr(at, 8);
  int32_t kind = FieldOther;
  if (word.compare(0, 4, u"NUMP") == 0) {
    kind = FieldNumPages;
  } else if (word.compare(0, 4, u"PAGE") == 0 &&
             (word.size() == 4 || word[4] == u' ' || word[4] == u'\\' || word[4] == u'\t')) {
    kind = FieldPage;
  }
  m_fields.back().kind = kind;
  // Once set here, the flag stays set for the context, even after the field has closed.
  if (kind == FieldPage || kind == FieldNumPages) m_pageFields = true;
}

void CWordContext::ReadRun(CWordTextParagraph& paragraph, XML::Node* r, int32_t link) {
  ISmartPtr<CRunFormat> run;
  // Resolves the run format on first use and then shares it. Runs that hold only field marks cost
  // no lookup, and the pieces of one run have the same pointer, which lets AddText join them.
  auto format = [&]() -> const ISmartPtr<CRunFormat>& {
    if (!run) run = m_format->ResolveRun(paragraph.format, XmlFindChildByName(r, u"rPr"), GetTableStyle());
    return run;
  };
  for (XML::Node* child = FirstElement(r); child; child = NextElement(child)) {
    const char16_t* name = LocalName(child);
    // The first letter only narrows the choice; IsElement makes the actual test.
    switch (name[0]) {
      case u't':
        if (IsElement(child, u"t")) {
          const int32_t field = CurrentField();
          // Inside an unseparated field the text is its instruction.
          if (field == FieldOther && !m_fields.empty() && !m_fields.back().separated) break;
          paragraph.AddText(ElementText(child), format(), field == FieldOther ? FieldNone : field, link,
                            *m_format);
        } else if (IsElement(child, u"tab")) {
          paragraph.AddItem(WordKindTab, format());
        }
        break;
      case u'b':
        if (IsElement(child, u"br")) {
          const char16_t* type = XmlGetAttributeText(child, u"type", nullptr);
          CWordItem& item = paragraph.AddItem(WordKindBreak, format());
          // A break without a type, or with an unknown one, is a line break.
          item.breakType = Begins(type, u"page") ? BreakPage : Begins(type, u"column") ? BreakColumn : BreakLine;
        }
        break;
      case u'c':
        if (IsElement(child, u"cr")) paragraph.AddItem(WordKindBreak, format()).breakType = BreakLine;
        break;
      case u'd':
        if (IsElement(child, u"drawing")) ReadDrawing(paragraph, child, format());
        break;
      case u'A':
        // Only a drawing directly inside the Choice is read. Other branches are left alone, so one
        // picture does not appear twice.
        if (IsElement(child, u"AlternateContent"))
          if (XML::Node* choice = XmlFindChildByName(child, u"Choice"))
            if (XML::Node* drawing = XmlFindChildByName(choice, u"drawing")) ReadDrawing(paragraph, drawing, format());
        break;
      case u'f':
        if (IsElement(child, u"fldChar")) {
          const char16_t* type = XmlGetAttributeText(child, u"fldCharType", nullptr);
          // The types begin, separate and end are told apart by their first letter.
          if (Begins(type, u"b")) {
            // Fields nest; a hostile depth stops growing the stack.
            if (m_fields.size() < 256) m_fields.push_back(Field());
          } else if (Begins(type, u"e")) {
            // An end without a matching begin is ignored.
            if (!m_fields.empty()) m_fields.pop_back();
          } else if (Begins(type, u"s")) {
            if (!m_fields.empty()) m_fields.back().separated = true;
          }
        } else if (IsElement(child, u"footnoteReference")) {
          const XML::Node* note = m_format->FindFootnote(AttributeInt(child, u"id", -1));
          // Notes are not read inside another note or in a context with a depth above 0. Leaving
          // before NextFootnoteNumber means that a skipped reference uses up no number.
          if (!note || depth > 0 || noteNumber > 0) break;
          const int32_t number = m_format->NextFootnoteNumber();
          auto context = std::make_unique<CWordContext>(m_format, m_package, m_relationships);
          // Must be set before the blocks are read: footnoteRef prints this number, and a value
          // above 0 stops notes within the note.
          context->noteNumber = number;
          for (XML::Node* block = FirstElement(note); block; block = NextElement(block))
            context->ReadBodyElement(block);
          WString mark;
          for (char c : std::to_string(number)) mark.push_back(static_cast<char16_t>(c));
          // The mark is added directly rather than through AddText, so it gets an item of its own
          // to carry the footnote pointer and is not joined to the text before it.
          CWordItem& item = paragraph.AddItem(WordKindTextBlock, format());
          item.AppendText(mark);
          // A plain pointer without ownership; m_notes keeps the context alive and must outlast
          // the use of the item.
          item.footnote = context.get();
          m_notes.push_back(std::move(context));
        } else if (IsElement(child, u"footnoteRef") && noteNumber > 0) {
          WString mark;
          for (char c : std::to_string(noteNumber)) mark.push_back(static_cast<char16_t>(c));
          paragraph.AddText(mark, format(), FieldNone, link, *m_format);
        }
        break;
      case u'i':
        if (IsElement(child, u"instrText")) SetFieldKind(ElementText(child));
        break;
      case u'n':
        if (IsElement(child, u"noBreakHyphen")) paragraph.AddText(WString(u"-"), format(), FieldNone, link, *m_format);
        break;
    }
  }
}

// Adds one drawing item for an inline or anchored frame and nothing for other content. The item is
// added before the picture is looked up, so a drawing without a readable picture still keeps its
// size and place.
void CWordContext::ReadDrawing(CWordTextParagraph& paragraph, XML::Node* drawing, const ISmartPtr<CRunFormat>& run) {
  XML::Node* frame = FirstElement(drawing);
  if (!frame) return;
  const bool anchored = IsElement(frame, u"anchor");
  if (!anchored && !IsElement(frame, u"inline")) return;
  XML::Node* extent = XmlFindChildByName(frame, u"extent");
  CWordItem& item = paragraph.AddItem(WordKindDrawing, run);
  item.drawWidth = Extent(AttributeInt(extent, u"cx", 0));
  item.drawHeight = Extent(AttributeInt(extent, u"cy", 0));
  item.anchored = anchored;
  if (anchored) {
    const char16_t* behind = XmlGetAttributeText(frame, u"behindDoc", nullptr);
    // A frame without the attribute stands in front of the text; "1" and "true" put it behind.
    item.inFront = !(behind && (behind[0] == u'1' || behind[0] == u't'));
    auto position = [&](const char16_t* name, double& offset, int32_t& kind) {
      XML::Node* node = XmlFindChildByName(frame, name);
      const char16_t* from = XmlGetAttributeText(node, u"relativeFrom", nullptr);
      // 0 counts from the page and 1 from the margin; 2 covers all other origins and a missing
      // attribute.
      kind = Begins(from, u"page") ? 0 : Begins(from, u"margin") ? 1 : 2;
      if (XML::Node* value = XmlFindChildByName(node, u"posOffset")) {
        const WString text = ElementText(value);
        int64_t emu = 0;
        bool negative = false;
        size_t i = 0;
        if (i < text.size() && text[i] == u'-') negative = true, ++i;
        // The limit is tested before each multiplication, so a long row of digits cannot overflow
        // the integer. Reading stops at the first character that is no digit.
        for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9' && emu < (int64_t{1} << 40); ++i)
          emu = emu * 10 + (text[i] - u'0');
        // "-457200" gives -36 points. Unlike an extent, an offset may be negative, so the clamp
        // runs both ways.
        offset = std::clamp((negative ? -emu : emu) * kEmu, -kLargestExtent, kLargestExtent);
      }
    };
    position(u"positionH", item.offsetX, item.frameX);
    position(u"positionV", item.offsetY, item.frameY);
  }
  // Only embedded pictures are read: a linked one is never fetched.
  if (XML::Node* blip = FindDescendant(XmlFindChildByName(frame, u"graphic"), u"blip", 6))
    if (const char16_t* embed = XmlGetAttributeText(blip, u"embed", nullptr); embed && *embed)
      item.picture = m_package->GetPicture(m_relationships, WString(embed));
}

}  // namespace TQ::OOXML::DOCX
