/*
 * Finds scanners, opens them by id and turns their pages into BMP files or a preview in memory,
 * with each SANE call made in a separate process reached by request and answer. CImageScanner
 * keeps the wanted settings of each source on this side; the setters only store them, and a scan
 * sends them to the device just before its first page. Device wraps the connection: it caches the
 * option list, converts values and units, and opens the device again after its process was lost. A
 * scan runs Ensure, ApplySettings, ReadPage for each page and then Cancel, all under the scanner's
 * lock. An opening counter tells ReadPage when the device was reopened in between and the settings
 * are gone.
 */
#include "platform/devices/scanner/image_scanner.h"

// SANE's types and constants only: its calls are made by the scanning process.
#include <sane/sane.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>

#include "platform/devices/scanner/scan_helper_connection.h"

namespace TQ::Platform::Scanner {
namespace {

// The first limit covers listing, opening, closing and option requests; the second covers
// starting, reading and cancelling a scan. Both are read anew for each request, so a change takes
// effect from the next one.
std::atomic<int64_t> g_timeoutMs{30000};
std::atomic<int64_t> g_readTimeoutMs{60000};
std::atomic<uint64_t> g_pixelBudget{uint64_t{1} << 28};

constexpr double kMillimetresPerInch = 25.4;
// A feeder that never runs empty still ends.
constexpr uint32_t kMostFeederPages = 10000;

// A scanning process that has listed the devices and has none open, kept for the next device to
// be opened: listing and then opening the devices found starts one process fewer.
std::mutex g_idleLock;
std::unique_ptr<CScanHelperConnection> g_idle;

// The caller becomes the helper's only owner: the move leaves the slot empty, so a second caller
// gets a process of its own. A kept helper whose process has ended is dropped here.
std::unique_ptr<CScanHelperConnection> TakeIdleHelper() {
  std::lock_guard<std::mutex> guard(g_idleLock);
  if (g_idle && g_idle->IsRunning()) return std::move(g_idle);
  g_idle.reset();
  return std::make_unique<CScanHelperConnection>();
}

// The helper must have no device open. One is kept at most; when the slot is taken, this one is
// let go with its owner.
void KeepIdleHelper(std::unique_ptr<CScanHelperConnection> helper) {
  if (!helper->IsRunning()) return;
  std::lock_guard<std::mutex> guard(g_idleLock);
  if (!g_idle) g_idle = std::move(helper);
}

// Only the text is lowered, so the word must be given in lower case. The lambda takes unsigned
// char because tolower is undefined for negative values.
bool ContainsNoCase(const std::string& text, const char* word) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower.find(word) != std::string::npos;
}

// The names SANE backends commonly give their modes. The answer is null for other values, which
// IsColorModeSupported reads as not supported.
const char* ModeName(ColorMode mode) {
  switch (mode) {
    case ColorMode::Color:
      return "Color";
    case ColorMode::Grayscale:
      return "Gray";
    case ColorMode::Monochrome:
      return "Lineart";
    default:
      return nullptr;
  }
}

// The whole name must match, without regard to case; otherwise false, and the mode passed in is
// left untouched.
bool ModeOf(const std::string& name, ColorMode& mode) {
  for (ColorMode m : {ColorMode::Color, ColorMode::Grayscale, ColorMode::Monochrome})
    if (strcasecmp(name.c_str(), ModeName(m)) == 0) {
      mode = m;
      return true;
    }
  return false;
}

// BMP fields are little-endian on whatever host this runs: 0x1234 is written as 0x34, 0x12. Bits
// above the sixteenth are dropped.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// A bottom-up BMP of 1, 8 (grey palette) or 24 bits a pixel from rows given top first.
std::vector<uint8_t> MakeBmp(uint32_t width, uint32_t height, uint32_t bits, double dpi,
                             const std::function<void(uint32_t row, uint8_t* out)>& fillRow) {
  // Rows are padded to whole 32-bit words, as BMP requires: 10 pixels of 24 bits are 240 bits,
  // which round up to 8 words, or 32 bytes.
  const uint32_t stride = ((width * bits + 31) / 32) * 4;
  const uint32_t colours = bits == 24 ? 0 : (1u << bits);
  // File header, info header and palette come before the pixels: 54 bytes in for 24 bits, 62 for 1
  // bit with two entries, 1078 for 8 bits with 256.
  const uint32_t offset = 14 + 40 + colours * 4;
  std::vector<uint8_t> bmp;
  bmp.reserve(offset + size_t{stride} * height);
  bmp.push_back('B');
  bmp.push_back('M');
  // The sizes are 32-bit fields, so the caller must have checked that the whole file fits;
  // ReadPage does so before it calls.
  Put32(bmp, static_cast<uint32_t>(offset + uint64_t{stride} * height));
  Put32(bmp, 0);
  Put32(bmp, offset);
  Put32(bmp, 40);
  Put32(bmp, width);
  Put32(bmp, height);
  Put16(bmp, 1);
  Put16(bmp, bits);
  Put32(bmp, 0);
  Put32(bmp, stride * height);
  // BMP gives its resolution in dots per metre: 300 dpi becomes 11811. An unknown resolution of 0
  // stays 0.
  const uint32_t perMetre = static_cast<uint32_t>(std::lround(dpi / 0.0254));
  Put32(bmp, perMetre);
  Put32(bmp, perMetre);
  Put32(bmp, colours);
  Put32(bmp, 0);
  if (bits == 1) {
    // SANE's line art sets a bit for black.
    Put32(bmp, 0x00FFFFFF);
    Put32(bmp, 0);
  } else if (bits == 8) {
    // Equal blue, green and red for each index, so a grey sample can be stored as its own palette
    // index: 128 gives 0x808080.
    for (uint32_t i = 0; i < 256; ++i) Put32(bmp, i * 0x010101u);
  }
  // The pixel area is zeroed and at its final size before the rows are filled: padding that
  // fillRow does not write stays zero, and the pointers given to it stay valid.
  bmp.resize(offset + size_t{stride} * height, 0);
  // The first row goes last in the file: with 3 rows, row 0 lands 2 strides into the pixel area
  // and row 2 at its start.
  for (uint32_t y = 0; y < height; ++y) fillRow(y, bmp.data() + offset + size_t{height - 1 - y} * stride);
  return bmp;
}

}  // namespace

