#pragma once
// The engine allocator: one process-wide private heap with a memory level and a cache
// budget, and cluster heaps (arenas) whose blocks are freed all at once.

#include <cstddef>
#include <cstdint>

namespace TQ {
namespace OS {

class IClusterHeap {
public:
  virtual void* Alloc(size_t size) = 0;
  virtual void Destroy() = 0;
  // `size` bytes without alignment (byte strings), taken from the far end of the current
  // cluster so that they cost no padding between the aligned blocks; null for 0.
  virtual void* AllocBytes(size_t size) = 0;

protected:
  ~IClusterHeap() = default;
};

class IMemory {
public:
  virtual uint32_t GetMemoryLevel() const = 0;
  virtual uint32_t GetCacheBudget() const = 0;
  virtual uint32_t GetCacheFraction() const = 0;
  virtual void SetCacheFraction(uint32_t fraction) = 0;
  virtual void* Alloc(size_t size, bool zero) = 0;
  virtual void* Realloc(void* block, size_t size) = 0;
  virtual void Free(void* block) = 0;
  virtual void Fill(void* block, size_t size, uint8_t value) = 0;
  virtual void Copy(void* dest, const void* source, size_t size) = 0;
  virtual IClusterHeap* CreateClusterHeap(uint32_t units) = 0;

protected:
  ~IMemory() = default;
};

class CMemory final : public IMemory {
public:
  static CMemory& Instance();

  // The memory level (MB) that an application memory limit (bytes) gives.
  static uint32_t MemoryLevelFromLimit(uint64_t limitBytes);

  uint32_t GetMemoryLevel() const override { return m_memoryLevel; }
  uint32_t GetCacheBudget() const override;
  uint32_t GetCacheFraction() const override { return m_cacheFraction; }
  void SetCacheFraction(uint32_t fraction) override;
  void* Alloc(size_t size, bool zero) override;
  void* Realloc(void* block, size_t size) override;
  void Free(void* block) override;
  void Fill(void* block, size_t size, uint8_t value) override;
  void Copy(void* dest, const void* source, size_t size) override;
  IClusterHeap* CreateClusterHeap(uint32_t units) override;
  // A cluster heap whose blocks are aligned to 8 bytes only: for arenas of many small records
  // that hold nothing wider than a pointer or a double (content operators and operands).
  IClusterHeap* CreateCompactClusterHeap(uint32_t units);

  // For tests: set the level as if the platform reported this limit.
  void SetMemoryLevelForLimit(uint64_t limitBytes) { m_memoryLevel = MemoryLevelFromLimit(limitBytes); }

private:
  CMemory();
  uint32_t m_memoryLevel = 1024;
  uint32_t m_cacheFraction = 32;
};

// Arena of large clusters from virtual memory. Blocks are aligned to max_align_t, or to the
// smaller power of two given.
class CClusterHeap final : public IClusterHeap {
public:
  explicit CClusterHeap(size_t clusterSize, size_t alignment = alignof(std::max_align_t));
  void* Alloc(size_t size) override;
  void Destroy() override;
  void* AllocBytes(size_t size) override;

  size_t GetClusterSize() const { return m_clusterSize; }
  uint32_t GetClusterCount() const { return m_clusterCount; }
  // Bytes of all clusters obtained so far.
  size_t GetReservedBytes() const { return m_reservedBytes; }

private:
  ~CClusterHeap();
  struct Node {
    Node* next;
    void* base;
    size_t size;
  };
  // A new cluster holding a first block of `size` bytes at its start.
  void* AllocInNewCluster(size_t size);

  size_t m_clusterSize;
  size_t m_alignMask;
  uint32_t m_clusterCount = 0;
  size_t m_reservedBytes = 0;
  Node* m_clusters = nullptr;
  uint8_t* m_current = nullptr;
  uint8_t* m_end = nullptr;
};

}  // namespace OS

// Whole pages taken straight from virtual memory and handed back to the system when released:
// for large scratch data of a short life, which the heap would otherwise keep once freed.
class CPageBuffer {
 public:
  CPageBuffer() = default;
  ~CPageBuffer() { Release(); }
  CPageBuffer(const CPageBuffer&) = delete;
  CPageBuffer& operator=(const CPageBuffer&) = delete;

  // `size` (> 0) zeroed bytes in place of what was held; ErrorOutOfMemory when there are none.
  uint8_t* Allocate(size_t size);
  void Release();
  uint8_t* Data() const { return m_data; }

 private:
  uint8_t* m_data = nullptr;
  size_t m_size = 0;
};

inline void* MemAlloc(size_t size) { return OS::CMemory::Instance().Alloc(size, false); }
inline void MemFree(void* block) { OS::CMemory::Instance().Free(block); }

// Size arithmetic on counts that may come from files: raises ErrorOutOfMemory on overflow.
size_t CheckedMul(size_t a, size_t b);
size_t CheckedAdd(size_t a, size_t b);

}  // namespace TQ
