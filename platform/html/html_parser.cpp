#include "platform/html/html_parser.h"

#include <gumbo.h>
#include <pthread.h>
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace TQ::Platform {
namespace {

// Room for the library's parse of documents nested about a million elements deep.
constexpr size_t kParserStackBytes = size_t{256} << 20;

// The parser's memory, carved from aligned chunks and given back with them: the tree goes at
// once instead of node by node, which the library does by a recursion as deep as the page (on a
// page nested a million deep, a hundred megabytes of stack). Each chunk holds blocks of one size
// class, named in the chunk's header, so blocks carry no header of their own; freed blocks are
// kept in lists by class and reused while the parse runs. A block above the largest class has a
// chunk of its own. Chunks are mapped from the system and unmapped when they go, so the memory
// of a large parse returns at once rather than staying in the heap of the parse's thread.
class CParserArena {
 public:
  CParserArena() = default;
  CParserArena(const CParserArena&) = delete;
  CParserArena& operator=(const CParserArena&) = delete;
  ~CParserArena() {
    for (void* slab : m_slabs) Unmap(slab, kChunkBytes * kChunksPerSlab);
    while (m_large) {
      Chunk* next = m_large->next;
      Unmap(m_large, m_large->bytes);
      m_large = next;
    }
  }

  static void* Allocate(void* arena, size_t size) { return static_cast<CParserArena*>(arena)->Get(size); }
  static void Deallocate(void* arena, void* block) { static_cast<CParserArena*>(arena)->Put(block); }

 private:
  struct alignas(64) Chunk {
    size_t sizeClass;
    // The list of large chunks, and the bytes mapped for one.
    Chunk* previous;
    Chunk* next;
    size_t bytes;
  };
  static constexpr size_t kChunkBytes = size_t{64} << 10;
  // Chunks come from slabs of this many, one aligned allocation each.
  static constexpr size_t kChunksPerSlab = 32;
  static constexpr size_t kLarge = ~size_t{0};
  // 16-byte steps up to 256 bytes, then powers of two up to 16 KiB.
  static constexpr size_t kClasses = 16 + 6;

  static size_t ClassBytes(size_t sizeClass) {
    return sizeClass < 16 ? 16 * (sizeClass + 1) : size_t{512} << (sizeClass - 16);
  }
  static size_t ClassOf(size_t size) {
    if (size <= 256) return size == 0 ? 0 : (size - 1) / 16;
    size_t sizeClass = 16;
    while (sizeClass < kClasses && ClassBytes(sizeClass) < size) ++sizeClass;
    return sizeClass;
  }

  void* Get(size_t size) {
    const size_t sizeClass = ClassOf(size);
    if (sizeClass >= kClasses) {
      if (size > SIZE_MAX - sizeof(Chunk) - kChunkBytes) return nullptr;
      const size_t bytes = (sizeof(Chunk) + size + kChunkBytes - 1) / kChunkBytes * kChunkBytes;
      auto* chunk = static_cast<Chunk*>(MapAligned(bytes));
      if (!chunk) return nullptr;
      *chunk = {kLarge, nullptr, m_large, bytes};
      if (m_large) m_large->previous = chunk;
      m_large = chunk;
      return chunk + 1;
    }
    if (void* free = m_free[sizeClass]) {
      std::memcpy(&m_free[sizeClass], free, sizeof(void*));
      return free;
    }
    const size_t bytes = ClassBytes(sizeClass);
    if (m_left[sizeClass] < bytes) {
      if (m_slabLeft == 0) {
        void* slab = MapAligned(kChunkBytes * kChunksPerSlab);
        if (!slab) return nullptr;
        m_slabs.push_back(slab);
        m_slabNext = static_cast<uint8_t*>(slab);
        m_slabLeft = kChunksPerSlab;
      }
      auto* chunk = reinterpret_cast<Chunk*>(m_slabNext);
      m_slabNext += kChunkBytes;
      --m_slabLeft;
      *chunk = {sizeClass, nullptr, nullptr, 0};
      m_next[sizeClass] = reinterpret_cast<uint8_t*>(chunk + 1);
      m_left[sizeClass] = kChunkBytes - sizeof(Chunk);
    }
    void* block = m_next[sizeClass];
    m_next[sizeClass] += bytes;
    m_left[sizeClass] -= bytes;
    return block;
  }

  // `bytes` (a multiple of the chunk size) mapped at a chunk boundary, or null.
  static void* MapAligned(size_t bytes) {
    if (bytes > SIZE_MAX - kChunkBytes) return nullptr;
    const size_t span = bytes + kChunkBytes;
    void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = (start + kChunkBytes - 1) & ~(uintptr_t{kChunkBytes} - 1);
    if (aligned > start) munmap(mapped, aligned - start);
    const uintptr_t end = start + span;
    if (end > aligned + bytes) munmap(reinterpret_cast<void*>(aligned + bytes), end - (aligned + bytes));
    return reinterpret_cast<void*>(aligned);
  }
  static void Unmap(void* block, size_t bytes) { munmap(block, bytes); }

  void Put(void* block) {
    if (!block) return;
    auto* chunk = reinterpret_cast<Chunk*>(reinterpret_cast<uintptr_t>(block) & ~(kChunkBytes - 1));
    if (chunk->sizeClass == kLarge) {
      if (chunk->previous) {
        chunk->previous->next = chunk->next;
      } else {
        m_large = chunk->next;
      }
      if (chunk->next) chunk->next->previous = chunk->previous;
      Unmap(chunk, chunk->bytes);
      return;
    }
    std::memcpy(block, &m_free[chunk->sizeClass], sizeof(void*));
    m_free[chunk->sizeClass] = block;
  }

  std::vector<void*> m_slabs;
  uint8_t* m_slabNext = nullptr;
  size_t m_slabLeft = 0;
  uint8_t* m_next[kClasses] = {};
  size_t m_left[kClasses] = {};
  void* m_free[kClasses] = {};
  Chunk* m_large = nullptr;
};

struct ParseJob {
  const char* text;
  size_t length;
  CParserArena* arena;
  GumboOutput* output;
};

void* RunParse(void* data) {
  auto* job = static_cast<ParseJob*>(data);
  GumboOptions options = kGumboDefaultOptions;
  // Parse errors are not read; keeping them costs memory on broken pages.
  options.max_errors = 0;
  options.allocator = &CParserArena::Allocate;
  options.deallocator = &CParserArena::Deallocate;
  options.userdata = job->arena;
  job->output = gumbo_parse_with_options(&options, job->text, job->length);
  return nullptr;
}

const GumboNode* Node(const HtmlNodeRecord* node) { return reinterpret_cast<const GumboNode*>(node); }

const GumboVector* Children(const HtmlNodeRecord* node) {
  const GumboNode* n = Node(node);
  switch (n->type) {
    case GUMBO_NODE_DOCUMENT:
      return &n->v.document.children;
    case GUMBO_NODE_ELEMENT:
    case GUMBO_NODE_TEMPLATE:
      return &n->v.element.children;
    default:
      return nullptr;
  }
}

const GumboAttribute* Attribute(const HtmlNodeRecord* element, size_t index) {
  const GumboNode* n = Node(element);
  if (n->type != GUMBO_NODE_ELEMENT && n->type != GUMBO_NODE_TEMPLATE) return nullptr;
  if (index >= n->v.element.attributes.length) return nullptr;
  return static_cast<const GumboAttribute*>(n->v.element.attributes.data[index]);
}

}  // namespace

bool RunOnLargeStack(void* (*work)(void*), void* data) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  pthread_t thread;
  const bool started = pthread_attr_setstacksize(&attributes, kParserStackBytes) == 0 &&
                       pthread_create(&thread, &attributes, work, data) == 0;
  pthread_attr_destroy(&attributes);
  if (!started) return false;
  pthread_join(thread, nullptr);
  return true;
}

