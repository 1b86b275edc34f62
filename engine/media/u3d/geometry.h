#pragma once
// What the line set and shading modifier declarations decode to: a line set's name and
// geometry, and the shader lists a shading modifier applies.

#include <array>
#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/media/u3d/resources.h"

namespace TQ {
namespace U3D {

class ILineSetResource : public IResource {
 protected:
  ~ILineSetResource() = default;
};

// A line set's name; its geometry stays with the decoder that read it.
class CLineSetResource final : public CResource<ILineSetResource, 1> {
 public:
  using CResource::CResource;
};

enum ShadingFlags : uint8_t { ShadingNormals = 0x2, ShadingDiffuse = 0x4, ShadingSpecular = 0x8 };

struct ShadingDescription {
  static constexpr uint32_t kMaxLayers = 8;
  uint8_t flags = 0;
  uint32_t layerCount = 0;
  std::array<uint32_t, kMaxLayers> dimensions{};
  uint32_t originalShading = 0;
  // More than eight layers raise ErrorInvalidParam.
  void SetLayerCount(uint32_t count);
};

// The declared sizes of a line set.
struct LineSetCounts {
  uint32_t lines = 0;
  uint32_t positions = 0;
  uint32_t normals = 0;
  uint32_t diffuse = 0;
  uint32_t specular = 0;
  uint32_t textureCoordinates = 0;
  uint32_t shadings = 0;
};

class IAuthorLineSet : public IRefObject {
 protected:
  ~IAuthorLineSet() = default;
};

// The geometry of one line set: per line two index pairs into each array it uses.
class CAuthorLineSet final : public CRefCounter<IAuthorLineSet> {
 public:
  static constexpr uint32_t kLayers = 8;
  // The arrays start empty and grow as the continuations decode their elements, so a file
  // that claims more than it holds costs only what it holds.
  explicit CAuthorLineSet(const LineSetCounts& counts);

  const LineSetCounts& GetCounts() const { return m_counts; }
  tq_vector<uint32_t> linePositions;
  tq_vector<uint32_t> lineNormals;
  tq_vector<uint32_t> lineDiffuse;
  tq_vector<uint32_t> lineSpecular;
  tq_vector<uint32_t> lineShadings;
  // Per layer, two entries for each line up to the last one that used the layer.
  std::array<tq_vector<uint32_t>, kLayers> lineTextureCoordinates;
  tq_vector<float> positions;
  tq_vector<float> normals;
  tq_vector<float> diffuse;
  tq_vector<float> specular;
  tq_vector<float> textureCoordinates;
  tq_vector<ShadingDescription> shadings;

 private:
  ~CAuthorLineSet() override = default;
  LineSetCounts m_counts;
};

class IShaderList {
 public:
  virtual uint32_t GetCount() const = 0;
  // ErrorOutOfRange when i is not below the count.
  virtual const char16_t* GetName(uint32_t i) const = 0;

 protected:
  ~IShaderList() = default;
};

// The names of the shaders one shading list applies, in order.
class CShaderList final : public IShaderList {
 public:
  uint32_t GetCount() const override { return static_cast<uint32_t>(m_names.size()); }
  const char16_t* GetName(uint32_t i) const override;
  void AddName(WString name) { m_names.push_back(std::move(name)); }

 private:
  tq_vector<WString> m_names;
};

// What every modifier of a node's chain offers.
class IModifier : public IRefObject {
 public:
  virtual void Apply() = 0;
  virtual uint32_t GetInputCount() = 0;
  virtual uint32_t GetOutputMask() = 0;
  virtual uint32_t GetDependencyCount() = 0;
  virtual uint32_t GetDependency(uint32_t i) = 0;
  virtual uint32_t GetChainPosition() = 0;

 protected:
  ~IModifier() = default;
};

class IShadingModifier : public IModifier {
 public:
  virtual uint32_t GetAttributes() const = 0;
  virtual void SetAttributes(uint32_t value) = 0;
  virtual uint32_t GetShaderListCount() const = 0;
  // ErrorOutOfRange when i is not below the count.
  virtual IShaderList* GetShaderList(uint32_t i) = 0;

 protected:
  ~IShadingModifier() = default;
};

class CShadingModifier final : public CRefCounter<IShadingModifier> {
 public:
  // Nothing here runs a modifier chain: the modifier operations have no effect.
  void Apply() override {}
  uint32_t GetInputCount() override { return 0; }
  uint32_t GetOutputMask() override { return 0; }
  uint32_t GetDependencyCount() override { return 0; }
  uint32_t GetDependency(uint32_t) override { return 0; }
  uint32_t GetChainPosition() override { return 0; }
  uint32_t GetAttributes() const override { return m_attributes; }
  void SetAttributes(uint32_t value) override { m_attributes = value; }
  uint32_t GetShaderListCount() const override { return static_cast<uint32_t>(m_lists.size()); }
  CShaderList* GetShaderList(uint32_t i) override;
  tq_vector<CShaderList>& Lists() { return m_lists; }

 private:
  ~CShadingModifier() override = default;
  uint32_t m_attributes = 0;
  tq_vector<CShaderList> m_lists;
};

}  // namespace U3D
}  // namespace TQ
