#pragma once
// "orvane xps annots": the annotations of an XPS package, one JSON line each.

namespace TQ {
namespace Sample {

// 0 done, 1 engine error, 2 usage.
int RunXpsAnnots(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
