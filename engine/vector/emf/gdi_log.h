#pragma once
// One log line of the metafile importers: "TQ: " and the text, at a level.

#include <cstdint>

namespace TQ {
namespace PDF {

void GdiLog(int32_t level, const char* text);
void GdiLog(int32_t level, const char* text, const char16_t* wide);
void GdiLog(int32_t level, const char* text, uint32_t number);

}  // namespace PDF
}  // namespace TQ
