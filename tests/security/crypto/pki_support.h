#pragma once
// The keys, certificates and key files that tests/data/make_pki.sh made at build time, a scratch
// folder, and the loopback time-stamp server (tests/os/http_test_server.py) over them.

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/foundation/memory/byte_buffer.h"
#include "engine/foundation/streams/smart_stream.h"
#include "tests/common/loopback_server.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"

namespace TQ::Testing {

inline const char kPassword[] = "p\xc3\xa4ssw\xc3\xb6rd";
inline const char16_t kPasswordWide[] = u"p\u00e4ssw\u00f6rd";

inline std::string Pki(const std::string& name) { return std::string(TQ_PKI_DIR) + "/" + name; }

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline ByteBuffer Buffer(const std::string& bytes) {
  return ByteBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
}
inline std::string Text(const ByteBuffer& bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.Data()), bytes.Size());
}

inline ISmartPtr<CSmartStream> StreamOf(const std::string& bytes) {
  ISmartPtr<CSmartStream> stream = CSmartStream::Create();
  if (!bytes.empty()) stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return stream;
}
inline std::string StreamText(IStream* stream) {
  std::string bytes(static_cast<size_t>(stream->GetSize()), '\0');
  stream->Rewind();
  if (!bytes.empty()) stream->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return bytes;
}

inline std::string Hex(const ByteBuffer& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (uint32_t i = 0; i < bytes.Size(); ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

// The openssl command line's digest of a file, as raw bytes.
inline ByteBuffer OpensslDigest(const std::string& algorithm, const std::string& file) {
  return Buffer(RunProgram({"openssl", "dgst", "-" + algorithm, "-binary", file}, false).output);
}

// The loopback time-stamp server over the fixtures' time-stamp authorities (one with, one
// without the timeStamping key usage).
inline CLoopbackServer* StartTimestampServer(const std::string& log) {
  return new CLoopbackServer(
      log, {"--tsa", Pki("tsa.cnf"), "--tsa-other", Pki("tsa_noeku.pem"), Pki("tsa_noeku.key")});
}

}  // namespace TQ::Testing
