/*
 * Turns shadings into data that can be painted: mesh shadings become lists of gradient mesh
 * patches, and function shadings become a sampled pixel grid with a matrix. CShadingColours is
 * initialised first, because its colour space and functions decide how many values each vertex
 * carries. ReadMeshShading then decodes the stream and hands its bytes to CMeshReader, which pulls
 * points and colours bit by bit for the reader of the given shading type. Triangles and patches
 * end up in the same 16-point record, so MeshBounds can measure them alike. Broken mesh data ends
 * the reading, and the patches completed before it are kept.
 */
#include "engine/graphics/renderers/pdf/shading_mesh.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/errors.h"
#include "engine/foundation/records/color_record.h"
#include "engine/foundation/streams/stream.h"
#include "engine/pdf/content/colour/cs_transformer.h"
#include "engine/pdf/content/colour/device_transformer.h"
#include "engine/pdf/content/resources/resources.h"
#include "engine/pdf/objects/model/object.h"

namespace TQ::Graphics {

using PDF::IArray;
using PDF::IDictionary;
using PDF::INumeric;
using PDF::IObject;

namespace {

// Reads one array entry without failing: a null array, an index past the end, a non-numeric entry
// or a non-finite value all give the fallback.
float Number(IArray* array, uint32_t i, float fallback) {
  INumeric* n = array && i < array->GetCount() ? array->GetNumericAt(i) : nullptr;
  if (!n) return fallback;
  const double v = n->GetReal();
  return std::isfinite(v) ? static_cast<float>(v) : fallback;
}

// A missing or short Matrix gives the identity. In a long enough one, a bad entry is replaced by
// the identity's value at that place, so the others still count.
D2D1_MATRIX_3X2_F ReadMatrix(IDictionary* dictionary) {
  IArray* m = dictionary->GetArray("Matrix");
  if (!m || m->GetCount() < 6) return D2D1::IdentityMatrix();
  return {Number(m, 0, 1), Number(m, 1, 0), Number(m, 2, 0), Number(m, 3, 1), Number(m, 4, 0), Number(m, 5, 0)};
}

// Bits of the decoded stream, most significant first.
class CBitReader {
 public:
  // Keeps only the pointer, so the bytes must outlive the reader.
  CBitReader(const uint8_t* data, uint64_t size) : m_data(data), m_size(size) {}
  bool Read(uint32_t bits, uint32_t& value) {
    if (bits == 0 || bits > 32) return false;
    // The whole value is checked before any bit is taken, so a failed read leaves both the
    // position and the output untouched.
    if (m_position + bits > m_size * 8) return false;
    uint64_t v = 0;
    for (uint32_t i = 0; i < bits;) {
      const uint64_t byte = m_data[m_position / 8];
      const uint32_t offset = static_cast<uint32_t>(m_position % 8);
      const uint32_t take = std::min(8 - offset, bits - i);
      // Takes what is left of the current byte, at most what is still wanted. Reading 12 bits from
      // AB CD at position 0 takes 8 bits (AB), then the upper 4 of CD, giving ABC; the next read
      // starts at bit 12.
      v = (v << take) | ((byte >> (8 - offset - take)) & ((1u << take) - 1));
      m_position += take;
      i += take;
    }
    value = static_cast<uint32_t>(v);
    return true;
  }
  // Rounds up to the next byte boundary: position 13 becomes 16, and 16 stays 16.
  void Align() { m_position = (m_position + 7) / 8 * 8; }
  // Fewer than 8 remaining bits count as the end, so leftover padding is not taken for another
  // record.
  bool AtEnd() const { return m_position + 8 > m_size * 8; }

 private:
  const uint8_t* m_data;
  uint64_t m_size;
  // Counted in bits, not bytes.
  uint64_t m_position = 0;
};

struct Vertex {
  D2D1_POINT_2F point;
  D2D1_COLOR_F colour;
};

// Reads vertices and patch points: coordinates and colour values mapped through Decode.
class CMeshReader {
 public:
  // The colours are held by reference: they must be initialised before Init is called and must
  // outlive the reader.
  CMeshReader(const uint8_t* data, uint64_t size, CShadingColours& colours) : m_bits(data, size), m_colours(colours) {}