std::chrono::milliseconds GetDeviceTimeout() { return std::chrono::milliseconds(g_timeoutMs.load()); }
void SetDeviceTimeout(std::chrono::milliseconds timeout) {
  // Zero and negative limits become 1 ms.
  g_timeoutMs.store(std::max<int64_t>(timeout.count(), 1));
}
std::chrono::milliseconds GetReadTimeout() { return std::chrono::milliseconds(g_readTimeoutMs.load()); }
void SetReadTimeout(std::chrono::milliseconds timeout) {
  g_readTimeoutMs.store(std::max<int64_t>(timeout.count(), 1));
}
uint64_t GetScanPixelBudget() { return g_pixelBudget.load(); }
// Zero becomes 1. ReadPage takes the budget once when it begins, so a change made during a page
// counts from the next one.
void SetScanPixelBudget(uint64_t pixels) { g_pixelBudget.store(std::max<uint64_t>(pixels, 1)); }

// On false the list is left empty. The helper goes back to the idle slot only after a good,
// readable answer; on the other paths it is given up.
bool FindAllScanners(std::vector<ScannerInfo>& scanners) {
  scanners.clear();
  std::unique_ptr<CScanHelperConnection> helper = TakeIdleHelper();
  ScanAnswer answer;
  std::string error;
  if (!helper->Exchange(ScanRequest::List, {}, GetDeviceTimeout(), answer, error) || !answer.Good())
    return false;
  CScanFrameReader in(answer.data);
  std::vector<ScanDeviceEntry> devices;
  if (!GetDeviceList(in, devices)) {
    // A process whose answer cannot be read is not used for another request.
    helper->Kill();
    return false;
  }
  std::vector<ScannerInfo> found;
  for (ScanDeviceEntry& device : devices)
    found.push_back({std::move(device.name), device.vendor + " " + device.model});
  KeepIdleHelper(std::move(helper));
  scanners = std::move(found);
  return true;
}

// The device open in its scanning process, and its option lookups. A process that had to be
// killed is replaced by the next request, which opens the device in the new one first (within
// the device time-out); the configuration of the sources is ours and is applied again when a scan
// starts.
struct CImageScanner::Device {
  std::string id;
  std::unique_ptr<CScanHelperConnection> helper;
  // True only between a good Open answer and the loss of the process. While it is false, the next
  // Call goes through Open first.
  bool open = false;
  // Counts the openings: a scan whose device had to be opened again while it ran has lost its
  // settings and its page.
  uint64_t opening = 0;
  // While this is false the entries in options may be out of date, and KnowOptions reads them
  // again before Find uses them.
  bool optionsKnown = false;
  std::vector<ScanOptionInfo> options;

  ~Device() {
    ScanAnswer answer;
    std::string error;
    // The test of open comes first for a reason: FromId may have moved the helper away, which
    // leaves a null pointer, but only while open is still false. The answer to Close is ignored,
    // as nothing is left to do about it.
    if (open && helper->IsRunning())
      helper->Exchange(ScanRequest::Close, {}, GetDeviceTimeout(), answer, error);
  }

  // The process is killed: the scan in it has failed and is not finished or cancelled there, since
  // a backend that failed mid-page can hang when it is cancelled.
  void Abort() {
    helper->Kill();
    open = false;
    optionsKnown = false;
  }

  // One request to the device; false with `error` when it could not be made, or the device
  // answered with a status that is not good (whose text `error` then is). The answer is left
  // in `answer` either way.
  bool Call(ScanRequest kind, const std::vector<uint8_t>& request, std::chrono::milliseconds limit,
            ScanAnswer& answer, std::string& error) {
    // When the reopening fails, answer and error are those of the Open request, not of the request
    // asked for.
    if (!Ensure(answer, error)) return false;
    if (!helper->Exchange(kind, request, limit, answer, error)) {
      // After a failed exchange the state of the device is unknown, so the next Call opens it
      // again.
      open = false;
      optionsKnown = false;
      return false;
    }
    if (!answer.Good()) error = answer.text;
    return answer.Good();
  }
  // Opens the device in a new process when its last one is gone.
  bool Ensure(ScanAnswer& answer, std::string& error) {
    if (open && helper->IsRunning()) return true;
    open = false;
    optionsKnown = false;
    CScanFrameWriter name;
    name.PutText(id);
    // Sent straight through the helper: Call begins with Ensure, so using it here would recurse
    // without end.
    if (!helper->Exchange(ScanRequest::Open, name.Bytes(), GetDeviceTimeout(), answer, error)) return false;
    if (!answer.Good()) {
      error = "The scanner could not be opened again: " + answer.text;
      return false;
    }
    open = true;
    // ReadPage compares this with the number noted before the settings were applied, and so
    // notices a reopening that Call made unasked.
    ++opening;
    return true;
  }
  // For requests whose callers only need to know whether they worked: the error text is dropped
  // and the device time-out applies.
  bool Control(ScanRequest kind, const std::vector<uint8_t>& request, ScanAnswer& answer) {
    std::string error;
    return Call(kind, request, GetDeviceTimeout(), answer, error);
  }

