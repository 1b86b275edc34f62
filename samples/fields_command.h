#pragma once
// The host's "fields" command: one JSON line per terminal field of the document's form, in form
// order, with its widgets.

#include <string>
#include <vector>

namespace TQ {
namespace PDF {
class CDocProps;
class IDictionary;
}  // namespace PDF
namespace Sample {

// fields FILE (argv[1] is the command); "--password PW" was taken out before. Returns the exit
// status (2 for wrong usage).
int RunFields(int argc, char** argv);

// The "fields" lines of the given terminal fields of the document, in the order given.
std::string FieldLines(PDF::CDocProps* props, const std::vector<PDF::IDictionary*>& fields);

}  // namespace Sample
}  // namespace TQ
