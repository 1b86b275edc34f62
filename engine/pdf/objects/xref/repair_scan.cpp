#include "engine/pdf/objects/xref/repair_scan.h"

#include <algorithm>

#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/streams/stream.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/stream_reader.h"
#include "engine/pdf/objects/xref/object_stream_reader.h"
#include "engine/pdf/objects/xref/xref_stream.h"

namespace TQ {
namespace PDF {

namespace {

Log::ILog* ScanLog() {
  Log::ILog* log = Log::CLog::Instance();
  return log && log->IsLevel(3) ? log : nullptr;
}

// Reading that failed may cost this many times the size of the data (plus a fixed amount for
// small files) before objects are read only up to the next header.
constexpr uint64_t kFailedReadFactor = 2;
constexpr uint64_t kFailedReadAllowance = uint64_t{1} << 20;

bool IsObjectStream(IObject* object) {
  if (!object || object->GetType() != ObjectStream) return false;
  IName* type = static_cast<IStreamObject*>(object)->GetName("Type");
  return type && type->GetValue() == "ObjStm";
}

}  // namespace

CRepairScan::CRepairScan(CStreamReader& parser, CXRefTable::RepairedMap& objects, uint64_t fileSize)
    : m_parser(parser), m_objects(objects), m_fileSize(fileSize) {}

IDictionary* CRepairScan::Run(uint64_t start) {
  if (start < m_fileSize) m_parser.Seek(start);
  bool objectMode = true;
  while (start < m_fileSize && m_parser.Tell() < m_fileSize) {
    if (objectMode) {
      objectMode = ReadObjectHere();
    } else if (ScanForward()) {
      objectMode = true;
    } else {
      break;
    }
  }
  if (Log::ILog* log = ScanLog()) {
    LogLine line(log);
    line << "TQ: "
         << "ScanObjects: Recovered ";
    log->WriteUInt64(m_objects.size());
    line << " objects. Trailer " << (m_trailer ? "found." : "not found.") << "\n";
  }
  return m_trailer;
}

bool CRepairScan::ReadObjectHere() {
  m_parser.SkipWhitespace();
  const uint64_t start = m_parser.Tell();
  if (start >= m_fileSize) return true;
  IObject* object = nullptr;
  uint32_t objNum = 0, generation = 0;
  const bool bounded = m_failedBytes > kFailedReadFactor * m_fileSize + kFailedReadAllowance;
  try {
    object = bounded ? ReadBoundedHere(start, &objNum, &generation)
                     : m_parser.ReadIndirectObjectHere(&objNum, &generation);
  } catch (const IException& e) {
    if (!IsDamageError(e)) throw;
    if (!bounded && m_parser.Tell() > start) m_failedBytes += m_parser.Tell() - start;
    // Search on from this object's header, not from wherever the failed read stopped: a
    // stream without "endstream" reads to the end of the file and would hide every object
    // after it.
    m_failedStart = start;
    m_hasFailed = true;
    m_parser.Seek(start);
    return false;
  }
  RepairedObject& slot = m_objects[uint64_t{objNum} << 32 | generation];
  slot.object = object;
  slot.offset = start;
  slot.compressed = false;
  // A cross-reference stream is the trailer of its revision.
  if (IsXRefStream(object)) TakeTrailer(static_cast<IDictionary*>(object));
  return m_parser.MatchKeyword("endobj");
}

IObject* CRepairScan::ReadBoundedHere(uint64_t start, uint32_t* objNum, uint32_t* generation) {
  // A copy of the object's own bytes: reading it can reach no further, and costs no more
  // than the object itself.
  const uint64_t limit = NextHeaderAfter(start);
  IStream* source = m_parser.GetActiveStream();
  const ISmartPtr<CMemoryStream> region = CMemoryStream::Create();
  source->Seek(start, SeekFromStart);
  for (uint64_t copied = 0; copied < limit - start;) {
    const uint64_t n = source->CopyTo(region.Get(), limit - start - copied);
    if (n == 0) break;
    copied += n;
  }
  region->Rewind();
  CStreamReader bounded(region.Get(), m_parser.GetFactory());
  IObject* object = bounded.ReadIndirectObjectHere(objNum, generation);
  m_parser.Seek(start + bounded.Tell());
  return object;
}

uint64_t CRepairScan::NextHeaderAfter(uint64_t start) {
  uint64_t limit = m_fileSize;
  m_parser.Seek(start);
  while (m_parser.Tell() < m_fileSize) {
    if (m_parser.Advance(0) == 'o') {
      const uint64_t at = m_parser.Tell();
      if (m_parser.MatchKeyword("obj")) {
        const uint64_t after = m_parser.Tell();
        m_parser.Seek(at);
        if (m_parser.BackToNumber() && m_parser.BackToNumber() && m_parser.Tell() > start) {
          limit = m_parser.Tell();
          break;
        }
        m_parser.Seek(after);
        continue;
      }
    }
    m_parser.Skip(1);
  }
  m_parser.Seek(start);
  return limit;
}

bool CRepairScan::ScanForward() {
  while (m_parser.Tell() < m_fileSize) {
    const uint8_t c = m_parser.Advance(0);
    if (c == 't' && m_parser.MatchKeyword("trailer")) {
      if (Log::ILog* log = ScanLog()) {
        LogLine line(log);
        line << "TQ: "
             << "ScanObjects: Trailer found at offset ";
        log->WriteUInt64(m_parser.Tell());
        line << "\n";
      }
      IObject* trailer = m_parser.ParseObject(true);
      if (!trailer || trailer->GetType() != ObjectDictionary) ThrowEngineError(ErrorInvalidFormat);
      TakeTrailer(static_cast<IDictionary*>(trailer));
      return true;
    }
    if (c == 'o') {
      const uint64_t at = m_parser.Tell();
      if (m_parser.MatchKeyword("obj")) {
        const uint64_t after = m_parser.Tell();
        m_parser.Seek(at);
        if (m_parser.BackToNumber() && m_parser.BackToNumber()) {
          const uint64_t header = m_parser.Tell();
          if (!m_hasFailed || header > m_failedStart) {
            m_parser.SkipWhitespace();
            if (Log::ILog* log = ScanLog()) {
              LogLine line(log);
              line << "TQ: "
                   << "ScanObjects: Continue scan, next object found at offset ";
              log->WriteUInt64(m_parser.Tell());
              line << ". Scanning continue..."
                   << "\n";
            }
            return true;
          }
        }
        m_parser.Seek(after);
        continue;
      }
    }
    m_parser.Skip(1);
  }
  return false;
}

void CRepairScan::TakeTrailer(IDictionary* candidate) {
  // A later trailer with Root replaces an earlier one: it belongs to a later revision.
  if (candidate && candidate->Get("Root")) m_trailer = candidate;
}

void CRepairScan::ExpandObjectStreams(CXRefTable::RepairedMap& objects) {
  // In file order, so that a later object stream (a later revision) replaces an earlier one.
  tq_vector<std::pair<uint64_t, IStreamObject*>> streams;
  for (const auto& [key, repaired] : objects) {
    if (!repaired.compressed && IsObjectStream(repaired.object)) {
      streams.emplace_back(repaired.offset, static_cast<IStreamObject*>(repaired.object));
    }
  }
  std::sort(streams.begin(), streams.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

  for (const auto& [offset, stream] : streams) {
    CObjectStreamReader reader(stream->GetObjectFactory());
    try {
      reader.Open(stream);
    } catch (const IException& e) {
      // A damaged or undecodable object stream loses its objects, not the repair.
      if (e.GetCode() == ErrorOutOfMemory) throw;
      continue;
    }
    for (uint32_t i = 0; i < reader.GetCount(); ++i) {
      const uint32_t objNum = reader.GetObjNumAt(i);
      const uint64_t key = uint64_t{objNum} << 32;
      auto it = objects.find(key);
      if (it != objects.end() && !it->second.compressed) continue;  // found at the top level
      try {
        IObject* object = reader.GetObject(i, objNum);
        objects[key] = RepairedObject{object, 0, true};
      } catch (const IException& e) {
        if (e.GetCode() == ErrorOutOfMemory) throw;
      }
    }
  }
}

}  // namespace PDF
}  // namespace TQ
