// The scanning process (tq-scan-helper): the one program of ours that loads SANE and its
// backends. The engine starts one for the device list and one for each open device, and sends it
// the requests of platform/devices/scanner/scan_protocol.h on its standard input, answered on its
// standard output. SANE brings some thirty libraries along into every process that links it, and a
// backend that fails can stop its reader thread inside the C library's locks: here both cost this
// process alone, which the engine kills when it stops answering. The process ends when its input
// does.

#include <fcntl.h>
#include <sane/sane.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/devices/scanner/scan_protocol.h"
#include "platform/helper_process.h"

// SANE's test backend leaks a buffer of its own in some modes; a sanitized build is not to report
// it as this program's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libsane-test.so\n"; }

namespace TQ::Platform::Scanner {
namespace {

// More options than any device has: a count past it is a backend's fault.
constexpr SANE_Int kMostOptions = 4096;

class CHelper {
 public:
  explicit CHelper(int channel) : m_channel(channel) {}

  // Answers requests until the input ends or is malformed.
  void Serve() {
    std::vector<uint8_t> payload;
    for (;;) {
      ScanFrameHeader header;
      if (!ReceiveAll(m_channel, &header, sizeof header) || header.length > kMaxScanFrame) return;
      payload.resize(header.length);
      if (!ReceiveAll(m_channel, payload.data(), payload.size())) return;
      CScanFrameReader in(payload);
      CScanFrameWriter out;
      Answer(static_cast<ScanRequest>(header.kind), in, out);
      if (!Send(header.kind, out)) return;
    }
  }

  void End() {
    if (m_handle) sane_close(m_handle);
    m_handle = nullptr;
    if (m_ready) sane_exit();
  }

 private:
  bool Send(uint32_t kind, CScanFrameWriter& out) {
    if (out.Bytes().size() > kMaxScanFrame) {
      out = CScanFrameWriter();
      out.PutInt(SANE_STATUS_NO_MEM);
      out.PutText(sane_strstatus(SANE_STATUS_NO_MEM));
    }
    const ScanFrameHeader header{static_cast<uint32_t>(out.Bytes().size()), kind};
    return SendAll(m_channel, &header, sizeof header) &&
           SendAll(m_channel, out.Bytes().data(), out.Bytes().size());
  }

  static void PutStatus(CScanFrameWriter& out, SANE_Status status) {
    out.PutInt(status);
    if (status != SANE_STATUS_GOOD) out.PutText(sane_strstatus(status));
  }

  bool EnsureSane() {
    if (!m_ready) {
      SANE_Int version = 0;
      m_ready = sane_init(&version, nullptr) == SANE_STATUS_GOOD;
    }
    return m_ready;
  }

  void Answer(ScanRequest kind, CScanFrameReader& in, CScanFrameWriter& out) {
    switch (kind) {
      case ScanRequest::List:
        return List(out);
      case ScanRequest::Open:
        return Open(in, out);
      default:
        break;
    }
    if (!m_handle) return PutStatus(out, SANE_STATUS_INVAL);
    switch (kind) {
      case ScanRequest::Options:
        return Options(out);
      case ScanRequest::GetValue:
        return GetValue(in, out);
      case ScanRequest::SetValue:
        return SetValue(in, out);
      case ScanRequest::Start:
        return PutStatus(out, sane_start(m_handle));
      case ScanRequest::Parameters:
        return Parameters(out);
      case ScanRequest::Read:
        return Read(in, out);
      case ScanRequest::Cancel:
        Cancel();
        return PutStatus(out, SANE_STATUS_GOOD);
      case ScanRequest::Close:
        sane_close(m_handle);
        m_handle = nullptr;
        return PutStatus(out, SANE_STATUS_GOOD);
      default:
        return PutStatus(out, SANE_STATUS_UNSUPPORTED);
    }
  }

