#include "engine/pdf/filters/jbig2/jbig2_filter.h"

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdint>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/memory.h"
#include "engine/foundation/memory/tq_array.h"
#include "engine/foundation/streams/stream.h"
#include "engine/pdf/filters/filter_limits.h"
#include "engine/pdf/filters/image_output.h"
#include "platform/library_loader.h"

// The library's header defines `inline` away for old C compilers; it comes last, and the
// keyword is given back to C++ after it.
// clang-format off
#include <jbig2.h>
#ifdef inline
#undef inline
#endif
// clang-format on

namespace TQ {
namespace Filters {

namespace {

// The decoder library, loaded on the first JBIG2 image: few files have one, and every run would
// pay for loading it at start.
#define TQ_JBIG2_FUNCTIONS(X) \
  X(jbig2_complete_page)      \
  X(jbig2_ctx_free)           \
  X(jbig2_ctx_new_imp)        \
  X(jbig2_data_in)            \
  X(jbig2_global_ctx_free)    \
  X(jbig2_make_global_ctx)    \
  X(jbig2_page_out)           \
  X(jbig2_release_page)

struct Jbig2Api {
#define TQ_JBIG2_POINTER(name) decltype(&::name) name;
  TQ_JBIG2_FUNCTIONS(TQ_JBIG2_POINTER)
#undef TQ_JBIG2_POINTER
};

// ErrorNotImplemented when the library or one of its entry points cannot be found.
const Jbig2Api& Jbig2() {
  static const Jbig2Api* api = []() -> const Jbig2Api* {
    void* module = Platform::OpenLibrary("libjbig2dec.so.0");
    if (!module) return nullptr;
    static Jbig2Api loaded{};
    bool ok = true;
#define TQ_JBIG2_BIND(name) ok = ok && Platform::BindSymbol(module, #name, loaded.name);
    TQ_JBIG2_FUNCTIONS(TQ_JBIG2_BIND)
#undef TQ_JBIG2_BIND
    return ok ? &loaded : nullptr;
  }();
  if (!api) ThrowEngineError(ErrorNotImplemented);
  return *api;
}

// Room that the decoder needs beside the page itself: symbol and pattern dictionaries, region
// bitmaps, the arithmetic decoder's contexts. The page's own size shows only once its
// information segment is decoded, so the room is sized for the largest page the pixel limit
// lets through.
constexpr uint64_t kWorkingRoom = uint64_t{64} << 20;
constexpr uint64_t kPageCopies = 16;

// The decoder reports a message for each symbol, height class and region it works through.
// Damaged data can send it round such a loop for billions of turns (an arithmetic decoder fed
// past the end of its data never runs dry); a call that reports far more messages than its
// input could describe is stopped.
constexpr uint64_t kBaseMessages = 200000;
constexpr uint64_t kMessagesPerByte = 64;

// The decoder's memory: engine memory, never an exception (the library is C), a cap on the
// bytes held at once, and every block on a list. Page headers from the file can ask for any
// size; past the cap the library gets null and gives up on what it was decoding. The list lets
// a decoder that was stopped in the middle of its work be released without its help.
struct Block {
  Block* prev;
  Block* next;
  size_t size;
};
constexpr size_t kHeader =
    (sizeof(Block) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);

class CDecoderMemory {
 public:
  CDecoderMemory(uint64_t cap, uint64_t messageLimit) : m_cap(cap), m_messageLimit(messageLimit) {
    m_pub.alloc = Alloc;
    m_pub.free = Free;
    m_pub.realloc = Realloc;
    m_head.prev = m_head.next = &m_head;
    m_head.size = 0;
  }
  // Whatever the decoder still holds (all of it, when it was stopped).
  ~CDecoderMemory() {
    while (m_head.next != &m_head) {
      Block* block = m_head.next;
      Unlink(block);
      Release(block);
    }
  }
  CDecoderMemory(const CDecoderMemory&) = delete;
  CDecoderMemory& operator=(const CDecoderMemory&) = delete;

  Jbig2Allocator* Allocator() { return &m_pub; }
  bool Refused() const { return m_refused; }
  bool Stopped() const { return m_stopped; }
  // The decoder reported a fatal error: it gave up on a segment, and on the rest of the data.
  bool Failed() const { return m_failed; }
  void SetFailed() { m_failed = true; }

