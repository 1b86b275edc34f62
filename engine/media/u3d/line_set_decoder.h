#pragma once
// The line set decoder: the declaration's counts, shadings and quantisation factors, then the
// positions, normals, colours, texture coordinates and lines that continuation blocks add, one
// position at a time, each predicted from what the lines already at a neighbour use.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/media/u3d/decoders.h"
#include "engine/media/u3d/file_reader.h"
#include "engine/media/u3d/geometry.h"

namespace TQ {
namespace U3D {

class CStreamReader;

class CLineSetDecoder final : public CRefCounter<IDecoder>, CBlockKeeper {
 public:
  CLineSetDecoder(CSceneGraph* scene, CFileReader* reader) : m_scene(scene), m_reader(reader) {}
  void Decode(CDataBlock* block) override;
  bool Finish() override;

  // None until a declaration has been finished.
  CAuthorLineSet* GetGeometry() const { return m_geometry.Get(); }
  CLineSetResource* GetResource() const { return m_resource.Get(); }
  uint32_t GetDecodedLineCount() const { return m_linesDecoded; }
  // The lines that use a position, and the positions joined to it by them.
  tq_vector<uint32_t> GetLinesAt(uint32_t position) const;
  tq_vector<uint32_t> GetJoinedAt(uint32_t position) const;

 private:
  void ReadDeclaration(CStreamReader& reader, uint64_t bitsAvailable);
  void ReadContinuation(CStreamReader& reader);
  // The shading flags and layer count of a line.
  void LineShading(uint32_t line, uint8_t& flags, uint32_t& layers) const;
  // Which end of `line` is `position` (0 or 1).
  uint32_t EndAt(uint32_t line, uint32_t position) const;
  // Adds to the bytes of the arrays built so far and refuses files that build more than their
  // data can account for.
  void Grow(uint64_t bytes);
  // Adds one to the prediction work and refuses files that need too much of it.
  void Spend(uint64_t steps);

  ISmartPtr<CSceneGraph> m_scene;
  CFileReader* m_reader;
  ISmartPtr<CLineSetResource> m_resource;
  ISmartPtr<CAuthorLineSet> m_geometry;
  // Link table: per position the last line entered there, per line end the line entered before
  // it at the same position (kNone ends a list).
  tq_vector<uint32_t> m_lastLineAt;
  tq_vector<uint32_t> m_previousLine;
  LineSetCounts m_counts;
  float m_positionFactor = 1.0f;
  float m_normalFactor = 1.0f;
  float m_textureFactor = 1.0f;
  float m_diffuseFactor = 1.0f;
  float m_specularFactor = 1.0f;
  uint32_t m_reserved = 0;
  uint32_t m_parameters[3] = {};
  uint32_t m_linesDecoded = 0;
  uint32_t m_normalsDecoded = 0;
  uint32_t m_diffuseDecoded = 0;
  uint32_t m_specularDecoded = 0;
  uint32_t m_textureDecoded = 0;
  uint64_t m_work = 0;
  uint64_t m_footprint = 0;
  uint64_t m_footprintBudget = 0;
};

}  // namespace U3D
}  // namespace TQ
