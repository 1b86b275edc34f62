#pragma once
// The small value model of content-stream operands: a kind and a payload, allocated from the
// content subsystem's arena (CContentFactory) and freed with it, never one by one. Strings and
// names carry an explicit length and a terminating NUL; arrays are singly linked lists with
// their count; dictionaries are lists kept in strcmp order of their keys.

#include <cstdint>
#include <string_view>

#include "engine/foundation/allocator.h"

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

struct COperandNode {
  COperandValue value;
  COperandNode* next;
};

struct COperandArray {
  uint32_t count;
  COperandNode* first;
  COperandNode* last;

  void Append(const COperandValue& value, Content::CContentFactory& arena);
};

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
