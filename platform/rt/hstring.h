#pragma once
// The runtime's string: immutable UTF-16 text shared by reference. The empty string and the null
// string are one value: an empty HString holds no storage at all.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace TQ::Platform {

class HString {
 public:
  HString() noexcept = default;
  // Copies the text; raises std::bad_alloc when it cannot, and kInvalidArgument above 2^31 units.
  HString(const char16_t* text, size_t length);
  explicit HString(std::u16string_view text) : HString(text.data(), text.size()) {}
  // Zero-terminated text; null gives the empty string.
  explicit HString(const char16_t* text);
  HString(const HString& o) noexcept;
  HString(HString&& o) noexcept : m_block(o.m_block) { o.m_block = nullptr; }
  HString& operator=(HString o) noexcept {
    std::swap(m_block, o.m_block);
    return *this;
  }
  ~HString();

  // Well-formed UTF-8 in, UTF-16 out; an ill-formed sequence becomes U+FFFD.
  static HString FromUtf8(std::string_view text);
  std::string ToUtf8() const;

  // Never null: the empty string gives u"".
  const char16_t* Data() const noexcept;
  uint32_t Length() const noexcept;
  bool IsEmpty() const noexcept { return m_block == nullptr; }
  std::u16string_view View() const noexcept { return {Data(), Length()}; }

  friend bool operator==(const HString& a, const HString& b) noexcept { return a.View() == b.View(); }
  friend bool operator!=(const HString& a, const HString& b) noexcept { return !(a == b); }

 private:
  struct Block;
  Block* m_block = nullptr;
};

}  // namespace TQ::Platform
