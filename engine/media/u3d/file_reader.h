#pragma once
// Reading a U3D file: its blocks, the file header, modifier chains and priority updates, and
// the routing of declaration and continuation blocks by name to their decoders. Decoders finish
// once the whole file is read, so names may be used before they are declared.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/media/u3d/palette.h"
#include "engine/media/u3d/scene_graph.h"

namespace TQ {

class IStream;

namespace U3D {

enum BlockType : uint32_t {
  BlockFileHeader = 0x00443355,
  BlockModifierChain = 0xFFFFFF14,
  BlockPriorityUpdate = 0xFFFFFF15,
  BlockGroupNode = 0xFFFFFF21,
  BlockModelNode = 0xFFFFFF22,
  BlockLightNode = 0xFFFFFF23,
  BlockViewNode = 0xFFFFFF24,
  BlockMeshDeclaration = 0xFFFFFF31,
  BlockPointSetDeclaration = 0xFFFFFF36,
  BlockLineSetDeclaration = 0xFFFFFF37,
  BlockMeshBaseContinuation = 0xFFFFFF3B,
  BlockMeshProgressiveContinuation = 0xFFFFFF3C,
  BlockPointSetContinuation = 0xFFFFFF3E,
  BlockLineSetContinuation = 0xFFFFFF3F,
  BlockFirstModifier = 0xFFFFFF41,
  BlockShadingModifier = 0xFFFFFF45,
  BlockLastModifier = 0xFFFFFF46,
  BlockLightResource = 0xFFFFFF51,
  BlockViewResource = 0xFFFFFF52,
  BlockLitTextureShader = 0xFFFFFF53,
  BlockMaterialResource = 0xFFFFFF54,
  BlockTextureDeclaration = 0xFFFFFF55,
  BlockMotionResource = 0xFFFFFF56,
  BlockTextureContinuation = 0xFFFFFF5C,
};

enum ProfileFlags : uint32_t { ProfileNoCompression = 0x4, ProfileDefinedUnits = 0x8 };

// Chains hold a declaration and its modifiers by index; beyond this a file is not plausible.
constexpr uint32_t kMaxChainIndex = 1024;
// Modifier chains may hold modifier chains this deep.
constexpr uint32_t kMaxChainDepth = 16;

// The 32-byte file header record.
struct FileHeader {
  uint16_t majorVersion;
  uint16_t minorVersion;
  uint32_t profile;
  uint32_t declarationSize;
  uint64_t fileSize;
  uint32_t characterEncoding;
  double unitsScalingFactor;
};

// One block: its header words and views of its data and metadata (none when empty).
class CDataBlock final : public CRefCounter<IRefObject> {
 public:
  CDataBlock() = default;
  // Reads the block at the stream's position and moves past it; 0 when no whole block is
  // there (a short header, type 0, or sizes beyond the stream).
  uint32_t Read(IStream* stream);
  // Checks the block as a file header and fills the record.
  bool IsFileHeader(FileHeader& header);
  uint32_t GetBlockType() const { return m_type; }
  uint32_t GetDataSize() const { return m_dataSize; }
  uint32_t GetMetadataSize() const { return m_metadataSize; }
  IStream* GetData() const { return m_data.Get(); }
  IStream* GetMetadata() const { return m_metadata.Get(); }

 private:
  ~CDataBlock() override = default;
  uint32_t m_type = 0;
  uint32_t m_dataSize = 0;
  uint32_t m_metadataSize = 0;
  ISmartPtr<IStream> m_data;
  ISmartPtr<IStream> m_metadata;
};

class IDecoder : public IRefObject {
 public:
  // A declaration block, then its continuations, in file order.
  virtual void Decode(CDataBlock* block) = 0;
  // Once the whole file is read.
  virtual bool Finish() = 0;

 protected:
  ~IDecoder() = default;
};

// The decoders declared under one name, by chain index; slots may be empty.
class CDecoderChain final : public CRefCounter<IRefObject> {
 public:
  uint32_t GetCount() const { return static_cast<uint32_t>(m_decoders.size()); }
  IDecoder* GetAt(uint32_t index) const {
    return index < m_decoders.size() ? m_decoders[index].Get() : nullptr;
  }
  // Grows the chain to index + 1 slots when shorter.
  void Reserve(uint32_t index);
  void SetAt(uint32_t index, IDecoder* decoder);

 private:
  ~CDecoderChain() override = default;
  tq_vector<ISmartPtr<IDecoder>> m_decoders;
};

class CFileReader final : public CBaseMemObject {
 public:
  static constexpr uint32_t kPaletteCount = 8;
  CFileReader();
  ~CFileReader() override;
  CFileReader(const CFileReader&) = delete;
  CFileReader& operator=(const CFileReader&) = delete;

  // Reads the stream from its position to its end into the scene graph.
  void LoadScene(IStream* stream);
  CSceneGraph* GetSceneGraph() const { return m_scene.Get(); }
  uint32_t GetProfile() const { return m_profile; }
  double GetUnitsScalingFactor() const { return m_unitsScalingFactor; }
  uint32_t GetPriority() const { return m_priority; }
  CPalette* GetPalette(uint32_t index) { return index < kPaletteCount ? &m_palettes[index] : nullptr; }

  // False when the block reached no decoder.
  bool ReadBlock(CDataBlock* block, uint32_t depth = 0);
  bool ProcessBlock(CDataBlock* block);
  ISmartPtr<IDecoder> CreateDecoder(uint32_t type);

 private:
  bool ReadModifierChain(CDataBlock* block, uint32_t depth);

  ISmartPtr<IStream> m_stream;
  ISmartPtr<CSceneGraph> m_scene;
  uint32_t m_profile = 0;
  double m_unitsScalingFactor = 0.0;
  uint32_t m_characterEncoding = 0;
  uint32_t m_priority = 0;
  CPalette m_palettes[kPaletteCount];
};

}  // namespace U3D
}  // namespace TQ
