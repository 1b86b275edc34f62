#include "engine/pdf/objects/model/operand_value.h"

#include <cstring>
#include <new>

#include "engine/foundation/errors.h"
#include "engine/pdf/content/model/content_factory.h"
#include "engine/pdf/objects/model/number_conversion.h"
#include "engine/pdf/objects/model/object_writer.h"
#include "engine/pdf/objects/save/stream_writer.h"

namespace TQ {
namespace PDF {

namespace {

constexpr char kEmptyText[] = "";

template <class T>
T* NewInArena(Content::CContentFactory& arena) {
  return new (arena.Alloc(sizeof(T))) T{};
}

const COperandValue* Find(const COperandDict* map, const char* key) {
  if (!map || !key) return nullptr;
  for (const COperandDictNode* node = map->first; node; node = node->next) {
    const int order = std::strcmp(node->key, key);
    if (order == 0) return &node->value;
    if (order > 0) break;
  }
  return nullptr;
}

}  // namespace

COperandValue::COperandValue(OperandKind k, std::string_view bytes, Content::CContentFactory& arena)
    : kind(k), text{0, kEmptyText} {
  if (bytes.empty()) return;
  if (bytes.size() > UINT32_MAX - 1) ThrowEngineError(ErrorOutOfMemory);
  text.length = static_cast<uint32_t>(bytes.size());
  text.bytes = arena.CopyPayload(bytes);
}

COperandValue COperandValue::NewDict(Content::CContentFactory& arena) {
  return COperandValue(NewInArena<COperandDict>(arena));
}

COperandValue COperandValue::NewArray(Content::CContentFactory& arena) {
  return COperandValue(NewInArena<COperandArray>(arena));
}

void COperandArray::Append(const COperandValue& value, Content::CContentFactory& arena) {
  COperandNode* node = NewInArena<COperandNode>(arena);
  node->value = value;
  if (last) {
    last->next = node;
  } else {
    first = node;
  }
  last = node;
  ++count;
}

void OperandDictInsert(COperandDict* map, const char* key, const COperandValue& value,
                       Content::CContentFactory& arena) {
  if (!map || !key) ThrowEngineError(ErrorInvalidParam);
  COperandDictNode** link = &map->first;
  for (; *link; link = &(*link)->next) {
    const int order = std::strcmp((*link)->key, key);
    if (order == 0) {
      (*link)->value = value;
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
  ThrowEngineError(ErrorLibrary);
}

void WriteOperandArray(const COperandArray* array, IStreamWriter* writer) {
  writer->WriteToken("[", true);
  writer->SetSeparator(false);
  OperandKind previous = OperandNull;
  for (const COperandNode* node = array ? array->first : nullptr; node; node = node->next) {
    if (node->value.kind == OperandNumber && previous == OperandString) writer->SetSeparator(false);
    WriteOperand(node->value, writer);
    previous = node->value.kind;
  }
  writer->WriteToken("]", true);
}

void WriteOperandDict(const COperandDict* map, IStreamWriter* writer) {
  writer->WriteToken("<<", true);
  writer->SetSeparator(false);
  WriteOperandDictEntries(map, writer);
  writer->WriteToken(">>", true);
}

void WriteOperandDictEntries(const COperandDict* map, IStreamWriter* writer) {
  for (const COperandDictNode* node = map ? map->first : nullptr; node; node = node->next) {
    WriteName(writer, node->key, std::strlen(node->key));
    WriteOperand(node->value, writer);
  }
}

}  // namespace PDF
}  // namespace TQ
