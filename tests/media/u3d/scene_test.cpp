/*
 * Covers nodes, views, resources and palettes, first by themselves, then as LoadScene fills them
 * from fixtures, and last through the media factory. Nodes are linked to their parents directly
 * but to their resources by name, so following a loaded node to its resource takes a second
 * palette lookup. Names used without a declaration matter as much as declared ones: some get a
 * placeholder object, others only an entry.
 */
#include <gtest/gtest.h>

#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/errors.h"
#include "engine/media/u3d/decoders.h"
#include "engine/media/u3d/file_reader.h"
#include "engine/media/u3d/media_3d.h"
#include "engine/media/u3d/nodes.h"
#include "engine/media/u3d/resources.h"
#include "tests/common/engine_error.h"
#include "tests/media/u3d/u3d_test_files.h"

namespace TQ::U3D {
namespace {

using Testing::ErrorOf;
using Testing::FixtureBytes;
using Testing::StreamOf;

// T has to be constructible from a name alone. A node made here goes when the last smart pointer
// to it does, which the parent-lifetime test depends on.
template <class T>
ISmartPtr<T> New(const char16_t* name) {
  return ISmartPtr<T>::Adopt(new T(name));
}

TEST(U3DScene, ParentsChildrenAndTransforms) {
  ISmartPtr<CGroupNode> a = New<CGroupNode>(u"a"), b = New<CGroupNode>(u"b");
  ISmartPtr<CModelNode> child = New<CModelNode>(u"child");
  // AddParent returns the index of the new link. Transforms are kept per link and start as the
  // identity.
  EXPECT_EQ(child->AddParent(a.Get()), 0u);
  Matrix4 m;
  child->GetParentTransform(0, m);
  EXPECT_EQ(m, IdentityMatrix());
  Matrix4 shifted = IdentityMatrix();
  shifted[12] = 5;
  EXPECT_EQ(child->AddParent(b.Get()), 1u);
  child->SetParentTransform(1, shifted);
  EXPECT_EQ(a->GetChildCount(), 1u);
  EXPECT_EQ(a->GetChild(0), child.Get());

  // Removing the first parent moves the second, with its transform, to index 0.
  child->RemoveParent(0);
  ASSERT_EQ(child->GetParentCount(), 1u);
  EXPECT_EQ(child->GetParent(0), b.Get());
  child->GetParentTransform(0, m);
  EXPECT_EQ(m, shifted);
  EXPECT_EQ(a->GetChildCount(), 0u);
  // The unary plus turns each lambda into a plain function pointer, which gives the braced list
  // one element type. With one parent and no children, parent 1 and child 0 are the first indices
  // out of range.
  for (auto call : {+[](IGroupNode* n) { n->GetParent(1); }, +[](IGroupNode* n) { n->RemoveParent(1); },
                    +[](IGroupNode* n) { n->GetChild(0); },
                    +[](IGroupNode* n) {
                      Matrix4 x;
                      n->GetParentTransform(1, x);
                    }})
    EXPECT_EQ(ErrorOf([&] { call(child.Get()); }), ErrorOutOfRange);
  EXPECT_EQ(child->GetNodeType(), NodeModel);
}

TEST(U3DScene, AddParentRefusesCycles) {
  ISmartPtr<CGroupNode> top = New<CGroupNode>(u"top"), middle = New<CGroupNode>(u"middle");
  ISmartPtr<CGroupNode> bottom = New<CGroupNode>(u"bottom");
  middle->AddParent(top.Get());
  bottom->AddParent(middle.Get());
  // The chain runs top, middle, bottom. The three refusals cover a node as its own parent, a loop
  // through two existing links and a loop through one.
  EXPECT_EQ(ErrorOf([&] { top->AddParent(top.Get()); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { top->AddParent(bottom.Get()); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { middle->AddParent(bottom.Get()); }), ErrorInvalidParam);
  // A refused link may leave neither a parent entry on one side nor a child entry on the other.
  EXPECT_EQ(top->GetParentCount(), 0u);
  EXPECT_EQ(bottom->GetChildCount(), 0u);
  // A second path to the same node is no cycle.
  EXPECT_EQ(bottom->AddParent(top.Get()), 1u);
}

TEST(U3DScene, AParentThatGoesDropsItsLinks) {
  ISmartPtr<CGroupNode> child = New<CGroupNode>(u"child");
  {
    // The child's link does not keep the parent alive. The parent is destroyed at the closing
    // brace, and its entry has to vanish from the child, which would otherwise be left with a
    // dangling pointer.
    ISmartPtr<CGroupNode> parent = New<CGroupNode>(u"parent");
    child->AddParent(parent.Get());
  }
  EXPECT_EQ(child->GetParentCount(), 0u);
}

TEST(U3DScene, ViewProjectionRefusesValuesOutOfRange) {
  ISmartPtr<CViewNode> view = New<CViewNode>(u"v");
  IViewProjection* p = view->GetProjection();
  // The setters report success and keep the old value on failure. An angle of 180 is accepted and
  // 180.5 is not; a near clip of 0 and a viewport without width are refused, so the defaults of 1
  // and 1 by 1 are read back.
  EXPECT_TRUE(p->SetFieldOfView(180.0f));
  EXPECT_FALSE(p->SetFieldOfView(180.5f));
  EXPECT_EQ(p->GetFieldOfView(), 180.0f);
  EXPECT_FALSE(p->SetNearClip(0.0f));
  EXPECT_EQ(p->GetNearClip(), 1.0f);
  EXPECT_FALSE(p->SetViewport(tq_rect{0, 0, 0, 5}));
  const tq_rect viewport = p->GetViewport();
  EXPECT_EQ(viewport.width, 1.0);
  EXPECT_EQ(viewport.height, 1.0);
  EXPECT_EQ(p->GetAttributes(), 6u);
  EXPECT_EQ(p->GetFarClip(), 1000.0f);
  EXPECT_EQ(p->GetOrthoHeight(), 200.0f);

  IViewLayer* layer = view->AddBackdrop();
  float sx, sy;
  layer->GetScale(sx, sy);
  EXPECT_EQ(layer->GetBlend(), 1.0f);
  EXPECT_EQ(layer->GetRotation(), 0.0f);
  EXPECT_EQ(sx, 1.0f);
  EXPECT_EQ(sy, 1.0f);
  // Backdrops and overlays are separate lists: the layer added above does not count as an overlay.
  EXPECT_EQ(ErrorOf([&] { view->GetOverlay(0); }), ErrorOutOfRange);
}

TEST(U3DScene, ResourcesDefaultsAndLimits) {
  ISmartPtr<CLitTextureShader> shader = MakeRef<CLitTextureShader>(u"s");
  // Unlike the projection setters, this one clamps to the range 0 to 1: 1.5 becomes 1 and -0.25
  // becomes 0.
  shader->SetAlphaTestReference(1.5f);
  EXPECT_EQ(shader->GetAlphaTestReference(), 1.0f);
  shader->SetAlphaTestReference(-0.25f);
  EXPECT_EQ(shader->GetAlphaTestReference(), 0.0f);
  EXPECT_EQ(ErrorOf([&] { shader->GetTextureLayer(8); }), ErrorOutOfRange);
  EXPECT_EQ(shader->GetAlphaTestFunction(), 0x617u);
  EXPECT_EQ(shader->GetColorBlendFunction(), 0x606u);
  // A null name reads back as an empty string, not as null.
  shader->SetMaterialName(nullptr);
  EXPECT_EQ(WString(shader->GetMaterialName()), u"");

  ISmartPtr<CSceneGraph> scene = MakeRef<CSceneGraph>();
  // Index 6 is the last palette. Past it the graph answers null, whereas texture layers, render
  // passes and palette slots raise ErrorOutOfRange.
  EXPECT_EQ(scene->GetPalette(7), nullptr);
  EXPECT_NE(scene->GetPalette(6), nullptr);
  struct Kind {
    ISmartPtr<IRefObject> object;
    int32_t type;
  };
  // Light resources and the scene graph both answer 1, so the type number alone does not identify
  // a class.
  const Kind kinds[] = {{ISmartPtr<IRefObject>(shader.Get()), 0},
                        {ISmartPtr<IRefObject>(MakeRef<CViewResource>(u"v").Get()), 2},
                        {ISmartPtr<IRefObject>(MakeRef<CMaterialResource>(u"m").Get()), 3},
                        {ISmartPtr<IRefObject>(MakeRef<CTextureResource>(u"t").Get()), 4},
                        {ISmartPtr<IRefObject>(MakeRef<CLightResource>(u"l").Get()), 1},
                        {ISmartPtr<IRefObject>(scene.Get()), 1}};
  for (const Kind& k : kinds) EXPECT_EQ(k.object->GetType(), k.type);

  CPalette palette;
  // Adding a name twice returns the index it already has, and the empty string is a name like any
  // other. An added name has a slot without an object, so GetAt(1) is null while GetAt(2), past
  // the end, is an error.
  EXPECT_EQ(palette.Add(u"x"), 0u);
  EXPECT_EQ(palette.Add(u""), 1u);
  EXPECT_EQ(palette.Add(u"x"), 0u);
  EXPECT_EQ(palette.Find(u"y"), -1);
  EXPECT_FALSE(palette.GetAt(1));
  EXPECT_EQ(ErrorOf([&] { palette.GetAt(2); }), ErrorOutOfRange);
  EXPECT_EQ(ErrorOf([&] { palette.SetAt(2, nullptr); }), ErrorOutOfRange);
}

// GoogleTest builds a new fixture object for each test, so the file is loaded again every time and
// changes made by one test cannot reach another. The scene pointer is borrowed from reader and
// must not be used beyond its lifetime.
class U3DSceneFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ISmartPtr<CMemoryStream> stream = StreamOf(FixtureBytes("scene"));
    reader.LoadScene(stream.Get());
    scene = reader.GetSceneGraph();
  }
  // Null can mean an unknown name, a name without an object or an object of another class. A test
  // that must tell the first two apart asks Find as well.
  template <class T>
  T* Get(uint32_t palette, const char16_t* name) {
    return dynamic_cast<T*>(FindObject(scene->GetPalette(palette), name));
  }
  CFileReader reader;
  CSceneGraph* scene = nullptr;
};

TEST_F(U3DSceneFile, NodesAreLinkedToParentsDeclaredLaterAndToPlaceholders) {
  auto* box = Get<CModelNode>(PaletteNodes, u"Box");
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(box->GetParentCount(), 2u);
  EXPECT_EQ(WString(box->GetParent(0)->GetName()), u"Root");
  EXPECT_EQ(WString(box->GetParent(1)->GetName()), u"Late");
  Matrix4 m;
  box->GetParentTransform(0, m);
  EXPECT_EQ(m[12], 5.0f);
  EXPECT_EQ(m[14], 7.0f);
  EXPECT_EQ(WString(box->GetResourceName()), u"BoxMesh");
  EXPECT_EQ(box->GetVisibility(), 3u);
  // Ghost was only named as a parent: a group without parents of its own.
  auto* ghost = Get<CGroupNode>(PaletteNodes, u"Ghost");
  ASSERT_NE(ghost, nullptr);
  EXPECT_EQ(ghost->GetParentCount(), 0u);
  // The link is entered on both sides, so the placeholder knows its child too.
  EXPECT_EQ(ghost->GetChildCount(), 1u);
  EXPECT_EQ(Get<CGroupNode>(PaletteNodes, u"Root")->GetChildCount(), 3u);
}

TEST_F(U3DSceneFile, LightsViewsAndTheirResources) {
  auto* lamp = Get<CLightNode>(PaletteNodes, u"Lamp");
  ASSERT_NE(lamp, nullptr);
  // Sun was never declared: a light with the defaults.
  auto* sun = Get<CLightResource>(PaletteLights, WString(lamp->GetResourceName()).c_str());
  ASSERT_NE(sun, nullptr);
  EXPECT_EQ(sun->GetColor().tag, ColorTagRGBAFloat);
  EXPECT_EQ(sun->GetColor().GetFloat(0), 0.75f);
  EXPECT_EQ(sun->GetIntensity(), 1.0f);
  auto* bulb = Get<CLightResource>(PaletteLights, u"Bulb");
  ASSERT_NE(bulb, nullptr);
  EXPECT_EQ(bulb->GetLightType(), 2u);
  EXPECT_EQ(bulb->GetColor().GetFloat(1), 0.5f);
  float constant, linear, quadratic;
  bulb->GetAttenuation(constant, linear, quadratic);
  EXPECT_EQ(linear, 0.1f);
  EXPECT_EQ(bulb->GetSpotAngle(), 30.0f);
  EXPECT_EQ(bulb->GetIntensity(), 2.5f);

  struct ViewCase {
    const char16_t* name;
    uint32_t attributes;
    float nearClip, fieldOfView, orthoHeight;
    tq_rect viewport;
    uint32_t backdrops, overlays;
  };
  // The attributes decide which projection value the file carries. Camera has 0 and reads a field
  // of view of 45, leaving the height at its default of 200; Ortho has 2 and reads the height 64
  // instead.
  const ViewCase views[] = {
      {u"Camera", 0, 0.5f, 45.0f, 200.0f, {10, 20, 640, 480}, 1, 0},
      // A near clip of 0 and an empty viewport keep their defaults.
      {u"Ortho", 2, 1.0f, 30.0f, 64.0f, {0, 0, 1, 1}, 0, 2},
      // Attributes 1 have no projection value: the next four values are the viewport.
      {u"Plain", 1, 2.0f, 30.0f, 200.0f, {1, 2, 100, 50}, 0, 0},
  };
  for (const ViewCase& c : views) {
    // The names are char16_t strings, so the trace shows the attributes, which differ in every
    // row.
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.attributes));
    auto* v = Get<CViewNode>(PaletteNodes, c.name);
    ASSERT_NE(v, nullptr);
    IViewProjection* p = v->GetProjection();
    EXPECT_EQ(p->GetAttributes(), c.attributes);
    EXPECT_EQ(p->GetNearClip(), c.nearClip);
    EXPECT_EQ(p->GetFieldOfView(), c.fieldOfView);
    EXPECT_EQ(p->GetOrthoHeight(), c.orthoHeight);
    const tq_rect r = p->GetViewport();
    EXPECT_EQ(r.x, c.viewport.x);
    EXPECT_EQ(r.y, c.viewport.y);
    EXPECT_EQ(r.width, c.viewport.width);
    EXPECT_EQ(r.height, c.viewport.height);
    EXPECT_EQ(v->GetBackdropCount(), c.backdrops);
    EXPECT_EQ(v->GetOverlayCount(), c.overlays);
  }
  IViewLayer* sky = Get<CViewNode>(PaletteNodes, u"Camera")->GetBackdrop(0);
  EXPECT_EQ(WString(sky->GetTextureName()), u"Sky");
  EXPECT_EQ(sky->GetRotation(), 15.0f);
  EXPECT_EQ(sky->GetRegistrationPoint().y, 4.0);
  float sx, sy;
  sky->GetScale(sx, sy);
  EXPECT_EQ(sy, 0.5f);
  // Layer textures are named in the texture palette without objects.
  EXPECT_GE(scene->GetPalette(PaletteTextures)->Find(u"Sky"), 0);
  EXPECT_EQ(Get<CTextureResource>(PaletteTextures, u"Sky"), nullptr);

