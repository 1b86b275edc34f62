/*
 * Gives each kind of resource an abstract interface and a final class, with CResource<I, Kind>
 * supplying the counted base, the name and the type number. Links from one object to another are
 * kept as names: a pass names its root node, a shader its material and a layer its texture, so
 * none of them keeps its target alive or proves that it exists. Passes and layers are different:
 * they live by value inside their owner, which hands out pointers into itself. The numeric and
 * colour setters store what they are given, except SetAlphaTestReference, which clamps.
 */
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

// Components go into slots 0 to 2 and the tag marks a colour without alpha. MakeRGBAFloat starts
// from the same record, so a change here reaches both.
ColorRecord MakeRGBFloat(float r, float g, float b);
ColorRecord MakeRGBAFloat(float r, float g, float b, float a);

class IResource : public IRefObject {
 public:
  virtual const char16_t* GetName() = 0;

 protected:
  ~IResource() = default;
};

// Kind is the number GetType returns, fixed for each class at compile time. It is a separate
// numbering from PaletteKind: a light resource is 1 here, while PaletteLights is 6, so neither may
// be used in place of the other.
template <class I, int32_t Kind>
class CResource : public CRefCounter<I> {
 public:
  // A null name becomes an empty one. There is no setter, so the pointer from GetName stays good
  // as long as the resource lives.
  explicit CResource(const char16_t* name) : m_name(name ? name : u"") {}
  int32_t GetType() const override { return Kind; }
  const char16_t* GetName() override { return m_name.c_str(); }

 protected:
  ~CResource() override = default;
  WString m_name;
};

// A render pass record, held by value in its view resource.
class IRenderPass {
 public:
  virtual uint32_t GetRenderAttributes() const = 0;
  virtual void SetRenderAttributes(uint32_t value) = 0;
  virtual uint32_t GetFogMode() const = 0;
  virtual void SetFogMode(uint32_t value) = 0;
  virtual const ColorRecord& GetFogColor() const = 0;
  virtual void SetFogColor(const ColorRecord& colour) = 0;
  virtual float GetFogNear() const = 0;
  virtual void SetFogNear(float value) = 0;
  virtual float GetFogFar() const = 0;
  virtual void SetFogFar(float value) = 0;
  // Public and virtual, unlike the protected destructors of the resource interfaces. Passes got
  // from a view resource still belong to its vector and must not be deleted by the caller.
  virtual ~IRenderPass() = default;
};

// One rendering of a view, from its root node.
class CRenderPass final : public IRenderPass {
 public:
  // The root node is kept by name and cannot be changed on an existing pass; null gives an empty
  // name.
  explicit CRenderPass(const char16_t* rootNode) : m_rootNode(rootNode ? rootNode : u"") {}
  uint32_t GetRenderAttributes() const override { return m_renderAttributes; }
  void SetRenderAttributes(uint32_t value) override { m_renderAttributes = value; }
  uint32_t GetFogMode() const override { return m_fogMode; }
  void SetFogMode(uint32_t value) override { m_fogMode = value; }
  // Returns a reference to the stored record, so a later SetFogColor changes what the caller sees.
  // Copy it to keep the old colour.
  const ColorRecord& GetFogColor() const override { return m_fogColor; }
  void SetFogColor(const ColorRecord& colour) override { m_fogColor = colour; }
  float GetFogNear() const override { return m_fogNear; }
  void SetFogNear(float value) override { m_fogNear = value; }
  float GetFogFar() const override { return m_fogFar; }
  void SetFogFar(float value) override { m_fogFar = value; }
  const WString& RootNodeName() const { return m_rootNode; }

 private:
  WString m_rootNode;
  uint32_t m_renderAttributes = 0;
  uint32_t m_fogMode = 1;
  // Opaque black, as a record with alpha. SetFogColor replaces the whole record, so the tag may
  // change along with the components.
  ColorRecord m_fogColor = MakeRGBAFloat(0, 0, 0, 1);
  float m_fogNear = 0.0f;
  float m_fogFar = 1000.0f;
};

