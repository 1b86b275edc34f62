#pragma once
// Helpers of the colour tests: documents made from PDF text or read from the fixture folder,
// colour records, and the pixels of pages the peer renderer drew.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/records/color_record.h"
#include "engine/pdf/content/colour/cs_transformer.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "tests/common/run_program.h"
#include "tests/pdf/content/content_support.h"

namespace TQ {
namespace PDF {
namespace ColourTest {

using Content::Test::MakePdf;
using Content::Test::OpenPdf;
using Content::Test::StreamObject;

inline ColorRecord Components(const std::vector<float>& values) {
  ColorRecord record{};
  record.tag = ColorTagN;
  record.count = static_cast<uint8_t>(values.size());
  for (size_t i = 0; i < values.size() && i < ColorRecord::kMaxComponents; ++i)
    record.SetFloat(static_cast<int>(i), values[i]);
  return record;
}

inline ColorRecord FloatRGB() {
  ColorRecord record{};
  record.tag = ColorTagRGBFloat;
  return record;
}

// The float RGB of a colour through the transformer.
inline std::vector<float> ToRGB(ICSTransformer& transformer, const std::vector<float>& values,
                                int32_t intent = 2) {
  ColorRecord out = FloatRGB();
  transformer.ConvertColor(Components(values), out, intent);
  return {out.GetFloat(0), out.GetFloat(1), out.GetFloat(2)};
}

// A document whose object 3 onwards are `objects` (1 is the catalog, 2 an empty page tree),
// padded with a last object to the length that loading asks of a file.
inline std::unique_ptr<CDom> DocumentOf(const std::vector<std::string>& objects) {
  std::vector<std::string> all = {"<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[]/Count 0>>"};
  all.insert(all.end(), objects.begin(), objects.end());
  all.push_back("(" + std::string(200, '.') + ")");
  return OpenPdf(MakePdf(all));
}

inline IObject* ObjectOf(CDom& dom, uint32_t number) { return dom.LoadObject(number, 0); }

// The document's transformer of the colour space that object `number` is (a name or an array).
inline ISmartPtr<ICSTransformer> TransformerOf(CDom& dom, uint32_t number) {
  int32_t family = FamilyUnknown;
  IArray* array = nullptr;
  GetColorSpaceFamily(ObjectOf(dom, number), family, array);
  return dom.GetColorSpaceTransformer(family, array);
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::unique_ptr<CDom> OpenFile(const std::string& path) { return OpenPdf(ReadFile(path)); }

// A binary PNM (P5 or P6) as RGB bytes.
struct Pixmap {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
  const uint8_t* At(int x, int y) const { return rgb.data() + 3 * (static_cast<size_t>(y) * width + x); }
};

inline Pixmap ReadPnm(const std::string& path) {
  Pixmap pixmap;
  const std::string bytes = ReadFile(path);
  std::istringstream header(bytes);
  std::string magic;
  int maxValue = 0;
  header >> magic >> pixmap.width >> pixmap.height >> maxValue;
  if ((magic != "P6" && magic != "P5") || maxValue != 255) return {};
  const size_t start = static_cast<size_t>(header.tellg()) + 1;
  const size_t channels = magic == "P6" ? 3 : 1;
  const size_t count = static_cast<size_t>(pixmap.width) * pixmap.height;
  if (bytes.size() < start + count * channels) return {};
  pixmap.rgb.resize(count * 3);
  for (size_t i = 0; i < count; ++i)
    for (size_t c = 0; c < 3; ++c)
      pixmap.rgb[3 * i + c] = static_cast<uint8_t>(bytes[start + i * channels + (channels == 3 ? c : 0)]);
  return pixmap;
}

enum class Renderer { Mutool, Poppler };

// Page `page` (from 0) of the file drawn by a peer in RGB; `out` ends in ".ppm".
inline Pixmap DrawPage(const std::string& pdf, int page, const std::string& out,
                       Renderer renderer = Renderer::Mutool, int dpi = 72) {
  const std::string number = std::to_string(page + 1), resolution = std::to_string(dpi);
  if (renderer == Renderer::Mutool) {
    Testing::RunProgram({"mutool", "draw", "-q", "-r", resolution, "-c", "rgb", "-o", out, pdf, number});
  } else {
    Testing::RunProgram({"pdftoppm", "-r", resolution, "-f", number, "-l", number, "-singlefile", pdf,
                         out.substr(0, out.size() - 4)});
  }
  return ReadPnm(out);
}

inline int Level(float v) { return static_cast<int>(v * 255.0f + 0.5f); }

}  // namespace ColourTest
}  // namespace PDF
}  // namespace TQ
