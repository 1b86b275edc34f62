/*
 * Builds content streams and documents from plain bytes, and writes operators out as text so that
 * two parses can be compared as strings. Bytes enter through BytesStream, which both ParseContent
 * and OpenPdf use, and written content comes back through StreamBytes. Describe picks the concrete
 * operator type by its id and assembles one line from the field helpers; DescribeAll joins those
 * lines in list order. ValueText, ArrayText and DictText call one another, so nested operands are
 * written out in full.
 */
#pragma once
// Helpers of the content tests: parsing and writing content bytes, and an exact description of
// an operator (every field, floats by their bits) for comparing operator lists.

#include <bit>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/model/operators.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "tests/common/engine_error.h"
#include "tests/common/make_pdf.h"

namespace TQ {
namespace PDF {
namespace Content {
namespace Test {

inline ISmartPtr<IStream> BytesStream(std::string_view bytes) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  // An empty view may hold a null pointer, so nothing is written for it and the result is an empty
  // stream.
  if (!bytes.empty()) stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  // Writing leaves the position at the end; without the rewind a reader would start there and find
  // no data.
  stream->Rewind();
  return ISmartPtr<IStream>(stream.Get());
}

// Rewinds first, so the whole stream is returned wherever its position stood, and leaves it at the
// end. The stream must not be null.
inline std::string StreamBytes(IStream* stream) {
  std::string text;
  stream->Rewind();
  char buffer[65536];
  while (uint32_t count = stream->Read(buffer, sizeof buffer)) text.append(buffer, count);
  return text;
}

// Nothing about the outcome of the parse is returned separately, so a test of malformed bytes has
// to ask the returned content.
inline ISmartPtr<CContentStream> ParseContent(std::string_view bytes, IDictionary* resources = nullptr) {
  ISmartPtr<CContentStream> content = MakeRef<CContentStream>(2u);
  ISmartPtr<IStream> data = BytesStream(bytes);
  content->ParseData(data.Get(), resources);
  return content;
}

using Testing::MakePdf;

// A stream object's text with a correct Length.
inline std::string StreamObject(std::string_view data, std::string_view entries = "") {
  // The line feed before endstream is not counted: "0 g" with no entries gives "<</Length
  // 3>>stream", then "0 g", then "endstream". The entries must not bring a Length of their own.
  return "<<" + std::string(entries) + "/Length " + std::to_string(data.size()) + ">>stream\n" +
         std::string(data) + "\nendstream";
}

inline std::unique_ptr<CDom> OpenPdf(const std::string& bytes) {
  ISmartPtr<IStream> source = BytesStream(bytes);
  auto dom = std::make_unique<CDom>();
  dom->Load(source);
  return dom;
}

// The index counts from zero in page order and is not checked here. The result is a plain pointer,
// so use it only while the dom is alive.
inline IDictionary* PageDictionary(CDom& dom, uint32_t index) {
  return dom.GetDocProps()->GetPageTree()->GetPageDictionaries()[index];
}

inline std::string WriteContent(CContentStream& content) {
  // Write hands its stream back through this pointer, which starts out empty.
  ISmartPtr<IStream> out;
  content.Write(out);
  return StreamBytes(out.Get());
}

// Comparing bits is stricter than comparing values: 1 gives 3f800000, while 0 and -0 give 00000000
// and 80000000 and so differ.
inline std::string Bits(float value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", std::bit_cast<uint32_t>(value));
  return text;
}

inline std::string TextField(const COperandText& text) {
  // A text without bytes gives "-", which keeps it apart from a present but empty text, written as
  // ''.
  if (!text.bytes) return "-";
  std::string out = "'";
  for (uint32_t i = 0; i < text.length; ++i) {
    // Made unsigned so that a byte such as 0xE9 prints as \xe9; as a negative char it would widen
    // to ffffffe9 and be cut off by the small buffer.
    const auto c = static_cast<uint8_t>(text.bytes[i]);
    // The quote and the backslash are escaped too (a quote becomes \x27), so a byte in the text
    // can't pass for the closing quote or for an escape.
    if (c >= 0x20 && c < 0x7F && c != '\'' && c != '\\') {
      out.push_back(static_cast<char>(c));
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out + "'";
}

// Declared ahead because the array and dictionary helpers call it for their items, and it calls
// them for nested values.
std::string ValueText(const COperandValue& value);

// A null array gives "-" and an empty one "[]". Each item is followed by a space, so the numbers 1
// and 2 give "[n3f800000 n40000000 ]".
inline std::string ArrayText(const COperandArray* array) {
  if (!array) return "-";
  std::string out = "[";
  for (const COperandValue value : *array) out += ValueText(value) + " ";
  return out + "]";
}

inline std::string DictText(const COperandDict* dict) {
  if (!dict) return "-";
  std::string out = "<<";
  // Follows the list in its stored order, so the same entries in another order give a different
  // text, and a repeated key appears each time.
  for (const COperandDictNode* node = dict->first; node; node = node->next)
    out += std::string("/") + node->key + " " + ValueText(node->value) + " ";
  return out + ">>";
}

// The prefix keeps kinds apart that hold the same bytes: the string (A) gives s'A' and the name /A
// gives /'A'.
inline std::string ValueText(const COperandValue& value) {
  switch (value.kind) {
    case OperandNull:
      return "null";
    case OperandFalse:
      return "false";
    case OperandTrue:
      return "true";
    case OperandNumber:
      return "n" + Bits(value.number);
    case OperandString:
      return "s" + TextField(value.text);
    case OperandName:
      return "/" + TextField(value.text);
    case OperandArray:
      return ArrayText(value.array);
    case OperandDict:
      return DictText(value.dict);
  }
  return "?";
}

// Puts a space before each value, so the result can be appended straight after a keyword: 1 and
// 0.5 give " 3f800000 3f000000". It needs at least one argument, as a fold over + has no result
// for none.
template <class... F>
std::string Floats(F... values) {
  return ((" " + Bits(values)) + ...);
}

// Writes the count before the components, and asks for no component beyond it. The pattern always
// follows, as "-" when it has no bytes.
template <class T>
std::string ColourText(const IOperator* op) {
  const auto* c = static_cast<const T*>(op);
  std::string out = " count " + std::to_string(c->count);
  for (int32_t i = 0; i < c->count; ++i) out += " " + Bits(c->GetComponent(i));
  return out + " " + TextField(c->pattern);
}

// Writes the property name and the property dictionary both, with "-" for a missing one, so
// properties given by name and given in place can't be confused.
template <class T>
std::string MarkText(const IOperator* op) {
  const auto* m = static_cast<const T*>(op);
  return " " + TextField(m->tag) + " " + TextField(m->propertyName) + " " + DictText(m->properties);
}

// The cast is unchecked: T must be the type that belongs to the operator's id. Pairing an id with
// another type would read wrong fields without any error.
template <class T>
const T& As(const IOperator* op) {
  return *static_cast<const T*>(op);
}

// The operator's keyword and every field, exactly.
inline std::string Describe(const IOperator* op) {
  const int32_t id = op->GetType();
  // The keyword is tested first because a std::string can't be built from a null pointer.
  std::string out = OperatorKeyword(id) ? OperatorKeyword(id) : "?";
  switch (id) {
    case OpId_BDC:
      return out + MarkText<Operator_BDC>(op);
    case OpId_DP:
      return out + MarkText<Operator_DP>(op);
    case OpId_BMC:
      return out + " " + TextField(As<Operator_BMC>(op).tag);
    case OpId_MP:
      return out + " " + TextField(As<Operator_MP>(op).tag);
    case OpId_CS:
      return out + " " + TextField(As<Operator_CS>(op).name);
    // PDF keywords are case-sensitive, so ids differing only in case are separate operators and
    // each needs the type of the same spelling.
    case OpId_cs:
      return out + " " + TextField(As<Operator_cs>(op).name);
    case OpId_Do:
      return out + " " + TextField(As<Operator_Do>(op).name);
    case OpId_gs:
      return out + " " + TextField(As<Operator_gs>(op).name);
    case OpId_ri:
      return out + " " + TextField(As<Operator_ri>(op).name);
    case OpId_sh:
      return out + " " + TextField(As<Operator_sh>(op).name);
    case OpId_BI: {
      const auto* bi = &As<Operator_BI>(op);
      // The image data goes through TextField by its length, so zero bytes and line feeds in it
      // are kept as escapes.
      return out + " " + DictText(bi->dictionary) + " " + TextField(bi->data);
    }
    case OpId_c: {
      const auto* o = &As<Operator_c>(op);
      return out + Floats(o->x1, o->y1, o->x2, o->y2, o->x3, o->y3);
    }
    case OpId_cm: {
      const auto* o = &As<Operator_cm>(op);
      return out + Floats(o->a, o->b, o->c, o->d, o->e, o->f);
    }
    case OpId_Tm: {
      const auto* o = &As<Operator_Tm>(op);
      return out + Floats(o->a, o->b, o->c, o->d, o->e, o->f);
    }
    case OpId_d1: {
      const auto* o = &As<Operator_d1>(op);
      return out + Floats(o->wx, o->wy, o->llx, o->lly, o->urx, o->ury);
    }
    case OpId_d0: {
      const auto* o = &As<Operator_d0>(op);
      return out + Floats(o->wx, o->wy);
    }
    case OpId_d: {
      const auto* o = &As<Operator_d>(op);
      return out + " " + ArrayText(o->array) + Floats(o->phase);
    }
    case OpId_G:
      return out + Floats(As<Operator_G>(op).gray);
    case OpId_g:
      return out + Floats(As<Operator_g>(op).gray);
    case OpId_i:
      return out + Floats(As<Operator_i>(op).flatness);
    case OpId_M:
      return out + Floats(As<Operator_M>(op).miterLimit);
    case OpId_TL:
      return out + Floats(As<Operator_TL>(op).leading);
    case OpId_Tc:
      return out + Floats(As<Operator_Tc>(op).charSpacing);
    case OpId_Tw:
      return out + Floats(As<Operator_Tw>(op).wordSpacing);
    case OpId_Tz:
      return out + Floats(As<Operator_Tz>(op).horizontalScale);
    case OpId_Ts:
      return out + Floats(As<Operator_Ts>(op).rise);
    case OpId_w:
      return out + Floats(As<Operator_w>(op).lineWidth);
    case OpId_j:
      return out + " " + std::to_string(As<Operator_j>(op).lineJoin);
    case OpId_J:
      return out + " " + std::to_string(As<Operator_J>(op).lineCap);
    case OpId_Tr:
      return out + " " + std::to_string(As<Operator_Tr>(op).renderMode);
    case OpId_K: {
      const auto* o = &As<Operator_K>(op);
      return out + Floats(o->c, o->m, o->y, o->k);
    }
    case OpId_k: {
      const auto* o = &As<Operator_k>(op);
      return out + Floats(o->c, o->m, o->y, o->k);
    }
    case OpId_re: {
      const auto* o = &As<Operator_re>(op);
      return out + Floats(o->x, o->y, o->width, o->height);
    }
    case OpId_v: {
      const auto* o = &As<Operator_v>(op);
      // There is no x1, y1: in PDF, v takes the current point as its first control point, whereas
      // y uses its end point as the second.
      return out + Floats(o->x2, o->y2, o->x3, o->y3);
    }
    case OpId_y: {
      const auto* o = &As<Operator_y>(op);
      return out + Floats(o->x1, o->y1, o->x3, o->y3);
    }
    case OpId_l: {
      const auto* o = &As<Operator_l>(op);
      return out + Floats(o->x, o->y);
    }
    case OpId_m: {
      const auto* o = &As<Operator_m>(op);
      return out + Floats(o->x, o->y);
    }
    case OpId_Td: {
      const auto* o = &As<Operator_Td>(op);
      return out + Floats(o->tx, o->ty);
    }
    case OpId_TD: {
      const auto* o = &As<Operator_TD>(op);
      return out + Floats(o->tx, o->ty);
    }
    case OpId_RG: {
      const auto* o = &As<Operator_RG>(op);
      return out + Floats(o->r, o->g, o->b);
    }
    case OpId_rg: {
      const auto* o = &As<Operator_rg>(op);
      return out + Floats(o->r, o->g, o->b);
    }
    case OpId_SC:
      return out + ColourText<Operator_SC>(op);
    case OpId_SCN:
      return out + ColourText<Operator_SCN>(op);
    case OpId_scn:
      return out + ColourText<Operator_scn>(op);
    case OpId_Tf: {
      const auto* o = &As<Operator_Tf>(op);
      return out + " " + TextField(o->font) + Floats(o->size);
    }
    case OpId_Tj:
      return out + " " + TextField(As<Operator_Tj>(op).text);
    case OpId_q_1:
      return out + " " + TextField(As<Operator_q_1>(op).text);
    case OpId_q_2: {
      const auto* o = &As<Operator_q_2>(op);
      return out + Floats(o->aw, o->ac) + " " + TextField(o->text);
    }
    case OpId_TJ:
      return out + " " + ArrayText(As<Operator_TJ>(op).array);
    // An id without a case gives the keyword alone; fields of a new operator enter the comparison
    // only once it has a case above.
    default:
      return out;
  }
}

// Line feeds inside text fields are escaped as \x0a, so they can't look like the end of an
// operator. An empty list gives an empty string.
inline std::string DescribeAll(CContentStream& content) {
  std::string out;
  for (IOperator* op : *content.GetOperators()) out += Describe(op) + "\n";
  return out;
}

}  // namespace Test
}  // namespace Content
}  // namespace PDF
}  // namespace TQ
