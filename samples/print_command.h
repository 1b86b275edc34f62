#pragma once
// orvane print FILE -o OUT.pdf: the document printed through a print provider into a PDF file,
// with the provider's page selection, scaling, paper and modes; --preview SHEET writes a preview
// sheet as PNG instead. --public prints through the public provider and the print system's task,
// to the file, a CUPS queue (--queue, --server, --copies) or both.

namespace TQ {
namespace Sample {

// argv as the host has it ("--password PW" already taken out). 0 done, 1 engine error, 2 wrong
// usage.
int RunPrint(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
