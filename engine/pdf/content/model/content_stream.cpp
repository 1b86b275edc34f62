/*
 * Turns PDF content bytes into a list of operators, builds operators from plain values, and writes
 * the list back as content. A single Flate stream is pulled through the reader while it inflates;
 * other contents are first gathered into one stream, with decoded streams capped at the content
 * byte limit. In both cases a syntax error or a cut clears a validity flag and keeps the operators
 * read so far. The streamed form reads the same data a part at a time, with a fresh arena for each
 * part, so a part's operators must be used before the next is read.
 */
#include "engine/pdf/content/model/content_stream.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/memory/memory.h"
#include "engine/foundation/records/color_record.h"
#include "engine/foundation/streams/capped_stream.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/streams/read_buffer_stream.h"
#include "engine/foundation/streams/smart_stream.h"
#include "engine/foundation/text/number_text.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/pdf/content/model/content_limits.h"
#include "engine/pdf/content/model/content_reader.h"
#include "engine/pdf/filters/filter.h"
#include "engine/pdf/filters/filter_factory.h"
#include "engine/pdf/filters/filter_limits.h"
#include "engine/pdf/filters/flate/z_stream.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/save/pdf_stream_writer.h"

namespace TQ {
namespace PDF {
namespace Content {

namespace {

constexpr uint32_t kReservedOperators = 1024;

// Follows a reference once and passes null or a direct object through. The resolved object may
// itself be null, so callers test the result before asking its type.
IObject* Resolved(IObject* object) {
  if (object && object->GetType() == ObjectIndirect) return static_cast<IIndirect*>(object)->Resolve();
  return object;
}

// Splits the bytes into runs of at most 1 GiB, since one write takes a 32-bit count: 2.5 GiB goes
// out as 1, 1 and 0.5 GiB. A short write raises ErrorOutOfMemory; a length of 0 writes nothing and
// never touches `bytes`.
void AppendBytes(IStream* out, const void* bytes, uint64_t length) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  while (length > 0) {
    const uint32_t run = static_cast<uint32_t>(std::min<uint64_t>(length, 0x40000000));
    if (out->Write(p, run) != run) ThrowEngineError(ErrorOutOfMemory);
    p += run;
    length -= run;
  }
}

}  // namespace

// Gives the value an operand has after it was stored as a float, written as text and read back.
// For 0.1 the float counts as 100000 millionths, 0.1 as a double, and the nearest float widens to
// about 0.10000000149. NaN and values that are infinite as a float give 0.
double WrittenOperand(double value) {
  const float kept = static_cast<float>(value);
  if (!std::isfinite(kept)) return 0;
  // Mostly the digits are the float rounded to millionths, whose nearest float is that of the
  // nearest double: a float midpoint lies either exactly on a count of millionths or farther from
  // every one than the double's rounding reaches.
  uint64_t millionths = 0;
  if (NumberTextMillionths(static_cast<double>(kept), millionths)) {
    // Returning here also drops the sign, so a tiny negative value comes back as plain 0 and not
    // as -0.
    if (millionths == 0) return 0;
    const auto back = static_cast<double>(static_cast<float>(static_cast<double>(millionths) / 1000000.0));
    return kept < 0 ? -back : back;
  }
  // The operator writer spells the float in the engine's number form; the reader takes the
  // nearest float to those digits.
  char text[kNumberTextSize];
  const size_t length = FormatNumber(static_cast<double>(kept), text);
  const char* first = text[0] == '-' ? text + 1 : text;
  const char* last = text + length;
  // Digits without one before the point (".5") are read with a leading zero.
  char digits[kNumberTextSize + 1] = {'0'};
  char* end = std::copy(first, last, digits + 1);
  float back = 0;
  if (std::from_chars(digits, end, back, std::chars_format::fixed).ec != std::errc()) return 0;
  if (back == 0) return 0;
  return kept < 0 ? -static_cast<double>(back) : static_cast<double>(back);
}

// Rounds each of the six entries on its own, to what a reader would get from them. An entry that
// rounds to 0 can make an invertible matrix singular, so test the result and not the input.
tq_matrix WrittenMatrix(const tq_matrix& matrix) {
  return tq_matrix(WrittenOperand(matrix.a), WrittenOperand(matrix.b), WrittenOperand(matrix.c),
                   WrittenOperand(matrix.d), WrittenOperand(matrix.e), WrittenOperand(matrix.f));
}

namespace {
// One limit for the whole process. Relaxed order is enough because the number stands alone and
// publishes no other data. Content takes the limit when its data is opened, so a change does not
// reach a reading already under way.
std::atomic<uint64_t> g_contentByteLimit{kDefaultContentByteLimit};
}  // namespace

uint64_t GetContentByteLimit() { return g_contentByteLimit.load(std::memory_order_relaxed); }

// A limit of 0 restores the default; it means neither "no limit" nor "nothing".
void SetContentByteLimit(uint64_t limit) {
  g_contentByteLimit.store(limit ? limit : kDefaultContentByteLimit, std::memory_order_relaxed);
}

void InitContentIterator(ContentStreamCursor& cursor, IContentStream* stream) {
  cursor.state = 1;
  cursor.stream = stream;
}

namespace {

// Whether a content stream is inflated as it is read rather than decoded whole first: its one
// filter is Flate, without a predictor, and the content limit ends it before the decode limit
// would (which then would fail the stream rather than cut it).
bool InflatesAsRead(IStreamObject* stream) {
  // Only a plain name passes. An array of filters, even with FlateDecode as its one element, and
  // the short name "Fl" are turned down and take the path that decodes first.
  IObject* filter = stream->GetResolved("Filter");
  if (!filter || filter->GetType() != ObjectName || static_cast<IName*>(filter)->GetValue() != "FlateDecode")
    return false;
  // Parameters in an array are turned down, and so is any Predictor entry whatever its value, even
  // 1, which stands for no prediction.
  if (IObject* params = stream->GetResolved("DecodeParms")) {
    if (params->GetType() != ObjectDictionary && params->GetType() != ObjectStream) return false;
    if (static_cast<IDictionary*>(params)->GetResolved("Predictor")) return false;
  }
  // Strictly greater: with both limits at 100 bytes the stream is decoded whole first.
  return Filters::GetDecodeLimit() > GetContentByteLimit();
}

// The inflated bytes of a content stream up to the content limit; whether there were more.
class CInflatingSource final : public IContentSource {
 public:
  // An empty raw stream gets no inflater, so the first Pull already reports the end and nothing
  // counts as cut. The raw stream is passed on as a plain pointer; each caller keeps its own
  // reference while the source is in use.
  CInflatingSource(IStream* raw, uint64_t limit) : m_limit(limit) {
    if (raw->GetSize() == 0) return;
    raw->Rewind();
    m_inflater = std::make_unique<Filters::ZStream>(raw, false, 0, false);
  }
  uint32_t Pull(uint8_t* buffer, uint32_t count) override {
    if (!m_inflater) return 0;
    // Reaching the limit does not tell whether the data ended there too, so one byte more is
    // tried. With a limit of 10 and 8 bytes given, a Pull of 4 is trimmed to 2; the next Pull
    // finds 10, tries a single byte, sets m_cut if it gets one, and drops the inflater so that
    // later calls return 0.
    if (m_total >= m_limit) {
      uint8_t more = 0;
      m_cut = m_inflater->InflateInto(&more, 1) != 0;
      m_inflater.reset();
      return 0;
    }
    // The cast loses nothing, since the difference is smaller than `count` here.
    if (count > m_limit - m_total) count = static_cast<uint32_t>(m_limit - m_total);
    const uint32_t got = m_inflater->InflateInto(buffer, count);
    m_total += got;
    return got;
  }
  // Settled only by the Pull that comes after the limit was reached; until then it is false. Ask
  // once the reading is over.
  bool Cut() const { return m_cut; }

