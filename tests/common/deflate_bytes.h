#pragma once
// zlib streams for fixtures: bytes packed whole, and zero bombs made without holding their bytes.

#include <zlib.h>

#include <cstdint>
#include <string>

namespace TQ::Testing {

// `bytes` as one zlib stream.
inline std::string DeflateBytes(const std::string& bytes) {
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
            static_cast<uLong>(bytes.size()), 6);
  out.resize(size);
  return out;
}

// A zlib stream of `size` zero bytes, made a megabyte at a time.
inline std::string DeflateZeros(uint64_t size) {
  z_stream z{};
  deflateInit2(&z, 1, Z_DEFLATED, 15, 8, Z_RLE);
  std::string zeros(1 << 20, '\0');
  std::string out;
  char buffer[1 << 16];
  for (uint64_t left = size;;) {
    const uint32_t chunk = static_cast<uint32_t>(left < zeros.size() ? left : zeros.size());
    z.next_in = reinterpret_cast<Bytef*>(zeros.data());
    z.avail_in = chunk;
    left -= chunk;
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    int result = Z_OK;
    do {
      z.next_out = reinterpret_cast<Bytef*>(buffer);
      z.avail_out = sizeof buffer;
      result = deflate(&z, flush);
      out.append(buffer, sizeof buffer - z.avail_out);
    } while (z.avail_out == 0);
    if (result == Z_STREAM_END || left == 0) break;
  }
  deflateEnd(&z);
  return out;
}

}  // namespace TQ::Testing
