// A colour space from fuzzed text: the input is the colour-space object's text, a NUL byte, then
// the bytes of stream object 4, which the space may name as its ICC profile, lookup table or tint
// function ("4 0 R"). The document's transformer for it converts one colour and a buffer of 16
// pixels at every intent, and an Indexed space gives its palette. Any engine error is an
// acceptable answer; a crash, hang, sanitizer report or unbounded memory is not.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/content/colour/cs_transformer.h"
#include "engine/pdf/content/colour/indexed_transformer.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "fuzz/mini_pdf.h"

using namespace TQ;
using namespace TQ::PDF;

namespace {

void Convert(ICSTransformer& transformer, const uint8_t* data, size_t size) {
  const uint32_t components = transformer.GetComponentCount();
  ColorRecord in{};
  in.tag = ColorTagN;
  in.count = static_cast<uint8_t>(components < 6 ? components : 6);
  for (int i = 0; i < in.count; ++i) in.SetFloat(i, size ? data[i % size] / 200.0f - 0.1f : 0.5f);
  std::vector<uint8_t> pixels(16 * (components ? components : 1));
  for (size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = size ? data[(i * 7) % size] : static_cast<uint8_t>(i);
  std::vector<uint8_t> converted(16 * 4);
  for (int32_t intent = 0; intent <= 4; ++intent) {
    for (uint8_t tag : {ColorTagRGBFloat, ColorTagRGB8, ColorTagCMYKFloat}) {
      ColorRecord out{};
      out.tag = tag;
      try {
        transformer.ConvertColor(in, out, intent);
      } catch (const IException&) {
      }
    }
    try {
      transformer.ConvertBuffer(pixels.data(), converted.data(), 16, intent);
    } catch (const IException&) {
    }
    if (auto* indexed = dynamic_cast<CIndexedTransformer*>(&transformer)) {
      tq_array<uint32_t> palette;
      indexed->GetPalette(palette, intent);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  const auto* text = reinterpret_cast<const char*>(data);
  const void* nul = std::memchr(data, 0, size);
  const size_t spaceLength = nul ? static_cast<const uint8_t*>(nul) - data : size;
  const std::string_view space(text, spaceLength);
  const std::string_view stream = nul ? std::string_view(text + spaceLength + 1, size - spaceLength - 1) : "";
  const std::string file = Fuzz::MiniPdf(
      {std::string(space),
       Fuzz::StreamObject("/N 3 /FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 1]", stream),
       // Room for a file of the smallest length a load takes.
       "(" + std::string(200, '.') + ")"});
  try {
    ISmartPtr<CMemoryStream> source = CMemoryStream::Create();
    source->Write(file.data(), static_cast<uint32_t>(file.size()));
    source->Rewind();
    ISmartPtr<IStream> holder(source.Get());
    CDom dom;
    dom.Load(holder);
    int32_t family = FamilyUnknown;
    IArray* array = nullptr;
    GetColorSpaceFamily(dom.LoadObject(3, 0), family, array);
    ISmartPtr<ICSTransformer> transformer = dom.GetColorSpaceTransformer(family, array);
    if (transformer) Convert(*transformer, data, size);
  } catch (const IException&) {
  }
  return 0;
}