  auto* camView = Get<CViewResource>(PaletteViews, u"CamView");
  ASSERT_NE(camView, nullptr);
  ASSERT_EQ(camView->GetPassCount(), 2u);
  CRenderPass* pass = camView->GetPass(0);
  EXPECT_EQ(pass->GetRenderAttributes(), 3u);
  EXPECT_EQ(pass->GetFogMode(), 2u);
  EXPECT_EQ(pass->GetFogColor().GetFloat(3), 0.4f);
  // No units in this file: the fog distances stand as written.
  EXPECT_EQ(pass->GetFogNear(), 5.0f);
  EXPECT_EQ(pass->GetFogFar(), 90.0f);
  EXPECT_NE(Get<CGroupNode>(PaletteNodes, u"Nowhere"), nullptr);
  EXPECT_EQ(ErrorOf([&] { camView->GetPass(2); }), ErrorOutOfRange);
  EXPECT_NE(Get<CViewResource>(PaletteViews, u"Flat"), nullptr);
}

TEST_F(U3DSceneFile, MaterialsShadersAndTextures) {
  auto* steel = Get<CMaterialResource>(PaletteMaterials, u"Steel");
  ASSERT_NE(steel, nullptr);
  EXPECT_EQ(steel->GetAttributes(), 0x3Fu);
  EXPECT_EQ(steel->GetDiffuse().tag, ColorTagRGBFloat);
  EXPECT_EQ(steel->GetSpecular().GetFloat(2), 0.9f);
  EXPECT_EQ(steel->GetReflectivity(), 0.25f);
  EXPECT_EQ(steel->GetOpacity(), 0.75f);

  auto* shiny = Get<CLitTextureShader>(PaletteShaders, u"Shiny");
  ASSERT_NE(shiny, nullptr);
  EXPECT_EQ(shiny->GetAlphaTestReference(), 1.0f);
  EXPECT_EQ(shiny->GetAlphaTestFunction(), 0x610u);
  EXPECT_EQ(WString(shiny->GetMaterialName()), u"Chrome");
  // Channels 0x5: layers 0 and 2.
  EXPECT_EQ(shiny->GetTextureLayer(0)->textureName, u"Wood");
  EXPECT_EQ(shiny->GetTextureLayer(0)->blendSource, 2);
  EXPECT_EQ(shiny->GetTextureLayer(0)->transform[13], 6.0f);
  // 0x5 is binary 101, so the bit for layer 1 is clear. The layer can still be fetched but has an
  // empty texture name.
  EXPECT_EQ(shiny->GetTextureLayer(1)->textureName, u"");
  EXPECT_EQ(shiny->GetTextureLayer(2)->textureName, u"Rust");
  EXPECT_EQ(shiny->GetTextureLayer(2)->repeat, 3);
  EXPECT_GE(scene->GetPalette(PaletteMaterials)->Find(u"Chrome"), 0);

  // One texture, whatever its continuations.
  EXPECT_NE(Get<CTextureResource>(PaletteTextures, u"Wood"), nullptr);
  // The mesh itself is not decoded, yet its name is entered in the model palette, so the resource
  // name of Box can be found there.
  EXPECT_EQ(scene->GetPalette(PaletteModels)->Find(u"BoxMesh"), 0);
}

