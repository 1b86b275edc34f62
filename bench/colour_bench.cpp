// Colour conversion of whole buffers: a CMYK buffer through the document's profile transformer
// against a bare transform of the colour library on the same profiles, formats, intent and flags
// (the transformer should add at most 10 %), and the per-pixel lookup of an Indexed image
// through its palette (target: 200 Mpixel/s or more).

#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/color/color_profile.h"
#include "engine/pdf/content/colour/cs_transformer.h"
#include "engine/pdf/content/colour/indexed_transformer.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "tests/common/make_pdf.h"

using namespace TQ;
using namespace TQ::PDF;

namespace {

constexpr size_t kPixels = 1 << 20;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A document whose object 3 is `space` and object 4 a stream of `data`.
std::unique_ptr<CDom> Document(const std::string& space, const std::string& data) {
  std::vector<std::string> objects = {
      "<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[]/Count 0>>", space,
      "<</N 4/Length " + std::to_string(data.size()) + ">>stream\n" + data + "\nendstream",
      "(" + std::string(200, '.') + ")"};
  const std::string pdf = Testing::MakePdf(objects);
  ISmartPtr<CMemoryStream> source = CMemoryStream::Create();
  source->Write(pdf.data(), static_cast<uint32_t>(pdf.size()));
  source->Rewind();
  ISmartPtr<IStream> holder(source.Get());
  auto dom = std::make_unique<CDom>();
  dom->Load(holder);
  return dom;
}

std::vector<uint8_t> RandomBytes(size_t count) {
  std::vector<uint8_t> bytes(count);
  std::mt19937 random(125);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

const std::string kCMYKProfile = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

void CMYKBufferThroughTransformer(benchmark::State& state) {
  auto dom = Document("[/ICCBased 4 0 R]", ReadFile(kCMYKProfile));
  int32_t family = 0;
  IArray* array = nullptr;
  GetColorSpaceFamily(dom->LoadObject(3, 0), family, array);
  ISmartPtr<ICSTransformer> transformer = dom->GetColorSpaceTransformer(family, array);
  if (!transformer || transformer->GetFamily() != FamilyICCBased) {
    state.SkipWithError("no profile transformer");
    return;
  }
  const std::vector<uint8_t> cmyk = RandomBytes(kPixels * 4);
  std::vector<uint8_t> rgb(kPixels * 3);
  // The colour library's transform is made on first use, as the bare one is made before timing.
  transformer->ConvertBuffer(cmyk.data(), rgb.data(), 1, IntentRelativeColorimetric);
  for (auto _ : state) {
    transformer->ConvertBuffer(cmyk.data(), rgb.data(), kPixels, IntentRelativeColorimetric);
    benchmark::DoNotOptimize(rgb.data());
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(CMYKBufferThroughTransformer)->Unit(benchmark::kMillisecond);

// The same conversion as the transformer makes: the same source profile bytes, the document's
// RGB profile as destination, 8-bit formats, relative colorimetric with black-point compensation.
void CMYKBufferBareTransform(benchmark::State& state) {
  auto dom = Document("/DeviceRGB", "");
  ISmartPtr<Encoders::CColorProfile> destination = dom->GetColorProfile(2);
  const std::string bytes = ReadFile(kCMYKProfile);
  cmsHPROFILE source = cmsOpenProfileFromMem(bytes.data(), static_cast<cmsUInt32Number>(bytes.size()));
  cmsHPROFILE target = destination && destination->GetHandle()
                           ? static_cast<cmsHPROFILE>(destination->GetHandle())
                           : cmsCreate_sRGBProfile();
  cmsHTRANSFORM transform =
      source ? cmsCreateTransform(source, TYPE_CMYK_8, target, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC,
                                  cmsFLAGS_BLACKPOINTCOMPENSATION)
             : nullptr;
  if (!transform) {
    state.SkipWithError("no transform");
    return;
  }
  const std::vector<uint8_t> cmyk = RandomBytes(kPixels * 4);
  std::vector<uint8_t> rgb(kPixels * 3);
  for (auto _ : state) {
    cmsDoTransform(transform, cmyk.data(), rgb.data(), static_cast<cmsUInt32Number>(kPixels));
    benchmark::DoNotOptimize(rgb.data());
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
  cmsDeleteTransform(transform);
  cmsCloseProfile(source);
  if (!destination || !destination->GetHandle()) cmsCloseProfile(target);
}
BENCHMARK(CMYKBufferBareTransform)->Unit(benchmark::kMillisecond);

// 8-bit indices to RGB through the palette of an Indexed space over DeviceCMYK (the palette is
// asked once, as an image decoder does, then each pixel is one lookup).
void IndexedLookup(benchmark::State& state) {
  std::string lookup;
  for (int i = 0; i < 256 * 4; ++i) lookup.push_back(static_cast<char>(i * 29));
  auto dom = Document("[/Indexed /DeviceCMYK 255 4 0 R]", lookup);
  int32_t family = 0;
  IArray* array = nullptr;
  GetColorSpaceFamily(dom->LoadObject(3, 0), family, array);
  auto* indexed = dynamic_cast<CIndexedTransformer*>(dom->GetColorSpaceTransformer(family, array).Get());
  if (!indexed) {
    state.SkipWithError("no Indexed transformer");
    return;
  }
  const std::vector<uint8_t> indices = RandomBytes(kPixels * 4);
  std::vector<uint8_t> rgb(indices.size() * 3);
  for (auto _ : state) {
    tq_array<uint32_t> palette;
    indexed->GetPalette(palette, IntentRelativeColorimetric);
    uint8_t table[256][3] = {};
    for (uint32_t i = 0; i < palette.Count(); ++i) {
      table[i][0] = static_cast<uint8_t>(palette[i] >> 16);
      table[i][1] = static_cast<uint8_t>(palette[i] >> 8);
      table[i][2] = static_cast<uint8_t>(palette[i]);
    }
    uint8_t* out = rgb.data();
    for (uint8_t index : indices) {
      out[0] = table[index][0];
      out[1] = table[index][1];
      out[2] = table[index][2];
      out += 3;
    }
    benchmark::DoNotOptimize(rgb.data());
  }
  state.SetItemsProcessed(state.iterations() * indices.size());
}
BENCHMARK(IndexedLookup)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