  void List(CScanFrameWriter& out) {
    const SANE_Device** devices = nullptr;
    if (!EnsureSane()) return PutStatus(out, SANE_STATUS_IO_ERROR);
    const SANE_Status status = sane_get_devices(&devices, SANE_FALSE);
    if (status != SANE_STATUS_GOOD || !devices)
      return PutStatus(out, status == SANE_STATUS_GOOD ? SANE_STATUS_IO_ERROR : status);
    PutStatus(out, SANE_STATUS_GOOD);
    std::vector<const SANE_Device*> named;
    for (const SANE_Device** d = devices; *d; ++d)
      if ((*d)->name) named.push_back(*d);
    out.PutCount(static_cast<uint32_t>(named.size()));
    for (const SANE_Device* d : named) {
      out.PutText(d->name);
      out.PutText(d->vendor ? d->vendor : "");
      out.PutText(d->model ? d->model : "");
    }
  }

  void Open(CScanFrameReader& in, CScanFrameWriter& out) {
    std::string name;
    if (!in.GetText(name) || m_handle) return PutStatus(out, SANE_STATUS_INVAL);
    if (!EnsureSane()) return PutStatus(out, SANE_STATUS_IO_ERROR);
    SANE_Handle handle = nullptr;
    SANE_Status status = sane_open(name.c_str(), &handle);
    if (status == SANE_STATUS_GOOD && !handle) status = SANE_STATUS_IO_ERROR;
    if (status == SANE_STATUS_GOOD) m_handle = handle;
    PutStatus(out, status);
  }

  void Options(CScanFrameWriter& out) {
    SANE_Int count = 0;
    const SANE_Status status = sane_control_option(m_handle, 0, SANE_ACTION_GET_VALUE, &count, nullptr);
    if (status != SANE_STATUS_GOOD) return PutStatus(out, status);
    if (count < 1 || count > kMostOptions) return PutStatus(out, SANE_STATUS_INVAL);
    PutStatus(out, SANE_STATUS_GOOD);
    out.PutCount(static_cast<uint32_t>(count - 1));
    for (SANE_Int i = 1; i < count; ++i) {
      ScanOptionInfo info;
      if (const SANE_Option_Descriptor* option = sane_get_option_descriptor(m_handle, i)) {
        info.name = option->name ? option->name : "";
        info.type = option->type;
        info.unit = option->unit;
        info.size = option->size;
        info.cap = option->cap;
        info.constraint = option->constraint_type;
        if (option->constraint_type == SANE_CONSTRAINT_RANGE && option->constraint.range) {
          info.words = {option->constraint.range->min, option->constraint.range->max,
                        option->constraint.range->quant};
        } else if (option->constraint_type == SANE_CONSTRAINT_WORD_LIST && option->constraint.word_list) {
          const SANE_Int n = std::clamp<SANE_Int>(option->constraint.word_list[0], 0, kMostOptions);
          info.words.assign(option->constraint.word_list + 1, option->constraint.word_list + 1 + n);
        } else if (option->constraint_type == SANE_CONSTRAINT_STRING_LIST && option->constraint.string_list) {
          for (const SANE_String_Const* s = option->constraint.string_list;
               *s && info.strings.size() < kMostOptions; ++s)
            info.strings.emplace_back(*s);
        } else {
          info.constraint = SANE_CONSTRAINT_NONE;
        }
      }
      PutOptionInfo(out, info);
    }
  }

  // The option's value buffer: its size as the backend gives it, and room for `least` bytes.
  bool ValueBuffer(SANE_Int index, size_t least, std::vector<uint8_t>& value) {
    const SANE_Option_Descriptor* option = sane_get_option_descriptor(m_handle, index);
    if (!option || option->size < 0 || static_cast<uint32_t>(option->size) > kMaxOptionValue ||
        least > kMaxOptionValue)
      return false;
    // A word at least: some backends write one into a value they give size 0.
    value.assign(std::max<size_t>({static_cast<size_t>(option->size), least, sizeof(SANE_Word)}), 0);
    return true;
  }

