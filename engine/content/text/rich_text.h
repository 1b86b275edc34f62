#pragma once
// The text object of a rich content: a chain of runs, each with its characters or codes, its
// style, an advance adjustment and optionally its own placement. It answers for its text and
// styles, edits them with undo records, measures itself through the line layout, reformats
// paragraphs into a width and can be an auto text (a page number or date field).

#include <cstdint>

#include "engine/content/model/auto_text.h"
#include "engine/content/model/rich_object.h"
#include "engine/content/text/text_region.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/text/ref_string.h"

namespace TQ {
namespace Content {

class CSubString;
class CTextStyle;
class CUndoText;
class ISubText;
class ITextStyle;

// Format flags.
enum RichTextFormat : uint32_t {
  TextFormatJoinLines = 0x01,
  TextFormatHardWraps = 0x02,
  TextFormatPlaceLines = 0x04,
  TextFormatFitLineHeights = 0x40,
};

class IRichTextEx : public IRichObject {
 public:
  virtual uint32_t GetLength() = 0;
  // Null for an empty text.
  virtual ISmartPtr<IStr> GetText() = 0;
  // The style of the last run; for an empty text its default style.
  virtual ITextStyle* GetLastStyle() = 0;
  // ErrorOutOfRange at or past the length.
  virtual ITextStyle* GetStyleAt(uint32_t index) = 0;
  virtual void SetStyle(uint32_t first, uint32_t count, ITextStyle* style) = 0;
  // A null style takes the style of the text around the index.
  virtual void InsertText(uint32_t index, const char16_t* text, ITextStyle* style) = 0;
  virtual void InsertLineBreak(uint32_t index) = 0;
  virtual void DeleteText(uint32_t first, uint32_t count) = 0;
  virtual ISmartPtr<ITextRegionEx> CreateTextRegion(const tq_matrix& matrix) = 0;
  virtual ISmartPtr<ITextRegionEx> CreateTextRegionLocal() = 0;
  // Null unless the content's provider is a PDF page or form or a generated page.
  virtual IAutoTextPattern* GetAutoTextPattern() = 0;
  virtual bool UpdateAutoText(IAutoText* info, int32_t pageIndex) = 0;
  // True when any of the wrapping, placing or line-height flags was given.
  virtual bool Format(uint32_t flags, double width, int32_t alignment) = 0;
  // The appending operations build texts run by run (converters); they record nothing.
  virtual ISubText* AppendCodes(ITextStyle* style, const uint8_t* codes, uint32_t count, float adjustment,
                                const tq_matrix* matrix) = 0;
  virtual ISubText* AppendCodesAndText(ITextStyle* style, const uint8_t* codes, uint32_t codeCount,
                                       const char16_t* text, uint32_t textCount, const tq_matrix* matrix) = 0;
  // With `after`, the new run follows that run and the run that followed it comes next.
  virtual ISubText* AppendText(ITextStyle* style, const char16_t* text, uint32_t count, float adjustment,
                               ISubText* after) = 0;
  virtual ISubText* GetFirstRun() = 0;
  // The layout bounds in text space including the cell of the last line's end.
  virtual void GetTextBounds(tq_rect& bounds) = 0;
  // `indices` ascending; answers the last run split off (null when none).
  virtual ISubText* InsertSpacing(const uint32_t* indices, uint32_t count, bool inTextUnits,
                                  float amount) = 0;
  virtual bool IsAutoText() = 0;
  virtual void ResetAutoText() = 0;
  virtual void GetTextMatrix(tq_matrix& matrix) = 0;
  // A copy of the whole chain in the target content; not linked to any text.
  virtual ISubText* CopyRuns(IRichContentEx* target) = 0;
  virtual double SpreadInCells(double cellWidth, double gap) = 0;
  virtual void SetMatrixUnlocked(const tq_matrix& matrix) = 0;

 protected:
  ~IRichTextEx() = default;
};

// The state an undo record restores: the runs, the default style and the text matrix.
struct RichTextState;

class CRichText final : public CRichObject<IRichTextEx>, public IDataEx, public IAutoTextPattern {
 public:
  explicit CRichText(IRichCollectionEx* collection);

  int32_t GetType() override { return RichObjectText; }
  void GetBounds(const tq_matrix& matrix, tq_rect& bounds) override;
  void SetMarkTag(const char16_t* tag) override;
  IRichObject* Clone(IRichCollectionEx* targetCollection, IRichContentEx* targetContent) override;
  bool ApplyUndo(bool redo, Viewer::IUndoOperation* operation) override;

