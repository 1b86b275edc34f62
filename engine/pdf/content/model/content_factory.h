#pragma once
// The content factory: the arena of one piece of content. Operators and operand values are
// carved from it and freed all at once when it goes; byte buffers too large for the arena's
// clusters go to the process heap and are listed here, to be freed with the factory.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/memory/tq_array.h"
#include "engine/pdf/objects/model/operand_value.h"

namespace TQ {
namespace OS {
class IClusterHeap;
}
namespace PDF {
namespace Content {

// Byte strings copied with NewBytes go to the heap above this size.
constexpr size_t kArenaBytesLimit = 192;

// The rendering-intent code of an intent name, by its first byte: A 4, P 1, S 3, else 2.
int32_t RenderingIntentFromName(const char* name);

// Everything it returns lives as long as the factory (or the arena it borrowed).
class IContentFactory {
 public:
  // A null value in the arena.
  virtual COperandValue* NewOperand() = 0;
  // A copy of the bytes followed by a NUL that the length does not count.
  virtual COperandText NewString(std::string_view bytes) = 0;
  // A copy of exactly `length` bytes, on the heap above kArenaBytesLimit.
  virtual COperandText NewBytes(const void* data, size_t length) = 0;
  // A NUL-terminated copy (dictionary keys); empty gives one shared empty text.
  virtual const char* CopyCString(std::string_view bytes) = 0;
  // `size` uninitialised bytes, from the process heap when `onHeap`, else from the arena.
  virtual char* NewBuffer(size_t size, bool onHeap) = 0;
  virtual COperandArray* NewArray() = 0;
  virtual COperandDict* NewDictionary() = 0;
  virtual COperandValue NewNumber(const float& value) = 0;
  virtual COperandValue NewStringOperand(std::string_view bytes) = 0;
  virtual COperandValue NewNameOperand(std::string_view bytes) = 0;
  virtual COperandValue NewBoolean(bool value) = 0;
  // Deep copies into this factory's arena; the source may belong to any factory.
  virtual COperandValue CloneOperand(const COperandValue& source) = 0;
  virtual COperandDict* CloneDictionary(const COperandDict* source) = 0;

 protected:
  ~IContentFactory() = default;
};

class CContentFactory : public CRefCounter<IRefObject>, public IContentFactory {
 public:
  // Over `arena` when given (it stays its owner's), else over a new arena of `units` clusters.
  explicit CContentFactory(OS::IClusterHeap* arena = nullptr, uint32_t units = 2);
  ~CContentFactory() override;
  CContentFactory(const CContentFactory&) = delete;
  CContentFactory& operator=(const CContentFactory&) = delete;

  COperandValue* NewOperand() override;
  COperandText NewString(std::string_view bytes) override;
  COperandText NewBytes(const void* data, size_t length) override;
  const char* CopyCString(std::string_view bytes) override;
  char* NewBuffer(size_t size, bool onHeap) override;
  COperandArray* NewArray() override;
  COperandDict* NewDictionary() override;
  COperandValue NewNumber(const float& value) override;
  COperandValue NewStringOperand(std::string_view bytes) override;
  COperandValue NewNameOperand(std::string_view bytes) override;
  COperandValue NewBoolean(bool value) override;
  COperandValue CloneOperand(const COperandValue& source) override;
  COperandDict* CloneDictionary(const COperandDict* source) override;

  // A block of `size` bytes owned by the arena, aligned for records; null for 0.
  void* Alloc(size_t size);
  // `size` bytes owned by the arena without alignment (byte strings); null for 0.
  void* AllocBytes(size_t size);
  // A copy of a string or name payload followed by a NUL (length + 1 bytes); an empty payload
  // takes no block and gives null.
  char* CopyPayload(std::string_view bytes);

  OS::IClusterHeap* GetArena() const { return m_arena; }
  uint32_t GetHeapBufferCount() const { return m_heapBuffers.Count(); }

 protected:
  // Hands this factory's heap buffers over to `target`, which frees them from then on.
  void TransferHeapBuffers(CContentFactory& target);

 private:
  COperandValue CloneValue(const COperandValue& source, uint32_t depth);
  COperandDict* CloneDict(const COperandDict* source, uint32_t depth);

  OS::IClusterHeap* m_arena;
  tq_array<void*> m_heapBuffers;
  OS::IClusterHeap* m_containerArena;
  OS::IClusterHeap* m_ownedArena;
};

}  // namespace Content
}  // namespace PDF
}  // namespace TQ