// A parse: the library's output and the memory it lives in.
struct HtmlOutput {
  CParserArena arena;
  GumboOutput* output = nullptr;
};

HtmlOutput* ParseHtml(const char* text, size_t length) {
  auto* result = new (std::nothrow) HtmlOutput;
  if (!result) return nullptr;
  ParseJob job{text, length, &result->arena, nullptr};
  if (!RunOnLargeStack(RunParse, &job) || !job.output) {
    delete result;
    return nullptr;
  }
  result->output = job.output;
  return result;
}

void ReleaseHtml(HtmlOutput* output) {
  // Everything the parse allocated goes with its arena.
  delete output;
}

HtmlNodeRecord* HtmlRoot(HtmlOutput* output) {
  if (!output || !output->output) return nullptr;
  return reinterpret_cast<HtmlNodeRecord*>(output->output->root);
}

HtmlNodeType HtmlTypeOf(const HtmlNodeRecord* node) {
  switch (Node(node)->type) {
    case GUMBO_NODE_ELEMENT:
      return HtmlNodeType::Element;
    case GUMBO_NODE_TEXT:
      return HtmlNodeType::Text;
    case GUMBO_NODE_CDATA:
      return HtmlNodeType::CData;
    case GUMBO_NODE_COMMENT:
      return HtmlNodeType::Comment;
    case GUMBO_NODE_WHITESPACE:
      return HtmlNodeType::Whitespace;
    case GUMBO_NODE_TEMPLATE:
      return HtmlNodeType::Template;
    default:
      return HtmlNodeType::Document;
  }
}

