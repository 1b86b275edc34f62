#pragma once
// A loaded U3D scene: palettes of nodes and resources by kind, each a name → object list.

#include <cstdint>

#include "engine/foundation/memory/ref_object.h"
#include "engine/media/u3d/palette.h"

namespace TQ {
namespace U3D {

enum PaletteKind : uint32_t {
  PaletteNodes = 0,
  PaletteModels = 1,
  PaletteMaterials = 2,
  PaletteShaders = 3,
  PaletteTextures = 4,
  PaletteViews = 5,
  PaletteLights = 6,
  PaletteMotions = 7,
};

class ISceneGraph : public IRefObject {
 public:
  // None for a kind the scene graph does not keep.
  virtual CPalette* GetPalette(uint32_t kind) = 0;

 protected:
  ~ISceneGraph() = default;
};

class CSceneGraph final : public CRefCounter<ISceneGraph> {
 public:
  static constexpr uint32_t kPaletteCount = 7;
  CSceneGraph() = default;
  CPalette* GetPalette(uint32_t kind) override { return kind < kPaletteCount ? &m_palettes[kind] : nullptr; }

 private:
  ~CSceneGraph() override = default;
  CPalette m_palettes[kPaletteCount];
};

}  // namespace U3D
}  // namespace TQ
