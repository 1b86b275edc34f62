/*
 * Builds the shared text blocks behind HString and converts UTF-8 into them. Constructors copy the
 * characters into one malloc block with a count of 1; copies add to the count, and the destructor
 * that takes it to zero frees the block. The text is not written after construction, so sharers
 * read it without a lock.
 */
#include "platform/rt/hstring.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/foundation/text/utf8.h"
#include "platform/runtime_object.h"

namespace TQ::Platform {

struct HString::Block {
  std::atomic<uint32_t> count;
  uint32_t length;
  char16_t text[1];
};

HString::HString(const char16_t* text, size_t length) {
  if (length == 0) return;
  if (length > 0x7FFFFFFFu) ThrowRuntimeError(kInvalidArgument);
  // Header, text and terminator share one allocation: with an 8-byte header, 3 units take 8 + 4 *
  // 2 = 16 bytes.
  void* memory = std::malloc(offsetof(Block, text) + (length + 1) * sizeof(char16_t));
  if (!memory) throw std::bad_alloc();
  Block* block = static_cast<Block*>(memory);
  new (&block->count) std::atomic<uint32_t>(1);
  block->length = static_cast<uint32_t>(length);
  std::memcpy(block->text, text, length * sizeof(char16_t));
  block->text[length] = 0;
  m_block = block;
}

HString::HString(const char16_t* text) : HString(text, text ? std::char_traits<char16_t>::length(text) : 0) {}

HString::HString(const HString& o) noexcept : m_block(o.m_block) {
  if (m_block) m_block->count.fetch_add(1, std::memory_order_relaxed);
}

HString::~HString() {
  if (m_block && m_block->count.fetch_sub(1, std::memory_order_acq_rel) == 1) std::free(m_block);
}

const char16_t* HString::Data() const noexcept { return m_block ? m_block->text : u""; }
uint32_t HString::Length() const noexcept { return m_block ? m_block->length : 0; }

HString HString::FromUtf8(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    uint32_t c = *p;
    int extra = 0;
    uint32_t min = 0;
    if (c < 0x80) {
      ++p;
      out.push_back(static_cast<char16_t>(c));
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1, c &= 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2, c &= 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3, c &= 0x07, min = 0x10000;
    } else {
      ++p;
      out.push_back(u'\uFFFD');
      continue;
    }
    const unsigned char* q = p + 1;
    // A sequence cut off by the end of the input fails before any byte past it is read.
    bool ok = end - p > extra;
    for (int i = 0; ok && i < extra; ++i, ++q) {
      if ((*q & 0xC0) != 0x80)
        ok = false;
      else
        c = (c << 6) | (*q & 0x3F);
    }
    // The minimum rejects overlong forms: C0 80 decodes to 0, below 0x80. Only one byte is
    // skipped, so E2 41 gives U+FFFD and then "A".
    if (!ok || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      ++p;
      out.push_back(u'\uFFFD');
      continue;
    }
    p = q;
    if (c >= 0x10000) {
      // U+1F600 leaves 0xF600, which splits into D83D and DE00.
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return HString(out.data(), out.size());
}

std::string HString::ToUtf8() const { return Utf16ToUtf8(View()); }

}  // namespace TQ::Platform