class IViewResource : public IResource {
 public:
  virtual uint32_t GetPassCount() const = 0;
  virtual IRenderPass* GetPass(uint32_t i) = 0;
  virtual IRenderPass* AddPass(const char16_t* rootNode) = 0;

 protected:
  ~IViewResource() = default;
};

// GetPass and AddPass narrow their return type from IRenderPass to CRenderPass. Code that holds
// this class can therefore call RootNodeName, which the interface does not offer.
class CViewResource final : public CResource<IViewResource, 2> {
 public:
  using CResource::CResource;
  uint32_t GetPassCount() const override { return static_cast<uint32_t>(m_passes.size()); }
  // ErrorOutOfRange when i is not below the count; valid until the next pass is added.
  CRenderPass* GetPass(uint32_t i) override;
  // The new pass gets the index GetPassCount() had before the call. When the vector grows it moves
  // its passes, so pointers from earlier calls go stale; keep indexes instead, which hold because
  // no call here removes a pass.
  CRenderPass* AddPass(const char16_t* rootNode) override { return &m_passes.emplace_back(rootNode); }

 private:
  tq_vector<CRenderPass> m_passes;
};

class ILightResource : public IResource {
 public:
  virtual uint32_t GetLightType() const = 0;
  virtual void SetLightType(uint32_t value) = 0;
  virtual uint32_t GetAttributes() const = 0;
  virtual void SetAttributes(uint32_t value) = 0;
  virtual const ColorRecord& GetColor() const = 0;
  virtual void SetColor(const ColorRecord& colour) = 0;
  virtual float GetSpotAngle() const = 0;
  virtual void SetSpotAngle(float value) = 0;
  virtual float GetIntensity() const = 0;
  virtual void SetIntensity(float value) = 0;
  virtual void GetAttenuation(float& constant, float& linear, float& quadratic) const = 0;
  virtual void SetAttenuation(float constant, float linear, float quadratic) = 0;

 protected:
  ~ILightResource() = default;
};

class CLightResource final : public CResource<ILightResource, 1> {
 public:
  using CResource::CResource;
  uint32_t GetLightType() const override { return m_lightType; }
  void SetLightType(uint32_t value) override { m_lightType = value; }
  uint32_t GetAttributes() const override { return m_attributes; }
  void SetAttributes(uint32_t value) override { m_attributes = value; }
  const ColorRecord& GetColor() const override { return m_colour; }
  // Stores the record as it comes, tag included, so a colour without alpha can replace the default
  // one that has it. Code reading the colour should look at the tag.
  void SetColor(const ColorRecord& colour) override { m_colour = colour; }
  float GetSpotAngle() const override { return m_spotAngle; }
  void SetSpotAngle(float value) override { m_spotAngle = value; }
  float GetIntensity() const override { return m_intensity; }
  void SetIntensity(float value) override { m_intensity = value; }
  // Writes all three outputs in the order SetAttenuation takes them; the array positions 0, 1 and
  // 2 must match in both methods.
  void GetAttenuation(float& constant, float& linear, float& quadratic) const override {
    constant = m_attenuation[0];
    linear = m_attenuation[1];
    quadratic = m_attenuation[2];
  }
  void SetAttenuation(float constant, float linear, float quadratic) override {
    m_attenuation = {constant, linear, quadratic};
  }

 private:
  uint32_t m_lightType = 0;
  uint32_t m_attributes = 1;
  ColorRecord m_colour = MakeRGBAFloat(0.75f, 0.75f, 0.75f, 1.0f);
  // Constant, linear and quadratic factors. In the usual divisor constant + linear·d +
  // quadratic·d², these defaults give 1 at any distance d, so the light does not fade; with a
  // quadratic factor of 0.01 the divisor at d = 10 would be 2.
  std::array<float, 3> m_attenuation{1.0f, 0.0f, 0.0f};
  float m_spotAngle = 0.0f;
  float m_intensity = 1.0f;
};

