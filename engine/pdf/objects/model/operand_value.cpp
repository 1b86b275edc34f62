/*
 * Builds, packs, looks up and writes the operand values of content streams. PackOperand and
 * AppendText write the byte layout that PackedSize and the array iterator read back, so a change
 * to the layout must be made in all of them together. Dictionary inserts keep the node list
 * sorted, and Find relies on that to stop early. The typed getters go through Find and turn a
 * missing key or a wrong kind into a fallback or null. Writing recurses from WriteOperand into
 * arrays and dictionaries and back.
 */
#include "engine/pdf/objects/model/operand_value.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/memory.h"
#include "engine/pdf/content/model/content_factory.h"
#include "engine/pdf/objects/model/number_conversion.h"
#include "engine/pdf/objects/model/object_writer.h"
#include "engine/pdf/objects/save/stream_writer.h"

namespace TQ {
namespace PDF {

namespace {

// Shared by empty texts and empty keys, which therefore take no arena bytes.
constexpr char kEmptyText[] = "";

// The braces value-initialize the struct, so a new array or dictionary starts with zero counts and
// null pointers. The memory belongs to the arena, and nothing here calls a destructor.
template <class T>
T* NewInArena(Content::CContentFactory& arena) {
  return new (arena.Alloc(sizeof(T))) T{};
}

const COperandValue* Find(const COperandDict* map, const char* key) {
  if (!map || !key) return nullptr;
  for (const COperandDictNode* node = map->first; node; node = node->next) {
    const int order = std::strcmp(node->key, key);
    if (order == 0) return &node->value;
    // The list is sorted, so a greater key proves the wanted one absent: with A and C in the list,
    // a search for B ends at C.
    if (order > 0) break;
  }
  return nullptr;
}

}  // namespace

COperandValue::COperandValue(OperandKind k, std::string_view bytes, Content::CContentFactory& arena)
    : kind(k), text{0, kEmptyText} {
  if (bytes.empty()) return;
  // The limit leaves room for the NUL: length + 1 must still fit in 32 bits.
  if (bytes.size() > UINT32_MAX - 1) ThrowEngineError(ErrorOutOfMemory);
  text.length = static_cast<uint32_t>(bytes.size());
  text.bytes = arena.CopyPayload(bytes);
}

// The value holds just a pointer, so copies of it share one dictionary, and an insert through one
// copy shows in the others.
COperandValue COperandValue::NewDict(Content::CContentFactory& arena) {
  return COperandValue(NewInArena<COperandDict>(arena));
}

COperandValue COperandValue::NewArray(Content::CContentFactory& arena) {
  return COperandValue(NewInArena<COperandArray>(arena));
}

namespace {

template <class T>
void PackField(std::string& packed, const T& field) {
  packed.append(reinterpret_cast<const char*>(&field), sizeof(T));
}

// Fields follow a one-byte kind and so may lie at odd addresses; memcpy reads them without needing
// alignment.
template <class T>
T ReadField(const uint8_t* at) {
  T field;
  std::memcpy(&field, at, sizeof(T));
  return field;
}

// Bytes of the element that starts at `at`.
size_t PackedSize(const uint8_t* at) {
  // Must agree byte for byte with PackOperandText and PackOperand, or the iterator loses its place
  // for the rest of the array. The name AB takes 1 + 4 + 2 + 1 = 8 bytes, a number 1 + 4 = 5, and
  // null or a boolean just its kind byte.
  switch (static_cast<OperandKind>(at[0])) {
    case OperandNumber:
      return 1 + sizeof(float);
    case OperandString:
    case OperandName:
      return 1 + sizeof(uint32_t) + ReadField<uint32_t>(at + 1) + 1;
    case OperandArray:
    case OperandDict:
      return 1 + sizeof(void*);
    default:
      return 1;
  }
}

}  // namespace

void PackOperandText(std::string& packed, OperandKind kind, std::string_view bytes) {
  if (bytes.size() > UINT32_MAX - 1) ThrowEngineError(ErrorOutOfMemory);
  packed.push_back(static_cast<char>(kind));
  PackField(packed, static_cast<uint32_t>(bytes.size()));
  packed.append(bytes);
  packed.push_back('\0');
}

void PackOperand(std::string& packed, const COperandValue& value) {
  switch (value.kind) {
    case OperandNumber:
      packed.push_back(static_cast<char>(OperandNumber));
      PackField(packed, value.number);
      return;
    case OperandString:
    case OperandName:
      // A text value made from its kind alone has null bytes and length 0; it is packed as an
      // empty text.
      PackOperandText(packed, value.kind,
                      std::string_view(value.text.bytes ? value.text.bytes : kEmptyText, value.text.length));
      return;
    case OperandArray:
      packed.push_back(static_cast<char>(OperandArray));
      // Packs the pointer, not the elements: the nested array stays shared with the source value
      // and must live as long as the array that holds it.
      PackField(packed, value.array);
      return;
    case OperandDict:
      packed.push_back(static_cast<char>(OperandDict));
      PackField(packed, value.dict);
      return;
    case OperandNull:
    case OperandFalse:
    case OperandTrue:
      packed.push_back(static_cast<char>(value.kind));
      return;
  }
  // The switch has no default, so a kind outside the enum ends up here instead of being packed as
  // something the iterator would misread.
  ThrowEngineError(ErrorLibrary);
}

// Rebuilds a value from the packed bytes at the current position. Numbers and pointers are copied
// out, while text is not, so a string value is only good as long as the block it points into.
COperandValue COperandArray::Iterator::operator*() const {
  const OperandKind kind = static_cast<OperandKind>(m_at[0]);
  switch (kind) {
    case OperandNumber:
      return COperandValue(ReadField<float>(m_at + 1));
    case OperandString:
    case OperandName: {
      COperandValue value(kind);
      value.text.length = ReadField<uint32_t>(m_at + 1);
      value.text.bytes = reinterpret_cast<const char*>(m_at + 1 + sizeof(uint32_t));
      return value;
    }
    case OperandArray:
      return COperandValue(ReadField<COperandArray*>(m_at + 1));
    case OperandDict:
      return COperandValue(ReadField<COperandDict*>(m_at + 1));
    default:
      return COperandValue(kind);
  }
}

COperandArray::Iterator& COperandArray::Iterator::operator++() {
  m_at += PackedSize(m_at);
  return *this;
}

// Makes room for `bytes` more bytes and returns where they go. It already counts them in `size`,
// so the caller must fill them all and then raise `count` itself. From capacity 32, a need of 40
// gives max(40, 48) = 48 bytes.
uint8_t* COperandArray::Reserve(size_t bytes, Content::CContentFactory& arena) {
  const size_t needed = CheckedAdd(size, bytes);
  if (needed > UINT32_MAX) ThrowEngineError(ErrorOutOfMemory);
  if (needed > capacity) {
    // Arrays built element by element grow by half again; the old bytes stay in the arena.
    size_t grown = std::max<size_t>(needed, std::max<size_t>(32, size_t{capacity} + capacity / 2));
    // Near the 32-bit limit the spare room is given up and just the needed bytes are taken.
    if (grown > UINT32_MAX) grown = needed;
    uint8_t* block = static_cast<uint8_t*>(arena.AllocBytes(grown));
    if (size) std::memcpy(block, data, size);
    data = block;
    capacity = static_cast<uint32_t>(grown);
  }
  // Taken after the block may have moved; an address computed earlier could point into the old
  // one.
  uint8_t* at = data + size;
  size = static_cast<uint32_t>(needed);
  return at;
}

void COperandArray::Append(const COperandValue& value, Content::CContentFactory& arena) {
  std::string packed;
  PackOperand(packed, value);
  std::memcpy(Reserve(packed.size(), arena), packed.data(), packed.size());
  ++count;
}

// Writes the same layout as PackOperandText, but straight into the array, without a temporary
// string. For AB the kind is at offset 0, the length at 1 to 4, the bytes at 5 and 6, and the NUL
// at 7.
void COperandArray::AppendText(OperandKind kind, std::string_view bytes, Content::CContentFactory& arena) {
  // Other kinds have another layout: PackedSize would step over a wrong number of bytes.
  if (kind != OperandString && kind != OperandName) ThrowEngineError(ErrorInvalidParam);
  if (bytes.size() > UINT32_MAX - 1) ThrowEngineError(ErrorOutOfMemory);
  const uint32_t length = static_cast<uint32_t>(bytes.size());
  uint8_t* at = Reserve(CheckedAdd(bytes.size(), 1 + sizeof(uint32_t) + 1), arena);
  at[0] = static_cast<uint8_t>(kind);
  std::memcpy(at + 1, &length, sizeof(length));
  if (length) std::memcpy(at + 1 + sizeof(length), bytes.data(), length);
  at[1 + sizeof(length) + length] = 0;
  ++count;
}

// `elements` must match what was packed, since it is stored unchecked; iteration itself goes by
// `size`.
void COperandArray::AssignPacked(const std::string& packed, uint32_t elements, Content::CContentFactory& arena) {
  if (packed.size() > UINT32_MAX) ThrowEngineError(ErrorOutOfMemory);
  data = static_cast<uint8_t*>(arena.AllocBytes(packed.size()));
  if (!packed.empty()) std::memcpy(data, packed.data(), packed.size());
  // No spare room is kept, so the next append of an element moves to a new block: 8 packed bytes
  // plus a number need 13, and the block becomes 32.
  size = capacity = static_cast<uint32_t>(packed.size());
  count = elements;
}

void OperandDictInsert(COperandDict* map, const char* key, const COperandValue& value,
                       Content::CContentFactory& arena) {
  if (!map || !key) ThrowEngineError(ErrorInvalidParam);
  // `link` is the pointer that would have to change, either the head or some node's `next`, so an
  // insert at the front needs no case of its own. Putting B between A and C stops with `link` at
  // A's `next`.
  COperandDictNode** link = &map->first;
  for (; *link; link = &(*link)->next) {
    const int order = std::strcmp((*link)->key, key);
    if (order == 0) {
      (*link)->value = value;
      // The node, its key and the count stay as they are, and pointers from earlier lookups now
      // see the new value.
      return;
    }
    if (order > 0) break;
  }
  COperandDictNode* node = NewInArena<COperandDictNode>(arena);
  const size_t keyLength = std::strlen(key);
  node->key = keyLength ? arena.CopyPayload(std::string_view(key, keyLength)) : kEmptyText;
  node->value = value;
  node->next = *link;
  *link = node;
  ++map->count;
}

bool OperandDictHasKey(const COperandDict* map, const char* key) { return Find(map, key) != nullptr; }

const COperandValue* OperandDictGetRaw(const COperandDict* map, const char* key) { return Find(map, key); }

// Only the two boolean kinds count; a number 1 gives the fallback.
bool OperandDictGetBoolean(const COperandDict* map, const char* key, bool fallback) {
  const COperandValue* v = Find(map, key);
  if (v && v->kind == OperandFalse) return false;
  if (v && v->kind == OperandTrue) return true;
  return fallback;
}

int32_t OperandDictGetInt(const COperandDict* map, const char* key, int32_t fallback) {
  const COperandValue* v = Find(map, key);
  return v && v->kind == OperandNumber ? SaturateToInt32(v->number) : fallback;
}

float OperandDictGetNumber(const COperandDict* map, const char* key, float fallback) {
  const COperandValue* v = Find(map, key);
  return v && v->kind == OperandNumber ? v->number : fallback;
}

// A name does not count as a string here. The result points into the dictionary's node, so setting
// the same key again changes what it shows.
const COperandText* OperandDictGetString(const COperandDict* map, const char* key) {
  const COperandValue* v = Find(map, key);
  return v && v->kind == OperandString ? &v->text : nullptr;
}

const COperandArray* OperandDictGetArray(const COperandDict* map, const char* key) {
  const COperandValue* v = Find(map, key);
  return v && v->kind == OperandArray ? v->array : nullptr;
}

AString NameValueToString(const COperandText* name) {
  if (!name || name->length == 0 || !name->bytes) return AString();
  return AString(name->bytes, name->length);
}

void WriteOperand(const COperandValue& value, IStreamWriter* writer) {
  switch (value.kind) {
    case OperandNull:
      writer->WriteToken("null", false);
      return;
    case OperandFalse:
      writer->WriteToken("false", false);
      return;
    case OperandTrue:
      writer->WriteToken("true", false);
      return;
    case OperandNumber:
      WriteNumber(writer, static_cast<double>(value.number));
      return;
    case OperandString:
      WriteString(writer, value.text.bytes, value.text.length, false);
      return;
    case OperandName:
      WriteName(writer, value.text.bytes, value.text.length);
      return;
    case OperandArray:
      WriteOperandArray(value.array, writer);
      return;
    case OperandDict:
      WriteOperandDict(value.dict, writer);
      return;
  }
  // Reached only by a kind outside the enum, as every named kind returns above.
  ThrowEngineError(ErrorLibrary);
}

void WriteOperandArray(const COperandArray* array, IStreamWriter* writer) {
  writer->WriteToken("[", true);
  writer->SetSeparator(false);
  // Null as the start value means that a leading number gets no special treatment.
  OperandKind previous = OperandNull;
  if (array) {
    for (const COperandValue value : *array) {
      // Must come before the number is written, because it concerns the gap in front of it. In
      // [(A)-120(B)] it acts at -120, after the string A.
      if (value.kind == OperandNumber && previous == OperandString) writer->SetSeparator(false);
      WriteOperand(value, writer);
      previous = value.kind;
    }
  }
  writer->WriteToken("]", true);
}

void WriteOperandDict(const COperandDict* map, IStreamWriter* writer) {
  writer->WriteToken("<<", true);
  writer->SetSeparator(false);
  WriteOperandDictEntries(map, writer);
  writer->WriteToken(">>", true);
}

// Pairs go out in the list's key order, not in the order of insertion; a null dictionary writes
// nothing.
void WriteOperandDictEntries(const COperandDict* map, IStreamWriter* writer) {
  for (const COperandDictNode* node = map ? map->first : nullptr; node; node = node->next) {
    WriteName(writer, node->key, std::strlen(node->key));
    WriteOperand(node->value, writer);
  }
}

}  // namespace PDF
}  // namespace TQ
