#pragma once
// orvane flatten FILE [--kinds KINDS] [--printable] [--visible] [--layers] -o OUT: the chosen
// annotations of every page burnt into its content, the file saved whole; one JSON line a page:
// page, whether anything was flattened, annotations left.

namespace TQ {
namespace Sample {

// 0 done, 1 engine error, 2 wrong usage.
int RunFlatten(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
