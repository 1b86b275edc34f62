#include "engine/pdf/objects/save/xref_writer.h"

#include <algorithm>

#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/memory/tq_array.h"
#include "engine/foundation/streams/smart_stream.h"
#include "engine/pdf/objects/dom/dom_service.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/save/comp_save_walker.h"
#include "engine/pdf/objects/save/pdf_stream_writer.h"
#include "engine/pdf/objects/save/xref_rows.h"
#include "engine/pdf/objects/xref/cross_reference.h"

namespace TQ {
namespace PDF {

namespace {

// One line of the table: an object, where it lies and with which generation.
struct Row {
  uint32_t objNum;
  uint8_t kind;
  // The offset of an object in use, the object stream of a compressed one.
  uint64_t field2;
  // The generation of an object in use, the index inside the object stream of a compressed one.
  uint32_t field3;
};

Log::ILog* XRefLog() {
  Log::ILog* log = Log::CLog::Instance();
  return log && log->IsLevel(3) ? log : nullptr;
}

// The walker's entries as rows in object-number order (an incremental save lists new objects
// before changed ones, but a section lists its subsections in ascending order), their offsets
// counted from `origin`.
tq_array<Row> SortedRows(const CSaveWalker& walker, uint32_t extra, uint64_t origin) {
  tq_array<Row> rows(0);
  rows.Resize(walker.GetCount() + extra, false);
  for (uint32_t i = 0; i < walker.GetCount(); ++i) {
    const SaveObjectEntry& e = walker.GetEntry(i);
    Row row{e.objNum, e.entry.GetKind(), 0, 0};
    if (row.kind == CXRefEntry::KindInUse) {
      row.field2 = e.entry.GetOffset() - origin;
      row.field3 = e.entry.GetGeneration();
    } else if (row.kind == CXRefEntry::KindCompressed) {
      row.field2 = e.entry.GetStreamNum();
      row.field3 = e.entry.GetIndex();
    } else {
      // Every listed object has been written by the time the table is.
      ThrowEngineError(ErrorLibrary);
    }
    rows.Append(row);
  }
  return rows;
}

void SortRows(tq_array<Row>& rows) {
  auto byNumber = [](const Row& a, const Row& b) { return a.objNum < b.objNum; };
  if (!std::is_sorted(rows.begin(), rows.end(), byNumber))
    std::stable_sort(rows.begin(), rows.end(), byNumber);
  for (uint32_t i = 1; i < rows.Count(); ++i) {
    if (rows[i].objNum == rows[i - 1].objNum) ThrowEngineError(ErrorLibrary);
  }
}

// The length of the run of consecutive object numbers that starts at rows[from].
uint32_t RunLength(const tq_array<Row>& rows, uint32_t from) {
  uint32_t n = 1;
  while (from + n < rows.Count() && rows[from + n].objNum == rows[from].objNum + n) ++n;
  return n;
}

IObject* MakeNumber(IObjectFactory* factory, uint64_t value) {
  return value <= UINT32_MAX ? static_cast<IObject*>(factory->CreateInteger(static_cast<uint32_t>(value)))
                             : factory->CreateNumeric(static_cast<double>(value), true, false);
}

IObject* MakeName(IObjectFactory* factory, const char* name) {
  return factory->CreateName(name, true, false);
}

ISmartPtr<IStream> NewRowStream() { return ISmartPtr<IStream>(CSmartStream::CreateScratch()); }

}  // namespace

CXRefWriter::TableState CXRefWriter::StateOf(const CXRefTable& table) {
  uint32_t format = table.GetFormat();
  // A file with sections of both kinds (a hybrid table with /XRefStm, or updates of another
  // kind than the original) is continued in the kind of its newest section: a classic table
  // after a hybrid one, which every reader follows, and a stream after a stream.
  if (format == CXRefTable::FormatMixed && table.GetGroupCount() > 0) {
    const IDictionary* newest = table.GetGroup(0).GetTrailer();
    format =
        newest && newest->GetType() == ObjectStream ? CXRefTable::FormatStream : CXRefTable::FormatClassic;
  }
  return TableState{format, table.GetStartXref(), table.GetNextObjNum()};
}

CXRefWriter::CXRefWriter(IStreamWriter* writer, const TableState& table) : m_writer(writer), m_table(table) {
  if (!m_writer) ThrowEngineError(ErrorInvalidParam);
}

CXRefWriter::~CXRefWriter() = default;

void CXRefWriter::Rollback() {
  if (m_walker) m_walker->Rollback();
}

XRefSaveResult CXRefWriter::Save(IDictionary* trailer, bool compressed, bool incremental, bool commit,
                                 bool fdf) {
  if (!trailer) ThrowEngineError(ErrorInvalidParam);
  bool useStream = compressed && !fdf;
  uint32_t first = 1;
  if (incremental) {
    // FDF files are only ever written whole.
    if (fdf) ThrowEngineError(ErrorInvalidUse);
    // An update continues the format of the file it is appended to.
    if (m_table.format == CXRefTable::FormatClassic) {
      useStream = false;
    } else if (m_table.format == CXRefTable::FormatStream) {
      useStream = true;
    } else {
      ThrowEngineError(ErrorInvalidFormat);
    }
    // New objects are numbered after the table's; a table without objects cannot be updated.
    if (m_table.nextObjNum < 2) ThrowEngineError(ErrorInvalidFormat);
    first = m_table.nextObjNum;
  }

  try {
    if (useStream) {
      m_walker = std::make_unique<CCompSaveWalker>(m_writer, first, commit);
    } else {
      m_walker = std::make_unique<CSaveWalker>(m_writer, first, commit);
    }
    m_walker->WalkAndWrite(trailer);
    const XRefSaveResult result = useStream ? WriteStream(trailer, incremental, commit)
                                            : WriteClassic(trailer, incremental, commit, fdf);
    WriteTail(result.startXref, fdf);
    return result;
  } catch (...) {
    Rollback();
    throw;
  }
}

XRefSaveResult CXRefWriter::WriteStream(IDictionary* trailer, bool incremental, bool) {
  if (Log::ILog* log = XRefLog())
    LogLine(log) << "TQ: "
                 << "Write compressed XRef section."
                 << "\n";
  IObjectFactory* factory = m_walker->GetFactory();
  if (m_walker->GetCount() == 0) ThrowEngineError(ErrorLibrary);

  // The stream lists itself too, so that Size covers every number of the file. Its header
  // follows the line feed that starts every object.
  const uint32_t objNum = m_walker->TakeNextNumber();
  const uint64_t offset = m_writer->GetPosition() + 1;
  tq_array<Row> rows = SortedRows(*m_walker, 2, m_table.origin);
  rows.Append(Row{objNum, CXRefEntry::KindInUse, offset - m_table.origin, 0});
  SortRows(rows);
  if (!incremental) {
    // Object 0 heads the free list of a complete file.
    rows.Append(Row{0, CXRefEntry::KindFree, 0, 0});
    std::rotate(rows.begin(), rows.end() - 1, rows.end());
  }

  uint64_t max2 = 0;
  uint64_t max3 = 0;
  for (const Row& row : rows) {
    max2 = std::max(max2, row.field2);
    max3 = std::max<uint64_t>(max3, row.field3);
  }
  const uint32_t w2 = XRefFieldWidth(max2);
  // In-use entries carry their generation: an edited object whose generation is not 0 must
  // still be found under its references' numbers.
  const uint32_t w3 = XRefFieldWidth(max3);

  IArray* index = factory->CreateArray(false);
  ISmartPtr<IStream> data = NewRowStream();
  {
    CPDFStreamWriter rowWriter(data, nullptr, false, nullptr);
    for (uint32_t i = 0; i < rows.Count();) {
      const uint32_t run = RunLength(rows, i);
      index->Add(factory->CreateInteger(rows[i].objNum));
      index->Add(factory->CreateInteger(run));
      for (const uint32_t end = i + run; i < end; ++i)
        WriteXRefStreamRow(&rowWriter, rows[i].kind, rows[i].field2, w2, rows[i].field3, w3);
    }
    rowWriter.Flush();
  }

  const uint32_t highest = rows[rows.Count() - 1].objNum;
  const uint64_t size =
      incremental ? std::max<uint64_t>(uint64_t{highest} + 1, m_table.nextObjNum) : uint64_t{highest} + 1;
  IArray* widths = factory->CreateArray(false);
  widths->Add(factory->CreateInteger(1));
  widths->Add(factory->CreateInteger(w2));
  widths->Add(factory->CreateInteger(w3));

  IDictEntries* entries = factory->CreateDictEntries();
  entries->Set("Type", MakeName(factory, "XRef"));
  entries->Set("Size", MakeNumber(factory, size));
  entries->Set("Filter", MakeName(factory, "FlateDecode"));
  entries->Set("Index", index);
  if (incremental) entries->Set("Prev", MakeNumber(factory, m_table.startXref));
  entries->Set("W", widths);
  IStreamObject* stream = factory->CreateStream(entries, ISmartPtr<IStream>(), false);
  CXRefTable::CopyTrailerKeys(stream, trailer);

  IDOMService* dom = stream->GetDOM();
  if (!dom) ThrowEngineError(ErrorInvalidUse);
  data->Rewind();
  dom->EncodeStream(stream, data, nullptr);
  stream->SetFlags(stream->GetFlags() | FlagIndirect);
  stream->SetObjNum(objNum);
  const uint64_t written = m_walker->WriteObject(stream);
  // The row written for the stream itself must name where it really is.
  if (written != offset) ThrowEngineError(ErrorLibrary);
  stream->SetData(ISmartPtr<IStream>());

  XRefSaveResult result;
  result.startXref = written - m_table.origin;
  result.nextObjNum = objNum + 1;
  result.format = CXRefTable::FormatStream;
  return result;
}

XRefSaveResult CXRefWriter::WriteClassic(IDictionary* trailer, bool incremental, bool, bool fdf) {
  uint64_t startXref = 0;
  if (!fdf) {
    if (Log::ILog* log = XRefLog())
      LogLine(log) << "TQ: "
                   << "Write XRef section."
                   << "\n";
    m_writer->WriteChar('\n');
    startXref = m_writer->GetPosition() - m_table.origin;
    m_writer->WriteToken("xref", true);
    m_writer->WriteChar('\n');
  }

  IObjectFactory* factory = m_walker->GetFactory();
  IDictionary* newTrailer = factory->CreateDictionary(nullptr, false);
  CXRefTable::CopyTrailerKeys(newTrailer, trailer);

  if (!fdf) {
    tq_array<Row> rows = SortedRows(*m_walker, 1, m_table.origin);
    SortRows(rows);
    if (!incremental) {
      rows.Append(Row{0, CXRefEntry::KindFree, 0, CXRefEntry::kMaxGeneration});
      std::rotate(rows.begin(), rows.end() - 1, rows.end());
    }
    for (uint32_t i = 0; i < rows.Count();) {
      const uint32_t run = RunLength(rows, i);
      m_writer->SetSeparator(false);
      m_writer->WriteUInt(rows[i].objNum);
      m_writer->WriteUInt(run);
      m_writer->WriteChar('\n');
      for (const uint32_t end = i + run; i < end; ++i) {
        const bool free = rows[i].kind == CXRefEntry::KindFree;
        WriteClassicXRefLine(m_writer, rows[i].field2, rows[i].field3, free ? 'f' : 'n');
      }
    }
    const uint32_t highest = rows[rows.Count() - 1].objNum;
    if (incremental) newTrailer->Set("Prev", MakeNumber(factory, m_table.startXref));
    newTrailer->Set("Size", MakeNumber(factory, incremental ? std::max<uint64_t>(uint64_t{highest} + 1,
                                                                                 m_table.nextObjNum)
                                                            : uint64_t{highest} + 1));
  } else {
    m_writer->WriteChar('\n');
  }

  m_writer->WriteToken("trailer", true);
  m_writer->WriteChar('\n');
  newTrailer->Write(m_writer);

  XRefSaveResult result;
  result.startXref = startXref;
  result.nextObjNum = m_walker->GetNextNumber() + 1;
  result.format = CXRefTable::FormatClassic;
  return result;
}

void CXRefWriter::WriteTail(uint64_t startXref, bool fdf) {
  if (!fdf) {
    m_writer->WriteChar('\n');
    m_writer->WriteToken("startxref", true);
    m_writer->WriteUInt64(startXref);
  }
  m_writer->WriteChar('\n');
  m_writer->WriteToken("%%EOF\n", true);
}

}  // namespace PDF
}  // namespace TQ
