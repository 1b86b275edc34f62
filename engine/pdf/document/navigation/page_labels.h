#pragma once
// Page labels: the display names of pages ("iii", "A-7", "12"), kept in the catalog's
// "PageLabels" number tree. Each key is the index of the first page of a range, each value a
// label dictionary with the numbering style "S", the prefix "P" and the first number "St".
// CPageLabels stands for one range (one label dictionary); CLabelsTree for the tree, which it
// keeps in step when pages are inserted, removed or moved. Every change of the tree is an undo
// step of the document's open transaction.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/document/doc_object_t.h"
#include "engine/pdf/forms/number_tree.h"

namespace TQ {
namespace PDF {

class IDictionary;
class IObject;

// Numbering styles of a range.
enum PageLabelStyle : int32_t {
  PageLabelNone = 0,
  PageLabelDecimal = 1,
  PageLabelUpperRoman = 2,
  PageLabelLowerRoman = 3,
  PageLabelUpperLetters = 4,
  PageLabelLowerLetters = 5,
};

class IPageLabels : public IRefObject {
 public:
  // "St"; 1 when absent.
  virtual uint32_t GetStart() = 0;
  virtual void SetStart(int32_t start) = 0;
  virtual int32_t GetStyle() = 0;
  // 0 removes "S"; 1 to 5 write D, R, r, A, a; other values write "-".
  virtual void SetStyle(int32_t style) = 0;
  // Null when the range has no prefix.
  virtual ISmartPtr<IStr> GetPrefix() = 0;
  // Null raises ErrorInvalidParam; the empty text removes "P".
  virtual void SetPrefix(const char16_t* prefix) = 0;

 protected:
  ~IPageLabels() = default;
};

class CPageLabels final : public CDocObjectT<IPageLabels> {
 public:
  static constexpr int32_t kKind = DocObjectPageLabels;

  explicit CPageLabels(IDictionary* label) : CDocObjectT(label) {}

  int32_t GetKindTag() const override { return kKind; }

  uint32_t GetStart() override;
  void SetStart(int32_t start) override;
  int32_t GetStyle() override;
  void SetStyle(int32_t style) override;
  ISmartPtr<IStr> GetPrefix() override;
  void SetPrefix(const char16_t* prefix) override;

 private:
  ~CPageLabels() override = default;
};

// The range object of a label dictionary, made and attached when it has none; null for null.
ISmartPtr<IPageLabels> GetPageLabelsObject(IDictionary* label);

// The text of number `n` in `range` (null: the decimal digits of n).
WString FormatPageLabel(IPageLabels* range, uint64_t n);

class ILabelsTreeEx {
 public:
  // The largest key not above the page index, keys compared as unsigned values; -1 when there
  // is none or the index is -1.
  virtual int32_t GetRangeStart(int32_t index) = 0;
  // The range that holds the page, or null.
  virtual ISmartPtr<IPageLabels> GetRange(int32_t index) = 0;
  // Starts a range at the page; null for -1. A range that starts there already is reset to
  // decimal numbers without prefix and start.
  virtual ISmartPtr<IPageLabels> AddRange(int32_t index) = 0;
  // The range after `range` in key order; null gives the first, and null is returned after the
  // last or for a range that is not in the tree.
  virtual ISmartPtr<IPageLabels> GetNextRange(IPageLabels* range) = 0;
  virtual void RemoveRange(IPageLabels* range) = 0;
  // A page was inserted at `index`.
  virtual void OnPageInserted(int32_t index) = 0;
  // The page at `index` was removed; `count` pages are left.
  virtual void OnPageRemoved(int32_t index, uint32_t count) = 0;

 protected:
  ~ILabelsTreeEx() = default;
};

class CLabelsTree final : public CDocObjectT<IRefObject>, public ILabelsTreeEx {
 public:
  static constexpr int32_t kKind = DocObjectLabelsTree;
  // Roman numbers above this are written in decimal digits: a thousand "m"s are no label.
  static constexpr uint32_t kMaxRoman = 100000;

  explicit CLabelsTree(IDictionary* root);

  static CLabelsTree* FromDictionary(IDictionary* root) { return DocObjectFromDictionary<CLabelsTree>(root); }

  int32_t GetKindTag() const override { return kKind; }

  int32_t GetRangeStart(int32_t index) override;
  ISmartPtr<IPageLabels> GetRange(int32_t index) override;
  ISmartPtr<IPageLabels> AddRange(int32_t index) override;
  ISmartPtr<IPageLabels> GetNextRange(IPageLabels* range) override;
  void RemoveRange(IPageLabels* range) override;
  void OnPageInserted(int32_t index) override;
  void OnPageRemoved(int32_t index, uint32_t count) override;

  bool IsEmpty() { return m_tree.count == 0; }
  // The label of the page at `index`.
  WString GetLabel(uint32_t index);

 private:
  ~CLabelsTree() override = default;

  struct Range {
    uint32_t key;
    IObject* value;  // as stored
  };
  // The ranges in unsigned key order, one per key; read again after every change of the tree.
  const tq_vector<Range>& Ranges();
  // The position in Ranges() of the range that holds the page, or -1.
  int32_t FindRange(uint32_t index);
  // Moves the entry under `from` to `to`; false when `to` is taken.
  bool MoveKey(int32_t from, int32_t to, IObject* value);
  IDictionary* NewDecimalLabel();

  NumberTree m_tree;
  tq_vector<Range> m_ranges;
  uint32_t m_rangesOf = 0;  // m_tree.changes when m_ranges was read
  bool m_rangesRead = false;
};

}  // namespace PDF
}  // namespace TQ
