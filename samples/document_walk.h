#pragma once
// What the sample host, the file fuzzer and the opening benchmark do with a document: open it,
// list the objects the current revision has in use, resolve them all and decode every stream.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/streams/stream.h"

namespace TQ {
namespace PDF {
class CDom;
class IObject;
}  // namespace PDF

namespace Sample {

struct ObjectId {
  uint32_t number;
  uint32_t generation;
};

struct WalkCounts {
  uint32_t objects = 0;  // in-use entries resolved to an object
  uint32_t streams = 0;  // of those, streams
  uint32_t decoded = 0;  // streams decoded through every filter
  uint32_t failed = 0;   // entries that did not resolve and streams whose data is damaged
  uint64_t decodedBytes = 0;
};

// Loads the document in `source`; engine errors pass through.
std::unique_ptr<PDF::CDom> OpenDocument(ISmartPtr<IStream> source);
// The same over a file of the file system (a UTF-8 path).
std::unique_ptr<PDF::CDom> OpenDocumentFile(const char* path);

// The in-use entries of the revision the document shows, by object number; after a repair,
// the objects the repair scan found.
std::vector<ObjectId> ListObjects(PDF::CDom& dom);

// The object (number, generation), or null when the document has no such object.
PDF::IObject* ResolveObject(PDF::CDom& dom, const ObjectId& id);

// Resolves every listed object and decodes every stream whose filters the engine has (a
// stream with a filter it lacks counts neither as decoded nor as failed).
WalkCounts WalkDocument(PDF::CDom& dom);

// "table", "stream" or "hybrid" for the cross-reference data read, "none" after a repair scan.
const char* CrossReferenceKind(PDF::CDom& dom);

}  // namespace Sample
}  // namespace TQ
