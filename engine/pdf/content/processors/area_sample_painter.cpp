/*
 * Blanks the samples of an image that fall within given page areas, so that the covered pixels
 * decode to white, or paint nothing in a stencil. The areas are first turned into polygons in
 * pixel space, and each row is then asked for the pixel spans to overwrite. The image painter
 * works out the sample layout and the blank value per component from the colour space, Decode pair
 * and role, then copies the decoded rows through the span painter into a fresh stream. An indexed
 * image whose palette has no white entry is expanded to the base space first, since no sample
 * value could stand for white there. The result replaces the image data as a Flate stream, and the
 * dictionary entries are changed where the layout changed.
 */
#include "engine/pdf/content/processors/area_sample_painter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/objects/dom/flate_stream.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"

namespace TQ {
namespace PDF {
namespace Content {
namespace {

// Wider images than this are not real: their rows alone would not fit the work budget.
constexpr uint32_t kMaxImageSide = 1u << 20;
// Bounds the colourants of a DeviceN space and, through it, how many palette bytes are gathered
// from a stream.
constexpr uint32_t kMaxComponents = 32;

// The x extent of a convex polygon at height y (false when y misses it).
bool ExtentAt(const std::vector<tq_point>& polygon, double y, double& left, double& right) {
  // Each edge that reaches height y widens the extent, ends included, so a line that just touches
  // a corner still counts. left and right are written only when something is found, so callers
  // must test the result first.
  bool found = false;
  const size_t n = polygon.size();
  for (size_t i = 0; i < n; ++i) {
    const tq_point& a = polygon[i];
    const tq_point& b = polygon[(i + 1) % n];
    if ((y < std::min(a.y, b.y)) || (y > std::max(a.y, b.y))) continue;
    double x;
    // A level edge adds its whole x range; the interpolation further down would divide by zero for
    // it.
    if (a.y == b.y) {
      const double lo = std::min(a.x, b.x), hi = std::max(a.x, b.x);
      left = found ? std::min(left, lo) : lo;
      right = found ? std::max(right, hi) : hi;
      found = true;
      continue;
    }
    // Linear interpolation along the edge: from (0, 0) to (4, 2), y = 1 gives 0 + 1 * 4 / 2 = 2.
    x = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
    left = found ? std::min(left, x) : x;
    right = found ? std::max(right, x) : x;
    found = true;
  }
  return found;
}

// The x extent of the part of a polygon between heights y0 and y1.
bool ExtentInBand(const std::vector<tq_point>& polygon, double y0, double y1, double& left, double& right) {
  // The extremes of a convex polygon cut to a band lie either at a corner inside the band or where
  // an edge crosses one of its two border lines, so testing those is enough.
  bool found = false;
  auto take = [&](double x) {
    left = found ? std::min(left, x) : x;
    right = found ? std::max(right, x) : x;
    found = true;
  };
  for (const tq_point& p : polygon)
    if (p.y >= y0 && p.y <= y1) take(p.x);
  double l, r;
  if (ExtentAt(polygon, y0, l, r)) take(l), take(r);
  if (ExtentAt(polygon, y1, l, r)) take(l), take(r);
  return found;
}

// Both bounds are tested before the cast, because converting a negative or too large double to an
// unsigned integer is undefined. The first test is written as a negation so that NaN also gives 0.
uint32_t ClampToWidth(double x, uint32_t width) {
  if (!(x > 0)) return 0;
  if (x >= width) return width;
  return static_cast<uint32_t>(x);
}

// The index counts samples from the start of the row, not bytes or pixels. 16-bit samples are
// stored high byte first.
void SetSample(uint8_t* row, uint64_t index, uint32_t bits, uint32_t value) {
  switch (bits) {
    case 8:
      row[index] = static_cast<uint8_t>(value);
      return;
    case 16:
      row[2 * index] = static_cast<uint8_t>(value >> 8);
      row[2 * index + 1] = static_cast<uint8_t>(value);
      return;
    default: {
      // Samples of 1, 2 or 4 bits are packed from the high bit down and never cross a byte. With 2
      // bits and index 5, bit is 10, shift is 4 and the mask 0x30 in byte 1; the other bits of
      // that byte stay as they were.
      const uint64_t bit = index * bits;
      const uint32_t shift = 8 - bits - static_cast<uint32_t>(bit % 8);
      const uint8_t mask = static_cast<uint8_t>(((1u << bits) - 1) << shift);
      uint8_t& byte = row[bit / 8];
      byte = static_cast<uint8_t>((byte & ~mask) | ((value << shift) & mask));
      return;
    }
  }
}

// Reads with the same packing as SetSample; the two must stay in step.
uint32_t GetSample(const uint8_t* row, uint64_t index, uint32_t bits) {
  switch (bits) {
    case 8:
      return row[index];
    case 16:
      return (uint32_t(row[2 * index]) << 8) | row[2 * index + 1];
    default: {
      const uint64_t bit = index * bits;
      const uint32_t shift = 8 - bits - static_cast<uint32_t>(bit % 8);
      return (row[bit / 8] >> shift) & ((1u << bits) - 1);
    }
  }
}

// Follows an indirect reference one step. The result may be null, so callers test it before asking
// for its type.
IObject* Resolved(IObject* value) {
  if (value && value->GetType() == ObjectIndirect) return static_cast<IIndirect*>(value)->Resolve();
  return value;
}

// Gives an empty view for anything but a name, which then matches no family. The view does not own
// its characters.
std::string_view NameValue(IObject* value) {
  value = Resolved(value);
  if (!value || value->GetType() != ObjectName) return {};
  const AString& name = static_cast<IName*>(value)->GetValue();
  return std::string_view(name.data(), name.size());
}

// Missing, non-numeric and non-finite values all give the fallback, so callers pick one that their
// own range check rejects or that serves as the default.
double Number(IObject* value, double fallback) {
  value = Resolved(value);
  if (!value || value->GetType() != ObjectNumeric) return fallback;
  const double v = static_cast<INumeric*>(value)->GetReal();
  return std::isfinite(v) ? v : fallback;
}

// A colour space as this needs it: its components and the colour that shows white, per
// component, as a value of that component's range.
struct SpaceInfo {
  uint32_t components = 0;
  std::vector<double> white;
  // Default Decode ranges, two per component.
  std::vector<double> ranges;
  // Indexed: the base and the palette.
  bool indexed = false;
  // The highest valid palette index, 0 to 255.
  uint32_t hival = 0;
  // Palette bytes, entry after entry: with n base components, entry i starts at byte i * n. It may
  // be shorter than hival promises, so readers check against its size.
  std::vector<uint8_t> lookup;
  // The base space as it stands in the array, unresolved, so that a reference can be written back
  // as a reference.
  IObject* baseSpace = nullptr;
  // One byte per base component; its size is also used as the number of base components.
  std::vector<uint8_t> baseWhite8;
};

bool Describe(IObject* space, SpaceInfo& info, bool allowIndexed);

// The space is null when the colour space is a bare name. ICCBased and DeviceN then fail, as they
// need their array, while Lab falls back to its default ranges.
bool DescribeFamily(std::string_view family, IObject* space, SpaceInfo& info) {
  auto set = [&](uint32_t n, double white) {
    info.components = n;
    info.white.assign(n, white);
    info.ranges.clear();
    for (uint32_t i = 0; i < n; ++i) info.ranges.insert(info.ranges.end(), {0.0, 1.0});
    return true;
  };
  if (family == "DeviceGray" || family == "G" || family == "CalGray") return set(1, 1);
  if (family == "DeviceRGB" || family == "RGB" || family == "CalRGB") return set(3, 1);
  // Ink-like spaces show white at 0, where no colourant is laid down; the additive ones above show
  // it at 1. Separation and DeviceN below follow the same rule.
  if (family == "DeviceCMYK" || family == "CMYK") return set(4, 0);
  auto* array = space && space->GetType() == ObjectArray ? static_cast<IArray*>(space) : nullptr;
  if (family == "ICCBased" && array && array->GetCount() >= 2) {
    IObject* profile = Resolved(array->GetAt(1));
    if (!profile || profile->GetType() != ObjectStream) return false;
    // Without a usable N the count is 0, which matches none of the accepted values, so the profile
    // is refused.
    const double n = Number(static_cast<IDictionary*>(profile)->Get("N"), 0);
    if (n == 1 || n == 3) return set(uint32_t(n), 1);
    if (n == 4) return set(4, 0);
    return false;
  }
  if (family == "Separation") return set(1, 0);
  if (family == "DeviceN" && array && array->GetCount() >= 2) {
    IObject* names = Resolved(array->GetAt(1));
    if (!names || names->GetType() != ObjectArray) return false;
    const uint32_t n = static_cast<IArray*>(names)->GetCount();
    // Checked before the per-component vectors are sized from a number the document supplies.
    if (n == 0 || n > kMaxComponents) return false;
    return set(n, 0);
  }
  if (family == "Lab") {
    double range[4] = {-100, 100, -100, 100};
    if (array && array->GetCount() >= 2) {
      IObject* params = Resolved(array->GetAt(1));
      if (params && params->GetType() == ObjectDictionary) {
        if (IArray* r = static_cast<IDictionary*>(params)->GetArray("Range"); r && r->GetCount() >= 4)
          for (uint32_t i = 0; i < 4; ++i) range[i] = Number(r->GetAt(i), range[i]);
      }
    }
    info.components = 3;
    // White is full lightness with both colour axes at 0, or at the nearest end of a range that
    // leaves 0 out: 10 to 50 gives 10.
    info.white = {100, std::clamp(0.0, range[0], range[1]), std::clamp(0.0, range[2], range[3])};
    info.ranges = {0, 100, range[0], range[1], range[2], range[3]};
    return true;
  }
  return false;
}

// Accepts a bare name or an array that starts with the family name. The base of an indexed space
// is described with allowIndexed off, so an indexed space inside another is refused and the
// recursion ends after one level.
bool Describe(IObject* space, SpaceInfo& info, bool allowIndexed) {
  space = Resolved(space);
  if (!space) return false;
  if (space->GetType() == ObjectName) return DescribeFamily(NameValue(space), nullptr, info);
  if (space->GetType() != ObjectArray) return false;
  auto* array = static_cast<IArray*>(space);
  if (array->GetCount() == 0) return false;
  const std::string_view family = NameValue(array->GetAt(0));
  if ((family == "Indexed" || family == "I") && allowIndexed) {
    if (array->GetCount() < 4) return false;
    SpaceInfo base;
    if (!Describe(array->GetAt(1), base, false)) return false;
    // A missing or non-numeric value becomes -1 and fails the range check.
    const double hival = Number(array->GetAt(2), -1);
    if (hival < 0 || hival > 255) return false;
    info.indexed = true;
    info.hival = uint32_t(hival);
    info.components = 1;
    info.baseSpace = array->GetAt(1);
    IObject* lookup = Resolved(array->GetAt(3));
    if (lookup && lookup->GetType() == ObjectString) {
      const AString& bytes = static_cast<IString*>(lookup)->GetValue();
      info.lookup.assign(bytes.begin(), bytes.end());
    } else if (lookup && lookup->GetType() == ObjectStream) {
      ISmartPtr<IStream> data;
      static_cast<IStreamObject*>(lookup)->GetDecodedData(data, false);
      if (data) {
        data->Rewind();
        uint8_t buffer[4096];
        // Reading stops once more than 256 entries of the largest component count have been
        // gathered, which limits what a huge palette stream can add.
        while (uint32_t count = data->Read(buffer, sizeof buffer)) {
          info.lookup.insert(info.lookup.end(), buffer, buffer + count);
          if (info.lookup.size() > 256 * kMaxComponents) break;
        }
      }
    } else {
      return false;
    }
    // The base white as 8-bit samples (the palette's own form).
    for (uint32_t c = 0; c < base.components; ++c) {
      // Palette bytes span each component's default range, so white is scaled from that range to
      // 0..255. For a Lab base with ranges of -100 to 100, lightness 100 gives 255 and each axis
      // value 0 gives 127.5, rounded to 128.
      const double lo = base.ranges[2 * c], hi = base.ranges[2 * c + 1];
      const double t = hi > lo ? (base.white[c] - lo) / (hi - lo) : 0;
      info.baseWhite8.push_back(static_cast<uint8_t>(std::lround(std::clamp(t, 0.0, 1.0) * 255)));
    }
    // Fillers for the single index component: the caller searches the palette for white instead of
    // using these.
    info.white = {0};
    info.ranges = {0, 1};
    return true;
  }
  return DescribeFamily(family, array, info);
}

// The sample that decodes to `value` through the Decode pair [lo, hi].
uint32_t SampleFor(double value, double lo, double hi, uint32_t bits) {
  // With 4 bits and the pair -100 to 100, the value 0 lies halfway and 7.5 rounds to 8. A reversed
  // pair works too: value 1 in [1, 0] gives sample 0. When both ends are equal the sample makes no
  // difference, and 0 avoids the division.
  const double top = double((1u << bits) - 1);
  if (hi == lo) return 0;
  const double t = std::clamp((value - lo) / (hi - lo), 0.0, 1.0);
  return static_cast<uint32_t>(std::lround(t * top));
}

}  // namespace

// A matrix without an inverse leaves the object invalid and without polygons; callers must check
// IsValid before using the spans.
CPixelCoverage::CPixelCoverage(const std::vector<tq_quad>& areaQuads, const tq_matrix& imageMatrix,
                               uint32_t width, uint32_t height, bool inverted)
    : m_width(width), m_height(height), m_inverted(inverted) {
  // Page space to pixel space: into the unit square, then flipped and scaled.
  tq_matrix toUnit;
  if (!imageMatrix.GetInverse(toUnit)) {
    m_valid = false;
    return;
  }
  // Page y grows upwards while image rows count down from the top, so the flip sends unit height 1
  // to row 0 and unit height 0 to the image height.
  const tq_matrix toPixels = toUnit.Multiplied(tq_matrix(width, 0, 0, -double(height), 0, height));
  for (const tq_quad& quad : areaQuads) {
    // The extent functions join consecutive points, so the corners have to run round the outline;
    // the quad's last two are swapped for that.
    std::vector<tq_point> polygon = {quad.p[0], quad.p[1], quad.p[3], quad.p[2]};
    bool finite = true;
    for (tq_point& p : polygon) {
      toPixels.TransformPoint(p);
      // Far points are cut to a box far larger than the image: the extents stay the same.
      const double limit = 4.0 * std::max(width, height) + 16;
      // Tested before the clamp, which would let NaN through. A quad with such a point is dropped
      // whole; infinite values are simply cut to the limit.
      finite = finite && !std::isnan(p.x) && !std::isnan(p.y);
      p.x = std::clamp(p.x, -limit, limit);
      p.y = std::clamp(p.y, -limit, limit);
    }
    if (finite) m_polygons.push_back(std::move(polygon));
  }
}

// Gives sorted, disjoint, half-open pixel ranges to blank for the band from row to row + 1. A
// pixel that is only partly covered is blanked in both modes: edges at 2.3 and 5.1 give span 2 to
// 6 normally, while inverted they keep just pixels 3 and 4. With no polygons the result is empty,
// or the full row when inverted.
void CPixelCoverage::RowSpans(uint32_t row, std::vector<std::pair<uint32_t, uint32_t>>& spans) const {
  spans.clear();
  const double y0 = row, y1 = double(row) + 1;
  std::vector<std::pair<uint32_t, uint32_t>> inside;
  for (const std::vector<tq_point>& polygon : m_polygons) {
    if (!m_inverted) {
      double left, right;
      if (!ExtentInBand(polygon, y0, y1, left, right)) continue;
      const uint32_t a = ClampToWidth(std::floor(left), m_width);
      const uint32_t b = ClampToWidth(std::ceil(right), m_width);
      // A band that only touches the polygon's edge covers nothing.
      if (b > a && right > left) spans.emplace_back(a, b);
    } else {
      // Wholly inside a convex polygon: between the larger left and the smaller right edge of
      // the band's two lines.
      double l0, r0, l1, r1;
      if (!ExtentAt(polygon, y0, l0, r0) || !ExtentAt(polygon, y1, l1, r1)) continue;
      // Rounded inwards, the opposite of the normal mode, so that a pixel cut by the edge is not
      // kept.
      const uint32_t a = ClampToWidth(std::ceil(std::max(l0, l1)), m_width);
      const uint32_t b = ClampToWidth(std::floor(std::min(r0, r1)), m_width);
      if (b > a) inside.emplace_back(a, b);
    }
  }
  if (m_inverted) {
    // Sweeps over the kept ranges and emits the gaps, with x as the end of what has been kept so
    // far. For width 10 and kept ranges 2-4 and 3-6 the gaps are 0-2 and 6-10.
    std::sort(inside.begin(), inside.end());
    uint32_t x = 0;
    for (const auto& [a, b] : inside) {
      if (a > x) spans.emplace_back(x, a);
      x = std::max(x, b);
    }
    if (x < m_width) spans.emplace_back(x, m_width);
    return;
  }
  // Merges overlapping and adjoining spans in place: 1-3, 3-5 and 7-8 become 1-5 and 7-8. Sorting
  // first makes the comparison with the last merged span sufficient, and out never passes i, so no
  // unread span is overwritten.
  std::sort(spans.begin(), spans.end());
  size_t out = 0;
  for (size_t i = 0; i < spans.size(); ++i) {
    if (out && spans[i].first <= spans[out - 1].second) {
      spans[out - 1].second = std::max(spans[out - 1].second, spans[i].second);
    } else {
      spans[out++] = spans[i];
    }
  }
  spans.resize(out);
}

// Copies the rows in order and overwrites the covered samples on the way. layout.blank must hold
// one value for each component.
void PaintSampleRows(IStream* rows, IStream* out, const SampleLayout& layout,
                     const CPixelCoverage& coverage) {
  const uint64_t rowBytes = layout.RowBytes();
  // Read and Write take 32-bit sizes, so a longer row has to be refused before the casts below.
  if (rowBytes == 0 || rowBytes > UINT32_MAX) ThrowEngineError(ErrorOutOfRange);
  std::vector<uint8_t> row(rowBytes);
  std::vector<std::pair<uint32_t, uint32_t>> spans;
  rows->Rewind();
  for (uint32_t y = 0; y < layout.height; ++y) {
    // A row cut short is padded with zeros, painted and written, and then ends the copy; an empty
    // read ends it at once.
    const uint32_t count = rows->Read(row.data(), static_cast<uint32_t>(rowBytes));
    if (count == 0) break;
    if (count < rowBytes) std::memset(row.data() + count, 0, rowBytes - count);
    coverage.RowSpans(y, spans);
    for (const auto& [a, b] : spans) {
      for (uint32_t x = a; x < b; ++x) {
        // Samples of a pixel lie side by side: pixel 2 of a three-component image starts at sample
        // 6.
        const uint64_t first = uint64_t(x) * layout.components;
        for (uint32_t c = 0; c < layout.components; ++c)
          SetSample(row.data(), first + c, layout.bitsPerComponent, layout.blank[c]);
      }
    }
    out->Write(row.data(), static_cast<uint32_t>(rowBytes));
    if (count < rowBytes) break;
  }
}

// Returns false when the image's size, bit depth or colour space cannot be handled, and raises an
// error when its data cannot be decoded or is too short. The caller must therefore treat false as
// "not painted".
bool PaintImageStream(IDOMService* dom, IStreamObject* image, ImageRole role,
                      const CPixelCoverage& coverage) {
  if (!dom || !image || !coverage.IsValid()) return false;
  const double width = Number(image->Get("Width"), 0), height = Number(image->Get("Height"), 0);
  // The limits make the conversions to uint32_t below well defined and rule out an empty image.
  if (!(width >= 1 && width <= kMaxImageSide && height >= 1 && height <= kMaxImageSide)) return false;
  SampleLayout layout;
  layout.width = uint32_t(width);
  layout.height = uint32_t(height);
  IObject* booleanMask = Resolved(image->Get("ImageMask"));
  const bool stencil =
      role == ImageRole::Stencil || (booleanMask && booleanMask->GetType() == ObjectBoolean &&
                                     static_cast<IBoolean*>(booleanMask)->GetValue());
  IArray* decode = image->GetArray("Decode");
  ISmartPtr<IStream> samples;
  // Data the filters cannot read raises their error: what cannot be read cannot be painted.
  image->GetDecodedData(samples, false);
  if (!samples) ThrowEngineError(ErrorInvalidFormat);

  SpaceInfo space;
  bool expand = false;
  if (stencil) {
    // A stencil is one bit per pixel whatever the dictionary says, and its colour space is not
    // consulted.
    layout.bitsPerComponent = 1;
    layout.components = 1;
    // Decode [0 1]: a 1 paints nothing; [1 0]: a 0.
    const bool flipped =
        decode && decode->GetCount() >= 2 && Number(decode->GetAt(0), 0) > Number(decode->GetAt(1), 1);
    layout.blank = {flipped ? 0u : 1u};
  } else {
    const double bits = Number(image->Get("BitsPerComponent"), 8);
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16) return false;
    layout.bitsPerComponent = uint32_t(bits);
    IObject* colorSpace = image->Get("ColorSpace");
    if (role == ImageRole::SoftMask) {
      // A soft mask's covered samples let nothing through.
      DescribeFamily("DeviceGray", nullptr, space);
      // White here means the mask value 0, replacing the 1 that gray would give. Decode still
      // applies later: with 8 bits and [1 0] the blank sample becomes 255.
      space.white = {0};
    } else if (!colorSpace) {
      // Only JPEG 2000 data may carry its own colour space: 8-bit samples of 1, 3 or 4 components.
      const uint64_t pixels = uint64_t(layout.width) * layout.height;
      const uint64_t size = samples->GetSize();
      // The component count comes from the decoded size: 300 bytes for 10 by 10 pixels give 3.
      const uint64_t n = pixels ? size / pixels : 0;
      if (n != 1 && n != 3 && n != 4) return false;
      layout.bitsPerComponent = 8;
      DescribeFamily(n == 1 ? "DeviceGray" : n == 3 ? "DeviceRGB" : "DeviceCMYK", nullptr, space);
      const char* family = n == 1 ? "DeviceGray" : n == 3 ? "DeviceRGB" : "DeviceCMYK";
      // The painted samples are stored as plain Flate data, which cannot carry a colour space as
      // the JPEG 2000 data did, so the dictionary has to name it.
      image->Set("ColorSpace", image->GetObjectFactory()->CreateName(family, false, false));
      image->Set("BitsPerComponent", image->GetObjectFactory()->CreateInteger(8));
    } else if (!Describe(colorSpace, space, true)) {
      return false;
    }
    layout.components = space.components;
    const uint32_t top = (1u << layout.bitsPerComponent) - 1;
    if (space.indexed) {
      const uint32_t n = static_cast<uint32_t>(space.baseWhite8.size());
      int32_t whiteIndex = -1;
      // Takes the first entry equal to white in all its bytes, and stops where the palette ends
      // even if hival promises more.
      for (uint32_t i = 0; i <= space.hival && (i + 1) * n <= space.lookup.size() && whiteIndex < 0; ++i)
        if (std::equal(space.baseWhite8.begin(), space.baseWhite8.end(), space.lookup.begin() + i * n))
          whiteIndex = int32_t(i);
      if (whiteIndex >= 0) {
        // For indexed images Decode yields the index itself, by default from 0 to the largest
        // sample. With 4 bits, white at index 3 gives sample 3, while Decode [15 0] gives 12.
        double lo = 0, hi = top;
        if (decode && decode->GetCount() >= 2)
          lo = Number(decode->GetAt(0), 0), hi = Number(decode->GetAt(1), top);
        layout.blank = {SampleFor(whiteIndex, lo, hi, layout.bitsPerComponent)};
      } else {
        expand = true;
      }
    } else {
      // A Decode array too short for a component leaves that component its default range. With
      // 8-bit RGB the blank is 255 for each component, or 0 for each under [1 0 1 0 1 0].
      for (uint32_t c = 0; c < layout.components; ++c) {
        double lo = space.ranges[2 * c], hi = space.ranges[2 * c + 1];
        if (decode && decode->GetCount() >= 2 * (c + 1))
          lo = Number(decode->GetAt(2 * c), lo), hi = Number(decode->GetAt(2 * c + 1), hi);
        layout.blank.push_back(SampleFor(space.white[c], lo, hi, layout.bitsPerComponent));
      }
    }
  }