class ITextureResource : public IResource {
 public:
  virtual uint32_t GetAttributes() const = 0;
  virtual void GetSize(uint32_t& width, uint32_t& height) const = 0;

 protected:
  ~ITextureResource() = default;
};

class CTextureResource final : public CResource<ITextureResource, 4> {
 public:
  using CResource::CResource;
  uint32_t GetAttributes() const override { return m_attributes; }
  void GetSize(uint32_t& width, uint32_t& height) const override {
    width = m_width;
    height = m_height;
  }

 private:
  uint32_t m_attributes = 0;
  uint32_t m_width = 0;
  uint32_t m_height = 0;
};

class IMaterialResource : public IResource {
 public:
  virtual uint32_t GetAttributes() const = 0;
  virtual void SetAttributes(uint32_t value) = 0;
  virtual const ColorRecord& GetAmbient() const = 0;
  virtual void SetAmbient(const ColorRecord& c) = 0;
  virtual const ColorRecord& GetDiffuse() const = 0;
  virtual void SetDiffuse(const ColorRecord& c) = 0;
  virtual const ColorRecord& GetSpecular() const = 0;
  virtual void SetSpecular(const ColorRecord& c) = 0;
  virtual const ColorRecord& GetEmissive() const = 0;
  virtual void SetEmissive(const ColorRecord& c) = 0;
  virtual float GetOpacity() const = 0;
  virtual void SetOpacity(float value) = 0;
  virtual float GetReflectivity() const = 0;
  virtual void SetReflectivity(float value) = 0;

 protected:
  ~IMaterialResource() = default;
};

class CMaterialResource final : public CResource<IMaterialResource, 3> {
 public:
  using CResource::CResource;
  uint32_t GetAttributes() const override { return m_attributes; }
  void SetAttributes(uint32_t value) override { m_attributes = value; }
  // This and the other colour getters return references into the resource, good only while it
  // lives and changed by the matching setter.
  const ColorRecord& GetAmbient() const override { return m_ambient; }
  void SetAmbient(const ColorRecord& c) override { m_ambient = c; }
  const ColorRecord& GetDiffuse() const override { return m_diffuse; }
  void SetDiffuse(const ColorRecord& c) override { m_diffuse = c; }
  const ColorRecord& GetSpecular() const override { return m_specular; }
  void SetSpecular(const ColorRecord& c) override { m_specular = c; }
  const ColorRecord& GetEmissive() const override { return m_emissive; }
  void SetEmissive(const ColorRecord& c) override { m_emissive = c; }
  float GetOpacity() const override { return m_opacity; }
  void SetOpacity(float value) override { m_opacity = value; }
  float GetReflectivity() const override { return m_reflectivity; }
  void SetReflectivity(float value) override { m_reflectivity = value; }

 private:
  uint32_t m_attributes = 0x3F;
  // The four default colours are records without alpha; transparency is kept apart in m_opacity,
  // whose default of 1 is opaque. Only ambient starts as grey, the other three as black.
  ColorRecord m_ambient = MakeRGBFloat(0.75f, 0.75f, 0.75f);
  ColorRecord m_diffuse = MakeRGBFloat(0, 0, 0);
  ColorRecord m_specular = MakeRGBFloat(0, 0, 0);
  ColorRecord m_emissive = MakeRGBFloat(0, 0, 0);
  float m_reflectivity = 0.0f;
  float m_opacity = 1.0f;
};

// One texture layer of a lit texture shader.
struct CTextureLayer {
  // Empty until a name is set. The fields are public and edited in place through the pointer from
  // GetTextureLayer, so no range check stands between a caller and these values.
  WString textureName;
  float intensity = 1.0f;
  uint8_t blendFunction = 0;
  uint8_t blendSource = 0;
  float blendConstant = 0.0f;
  uint8_t textureMode = 0;
  // Both matrices must start as the identity, which leaves coordinates unchanged. Without the
  // initialiser a std::array of floats would be left unset, and an all-zero matrix would send
  // every coordinate to zero.
  Matrix4 transform = IdentityMatrix();
  Matrix4 wrapTransform = IdentityMatrix();
  uint8_t repeat = 0;
};