 private:
  std::unique_ptr<Filters::ZStream> m_inflater;
  uint64_t m_limit;
  uint64_t m_total = 0;
  bool m_cut = false;
};

}  // namespace

// Gathers the content bytes into one rewound stream. Null contents give an empty stream, an object
// of an unsuitable type gives a null pointer. `cut` may be null and is only ever set to true, so
// the caller must start it at false. A string is copied whole, without regard to the limit.
ISmartPtr<IStream> OpenContentsData(IObject* contents, bool* cut) {
  contents = Resolved(contents);
  if (!contents) return ISmartPtr<IStream>(CSmartStream::Create().Get());
  switch (contents->GetType()) {
    case ObjectString: {
      ISmartPtr<CSmartStream> data = CSmartStream::Create();
      const AString& bytes = static_cast<IString*>(contents)->GetValue();
      AppendBytes(data.Get(), bytes.data(), bytes.size());
      data->Rewind();
      return ISmartPtr<IStream>(data.Get());
    }
    case ObjectStream: {
      // Decoded into a stream that ends at the limit; a stream without filters hands out its own
      // data instead, which is in memory already.
      ISmartPtr<CCappedStream> capped = MakeRef<CCappedStream>(GetContentByteLimit(), ErrorOutOfMemory);
      // A second reference beside `capped`: decoding may put another stream into `data`, while
      // `capped` must stay at hand to tell whether the limit was hit.
      ISmartPtr<IStream> data(capped.Get());
      try {
        static_cast<IStreamObject*>(contents)->GetDecodedData(data, false);
      } catch (const IException&) {
        // An overflow is no failure here: the bytes up to the limit are kept, and `data` is
        // pointed back at them whatever the broken-off decoding left in it. An exception without
        // an overflow goes on to the caller.
        if (!capped->Overflowed()) throw;
        data.Assign(capped.Get());
      }
      if (cut && capped->Overflowed()) *cut = true;
      if (data) data->Rewind();
      return data;
    }
    case ObjectArray: {
      auto* array = static_cast<IArray*>(contents);
      ISmartPtr<CCappedStream> capped = MakeRef<CCappedStream>(GetContentByteLimit(), ErrorOutOfMemory);
      ISmartPtr<IStream> data(capped.Get());
      bool first = true;
      try {
        for (uint32_t i = 0; i < array->GetCount(); ++i) {
          IStreamObject* piece = array->GetStreamAt(i);
          // Elements that are no streams are passed over and add no separator.
          if (!piece) continue;
          // Keeps the last token of one piece apart from the first of the next. The pieces "q" and
          // "Q" give two operators; joined directly they would read as the single unknown token
          // "qQ".
          if (!first) AppendBytes(data.Get(), "\n", 1);
          first = false;
          piece->GetDecodedData(data, true);
          // The next separator must land behind this piece wherever decoding left the position.
          data->Seek(0, SeekFromEnd);
        }
      } catch (const IException&) {
        // Hitting the limit leaves the loop, so later pieces are not decoded at all, and what was
        // gathered before it is used.
        if (!capped->Overflowed()) throw;
      }
      if (cut && capped->Overflowed()) *cut = true;
      data->Rewind();
      return data;
    }
    // Parse treats this null like empty data, so contents of such a type leave the stream valid
    // with no operators added.
    default:
      return nullptr;
  }
}

CContentStream::CContentStream(uint32_t units, OS::IClusterHeap* arena) : CContentFactory(arena, units) {
  m_operators.Resize(kReservedOperators, false);
}

CContentStream::~CContentStream() = default;

// Resets the flags but not the operator list: what is read is appended to operators already there,
// so call Clear first to replace them. Returns false when the content was read only in part;
// errors other than bad syntax are thrown.
bool CContentStream::Parse(IObject* contents, IDictionary* resources) {
  m_valid = true;
  m_modified = false;
  m_operandsMismatched = false;
  if (!contents) return m_valid;
  if (IObject* single = Resolved(contents); single && single->GetType() == ObjectStream) {
    auto* stream = static_cast<IStreamObject*>(single);
    if (InflatesAsRead(stream)) {
      // A large stream is never in memory whole: the reader takes it as it is inflated.
      ISmartPtr<IStream> raw;
      stream->GetRawData(raw);
      if (!raw) ThrowEngineError(ErrorInvalidParam);
      // Declared outside the try block for two reasons: the reader holds it by plain pointer and
      // must be gone first, and Cut is still asked after a syntax error has ended the reading.
      CInflatingSource source(raw.Get(), GetContentByteLimit());
      try {
        CContentReader reader(&source, this, resources);
        reader.ParseOperators(m_operators);
        if (reader.DroppedOperators()) m_valid = false;
        if (reader.OperandsMismatched()) m_operandsMismatched = true;
      } catch (const IException& e) {
        if (e.GetCode() != ErrorInvalidFormat) throw;
        m_valid = false;
      }
      // Content cut at the limit is read as far as it goes.
      if (source.Cut()) m_valid = false;
      return m_valid;
    }
  }
  bool cut = false;
  ISmartPtr<IStream> data = OpenContentsData(contents, &cut);
  // Content cut at the limit is read as far as it goes.
  if (cut) m_valid = false;
  if (!data || data->GetSize() == 0) return m_valid;
  try {
    ParseData(data.Get(), resources);
  } catch (const IException& e) {
    // A syntax error costs what follows it, not the operators read before: they are kept, and
    // the stream tells that it is not whole.
    if (e.GetCode() != ErrorInvalidFormat) throw;
    m_valid = false;
  }
  return m_valid;
}

void CContentStream::ParseData(IStream* data, IDictionary* resources) {
  CContentReader reader(data, this, resources);
  reader.ParseOperators(m_operators);
  // Operators dropped for an unreadable dictionary: the stream is not whole.
  if (reader.DroppedOperators()) m_valid = false;
  if (reader.OperandsMismatched()) m_operandsMismatched = true;
}

// Appends the operators to `out`, or to a new stream when `out` is null. The stream is not
// rewound, so a caller that wants to read it must do that.
void CContentStream::Write(ISmartPtr<IStream>& out) {
  if (!out) {
    ISmartPtr<CSmartStream> stream = CSmartStream::Create();
    // Widened to 64 bits before the product, which could wrap in 32. The result is held between 1
    // MiB and the 32-bit maximum: a budget of 64 gives 524288 and is raised to 1048576, while
    // 1000000 gives 8192000000 and is lowered to 4294967295.
    const uint64_t budget = uint64_t{OS::CMemory::Instance().GetCacheBudget()} * 8192;
    stream->SetOption(
        static_cast<uint32_t>(std::min<uint64_t>(std::max<uint64_t>(1u << 20, budget), UINT32_MAX)));
    out.Assign(stream.Get());
  }
  {
    CPDFStreamWriter writer(out, nullptr, false, nullptr);
    writer.SetSeparator(false);
    for (IOperator* op : m_operators) op->Write(&writer);
    // White space at the end keeps the last token apart from whatever is appended to the same
    // stream next.
    writer.WriteChar(' ');
  }
  // Cleared last, so a write that throws leaves the content marked as modified.
  m_modified = false;
}

// Puts this stream's operators before or after those of `target`. Only pointers are copied:
// without `transfer` the operators still live in this stream's arena, which must then outlast
// their use in the target. With it the buffers are handed over and this list is emptied.
void CContentStream::Insert(CContentStream& target, bool atFront, bool transfer) {
  const uint32_t count = m_operators.Count();
  if (count == 0) return;
  if (!m_operators.Data()) ThrowEngineError(ErrorInvalidParam);
  tq_array<IOperator*>& to = target.m_operators;
  const uint32_t position = atFront ? 0 : to.Count();
  if (position > to.Count()) ThrowEngineError(ErrorOutOfRange);
  const uint32_t oldCount = to.Count();
  to.Append(m_operators.Data(), count);  // grows; the pointers are then moved into place
  if (atFront) {
    // With A B in the target and X Y Z here, the append gives A B X Y Z, the move gives A B X A B,
    // and the copy gives X Y Z A B. It has to be memmove, because the old and new places overlap
    // when the target held more than `count` operators.
    std::memmove(to.Data() + count, to.Data(), sizeof(IOperator*) * oldCount);
    std::memcpy(to.Data(), m_operators.Data(), sizeof(IOperator*) * count);
  }
  if (transfer) {
    TransferHeapBuffers(target);
    m_operators.Clear();
  }
  target.m_modified = true;
}

void CContentStream::Clear() {
  if (m_operators.Count() > 0) m_modified = true;
  m_operators.Clear();
}

// The list keeps the pointer itself, so the operator must come from an arena that lives as long as
// the list is used.
void CContentStream::AddOperator(IOperator* op) {
  if (!op) ThrowEngineError(ErrorInvalidParam);
  m_operators.Append(op);
}

void CContentStream::AddOp_b() { Append<Operator_b>(); }
void CContentStream::AddOp_B() { Append<Operator_B>(); }
void CContentStream::AddOp_B_a() { Append<Operator_B_a>(); }
void CContentStream::AddOp_BT() { Append<Operator_BT>(); }
void CContentStream::AddOp_EMC() { Append<Operator_EMC>(); }
void CContentStream::AddOp_ET() { Append<Operator_ET>(); }
void CContentStream::AddOp_f() { Append<Operator_f>(); }
void CContentStream::AddOp_f_a() { Append<Operator_f_a>(); }
void CContentStream::AddOp_h() { Append<Operator_h>(); }
void CContentStream::AddOp_n() { Append<Operator_n>(); }
void CContentStream::AddOp_q() { Append<Operator_q>(); }
void CContentStream::AddOp_Q() { Append<Operator_Q>(); }
void CContentStream::AddOp_s() { Append<Operator_s>(); }
void CContentStream::AddOp_S() { Append<Operator_S>(); }
void CContentStream::AddOp_T_a() { Append<Operator_T_a>(); }
void CContentStream::AddOp_W() { Append<Operator_W>(); }
void CContentStream::AddOp_W_a() { Append<Operator_W_a>(); }

void CContentStream::AddOp_BDC(std::string_view tag, std::string_view propertyName) {
  Operator_BDC* op = NewOp_BDC();
  op->tag = NewString(tag);
  op->propertyName = NewString(propertyName);
}

// Fills `properties` and leaves `propertyName` alone, the reverse of the overload above. The
// dictionary is cloned into this stream, so the operator does not depend on the caller's.
void CContentStream::AddOp_BDC(std::string_view tag, const COperandDict* properties) {
  Operator_BDC* op = NewOp_BDC();
  op->tag = NewString(tag);
  op->properties = CloneDictionary(properties);
}

void CContentStream::AddOp_DP(std::string_view tag, std::string_view propertyName) {
  Operator_DP* op = NewOp_DP();
  op->tag = NewString(tag);
  op->propertyName = NewString(propertyName);
}

void CContentStream::AddOp_DP(std::string_view tag, const COperandDict* properties) {
  Operator_DP* op = NewOp_DP();
  op->tag = NewString(tag);
  op->properties = CloneDictionary(properties);
}

Operator_BDC* CContentStream::NewOp_BDC() { return Append<Operator_BDC>(); }
Operator_DP* CContentStream::NewOp_DP() { return Append<Operator_DP>(); }

void CContentStream::AddOp_BMC(std::string_view tag) { Append<Operator_BMC>()->tag = NewString(tag); }
void CContentStream::AddOp_MP(std::string_view tag) { Append<Operator_MP>()->tag = NewString(tag); }
void CContentStream::AddOp_CS(std::string_view name) { Append<Operator_CS>()->name = NewString(name); }
void CContentStream::AddOp_cs(std::string_view name) { Append<Operator_cs>()->name = NewString(name); }
void CContentStream::AddOp_gs(std::string_view name) { Append<Operator_gs>()->name = NewString(name); }
void CContentStream::AddOp_Do(std::string_view name) { Append<Operator_Do>()->name = NewString(name); }

void CContentStream::AddOp_Tf(std::string_view font, double size) {
  Operator_Tf* op = Append<Operator_Tf>();
  op->font = NewString(font);
  op->size = static_cast<float>(size);
}

void CContentStream::AddOp_Tj(std::string_view text) { Append<Operator_Tj>()->text = NewString(text); }
void CContentStream::AddOp_q_1(std::string_view text) { Append<Operator_q_1>()->text = NewString(text); }

// Strings and numbers alternate in the array. ("AB", -50), ("C", 0) gives (AB) -50 (C): the
// closing 0 is left out. A first piece without text starts the array with its number, but a later
// one gets an empty string, and a 0 between two texts is written. Pieces with neither text nor
// adjustment are skipped.
void CContentStream::AddOp_TJ(const std::vector<std::pair<std::string_view, double>>& pieces) {
  COperandArray* array = NewArray();
  for (size_t i = 0; i < pieces.size(); ++i) {
    const auto& [text, adjustment] = pieces[i];
    if (adjustment == 0 && text.empty()) continue;
    if (!(i == 0 && text.empty())) array->AppendText(OperandString, text, *this);
    if (!(i + 1 == pieces.size() && adjustment == 0))
      array->Append(NewNumber(static_cast<float>(adjustment)), *this);
  }
  Append<Operator_TJ>()->array = array;
}

// Here and in the emitters below, numbers arrive as doubles and are held as floats, so 0.1 is kept
// as about 0.100000001. WrittenOperand tells what finally comes back from the written text.
void CContentStream::AddOp_G(double gray) { Append<Operator_G>()->gray = static_cast<float>(gray); }
void CContentStream::AddOp_g(double gray) { Append<Operator_g>()->gray = static_cast<float>(gray); }

template <class T>
static void SetRGB(T* op, double r, double g, double b) {
  op->r = static_cast<float>(r);
  op->g = static_cast<float>(g);
  op->b = static_cast<float>(b);
}

template <class T>
static void SetCMYK(T* op, double c, double m, double y, double k) {
  op->c = static_cast<float>(c);
  op->m = static_cast<float>(m);
  op->y = static_cast<float>(y);
  op->k = static_cast<float>(k);
}

void CContentStream::AddOp_RG(double r, double g, double b) { SetRGB(Append<Operator_RG>(), r, g, b); }
void CContentStream::AddOp_rg(double r, double g, double b) { SetRGB(Append<Operator_rg>(), r, g, b); }
void CContentStream::AddOp_K(double c, double m, double y, double k) {
  SetCMYK(Append<Operator_K>(), c, m, y, k);
}
void CContentStream::AddOp_k(double c, double m, double y, double k) {
  SetCMYK(Append<Operator_k>(), c, m, y, k);
}

void CContentStream::AddOp_w(double value) { Append<Operator_w>()->lineWidth = static_cast<float>(value); }
void CContentStream::AddOp_M(double value) { Append<Operator_M>()->miterLimit = static_cast<float>(value); }
void CContentStream::AddOp_i(double value) { Append<Operator_i>()->flatness = static_cast<float>(value); }
void CContentStream::AddOp_TL(double value) { Append<Operator_TL>()->leading = static_cast<float>(value); }
void CContentStream::AddOp_Tc(double value) {
  Append<Operator_Tc>()->charSpacing = static_cast<float>(value);
}
void CContentStream::AddOp_Tw(double value) {
  Append<Operator_Tw>()->wordSpacing = static_cast<float>(value);
}
void CContentStream::AddOp_Tz(double value) {
  Append<Operator_Tz>()->horizontalScale = static_cast<float>(value);
}
void CContentStream::AddOp_Ts(double value) { Append<Operator_Ts>()->rise = static_cast<float>(value); }
void CContentStream::AddOp_J(int32_t value) { Append<Operator_J>()->lineCap = value; }
void CContentStream::AddOp_j(int32_t value) { Append<Operator_j>()->lineJoin = value; }
void CContentStream::AddOp_Tr(int32_t value) { Append<Operator_Tr>()->renderMode = value; }

// No dashes give an array without elements, not a null one.
void CContentStream::AddOp_d(const std::vector<double>& dashes, double phase) {
  COperandArray* array = NewArray();
  for (double dash : dashes) array->Append(NewNumber(static_cast<float>(dash)), *this);
  Operator_d* op = Append<Operator_d>();
  op->array = array;
  op->phase = static_cast<float>(phase);
}

void CContentStream::AddOp_m(double x, double y) {
  Operator_m* op = Append<Operator_m>();
  op->x = static_cast<float>(x);
  op->y = static_cast<float>(y);
}

void CContentStream::AddOp_l(double x, double y) {
  Operator_l* op = Append<Operator_l>();
  op->x = static_cast<float>(x);
  op->y = static_cast<float>(y);
}

void CContentStream::AddOp_Td(double x, double y) {
  Operator_Td* op = Append<Operator_Td>();
  op->tx = static_cast<float>(x);
  op->ty = static_cast<float>(y);
}

void CContentStream::AddOp_re(double x, double y, double width, double height) {
  Operator_re* op = Append<Operator_re>();
  op->x = static_cast<float>(x);
  op->y = static_cast<float>(y);
  op->width = static_cast<float>(width);
  op->height = static_cast<float>(height);
}

void CContentStream::AddOp_c(double x1, double y1, double x2, double y2, double x3, double y3) {
  Operator_c* op = Append<Operator_c>();
  op->x1 = static_cast<float>(x1);
  op->y1 = static_cast<float>(y1);
  op->x2 = static_cast<float>(x2);
  op->y2 = static_cast<float>(y2);
  op->x3 = static_cast<float>(x3);
  op->y3 = static_cast<float>(y3);
}

void CContentStream::AddOp_v(double x2, double y2, double x3, double y3) {
  Operator_v* op = Append<Operator_v>();
  op->x2 = static_cast<float>(x2);
  op->y2 = static_cast<float>(y2);
  op->x3 = static_cast<float>(x3);
  op->y3 = static_cast<float>(y3);
}

void CContentStream::AddOp_y(double x1, double y1, double x3, double y3) {
  Operator_y* op = Append<Operator_y>();
  op->x1 = static_cast<float>(x1);
  op->y1 = static_cast<float>(y1);
  op->x3 = static_cast<float>(x3);
  op->y3 = static_cast<float>(y3);
}

template <class T>
static void SetMatrix(T* op, double a, double b, double c, double d, double e, double f) {
  op->a = static_cast<float>(a);
  op->b = static_cast<float>(b);
  op->c = static_cast<float>(c);
  op->d = static_cast<float>(d);
  op->e = static_cast<float>(e);
  op->f = static_cast<float>(f);
}

void CContentStream::AddOp_cm6(double a, double b, double c, double d, double e, double f) {
  SetMatrix(Append<Operator_cm>(), a, b, c, d, e, f);
}

void CContentStream::AddOp_cm(const tq_matrix& m) {
  SetMatrix(Append<Operator_cm>(), m.a, m.b, m.c, m.d, m.e, m.f);
}

void CContentStream::AddOp_Tm(const tq_matrix& m) {
  SetMatrix(Append<Operator_Tm>(), m.a, m.b, m.c, m.d, m.e, m.f);
}

template <class T>
static void SetColour(CContentStream& content, T* op, const ColorRecord& colour, std::string_view pattern) {
  // Leaves the operator without components or pattern, so an empty `pattern` below simply keeps it
  // at none.
  ClearColorOperands(*op);
  // A colour already in components is taken as it is; the others are converted to them.
  ColorRecord components = colour;
  if (colour.tag != ColorTagN) ColorToComponentsFloat(components, &colour);
  // Keeps the loop within the components a colour record can hold, whatever count the record
  // states.
  const int32_t count =
      components.count < ColorRecord::kMaxComponents ? components.count : ColorRecord::kMaxComponents;
  for (int32_t i = 0; i < count; ++i) op->components[i] = components.GetFloat(i);
  op->count = count;
  if (!pattern.empty()) op->pattern = content.NewString(pattern);
}

void CContentStream::AddOp_SCN(const ColorRecord& colour, std::string_view pattern) {
  SetColour(*this, Append<Operator_SCN>(), colour, pattern);
}

void CContentStream::AddOp_scn(const ColorRecord& colour, std::string_view pattern) {
  SetColour(*this, Append<Operator_scn>(), colour, pattern);
}

// Only 1, 3 and 4 select a name of their own; 2 and every other number fall to
// RelativeColorimetric.
void CContentStream::AddOp_ri(int32_t intent) {
  const char* name = intent == 1   ? "Perceptual"
                     : intent == 3 ? "Saturation"
                     : intent == 4 ? "AbsoluteColorimetric"
                                   : "RelativeColorimetric";
  Append<Operator_ri>()->name = NewString(name);
}

namespace {

// The colour space an inline image of the pixel format is written in.
const char* InlineColorSpace(uint32_t format) {
  // These are the short names allowed inside inline images. All gray depths share "G", since the
  // depth goes into BPC. AddOp_BI asks this before it makes anything, so an unsupported format
  // throws with the list untouched.
  switch (format) {
    case Graphics::BitmapGray1:
    case Graphics::BitmapGray2:
    case Graphics::BitmapGray4:
    case Graphics::BitmapGray8:
      return "G";
    case Graphics::BitmapRGB:
      return "RGB";
    case Graphics::BitmapCMYK:
      return "CMYK";
    default:
      ThrowEngineError(ErrorInvalidFormat);
  }
}

// Lets a unique_ptr give the filter back through its own Destroy instead of delete, also when
// encoding throws.
struct FilterDestroyer {
  void operator()(Filters::IFilter* filter) const { filter->Destroy(); }
};

// Up to this many bytes the Flate header and checksum outweigh what compression saves.
constexpr uint64_t kLargestUncompressedInline = 40;

}  // namespace

// Appends the bitmap as an inline image, packed with Flate when that pays. A null bitmap throws,
// while one without data adds no operator.
void CContentStream::AddOp_BI(Graphics::IBitmapDataEx* bitmap, bool mask) {
  if (!bitmap) ThrowEngineError(ErrorInvalidParam);
  ISmartPtr<IStream> data(bitmap->GetStream());
  if (!data || data->GetSize() == 0) return;
  const char* space = InlineColorSpace(bitmap->GetFormat());

  // Decided by the raw size alone: 40 bytes stay as they are, 41 are packed. The same flag later
  // controls the F entry, so data and dictionary agree.
  const bool deflated = data->GetSize() > kLargestUncompressedInline;
  if (deflated) {
    ISmartPtr<CMemoryStream> packed = CMemoryStream::Create();
    std::unique_ptr<Filters::IFilter, FilterDestroyer> flate(Filters::CreateFilter(AString("FlateDecode")));
    data->Rewind();
    flate->Encode(data.Get(), packed.Get());
    // Takes over the packed stream, whose own pointer ends with this block; everything below works
    // on either form.
    data = ISmartPtr<IStream>(packed.Get());
  }
  uint64_t length = 0;
  const uint8_t* bytes = data->GetBuffer(length, 0);
  // The pixels are taken from a single block, so a stream that cannot show all its bytes at once
  // is refused and not written short.
  if (!bytes || length != data->GetSize()) ThrowEngineError(ErrorInvalidFormat);
  if (length > std::numeric_limits<uint32_t>::max()) ThrowEngineError(ErrorOutOfRange);

  // Everything is made before the operator joins the list, so a failure leaves no half image.
  const COperandText pixels = NewBytes(bytes, length);
  COperandDict* dictionary = NewDictionary();
  OperandDictInsert(dictionary, "CS", NewNameOperand(space), *this);
  // Sizes are held as floats, which are exact for whole numbers up to 16777216.
  OperandDictInsert(dictionary, "W", NewNumber(static_cast<float>(bitmap->GetWidth())), *this);
  OperandDictInsert(dictionary, "H", NewNumber(static_cast<float>(bitmap->GetHeight())), *this);
  OperandDictInsert(dictionary, "BPC", NewNumber(static_cast<float>(bitmap->GetBitsPerComponent())), *this);
  if (mask) OperandDictInsert(dictionary, "IM", NewBoolean(true), *this);
  if (deflated) OperandDictInsert(dictionary, "F", NewNameOperand("Fl"), *this);
  auto* op = Append<Operator_BI>();
  op->data = pixels;
  op->dictionary = dictionary;
}

// Wraps the inflating source, whose type is local to the unnamed namespace above, in a nested
// class that can be named outside it.
class CStreamedContent::CSource {
 public:
  CSource(IStream* raw, uint64_t limit) : inflating(raw, limit) {}
  CInflatingSource inflating;
};

// Returns an empty pointer when the contents are not one stream that can be inflated as it is
// read, or when the raw, still compressed data is below `minRawBytes`; the caller then has to
// parse another way. On success the first part is already read, though it may be empty.
ISmartPtr<CStreamedContent> CStreamedContent::Open(IObject* contents, IDictionary* resources,
                                                   uint64_t minRawBytes) {
  IObject* single = Resolved(contents);
  if (!single || single->GetType() != ObjectStream) return {};
  auto* stream = static_cast<IStreamObject*>(single);
  if (!InflatesAsRead(stream)) return {};
  ISmartPtr<IStream> raw;
  stream->GetRawData(raw);
  if (!raw || raw->GetSize() < minRawBytes) return {};
  ISmartPtr<CStreamedContent> content = ISmartPtr<CStreamedContent>::Adopt(new CStreamedContent);
  // The parts are read while the drawing goes on, which may read the same stream for itself (a
  // form of the same data): this reading keeps a position of its own.
  content->m_raw.Assign(CReadBufferStream::Create(raw.Get()).Get());
  content->m_source = std::make_unique<CSource>(content->m_raw.Get(), GetContentByteLimit());
  // Only there because the reader is constructed with a factory; ReadPart replaces it before the
  // first operator is read.
  content->m_part = MakeRef<CContentFactory>(nullptr, 2u);
  content->m_reader =
      std::make_unique<CContentReader>(&content->m_source->inflating, content->m_part.Get(), resources);
  content->m_operators.Resize(kPartOperators, false);
  content->ReadPart();
  return content;
}

CStreamedContent::~CStreamedContent() {
  // The reader points into the source and the part's arena: it goes first.
  m_reader.reset();
  // The raw stream goes after this, with the remaining members, so it outlives the inflater
  // reading from it.
  m_source.reset();
}

// Replaces the list by the next part and tells whether it holds anything. After a syntax error the
// operators before it are kept, so the result can be true although the content is over.
bool CStreamedContent::ReadPart() {
  if (m_over) return false;
  // The list is emptied before the arena goes, so it never holds pointers into freed memory.
  m_operators.SetCount(0);
  // The operators of the part before are no longer drawn: their arena goes with the new one.
  m_part = MakeRef<CContentFactory>(nullptr, 2u);
  // Must follow the new arena at once, since the reader still points to the old one.
  m_reader->SetFactory(m_part.Get());
  try {
    m_over = !m_reader->ParseOperators(m_operators, kPartOperators);
  } catch (const IException& e) {
    if (e.GetCode() != ErrorInvalidFormat) throw;
    // A syntax error ends the content where it stands, as a whole parse ends it.
    m_over = true;
    m_valid = false;
  }
  if (m_reader->DroppedOperators()) m_valid = false;
  if (m_reader->OperandsMismatched()) m_operandsMismatched = true;
  // Whether content was cut is settled only at its end, so it is not asked while parts remain.
  if (m_over && m_source->inflating.Cut()) m_valid = false;
  return m_operators.Count() > 0;
}

// Call after using the part that Open or the last call left; its operators are gone afterwards. If
// the content holds exactly kPartOperators operators, the first part stops at its maximum with
// m_over still false; the next read finds nothing, sets m_over, and this returns false.
bool CStreamedContent::ReadOn() {
  // A part that ends exactly where the content does is followed by an empty one.
  while (!m_over) {
    if (ReadPart()) return true;
  }
  m_operators.SetCount(0);
  return false;
}

// Builds in the target's arena, so operators made here can go into the target's list without their
// buffers changing hands. A null target passes on a null arena.
CContentImporter::CContentImporter(CContentStream* target)
    : CContentStream(2, target ? target->GetArena() : nullptr) {}

}  // namespace Content
}  // namespace PDF
}  // namespace TQ
