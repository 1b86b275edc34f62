#pragma once
// The small value model of content-stream operands: a kind and a payload, allocated from the
// content subsystem's arena (CContentFactory) and freed with it, never one by one. Strings and
// names carry an explicit length and a terminating NUL; arrays pack their elements into one
// block of bytes (text arrays of TJ are most of a page's operands); dictionaries are lists kept
// in strcmp order of their keys.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/foundation/memory/allocator.h"

namespace TQ {
namespace PDF {
namespace Content {
class CContentFactory;
}

class IStreamWriter;

enum OperandKind : uint8_t {
  OperandNull = 0,
  OperandFalse = 1,
  OperandTrue = 2,
  OperandNumber = 3,
  OperandString = 4,
  OperandName = 5,
  OperandArray = 6,
  OperandDict = 7,
};

struct COperandArray;
struct COperandDict;

struct COperandText {
  uint32_t length;
  const char* bytes;  // length bytes and a NUL
};

struct COperandValue {
  OperandKind kind = OperandNull;
  union {
    float number;
    COperandText text;
    COperandArray* array;
    COperandDict* dict;
  };

  COperandValue() : text{0, nullptr} {}
  // A value of `kind` with a zero payload (null, false, true, the number 0).
  explicit COperandValue(OperandKind k) : kind(k), text{0, nullptr} {}
  explicit COperandValue(float value) : kind(OperandNumber), text{0, nullptr} { number = value; }
  // A string or name whose bytes are copied into the arena; an empty one shares one empty text.
  COperandValue(OperandKind k, std::string_view bytes, Content::CContentFactory& arena);
  // Payloads that already exist.
  explicit COperandValue(COperandArray* value) : kind(OperandArray), text{0, nullptr} { array = value; }
  explicit COperandValue(COperandDict* value) : kind(OperandDict), text{0, nullptr} { dict = value; }

  // A new empty dictionary or array in the arena.
  static COperandValue NewDict(Content::CContentFactory& arena);
  static COperandValue NewArray(Content::CContentFactory& arena);
};

// An array's elements, packed one after the other: a kind byte, then for a number its float,
// for a string or name a 32-bit length, the bytes and a NUL, for an array or dictionary its
// pointer, and nothing for null and the booleans (the fields are unaligned). Elements are read
// through the iterator, which hands out values whose text points into the packed bytes.
struct COperandArray {
  uint32_t count;
  uint32_t size;      // bytes used at `data`
  uint32_t capacity;  // bytes reserved at `data`
  uint8_t* data;

  class Iterator {
   public:
    explicit Iterator(const uint8_t* at) : m_at(at) {}
    COperandValue operator*() const;
    Iterator& operator++();
    bool operator!=(const Iterator& other) const { return m_at != other.m_at; }

   private:
    const uint8_t* m_at;
  };
  Iterator begin() const { return Iterator(data); }
  Iterator end() const { return Iterator(data + size); }

  // Appends a copy of `value`; the bytes of a string or name are copied into the array. Values
  // read from this array before may not survive an append (their text moves with the bytes).
  void Append(const COperandValue& value, Content::CContentFactory& arena);
  // Appends a string or name without making an operand of it first.
  void AppendText(OperandKind kind, std::string_view bytes, Content::CContentFactory& arena);
  // Replaces the elements by `count` elements already packed in `packed` (see PackOperand).
  void AssignPacked(const std::string& packed, uint32_t count, Content::CContentFactory& arena);

 private:
  uint8_t* Reserve(size_t bytes, Content::CContentFactory& arena);
};

// Packs one element the way arrays hold it, onto the end of `packed`.
void PackOperand(std::string& packed, const COperandValue& value);
void PackOperandText(std::string& packed, OperandKind kind, std::string_view bytes);

struct COperandDictNode {
  const char* key;  // NUL-terminated
  COperandValue value;
  COperandDictNode* next;
};

struct COperandDict {
  uint32_t count;
  COperandDictNode* first;  // in strcmp order of the keys
};

// Sets `key` (a copy goes into the arena), replacing the value of an existing key.
void OperandDictInsert(COperandDict* map, const char* key, const COperandValue& value,
                       Content::CContentFactory& arena);
bool OperandDictHasKey(const COperandDict* map, const char* key);
const COperandValue* OperandDictGetRaw(const COperandDict* map, const char* key);
// false for kind 1, true for kind 2, else `fallback`.
bool OperandDictGetBoolean(const COperandDict* map, const char* key, bool fallback);
// A number toward zero (saturating at the limits), else `fallback`.
int32_t OperandDictGetInt(const COperandDict* map, const char* key, int32_t fallback);
float OperandDictGetNumber(const COperandDict* map, const char* key, float fallback);
// The payload of a string, else null.
const COperandText* OperandDictGetString(const COperandDict* map, const char* key);
const COperandArray* OperandDictGetArray(const COperandDict* map, const char* key);
// The bytes of a name payload; empty for null or a zero length.
AString NameValueToString(const COperandText* name);

// Writes a value in content syntax; an unknown kind raises ErrorLibrary.
void WriteOperand(const COperandValue& value, IStreamWriter* writer);
// "[" values "]"; a number right after a string gets no blank, as in [(A)-120(B)].
void WriteOperandArray(const COperandArray* array, IStreamWriter* writer);
// "<<" entries ">>".
void WriteOperandDict(const COperandDict* map, IStreamWriter* writer);
// The key/value pairs alone, without the brackets.
void WriteOperandDictEntries(const COperandDict* map, IStreamWriter* writer);

}  // namespace PDF
}  // namespace TQ
