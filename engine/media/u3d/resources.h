#pragma once
// The resources that U3D nodes name: views with their render passes, lights, materials, lit
// texture shaders and textures. Plain holders of what the file declares, with its defaults.

#include <array>
#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/records/color_record.h"
#include "engine/media/u3d/nodes.h"

namespace TQ {
namespace U3D {

ColorRecord MakeRGBFloat(float r, float g, float b);
ColorRecord MakeRGBAFloat(float r, float g, float b, float a);

class IResource : public IRefObject {
 public:
  virtual const char16_t* GetName() = 0;

 protected:
  ~IResource() = default;
};

template <class I, int32_t Kind>
class CResource : public CRefCounter<I> {
 public:
  explicit CResource(const char16_t* name) : m_name(name ? name : u"") {}
  int32_t GetType() const override { return Kind; }
  const char16_t* GetName() override { return m_name.c_str(); }

 protected:
  ~CResource() override = default;
  WString m_name;
};

// One rendering of a view, from its root node.
class CRenderPass final {
 public:
  explicit CRenderPass(const char16_t* rootNode) : m_rootNode(rootNode ? rootNode : u"") {}
  uint32_t GetRenderAttributes() const { return m_renderAttributes; }
  void SetRenderAttributes(uint32_t value) { m_renderAttributes = value; }
  uint32_t GetFogMode() const { return m_fogMode; }
  void SetFogMode(uint32_t value) { m_fogMode = value; }
  const ColorRecord& GetFogColor() const { return m_fogColor; }
  void SetFogColor(const ColorRecord& colour) { m_fogColor = colour; }
  float GetFogNear() const { return m_fogNear; }
  void SetFogNear(float value) { m_fogNear = value; }
  float GetFogFar() const { return m_fogFar; }
  void SetFogFar(float value) { m_fogFar = value; }
  const WString& RootNodeName() const { return m_rootNode; }

 private:
  WString m_rootNode;
  uint32_t m_renderAttributes = 0;
  uint32_t m_fogMode = 1;
  ColorRecord m_fogColor = MakeRGBAFloat(0, 0, 0, 1);
  float m_fogNear = 0.0f;
  float m_fogFar = 1000.0f;
};

class CViewResource final : public CResource<IResource, 2> {
 public:
  using CResource::CResource;
  uint32_t GetPassCount() const { return static_cast<uint32_t>(m_passes.size()); }
  // ErrorOutOfRange when i is not below the count; valid until the next pass is added.
  CRenderPass* GetPass(uint32_t i);
  CRenderPass* AddPass(const char16_t* rootNode) { return &m_passes.emplace_back(rootNode); }

 private:
  tq_vector<CRenderPass> m_passes;
};

class CLightResource final : public CResource<IResource, 1> {
 public:
  using CResource::CResource;
  uint32_t GetLightType() const { return m_lightType; }
  void SetLightType(uint32_t value) { m_lightType = value; }
  uint32_t GetAttributes() const { return m_attributes; }
  void SetAttributes(uint32_t value) { m_attributes = value; }
  const ColorRecord& GetColor() const { return m_colour; }
  void SetColor(const ColorRecord& colour) { m_colour = colour; }
  float GetSpotAngle() const { return m_spotAngle; }
  void SetSpotAngle(float value) { m_spotAngle = value; }
  float GetIntensity() const { return m_intensity; }
  void SetIntensity(float value) { m_intensity = value; }
  void GetAttenuation(float& constant, float& linear, float& quadratic) const {
    constant = m_attenuation[0];
    linear = m_attenuation[1];
    quadratic = m_attenuation[2];
  }
  void SetAttenuation(float constant, float linear, float quadratic) {
    m_attenuation = {constant, linear, quadratic};
  }

 private:
  uint32_t m_lightType = 0;
  uint32_t m_attributes = 1;
  ColorRecord m_colour = MakeRGBAFloat(0.75f, 0.75f, 0.75f, 1.0f);
  std::array<float, 3> m_attenuation{1.0f, 0.0f, 0.0f};
  float m_spotAngle = 0.0f;
  float m_intensity = 1.0f;
};

class CTextureResource final : public CResource<IResource, 4> {
 public:
  using CResource::CResource;
  uint32_t GetAttributes() const { return m_attributes; }
  void GetSize(uint32_t& width, uint32_t& height) const {
    width = m_width;
    height = m_height;
  }

