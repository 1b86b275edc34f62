#pragma once
// "orvane xps sign": signs an XPS package into a new file, and "orvane xps sigs": lists the
// package's signatures with the verification and the trust of each.

namespace TQ {
namespace Sample {

// 0 done, 1 engine error, 2 usage.
int RunXpsSign(int argc, char** argv);
int RunXpsSigs(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
