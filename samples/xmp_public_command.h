#pragma once
// The host's XMP reading through the public classes.

namespace TQ {
namespace Sample {

// xmp --public FILE...: loads each bare packet through TQ.UWP.XMP.Document and prints one JSON
// line per file: its name, the load result and, for a loaded packet, every standard property
// read through the scheme classes ("dc:title" and the like, container properties as arrays of
// their items' texts, dates as the platform's UTC seconds) and the history events. Exit 1 when a
// file did not load.
int RunXmpPublic(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