  // Has to succeed before anything is read. It checks the bit widths, asks the colours how many
  // values a vertex carries, and loads the ranges from Decode.
  bool Init(IDictionary* shading, bool withFlags) {
    INumeric* coordinate = shading->GetNumeric("BitsPerCoordinate");
    INumeric* component = shading->GetNumeric("BitsPerComponent");
    INumeric* flag = shading->GetNumeric("BitsPerFlag");
    m_coordinateBits = coordinate ? coordinate->GetUInt() : 0;
    m_componentBits = component ? component->GetUInt() : 0;
    m_flagBits = flag ? flag->GetUInt() : 0;
    auto oneOf = [](uint32_t v, std::initializer_list<uint32_t> allowed) {
      return std::find(allowed.begin(), allowed.end(), v) != allowed.end();
    };
    if (!oneOf(m_coordinateBits, {1, 2, 4, 8, 12, 16, 24, 32}) || !oneOf(m_componentBits, {1, 2, 4, 8, 12, 16}))
      return false;
    // The flag width matters only to the types that store flags; a lattice passes without one.
    if (withFlags && !oneOf(m_flagBits, {2, 4, 8})) return false;
    m_values = m_colours.GetValueCount();
    // The limit of 32 matches the values array in ReadColour and the size of m_decode. Zero means
    // that the colours have no colour space.
    if (m_values == 0 || m_values > 32) return false;
    IArray* decode = shading->GetArray("Decode");
    // Two ranges for x and y, then one for each colour value: three values need 4 + 6 = 10
    // numbers.
    if (!decode || decode->GetCount() < 4 + 2 * m_values) return false;
    for (uint32_t i = 0; i < 4 + 2 * m_values; ++i) m_decode[i] = Number(decode, i, 0);
    return true;
  }

  bool ReadFlag(uint32_t& flag) { return m_bits.Read(m_flagBits, flag); }
  bool ReadPoint(D2D1_POINT_2F& p) {
    uint32_t x, y;
    if (!m_bits.Read(m_coordinateBits, x) || !m_bits.Read(m_coordinateBits, y)) return false;
    p.x = Decode(x, m_coordinateBits, m_decode[0], m_decode[1]);
    p.y = Decode(y, m_coordinateBits, m_decode[2], m_decode[3]);
    // A point that is not finite is reported like the end of the data, so the callers stop there.
    return std::isfinite(p.x) && std::isfinite(p.y);
  }
  bool ReadColour(D2D1_COLOR_F& c) {
    float values[32];
    for (uint32_t i = 0; i < m_values; ++i) {
      uint32_t v;
      if (!m_bits.Read(m_componentBits, v)) return false;
      values[i] = Decode(v, m_componentBits, m_decode[4 + 2 * i], m_decode[5 + 2 * i]);
    }
    // With a function the single value read is its input, otherwise the values are the colour
    // components; Convert tells the two cases apart.
    c = m_colours.Convert(values, m_values);
    return true;
  }
  bool ReadVertex(Vertex& v) { return ReadPoint(v.point) && ReadColour(v.colour); }
  void Align() { m_bits.Align(); }
  bool AtEnd() const { return m_bits.AtEnd(); }

 private:
  // Maps 0 to lo and the largest value of the given width to hi. With 8 bits and a range of -100
  // to 100, 51 gives -100 + 51 * 200 / 255 = -60.
  static float Decode(uint32_t v, uint32_t bits, float lo, float hi) {
    const double max = bits == 32 ? 4294967295.0 : static_cast<double>((uint64_t{1} << bits) - 1);
    return static_cast<float>(lo + v * (static_cast<double>(hi) - lo) / max);
  }

