/*
 * Evaluates functions given as a table of samples on a grid of up to eight inputs, by multilinear
 * interpolation. Init has to run first: it settles the input and output counts, loads the table
 * and decodes a modest one to floats. Evaluate then has Locate find the cell for each input, works
 * out the table positions of the cell's corners and has Interpolate blend them. EvaluateRow does
 * this for many points sharing one second input, with a quicker loop when the table is decoded and
 * the outputs are few. A function without usable samples can still be built, but its evaluations
 * fail and are counted.
 */
#include <algorithm>
#include <cmath>

#include "engine/foundation/errors.h"
#include "engine/pdf/content/colour/pdf_function.h"
#include "engine/pdf/objects/model/object.h"

namespace TQ {
namespace PDF {

// Returns false only for too many inputs or too large a table; an unsupported sample width or
// undecodable data still returns true and makes the evaluations fail. The input and output counts
// only shrink along the way, to what Domain, Size, Encode, Range and Decode all cover, so the
// evaluation code can index those arrays without further checks.
bool CPDFFunctionSampled::Init(IStreamObject* stream) {
  ReadCommon(stream);
  INumeric* bits = stream->GetNumeric("BitsPerSample");
  m_bitsPerSample = bits ? bits->GetUInt() : 0;
  switch (m_bitsPerSample) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 12:
    case 16:
    case 24:
    case 32:
      m_hasStream = true;
      break;
    default:
      m_hasStream = false;
      break;
  }

  IArray* size = stream->GetArray("Size");
  // A Size shorter than the Domain drops the surplus inputs; without a Size no input is left and
  // Evaluate fails.
  const uint32_t sizeCount = size ? std::min(m_inputCount, size->GetCount()) : 0;
  for (uint32_t j = 0; j < sizeCount; ++j) {
    INumeric* number = size->GetNumericAt(j);
    m_size.Append(number ? number->GetUInt() : 0);
  }
  m_inputCount = sizeCount;

  if (IArray* encode = stream->GetArray("Encode")) {
    ReadFloats(encode, m_encode, 2 * m_inputCount);
  } else {
    for (uint32_t j = 0; j < m_inputCount; ++j) {
      m_encode.Append(0.0f);
      // The default maps the Domain onto the sample indices: a size of 4 gives 0 and 3. A size of
      // 0 is tested first because 0 - 1 would wrap.
      m_encode.Append(m_size[j] ? static_cast<float>(m_size[j] - 1) : 0.0f);
    }
  }
  m_inputCount = std::min(m_inputCount, m_encode.Count() / 2);

  if (IArray* decode = stream->GetArray("Decode")) {
    ReadFloats(decode, m_decode, 2 * m_outputCount);
  } else {
    // Without a Decode, samples of 0..1 are spread over the Range of their output.
    m_decode = m_range;
  }
  m_outputCount = std::min(m_outputCount, m_decode.Count() / 2);

  // Evaluate keeps its cells and corners in fixed arrays sized by kMaxInputs, so more inputs must
  // not get past this point.
  if (m_inputCount > kMaxInputs) return false;
  // Past this line m_bitsPerSample is one of the supported widths, so it is not zero when it
  // divides below.
  if (!m_hasStream) return true;
  m_maxValue = static_cast<float>((uint64_t{1} << m_bitsPerSample) - 1);

  // The bytes the table takes, refused above the limit before anything is read.
  const uint64_t maxBits = kMaxSampleBytes * 8;
  uint64_t tableBits = uint64_t{m_outputCount} * m_bitsPerSample;
  for (uint32_t j = 0; j < m_inputCount && tableBits; ++j) {
    // Dividing the limit instead of multiplying first keeps the product from overflowing. Three
    // outputs of 8 bits on a 16 by 16 grid go from 24 to 384 to 6144 bits, which is 768 bytes. A
    // size of 0 makes the product 0 and ends the loop before it could become a divisor.
    if (m_size[j] > maxBits / tableBits) return false;
    tableBits *= m_size[j];
  }
  // With no inputs the loop above tests nothing, so the outputs alone are checked here.
  if (tableBits > maxBits) return false;
  const uint64_t tableBytes = (tableBits + 7) / 8;

