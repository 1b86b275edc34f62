#pragma once
// The host's "optimize" and "pdfa" commands: the optimizer's cleaning steps and the PDF/A
// conversion of a whole document.

namespace TQ {
namespace Sample {

// optimize IN OUT [--clean MASK] [--tree] ("--password" was taken out before): MASK (default
// 0x0F) selects the document cleaning steps (0x01 scripts, 0x02 information and metadata, 0x04
// print preferences, 0x08 private data); stale named destinations, outline items, links and
// widgets are always cleaned and the structure pruned; --tree rebuilds the page tree and removes
// thumbnails. Returns 0, 1 when the engine refused, 2 for wrong usage.
int RunOptimize(int argc, char** argv);

// shrink IN OUT [--downsample THRESHOLD SCALE] [--recompress CODE] [--streams MASK]: images of at
// least THRESHOLD pixels are resampled by SCALE; CODE (0 none, 4 Flate, 6 CCITT for bitonal
// images, 8 JPEG, 9 JPEG 2000) recompresses the images; streams whose filter kinds MASK selects
// (default 0x3F: unfiltered, ASCIIHex, ASCII85, LZW, Flate, RunLength; 0 leaves them) are
// re-encoded with Flate where that is shorter. Full save. Returns 0, 1 when the engine refused
// (a setting out of range, a signed document), 2 for wrong usage.
int RunShrink(int argc, char** argv);

// pdfa IN OUT --level 1a|1b|2a|2b|2u|3a|3b|3u: converts and saves; one JSON line per finding
// ({"code": "0x2012", "severity": "warning", "object": N}, N the object number of the object
// being converted when it has one, else 0). Returns 0 without a reported error, 1 otherwise or
// when the conversion failed, 2 for wrong usage.
int RunPdfa(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
