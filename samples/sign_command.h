#pragma once
// "orvane sign": signs a document into a new file, and "orvane sigs": lists the signature
// fields of a document with the verification of each.

namespace TQ {
namespace Sample {

// 0 done, 1 engine error, 2 usage.
int RunSign(int argc, char** argv);
int RunSigs(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
