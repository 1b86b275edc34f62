/*
 * Builds operand values, text, arrays and dictionaries inside one arena, which is either borrowed
 * or created here. Small blocks go through Alloc and AllocBytes and are never released one by one.
 * Buffers that NewBuffer takes from the process heap are listed in m_heapBuffers until the
 * destructor frees them or TransferHeapBuffers hands them on. Cloning recurses between CloneValue
 * and CloneDict, which rebuild a tree with these same creation methods and share one depth count.
 */
#include "engine/pdf/content/model/content_factory.h"

#include <cstring>
#include <new>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/memory.h"
#include "engine/pdf/content/model/content_limits.h"

namespace TQ {
namespace PDF {
namespace Content {

namespace {

// Stands in for empty text, so an empty operand has a readable, non-null pointer and takes no
// arena block.
constexpr char kEmptyText[] = "";

template <class T>
T* NewIn(CContentFactory& factory) {
  return new (factory.Alloc(sizeof(T))) T{};
}

}  // namespace

int32_t RenderingIntentFromName(const char* name) {
  switch (name ? name[0] : '\0') {
    case 'A':
      return 4;
    case 'P':
      return 1;
    case 'S':
      return 3;
    default:
      return 2;
  }
}

CContentFactory::CContentFactory(OS::IClusterHeap* arena, uint32_t units)
    : m_arena(arena), m_containerArena(nullptr), m_ownedArena(nullptr) {
  if (!m_arena) {
    // m_ownedArena is set only on this path; the destructor tests it, so a borrowed arena is left
    // to its owner.
    m_ownedArena = OS::CMemory::Instance().CreateCompactClusterHeap(units ? units : 2);
    m_arena = m_ownedArena;
  }
  m_containerArena = m_arena;
}

CContentFactory::~CContentFactory() {
  // These blocks lie outside the arena, so destroying the arena would not release them.
  for (void* buffer : m_heapBuffers) MemFree(buffer);
  m_heapBuffers.Clear();
  if (m_ownedArena) m_ownedArena->Destroy();
}

void* CContentFactory::Alloc(size_t size) {
  if (size == 0) return nullptr;
  return m_arena->Alloc(size);
}

void* CContentFactory::AllocBytes(size_t size) {
  if (size == 0) return nullptr;
  return m_arena->AllocBytes(size);
}

char* CContentFactory::CopyPayload(std::string_view bytes) {
  if (bytes.empty()) return nullptr;
  // "Im1" takes 4 bytes: three for the name and one for the NUL. The checked addition keeps a huge
  // size from wrapping to a tiny block.
  char* block = static_cast<char*>(AllocBytes(CheckedAdd(bytes.size(), 1)));
  std::memcpy(block, bytes.data(), bytes.size());
  block[bytes.size()] = '\0';
  return block;
}

COperandValue* CContentFactory::NewOperand() { return NewIn<COperandValue>(*this); }

COperandText CContentFactory::NewString(std::string_view bytes) {
  // Leaves room for the NUL within 32 bits: a length of 4294967294 passes, 4294967295 throws.
  if (bytes.size() > UINT32_MAX - 1) ThrowEngineError(ErrorOutOfMemory);
  if (bytes.empty()) return COperandText{0, kEmptyText};
  return COperandText{static_cast<uint32_t>(bytes.size()), CopyPayload(bytes)};
}

COperandText CContentFactory::NewBytes(const void* data, size_t length) {
  // 192 bytes stay in the arena, 193 go to the heap. NewBuffer throws above UINT32_MAX, so the
  // narrowing of the length below loses nothing.
  char* bytes = NewBuffer(length, length > kArenaBytesLimit);
  if (length) std::memcpy(bytes, data, length);
  return COperandText{static_cast<uint32_t>(length), bytes};
}

const char* CContentFactory::CopyCString(std::string_view bytes) {
  if (bytes.empty()) return kEmptyText;
  return CopyPayload(bytes);
}

char* CContentFactory::NewBuffer(size_t size, bool onHeap) {
  if (size > UINT32_MAX) ThrowEngineError(ErrorOutOfMemory);
  // The result points at a shared constant, so a caller must not write through it when the size is
  // 0.
  if (size == 0) return const_cast<char*>(kEmptyText);
  if (!onHeap) return static_cast<char*>(Alloc(size));
  // The list grows before the block is allocated, so a failure to grow cannot leave a block that
  // nothing frees.
  if (m_heapBuffers.Count() == m_heapBuffers.Capacity())
    m_heapBuffers.Resize(m_heapBuffers.NextCapacity(), false);
  void* block = MemAlloc(size);
  if (!block) ThrowEngineError(ErrorOutOfMemory);
  m_heapBuffers.Append(block);
  return static_cast<char*>(block);
}

COperandArray* CContentFactory::NewArray() { return NewIn<COperandArray>(*this); }

COperandDict* CContentFactory::NewDictionary() { return NewIn<COperandDict>(*this); }

COperandValue CContentFactory::NewNumber(const float& value) { return COperandValue(value); }

COperandValue CContentFactory::NewStringOperand(std::string_view bytes) {
  COperandValue value(OperandString);
  value.text = NewString(bytes);
  return value;
}

COperandValue CContentFactory::NewNameOperand(std::string_view bytes) {
  COperandValue value(OperandName);
  value.text = NewString(bytes);
  return value;
}

COperandValue CContentFactory::NewBoolean(bool value) {
  return COperandValue(value ? OperandTrue : OperandFalse);
}

COperandValue CContentFactory::CloneOperand(const COperandValue& source) { return CloneValue(source, 0); }

COperandDict* CContentFactory::CloneDictionary(const COperandDict* source) { return CloneDict(source, 0); }

// Text is copied through NewString, so even bytes that sat in a heap buffer land in this arena
// with a NUL after them.
COperandValue CContentFactory::CloneValue(const COperandValue& source, uint32_t depth) {
  switch (source.kind) {
    case OperandNull:
      return COperandValue(OperandNull);
    case OperandFalse:
    case OperandTrue:
      return NewBoolean(source.kind == OperandTrue);
    case OperandNumber:
      return NewNumber(source.number);
    case OperandString:
    case OperandName: {
      const std::string_view bytes(source.text.bytes ? source.text.bytes : kEmptyText, source.text.length);
      return source.kind == OperandString ? NewStringOperand(bytes) : NewNameOperand(bytes);
    }
    case OperandArray: {
      // The outermost value has depth 0, so 64 nested levels are copied and the 65th throws.
      if (depth >= kMaxContentNesting) ThrowEngineError(ErrorInvalidFormat);
      COperandValue copy(NewArray());
      // A null array pointer becomes an empty array, not a null one.
      if (!source.array) return copy;
      // Text is copied with the packed bytes; nested arrays and dictionaries are cloned first.
      std::string packed;
      packed.reserve(source.array->size);
      for (const COperandValue element : *source.array) {
        if (element.kind == OperandArray || element.kind == OperandDict) {
          PackOperand(packed, CloneValue(element, depth + 1));
        } else {
          // Text is packed from the source directly; cloning it first would leave an extra copy in
          // the arena.
          PackOperand(packed, element);
        }
      }
      copy.array->AssignPacked(packed, source.array->count, *this);
      return copy;
    }
    case OperandDict:
      // The depth is passed on unchanged because CloneDict makes the same limit check and adds 1
      // for its own values.
      return COperandValue(CloneDict(source.dict, depth));
  }
  return COperandValue(OperandNull);
}

COperandDict* CContentFactory::CloneDict(const COperandDict* source, uint32_t depth) {
  if (depth >= kMaxContentNesting) ThrowEngineError(ErrorInvalidFormat);
  COperandDict* copy = NewDictionary();
  // A null source skips the loop, so the result is an empty dictionary and never null.
  for (const COperandDictNode* node = source ? source->first : nullptr; node; node = node->next)
    OperandDictInsert(copy, node->key, CloneValue(node->value, depth + 1), *this);
  return copy;
}

// Only the duty to free moves; arena blocks stay with this factory's arena. The pointers are
// appended to the target before the list here is cleared, and clearing frees no buffer, so each
// keeps one owner.
void CContentFactory::TransferHeapBuffers(CContentFactory& target) {
  if (m_heapBuffers.Count() == 0) return;
  target.m_heapBuffers.Append(m_heapBuffers.Data(), m_heapBuffers.Count());
  m_heapBuffers.Clear();
}

}  // namespace Content
}  // namespace PDF
}  // namespace TQ
