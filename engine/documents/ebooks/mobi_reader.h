#pragma once
// The MOBI reader: a Palm database holding a PalmDOC text, a MOBI book, or a MOBI book with a
// second (KF8) part behind a boundary record. It keeps the record table, the two headers and the
// metadata, and hands every record out as a window over the book stream; the text, index,
// structure and navigation readers of the book build on it.
//
// Books come from outside: every count and offset the file gives is checked against the bytes
// that are there before anything is allocated for it.

#include <cstdint>
#include <memory>
#include <utility>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
class IStream;
class ISequentialStream;

namespace PALM {

enum BookKind : int32_t {
  BookNone = 0,
  BookPalmDoc = 1,
  BookMobi = 3,
  BookKF8 = 4,
};

enum ResourceKind : int32_t {
  ResourceUnknown = 0,
  ResourceJpeg = 6,
  ResourceGif = 7,
  ResourcePng = 8,
  ResourceBmp = 9,
  ResourceFont = 15,
  ResourceAudio = 16,
  ResourceVideo = 17,
  ResourceEnd = 18,
};

// Fragment number to (page, offset of the fragment within the page's assembled text).
using MobiPositionMap = tq_map<uint32_t, std::pair<uint32_t, uint32_t>>;
using MobiStreams = tq_vector<ISmartPtr<IStream>>;

// One entry of the table of contents. A tree is owned by its first top-level node: destroying a
// node (DestroyNavTree) frees its children and its following siblings.
struct MobiNavNode : public CBaseMemObject {
  WString Label;
  // The byte position in the text (MOBI 6) or the fragment number (KF8); all bits set when absent.
  uint32_t Target1 = 0xFFFFFFFF;
  // The offset within the fragment (KF8); 0 for MOBI 6.
  uint32_t Target2 = 0;
  MobiNavNode* NextSibling = nullptr;
  MobiNavNode* FirstChild = nullptr;
};

// Frees `node`, its subtree and its following siblings, without recursion.
void DestroyNavTree(MobiNavNode* node);

struct MobiNavTreeDeleter {
  void operator()(MobiNavNode* node) const { DestroyNavTree(node); }
};
using MobiNavTree = std::unique_ptr<MobiNavNode, MobiNavTreeDeleter>;

class CMobiReader : public CBaseMemObject {
 public:
  static constexpr uint32_t kHeaderSize = 264;
  static constexpr uint32_t kPalmHeaderSize = 78;
  // A record of HUFF/CDIC text never decodes to more (ordinary records hold 4 KiB).
  static constexpr uint32_t kMaxHuffRecordOutput = 64 * 1024;
  // The most a font record may announce as its decoded size.
  static constexpr uint32_t kMaxFontSize = 64u << 20;

  CMobiReader();
  ~CMobiReader() override;
  CMobiReader(const CMobiReader&) = delete;
  CMobiReader& operator=(const CMobiReader&) = delete;

  // Recognises the book. An opened reader raises ErrorInvalidUse, a source that is no IStream
  // ErrorInvalidParam; every fault of the file is logged and leaves the kind at BookNone.
  void Open(ISequentialStream* source);

  int32_t GetKind() const { return m_kind; }
  uint32_t GetRecordCount() const { return static_cast<uint32_t>(m_records.size()); }
  // A read-only window over record n; n at or past the record count raises ErrorOutOfRange. A
  // record whose successor starts before it is empty.
  ISmartPtr<IStream> GetRecord(uint32_t n);
  // The encryption type of the header in use (the KF8 one for BookKF8).
  uint32_t GetEncryption() const;
  const WString& GetTitle() const { return m_title; }
  const WString& GetAuthor() const { return m_author; }
  const WString& GetPublisher() const { return m_publisher; }
  const WString& GetDescription() const { return m_description; }
  const WString& GetIsbn() const { return m_isbn; }
  const WString& GetSubject() const { return m_subject; }
  const WString& GetPublishingDate() const { return m_publishingDate; }
  // `length` bytes at `offset` of `record`, decoded by the book's text encoding up to the first
  // zero. A field that leaves the record raises ErrorInvalidFormat.
  WString ReadFieldText(IStream* record, uint32_t length, uint32_t offset);
  uint32_t GetBoundary() const { return m_boundary; }
  uint32_t GetCoverOffset() const { return m_coverOffset; }
  // The 264-byte header buffer: the KF8 part's with `kf8`, else record 0's.
  const uint8_t* GetHeader(bool kf8) const { return kf8 ? m_kf8Header : m_primaryHeader; }
  // What the KF8 flag adds to the record numbers of a header.
  uint32_t GetRecordBase(bool kf8) const { return kf8 ? m_boundary : 0; }

  // The decoded text of every text record in order, in a new memory stream positioned at its
  // end. BookNone raises ErrorInvalidUse; a damaged record ends the text there (logged).
  ISmartPtr<IStream> ReadText(bool kf8);

  // The text cut into flows by the FDST table, or the whole text as one flow.
  void ReadFlows(bool kf8, MobiStreams& flows);
  // The KF8 pages assembled from the skeleton and fragment indexes, with the fragments'
  // positions. Indexes that contradict each other or flow 0 raise ErrorInvalidFormat; indexes
  // that cannot be read give no pages.
  void ReadParts(IStream* flow0, bool kf8, MobiStreams& pages, MobiPositionMap& positions);
  // Entry 0 null, then the records from the first resource record up to the end marker.
  void ReadResources(MobiStreams& resources);
  static int32_t ClassifyResource(IStream* record);
  // The font file of a FONT record, de-obfuscated and inflated.
  static ISmartPtr<IStream> DecodeFontRecord(IStream* record);
  ISmartPtr<IStream> GetCoverRecord();
  ISmartPtr<IStream> GetSource();

  // The table of contents, or null when the book has none. An inconsistent tree raises
  // ErrorInvalidFormat.
  MobiNavTree ReadNavigation(bool kf8);

 private:
  void OpenBook(IStream* stream);
  void TryKF8Part(IStream* record0, uint32_t headerLength);
  void ReadExth(IStream* record0, uint64_t position, uint32_t count);
  void RequireStructuredBook() const;
  void Reset();

  int32_t m_kind = BookNone;
  ISmartPtr<IStream> m_stream;
  uint8_t m_palmHeader[kPalmHeaderSize] = {};
  tq_vector<uint64_t> m_records;
  uint8_t m_primaryHeader[kHeaderSize] = {};
  uint8_t m_kf8Header[kHeaderSize] = {};
  uint32_t m_boundary = 0;
  uint32_t m_coverOffset = 0xFFFFFFFF;
  WString m_title;
  WString m_author;
  WString m_publisher;
  WString m_description;
  WString m_isbn;
  WString m_subject;
  WString m_publishingDate;
};

}  // namespace PALM
}  // namespace TQ
