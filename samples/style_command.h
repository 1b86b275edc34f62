#pragma once
// orvane style: the computed style of every entity of a page, one JSON line each.

namespace TQ::Sample {

int RunStyle(int argc, char** argv);

}  // namespace TQ::Sample
