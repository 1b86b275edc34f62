#pragma once
// The repair scan: when the cross-reference data of a file cannot be read, every object of
// the file is collected by reading object after object and, where that fails, by searching
// forward for the next "N G obj" header; trailers are picked up on the way.

#include <cstdint>

#include "engine/pdf/objects/xref/cross_reference.h"

namespace TQ {
namespace PDF {

class CStreamReader;
class IDictionary;
class IObject;

class CRepairScan {
 public:
  // Adds to `objects`; a later object with the same number and generation replaces an
  // earlier one (a later revision of the file).
  CRepairScan(CStreamReader& parser, CXRefTable::RepairedMap& objects, uint64_t fileSize);
  CRepairScan(const CRepairScan&) = delete;
  CRepairScan& operator=(const CRepairScan&) = delete;

  // Scans from `start` to the end of the data (`fileSize`, given at construction). The trailer is the last
  // trailer dictionary with a Root entry, or the last cross-reference stream with one; null when there is
  // none.
  IDictionary* Run(uint64_t start);

  // Adds the objects inside the object streams among `objects`, as generation 0; objects
  // found at the top level win. An object stream that cannot be read is skipped.
  static void ExpandObjectStreams(CXRefTable::RepairedMap& objects);

 private:
  // Object mode at the current position; false when the scan must search forward.
  bool ReadObjectHere();
  // Reads the object at `start` from the data up to the next object header only.
  IObject* ReadBoundedHere(uint64_t start, uint32_t* objNum, uint32_t* generation);
  // The position of the first object header after `start`, or the end of the data.
  uint64_t NextHeaderAfter(uint64_t start);
  // Scan mode: searches forward for the next object header or trailer; false at the end.
  bool ScanForward();
  void TakeTrailer(IDictionary* candidate);

  CStreamReader& m_parser;
  CXRefTable::RepairedMap& m_objects;
  uint64_t m_fileSize;
  IDictionary* m_trailer = nullptr;
  // Start of the last object that could not be read: the search goes on past its header,
  // never back into it.
  uint64_t m_failedStart = 0;
  bool m_hasFailed = false;
  // Bytes read by objects that could not be read. An object that never closes (a string
  // without its ")") reads to the end of the data, and so may every object after it: past a
  // budget, objects are read only up to the next header, so that the scan stays linear.
  uint64_t m_failedBytes = 0;
};

}  // namespace PDF
}  // namespace TQ
