#pragma once
// One run of a rich text: text in one style, with an advance adjustment and an optional
// placement, linked to the next run. The text is kept as characters, as the codes the style's
// font understands (PDF character codes, glyph indices, an XPS indices string), or both, and
// converted between the two on demand.

#include <cstdint>

#include "engine/content/model/rich_object.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/memory/tq_array.h"

namespace TQ {
namespace OS {
class IClusterHeap;
}
namespace PDF {
class IFontEncoding;
class IFontEx;
}  // namespace PDF
namespace Content {

class CTextStyle;
class IRichContentEx;

class ISubText {
 public:
  // With `derive`, characters missing from a run that has codes are made from them first.
  virtual const tq_array<char16_t>& GetCharacters(bool derive) = 0;
  // Made from the characters when missing.
  virtual const tq_array<uint8_t>& GetCodes() = 0;
  virtual CTextStyle* GetTextStyle() = 0;
  virtual void SetTextStyle(CTextStyle* style) = 0;
  // Thousandths of an em before the run; positive moves back.
  virtual float GetAdjustment() = 0;
  virtual void SetAdjustment(float adjustment) = 0;
  virtual IRefObject* GetFontData() = 0;
  virtual ISubText* GetNext() = 0;
  // ErrorOutOfRange for a position past the text.
  virtual void Insert(const char16_t* text, uint32_t count, uint32_t position) = 0;
  // A run holding "\n" in the style (null: this run's) between this run and its successor.
  virtual ISubText* AddLineBreakAfter(OS::IClusterHeap* arena, CTextStyle* style) = 0;
  virtual bool GetPlacement(tq_matrix& matrix) = 0;
  // An XPS run shows "?" for each glyph of a cluster beyond its units.
  virtual void GetText(WString& text) = 0;

 protected:
  ~ISubText() = default;
};

class CSubString final : public ISubText, public IDataEx, public CBaseHeapObject {
 public:
  // Runs are carved from the arena of their style's content, which releases their buffers when
  // it goes.
  static CSubString* FromCodes(OS::IClusterHeap* arena, CTextStyle* style, const uint8_t* codes,
                               uint32_t count, float adjustment, const tq_matrix* placement);
  static CSubString* FromCodesAndText(OS::IClusterHeap* arena, CTextStyle* style, const uint8_t* codes,
                                      uint32_t codeCount, const char16_t* text, uint32_t textCount,
                                      const tq_matrix* placement);
  // With `fitFont` the run takes a clone of the style fitted to the text (not for a lone "\n").
  static CSubString* FromText(OS::IClusterHeap* arena, CTextStyle* style, const char16_t* text,
                              uint32_t count, float adjustment, bool fitFont, const tq_matrix* placement);

  const tq_array<char16_t>& GetCharacters(bool derive) override;
  const tq_array<uint8_t>& GetCodes() override;
  CTextStyle* GetTextStyle() override { return m_style; }
  void SetTextStyle(CTextStyle* style) override;
  float GetAdjustment() override { return m_adjustment; }
  void SetAdjustment(float adjustment) override { m_adjustment = adjustment; }
  IRefObject* GetFontData() override;
  ISubText* GetNext() override { return m_next; }
  void Insert(const char16_t* text, uint32_t count, uint32_t position) override;
  ISubText* AddLineBreakAfter(OS::IClusterHeap* arena, CTextStyle* style) override;
  bool GetPlacement(tq_matrix& matrix) override;
  void GetText(WString& text) override;

  void Clear() override;
  IRefObject* GetData() override { return nullptr; }
  void SetData(IRefObject*) override {}

  CSubString* GetNextRun() { return m_next; }
  void SetNext(CSubString* next) { m_next = next; }
  uint32_t GetLength();
  // The number of units removed; ErrorOutOfRange for a first unit past the text.
  uint32_t RemoveUnits(uint32_t first, uint32_t count, bool isHead);
  // The units from the offset on move to a new run linked after this one.
  CSubString* Split(uint32_t offset, OS::IClusterHeap* arena);
  // A copy in the target's arena with the style of that content; not linked.
  CSubString* CopyTo(IRichContentEx* target);
  // The codes as stored, none derived.
  const tq_array<uint8_t>& GetStoredCodes() const { return m_codes; }
  // Null removes the placement.
  void SetPlacement(const tq_matrix* placement);
  // The codes are made again from the characters when next needed.
  void DropCodes();
  // Replaces the whole state of the run (undo restoring a text); the next link stays.
  void Assign(CTextStyle* style, float adjustment, const double* placement, const char16_t* chars,
              uint32_t charCount, const uint8_t* codes, uint32_t codeCount);

 private:
  enum CodeForm { FormNone, FormPDF, FormGlyphs, FormXPS };

  CSubString(CTextStyle* style, const tq_matrix* placement);
  static CSubString* Make(OS::IClusterHeap* arena, CTextStyle* style, const tq_matrix* placement);

  CodeForm GetCodeForm();
  void DeriveCharacters();
  void DeriveCodes();
  // The code byte where unit `offset` starts.
  uint32_t CodePosition(uint32_t offset);

  double m_placement[6] = {1, 0, 0, 1, 0, 0};
  bool m_hasPlacement = false;
  tq_array<char16_t> m_chars;
  tq_array<uint8_t> m_codes;
  float m_adjustment = 0;
  CTextStyle* m_style;
  CSubString* m_next = nullptr;
};

// The text of one code of a PDF font as runs read it: the encoding's text; for a code without
// one in a symbolic Type 1 program, whose codes runs write as the symbol code page, the
// character of the code's own value (its private-use image below U+0020 and from U+007F to
// U+009F), so that characters and codes turn into each other both ways. Empty otherwise.
void PDFCodeText(PDF::IFontEx* font, PDF::IFontEncoding* encoding, uint32_t code, WString& text);

// One cluster of an XPS indices string: `units` text units shown by `glyphs` glyph entries,
// the entries taking code bytes [begin, end) (end is past the cluster's last ";" when one
// follows). A cluster never counts more glyphs than entries are present.
struct XPSCluster {
  uint32_t units;
  uint32_t glyphs;
  uint32_t begin;
  uint32_t end;
};
// Reads the cluster starting at code byte `at`; false at the end of the codes.
bool NextXPSCluster(const uint8_t* codes, uint32_t count, uint32_t at, XPSCluster& cluster);

}  // namespace Content
}  // namespace TQ
