#pragma once
// Table-level formatting: the table properties of a tbl element or a table style (tblPr), the
// conditional-formatting mask of a row, and the table style set a table style defines (whole-
// table paragraph, run and table properties and the conditional parts: bands, first and last
// rows and columns, corner cells). Sets made from styles are shared through the styles' cache,
// so a merge never changes the set it reads from.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/ooxml/docx/docx_values.h"

namespace TQ {
namespace XML {
class Node;
}

namespace OOXML::DOCX {

class CParagraphProperties;
class CRunProperties;

// A width of a table element: the integer of "w" (twips, or fiftieths of a percent), with
// kMeasurePercent added for a percentage; 0 without "w"; kSignedNotGiven when not given.
inline constexpr int32_t kMeasurePercent = 0x10000;
int32_t ReadTableMeasure(const XML::Node* element);

enum TableJustification : int32_t { TableLeft = 1, TableCenter = 2, TableRight = 3 };

class CTblProperties final : public CRefCounter<IRefObject> {
 public:
  CTblProperties() = default;
  CTblProperties(const CTblProperties& other);
  static ISmartPtr<CTblProperties> Load(const XML::Node* tblPr);

  // Null when no table style is named.
  const char16_t* GetTableStyle() const { return m_style.empty() ? nullptr : m_style.c_str(); }
  int32_t GetWidth() const { return m_width; }
  int32_t GetIndent() const { return m_indent; }
  int32_t GetCellSpacing() const { return m_cellSpacing; }
  int32_t GetJustification() const { return m_justification; }
  int32_t GetLook() const { return m_look; }
  int32_t GetRowBandSize() const { return m_rowBandSize; }
  int32_t GetColumnBandSize() const { return m_columnBandSize; }
  ISmartPtr<CTableBorders> GetBorders() const { return m_borders; }
  ISmartPtr<CMargins> GetCellMargins() const { return m_cellMargins; }

  // The given values of the source; the table style name is not merged.
  void Merge(const CTblProperties& source);

 private:
  ~CTblProperties() override = default;

  WString m_style;
  int32_t m_width = kSignedNotGiven;
  int32_t m_indent = kSignedNotGiven;
  int32_t m_cellSpacing = kSignedNotGiven;
  int32_t m_justification = kNotGiven;
  int32_t m_look = kNotGiven;
  int32_t m_rowBandSize = kNotGiven;
  int32_t m_columnBandSize = kNotGiven;
  ISmartPtr<CTableBorders> m_borders;
  ISmartPtr<CMargins> m_cellMargins;
};

enum ConditionalMask : uint32_t {
  MaskOddVBand = 0x1,
  MaskEvenVBand = 0x2,
  MaskOddHBand = 0x4,
  MaskEvenHBand = 0x8,
  MaskFirstRow = 0x10,
  MaskLastRow = 0x20,
  MaskFirstColumn = 0x40,
  MaskLastColumn = 0x80,
  MaskFirstRowFirstColumn = 0x100,
  MaskFirstRowLastColumn = 0x200,
  MaskLastRowFirstColumn = 0x400,
  MaskLastRowLastColumn = 0x800,
};

class CTblRowProperties final : public CRefCounter<IRefObject> {
 public:
  explicit CTblRowProperties(uint32_t mask = 0) : m_mask(mask) {}
  // The mask from the element's own on/off attributes.
  static ISmartPtr<CTblRowProperties> Load(const XML::Node* element);
  uint32_t GetMask() const { return m_mask; }

 private:
  ~CTblRowProperties() override = default;
  uint32_t m_mask;
};

// Carries no values: it records that a tcPr was given.
class CTblCellProperties final : public CRefCounter<IRefObject> {
 private:
  ~CTblCellProperties() override = default;
};

// One conditional part of a table style.
class CTableStyle final : public CRefCounter<IRefObject> {
 public:
  ISmartPtr<CParagraphProperties> ParagraphProperties;
  ISmartPtr<CRunProperties> RunProperties;
  ISmartPtr<CTblRowProperties> RowMask;
  ISmartPtr<CTblCellProperties> CellProperties;

 private:
  ~CTableStyle() override;
};

enum TableStylePart : uint32_t {
  PartWholeTable = 0,
  PartBand1Vert,
  PartBand2Vert,
  PartBand1Horz,
  PartBand2Horz,
  PartFirstRow,
  PartLastRow,
  PartFirstCol,
  PartLastCol,
  PartNwCell,
  PartNeCell,
  PartSwCell,
  PartSeCell,
  kTableStyleParts,
};
// The part a tblStylePr "type" names; kTableStyleParts for wholeTable and unknown words.
uint32_t TableStylePartOf(const char16_t* type);

class CTableStyleSet final : public CRefCounter<IRefObject> {
 public:
  CTableStyleSet() = default;

  // New whole-table properties from a tblPr.
  void SetTableProperties(const XML::Node* tblPr);
  // A tblStylePr: what it gives replaces that of its part.
  void AddConditionalPart(const XML::Node* tblStylePr);
  void SetWholeTableRowMask(const XML::Node* trPr);
  void SetWholeTableCellProperties();
  // The whole-table part holds these (the caller's copies).
  void SetWholeTableFormatting(CParagraphProperties* paragraph, CRunProperties* run);
  // The other set's whole-table properties and parts' formatting over this set's own copies.
  void Merge(const CTableStyleSet& source);
  // A table's direct properties over the whole-table ones.
  void ApplyTableProperties(CTblProperties* direct);

  ISmartPtr<CTblProperties> GetTableProperties() const { return m_table; }
  // Without an added reference; null when the whole-table part has none.
  CParagraphProperties* GetWholeTableParagraphProperties() const;
  CRunProperties* GetWholeTableRunProperties() const;
  ISmartPtr<CTableStyle> GetPart(uint32_t index) const;

 private:
  ~CTableStyleSet() override = default;
  CTableStyle* Part(uint32_t index);

  ISmartPtr<CTblProperties> m_table;
  ISmartPtr<CTableStyle> m_parts[kTableStyleParts];
};

}  // namespace OOXML::DOCX
}  // namespace TQ
