#pragma once
// The print target of this system: a print job written as a PDF file into an engine stream (the
// print-document package target that the print control takes).

#include "engine/foundation/memory/ref_object.h"
#include "platform/d2d/d2d1.h"

namespace TQ {
class IStream;

namespace Print {

// A target writing from the stream's position (one reference held on the stream); the job's
// bytes are written as its pages are added, and a write the stream refuses fails the job.
TComPtr<IUnknown> CreateStreamPrintTarget(IStream* stream);

}  // namespace Print
}  // namespace TQ
