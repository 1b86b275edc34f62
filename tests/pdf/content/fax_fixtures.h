#pragma once
// Small bi-level images coded as fax data whose bytes hold " EI " followed by more data, for the
// inline-image tests: one in pure two-dimensional coding (by the engine's encoder) and one in
// one-dimensional coding with an end-of-line code before each row and six after the last.

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/filters/fax/fax_codes.h"
#include "engine/pdf/filters/fax/fax_encoder.h"

namespace TQ::PDF::Content::Test {

struct FaxImage {
  uint32_t width = 0;
  // Per row, its black spans [from, to).
  std::vector<std::vector<std::pair<uint32_t, uint32_t>>> rows;

  uint32_t Height() const { return static_cast<uint32_t>(rows.size()); }
  bool Black(uint32_t x, uint32_t y) const {
    for (const auto& [from, to] : rows[y])
      if (x >= from && x < to) return true;
    return false;
  }
};

// 32 × 8; the two-dimensional codes of rows 1 and 2 spell " EI " from byte 2.
inline FaxImage TwoDimensionalFaxImage() {
  return {32,
          {{},
           {{1, 2}, {14, 23}, {31, 32}},
           {{0, 1}, {13, 22}, {29, 32}},
           {{4, 12}, {20, 28}},
           {{2, 30}},
           {{8, 24}},
           {},
           {{0, 32}}}};
}

// 200 × 5; the runs of row 0 (white 2, black 6, white 45, black 1, white 9, black 3, white 27,
// black 7) spell " EI " from byte 2.
inline FaxImage OneDimensionalFaxImage() {
  return {200, {{{2, 8}, {53, 54}, {63, 66}, {93, 100}}, {{0, 200}}, {}, {{50, 150}}, {{190, 200}}}};
}

// Pure two-dimensional data closed by an end-of-block code.
inline std::string EncodeTwoDimensional(const FaxImage& image) {
  const uint32_t rowBytes = (image.width + 7) / 8;
  std::string packed(size_t{rowBytes} * image.Height(), '\0');
  for (uint32_t y = 0; y < image.Height(); ++y)
    for (uint32_t x = 0; x < image.width; ++x)
      if (image.Black(x, y)) packed[y * rowBytes + x / 8] |= static_cast<char>(0x80 >> (x % 8));
  ISmartPtr<CMemoryStream> in = CMemoryStream::Create();
  in->Write(packed.data(), static_cast<uint32_t>(packed.size()));
  ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
  Filters::FaxEncoder(static_cast<int32_t>(image.width), static_cast<int32_t>(image.Height()))
      .Encode(in.Get(), out.Get());
  uint64_t size = 0;
  const uint8_t* bytes = out->GetBuffer(size, 0);
  return std::string(reinterpret_cast<const char*>(bytes), size);
}

// One-dimensional data: an end-of-line code before each row, six after the last.
inline std::string EncodeOneDimensional(const FaxImage& image) {
  std::string bits;
  const auto put = [&bits](const Filters::FaxCode& code) {
    for (int i = code.Length - 1; i >= 0; --i) bits += ((code.Bits >> i) & 1) ? '1' : '0';
  };
  const auto putRun = [&put](bool black, uint32_t run) {
    while (run >= 64) {
      const uint32_t makeup = std::min<uint32_t>(run / 64 * 64, 1728);
      put(Filters::FaxMakeupCode(black, makeup));
      run -= makeup;
    }
    put(Filters::FaxTerminatingCode(black, run));
  };
  const std::string endOfLine = "000000000001";
  for (uint32_t y = 0; y < image.Height(); ++y) {
    bits += endOfLine;
    uint32_t x = 0;
    for (const auto& [from, to] : image.rows[y]) {
      putRun(false, from - x);
      putRun(true, to - from);
      x = to;
    }
    if (x < image.width) putRun(false, image.width - x);
  }
  for (int i = 0; i < 6; ++i) bits += endOfLine;
  bits.append((8 - bits.size() % 8) % 8, '0');
  std::string bytes;
  for (size_t i = 0; i < bits.size(); i += 8)
    bytes += static_cast<char>(std::stoi(bits.substr(i, 8), nullptr, 2));
  return bytes;
}

}  // namespace TQ::PDF::Content::Test
