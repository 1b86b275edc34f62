#include "engine/foundation/memory/memory.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "platform/memory_limit.h"

namespace TQ {

size_t CheckedMul(size_t a, size_t b) {
  size_t r;
  if (__builtin_mul_overflow(a, b, &r)) ThrowEngineError(ErrorOutOfMemory);
  return r;
}

size_t CheckedAdd(size_t a, size_t b) {
  size_t r;
  if (__builtin_add_overflow(a, b, &r)) ThrowEngineError(ErrorOutOfMemory);
  return r;
}

namespace OS {

uint32_t CMemory::MemoryLevelFromLimit(uint64_t limitBytes) {
  const uint64_t mb = limitBytes >> 20;
  if (mb <= 512) return 1024;
  uint64_t level = (mb + 512) & ~uint64_t{1023};
  if (level > 2048) level = 2048;
  // A limit just above 512 MB rounds down to 0 GB; the floor stays 1024.
  if (level < 1024) level = 1024;
  return static_cast<uint32_t>(level);
}

CMemory::CMemory() { m_memoryLevel = MemoryLevelFromLimit(Platform::GetAppMemoryUsageLimit()); }

CMemory& CMemory::Instance() {
  // Never destroyed: global objects of other parts may free memory while the process ends.
  static CMemory* instance = new CMemory();
  return *instance;
}

uint32_t CMemory::GetCacheBudget() const {
  return static_cast<uint32_t>(uint64_t{m_memoryLevel} * m_cacheFraction / 1024);
}

void CMemory::SetCacheFraction(uint32_t fraction) {
  if (fraction == 0) return;
  m_cacheFraction = fraction > 1024 ? 1024 : fraction;
}

void* CMemory::Alloc(size_t size, bool zero) {
  void* p = zero ? std::calloc(1, size ? size : 1) : std::malloc(size ? size : 1);
  if (!p) ThrowEngineError(ErrorOutOfMemory);
  // A large block (a bitmap's pixels, a decoded stream) is filled soon after: in 2 MB pages its
  // first touch costs one fault a page instead of 512, which was most of the time of decoding a
  // large image into memory. The advice is only a hint; where it is not taken nothing changes.
  constexpr uintptr_t kLargePage = uintptr_t{2} << 20;
  if (size >= 4 * kLargePage) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(p);
    const uintptr_t start = (at + kLargePage - 1) & ~(kLargePage - 1);
    const uintptr_t end = (at + size) & ~(kLargePage - 1);
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
  }
  return p;
}

void* CMemory::Realloc(void* block, size_t size) {
  if (!block) ThrowEngineError(ErrorOutOfMemory);
  void* p = std::realloc(block, size ? size : 1);
  if (!p) ThrowEngineError(ErrorOutOfMemory);
  return p;
}

void CMemory::Free(void* block) { std::free(block); }

void CMemory::Fill(void* block, size_t size, uint8_t value) {
  if (!block) ThrowEngineError(ErrorInvalidParam);
  if (size) std::memset(block, value, size);
}

void CMemory::Copy(void* dest, const void* source, size_t size) {
  if (!dest || !source) ThrowEngineError(ErrorInvalidParam);
  if (size) std::memcpy(dest, source, size);
}

IClusterHeap* CMemory::CreateClusterHeap(uint32_t units) {
  return new CClusterHeap(CheckedMul(units ? units : 1, m_memoryLevel));
}

IClusterHeap* CMemory::CreateCompactClusterHeap(uint32_t units) {
  return new CClusterHeap(CheckedMul(units ? units : 1, m_memoryLevel), 8);
}

// ---------------------------------------------------------------------------------------

namespace {
constexpr size_t kAlign = alignof(std::max_align_t);
constexpr size_t kHugePage = size_t{2} << 20;
size_t AlignUp(size_t n, size_t mask = kAlign - 1) {
  // Inline on the allocation path: every block of an arena comes through here.
  if (n > SIZE_MAX - mask) ThrowEngineError(ErrorOutOfMemory);
  return (n + mask) & ~mask;
}

#if defined(__SANITIZE_ADDRESS__)
#define TQ_CLUSTER_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TQ_CLUSTER_POISON 1
#endif
#endif
#ifdef TQ_CLUSTER_POISON
extern "C" void __asan_poison_memory_region(void const volatile* addr, size_t size);
extern "C" void __asan_unpoison_memory_region(void const volatile* addr, size_t size);
// The leak checker scans the heap and the stacks, not mapped memory: objects that only the
// objects of a living heap point to would be reported as lost. A cluster in use is scanned too.
extern "C" void __lsan_register_root_region(const void* p, size_t size);
extern "C" void __lsan_unregister_root_region(const void* p, size_t size);
#endif

// Clusters of destroyed heaps kept for the next heaps. Parsing content, XML or objects makes and
// drops arenas all the time; mapping fresh memory costs a system call and a page fault per page
// touched, and unmapping a TLB flush, which made up most of a short parse. A cluster handed out
// again is cleared, so a heap sees the same zeroed memory as from a fresh mapping. The cache holds
// at most the cache budget of the memory level and a few clusters of each size; what does not fit
// is unmapped at once.
class CClusterCache {
 public:
  static CClusterCache& Instance() {
    // Never destroyed: heaps may be destroyed while the process ends.
    static CClusterCache* cache = new CClusterCache();
    return *cache;
  }

