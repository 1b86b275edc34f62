#pragma once
// The keys, certificates and key files that tests/data/make_pki.sh made at build time, a scratch
// folder, and the loopback time-stamp server (tests/os/http_test_server.py) over them.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/foundation/memory/byte_buffer.h"
#include "engine/foundation/streams/smart_stream.h"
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

// A loopback server process, killed with the object.
class CTimestampServer {
 public:
  explicit CTimestampServer(const std::string& log) : m_log(log) {
    std::vector<std::string> args = {"python3",
                                     std::string(TQ_SOURCE_DIR) + "/tests/os/http_test_server.py",
                                     log,
                                     "--tsa",
                                     Pki("tsa.cnf"),
                                     "--tsa-other",
                                     Pki("tsa_noeku.pem"),
                                     Pki("tsa_noeku.key")};
    int pipes[2];
    if (pipe(pipes) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
      dup2(pipes[1], STDOUT_FILENO);
      close(pipes[0]);
      close(pipes[1]);
      std::vector<char*> argv;
      for (std::string& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    close(pipes[1]);
    std::string line;
    char c = 0;
    while (read(pipes[0], &c, 1) == 1 && c != '\n') line += c;
    close(pipes[0]);
    m_port = atoi(line.c_str());
  }
  ~CTimestampServer() {
    if (m_pid > 0) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
  }
  CTimestampServer(const CTimestampServer&) = delete;
  CTimestampServer& operator=(const CTimestampServer&) = delete;

  bool Ok() const { return m_port > 0; }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
  }
  std::string Log() const { return ReadBytes(m_log); }

 private:
  std::string m_log;
  pid_t m_pid = -1;
  int m_port = 0;
};

}  // namespace TQ::Testing