  // The scanner's answer that does not read as the request's is the process's fault.
  bool Malformed(std::string& error) {
    Abort();
    error = "The scanning process sent a malformed answer";
    return false;
  }

  // All option lookups come through here by way of Find, so the list is fetched once and then
  // again only after a value was set or the device reopened. The new list is read in full before
  // it replaces the old one.
  bool KnowOptions() {
    if (optionsKnown) return true;
    ScanAnswer answer;
    if (!Control(ScanRequest::Options, {}, answer)) return false;
    CScanFrameReader in(answer.data);
    std::vector<ScanOptionInfo> read;
    std::string error;
    if (!GetOptionList(in, read)) return Malformed(error);
    options = std::move(read);
    optionsKnown = true;
    return true;
  }

  // The index of the active option `name` (its descriptor in `found`), or -1.
  int Find(const char* name, const ScanOptionInfo** found = nullptr) {
    if (!KnowOptions()) return -1;
    for (size_t i = 0; i < options.size(); ++i)
      if (options[i].name == name && !(options[i].cap & SANE_CAP_INACTIVE)) {
        if (found) *found = &options[i];
        // SANE's option 0 holds the number of options, and the list begins after it: entry 0 is
        // SANE's option 1.
        return static_cast<int>(i + 1);
      }
    return -1;
  }
  bool Has(const char* name) { return Find(name) >= 0; }

  bool GetValue(int index, std::vector<uint8_t>& value) {
    CScanFrameWriter request;
    request.PutInt(index);
    ScanAnswer answer;
    if (!Control(ScanRequest::GetValue, request.Bytes(), answer) || answer.data.size() > kMaxOptionValue)
      return false;
    // An answer longer than kMaxOptionValue is refused above, so callers can rely on that bound.
    value = std::move(answer.data);
    return true;
  }
  bool SetValue(int index, const void* value, size_t size) {
    CScanFrameWriter request;
    request.PutInt(index);
    request.PutBytes(value, size);
    ScanAnswer answer;
    const bool set = Control(ScanRequest::SetValue, request.Bytes(), answer);
    // A value set can change which options there are and their bounds.
    optionsKnown = false;
    return set;
  }