  CBitReader m_bits;
  CShadingColours& m_colours;
  uint32_t m_coordinateBits = 0;
  uint32_t m_componentBits = 0;
  uint32_t m_flagBits = 0;
  uint32_t m_values = 0;
  // Pairs of low and high: x at 0 and 1, y at 2 and 3, then colour value i at 4 + 2i and 5 + 2i.
  float m_decode[4 + 64] = {};
};

D2D1_POINT_2F Lerp(D2D1_POINT_2F a, D2D1_POINT_2F b, float t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

// A patch as a 4 × 4 grid of points (row-major), which is also the record's layout.
D2D1_POINT_2F* Points(D2D1_GRADIENT_MESH_PATCH& patch) { return &patch.point00; }

// The triangle a, b, c as a patch whose last row collapses onto c: its points are the bilinear
// map of the unit square, so colours interpolate exactly as over the triangle.
D2D1_GRADIENT_MESH_PATCH TrianglePatch(const Vertex& a, const Vertex& b, const Vertex& c) {
  D2D1_GRADIENT_MESH_PATCH patch{};
  D2D1_POINT_2F* q = Points(patch);
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      // The top row runs from a to b in thirds, and each lower row moves a third closer to c. In
      // row 3 the factor is 1, so its four points meet at c.
      const D2D1_POINT_2F top = Lerp(a.point, b.point, column / 3.0f);
      q[row * 4 + column] = Lerp(top, c.point, row / 3.0f);
    }
  }
  patch.color00 = a.colour;
  patch.color03 = b.colour;
  patch.color30 = c.colour;
  // Both lower corners lie on c and need its colour; a different one here would bring a fourth
  // colour into the triangle.
  patch.color33 = c.colour;
  return patch;
}

// The boundary of a patch in stream order: 12 points starting at the corner (0, 0).
constexpr int kBoundary[12][2] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 3}, {2, 3},
                                  {3, 3}, {3, 2}, {3, 1}, {3, 0}, {2, 0}, {1, 0}};
// Stream order of a tensor patch's inner points. It goes around the square, so (2, 2) comes before
// (2, 1), unlike in row-major order.
constexpr int kInner[4][2] = {{1, 1}, {1, 2}, {2, 2}, {2, 1}};

D2D1_POINT_2F& At(D2D1_GRADIENT_MESH_PATCH& patch, int row, int column) { return Points(patch)[row * 4 + column]; }

// The inner points a Coons patch implies from its boundary.
void CoonsInnerPoints(D2D1_GRADIENT_MESH_PATCH& p) {
  // Each inner point is a weighted sum of eight boundary points, seen from its nearest corner, so
  // one formula serves all four by symmetry.
  auto inner = [&](int r, int c) {
    const int r1 = r == 1 ? 0 : 3, c1 = c == 1 ? 0 : 3;  // nearest corner
    const int r2 = 3 - r1, c2 = 3 - c1;                  // opposite corner
    const int rn = r1 == 0 ? 1 : 2, cn = c1 == 0 ? 1 : 2;
    D2D1_POINT_2F v{};
    auto add = [&](float k, D2D1_POINT_2F q) {
      v.x += k * q.x;
      v.y += k * q.y;
    };
    add(-4, At(p, r1, c1));
    add(6, At(p, r1, cn));
    add(6, At(p, rn, c1));
    add(-2, At(p, r1, c2));
    add(-2, At(p, r2, c1));
    add(3, At(p, r2, cn));
    add(3, At(p, rn, c2));
    add(-1, At(p, r2, c2));
    // The weights -4, 6, 6, -2, -2, 3, 3, -1 add up to 9, so dividing by 9 makes the inner points
    // move along when the patch is shifted. For a unit square with evenly spaced points, the x of
    // (1, 1) is (2 - 2 + 1 + 3 - 1) / 9 = 1/3.
    return D2D1_POINT_2F{v.x / 9, v.y / 9};
  };
  for (const auto& rc : kInner) At(p, rc[0], rc[1]) = inner(rc[0], rc[1]);
}

// Corner k is the boundary point at index 3k in kBoundary, so colours follow the stream order: 0,
// 1, 2, 3 are (0, 0), (0, 3), (3, 3), (3, 0).
D2D1_COLOR_F* CornerColour(D2D1_GRADIENT_MESH_PATCH& p, int corner) {
  switch (corner) {
    case 0:
      return &p.color00;
    case 1:
      return &p.color03;
    case 2:
      return &p.color33;
    default:
      return &p.color30;
  }
}

// Keeps the last triangle in a, b, c and either starts a new one or extends it by one vertex, as
// the flag says. Unreadable data or an unknown flag ends the loop.
void ReadFreeTriangles(CMeshReader& reader, uint32_t maxPatches, tq_vector<D2D1_GRADIENT_MESH_PATCH>& patches) {
  Vertex a{}, b{}, c{};
  uint32_t have = 0;
  while (patches.size() < maxPatches && !reader.AtEnd()) {
    uint32_t flag;
    Vertex v;
    if (!reader.ReadFlag(flag) || !reader.ReadVertex(v)) break;
    // Each vertex here starts on a byte boundary; without this step the padding would be read as
    // the next flag.
    reader.Align();
    // While a triangle is still being collected, the flags of its second and third vertices are
    // ignored. A flag of 0 after a complete triangle starts the count again.
    if (flag == 0 || have < 3) {
      if (flag == 0 && have >= 3) have = 0;
      (have == 0 ? a : have == 1 ? b : c) = v;
      if (++have == 3) patches.push_back(TrianglePatch(a, b, c));
      continue;
    }
    // Flag 1 continues from the edge b-c and flag 2 from the edge a-c. After triangle 1, 2, 3, a
    // vertex 4 gives 2, 3, 4 or 1, 3, 4.
    if (flag == 1) {
      a = b;
      b = c;
    } else if (flag == 2) {
      b = c;
    } else {
      break;
    }
    c = v;
    patches.push_back(TrianglePatch(a, b, c));
  }
}

