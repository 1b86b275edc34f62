#pragma once
// The engine's entry to U3D content: the application factory's 3D helper loads a stream into a
// scene, and a viewer holds the scene a view shows. Nothing here draws.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/media/u3d/scene_graph.h"

namespace TQ {

class IStream;

namespace U3D {

class IScene : public IRefObject {
 protected:
  ~IScene() = default;
};

}  // namespace U3D

namespace Media3D {

class IScene : public IRefObject {
 protected:
  ~IScene() = default;
};

class IView : public IRefObject {
 public:
  // The scene with an added reference, or none.
  virtual ISmartPtr<U3D::IScene> GetScene() = 0;
  // Holds the scene (none clears it).
  virtual void SetScene(U3D::IScene* scene) = 0;

 protected:
  ~IView() = default;
};

// Plain interface: the helper lives inside the application factory.
class I3D {
 public:
  // Loads the U3D data from the stream's position; load errors propagate.
  virtual ISmartPtr<U3D::IScene> LoadScene(IStream* stream) = 0;
  virtual ISmartPtr<IView> CreateView() = 0;
  virtual ~I3D() = default;
};

class CMedia3D final : public I3D {
 public:
  ISmartPtr<U3D::IScene> LoadScene(IStream* stream) override;
  ISmartPtr<IView> CreateView() override;
};

// A loaded scene; it keeps the scene graph alive.
class CMedia3DScene final : public CRefCounter<U3D::IScene>, public Media3D::IScene {
 public:
  explicit CMedia3DScene(U3D::CSceneGraph* graph) : m_graph(graph) {}
  // Both interfaces share this object's one count.
  int32_t GetType() const override { return 1; }
  int32_t AddRef() override { return CRefCounter<U3D::IScene>::AddRef(); }
  int32_t Release() override { return CRefCounter<U3D::IScene>::Release(); }
  U3D::CSceneGraph* GetSceneGraph() const { return m_graph.Get(); }

 private:
  ~CMedia3DScene() override = default;
  ISmartPtr<U3D::CSceneGraph> m_graph;
};

class CMedia3DViewer final : public CRefCounter<IView> {
 public:
  ISmartPtr<U3D::IScene> GetScene() override { return m_scene; }
  void SetScene(U3D::IScene* scene) override { m_scene.Assign(scene); }

 private:
  ~CMedia3DViewer() override = default;
  ISmartPtr<U3D::IScene> m_scene;
};

}  // namespace Media3D
}  // namespace TQ
