#pragma once
// The property lines of `orvane office info`: one JSON line per property set of an Office package.

#include <cstdio>

namespace TQ {
class IStream;
}

// One line per property set (core, extended, custom: name, type, value) of the package in
// `package`.
void PrintOfficePropertyLines(TQ::IStream* package, FILE* out);
