/*
 * Builds the nodes and resources of a U3D scene from data blocks, in two passes. The first creates
 * an object from the name at the start of its block and, except for shading modifiers, enters it
 * in a palette of the shared scene. The second opens a fresh reader on the kept block, skips what
 * the first pass used and fills in the rest. Links go by name through the palettes, so the second
 * pass must wait until the first has seen every block. Reads follow the field order of the block:
 * one value too many or too few shifts all that come after it.
 */
#include "engine/media/u3d/decoders.h"

#include "engine/foundation/errors.h"
#include "engine/media/u3d/stream_reader.h"

namespace TQ {
namespace U3D {

namespace {

// Fills the elements in stream order. A parent record counts this matrix as 64 bytes, that is 16
// floats.
Matrix4 ReadMatrix(CStreamReader& reader) {
  Matrix4 m;
  for (float& v : m) v = reader.ReadF32();
  return m;
}

// A count of records of at least `bytesEach` bytes that the rest of the block cannot hold is
// refused before anything is sized from it.
uint32_t ReadCount(CStreamReader& reader, uint32_t bytesEach) {
  const uint32_t count = reader.ReadU32();
  // The factor 8 turns bytes into bits, and the 64-bit product cannot wrap for the small record
  // sizes used here. With records of 66 bytes and 1320 bits left, a count of 2 (1056 bits) passes
  // and 3 (1584 bits) raises.
  if (uint64_t{count} * bytesEach * 8 > reader.GetBitsLeft()) ThrowEngineError(ErrorInvalidFormat);
  return count;
}

// The name's index, added when missing.
uint32_t AddName(CPalette* palette, const WString& name) { return palette->Add(name.c_str()); }

template <class T>
T* FindAs(CPalette* palette, const WString& name) {
  return static_cast<T*>(FindObject(palette, name));
}

void ReadViewLayer(CStreamReader& reader, CSceneGraph* scene, IViewLayer* layer) {
  const WString texture = reader.ReadString();
  AddName(scene->GetPalette(PaletteTextures), texture);
  layer->SetTextureName(texture.c_str());
  layer->SetBlend(reader.ReadF32());
  layer->SetRotation(reader.ReadF32());
  // Coordinates go through locals because C++ does not fix the order in which call arguments are
  // evaluated; two reads inside one call could swap x and y.
  const float x = reader.ReadF32();
  const float y = reader.ReadF32();
  layer->SetLocation(tq_point(x, y));
  const float rx = reader.ReadF32();
  const float ry = reader.ReadF32();
  layer->SetRegistrationPoint(tq_point(rx, ry));
  const float sx = reader.ReadF32();
  layer->SetScale(sx, reader.ReadF32());
}

ColorRecord ReadRGB(CStreamReader& reader) {
  const float r = reader.ReadF32();
  const float g = reader.ReadF32();
  return MakeRGBFloat(r, g, reader.ReadF32());
}

ColorRecord ReadRGBA(CStreamReader& reader) {
  const float r = reader.ReadF32();
  const float g = reader.ReadF32();
  const float b = reader.ReadF32();
  return MakeRGBAFloat(r, g, b, reader.ReadF32());
}

}  // namespace

// A name already present keeps its index, so the object given here takes the place of a
// placeholder or an earlier object.
void RegisterObject(CPalette* palette, const WString& name, IRefObject* object) {
  palette->SetAt(AddName(palette, name), object);
}

IRefObject* FindObject(CPalette* palette, const WString& name) {
  const int32_t index = palette->Find(name.c_str());
  // The sign is tested before the cast, which would turn -1 into 4294967295.
  return index < 0 ? nullptr : palette->PeekAt(static_cast<uint32_t>(index));
}

// Creates the node and makes sure that each parent name has an object, without linking anything
// yet. A parent declared later replaces its placeholder through RegisterObject, and LinkParents
// looks the name up again, so the link goes to the real node.
void CNodeBaseDecoder::DecodeNode(CDataBlock* block) {
  Keep(block);
  CStreamReader reader(block->GetData());
  const WString name = reader.ReadString();
  m_node = CreateNode(name.c_str());
  CPalette* nodes = m_scene->GetPalette(PaletteNodes);
  RegisterObject(nodes, name, m_node.Get());
  // A parent record takes at least 66 bytes: the two-byte length of its name and a matrix of 16
  // floats.
  const uint32_t parents = ReadCount(reader, 2 + 64);
  for (uint32_t i = 0; i < parents; ++i) {
    const WString parent = reader.ReadString();
    // The matrix is skipped only to reach the next name; LinkParents reads it.
    for (int k = 0; k < 16; ++k) reader.ReadF32();
    const uint32_t index = AddName(nodes, parent);
    if (!nodes->PeekAt(index)) {
      ISmartPtr<IGroupNode> placeholder = ISmartPtr<IGroupNode>::Adopt(new CGroupNode(parent.c_str()));
      nodes->SetAt(index, placeholder.Get());
    }
  }
}

// Expects the reader at the start of the block and leaves it behind the last parent record, where
// FinishKind goes on.
void CNodeBaseDecoder::LinkParents(CStreamReader& reader) {
  reader.ReadString();
  CPalette* nodes = m_scene->GetPalette(PaletteNodes);
  const uint32_t parents = ReadCount(reader, 2 + 64);
  for (uint32_t i = 0; i < parents; ++i) {
    const WString name = reader.ReadString();
    // Read before the lookup, so that passing over a parent still leaves the reader at the next
    // record.
    const Matrix4 transform = ReadMatrix(reader);
    auto* parent = dynamic_cast<IGroupNode*>(FindObject(nodes, name));
    if (!parent) continue;
    // A file that makes a node its own ancestor describes no hierarchy.
    if (!CNodeData::CanParent(m_node.Get(), parent)) ThrowEngineError(ErrorInvalidFormat);
    // AddParent runs first, and its result tells SetParentTransform which parent the matrix
    // belongs to.
    m_node->SetParentTransform(m_node->AddParent(parent), transform);
  }
}

template <class Node>
bool CNodeDecoder<Node>::Finish() {
  // One reader serves both calls, so their order is fixed: the fields of the node kind stand
  // behind the parents.
  for (const ISmartPtr<CDataBlock>& block : m_blocks) {
    CStreamReader reader(block->GetData());
    LinkParents(reader);
    FinishKind(reader);
  }
  return true;
}

template <>
void CNodeDecoder<CGroupNode>::FinishKind(CStreamReader&) {}

template <>
void CNodeDecoder<CModelNode>::FinishKind(CStreamReader& reader) {
  // The static cast holds because CreateNode of the same template instance made the node as this
  // type.
  auto* node = static_cast<CModelNode*>(m_node.Get());
  const WString resource = reader.ReadString();
  // Enters the name alone; if nothing is registered under it, its palette entry stays empty.
  AddName(m_scene->GetPalette(PaletteModels), resource);
  node->SetResourceName(resource.c_str());
  // Keeps the two low bits: a stored 7 gives 3.
  node->SetVisibility(reader.ReadU32() & 0x3);
}

template <>
void CNodeDecoder<CLightNode>::FinishKind(CStreamReader& reader) {
  auto* node = static_cast<CLightNode*>(m_node.Get());
  const WString resource = reader.ReadString();
  CPalette* lights = m_scene->GetPalette(PaletteLights);
  // Every Decode has run by now, so a missing object means that no light of this name was
  // declared. A resource with its initial values then stands in, and the node's resource name can
  // still be found.
  if (!FindObject(lights, resource)) {
    ISmartPtr<CLightResource> light = MakeRef<CLightResource>(resource.c_str());
    RegisterObject(lights, resource, light.Get());
  }
  node->SetResourceName(resource.c_str());
}

template <>
void CNodeDecoder<CViewNode>::FinishKind(CStreamReader& reader) {
  auto* node = static_cast<CViewNode*>(m_node.Get());
  const WString resource = reader.ReadString();
  const uint32_t attributes = reader.ReadU32();
  node->SetAttributes(attributes);
  // Values out of range keep the defaults.
  node->SetNearClip(reader.ReadF32());
  node->SetFarClip(reader.ReadF32());
  if (attributes == 0) node->SetFieldOfView(reader.ReadF32());
  if (attributes == 2) node->SetOrthoHeight(reader.ReadF32());
  // The block gives the size before the position while tq_rect takes the position first, hence the
  // four locals.
  const float width = reader.ReadF32();
  const float height = reader.ReadF32();
  const float x = reader.ReadF32();
  const float y = reader.ReadF32();
  node->SetViewport(tq_rect{x, y, width, height});
  constexpr uint32_t kLayerBytes = 2 + 9 * 4;
  const uint32_t backdrops = ReadCount(reader, kLayerBytes);
  for (uint32_t i = 0; i < backdrops; ++i) ReadViewLayer(reader, m_scene.Get(), node->AddBackdrop());
  // The overlay count stands behind the last backdrop, so every backdrop has to be read in full
  // before it.
  const uint32_t overlays = ReadCount(reader, kLayerBytes);
  for (uint32_t i = 0; i < overlays; ++i) ReadViewLayer(reader, m_scene.Get(), node->AddOverlay());
  CPalette* views = m_scene->GetPalette(PaletteViews);
  if (!FindObject(views, resource)) {
    ISmartPtr<CViewResource> view = MakeRef<CViewResource>(resource.c_str());
    RegisterObject(views, resource, view.Get());
  }
  node->SetResourceName(resource.c_str());
}

// The body of Finish is visible only in this source, so each node kind is instantiated here, after
// its FinishKind specialization. A further kind needs both.
template class CNodeDecoder<CGroupNode>;
template class CNodeDecoder<CModelNode>;
template class CNodeDecoder<CLightNode>;
template class CNodeDecoder<CViewNode>;

void CLightResourceDecoder::Decode(CDataBlock* block) {
  Keep(block);
  if (m_resource) return;
  CStreamReader reader(block->GetData());
  const WString name = reader.ReadString();
  CPalette* lights = m_scene->GetPalette(PaletteLights);
  // A light already under this name is kept, and Finish writes the values of this block into it.
  // Materials and shaders differ: there the new object replaces the old one.
  if (auto* existing = dynamic_cast<CLightResource*>(FindObject(lights, name))) {
    m_resource.Assign(existing);
    return;
  }
  m_resource = MakeRef<CLightResource>(name.c_str());
  RegisterObject(lights, name, m_resource.Get());
}

bool CLightResourceDecoder::Finish() {
  // A kept block implies that Decode has set m_resource, so the body needs no null check; without
  // blocks it does not run.
  for (const ISmartPtr<CDataBlock>& block : m_blocks) {
    if (block->GetBlockType() != BlockLightResource) continue;
    CStreamReader reader(block->GetData());
    reader.ReadString();
    m_resource->SetAttributes(reader.ReadU32());
    m_resource->SetLightType(reader.ReadU8());
    m_resource->SetColor(ReadRGBA(reader));
    // The locals fix the order of the reads: constant, linear, then the third factor.
    const float constant = reader.ReadF32();
    const float linear = reader.ReadF32();
    m_resource->SetAttenuation(constant, linear, reader.ReadF32());
    m_resource->SetSpotAngle(reader.ReadF32());
    m_resource->SetIntensity(reader.ReadF32());
  }
  return true;
}

void CMaterialDecoder::Decode(CDataBlock* block) {
  Keep(block);
  if (m_resource) return;
  CStreamReader reader(block->GetData());
  const WString name = reader.ReadString();
  m_resource = MakeRef<CMaterialResource>(name.c_str());
  RegisterObject(m_scene->GetPalette(PaletteMaterials), name, m_resource.Get());
}

bool CMaterialDecoder::Finish() {
  for (const ISmartPtr<CDataBlock>& block : m_blocks) {
    if (block->GetBlockType() != BlockMaterialResource) continue;
    CStreamReader reader(block->GetData());
    reader.ReadString();
    // Keeps the six low bits, so 0x1FF becomes 0x3F. The values below are read whichever bits are
    // set, since the block holds them all.
    m_resource->SetAttributes(reader.ReadU32() & 0x3F);
    m_resource->SetAmbient(ReadRGB(reader));
    m_resource->SetDiffuse(ReadRGB(reader));
    m_resource->SetSpecular(ReadRGB(reader));
    m_resource->SetEmissive(ReadRGB(reader));
    m_resource->SetReflectivity(reader.ReadF32());
    m_resource->SetOpacity(reader.ReadF32());
  }
  return true;
}

void CShaderLitTextureDecoder::Decode(CDataBlock* block) {
  Keep(block);
  if (m_resource) return;
  CStreamReader reader(block->GetData());
  const WString name = reader.ReadString();
  m_resource = MakeRef<CLitTextureShader>(name.c_str());
  // Registering this early lets the shading modifiers find the shader when they finish, whichever
  // of the two comes first in the file.
  RegisterObject(m_scene->GetPalette(PaletteShaders), name, m_resource.Get());
}

bool CShaderLitTextureDecoder::Finish() {
  for (const ISmartPtr<CDataBlock>& block : m_blocks) {
    if (block->GetBlockType() != BlockLitTextureShader) continue;
    CStreamReader reader(block->GetData());
    reader.ReadString();
    m_resource->SetAttributes(reader.ReadU32());
    m_resource->SetAlphaTestReference(reader.ReadF32());
    m_resource->SetAlphaTestFunction(reader.ReadU32());
    m_resource->SetColorBlendFunction(reader.ReadU32());
    m_resource->SetRenderPassFlags(reader.ReadU32());
    const uint32_t channels = reader.ReadU32();
    m_resource->SetShaderChannels(channels);
    m_resource->SetAlphaTextureChannels(reader.ReadU32());
    const WString material = reader.ReadString();
    AddName(m_scene->GetPalette(PaletteMaterials), material);
    m_resource->SetMaterialName(material.c_str());
    // Only channels with a set bit have a layer record. With channels 5, layers 0 and 2 are read,
    // layer 1 is passed over without reading, and the loop ends at j = 3, where no bits are left.
    for (uint32_t j = 0; j < CLitTextureShader::kLayerCount && (channels >> j) != 0; ++j) {
      if (!(channels & (1u << j))) continue;
      CTextureLayer* layer = m_resource->GetTextureLayer(j);
      layer->textureName = reader.ReadString();
      // Gives the texture a palette entry even if no texture of that name was declared.
      AddName(m_scene->GetPalette(PaletteTextures), layer->textureName);
      layer->intensity = reader.ReadF32();
      layer->blendFunction = reader.ReadU8();
      layer->blendSource = reader.ReadU8();
      layer->blendConstant = reader.ReadF32();
      layer->textureMode = reader.ReadU8();
      layer->transform = ReadMatrix(reader);
      layer->wrapTransform = ReadMatrix(reader);
      layer->repeat = reader.ReadU8();
    }
  }
  return true;
}

// The modifier enters no palette; GetModifier hands it out and returns null until a first block
// has been decoded.
void CShadingModifierDecoder::Decode(CDataBlock* block) {
  Keep(block);
  if (m_resource) return;
  CStreamReader reader(block->GetData());
  reader.ReadString();
  reader.ReadU32();
  m_resource = MakeRef<CShadingModifier>();
}

bool CShadingModifierDecoder::Finish() {
  CPalette* shaders = m_scene->GetPalette(PaletteShaders);
  for (const ISmartPtr<CDataBlock>& block : m_blocks) {
    CStreamReader reader(block->GetData());
    reader.ReadString();
    // Skips the chain index, which CFileReader::ProcessBlock has already used to place this
    // decoder.
    reader.ReadU32();
    m_resource->SetAttributes(reader.ReadU32());
    // A list takes at least the 4 bytes of its own count, and a name in it at least the 2 bytes of
    // its length.
    const uint32_t lists = ReadCount(reader, 4);
    tq_vector<CShaderList>& target = m_resource->Lists();
    // Each block states the full set of lists, so those of an earlier block are dropped.
    target.clear();
    for (uint32_t l = 0; l < lists; ++l) {
      // The reference stays good for this round only: the next emplace_back may move the lists.
      CShaderList& list = target.emplace_back();
      const uint32_t count = ReadCount(reader, 2);
      for (uint32_t i = 0; i < count; ++i) {
        WString name = reader.ReadString();
        if (!FindObject(shaders, name)) {
          ISmartPtr<CLitTextureShader> placeholder = MakeRef<CLitTextureShader>(name.c_str());
          RegisterObject(shaders, name, placeholder.Get());
        }
        // The move comes last, because the lookup and the placeholder above still need the name.
        list.AddName(std::move(name));
      }
    }
  }
  return true;
}

void CTextureDecoder::Decode(CDataBlock* block) {
  // Continuations carry image data, which nothing here draws.
  if (m_resource) return;
  // The name is all that is taken from the block; it is not kept, as Finish has nothing to read.
  CStreamReader reader(block->GetData());
  const WString name = reader.ReadString();
  m_resource = MakeRef<CTextureResource>(name.c_str());
  RegisterObject(m_scene->GetPalette(PaletteTextures), name, m_resource.Get());
}

void CViewResourceDecoder::Decode(CDataBlock* block) {
  Keep(block);
  if (m_resource) return;
  CStreamReader reader(block->GetData());
  const WString name = reader.ReadString();
  CPalette* views = m_scene->GetPalette(PaletteViews);
  // As with lights, a view resource already under this name is reused and filled by Finish.
  if (auto* existing = dynamic_cast<CViewResource*>(FindObject(views, name))) {
    m_resource.Assign(existing);
    return;
  }
  m_resource = MakeRef<CViewResource>(name.c_str());
  RegisterObject(views, name, m_resource.Get());
}

bool CViewResourceDecoder::Finish() {
  // Without units in the header the distances stand as written.
  const double scale =
      (m_reader->GetProfile() & ProfileDefinedUnits) ? m_reader->GetUnitsScalingFactor() : 1.0;
  CPalette* nodes = m_scene->GetPalette(PaletteNodes);
  for (const ISmartPtr<CDataBlock>& block : m_blocks) {
    CStreamReader reader(block->GetData());
    reader.ReadString();
    // A pass takes at least 34 bytes: the length of its root name, then eight 4-byte values,
    // namely attributes, fog mode, four colour parts, near and far.
    const uint32_t passes = ReadCount(reader, 2 + 4 * 8);
    for (uint32_t i = 0; i < passes; ++i) {
      const WString root = reader.ReadString();
      // A root that no block declared gets an empty group node, so the name of each pass leads to
      // an object.
      if (!FindObject(nodes, root)) {
        ISmartPtr<IGroupNode> placeholder = ISmartPtr<IGroupNode>::Adopt(new CGroupNode(root.c_str()));
        RegisterObject(nodes, root, placeholder.Get());
      }
      CRenderPass* pass = m_resource->AddPass(root.c_str());
      pass->SetRenderAttributes(reader.ReadU32());
      pass->SetFogMode(reader.ReadU32());
      pass->SetFogColor(ReadRGBA(reader));
      // The product is formed in double and then narrowed: with a factor of 0.001, a stored 2500
      // becomes 2.5.
      pass->SetFogNear(static_cast<float>(reader.ReadF32() * scale));
      pass->SetFogFar(static_cast<float>(reader.ReadF32() * scale));
    }
  }
  return true;
}

}  // namespace U3D
}  // namespace TQ