  // Runs one decoder call that may work for long; false when the message limit stopped it.
  // Nothing in this frame needs destroying, and the frames skipped by the jump are the
  // library's own (C), whose memory the block list still knows.
  template <class Call>
  bool Guard(Call call) {
    jmp_buf jump;
    m_jump = &jump;
    if (setjmp(jump)) {
      m_jump = nullptr;
      m_stopped = true;
      return false;
    }
    call();
    m_jump = nullptr;
    return true;
  }

  static void OnMessage(void* data, const char*, Jbig2Severity severity, uint32_t) {
    auto* self = static_cast<CDecoderMemory*>(data);
    if (severity == JBIG2_SEVERITY_FATAL) self->m_failed = true;
    if (++self->m_messages > self->m_messageLimit && self->m_jump) std::longjmp(*self->m_jump, 1);
  }

 private:
  static CDecoderMemory* Self(Jbig2Allocator* a) {
    return reinterpret_cast<CDecoderMemory*>(reinterpret_cast<uint8_t*>(a) - offsetof(CDecoderMemory, m_pub));
  }
  static Block* BlockOf(void* p) { return reinterpret_cast<Block*>(static_cast<uint8_t*>(p) - kHeader); }
  static void* Payload(Block* b) { return reinterpret_cast<uint8_t*>(b) + kHeader; }

  bool Admit(uint64_t more) {
    if (more > m_cap - m_held || more > SIZE_MAX - kHeader) {
      m_refused = true;
      return false;
    }
    return true;
  }
  void Link(Block* b) {
    b->prev = &m_head;
    b->next = m_head.next;
    m_head.next->prev = b;
    m_head.next = b;
    m_held += b->size;
  }
  void Unlink(Block* b) {
    b->prev->next = b->next;
    b->next->prev = b->prev;
    m_held -= b->size;
  }
  static void Release(Block* b) noexcept {
    try {
      MemFree(b);
    } catch (...) {
    }
  }

  static void* Alloc(Jbig2Allocator* a, size_t size) {
    CDecoderMemory* self = Self(a);
    if (!self->Admit(size)) return nullptr;
    Block* b = nullptr;
    try {
      b = static_cast<Block*>(OS::CMemory::Instance().Alloc(size + kHeader, false));
    } catch (...) {
      self->m_refused = true;
      return nullptr;
    }
    b->size = size;
    self->Link(b);
    return Payload(b);
  }

  static void Free(Jbig2Allocator* a, void* p) {
    if (!p) return;
    Block* b = BlockOf(p);
    Self(a)->Unlink(b);
    Release(b);
  }

  static void* Realloc(Jbig2Allocator* a, void* p, size_t size) {
    if (!p) return Alloc(a, size);
    CDecoderMemory* self = Self(a);
    Block* b = BlockOf(p);
    if (size > b->size && !self->Admit(size - b->size)) return nullptr;
    if (size > SIZE_MAX - kHeader) {
      self->m_refused = true;
      return nullptr;
    }
    // Off the list while it may move; back on it either way.
    self->Unlink(b);
    Block* moved = nullptr;
    try {
      moved = static_cast<Block*>(OS::CMemory::Instance().Realloc(b, size + kHeader));
    } catch (...) {
      self->m_refused = true;
      self->Link(b);
      return nullptr;
    }
    moved->size = size;
    self->Link(moved);
    return Payload(moved);
  }

