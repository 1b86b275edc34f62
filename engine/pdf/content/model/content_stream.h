#pragma once
// One piece of content (page, form, appearance, glyph) as an editable array of operator
// objects, with the factory and arena that hold them; parsed from a Contents value and written
// back as plain content bytes, one operator per line.

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/memory/tq_array.h"
#include "engine/pdf/content/model/content_factory.h"
#include "engine/pdf/content/model/operators.h"

namespace TQ {

class IStream;
struct ColorRecord;
struct tq_matrix;

namespace Graphics {
class IBitmapDataEx;
}

namespace PDF {

class IObject;
class IDictionary;

namespace Content {

class CContentReader;

class IContentStream {
 public:
  // The operators in content order; content processors edit the array in place and then call
  // SetModified.
  virtual tq_array<IOperator*>* GetOperators() = 0;
  virtual IContentFactory* GetFactory() = 0;
  virtual bool IsValid() = 0;
  virtual void SetModified() = 0;
  // Content read a part at a time holds only its current part: this replaces the operators by
  // those of the next part, false once there are none. Content held whole has no more.
  virtual bool ReadOn() { return false; }

 protected:
  ~IContentStream() = default;
};

// Where a content processor starts: the stream it walks.
struct ContentStreamCursor {
  int32_t state;
  IContentStream* stream;
};

// state 1 over `stream`.
void InitContentIterator(ContentStreamCursor& cursor, IContentStream* stream);

// The raw content bytes of a Contents value: a string's bytes, a stream's decoded data, or the
// decoded data of every stream of an array with a line feed between the pieces (a token never
// runs on from one piece into the next). Null for any other object; rewound to the start.
// Decoded data ends at GetContentByteLimit(), and `cut` (when given) tells that it did.
ISmartPtr<IStream> OpenContentsData(IObject* contents, bool* cut = nullptr);

// What a number given to an operator reads back as once written: the float the operator keeps,
// in the digits the writer spells it with, read as a float again (0 for what a float cannot hold).
double WrittenOperand(double value);

// The matrix a `cm` of `matrix` reads back as once written.
tq_matrix WrittenMatrix(const tq_matrix& matrix);

class CContentStream : public CContentFactory, public IContentStream {
 public:
  // Over `arena` when given, else over a new arena of `units` clusters (pages 4, other content 2).
  explicit CContentStream(uint32_t units = 2, OS::IClusterHeap* arena = nullptr);
  ~CContentStream() override;

  tq_array<IOperator*>* GetOperators() override { return &m_operators; }
  IContentFactory* GetFactory() override { return this; }
  bool IsValid() override { return m_valid; }
  void SetModified() override { m_modified = true; }
  bool IsModified() const { return m_modified; }
  // Whether an operator read had another number of operands than it takes.
  bool HasMismatchedOperands() const { return m_operandsMismatched; }

  // Appends the operators of a Contents value (a stream, an array of streams or a string;
  // null parses nothing). `resources` (may be null) sizes inline images in named colour
  // spaces. A syntax error ends the reading: the operators read before stay, and the stream
  // is marked invalid (false is returned). Other errors of the reader and of decoding pass on.
  bool Parse(IObject* contents, IDictionary* resources);
  // Appends the operators of content bytes; a syntax error raises ErrorInvalidFormat.
  void ParseData(IStream* data, IDictionary* resources);
  // Every operator, one per line, then one blank. A null `out` gets a new memory stream.
  void Write(ISmartPtr<IStream>& out);
  // Moves the operators into `target`, before its own (atFront) or after them. With
  // `transfer` the heap buffers go along and this stream is left empty; without, both share
  // the operator objects, so this stream's arena must outlive the target's use of them.
  void Insert(CContentStream& target, bool atFront, bool transfer);
  void Clear();
  void AddOperator(IOperator* op);

