/*
 * Pairs a writer of test PDF bytes with a reader for them. CFileBuilder appends objects and notes
 * their offsets; ClassicTable turns those offsets into a table, so it is called after the objects,
 * and its result goes to StartXref. CXRefTestDom takes the finished bytes but leaves xref empty,
 * so a test fills the table before it resolves anything. Resolve then goes through LoadSlot, which
 * parses at an offset or asks Reader for an object stream, and Reader loads that stream through
 * LoadSlot again.
 */
#pragma once
// A small document over a file in memory for the cross-reference tests: resolves references
// through a cross-reference table the way the document does (with the object-stream readers
// and the "being loaded" mark), and decodes stream data through the engine's filters.

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/filters/filter.h"
#include "engine/pdf/filters/filter_factory.h"
#include "engine/pdf/filters/params/filter_params_dom.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_storage.h"
#include "engine/pdf/objects/model/stream_reader.h"
#include "engine/pdf/objects/xref/cross_reference.h"
#include "engine/pdf/objects/xref/object_stream_reader.h"

namespace TQ {
namespace PDF {
namespace Test {

class CXRefTestDom final : public IRelay, public IDOMService {
 public:
  explicit CXRefTestDom(const std::string& file) : m_storage(this) {
    ISmartPtr<CMemoryStream> s = CMemoryStream::Create();
    if (!file.empty()) s->Write(file.data(), static_cast<uint32_t>(file.size()));
    s->Rewind();
    source = s;
    size = file.size();
    // The parser is made in the body because m_storage, the last member, is constructed only after
    // all the others.
    parser = std::make_unique<CStreamReader>(source.Get(), &m_storage);
  }
  ~CXRefTestDom() {
    // Readers and parser hold a pointer to m_storage, which is declared last and so destroyed
    // first. They are released here while it still exists.
    readers.clear();
    parser.reset();
  }

  IObjectFactory* Factory() { return &m_storage; }

  // The object (objNum, generation) as the document would resolve it.
  IObject* Resolve(uint32_t objNum, uint32_t generation = 0) {
    // A repaired table is asked for the object directly, so the slot, its cache and its loading
    // mark are not used.
    if (repaired) return xref.FindRepairedObject(objNum, generation);
    return LoadSlot(xref.FindEntry(objNum, generation), objNum);
  }

  // Loads the object behind a slot once and caches it there. A null result is stored too but does
  // not count as cached, so a free entry or a missing object is looked up again on the next call.
  IObject* LoadSlot(CXRefSlot* slot, uint32_t objNum) {
    if (!slot) return nullptr;
    if (slot->object) return slot->object;
    // A slot met again while it is still loading gives null, which ends reference cycles. For
    // example, a stream whose Length refers to the stream itself would otherwise recurse without
    // end.
    if (slot->IsLoading()) return nullptr;
    slot->SetLoading(true);
    IObject* object = nullptr;
    try {
      if (slot->entry.GetKind() == CXRefEntry::KindInUse) {
        object = parser->ReadIndirectObjectAt(slot->entry.GetOffset(), objNum, slot->entry.GetGeneration(),
                                              nullptr);
      } else if (slot->entry.GetKind() == CXRefEntry::KindCompressed) {
        // An entry that names its own number as its object stream ends in an exception: say slot 5
        // lies in stream 5, then Reader(5) calls LoadSlot(5), gets null because of the mark, and
        // throws.
        if (CObjectStreamReader* reader = Reader(slot->entry.GetStreamNum())) {
          object = reader->GetObject(slot->entry.GetIndex(), objNum);
        }
      }
    } catch (...) {
      // The mark must come off on failure as well, or each later lookup of this object would
      // return null as if it were part of a cycle.
      slot->SetLoading(false);
      throw;
    }
    slot->SetLoading(false);
    slot->object = object;
    return object;
  }

  // Returns the reader for an object stream, opened on first use and owned by the map. Throws
  // ErrorInvalidFormat when the number leads to nothing or to another type of object.
  CObjectStreamReader* Reader(uint32_t streamNum) {
    if (auto it = readers.find(streamNum); it != readers.end()) return it->second.get();
    // Generation 0 is fixed because a compressed entry names its container by number alone, and
    // the PDF format requires that container to have generation 0.
    IObject* object = LoadSlot(xref.FindEntry(streamNum, 0), streamNum);
    if (!object || object->GetType() != ObjectStream) ThrowEngineError(ErrorInvalidFormat);
    auto reader = std::make_unique<CObjectStreamReader>(&m_storage);
    reader->Open(static_cast<IStreamObject*>(object));
    // The reader enters the map only after Open has succeeded, so a failed Open is tried afresh
    // next time.
    return (readers[streamNum] = std::move(reader)).get();
  }

  // IObject: the document itself.
  int32_t GetType() const override { return ObjectRelay; }
  uint8_t GetFlags() const override { return 0; }
  void SetFlags(uint8_t) override {}
  uint32_t GetObjNum() const override { return 0; }
  void SetObjNum(uint32_t) override {}
  void Write(IStreamWriter*) override {}
  void Accept(IObjectWalker*, uint32_t) override {}
  IObject* Clone(IObjectFactory*, IIndirectCloner*) override { return nullptr; }
  IObject* ResolveReference(IIndirect* reference) override {
    return Resolve(reference->GetRefObjNum(), reference->GetRefGenNum());
  }

