#include "platform/modules/barcode_reader_module.h"

#include <cstdlib>
#include <mutex>

#include "platform/helper_process.h"

namespace {

using TQ::Platform::HelperProcess;

// A read that has not ended in this time is given up, and its process with it.
constexpr std::chrono::milliseconds kReadTimeout{20000};

// The reading process, started on the first read and again after one that failed. Reads are
// made one at a time.
std::mutex g_lock;
HelperProcess g_reader;

}  // namespace

extern "C" {

// A picture that breaks the symbol library ends its process: the caller gets an error, and the
// next read starts a new one.
int tq_barcode_read(const uint8_t* luminance, int32_t width, int32_t height, int format, int binarizer,
                    char** text) {
  *text = nullptr;
  if (width <= 0 || height <= 0 || int64_t{width} * height > TQBarcodeMaxPixels) return -1;
  std::lock_guard<std::mutex> hold(g_lock);
  // A process that ended since the last read (killed from outside) is replaced before it is used.
  // The process gets no environment of ours.
  char* envp[] = {nullptr};
  if (TQ::Platform::HelperProcessEnded(g_reader) &&
      !TQ::Platform::StartHelperProcess(TQ_BARCODE_READER_HELPER_PATH, envp, g_reader))
    return -1;
  using TQ::Platform::ReceiveAll;
  using TQ::Platform::SendAll;
  const int32_t request[4] = {width, height, format, binarizer};
  int32_t status = -1;
  uint32_t length = 0;
  bool ok = SendAll(g_reader.socket, request, sizeof request) &&
            SendAll(g_reader.socket, luminance, static_cast<size_t>(int64_t{width} * height));
  const auto deadline = std::chrono::steady_clock::now() + kReadTimeout;
  ok = ok && ReceiveAll(g_reader.socket, &status, sizeof status, deadline) &&
       ReceiveAll(g_reader.socket, &length, sizeof length, deadline) && length <= TQBarcodeMaxText;
  char* copy = nullptr;
  if (ok && status == 1) {
    copy = static_cast<char*>(std::malloc(size_t{length} + 1));
    ok = copy && ReceiveAll(g_reader.socket, copy, length, deadline);
    if (copy) copy[ok ? length : 0] = 0;
  }
  if (!ok) {
    TQ::Platform::StopHelperProcess(g_reader);
    std::free(copy);
    return -1;
  }
  if (status != 1) {
    std::free(copy);
    return status;
  }
  *text = copy;
  return 1;
}

void tq_barcode_release(char* text) { std::free(text); }
}
