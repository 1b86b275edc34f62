// Functions drawn by a peer renderer: a page of 256 points filled by one shading whose colours
// come from the function under test, rendered one pixel a point without anti-aliasing. Pixel i
// (row j for two inputs) holds the function's value at (i + 0.5) / 256 (and (j + 0.5) / 256)
// within 2 levels. The peer looks its colours up about a pixel early and truncates them, so the
// functions here change by at most one level a pixel (tables of two samples a side, stitched
// segments that join).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/pdf/content/colour/pdf_function.h"
#include "tests/common/make_pdf.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/pdf/content/function_test_util.h"

namespace TQ {
namespace PDF {
namespace {

// A one-page file whose page (256 points wide, `height` high) paints `shading`, whose function
// is object 6 (`function`).
std::string ShadingFile(const std::string& shading, const std::string& function, int height) {
  const std::string content = "/Sh0 sh";
  return Testing::MakePdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 256 " + std::to_string(height) +
          "] /Resources << /Shading << /Sh0 5 0 R >> >> /Contents 4 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      shading,
      function,
  });
}

struct Raster {
  int width = 0;
  int height = 0;
  std::string pixels;  // RGB
};

Raster Render(const std::string& file) {
  Raster raster;
  Testing::CTempFolder folder("tq-function-render");
  if (!folder.Ok()) return raster;
  const std::string pdf = folder.Write("shading.pdf", file);
  const std::string pnm = folder.File("page.pnm");
  const Testing::ProgramResult result = Testing::RunProgram(
      {"mutool", "draw", "-q", "-r", "72", "-A", "0", "-c", "rgb", "-F", "pnm", "-o", pnm, pdf, "1"}, false);
  if (result.status != 0) return raster;
  std::ifstream in(pnm, std::ios::binary);
  std::string magic;
  int maxValue = 0;
  in >> magic >> raster.width >> raster.height >> maxValue;
  in.get();
  if (magic != "P6" || maxValue != 255) return Raster{};
  raster.pixels.assign(std::istreambuf_iterator<char>(in), {});
  return raster;
}

// Deterministic samples of `bits` bits, packed most significant bit first.
std::string Samples(uint32_t count, uint32_t bits, uint32_t seed) {
  std::string data;
  uint64_t accumulator = 0;
  uint32_t held = 0;
  uint64_t state = seed;
  for (uint32_t i = 0; i < count; ++i) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    const uint64_t value = (state >> 16) & ((uint64_t{1} << bits) - 1);
    accumulator = accumulator << bits | value;
    held += bits;
    while (held >= 8) {
      held -= 8;
      data.push_back(static_cast<char>(accumulator >> held));
    }
  }
  if (held) data.push_back(static_cast<char>(accumulator << (8 - held)));
  return data;
}

std::string SampledFunction(uint32_t inputs, uint32_t bits, uint32_t seed) {
  const std::string domain = inputs == 1 ? "[0 1]" : "[0 1 0 1]";
  const std::string size = inputs == 1 ? "[2]" : "[2 2]";
  const std::string data = Samples(inputs == 1 ? 2 * 3 : 4 * 3, bits, seed);
  return "<< /FunctionType 0 /Domain " + domain + " /Range [0 1 0 1 0 1] /Size " + size + " /BitsPerSample " +
         std::to_string(bits) + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
         "\nendstream";
}

int Level(float value) {
  return static_cast<int>(std::lround(std::fmin(std::fmax(value, 0.0f), 1.0f) * 255.0f));
}

// Compares the rendering of `function` with our evaluation, pixel by pixel.
void ExpectRendersAsEvaluated(const std::string& function, uint32_t inputs) {
  SCOPED_TRACE(function.substr(0, 160));
  const int height = inputs == 1 ? 1 : 256;
  const std::string shading =
      inputs == 1 ? "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 256 0] /Extend [true true] "
                    "/Function 6 0 R >>"
                  : "<< /ShadingType 1 /ColorSpace /DeviceRGB /Domain [0 1 0 1] /Matrix [256 0 0 -256 0 256] "
                    "/Function 6 0 R >>";
  const Raster raster = Render(ShadingFile(shading, function, height));
  ASSERT_EQ(raster.width, 256);
  ASSERT_EQ(raster.height, height);
  ASSERT_EQ(raster.pixels.size(), size_t{256} * height * 3);

  Test::CFunctionObjects objects;
  CPDFFunction::Ptr ours = objects.Function(function);
  ASSERT_TRUE(ours);
  tq_array<float> out;
  int worst = 0;
  for (int j = 0; j < height; ++j) {
    for (int i = 0; i < 256; ++i) {
      const float at[2] = {(i + 0.5f) / 256.0f, (j + 0.5f) / 256.0f};
      ASSERT_TRUE(ours->Evaluate(at, inputs, out));
      ASSERT_EQ(out.Count(), 3u);
      for (int k = 0; k < 3; ++k) {
        const int peer = static_cast<uint8_t>(raster.pixels[(size_t{256} * j + i) * 3 + k]);
        const int difference = std::abs(peer - Level(out[k]));
        if (difference > worst) worst = difference;
        if (difference > 2) {
          ADD_FAILURE() << "pixel " << i << ", row " << j << ", component " << k << ": peer " << peer
                        << ", ours " << Level(out[k]);
          return;
        }
      }
    }
  }
  ::testing::Test::RecordProperty("worst", worst);
}

TEST(FunctionRenderTest, SampledFunctionsOfEveryWidth) {
  for (uint32_t bits : {1u, 2u, 4u, 8u, 12u, 16u, 24u, 32u}) {
    SCOPED_TRACE("bits " + std::to_string(bits));
    ExpectRendersAsEvaluated(SampledFunction(1, bits, bits), 1);
    ExpectRendersAsEvaluated(SampledFunction(2, bits, 100 + bits), 2);
  }
}

TEST(FunctionRenderTest, ExponentialAndStitchingFunctions) {
  const char* functions[] = {
      "<< /FunctionType 2 /Domain [0 1] /C0 [0.1 0.9 0.2] /C1 [0.8 0.1 1] /N 1 >>",
      "<< /FunctionType 2 /Domain [0 1] /C0 [0.2 0.7 0.5] /C1 [0.6 0.3 0.1] /N 2.2 >>",
      "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0] /C1 [0.6 0.3 0.6] /N 1.5 >>",
      "<< /FunctionType 3 /Domain [0 1] /Bounds [0.375 0.75] /Encode [0 1 1 0 0 1] /Functions ["
      "<< /FunctionType 2 /Domain [0 1] /C0 [0 0.2 0.4] /C1 [0.3 0.5 0.2] /N 1 >> "
      "<< /FunctionType 2 /Domain [0 1] /C0 [0.5 0.6 0.4] /C1 [0.3 0.5 0.2] /N 1.5 >> "
      "<< /FunctionType 2 /Domain [0 1] /C0 [0.5 0.6 0.4] /C1 [0.7 0.45 0.6] /N 1 >>] >>",
  };
  for (const char* function : functions) ExpectRendersAsEvaluated(function, 1);
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
