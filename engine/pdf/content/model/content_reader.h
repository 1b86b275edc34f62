#pragma once
// The content reader: turns content-stream bytes into operator objects in a content factory's
// arena. A keyword is the whole token up to white space or a delimiter; a token that is no
// known keyword is dropped together with the operands before it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/foundation/memory/memory.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/memory/tq_array.h"
#include "engine/pdf/objects/model/operand_value.h"
#include "engine/pdf/objects/model/stream_reader.h"

namespace TQ {

class IStream;

namespace PDF {

class IDictionary;
class IObject;

namespace Content {

class CContentFactory;
class IOperator;

// The operands an operator may have: colour operators take up to 32 components (DeviceN) and a
// pattern name, every other one at most 15. An operator with more is dropped with its operands.
constexpr uint32_t kMaxOperands = 15;
constexpr uint32_t kMaxColourComponents = 32;
constexpr uint32_t kMaxColourOperands = kMaxColourComponents + 1;

// Content bytes handed over in order, for a reader that does not need them all at once.
class IContentSource {
 public:
  // Up to `count` next bytes into `buffer`; 0 at the end.
  virtual uint32_t Pull(uint8_t* buffer, uint32_t count) = 0;

 protected:
  ~IContentSource() = default;
};

class CContentReader : public CStreamReader {
 public:
  // Reads `data` from its current position. `resources` (may be null) is the Resources
  // dictionary whose ColorSpace entry sizes inline images with a named colour space.
  CContentReader(IStream* data, CContentFactory* factory, IDictionary* resources);
  // Reads the bytes of `source` (not counted; it outlives the reader) through a window that
  // holds the operator being read and a margin after it, so that a large stream is never in
  // memory whole. The operators are those the whole data would give. Only ParseOperators may
  // be used on such a reader.
  CContentReader(IContentSource* source, CContentFactory* factory, IDictionary* resources);
  ~CContentReader() override;

  // Reads operators to the end of the data and appends them; operands left over at the end
  // are dropped, and so is an operator with more operands than it may have, or with a
  // dictionary whose entries cannot be read but whose end is found. An operator inside an array
  // ends the array, and an operand nested too deep is dropped alone. Other malformed content
  // raises ErrorInvalidFormat; what was appended stays.
  void ParseOperators(tq_array<IOperator*>& operators);
  // The same for at most `most` operators: true when it stopped there, false at the end of the
  // data. The next call reads on from where this one stopped.
  bool ParseOperators(tq_array<IOperator*>& operators, uint32_t most);
  // The factory that the operators read from here on are carved from; the ones read before stay
  // in theirs. Content read a part at a time frees a part's arena once the part is used.
  void SetFactory(CContentFactory* factory);
  // Whether operators or operands were dropped, or an array ended without its "]".
  bool DroppedOperators() const { return m_droppedOperators; }
  // Whether an operator of a fixed number of operands was read with another number (the
  // missing ones read as 0, extra ones are passed over).
  bool OperandsMismatched() const { return m_operandsMismatched; }
  // One operand into `slot`; false, with nothing consumed, when the next token is none.
  bool ReadOperand(COperandValue& slot);
  // The operator of the next token over the pending operands, or null for an unknown token.
  IOperator* CreateOperator(const COperandValue* slots, uint32_t count);

 private:
  bool AtEnd() const { return m_pos >= m_size; }
  void SkipSpace();
  float ReadNumber();
  bool ReadOperandAt(COperandValue& slot, uint32_t depth);
  void ReadArray(COperandArray* array, uint32_t depth);
  void ReadDictionary(COperandDict* dictionary, uint32_t depth);
  void SkipDamagedDictionary();
  // Passes over an array or dictionary nested deeper than content may go; `slot` becomes null.
  bool SkipTooDeep(COperandValue& slot);
  // The position after the string or comment that starts at `i`.
  size_t SkipStringOrComment(size_t i) const;
  COperandText ReadLexerToken(int kind);
  // The bytes of a string or name token: a view of the data when they need no decoding, else
  // of m_token (valid until the next token).
  std::string_view ReadTokenView(int kind);
  IOperator* ReadInlineImage();
  COperandText ReadInlineImageData(const COperandDict* dictionary);
  // Where JPEG data (at its end-of-image marker) or run-length data (at its end byte) that
  // starts at `from` ends; false when the data is none or is cut short.
  bool FindJpegEnd(size_t from, size_t& end) const;
  bool FindRunLengthEnd(size_t from, size_t& end) const;
  // Where the first filter of an inline image ends its data, when the data tells (fax data once
  // the image's rows are decoded).
  bool FindFilteredEnd(const COperandDict* dictionary, size_t from, size_t& end) const;
  // True when, past white space, EI stands at `at` as a token of its own.
  bool EIFollows(size_t at) const;
  // Where LZW data that starts at `from` ends (past its end code); false when damaged or cut short.
  bool FindLzwEnd(size_t from, int32_t earlyChange, size_t& end) const;
  static int32_t InlineImageEarlyChange(const COperandDict* dictionary);
  // The position just past the next "EI" from `from`, or the end of the data.
  size_t SkipPastEI(size_t from) const;
  uint32_t InlineImageComponents(const COperandText& name);
  // Moves the unread bytes of the window to its start and reads on until the margin is there
  // (all of the source when m_wantAll); nothing once the source is over.
  void Refill();

  CContentFactory* m_factory;
  IDictionary* m_colorSpaces = nullptr;
  // The data as one block: the stream's own memory, or a copy of it (a large one in pages of
  // its own, which go back to the system with the reader).
  tq_array<uint8_t> m_copy;
  CPageBuffer m_pages;
  const uint8_t* m_data = nullptr;
  size_t m_size = 0;
  size_t m_pos = 0;
  // Reading from a source: the window (m_data) is m_window, seen by the base reader through
  // m_windowStream. An operator is kept only when it ended at least half the margin before the
  // end of the window (or the source is over); else it is read again over a larger window.
  IContentSource* m_source = nullptr;
  tq_array<uint8_t> m_window;
  ISmartPtr<IStream> m_windowStream;
  size_t m_margin = 0;
  bool m_sourceOver = true;
  bool m_wantAll = false;
  bool m_readInlineImage = false;
  // The operands of the operator being read hold a dictionary that could not be read.
  bool m_damagedOperand = false;
  // The operand being read held an object nested too deep, and was passed over.
  bool m_tooDeep = false;
  bool m_droppedOperators = false;
  bool m_operandsMismatched = false;
  AString m_token;
  // Elements of the arrays being read, one buffer a nesting depth.
  std::vector<std::string> m_packed;
};

// The fields of SC, SCN and scn from `count` operands: a last name is the pattern, the numbers
// before it the components (all of them; a non-number gives 0).
template <class T>
void FillColorOperands(CContentFactory& factory, T& op, const COperandValue* slots, uint32_t count);
// The fields of BDC and DP: a name tag, then a property-list name or an inline dictionary.
template <class T>
void FillMarkOperands(T& op, const COperandValue* slots, uint32_t count);
// No components and no pattern (emitters start from here).
template <class T>
void ClearColorOperands(T& op) {
  op.count = 0;
  op.pattern = COperandText{0, nullptr};
  op.more = nullptr;
}

// The colour components of a colour-space object (0 when unknown).
uint32_t ColorSpaceComponents(IObject* colorSpace);
// Whether the inline image's F (else Filter) names `full` or `abbreviation`; of an array only
// the first element counts.
bool InlineImageHasFilter(const COperandDict* dictionary, const char* full, const char* abbreviation);

}  // namespace Content
}  // namespace PDF
}  // namespace TQ
