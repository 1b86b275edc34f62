#include "engine/media/u3d/media_3d.h"

#include <memory>

#include "engine/media/u3d/file_reader.h"

namespace TQ {
namespace Media3D {

ISmartPtr<U3D::IScene> CMedia3D::LoadScene(IStream* stream) {
  // The reader and its decoders go when the load ends, whether it succeeded or not.
  auto reader = std::make_unique<U3D::CFileReader>();
  reader->LoadScene(stream);
  return MakeRef<CMedia3DScene>(reader->GetSceneGraph());
}

ISmartPtr<IView> CMedia3D::CreateView() { return MakeRef<CMedia3DViewer>(); }

}  // namespace Media3D
}  // namespace TQ
