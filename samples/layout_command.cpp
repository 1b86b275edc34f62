/*
 * Lays a text out with the engine's text measurer and prints its measurements and line metrics as
 * one JSON line; with -o it also draws the laid-out text into a PNG. RunLayout parses the options
 * into a text style and sizes, converts the text from UTF-8 to UTF-16 and has the drawer measure
 * it. The same drawer is then passed to Draw, which relies on that layout already existing. The
 * JSON goes out before the drawing starts, so it is printed even if the picture fails.
 */
#include "samples/layout_command.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/app/app.h"
#include "engine/foundation/geometry/tq_point.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/graphics/d2d/bitmap_context.h"
#include "engine/graphics/d2d/d2d_library.h"
#include "engine/graphics/d2d/text_drawer.h"
#include "engine/graphics/text_style.h"
#include "engine/os/system_tools.h"
#include "platform/dwrite/dwrite.h"
#include "samples/json_text.h"
#include "samples/png_writer.h"

namespace TQ {
namespace Sample {
namespace {

// Accepts 0 to 1e7 inclusive: empty text, trailing characters, infinities and NaN yield nullopt.
// The upper bound also keeps the later conversion to uint32_t in range.
std::optional<double> ParseLength(const char* text) {
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  if (!*text || *end || !std::isfinite(value) || value < 0 || value > 1e7) return std::nullopt;
  return value;
}

// Malformed UTF-8 becomes U+FFFD.
std::u16string FromUtf8(const std::string& text) {
  std::u16string out;
  for (size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    // The number of continuation bytes the lead byte announces. Leads from 0xF8 up land on 2 here,
    // but the broken flag catches them below.
    const int extra = lead >= 0xF0 && lead < 0xF8 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    // Strips the length marker from the lead: the mask is 0x1F, 0x0F or 0x07 for one, two or three
    // continuation bytes. The bytes E2 82 AC start as 2, become 0x82 and end as 0x20AC.
    uint32_t c = extra ? lead & (0x3F >> extra) : lead;
    // A stray continuation byte, an impossible lead, or a sequence that runs past the end of the
    // text; the last test has to come before the loop reads text[i + k].
    bool broken = (lead >= 0x80 && lead < 0xC0) || lead >= 0xF8 || i + extra >= text.size() + (extra ? 0 : 1);
    for (int k = 1; !broken && k <= extra; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) broken = true;
      c = (c << 6) | (next & 0x3F);
    }
    if (broken || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      out += u'\uFFFD';
      // Skips one byte, not the announced length, so decoding picks up again at the very next
      // byte. A text ending in E2 82 gives two replacement characters.
      ++i;
      continue;
    }
    i += extra + 1;
    if (c >= 0x10000) {
      // Splits into a surrogate pair: U+1F600 leaves 0xF600, which gives 0xD83D and 0xDE00.
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

int Draw(Graphics::CD2DTextDrawer* drawer, double width, double height, const std::string& out) {
  // Takes at least 1, since a width of 0 would otherwise ask for an empty bitmap.
  const uint32_t w = static_cast<uint32_t>(std::ceil(std::max(width, 1.0)));
  const uint32_t h = static_cast<uint32_t>(std::ceil(std::max(height, 1.0)));
  // Multiplies in 64 bits, because the product of two 32-bit sizes can overflow. The limit is 2^28
  // pixels, for example 16384 by 16384.
  if (static_cast<uint64_t>(w) * h > (uint64_t{1} << 28)) {
    std::fprintf(stderr, "orvane: the picture would be %u by %u pixels\n", w, h);
    return 2;
  }
  ISmartPtr<Graphics::CD2DBitmapContext> context =
      OS::CSystemTools::Instance()->GetD2DLibrary()->CreateBitmapContext(w, h, 96, 96, false);
  if (!context || !context->BeginDraw()) return 1;
  ColorRecord white{};
  white.tag = ColorTagRGB8;
  white.data[0] = white.data[1] = white.data[2] = 255;
  ColorRecord black{};
  black.tag = ColorTagRGB8;
  context->Clear(white, true, 1);
  drawer->Draw(context->GetD2DTarget(), tq_point{0, 0}, black);
  context->EndDraw();
  TComPtr<IWICBitmapLock> lock;
  if (FAILED(context->GetWICBitmap()->Lock(nullptr, WICBitmapLockRead, lock.ReleaseAndGetAddressOf())))
    return 1;
  uint32_t stride = 0, size = 0;
  uint8_t* data = nullptr;
  lock->GetStride(&stride);
  lock->GetDataPointer(&size, &data);
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      // Steps by the stride, since locked rows may be padded beyond w * 4 bytes. The bitmap holds
      // blue first, so bytes 2, 1, 0 become red, green, blue and the fourth is dropped.
      const uint8_t* p = data + static_cast<size_t>(y) * stride + x * 4;
      uint8_t* q = rgb.data() + (static_cast<size_t>(y) * w + x) * 3;
      q[0] = p[2];
      q[1] = p[1];
      q[2] = p[0];
    }
  }
  FILE* file = std::fopen(out.c_str(), "wb");
  if (!file) {
    std::fprintf(stderr, "orvane: cannot write %s\n", out.c_str());
    return 1;
  }
  const bool written = WriteRgbPng(file, rgb.data(), w, h);
  // fclose comes first in the test, so the file is closed even after a failed write, and an error
  // while flushing counts as failure too.
  if (std::fclose(file) != 0 || !written) return 1;
  return 0;
}

}  // namespace

int RunLayout(int argc, char** argv) {
  Graphics::TextStyle style;
  std::optional<double> size, width;
  double height = 1e6;
  std::optional<std::string> text, out;
  bool haveFamily = false;
  for (int i = 2; i < argc; ++i) {
    const char* option = argv[i];
    // Advances i past the value it returns, and gives nullptr at the end of the command line.
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (std::strcmp(option, "--no-wrap") == 0) {
      style.flags |= Graphics::TextStyleNoWrap;
    } else if (std::strcmp(option, "--ellipsis") == 0) {
      style.flags |= Graphics::TextStyleEllipsis;
    } else if (std::strcmp(option, "--bold") == 0) {
      style.flags |= Graphics::TextStyleBold;
    } else if (std::strcmp(option, "--italic") == 0) {
      style.flags |= Graphics::TextStyleItalic;
    } else if (std::strcmp(option, "--family") == 0) {
      const char* v = value();
      if (!v) return 2;
      const std::u16string family = FromUtf8(v);
      style.family.assign(family.begin(), family.end());
      haveFamily = true;
    } else if (std::strcmp(option, "--size") == 0 || std::strcmp(option, "--width") == 0 ||
               std::strcmp(option, "--height") == 0) {
      const char* v = value();
      const std::optional<double> number = v ? ParseLength(v) : std::nullopt;
      if (!number) return 2;
      if (option[2] == 's') size = number;
      if (option[2] == 'w') width = number;
      if (option[2] == 'h') height = *number;
    } else if (std::strcmp(option, "--align") == 0) {
      const char* v = value();
      if (!v) return 2;
      if (std::strcmp(v, "leading") == 0) {
        style.alignment = 0;
      } else if (std::strcmp(v, "center") == 0) {
        style.alignment = 1;
      } else if (std::strcmp(v, "trailing") == 0) {
        style.alignment = 2;
      } else {
        return 2;
      }
    } else if (std::strcmp(option, "-o") == 0) {
      const char* v = value();
      if (!v || out) return 2;
      out = v;
    } else if (std::strcmp(option, "--text-file") == 0) {
      const char* v = value();
      if (!v || text) return 2;
      std::ifstream in(v, std::ios::binary);
      if (!in) {
        std::fprintf(stderr, "orvane: cannot read %s\n", v);
        return 1;
      }
      std::ostringstream all;
      all << in.rdbuf();
      text = all.str();
    } else if (option[0] == '-' && option[1] == '-') {
      return 2;
    } else {
      // Text starting with a single dash, such as "-5", also arrives here; a second text, or one
      // after --text-file, is a usage error.
      if (text) return 2;
      text = option;
    }
  }
  if (!haveFamily || !size || *size <= 0 || !width || !text) return 2;
  style.size = *size;
  const std::u16string chars = FromUtf8(*text);
  const WString wide(chars.begin(), chars.end());
  ISmartPtr<Graphics::CD2DTextDrawer> drawer;
  CApp::Instance()->CreateTextMeasurer(drawer);
  tq_rect rect{0, 0, 0, 0};
  // The measurer adds half a pixel to the width; the given width is the layout's.
  if (!drawer || !drawer->Measure(wide.c_str(), *width - 0.5, height, style, rect)) {
    std::fprintf(stderr, "orvane: the text could not be laid out\n");
    return 1;
  }
  std::string json = "{\"width\": " + JsonNumber(rect.width) + ", \"height\": " + JsonNumber(rect.height) +
                     ", \"y\": " + JsonNumber(rect.y) + ", \"lines\": [";
  IDWriteTextLayout* layout = drawer->GetLayout();
  uint32_t count = 0;
  // The first call passes no buffer and just fetches the line count, so its failure code is
  // expected; the second fills the array.
  layout->GetLineMetrics(nullptr, 0, &count);
  std::vector<DWRITE_LINE_METRICS> lines(count);
  if (count) layout->GetLineMetrics(lines.data(), count, &count);
  for (size_t i = 0; i < lines.size(); ++i) {
    const DWRITE_LINE_METRICS& line = lines[i];
    json += std::string(i ? ", " : "") + "{\"length\": " + std::to_string(line.length) +
            ", \"trailing\": " + std::to_string(line.trailingWhitespaceLength) +
            ", \"newline\": " + std::to_string(line.newlineLength) +
            ", \"height\": " + JsonNumber(line.height) + ", \"baseline\": " + JsonNumber(line.baseline) + "}";
  }
  json += "]}";
  std::printf("%s\n", json.c_str());
  if (!out) return 0;
  // Limits the picture to the measured text, as the height is 1e6 unless given.
  return Draw(drawer.Get(), *width, std::min(height, rect.height), *out);
}

}  // namespace Sample
}  // namespace TQ
