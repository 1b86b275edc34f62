/*
 * Reads table formatting from XML into property objects and merges those objects layer by layer. A
 * table style set holds one block of table-wide properties plus an array of parts, such as first
 * row or banding, whose slots stay null until something is stored in them. A style fills its set
 * while its children are read and adds the whole-table paragraph and run formatting last. Sets are
 * then merged from base style to derived style, and a table's direct properties are applied at the
 * end. Numeric fields use marker values for "not given", which a merge skips.
 */
#include "engine/ooxml/docx/docx_table_properties.h"

#include "engine/foundation/xml/xml_document.h"
#include "engine/ooxml/docx/docx_properties.h"
#include "engine/ooxml/ooxml_xml.h"

namespace TQ::OOXML::DOCX {

namespace {

// Only the marker is skipped, so a source that explicitly gives some other value replaces the
// target.
void MergeInt(int32_t& target, int32_t source, int32_t notGiven) {
  if (source != notGiven) target = source;
}

}  // namespace

// The result carries its unit with it: "w" of 50 with a type of "pct" gives kMeasurePercent + 50,
// while other types give the bare number. Without a "w" the answer is 0, whatever the type says.
int32_t ReadTableMeasure(const XML::Node* element) {
  const XML::Attribute* w = XmlFindAttributeByName(element, u"w");
  if (!w) return 0;
  const bool percent = XmlTextStarts(XmlGetAttributeText(element, u"type", nullptr), u"p");
  // Kept in 32 bits as written: the percentage mark is a plain addition.
  const uint32_t value = static_cast<uint32_t>(XmlTextToInt(w->GetValue())) + (percent ? kMeasurePercent : 0);
  return static_cast<int32_t>(value);
}

// --- CTblProperties ---

CTblProperties::CTblProperties(const CTblProperties& o)
    : CRefCounter(o),
      m_style(o.m_style),
      m_width(o.m_width),
      m_indent(o.m_indent),
      m_cellSpacing(o.m_cellSpacing),
      m_justification(o.m_justification),
      m_look(o.m_look),
      m_rowBandSize(o.m_rowBandSize),
      m_columnBandSize(o.m_columnBandSize) {
  // Borders and margins are copied as objects of their own, so the copy and the original do not
  // share them.
  if (o.m_borders) m_borders = MakeRef<CTableBorders>(*o.m_borders);
  if (o.m_cellMargins) m_cellMargins = MakeRef<CMargins>(*o.m_cellMargins);
}

// Always returns an object; with a null element its fields simply keep their initial state. Names
// are told apart by their fourth letter and then by a few more letters or their length, so adding
// an element means checking it against the existing cases.
ISmartPtr<CTblProperties> CTblProperties::Load(const XML::Node* tblPr) {
  ISmartPtr<CTblProperties> t = MakeRef<CTblProperties>();
  for (const XML::Node* c = tblPr ? tblPr->GetFirstChild() : nullptr; c; c = c->GetNextSibling()) {
    if (c->GetType() != XML::XmlElement) continue;
    const char16_t* name = c->GetLocalName();
    const uint32_t n = XmlTextLength(name);
    if (XmlTextEquals(name, u"jc")) {
      if (const XML::Attribute* val = XmlFindAttributeByName(c, u"val")) {
        const char16_t* word = val->GetValue();
        const char16_t first = word ? word[0] : 0;
        // The first letter decides: "center" is centred, "end" and "right" are right, and any
        // other word or an empty value is left. Without a val attribute the field is not touched.
        t->m_justification = first == u'c'                      ? TableCenter
                             : (first == u'e' || first == u'r') ? TableRight
                                                                : TableLeft;
      }
      continue;
    }
    // Skips a bare "tbl", so there is a letter for the switch to test.
    if (!XmlTextStarts(name, u"tbl") || n < 4) continue;
    switch (name[3]) {
      case u'B':
        if (XmlTextStarts(name + 4, u"or")) t->m_borders = MakeRef<CTableBorders>(c);
        break;
      case u'C':
        if (XmlTextStarts(name + 4, u"el")) {
          // "tblCellMar" has 10 letters and "tblCellSpacing" 14, so the length separates margins
          // from spacing.
          if (n == 10) {
            t->m_cellMargins = MakeRef<CMargins>();
          } else {
            t->m_cellSpacing = ReadTableMeasure(c);
          }
        }
        break;
      case u'I':
        if (XmlTextStarts(name + 4, u"nd")) t->m_indent = ReadTableMeasure(c);
        break;
      case u'L':
        if (XmlTextStarts(name + 4, u"oo")) t->m_look = 0;
        break;
      case u'S':
        // "tblStyleRowBandSize" and "tblStyleColBandSize" both have 19 letters and differ at index
        // 8, 'R' against 'C'. The shorter "tblStyle" falls to the next test.
        if (n >= 19) {
          (name[8] == u'R' ? t->m_rowBandSize : t->m_columnBandSize) = XmlGetIntAttribute(c, u"val", 0);
        } else if (XmlTextEquals(name, u"tblStyle")) {
          const char16_t* val = XmlGetAttributeText(c, u"val", nullptr);
          t->m_style = val ? val : u"";
        }
        break;
      case u'W':
        if (n == 4) t->m_width = ReadTableMeasure(c);
        break;
      default:
        break;
    }
  }
  return t;
}

// Numbers given in the source override the ones here.
void CTblProperties::Merge(const CTblProperties& s) {
  MergeInt(m_width, s.m_width, kSignedNotGiven);
  MergeInt(m_indent, s.m_indent, kSignedNotGiven);
  MergeInt(m_cellSpacing, s.m_cellSpacing, kSignedNotGiven);
  MergeInt(m_justification, s.m_justification, kNotGiven);
  MergeInt(m_look, s.m_look, kNotGiven);
  MergeInt(m_rowBandSize, s.m_rowBandSize, kNotGiven);
  MergeInt(m_columnBandSize, s.m_columnBandSize, kNotGiven);
  if (s.m_borders) {
    // The merged borders are built in a new object that replaces the old one, so anyone still
    // holding the old borders sees no change. With no borders here, the source's are copied and
    // need no further merge.
    ISmartPtr<CTableBorders> own = MakeRef<CTableBorders>(m_borders ? *m_borders : *s.m_borders);
    if (m_borders) own->Merge(*s.m_borders);
    m_borders = own;
  }
  if (s.m_cellMargins && !m_cellMargins) m_cellMargins = MakeRef<CMargins>(*s.m_cellMargins);
}

// --- row mask ---

ISmartPtr<CTblRowProperties> CTblRowProperties::Load(const XML::Node* element) {
  // Each attribute that is switched on adds one bit to the mask. Names starting with 'v', such as
  // "val", are skipped before their text is read as an on/off value.
  uint32_t mask = 0;
  for (const XML::Attribute* a = element ? element->GetFirstAttribute() : nullptr; a; a = a->GetNext()) {
    const char16_t* name = a->GetLocalName();
    const uint32_t n = XmlTextLength(name);
    if (!n || name[0] == u'v' || !XmlOnOffText(a->GetValue())) continue;
    switch (name[0]) {
      case u'o':
        // In "oddVBand" the letter at index 3 tells vertical from horizontal; in "evenVBand" it
        // has moved to index 4.
        if (n == 8) mask |= name[3] == u'V' ? MaskOddVBand : MaskOddHBand;
        break;
      case u'e':
        if (n == 9) mask |= name[4] == u'V' ? MaskEvenVBand : MaskEvenHBand;
        break;
      case u'f':
        // Length alone separates these: firstRow 8, firstColumn 11, firstRowLastColumn 18,
        // firstRowFirstColumn 19. The 'l' names follow the same scheme with one letter fewer, so
        // 18 means something different there.
        mask |= n == 8    ? MaskFirstRow
                : n == 11 ? MaskFirstColumn
                : n == 18 ? MaskFirstRowLastColumn
                : n == 19 ? MaskFirstRowFirstColumn
                          : 0;
        break;
      case u'l':
        mask |= n == 7    ? MaskLastRow
                : n == 10 ? MaskLastColumn
                : n == 17 ? MaskLastRowLastColumn
                : n == 18 ? MaskLastRowFirstColumn
                          : 0;
        break;
      default:
        break;
    }
  }
  return MakeRef<CTblRowProperties>(mask);
}

CTableStyle::~CTableStyle() = default;

// Maps a part's type name to its slot. kTableStyleParts, one past the last slot, means no match,
// and "wholeTable" gets that answer as well. Callers must test for it before indexing.
uint32_t TableStylePartOf(const char16_t* t) {
  const uint32_t n = XmlTextLength(t);
  if (!n) return kTableStyleParts;
  switch (t[0]) {
    case u'b':
      if (n != 9) break;
      // Relies on the second band following the first in the part numbering: "band2Vert" has '2'
      // at index 4 and 'V' at index 5, which gives PartBand1Vert + 1.
      return (t[5] == u'H' ? PartBand1Horz : PartBand1Vert) + (t[4] == u'1' ? 0 : 1);
    case u'f':
      if (n != 8) break;
      return t[5] == u'R' ? PartFirstRow : PartFirstCol;
    case u'l':
      if (n != 7) break;
      return t[4] == u'R' ? PartLastRow : PartLastCol;
    case u'n':
      if (n != 6) break;
      return t[1] == u'w' ? PartNwCell : PartNeCell;
    case u's':
      if (n != 6) break;
      return t[1] == u'w' ? PartSwCell : PartSeCell;
    default:
      break;
  }
  return kTableStyleParts;
}

// --- CTableStyleSet ---

CTableStyle* CTableStyleSet::Part(uint32_t index) {
  if (!m_parts[index]) m_parts[index] = MakeRef<CTableStyle>();
  return m_parts[index].Get();
}

void CTableStyleSet::SetTableProperties(const XML::Node* tblPr) { m_table = CTblProperties::Load(tblPr); }

void CTableStyleSet::AddConditionalPart(const XML::Node* tblStylePr) {
  const uint32_t index = TableStylePartOf(XmlGetAttributeText(tblStylePr, u"type", nullptr));
  // Keeps an unknown type from reaching Part, and leaves the whole-table slot to the SetWholeTable
  // methods.
  if (index == PartWholeTable || index >= kTableStyleParts) return;
  CTableStyle* part = Part(index);
  for (const XML::Node* c = tblStylePr->GetFirstChild(); c; c = c->GetNextSibling()) {
    if (c->GetType() != XML::XmlElement) continue;
    const char16_t* name = c->GetLocalName();
    if (XmlTextEquals(name, u"pPr")) {
      part->ParagraphProperties = CParagraphProperties::Load(c);
    } else if (XmlTextEquals(name, u"rPr")) {
      part->RunProperties = CRunProperties::Load(c);
    } else if (XmlTextEquals(name, u"trPr")) {
      part->RowMask = CTblRowProperties::Load(c);
    } else if (XmlTextEquals(name, u"tcPr")) {
      part->CellProperties = MakeRef<CTblCellProperties>();
    }
  }
}

void CTableStyleSet::SetWholeTableRowMask(const XML::Node* trPr) {
  Part(PartWholeTable)->RowMask = CTblRowProperties::Load(trPr);
}

void CTableStyleSet::SetWholeTableCellProperties() {
  Part(PartWholeTable)->CellProperties = MakeRef<CTblCellProperties>();
}

// Replaces both formats, whatever the slot held, and creates the slot even when both are null. The
// row mask and cell properties of the slot stay as they are.
void CTableStyleSet::SetWholeTableFormatting(CParagraphProperties* paragraph, CRunProperties* run) {
  CTableStyle* part = Part(PartWholeTable);
  part->ParagraphProperties.Assign(paragraph);
  part->RunProperties.Assign(run);
}

// Lays the source over this set. Results are built in new objects, so neither the source nor a
// holder of this set's earlier properties is affected.
void CTableStyleSet::Merge(const CTableStyleSet& source) {
  if (source.m_table) {
    ISmartPtr<CTblProperties> own = m_table ? MakeRef<CTblProperties>(*m_table) : MakeRef<CTblProperties>();
    own->Merge(*source.m_table);
    m_table = own;
  }
  for (uint32_t i = 0; i < kTableStyleParts; ++i) {
    const CTableStyle* from = source.m_parts[i].Get();
    // Slots empty in the source are skipped before Part is called, so merging does not create
    // parts that neither set has.
    if (!from) continue;
    CTableStyle* to = Part(i);
    if (from->ParagraphProperties) {
      // Where this set has no paragraph formatting, the clone of the source's is already the
      // result; otherwise its own is cloned and the source merged over it. Run formatting below
      // works the same way.
      ISmartPtr<CParagraphProperties> p =
          to->ParagraphProperties ? to->ParagraphProperties->Clone() : from->ParagraphProperties->Clone();
      if (to->ParagraphProperties) p->Merge(*from->ParagraphProperties, false);
      to->ParagraphProperties = p;
    }
    if (from->RunProperties) {
      ISmartPtr<CRunProperties> r =
          to->RunProperties ? to->RunProperties->Clone() : from->RunProperties->Clone();
      if (to->RunProperties) r->Merge(*from->RunProperties, false);
      to->RunProperties = r;
    }
  }
}

// Leaves the set with table properties in each case: style and direct merged into a copy, direct
// alone, the style's alone, or an empty object.
void CTableStyleSet::ApplyTableProperties(CTblProperties* direct) {
  if (direct) {
    if (m_table) {
      ISmartPtr<CTblProperties> own = MakeRef<CTblProperties>(*m_table);
      own->Merge(*direct);
      m_table = own;
    } else {
      // Here the set shares the caller's object rather than copying it. Later merges into the set
      // replace m_table with a new object, so they do not write through to it.
      m_table.Assign(direct);
    }
  } else if (!m_table) {
    m_table = MakeRef<CTblProperties>();
  }
}

// Returns a borrowed pointer that the set keeps alive. Null tells ResolveParagraph to start from
// the document defaults instead.
CParagraphProperties* CTableStyleSet::GetWholeTableParagraphProperties() const {
  return m_parts[PartWholeTable] ? m_parts[PartWholeTable]->ParagraphProperties.Get() : nullptr;
}

CRunProperties* CTableStyleSet::GetWholeTableRunProperties() const {
  return m_parts[PartWholeTable] ? m_parts[PartWholeTable]->RunProperties.Get() : nullptr;
}

// Unlike Part, this never creates a slot: an unused or out-of-range index gives null.
ISmartPtr<CTableStyle> CTableStyleSet::GetPart(uint32_t index) const {
  return index < kTableStyleParts ? m_parts[index] : nullptr;
}

}  // namespace TQ::OOXML::DOCX
