#include "platform/devices/scanner/image_scanner.h"

#include <sane/sane.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <utility>

namespace TQ::Platform::Scanner {
namespace {

std::atomic<int64_t> g_timeoutMs{30000};
std::atomic<uint64_t> g_pixelBudget{uint64_t{1} << 28};
// SANE's own calls (init, the list, opening) are not made from two threads at once.
std::mutex g_saneLock;
bool g_saneReady = false;

constexpr double kMillimetresPerInch = 25.4;
// A feeder that never runs empty still ends.
constexpr uint32_t kMostFeederPages = 10000;

void EnsureSane() {
  if (g_saneReady) return;
  SANE_Int version = 0;
  g_saneReady = sane_init(&version, nullptr) == SANE_STATUS_GOOD;
}

// Runs `work` on a thread of its own and waits for it as long as the device time-out allows; a
// call that does not come back in time is left to finish on its own, and its result is dropped.
template <class T>
bool RunBounded(std::function<T()> work, T& result) {
  struct State {
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    T value{};
  };
  auto state = std::make_shared<State>();
  try {
    std::thread([state, work = std::move(work)] {
      T value = work();
      std::lock_guard<std::mutex> guard(state->lock);
      state->value = std::move(value);
      state->finished = true;
      state->done.notify_all();
    }).detach();
  } catch (...) {
    return false;
  }
  std::unique_lock<std::mutex> guard(state->lock);
  if (!state->done.wait_for(guard, GetDeviceTimeout(), [&] { return state->finished; })) return false;
  result = std::move(state->value);
  return true;
}

bool ContainsNoCase(const std::string& text, const char* word) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower.find(word) != std::string::npos;
}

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

bool ModeOf(const std::string& name, ColorMode& mode) {
  for (ColorMode m : {ColorMode::Color, ColorMode::Grayscale, ColorMode::Monochrome})
    if (strcasecmp(name.c_str(), ModeName(m)) == 0) {
      mode = m;
      return true;
    }
  return false;
}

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
  const uint32_t stride = ((width * bits + 31) / 32) * 4;
  const uint32_t colours = bits == 24 ? 0 : (1u << bits);
  const uint32_t offset = 14 + 40 + colours * 4;
  std::vector<uint8_t> bmp;
  bmp.reserve(offset + size_t{stride} * height);
  bmp.push_back('B');
  bmp.push_back('M');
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
    for (uint32_t i = 0; i < 256; ++i) Put32(bmp, i * 0x010101u);
  }
  bmp.resize(offset + size_t{stride} * height, 0);
  for (uint32_t y = 0; y < height; ++y) fillRow(y, bmp.data() + offset + size_t{height - 1 - y} * stride);
  return bmp;
}

}  // namespace

std::chrono::milliseconds GetDeviceTimeout() { return std::chrono::milliseconds(g_timeoutMs.load()); }
void SetDeviceTimeout(std::chrono::milliseconds timeout) {
  g_timeoutMs.store(std::max<int64_t>(timeout.count(), 1));
}
uint64_t GetScanPixelBudget() { return g_pixelBudget.load(); }
void SetScanPixelBudget(uint64_t pixels) { g_pixelBudget.store(std::max<uint64_t>(pixels, 1)); }

bool FindAllScanners(std::vector<ScannerInfo>& scanners) {
  scanners.clear();
  using List = std::shared_ptr<std::vector<ScannerInfo>>;
  List found;
  const bool answered = RunBounded<List>(
      [] {
        std::lock_guard<std::mutex> guard(g_saneLock);
        EnsureSane();
        if (!g_saneReady) return List();
        const SANE_Device** devices = nullptr;
        if (sane_get_devices(&devices, SANE_FALSE) != SANE_STATUS_GOOD || !devices) return List();
        auto list = std::make_shared<std::vector<ScannerInfo>>();
        for (const SANE_Device** d = devices; *d; ++d) {
          if (!(*d)->name) continue;
          std::string name =
              std::string((*d)->vendor ? (*d)->vendor : "") + " " + ((*d)->model ? (*d)->model : "");
          list->push_back({(*d)->name, name});
        }
        return list;
      },
      found);
  if (!answered || !found) return false;
  scanners = std::move(*found);
  return true;
}

// The open SANE device and its option lookups.
struct CImageScanner::Device {
  SANE_Handle handle = nullptr;

  ~Device() {
    if (handle) sane_close(handle);
  }

