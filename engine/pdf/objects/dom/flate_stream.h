#pragma once
// Streams the engine writes into a document (rewritten page content, generated maps) are
// compressed with Flate when compressing can pay off.

#include "engine/foundation/streams/stream.h"

namespace TQ {
namespace PDF {

class IDOMService;
class IStreamObject;

// How hard Flate works on the data: the library's default, or its fastest level (for large data
// that compresses about as well either way, such as a font program written again whole, or maps
// made mostly of runs, at a few percent more bytes for half the time or less).
// Stored keeps the bytes as they are, for data that is read back at once and never written as
// it stands (an appearance built only to be drawn).
enum class FlateEffort { Default, Fast, Stored };

// Fills `stream` (or a new direct stream object when null) with `data`: longer than 10 bytes
// the bytes are Flate-compressed under Filter FlateDecode, shorter they are stored as they are.
// Filters and parameters the stream had are dropped; Length is set. Returns the stream.
IStreamObject* CreateFlateStream(IDOMService* dom, IStream* data, IStreamObject* stream = nullptr,
                                 FlateEffort effort = FlateEffort::Default);

}  // namespace PDF
}  // namespace TQ
