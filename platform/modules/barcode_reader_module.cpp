#include "platform/modules/barcode_reader_module.h"

// The reader hands out its text as UTF-8.
#define ZX_USE_UTF8 1

#include <ZXing/DecodeHints.h>
#include <ZXing/ImageView.h>
#include <ZXing/ReadBarcode.h>
#include <ZXing/Result.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>

namespace {

int ReadHere(const uint8_t* luminance, int32_t width, int32_t height, int format, int binarizer, char** text) {
  *text = nullptr;
  try {
    const ZXing::ImageView image(luminance, width, height, ZXing::ImageFormat::Lum);
    ZXing::DecodeHints hints;
    switch (format) {
      case TQBarcodePDF417:
        hints.setFormats(ZXing::BarcodeFormat::PDF417);
        break;
      case TQBarcodeQRCode:
        hints.setFormats(ZXing::BarcodeFormat::QRCode);
        break;
      default:
        hints.setFormats(ZXing::BarcodeFormat::DataMatrix);
        break;
    }
    hints.setBinarizer(binarizer == TQBarcodeLocalAverage ? ZXing::Binarizer::LocalAverage
                                                          : ZXing::Binarizer::GlobalHistogram);
    ZXing::Result result = ZXing::ReadBarcode(image, hints);
    if (!result.isValid()) {
      // Our own bitmaps have no quiet zone.
      hints.setIsPure(true);
      result = ZXing::ReadBarcode(image, hints);
    }
    if (!result.isValid()) return 0;
    const std::string read = result.text();
    char* copy = static_cast<char*>(std::malloc(read.size() + 1));
    if (!copy) return -1;
    std::memcpy(copy, read.c_str(), read.size() + 1);
    *text = copy;
    return 1;
  } catch (...) {
    return -1;
  }
}

// A decode that has not ended in this time is given up.
constexpr int kReadTimeoutMs = 20000;
constexpr uint32_t kMaxText = 1u << 24;

bool WriteAll(int fd, const void* data, size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// False on end of data, an error or the time limit.
bool ReadAll(int fd, void* data, size_t size) {
  auto* p = static_cast<char*>(data);
  while (size > 0) {
    pollfd waiting{fd, POLLIN, 0};
    const int ready = poll(&waiting, 1, kReadTimeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t n = read(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

extern "C" {

// The library reads hostile pictures out of bounds in some of its decoders, so it runs in a child
// process: a picture that breaks it ends the child, and the caller gets an error.
int tq_barcode_read(const uint8_t* luminance, int32_t width, int32_t height, int format, int binarizer,
                    char** text) {
  *text = nullptr;
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    return -1;
  }
  if (child == 0) {
    close(fds[0]);
    char* read = nullptr;
    const int32_t status = ReadHere(luminance, width, height, format, binarizer, &read);
    const uint32_t length = read ? static_cast<uint32_t>(std::min<size_t>(std::strlen(read), kMaxText)) : 0;
    const bool sent = WriteAll(fds[1], &status, sizeof status) && WriteAll(fds[1], &length, sizeof length) &&
                      WriteAll(fds[1], read ? read : "", length);
    _exit(sent ? 0 : 1);
  }
  close(fds[1]);
  int32_t status = -1;
  uint32_t length = 0;
  char* copy = nullptr;
  bool ok = ReadAll(fds[0], &status, sizeof status) && ReadAll(fds[0], &length, sizeof length) &&
            length <= kMaxText;
  if (ok && status == 1) {
    copy = static_cast<char*>(std::malloc(size_t{length} + 1));
    ok = copy && ReadAll(fds[0], copy, length);
    if (copy) copy[ok ? length : 0] = 0;
  }
  close(fds[0]);
  if (!ok) kill(child, SIGKILL);
  int exited = 0;
  while (waitpid(child, &exited, 0) < 0 && errno == EINTR) {
  }
  if (!ok || !WIFEXITED(exited) || WEXITSTATUS(exited) != 0) {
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