size_t HtmlChildCount(const HtmlNodeRecord* node) {
  const GumboVector* children = Children(node);
  return children ? children->length : 0;
}

HtmlNodeRecord* HtmlChildAt(const HtmlNodeRecord* node, size_t index) {
  const GumboVector* children = Children(node);
  if (!children || index >= children->length) return nullptr;
  return static_cast<HtmlNodeRecord*>(children->data[index]);
}

const char* HtmlKnownTagName(const HtmlNodeRecord* element) {
  const GumboNode* n = Node(element);
  if (n->type != GUMBO_NODE_ELEMENT && n->type != GUMBO_NODE_TEMPLATE) return nullptr;
  if (n->v.element.tag == GUMBO_TAG_UNKNOWN) return nullptr;
  return gumbo_normalized_tagname(n->v.element.tag);
}

uint32_t HtmlKnownTagIndex(const HtmlNodeRecord* element) {
  const GumboNode* n = Node(element);
  if (n->type != GUMBO_NODE_ELEMENT && n->type != GUMBO_NODE_TEMPLATE) return HtmlKnownTagCount();
  if (n->v.element.tag >= GUMBO_TAG_UNKNOWN) return HtmlKnownTagCount();
  return static_cast<uint32_t>(n->v.element.tag);
}

uint32_t HtmlKnownTagCount() { return static_cast<uint32_t>(GUMBO_TAG_UNKNOWN); }

const char* HtmlOriginalTag(const HtmlNodeRecord* element, size_t& length) {
  length = 0;
  const GumboNode* n = Node(element);
  if (n->type != GUMBO_NODE_ELEMENT && n->type != GUMBO_NODE_TEMPLATE) return nullptr;
  length = n->v.element.original_tag.length;
  return n->v.element.original_tag.data;
}

size_t HtmlStartOffset(const HtmlNodeRecord* element) {
  const GumboNode* n = Node(element);
  if (n->type != GUMBO_NODE_ELEMENT && n->type != GUMBO_NODE_TEMPLATE) return 0;
  return n->v.element.start_pos.offset;
}

char* HtmlNodeText(HtmlNodeRecord* node) {
  GumboNode* n = reinterpret_cast<GumboNode*>(node);
  switch (n->type) {
    case GUMBO_NODE_TEXT:
    case GUMBO_NODE_WHITESPACE:
    case GUMBO_NODE_CDATA:
    case GUMBO_NODE_COMMENT:
      // The library hands its text out as const but owns a writable copy.
      return const_cast<char*>(n->v.text.text);
    default:
      return nullptr;
  }
}

size_t HtmlAttributeCount(const HtmlNodeRecord* element) {
  const GumboNode* n = Node(element);
  if (n->type != GUMBO_NODE_ELEMENT && n->type != GUMBO_NODE_TEMPLATE) return 0;
  return n->v.element.attributes.length;
}

const char* HtmlAttributeName(const HtmlNodeRecord* element, size_t index) {
  const GumboAttribute* attribute = Attribute(element, index);
  return attribute ? attribute->name : nullptr;
}

const char* HtmlAttributeOriginalName(const HtmlNodeRecord* element, size_t index, size_t& length) {
  length = 0;
  const GumboAttribute* attribute = Attribute(element, index);
  if (!attribute) return nullptr;
  length = attribute->original_name.length;
  return attribute->original_name.data;
}

const char* HtmlAttributeValue(const HtmlNodeRecord* element, size_t index) {
  const GumboAttribute* attribute = Attribute(element, index);
  return attribute ? attribute->value : nullptr;
}

}  // namespace TQ::Platform
