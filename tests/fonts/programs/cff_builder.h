#pragma once
// Writes small CFF programs byte by byte for the tests: name-keyed or CID-keyed, with any Top
// DICT, Private DICT, charset, FDSelect and subroutines, so that structures real tools never
// write (and hostile ones) can be made as easily as ordinary ones. Offsets in DICTs use the
// five-byte integer form, so the layout never shifts.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace TQ::OutlineTests {

// Type 2 charstring and DICT pieces.
inline std::string Op(int op) { return std::string(1, char(op)); }
inline std::string Op2(int op) { return std::string{char(12), char(op)}; }
// A charstring integer (-32768 to 32767), in the shortest form; within ±1131 the form is the same
// in Type 1 and Type 2 charstrings.
inline std::string N(int v) {
  if (v >= -107 && v <= 107) return std::string(1, char(v + 139));
  if (v >= 108 && v <= 1131) return std::string{char(247 + ((v - 108) >> 8)), char((v - 108) & 0xFF)};
  if (v <= -108 && v >= -1131) return std::string{char(251 + ((-v - 108) >> 8)), char((-v - 108) & 0xFF)};
  return std::string{char(28), char((v >> 8) & 0xFF), char(v & 0xFF)};
}
// A charstring 16.16 fixed number.
inline std::string Fixed(double v) {
  const int32_t f = static_cast<int32_t>(std::lround(v * 65536));
  return std::string{char(255), char(f >> 24), char(f >> 16), char(f >> 8), char(f)};
}
// A DICT integer in its five-byte form.
inline std::string Int5(int64_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  return std::string{char(29), char(u >> 24), char(u >> 16), char(u >> 8), char(u)};
}
// A DICT real number, written as nibbles of its decimal text.
inline std::string Real(const std::string& text) {
  std::vector<int> nibbles;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') nibbles.push_back(c - '0');
    if (c == '.') nibbles.push_back(0xA);
    if (c == '-') nibbles.push_back(0xE);
    if (c == 'E' && i + 1 < text.size() && text[i + 1] == '-')
      nibbles.push_back(0xC), ++i;
    else if (c == 'E')
      nibbles.push_back(0xB);
  }
  nibbles.push_back(0xF);
  if (nibbles.size() % 2) nibbles.push_back(0xF);
  std::string out(1, char(30));
  for (size_t i = 0; i < nibbles.size(); i += 2) out += char((nibbles[i] << 4) | nibbles[i + 1]);
  return out;
}

inline std::string CffIndex(const std::vector<std::string>& items) {
  std::string out;
  const size_t count = items.size();
  out += char(count >> 8), out += char(count & 0xFF);
  if (count == 0) return out;
  out += char(4);
  uint32_t offset = 1;
  auto put = [&](uint32_t v) {
    out += char(v >> 24), out += char(v >> 16), out += char(v >> 8), out += char(v);
  };
  put(offset);
  for (const std::string& item : items) put(offset += static_cast<uint32_t>(item.size()));
  for (const std::string& item : items) out += item;
  return out;
}

struct CffFontDictLayout {
  std::string topExtra;      // more Font DICT entries (FontMatrix …)
  std::string privateExtra;  // Private DICT entries (defaultWidthX …)
  std::vector<std::string> subrs;
};

struct CffLayout {
  std::string name = "TestCFF";
  std::vector<std::string> strings;  // the String INDEX (SIDs from 391)
  std::vector<std::string> charstrings;
  std::vector<std::string> globalSubrs;
  std::string topExtra;    // more Top DICT entries
  std::string charset;     // the charset bytes; empty: charset offset 0 (ISOAdobe)
  std::string encoding;    // the encoding bytes; empty: Standard
  CffFontDictLayout font;  // name-keyed: the Top DICT's Private DICT and subroutines
  bool cid = false;
  uint32_t cidCount = 0;                     // CID-keyed: written when not 0
  std::string fdSelect;                      // CID-keyed
  std::vector<CffFontDictLayout> fontDicts;  // CID-keyed
};