  OS::ICriticalSection* GetLock() override { return nullptr; }
  IObject* GetDomObject() override { return this; }
  IObjectFactory* GetObjectStorage() override { return &m_storage; }
  bool SetModified(int32_t) override {
    modified = true;
    return true;
  }
  // Handles a Filter given as a single name; without one the raw data is handed out undecoded.
  void DecodeStream(IStreamObject* stream, ISmartPtr<IStream>& out, bool) override {
    ISmartPtr<IStream> raw;
    GetRawStreamData(stream, raw);
    IName* filter = stream->GetName("Filter");
    if (!filter) {
      out = raw;
      return;
    }
    ISmartPtr<CMemoryStream> decoded = CMemoryStream::Create();
    CFilterParamsDom params(stream->GetDictionary("DecodeParms"));
    Filters::IFilter* f = Filters::CreateFilter(filter->GetValue());
    f->SetParams(&params);
    raw->Rewind();
    try {
      f->Decode(raw.Get(), decoded.Get());
    } catch (...) {
      // The filter is released through Destroy on both paths, and before params, which it was
      // given by address, goes out of scope.
      f->Destroy();
      throw;
    }
    f->Destroy();
    // Decoding leaves the position at the end of the output, so it is rewound for the caller to
    // read from the start.
    decoded->Rewind();
    out = decoded;
  }
  void GetRawStreamData(IStreamObject* stream, ISmartPtr<IStream>& out) override { out = stream->GetData(); }
  IUndoPDFTransaction* GetUndoManager(int32_t reason) override {
    // A nonzero reason is recorded as a modification even though no transaction is ever handed
    // out.
    if (reason != 0) SetModified(reason);
    return nullptr;
  }
  void SetUndoManager(IUndoPDFTransaction*) override {}

  ISmartPtr<IStream> source;
  uint64_t size = 0;
  std::unique_ptr<CStreamReader> parser;
  CXRefTable xref;
  std::map<uint32_t, std::unique_ptr<CObjectStreamReader>> readers;
  bool repaired = false;
  bool modified = false;

 private:
  CObjectStorage m_storage;
};

// Builds a file piece by piece and remembers where each object starts.
class CFileBuilder {
 public:
  explicit CFileBuilder(std::string header = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n") : text(std::move(header)) {}

  // Appends "N G obj <body> endobj" and records its offset under N.
  uint64_t Object(uint32_t objNum, const std::string& body, uint32_t generation = 0) {
    // The text begins at byte 0 of the file, so its length is the offset of the next object. With
    // the default header of 15 bytes the first object is at 15. Adding a number twice keeps both
    // bodies in the text but only the later offset.
    const uint64_t at = text.size();
    offsets[objNum] = at;
    text += std::to_string(objNum) + " " + std::to_string(generation) + " obj\n" + body + "\nendobj\n";
    return at;
  }
  // A stream object holding `data` with a correct Length; `dict` holds the other keys.
  uint64_t Stream(uint32_t objNum, const std::string& dict, const std::string& data) {
    // Length counts the data alone, not the line break before endstream: "abc" gives /Length 3.
    return Object(objNum, "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
                              "\nendstream");
  }
  // A classic table with one subsection 0 .. max object, listing the recorded objects as in
  // use and the rest as free; returns its offset.
  uint64_t ClassicTable(const std::string& trailerKeys) {
    const uint64_t at = text.size();
    // The highest recorded number decides the size. Objects 1 and 3 give a count of 4, with lines
    // for 0 and 2 marked free; with no objects only entry 0 is written.
    const uint32_t count = offsets.empty() ? 1 : offsets.rbegin()->first + 1;
    text += "xref\n0 " + std::to_string(count) + "\n";
    for (uint32_t n = 0; n < count; ++n) {
      char line[32];
      auto it = offsets.find(n);
      if (it == offsets.end()) {
        // Each line is exactly 20 bytes with its two-byte line end, as the format demands, since
        // readers find entry n by multiplying. Entry 0 heads the free list and has generation
        // 65535.
        std::snprintf(line, sizeof line, "%010u %05u f\r\n", 0u, n == 0 ? 65535u : 0u);
      } else {
        std::snprintf(line, sizeof line, "%010llu 00000 n\r\n", static_cast<unsigned long long>(it->second));
      }
      text += line;
    }
    text += "trailer\n<< /Size " + std::to_string(count) + " " + trailerKeys + " >>\n";
    return at;
  }
  void StartXref(uint64_t offset) { text += "startxref\n" + std::to_string(offset) + "\n%%EOF\n"; }

  std::string text;
  std::map<uint32_t, uint64_t> offsets;
};

// All bytes of `stream` from its start.
inline std::string ReadWhole(IStream* stream) {
  std::string out;
  if (!stream) return out;
  stream->Rewind();
  char buffer[256];
  while (uint32_t n = stream->Read(buffer, sizeof buffer)) out.append(buffer, n);
  return out;
}

// Big-endian bytes of `value` in `width` bytes.
inline std::string BigEndian(uint64_t value, uint32_t width) {
  std::string out(width, '\0');
  // Fills from the last byte backwards: 0x1234 in 3 bytes gives 00 12 34, and in 1 byte only 34,
  // as higher bytes are dropped. The width must not exceed 8, because shifting a 64-bit value by
  // 64 or more is undefined.
  for (uint32_t i = 0; i < width; ++i) out[width - 1 - i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

}  // namespace Test
}  // namespace PDF
}  // namespace TQ
