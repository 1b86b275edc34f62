/*
 * Turns the packed samples of an image into grey levels, bytes of R, G, B or 32-bit pixels.
 * ReadImageSamples comes first, since it allocates the block that the later steps read through
 * Bytes(); they change that block in place or swap in a new one, and update the shape fields with
 * it. Decode arrays are applied at the stored depth, before NormalizeImageSamples or WidenSamples
 * change it. DecodeImageRecord runs the steps for an inline image along one of three routes: grey
 * through a level map, indexed through a palette, and the rest as colour samples, converted by a
 * transformer where there is one.
 */
#include "engine/pdf/content/xobjects/image_decode.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/foundation/errors.h"
#include "engine/pdf/content/colour/base_transformer.h"
#include "engine/pdf/content/colour/cs_transformer.h"
#include "engine/pdf/content/colour/indexed_transformer.h"
#include "engine/pdf/content/xobjects/image_inline.h"
#include "engine/pdf/filters/filter_limits.h"

namespace TQ {
namespace PDF {

namespace {

// Samples are packed from the high bits down, and `index` counts samples from the start of the
// row, not pixels. At 2 bits, index 5 is in byte 1 at shift 4. 16-bit samples have their high byte
// first, and a depth not listed is read as one byte.
uint32_t Sample(const uint8_t* row, uint64_t index, uint32_t bits) {
  switch (bits) {
    case 1:
      return (row[index >> 3] >> (7 - (index & 7))) & 1;
    case 2:
      return (row[index >> 2] >> (6 - 2 * (index & 3))) & 3;
    case 4:
      return (index & 1) ? row[index >> 1] & 0xF : row[index >> 1] >> 4;
    case 16:
      return (uint32_t{row[2 * index]} << 8) | row[2 * index + 1];
    default:
      return row[index];
  }
}

// The inverse of Sample. It replaces the bits of one sample so that its neighbours in the byte
// survive; a value too large for the depth loses its high bits instead of spilling over.
void PutSample(uint8_t* row, uint64_t index, uint32_t bits, uint32_t value) {
  switch (bits) {
    case 1: {
      const int shift = 7 - static_cast<int>(index & 7);
      row[index >> 3] = static_cast<uint8_t>((row[index >> 3] & ~(1 << shift)) | ((value & 1) << shift));
      break;
    }
    case 2: {
      const int shift = 6 - 2 * static_cast<int>(index & 3);
      row[index >> 2] = static_cast<uint8_t>((row[index >> 2] & ~(3 << shift)) | ((value & 3) << shift));
      break;
    }
    case 4:
      row[index >> 1] = (index & 1) ? static_cast<uint8_t>((row[index >> 1] & 0xF0) | (value & 0xF))
                                    : static_cast<uint8_t>((row[index >> 1] & 0x0F) | ((value & 0xF) << 4));
      break;
    case 16:
      row[2 * index] = static_cast<uint8_t>(value >> 8);
      row[2 * index + 1] = static_cast<uint8_t>(value);
      break;
    default:
      row[index] = static_cast<uint8_t>(value);
  }
}

// A new memory block of `size` bytes for samples; checked against the decode limit first.
ISmartPtr<CMemoryStream> NewSampleBlock(uint64_t size) {
  if (size > Filters::GetDecodeLimit()) ThrowEngineError(ErrorOutOfMemory);
  ISmartPtr<CMemoryStream> block = CMemoryStream::Create();
  block->SetSize(size);
  return block;
}

// The byte count from GetBuffer is dropped, so callers must bound their access by the Size() they
// allocated.
uint8_t* BlockBytes(CMemoryStream* block) {
  uint64_t count = 0;
  return block->GetBuffer(count, 0);
}

}  // namespace

uint8_t* ImageSamples::Bytes() { return data ? BlockBytes(data.Get()) : nullptr; }

void CheckImagePixels(uint32_t width, uint32_t height) {
  if (width == 0 || height == 0) ThrowEngineError(ErrorInvalidFormat);
  // The product is taken in 64 bits: 65536 by 65536 would wrap to 0 in 32 bits and pass.
  if (uint64_t{width} * height > Filters::GetPixelLimit()) ThrowEngineError(ErrorOutOfMemory);
}

void CheckImageMaskBytes(uint32_t width, uint32_t height) {
  if (width == 0 || height == 0) ThrowEngineError(ErrorInvalidFormat);
  // Rows round up to whole bytes, so 9 pixels by 10 rows count as 20.
  if ((uint64_t{width} + 7) / 8 * height > Filters::GetPixelLimit()) ThrowEngineError(ErrorOutOfMemory);
}

void ReadImageSamples(IStream* source, ImageSamples& samples) {
  // Callers hold their images to the pixel budget; packed one-bit samples cost their bytes here.
  if (samples.bits == 1 && samples.components == 1)
    CheckImageMaskBytes(samples.width, samples.height);
  else
    CheckImagePixels(samples.width, samples.height);
  const uint64_t size = samples.Size();
  // Width and height are non-zero by now; this catches zero components or zero bits.
  if (size == 0) ThrowEngineError(ErrorInvalidFormat);
  samples.data = NewSampleBlock(size);
  uint8_t* bytes = samples.Bytes();
  uint64_t filled = 0;
  if (source) {
    source->Rewind();
    while (filled < size) {
      // Reads go in steps of at most 16 MiB, because the size is 64 bits wide and Read takes a
      // 32-bit count.
      const uint32_t step = static_cast<uint32_t>(std::min<uint64_t>(size - filled, 1u << 24));
      const uint32_t got = source->Read(bytes + filled, step);
      if (got == 0) break;
      filled += got;
    }
  }
  // With a null source nothing has been filled, so the whole block becomes zero.
  std::memset(bytes + filled, 0, size - filled);
}

void WidenSamples(ImageSamples& samples) {
  const uint32_t bits = samples.bits;
  if (bits >= 8) return;
  // The copy takes over the shape. Its own block is set before any write, because the wider rows
  // would overrun samples that are still to be read.
  ImageSamples wide = samples;
  wide.bits = 8;
  wide.data = NewSampleBlock(wide.Size());
  const uint32_t maxval = (1u << bits) - 1;
  const uint64_t perRow = uint64_t{samples.components} * samples.width;
  uint8_t* in = samples.Bytes();
  uint8_t* out = wide.Bytes();
  for (uint32_t y = 0; y < samples.height; ++y) {
    const uint8_t* row = in + y * samples.RowBytes();
    uint8_t* target = out + y * wide.RowBytes();
    // The division is exact for these depths: at 4 bits 255 / 15 is 17, so 7 becomes 119, and the
    // highest value becomes 255.
    for (uint64_t i = 0; i < perRow; ++i)
      target[i] = static_cast<uint8_t>(Sample(row, i, bits) * 255 / maxval);
  }
  samples = wide;
}

// `map` needs room for 2^bits entries. A Decode array whose count is not 2 is ignored.
void BuildGrayMap(uint32_t bits, const tq_array<float>& decode, uint8_t* map) {
  const uint32_t maxval = (1u << bits) - 1;
  for (uint32_t v = 0; v <= maxval; ++v) {
    if (decode.Count() == 2) {
      const double level = (decode[0] + (double{decode[1]} - decode[0]) * v / maxval) * 255;
      // The negated test also sends NaN to 0, so the cast sees a number between 0 and 255.
      // Fractions are cut off: at 8 bits, Decode 0 to 0.5 takes 255 to 127.5 and stores 127.
      map[v] = !(level > 0) ? 0 : level >= 255 ? 255 : static_cast<uint8_t>(level);
    } else {
      map[v] = static_cast<uint8_t>(v * 255 / maxval);
    }
  }
}

// Scales the pairs to the sample range, builds a lookup table from them and rewrites the samples
// at their own depth. The table entries are 16 bits wide, which is the deepest sample it can
// serve.
void ApplyDecodeArray(ImageSamples& samples, const tq_array<float>& decode, bool indexed, uint32_t maxIndex) {
  if (decode.Count() == 0) return;
  const uint32_t bits = samples.bits;
  const uint32_t components = samples.components;
  const double maxval = double((1u << bits) - 1);
  // The pairs as they apply to samples 0..maxval; a missing pair is the identity.
  tq_array<double> low, span;
  bool identity = true;
  for (uint32_t c = 0; c < components; ++c) {
    double d0 = 0, d1 = 1;
    if (2 * c + 1 < decode.Count()) {
      d0 = decode[2 * c];
      d1 = decode[2 * c + 1];
    }
    // Bounds that are not finite are replaced here, because a NaN would slip through the
    // comparisons of the clamp below and reach the integer cast.
    if (!std::isfinite(d0)) d0 = 0;
    if (!std::isfinite(d1)) d1 = indexed ? maxval : 1;
    // The pairs of an indexed image already count in indices, so at 4 bits its identity is 0 to
    // 15; other pairs run from 0 to 1 and still need scaling.
    if (indexed) {
      if (d0 != 0 || d1 != maxval) identity = false;
    } else {
      if (std::fabs(d0) > 1e-6 || std::fabs(d1 - 1) > 1e-6) identity = false;
      // Map onto the sample range: values 0..1 become 0..maxval.
      d0 *= maxval;
      d1 *= maxval;
    }
    low.Append(d0);
    span.Append(d1 - d0);
  }
  if (identity) return;
  // The limit is also held to what the depth can store, so PutSample never cuts off bits of a
  // mapped value.
  const double top = indexed ? std::min<double>(maxIndex, maxval) : maxval;
  // Each sample value maps the same way in a component: one table per component.
  const uint32_t values = 1u << bits;
  tq_array<uint16_t> table;
  table.Resize(values * components, false);
  table.SetCount(values * components);
  for (uint32_t c = 0; c < components; ++c) {
    for (uint32_t v = 0; v < values; ++v) {
      // For example, at 4 bits Decode 1 to 0 gives low 15 and span -15, so sample 4 becomes 11.
      double mapped = low[c] + span[c] * v / maxval;
      mapped = std::floor(mapped + 0.5);
      mapped = mapped < 0 ? 0 : mapped > top ? top : mapped;
      table[c * values + v] = static_cast<uint16_t>(mapped);
    }
  }
  uint8_t* bytes = samples.Bytes();
  const uint64_t perRow = uint64_t{components} * samples.width;
  for (uint32_t y = 0; y < samples.height; ++y) {
    uint8_t* row = bytes + y * samples.RowBytes();
    // Reading and writing the same place is fine here, since the depth stays the same and a sample
    // is read before it is replaced.
    for (uint64_t i = 0; i < perRow; ++i) {
      const uint32_t c = static_cast<uint32_t>(i % components);
      PutSample(row, i, bits, table[c * values + Sample(row, i, bits)]);
    }
  }
}

// Samples that do not have three components are left as they are. Any others end up as 8-bit Lab
// bytes, with the Decode pairs already used up.
void ApplyLabDecode(ImageSamples& samples, const tq_array<float>& decode, const float range[4]) {
  if (samples.components != 3) return;
  const uint32_t bits = samples.bits;
  const double maxval = double((uint64_t{1} << bits) - 1);
  double low[3], high[3];
  const double defaults[6] = {0, 100, range[0], range[1], range[2], range[3]};
  for (uint32_t c = 0; c < 3; ++c) {
    // A pair counts if both of its numbers are there and finite; otherwise both bounds come from
    // the defaults.
    const bool given =
        decode.Count() >= 2 * c + 2 && std::isfinite(decode[2 * c]) && std::isfinite(decode[2 * c + 1]);
    low[c] = given ? decode[2 * c] : defaults[2 * c];
    high[c] = given ? decode[2 * c + 1] : defaults[2 * c + 1];
  }
  // Maps one sample value of component `c` to its byte. With the default pair, an 8-bit L of 128
  // is about 50.2, which scales back to 128; an a of -100 is stored as 28.
  auto byteOf = [&](uint32_t c, uint32_t v) {
    const double value = low[c] + (high[c] - low[c]) * v / maxval;
    double level;
    if (c == 0) {
      level = std::clamp(value, 0.0, 100.0) * 255.0 / 100.0;
    } else {
      // std::clamp needs its bounds in order, so a range given high to low is turned round first.
      const double lo = std::min(range[2 * c - 2], range[2 * c - 1]),
                   hi = std::max(range[2 * c - 2], range[2 * c - 1]);
      level = std::clamp(value, lo, hi) + 128.0;
    }
    return static_cast<uint8_t>(std::clamp(std::floor(level + 0.5), 0.0, 255.0));
  };
  ImageSamples out = samples;
  out.bits = 8;
  // At 8 bits `out` keeps the block of `samples` and the loop below overwrites it byte by byte in
  // place. Other depths need a block of another size.
  if (bits != 8) out.data = NewSampleBlock(out.Size());
  const uint8_t* in = samples.Bytes();
  uint8_t* target = out.Bytes();
  const uint64_t perRow = uint64_t{3} * samples.width;
  // 8 bits and fewer go through one table a component.
  uint8_t table[3][256];
  // Deeper samples skip the table, whose 256 entries cannot hold their values, and are computed
  // one by one.
  if (bits <= 8) {
    for (uint32_t c = 0; c < 3; ++c)
      for (uint32_t v = 0; v <= maxval; ++v) table[c][v] = byteOf(c, v);
  }
  for (uint32_t y = 0; y < samples.height; ++y) {
    const uint8_t* row = in + y * samples.RowBytes();
    uint8_t* line = target + y * out.RowBytes();
    for (uint64_t i = 0; i < perRow; ++i) {
      const uint32_t c = static_cast<uint32_t>(i % 3);
      const uint32_t v = Sample(row, i, bits);
      line[i] = bits <= 8 ? table[c][v] : byteOf(c, v);
    }
  }
  samples = out;
}

// CMYK families answer false here; NormalizeImageSamples decides on them through its `convertCMYK`
// argument.
bool IsConvertedFamily(int32_t family) {
  switch (family) {
    case FamilyCalRGB:
    case FamilyCalGray:
    case FamilyLab:
    case FamilyICCBased:
    case FamilySeparation:
    case FamilyDeviceN:
      return true;
    default:
      return false;
  }
}

void NormalizeImageSamples(ImageSamples& samples, ICSTransformer* transformer, int32_t intent,
                           bool convertCMYK) {
  // The high bytes are gathered in place from front to back. Output row y starts at y × outRow,
  // never past y × inRow, and byte i comes from byte 2i, so nothing unread is overwritten. The
  // input row size must be taken before `bits` changes, since RowBytes() depends on it.
  if (samples.bits == 16) {
    uint8_t* bytes = samples.Bytes();
    const uint64_t inRow = samples.RowBytes();
    samples.bits = 8;
    const uint64_t outRow = samples.RowBytes();
    for (uint32_t y = 0; y < samples.height; ++y) {
      const uint8_t* in = bytes + y * inRow;
      uint8_t* out = bytes + y * outRow;
      for (uint64_t i = 0; i < outRow; ++i) out[i] = in[2 * i];
    }
    samples.data->SetSize(samples.Size());
  }
  if (!transformer) return;
  const int32_t family = transformer->GetFamily();
  const bool cmyk = family == FamilyDeviceCMYK || family == FamilyCalCMYK;
  // Device grey and RGB return here unconverted and may still have fewer than 8 bits, so a caller
  // that needs bytes must widen them itself.
  if (!IsConvertedFamily(family) && !(cmyk && convertCMYK)) return;
  // The target rows below are laid out as three bytes a pixel, which fits RGB output and no other
  // kind.
  if (transformer->GetOutputKind() != OutputRGB) ThrowEngineError(ErrorInvalidFormat);
  WidenSamples(samples);
  ImageSamples rgb = samples;
  rgb.components = 3;
  rgb.data = NewSampleBlock(rgb.Size());
  const uint8_t* in = samples.Bytes();
  uint8_t* out = rgb.Bytes();
  const uint64_t pixels = uint64_t{samples.width} * samples.height;
  for (uint32_t y = 0; y < samples.height; ++y) {
    ConvertImagePixels(transformer, in + y * samples.RowBytes(), out + y * rgb.RowBytes(), samples.width,
                       intent, pixels);
  }
  samples = rgb;
}

namespace {

// Writes B, G, R, 255 for each R, G, B sample triple, as far as `outSize` reaches.
void ExpandRGBToBGRA(const uint8_t* rgb, uint64_t pixels, uint8_t* out, uint64_t outSize) {
  // A last pixel that would not fit whole is left out: 10 bytes of room take 2 pixels.
  pixels = std::min(pixels, outSize / 4);
  for (uint64_t i = 0; i < pixels; ++i, rgb += 3, out += 4) {
    out[0] = rgb[2];
    out[1] = rgb[1];
    out[2] = rgb[0];
    out[3] = 255;
  }
}

}  // namespace

// Picks the route by colour space and writes as many whole pixels as fit; bytes of `out` beyond
// them stay untouched.
void DecodeImageRecord(const InlineImageInfo& info, uint8_t* out, uint64_t outSize, uint32_t format,
                       const ColorSpaceLookup& colorSpaceByName, const uint32_t* maskColour) {
  if (info.width == 0 || info.height == 0) ThrowEngineError(ErrorInvalidParam);
  const int32_t family = ColorSpaceFamilyFromName(info.colorSpace);
  // This refuses the bare family name; a named space whose transformer turns out to be indexed
  // takes the palette route below.
  if (family == FamilyIndexed || info.bitsPerComponent > 8) ThrowEngineError(ErrorNotImplemented);
  const uint32_t bits = info.bitsPerComponent;
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8) ThrowEngineError(ErrorInvalidFormat);
  CheckImagePixels(info.width, info.height);
  const uint64_t pixels = uint64_t{info.width} * info.height;

