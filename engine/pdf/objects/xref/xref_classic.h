#pragma once
// Reading a classic cross-reference table: subsections of "offset generation n|f" lines after
// the keyword "xref", up to the trailer dictionary.

#include <cstdint>

namespace TQ {
namespace PDF {

class CStreamReader;
class CXRefGroup;

// Reads subsections and the trailer from the parser's position, just after "xref", into
// `group` and raises `end` to the largest first + count. Any white space between the fields
// is accepted. Malformed lines, a missing trailer and counts larger than the remaining data
// could hold raise ErrorInvalidFormat.
void ReadClassicSection(CStreamReader& parser, uint64_t fileSize, CXRefGroup& group, uint64_t& end);

}  // namespace PDF
}  // namespace TQ