  void GetValue(CScanFrameReader& in, CScanFrameWriter& out) {
    int32_t index = 0;
    std::vector<uint8_t> value;
    if (!in.GetInt(index) || index < 1 || !ValueBuffer(index, 0, value))
      return PutStatus(out, SANE_STATUS_INVAL);
    const SANE_Status status =
        sane_control_option(m_handle, index, SANE_ACTION_GET_VALUE, value.data(), nullptr);
    PutStatus(out, status);
    if (status == SANE_STATUS_GOOD) out.PutBytes(value.data(), value.size());
  }

  void SetValue(CScanFrameReader& in, CScanFrameWriter& out) {
    int32_t index = 0;
    if (!in.GetInt(index) || index < 1) return PutStatus(out, SANE_STATUS_INVAL);
    const std::vector<uint8_t> given = in.TakeRest();
    std::vector<uint8_t> value;
    if (!ValueBuffer(index, given.size(), value)) return PutStatus(out, SANE_STATUS_INVAL);
    std::copy(given.begin(), given.end(), value.begin());
    SANE_Int info = 0;
    const SANE_Status status =
        sane_control_option(m_handle, index, SANE_ACTION_SET_VALUE, value.data(), &info);
    PutStatus(out, status);
    if (status == SANE_STATUS_GOOD) out.PutInt(info);
  }

  void Parameters(CScanFrameWriter& out) {
    SANE_Parameters p{};
    const SANE_Status status = sane_get_parameters(m_handle, &p);
    PutStatus(out, status);
    if (status != SANE_STATUS_GOOD) return;
    for (SANE_Int value : {static_cast<SANE_Int>(p.format), p.last_frame, p.bytes_per_line, p.pixels_per_line,
                           p.lines, p.depth})
      out.PutInt(value);
  }

  void Read(CScanFrameReader& in, CScanFrameWriter& out) {
    uint32_t most = 0;
    if (!in.GetCount(most) || most == 0 || most > kMaxScanChunk) return PutStatus(out, SANE_STATUS_INVAL);
    m_buffer.resize(most);
    SANE_Int length = 0;
    SANE_Status status = sane_read(m_handle, m_buffer.data(), static_cast<SANE_Int>(most), &length);
    if (status == SANE_STATUS_GOOD && (length < 0 || static_cast<uint32_t>(length) > most))
      status = SANE_STATUS_IO_ERROR;
    PutStatus(out, status);
    if (status == SANE_STATUS_GOOD) out.PutBytes(m_buffer.data(), static_cast<size_t>(length));
  }

  // Ends the scan in progress. A backend may cancel by stopping its reader wherever it is, and a
  // reader stopped inside the allocator leaves the process unable to allocate: what the device is
  // still sending is read to its end first (for a short while at most, the data dropped). The
  // engine kills this process instead of cancelling a scan that failed.
  void Cancel() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(3000);
    m_buffer.resize(kMaxScanChunk);
    SANE_Status status = SANE_STATUS_GOOD;
    for (SANE_Int length = 0; status == SANE_STATUS_GOOD && std::chrono::steady_clock::now() < until;)
      status = sane_read(m_handle, m_buffer.data(), static_cast<SANE_Int>(m_buffer.size()), &length);
    sane_cancel(m_handle);
  }

  int m_channel;
  bool m_ready = false;
  SANE_Handle m_handle = nullptr;
  std::vector<SANE_Byte> m_buffer;
};

}  // namespace
}  // namespace TQ::Platform::Scanner

int main() {
  // The requests move off standard input and output, which become /dev/null: what a backend
  // prints can then not end up among the answers.
  const int channel = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  if (channel < 0) return 1;
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null < 0 || dup2(null, STDIN_FILENO) < 0 || dup2(null, STDOUT_FILENO) < 0) return 1;
  close(null);
  TQ::Platform::Scanner::CHelper helper(channel);
  helper.Serve();
  helper.End();
  // Without the exit handlers: a backend's reader stopped inside the loader's lock would hold
  // them up for good.
  _exit(0);
}
