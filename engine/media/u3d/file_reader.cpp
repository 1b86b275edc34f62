/*
 * Reads a U3D stream block by block and hands each block to the decoder responsible for it. The
 * first block must be a valid file header; later ones are sorted by type into a palette, by name
 * to a chain in it and by index to a slot of that chain, so continuations reach the decoder of
 * their declaration. Modifier chains hold further blocks and are read recursively. When the blocks
 * end, every stored decoder is finished. Blocks are views of one stream with a shared position, so
 * callers note where the next block starts before decoding and seek back there.
 */
#include "engine/media/u3d/file_reader.h"

#include <cstring>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/smart_stream.h"
#include "engine/foundation/streams/stream.h"
#include "engine/media/u3d/decoders.h"
#include "engine/media/u3d/line_set_decoder.h"
#include "engine/media/u3d/stream_reader.h"

namespace TQ {
namespace U3D {

namespace {

// The registered character set number of UTF-8, the one encoding IsFileHeader accepts.
constexpr uint32_t kUtf8Encoding = 106;

// Rounds up to a multiple of 4: 5 gives 8, while 0 and 8 stay. In 64 bits, a size near 2^32 does
// not wrap.
uint64_t Pad4(uint64_t n) { return (n + 3) & ~uint64_t{3}; }

// Index into the reader's palettes. A continuation must map to the same index as its declaration,
// or its name is not found. Nodes and modifiers share index 0, so a modifier joins the chain of
// the node that has its name.
uint32_t ReaderPalette(uint32_t type) {
  switch (type) {
    case BlockMeshDeclaration:
    case BlockPointSetDeclaration:
    case BlockLineSetDeclaration:
    case BlockMeshBaseContinuation:
    case BlockMeshProgressiveContinuation:
    case BlockPointSetContinuation:
    case BlockLineSetContinuation:
      return 1;
    case BlockMaterialResource:
      return 2;
    case BlockLitTextureShader:
      return 3;
    case BlockTextureDeclaration:
    case BlockTextureContinuation:
      return 4;
    case BlockViewResource:
      return 5;
    case BlockLightResource:
      return 6;
    case BlockMotionResource:
      return 7;
    default:
      return 0;
  }
}

bool IsContinuation(uint32_t type) {
  return type == BlockMeshBaseContinuation || type == BlockMeshProgressiveContinuation ||
         type == BlockPointSetContinuation || type == BlockLineSetContinuation ||
         type == BlockTextureContinuation;
}

// The top byte is widened before the shift, since 0x80 << 24 does not fit a signed int. The bytes
// 24, 1, 0, 0 give 280.
uint32_t ReadLE32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24); }

}  // namespace

// Returns the block type and leaves the stream at the next block, or returns 0 with the position
// undefined for the caller.
uint32_t CDataBlock::Read(IStream* stream) {
  const uint64_t start = stream->GetPosition();
  uint8_t words[12];
  if (stream->Read(words, sizeof words) != sizeof words) return 0;
  m_type = ReadLE32(words);
  m_dataSize = ReadLE32(words + 4);
  m_metadataSize = ReadLE32(words + 8);
  if (m_type == 0) return 0;
  // Sizes near 2^32 must not wrap: the padded sizes are summed in 64 bits.
  const uint64_t paddedData = Pad4(m_dataSize);
  // The header takes 12 bytes: data of 5 and metadata of 3 bytes need 12 + 8 + 4 = 24.
  const uint64_t need = 12 + paddedData + Pad4(m_metadataSize);
  const uint64_t size = stream->GetSize();
  // The first test keeps the subtraction from wrapping. m_type stays set on this path, which is
  // how LoadScene tells a truncated block from bytes that are no block.
  if (start > size || size - start < need) return 0;
  // The view covers the data without its padding. An empty section gets no view, hence the null
  // test in IsFileHeader.
  if (m_dataSize > 0) m_data = CSmartStream::CreateView(stream, m_dataSize, start + 12);
  if (m_metadataSize > 0)
    m_metadata = CSmartStream::CreateView(stream, m_metadataSize, start + 12 + paddedData);
  stream->Seek(start + need, SeekFromStart);
  return m_type;
}