// Keeps two rows of vertices at a time and splits each cell between them into two triangles. The
// first row only fills the upper side and yields no patch.
void ReadLatticeTriangles(CMeshReader& reader, IDictionary* shading, uint32_t maxPatches,
                          tq_vector<D2D1_GRADIENT_MESH_PATCH>& patches) {
  INumeric* perRow = shading->GetNumeric("VerticesPerRow");
  const int64_t columns = perRow ? perRow->GetInt() : 0;
  // A cell needs two columns, and the upper limit bounds the memory reserved below.
  if (columns < 2 || columns > (int64_t{1} << 20)) return;
  tq_vector<Vertex> above, row;
  above.reserve(static_cast<size_t>(columns));
  row.reserve(static_cast<size_t>(columns));
  while (patches.size() < maxPatches) {
    row.clear();
    for (int64_t i = 0; i < columns; ++i) {
      Vertex v;
      // A row cut off by the end of the data is dropped as a whole.
      if (!reader.ReadVertex(v)) return;
      row.push_back(v);
    }
    if (!above.empty()) {
      // Both triangles of a cell must fit under the limit, so no cell is left half covered. A row
      // of n vertices gives up to 2(n - 1) patches.
      for (size_t i = 0; i + 1 < row.size() && patches.size() + 2 <= maxPatches; ++i) {
        patches.push_back(TrianglePatch(above[i], above[i + 1], row[i]));
        patches.push_back(TrianglePatch(above[i + 1], row[i + 1], row[i]));
      }
    }
    // The row just read becomes the upper one; the old one is cleared and its storage reused on
    // the next pass.
    above.swap(row);
  }
}

// Each patch is either complete in the stream or borrows one edge from the patch before it. The
// stream holds its points first and then its colours, and a patch enters the list only once all of
// them are read.
void ReadPatches(CMeshReader& reader, bool tensor, uint32_t maxPatches, tq_vector<D2D1_GRADIENT_MESH_PATCH>& patches) {
  D2D1_GRADIENT_MESH_PATCH previous{};
  bool havePrevious = false;
  while (patches.size() < maxPatches && !reader.AtEnd()) {
    uint32_t flag;
    // A flag other than 0 needs an earlier patch to borrow from.
    if (!reader.ReadFlag(flag) || flag > 3 || (flag != 0 && !havePrevious)) break;
    D2D1_GRADIENT_MESH_PATCH patch{};
    int first = 0, firstColour = 0;
    if (flag != 0) {
      // The shared edge: the previous patch's boundary from corner `flag` on, and its colours.
      const int start = 3 * static_cast<int>(flag);
      // For flag 2 the start is 6, so (3, 3), (3, 2), (3, 1), (3, 0) of the previous patch become
      // the new first row. For flag 3 the index wraps: 9, 10, 11, 0.
      for (int i = 0; i < 4; ++i) {
        const auto& from = kBoundary[(start + i) % 12];
        const auto& to = kBoundary[i];
        At(patch, to[0], to[1]) = At(previous, from[0], from[1]);
      }
      *CornerColour(patch, 0) = *CornerColour(previous, static_cast<int>(flag));
      *CornerColour(patch, 1) = *CornerColour(previous, (static_cast<int>(flag) + 1) % 4);
      // Four points and two colours are already known, leaving eight points and two colours to
      // read.
      first = 4;
      firstColour = 2;
    }
    bool ok = true;
    for (int i = first; i < 12 && ok; ++i) ok = reader.ReadPoint(At(patch, kBoundary[i][0], kBoundary[i][1]));
    for (int i = 0; i < 4 && ok && tensor; ++i) ok = reader.ReadPoint(At(patch, kInner[i][0], kInner[i][1]));
    for (int i = firstColour; i < 4 && ok; ++i) ok = reader.ReadColour(*CornerColour(patch, i));
    if (!ok) break;
    reader.Align();
    // Needs the full boundary, so it runs only after all 12 points are in place.
    if (!tensor) CoonsInnerPoints(patch);
    patches.push_back(patch);
    previous = patch;
    havePrevious = true;
  }
}

}  // namespace

