#pragma once
// What the engine and its scanning process (tq-scan-helper, the one program that loads SANE) say
// to each other over their socket. Each request is answered by one frame of the same kind. A
// frame is its header (payload length, kind) and at most kMaxScanFrame bytes of payload; numbers
// are 32 bits in the machine's order (both ends run on one machine), texts a length and their
// bytes. An answer's payload starts with SANE's status, followed by SANE's text for it when the
// status is not good, else by the request's data:
//   request     its payload                  the answer's data
//   List        -                            count, then name, vendor and model of each device
//   Open        device name                  -
//   Options     -                            count, then each option from 1 on (ScanOptionInfo)
//   GetValue    option                       the value's bytes
//   SetValue    option, the value's bytes    SANE's info bits
//   Start       -                            -
//   Parameters  -                            format, last frame, bytes a line, pixels a line,
//                                            lines, depth
//   Read        most bytes wanted            the bytes read, at most as many as wanted
//   Cancel      -                            -
//   Close       -                            -
// One process serves one open device; the list can be asked of any.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace TQ::Platform::Scanner {

enum class ScanRequest : uint32_t {
  List = 1,
  Open,
  Options,
  GetValue,
  SetValue,
  Start,
  Parameters,
  Read,
  Cancel,
  Close,
};

struct ScanFrameHeader {
  uint32_t length = 0;
  uint32_t kind = 0;
};

constexpr uint32_t kMaxScanFrame = 1u << 20;
// The most bytes a Read asks for, and the largest option value either side takes.
constexpr uint32_t kMaxScanChunk = 1u << 16;
constexpr uint32_t kMaxOptionValue = 1u << 16;
// SANE's status for a request done.
constexpr int32_t kScanStatusGood = 0;

// One option's descriptor as the answer to Options carries it: SANE's type, unit, size, caps and
// constraint kind, with the range (min, max, quantum) or word list in `words` and the string list
// in `strings`. A missing descriptor has type -1.
struct ScanOptionInfo {
  std::string name;
  int32_t type = -1;
  int32_t unit = 0;
  int32_t size = 0;
  int32_t cap = 0;
  int32_t constraint = 0;
  std::vector<int32_t> words;
  std::vector<std::string> strings;
};

// Builds a payload.
class CScanFrameWriter {
 public:
  void PutInt(int32_t value) { PutRaw(&value, sizeof value); }
  void PutCount(uint32_t value) { PutRaw(&value, sizeof value); }
  void PutText(const std::string& text) {
    PutCount(static_cast<uint32_t>(text.size()));
    PutRaw(text.data(), text.size());
  }
  void PutBytes(const void* data, size_t size) { PutRaw(data, size); }
  const std::vector<uint8_t>& Bytes() const { return m_bytes; }
  std::vector<uint8_t>& Bytes() { return m_bytes; }

 private:
  void PutRaw(const void* data, size_t size) {
    if (size == 0) return;
    const size_t at = m_bytes.size();
    m_bytes.resize(at + size);
    std::memcpy(m_bytes.data() + at, data, size);
  }
  std::vector<uint8_t> m_bytes;
};

// Reads a payload; every read past its end fails and leaves the reader failed.
class CScanFrameReader {
 public:
  CScanFrameReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
  explicit CScanFrameReader(const std::vector<uint8_t>& bytes)
      : CScanFrameReader(bytes.data(), bytes.size()) {}

  bool GetInt(int32_t& value) { return GetRaw(&value, sizeof value); }
  bool GetCount(uint32_t& value) { return GetRaw(&value, sizeof value); }
  bool GetText(std::string& text) {
    uint32_t length = 0;
    if (!GetCount(length) || length > Left()) return Fail();
    text.assign(reinterpret_cast<const char*>(m_data + m_at), length);
    m_at += length;
    return true;
  }
  // The bytes left, all taken.
  std::vector<uint8_t> TakeRest() {
    std::vector<uint8_t> rest(m_data + m_at, m_data + m_size);
    m_at = m_size;
    return rest;
  }
  size_t Left() const { return m_ok ? m_size - m_at : 0; }
  bool Ok() const { return m_ok; }

 private:
  bool GetRaw(void* out, size_t size) {
    if (size > Left()) return Fail();
    std::memcpy(out, m_data + m_at, size);
    m_at += size;
    return true;
  }
  bool Fail() {
    m_ok = false;
    return false;
  }
  const uint8_t* m_data;
  size_t m_size;
  size_t m_at = 0;
  bool m_ok = true;
};

inline void PutOptionInfo(CScanFrameWriter& out, const ScanOptionInfo& option) {
  out.PutText(option.name);
  for (int32_t value : {option.type, option.unit, option.size, option.cap, option.constraint})
    out.PutInt(value);
  out.PutCount(static_cast<uint32_t>(option.words.size()));
  for (int32_t word : option.words) out.PutInt(word);
  out.PutCount(static_cast<uint32_t>(option.strings.size()));
  for (const std::string& text : option.strings) out.PutText(text);
}

inline bool GetOptionInfo(CScanFrameReader& in, ScanOptionInfo& option) {
  uint32_t words = 0, strings = 0;
  if (!in.GetText(option.name) || !in.GetInt(option.type) || !in.GetInt(option.unit) ||
      !in.GetInt(option.size) || !in.GetInt(option.cap) || !in.GetInt(option.constraint) ||
      !in.GetCount(words) || words > in.Left() / sizeof(int32_t))
    return false;
  option.words.resize(words);
  for (int32_t& word : option.words)
    if (!in.GetInt(word)) return false;
  // Each text takes at least its length.
  if (!in.GetCount(strings) || strings > in.Left() / sizeof(uint32_t)) return false;
  option.strings.resize(strings);
  for (std::string& text : option.strings)
    if (!in.GetText(text)) return false;
  return true;
}

// The answer to Options: its count, then the descriptors.
inline bool GetOptionList(CScanFrameReader& in, std::vector<ScanOptionInfo>& options) {
  uint32_t count = 0;
  // An option takes eight numbers at least: nothing is allocated for more than the answer holds.
  if (!in.GetCount(count) || count > in.Left() / (8 * sizeof(int32_t))) return false;
  options.assign(count, ScanOptionInfo());
  for (ScanOptionInfo& option : options)
    if (!GetOptionInfo(in, option)) return false;
  return true;
}

// One device of the answer to List.
struct ScanDeviceEntry {
  std::string name;
  std::string vendor;
  std::string model;
};

inline bool GetDeviceList(CScanFrameReader& in, std::vector<ScanDeviceEntry>& devices) {
  uint32_t count = 0;
  // Each entry takes three lengths at least.
  if (!in.GetCount(count) || count > in.Left() / (3 * sizeof(uint32_t))) return false;
  devices.assign(count, ScanDeviceEntry());
  for (ScanDeviceEntry& device : devices)
    if (!in.GetText(device.name) || !in.GetText(device.vendor) || !in.GetText(device.model)) return false;
  return true;
}

}  // namespace TQ::Platform::Scanner