  ImageSamples samples;
  samples.width = info.width;
  samples.height = info.height;
  samples.bits = bits;

  ISmartPtr<ICSTransformer> transformer;
  // Device CMYK also goes through the lookup, so without one it fails like an unknown name.
  if (family != FamilyDeviceGray && family != FamilyDeviceRGB) {
    if (colorSpaceByName) transformer = colorSpaceByName(info.colorSpace);
    if (!transformer) ThrowEngineError(ErrorInvalidFormat);
  }
  // A named space drawn in device grey (an ICC space through its Alternate or N) is grey.
  if (family == FamilyDeviceGray || (transformer && transformer->GetFamily() == FamilyDeviceGray)) {
    samples.components = 1;
    ReadImageSamples(info.data.Get(), samples);
    uint8_t map[256];
    BuildGrayMap(bits, info.decode, map);
    const uint8_t* bytes = samples.Bytes();
    const bool oneByte = format == 0x118 && !maskColour;
    const uint64_t fits = std::min(pixels, outSize / (oneByte ? 1 : 4));
    for (uint64_t p = 0; p < fits; ++p) {
      // Rows start on a byte, so row and column are worked out separately instead of running one
      // sample index through the whole image.
      const uint8_t* row = bytes + (p / info.width) * samples.RowBytes();
      const uint8_t g = map[Sample(row, p % info.width, bits)];
      if (oneByte) {
        out[p] = static_cast<uint8_t>(255 - g);
      } else if (!maskColour) {
        out[4 * p] = out[4 * p + 1] = out[4 * p + 2] = g;
        out[4 * p + 3] = 255;
      } else {
        // In a stencil mask level 0 paints: a 0 bit under the default Decode gives coverage 255.
        // Other grey samples are the coverage themselves.
        const uint32_t a = info.isMask ? 255 - g : g;
        // The colour bytes are scaled by the coverage, so the pixel comes out premultiplied: 200
        // at coverage 128 gives 100.
        for (int c = 0; c < 3; ++c)
          out[4 * p + c] = static_cast<uint8_t>(((*maskColour >> (8 * c)) & 0xFF) * a / 256);
        out[4 * p + 3] = static_cast<uint8_t>(a);
      }
    }
    return;
  }

