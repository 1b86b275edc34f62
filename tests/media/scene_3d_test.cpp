// 3D scenes, views and rich-media contents: the readers' cases as tables over small files,
// objects built through the API and saved (qpdf --check, qpdf's JSON and mutool read the values
// back), and a file laid out as LaTeX's PRC embedding writes it, read as qpdf's JSON shows it
// through the 3D and rich-media annotations and the GoTo3DView action.

#include "engine/media/pdf/scene_3d.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/media/pdf/list_entries.h"
#include "engine/media/pdf/rich_media.h"
#include "engine/pdf/annotations/annot_factory.h"
#include "engine/pdf/annotations/annot_kinds.h"
#include "engine/pdf/annotations/classes/three_d.h"
#include "engine/pdf/document/files/file_ref.h"
#include "engine/pdf/document/navigation/action_kinds.h"
#include "tests/common/engine_error.h"
#include "tests/common/file_bytes.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/pdf/annotations/annot_test_doc.h"

namespace TQ {
namespace PDF {
namespace {

using Test::AnnotFile;
using Test::CAnnotDoc;
using Test::Syntax;
using Testing::ErrorOf;
using Testing::RunProgram;
using Testing::StreamOf;

std::string Narrow(const ISmartPtr<IStr>& text) {
  if (!text) return "(null)";
  std::string out;
  for (char16_t c : text->GetView()) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// "(none)" means there is no view, while a view whose internal name is unset gives "(null)"
// through Narrow, so a failed comparison tells the two apart.
std::string NameOf(I3DView* view) { return view ? Narrow(view->GetInternalName()) : "(none)"; }
std::string NameOf(const ISmartPtr<I3DView>& view) { return NameOf(view.Get()); }
// Serves the annotation and action getters, which return a plain IRefObject. An object that is not
// a 3D view gives "(none)" just as a null pointer does.
std::string NameOf(const ISmartPtr<IRefObject>& view) { return NameOf(dynamic_cast<I3DView*>(view.Get())); }

// The value qpdf's JSON of `path` holds at `steps` from object `number`.
std::string QpdfValue(const std::string& path, uint32_t number, const std::vector<std::string>& steps) {
  // The steps follow the path and the object number as separate arguments: dictionary keys keep
  // their slash and array elements are zero-based decimal texts, such as "/VA", "0", "/IN".
  std::vector<std::string> args = {"python3", std::string(TQ_SOURCE_DIR) + "/tests/media/qpdf_json_path.py",
                                   path, std::to_string(number)};
  args.insert(args.end(), steps.begin(), steps.end());
  // The exit status is not looked at here: a script that fails shows up as a value that differs
  // from the expected one. The trailing newlines are stripped next so that the text can be
  // compared exactly.
  std::string out = RunProgram(args, false).output;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

// A stream of `entries` (object 4) with views named A, B, C (objects 5 to 7) when `views`.
std::string SceneFile(const std::string& entries, bool views = true) {
  // AnnotFile numbers the given objects from 4, which is why the VA array can name 5, 6 and 7 in
  // advance. The three view dictionaries are written even when `views` is false; the stream then
  // just has no VA leading to them. The second, empty list means that the page gets no
  // annotations.
  return AnnotFile({"<< " + std::string(views ? "/VA [5 0 R 6 0 R 7 0 R] " : "") + entries +
                        " /Length 0 >>\nstream\n\nendstream",
                    "<< /IN (A) >>", "<< /IN (B) >>", "<< /IN (C) >>"},
                   {});
}

// Relies on the layout of SceneFile, where the scene's stream is object 4.
ISmartPtr<C3DScene> SceneOf(CAnnotDoc& doc) { return Get3DScene(doc.Stream(4)); }

// The record is zeroed first, then tagged as floating-point RGB, with components 0, 1 and 2 as
// red, green and blue in the range 0 to 1.
ColorRecord Rgb(float r, float g, float b) {
  ColorRecord color{};
  color.tag = ColorTagRGBFloat;
  color.SetFloat(0, r);
  color.SetFloat(1, g);
  color.SetFloat(2, b);
  return color;
}

// Prints the first three components whatever the record's tag says. "%g" rounds to six significant
// digits, so the float nearest to 0.2 prints as "0.2" and 1 as "1", which lets the tests compare
// texts instead of inexact floats. A null colour gives "(null)", distinct from black, "0 0 0".
std::string Components(const ColorRecord* color) {
  if (!color) return "(null)";
  char text[64];
  std::snprintf(text, sizeof text, "%g %g %g", color->GetFloat(0), color->GetFloat(1), color->GetFloat(2));
  return text;
}

// Reads a render mode from each name in a table, then checks the setter over its range. A longer
// name falls back to the mode its beginning spells: "SolidX" reads as Solid (0) and "TransparentB"
// as Transparent (2), while "TransparentBoundingB" is already long enough for mode 5. Names that
// match nothing, "Sol" and the empty one among them, read as 15.
TEST(Media3D, RenderModeNamesAreReadByTheirLeadingCharacters) {
  // `name` is the Subtype of the RM dictionary without its slash, and `mode` the number
  // GetRenderMode should give for it.
  struct Case {
    const char* name;
    int32_t mode;
  };
  // Short and cut names are read within their length: none of them reads past its end.
  const Case cases[] = {
      {"Solid", 0},
      {"SolidWireframe", 1},
      {"SolidOutline", 13},
      {"SolidX", 0},
      {"Transparent", 2},
      {"TransparentWireframe", 3},
      {"TransparentBoundingBox", 5},
      {"TransparentBoundingBoxOutline", 6},
      {"TransparentW", 2},
      {"TransparentB", 2},
      {"TransparentBoundingB", 5},
      {"TransparentBoundingBoxO", 6},
      {"BoundingBox", 4},
      {"Wireframe", 7},
      {"ShadedWireframe", 8},
      {"HiddenWireframe", 9},
      {"Vertices", 10},
      {"ShadedVertices", 11},
      {"Illustration", 12},
      {"ShadedIllustration", 14},
      {"ShadedWire", 15},
      {"Shaded", 15},
      {"Sol", 15},
      {"", 15},
      {"Unknown", 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh file per case keeps the results independent. The empty name is written as a lone
    // slash, which PDF syntax accepts as a name of no characters.
    CAnnotDoc doc(AnnotFile({std::string("<< /RM << /Subtype /") + c.name + " >> >>"}, {}));
    ISmartPtr<C3DView> view = Get3DView(static_cast<IDictionary*>(doc.Object(4)));
    EXPECT_EQ(view->GetRendering()->GetRenderMode(), c.mode);
  }
  // Every mode written reads back as itself.
  CAnnotDoc doc(AnnotFile({"<< >>"}, {}));
  ISmartPtr<C3DView> view = Get3DView(static_cast<IDictionary*>(doc.Object(4)));
  // One view takes all the modes in turn, starting from an empty dictionary, so the first pass
  // also covers creating RM and the later ones replacing a mode already there.
  for (int32_t mode = 0; mode <= 14; ++mode) {
    view->GetRendering()->SetRenderMode(mode);
    EXPECT_EQ(view->GetRendering()->GetRenderMode(), mode);
  }
  // 15 is what an unrecognised name reads as, but it cannot be written. -1 and 15 are the
  // neighbours of the accepted range 0 to 14, and 100 lies well outside it.
  for (int32_t mode : {-1, 15, 100})
    EXPECT_EQ(ErrorOf([&] { view->GetRendering()->SetRenderMode(mode); }), ErrorInvalidParam) << mode;
}

// Follows the optional RM entries through defaults, clamping and mode changes. Which colours a
// rendering may hold depends on its mode, so changing the mode can remove entries, and setting a
// colour that the mode does not use is refused with ErrorInvalidUse.
TEST(Media3D, RenderingDefaultsColoursAndModeChanges) {
  // Object 4 has no RM at all, 5 has both colours in RGB, 6 has a grey face colour beside a green
  // background, and 7 has an RGB face colour with a single component.
  CAnnotDoc doc(AnnotFile({"<< >>",
                           "<< /RM << /Subtype /Illustration /FC [/DeviceRGB 1 0.5 0] "
                           "/AC [/DeviceRGB 0 0 1] >> >>",
                           "<< /RM << /Subtype /Illustration /FC [/DeviceGray 1] >> /BG << /C [0 1 0] >> >>",
                           "<< /RM << /Subtype /Illustration /FC [/DeviceRGB 1] >> >>"},
                          {}));
  ISmartPtr<C3DView> plain = Get3DView(static_cast<IDictionary*>(doc.Object(4)));
  I3DRendering* rendering = plain->GetRendering();
  // With no RM the getters still answer: mode 15, opacity 0.5, crease angle 45 and a black
  // auxiliary colour. The face colour is the exception and is null.
  EXPECT_EQ(rendering->GetRenderMode(), 15);
  EXPECT_EQ(rendering->GetRenderOpacity(), 0.5);
  EXPECT_EQ(rendering->GetCreaseValue(), 45);
  EXPECT_EQ(Components(rendering->GetAuxiliaryColor()), "0 0 0");
  EXPECT_EQ(Components(rendering->GetFaceColor()), "(null)");
  // The view had no RM until now; this first setter creates the dictionary that the next check
  // reads.
  rendering->SetRenderMode(0);
  EXPECT_EQ(Syntax(plain->GetDictionary()->GetDictionary("RM"), "Subtype"), "/Solid");
  // Opacity is clamped to 0..1 rather than refused: 1.7 is stored as 1 and -0.2 as 0.
  rendering->SetRenderOpacity(1.7);
  EXPECT_EQ(rendering->GetRenderOpacity(), 1);
  rendering->SetRenderOpacity(-0.2);
  EXPECT_EQ(rendering->GetRenderOpacity(), 0);
  rendering->SetCreaseValue(30);
  EXPECT_EQ(rendering->GetCreaseValue(), 30);
  // The mode is Solid since the call above, and that mode takes no face colour. The error is
  // ErrorInvalidUse rather than ErrorInvalidParam, because the colour itself is valid and the
  // state is what forbids it.
  EXPECT_EQ(ErrorOf([&] { rendering->SetFaceColor(Rgb(1, 0, 0)); }), ErrorInvalidUse);

  ISmartPtr<C3DView> drawn = Get3DView(static_cast<IDictionary*>(doc.Object(5)));
  I3DRendering* illustration = drawn->GetRendering();
  EXPECT_EQ(Components(illustration->GetFaceColor()), "1 0.5 0");
  EXPECT_EQ(Components(illustration->GetAuxiliaryColor()), "0 0 1");
  // Solid draws no faces of its own colour: FC goes, AC stays.
  illustration->SetRenderMode(0);
  // This pointer is read again after the later mode change, so the checks depend on SetRenderMode
  // editing the RM dictionary in place instead of putting a new one under the key.
  IDictionary* rm = drawn->GetDictionary()->GetDictionary("RM");
  EXPECT_EQ(Syntax(rm, "FC"), "(none)");
  EXPECT_NE(Syntax(rm, "AC"), "(none)");
  EXPECT_EQ(Components(illustration->GetFaceColor()), "(null)");
  // The transparent bounding box has no auxiliary colour.
  illustration->SetRenderMode(5);
  EXPECT_EQ(Syntax(rm, "AC"), "(none)");
  EXPECT_EQ(Components(illustration->GetAuxiliaryColor()), "(null)");
  // Mode 5 is the reverse of Solid: the auxiliary colour is refused here, while the face colour
  // set next is accepted and written as FC.
  EXPECT_EQ(ErrorOf([&] { illustration->SetAuxiliaryColor(Rgb(1, 1, 1)); }), ErrorInvalidUse);
  // Quarters are exact in binary floating point, so the written array can be compared digit for
  // digit.
  illustration->SetFaceColor(Rgb(0.25f, 0.5f, 0.75f));
  EXPECT_EQ(Syntax(rm, "FC"), "[/DeviceRGB .25 .5 .75]");
  EXPECT_EQ(Components(illustration->GetFaceColor()), "0.25 0.5 0.75");

  // A face colour in another space reads as none: the background stands in for it.
  ISmartPtr<C3DView> gray = Get3DView(static_cast<IDictionary*>(doc.Object(6)));
  // The FC of object 6 is DeviceGray, so the result is the view's BG colour [0 1 0]. That BG names
  // no colour space and its three numbers are taken as RGB.
  EXPECT_EQ(Components(gray->GetRendering()->GetFaceColor()), "0 1 0");
  ISmartPtr<C3DView> shortArray = Get3DView(static_cast<IDictionary*>(doc.Object(7)));
  // Components missing from the array count as 0: [/DeviceRGB 1] gives 1 0 0.
  EXPECT_EQ(Components(shortArray->GetRendering()->GetFaceColor()), "1 0 0");
}

// Covers the view's background, lighting scheme, camera matrix, orbit distance and names: the
// defaults of an empty view, the conversion of colours stored in other spaces, and the arguments
// that the setters refuse.
TEST(Media3D, BackgroundLightingAndViewEntries) {
  CAnnotDoc doc(
      AnnotFile({"<< >>", "<< /BG << /C [0.5] /CS /DeviceGray /EA true >> /LS << /Subtype /Cube >> >>",
                 "<< /BG << /C [0 0 0 1] /CS /DeviceCMYK >> /MS /U /C2W [1 2 3] /CO -1 >>"},
                {}));
  ISmartPtr<C3DView> view = Get3DView(static_cast<IDictionary*>(doc.Object(4)));
  // Without BG the background is white and does not cover the entire annotation.
  EXPECT_EQ(Components(view->GetBackground()->GetBackgroundColor()), "1 1 1");
  EXPECT_FALSE(view->GetBackground()->GetEntireAnnotation());
  view->GetBackground()->SetBackgroundColor(Rgb(0, 0.5f, 1));
  // The whole dictionary is compared, so this also shows that setting a colour writes C and CS and
  // nothing else; EA appears once it is set.
  EXPECT_EQ(Syntax(view->GetDictionary(), "BG"), "<</C[0 .5 1]/CS/DeviceRGB>>");
  EXPECT_EQ(Components(view->GetBackground()->GetBackgroundColor()), "0 0.5 1");
  view->GetBackground()->SetEntireAnnotation(true);
  EXPECT_TRUE(view->GetBackground()->GetEntireAnnotation());

  ISmartPtr<C3DView> gray = Get3DView(static_cast<IDictionary*>(doc.Object(5)));
  // The single grey value 0.5 is spread over all three components.
  EXPECT_EQ(Components(gray->GetBackground()->GetBackgroundColor()), "0.5 0.5 0.5");
  EXPECT_TRUE(gray->GetBackground()->GetEntireAnnotation());
  ISmartPtr<C3DView> cmyk = Get3DView(static_cast<IDictionary*>(doc.Object(6)));
  // CMYK 0 0 0 1 is black, but its exact RGB values depend on the conversion. The check therefore
  // only asks that the sum stays below 0.9, an average under 0.3 per component, where white would
  // give 3.
  const ColorRecord* black = cmyk->GetBackground()->GetBackgroundColor();
  EXPECT_LT(black->GetFloat(0) + black->GetFloat(1) + black->GetFloat(2), 0.9f);

  struct Scheme {
    const char* name;
    int32_t scheme;
  };
  // 12 stands for a scheme that is not recognised. "CAD" and "Cad" both give 10, and "No" gives 12
  // because it is too short to count as "None".
  const Scheme schemes[] = {{"Artwork", 0}, {"None", 1},    {"White", 2},     {"Day", 3}, {"Night", 4},
                            {"Hard", 5},    {"Primary", 6}, {"Blue", 7},      {"Red", 8}, {"Cube", 9},
                            {"CAD", 10},    {"Cad", 10},    {"Headlamp", 11}, {"No", 12}, {"Xyz", 12}};
  for (const Scheme& s : schemes) {
    SCOPED_TRACE(s.name);
    CAnnotDoc file(AnnotFile({std::string("<< /LS << /Subtype /") + s.name + " >> >>"}, {}));
    EXPECT_EQ(Get3DView(static_cast<IDictionary*>(file.Object(4)))->GetLightingScheme()->GetScheme(),
              s.scheme);
  }
  // A view without LS reads like one with an unknown scheme, 12; the second view carries /Cube and
  // reads as 9.
  EXPECT_EQ(view->GetLightingScheme()->GetScheme(), 12);
  EXPECT_EQ(gray->GetLightingScheme()->GetScheme(), 9);
  // 0 to 11 can be written and read back. 12 is a result of reading alone and is refused below, as
  // 15 is for render modes.
  for (int32_t scheme = 0; scheme <= 11; ++scheme) {
    view->GetLightingScheme()->SetScheme(scheme);
    EXPECT_EQ(view->GetLightingScheme()->GetScheme(), scheme);
  }
  EXPECT_EQ(ErrorOf([&] { view->GetLightingScheme()->SetScheme(12); }), ErrorInvalidParam);

  // The camera is read only under MS /M; writing it sets MS.
  double matrix[12] = {};
  // Object 6 has MS /U and a C2W of just three numbers, so there is no camera to hand out and the
  // getter returns false.
  EXPECT_FALSE(cmyk->GetCameraMatrix(matrix));
  // Twelve numbers in the order of C2W: nine for the rotation, here the identity, then the
  // translation 4, 5, 6 at indices 9 to 11.
  const double camera[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 4, 5, 6};
  cmyk->SetCameraMatrix(camera);
  EXPECT_EQ(Syntax(cmyk->GetDictionary(), "MS"), "/M");
  ASSERT_TRUE(cmyk->GetCameraMatrix(matrix));
  // Indices 9 and 11 are the first and last numbers of the translation, enough to show that the
  // tail of the array arrives in order.
  EXPECT_EQ(matrix[9], 4);
  EXPECT_EQ(matrix[11], 6);
  double orbit = 0;
  // The getter hands out the -1 that the file holds, although the setter below refuses a negative
  // distance.
  EXPECT_TRUE(cmyk->GetCenterOfOrbit(orbit));
  EXPECT_EQ(orbit, -1);
  EXPECT_EQ(ErrorOf([&] { cmyk->SetCenterOfOrbit(-0.5, false); }), ErrorInvalidParam);
  // With true as the second argument the orbit distance is unset and the 0 beside it is not
  // stored: the getter then reports that there is none.
  cmyk->SetCenterOfOrbit(0, true);
  EXPECT_FALSE(cmyk->GetCenterOfOrbit(orbit));
  EXPECT_EQ(ErrorOf([&] { cmyk->SetInternalName(nullptr); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { cmyk->SetExternalName(nullptr); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { cmyk->SetOverlay(nullptr); }), ErrorInvalidParam);
  // The refused setters above left nothing behind, so the overlay and the internal name are still
  // absent.
  EXPECT_FALSE(cmyk->GetOverlay());
  EXPECT_EQ(Narrow(cmyk->GetInternalName()), "(null)");
}

// Reads DV in each form it can take: a position name, a view's internal name, an index, a
// reference to a view and a value of a wrong type. It then checks that SetDefaultView accepts
// views of its own scene alone.
TEST(Media3D, DefaultViewOfTheScene) {
  struct Case {
    const char* dv;
    const char* view;
  };
  // The views are A, B, C. /D and the boolean both give the first view, but a missing DV gives
  // none. Indices count from zero, so 1 is B, while 5 and -1 fall outside and give none, as does
  // the unknown name (Z).
  const Case cases[] = {
      {"/DV /L", "C"},       {"/DV /F", "A"},   {"/DV /D", "A"},     {"/DV (B)", "B"},
      {"/DV (Z)", "(none)"}, {"/DV 1", "B"},    {"/DV 5", "(none)"}, {"/DV -1", "(none)"},
      {"/DV 6 0 R", "B"},    {"/DV true", "A"}, {"", "(none)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dv);
    CAnnotDoc doc(SceneFile(c.dv));
    EXPECT_EQ(NameOf(SceneOf(doc)->GetDefaultView()), c.view);
  }
  CAnnotDoc doc(SceneFile(""));
  ISmartPtr<C3DScene> scene = SceneOf(doc);
  // GetNextView(nullptr) gives the first view, so the nested call gives the second, B.
  ISmartPtr<I3DView> b = scene->GetNextView(scene->GetNextView(nullptr).Get());
  scene->SetDefaultView(b.Get());
  // The default is stored as the view's index in VA, not as its name or a reference.
  EXPECT_EQ(Syntax(scene->GetDictionary(), "DV"), "1");
  EXPECT_EQ(ErrorOf([&] { scene->SetDefaultView(nullptr); }), ErrorInvalidParam);
  // The second document has the same layout and the same view names, so the refusal below must
  // come from the identity of the view and not from its name.
  CAnnotDoc other(SceneFile(""));
  ISmartPtr<C3DScene> foreign = SceneOf(other);
  EXPECT_EQ(ErrorOf([&] { scene->SetDefaultView(foreign->GetNextView(nullptr).Get()); }), ErrorInvalidParam);
  // A view of another scene has no next view here.
  EXPECT_FALSE(scene->GetNextView(foreign->GetNextView(nullptr).Get()));
}

// Takes one scene through its type, its script, its model data and its list of views. The parts
// share the same scene object, so their order matters: the view checks at the end empty the list
// for good.
TEST(Media3D, SceneKindsScriptsDataAndViews) {
  struct Kind {
    const char* subtype;
    int32_t kind;
  };
  // The match is case-sensitive: /PRC is 2 while /prc counts as unknown, 0, like a missing
  // Subtype.
  const Kind kinds[] = {
      {"/Subtype /U3D", 1}, {"/Subtype /PRC", 2}, {"/Subtype /prc", 0}, {"/Subtype /X", 0}, {"", 0}};
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.subtype);
    CAnnotDoc doc(SceneFile(k.subtype, false));
    EXPECT_EQ(SceneOf(doc)->GetSceneType(), k.kind);
  }
  CAnnotDoc doc(SceneFile("/Subtype /U3D"));
  ISmartPtr<C3DScene> scene = SceneOf(doc);
  scene->SetSceneType(2);
  EXPECT_EQ(Syntax(scene->GetDictionary(), "Subtype"), "/PRC");
  // Going back to U3D first makes the next step meaningful: the /PRC found after SetSceneType(7)
  // must come from that call and not from the earlier one with 2.
  scene->SetSceneType(1);
  EXPECT_EQ(Syntax(scene->GetDictionary(), "Subtype"), "/U3D");
  scene->SetSceneType(7);
  EXPECT_EQ(Syntax(scene->GetDictionary(), "Subtype"), "/PRC");
  // 0 is what an unknown Subtype reads as, and unlike 7 it is refused on writing.
  EXPECT_EQ(ErrorOf([&] { scene->SetSceneType(0); }), ErrorInvalidParam);

  EXPECT_FALSE(scene->GetOnInstantiate());
  // The script is stored as a separate compressed stream under OnInstantiate; passing null later
  // removes the entry, and the getter returns null again.
  scene->SetOnInstantiate(u"host.console.println('ready');");
  EXPECT_EQ(Narrow(scene->GetOnInstantiate()), "host.console.println('ready');");
  EXPECT_EQ(Syntax(scene->GetDictionary()->GetStream("OnInstantiate"), "Filter"), "/FlateDecode");
  scene->SetOnInstantiate(nullptr);
  EXPECT_FALSE(scene->GetOnInstantiate());

  const std::string model(3000, 'm');
  ISmartPtr<CMemoryStream> source = StreamOf(model);
  scene->WriteData(source.Get());
  EXPECT_EQ(Syntax(scene->GetDictionary(), "Filter"), "/FlateDecode");
  // Reading back goes through decompression, so the size to expect is the 3000 bytes of the model
  // and not that of the compressed stream. The check compares the length alone.
  ISmartPtr<CMemoryStream> back = CMemoryStream::Create();
  scene->ReadData(back.Get());
  EXPECT_EQ(back->GetSize(), model.size());

  // Views: walking, the last one, names that repeat, removing.
  EXPECT_EQ(scene->Get3DViewCount(), 3u);
  // Three nested steps from null reach the third view, C, and the step after the last one gives
  // null rather than an error.
  ISmartPtr<I3DView> c = scene->GetNextView(scene->GetNextView(scene->GetNextView(nullptr).Get()).Get());
  EXPECT_EQ(NameOf(c), "C");
  EXPECT_FALSE(scene->GetNextView(c.Get()));
  // The new view goes to the end of the list and gets a name the first view already has. The
  // lookup must then return the added one, so among equal names the later view wins.
  ISmartPtr<I3DView> added = scene->AddView();
  added->SetInternalName(u"A");
  EXPECT_EQ(scene->Find3DViewByName(u"A"), dynamic_cast<C3DView*>(added.Get()));
  EXPECT_EQ(scene->Find3DViewByName(u"Q"), nullptr);
  scene->RemoveView(added.Get());
  EXPECT_EQ(scene->Get3DViewCount(), 3u);
  // Null means every view: the whole VA array goes, not just its elements.
  scene->RemoveView(nullptr);
  EXPECT_EQ(Syntax(scene->GetDictionary(), "VA"), "(none)");
  // Starting from null on an empty list simply gives no view, whereas asking for the successor of
  // a view that is no longer listed is an error. The smart pointer `c` still holds the removed
  // view, so passing it stays valid.
  EXPECT_FALSE(scene->GetNextView(nullptr));
  EXPECT_EQ(ErrorOf([&] { scene->GetNextView(c.Get()); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { scene->RemoveView(c.Get()); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { scene->ReadData(nullptr); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { scene->WriteData(nullptr); }), ErrorInvalidParam);
}

// Measures, cross sections and nodes are lists in the view's dictionary under MA, SA and NA. They
// follow the same rules as the scene's views: null starts a walk, null removes all, and an element
// that is not listed is refused.
TEST(Media3D, MeasurementsCrossSectionsAndNodes) {
  CAnnotDoc doc(AnnotFile({"<< /MA [<< /Subtype /LD3 /TRL (10 mm) >> << /Subtype /3DC >>] >>"}, {}));
  ISmartPtr<C3DView> view = Get3DView(static_cast<IDictionary*>(doc.Object(4)));
  ISmartPtr<I3DMeasure> first = view->GetNextMeasure(nullptr);
  // An ASSERT, because the following lines dereference the pointer.
  ASSERT_TRUE(first);
  EXPECT_EQ(first->GetMeasureType(), 0);
  EXPECT_EQ(Narrow(first->GetMeasureText()), "10 mm");
  ISmartPtr<I3DMeasure> second = view->GetNextMeasure(first.Get());
  EXPECT_EQ(second->GetMeasureType(), 4);
  EXPECT_FALSE(view->GetNextMeasure(second.Get()));
  struct Kind {
    const char* subtype;
    int32_t kind;
  };
  // Subtypes are matched by their leading characters: "RD3x" still reads as 3, while "RD" is too
  // short and gives 5, the value for unknown. The two kinds not listed here, 0 for LD3 and 4 for
  // 3DC, come from the MA array above.
  const Kind kinds[] = {{"/Subtype /PD3", 1}, {"/Subtype /AD3", 2}, {"/Subtype /RD3x", 3},
                        {"/Subtype /RD", 5},  {"/Subtype /XYZ", 5}, {"", 5}};
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.subtype);
    CAnnotDoc file(AnnotFile({std::string("<< ") + k.subtype + " >>"}, {}));
    // The measure is made straight from its dictionary, with no view around it, since its kind
    // depends on the dictionary alone.
    ISmartPtr<C3DMeasure> measure =
        GetOrCreateDocObject<C3DMeasure>(static_cast<IDictionary*>(file.Object(4)));
    EXPECT_EQ(measure->GetMeasureType(), k.kind);
  }
  for (int32_t kind = 0; kind <= 4; ++kind) {
    second->SetMeasureType(kind);
    EXPECT_EQ(second->GetMeasureType(), kind);
  }
  // 5 can be read but not written; the accepted kinds are 0 to 4.
  EXPECT_EQ(ErrorOf([&] { second->SetMeasureType(5); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { second->SetMeasureText(nullptr); }), ErrorInvalidParam);

  // Removing the only element removes the array; elements not there are refused.
  view->RemoveMeasure(first.Get());
  // The object is still alive through `first`, but the view no longer lists it, so it can neither
  // continue a walk nor be removed again.
  EXPECT_EQ(ErrorOf([&] { view->GetNextMeasure(first.Get()); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { view->RemoveMeasure(first.Get()); }), ErrorInvalidParam);
  view->RemoveMeasure(second.Get());
  EXPECT_EQ(Syntax(view->GetDictionary(), "MA"), "(none)");
  EXPECT_FALSE(view->GetNextMeasure(nullptr));
  EXPECT_EQ(ErrorOf([&] { view->GetNextMeasure(second.Get()); }), ErrorInvalidParam);

  ISmartPtr<I3DCrossSection> section = view->AddCrossSection();
  // This node is kept for the later calls. The second one is added without being kept, so that
  // `node` has a successor to find.
  ISmartPtr<I3DNode> node = view->AddNode();
  view->AddNode();
  EXPECT_EQ(Syntax(view->GetDictionary(), "SA"), "[<</Type/3DCrossSection>>]");
  EXPECT_EQ(Syntax(view->GetDictionary(), "NA"), "[<</Type/3DNode>><</Type/3DNode>>]");
  EXPECT_TRUE(view->GetNextNode(node.Get()));
  // Walking hands out the very object that AddCrossSection returned, not a second object over the
  // same dictionary.
  EXPECT_EQ(view->GetNextCrossSection(nullptr).Get(), section.Get());
  view->RemoveNode(nullptr);
  EXPECT_EQ(Syntax(view->GetDictionary(), "NA"), "(none)");
  EXPECT_EQ(ErrorOf([&] { view->RemoveNode(node.Get()); }), ErrorInvalidParam);
  EXPECT_FALSE(view->GetNodesRestore());
  view->SetNodesRestore(true);
  EXPECT_TRUE(view->GetNodesRestore());
}

// An annotation's 3DD either is the scene's stream or names a 3DRef dictionary, the holder, whose
// own 3DD is the scene. GetScene serves the first form and GetSharedScene the second; each gives
// null for the other form when asked just to read, and fails when asked to create.
TEST(Media3D, SharedScenesAndTheAnnotationsScene) {
  // The annotation objects are 4, 5 and 8, reached as Annot(0), Annot(1) and Annot(2). The first
  // has no 3DD, the second leads over holder 6 to scene 7, and the third leads to holder 9, which
  // is empty.
  CAnnotDoc doc(AnnotFile(
      {"<< /Type /Annot /Subtype /3D /Rect [0 0 100 100] >>",
       "<< /Type /Annot /Subtype /3D /Rect [0 0 100 100] /3DD 6 0 R >>", "<< /Type /3DRef /3DD 7 0 R >>",
       "<< /Type /3D /Subtype /U3D /VA [<< /IN (only) >>] /Length 0 >>\nstream\n\nendstream",
       "<< /Type /Annot /Subtype /3D /Rect [0 0 100 100] /3DD 9 0 R >>", "<< /Type /3DRef >>"},
      {4, 5, 8}));
  auto* fresh = dynamic_cast<I3DArtwork*>(CreateAnnotObject(doc.Annot(0), 0));
  ASSERT_TRUE(fresh);
  // With false nothing is created, so an annotation without 3DD has no scene and therefore no view
  // either.
  EXPECT_FALSE(fresh->GetScene(false));
  EXPECT_FALSE(fresh->GetView());
  ISmartPtr<IRefObject> made = fresh->GetScene(true);
  ASSERT_TRUE(dynamic_cast<I3DScene*>(made.Get()));
  EXPECT_EQ(Syntax(doc.Annot(0)->GetStream("3DD"), "Type"), "/3D");
  // The scene made by the creating call is the same object that later reads return.
  EXPECT_EQ(made.Get(), fresh->GetScene(false).Get());
  // 3DD now holds a scene directly, and a holder is not allowed to replace it.
  EXPECT_EQ(ErrorOf([&] { fresh->GetSharedScene(true); }), ErrorInvalidParam);
  EXPECT_FALSE(fresh->GetSharedScene(false));

  // Through a holder: the annotation's view is the holder's scene's default (none: its first).
  auto* shared = dynamic_cast<I3DArtwork*>(CreateAnnotObject(doc.Annot(1), 0));
  ASSERT_TRUE(shared);
  EXPECT_FALSE(shared->GetScene(false));
  EXPECT_EQ(ErrorOf([&] { shared->GetScene(true); }), ErrorInvalidParam);
  // The smart pointer keeps the holder alive; `holder` below is a plain pointer into it and must
  // not outlive it.
  ISmartPtr<IRefObject> holderObject = shared->GetSharedScene(false);
  auto* holder = dynamic_cast<I3DSharedScene*>(holderObject.Get());
  ASSERT_TRUE(holder);
  ISmartPtr<I3DScene> scene = holder->GetScene(false);
  ASSERT_TRUE(scene);
  EXPECT_EQ(scene->GetSceneType(), 1);
  // The annotation has no 3DV and the scene has no DV, so no view is chosen even though the scene
  // has one.
  EXPECT_FALSE(shared->GetView());
  // With 3DV set to the name F the lookup goes through the holder to its scene, whose first and
  // sole view is named "only".
  doc.Annot(1)->Set("3DV", doc.Factory()->CreateName("F", true, false));
  EXPECT_EQ(NameOf(shared->GetView()), "only");

  auto* empty = dynamic_cast<I3DArtwork*>(CreateAnnotObject(doc.Annot(2), 0));
  ISmartPtr<IRefObject> emptyHolder = empty->GetSharedScene(false);
  auto* blank = dynamic_cast<I3DSharedScene*>(emptyHolder.Get());
  ASSERT_TRUE(blank);
  EXPECT_FALSE(blank->GetScene(false));
  ISmartPtr<I3DScene> created = blank->GetScene(true);
  ASSERT_TRUE(created);
  EXPECT_EQ(Syntax(doc.Annot(2)->GetDictionary("3DD")->GetStream("3DD"), "Type"), "/3D");
  // The scene of the second annotation's holder is put into the third's, so both holders now lead
  // to one scene object.
  blank->SetScene(scene.Get());
  EXPECT_EQ(blank->GetScene(false).Get(), scene.Get());
  // A holder is not a scene, so it is refused, while null is accepted and removes the 3DD entry.
  EXPECT_EQ(ErrorOf([&] { blank->SetScene(holder); }), ErrorInvalidParam);
  blank->SetScene(nullptr);
  EXPECT_EQ(Syntax(doc.Annot(2)->GetDictionary("3DD"), "3DD"), "(none)");
  // An entry of the wrong type, here an integer, is reported as an error; a missing entry gave
  // null above.
  doc.Annot(2)->GetDictionary("3DD")->Set("3DD", doc.Factory()->CreateInteger(3));
  EXPECT_EQ(ErrorOf([&] { blank->GetScene(false); }), ErrorInvalidParam);

  EXPECT_EQ(ErrorOf([&] { fresh->SetView(nullptr); }), ErrorInvalidParam);
  // The holder is a valid object but not a 3D view, and it is refused just like null.
  EXPECT_EQ(ErrorOf([&] { fresh->SetView(holder); }), ErrorInvalidParam);
}

// Covers the ways in which an annotation's 3DV entry selects a view, with the annotation's 3DD
// being the scene's stream itself.
TEST(Media3D, TheAnnotationsViewEntry) {
  struct Case {
    const char* entry;
    const char* view;
  };
  // The scene's DV is 1, so /D and a missing 3DV both give the default B rather than the first
  // view. An index or name that the scene lacks and the unknown name /N give none. A dictionary
  // written in place is a view by itself and need not be listed in VA.
  const Case cases[] = {
      {"/3DV /L", "C"},      {"/3DV /F", "A"},
      {"/3DV /D", "B"},      {"", "B"},
      {"/3DV 0", "A"},       {"/3DV 5", "(none)"},
      {"/3DV (C)", "C"},     {"/3DV (Q)", "(none)"},
      {"/3DV /N", "(none)"}, {"/3DV << /IN (own) >>", "own"},
      {"/3DV 6 0 R", "B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    // Object 4 is the scene, 5 to 7 are its views and 8 is the annotation, the one object listed
    // on the page.
    CAnnotDoc doc(AnnotFile(
        {"<< /VA [5 0 R 6 0 R 7 0 R] /DV 1 /Length 0 >>\nstream\n\nendstream", "<< /IN (A) >>",
         "<< /IN (B) >>", "<< /IN (C) >>",
         std::string("<< /Type /Annot /Subtype /3D /Rect [0 0 10 10] /3DD 4 0 R ") + c.entry + " >>"},
        {8}));
    auto* artwork = dynamic_cast<I3DArtwork*>(CreateAnnotObject(doc.Annot(0), 0));
    ASSERT_TRUE(artwork);
    EXPECT_EQ(NameOf(artwork->GetView()), c.view);
  }
}

TEST(Media3D, GoTo3DViewHandsOutTheTargetsViews) {
  struct Case {
    const char* v;
    const char* view;
  };
  // Unlike an annotation's 3DV, the action's V does not accept the name /F, and a missing V gives
  // no view instead of a default. With three views, index 2 is the last one and 3 is just past the
  // end.
  const Case cases[] = {{"/V 2", "C"},
                        {"/V 3", "(none)"},
                        {"/V (A)", "A"},
                        {"/V (Z)", "(none)"},
                        {"/V /F", "(none)"},
                        {"/V 6 0 R", "B"},
                        {"/V << /IN (own) >>", "own"},
                        {"", "(none)"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    // The action is object 9; its TA leads to the annotation, object 8, whose scene, object 4,
    // resolves the index or name in V.
    CAnnotDoc doc(AnnotFile(
        {"<< /VA [5 0 R 6 0 R 7 0 R] /Length 0 >>\nstream\n\nendstream", "<< /IN (A) >>", "<< /IN (B) >>",
         "<< /IN (C) >>", "<< /Type /Annot /Subtype /3D /Rect [0 0 10 10] /3DD 4 0 R >>",
         std::string("<< /S /GoTo3DView /TA 8 0 R ") + c.v + " >>"},
        {8}));
    auto* action =
        dynamic_cast<IActionGoTo3DView*>(CreateActionObject(static_cast<IDictionary*>(doc.Object(9)), 0));
    ASSERT_TRUE(action);
    EXPECT_EQ(NameOf(action->GetView()), c.view);
  }
  // Without a target only a view dictionary is a view.
  CAnnotDoc doc(AnnotFile({"<< /S /GoTo3DView /V 0 >>", "<< /IN (X) >>"}, {}));
  auto* action =
      dynamic_cast<IActionGoTo3DView*>(CreateActionObject(static_cast<IDictionary*>(doc.Object(4)), 0));
  ASSERT_TRUE(action);
  // V is the index 0, but there is no TA and hence no scene to count in, so the result is null.
  EXPECT_FALSE(action->GetView());
  ISmartPtr<C3DView> view = Get3DView(static_cast<IDictionary*>(doc.Object(5)));
  // A view given as an object replaces the index in V by the view's dictionary, which can be read
  // back without any target.
  action->SetView(view->AsRefObject());
  EXPECT_EQ(Syntax(static_cast<IDictionary*>(doc.Object(4)), "V"), "<</IN(X)>>");
  EXPECT_EQ(NameOf(action->GetView()), "X");
  EXPECT_EQ(ErrorOf([&] { action->SetView(nullptr); }), ErrorInvalidParam);
}

// Builds up and takes down the lists of a rich-media content: assets, configurations, their
// instances and the views. Removing the last asset or configuration also removes the entry that
// held it.
TEST(MediaRichMedia, AssetsConfigurationsInstancesAndViews) {
  // Object 4 is an empty content for the tests that add things, and object 5 has five
  // configurations with different hints about their kind.
  CAnnotDoc doc(
      AnnotFile({"<< >>",
                 "<< /Configurations [<< /Subtype /Flash >> << /Instances [<< /Subtype /Video >>] >> "
                 "<< /Subtype /Sound >> << /Subtype /x >> << >>] >>"},
                {}));
  ISmartPtr<CRichMediaContent> content =
      GetOrCreateDocObject<CRichMediaContent>(static_cast<IDictionary*>(doc.Object(4)));
  EXPECT_EQ(content->GetAssetCount(), 0u);
  // An index past the end gives a null name, whereas looking up or removing an asset by a name
  // that is not there is an error.
  EXPECT_FALSE(content->GetAssetName(0));
  EXPECT_EQ(ErrorOf([&] { content->GetAsset(u"a"); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { content->RemoveAsset(u"a"); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { content->AddAsset(nullptr); }), ErrorInvalidParam);
  ISmartPtr<CFileRef> model = content->AddAsset(u"model.prc");
  ASSERT_TRUE(model);
  EXPECT_EQ(content->GetAssetCount(), 1u);
  EXPECT_EQ(Narrow(content->GetAssetName(0)), "model.prc");
  // The lookup returns the same file object that AddAsset returned.
  EXPECT_EQ(content->GetAsset(u"model.prc").Get(), model.Get());
  // Asset names are unique within a content, so adding one a second time is refused.
  EXPECT_EQ(ErrorOf([&] { content->AddAsset(u"model.prc"); }), ErrorInvalidParam);
  content->AddAsset(u"b.js");
  EXPECT_EQ(content->GetAssetCount(), 2u);
  content->RemoveAsset(u"model.prc");
  EXPECT_EQ(content->GetAssetCount(), 1u);
  content->RemoveAsset(u"b.js");
  // The first removal left one asset; the second empties the list, and the Assets entry itself
  // goes with it.
  EXPECT_EQ(Syntax(content->GetDictionary(), "Assets"), "(none)");
  EXPECT_EQ(content->GetAssetCount(), 0u);

  // Kinds of configurations by their Subtype, else their first instance.
  ISmartPtr<CRichMediaContent> kinds =
      GetOrCreateDocObject<CRichMediaContent>(static_cast<IDictionary*>(doc.Object(5)));
  std::vector<int32_t> seen;
  ISmartPtr<IRichMediaScene> last;
  // The usual walk: null asks for the first element and a null result ends the loop. `last` keeps
  // the final element, because `c` is null once the loop is over.
  for (ISmartPtr<IRichMediaScene> c = kinds->GetNextConfiguration(nullptr); c;
       c = kinds->GetNextConfiguration(c.Get())) {
    seen.push_back(c->GetKind());
    last = c;
  }
  // In file order: Flash is 4; the second has no Subtype and takes 3 from its Video instance;
  // Sound is 2; the unknown /x and the empty dictionary are both 0.
  EXPECT_EQ(seen, (std::vector<int32_t>{4, 3, 2, 0, 0}));
  EXPECT_FALSE(kinds->GetNextConfiguration(last.Get()));
  EXPECT_FALSE(content->GetNextConfiguration(nullptr));
  // `last` belongs to the other content, so this one refuses it, both here and in
  // RemoveConfiguration below.
  EXPECT_EQ(ErrorOf([&] { content->GetNextConfiguration(last.Get()); }), ErrorInvalidParam);
  // 0 is what an unknown kind reads as and 5 lies beyond the kinds read above; neither can be
  // added.
  EXPECT_EQ(ErrorOf([&] { content->AddConfiguration(5); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { content->AddConfiguration(0); }), ErrorInvalidParam);
  ISmartPtr<IRichMediaScene> sound = content->AddConfiguration(2);
  EXPECT_EQ(Syntax(ListEntries::DocDictionary(sound.Get()), "Subtype"), "/Sound");
  EXPECT_EQ(ErrorOf([&] { content->RemoveConfiguration(last.Get()); }), ErrorInvalidParam);

  // An instance of an asset the content lacks adds the asset.
  ISmartPtr<IRichMediaFile> instance = sound->AddInstance(2, u"tune.mp3");
  EXPECT_EQ(content->GetAssetCount(), 1u);
  EXPECT_EQ(Narrow(content->GetAssetName(0)), "tune.mp3");
  EXPECT_EQ(instance->GetKind(), 2);
  EXPECT_EQ(instance->GetAsset().Get(), content->GetAsset(u"tune.mp3").Get());
  // The asset name is already known, so the second instance refers to the existing file object
  // although its kind differs, and the asset count stays at 1.
  ISmartPtr<IRichMediaFile> again = sound->AddInstance(3, u"tune.mp3");
  EXPECT_EQ(content->GetAssetCount(), 1u);
  EXPECT_EQ(again->GetAsset().Get(), instance->GetAsset().Get());
  EXPECT_EQ(ErrorOf([&] { sound->AddInstance(0, u"x"); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { sound->AddInstance(1, nullptr); }), ErrorInvalidParam);
  // Params are made on request: false reports that there are none, and true adds an empty
  // dictionary to the instance.
  EXPECT_FALSE(instance->GetParams(false));
  ISmartPtr<IRawProps> params = instance->GetParams(true);
  ASSERT_TRUE(params);
  EXPECT_EQ(params->GetCount(), 0u);
  EXPECT_EQ(Syntax(ListEntries::DocDictionary(instance.Get()), "Params"), "<<>>");
  EXPECT_EQ(sound->GetNextInstance(instance.Get()).Get(), again.Get());
  sound->RemoveInstance(instance.Get());
  // Once the first instance is gone, the walk starts at the one added after it.
  EXPECT_EQ(sound->GetNextInstance(nullptr).Get(), again.Get());
  EXPECT_EQ(ErrorOf([&] { sound->RemoveInstance(instance.Get()); }), ErrorInvalidParam);
  sound->RemoveInstance(nullptr);
  EXPECT_FALSE(sound->GetNextInstance(nullptr));
  // This was the one configuration of the content, so the Configurations array goes too.
  content->RemoveConfiguration(sound.Get());
  EXPECT_EQ(Syntax(content->GetDictionary(), "Configurations"), "(none)");

  // Views of the content are 3D views.
  ISmartPtr<I3DView> v1 = content->AddView();
  ISmartPtr<I3DView> v2 = content->AddView();
  EXPECT_EQ(content->GetNextView(nullptr).Get(), v1.Get());
  EXPECT_EQ(content->GetNextView(v1.Get()).Get(), v2.Get());
  EXPECT_FALSE(content->GetNextView(v2.Get()));
  content->RemoveView(v1.Get());
  EXPECT_EQ(content->GetNextView(nullptr).Get(), v2.Get());
  content->RemoveView(nullptr);
  // Null removed all the views, so v2, though still held here, is no longer part of the list.
  EXPECT_EQ(ErrorOf([&] { content->GetNextView(v2.Get()); }), ErrorInvalidParam);
}

// Builds a 3D annotation and a rich-media annotation entirely through the interfaces, saves the
// file and compares it with what qpdf and mutool print. It then opens the file again and reads it
// with the same interfaces, so a mistake shared by writer and reader would still show in the other
// programs' output.
TEST(Media3D, BuiltThroughTheObjectsAndReadBackByQpdfAndMutool) {
  CAnnotDoc doc(AnnotFile({"<< /Type /Annot /Subtype /3D /Rect [10 10 110 110] /P 3 0 R >>",
                           "<< /Type /Annot /Subtype /RichMedia /Rect [10 120 110 190] /P 3 0 R >>"},
                          {4, 5}));
  auto* artwork = dynamic_cast<I3DArtwork*>(CreateAnnotObject(doc.Annot(0), 0));
  ASSERT_TRUE(artwork);
  // The smart pointer owns the scene; `scene` is the same object seen through its interface and is
  // valid as long as `sceneObject` is.
  ISmartPtr<IRefObject> sceneObject = artwork->GetScene(true);
  auto* scene = dynamic_cast<I3DScene*>(sceneObject.Get());
  ASSERT_TRUE(scene);
  scene->SetSceneType(2);
  // Filler bytes are enough, since the test just asks for the same number of them back at the end.
  ISmartPtr<CMemoryStream> model = StreamOf(std::string(500, 'p'));
  scene->WriteData(model.Get());
  scene->SetOnInstantiate(u"scene.lightScheme = 1;");
  ISmartPtr<I3DView> front = scene->AddView();
  front->SetExternalName(u"Front view");
  front->SetInternalName(u"Front");
  const double camera[12] = {1, 0, 0, 0, 0, -1, 0, 1, 0, 0, -5, 0.5};
  front->SetCameraMatrix(camera);
  front->SetCenterOfOrbit(5, false);
  front->GetBackground()->SetBackgroundColor(Rgb(0, 0, 1));
  // The mode comes before the face colour because the setter refuses that colour in modes such as
  // Solid. Mode 12, Illustration, accepts it.
  front->GetRendering()->SetRenderMode(12);
  front->GetRendering()->SetFaceColor(Rgb(1, 0, 0));
  front->GetRendering()->SetRenderOpacity(0.25);
  front->GetLightingScheme()->SetScheme(10);
  ISmartPtr<I3DMeasure> measure = front->AddMeasure();
  measure->SetMeasureType(2);
  measure->SetMeasureText(u"90 deg");
  front->AddNode();
  front->SetNodesRestore(true);
  ISmartPtr<I3DView> side = scene->AddView();
  side->SetInternalName(u"Side");
  // The scene's default is Side while the annotation selects Front, so the later checks can tell
  // which of the two entries was read: DV is 1, but 3DV leads to Front.
  scene->SetDefaultView(side.Get());
  artwork->SetView(front.Get());

  auto* media = dynamic_cast<IRichMedia*>(CreateAnnotObject(doc.Annot(1), 0));
  ASSERT_TRUE(media);
  EXPECT_FALSE(media->GetContent(false));
  ISmartPtr<IRefObject> contentObject = media->GetContent(true);
  auto* content = dynamic_cast<IRichMediaContent*>(contentObject.Get());
  ASSERT_TRUE(content);
  // A content that was just created has no configurations or views, so the annotation has nothing
  // to hand out yet.
  EXPECT_FALSE(media->GetConfiguration());
  EXPECT_FALSE(media->GetView());
  ISmartPtr<IRichMediaScene> configuration = content->AddConfiguration(1);
  configuration->AddInstance(1, u"part.prc");
  ISmartPtr<I3DView> rmView = content->AddView();
  rmView->SetInternalName(u"Default");
  rmView->GetRendering()->SetRenderMode(7);
  ISmartPtr<I3DView> rmOther = content->AddView();
  rmOther->SetInternalName(u"Other");
  // No view or configuration has been selected so far, so the annotation falls back to the first
  // of each in its content.
  EXPECT_EQ(NameOf(media->GetView()), "Default");
  EXPECT_EQ(media->GetConfiguration().Get(), static_cast<IRefObject*>(configuration.Get()));
  // Choosing the second view makes the selection visible: a reader that ignored the saved settings
  // would give "Default" instead of "Other".
  media->SetView(rmOther.Get());
  media->SetConfiguration(configuration.Get());
  // The arguments are plain objects, so their type is checked at run time: a view is refused as a
  // configuration, and a configuration as a view.
  EXPECT_EQ(ErrorOf([&] { media->SetConfiguration(rmOther.Get()); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { media->SetView(configuration.Get()); }), ErrorInvalidParam);

  Testing::CTempFolder folder("scene3d");
  const std::string path = folder.Write("scene3d.pdf", doc.Saved());
  const Testing::ProgramResult check = RunProgram({"qpdf", "--check", path});
  // qpdf exits with 0 when it finds neither errors nor warnings; its output is shown when the
  // check fails.
  EXPECT_EQ(check.status, 0) << check.output;
  CAnnotDoc again(Testing::ReadFileBytes(path));
  // The object numbers are taken from the saved file and not from the document it was built in,
  // because qpdf looks objects up by the numbers in the file.
  const uint32_t annot3d = again.Annot(0)->GetObjNum();
  const uint32_t annotRm = again.Annot(1)->GetObjNum();
  // `object` and `steps` are handed to QpdfValue, and `value` is the JSON text it should print.
  // Names keep their slash inside quotes and text strings carry qpdf's "u:" prefix, as in
  // "u:Front"; numbers and arrays are compared as printed.
  struct Case {
    uint32_t object;
    std::vector<std::string> steps;
    std::string value;
  };
  const std::vector<Case> cases = {
      {annot3d, {"/3DD", "/Type"}, "\"/3D\""},
      {annot3d, {"/3DD", "/Subtype"}, "\"/PRC\""},
      {annot3d, {"/3DD", "/Filter"}, "\"/FlateDecode\""},
      {annot3d, {"/3DD", "/DV"}, "1"},
      {annot3d, {"/3DD", "/OnInstantiate", "/Filter"}, "\"/FlateDecode\""},
      {annot3d, {"/3DV", "/IN"}, "\"u:Front\""},
      {annot3d, {"/3DD", "/VA", "0", "/XN"}, "\"u:Front view\""},
      {annot3d, {"/3DD", "/VA", "0", "/MS"}, "\"/M\""},
      {annot3d, {"/3DD", "/VA", "0", "/C2W"}, "[1, 0, 0, 0, 0, -1, 0, 1, 0, 0, -5, 0.5]"},
      {annot3d, {"/3DD", "/VA", "0", "/CO"}, "5"},
      {annot3d, {"/3DD", "/VA", "0", "/BG"}, "{\"/C\": [0, 0, 1], \"/CS\": \"/DeviceRGB\"}"},
      {annot3d, {"/3DD", "/VA", "0", "/RM", "/Subtype"}, "\"/Illustration\""},
      {annot3d, {"/3DD", "/VA", "0", "/RM", "/FC"}, "[\"/DeviceRGB\", 1, 0, 0]"},
      {annot3d, {"/3DD", "/VA", "0", "/RM", "/O"}, "0.25"},
      {annot3d, {"/3DD", "/VA", "0", "/LS", "/Subtype"}, "\"/CAD\""},
      {annot3d, {"/3DD", "/VA", "0", "/MA", "0", "/Type"}, "\"/3DMeasure\""},
      {annot3d, {"/3DD", "/VA", "0", "/MA", "0", "/Subtype"}, "\"/AD3\""},
      {annot3d, {"/3DD", "/VA", "0", "/MA", "0", "/TRL"}, "\"u:90 deg\""},
      {annot3d, {"/3DD", "/VA", "0", "/NA", "0", "/Type"}, "\"/3DNode\""},
      {annot3d, {"/3DD", "/VA", "0", "/NR"}, "true"},
      {annot3d, {"/3DD", "/VA", "1", "/IN"}, "\"u:Side\""},
      {annotRm, {"/RichMediaContent", "/Assets", "/Names", "0"}, "\"u:part.prc\""},
      {annotRm, {"/RichMediaContent", "/Assets", "/Names", "1", "/Type"}, "\"/Filespec\""},
      {annotRm, {"/RichMediaContent", "/Configurations", "0", "/Subtype"}, "\"/3D\""},
      {annotRm, {"/RichMediaContent", "/Configurations", "0", "/Instances", "0", "/Subtype"}, "\"/3D\""},
      {annotRm,
       {"/RichMediaContent", "/Configurations", "0", "/Instances", "0", "/Asset", "/Type"},
       "\"/Filespec\""},
      {annotRm, {"/RichMediaContent", "/Views", "0", "/IN"}, "\"u:Default\""},
      {annotRm, {"/RichMediaContent", "/Views", "0", "/RM", "/Subtype"}, "\"/Wireframe\""},
      {annotRm, {"/RichMediaSettings", "/Activation", "/View", "/IN"}, "\"u:Other\""},
      {annotRm, {"/RichMediaSettings", "/Activation", "/Configuration", "/Subtype"}, "\"/3D\""},
  };
  for (const Case& c : cases) {
    std::string where;
    for (const std::string& s : c.steps) where += s + " ";
    // The joined path names the failing row, which the compared values alone would not show.
    SCOPED_TRACE(where);
    EXPECT_EQ(QpdfValue(path, c.object, c.steps), c.value);
  }
  // mutool reads the same values (its paths count array entries from 1).
  const std::string shown =
      RunProgram({"mutool", "show", path, "trailer/Root/Pages/Kids/1/Annots/1/3DD/VA/1"}, false).output;
  // mutool prints the whole view dictionary, so the entries are searched for as pieces of text
  // without depending on their order.
  EXPECT_NE(shown.find("/IN (Front)"), std::string::npos) << shown;
  EXPECT_NE(shown.find("/Subtype /Illustration"), std::string::npos) << shown;
  EXPECT_NE(shown.find("/CO 5"), std::string::npos) << shown;
  const std::string content2 =
      RunProgram(
          {"mutool", "show", path, "trailer/Root/Pages/Kids/1/Annots/2/RichMediaContent/Configurations/1"},
          false)
          .output;
  EXPECT_NE(content2.find("/Subtype /3D"), std::string::npos) << content2;

  // Opened again, the annotations hand out what was saved.
  auto* reopened = dynamic_cast<I3DArtwork*>(CreateAnnotObject(again.Annot(0), 0));
  ASSERT_TRUE(reopened);
  // Front comes from the annotation's own 3DV, whereas the scene's default below is Side: both
  // selections survived the saving.
  EXPECT_EQ(NameOf(reopened->GetView()), "Front");
  ISmartPtr<IRefObject> reScene = reopened->GetScene(false);
  auto* readScene = dynamic_cast<I3DScene*>(reScene.Get());
  ASSERT_TRUE(readScene);
  EXPECT_EQ(NameOf(readScene->GetDefaultView()), "Side");
  EXPECT_EQ(Narrow(readScene->GetOnInstantiate()), "scene.lightScheme = 1;");
  ISmartPtr<CMemoryStream> bytes = CMemoryStream::Create();
  readScene->ReadData(bytes.Get());
  EXPECT_EQ(bytes->GetSize(), 500u);
  auto* reMedia = dynamic_cast<IRichMedia*>(CreateAnnotObject(again.Annot(1), 0));
  ASSERT_TRUE(reMedia);
  // The selection comes from the saved settings; without them the first view, "Default", would
  // have been returned.
  EXPECT_EQ(NameOf(reMedia->GetView()), "Other");
}

// The file of make_rich_media_3d.py, read as qpdf's JSON shows it.
TEST(Media3D, ThePrcEmbeddingLayoutReadsAsQpdfShowsIt) {
  Testing::CTempFolder folder("media9");
  const std::string path = folder.Path() + "/rich_media_3d.pdf";
  const Testing::ProgramResult made =
      RunProgram({"python3", std::string(TQ_SOURCE_DIR) + "/tests/media/make_rich_media_3d.py", path});
  // Everything below needs the generated file, so a failing script ends the test here and its
  // output is shown.
  ASSERT_EQ(made.status, 0) << made.output;
  CAnnotDoc doc(Testing::ReadFileBytes(path));
  // Turns JSON texts into plain ones: "u:Top" with its quotes has 7 characters, of which 3 are
  // dropped in front and 1 at the end, leaving Top. Other quoted texts, such as names, lose just
  // their quotes, and numbers pass unchanged.
  auto unquote = [](std::string json) {
    if (json.rfind("\"u:", 0) == 0) return json.substr(3, json.size() - 4);
    if (json.rfind("\"", 0) == 0) return json.substr(1, json.size() - 2);
    return json;
  };
  auto* media = dynamic_cast<IRichMedia*>(CreateAnnotObject(doc.Annot(0), 0));
  ASSERT_TRUE(media);
  ISmartPtr<IRefObject> contentObject = media->GetContent(false);
  auto* content = dynamic_cast<CRichMediaContent*>(contentObject.Get());
  ASSERT_TRUE(content);
  ASSERT_EQ(content->GetAssetCount(), 1u);
  // The Names array alternates names and file specifications, so the first asset has its name at 0
  // and its specification at 1.
  EXPECT_EQ(Narrow(content->GetAssetName(0)), unquote(QpdfValue(path, 5, {"/Assets", "/Names", "0"})));
  ISmartPtr<CFileRef> asset = content->GetAsset(u"model.prc");
  EXPECT_EQ(Narrow(asset->GetFileName()), unquote(QpdfValue(path, 5, {"/Assets", "/Names", "1", "/UF"})));
  ISmartPtr<IRefObject> configurationObject = media->GetConfiguration();
  auto* configuration = dynamic_cast<IRichMediaScene*>(configurationObject.Get());
  ASSERT_TRUE(configuration);
  EXPECT_EQ(configuration->GetKind(), 1);
  EXPECT_EQ(QpdfValue(path, 5, {"/Configurations", "0", "/Subtype"}), "\"/3D\"");
  ISmartPtr<IRichMediaFile> instance = configuration->GetNextInstance(nullptr);
  ASSERT_TRUE(instance);
  EXPECT_EQ(instance->GetKind(), 1);
  // The instance and the lookup by name must give one and the same file object, not two objects
  // over the same specification.
  EXPECT_EQ(instance->GetAsset().Get(), asset.Get());
  EXPECT_TRUE(instance->GetParams(false));

  // The activated view and both views of the content, entry by entry.
  EXPECT_EQ(NameOf(media->GetView()), unquote(QpdfValue(path, 12, {"/Activation", "/View", "/IN"})));
  // Counts the views visited and also gives the index of the matching element in the file's Views
  // array.
  uint32_t index = 0;
  for (ISmartPtr<I3DView> view = content->GetNextView(nullptr); view;
       view = content->GetNextView(view.Get()), ++index) {
    const std::string at = std::to_string(index);
    SCOPED_TRACE(at);
    EXPECT_EQ(Narrow(view->GetInternalName()), unquote(QpdfValue(path, 5, {"/Views", at, "/IN"})));
    EXPECT_EQ(Narrow(view->GetExternalName()), unquote(QpdfValue(path, 5, {"/Views", at, "/XN"})));
    double matrix[12] = {};
    ASSERT_TRUE(view->GetCameraMatrix(matrix));
    std::string json = "[";
    for (int i = 0; i < 12; ++i) {
      char number[32];
      // Adding 0.0 turns a negative zero into a positive one, which "%g" would otherwise print as
      // "-0". The numbers are then joined with ", " in the way the script prints an array, so the
      // texts can be compared as a whole.
      std::snprintf(number, sizeof number, "%g", matrix[i] + 0.0);
      json += (i ? ", " : "") + std::string(number);
    }
    EXPECT_EQ(json + "]", QpdfValue(path, 5, {"/Views", at, "/C2W"}));
    double orbit = 0;
    ASSERT_TRUE(view->GetCenterOfOrbit(orbit));
    char number[32];
    std::snprintf(number, sizeof number, "%g", orbit);
    EXPECT_EQ(number, QpdfValue(path, 5, {"/Views", at, "/CO"}));
    std::string bg;
    // Dropping the commas turns "[0.2, 0.4, 0.6]" into "[0.2 0.4 0.6]", the form that Components
    // gives between brackets.
    for (char ch : QpdfValue(path, 5, {"/Views", at, "/BG", "/C"}))
      if (ch != ',') bg += ch;
    EXPECT_EQ("[" + Components(view->GetBackground()->GetBackgroundColor()) + "]", bg);
  }
  // Without this count a walk that ended too early, or never began, would pass with no comparison
  // made.
  EXPECT_EQ(index, 2u);
  ISmartPtr<I3DView> front = content->GetNextView(nullptr);
  EXPECT_EQ(front->GetRendering()->GetRenderMode(), 0);
  EXPECT_EQ(front->GetLightingScheme()->GetScheme(), 10);
  EXPECT_TRUE(front->GetNodesRestore());
  ISmartPtr<I3DView> top = content->GetNextView(front.Get());
  EXPECT_EQ(top->GetRendering()->GetRenderMode(), 12);
  EXPECT_EQ(top->GetLightingScheme()->GetScheme(), 3);
  // No FC: the face colour of the illustration is the background.
  EXPECT_EQ(Components(top->GetRendering()->GetFaceColor()), "0.2 0.4 0.6");

  // The 3D annotation selects its last view; the link's GoTo3DView names the second.
  auto* artwork = dynamic_cast<I3DArtwork*>(CreateAnnotObject(doc.Annot(1), 0));
  ASSERT_TRUE(artwork);
  // Object 21 is the scene's stream. The annotation's choice is the element at index 2 of VA and
  // the scene's default the one at index 1, so the two entries cannot be mistaken for each other.
  EXPECT_EQ(NameOf(artwork->GetView()), unquote(QpdfValue(path, 21, {"/VA", "2", "/IN"})));
  ISmartPtr<IRefObject> sceneObject = artwork->GetScene(false);
  auto* scene = dynamic_cast<I3DScene*>(sceneObject.Get());
  ASSERT_TRUE(scene);
  EXPECT_EQ(scene->GetSceneType(), 2);
  EXPECT_EQ(NameOf(scene->GetDefaultView()), unquote(QpdfValue(path, 21, {"/VA", "1", "/IN"})));
  ISmartPtr<CMemoryStream> data = CMemoryStream::Create();
  scene->ReadData(data.Get());
  EXPECT_EQ(data->GetSize(), 1028u);
  auto* action = dynamic_cast<IActionGoTo3DView*>(CreateActionObject(doc.Annot(2)->GetDictionary("A"), 0));
  ASSERT_TRUE(action);
  // V holds a name as text, so the action has to search the views of its target's scene for it.
  EXPECT_EQ(NameOf(action->GetView()), unquote(QpdfValue(path, 30, {"/A", "/V"})));
  EXPECT_EQ(NameOf(action->GetView()), "Beta");
  ISmartPtr<IRefObject> target = action->GetTargetAnnot();
  // Creating the annotation object for the same dictionary again yields the object made above, so
  // the pointers can be compared.
  EXPECT_EQ(dynamic_cast<I3DArtwork*>(target.Get()), artwork);
  // The view found by its name is the object that belongs to dictionary 23. Both sides are cast to
  // C3DView so that pointers of the same type are compared.
  EXPECT_EQ(dynamic_cast<C3DView*>(dynamic_cast<I3DView*>(action->GetView().Get())),
            dynamic_cast<C3DView*>(Get3DView(static_cast<IDictionary*>(doc.Object(23))).Get()));
}

// A file of LaTeX's media9 package (tests/media/make_media9_fixture.py), read as qpdf's JSON
// shows it; a 3D annotation and a GoTo3DView action made over its views hand them out.
TEST(Media3D, AMedia9FileReadsAsQpdfShowsIt) {
  Testing::CTempFolder folder("media9");
  const std::string path = folder.Path() + "/media9.pdf";
  const Testing::ProgramResult made =
      RunProgram({"python3", std::string(TQ_SOURCE_DIR) + "/tests/media/make_media9_fixture.py", path});
  ASSERT_EQ(made.status, 0) << made.output;
  CAnnotDoc doc(Testing::ReadFileBytes(path));
  IDictionary* annotation = nullptr;
  // The annotation is searched for by its Subtype instead of relying on its position; the loop
  // ends at the first match.
  for (uint32_t i = 0; i < doc.Annots()->GetCount() && !annotation; ++i)
    if (Syntax(doc.Annot(i), "Subtype") == "/RichMedia") annotation = doc.Annot(i);
  ASSERT_TRUE(annotation);
  // All the qpdf paths below start from this annotation, so the numbers of the objects behind it
  // need not be known.
  const uint32_t number = annotation->GetObjNum();
  auto unquote = [](const std::string& json) {
    if (json.rfind("\"u:", 0) == 0) return json.substr(3, json.size() - 4);
    return json;
  };
  auto* media = dynamic_cast<IRichMedia*>(CreateAnnotObject(annotation, 0));
  ASSERT_TRUE(media);
  ISmartPtr<IRefObject> contentObject = media->GetContent(false);
  auto* content = dynamic_cast<CRichMediaContent*>(contentObject.Get());
  ASSERT_TRUE(content);
  // The asset names in tree order, as the Names array lists them.
  const uint32_t assets = content->GetAssetCount();
  ASSERT_GE(assets, 1u);
  // Names alternate with file specifications in the array, so the name of asset i is at 2 * i:
  // asset 1 is compared with element 2.
  for (uint32_t i = 0; i < assets; ++i)
    EXPECT_EQ(
        Narrow(content->GetAssetName(i)),
        unquote(QpdfValue(path, number, {"/RichMediaContent", "/Assets", "/Names", std::to_string(2 * i)})));
  ISmartPtr<CFileRef> model = content->GetAsset(u"model.prc");
  ASSERT_TRUE(model);
  EXPECT_EQ(Narrow(model->GetFileName()), "model.prc");
  ISmartPtr<IRichMediaScene> configuration = content->GetNextConfiguration(nullptr);
  ASSERT_TRUE(configuration);
  EXPECT_EQ(QpdfValue(path, number, {"/RichMediaContent", "/Configurations", "0", "/Subtype"}), "\"/3D\"");
  EXPECT_EQ(configuration->GetKind(), 1);
  ISmartPtr<IRichMediaFile> instance = configuration->GetNextInstance(nullptr);
  ASSERT_TRUE(instance);
  EXPECT_EQ(instance->GetAsset().Get(), model.Get());

  uint32_t index = 0;
  for (ISmartPtr<I3DView> view = content->GetNextView(nullptr); view;
       view = content->GetNextView(view.Get()), ++index) {
    const std::string at = std::to_string(index);
    SCOPED_TRACE(at);
    // Puts the path of the current view in front of the given steps: {"/IN"} in the first pass
    // becomes /RichMediaContent, /Views, 0, /IN. The steps are taken by value because the lambda
    // changes them.
    auto value = [&](std::vector<std::string> steps) {
      steps.insert(steps.begin(), {"/RichMediaContent", "/Views", at});
      return QpdfValue(path, number, steps);
    };
    EXPECT_EQ(Narrow(view->GetInternalName()), unquote(value({"/IN"})));
    EXPECT_EQ(Narrow(view->GetExternalName()), unquote(value({"/XN"})));
    double matrix[12] = {};
    ASSERT_TRUE(view->GetCameraMatrix(matrix));
    std::string json = "[";
    for (int i = 0; i < 12; ++i) {
      char text[32];
      // As in the test above, adding 0.0 keeps a negative zero from printing as "-0".
      std::snprintf(text, sizeof text, "%g", matrix[i] + 0.0);
      json += (i ? ", " : "") + std::string(text);
    }
    EXPECT_EQ(json + "]", value({"/C2W"}));
    double orbit = 0;
    ASSERT_TRUE(view->GetCenterOfOrbit(orbit));
    char text[32];
    std::snprintf(text, sizeof text, "%g", orbit);
    EXPECT_EQ(text, value({"/CO"}));
    std::string bg;
    for (char ch : value({"/BG", "/C"}))
      if (ch != ',') bg += ch;
    EXPECT_EQ("[" + Components(view->GetBackground()->GetBackgroundColor()) + "]", bg);
    // Any text other than "true" counts as false, so a view that lacks the entry is expected to
    // read as false. The same holds for NR on the next line.
    EXPECT_EQ(view->GetBackground()->GetEntireAnnotation(), value({"/BG", "/EA"}) == "true");
    EXPECT_EQ(view->GetNodesRestore(), value({"/NR"}) == "true");
    EXPECT_FALSE(view->GetNextNode(nullptr));
  }
  // Makes sure that the loop really compared both views and did not stop early.
  EXPECT_EQ(index, 2u);
  ISmartPtr<I3DView> front = content->GetNextView(nullptr);
  EXPECT_EQ(Narrow(front->GetInternalName()), "Front");
  EXPECT_EQ(front->GetRendering()->GetRenderMode(), 0);
  EXPECT_EQ(front->GetLightingScheme()->GetScheme(), 10);
  ISmartPtr<I3DView> top = content->GetNextView(front.Get());
  EXPECT_EQ(top->GetRendering()->GetRenderMode(), 12);
  // The activated view is the one the settings name.
  EXPECT_EQ(NameOf(media->GetView()),
            unquote(QpdfValue(path, number, {"/RichMediaSettings", "/Activation", "/View", "/IN"})));

  // A 3D annotation and a GoTo3DView action made over the file's views hand them out.
  IObjectFactory* factory = doc.Factory();
  // This annotation gets no 3DD, so it has no scene to search; the view set on it must be found
  // from the 3DV entry alone.
  IDictionary* artworkDictionary = factory->CreateDictionary(nullptr, false);
  factory->CreateReference(artworkDictionary);
  artworkDictionary->Set("Type", factory->CreateName("Annot", true, false));
  artworkDictionary->Set("Subtype", factory->CreateName("3D", true, false));
  auto* artwork = dynamic_cast<I3DArtwork*>(CreateAnnotObject(artworkDictionary, 0));
  ASSERT_TRUE(artwork);
  artwork->SetView(top.Get());
  EXPECT_EQ(NameOf(artwork->GetView()), "Top");
  IDictionary* actionDictionary = factory->CreateDictionary(nullptr, false);
  actionDictionary->Set("S", factory->CreateName("GoTo3DView", true, false));
  auto* action = dynamic_cast<IActionGoTo3DView*>(CreateActionObject(actionDictionary, 0));
  ASSERT_TRUE(action);
  // The target has no scene either, which does not matter, because the view is given as an object
  // and not as an index or a name.
  action->SetTargetAnnot(artwork);
  action->SetView(front.Get());
  // The action returns the same view object that the content handed out, so the file's view is
  // referred to and not duplicated.
  EXPECT_EQ(action->GetView().Get(), static_cast<IRefObject*>(front.Get()));
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