  // Returns a copy, which stays valid when a later SetValue makes the list reload. Empty when the
  // option is absent or has no list of strings.
  std::vector<std::string> Strings(const char* name) {
    const ScanOptionInfo* option = nullptr;
    if (Find(name, &option) < 0 || option->constraint != SANE_CONSTRAINT_STRING_LIST) return {};
    return option->strings;
  }
  std::string GetString(const char* name) {
    const ScanOptionInfo* option = nullptr;
    const int index = Find(name, &option);
    std::vector<uint8_t> value;
    if (index < 0 || option->type != SANE_TYPE_STRING || option->size <= 0 || !GetValue(index, value))
      return {};
    // The value comes as a fixed-size buffer; the text ends at the first zero byte, or at the
    // buffer's end when there is none.
    const auto end = std::find(value.begin(), value.end(), 0);
    return std::string(value.begin(), end);
  }
  bool SetString(const char* name, const std::string& text) {
    const ScanOptionInfo* option = nullptr;
    const int index = Find(name, &option);
    if (index < 0 || option->type != SANE_TYPE_STRING || !SANE_OPTION_IS_SETTABLE(option->cap)) return false;
    // SANE expects a string buffer of the option's full size, so short text is padded with zeros:
    // "Color" for a size of 10 is sent as 5 letters and 5 zeros. Longer text still gets its
    // terminator.
    std::vector<char> value(std::max<size_t>(static_cast<size_t>(std::max(option->size, 0)), text.size() + 1),
                            0);
    std::memcpy(value.data(), text.c_str(), text.size());
    return SetValue(index, value.data(), value.size());
  }
  // SANE_Fixed has 16 fractional bits: the word 1966080 stands for 30.0. Integer words are taken
  // as they are.
  static double Number(const ScanOptionInfo* option, SANE_Word word) {
    return option->type == SANE_TYPE_FIXED ? SANE_UNFIX(word) : static_cast<double>(word);
  }
  bool GetNumber(const char* name, double& value) {
    const ScanOptionInfo* option = nullptr;
    const int index = Find(name, &option);
    if (index < 0 || (option->type != SANE_TYPE_INT && option->type != SANE_TYPE_FIXED)) return false;
    // Noted before GetValue talks to the device, so that the descriptor is not needed afterwards.
    const bool fixed = option->type == SANE_TYPE_FIXED;
    std::vector<uint8_t> bytes;
    if (!GetValue(index, bytes) || bytes.size() < sizeof(SANE_Word)) return false;
    SANE_Word word = 0;
    // Only the first word counts, also for an option that holds several. The copy avoids reading a
    // word through a byte pointer.
    std::memcpy(&word, bytes.data(), sizeof word);
    value = fixed ? SANE_UNFIX(word) : static_cast<double>(word);
    return true;
  }
  // The option's bounds; false without a range or a list.
  bool Range(const char* name, double& low, double& high, double& step) {
    const ScanOptionInfo* option = nullptr;
    if (Find(name, &option) < 0) return false;
    // The three words are SANE's minimum, maximum and step, in that order.
    if (option->constraint == SANE_CONSTRAINT_RANGE && option->words.size() == 3) {
      low = Number(option, option->words[0]);
      high = Number(option, option->words[1]);
      step = Number(option, option->words[2]);
      return true;
    }
    if (option->constraint == SANE_CONSTRAINT_WORD_LIST && !option->words.empty()) {
      // The infinities give way to the first value. Each word counts as a value, so the list must
      // come without SANE's leading count: 75, 150, 300 gives 75 and 300.
      low = HUGE_VAL;
      high = -HUGE_VAL;
      for (SANE_Word word : option->words) {
        const double v = Number(option, word);
        low = std::min(low, v);
        high = std::max(high, v);
      }
      // A list has no even spacing; zero says that there is no step.
      step = 0;
      return true;
    }
    return false;
  }
  // The value the device takes for `value`: within its range, on its steps or its list.
  double Nearest(const char* name, double value) {
    const ScanOptionInfo* option = nullptr;
    // An option the device lacks sets no bounds, so the value comes back unchanged.
    if (Find(name, &option) < 0) return value;
    if (option->constraint == SANE_CONSTRAINT_RANGE && option->words.size() == 3) {
      const double low = Number(option, option->words[0]);
      const double high = Number(option, option->words[1]);
      const double step = Number(option, option->words[2]);
      // std::clamp is undefined when its upper bound lies below the lower one, hence the max.
      value = std::clamp(value, low, std::max(low, high));
      // Steps count from the low bound: with 50 to 600 in steps of 25, 310 is 10.4 steps up,
      // rounds to 10 and gives 300. Rounding up can pass the top, so the result is capped there.
      if (step > 0) value = std::min(high, low + std::round((value - low) / step) * step);
    } else if (option->constraint == SANE_CONSTRAINT_WORD_LIST) {
      double best = value, distance = HUGE_VAL;
      for (SANE_Word word : option->words) {
        const double v = Number(option, word);
        // The strict comparison lets the earlier entry win a tie: 150 against the list 100, 200
        // gives 100. An empty list leaves the value as it was.
        if (std::fabs(v - value) < distance) {
          distance = std::fabs(v - value);
          best = v;
        }
      }
      value = best;
    }
    if (option->type == SANE_TYPE_INT) value = std::round(value);
    return value;
  }
  bool SetNumber(const char* name, double value) {
    const ScanOptionInfo* option = nullptr;
    const int index = Find(name, &option);
    if (index < 0 || !SANE_OPTION_IS_SETTABLE(option->cap)) return false;
    // Type and size are copied because Nearest looks the option up again, and the descriptor
    // pointer should not be relied on past that.
    const int32_t type = option->type;
    const size_t size = static_cast<size_t>(std::max(option->size, 0));
    value = Nearest(name, value);
    SANE_Word word = 0;
    if (type == SANE_TYPE_FIXED) {
      word = SANE_FIX(value);
    } else if (type == SANE_TYPE_INT) {
      word = static_cast<SANE_Word>(value);
    } else {
      return false;
    }
    // An option may hold several words, and each gets the same value: a size of 12 bytes sends
    // three. At least one word is sent, and no more than kMaxOptionValue allows.
    const std::vector<SANE_Word> words(
        std::clamp<size_t>(size / sizeof(SANE_Word), 1, kMaxOptionValue / sizeof(SANE_Word)), word);
    return SetValue(index, words.data(), words.size() * sizeof(SANE_Word));
  }
  bool SetBool(const char* name, bool on) {
    const ScanOptionInfo* option = nullptr;
    const int index = Find(name, &option);
    if (index < 0 || option->type != SANE_TYPE_BOOL || !SANE_OPTION_IS_SETTABLE(option->cap)) return false;
    const SANE_Bool value = on ? SANE_TRUE : SANE_FALSE;
    return SetValue(index, &value, sizeof value);
  }
  // Millimetres of a geometry option, whatever unit the device gives it in.
  double ToMillimetres(const char* name, double value, double dpi) {
    const ScanOptionInfo* option = nullptr;
    if (Find(name, &option) >= 0 && option->unit == SANE_UNIT_PIXEL && dpi > 0)
      return value / dpi * kMillimetresPerInch;
    return value;
  }
  // The reverse of ToMillimetres: 101.6 mm at 300 dpi is 1200 pixels.
  double FromMillimetres(const char* name, double mm, double dpi) {
    const ScanOptionInfo* option = nullptr;
    if (Find(name, &option) >= 0 && option->unit == SANE_UNIT_PIXEL && dpi > 0)
      return mm / kMillimetresPerInch * dpi;
    return mm;
  }

  // Ends a scan that went well (or did not start) the way SANE ends scans.
  void Cancel() {
    ScanAnswer answer;
    std::string error;
    // Without this test Call would start a new process and open the device merely to cancel
    // nothing. After Abort this method therefore does nothing.
    if (open && helper->IsRunning()) Call(ScanRequest::Cancel, {}, GetReadTimeout(), answer, error);
  }

  // The frame the scan gives (or, before a scan starts, is expected to give).
  bool Parameters(SANE_Parameters& p, std::chrono::milliseconds limit, std::string& error) {
    ScanAnswer answer;
    if (!Call(ScanRequest::Parameters, {}, limit, answer, error)) return false;
    CScanFrameReader in(answer.data);
    int32_t format = 0;
    // The fields are read in the order the scanning process writes them, which is that of SANE's
    // own structure. When one is missing, p may be partly filled and must not be used.
    if (!in.GetInt(format) || !in.GetInt(p.last_frame) || !in.GetInt(p.bytes_per_line) ||
        !in.GetInt(p.pixels_per_line) || !in.GetInt(p.lines) || !in.GetInt(p.depth))
      return Malformed(error);
    p.format = static_cast<SANE_Frame>(format);
    return true;
  }
};