  // Emitters: each appends one operator at the end.
  void AddOp_b();
  void AddOp_B();
  void AddOp_B_a();
  void AddOp_BT();
  void AddOp_EMC();
  void AddOp_ET();
  void AddOp_f();
  void AddOp_f_a();
  void AddOp_h();
  void AddOp_n();
  void AddOp_q();
  void AddOp_Q();
  void AddOp_s();
  void AddOp_S();
  void AddOp_T_a();
  void AddOp_W();
  void AddOp_W_a();
  void AddOp_BDC(std::string_view tag, std::string_view propertyName);
  void AddOp_BDC(std::string_view tag, const COperandDict* properties);
  void AddOp_DP(std::string_view tag, std::string_view propertyName);
  void AddOp_DP(std::string_view tag, const COperandDict* properties);
  Operator_BDC* NewOp_BDC();
  Operator_DP* NewOp_DP();
  void AddOp_BMC(std::string_view tag);
  void AddOp_MP(std::string_view tag);
  void AddOp_CS(std::string_view name);
  void AddOp_cs(std::string_view name);
  void AddOp_gs(std::string_view name);
  void AddOp_Do(std::string_view name);
  void AddOp_Tf(std::string_view font, double size);
  void AddOp_Tj(std::string_view text);
  void AddOp_q_1(std::string_view text);
  // Pieces of text, each followed by its adjustment.
  void AddOp_TJ(const std::vector<std::pair<std::string_view, double>>& pieces);
  void AddOp_G(double gray);
  void AddOp_g(double gray);
  void AddOp_RG(double r, double g, double b);
  void AddOp_rg(double r, double g, double b);
  void AddOp_K(double c, double m, double y, double k);
  void AddOp_k(double c, double m, double y, double k);
  // The colour's components (up to six) and a pattern name (none when empty).
  void AddOp_SCN(const ColorRecord& colour, std::string_view pattern);
  void AddOp_scn(const ColorRecord& colour, std::string_view pattern);
  void AddOp_w(double value);
  void AddOp_M(double value);
  void AddOp_i(double value);
  void AddOp_TL(double value);
  void AddOp_Tc(double value);
  void AddOp_Tw(double value);
  void AddOp_Tz(double value);
  void AddOp_Ts(double value);
  void AddOp_J(int32_t value);
  void AddOp_j(int32_t value);
  void AddOp_Tr(int32_t value);
  void AddOp_d(const std::vector<double>& dashes, double phase);
  void AddOp_m(double x, double y);
  void AddOp_l(double x, double y);
  void AddOp_Td(double x, double y);
  void AddOp_re(double x, double y, double width, double height);
  void AddOp_c(double x1, double y1, double x2, double y2, double x3, double y3);
  // v: the second control point and the end point; y: the first control point and the end point.
  void AddOp_v(double x2, double y2, double x3, double y3);
  void AddOp_y(double x1, double y1, double x3, double y3);
  void AddOp_cm(const tq_matrix& matrix);
  void AddOp_cm6(double a, double b, double c, double d, double e, double f);
  void AddOp_Tm(const tq_matrix& matrix);
  void AddOp_ri(int32_t intent);
  // An inline image of the bitmap's pixels (grey, RGB or CMYK formats), deflated when that can
  // pay off; `mask` makes it an image mask. Empty pixel data appends nothing.
  void AddOp_BI(Graphics::IBitmapDataEx* bitmap, bool mask);

 protected:
  template <class T>
  T* Append() {
    T* op = new (GetArena()) T;
    m_operators.Append(op);
    return op;
  }

 private:
  tq_array<IOperator*> m_operators;
  bool m_modified = false;
  bool m_valid = true;
  bool m_operandsMismatched = false;
};

// Content drawn once, read a part at a time: the operators of one part at a time, each part in an
// arena of its own that goes when the next part is read, so that a page of millions of operators
// is never held whole. The operators are those a CContentStream parse gives, in the same parts
// of the same order; nothing is ever edited.
class CStreamedContent final : public CRefCounter<IRefObject>, public IContentStream {
 public:
  // Operators a part holds.
  static constexpr uint32_t kPartOperators = 16384;

  // Over `contents` when it is one Flate stream inflated as it is read whose encoded data has at
  // least `minRawBytes`, with its first part read; null for any other content (which is read
  // whole). Errors of the first part pass on.
  static ISmartPtr<CStreamedContent> Open(IObject* contents, IDictionary* resources, uint64_t minRawBytes);

  tq_array<IOperator*>* GetOperators() override { return &m_operators; }
  IContentFactory* GetFactory() override { return m_part.Get(); }
  // False once a part could not be read to its end, or the content was cut at the content limit.
  bool IsValid() override { return m_valid; }
  void SetModified() override {}
  bool ReadOn() override;
  // Whether an operator read so far had another number of operands than it takes.
  bool HasMismatchedOperands() const { return m_operandsMismatched; }

 private:
  CStreamedContent() = default;
  ~CStreamedContent() override;
  // Reads the next part into a new arena; errors other than malformed content pass on.
  bool ReadPart();

  class CSource;
  ISmartPtr<CContentFactory> m_part;
  tq_array<IOperator*> m_operators;
  ISmartPtr<IStream> m_raw;
  std::unique_ptr<CSource> m_source;
  std::unique_ptr<CContentReader> m_reader;
  bool m_over = false;
  bool m_valid = true;
  bool m_operandsMismatched = false;
};

// A content stream over another stream's arena: content is built here and then moved into the
// target without copying an operand.
class CContentImporter : public CContentStream {
 public:
  // Over the target's arena, or over a new arena of 2 units without a target.
  explicit CContentImporter(CContentStream* target);
};

}  // namespace Content
}  // namespace PDF
}  // namespace TQ
