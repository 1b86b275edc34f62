#pragma once
// The host's "fill" command: field values set, checked, selected or reset through the field
// objects, the changed widgets' appearances built again, the file saved and the changed fields
// listed.

namespace TQ {
namespace Sample {

// fill IN OUT [--set NAME=TEXT]... [--check NAME=STATE]... [--select NAME=I,J]... [--reset]
// [--calculate] [--regenerate] [--incremental] (argv[1] is the command); "--password PW" was
// taken out before. Returns the exit status: 1 for a field name the form does not have, 2 for
// wrong usage.
int RunFill(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