  Jbig2Allocator m_pub;
  Block m_head;
  uint64_t m_cap;
  uint64_t m_held = 0;
  bool m_refused = false;
  uint64_t m_messages = 0;
  uint64_t m_messageLimit;
  jmp_buf* m_jump = nullptr;
  bool m_stopped = false;
  bool m_failed = false;
};

// Owns the contexts and the page of one decode call. A decoder that was stopped is left alone:
// its state is half-made, and its memory goes back with CDecoderMemory.
struct Contexts {
  CDecoderMemory* memory = nullptr;
  Jbig2Ctx* page = nullptr;
  Jbig2GlobalCtx* global = nullptr;
  Jbig2Image* image = nullptr;
  Contexts() = default;
  Contexts(const Contexts&) = delete;
  Contexts& operator=(const Contexts&) = delete;
  ~Contexts() {
    if (memory->Stopped()) return;
    if (image) Jbig2().jbig2_release_page(page, image);
    if (page) Jbig2().jbig2_ctx_free(page);
    if (global) Jbig2().jbig2_global_ctx_free(global);
  }
};

// Feeds `stream` from its start in chunks; stops at the first segment the library refuses.
// False when the decoder had to be stopped.
bool Feed(CDecoderMemory& memory, Jbig2Ctx* ctx, IStream* stream) {
  stream->Rewind();
  const uint64_t size = stream->GetSize();
  if (size == 0) return true;
  tq_array<uint8_t> buffer;
  buffer.Resize(static_cast<uint32_t>(std::min<uint64_t>(StandardChunkSize(), size)), false);
  for (;;) {
    const uint32_t n = stream->Read(buffer.Data(), buffer.Capacity());
    if (n == 0) return true;
    int result = 0;
    if (!memory.Guard([&] { result = Jbig2().jbig2_data_in(ctx, buffer.Data(), n); })) return false;
    if (result < 0) {
      memory.SetFailed();
      return true;
    }
  }
}

// A decoding context over `memory` (the library's jbig2_ctx_new, which hands its version along).
Jbig2Ctx* NewContext(CDecoderMemory& memory, Jbig2GlobalCtx* global) {
  return Jbig2().jbig2_ctx_new_imp(memory.Allocator(), JBIG2_OPTIONS_EMBEDDED, global,
                                   CDecoderMemory::OnMessage, &memory, JBIG2_VERSION_MAJOR,
                                   JBIG2_VERSION_MINOR);
}

}  // namespace

void CJbig2Filter::Decode(IStream* in, IStream* out) {
  if (!in || !out) ThrowEngineError(ErrorInvalidParam);
  in->Rewind();
  ISmartPtr<IStream> globals = GetStreamParam("JBIG2Globals");
  const int32_t knownWidth = GetIntParam("Width", 0);
  const int32_t knownHeight = GetIntParam("Height", 0);
  CheckBitsPerComponent(GetIntParam("BitsPerComponent", 0), {1});
  if (in->GetSize() == 0) return;
  // A dictionary too large for the pixel limit is refused before anything is decoded.
  CheckImageSize(0, 0, 0, knownWidth, knownHeight);

  uint64_t cap = GetDecodeLimit();
  uint64_t room = 0;
  if (!__builtin_mul_overflow(GetPixelLimit() / 8 + 1, kPageCopies, &room) &&
      !__builtin_add_overflow(room, kWorkingRoom, &room)) {
    cap = std::min(cap, room);
  }
  const uint64_t inputBytes = in->GetSize() + (globals ? globals->GetSize() : 0);
  CDecoderMemory memory(cap, kBaseMessages + std::min<uint64_t>(inputBytes, UINT32_MAX) * kMessagesPerByte);
  Contexts contexts;
  contexts.memory = &memory;
  contexts.page = NewContext(memory, nullptr);
  if (!contexts.page) ThrowEngineError(ErrorOutOfMemory);
  bool finished = true;
  if (globals) {
    finished = Feed(memory, contexts.page, globals.Get());
    if (finished) {
      contexts.global = Jbig2().jbig2_make_global_ctx(contexts.page);
      contexts.page = NewContext(memory, contexts.global);
      if (!contexts.page) ThrowEngineError(ErrorOutOfMemory);
    }
  }
  if (finished) finished = Feed(memory, contexts.page, in);
  if (finished) finished = memory.Guard([&] { Jbig2().jbig2_complete_page(contexts.page); });
  // A decoder that had to be stopped holds no page worth having.
  if (!finished) ThrowEngineError(ErrorInvalidFormat);
  contexts.image = Jbig2().jbig2_page_out(contexts.page);
  if (memory.Refused()) ThrowEngineError(ErrorOutOfMemory);
  Jbig2Image* image = contexts.image;
  // What the decoder made before it gave up is drawn, and counted as incomplete.
  if (memory.Failed()) NoteIncompleteDecode();
  if (!image || !image->data) return;

  const uint64_t bytes = uint64_t{image->stride} * image->height;
  CheckImageSize(image->width, image->height, bytes, knownWidth, knownHeight);
  // The library marks black with 1; device grey of 1 bit marks it with 0.
  uint8_t* data = image->data;
  for (uint64_t i = 0; i < bytes; ++i) data[i] = static_cast<uint8_t>(~data[i]);
  for (uint64_t done = 0; done < bytes;) {
    const auto n = static_cast<uint32_t>(std::min<uint64_t>(bytes - done, uint64_t{1} << 30));
    out->Write(data + done, n);
    done += n;
  }
}

}  // namespace Filters
}  // namespace TQ
