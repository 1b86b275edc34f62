#pragma once
// The lexer and object parser: turns the bytes of a PDF file into objects made by the
// document's object factory. Values inside arrays and dictionaries become inline objects;
// stream data stays in the source as a window and is never copied here.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/streams/stream.h"
#include "engine/foundation/streams/stream_iterator.h"

namespace TQ {
namespace PDF {

class IObject;
class IObjectFactory;
class INumeric;
class IDictEntries;

// Decrypts a string of the indirect object (objNum, generation) in place.
class IStringDecryptor {
 public:
  virtual void DecryptString(AString& value, uint32_t objNum, uint32_t generation) = 0;

 protected:
  ~IStringDecryptor() = default;
};

class CStreamReader : public CStreamIterator {
 public:
  // Arrays and dictionaries nested deeper than this are refused as malformed rather than
  // followed down until the stack runs out.
  static constexpr uint32_t kMaxNesting = 512;

  // Reads `stream` from its start.
  CStreamReader(IStream* stream, IObjectFactory* factory);
  // Without data yet; a subclass attaches it later with Reset.
  explicit CStreamReader(IObjectFactory* factory);
  ~CStreamReader() override;

  // One value after white space and comments; null only for "]" (left unread). Values inside
  // arrays and dictionaries are always inline.
  IObject* ParseObject(bool isInline);
  // "N G obj" and its value at base offset + offset. With a non-zero expected number the
  // header must carry exactly (expectedNum, expectedGen). "endobj" is not consumed.
  IObject* ReadIndirectObjectAt(uint64_t offset, uint32_t expectedNum, uint32_t expectedGen,
                                uint32_t* objNum);
  // The same at the current position, without expectations.
  IObject* ReadIndirectObjectHere(uint32_t* objNum, uint32_t* generation);

  // Decimal digits after white space and comments; false when none follow. Values beyond the
  // type's range saturate.
  bool ReadUInt(uint32_t& value);
  bool ReadUInt64(uint64_t& value);
  // After white space and comments, consumes `keyword` when the next bytes are exactly it;
  // otherwise stays where the keyword would have started. The byte after it is not checked.
  bool MatchKeyword(const char* keyword);
  // Whether `keyword` comes next (after white space), without consuming anything.
  bool PeekKeyword(const char* keyword);
  // Skips white space, line ends and comments.
  void SkipWhitespace();
  bool IsWhitespaceOrEol();
  // The distance from the position to the next "xref" within `limit` bytes, or 0. The
  // position is left where it was.
  uint64_t FindXref(uint64_t limit);
  // Steps back over the white space before the position and the up to 10 digits before that;
  // true, on the first digit, when there were any (else the position is unchanged).
  bool BackToNumber();

  void SetBaseOffset(uint64_t baseOffset) { m_baseOffset = baseOffset; }
  uint64_t GetBaseOffset() const { return m_baseOffset; }
  // From now on every string is decrypted as read and every stream marked still encrypted.
  void SetStringDecryptor(IStringDecryptor* decryptor);

  // Continues over another stream at `position`.
  void Reset(IStream* stream, const uint64_t& position);

  // The data being read, and the factory of the objects made from it.
  IStream* GetActiveStream() const { return m_activeStream.Get(); }
  IObjectFactory* GetFactory() const { return m_factory; }

 protected:
  // Points the lexer at another iterator over `stream` (a reader that chains several sources).
  void SetActiveIterator(CStreamIterator* iterator, IStream* stream);
  // The token readers, at a "/", a "(" and after a "<"; a content reader shares them.
  void ReadName(AString& name);
  void ReadLiteralString(AString& value);
  void ReadHexString(AString& value);

 private:
  static constexpr int kEnd = -1;

  // The current byte, or kEnd at the end of the data.
  int Peek();
  // The current byte, then one on; only after a Peek that was not kEnd.
  uint8_t Next() { return m_active->ReadByte(); }
  bool AtEnd();

  IObject* ParseArray();
  enum class StrayValue { None, Skipped, EndsObject };
  StrayValue SkipStrayValue(bool inDictionary);
  IObject* ParseDictionary();
  IObject* ParseNumberOrReference(bool isInline);
  double ReadNumber(bool& signedOrReal);
  // The number that began at `start` as a token object when its value alone would not write it
  // back as the file had it; otherwise null, with the position after the number.
  INumeric* ReadNumberToken(double value, uint64_t start, bool isInline);
  IObject* ParseStreamAfter(IDictEntries* entries);
  uint64_t FindStreamEnd(uint64_t start);
  // Whether "N G obj" comes next (after white space); the position is kept.
  bool AtObjectHeader();
  // The length of the data from `start` to a keyword or header at `end`, without the line end
  // just before it.
  uint64_t DataLengthBefore(uint64_t start, uint64_t end);
  void Decrypt(AString& value);
  IObject* ReadIndirectObject(uint32_t* objNum, uint32_t* generation);

  CStreamIterator* m_active;
  ISmartPtr<IStream> m_activeStream;
  IObjectFactory* m_factory;
  uint64_t m_baseOffset = 0;
  uint8_t m_encrypted = 0;
  IStringDecryptor* m_decryptor = nullptr;
  uint32_t m_objNum = 0;
  uint32_t m_generation = 0;
  // Open arrays and dictionaries, also across objects loaded while a stream's Length is read.
  uint32_t m_depth = 0;
};

}  // namespace PDF
}  // namespace TQ
