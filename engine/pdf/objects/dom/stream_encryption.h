#pragma once
// Which crypt filter a stream's data passes, read and written: a stream whose own filter chain
// starts with a Crypt filter names its filter; the document's metadata stream and embedded
// files may have filters of their own; cross-reference streams are never encrypted.

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/streams/stream.h"

namespace TQ {
namespace PDF {

class IDictionary;
class IStreamWriter;

// The crypt filter name of the Crypt filter that starts the stream's chain ("Identity" when its
// parameters name none); false when the chain does not start with one.
bool GetOwnCryptFilterName(IDictionary* stream, AString& name);

// The data of `stream` as a save writes it: `raw` itself where the stream passes unencrypted
// (no handler, a metadata stream the handler keeps in clear, a Crypt filter naming "Identity",
// a cross-reference stream), else encrypted by the writer with the key of the object it writes.
void EncryptStreamForWriting(IStreamWriter* writer, IDictionary* stream, const ISmartPtr<IStream>& raw,
                             ISmartPtr<IStream>& out);

}  // namespace PDF
}  // namespace TQ
