// How each operator writes itself: operands first, separated by single blanks, then the keyword,
// then a line feed. Each line starts without a blank.

#include <cstring>

#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/pdf/content/model/operators.h"
#include "engine/pdf/objects/model/object_writer.h"
#include "engine/pdf/objects/save/stream_writer.h"

namespace TQ {
namespace PDF {
namespace Content {

namespace {

// Indexed by operator id, so the order of the entries must follow the ids exactly. Entries 0 and
// 48 are null and have no keyword to write.
constexpr const char* kKeywords[] = {
    nullptr, "b",  "B",  "b*",    "B*",  "BDC", "BMC", "BT", "BX", "BI", "c",  "cm", "CS", "cs", "d",
    "d0",    "d1", "Do", "DP",    "EMC", "ET",  "EX",  "f",  "F",  "f*", "G",  "g",  "gs", "h",  "i",
    "j",     "J",  "K",  "k",     "l",   "m",   "M",   "MP", "n",  "q",  "Q",  "re", "RG", "rg", "ri",
    "s",     "S",  "SC", nullptr, "SCN", "scn", "sh",  "T*", "Tc", "Td", "TD", "Tf", "Tj", "TJ", "TL",
    "Tm",    "Tr", "Ts", "Tw",    "Tz",  "v",   "w",   "W",  "W*", "y",  "'",  "\""};
// This checks the number of entries, not their order: two swapped keywords would still compile and
// turn one operator into another in the output.
static_assert(sizeof kKeywords / sizeof kKeywords[0] == 72, "one keyword per id 0..71");

// Operands are kept as floats; widening one to double is exact, so this step changes no value.
void Number(IStreamWriter* writer, float value) { WriteNumber(writer, static_cast<double>(value)); }

// A missing name writes nothing, which suits an operand that may be left out because no other
// operand follows it. A present name of length zero is still written.
void Name(IStreamWriter* writer, const COperandText& name) {
  if (name.bytes) WriteName(writer, name.bytes, name.length);
}

// Only null bytes count as missing; an empty string that is present is still written, as the
// operand its operator needs.
void String(IStreamWriter* writer, const COperandText& text) {
  if (text.bytes) WriteString(writer, text.bytes, text.length, false);
}

// A missing field that operands follow holds its place with null, so that the content reads
// back with every operand in its field.
void NameOrNull(IStreamWriter* writer, const COperandText& name) {
  if (name.bytes) {
    WriteName(writer, name.bytes, name.length);
  } else {
    writer->WriteToken("null", false);
  }
}

// The separator is switched off after the line feed because the last token would otherwise make
// the next operator's first operand start with a blank.
void EndLine(IStreamWriter* writer) {
  writer->WriteChar('\n');
  writer->SetSeparator(false);
}

// The keyword after operands: one blank first.
void Keyword(IStreamWriter* writer, int32_t id) {
  writer->WriteChar(' ');
  writer->WriteToken(kKeywords[id], true);
  EndLine(writer);
}

// The keyword alone, or right after a string or an array.
void KeywordOnly(IStreamWriter* writer, int32_t id) {
  writer->WriteToken(kKeywords[id], true);
  EndLine(writer);
}

// Writes the numbers and ends the line. The fold over the comma operator runs strictly from left
// to right, so the operands come out in the order of the arguments: 1, 0, 0 with the id of rg
// gives "1 0 0 rg". Operands written before the call stay in front on the same line, as Tf and d
// rely on.
template <class... F>
void Numbers(IStreamWriter* writer, int32_t id, F... values) {
  (Number(writer, values), ...);
  Keyword(writer, id);
}

}  // namespace

// The range test keeps the index inside the table. Callers must be ready for null, which also
// comes back for id 48, inside the range.
const char* OperatorKeyword(int32_t id) { return id > 0 && id <= OpId_q_2 ? kKeywords[id] : nullptr; }

namespace Detail {
// Raises ErrorNotImplemented whether or not a log takes the message; a null class name is logged
// as "?".
void WriteNotImplemented(const char* className) {
  if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(1)) {
    LogLine(log) << "TQ: "
                 << "Operator's " << (className ? className : "?") << " write is not implemented "
                 << "\n";
  }
  ThrowEngineError(ErrorNotImplemented);
}
}  // namespace Detail

template <int32_t Id>
void OperatorNoOperands<Id>::Write(IStreamWriter* writer) const {
  KeywordOnly(writer, Id);
}

template <int32_t Id>
void Operator_g_base<Id>::Write(IStreamWriter* writer) const {
  Numbers(writer, Id, gray);
}

template <int32_t Id>
void Operator_rgb_base<Id>::Write(IStreamWriter* writer) const {
  Numbers(writer, Id, r, g, b);
}

template <int32_t Id>
void Operator_cmyk_base<Id>::Write(IStreamWriter* writer) const {
  Numbers(writer, Id, c, m, y, k);
}

// The components come first and the pattern name last, the order in which the operator takes them.
// A pattern P1 without components gives "/P1 scn"; three components without a pattern give just
// the numbers and the keyword.
template <int32_t Id>
void Operator_sc_base<Id>::Write(IStreamWriter* writer) const {
  for (int32_t i = 0; i < count; ++i) Number(writer, GetComponent(i));
  Name(writer, pattern);
  Keyword(writer, Id);
}

// The tag needs a placeholder only when properties follow. With no tag and the property name MC0
// the line is "null /MC0 BDC"; without the null, MC0 would be read back as the tag.
template <int32_t Id>
void Operator_mark_base<Id>::Write(IStreamWriter* writer) const {
  if (propertyName.bytes || properties) {
    NameOrNull(writer, tag);
  } else {
    Name(writer, tag);
  }
  Name(writer, propertyName);
  if (properties) WriteOperandDict(properties, writer);
  Keyword(writer, Id);
}

// The template bodies above are defined in this source file alone, so each id used elsewhere needs
// its instantiation here, or the program does not link. A new operator built on one of these
// templates needs a line in this list.
template class OperatorNoOperands<OpId_b>;
template class OperatorNoOperands<OpId_B>;
template class OperatorNoOperands<OpId_b_a>;
template class OperatorNoOperands<OpId_B_a>;
template class OperatorNoOperands<OpId_BT>;
template class OperatorNoOperands<OpId_BX>;
template class OperatorNoOperands<OpId_EMC>;
template class OperatorNoOperands<OpId_ET>;
template class OperatorNoOperands<OpId_EX>;
template class OperatorNoOperands<OpId_f>;
template class OperatorNoOperands<OpId_F>;
template class OperatorNoOperands<OpId_f_a>;
template class OperatorNoOperands<OpId_h>;
template class OperatorNoOperands<OpId_n>;
template class OperatorNoOperands<OpId_q>;
template class OperatorNoOperands<OpId_Q>;
template class OperatorNoOperands<OpId_s>;
template class OperatorNoOperands<OpId_S>;
template class OperatorNoOperands<OpId_T_a>;
template class OperatorNoOperands<OpId_W>;
template class OperatorNoOperands<OpId_W_a>;
template class Operator_g_base<OpId_G>;
template class Operator_g_base<OpId_g>;
template class Operator_rgb_base<OpId_RG>;
template class Operator_rgb_base<OpId_rg>;
template class Operator_cmyk_base<OpId_K>;
template class Operator_cmyk_base<OpId_k>;
template class Operator_sc_base<OpId_SC>;
template class Operator_sc_base<OpId_SCN>;
template class Operator_sc_base<OpId_scn>;
template class Operator_mark_base<OpId_BDC>;
template class Operator_mark_base<OpId_DP>;

// Defines Write for a class whose single operand is a name. The field differs between classes (tag
// or name), while kId is found in the class itself, so each line below needs only the class and
// its field.
#define TQ_NAME_WRITER(Class, field)               \
  void Class::Write(IStreamWriter* writer) const { \
    Name(writer, field);                           \
    Keyword(writer, kId);                          \
  }
TQ_NAME_WRITER(Operator_BMC, tag)
TQ_NAME_WRITER(Operator_MP, tag)
TQ_NAME_WRITER(Operator_CS, name)
TQ_NAME_WRITER(Operator_cs, name)
TQ_NAME_WRITER(Operator_Do, name)
TQ_NAME_WRITER(Operator_gs, name)
TQ_NAME_WRITER(Operator_sh, name)
TQ_NAME_WRITER(Operator_ri, name)
#undef TQ_NAME_WRITER

void Operator_c::Write(IStreamWriter* writer) const { Numbers(writer, kId, x1, y1, x2, y2, x3, y3); }
// The order a to f is the one in which the matrix is read back: a move by 10 and 20 is "1 0 0 1 10
// 20 cm".
void Operator_cm::Write(IStreamWriter* writer) const { Numbers(writer, kId, a, b, c, d, e, f); }
void Operator_Tm::Write(IStreamWriter* writer) const { Numbers(writer, kId, a, b, c, d, e, f); }
// The two width values go before the four box values; since all six are plain numbers, a changed
// order would still parse but mean something else.
void Operator_d1::Write(IStreamWriter* writer) const { Numbers(writer, kId, wx, wy, llx, lly, urx, ury); }
void Operator_d0::Write(IStreamWriter* writer) const { Numbers(writer, kId, wx, wy); }
void Operator_re::Write(IStreamWriter* writer) const { Numbers(writer, kId, x, y, width, height); }
void Operator_v::Write(IStreamWriter* writer) const { Numbers(writer, kId, x2, y2, x3, y3); }
void Operator_y::Write(IStreamWriter* writer) const { Numbers(writer, kId, x1, y1, x3, y3); }
void Operator_l::Write(IStreamWriter* writer) const { Numbers(writer, kId, x, y); }
void Operator_m::Write(IStreamWriter* writer) const { Numbers(writer, kId, x, y); }
void Operator_Td::Write(IStreamWriter* writer) const { Numbers(writer, kId, tx, ty); }
void Operator_TD::Write(IStreamWriter* writer) const { Numbers(writer, kId, tx, ty); }
void Operator_i::Write(IStreamWriter* writer) const { Numbers(writer, kId, flatness); }
void Operator_M::Write(IStreamWriter* writer) const { Numbers(writer, kId, miterLimit); }
void Operator_TL::Write(IStreamWriter* writer) const { Numbers(writer, kId, leading); }
void Operator_Tc::Write(IStreamWriter* writer) const { Numbers(writer, kId, charSpacing); }
void Operator_Tw::Write(IStreamWriter* writer) const { Numbers(writer, kId, wordSpacing); }
void Operator_Tz::Write(IStreamWriter* writer) const { Numbers(writer, kId, horizontalScale); }
void Operator_Ts::Write(IStreamWriter* writer) const { Numbers(writer, kId, rise); }
void Operator_w::Write(IStreamWriter* writer) const { Numbers(writer, kId, lineWidth); }
// The value goes straight to WriteNumber, without the float helper that the real-valued operands
// pass through.
void Operator_j::Write(IStreamWriter* writer) const {
  WriteNumber(writer, lineJoin);
  Keyword(writer, kId);
}
void Operator_J::Write(IStreamWriter* writer) const {
  WriteNumber(writer, lineCap);
  Keyword(writer, kId);
}
void Operator_Tr::Write(IStreamWriter* writer) const {
  WriteNumber(writer, renderMode);
  Keyword(writer, kId);
}

// The phase follows the array, so a missing array is written as null to keep the phase in second
// place: "null 0 d" against "[3 2] 0 d".
void Operator_d::Write(IStreamWriter* writer) const {
  if (array) {
    WriteOperandArray(array, writer);
  } else {
    writer->WriteToken("null", false);
  }
  Numbers(writer, kId, phase);
}

// A missing font gives "null 12 Tf", so that the size is still read as the second operand.
void Operator_Tf::Write(IStreamWriter* writer) const {
  NameOrNull(writer, font);
  Numbers(writer, kId, size);
}

// The string's closing delimiter already ends the token, so the keyword needs no blank before it.
// When the text is missing the keyword stands alone, and a blank there would begin the line.
void Operator_Tj::Write(IStreamWriter* writer) const {
  String(writer, text);
  KeywordOnly(writer, kId);
}

void Operator_q_1::Write(IStreamWriter* writer) const {
  String(writer, text);
  KeywordOnly(writer, kId);
}

// The two spacings precede the string, as the operator expects, and the string again lets the
// keyword follow directly.
void Operator_q_2::Write(IStreamWriter* writer) const {
  Number(writer, aw);
  Number(writer, ac);
  String(writer, text);
  KeywordOnly(writer, kId);
}

// Unlike in d, a missing array gets no null here, because no operand comes after it whose place
// could shift.
void Operator_TJ::Write(IStreamWriter* writer) const {
  if (array) WriteOperandArray(array, writer);
  KeywordOnly(writer, kId);
}

// Writes the whole image as one operator: the dictionary entries between BI and ID, then the pixel
// bytes, then EI. It does not use the keyword helpers, since three tokens frame the operands, but
// it ends its line like the others.
void Operator_BI::Write(IStreamWriter* writer) const {
  writer->WriteToken("BI", true);
  writer->WriteChar(' ');
  WriteOperandDictEntries(dictionary, writer);
  writer->WriteChar(' ');
  writer->WriteToken("ID", true);
  // The single white-space character after ID separates it from the data, and a reader takes the
  // byte after it as the first data byte, so nothing more may be written here.
  writer->WriteChar('\n');
  // The bytes go out as they are, without escaping, and may themselves contain line feeds. Empty
  // data leaves just the two line feeds between ID and EI.
  if (data.bytes && data.length) writer->WriteBytes(data.bytes, data.length);
  // Keeps EI from running on from the last data byte, which would hide the end of the image from a
  // reader.
  writer->WriteChar('\n');
  writer->WriteToken("EI", true);
  EndLine(writer);
}

}  // namespace Content
}  // namespace PDF
}  // namespace TQ
