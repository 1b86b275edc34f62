#pragma once
// orvane stream-copy IN OUT [--chunked]: IN loaded into a sequential stream with
// LoadFromFileAsync and saved to OUT with SaveToFileAsync; --chunked loads it through a stream
// without random access instead, which takes the 2 MiB path. Prints {"bytes": N}.

namespace TQ {
namespace Sample {

// 0 done, 1 failed (the reason on standard error), 2 wrong usage.
int RunStreamCopy(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