  try {
    ISmartPtr<IStream> data;
    stream->GetDecodedData(data, false);
    if (data) {
      const uint64_t available = data->GetSize();
      // This is the full decoded length, not the part that is kept; the evaluation methods only
      // test it for zero.
      m_sampleDataLength = available;
      // Bytes past the table are never read.
      const uint64_t keep = std::min(available, tableBytes);
      if (keep) {
        data->Rewind();
        m_sampleData.Resize(static_cast<uint32_t>(keep), true);
        m_sampleData.SetCount(static_cast<uint32_t>(keep));
        uint64_t done = 0;
        while (done < keep) {
          const uint32_t n = data->Read(m_sampleData.Data() + done, static_cast<uint32_t>(keep - done));
          if (n == 0) break;
          done += n;
        }
        // If the stream ends early the count shrinks to what arrived, and Sample takes the missing
        // bytes as zero.
        m_sampleData.SetCount(static_cast<uint32_t>(done));
      }
    }
  } catch (const IException& e) {
    if (!IsDamageError(e) && e.GetCode() != ErrorNotImplemented) throw;
    // Whatever was read before the error is dropped too, so that Evaluate fails instead of working
    // from part of a table.
    m_sampleData.Clear();
    m_sampleDataLength = 0;
  }
  // Shadings evaluate a function once per device pixel: a table of modest size is decoded to
  // floats once, so that evaluation only looks the corners up.
  const uint64_t samples = tableBits / m_bitsPerSample;
  // The limit is 262144 samples: three outputs on a 256 by 256 grid take 196608 and are decoded,
  // while larger tables are unpacked by Sample at each lookup.
  if (m_sampleDataLength != 0 && samples != 0 && samples <= kMaxDecodedSamples) {
    m_decoded.Resize(static_cast<uint32_t>(samples), false);
    m_decoded.SetCount(static_cast<uint32_t>(samples));
    for (uint64_t p = 0; p < samples; ++p) m_decoded[static_cast<uint32_t>(p)] = Sample(p);
  }
  return true;
}

float CPDFFunctionSampled::Sample(uint64_t p) const {
  const uint8_t* data = m_sampleData.Data();
  const uint64_t length = m_sampleData.Count();
  switch (m_bitsPerSample) {
    case 8:
      return p < length ? data[p] * (1.0f / 255.0f) : 0.0f;
    case 16: {
      const uint64_t at = 2 * p;
      if (at >= length) return 0.0f;
      const uint32_t hi = data[at];
      // A low byte cut off by the end of the data counts as 0: a lone last byte 0x80 reads as
      // 0x8000, about 0.5.
      const uint32_t lo = at + 1 < length ? data[at + 1] : 0;
      return static_cast<float>((hi << 8 | lo) * (1.0 / 65535.0));
    }
    default: {
      const uint64_t bit = p * m_bitsPerSample;
      const uint64_t at = bit / 8;
      if (at >= length) return 0.0f;
      // The 32-bit big-endian word from the sample's first byte; missing bytes are zero bits.
      uint32_t word = 0;
      for (uint32_t i = 0; i < 4; ++i) word = word << 8 | (at + i < length ? data[at + i] : 0);
      // Samples are packed without padding. Sample 1 of width 12 starts at bit 12, so the word
      // begins at byte 1 and is shifted by 32 - 4 - 12 = 16. The shift cannot go below zero:
      // 12-bit samples start at bit 0 or 4 of a byte, 24- and 32-bit ones at bit 0, and narrower
      // ones stay within a byte.
      const uint32_t shift = 32 - static_cast<uint32_t>(bit % 8) - m_bitsPerSample;
      // Shifting a 32-bit one by 32 is undefined, so the full width has its mask written out.
      const uint32_t mask = m_bitsPerSample == 32 ? 0xFFFFFFFFu : (1u << m_bitsPerSample) - 1;
      const uint32_t value = (word >> shift) & mask;
      // The division is in double because a float cannot hold every 32-bit value exactly.
      return static_cast<float>(value / static_cast<double>(mask));
    }
  }
}

// Clamps the input to its Domain, maps it through Encode to a position on the grid and splits that
// into cell and fraction. With Domain 0..1, Encode 0..3 and 4 samples, 0.5 gives position 1.5, so
// lo 1, hi 2 and f 0.5. An input of 1 gives position 3 with lo and hi both 3, so the cell never
// reaches past the last sample.
bool CPDFFunctionSampled::Locate(float input, uint32_t j, uint32_t& lo, uint32_t& hi, float& f) const {
  if (m_size[j] == 0) return false;
  const float x = ClampInput(input, j);
  const float d0 = m_domain[2 * j];
  const float d1 = m_domain[2 * j + 1];
  const float e0 = m_encode[2 * j];
  const float e1 = m_encode[2 * j + 1];
  float e = e0;
  // Equal Domain ends would divide by zero; the position then stays at the start of Encode.
  if (d0 != d1 && e0 != e1) e = e0 + (e1 - e0) * (x - d0) / (d1 - d0);
  // NaN lands on the first sample.
  const float last = static_cast<float>(m_size[j] - 1);
  if (!(e > 0.0f)) e = 0.0f;
  if (e > last) e = last;
  // e is in [0, last] here, so truncation is its floor.
  lo = static_cast<uint32_t>(e);
  const float base = static_cast<float>(lo);
  hi = e > base ? lo + 1 : lo;
  f = e - base;
  return true;
}

// The outputs of one grid point lie side by side in the table, so output k of a corner is found k
// places after that corner's position.
void CPDFFunctionSampled::Interpolate(const uint64_t* cornerAt, const uint32_t* lo, const uint32_t* hi,
                                      const float* f, float* outputs) const {
  const uint32_t m = m_inputCount;
  const uint32_t n = m_outputCount;
  const uint32_t corners = 1u << m;
  const float* decoded = m_decoded.Count() ? m_decoded.Data() : nullptr;
  auto sample = [&](uint64_t p) { return decoded ? decoded[p] : Sample(p); };
  // Each output is clamped to its Range as it is made; outputs without one stay as they are.
  const uint32_t ranged = std::min(n, m_range.Count() / 2);
  auto put = [&](uint32_t k, float v) {
    if (k < ranged) {
      if (v < m_range[2 * k]) {
        v = m_range[2 * k];
      } else if (v > m_range[2 * k + 1]) {
        v = m_range[2 * k + 1];
      }
    }
    outputs[k] = v;
  };
  if (m == 2 && decoded) {
    // The shadings' case, as below without the choices made per output.
    const float* d = m_decode.Data();
    for (uint32_t k = 0; k < n; ++k) {
      const float dk0 = d[2 * k];
      const float dk1 = d[2 * k + 1];
      // Equal Decode ends make the output constant, whatever the samples hold.
      if (dk0 == dk1) {
        put(k, dk0);
        continue;
      }
      float c0 = decoded[k + cornerAt[0]], c1 = decoded[k + cornerAt[1]];
      float c2 = decoded[k + cornerAt[2]], c3 = decoded[k + cornerAt[3]];
      // The corners come as (lo, lo), (hi, lo), (lo, hi), (hi, hi): two blends along input 0, then
      // one along input 1. Corners 0, 1, 0.5 and 1 with both fractions 0.5 give 0.5 and 0.75, then
      // 0.625.
      c0 += f[0] * (c1 - c0);
      c2 += f[0] * (c3 - c2);
      const float v = c0 + f[1] * (c2 - c0);
      put(k, dk0 + v * (dk1 - dk0));
    }
    return;
  }
  for (uint32_t k = 0; k < n; ++k) {
    const float dk0 = m_decode[2 * k];
    const float dk1 = m_decode[2 * k + 1];
    if (dk0 == dk1) {
      put(k, dk0);
      continue;
    }
    float v;
    if (m == 1) {
      const float a = sample(k + cornerAt[0]);
      // On a grid point both corners are the same sample, which saves unpacking it twice.
      const float b = hi[0] == lo[0] ? a : sample(k + cornerAt[1]);
      v = a + f[0] * (b - a);
    } else if (m == 2) {
      // As below, unrolled.
      float c0 = sample(k + cornerAt[0]), c1 = sample(k + cornerAt[1]);
      float c2 = sample(k + cornerAt[2]), c3 = sample(k + cornerAt[3]);
      c0 += f[0] * (c1 - c0);
      c2 += f[0] * (c3 - c2);
      v = c0 + f[1] * (c2 - c0);
    } else {
      // The corners, then halved input by input, input 0 innermost.
      float corner[1u << kMaxInputs];
      for (uint32_t c = 0; c < corners; ++c) corner[c] = sample(k + cornerAt[c]);
      for (uint32_t j = 0; j < m; ++j) {
        const uint32_t step = 1u << j;
        // With three inputs, step 1 folds corners 1, 3, 5, 7 into 0, 2, 4, 6; step 2 folds 2 and 6
        // into 0 and 4; step 4 folds 4 into 0.
        for (uint32_t c = 0; c < corners; c += 2 * step) corner[c] += f[j] * (corner[c + step] - corner[c]);
      }
      v = corner[0];
    }
    put(k, dk0 + v * (dk1 - dk0));
  }
}

bool CPDFFunctionSampled::Evaluate(const float* inputs, uint32_t inputCount, tq_array<float>& outputs) {
  const uint32_t m = m_inputCount;
  const uint32_t n = m_outputCount;
  if (!m_hasStream || m == 0 || inputCount != m || m_sampleDataLength == 0) return Failed();
  uint32_t lo[kMaxInputs];
  uint32_t hi[kMaxInputs];
  float f[kMaxInputs];
  uint64_t stride[kMaxInputs];
  for (uint32_t j = 0; j < m; ++j) {
    if (!Locate(inputs[j], j, lo[j], hi[j], f[j])) return Failed();
    // Outputs vary fastest, then input 0. With 3 outputs and sizes 4 and 5 the strides are 3 and
    // 12, so grid point (2, 1) starts at 6 + 12 = 18.
    stride[j] = j == 0 ? n : stride[j - 1] * m_size[j - 1];
  }

  // The table positions of the cell's 2^m corners (of output 0), input 0 innermost. Shadings
  // evaluate one- and two-input tables once per device pixel: those are spelled out.
  uint64_t cornerAt[1u << kMaxInputs];
  if (m == 1) {
    cornerAt[0] = uint64_t{lo[0]} * stride[0];
    cornerAt[1] = uint64_t{hi[0]} * stride[0];
  } else if (m == 2) {
    const uint64_t x0 = uint64_t{lo[0]} * stride[0], x1 = uint64_t{hi[0]} * stride[0];
    const uint64_t y0 = uint64_t{lo[1]} * stride[1], y1 = uint64_t{hi[1]} * stride[1];
    cornerAt[0] = x0 + y0;
    cornerAt[1] = x1 + y0;
    cornerAt[2] = x0 + y1;
    cornerAt[3] = x1 + y1;
  } else {
    for (uint32_t c = 0; c < (1u << m); ++c) {
      uint64_t p = 0;
      // Bit j of c chooses the upper or lower sample of input j: corner 5, binary 101, takes hi
      // for inputs 0 and 2 and lo for input 1. Interpolate folds the corners in this same order.
      for (uint32_t j = 0; j < m; ++j) p += uint64_t{(c >> j) & 1 ? hi[j] : lo[j]} * stride[j];
      cornerAt[c] = p;
    }
  }
  // The caller's array is first touched here, after the last check that can fail, so a failed call
  // leaves it as it was.
  SetOutputCount(outputs, n);
  Interpolate(cornerAt, lo, hi, f, outputs.Data());
  return true;
}

bool CPDFFunctionSampled::EvaluateRow(const float* first, uint32_t count, float second, float* outputs) {
  const uint32_t n = m_outputCount;
  // The size of input 0 is tested up front because that is the one way Locate can fail for it; the
  // loop below can then ignore its result, and no row stops halfway.
  if (!m_hasStream || m_inputCount != 2 || m_sampleDataLength == 0 || m_size[0] == 0) return Failed();
  uint32_t lo[2];
  uint32_t hi[2];
  float f[2];
  // The second input, and so its share of the corners, is the same for the whole row.
  if (!Locate(second, 1, lo[1], hi[1], f[1])) return Failed();
  const uint64_t stride0 = n, stride1 = stride0 * m_size[0];
  const uint64_t y0 = uint64_t{lo[1]} * stride1, y1 = uint64_t{hi[1]} * stride1;
  // RowOutputs has room for kRowOutputs outputs, so wider functions go point by point through
  // Interpolate, as do tables that were not decoded.
  if (m_decoded.Count() && n <= kRowOutputs) {
    EvaluateDecodedRow(first, count, m_decoded.Data() + y0, m_decoded.Data() + y1, f[1], outputs);
    return true;
  }
  for (uint32_t i = 0; i < count; ++i) {
    Locate(first[i], 0, lo[0], hi[0], f[0]);
    const uint64_t x0 = uint64_t{lo[0]} * stride0, x1 = uint64_t{hi[0]} * stride0;
    const uint64_t cornerAt[4] = {x0 + y0, x1 + y0, x0 + y1, x1 + y1};
    Interpolate(cornerAt, lo, hi, f, outputs + size_t{i} * n);
  }
  return true;
}

namespace {

// The values a row of a decoded two-input table needs per output, read once per row.
struct RowOutputs {
  float decodeLow[CPDFFunctionSampled::kRowOutputs], decodeHigh[CPDFFunctionSampled::kRowOutputs];
  float rangeLow[CPDFFunctionSampled::kRowOutputs], rangeHigh[CPDFFunctionSampled::kRowOutputs];
  // Outputs from this index on have no Range pair and are not clamped.
  uint32_t ranged;
};

// The outputs of one point: the four corners at a0, a1 (row below) and b0, b1 (row above). N is
// the output count when the compiler may know it, 0 otherwise.
template <uint32_t N>
inline void InterpolateCell(const RowOutputs& r, uint32_t n, const float* a0, const float* a1, const float* b0,
                            const float* b1, float fx, float fy, float* out) {
  const uint32_t count = N ? N : n;
  for (uint32_t k = 0; k < count; ++k) {
    float v = r.decodeLow[k];
    if (r.decodeLow[k] != r.decodeHigh[k]) {
      // c0 and c2 become the blends along the first input in the lower and upper row, and fy then
      // blends between the rows.
      float c0 = a0[k], c2 = b0[k];
      c0 += fx * (a1[k] - c0);
      c2 += fx * (b1[k] - c2);
      v = r.decodeLow[k] + (c0 + fy * (c2 - c0)) * (r.decodeHigh[k] - r.decodeLow[k]);
    }
    if (k < r.ranged) {
      if (v < r.rangeLow[k]) {
        v = r.rangeLow[k];
      } else if (v > r.rangeHigh[k]) {
        v = r.rangeHigh[k];
      }
    }
    out[k] = v;
  }
}

}  // namespace

// N must be 0 or equal to m_outputCount, because the pointers advance by m_outputCount while
// InterpolateCell writes N values when N is set. The caller also makes sure that the outputs fit
// RowOutputs and that the first size is not 0, which would wrap when 1 is taken from it.
template <uint32_t N>
void CPDFFunctionSampled::EvaluateDecodedRowOf(const float* first, uint32_t count, const float* row0,
                                               const float* row1, float fy, float* outputs) const {
  // Locate and Interpolate for every point of a row, with what they look up once per call read
  // once per row: the same arithmetic in the same order, so the same values.
  const uint32_t n = m_outputCount;
  RowOutputs r;
  r.ranged = std::min(n, m_range.Count() / 2);
  for (uint32_t k = 0; k < n; ++k) {
    r.decodeLow[k] = m_decode[2 * k];
    r.decodeHigh[k] = m_decode[2 * k + 1];
    r.rangeLow[k] = k < r.ranged ? m_range[2 * k] : 0.0f;
    r.rangeHigh[k] = k < r.ranged ? m_range[2 * k + 1] : 0.0f;
  }
  const float d0 = m_domain[0], d1 = m_domain[1];
  const float e0 = m_encode[0], e1 = m_encode[1];
  const bool scaled = d0 != d1 && e0 != e1;
  const float last = static_cast<float>(m_size[0] - 1);
  for (uint32_t i = 0; i < count; ++i) {
    float x = first[i];
    if (x < d0) {
      x = d0;
    } else if (x > d1) {
      x = d1;
    }
    float e = e0;
    if (scaled) e = e0 + (e1 - e0) * (x - d0) / (d1 - d0);
    // Written as a negated test so that NaN becomes 0 too; casting NaN to an integer would be
    // undefined.
    if (!(e > 0.0f)) e = 0.0f;
    if (e > last) e = last;
    const uint32_t lo = static_cast<uint32_t>(e);
    const float base = static_cast<float>(lo);
    const uint32_t hi = e > base ? lo + 1 : lo;
    InterpolateCell<N>(r, n, row0 + size_t{lo} * n, row0 + size_t{hi} * n, row1 + size_t{lo} * n,
                       row1 + size_t{hi} * n, e - base, fy, outputs + size_t{i} * n);
  }
}

void CPDFFunctionSampled::EvaluateDecodedRow(const float* first, uint32_t count, const float* row0,
                                             const float* row1, float fy, float* outputs) const {
  // The counts 1, 3 and 4 get loops of fixed length; any other passes 0 and loops over the count
  // known at run time.
  switch (m_outputCount) {
    case 1:
      return EvaluateDecodedRowOf<1>(first, count, row0, row1, fy, outputs);
    case 3:
      return EvaluateDecodedRowOf<3>(first, count, row0, row1, fy, outputs);
    case 4:
      return EvaluateDecodedRowOf<4>(first, count, row0, row1, fy, outputs);
    default:
      return EvaluateDecodedRowOf<0>(first, count, row0, row1, fy, outputs);
  }
}

}  // namespace PDF
}  // namespace TQ