// The settings wanted for one source, held here until ApplySettings sends them.
struct CImageScanner::Source {
  ScanSource kind = ScanSource::Flatbed;
  // The device's own text for this source, sent back to it unchanged; empty when the device offers
  // no choice of source.
  std::string saneValue;
  ColorMode mode = ColorMode::Color;
  ScanResolution desired;
  // In inches from the top left corner; the device's geometry options are in millimetres or
  // pixels.
  ScanRegion region;
};

std::shared_ptr<CImageScanner> CImageScanner::FromId(const std::string& id) {
  // A device opens once: every holder of the same id shares it and its configuration.
  static std::mutex openLock;
  static std::vector<std::pair<std::string, std::weak_ptr<CImageScanner>>> open;
  // Held through the whole opening, so two callers with the same id cannot both try to open the
  // device. Callers with other ids wait as well.
  std::lock_guard<std::mutex> opening(openLock);
  std::erase_if(open, [](const auto& entry) { return entry.second.expired(); });
  for (const auto& [openId, scanner] : open)
    if (openId == id)
      if (auto shared = scanner.lock()) return shared;
  // A device that does not answer in time has its process killed, and is left out.
  auto device = std::make_unique<Device>();
  device->id = id;
  device->helper = TakeIdleHelper();
  CScanFrameWriter name;
  name.PutText(id);
  ScanAnswer answer;
  std::string error;
  if (!device->helper->Exchange(ScanRequest::Open, name.Bytes(), GetDeviceTimeout(), answer, error))
    return nullptr;
  if (!answer.Good()) {
    // The device refused, but the process works and has nothing open, so it can serve the next
    // opening.
    KeepIdleHelper(std::move(device->helper));
    return nullptr;
  }
  device->open = true;
  device->opening = 1;
  auto scanner = std::shared_ptr<CImageScanner>(new CImageScanner(id, std::move(device)));
  open.emplace_back(id, scanner);
  return scanner;
}

// The device's present settings become the starting configuration of each source. No lock is
// taken, since nobody else holds the object yet.
CImageScanner::CImageScanner(std::string id, std::unique_ptr<Device> device)
    : m_id(std::move(id)), m_device(std::move(device)) {
  Device& d = *m_device;
  Source base;
  std::string mode = d.GetString("mode");
  if (!ModeOf(mode, base.mode)) base.mode = ColorMode::Color;
  double dpi = 0;
  if (d.GetNumber("resolution", dpi)) base.desired = {static_cast<float>(dpi), static_cast<float>(dpi)};
  double l = 0, t = 0, r = 0, b = 0;
  // The region is set only when all four corners can be read; otherwise it keeps its default.
  if (d.GetNumber("tl-x", l) && d.GetNumber("tl-y", t) && d.GetNumber("br-x", r) && d.GetNumber("br-y", b)) {
    l = d.ToMillimetres("tl-x", l, dpi);
    t = d.ToMillimetres("tl-y", t, dpi);
    r = d.ToMillimetres("br-x", r, dpi);
    b = d.ToMillimetres("br-y", b, dpi);
    // Corners become a position and a size in inches: left 0 mm and right 215.9 mm give a width of
    // 8.5.
    base.region = {static_cast<float>(l / kMillimetresPerInch), static_cast<float>(t / kMillimetresPerInch),
                   static_cast<float>((r - l) / kMillimetresPerInch),
                   static_cast<float>((b - t) / kMillimetresPerInch)};
  }
  const std::vector<std::string> sources = d.Strings("source");
  // A device without a list of sources gets a single flatbed entry. As the first listed source is
  // also always added, m_sources is never empty, and the scan methods rely on that when they take
  // its front.
  if (sources.empty()) m_sources.push_back(base);
  for (const std::string& value : sources) {
    // A name with neither word in it counts as a flatbed.
    const ScanSource kind = ContainsNoCase(value, "feeder") || ContainsNoCase(value, "adf")
                                ? ScanSource::Feeder
                                : ScanSource::Flatbed;
    // Only the first device source of each kind is kept: with "ADF Front" before "ADF Duplex", the
    // feeder means "ADF Front".
    if (Find(kind)) continue;
    Source source = base;
    source.kind = kind;
    source.saneValue = value;
    m_sources.push_back(source);
  }
}

CImageScanner::~CImageScanner() {
  // Waits for a call that still holds the lock; resetting the device then sends Close while the
  // lock is held.
  std::lock_guard<std::mutex> guard(m_lock);
  m_device.reset();
}

// The pointer refers into m_sources, which does not grow after the constructor.
// ScanSource::Default matches no entry; the scan methods replace it with the first source's kind
// beforehand.
const CImageScanner::Source* CImageScanner::Find(ScanSource source) const {
  for (const Source& s : m_sources)
    if (s.kind == source) return &s;
  return nullptr;
}
CImageScanner::Source* CImageScanner::Find(ScanSource source) {
  for (Source& s : m_sources)
    if (s.kind == source) return &s;
  return nullptr;
}

// Needs no lock: the kinds are fixed in the constructor, and the setters change only the mode,
// resolution and region.
bool CImageScanner::IsScanSourceSupported(ScanSource source) const { return Find(source) != nullptr; }