// The Private DICT of `fd` placed at `at`, followed by its subroutines.
inline std::string CffPrivate(const CffFontDictLayout& fd, size_t& size) {
  std::string dict = fd.privateExtra;
  if (!fd.subrs.empty()) dict += Int5(static_cast<int64_t>(dict.size() + 6)) + Op(19);
  size = dict.size();
  if (!fd.subrs.empty()) dict += CffIndex(fd.subrs);
  return dict;
}

inline std::string BuildCff(const CffLayout& layout) {
  const std::string header{char(1), char(0), char(4), char(4)};
  const std::string names = CffIndex({layout.name});
  std::vector<std::string> strings = layout.strings;
  if (layout.cid) strings.insert(strings.begin(), {"Adobe", "Identity"});
  const std::string stringIndex = CffIndex(strings);
  const std::string gsubrs = CffIndex(layout.globalSubrs);

  // The Top DICT's size does not depend on the offsets it holds.
  auto makeTop = [&](size_t charset, size_t encoding, size_t charStrings, size_t privateSize,
                     size_t privateAt, size_t fdSelect, size_t fdArray) {
    std::string top = layout.topExtra;
    if (layout.cid) {
      top += Int5(391) + Int5(392) + Int5(0) + Op2(30);
      if (layout.cidCount) top += Int5(layout.cidCount) + Op2(34);
      top += Int5(static_cast<int64_t>(fdSelect)) + Op2(37) + Int5(static_cast<int64_t>(fdArray)) + Op2(36);
    }
    if (!layout.charset.empty()) top += Int5(static_cast<int64_t>(charset)) + Op(15);
    if (!layout.encoding.empty()) top += Int5(static_cast<int64_t>(encoding)) + Op(16);
    top += Int5(static_cast<int64_t>(charStrings)) + Op(17);
    if (!layout.cid)
      top += Int5(static_cast<int64_t>(privateSize)) + Int5(static_cast<int64_t>(privateAt)) + Op(18);
    return top;
  };
  const size_t topSize = CffIndex({makeTop(0, 0, 0, 0, 0, 0, 0)}).size();
  size_t at = header.size() + names.size() + topSize + stringIndex.size() + gsubrs.size();
  const size_t charsetAt = at;
  at += layout.charset.size();
  const size_t encodingAt = at;
  at += layout.encoding.size();
  const size_t fdSelectAt = at;
  if (layout.cid) at += layout.fdSelect.size();
  const std::string charStrings = CffIndex(layout.charstrings);
  const size_t charStringsAt = at;
  at += charStrings.size();

  std::string tail;
  size_t privateSize = 0, privateAt = 0, fdArrayAt = 0;
  if (!layout.cid) {
    privateAt = at;
    tail = CffPrivate(layout.font, privateSize);
  } else {
    std::vector<std::string> privates;
    std::vector<size_t> sizes, offsets;
    size_t p = at;
    for (const CffFontDictLayout& fd : layout.fontDicts) {
      size_t size = 0;
      privates.push_back(CffPrivate(fd, size));
      sizes.push_back(size);
      offsets.push_back(p);
      p += privates.back().size();
    }
    for (const std::string& priv : privates) tail += priv;
    fdArrayAt = p;
    std::vector<std::string> dicts;
    for (size_t i = 0; i < layout.fontDicts.size(); ++i)
      dicts.push_back(layout.fontDicts[i].topExtra + Int5(static_cast<int64_t>(sizes[i])) +
                      Int5(static_cast<int64_t>(offsets[i])) + Op(18));
    tail += CffIndex(dicts);
  }
  const std::string top = CffIndex(
      {makeTop(charsetAt, encodingAt, charStringsAt, privateSize, privateAt, fdSelectAt, fdArrayAt)});
  std::string out = header + names + top + stringIndex + gsubrs + layout.charset + layout.encoding;
  if (layout.cid) out += layout.fdSelect;
  return out + charStrings + tail;
}

// A Type 2 square of side `size` at (x, y), with width operand `width` when not 0.
inline std::string Square(int x, int y, int size, int width = 0) {
  std::string cs;
  if (width) cs += N(width);
  return cs + N(x) + N(y) + Op(21) + N(size) + Op(6) + N(size) + Op(7) + N(-size) + Op(6) + Op(14);
}

}  // namespace TQ::OutlineTests