  uint32_t GetLength() override;
  ISmartPtr<IStr> GetText() override;
  ITextStyle* GetLastStyle() override;
  ITextStyle* GetStyleAt(uint32_t index) override;
  void SetStyle(uint32_t first, uint32_t count, ITextStyle* style) override;
  void InsertText(uint32_t index, const char16_t* text, ITextStyle* style) override;
  void InsertLineBreak(uint32_t index) override;
  void DeleteText(uint32_t first, uint32_t count) override;
  ISmartPtr<ITextRegionEx> CreateTextRegion(const tq_matrix& matrix) override;
  ISmartPtr<ITextRegionEx> CreateTextRegionLocal() override;
  IAutoTextPattern* GetAutoTextPattern() override;
  bool UpdateAutoText(IAutoText* info, int32_t pageIndex) override;
  bool Format(uint32_t flags, double width, int32_t alignment) override;
  ISubText* AppendCodes(ITextStyle* style, const uint8_t* codes, uint32_t count, float adjustment,
                        const tq_matrix* matrix) override;
  ISubText* AppendCodesAndText(ITextStyle* style, const uint8_t* codes, uint32_t codeCount,
                               const char16_t* text, uint32_t textCount, const tq_matrix* matrix) override;
  ISubText* AppendText(ITextStyle* style, const char16_t* text, uint32_t count, float adjustment,
                       ISubText* after) override;
  ISubText* GetFirstRun() override;
  void GetTextBounds(tq_rect& bounds) override;
  ISubText* InsertSpacing(const uint32_t* indices, uint32_t count, bool inTextUnits, float amount) override;
  bool IsAutoText() override;
  void ResetAutoText() override;
  void GetTextMatrix(tq_matrix& matrix) override { matrix = m_textMatrix; }
  ISubText* CopyRuns(IRichContentEx* target) override;
  double SpreadInCells(double cellWidth, double gap) override;
  void SetMatrixUnlocked(const tq_matrix& matrix) override;

  // IDataEx: releases the buffers of every run.
  void Clear() override;
  IRefObject* GetData() override { return nullptr; }
  void SetData(IRefObject*) override {}

  // IAutoTextPattern
  ISmartPtr<IStr> GetPattern() override;
  void SetPattern(const char16_t* pattern) override;
  int32_t GetAlign() override;
  void SetAlign(int32_t align) override;

  CSubString* GetFirstSubString() const { return m_first; }
  // The whole state as values, and the state made from such values (undo).
  void SaveState(RichTextState& state);
  void RestoreState(const RichTextState& state);

 private:
  // Undo records cover whole operations: nested edits (Format's insertions) join the outer one.
  class CEditScope {
   public:
    explicit CEditScope(CRichText* text);
    ~CEditScope();
    CEditScope(const CEditScope&) = delete;
    CEditScope& operator=(const CEditScope&) = delete;

   private:
    CRichText* m_text;
    // Counted: the scope holds a reference.
    CUndoText* m_record = nullptr;
  };

  // The text of all runs as one string, and one unit of it (0 past the end).
  WString AllText();
  char16_t UnitAt(uint32_t index);
  CTextStyle* CheckStyle(ITextStyle* style);
  CTextStyle* DefaultStyle();
  void Insert(uint32_t index, const char16_t* text, uint32_t count, CTextStyle* style, bool forceNewRun);
  void InsertRun(uint32_t index, const char16_t* text, uint32_t count, CTextStyle* style, bool forceNewRun);
  // Splits so that a run starts at `index`; answers that run (null at the end) and the run
  // before it.
  CSubString* SplitAt(uint32_t index, CSubString** before);
  CSubString* NewRun();
  void DropRun(CSubString* run);
  CSubString* LastRun() const;
  class IMarkPropertiesEx* AutoTextProperties(bool create);
  void Modified();

  CSubString* m_first = nullptr;
  // A run of the chain at or before its end, where finding the last run starts: appending run by
  // run stays linear. Cleared whenever runs leave the chain.
  mutable CSubString* m_tail = nullptr;
  CTextStyle* m_defaultStyle = nullptr;
  int64_t m_length = -1;
  tq_matrix m_textMatrix;
  // Emptied runs kept for reuse, so that restoring states does not grow the arena.
  tq_vector<CSubString*> m_spare;
  uint32_t m_editDepth = 0;
};

// The rich text view of an object, or null.
CRichText* AsRichText(IRichObject* object);

}  // namespace Content
}  // namespace TQ
