#pragma once
// Helpers of the image filter tests: a private temporary folder, the Debian command-line
// codecs that make the reference data, PNM files, synthetic pictures and filter runs.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/pdf/filters/filter_factory.h"
#include "engine/pdf/filters/params/filter_params.h"
#include "tests/pdf/filters/filter_test_util.h"

namespace TQ {
namespace Filters {
namespace ImageTools {

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it at the end.
class TempFolder {
 public:
  TempFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tq-image-XXXXXX";
    if (mkdtemp(pattern.data())) m_path = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  bool Ok() const { return !m_path.empty(); }
  std::string operator/(const std::string& name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
};

// Runs a shell command of the test (paths come from TempFolder and contain no quotes);
// true on exit status 0. The tools' chatter goes to /dev/null.
inline bool RunTool(const std::string& command) {
  const std::string quiet = command + " >/dev/null 2>&1";
  return std::system(quiet.c_str()) == 0;
}

// RunTool for commands that write to standard output.
inline bool RunTo(const std::string& command, const std::string& outputPath) {
  const std::string full = command + " >'" + outputPath + "' 2>/dev/null";
  return std::system(full.c_str()) == 0;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct Pnm {
  char kind = 0;  // '4' bitmap, '5' grey, '6' RGB
  int width = 0;
  int height = 0;
  int maxval = 1;
  std::string samples;
};

// Parses a binary PNM file (P4, P5, P6); kind 0 when it is none.
inline Pnm ParsePnm(const std::string& file) {
  Pnm pnm;
  if (file.size() < 3 || file[0] != 'P') return pnm;
  size_t at = 2;
  auto number = [&]() {
    while (at < file.size()) {
      if (file[at] == '#') {
        while (at < file.size() && file[at] != '\n') ++at;
      } else if (std::isspace(static_cast<unsigned char>(file[at]))) {
        ++at;
      } else {
        break;
      }
    }
    int value = 0;
    while (at < file.size() && std::isdigit(static_cast<unsigned char>(file[at])))
      value = value * 10 + (file[at++] - '0');
    return value;
  };
  pnm.width = number();
  pnm.height = number();
  if (file[1] != '4') pnm.maxval = number();
  ++at;  // the one whitespace byte before the samples
  pnm.kind = file[1];
  pnm.samples = file.substr(at);
  return pnm;
}

inline std::string PnmHeader(int channels, int width, int height, int maxval) {
  std::ostringstream h;
  h << (channels == 3 ? "P6" : "P5") << "\n" << width << " " << height << "\n" << maxval << "\n";
  return h.str();
}

// A picture with smooth gradients, edges and some noise: enough detail that every coding
// stage has work to do. Samples are bytes, or big-endian 16-bit values when maxval > 255.
inline std::string Picture(int channels, int width, int height, int maxval = 255, uint32_t seed = 7) {
  std::string out;
  uint32_t state = seed;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < channels; ++c) {
        state = state * 1664525u + 1013904223u;
        double v = (x * (c + 1) * 7 + y * (3 - c) * 5) % 256 / 255.0;
        if ((x / 9 + y / 7) % 3 == 0) v = 1.0 - v;
        v += ((state >> 24) % 16) / 255.0;
        if (v > 1) v = 1;
        const uint32_t s = static_cast<uint32_t>(v * maxval + 0.5);
        if (maxval > 255) out.push_back(static_cast<char>(s >> 8));
        out.push_back(static_cast<char>(s & 0xFF));
      }
    }
  }
  return out;
}

// A parameter map that can also hand out one stream value.
class CTestParams : public CFilterParams {
 public:
  ISmartPtr<IStream> GetStreamValue(const AString& name) override {
    return name == m_streamName ? m_stream : nullptr;
  }
  void SetStream(const AString& name, ISmartPtr<IStream> stream) {
    m_streamName = name;
    m_stream = stream;
  }

