#include "engine/pdf/content/model/content_reader.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cstring>
#include <string_view>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"
#include "engine/pdf/content/model/content_factory.h"
#include "engine/pdf/content/model/content_limits.h"
#include "engine/pdf/content/model/operators.h"
#include "engine/pdf/filters/fax/fax_decoder.h"
#include "engine/pdf/filters/flate/z_stream.h"
#include "engine/pdf/objects/model/number_conversion.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/syntax_chars.h"

namespace TQ {
namespace PDF {
namespace Content {

namespace {

using Syntax::Comment;
using Syntax::Delimiter;
using Syntax::Eol;
using Syntax::kClasses;
using Syntax::Regular;
using Syntax::White;

// Copies of content data from this size on are made in pages of their own.
constexpr size_t kPagedCopyFrom = size_t{256} << 10;
// The first margin a window of content keeps after the operator being read; it doubles each
// time an operator does not fit in it.
constexpr size_t kFirstWindowMargin = size_t{128} << 10;
constexpr size_t kFirstWindowBlock = size_t{16} << 10;

// The window of a reader over a content source, as a stream of the base reader: read-only, over
// memory the content reader owns and moves.
class CWindowStream final : public CRefCounter<IStream> {
 public:
  void Set(const uint8_t* data, size_t size) {
    m_data = data;
    m_size = size;
    if (m_position > size) m_position = size;
  }
  uint64_t GetSize() override { return m_size; }
  void Rewind() override { m_position = 0; }
  uint32_t Read(void* buffer, uint32_t count) override {
    if (!buffer) ThrowEngineError(ErrorInvalidParam);
    const uint64_t left = m_size - m_position;
    const auto n = static_cast<uint32_t>(count < left ? count : left);
    if (n) std::memcpy(buffer, m_data + m_position, n);
    m_position += n;
    return n;
  }
  uint32_t Write(const void*, uint32_t) override { ThrowEngineError(ErrorAccessDenied); }
  uint64_t GetPosition() override { return m_position; }
  void Seek(const uint64_t& offset, int32_t mode) override {
    m_position = SeekTargetPosition(m_position, m_size, offset, mode);
  }
  void SetSize(const uint64_t&) override { ThrowEngineError(ErrorAccessDenied); }
  uint64_t CopyTo(IStream* target, uint64_t count) override {
    if (!target) ThrowEngineError(ErrorInvalidParam);
    const uint64_t left = m_size - m_position;
    if (count > left) count = left;
    if (count == 0) return 0;
    const uint32_t n = target->Write(m_data + m_position, static_cast<uint32_t>(count));
    m_position += n;
    return n;
  }
  uint8_t* GetBuffer(uint64_t& count, const uint64_t& position) override {
    if (position >= m_size) {
      count = 0;
      return nullptr;
    }
    count = m_size - position;
    return const_cast<uint8_t*>(m_data + position);
  }

 private:
  const uint8_t* m_data = nullptr;
  uint64_t m_size = 0;
  uint64_t m_position = 0;
};

bool IsRegular(uint8_t c) { return kClasses.of[c] == Regular; }
bool IsSpace(uint8_t c) { return kClasses.of[c] == White || kClasses.of[c] == Eol; }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// A keyword of up to three bytes packed into one value for a switch.
constexpr uint32_t Key(const char* k) {
  uint32_t v = 0;
  for (int i = 0; k[i] && i < 3; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(k[i])) << (8 * i);
  return v;
}

uint64_t SaturatingMul(uint64_t a, uint64_t b) {
  if (a != 0 && b > UINT64_MAX / a) return UINT64_MAX;
  return a * b;
}

std::string_view TextOf(const COperandText& text) {
  return text.bytes ? std::string_view(text.bytes, text.length) : std::string_view();
}

uint32_t DictUInt(const COperandDict* dictionary, const char* key, const char* longKey) {
  const COperandValue* v = OperandDictGetRaw(dictionary, key);
  if (!v) v = OperandDictGetRaw(dictionary, longKey);
  return v && v->kind == OperandNumber ? SaturateToUInt32(v->number) : 0;
}

const COperandValue* DictEither(const COperandDict* dictionary, const char* key, const char* longKey) {
  const COperandValue* v = OperandDictGetRaw(dictionary, key);
  return v ? v : OperandDictGetRaw(dictionary, longKey);
}

// The decode parameters of an inline image's first filter, if any.
const COperandDict* FirstDecodeParms(const COperandDict* dictionary) {
  const COperandValue* parms = DictEither(dictionary, "DP", "DecodeParms");
  if (parms && parms->kind == OperandArray) {
    if (!parms->array || !parms->array->count) return nullptr;
    const COperandValue first = *parms->array->begin();
    return first.kind == OperandDict ? first.dict : nullptr;
  }
  return parms && parms->kind == OperandDict ? parms->dict : nullptr;
}

bool DictBool(const COperandDict* dictionary, const char* key, bool fallback) {
  const COperandValue* v = dictionary ? OperandDictGetRaw(dictionary, key) : nullptr;
  return v && (v->kind == OperandTrue || v->kind == OperandFalse) ? v->kind == OperandTrue : fallback;
}

// The fax parameters the filter reads, and no more rows than the image has.
Filters::FaxDecodeParams InlineFaxParams(const COperandDict* dictionary) {
  const COperandDict* parms = FirstDecodeParms(dictionary);
  const auto number = [parms](const char* key, int32_t fallback) {
    return parms ? OperandDictGetInt(parms, key, fallback) : fallback;
  };
  Filters::FaxDecodeParams params;
  params.K = number("K", 0);
  params.EndOfLine = DictBool(parms, "EndOfLine", false);
  params.EncodedByteAlign = DictBool(parms, "EncodedByteAlign", false);
  params.Columns = number("Columns", 1728);
  params.Rows = number("Rows", 0);
  params.EndOfBlock = DictBool(parms, "EndOfBlock", true);
  params.MaxRows = DictUInt(dictionary, "H", "Height");
  return params;
}

// Reads the typed fields from the pending operands: a missing or mistyped operand gives 0 for
// numbers and nothing for the other fields.
class COperands {
 public:
  COperands(const COperandValue* slots, uint32_t count) : m_slots(slots), m_count(count) {}
  float Number(uint32_t k) const {
    return k < m_count && m_slots[k].kind == OperandNumber ? m_slots[k].number : 0.0f;
  }
  int32_t Int(uint32_t k) const { return SaturateToInt32(Number(k)); }
  COperandText Text(uint32_t k, OperandKind kind) const {
    return k < m_count && m_slots[k].kind == kind ? m_slots[k].text : COperandText{0, nullptr};
  }
  COperandText Name(uint32_t k) const { return Text(k, OperandName); }
  COperandText String(uint32_t k) const { return Text(k, OperandString); }
  COperandArray* Array(uint32_t k) const {
    return k < m_count && m_slots[k].kind == OperandArray ? m_slots[k].array : nullptr;
  }
  COperandDict* Dict(uint32_t k) const {
    return k < m_count && m_slots[k].kind == OperandDict ? m_slots[k].dict : nullptr;
  }
  uint32_t Count() const { return m_count; }
  const COperandValue& Slot(uint32_t k) const { return m_slots[k]; }