bool CImageScanner::IsPreviewSupported(ScanSource source) const {
  // A query can send requests too, when the option list has to be fetched, and the connection
  // carries one exchange at a time.
  std::lock_guard<std::mutex> guard(m_lock);
  return Find(source) && m_device->Has("preview");
}

bool CImageScanner::IsColorModeSupported(ScanSource source, ColorMode mode) const {
  std::lock_guard<std::mutex> guard(m_lock);
  if (!Find(source) || !ModeName(mode)) return false;
  // Asks the option list as the device stands now; no source is selected for the question.
  for (const std::string& value : m_device->Strings("mode"))
    if (strcasecmp(value.c_str(), ModeName(mode)) == 0) return true;
  return false;
}

ColorMode CImageScanner::GetColorMode(ScanSource source) const {
  std::lock_guard<std::mutex> guard(m_lock);
  const Source* s = Find(source);
  return s ? s->mode : ColorMode::Color;
}

void CImageScanner::SetColorMode(ScanSource source, ColorMode mode) {
  std::lock_guard<std::mutex> guard(m_lock);
  // Only stored here, without asking the device; a mode it does not take shows up as a failure of
  // ApplySettings. A source the scanner lacks is ignored.
  if (Source* s = Find(source)) s->mode = mode;
}

ScanResolution CImageScanner::GetMinResolution(ScanSource source) const {
  std::lock_guard<std::mutex> guard(m_lock);
  double low = 0, high = 0, step = 0;
  if (!Find(source) || !m_device->Range("resolution", low, high, step)) return {};
  return {static_cast<float>(low), static_cast<float>(low)};
}

ScanResolution CImageScanner::GetMaxResolution(ScanSource source) const {
  std::lock_guard<std::mutex> guard(m_lock);
  double low = 0, high = 0, step = 0;
  if (!Find(source) || !m_device->Range("resolution", low, high, step)) return {};
  return {static_cast<float>(high), static_cast<float>(high)};
}

ScanResolution CImageScanner::GetDesiredResolution(ScanSource source) const {
  std::lock_guard<std::mutex> guard(m_lock);
  const Source* s = Find(source);
  return s ? s->desired : ScanResolution{};
}

void CImageScanner::SetDesiredResolution(ScanSource source, ScanResolution resolution) {
  std::lock_guard<std::mutex> guard(m_lock);
  // Kept as asked for, even between the device's steps; GetActualResolution tells what it becomes.
  if (Source* s = Find(source)) s->desired = resolution;
}

ScanResolution CImageScanner::GetActualResolution(ScanSource source) const {
  std::lock_guard<std::mutex> guard(m_lock);
  const Source* s = Find(source);
  if (!s) return {};
  // One resolution option: the device scans both directions at the one it takes for x.
  const float dpi = static_cast<float>(m_device->Nearest("resolution", s->desired.dpiX));
  return {dpi, dpi};
}

ScanRegion CImageScanner::GetSelectedScanRegion(ScanSource source) const {
  std::lock_guard<std::mutex> guard(m_lock);
  const Source* s = Find(source);
  return s ? s->region : ScanRegion{};
}

void CImageScanner::SetSelectedScanRegion(ScanSource source, ScanRegion region) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (Source* s = Find(source)) s->region = region;
}

uint32_t CImageScanner::GetMaxNumberOfPages() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_maxPages;
}

void CImageScanner::SetMaxNumberOfPages(uint32_t pages) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_maxPages = pages;
}

// The order matters: the source, then the mode, can change which options exist and their bounds,
// and each set makes the next lookup fetch the list anew. A refused source, mode or resolution
// ends the scan; depth, preview and geometry are only requests.
bool CImageScanner::ApplySettings(const Source& source, bool preview, std::string& error) {
  Device& d = *m_device;
  if (!source.saneValue.empty() && !d.SetString("source", source.saneValue)) {
    error = "The scanner refused the source " + source.saneValue;
    return false;
  }
  if (d.Has("mode") && !d.SetString("mode", ModeName(source.mode))) {
    error = std::string("The scanner refused the mode ") + ModeName(source.mode);
    return false;
  }
  // Eight bits are enough for the BMP. The answer may be ignored because ReadPage goes by the
  // depth of the frame and also reads 16 bits.
  if (source.mode != ColorMode::Monochrome && d.Has("depth")) d.SetNumber("depth", 8);
  // Taken after the mode is set, so that it fits the present bounds. The region below needs the
  // same number when the device measures in pixels.
  const double dpi = d.Nearest("resolution", source.desired.dpiX);
  if (d.Has("resolution") && !d.SetNumber("resolution", dpi)) {
    error = "The scanner refused the resolution";
    return false;
  }
  if (d.Has("preview")) d.SetBool("preview", preview);
  // Inches to millimetres: a width of 8.5 becomes 215.9.
  const double l = source.region.x * kMillimetresPerInch, t = source.region.y * kMillimetresPerInch;
  const double r = (source.region.x + source.region.width) * kMillimetresPerInch;
  const double b = (source.region.y + source.region.height) * kMillimetresPerInch;
  // The far corner first: a device may refuse a near corner past the current far one.
  for (const auto& [name, mm] : {std::pair{"br-x", r}, std::pair{"br-y", b}, std::pair{"tl-x", l},
                                 std::pair{"tl-y", t}, std::pair{"br-x", r}, std::pair{"br-y", b}})
    if (d.Has(name)) d.SetNumber(name, d.FromMillimetres(name, mm, dpi));
  return true;
}

