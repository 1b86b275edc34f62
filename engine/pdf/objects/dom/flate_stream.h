#pragma once
// Streams the engine writes into a document (rewritten page content, generated maps) are
// compressed with Flate when compressing can pay off.

#include "engine/foundation/streams/stream.h"

namespace TQ {
namespace PDF {

class IDOMService;
class IStreamObject;

// Fills `stream` (or a new direct stream object when null) with `data`: longer than 10 bytes
// the bytes are Flate-compressed under Filter FlateDecode, shorter they are stored as they are.
// Filters and parameters the stream had are dropped; Length is set. Returns the stream.
IStreamObject* CreateFlateStream(IDOMService* dom, IStream* data, IStreamObject* stream = nullptr);

}  // namespace PDF
}  // namespace TQ
