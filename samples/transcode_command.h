#pragma once
// orvane transcode IN OUT [--type T] [--quality Q] [--format CODE] [--profile ICC] [--alpha]: an
// image file decoded by the imaging library and written again, one JSON line a decoded frame.

namespace TQ {
namespace Sample {

// 0 done, 1 engine error, 2 wrong usage.
int RunTranscode(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