// One page: true with the BMP, or false with `noDocuments` set when the feeder is empty, or an
// error.
bool CImageScanner::ReadPage(uint64_t opening, std::vector<uint8_t>& bmp, bool& noDocuments,
                             std::string& error) {
  noDocuments = false;
  Device& d = *m_device;
  const uint64_t budget = GetScanPixelBudget();
  // A page whose size the settings already give is refused before it starts: the page is not
  // wanted, and a scan that is stopped early costs its process.
  SANE_Parameters expected{};
  std::string ignored;
  // A failure here is ignored, and so is a height not yet known, which SANE gives as -1: the
  // checks after the start decide then. The casts come before the product, since two 31-bit
  // numbers fit into 64 bits but not into 32.
  if (d.Parameters(expected, GetDeviceTimeout(), ignored) && expected.lines > 0 &&
      expected.pixels_per_line > 0 &&
      static_cast<uint64_t>(expected.pixels_per_line) * static_cast<uint64_t>(expected.lines) > budget) {
    error = "The scanned page is past the pixel budget";
    return false;
  }
  ScanAnswer answer;
  if (!d.Call(ScanRequest::Start, {}, GetReadTimeout(), answer, error)) {
    // An empty feeder is reported through the flag, so that the caller can tell the end of a stack
    // from a fault.
    if (answer.status == SANE_STATUS_NO_DOCS) {
      noDocuments = true;
    } else if (!answer.Good()) {
      error = "The scan did not start: " + answer.text;
    }
    return false;
  }
  // From here on a scan runs: one that fails is ended with its process (Device::Abort).
  if (d.opening != opening) {
    d.Abort();
    error = "The scanning process ended during the scan";
    return false;
  }
  SANE_Parameters p{};
  if (!d.Parameters(p, GetReadTimeout(), error)) {
    d.Abort();
    error = "The scanner gave no frame: " + error;
    return false;
  }
  const bool rgb = p.format == SANE_FRAME_RGB;
  // Only pages that come as one grey or RGB frame are read. Scanners that send red, green and blue
  // as separate frames are refused, and so is colour at 1 bit a sample.
  if (p.pixels_per_line <= 0 || p.bytes_per_line <= 0 || !p.last_frame ||
      (p.format != SANE_FRAME_GRAY && !rgb) || (p.depth != 1 && p.depth != 8 && p.depth != 16) ||
      (rgb && p.depth == 1)) {
    d.Abort();
    error = "The scanner sends frames of a kind that is not read";
    return false;
  }
  const uint64_t width = static_cast<uint64_t>(p.pixels_per_line);
  const size_t bpl = static_cast<size_t>(p.bytes_per_line);
  // A line holds all its samples: the rows below are read to their last one.
  const uint64_t bitsPerPixel = uint64_t{rgb ? 3u : 1u} * static_cast<uint64_t>(p.depth);
  // The least a line can be: 2480 pixels in 8-bit RGB need 7440 bytes, and 2550 pixels at 1 bit
  // need 319. A shorter line would let the loops below read past its end.
  if (bpl < (width * bitsPerPixel + 7) / 8) {
    d.Abort();
    error = "The scanner sends lines shorter than their pixels";
    return false;
  }
  // The bytes the budget allows, padding included: past them the page is past the budget too.
  const uint64_t mostBytes = budget * ((bitsPerPixel + 7) / 8) + bpl;
  if (width > budget || (p.lines > 0 && width * static_cast<uint64_t>(p.lines) > budget)) {
    d.Abort();
    error = "The scanned page is past the pixel budget";
    return false;
  }
  std::vector<uint8_t> data;
  for (;;) {
    CScanFrameWriter most;
    most.PutCount(kMaxScanChunk);
    if (!d.Call(ScanRequest::Read, most.Bytes(), GetReadTimeout(), answer, error)) {
      // The end of the frame arrives as a status that is not good, so it has to be told apart from
      // a real failure.
      if (answer.status == SANE_STATUS_EOF) break;
      d.Abort();
      error = "The scan failed: " + error;
      return false;
    }
    if (answer.data.size() > kMaxScanChunk) {
      d.Malformed(error);
      return false;
    }
    // Blocks need not end at a line's end, so the bytes are gathered first and cut into lines
    // afterwards.
    data.insert(data.end(), answer.data.begin(), answer.data.end());
    // Tested as the bytes arrive, because a device need not say beforehand how many lines it
    // sends. The second test also bounds lines with much padding.
    if ((data.size() / bpl + 1) * width > budget || data.size() > mostBytes) {
      d.Abort();
      error = "The scanned page is past the pixel budget";
      return false;
    }
  }
  // An incomplete last line is dropped, and so are lines beyond the number announced.
  uint32_t rows = static_cast<uint32_t>(data.size() / bpl);
  if (p.lines > 0) rows = std::min(rows, static_cast<uint32_t>(p.lines));
  if (rows == 0) {
    error = "The scan gave no lines";
    return false;
  }
  const uint32_t w = static_cast<uint32_t>(width);
  const uint32_t bits = rgb ? 24 : p.depth == 1 ? 1 : 8;
  // A BMP file gives its size in 32 bits.
  if ((uint64_t{w} * bits + 31) / 32 * 4 * rows + 2048 > UINT32_MAX) {
    error = "The scanned page is too large for a BMP file";
    return false;
  }
  const bool wide = p.depth == 16;
  // 16-bit samples come in the host's order: their high byte.
  const auto sample = [&](const uint8_t* row, size_t i) {
    if (!wide) return row[i];
    uint16_t v;
    // Copied bytewise because a sample need not lie on an even address; 0xABCD gives 0xAB.
    std::memcpy(&v, row + 2 * i, 2);
    return static_cast<uint8_t>(v >> 8);
  };
  double dpi = 0;
  // Asks the device for the resolution it really uses, for the BMP header; it stays 0 when the
  // device gives none.
  d.GetNumber("resolution", dpi);
  if (rgb) {
    bmp = MakeBmp(w, rows, 24, dpi, [&](uint32_t y, uint8_t* out) {
      const uint8_t* row = data.data() + y * bpl;
      for (uint32_t x = 0; x < w; ++x) {
        // BMP stores blue, green, red, while SANE sends red, green, blue.
        out[3 * x] = sample(row, 3 * size_t{x} + 2);
        out[3 * x + 1] = sample(row, 3 * size_t{x} + 1);
        out[3 * x + 2] = sample(row, 3 * size_t{x});
      }
    });
  } else if (p.depth == 1) {
    // Whole bytes are copied, since both formats keep the leftmost pixel in the highest bit and
    // the palette matches SANE's meaning of the bits.
    bmp = MakeBmp(w, rows, 1, dpi,
                  [&](uint32_t y, uint8_t* out) { std::memcpy(out, data.data() + y * bpl, (w + 7) / 8); });
  } else {
    bmp = MakeBmp(w, rows, 8, dpi, [&](uint32_t y, uint8_t* out) {
      const uint8_t* row = data.data() + y * bpl;
      for (uint32_t x = 0; x < w; ++x) out[x] = sample(row, x);
    });
  }
  return true;
}