 private:
  const COperandValue* m_slots;
  uint32_t m_count;
};

}  // namespace

CContentReader::CContentReader(IStream* data, CContentFactory* factory, IDictionary* resources)
    : CStreamReader(data, nullptr), m_factory(factory) {
  if (!data || !factory) ThrowEngineError(ErrorInvalidParam);
  if (resources) m_colorSpaces = resources->GetDictionary("ColorSpace");
  const uint64_t size = data->GetSize();
  if (size > UINT32_MAX) ThrowEngineError(ErrorOutOfMemory);
  m_size = static_cast<size_t>(size);
  if (m_size == 0) return;
  uint64_t available = 0;
  if (uint8_t* bytes = data->GetBuffer(available, 0); bytes && available >= size) {
    m_data = bytes;
  } else {
    // Data without memory of its own is read once into a block of ours. A large block would
    // stay with the heap after parsing and add to the peak of the drawing that follows.
    uint8_t* block = nullptr;
    if (m_size >= kPagedCopyFrom) {
      block = m_pages.Allocate(m_size);
    } else {
      m_copy.Resize(static_cast<uint32_t>(m_size), false);
      block = m_copy.Data();
    }
    data->Seek(0, SeekFromStart);
    const uint32_t read = data->Read(block, static_cast<uint32_t>(m_size));
    if (!m_pages.Data()) m_copy.SetCount(read);
    m_size = read;
    m_data = block;
  }
}

CContentReader::CContentReader(IContentSource* source, CContentFactory* factory, IDictionary* resources)
    : CStreamReader(nullptr, nullptr),
      m_factory(factory),
      m_source(source),
      m_margin(kFirstWindowMargin),
      m_sourceOver(false) {
  if (!source || !factory) ThrowEngineError(ErrorInvalidParam);
  if (resources) m_colorSpaces = resources->GetDictionary("ColorSpace");
  m_windowStream.Assign(MakeRef<CWindowStream>().Get());
  Refill();
}

CContentReader::~CContentReader() = default;

void CContentReader::Refill() {
  if (m_sourceOver || (!m_wantAll && m_size - m_pos >= m_margin)) return;
  const size_t keep = m_size - m_pos;
  if (keep && m_pos) std::memmove(m_window.Data(), m_window.Data() + m_pos, keep);
  m_pos = 0;
  m_size = keep;
  size_t target = 2 * m_margin;
  for (;;) {
    if (target > UINT32_MAX) ThrowEngineError(ErrorOutOfMemory);
    while (m_size < target) {
      // The window grows with what comes, so that a small stream gets a small one.
      if (m_window.Count() == m_size) {
        const size_t grown = std::min(target, std::max(kFirstWindowBlock, 2 * m_size));
        m_window.Resize(static_cast<uint32_t>(grown), false);
        m_window.SetCount(static_cast<uint32_t>(grown));
      }
      const uint32_t got =
          m_source->Pull(m_window.Data() + m_size, static_cast<uint32_t>(m_window.Count() - m_size));
      if (got == 0) {
        m_sourceOver = true;
        break;
      }
      m_size += got;
    }
    if (m_sourceOver || !m_wantAll) break;
    target *= 2;
  }
  m_data = m_window.Data();
  static_cast<CWindowStream*>(m_windowStream.Get())->Set(m_data, m_size);
  Reset(m_windowStream.Get(), m_pos);
}

void CContentReader::SkipSpace() {
  while (m_pos < m_size) {
    const uint8_t cls = kClasses.of[m_data[m_pos]];
    if (cls == White || cls == Eol) {
      const uint8_t blank = m_data[m_pos];
      ++m_pos;
      // Runs of one blank (padding, or a stream inflated from nothing but blanks) go 64 bytes
      // at a time once eight more follow.
      const uint64_t run = uint64_t{blank} * 0x0101010101010101u;
      uint64_t word = 0;
      if (m_size - m_pos >= 64) {
        std::memcpy(&word, m_data + m_pos, sizeof word);
        if (word == run) {
          uint8_t block[64];
          std::memset(block, blank, sizeof block);
          while (m_size - m_pos >= sizeof block && std::memcmp(m_data + m_pos, block, sizeof block) == 0)
            m_pos += sizeof block;
        }
      }
    } else if (cls == Comment) {
      while (m_pos < m_size && m_data[m_pos] != '\n' && m_data[m_pos] != '\r') ++m_pos;
    } else {
      return;
    }
  }
}

namespace {

// Whether `op` may have the `count` operands it was read with.
bool TakesOperands(const IOperator* op, const COperandValue* slots, uint32_t count) {
  if (count <= kMaxOperands) return true;
  const int32_t type = op->GetType();
  if (type != OpId_SC && type != OpId_SCN && type != OpId_scn) return false;
  const uint32_t components = slots[count - 1].kind == OperandName ? count - 1 : count;
  return components <= kMaxColourComponents;
}

// The number of operands an operator takes, or -1 when it varies (colours, inline images).
int32_t FixedOperandCount(int32_t type) {
  static constexpr int8_t kCounts[] = {
      -1, 0, 0, 0, 0, 2, 1, 0, 0, -1,  // -, b, B, b*, B*, BDC, BMC, BT, BX, BI
      6,  6, 1, 1, 2, 2, 6, 1, 2, 0,   // c, cm, CS, cs, d, d0, d1, Do, DP, EMC
      0,  0, 0, 0, 0, 1, 1, 1, 0, 1,   // ET, EX, f, F, f*, G, g, gs, h, i
      1,  1, 4, 4, 2, 2, 1, 1, 0, 0,   // j, J, K, k, l, m, M, MP, n, q
      0,  4, 3, 3, 1, 0, 0, -1, -1, -1,  // Q, re, RG, rg, ri, s, S, SC, -, SCN
      -1, 1, 0, 1, 2, 2, 2, 1, 1, 1,   // scn, sh, T*, Tc, Td, TD, Tf, Tj, TJ, TL
      6,  1, 1, 1, 1, 4, 1, 0, 0, 4,   // Tm, Tr, Ts, Tw, Tz, v, w, W, W*, y
      1,  3,                           // ', "
  };
  return type >= 0 && type < static_cast<int32_t>(sizeof(kCounts)) ? kCounts[type] : -1;
}

}  // namespace

void CContentReader::ParseOperators(tq_array<IOperator*>& operators) {
  ParseOperators(operators, UINT32_MAX);
}

void CContentReader::SetFactory(CContentFactory* factory) {
  if (!factory) ThrowEngineError(ErrorInvalidParam);
  m_factory = factory;
}

bool CContentReader::ParseOperators(tq_array<IOperator*>& operators, uint32_t most) {
  const uint32_t first = operators.Count();
  // One slot more than any operator takes: operands beyond it overwrite that slot, and their
  // operator is dropped.
  COperandValue slots[kMaxColourOperands + 1];
  uint32_t count = 0;
  bool tooMany = false;
  // Where the operator being read starts, and what it may change, for reading it again over a
  // larger window.
  size_t start = m_pos;
  bool dropped = m_droppedOperators;
  bool mismatched = m_operandsMismatched;
  auto readAgain = [&] {
    m_pos = start;
    m_droppedOperators = dropped;
    m_operandsMismatched = mismatched;
    m_damagedOperand = false;
    // An inline image may look far ahead for the end of its data: it is read with all of the
    // rest in view.
    if (m_readInlineImage) {
      m_wantAll = true;
    } else {
      // More than the window holds from the operator on, so that the next window is larger.
      m_margin = std::max(2 * m_margin, m_size - start + 1);
    }
    count = 0;
    tooMany = false;
  };
  for (;;) {
    if (count == 0 && m_source) {
      Refill();
      start = m_pos;
      dropped = m_droppedOperators;
      mismatched = m_operandsMismatched;
      m_readInlineImage = false;
    }
    IOperator* op = nullptr;
    try {
      SkipSpace();
      if (AtEnd()) {
        if (m_sourceOver) return false;
        readAgain();
        continue;
      }
      m_tooDeep = false;
      if (ReadOperandAt(slots[count], 0)) {
        if (m_tooDeep) {
          // An operand nested deeper than any content needs is dropped on its own: its operator
          // runs on the operands around it.
          m_droppedOperators = true;
          continue;
        }
        if (count < kMaxColourOperands) {
          ++count;
        } else {
          tooMany = true;
        }
        continue;
      }
      // The operator is read even when it is dropped: an inline image's data must be passed over.
      op = CreateOperator(slots, count);
    } catch (const IException& e) {
      // Malformed as far as the window goes: the rest of the source may complete it.
      if (m_sourceOver || e.GetCode() != ErrorInvalidFormat) throw;
      readAgain();
      continue;
    }
    if (!m_sourceOver && (m_readInlineImage || m_size - m_pos < m_margin / 2)) {
      readAgain();
      continue;
    }
    if (m_damagedOperand) {
      // A dictionary operand that could not be read costs its operator only.
      m_droppedOperators = true;
    } else if (op && !tooMany && TakesOperands(op, slots, count)) {
      const int32_t takes = FixedOperandCount(op->GetType());
      if (takes >= 0 && static_cast<uint32_t>(takes) != count) m_operandsMismatched = true;
      operators.Append(op);
    }
    count = 0;
    tooMany = false;
    m_damagedOperand = false;
    // Between operators nothing of the next one is held yet: the next call starts here.
    if (operators.Count() - first >= most) return true;
  }
}

bool CContentReader::ReadOperand(COperandValue& slot) { return ReadOperandAt(slot, 0); }

bool CContentReader::ReadOperandAt(COperandValue& slot, uint32_t depth) {
  SkipSpace();
  if (AtEnd()) return false;
  const uint8_t c = m_data[m_pos];
  switch (c) {
    case 'n':
    case 't':
    case 'f': {
      // Only the whole token: "nullx" or "fill" is no operand.
      const char* word = c == 'n' ? "null" : c == 't' ? "true" : "false";
      const size_t length = std::strlen(word);
      if (m_size - m_pos < length || std::memcmp(m_data + m_pos, word, length) != 0) return false;
      if (m_pos + length < m_size && IsRegular(m_data[m_pos + length])) return false;
      m_pos += length;
      slot = COperandValue(c == 'n' ? OperandNull : c == 't' ? OperandTrue : OperandFalse);
      return true;
    }
    case '(':
      slot = COperandValue(OperandString);
      slot.text = ReadLexerToken('(');
      return true;
    case '/':
      slot = COperandValue(OperandName);
      slot.text = ReadLexerToken('/');
      return true;
    case '+':
    case '-':
    case '.':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
      slot = COperandValue(ReadNumber());
      return true;
    case '<':
      if (m_pos + 1 < m_size && m_data[m_pos + 1] == '<') {
        if (depth >= kMaxContentNesting) return SkipTooDeep(slot);
        m_pos += 2;
        COperandDict* dictionary = m_factory->NewDictionary();
        ReadDictionary(dictionary, depth + 1);
        slot = COperandValue(dictionary);
        return true;
      }
      slot = COperandValue(OperandString);
      slot.text = ReadLexerToken('<');
      return true;
    case '[': {
      if (depth >= kMaxContentNesting) return SkipTooDeep(slot);
      ++m_pos;
      COperandArray* array = m_factory->NewArray();
      ReadArray(array, depth + 1);
      slot = COperandValue(array);
      return true;
    }
    default:
      return false;
  }
}

COperandText CContentReader::ReadLexerToken(int kind) { return m_factory->NewString(ReadTokenView(kind)); }

std::string_view CContentReader::ReadTokenView(int kind) {
  // Most names and strings hold no escapes and no carriage returns: their bytes are copied
  // straight from the data. The others go through the general lexer.
  if (kind == '/') {
    size_t end = m_pos + 1;
    while (end < m_size && IsRegular(m_data[end]) && m_data[end] != '#') ++end;
    if (end == m_size || m_data[end] != '#') {
      const std::string_view name(reinterpret_cast<const char*>(m_data + m_pos + 1), end - m_pos - 1);
      m_pos = end;
      return name;
    }
  } else if (kind == '(') {
    size_t depth = 1;
    for (size_t end = m_pos + 1; end < m_size; ++end) {
      const uint8_t c = m_data[end];
      if (c == '(') {
        ++depth;
      } else if (c == ')') {
        if (--depth > 0) continue;
        const std::string_view text(reinterpret_cast<const char*>(m_data + m_pos + 1), end - m_pos - 1);
        m_pos = end + 1;
        return text;
      } else if (c == '\\' || c == '\r') {
        break;
      }
    }
  }
  Seek(m_pos);
  switch (kind) {
    case '(':
      ReadLiteralString(m_token);
      break;
    case '/':
      ReadName(m_token);
      break;
    default:
      Skip(1);  // the "<"
      ReadHexString(m_token);
      break;
  }
  m_pos = static_cast<size_t>(Tell());
  return std::string_view(m_token.c_str(), m_token.size());
}

float CContentReader::ReadNumber() {
  bool negative = false;
  if (m_data[m_pos] == '+') {
    ++m_pos;
    if (m_pos < m_size && m_data[m_pos] == '-') ++m_pos;
  } else if (m_data[m_pos] == '-') {
    negative = true;
    ++m_pos;
    if (m_pos < m_size && m_data[m_pos] == '-') ++m_pos;
  }
  const size_t start = m_pos;
  uint32_t small = 0;
  while (m_pos < m_size && IsDigit(m_data[m_pos])) {
    small = small * 10 + (m_data[m_pos] - '0');
    ++m_pos;
  }
  const size_t integerDigits = m_pos - start;
  float value = 0.0f;
  if (m_pos < m_size && m_data[m_pos] == '.') {
    ++m_pos;
    while (m_pos < m_size && IsDigit(m_data[m_pos])) ++m_pos;
  } else if (integerDigits <= 7) {
    // Up to seven digits are exact in a float; the common case needs no conversion.
    value = static_cast<float>(small);
    if (value == 0.0f) return 0.0f;
    return negative ? -value : value;
  }
  if (m_pos > start + integerDigits + 1 && m_pos - start - 1 <= 7) {
    // Seven digits or fewer around the point: digits over a power of ten is exact in a double,
    // and so far from the midpoint of two floats that rounding it to float gives the nearest one.
    static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};
    const size_t fraction = m_pos - start - integerDigits - 1;
    uint32_t digits = small;
    for (size_t i = start + integerDigits + 1; i < m_pos; ++i) digits = digits * 10 + (m_data[i] - '0');
    value = static_cast<float>(static_cast<double>(digits) / kPowers[fraction]);
    if (value == 0.0f) return 0.0f;
    return negative ? -value : value;
  }
  const char* first = reinterpret_cast<const char*>(m_data + start);
  const char* last = reinterpret_cast<const char*>(m_data + m_pos);
  const auto result = std::from_chars(first, last, value, std::chars_format::fixed);
  if (result.ec == std::errc::result_out_of_range) {
    // Beyond the range of a float: too large is the largest float, too small is 0.
    value = 0.0f;
    for (size_t i = start; i < start + integerDigits; ++i) {
      if (m_data[i] != '0') {
        value = FLT_MAX;
        break;
      }
    }
  } else if (result.ec != std::errc()) {
    value = 0.0f;  // a sign or a point without digits
  }
  if (value == 0.0f) return 0.0f;  // never -0: it would not survive a rewrite
  return negative ? -value : value;
}

void CContentReader::ReadArray(COperandArray* array, uint32_t depth) {
  // The elements are packed in a buffer of this depth and copied into the arena once, at the
  // end: text goes straight from the data into the packed bytes.
  if (m_packed.size() <= depth) m_packed.resize(depth + 1);
  m_packed[depth].clear();
  uint32_t count = 0;
  for (;;) {
    SkipSpace();
    if (AtEnd()) break;
    const uint8_t c = m_data[m_pos];
    if (c == '(' || c == '/' || (c == '<' && (m_pos + 1 == m_size || m_data[m_pos + 1] != '<'))) {
      const std::string_view bytes = ReadTokenView(c);
      PackOperandText(m_packed[depth], c == '/' ? OperandName : OperandString, bytes);
    } else {
      COperandValue value;
      if (!ReadOperandAt(value, depth)) break;
      PackOperand(m_packed[depth], value);
    }
    if (++count == UINT32_MAX) ThrowEngineError(ErrorOutOfMemory);
  }
  SkipSpace();
  if (AtEnd()) ThrowEngineError(ErrorInvalidFormat);
  if (m_data[m_pos] == ']') {
    ++m_pos;
  } else {
    // An operator (or a stray delimiter) before the "]" ends the array where it stands; the
    // operator then runs on the operands it finds, and the content after it is read as usual.
    m_droppedOperators = true;
  }
  array->AssignPacked(m_packed[depth], count, *m_factory);
}

bool CContentReader::SkipTooDeep(COperandValue& slot) {
  // The array or dictionary at m_pos is passed over whole, across strings and comments; the
  // operand it belongs to is dropped. Without its end the content ends here.
  uint32_t nesting = 0;
  size_t i = m_pos;
  while (i < m_size) {
    const uint8_t c = m_data[i];
    const bool pair = i + 1 < m_size && m_data[i + 1] == c;
    if (c == '(' || c == '%' || (c == '<' && !pair)) {
      i = SkipStringOrComment(i);
      continue;
    }
    if (c == '[' || (c == '<' && pair)) {
      ++nesting;
    } else if ((c == ']' || (c == '>' && pair)) && --nesting == 0) {
      m_pos = i + (c == ']' ? 1 : 2);
      m_tooDeep = true;
      slot = COperandValue(OperandNull);
      return true;
    }
    i += (c == '<' || c == '>') && pair ? 2 : 1;
  }
  ThrowEngineError(ErrorInvalidFormat);
}

size_t CContentReader::SkipStringOrComment(size_t i) const {
  const uint8_t c = m_data[i];
  if (c == '(') {
    uint32_t parens = 1;
    for (++i; i < m_size && parens > 0; ++i) {
      if (m_data[i] == '\\') {
        ++i;
      } else if (m_data[i] == '(') {
        ++parens;
      } else if (m_data[i] == ')') {
        --parens;
      }
    }
  } else if (c == '%') {
    while (i < m_size && m_data[i] != '\n' && m_data[i] != '\r') ++i;
  } else {
    while (i < m_size && m_data[i] != '>') ++i;
    ++i;
  }
  return i;
}

void CContentReader::ReadDictionary(COperandDict* dictionary, uint32_t depth) {
  for (;;) {
    SkipSpace();
    if (AtEnd() || m_data[m_pos] == '>') break;
    if (m_data[m_pos] != '/') return SkipDamagedDictionary();
    const COperandText key = ReadLexerToken('/');
    COperandValue value;
    if (!ReadOperandAt(value, depth)) return SkipDamagedDictionary();
    OperandDictInsert(dictionary, key.bytes, value, *m_factory);
  }
  if (m_size - m_pos < 2 || m_data[m_pos] != '>' || m_data[m_pos + 1] != '>') return SkipDamagedDictionary();
  m_pos += 2;
}

void CContentReader::SkipDamagedDictionary() {
  // The rest of the dictionary is passed over to the ">>" that closes it, across nested
  // dictionaries, strings and comments; the operator it belongs to is then dropped. Without a
  // closing ">>" the content ends here.
  uint32_t nesting = 0;
  size_t i = m_pos;
  while (i < m_size) {
    const uint8_t c = m_data[i];
    if (c == '(' || c == '%' || (c == '<' && (i + 1 == m_size || m_data[i + 1] != '<'))) {
      i = SkipStringOrComment(i);
    } else if (c == '<') {
      ++nesting;
      i += 2;
    } else if (c == '>' && i + 1 < m_size && m_data[i + 1] == '>') {
      i += 2;
      if (nesting == 0) {
        m_pos = i;
        m_damagedOperand = true;
        return;
      }
      --nesting;
    } else {
      ++i;
    }
  }
  ThrowEngineError(ErrorInvalidFormat);
}

template <class T>
void FillColorOperands(CContentFactory& factory, T& op, const COperandValue* slots, uint32_t count) {
  const COperands operands(slots, count);
  ClearColorOperands(op);
  uint32_t n = count;
  if (n > 0 && slots[n - 1].kind == OperandName) {
    op.pattern = operands.Name(n - 1);
    --n;
  }
  op.count = static_cast<int32_t>(n);
  for (uint32_t i = 0; i < n && i < T::kInline; ++i) op.components[i] = operands.Number(i);
  if (n > T::kInline) {
    auto* more = static_cast<float*>(factory.Alloc((n - T::kInline) * sizeof(float)));
    for (uint32_t i = T::kInline; i < n; ++i) more[i - T::kInline] = operands.Number(i);
    op.more = more;
  }
}

template <class T>
void FillMarkOperands(T& op, const COperandValue* slots, uint32_t count) {
  const COperands operands(slots, count);
  op.tag = operands.Name(0);
  op.propertyName = COperandText{0, nullptr};
  op.properties = nullptr;
  if (count >= 2) {
    op.propertyName = operands.Name(1);
    op.properties = operands.Dict(1);
  }
}

template void FillColorOperands(CContentFactory&, Operator_SC&, const COperandValue*, uint32_t);
template void FillColorOperands(CContentFactory&, Operator_SCN&, const COperandValue*, uint32_t);
template void FillColorOperands(CContentFactory&, Operator_scn&, const COperandValue*, uint32_t);
template void FillMarkOperands(Operator_BDC&, const COperandValue*, uint32_t);
template void FillMarkOperands(Operator_DP&, const COperandValue*, uint32_t);

namespace {

template <class T>
T* NewOperator(CContentFactory* factory) {
  return new (factory->GetArena()) T;
}

template <class T>
T* Colour(CContentFactory* factory, const COperandValue* slots, uint32_t count) {
  T* op = NewOperator<T>(factory);
  FillColorOperands(*factory, *op, slots, count);
  return op;
}

template <class T>
T* Mark(CContentFactory* factory, const COperandValue* slots, uint32_t count) {
  T* op = NewOperator<T>(factory);
  FillMarkOperands(*op, slots, count);
  return op;
}

template <class T>
T* Six(CContentFactory* factory, const COperands& o, float T::*f0, float T::*f1, float T::*f2, float T::*f3,
       float T::*f4, float T::*f5) {
  T* op = NewOperator<T>(factory);
  op->*f0 = o.Number(0);
  op->*f1 = o.Number(1);
  op->*f2 = o.Number(2);
  op->*f3 = o.Number(3);
  op->*f4 = o.Number(4);
  op->*f5 = o.Number(5);
  return op;
}

template <class T>
T* Four(CContentFactory* factory, const COperands& o, float T::*f0, float T::*f1, float T::*f2,
        float T::*f3) {
  T* op = NewOperator<T>(factory);
  op->*f0 = o.Number(0);
  op->*f1 = o.Number(1);
  op->*f2 = o.Number(2);
  op->*f3 = o.Number(3);
  return op;
}

template <class T>
T* Two(CContentFactory* factory, const COperands& o, float T::*f0, float T::*f1) {
  T* op = NewOperator<T>(factory);
  op->*f0 = o.Number(0);
  op->*f1 = o.Number(1);
  return op;
}

template <class T>
T* One(CContentFactory* factory, const COperands& o, float T::*f0) {
  T* op = NewOperator<T>(factory);
  op->*f0 = o.Number(0);
  return op;
}

template <class T>
T* Integer(CContentFactory* factory, const COperands& o, int32_t T::*f0) {
  T* op = NewOperator<T>(factory);
  op->*f0 = o.Int(0);
  return op;
}

template <class T>
T* Named(CContentFactory* factory, const COperands& o, COperandText T::*f0) {
  T* op = NewOperator<T>(factory);
  op->*f0 = o.Name(0);
  return op;
}

template <class T>
T* Bare(CContentFactory* factory) {
  return NewOperator<T>(factory);
}

}  // namespace

IOperator* CContentReader::CreateOperator(const COperandValue* slots, uint32_t count) {
  SkipSpace();
  if (AtEnd()) return nullptr;
  const size_t start = m_pos;
  if (!IsRegular(m_data[m_pos])) {
    ++m_pos;  // a stray delimiter
    return nullptr;
  }
  while (m_pos < m_size && IsRegular(m_data[m_pos])) ++m_pos;
  const size_t length = m_pos - start;
  if (length > 3) return nullptr;
  char word[4] = {};
  std::memcpy(word, m_data + start, length);
  const COperands o(slots, count);
  CContentFactory* f = m_factory;
  switch (Key(word)) {
    case Key("b"):
      return Bare<Operator_b>(f);
    case Key("B"):
      return Bare<Operator_B>(f);
    case Key("b*"):
      return Bare<Operator_b_a>(f);
    case Key("B*"):
      return Bare<Operator_B_a>(f);
    case Key("BDC"):
      return Mark<Operator_BDC>(f, slots, count);
    case Key("BMC"):
      return Named(f, o, &Operator_BMC::tag);
    case Key("BT"):
      return Bare<Operator_BT>(f);
    case Key("BX"):
      return Bare<Operator_BX>(f);
    case Key("BI"):
      return ReadInlineImage();
    case Key("c"):
      return Six(f, o, &Operator_c::x1, &Operator_c::y1, &Operator_c::x2, &Operator_c::y2, &Operator_c::x3,
                 &Operator_c::y3);
    case Key("cm"):
      return Six(f, o, &Operator_cm::a, &Operator_cm::b, &Operator_cm::c, &Operator_cm::d, &Operator_cm::e,
                 &Operator_cm::f);
    case Key("CS"):
      return Named(f, o, &Operator_CS::name);
    case Key("cs"):
      return Named(f, o, &Operator_cs::name);
    case Key("d"): {
      auto* op = NewOperator<Operator_d>(f);
      op->array = o.Array(0);
      op->phase = o.Number(1);
      return op;
    }
    case Key("d0"):
      return Two(f, o, &Operator_d0::wx, &Operator_d0::wy);
    case Key("d1"):
      return Six(f, o, &Operator_d1::wx, &Operator_d1::wy, &Operator_d1::llx, &Operator_d1::lly,
                 &Operator_d1::urx, &Operator_d1::ury);
    case Key("Do"):
      return Named(f, o, &Operator_Do::name);
    case Key("DP"):
      return Mark<Operator_DP>(f, slots, count);
    case Key("EMC"):
      return Bare<Operator_EMC>(f);
    case Key("ET"):
      return Bare<Operator_ET>(f);
    case Key("EX"):
      return Bare<Operator_EX>(f);
    case Key("f"):
      return Bare<Operator_f>(f);
    case Key("F"):
      return Bare<Operator_F>(f);
    case Key("f*"):
      return Bare<Operator_f_a>(f);
    case Key("G"):
      return One(f, o, &Operator_G::gray);
    case Key("g"):
      return One(f, o, &Operator_g::gray);
    case Key("gs"):
      return Named(f, o, &Operator_gs::name);
    case Key("h"):
      return Bare<Operator_h>(f);
    case Key("i"):
      return One(f, o, &Operator_i::flatness);
    case Key("j"):
      return Integer(f, o, &Operator_j::lineJoin);
    case Key("J"):
      return Integer(f, o, &Operator_J::lineCap);
    case Key("K"):
      return Four(f, o, &Operator_K::c, &Operator_K::m, &Operator_K::y, &Operator_K::k);
    case Key("k"):
      return Four(f, o, &Operator_k::c, &Operator_k::m, &Operator_k::y, &Operator_k::k);
    case Key("l"):
      return Two(f, o, &Operator_l::x, &Operator_l::y);
    case Key("m"):
      return Two(f, o, &Operator_m::x, &Operator_m::y);
    case Key("M"):
      return One(f, o, &Operator_M::miterLimit);
    case Key("MP"):
      return Named(f, o, &Operator_MP::tag);
    case Key("n"):
      return Bare<Operator_n>(f);
    case Key("q"):
      return Bare<Operator_q>(f);
    case Key("Q"):
      return Bare<Operator_Q>(f);
    case Key("re"):
      return Four(f, o, &Operator_re::x, &Operator_re::y, &Operator_re::width, &Operator_re::height);
    case Key("RG"): {
      auto* op = NewOperator<Operator_RG>(f);
      op->r = o.Number(0), op->g = o.Number(1), op->b = o.Number(2);
      return op;
    }
    case Key("rg"): {
      auto* op = NewOperator<Operator_rg>(f);
      op->r = o.Number(0), op->g = o.Number(1), op->b = o.Number(2);
      return op;
    }
    case Key("ri"):
      return Named(f, o, &Operator_ri::name);
    case Key("s"):
      return Bare<Operator_s>(f);
    case Key("S"):
      return Bare<Operator_S>(f);
    case Key("SC"):
      return Colour<Operator_SC>(f, slots, count);
    case Key("SCN"):
      return Colour<Operator_SCN>(f, slots, count);
    case Key("sc"):
    case Key("scn"):
      return Colour<Operator_scn>(f, slots, count);
    case Key("sh"):
      return Named(f, o, &Operator_sh::name);
    case Key("T*"):
      return Bare<Operator_T_a>(f);
    case Key("Tc"):
      return One(f, o, &Operator_Tc::charSpacing);
    case Key("Td"):
      return Two(f, o, &Operator_Td::tx, &Operator_Td::ty);
    case Key("TD"):
      return Two(f, o, &Operator_TD::tx, &Operator_TD::ty);
    case Key("Tf"): {
      auto* op = NewOperator<Operator_Tf>(f);
      op->font = o.Name(0);
      op->size = o.Number(1);
      return op;
    }
    case Key("Tj"): {
      auto* op = NewOperator<Operator_Tj>(f);
      op->text = o.String(0);
      return op;
    }
    case Key("TJ"): {
      auto* op = NewOperator<Operator_TJ>(f);
      op->array = o.Array(0);
      return op;
    }
    case Key("TL"):
      return One(f, o, &Operator_TL::leading);
    case Key("Tm"):
      return Six(f, o, &Operator_Tm::a, &Operator_Tm::b, &Operator_Tm::c, &Operator_Tm::d, &Operator_Tm::e,
                 &Operator_Tm::f);
    case Key("Tr"):
      return Integer(f, o, &Operator_Tr::renderMode);
    case Key("Ts"):
      return One(f, o, &Operator_Ts::rise);
    case Key("Tw"):
      return One(f, o, &Operator_Tw::wordSpacing);
    case Key("Tz"):
      return One(f, o, &Operator_Tz::horizontalScale);
    case Key("v"):
      return Four(f, o, &Operator_v::x2, &Operator_v::y2, &Operator_v::x3, &Operator_v::y3);
    case Key("w"):
      return One(f, o, &Operator_w::lineWidth);
    case Key("W"):
      return Bare<Operator_W>(f);
    case Key("W*"):
      return Bare<Operator_W_a>(f);
    case Key("y"):
      return Four(f, o, &Operator_y::x1, &Operator_y::y1, &Operator_y::x3, &Operator_y::y3);
    case Key("'"): {
      auto* op = NewOperator<Operator_q_1>(f);
      op->text = o.String(0);
      return op;
    }
    case Key("\""): {
      auto* op = NewOperator<Operator_q_2>(f);
      op->aw = o.Number(0);
      op->ac = o.Number(1);
      op->text = o.String(2);
      return op;
    }
    default:
      return nullptr;
  }
}

IOperator* CContentReader::ReadInlineImage() {
  m_readInlineImage = true;
  COperandDict* dictionary = m_factory->NewDictionary();
  for (;;) {
    SkipSpace();
    if (AtEnd()) break;
    if (m_data[m_pos] == 'I') {
      ++m_pos;
      if (AtEnd() || m_data[m_pos] != 'D') ThrowEngineError(ErrorInvalidFormat);
      ++m_pos;
      break;
    }
    COperandValue key;
    if (!ReadOperandAt(key, 0) || key.kind != OperandName) ThrowEngineError(ErrorInvalidFormat);
    COperandValue value;
    if (!ReadOperandAt(value, 0)) ThrowEngineError(ErrorInvalidFormat);
    OperandDictInsert(dictionary, key.text.bytes, value, *m_factory);
  }
  const COperandText data = ReadInlineImageData(dictionary);
  if (!data.bytes) return nullptr;
  auto* op = NewOperator<Operator_BI>(m_factory);
  op->dictionary = dictionary;
  op->data = data;
  return op;
}

size_t CContentReader::SkipPastEI(size_t from) const {
  for (size_t i = from; i + 1 < m_size; ++i) {
    if (m_data[i] == 'E' && m_data[i + 1] == 'I') return i + 2;
  }
  return m_size;
}

COperandText CContentReader::ReadInlineImageData(const COperandDict* dictionary) {
  if (!AtEnd() && IsSpace(m_data[m_pos])) ++m_pos;
  const size_t start = m_pos;
  const size_t left = m_size - start;
  size_t end = m_size;  // the end of the data
  bool found = false;

  const bool filtered = OperandDictHasKey(dictionary, "F") || OperandDictHasKey(dictionary, "Filter");
  if (!filtered) {
    uint32_t components = 1;
    if (const COperandValue* cs = DictEither(dictionary, "CS", "ColorSpace"); cs && cs->kind == OperandName)
      components = InlineImageComponents(cs->text);
    uint64_t bits = DictUInt(dictionary, "BPC", "BitsPerComponent");
    if (const COperandValue* mask = DictEither(dictionary, "IM", "ImageMask");
        mask && mask->kind == OperandTrue)
      bits = 1;
    // A colour space of unknown size, or a missing depth, leaves the length unknown: the data is
    // then found by its end mark, as for filtered data.
    if (components != 0 && bits != 0) {
      const uint64_t rowBits =
          SaturatingMul(SaturatingMul(bits, components), DictUInt(dictionary, "W", "Width"));
      const uint64_t rowBytes = rowBits > UINT64_MAX - 7 ? UINT64_MAX / 8 : (rowBits + 7) >> 3;
      const uint64_t length = SaturatingMul(DictUInt(dictionary, "H", "Height"), rowBytes);
      // Data cut short (by the end of the content, or by its EI) is no image: it is dropped,
      // and reading goes on after the EI.
      if (length > left) {
        m_pos = SkipPastEI(start);
        return COperandText{0, nullptr};
      }
      end = start + static_cast<size_t>(length);
      m_pos = SkipPastEI(end);
      found = true;
    }
  } else if (InlineImageHasFilter(dictionary, "ASCII85Decode", "A85")) {
    const void* tilde = std::memchr(m_data + start, '~', left);
    if (!tilde) ThrowEngineError(ErrorInvalidFormat);
    // The data keeps its end mark "~>", which decoders expect.
    end = static_cast<size_t>(static_cast<const uint8_t*>(tilde) - m_data) + 1;
    if (end < m_size && m_data[end] == '>') ++end;
    m_pos = SkipPastEI(end);
    found = true;
  } else if (size_t dataEnd = 0;
             FindFilteredEnd(dictionary, start, dataEnd) &&
             (InlineImageHasFilter(dictionary, "ASCIIHexDecode", "AHx") || EIFollows(dataEnd))) {
    // Binary data may hold white space and EI: data whose own end can be found is read to it. A
    // binary end that no EI follows is no end (damaged data, or bytes that only look like one),
    // and the data is then found by its EI as before; hex data cannot hold its end mark.
    end = dataEnd;
    m_pos = SkipPastEI(end);
    found = true;
  } else if (InlineImageHasFilter(dictionary, "ASCIIHexDecode", "AHx")) {
    const size_t afterEI = SkipPastEI(start);
    const bool hasEI = afterEI >= start + 2 && m_data[afterEI - 2] == 'E' && m_data[afterEI - 1] == 'I';
    end = hasEI ? afterEI - 2 : m_size;
    m_pos = afterEI;
    // The line feed the writer puts before EI is not data.
    if (hasEI && end > start && IsSpace(m_data[end - 1])) --end;
    found = true;
  }
  if (!found) {
    // The data ends at the first EI after white space; an EI without it (binary data may well
    // hold those bytes) ends the data only when no better one follows.
    size_t candidate = SIZE_MAX;
    for (size_t i = start; i + 1 < m_size; ++i) {
      if (m_data[i] != 'E' || m_data[i + 1] != 'I') continue;
      const uint8_t before = i > start ? m_data[i - 1] : 0;
      if (i > start && (before == '\n' || before == '\r' || before == ' ')) {
        end = i - 1;
        m_pos = i + 2;
        found = true;
        break;
      }
      candidate = i;
      ++i;
    }
    if (!found) {
      end = candidate != SIZE_MAX ? candidate : m_size;
      m_pos = end;
    }
  }
  const size_t length = end - start;
  char* bytes = m_factory->NewBuffer(length, length > 32768);
  if (length) std::memcpy(bytes, m_data + start, length);
  return COperandText{static_cast<uint32_t>(length), bytes};
}

bool CContentReader::FindFilteredEnd(const COperandDict* dictionary, size_t from, size_t& end) const {
  if (InlineImageHasFilter(dictionary, "DCTDecode", "DCT")) return FindJpegEnd(from, end);
  if (InlineImageHasFilter(dictionary, "RunLengthDecode", "RL")) return FindRunLengthEnd(from, end);
  if (InlineImageHasFilter(dictionary, "FlateDecode", "Fl")) {
    if (!Filters::FindZlibEnd(m_data + from, m_size - from, end)) return false;
    end += from;
    return true;
  }
  if (InlineImageHasFilter(dictionary, "LZWDecode", "LZW"))
    return FindLzwEnd(from, InlineImageEarlyChange(dictionary), end);
  if (InlineImageHasFilter(dictionary, "CCITTFaxDecode", "CCF")) {
    // The end shows only once the image's rows are decoded.
    if (!Filters::FindFaxEnd(m_data + from, m_size - from, InlineFaxParams(dictionary), end)) return false;
    end += from;
    return true;
  }
  if (InlineImageHasFilter(dictionary, "ASCIIHexDecode", "AHx")) {
    // The data keeps its end mark ">".
    const void* close = std::memchr(m_data + from, '>', m_size - from);
    if (!close) return false;
    end = static_cast<size_t>(static_cast<const uint8_t*>(close) - m_data) + 1;
    return true;
  }
  return false;
}

bool CContentReader::EIFollows(size_t at) const {
  size_t pos = at;
  while (pos < m_size && IsSpace(m_data[pos])) ++pos;
  // Only white space to the end of the content: the EI is missing, and the data ends where its
  // filter ended, as it does once written back with its EI.
  if (pos == m_size) return true;
  // One blank separates data and EI; more belong to data found by its EI, which keeps all but
  // the last and so reads back the same once written with its separator.
  if (pos - at > 1) return false;
  if (m_size - pos < 2 || m_data[pos] != 'E' || m_data[pos + 1] != 'I') return false;
  return m_size - pos == 2 || IsSpace(m_data[pos + 2]) || std::strchr("/[]<>(){}%", m_data[pos + 2]);
}

bool CContentReader::FindJpegEnd(size_t from, size_t& end) const {
  const auto isRestart = [](uint8_t marker) { return marker >= 0xD0 && marker <= 0xD7; };
  if (m_size - from < 4 || m_data[from] != 0xFF || m_data[from + 1] != 0xD8) return false;
  size_t pos = from + 2;
  while (pos < m_size && m_data[pos] == 0xFF) {
    while (pos < m_size && m_data[pos] == 0xFF) ++pos;  // fill bytes
    if (pos >= m_size) return false;
    const uint8_t marker = m_data[pos++];
    if (marker == 0xD9) {
      end = pos;
      return true;
    }
    if (marker == 0x01 || isRestart(marker)) continue;  // markers without a length
    if (m_size - pos < 2) return false;
    const size_t length = (size_t{m_data[pos]} << 8) | m_data[pos + 1];
    if (length < 2 || m_size - pos < length) return false;
    pos += length;
    if (marker != 0xDA) continue;
    // The coded data after a scan header runs to the next marker that is neither a stuffed
    // zero nor a restart.
    while (pos + 1 < m_size && !(m_data[pos] == 0xFF && m_data[pos + 1] != 0 && !isRestart(m_data[pos + 1])))
      ++pos;
    if (pos + 1 >= m_size) return false;
  }
  return false;
}

bool CContentReader::FindRunLengthEnd(size_t from, size_t& end) const {
  size_t pos = from;
  while (pos < m_size) {
    const uint8_t length = m_data[pos++];
    if (length == 128) {
      end = pos;
      return true;
    }
    pos += length < 128 ? size_t{length} + 1 : 1;
  }
  return false;
}

bool CContentReader::FindLzwEnd(size_t from, int32_t earlyChange, size_t& end) const {
  constexpr uint32_t kClear = 256, kEnd = 257, kFirst = 258, kTableSize = 4097;
  uint32_t next = kFirst;
  uint32_t width = 9;
  bool first = true;
  uint64_t bit = uint64_t{from} * 8;
  const uint64_t bits = uint64_t{m_size} * 8;
  while (bits - bit >= width) {
    uint32_t code = 0;
    for (uint32_t i = 0; i < width; ++i, ++bit)
      code = (code << 1) | ((m_data[bit >> 3] >> (7 - (bit & 7))) & 1u);
    if (code == kEnd) {
      end = static_cast<size_t>((bit + 7) >> 3);
      return true;
    }
    // The codes are not decoded; the table is only counted, for the width of the next code.
    if (code == kClear || next >= kTableSize) {
      next = kFirst;
      width = 9;
      first = true;
      if (code == kClear) continue;
    }
    if (code > next) return false;  // damaged
    if (first) {
      first = false;
      continue;
    }
    ++next;
    const int64_t threshold = int64_t{next} + earlyChange;
    if (threshold == 512) {
      width = 10;
    } else if (threshold == 1024) {
      width = 11;
    } else if (threshold == 2048) {
      width = 12;
    }
  }
  return false;
}

int32_t CContentReader::InlineImageEarlyChange(const COperandDict* dictionary) {
  const COperandDict* parms = FirstDecodeParms(dictionary);
  return parms ? OperandDictGetInt(parms, "EarlyChange", 1) : 1;
}

uint32_t CContentReader::InlineImageComponents(const COperandText& name) {
  const std::string_view n = TextOf(name);
  if (n == "RGB" || n == "DeviceRGB") return 3;
  if (n == "CMYK" || n == "DeviceCMYK") return 4;
  if (n == "G" || n == "DeviceGray") return 1;
  if (!m_colorSpaces || n.empty()) return 0;
  return ColorSpaceComponents(m_colorSpaces->GetResolved(n));
}

namespace {
IObject* Resolved(IObject* object) {
  if (object && object->GetType() == ObjectIndirect) return static_cast<IIndirect*>(object)->Resolve();
  return object;
}
}  // namespace

uint32_t ColorSpaceComponents(IObject* colorSpace) {
  colorSpace = Resolved(colorSpace);
  if (!colorSpace) return 0;
  IArray* array = nullptr;
  IObject* family = colorSpace;
  if (colorSpace->GetType() == ObjectArray) {
    array = static_cast<IArray*>(colorSpace);
    family = array->GetCount() > 0 ? array->GetResolvedAt(0) : nullptr;
  }
  if (!family || family->GetType() != ObjectName) return 0;
  const AString& name = static_cast<IName*>(family)->GetValue();
  if (name == "ICCBased") {
    IStreamObject* profile = array && array->GetCount() >= 2 ? array->GetStreamAt(1) : nullptr;
    INumeric* n = profile ? profile->GetNumeric("N") : nullptr;
    return n ? n->GetUInt() : 0;
  }
  if (name == "DeviceN") {
    IArray* names = array && array->GetCount() >= 2 ? array->GetArrayAt(1) : nullptr;
    return names ? names->GetCount() : 0;
  }
  if (name == "CalGray" || name == "DeviceGray" || name == "Indexed" || name == "Separation") return 1;
  if (name == "CalRGB" || name == "DeviceRGB" || name == "Lab") return 3;
  if (name == "CalCMYK" || name == "DeviceCMYK") return 4;
  return 0;
}

bool InlineImageHasFilter(const COperandDict* dictionary, const char* full, const char* abbreviation) {
  const COperandValue* filter = DictEither(dictionary, "F", "Filter");
  COperandValue first;
  if (filter && filter->kind == OperandArray) {
    if (filter->array && filter->array->count) first = *filter->array->begin();
    filter = &first;
  }
  if (!filter || filter->kind != OperandName) return false;
  const std::string_view name = TextOf(filter->text);
  return name == full || name == abbreviation;
}

}  // namespace Content
}  // namespace PDF
}  // namespace TQ