// Clears the earlier state first, so an object can be initialised again. Returns false when there
// is no usable RGB-producing colour space, when a Function entry is present but unusable, or when
// a function is required and absent.
bool CShadingColours::Init(IDictionary* shading, PDF::IResources* resources, PDF::ICSTransformer* fallback,
                           int32_t intent, bool needsFunction) {
  m_intent = intent;
  m_functions.clear();
  m_space = nullptr;
  m_componentCount = 0;
  m_plainRGB = false;
  if (!shading) return false;
  if (IObject* space = shading->GetResolved("ColorSpace"); space && resources) m_space = resources->GetColorSpace(space);
  if (!m_space && fallback) m_space.Assign(fallback);
  if (!m_space || m_space->GetOutputKind() != PDF::OutputRGB) return false;
  const uint32_t components = m_space->GetComponentCount();
  if (components == 0 || components > static_cast<uint32_t>(ColorRecord::kMaxComponents)) return false;
  m_componentCount = components;
  // Device RGB hands its components over as they are: Convert then skips the colour records.
  m_plainRGB =
      dynamic_cast<PDF::CDeviceTransformer*>(m_space.Get()) && m_space->GetFamily() == PDF::FamilyDeviceRGB;
  if (IObject* function = shading->GetResolved("Function")) {
    if (function->GetType() == PDF::ObjectArray) {
      auto* array = static_cast<IArray*>(function);
      // An array must hold one function for each component. Any other length, or one entry that
      // cannot be created, leaves the list empty and makes Init fail below.
      if (array->GetCount() == components) {
        for (uint32_t i = 0; i < components; ++i) {
          PDF::CPDFFunction::Ptr f(PDF::CPDFFunction::Create(array->GetResolvedAt(i)));
          if (!f) {
            m_functions.clear();
            break;
          }
          m_functions.push_back(std::move(f));
        }
      }
    } else if (PDF::CPDFFunction::Ptr f{PDF::CPDFFunction::Create(function)}) {
      // A lone function has to deliver all the components by itself.
      if (f->GivesComponents(components)) m_functions.push_back(std::move(f));
    }
    // The vertices of a shading with a function carry one value each: without the function
    // they could not be read.
    if (m_functions.empty()) return false;
  }
  return !needsFunction || !m_functions.empty();
}

// The number of values stored with a mesh vertex: one function input, or else one value per colour
// component.
uint32_t CShadingColours::GetValueCount() const {
  if (!m_space) return 0;
  return m_functions.empty() ? m_space->GetComponentCount() : 1;
}

// Runs the functions, if any, and converts the result to opaque RGB. Missing components become 0.
// The member arrays serve as scratch space, so calls on one object must not overlap.
D2D1_COLOR_F CShadingColours::Convert(const float* values, uint32_t count) {
  const uint32_t components = m_componentCount;
  // The finite test comes first because std::clamp would pass NaN through; an infinite value
  // becomes 0, not 1.
  auto clamp = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; };
  if (m_plainRGB && m_functions.size() == 1) {
    m_outputs.SetCount(0);
    try {
      m_functions[0]->Evaluate(values, count, m_outputs);
    } catch (const IException&) {
      // A function that throws counts as having given no outputs, so this colour comes out black
      // and drawing goes on.
      m_outputs.SetCount(0);
    }
    float rgb[3];
    for (uint32_t i = 0; i < 3; ++i) rgb[i] = i < m_outputs.Count() ? clamp(m_outputs[i]) : 0.0f;
    return {rgb[0], rgb[1], rgb[2], 1.0f};
  }
  ColorRecord in{};
  in.tag = ColorTagN;
  in.count = static_cast<uint8_t>(components);
  if (m_functions.empty()) {
    for (uint32_t i = 0; i < components; ++i) in.SetFloat(static_cast<int>(i), i < count ? values[i] : 0.0f);
  } else {
    // One function gives every component; several give one each, in order.
    const tq_array<float>* results = &m_outputs;
    if (m_functions.size() > 1) m_components.SetCount(0);
    for (auto& function : m_functions) {
      m_outputs.SetCount(0);
      try {
        function->Evaluate(values, count, m_outputs);
      } catch (const IException&) {
        m_outputs.SetCount(0);
      }
      if (m_functions.size() > 1) {
        for (uint32_t i = 0; i < m_outputs.Count(); ++i) m_components.Append(m_outputs[i]);
        results = &m_components;
      }
    }
    for (uint32_t i = 0; i < components; ++i) {
      const float v = i < results->Count() ? (*results)[i] : 0.0f;
      in.SetFloat(static_cast<int>(i), std::isnan(v) ? 0.0f : v);
    }
  }
  ColorRecord out{};
  out.tag = ColorTagRGBFloat;
  m_space->ConvertColor(in, out, m_intent);
  return {clamp(out.GetFloat(0)), clamp(out.GetFloat(1)), clamp(out.GetFloat(2)), 1.0f};
}

