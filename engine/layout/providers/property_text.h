#pragma once
// Provider settings as attribute texts of "provider.xml": numbers, sizes, margins and colours
// written and read in one fixed form whatever the process's locale ("595.3,841.9").

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/records/color_record.h"

namespace TQ {
struct tq_size;
namespace XML {
class Node;
}
namespace Layout {

// Left, top, right, bottom.
struct CMargins {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
};

void WriteNumberAttribute(XML::Node* node, const char16_t* name, double value);
void WriteSizeAttribute(XML::Node* node, const char16_t* name, const tq_size& size);
void WriteMarginsAttribute(XML::Node* node, const char16_t* name, const CMargins& margins);
// The model code and four components.
void WriteColorAttribute(XML::Node* node, const char16_t* name, const ColorRecord& color);

// `count` comma-separated numbers; false (nothing written to `values`) when the attribute is
// missing, holds fewer numbers or anything that is not a finite number.
bool ReadNumbersAttribute(const XML::Node* node, const char16_t* name, double* values, uint32_t count);
// A missing or unreadable attribute reads as 0.
double ReadNumberAttribute(const XML::Node* node, const char16_t* name);
// Integers read the same way, truncated toward zero and held inside the 32-bit range.
int32_t ReadIntAttribute(const XML::Node* node, const char16_t* name);
// Sizes below 10 become 10; false leaves `size` as it was.
bool ReadSizeAttribute(const XML::Node* node, const char16_t* name, tq_size& size);
// Negative values become 0; false leaves `margins` as they were.
bool ReadMarginsAttribute(const XML::Node* node, const char16_t* name, CMargins& margins);
// A sheet's size and margins as "ShSz" and "ShMg". Reading keeps what an attribute lacks and
// refuses a size no page can have with ErrorInvalidFormat, leaving both as they were.
void WriteSheetAttributes(XML::Node* node, const tq_size& sheet, const CMargins& margins);
void ReadSheetAttributes(const XML::Node* node, tq_size& sheet, CMargins& margins);
// False leaves `color` as it was; a model the engine does not know gives no colour.
bool ReadColorAttribute(const XML::Node* node, const char16_t* name, ColorRecord& color);

}  // namespace Layout
}  // namespace TQ
