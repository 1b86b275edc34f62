#pragma once
// The host's ZIP archive command, through the public ZIP classes.

namespace TQ {
namespace Sample {

// zip FILE [--extract NAME -o OUT]: one JSON line per entry {name, size, compressed} (the size
// the archive records and the bytes the entry takes in it), folders first-met order, entries
// before subfolders; --extract writes the data of the entry of exactly that name to OUT.
int RunZip(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