// Shortcut for a row of points sharing their second input. False means that it does not apply and
// the caller has to use Convert for each point; true means that all the colours are written, even
// if the evaluation failed.
bool CShadingColours::ConvertRow(const float* first, uint32_t count, float second, D2D1_COLOR_F* colours) {
  // The cast below relies on the type check, since type 0 is the sampled function. Skipping the
  // colour space is possible only for device RGB.
  if (!m_plainRGB || m_functions.size() != 1 || m_functions[0]->GetType() != 0 ||
      m_functions[0]->GetInputCount() != 2)
    return false;
  auto* sampled = static_cast<PDF::CPDFFunctionSampled*>(m_functions[0].get());
  const uint32_t n = sampled->GetOutputCount();
  m_rowOutputs.resize(size_t{count} * n);
  auto clamp = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; };
  if (!sampled->EvaluateRow(first, count, second, m_rowOutputs.data())) {
    // As Convert gives it without outputs.
    std::fill(colours, colours + count, D2D1_COLOR_F{0, 0, 0, 1});
    return true;
  }
  for (uint32_t i = 0; i < count; ++i) {
    // The outputs lie point after point, n for each: with n = 3, point 2 starts at index 6.
    const float* v = m_rowOutputs.data() + size_t{i} * n;
    colours[i] = {n > 0 ? clamp(v[0]) : 0.0f, n > 1 ? clamp(v[1]) : 0.0f, n > 2 ? clamp(v[2]) : 0.0f, 1.0f};
  }
  return true;
}

// The domain is ordered as x low, x high, y low, y high and defaults to 0 1 0 1. An empty or
// reversed range returns false.
bool FunctionShadingGeometry(IDictionary* shading, float domain[4], D2D1_MATRIX_3X2_F& matrix) {
  IArray* d = shading->GetArray("Domain");
  domain[0] = Number(d, 0, 0);
  domain[1] = Number(d, 1, 1);
  domain[2] = Number(d, 2, 0);
  domain[3] = Number(d, 3, 1);
  matrix = ReadMatrix(shading);
  return domain[1] > domain[0] && domain[3] > domain[2];
}