TEST(U3DSceneUnits, FogDistancesFollowTheFilesUnits) {
  ISmartPtr<CMemoryStream> stream = StreamOf(FixtureBytes("units"));
  CFileReader reader;
  reader.LoadScene(stream.Get());
  EXPECT_EQ(reader.GetUnitsScalingFactor(), 2.0);
  auto* view =
      dynamic_cast<CViewResource*>(FindObject(reader.GetSceneGraph()->GetPalette(PaletteViews), u"V"));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetPass(0)->GetFogNear(), 6.0f);
  EXPECT_EQ(view->GetPass(0)->GetFogFar(), 80.0f);
  // The name is found by its UTF-16 form, so letters outside ASCII must be decoded on loading, not
  // copied byte by byte.
  EXPECT_GE(reader.GetSceneGraph()->GetPalette(PaletteNodes)->Find(u"Grüße"), 0);
}

TEST(U3DMedia3D, TheFactoryLoadsScenesAndViewsHoldThem) {
  CAppFactory factory;
  Media3D::I3D* media = factory.GetMedia3D();
  ISmartPtr<CMemoryStream> empty = StreamOf("");
  ISmartPtr<U3D::IScene> nothing = media->LoadScene(empty.Get());
  // An empty stream gives a real scene object, not null.
  auto* emptyScene = dynamic_cast<Media3D::CMedia3DScene*>(nothing.Get());
  ASSERT_NE(emptyScene, nullptr);
  EXPECT_EQ(emptyScene->GetSceneGraph()->GetPalette(0)->GetCount(), 0u);

  ISmartPtr<CMemoryStream> file = StreamOf(FixtureBytes("scene"));
  ISmartPtr<U3D::IScene> scene = media->LoadScene(file.Get());
  CSceneGraph* graph = dynamic_cast<Media3D::CMedia3DScene*>(scene.Get())->GetSceneGraph();
  EXPECT_NE(FindObject(graph->GetPalette(PaletteNodes), u"Box"), nullptr);

  ISmartPtr<Media3D::IView> view = media->CreateView();
  EXPECT_FALSE(view->GetScene());
  view->SetScene(scene.Get());
  // AddRef returns the raised count, so subtracting 1 gives the count before the call, and the
  // Release below restores it.
  const int32_t held = scene->AddRef() - 1;
  scene->Release();
  // Setting the scene that the view already holds must neither add a second reference nor lose the
  // existing one.
  view->SetScene(scene.Get());
  EXPECT_EQ(scene->AddRef() - 1, held);
  scene->Release();
  EXPECT_EQ(view->GetScene(), scene);
  view->SetScene(nullptr);
  EXPECT_FALSE(view->GetScene());

  // A load error reaches the caller of the factory's interface with its code intact, instead of
  // turning into a null or empty scene.
  ISmartPtr<CMemoryStream> bad = StreamOf(FixtureBytes("hostile_cycle"));
  EXPECT_EQ(ErrorOf([&] { media->LoadScene(bad.Get()); }), ErrorInvalidFormat);
}

}  // namespace
}  // namespace TQ::U3D
