/*
 * Rebuilds a line set's geometry from one declaration block and the continuation blocks that
 * follow it. Decode registers the named resource on the first block, and Finish later reads the
 * numbers: the declaration fixes counts, shadings and factors, then each continuation adds
 * positions with their normals and lines. A new position names an earlier split position, and the
 * lines already there supply the predictions to which the coded differences are added. Those lines
 * are found through m_lastLineAt and m_previousLine, so positions must be decoded in file order.
 * Counters of array bytes and walking steps stop files that ask for too much.
 */
#include "engine/media/u3d/line_set_decoder.h"

#include <cmath>

#include "engine/foundation/errors.h"
#include "engine/media/u3d/stream_reader.h"

namespace TQ {
namespace U3D {

namespace {

// Ends a list of lines. No line can have this index, because an index is below the 32-bit line
// count and so at most UINT32_MAX - 1.
constexpr uint32_t kNone = UINT32_MAX;
// Predictions walk the lines already at a position; past this much walking a file is refused.
constexpr uint64_t kWorkBudget = uint64_t{1} << 24;
// Coded elements can take a small fraction of a bit each, so the geometry a line set may build
// is bounded by its data: this many bytes of arrays per byte, above a floor for small sets.
constexpr uint64_t kBytesPerDataByte = 64;
constexpr uint64_t kFootprintFloor = uint64_t{1} << 18;

// Components of a vector take consecutive contexts from the first one, so position uses 21 to 23
// and colour 60 to 63. Equal values are the same context: shading indexes share 1 with line
// counts, and normal signs share 41 with colour signs.
enum LineSetContext : uint32_t {
  ContextShading = 1,
  ContextLineCount = 1,
  ContextPositionSigns = 20,
  ContextPositionX = 21,
  ContextNormalCount = 40,
  ContextNormalSigns = 41,
  ContextNormalX = 42,
  ContextNormalIndex = 45,
  ContextTextureSigns = 32,
  ContextTextureU = 33,
  ContextDuplicate = 56,
  ContextColourSigns = 41,
  ContextColourRed = 60,
};

// A sign byte (bit i set: component i negative) and magnitudes, each scaled by the factor.
void ReadDifference(CStreamReader& reader, uint32_t signContext, uint32_t firstContext, uint32_t n,
                    float factor, float* out) {
  // With signs 0b101, magnitudes 2, 4, 6 and factor 0.5, the output is -1, 2, -3.
  const uint8_t signs = reader.ReadCompressedU8(signContext);
  for (uint32_t i = 0; i < n; ++i) {
    const float magnitude = static_cast<float>(reader.ReadCompressedU32(firstContext + i)) * factor;
    out[i] = (signs & (1u << i)) ? -magnitude : magnitude;
  }
}

void CheckCount(uint32_t count, uint64_t bitsAvailable) {
  if (count > bitsAvailable) ThrowEngineError(ErrorInvalidFormat);
}

}  // namespace

// The first block gives the name under which the resource is registered, so other objects can
// refer to it before any geometry exists. Later calls find m_resource set and stop after keeping
// the block.
void CLineSetDecoder::Decode(CDataBlock* block) {
  Keep(block);
  if (m_resource) return;
  CStreamReader reader(block->GetData());
  const WString name = reader.ReadString();
  reader.ReadU32();
  m_resource = MakeRef<CLineSetResource>(name.c_str());
  RegisterObject(m_scene->GetPalette(PaletteModels), name, m_resource.Get());
}

bool CLineSetDecoder::Finish() {
  // Without a leading declaration there are no counts to decode against, so the blocks are passed
  // over and this still counts as finished. Malformed data raises an error instead of returning
  // false.
  if (m_blocks.empty() || m_blocks[0]->GetBlockType() != BlockLineSetDeclaration) return true;
  // No count may claim more elements than the line set's blocks have bits.
  uint64_t bitsAvailable = 0;
  // The size is widened before multiplying, since a block of 0x20000000 bytes has 2^32 bits, which
  // would wrap to 0 in 32 bits.
  for (const ISmartPtr<CDataBlock>& block : m_blocks) bitsAvailable += uint64_t{block->GetDataSize()} * 8;
  const bool plain = (m_reader->GetProfile() & ProfileNoCompression) != 0;
  {
    CStreamReader reader(m_blocks[0]->GetData());
    reader.SetNoCompression(plain);
    ReadDeclaration(reader, bitsAvailable);
    m_footprint = 0;
    // For 1000 bytes of blocks the budget is 262144 + 64 * 1000 = 326144 bytes of arrays. It must
    // be set before the first continuation, where Grow is first called.
    m_footprintBudget = kFootprintFloor + kBytesPerDataByte * (bitsAvailable / 8);
  }
  for (size_t i = 1; i < m_blocks.size(); ++i) {
    CStreamReader reader(m_blocks[i]->GetData());
    reader.SetNoCompression(plain);
    ReadContinuation(reader);
  }
  return true;
}

void CLineSetDecoder::ReadDeclaration(CStreamReader& reader, uint64_t bitsAvailable) {
  // The name and the word after it are read again only to reach the counts, as Decode took them
  // with a reader of its own.
  reader.ReadString();
  reader.ReadU32();
  m_reserved = reader.ReadU32();
  LineSetCounts c;
  for (uint32_t* count :
       {&c.lines, &c.positions, &c.normals, &c.diffuse, &c.specular, &c.textureCoordinates, &c.shadings}) {
    *count = reader.ReadU32();
    CheckCount(*count, bitsAvailable);
  }
  // A count that is not zero is raised to at least two per line, one for each line end: 10 lines
  // with 5 declared normals allow 20. Zero is left alone because it means the line set does not
  // use that array. The results are limits only; nothing is allocated from them.
  const uint64_t twice = uint64_t{c.lines} * 2;
  for (uint32_t* count : {&c.normals, &c.diffuse, &c.specular, &c.textureCoordinates}) {
    if (*count == 0 || *count >= twice) continue;
    if (twice > UINT32_MAX) ThrowEngineError(ErrorInvalidFormat);
    *count = static_cast<uint32_t>(twice);
  }
  m_counts = c;
  m_geometry = MakeRef<CAuthorLineSet>(c);
  // A shading is at least three words: attributes, layer count and original shading.
  if (uint64_t{c.shadings} * 3 * 32 > reader.GetBitsLeft()) ThrowEngineError(ErrorInvalidFormat);
  for (uint32_t i = 0; i < c.shadings; ++i) {
    ShadingDescription& shading = m_geometry->shadings.emplace_back();
    const uint32_t attributes = reader.ReadU32();
    // Raises an error above eight layers, which keeps the loop below inside the fixed dimensions
    // array.
    shading.SetLayerCount(reader.ReadU32());
    for (uint32_t k = 0; k < shading.layerCount; ++k) shading.dimensions[k] = reader.ReadU32();
    shading.originalShading = reader.ReadU32();
    // The normals flag follows the declared count, not the attributes. With normals present and
    // attributes 3 the flags are 0x2 | 0x4 | 0x8 = 0xE.
    shading.flags =
        static_cast<uint8_t>((c.normals ? ShadingNormals : 0) | ((attributes & 0x1) ? ShadingDiffuse : 0) |
                             ((attributes & 0x2) ? ShadingSpecular : 0));
  }
  for (int i = 0; i < 3; ++i) reader.ReadU32();  // quality factors
  m_positionFactor = reader.ReadF32();
  m_normalFactor = reader.ReadF32();
  m_textureFactor = reader.ReadF32();
  m_diffuseFactor = reader.ReadF32();
  m_specularFactor = reader.ReadF32();
  for (uint32_t& word : m_parameters) word = reader.ReadU32();
  m_lastLineAt.clear();
  m_previousLine.clear();
  m_linesDecoded = m_normalsDecoded = m_diffuseDecoded = m_specularDecoded = m_textureDecoded = 0;
}

void CLineSetDecoder::Grow(uint64_t bytes) {
  m_footprint += bytes;
  if (m_footprint > m_footprintBudget) ThrowEngineError(ErrorInvalidFormat);
}

void CLineSetDecoder::Spend(uint64_t steps) {
  m_work += steps;
  if (m_work > kWorkBudget) ThrowEngineError(ErrorInvalidFormat);
}

// The line's entry in lineShadings must already exist when shadings are declared. With none
// declared, a line has no colours and no texture layers, but it may still have normals.
void CLineSetDecoder::LineShading(uint32_t line, uint8_t& flags, uint32_t& layers) const {
  flags = 0;
  layers = 0;
  if (m_counts.shadings == 0) return;
  const ShadingDescription& shading = m_geometry->shadings[m_geometry->lineShadings[line]];
  flags = shading.flags;
  layers = shading.layerCount;
}

// Answers 1 without checking the second end, so the caller must pass a position the line touches.
// The two ends always differ, so the answer is never ambiguous.
uint32_t CLineSetDecoder::EndAt(uint32_t line, uint32_t position) const {
  return m_geometry->linePositions[2 * size_t{line}] == position ? 0 : 1;
}

tq_vector<uint32_t> CLineSetDecoder::GetLinesAt(uint32_t position) const {
  tq_vector<uint32_t> lines;
  if (position >= m_counts.positions) ThrowEngineError(ErrorOutOfRange);
  // A declared position no continuation reached has no lines.
  if (position >= m_lastLineAt.size()) return lines;
  // The list runs from the newest line to the oldest. Each step must follow the link of the end
  // that lies at this position, as the other end's link belongs to another position's list.
  for (uint32_t line = m_lastLineAt[position]; line != kNone;) {
    lines.push_back(line);
    line = m_previousLine[2 * size_t{line} + EndAt(line, position)];
  }
  return lines;
}

tq_vector<uint32_t> CLineSetDecoder::GetJoinedAt(uint32_t position) const {
  tq_vector<uint32_t> joined;
  // Takes the opposite end of each line, so two lines between the same positions give that
  // position twice.
  for (uint32_t line : GetLinesAt(position))
    joined.push_back(m_geometry->linePositions[2 * size_t{line} + 1 - EndAt(line, position)]);
  return joined;
}

void CLineSetDecoder::ReadContinuation(CStreamReader& reader) {
  CAuthorLineSet& g = *m_geometry;
  const LineSetCounts& c = m_counts;
  reader.ReadString();
  reader.ReadU32();
  const uint32_t start = reader.ReadU32();
  const uint32_t end = reader.ReadU32();
  // Positions are predicted from earlier ones: a continuation may not leave a gap before it.
  if (start > end || end > c.positions || start > m_lastLineAt.size()) ThrowEngineError(ErrorInvalidFormat);

  for (uint32_t p = start; p < end; ++p) {
    // Only a position seen for the first time adds slots. One that an earlier continuation reached
    // is decoded in place and keeps its list of lines.
    if (p == m_lastLineAt.size()) {
      Grow(3 * sizeof(float) + sizeof(uint32_t));
      g.positions.resize(g.positions.size() + 3);
      m_lastLineAt.push_back(kNone);
    }
    // Position 0 has nothing to split from, but its symbol is still read to keep the stream in
    // step. It then starts from zero, while position 1 can only split from 0.
    const uint32_t split = reader.ReadCompressedU32(kStaticContextBase + (p > 1 ? p : 1));
    if (p > 0 && split >= p) ThrowEngineError(ErrorInvalidFormat);
    float difference[4];
    ReadDifference(reader, ContextPositionSigns, ContextPositionX, 3, m_positionFactor, difference);
    for (uint32_t k = 0; k < 3; ++k)
      g.positions[3 * size_t{p} + k] = (p == 0 ? 0.0f : g.positions[3 * size_t{split} + k]) + difference[k];

    // What the lines already at the split position use there predicts the new values.
    float normalSum[3] = {}, diffuseSum[4] = {}, specularSum[4] = {}, textureSum[8][4] = {};
    uint32_t diffuseCount = 0, specularCount = 0, textureCount[8] = {};
    if (p > 0) {
      // These sums are taken before any line of p is entered, so all new lines at p share one
      // prediction.
      for (uint32_t line = m_lastLineAt[split]; line != kNone;) {
        // The steps add up over all continuations: 10000 positions that each split from one with
        // 2000 lines would need 20000000 steps, above the limit of 16777216.
        Spend(1);
        const size_t at = 2 * size_t{line} + EndAt(line, split);
        uint8_t flags;
        uint32_t layers;
        LineShading(line, flags, layers);
        if (c.normals)
          for (uint32_t k = 0; k < 3; ++k) normalSum[k] += g.normals[3 * size_t{g.lineNormals[at]} + k];
        if (flags & ShadingDiffuse) {
          for (uint32_t k = 0; k < 4; ++k) diffuseSum[k] += g.diffuse[4 * size_t{g.lineDiffuse[at]} + k];
          ++diffuseCount;
        }
        if (flags & ShadingSpecular) {
          for (uint32_t k = 0; k < 4; ++k) specularSum[k] += g.specular[4 * size_t{g.lineSpecular[at]} + k];
          ++specularCount;
        }
        if (c.textureCoordinates)
          for (uint32_t layer = 0; layer < layers; ++layer) {
            for (uint32_t k = 0; k < 4; ++k)
              textureSum[layer][k] +=
                  g.textureCoordinates[4 * size_t{g.lineTextureCoordinates[layer][at]} + k];
            ++textureCount[layer];
          }
        line = m_previousLine[at];
      }
    }
    const float length =
        std::sqrt(normalSum[0] * normalSum[0] + normalSum[1] * normalSum[1] + normalSum[2] * normalSum[2]);
    // Normals are predicted by the unit direction of the sum, not by an average. A zero sum, from
    // no lines or from normals that cancel, stays zero and avoids a division by zero.
    if (length > 0)
      for (float& v : normalSum) v /= length;

    const uint32_t newNormals = reader.ReadCompressedU32(ContextNormalCount);
    // Subtracting cannot wrap, as the decoded number never passes the count, whereas adding
    // newNormals to it could overflow.
    if (newNormals > c.normals - m_normalsDecoded) ThrowEngineError(ErrorInvalidFormat);
    const uint32_t firstNormal = m_normalsDecoded;
    for (uint32_t i = 0; i < newNormals; ++i, ++m_normalsDecoded) {
      Grow(3 * sizeof(float));
      g.normals.resize(g.normals.size() + 3);
      ReadDifference(reader, ContextNormalSigns, ContextNormalX, 3, m_normalFactor, difference);
      for (uint32_t k = 0; k < 3; ++k)
        g.normals[3 * size_t{m_normalsDecoded} + k] = normalSum[k] + difference[k];
    }

    const uint32_t newLines = reader.ReadCompressedU32(ContextLineCount);
    if (newLines > c.lines - m_linesDecoded) ThrowEngineError(ErrorInvalidFormat);
    for (uint32_t n = 0; n < newLines; ++n) {
      const uint32_t line = m_linesDecoded;
      // Read even when no shadings are declared; the value is then ignored.
      const uint32_t shading = reader.ReadCompressedU32(ContextShading);
      if (c.shadings && shading >= c.shadings) ThrowEngineError(ErrorInvalidFormat);
      // Two entries per line end in every index array the line set uses.
      tq_vector<uint32_t>* ends[] = {&g.linePositions, &m_previousLine, c.normals ? &g.lineNormals : nullptr,
                                     c.diffuse ? &g.lineDiffuse : nullptr,
                                     c.specular ? &g.lineSpecular : nullptr};
      for (tq_vector<uint32_t>* array : ends) {
        if (!array) continue;
        Grow(2 * sizeof(uint32_t));
        array->resize(2 * size_t{line} + 2, 0);
      }
      // The entry must be pushed before LineShading looks the line up.
      if (c.shadings) {
        Grow(sizeof(uint32_t));
        g.lineShadings.push_back(shading);
      }
      uint8_t flags;
      uint32_t layers;
      LineShading(line, flags, layers);
      // Position 0 has no earlier position to join: the context of no symbols refuses it.
      const uint32_t first = reader.ReadCompressedU32(kStaticContextBase + p);
      // Lines run from an earlier position to p, so no line joins a position to itself.
      if (first >= p) ThrowEngineError(ErrorInvalidFormat);
      g.linePositions[2 * size_t{line}] = first;
      g.linePositions[2 * size_t{line} + 1] = p;
      for (uint32_t e = 0; e < 2; ++e) {
        const size_t at = 2 * size_t{line} + e;
        const uint32_t local = reader.ReadCompressedU32(ContextNormalIndex);
        if (c.normals) {
          // Both ends choose among the normals just added at p: with firstNormal 12 and local 2
          // the index is 14.
          if (local >= newNormals) ThrowEngineError(ErrorInvalidFormat);
          g.lineNormals[at] = firstNormal + local;
        }
        struct Colour {
          uint8_t flag;
          uint32_t count;
          uint32_t& decoded;
          tq_vector<float>& values;
          tq_vector<uint32_t>& indices;
          const float* sum;
          uint32_t summed;
          float factor;
        };
        // Diffuse comes before specular in the stream. The counter is held by reference, so it
        // advances even through a const Colour.
        for (const Colour& colour : {Colour{ShadingDiffuse, c.diffuse, m_diffuseDecoded, g.diffuse,
                                            g.lineDiffuse, diffuseSum, diffuseCount, m_diffuseFactor},
                                     Colour{ShadingSpecular, c.specular, m_specularDecoded, g.specular,
                                            g.lineSpecular, specularSum, specularCount, m_specularFactor}}) {
          if (!(flags & colour.flag)) continue;
          // A duplicate reuses the last colour decoded in the whole line set, not the last at this
          // position. If a shading asks for a colour whose count is zero, one of the two checks
          // here raises an error before the empty index array is touched.
          if (reader.ReadCompressedU8(ContextDuplicate) != 0) {
            if (colour.decoded == 0) ThrowEngineError(ErrorInvalidFormat);
            colour.indices[at] = colour.decoded - 1;
            continue;
          }
          if (colour.decoded >= colour.count) ThrowEngineError(ErrorInvalidFormat);
          Grow(4 * sizeof(float));
          colour.values.resize(colour.values.size() + 4);
          ReadDifference(reader, ContextColourSigns, ContextColourRed, 4, colour.factor, difference);
          for (uint32_t k = 0; k < 4; ++k)
            colour.values[4 * size_t{colour.decoded} + k] =
                (colour.summed ? colour.sum[k] / static_cast<float>(colour.summed) : 0.0f) + difference[k];
          colour.indices[at] = colour.decoded++;
        }
        if (!c.textureCoordinates) continue;
        for (uint32_t layer = 0; layer < layers; ++layer) {
          tq_vector<uint32_t>& indices = g.lineTextureCoordinates[layer];
          if (indices.size() <= at) {
            Grow((2 * size_t{line} + 2 - indices.size()) * sizeof(uint32_t));
            indices.resize(2 * size_t{line} + 2, 0);
          }
          if (reader.ReadCompressedU8(ContextDuplicate) != 0) {
            if (m_textureDecoded == 0) ThrowEngineError(ErrorInvalidFormat);
            indices[at] = m_textureDecoded - 1;
            continue;
          }
          if (m_textureDecoded >= c.textureCoordinates) ThrowEngineError(ErrorInvalidFormat);
          Grow(4 * sizeof(float));
          g.textureCoordinates.resize(g.textureCoordinates.size() + 4);
          ReadDifference(reader, ContextTextureSigns, ContextTextureU, 4, m_textureFactor, difference);
          for (uint32_t k = 0; k < 4; ++k)
            g.textureCoordinates[4 * size_t{m_textureDecoded} + k] =
                (textureCount[layer] ? textureSum[layer][k] / static_cast<float>(textureCount[layer])
                                     : 0.0f) +
                difference[k];
          indices[at] = m_textureDecoded++;
        }
      }
      // Enter the line at both of its positions.
      m_previousLine[2 * size_t{line}] = m_lastLineAt[first];
      m_lastLineAt[first] = line;
      m_previousLine[2 * size_t{line} + 1] = m_lastLineAt[p];
      m_lastLineAt[p] = line;
      ++m_linesDecoded;
    }
  }
}

}  // namespace U3D
}  // namespace TQ