bool CDataBlock::IsFileHeader(FileHeader& header) {
  std::memset(&header, 0, sizeof header);
  if (m_type != BlockFileHeader || m_dataSize < 24 || !m_data) return false;
  // Zeroed, so a header of 24 bytes leaves the scaling factor 0.
  uint8_t bytes[32] = {};
  m_data->Seek(0, SeekFromStart);
  const uint32_t got = m_data->Read(bytes, m_dataSize < 32 ? m_dataSize : 32);
  std::memcpy(&header.majorVersion, bytes, 2);
  std::memcpy(&header.minorVersion, bytes + 2, 2);
  std::memcpy(&header.profile, bytes + 4, 4);
  std::memcpy(&header.declarationSize, bytes + 8, 4);
  // Offset 12 is no multiple of 8, so the value is copied out and not read through a cast pointer.
  std::memcpy(&header.fileSize, bytes + 12, 8);
  std::memcpy(&header.characterEncoding, bytes + 20, 4);
  std::memcpy(&header.unitsScalingFactor, bytes + 24, 8);
  // The scaling factor adds 8 bytes when the profile defines units. A block of 28 bytes fails
  // either way, and one of 32 fails without that profile bit.
  const uint32_t expected = (header.profile & ProfileDefinedUnits) ? 32 : 24;
  return header.characterEncoding == kUtf8Encoding && got == expected;
}

void CDecoderChain::Reserve(uint32_t index) {
  if (index >= kMaxChainIndex + 1) ThrowEngineError(ErrorInvalidFormat);
  // Only grows: index 3 on an empty chain makes four empty slots, and existing decoders stay.
  if (m_decoders.size() <= index) m_decoders.resize(size_t{index} + 1);
}

// A decoder already in the slot is replaced and will not be finished by LoadScene.
void CDecoderChain::SetAt(uint32_t index, IDecoder* decoder) {
  Reserve(index);
  m_decoders[index].Assign(decoder);
}

CFileReader::CFileReader() = default;

CFileReader::~CFileReader() = default;

void CFileReader::LoadScene(IStream* stream) {
  m_stream.Assign(stream);
  // Made before the null test, so a null stream still yields a scene, an empty one.
  m_scene = MakeRef<CSceneGraph>();
  if (!stream) return;
  bool first = true;
  while (stream->GetPosition() < stream->GetSize()) {
    ISmartPtr<CDataBlock> block = MakeRef<CDataBlock>();
    const uint32_t type = block->Read(stream);
    // Block views read through the source stream and move its position.
    const uint64_t next = stream->GetPosition();
    if (first) {
      FileHeader header;
      if (type == 0 || !block->IsFileHeader(header)) ThrowEngineError(ErrorInvalidParam);
      // Kept for the decoders: CViewResourceDecoder::Finish scales its distances by these values.
      m_profile = header.profile;
      m_unitsScalingFactor = header.unitsScalingFactor;
      m_characterEncoding = header.characterEncoding;
      first = false;
      stream->Seek(next, SeekFromStart);
      continue;
    }
    // Bytes that are no block end the reading; a block whose sizes run past the end of the
    // file is damage.
    if (type == 0) {
      if (block->GetBlockType() != 0) ThrowEngineError(ErrorInvalidFormat);
      break;
    }
    // The result is not needed: false also stands for a block type without a decoder, which does
    // not stop the loading.
    ReadBlock(block.Get());
    stream->Seek(next, SeekFromStart);
  }
  // Starts only after the last block, because Finish takes a name without an object as never
  // declared. Slots without a decoder are passed over.
  for (CPalette& palette : m_palettes) {
    const uint32_t count = palette.GetCount();
    for (uint32_t i = 0; i < count; ++i) {
      auto* chain = static_cast<CDecoderChain*>(palette.PeekAt(i));
      if (!chain) continue;
      for (uint32_t k = 0; k < chain->GetCount(); ++k)
        if (IDecoder* decoder = chain->GetAt(k)) decoder->Finish();
    }
  }
}

bool CFileReader::ReadBlock(CDataBlock* block, uint32_t depth) {
  switch (block->GetBlockType()) {
    case BlockModifierChain:
      return ReadModifierChain(block, depth);
    case BlockPriorityUpdate: {
      CStreamReader reader(block->GetData());
      m_priority = reader.ReadU32();
      return true;
    }
    default:
      return ProcessBlock(block);
  }
}

bool CFileReader::ReadModifierChain(CDataBlock* block, uint32_t depth) {
  // Bounds the recursion through ReadBlock, which passes depth + 1 for each chain inside a chain.
  if (depth >= kMaxChainDepth) ThrowEngineError(ErrorInvalidFormat);
  IStream* data = block->GetData();
  CStreamReader reader(data);
  reader.ReadString();
  reader.ReadU32();  // chain type
  const uint32_t attributes = reader.ReadU32();
  // Bit 0 adds four floats and bit 1 six, so attributes of 3 skip ten.
  const uint32_t bounds = ((attributes & 0x1) ? 4 : 0) + ((attributes & 0x2) ? 6 : 0);
  for (uint32_t i = 0; i < bounds; ++i) reader.ReadF32();
  // The inner blocks are aligned relative to the start of the chain's data: a position of 21 moves
  // to 24.
  const uint64_t padded = Pad4(reader.Tell());
  if (padded > reader.GetSize()) ThrowEngineError(ErrorOutOfRange);
  reader.Seek(padded, SeekFromStart);
  reader.ReadU32();  // modifier count: the blocks themselves tell
  uint64_t position = reader.Tell();
  while (position < data->GetSize()) {
    data->Seek(position, SeekFromStart);
    ISmartPtr<CDataBlock> inner = MakeRef<CDataBlock>();
    if (inner->Read(data) == 0) return false;
    // Saved before ReadBlock, as decoding moves the position of data; the seek at the top of the
    // loop restores it.
    position = data->GetPosition();
    ReadBlock(inner.Get(), depth + 1);
  }
  return true;
}

