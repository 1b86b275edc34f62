#pragma once
// Reading a cross-reference stream: a stream of Type XRef whose decoded data holds one
// fixed-width binary row per object.

#include <cstdint>

namespace TQ {
namespace PDF {

class CStreamReader;
class CXRefGroup;
class IObject;
class IStreamObject;

// The widest field a row may have: values are read into 64 bits.
constexpr uint32_t kMaxXRefFieldWidth = 8;

// Reads the object at `offset`; when it is a cross-reference stream, appends its subsections
// to `group` (the stream becomes the trailer when the group has none yet), raises `end` to the
// largest first + count read and returns true. False when the object there is something else.
// Parse errors of the object pass through.
bool ReadXRefStreamAt(CStreamReader& parser, uint64_t offset, CXRefGroup& group, uint64_t& end);

// Appends the subsections of the cross-reference stream `stream` to `group`. Counts are bound
// by the rows the decoded data really holds.
void ReadXRefStream(IStreamObject* stream, CXRefGroup& group, uint64_t& end);

// True when `object` is a stream whose Type is the name XRef.
bool IsXRefStream(IObject* object);

}  // namespace PDF
}  // namespace TQ