class ILitTextureShader : public IResource {
 public:
  virtual uint32_t GetAttributes() const = 0;
  virtual void SetAttributes(uint32_t value) = 0;
  virtual float GetAlphaTestReference() const = 0;
  virtual void SetAlphaTestReference(float value) = 0;
  virtual uint32_t GetAlphaTestFunction() const = 0;
  virtual void SetAlphaTestFunction(uint32_t value) = 0;
  virtual uint32_t GetColorBlendFunction() const = 0;
  virtual void SetColorBlendFunction(uint32_t value) = 0;
  virtual uint32_t GetRenderPassFlags() const = 0;
  virtual void SetRenderPassFlags(uint32_t value) = 0;
  virtual uint32_t GetShaderChannels() const = 0;
  virtual void SetShaderChannels(uint32_t value) = 0;
  virtual uint32_t GetAlphaTextureChannels() const = 0;
  virtual void SetAlphaTextureChannels(uint32_t value) = 0;
  virtual CTextureLayer* GetTextureLayer(uint32_t i) = 0;
  virtual const char16_t* GetMaterialName() const = 0;
  virtual void SetMaterialName(const char16_t* name) = 0;

 protected:
  ~ILitTextureShader() = default;
};

// The layers sit in a fixed array inside the object, so a pointer from GetTextureLayer stays good
// for the shader's whole life, unlike a pass pointer, which adding a pass can make stale.
class CLitTextureShader final : public CResource<ILitTextureShader, 0> {
 public:
  static constexpr uint32_t kLayerCount = 8;
  using CResource::CResource;
  uint32_t GetAttributes() const override { return m_attributes; }
  void SetAttributes(uint32_t value) override { m_attributes = value; }
  float GetAlphaTestReference() const override { return m_alphaReference; }
  // Kept within 0..1.
  void SetAlphaTestReference(float value) override;
  uint32_t GetAlphaTestFunction() const override { return m_alphaFunction; }
  void SetAlphaTestFunction(uint32_t value) override { m_alphaFunction = value; }
  uint32_t GetColorBlendFunction() const override { return m_blendFunction; }
  void SetColorBlendFunction(uint32_t value) override { m_blendFunction = value; }
  uint32_t GetRenderPassFlags() const override { return m_renderPassFlags; }
  void SetRenderPassFlags(uint32_t value) override { m_renderPassFlags = value; }
  uint32_t GetShaderChannels() const override { return m_shaderChannels; }
  void SetShaderChannels(uint32_t value) override { m_shaderChannels = value; }
  uint32_t GetAlphaTextureChannels() const override { return m_alphaChannels; }
  void SetAlphaTextureChannels(uint32_t value) override { m_alphaChannels = value; }
  // ErrorOutOfRange for i of 8 and above.
  CTextureLayer* GetTextureLayer(uint32_t i) override;
  // The pointer leads into m_materialName, so it goes stale when SetMaterialName is called. Copy
  // the text if it must outlast that.
  const char16_t* GetMaterialName() const override { return m_materialName.c_str(); }
  // Null clears the link by storing an empty name.
  void SetMaterialName(const char16_t* name) override { m_materialName = name ? name : u""; }

 private:
  uint32_t m_attributes = 1;
  float m_alphaReference = 0.0f;
  uint32_t m_alphaFunction = 0x617;
  uint32_t m_blendFunction = 0x606;
  uint32_t m_renderPassFlags = 0;
  WString m_materialName;
  uint32_t m_shaderChannels = 0;
  uint32_t m_alphaChannels = 0;
  // All kLayerCount layers exist from construction with the CTextureLayer defaults, so indexes 0
  // to 7 can be read before anything is set. There is no count of the layers in use.
  std::array<CTextureLayer, kLayerCount> m_layers;
};

}  // namespace U3D
}  // namespace TQ