 private:
  AString m_streamName;
  ISmartPtr<IStream> m_stream;
};

enum class Direction { Decode, Encode };

// Runs the named filter over `input`; `code` receives the engine error (0 when none), and the
// result holds whatever the filter wrote, also when it raised.
inline std::string RunFilter(const char* name, const std::string& input, IFilterParams* params, int32_t& code,
                             Direction direction = Direction::Decode) {
  TestUtil::FilterHolder filter(CreateFilter(AString(name)));
  filter->SetParams(params);
  ISmartPtr<IStream> in = TestUtil::MakeStream(input);
  ISmartPtr<IStream> out = TestUtil::EmptyStream();
  code = 0;
  try {
    if (direction == Direction::Decode) {
      filter->Decode(in.Get(), out.Get());
    } else {
      filter->Encode(in.Get(), out.Get());
    }
  } catch (const IException& e) {
    code = e.GetCode();
  }
  return TestUtil::ReadAll(out.Get());
}

// The first stream of object `number` in a small uncompressed PDF file (the image fixtures
// store their JBIG2 data raw, with a direct /Length).
inline std::string PdfStreamData(const std::string& pdf, int number) {
  const std::string header = "\n" + std::to_string(number) + " 0 obj";
  const size_t object = pdf.find(header);
  if (object == std::string::npos) return {};
  const size_t length = pdf.find("/Length", object);
  const size_t stream = pdf.find("stream", object);
  if (length == std::string::npos || stream == std::string::npos) return {};
  const long count = std::strtol(pdf.c_str() + length + 7, nullptr, 10);
  size_t data = stream + 6;
  if (pdf[data] == '\r') ++data;
  if (pdf[data] == '\n') ++data;
  return pdf.substr(data, static_cast<size_t>(count));
}

// `jp2`, a JP2 file of one 8-bit component, with a palette of 256 RGB entries added to its
// header (index i gives i, 255 - i, i / 2) and its colour space made sRGB. Empty when `jp2`
// has no header box.
inline std::string WithPalette(const std::string& jp2) {
  auto number = [&](size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(jp2[at + i]);
    return v;
  };
  auto box = [](const char* type, const std::string& content) {
    const auto length = static_cast<uint32_t>(content.size() + 8);
    std::string b;
    for (int i = 3; i >= 0; --i) b.push_back(static_cast<char>(length >> (8 * i)));
    return b + type + content;
  };
  size_t header = 0;
  while (header + 8 <= jp2.size() && jp2.compare(header + 4, 4, "jp2h") != 0) header += number(header);
  if (header + 8 > jp2.size()) return {};
  const size_t end = header + number(header);
  std::string out = jp2;
  for (size_t child = header + 8; child + 8 <= end; child += number(child)) {
    // Colour specification by enumeration: method 1, precedence, approximation, then the space.
    if (jp2.compare(child + 4, 4, "colr") == 0 && jp2[child + 8] == 1) out[child + 14] = 16;
  }
  std::string palette = std::string("\x01\x00\x03\x07\x07\x07", 6);  // 256 entries of 3 8-bit channels
  for (int i = 0; i < 256; ++i) {
    palette.push_back(static_cast<char>(i));
    palette.push_back(static_cast<char>(255 - i));
    palette.push_back(static_cast<char>(i / 2));
  }
  // Each output channel from the palette (type 1), column 0, 1, 2 of component 0.
  const std::string mapping = std::string("\x00\x00\x01\x00\x00\x00\x01\x01\x00\x00\x01\x02", 12);
  const std::string added = box("pclr", palette) + box("cmap", mapping);
  out.insert(end, added);
  const uint32_t length = number(header) + static_cast<uint32_t>(added.size());
  for (int i = 0; i < 4; ++i) out[header + i] = static_cast<char>(length >> (8 * (3 - i)));
  return out;
}

}  // namespace ImageTools
}  // namespace Filters
}  // namespace TQ
