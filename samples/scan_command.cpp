/*
 * Runs the "scan" and "capture" commands, which list devices or acquire pages from one and write
 * them as PNG files with a JSON line each. Scan and Capture parse their own flags and share
 * TakeDeviceOption, ChooseDevice and AcquireAndWrite; feeder, region and preview belong to Scan.
 * Both put the settings on the chosen device before the acquisition starts, since the device is
 * what carries them. RunScan and RunCapture turn the platform's runtime exceptions into exit
 * status 1.
 */
#include "samples/scan_command.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/utf8.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/winrt/acquisition/acquisition_devices_impl.h"
#include "engine/winrt/acquisition/acquisition_document_impl.h"
#include "engine/winrt/graphics/bitmap_data_impl.h"
#include "platform/async_operation.h"
#include "platform/media/capture_devices.h"
#include "samples/arguments.h"
#include "samples/json_text.h"
#include "samples/png_writer.h"

namespace TQ {
namespace Sample {

namespace {

constexpr int kUsageError = 2;
// An inch has 72 points and 25.4 millimetres, so 210 mm become about 595.3 points.
constexpr double kPointsPerMillimetre = 72 / 25.4;

// An empty string is answered before Data() is read, so the result does not depend on what that
// returns for one.
std::string Narrow(const Platform::HString& text) {
  return text.IsEmpty() ? "" : Utf16ToUtf8<std::string>(std::u16string_view(text.Data()));
}

// Reads x, y, width and height in millimetres, each from 0 to 10000. "10,20,100,150" passes,
// "10,20,100" fails at the missing comma, and a trailing comma fails the last check. On failure
// `values` may be partly filled, so the caller must not use it.
bool ParseRegion(const char* text, double (&values)[4]) {
  const char* at = text;
  for (int i = 0; i < 4; ++i) {
    char* end = nullptr;
    values[i] = std::strtod(at, &end);
    if (end == at || !std::isfinite(values[i]) || values[i] < 0 || values[i] > 10000) return false;
    at = end;
    if (i < 3) {
      if (*at != ',') return false;
      ++at;
    }
  }
  return *at == 0;
}

// Puts the page number in place of the first "%d": "scan-%d.png" with page 3 gives "scan-3.png".
// This is a plain text replacement, so other percent signs stay as they are. Without the mark the
// path is the same for each page, and a later page replaces an earlier one.
std::string PagePath(const std::string& pattern, uint32_t page) {
  const size_t mark = pattern.find("%d");
  if (mark == std::string::npos) return pattern;
  return pattern.substr(0, mark) + std::to_string(page) + pattern.substr(mark + 2);
}

// Converts the bitmap to RGB, gathers its rows into one block without gaps and writes that as a
// PNG. False means that the conversion, a row, the opening of the file, the writing or the closing
// failed.
bool WritePage(const std::string& path, TQ::Graphics::IBitmapDataEx* bitmap) {
  ISmartPtr<TQ::Graphics::IBitmapDataEx> rgb = bitmap->ConvertTo(TQ::Graphics::BitmapRGB);
  if (!rgb) return false;
  const uint32_t width = rgb->GetWidth(), height = rgb->GetHeight();
  std::vector<uint8_t> pixels;
  // Widening to size_t comes before the multiplication: 40000 by 40000 pixels need 4.8 billion
  // bytes, more than 32 bits can count.
  pixels.reserve(size_t{width} * height * 3);
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = rgb->GetRow(static_cast<int32_t>(y));
    if (!row) return false;
    // Takes just the pixel bytes of the row, so padding at its end would not get into the block.
    pixels.insert(pixels.end(), row, row + size_t{width} * 3);
  }
  rgb->GetRow(-1);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = WriteRgbPng(file, pixels.data(), width, height);
  // fclose stands first so that the file is closed even after a failed write. Its result counts
  // too, because buffered bytes may reach the disk no earlier than here.
  return std::fclose(file) == 0 && written;
}

// The scanner's preview as page 1; the scanner's resolution is the same afterwards.
int Preview(UWP::IAcquisitionDevice* device, const std::string& out) {
  UWP::Impl::CScannerDevice* scanner = UWP::Impl::ScannerOf(device);
  // A device that is no scanner has no preview to give, which counts as wrong usage.
  if (!scanner) return kUsageError;
  using Stream = Platform::CRuntimePtr<Platform::IRandomAccessStream>;
  const uint32_t before = device->GetResolution();
  auto operation = Platform::RtAs<Platform::CAsyncOperation<Stream>>(scanner->GetPreviewAsync());
  if (!operation || operation->Wait(std::chrono::hours(1)) != Platform::AsyncStatus::Completed) return 1;
  Stream stream = operation->GetResults();
  // A missing stream leaves the reader null as well, so the one check below covers both cases.
  auto* reader = stream ? Platform::RtCast<Platform::IImmediateRead>(stream.Get()) : nullptr;
  if (!reader) {
    std::fprintf(stderr, "orvane: the device gave no preview\n");
    return 1;
  }
  // The cap of 1 GiB bounds the allocation and keeps the size within the 32 bits that ReadAt is
  // given.
  std::vector<uint8_t> bytes(static_cast<size_t>(std::min<uint64_t>(stream->GetSize(), 1u << 30)));
  uint32_t read = 0;
  if (Platform::Failed(reader->ReadAt(0, bytes.data(), static_cast<uint32_t>(bytes.size()), &read))) return 1;
  ISmartPtr<CMemoryStream> memory = CMemoryStream::Create();
  // Passes on the count that was really read, which may be smaller than the buffer.
  memory->Write(bytes.data(), read);
  memory->Rewind();
  ISmartPtr<TQ::Graphics::IBitmapDataEx> bitmap = CApp::Instance()->GetFactory()->LoadImage(memory.Get());
  if (!bitmap || !WritePage(PagePath(out, 1), bitmap.Get())) return 1;
  // Adding 0.5 before the cast rounds the resolution to the nearest whole number: 299.72 is
  // printed as 300, not 299.
  std::printf(
      "{\"page\": 1, \"width\": %u, \"height\": %u, \"dpi\": %u, \"format\": %u, \"resolution_after\": %u}\n",
      bitmap->GetWidth(), bitmap->GetHeight(), static_cast<uint32_t>(bitmap->GetResolution() + 0.5),
      bitmap->GetFormat(), device->GetResolution());
  // A changed resolution makes the command fail, although the picture and its line are already
  // written.
  return before == device->GetResolution() ? 0 : 1;
}

// One JSON line per device of the list (of one kind, when given).
void ListDevices(UWP::AcquisitionDevices* devices, std::optional<int32_t> kind) {
  // A null argument starts the walk, each device then leads to the next, and a null result ends
  // it.
  for (auto d = devices->GetNext(nullptr); d; d = devices->GetNext(d.Get())) {
    if (kind && d->GetKind() != *kind) continue;
    std::printf("{\"kind\": \"%s\", \"name\": %s, \"id\": %s, \"resolution\": %u, \"pixel_format\": %d}\n",
                d->GetKind() == UWP::AcquisitionScanner ? "scanner" : "camera",
                JsonString(Narrow(d->GetName())).c_str(), JsonString(Narrow(d->GetId())).c_str(),
                d->GetResolution(), d->GetPixelFormat());
  }
}

// The device of that identifier, else the first of that name (a name may be shared).
Platform::CRuntimePtr<UWP::IAcquisitionDevice> ChooseDevice(UWP::AcquisitionDevices* devices,
                                                            const std::string& device) {
  Platform::CRuntimePtr<UWP::IAcquisitionDevice> chosen;
  // The whole list is searched by identifier before a name is tried, so a device named like
  // another one's identifier does not win over it.
  for (auto d = devices->GetNext(nullptr); d && !chosen; d = devices->GetNext(d.Get()))
    if (Narrow(d->GetId()) == device) chosen = d;
  if (!chosen) {
    const std::u16string wide(device.begin(), device.end());
    chosen = devices->FindByName(Platform::HString(wide.c_str()));
  }
  // The message is printed here, so callers that get null just return 1.
  if (!chosen) std::fprintf(stderr, "orvane: no device %s\n", device.c_str());
  return chosen;
}

// Fills the document from the device and writes each page as a PNG, one JSON line a page.
int AcquireAndWrite(UWP::AcquisitionDocument* document, UWP::IAcquisitionDevice* device,
                    const std::string& out) {
  auto operation = Platform::RtAs<Platform::CAsyncOperation<uint32_t>>(document->AcquireAsync(device, 0));
  if (!operation || operation->Wait(std::chrono::hours(1)) != Platform::AsyncStatus::Completed) {
    std::fprintf(stderr, "orvane: the acquisition failed\n");
    return 1;
  }
  const uint32_t added = operation->GetResults();
  // An acquisition can complete without yielding a page, and that is reported as a failure too.
  if (added == 0) {
    std::fprintf(stderr, "orvane: the device gave no page\n");
    return 1;
  }
  for (uint32_t i = 0; i < document->GetPageCount(); ++i) {
    Platform::CRuntimePtr<UWP::Graphics::BitmapData> page = document->GetPage(i);
    // A page that is null gives a null bitmap, so one test handles both.
    TQ::Graphics::IBitmapDataEx* bitmap = page ? UWP::Graphics::EngineBitmapOf(page.Get()) : nullptr;
    if (!bitmap) return 1;
    // The document counts pages from 0, while file names and output lines count from 1.
    const std::string path = PagePath(out, i + 1);
    if (!WritePage(path, bitmap)) {
      std::fprintf(stderr, "orvane: cannot write %s\n", path.c_str());
      return 1;
    }
    // Printed once the file is written and closed, so a line stands for a finished PNG. If page 3
    // fails, the files and lines of pages 1 and 2 remain.
    std::printf("{\"page\": %u, \"width\": %u, \"height\": %u, \"dpi\": %u, \"format\": %u}\n", i + 1,
                bitmap->GetWidth(), bitmap->GetHeight(), page->GetResolution(), bitmap->GetFormat());
  }
  return 0;
}

// Pairs a name from the command line with the pixel format value put on the device. Each command
// passes its own table, so "mono" is known to Scan and not to Capture.
struct FormatName {
  const char* name;
  int32_t format;
};

// The options of both commands: --device, -o, the pixel format by its name in `formats` under
// `formatOption`, and --dpi. 0 when `option` was one of them, kUsageError for a wrong or
// repeated value, -1 for another option.
int TakeDeviceOption(const char* option, const char* value, const char* formatOption,
                     std::initializer_list<FormatName> formats, std::optional<std::string>& device,
                     std::optional<std::string>& out, std::optional<int32_t>& format,
                     std::optional<uint32_t>& dpi) {
  if (std::strcmp(option, "--device") == 0) {
    if (device || !*value) return kUsageError;
    device = value;
  } else if (std::strcmp(option, "-o") == 0) {
    if (out || !*value) return kUsageError;
    out = value;
  } else if (std::strcmp(option, formatOption) == 0) {
    const auto named = std::find_if(formats.begin(), formats.end(),
                                    [&](const FormatName& f) { return std::strcmp(value, f.name) == 0; });
    if (format || named == formats.end()) return kUsageError;
    format = named->format;
  } else if (std::strcmp(option, "--dpi") == 0) {
    // The first test refuses a repeated option before the assignment in the second can overwrite
    // its value. A value that is no number leaves dpi empty and is refused as well. Zero is left
    // to the caller: Scan rejects it, Capture passes it on.
    if (dpi || !(dpi = ParseNumber(value))) return kUsageError;
  } else {
    return -1;
  }
  return 0;
}

int Scan(int argc, char** argv) {
  bool list = false, feeder = false, preview = false;
  std::optional<std::string> device, out;
  std::optional<int32_t> format;
  std::optional<uint32_t> dpi, budget;
  std::optional<std::vector<double>> region;
  for (int i = 2; i < argc; ++i) {
    const char* option = argv[i];
    // A flag given twice no longer matches here, falls through to the options with values and ends
    // as wrong usage.
    if (std::strcmp(option, "--list") == 0 && !list) {
      list = true;
      continue;
    }
    if (std::strcmp(option, "--feeder") == 0 && !feeder) {
      feeder = true;
      continue;
    }
    if (std::strcmp(option, "--preview") == 0 && !preview) {
      preview = true;
      continue;
    }
    // The options from here on need a value, so one at the end of the line is wrong usage.
    if (i + 1 >= argc) return kUsageError;
    const char* value = argv[++i];
    const int taken =
        TakeDeviceOption(option, value, "--mode", {{"color", 0x438}, {"gray", 0x118}, {"mono", 0x211}},
                         device, out, format, dpi);
    if (taken == kUsageError || (dpi && *dpi == 0)) return kUsageError;
    if (taken == 0) continue;
    if (std::strcmp(option, "--pixel-budget") == 0 && !budget) {
      budget = ParseNumber(value);
      if (!budget || *budget == 0) return kUsageError;
    } else if (std::strcmp(option, "--region") == 0 && !region) {
      double values[4];
      if (!ParseRegion(value, values)) return kUsageError;
      region = std::vector<double>(values, values + 4);
    } else {
      return kUsageError;
    }
  }
  // The two sides are equal when both or neither of --list and --device are given, and both cases
  // are refused. A list goes with no other option, and a device needs -o, so "--list --dpi 300"
  // fails as does "--device X" alone.
  if (list == device.has_value() ||
      (list && (out || feeder || preview || format || dpi || region || budget)) || (device && !out))
    return kUsageError;
  if (budget) Platform::Scanner::SetScanPixelBudget(*budget);

  Platform::CRuntimePtr<UWP::AcquisitionDocument> document =
      UWP::WrapAcquisitionDocument(CApp::Instance()->GetFactory()->CreateAcquisitionDocument());
  Platform::CRuntimePtr<UWP::AcquisitionDevices> devices = document->GetDevices();
  if (list) {
    ListDevices(devices.Get(), std::nullopt);
    return 0;
  }
  Platform::CRuntimePtr<UWP::IAcquisitionDevice> chosen = ChooseDevice(devices.Get(), *device);
  if (!chosen) return 1;
  // Feeder and region are scanner settings, so for a camera this block is skipped.
  if (UWP::Impl::CScannerDevice* scanner = UWP::Impl::ScannerOf(chosen.Get())) {
    // Set in either case, so the flatbed is preferred unless --feeder was given.
    scanner->PutPreferFlatbed(!feeder);
    if (region) {
      UWP::Graphics::tq_rect rect{};
      // The region is parsed in millimetres and handed over in points: an x of 10 becomes about
      // 28.35.
      rect.x = (*region)[0] * kPointsPerMillimetre;
      rect.y = (*region)[1] * kPointsPerMillimetre;
      rect.width = (*region)[2] * kPointsPerMillimetre;
      rect.height = (*region)[3] * kPointsPerMillimetre;
      scanner->PutScanRegion(rect);
    }
  }
  // An option that was not given leaves the device's own value in place.
  if (format) chosen->PutPixelFormat(*format);
  if (dpi) chosen->PutResolution(*dpi);
  // A preview reads from the scanner directly and adds no page to the document.
  if (preview) return Preview(chosen.Get(), *out);
  return AcquireAndWrite(document.Get(), chosen.Get(), *out);
}

// A picture generator of the media library (one source filter and its options) registered as a
// camera: "ID=FILTER[=OPTIONS]". Nothing that chains filters or reads files is taken.
bool RegisterGenerator(const char* text) {
  static const char* const kGenerators[] = {
      "testsrc",    "testsrc2",  "smptebars",  "smptehdbars", "rgbtestsrc", "yuvtestsrc", "color",
      "mandelbrot", "pal75bars", "pal100bars", "allrgb",      "allyuv",     "gradients"};
  const std::string value(text);
  const size_t equals = value.find('=');
  if (equals == 0 || equals == std::string::npos) return false;
  // The first equals sign ends the identifier and the next one ends the filter name:
  // "cam=testsrc=rate=5" gives the id "cam", the source "testsrc=rate=5" and the filter "testsrc".
  const std::string id = value.substr(0, equals), source = value.substr(equals + 1);
  const std::string filter = source.substr(0, source.find('='));
  // The filter name must match an entry in full, so "testsrc3" is refused, and so is the empty
  // name that "cam=" gives.
  if (std::none_of(std::begin(kGenerators), std::end(kGenerators),
                   [&](const char* name) { return filter == name; }))
    return false;
  // The set lacks the comma, semicolon and brackets with which a filter graph chains and links
  // filters, and the slash of file paths. The test for zero is needed because strchr also finds
  // the terminating zero of its string. Taking the character as unsigned keeps isalnum within its
  // valid range.
  const auto plain = [](unsigned char c) { return std::isalnum(c) || (c && std::strchr("=:._-@#", c)); };
  if (!std::all_of(source.begin(), source.end(), plain) || !std::all_of(id.begin(), id.end(), plain))
    return false;
  const std::u16string wide(id.begin(), id.end());
  Platform::RegisterCaptureSource({wide, wide, true}, {"lavfi", source, true});
  return true;
}

int Capture(int argc, char** argv) {
  bool list = false;
  std::optional<std::string> device, out;
  std::optional<int32_t> format;
  std::optional<uint32_t> dpi;
  for (int i = 2; i < argc; ++i) {
    const char* option = argv[i];
    if (std::strcmp(option, "--list") == 0 && !list) {
      list = true;
      continue;
    }
    if (i + 1 >= argc) return kUsageError;
    const char* value = argv[++i];
    // Any resolution is taken: the camera keeps it within its own bounds.
    const int taken = TakeDeviceOption(option, value, "--format", {{"rgb", 0x438}, {"gray", 0x118}}, device,
                                       out, format, dpi);
    if (taken == kUsageError) return kUsageError;
    if (taken == 0) continue;
    // May be repeated, and each generator is registered at once while parsing, so it is in place
    // before the device list is fetched below.
    if (std::strcmp(option, "--generator") != 0 || !RegisterGenerator(value)) return kUsageError;
  }
  // A generator alone is not enough: it counts as neither --list nor --device, and one of those
  // two must be given.
  if (list == device.has_value() || (list && (out || format || dpi)) || (device && !out)) return kUsageError;

  Platform::CRuntimePtr<UWP::AcquisitionDocument> document =
      UWP::WrapAcquisitionDocument(CApp::Instance()->GetFactory()->CreateAcquisitionDocument());
  Platform::CRuntimePtr<UWP::AcquisitionDevices> devices = document->GetDevices();
  if (list) {
    ListDevices(devices.Get(), UWP::AcquisitionCamera);
    return 0;
  }
  Platform::CRuntimePtr<UWP::IAcquisitionDevice> chosen = ChooseDevice(devices.Get(), *device);
  if (!chosen) return 1;
  // ChooseDevice searches devices of both kinds, so a scanner found by its identifier or name has
  // to be turned away here.
  if (chosen->GetKind() != UWP::AcquisitionCamera) {
    std::fprintf(stderr, "orvane: %s is no camera\n", device->c_str());
    return 1;
  }
  if (format) chosen->PutPixelFormat(*format);
  if (dpi) chosen->PutResolution(*dpi);
  return AcquireAndWrite(document.Get(), chosen.Get(), *out);
}

}  // namespace

// Other exception types than this one pass through to the caller.
int RunScan(int argc, char** argv) {
  try {
    return Scan(argc, argv);
  } catch (const Platform::CRuntimeException& e) {
    std::fprintf(stderr, "orvane: the device refused: 0x%08x\n", static_cast<unsigned>(e.GetResult()));
    return 1;
  }
}

int RunCapture(int argc, char** argv) {
  try {
    return Capture(argc, argv);
  } catch (const Platform::CRuntimeException& e) {
    std::fprintf(stderr, "orvane: the device refused: 0x%08x\n", static_cast<unsigned>(e.GetResult()));
    return 1;
  }
}

}  // namespace Sample
}  // namespace TQ
