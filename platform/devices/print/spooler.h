#pragma once
// Where finished print jobs go: a writer of the caller's (a file, an engine stream), or a queue
// of a CUPS server, which receives the job's PDF as application/pdf with its name and copies.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/print/print_target.h"

namespace TQ::Platform::Print {

class ISpooler {
 public:
  virtual ~ISpooler() = default;
  // False when the job was not taken; the reason is in GetError.
  virtual bool Submit(const uint8_t* pdf, size_t size, const std::u16string& jobName, uint32_t copies) = 0;
  // One line saying why the last submission failed, empty after a success.
  virtual const std::string& GetError() const = 0;
};

// The job's bytes to the writer, once (copies are the printer's business).
std::unique_ptr<ISpooler> CreateWriterSpooler(PrintWriter writer);

// The queue of the named server: a host name ("host" or "host:port") or the path of the
// server's Unix socket; an empty server is the client's default one.
struct CupsQueue {
  std::string queue;
  std::string server;
};
std::unique_ptr<ISpooler> CreateCupsSpooler(CupsQueue queue);

}  // namespace TQ::Platform::Print
