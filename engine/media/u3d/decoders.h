#pragma once
// The decoders of U3D node and resource declarations. Decode makes the object and registers it
// under its name; Finish, once every name of the file is known, reads the remaining fields and
// links objects to each other, with placeholders for names that were never declared.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/media/u3d/file_reader.h"
#include "engine/media/u3d/geometry.h"
#include "engine/media/u3d/nodes.h"
#include "engine/media/u3d/resources.h"
#include "engine/media/u3d/scene_graph.h"

namespace TQ {
namespace U3D {

class CStreamReader;

// Stores `object` under `name` in the palette, adding the name when new.
void RegisterObject(CPalette* palette, const WString& name, IRefObject* object);
// The object under `name`, or none when the name is missing or its entry empty.
IRefObject* FindObject(CPalette* palette, const WString& name);

// Decoders that read their blocks again when they finish keep them in order of arrival.
class CBlockKeeper {
 protected:
  void Keep(CDataBlock* block) { m_blocks.emplace_back(block); }
  tq_vector<ISmartPtr<CDataBlock>> m_blocks;
};

class CNodeBaseDecoder : public CBlockKeeper {
 public:
  virtual ~CNodeBaseDecoder() = default;

 protected:
  explicit CNodeBaseDecoder(CSceneGraph* scene) : m_scene(scene) {}
  virtual ISmartPtr<IGroupNode> CreateNode(const char16_t* name) = 0;
  void DecodeNode(CDataBlock* block);
  // Reads the name and parents of a kept block again and links the parents.
  void LinkParents(CStreamReader& reader);

  ISmartPtr<CSceneGraph> m_scene;
  ISmartPtr<IGroupNode> m_node;
};

template <class Node>
class CNodeDecoder : public CRefCounter<IDecoder>, public CNodeBaseDecoder {
 public:
  explicit CNodeDecoder(CSceneGraph* scene) : CNodeBaseDecoder(scene) {}
  void Decode(CDataBlock* block) override { DecodeNode(block); }
  bool Finish() override;

 protected:
  ~CNodeDecoder() override = default;
  ISmartPtr<IGroupNode> CreateNode(const char16_t* name) override {
    return ISmartPtr<IGroupNode>::Adopt(new Node(name));
  }
  // The fields after the parents.
  void FinishKind(CStreamReader& reader);
};

using CGroupDecoder = CNodeDecoder<CGroupNode>;
using CModelDecoder = CNodeDecoder<CModelNode>;
using CLightDecoder = CNodeDecoder<CLightNode>;
using CViewDecoder = CNodeDecoder<CViewNode>;

class CLightResourceDecoder final : public CRefCounter<IDecoder>, CBlockKeeper {
 public:
  explicit CLightResourceDecoder(CSceneGraph* scene) : m_scene(scene) {}
  void Decode(CDataBlock* block) override;
  bool Finish() override;

 private:
  ISmartPtr<CSceneGraph> m_scene;
  ISmartPtr<CLightResource> m_resource;
};

class CMaterialDecoder final : public CRefCounter<IDecoder>, CBlockKeeper {
 public:
  explicit CMaterialDecoder(CSceneGraph* scene) : m_scene(scene) {}
  void Decode(CDataBlock* block) override;
  bool Finish() override;

 private:
  ISmartPtr<CSceneGraph> m_scene;
  ISmartPtr<CMaterialResource> m_resource;
};

class CShaderLitTextureDecoder final : public CRefCounter<IDecoder>, CBlockKeeper {
 public:
  explicit CShaderLitTextureDecoder(CSceneGraph* scene) : m_scene(scene) {}
  void Decode(CDataBlock* block) override;
  bool Finish() override;

 private:
  ISmartPtr<CSceneGraph> m_scene;
  ISmartPtr<CLitTextureShader> m_resource;
};

class CShadingModifierDecoder final : public CRefCounter<IDecoder>, CBlockKeeper {
 public:
  explicit CShadingModifierDecoder(CSceneGraph* scene) : m_scene(scene) {}
  void Decode(CDataBlock* block) override;
  bool Finish() override;
  CShadingModifier* GetModifier() const { return m_resource.Get(); }

 private:
  ISmartPtr<CSceneGraph> m_scene;
  ISmartPtr<CShadingModifier> m_resource;
};

class CTextureDecoder final : public CRefCounter<IDecoder> {
 public:
  explicit CTextureDecoder(CSceneGraph* scene) : m_scene(scene) {}
  void Decode(CDataBlock* block) override;
  bool Finish() override { return true; }

 private:
  ISmartPtr<CSceneGraph> m_scene;
  ISmartPtr<CTextureResource> m_resource;
};

class CViewResourceDecoder final : public CRefCounter<IDecoder>, CBlockKeeper {
 public:
  CViewResourceDecoder(CSceneGraph* scene, CFileReader* reader) : m_scene(scene), m_reader(reader) {}
  void Decode(CDataBlock* block) override;
  bool Finish() override;

 private:
  ISmartPtr<CSceneGraph> m_scene;
  CFileReader* m_reader;
  ISmartPtr<CViewResource> m_resource;
};

}  // namespace U3D
}  // namespace TQ
