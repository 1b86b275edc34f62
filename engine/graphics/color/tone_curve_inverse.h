#pragma once
// The inverse of a sampled tone curve, sample for sample the one the colour library builds for
// the output side of a transform, made in one pass over the table.

#include <lcms2.h>

namespace TQ::Encoders {

// A new curve of 4096 samples equal to cmsReverseToneCurve(curve), which the caller frees with
// cmsFreeToneCurve; null when it cannot be allocated. The library searches the whole table for
// every one of the 4096 samples (some 70 million steps for a curve of 4096 entries); a table that
// never falls is inverted here in one pass. Other curves go to the library.
cmsToneCurve* InvertToneCurve(cmsContext context, const cmsToneCurve* curve);

}  // namespace TQ::Encoders