// Samples the given area of the domain, not necessarily the whole of it. On the early returns the
// output stays empty, with no pixels.
void SampleFunctionShading(IDictionary* shading, CShadingColours& colours, const float area[4], uint32_t columns,
                           uint32_t rows, SampledShading& out) {
  out = SampledShading{};
  float whole[4];
  D2D1_MATRIX_3X2_F matrix;
  if (!colours.HasFunction() || columns == 0 || rows == 0 || !FunctionShadingGeometry(shading, whole, matrix))
    return;
  const float domain[4] = {area[0], area[1], area[2], area[3]};
  if (!(domain[1] > domain[0]) || !(domain[3] > domain[2])) return;
  // One extra pixel on each side forms a border that stays at zero, that is, transparent.
  out.width = columns + 2;
  out.height = rows + 2;
  out.pixels.assign(size_t{out.width} * out.height * 4, 0);
  const float dx = (domain[1] - domain[0]) / static_cast<float>(columns);
  const float dy = (domain[3] - domain[2]) / static_cast<float>(rows);
  tq_vector<float> first(columns);
  tq_vector<D2D1_COLOR_F> rowColours(columns);
  // Samples are taken at cell centres: four columns over 0 to 1 give 0.125, 0.375, 0.625 and
  // 0.875.
  for (uint32_t i = 0; i < columns; ++i) first[i] = domain[0] + (static_cast<float>(i) + 0.5f) * dx;
  for (uint32_t j = 0; j < rows; ++j) {
    // Skips the border row above and the border pixel on the left.
    uint8_t* row = out.pixels.data() + (size_t{j} + 1) * out.width * 4 + 4;
    const float second = domain[2] + (static_cast<float>(j) + 0.5f) * dy;
    const bool whole = colours.ConvertRow(first.data(), columns, second, rowColours.data());
    for (uint32_t i = 0; i < columns; ++i) {
      const float point[2] = {first[i], second};
      const D2D1_COLOR_F c = whole ? rowColours[i] : colours.Convert(point, 2);
      // Bytes are stored as blue, green, red, alpha. The colours are already clamped to 0 to 1, so
      // the rounded value is at most 255.
      row[4 * i] = static_cast<uint8_t>(c.b * 255 + 0.5f);
      row[4 * i + 1] = static_cast<uint8_t>(c.g * 255 + 0.5f);
      row[4 * i + 2] = static_cast<uint8_t>(c.r * 255 + 0.5f);
      row[4 * i + 3] = 255;
    }
  }
  // Pixel (1, 1) starts at the Domain's corner.
  const D2D1_MATRIX_3X2_F toDomain{dx, 0, 0, dy, domain[0] - dx, domain[2] - dy};
  // Goes from pixels to the domain first, then through the shading's own matrix; the order of the
  // factors matters.
  out.toShading = D2D1::Multiply(toDomain, matrix);
}

// Leaves the list empty if the object is not a stream, the type is outside 4 to 7, or the reader
// rejects the dictionary. The colours must be initialised beforehand.
void ReadMeshShading(IDictionary* shading, int32_t shadingType, CShadingColours& colours, uint32_t maxPatches,
                     tq_vector<D2D1_GRADIENT_MESH_PATCH>& patches) {
  patches.clear();
  if (!shading || shading->GetType() != PDF::ObjectStream || shadingType < 4 || shadingType > 7) return;
  ISmartPtr<IStream> data;
  static_cast<PDF::IStreamObject*>(shading)->GetDecodedData(data, false);
  if (!data) return;
  uint64_t size = data->GetSize();
  tq_vector<uint8_t> copy;
  const uint8_t* bytes = nullptr;
  uint64_t available = 0;
  bytes = data->GetBuffer(available, 0);
  // The stream's own buffer is used when it covers all the data; otherwise the data is copied.
  // Both the stream and the copy live until the end of the function, as the reader only points
  // into them.
  if (!bytes || available < size) {
    if (size > (uint64_t{1} << 31)) ThrowEngineError(ErrorOutOfMemory);
    copy.resize(static_cast<size_t>(size));
    data->Rewind();
    // The size becomes the count actually read, so a short read shortens the mesh instead of
    // exposing unread bytes.
    size = data->Read(copy.data(), static_cast<uint32_t>(size));
    bytes = copy.data();
  }
  CMeshReader reader(bytes, size, colours);
  // Lattice meshes, type 5, are the only ones here without flags.
  if (!reader.Init(shading, shadingType != 5)) return;
  switch (shadingType) {
    case 4:
      ReadFreeTriangles(reader, maxPatches, patches);
      break;
    case 5:
      ReadLatticeTriangles(reader, shading, maxPatches, patches);
      break;
    default:
      ReadPatches(reader, shadingType == 7, maxPatches, patches);
      break;
  }
}

// Boxes all 16 control points of each patch, which also encloses the curved surface, since a
// Bézier surface stays within the hull of its control points. When it returns false, the bounds
// must not be used.
bool MeshBounds(const tq_vector<D2D1_GRADIENT_MESH_PATCH>& patches, D2D1_RECT_F& bounds) {
  if (patches.empty()) return false;
  // Starts inside out, so that the first point sets all four sides.
  bounds = {INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (const auto& patch : patches) {
    const D2D1_POINT_2F* q = &patch.point00;
    for (int i = 0; i < 16; ++i) {
      if (!std::isfinite(q[i].x) || !std::isfinite(q[i].y)) return false;
      bounds.left = std::min(bounds.left, q[i].x);
      bounds.top = std::min(bounds.top, q[i].y);
      bounds.right = std::max(bounds.right, q[i].x);
      bounds.bottom = std::max(bounds.bottom, q[i].y);
    }
  }
  return true;
}

}  // namespace TQ::Graphics