  // For device RGB the transformer is null, the cast gives null, and the colour route below is
  // taken.
  if (auto* indexed = dynamic_cast<CIndexedTransformer*>(transformer.Get())) {
    samples.components = 1;
    ReadImageSamples(info.data.Get(), samples);
    tq_array<uint32_t> palette;
    indexed->GetPalette(palette, info.intent);
    // An empty palette leaves `out` as it was; going on would wrap Count() - 1.
    if (palette.Count() == 0) return;
    const uint8_t* bytes = samples.Bytes();
    const uint64_t fits = std::min(pixels, outSize / 4);
    for (uint64_t p = 0; p < fits; ++p) {
      const uint8_t* row = bytes + (p / info.width) * samples.RowBytes();
      // Samples beyond the palette show its last entry.
      const uint32_t index = std::min(Sample(row, p % info.width, bits), palette.Count() - 1);
      std::memcpy(out + 4 * p, &palette[index], 4);
    }
    return;
  }
  // No transformer at this point means device RGB, hence three components.
  samples.components = transformer ? transformer->GetComponentCount() : 3;
  if (samples.components == 0) ThrowEngineError(ErrorInvalidFormat);
  ReadImageSamples(info.data.Get(), samples);
  ApplyDecodeArray(samples, info.decode, false, 0);
  if (transformer) {
    NormalizeImageSamples(samples, transformer.Get(), info.intent, true);
  }
  // R, G, B of fewer than 8 bits are widened to bytes first.
  WidenSamples(samples);
  // Spaces that the step above did not convert get this far with their own component count, and
  // the expansion below reads three bytes a pixel.
  if (samples.components != 3) ThrowEngineError(ErrorInvalidFormat);
  ExpandRGBToBGRA(samples.Bytes(), pixels, out, outSize);
}

}  // namespace PDF
}  // namespace TQ