bool CFileReader::ProcessBlock(CDataBlock* block) {
  const uint32_t type = block->GetBlockType();
  CStreamReader reader(block->GetData());
  CPalette& palette = m_palettes[ReaderPalette(type)];
  const WString name = reader.ReadString();
  const int32_t found = palette.Find(name.c_str());

  if (IsContinuation(type)) {
    // Texture continuations go to slot 0 without an index being read; the others carry it behind
    // the name.
    const uint32_t chainIndex = type == BlockTextureContinuation ? 0 : reader.ReadU32();
    // A name never declared is index −1, past every entry.
    auto* chain = static_cast<CDecoderChain*>(palette.PeekAt(static_cast<uint32_t>(found)));
    if (!chain) ThrowEngineError(ErrorInvalidFormat);
    if (chainIndex >= chain->GetCount()) ThrowEngineError(ErrorOutOfRange);
    if (IDecoder* decoder = chain->GetAt(chainIndex)) decoder->Decode(block);
    return true;
  }

  // Modifiers name their place in the chain, while every other declaration takes slot 0.
  const uint32_t chainIndex =
      (type >= BlockFirstModifier && type <= BlockLastModifier) ? reader.ReadU32() : 0;
  // Checked before anything is decoded: the chain grows to this index.
  if (chainIndex > kMaxChainIndex) ThrowEngineError(ErrorInvalidFormat);
  ISmartPtr<IDecoder> decoder = CreateDecoder(type);
  // The decoder opens its own reader on the block, so it meets the name and index read above
  // again.
  if (decoder) decoder->Decode(block);
  ISmartPtr<CDecoderChain> chain;
  if (found < 0) {
    chain = MakeRef<CDecoderChain>();
    palette.SetAt(palette.Add(name.c_str()), chain.Get());
  } else {
    chain.Assign(static_cast<CDecoderChain*>(palette.PeekAt(static_cast<uint32_t>(found))));
    // The name may be known while its entry is empty; the chain then goes to the existing index.
    if (!chain) {
      chain = MakeRef<CDecoderChain>();
      palette.SetAt(static_cast<uint32_t>(found), chain.Get());
    }
  }
  // A declaration we do not decode keeps its slot empty, so that its continuations (which real
  // meshes and point sets carry) are passed over instead of failing the file.
  if (!decoder) {
    chain->Reserve(chainIndex);
    return false;
  }
  chain->SetAt(chainIndex, decoder.Get());
  return true;
}

// Null means that the type has no decoder, and ProcessBlock then only reserves the slot.
// Continuations never get here.
ISmartPtr<IDecoder> CFileReader::CreateDecoder(uint32_t type) {
  CSceneGraph* scene = m_scene.Get();
  switch (type) {
    case BlockGroupNode:
      return MakeRef<CGroupDecoder>(scene);
    case BlockModelNode:
      return MakeRef<CModelDecoder>(scene);
    case BlockLightNode:
      return MakeRef<CLightDecoder>(scene);
    case BlockViewNode:
      return MakeRef<CViewDecoder>(scene);
    case BlockLineSetDeclaration:
      return MakeRef<CLineSetDecoder>(scene, this);
    case BlockShadingModifier:
      return MakeRef<CShadingModifierDecoder>(scene);
    case BlockLightResource:
      return MakeRef<CLightResourceDecoder>(scene);
    case BlockViewResource:
      // This decoder keeps an uncounted pointer to the reader, so it must not be finished after
      // the reader is gone.
      return MakeRef<CViewResourceDecoder>(scene, this);
    case BlockLitTextureShader:
      return MakeRef<CShaderLitTextureDecoder>(scene);
    case BlockMaterialResource:
      return MakeRef<CMaterialDecoder>(scene);
    case BlockTextureDeclaration:
      return MakeRef<CTextureDecoder>(scene);
    default:
      return nullptr;
  }
}

}  // namespace U3D
}  // namespace TQ