  // Ends the scan in progress. A backend may cancel by stopping its reader wherever it is, and a
  // reader stopped inside the allocator leaves the process unable to allocate: what the device is
  // still sending is read to its end first (for a short while at most, the data dropped).
  void Cancel() {
    if (!handle) return;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(3000);
    std::vector<SANE_Byte> sink(1 << 16);
    SANE_Status status = SANE_STATUS_GOOD;
    for (SANE_Int length = 0; status == SANE_STATUS_GOOD && std::chrono::steady_clock::now() < until;)
      status = sane_read(handle, sink.data(), static_cast<SANE_Int>(sink.size()), &length);
    sane_cancel(handle);
  }

  int Find(const char* name, const SANE_Option_Descriptor** found = nullptr) const {
    SANE_Int count = 0;
    if (sane_control_option(handle, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD) return -1;
    for (SANE_Int i = 1; i < count; ++i) {
      const SANE_Option_Descriptor* option = sane_get_option_descriptor(handle, i);
      if (option && option->name && std::strcmp(option->name, name) == 0 &&
          SANE_OPTION_IS_ACTIVE(option->cap)) {
        if (found) *found = option;
        return i;
      }
    }
    return -1;
  }
  bool Has(const char* name) const { return Find(name) >= 0; }

  std::vector<std::string> Strings(const char* name) const {
    const SANE_Option_Descriptor* option = nullptr;
    std::vector<std::string> values;
    if (Find(name, &option) < 0 || option->constraint_type != SANE_CONSTRAINT_STRING_LIST) return values;
    for (const SANE_String_Const* s = option->constraint.string_list; *s; ++s) values.emplace_back(*s);
    return values;
  }
  std::string GetString(const char* name) const {
    const SANE_Option_Descriptor* option = nullptr;
    const int index = Find(name, &option);
    if (index < 0 || option->type != SANE_TYPE_STRING || option->size <= 0) return {};
    std::vector<char> value(static_cast<size_t>(option->size) + 1, 0);
    if (sane_control_option(handle, index, SANE_ACTION_GET_VALUE, value.data(), nullptr) != SANE_STATUS_GOOD)
      return {};
    return value.data();
  }
  bool SetString(const char* name, const std::string& text) {
    const SANE_Option_Descriptor* option = nullptr;
    const int index = Find(name, &option);
    if (index < 0 || option->type != SANE_TYPE_STRING || !SANE_OPTION_IS_SETTABLE(option->cap)) return false;
    std::vector<char> value(std::max<size_t>(static_cast<size_t>(option->size), text.size() + 1), 0);
    std::memcpy(value.data(), text.c_str(), text.size());
    return sane_control_option(handle, index, SANE_ACTION_SET_VALUE, value.data(), nullptr) ==
           SANE_STATUS_GOOD;
  }
  static double Number(const SANE_Option_Descriptor* option, SANE_Word word) {
    return option->type == SANE_TYPE_FIXED ? SANE_UNFIX(word) : static_cast<double>(word);
  }
  bool GetNumber(const char* name, double& value) const {
    const SANE_Option_Descriptor* option = nullptr;
    const int index = Find(name, &option);
    if (index < 0 || (option->type != SANE_TYPE_INT && option->type != SANE_TYPE_FIXED)) return false;
    std::vector<SANE_Word> words(std::max<size_t>(1, static_cast<size_t>(option->size) / sizeof(SANE_Word)));
    if (sane_control_option(handle, index, SANE_ACTION_GET_VALUE, words.data(), nullptr) != SANE_STATUS_GOOD)
      return false;
    value = Number(option, words[0]);
    return true;
  }
  // The option's bounds; false without a range or a list.
  bool Range(const char* name, double& low, double& high, double& step) const {
    const SANE_Option_Descriptor* option = nullptr;
    if (Find(name, &option) < 0) return false;
    if (option->constraint_type == SANE_CONSTRAINT_RANGE) {
      low = Number(option, option->constraint.range->min);
      high = Number(option, option->constraint.range->max);
      step = Number(option, option->constraint.range->quant);
      return true;
    }
    if (option->constraint_type == SANE_CONSTRAINT_WORD_LIST && option->constraint.word_list[0] > 0) {
      low = HUGE_VAL;
      high = -HUGE_VAL;
      for (SANE_Int i = 1; i <= option->constraint.word_list[0]; ++i) {
        const double v = Number(option, option->constraint.word_list[i]);
        low = std::min(low, v);
        high = std::max(high, v);
      }
      step = 0;
      return true;
    }
    return false;
  }
  // The value the device takes for `value`: within its range, on its steps or its list.
  double Nearest(const char* name, double value) const {
    const SANE_Option_Descriptor* option = nullptr;
    if (Find(name, &option) < 0) return value;
    if (option->constraint_type == SANE_CONSTRAINT_RANGE) {
      const double low = Number(option, option->constraint.range->min);
      const double high = Number(option, option->constraint.range->max);
      const double step = Number(option, option->constraint.range->quant);
      value = std::clamp(value, low, high);
      if (step > 0) value = std::min(high, low + std::round((value - low) / step) * step);
    } else if (option->constraint_type == SANE_CONSTRAINT_WORD_LIST) {
      double best = value, distance = HUGE_VAL;
      for (SANE_Int i = 1; i <= option->constraint.word_list[0]; ++i) {
        const double v = Number(option, option->constraint.word_list[i]);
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
    const SANE_Option_Descriptor* option = nullptr;
    const int index = Find(name, &option);
    if (index < 0 || !SANE_OPTION_IS_SETTABLE(option->cap)) return false;
    value = Nearest(name, value);
    SANE_Word word = 0;
    if (option->type == SANE_TYPE_FIXED) {
      word = SANE_FIX(value);
    } else if (option->type == SANE_TYPE_INT) {
      word = static_cast<SANE_Word>(value);
    } else {
      return false;
    }
    std::vector<SANE_Word> words(std::max<size_t>(1, static_cast<size_t>(option->size) / sizeof(SANE_Word)),
                                 word);
    return sane_control_option(handle, index, SANE_ACTION_SET_VALUE, words.data(), nullptr) ==
           SANE_STATUS_GOOD;
  }
  bool SetBool(const char* name, bool on) {
    const SANE_Option_Descriptor* option = nullptr;
    const int index = Find(name, &option);
    if (index < 0 || option->type != SANE_TYPE_BOOL || !SANE_OPTION_IS_SETTABLE(option->cap)) return false;
    SANE_Bool value = on ? SANE_TRUE : SANE_FALSE;
    return sane_control_option(handle, index, SANE_ACTION_SET_VALUE, &value, nullptr) == SANE_STATUS_GOOD;
  }
  // Millimetres of a geometry option, whatever unit the device gives it in.
  double ToMillimetres(const char* name, double value, double dpi) const {
    const SANE_Option_Descriptor* option = nullptr;
    if (Find(name, &option) >= 0 && option->unit == SANE_UNIT_PIXEL && dpi > 0)
      return value / dpi * kMillimetresPerInch;
    return value;
  }
  double FromMillimetres(const char* name, double mm, double dpi) const {
    const SANE_Option_Descriptor* option = nullptr;
    if (Find(name, &option) >= 0 && option->unit == SANE_UNIT_PIXEL && dpi > 0)
      return mm / kMillimetresPerInch * dpi;
    return mm;
  }
};

struct CImageScanner::Source {
  ScanSource kind = ScanSource::Flatbed;
  std::string saneValue;
  ColorMode mode = ColorMode::Color;
  ScanResolution desired;
  ScanRegion region;
};

std::shared_ptr<CImageScanner> CImageScanner::FromId(const std::string& id) {
  // A device opens once: every holder of the same id shares it and its configuration.
  static std::mutex openLock;
  static std::vector<std::pair<std::string, std::weak_ptr<CImageScanner>>> open;
  std::lock_guard<std::mutex> opening(openLock);
  std::erase_if(open, [](const auto& entry) { return entry.second.expired(); });
  for (const auto& [openId, scanner] : open)
    if (openId == id)
      if (auto shared = scanner.lock()) return shared;
  using Opened = std::shared_ptr<Device>;
  Opened device;
  const bool answered = RunBounded<Opened>(
      [id] {
        std::lock_guard<std::mutex> guard(g_saneLock);
        EnsureSane();
        if (!g_saneReady) return Opened();
        SANE_Handle handle = nullptr;
        if (sane_open(id.c_str(), &handle) != SANE_STATUS_GOOD || !handle) return Opened();
        auto opened = std::make_shared<Device>();
        opened->handle = handle;
        return opened;
      },
      device);
  if (!answered || !device) return nullptr;
  // The worker's holder is gone once it answered; this one takes the device over.
  auto owned = std::make_unique<Device>();
  owned->handle = std::exchange(device->handle, nullptr);
  auto scanner = std::shared_ptr<CImageScanner>(new CImageScanner(id, std::move(owned)));
  open.emplace_back(id, scanner);
  return scanner;
}

CImageScanner::CImageScanner(std::string id, std::unique_ptr<Device> device)
    : m_id(std::move(id)), m_device(std::move(device)) {
  Device& d = *m_device;
  Source base;
  std::string mode = d.GetString("mode");
  if (!ModeOf(mode, base.mode)) base.mode = ColorMode::Color;
  double dpi = 0;
  if (d.GetNumber("resolution", dpi)) base.desired = {static_cast<float>(dpi), static_cast<float>(dpi)};
  double l = 0, t = 0, r = 0, b = 0;
  if (d.GetNumber("tl-x", l) && d.GetNumber("tl-y", t) && d.GetNumber("br-x", r) && d.GetNumber("br-y", b)) {
    l = d.ToMillimetres("tl-x", l, dpi);
    t = d.ToMillimetres("tl-y", t, dpi);
    r = d.ToMillimetres("br-x", r, dpi);
    b = d.ToMillimetres("br-y", b, dpi);
    base.region = {static_cast<float>(l / kMillimetresPerInch), static_cast<float>(t / kMillimetresPerInch),
                   static_cast<float>((r - l) / kMillimetresPerInch),
                   static_cast<float>((b - t) / kMillimetresPerInch)};
  }
  const std::vector<std::string> sources = d.Strings("source");
  if (sources.empty()) m_sources.push_back(base);
  for (const std::string& value : sources) {
    const ScanSource kind = ContainsNoCase(value, "feeder") || ContainsNoCase(value, "adf")
                                ? ScanSource::Feeder
                                : ScanSource::Flatbed;
    if (Find(kind)) continue;
    Source source = base;
    source.kind = kind;
    source.saneValue = value;
    m_sources.push_back(source);
  }
}

CImageScanner::~CImageScanner() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_device.reset();
}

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

bool CImageScanner::IsScanSourceSupported(ScanSource source) const { return Find(source) != nullptr; }

bool CImageScanner::IsPreviewSupported(ScanSource source) const {
  std::lock_guard<std::mutex> guard(m_lock);
  return Find(source) && m_device->Has("preview");
}

bool CImageScanner::IsColorModeSupported(ScanSource source, ColorMode mode) const {
  std::lock_guard<std::mutex> guard(m_lock);
  if (!Find(source) || !ModeName(mode)) return false;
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
  if (source.mode != ColorMode::Monochrome && d.Has("depth")) d.SetNumber("depth", 8);
  const double dpi = d.Nearest("resolution", source.desired.dpiX);
  if (d.Has("resolution") && !d.SetNumber("resolution", dpi)) {
    error = "The scanner refused the resolution";
    return false;
  }
  if (d.Has("preview")) d.SetBool("preview", preview);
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
bool CImageScanner::ReadPage(std::vector<uint8_t>& bmp, bool& noDocuments, std::string& error) {
  noDocuments = false;
  SANE_Handle h = m_device->handle;
  const uint64_t budget = GetScanPixelBudget();
  // A page whose size the settings already give is refused before it starts: a scan cancelled
  // while the backend is still sending can leave its reader stuck, and the page is not wanted.
  SANE_Parameters expected{};
  if (sane_get_parameters(h, &expected) == SANE_STATUS_GOOD && expected.lines > 0 &&
      expected.pixels_per_line > 0 &&
      static_cast<uint64_t>(expected.pixels_per_line) * static_cast<uint64_t>(expected.lines) > budget) {
    error = "The scanned page is past the pixel budget";
    return false;
  }
  SANE_Status status = sane_start(h);
  if (status == SANE_STATUS_NO_DOCS) {
    noDocuments = true;
    return false;
  }
  if (status != SANE_STATUS_GOOD) {
    error = std::string("The scan did not start: ") + sane_strstatus(status);
    return false;
  }
  SANE_Parameters p{};
  if (sane_get_parameters(h, &p) != SANE_STATUS_GOOD || p.pixels_per_line <= 0 || p.bytes_per_line <= 0 ||
      !p.last_frame || (p.format != SANE_FRAME_GRAY && p.format != SANE_FRAME_RGB) ||
      (p.depth != 1 && p.depth != 8 && p.depth != 16) || (p.format == SANE_FRAME_RGB && p.depth == 1)) {
    m_device->Cancel();
    error = "The scanner sends frames of a kind that is not read";
    return false;
  }
  const uint64_t width = static_cast<uint64_t>(p.pixels_per_line);
  if (p.lines > 0 && width * static_cast<uint64_t>(p.lines) > budget) {
    m_device->Cancel();
    error = "The scanned page is past the pixel budget";
    return false;
  }
  std::vector<uint8_t> data;
  uint8_t buffer[1 << 16];
  for (;;) {
    SANE_Int length = 0;
    status = sane_read(h, buffer, sizeof buffer, &length);
    if (status == SANE_STATUS_EOF) break;
    if (status != SANE_STATUS_GOOD) {
      m_device->Cancel();
      error = std::string("The scan failed: ") + sane_strstatus(status);
      return false;
    }
    data.insert(data.end(), buffer, buffer + length);
    if ((data.size() / static_cast<size_t>(p.bytes_per_line) + 1) * width > budget) {
      m_device->Cancel();
      error = "The scanned page is past the pixel budget";
      return false;
    }
  }
  uint32_t rows = static_cast<uint32_t>(data.size() / static_cast<size_t>(p.bytes_per_line));
  if (p.lines > 0) rows = std::min(rows, static_cast<uint32_t>(p.lines));
  if (rows == 0) {
    error = "The scan gave no lines";
    return false;
  }
  const uint32_t w = static_cast<uint32_t>(width);
  const size_t bpl = static_cast<size_t>(p.bytes_per_line);
  const bool wide = p.depth == 16;
  // 16-bit samples come in the host's order: their high byte.
  const auto sample = [&](const uint8_t* row, size_t i) {
    if (!wide) return row[i];
    uint16_t v;
    std::memcpy(&v, row + 2 * i, 2);
    return static_cast<uint8_t>(v >> 8);
  };
  double dpi = 0;
  m_device->GetNumber("resolution", dpi);
  if (p.format == SANE_FRAME_RGB) {
    bmp = MakeBmp(w, rows, 24, dpi, [&](uint32_t y, uint8_t* out) {
      const uint8_t* row = data.data() + y * bpl;
      for (uint32_t x = 0; x < w; ++x) {
        out[3 * x] = sample(row, 3 * size_t{x} + 2);
        out[3 * x + 1] = sample(row, 3 * size_t{x} + 1);
        out[3 * x + 2] = sample(row, 3 * size_t{x});
      }
    });
  } else if (p.depth == 1) {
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
  std::lock_guard<std::mutex> guard(m_lock);
  const Source* s = Find(source == ScanSource::Default ? m_sources.front().kind : source);
  if (!s) {
    error = "The scanner has no such source";
    return false;
  }
  if (!ApplySettings(*s, false, error)) return false;
  const uint32_t limit = s->kind == ScanSource::Feeder
                             ? (m_maxPages == 0 ? kMostFeederPages : std::min(m_maxPages, kMostFeederPages))
                             : 1;
  bool failed = false;
  for (uint32_t page = 0; page < limit; ++page) {
    std::vector<uint8_t> bmp;
    bool noDocuments = false;
    if (!ReadPage(bmp, noDocuments, error)) {
      failed = !noDocuments;
      if (noDocuments && page == 0) error = "The feeder holds no documents";
      break;
    }
    std::string path = folder + "/scan-XXXXXX.bmp";
    // mkstemps makes the file for this process's user alone (0600).
    const int fd = mkstemps(path.data(), 4);
    bool written = fd >= 0;
    if (written) {
      fchmod(fd, S_IRUSR | S_IWUSR);
      size_t at = 0;
      while (written && at < bmp.size()) {
        const ssize_t n = write(fd, bmp.data() + at, bmp.size() - at);
        written = n > 0;
        if (written) at += static_cast<size_t>(n);
      }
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
  m_device->Cancel();
  if (failed) {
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
  if (!ApplySettings(*s, true, error)) return false;
  bool noDocuments = false;
  const bool read = ReadPage(bmp, noDocuments, error);
  m_device->Cancel();
  m_device->SetBool("preview", false);
  if (!read && noDocuments) error = "The feeder holds no documents";
  return read;
}

}  // namespace TQ::Platform::Scanner