  // Samples that end before the last row would be written back as an image cut short or blank.
  if (samples->GetSize() < layout.RowBytes() * layout.height) ThrowEngineError(ErrorInvalidFormat);

  ISmartPtr<CMemoryStream> painted = CMemoryStream::Create();
  if (expand) {
    // No palette entry shows white: the image becomes one of the palette's base space, 8 bits.
    const uint32_t n = static_cast<uint32_t>(space.baseWhite8.size());
    const uint64_t rowBytes = layout.RowBytes();
    std::vector<uint8_t> row(rowBytes);
    ISmartPtr<CMemoryStream> expanded = CMemoryStream::Create();
    // One output row, with n bytes per pixel.
    std::vector<uint8_t> wide(uint64_t(layout.width) * n);
    double lo = 0, hi = double((1u << layout.bitsPerComponent) - 1);
    if (decode && decode->GetCount() >= 2)
      lo = Number(decode->GetAt(0), 0), hi = Number(decode->GetAt(1), hi);
    const double top = double((1u << layout.bitsPerComponent) - 1);
    samples->Rewind();
    for (uint32_t y = 0; y < layout.height; ++y) {
      const uint32_t count = samples->Read(row.data(), static_cast<uint32_t>(rowBytes));
      if (count == 0) break;
      if (count < rowBytes) std::memset(row.data() + count, 0, rowBytes - count);
      for (uint32_t x = 0; x < layout.width; ++x) {
        // Sample to index through Decode: with 2 bits and the default pair, sample 2 gives 0 + 2 *
        // 3 / 3 = 2. An index above hival is then lowered to hival.
        const double value = lo + GetSample(row.data(), x, layout.bitsPerComponent) * (hi - lo) / top;
        const uint32_t index =
            std::min<uint32_t>(uint32_t(std::clamp(std::lround(value), 0L, 255L)), space.hival);
        for (uint32_t c = 0; c < n; ++c) {
          // Bytes beyond the end of a short palette read as 0. With n = 3, component 1 of index 2
          // is byte 7.
          const size_t at = size_t(index) * n + c;
          wide[size_t(x) * n + c] = at < space.lookup.size() ? space.lookup[at] : 0;
        }
      }
      expanded->Write(wide.data(), static_cast<uint32_t>(wide.size()));
      if (count < rowBytes) break;
    }
    // The layout must describe the expanded rows before they are painted, because the row size and
    // sample positions are derived from it.
    layout.bitsPerComponent = 8;
    layout.components = n;
    layout.blank.assign(space.baseWhite8.begin(), space.baseWhite8.end());
    PaintSampleRows(expanded.Get(), painted.Get(), layout, coverage);
    image->Set("ColorSpace", space.baseSpace);
    image->Set("BitsPerComponent", image->GetObjectFactory()->CreateInteger(8));
    // Decode was already applied when the indices were looked up; left in place, it would be
    // applied again to the base colours.
    image->Remove("Decode");
  } else {
    PaintSampleRows(samples.Get(), painted.Get(), layout, coverage);
  }
  // Writing has left the position at the end, so the stream goes back to its start before it is
  // compressed into the image.
  painted->Rewind();
  CreateFlateStream(dom, painted.Get(), image);
  return true;
}

}  // namespace Content
}  // namespace PDF
}  // namespace TQ
