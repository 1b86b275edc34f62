#include "engine/foundation/text/base64.h"

#include <algorithm>
#include <cstdint>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/buffered_writer.h"

namespace TQ {

namespace {

// The 6-bit value of a character of the alphabet, 0xFF for every other byte.
constexpr uint8_t Sextet(uint8_t c) {
  if (c >= 'A' && c <= 'Z') return static_cast<uint8_t>(c - 'A');
  if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 'a' + 26);
  if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0' + 52);
  if (c == '+') return 62;
  if (c == '/') return 63;
  return 0xFF;
}

}  // namespace

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Decodes `text` and hands the bytes to `sink` in chunks.
template <class Sink>
void Decode(const char* text, size_t length, Sink&& sink) {
  if (!text) return;
  uint8_t out[4096];
  size_t used = 0;
  uint32_t group = 0;
  int filled = 0;
  for (size_t i = 0; i < length; ++i) {
    const uint8_t c = static_cast<uint8_t>(text[i]);
    if (c == 0 && filled == 0) break;
    const uint8_t value = Sextet(c);
    if (value == 0xFF) continue;
    group = (group << 6) | value;
    if (++filled < 4) continue;
    out[used++] = static_cast<uint8_t>(group >> 16);
    out[used++] = static_cast<uint8_t>(group >> 8);
    out[used++] = static_cast<uint8_t>(group);
    group = 0;
    filled = 0;
    if (used + 3 > sizeof(out)) {
      sink(out, used);
      used = 0;
    }
  }
  if (filled == 2) {
    out[used++] = static_cast<uint8_t>(group >> 4);
  } else if (filled == 3) {
    out[used++] = static_cast<uint8_t>(group >> 10);
    out[used++] = static_cast<uint8_t>(group >> 2);
  }
  if (used) sink(out, used);
}

IStream* EngineStream(ISequentialStream* stream) {
  auto* engine = dynamic_cast<IStream*>(stream);
  if (!engine) ThrowEngineError(ErrorInvalidParam);
  return engine;
}

}  // namespace

ISmartPtr<CMemoryStream> Base64DecodeToMemoryStream(const char* text, size_t length) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  Decode(text, length,
         [&](const uint8_t* bytes, size_t count) { stream->Write(bytes, static_cast<uint32_t>(count)); });
  stream->Rewind();
  return stream;
}

void Base64DecodeToStream(const char* text, size_t length, ISequentialStream* output) {
  CBufferedWriter writer(EngineStream(output));
  Decode(text, length,
         [&](const uint8_t* bytes, size_t count) { writer.Write(bytes, static_cast<uint32_t>(count)); });
  writer.Flush();
}

AString Base64Encode(const uint8_t* bytes, size_t length) {
  AString text;
  if (!bytes || length == 0) return text;
  text.reserve((length + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= length; i += 3) {
    const uint32_t group = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    text += kAlphabet[group >> 18];
    text += kAlphabet[(group >> 12) & 63];
    text += kAlphabet[(group >> 6) & 63];
    text += kAlphabet[group & 63];
  }
  if (length - i == 1) {
    const uint32_t group = uint32_t{bytes[i]} << 16;
    text += kAlphabet[group >> 18];
    text += kAlphabet[(group >> 12) & 63];
    text += "==";
  } else if (length - i == 2) {
    const uint32_t group = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8);
    text += kAlphabet[group >> 18];
    text += kAlphabet[(group >> 12) & 63];
    text += kAlphabet[(group >> 6) & 63];
    text += '=';
  }
  return text;
}

AString Base64EncodeString(const AString& text) {
  return Base64Encode(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

AString Base64EncodeStream(ISequentialStream* stream) {
  IStream* source = EngineStream(stream);
  const uint64_t size = source->GetSize();
  uint64_t count = 0;
  if (uint8_t* direct = source->GetBuffer(count, 0); direct && count >= size) {
    source->Seek(size, SeekFromStart);
    return Base64Encode(direct, static_cast<size_t>(size));
  }
  tq_vector<uint8_t> buffer(static_cast<size_t>(size));
  source->Rewind();
  uint64_t read = 0;
  while (read < size) {
    const uint32_t chunk = static_cast<uint32_t>(std::min<uint64_t>(size - read, 1u << 30));
    const uint32_t got = source->Read(buffer.data() + read, chunk);
    if (got == 0) break;
    read += got;
  }
  return Base64Encode(buffer.data(), static_cast<size_t>(read));
}

}  // namespace TQ
