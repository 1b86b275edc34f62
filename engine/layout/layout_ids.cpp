/*
 * Makes GUID text for new layout objects and screens names before they become archive entries; the
 * two jobs share no state.
 */
#include "engine/layout/layout_ids.h"

#include <chrono>
#include <random>

#include "engine/os/system_tools.h"

namespace TQ {
namespace Layout {

namespace {

WString Widen(const AString& text) { return WString(text.begin(), text.end()); }

AString FallbackGuid() {
  // Each thread has its own generator, so concurrent calls need no lock.
  thread_local std::mt19937_64 generator(
      std::random_device{}() ^
      static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  static constexpr char kHex[] = "0123456789abcdef";
  AString text;
  uint64_t bits[2] = {generator(), generator()};
  for (int i = 0; i < 32; ++i) {
    if (i == 8 || i == 12 || i == 16 || i == 20) text.push_back('-');
    // Sixteen digits come from each 64-bit word, lowest four bits first: i = 17 reads bits[1]
    // shifted right by 4.
    text.push_back(kHex[(bits[i / 16] >> ((i % 16) * 4)) & 15]);
  }
  return text;
}

}  // namespace

WString NewLayoutId() {
  AString guid = OS::CSystemTools::Instance()->CreateGuidText();
  if (guid.empty()) guid = FallbackGuid();
  return Widen(guid);
}

bool IsValidEntryName(std::u16string_view name) {
  if (name.empty() || name.size() > 100 || name.front() == u'.') return false;
  AString folded;
  for (char16_t c : name) {
    const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                    c == u'.' || c == u'_' || c == u'-';
    if (!ok) return false;
    folded.push_back(static_cast<char>(c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c));
  }
  // Compared after folding, so Layout.XML is refused like layout.xml and cannot clash with that
  // part where file names ignore case.
  for (const char* reserved : {"package.xml", "layout.xml", "provider.xml", "source.pdf", "deco.pdf"})
    if (folded == reserved) return false;
  return true;
}

}  // namespace Layout
}  // namespace TQ