  // A cached cluster of exactly `size` bytes, cleared, or null.
  void* Take(size_t size) {
    void* base = nullptr;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      for (uint32_t i = m_count; i-- > 0;) {
        if (m_entries[i].size != size) continue;
        base = m_entries[i].base;
        m_bytes -= size;
        // Keep the rest in order: the most recently released stay at the end.
        std::memmove(&m_entries[i], &m_entries[i + 1], (m_count - i - 1) * sizeof(Entry));
        --m_count;
        break;
      }
    }
    if (base) {
#ifdef TQ_CLUSTER_POISON
      __asan_unpoison_memory_region(base, size);
#endif
      std::memset(base, 0, size);
    }
    return base;
  }

  // Keeps the cluster for reuse, or unmaps it when the cache is full.
  void Release(void* base, size_t size) {
    const uint64_t budget = uint64_t{CMemory::Instance().GetCacheBudget()} << 20;
    bool kept = false;
    if (size <= budget / 4) {
      std::lock_guard<std::mutex> lock(m_mutex);
      // The oldest clusters make room for this one.
      while (m_count > 0 && (m_count == kMaxEntries || m_bytes + size > budget)) {
#ifdef TQ_CLUSTER_POISON
        // The shadow outlives the mapping: whoever maps these addresses next must not see poison.
        __asan_unpoison_memory_region(m_entries[0].base, m_entries[0].size);
#endif
        munmap(m_entries[0].base, m_entries[0].size);
        m_bytes -= m_entries[0].size;
        std::memmove(&m_entries[0], &m_entries[1], (m_count - 1) * sizeof(Entry));
        --m_count;
      }
      if (m_bytes + size <= budget) {
#ifdef TQ_CLUSTER_POISON
        __asan_poison_memory_region(base, size);
#endif
        m_entries[m_count++] = Entry{base, size};
        m_bytes += size;
        kept = true;
      }
    }
    if (!kept) munmap(base, size);
  }

 private:
  struct Entry {
    void* base;
    size_t size;
  };
  static constexpr uint32_t kMaxEntries = 64;
  std::mutex m_mutex;
  Entry m_entries[kMaxEntries] = {};
  uint32_t m_count = 0;
  uint64_t m_bytes = 0;
};

}  // namespace

CClusterHeap::CClusterHeap(size_t clusterSize, size_t alignment)
    : m_clusterSize(AlignUp(clusterSize)),
      m_alignMask(alignment && alignment <= kAlign && (alignment & (alignment - 1)) == 0 ? alignment - 1
                                                                                        : kAlign - 1) {}

CClusterHeap::~CClusterHeap() = default;

void* CClusterHeap::Alloc(size_t size) {
  if (size == 0 && !m_current) return nullptr;
  size = AlignUp(size, m_alignMask);
  if (m_current && size <= static_cast<size_t>(m_end - m_current)) {
    void* p = m_current;
    m_current += size;
    return p;
  }
  return AllocInNewCluster(size);
}

void* CClusterHeap::AllocBytes(size_t size) {
  if (size == 0) return nullptr;
  if (m_current && size <= static_cast<size_t>(m_end - m_current)) {
    m_end -= size;
    return m_end;
  }
  return AllocInNewCluster(AlignUp(size, m_alignMask));
}

void* CClusterHeap::AllocInNewCluster(size_t size) {
  if (m_clusterCount != 0 && m_clusterCount % 8 == 0) m_clusterSize = CheckedMul(m_clusterSize, 2);
  size_t newSize = m_clusterSize;
  if (size > m_clusterSize) {
    newSize = CheckedMul(size / m_clusterSize + 1, m_clusterSize);
    if (Log::ILog* log = Log::CLog::Instance(); log && log->IsLevel(2)) {
      const uint64_t bytes = newSize;
      LogLine line(log);
      line << u"TQ: " << u"Expand cluster size in heap to ";
      log->WriteUInt64(bytes);
      line << u"\n";
    }
  }
  Node* node = static_cast<Node*>(MemAlloc(sizeof(Node)));
  void* base = CClusterCache::Instance().Take(newSize);
  if (!base) {
    base = mmap(nullptr, newSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) {
      MemFree(node);
      ThrowEngineError(ErrorOutOfMemory);
    }
    // Large clusters are filled front to back with small objects: huge pages spare a page fault
    // per 4 KB. Where the system has none, the advice changes nothing.
    if (newSize >= kHugePage) madvise(base, newSize, MADV_HUGEPAGE);
  }
#ifdef TQ_CLUSTER_POISON
  __lsan_register_root_region(base, newSize);
#endif
  node->next = m_clusters;
  node->base = base;
  node->size = newSize;
  m_clusters = node;
  ++m_clusterCount;
  m_reservedBytes += newSize;
  m_current = static_cast<uint8_t*>(base) + size;
  m_end = static_cast<uint8_t*>(base) + newSize;
  return base;
}

void CClusterHeap::Destroy() {
  for (Node* n = m_clusters; n;) {
    Node* next = n->next;
#ifdef TQ_CLUSTER_POISON
    __lsan_unregister_root_region(n->base, n->size);
#endif
    CClusterCache::Instance().Release(n->base, n->size);
    MemFree(n);
    n = next;
  }
  m_clusters = nullptr;
  delete this;
}

}  // namespace OS

uint8_t* CPageBuffer::Allocate(size_t size) {
  Release();
  if (size == 0) ThrowEngineError(ErrorInvalidParam);
  void* base = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) ThrowEngineError(ErrorOutOfMemory);
  m_data = static_cast<uint8_t*>(base);
  m_size = size;
  return m_data;
}

void CPageBuffer::Release() {
  if (m_data) munmap(m_data, m_size);
  m_data = nullptr;
  m_size = 0;
}

}  // namespace TQ
