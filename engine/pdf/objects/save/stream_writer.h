#pragma once
// The one output object of a save: every object's Write, the cross-reference writer and the
// save walkers put their tokens through it. It owns the separator rule: a one-shot
// no-separator mark decides whether a separated item gets its single blank.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/streams/stream.h"

namespace TQ {
namespace PDF {

class IObject;
class IDictionary;
class IStandardSecurityHandler;

// The security handler a save encrypts with: it hands out the crypt filters for strings,
// streams and embedded files.
using ISecurityHandler = IStandardSecurityHandler;

class IXrefHelper {
 public:
  // The generation of `object` in the document's cross-reference table (0 when it has none).
  virtual uint32_t GetGeneration(IObject* object) = 0;

 protected:
  ~IXrefHelper() = default;
};

class IStreamWriter : public IXrefHelper {
 public:
  // The file offset of the next byte, buffered bytes included.
  virtual uint64_t GetPosition() = 0;
  virtual void SetPosition(uint64_t position) = 0;
  // Never preceded by a blank.
  virtual void WriteChar(uint8_t byte) = 0;
  // Separator rule, then the decimal digits.
  virtual void WriteUInt(uint32_t value) = 0;
  virtual void WriteUInt64(uint64_t value) = 0;
  // A blank first unless `noSpace` or the no-separator mark is set; clears the mark.
  virtual void WriteToken(const char* token, bool noSpace) = 0;
  // Never preceded by a blank.
  virtual void WriteBytes(const void* bytes, uint32_t count) = 0;
  // Writes the numbers of the indirect object that follows; they key its encryption.
  virtual void BeginObject(uint32_t objNum, uint32_t genNum) = 0;
  // false sets the no-separator mark; true writes a blank unless the mark is set (and clears it).
  virtual void SetSeparator(bool separate) = 0;
  // True for incremental saves: references keep their stored generations.
  virtual bool KeepsGenerations() = 0;
  virtual IStream* GetOutputStream() = 0;
  virtual void SetSecurity(ISecurityHandler* handler) = 0;
  virtual ISecurityHandler* GetSecurity() = 0;
  // Returns `text` itself when strings are not encrypted, else `out` holding the encrypted copy.
  virtual const AString& EncryptString(const AString& text, AString& out) = 0;
  // `out` shares `data` when streams are not encrypted.
  virtual void EncryptStream(ISmartPtr<IStream>& out, const ISmartPtr<IStream>& data, bool embeddedFile) = 0;
  // The signature dictionary of this save, or null.
  virtual IDictionary* GetSignatureDictionary() = 0;
  // Where the signature dictionary's writer left the Contents string (from its "<" to just
  // after its ">") and the room for the ByteRange numbers.
  virtual void SetSignaturePlaceholders(uint64_t contentsPosition, uint64_t contentsEnd,
                                        uint64_t byteRangePosition) = 0;

 protected:
  ~IStreamWriter() = default;
};

}  // namespace PDF
}  // namespace TQ