bool CImageScanner::ScanFilesToFolder(ScanSource source, const std::string& folder,
                                      std::vector<std::string>& files, std::string& error) {
  files.clear();
  error.clear();
  // Held for the whole scan, so the other methods that take this lock wait until it is over.
  std::lock_guard<std::mutex> guard(m_lock);
  const Source* s = Find(source == ScanSource::Default ? m_sources.front().kind : source);
  if (!s) {
    error = "The scanner has no such source";
    return false;
  }
  ScanAnswer opened;
  // Opened before the number is noted and the settings are sent, so that a later reopening shows
  // as a changed number.
  if (!m_device->Ensure(opened, error)) return false;
  const uint64_t opening = m_device->opening;
  if (!ApplySettings(*s, false, error)) return false;
  // A maximum of 0 means no limit of the caller's, and the feeder then stops at kMostFeederPages.
  // A flatbed gives one page.
  const uint32_t limit = s->kind == ScanSource::Feeder
                             ? (m_maxPages == 0 ? kMostFeederPages : std::min(m_maxPages, kMostFeederPages))
                             : 1;
  bool failed = false;
  for (uint32_t page = 0; page < limit; ++page) {
    std::vector<uint8_t> bmp;
    bool noDocuments = false;
    if (!ReadPage(opening, bmp, noDocuments, error)) {
      // An empty feeder ends the stack without failing the scan, so the pages before it are kept.
      // Callers must go by the return value, as the error can hold text about the feeder even
      // then.
      failed = !noDocuments;
      if (noDocuments && page == 0) error = "The feeder holds no documents";
      break;
    }
    std::string path = folder + "/scan-XXXXXX.bmp";
    // mkstemps makes the file for this process's user alone (0600).
    const int fd = mkstemps(path.data(), 4);
    bool written = fd >= 0;
    if (written) {
      // The process's umask may have taken bits away from the new file; this sets both again.
      fchmod(fd, S_IRUSR | S_IWUSR);
      size_t at = 0;
      // One write may take only part of the bytes, so it goes on from where the last one stopped.
      while (written && at < bmp.size()) {
        const ssize_t n = write(fd, bmp.data() + at, bmp.size() - at);
        written = n > 0;
        if (written) at += static_cast<size_t>(n);
      }
      // close stands first so that it runs after a failed write too; its own failure counts, since
      // it can report an error of earlier writes. The file is not in the list yet, so it is
      // removed here.
      written = close(fd) == 0 && written;
      if (!written) unlink(path.c_str());
    }
    if (!written) {
      error = "The scanned page could not be written into " + folder;
      failed = true;
      break;
    }
    files.push_back(path);
  }
  // Once after the last page, not between pages: cancelling ends the whole feeder run.
  m_device->Cancel();
  if (failed) {
    // All or nothing: after a failure the pages already written are removed, so no files are left
    // that the caller is not told about.
    for (const std::string& file : files) unlink(file.c_str());
    files.clear();
    return false;
  }
  return true;
}

bool CImageScanner::ScanPreviewToStream(ScanSource source, std::vector<uint8_t>& bmp, std::string& error) {
  bmp.clear();
  error.clear();
  std::lock_guard<std::mutex> guard(m_lock);
  const Source* s = Find(source == ScanSource::Default ? m_sources.front().kind : source);
  if (!s || !m_device->Has("preview")) {
    error = "The scanner has no preview";
    return false;
  }
  ScanAnswer opened;
  if (!m_device->Ensure(opened, error)) return false;
  const uint64_t opening = m_device->opening;
  if (!ApplySettings(*s, true, error)) return false;
  bool noDocuments = false;
  const bool read = ReadPage(opening, bmp, noDocuments, error);
  // The scan is ended before the option is changed. Preview is then switched off again on the
  // device; if the process was killed, SetBool opens the device anew for this.
  m_device->Cancel();
  m_device->SetBool("preview", false);
  // Unlike ScanFilesToFolder, an empty feeder is a failure here, because there is no picture to
  // return.
  if (!read && noDocuments) error = "The feeder holds no documents";
  return read;
}

}  // namespace TQ::Platform::Scanner
