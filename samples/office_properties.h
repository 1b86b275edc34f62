#pragma once
// The property sets of an Office package as the host's one-line reports.

#include <cstdio>

namespace TQ {
class IStream;
}

// One JSON line per property set (core, extended, custom), each listing its properties with
// name, type and value; a set the package lacks lists null, one that does not read gives its
// error instead.
void PrintOfficePropertyLines(TQ::IStream* package, FILE* out);
