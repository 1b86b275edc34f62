#pragma once
// orvane render FILE [--pages A-B] [-r DPI] -o OUT: pages drawn at DPI (default 150) on white
// and written as PNG (.png) or binary PNM (P6, .ppm or .pnm); "%d" in OUT is the page number.
// One JSON line a page: number, pixel size and the page's last render status.

#include <cstdint>
#include <optional>

namespace TQ {
namespace Sample {

// argv as the host has it ("--password PW" already taken out). 0 done, 1 engine error, 2 wrong
// usage.
int RunRender(int argc, char** argv);

// "Square,Widget,…": the annotation kind bits of subtype names (any case); null when a name is
// unknown.
std::optional<uint32_t> ParseAnnotKinds(const char* text);

}  // namespace Sample
}  // namespace TQ