 private:
  uint32_t m_attributes = 0;
  uint32_t m_width = 0;
  uint32_t m_height = 0;
};

class CMaterialResource final : public CResource<IResource, 3> {
 public:
  using CResource::CResource;
  uint32_t GetAttributes() const { return m_attributes; }
  void SetAttributes(uint32_t value) { m_attributes = value; }
  const ColorRecord& GetAmbient() const { return m_ambient; }
  void SetAmbient(const ColorRecord& c) { m_ambient = c; }
  const ColorRecord& GetDiffuse() const { return m_diffuse; }
  void SetDiffuse(const ColorRecord& c) { m_diffuse = c; }
  const ColorRecord& GetSpecular() const { return m_specular; }
  void SetSpecular(const ColorRecord& c) { m_specular = c; }
  const ColorRecord& GetEmissive() const { return m_emissive; }
  void SetEmissive(const ColorRecord& c) { m_emissive = c; }
  float GetOpacity() const { return m_opacity; }
  void SetOpacity(float value) { m_opacity = value; }
  float GetReflectivity() const { return m_reflectivity; }
  void SetReflectivity(float value) { m_reflectivity = value; }

 private:
  uint32_t m_attributes = 0x3F;
  ColorRecord m_ambient = MakeRGBFloat(0.75f, 0.75f, 0.75f);
  ColorRecord m_diffuse = MakeRGBFloat(0, 0, 0);
  ColorRecord m_specular = MakeRGBFloat(0, 0, 0);
  ColorRecord m_emissive = MakeRGBFloat(0, 0, 0);
  float m_reflectivity = 0.0f;
  float m_opacity = 1.0f;
};

// One texture layer of a lit texture shader.
struct CTextureLayer {
  WString textureName;
  float intensity = 1.0f;
  uint8_t blendFunction = 0;
  uint8_t blendSource = 0;
  float blendConstant = 0.0f;
  uint8_t textureMode = 0;
  Matrix4 transform = IdentityMatrix();
  Matrix4 wrapTransform = IdentityMatrix();
  uint8_t repeat = 0;
};

class CLitTextureShader final : public CResource<IResource, 0> {
 public:
  static constexpr uint32_t kLayerCount = 8;
  using CResource::CResource;
  uint32_t GetAttributes() const { return m_attributes; }
  void SetAttributes(uint32_t value) { m_attributes = value; }
  float GetAlphaTestReference() const { return m_alphaReference; }
  // Kept within 0..1.
  void SetAlphaTestReference(float value);
  uint32_t GetAlphaTestFunction() const { return m_alphaFunction; }
  void SetAlphaTestFunction(uint32_t value) { m_alphaFunction = value; }
  uint32_t GetColorBlendFunction() const { return m_blendFunction; }
  void SetColorBlendFunction(uint32_t value) { m_blendFunction = value; }
  uint32_t GetRenderPassFlags() const { return m_renderPassFlags; }
  void SetRenderPassFlags(uint32_t value) { m_renderPassFlags = value; }
  uint32_t GetShaderChannels() const { return m_shaderChannels; }
  void SetShaderChannels(uint32_t value) { m_shaderChannels = value; }
  uint32_t GetAlphaTextureChannels() const { return m_alphaChannels; }
  void SetAlphaTextureChannels(uint32_t value) { m_alphaChannels = value; }
  // ErrorOutOfRange for i of 8 and above.
  CTextureLayer* GetTextureLayer(uint32_t i);
  const char16_t* GetMaterialName() const { return m_materialName.c_str(); }
  void SetMaterialName(const char16_t* name) { m_materialName = name ? name : u""; }

 private:
  uint32_t m_attributes = 1;
  float m_alphaReference = 0.0f;
  uint32_t m_alphaFunction = 0x617;
  uint32_t m_blendFunction = 0x606;
  uint32_t m_renderPassFlags = 0;
  WString m_materialName;
  uint32_t m_shaderChannels = 0;
  uint32_t m_alphaChannels = 0;
  std::array<CTextureLayer, kLayerCount> m_layers;
};

}  // namespace U3D
}  // namespace TQ
