// The 3D, multimedia and rich-media annotations through the public classes: views, render
// modes, lighting and backgrounds read back across a save as mutool shows them; a sound goes out
// as a WAV file sox reads and comes back with the same samples; renditions, clips and their
// settings keep what their setters wrote; stale parts and hostile chains give clean errors.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/doc_object.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/winrt/pdf/actions_impl.h"
#include "engine/winrt/pdf/annot_media_impl.h"
#include "engine/winrt/pdf/annot_text_impl.h"
#include "engine/winrt/pdf/annotations_impl.h"
#include "engine/winrt/pdf/media_3d_impl.h"
#include "engine/winrt/pdf/media_impl.h"
#include "engine/winrt/wrap/anchor.h"
#include "tests/platform/rt/rt_test_support.h"
#include "tests/winrt/pdf/annot_test_support.h"
#include "tests/winrt/pdf/files_fixture_support.h"
#include "tests/winrt/pdf/props_support.h"
#include "tq/uwp/pdf/action_go_to3_d_view.h"
#include "tq/uwp/pdf/action_play_sound.h"
#include "tq/uwp/pdf/action_rendition.h"
#include "tq/uwp/pdf/annot_design.h"
#include "tq/uwp/pdf/annots.h"
#include "tq/uwp/pdf/c3_d_act_options.h"
#include "tq/uwp/pdf/c3_d_artwork.h"
#include "tq/uwp/pdf/c3_d_background.h"
#include "tq/uwp/pdf/c3_d_lighting_scheme.h"
#include "tq/uwp/pdf/c3_d_measure.h"
#include "tq/uwp/pdf/c3_d_rendering.h"
#include "tq/uwp/pdf/c3_d_scene.h"
#include "tq/uwp/pdf/c3_d_view.h"
#include "tq/uwp/pdf/i_annot.h"
#include "tq/uwp/pdf/i_media_clip.h"
#include "tq/uwp/pdf/i_media_rendition.h"
#include "tq/uwp/pdf/ipdf_action.h"
#include "tq/uwp/pdf/media_criteria.h"
#include "tq/uwp/pdf/media_data.h"
#include "tq/uwp/pdf/media_play.h"
#include "tq/uwp/pdf/media_play_settings.h"
#include "tq/uwp/pdf/media_screen.h"
#include "tq/uwp/pdf/media_screen_settings.h"
#include "tq/uwp/pdf/media_window.h"
#include "tq/uwp/pdf/movie.h"
#include "tq/uwp/pdf/multi_rendition.h"
#include "tq/uwp/pdf/pdf_actions.h"
#include "tq/uwp/pdf/raw_props.h"
#include "tq/uwp/pdf/rich_media.h"
#include "tq/uwp/pdf/rich_media_content.h"
#include "tq/uwp/pdf/rich_media_file.h"
#include "tq/uwp/pdf/rich_media_present.h"
#include "tq/uwp/pdf/rich_media_scene.h"
#include "tq/uwp/pdf/screen.h"
#include "tq/uwp/pdf/single_rendition.h"
#include "tq/uwp/pdf/sound.h"
#include "tq/uwp/pdf/sound_stream.h"
#include "tq/uwp/tq_color.h"
#include "tests/common/cpu_time.h"

namespace TQ::UWP::PDF {
namespace {

using Platform::CRuntimePtr;
using Platform::HString;
using Platform::Test::RaisedBy;
using namespace AnnotTest;
using Testing::BytesOf;
using Testing::MemoryStream;

// Adds an annotation of the given kind and hands it back as its concrete class. A kind that does
// not match T records a failure and returns a null pointer rather than stopping, since the fatal
// gtest assertions work only in functions returning void.
template <class T>
CRuntimePtr<T> AddKind(Annots* annots, int32_t kind) {
  CRuntimePtr<IAnnot> made = annots->Add(kind, nullptr);
  auto* typed = dynamic_cast<T*>(made.Get());
  EXPECT_TRUE(typed);
  // The new pointer is built while the interface pointer is still in scope, so the annotation has
  // an owner throughout the hand-over.
  return CRuntimePtr<T>(typed);
}

// Fetches an existing annotation as class T, with the index counting from 0 in the order the
// annotations were added. The save tests use it on the reloaded document, so a wrong class there
// means that the kind did not survive the save.
template <class T>
CRuntimePtr<T> KindAt(Annots* annots, int32_t index) {
  CRuntimePtr<IAnnot> annot = annots->GetAt(index);
  auto* typed = dynamic_cast<T*>(annot.Get());
  EXPECT_TRUE(typed);
  return CRuntimePtr<T>(typed);
}

// PutRect, GetActions and the Dict helper are reached through the IAnnot base. The result is a
// plain pointer that owns nothing, so the caller's CRuntimePtr has to outlive its use.
template <class T>
IAnnot* AsAnnot(T* kind) {
  return static_cast<IAnnot*>(kind);
}

// Narrows an interface such as IMediaRendition or IMediaClip to the class a test expects. A null
// input casts to null, so a missing object and one of the wrong class both show up as the same
// failed expectation.
template <class T, class From>
CRuntimePtr<T> As(const CRuntimePtr<From>& object) {
  auto* typed = dynamic_cast<T*>(object.Get());
  EXPECT_TRUE(typed);
  return CRuntimePtr<T>(typed);
}

// The process id keeps test processes that run side by side from writing over each other's files.
// Within one process the same name gives the same path.
std::string Scratch(const std::string& name) {
  return ::testing::TempDir() + "media_" + std::to_string(getpid()) + "_" + name;
}

// Binary mode matters because sample data may contain any byte, and a text stream may translate
// line ends on some platforms. The stream closes on return, so a tool started afterwards sees the
// whole file.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Command-line tools end their answer with a newline, so "11025\n" becomes "11025" before it is
// compared. Leading blanks and other trailing characters stay.
std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// Everything written here is checked twice: as raw entries in the saved file, which proves the
// names and numbers on disk, and through the getters of a reloaded document, which proves that
// they map back.
TEST_F(AnnotTestBase, ThreeDViewsAndTheirSettingsReadBackAcrossASave) {
  NewDoc file;
  CRuntimePtr<C3DArtwork> artwork = AddKind<C3DArtwork>(file.annots.Get(), AnnotTypeThreeD);
  AsAnnot(artwork.Get())->PutRect({0, 0, 200, 100});
  // With no view box stored, the getter derives one from the rectangle, centred on the origin: 200
  // by 100 gives a corner at -100, -50 and the same size.
  Graphics::tq_rect box = artwork->GetViewBox();
  EXPECT_EQ((std::vector<double>{box.x, box.y, box.width, box.height}),
            (std::vector<double>{-100, -50, 200, 100}));
  // The false argument means look without creating. The check on "3DD" proves that the question
  // itself leaves no entry behind.
  EXPECT_FALSE(artwork->GetScene(false));
  EXPECT_FALSE(Dict(AsAnnot(artwork.Get()))->Get("3DD"));
  // A view box needs a real width, so 0 is refused even though the height of 10 is fine.
  EXPECT_EQ(RaisedBy([&] { artwork->PutViewBox({0, 0, 0, 10}); }), kInvalidParam);
  EXPECT_EQ(RaisedBy([&] { artwork->PutDefaultView(nullptr); }), kInvalidParam);

  CRuntimePtr<C3DScene> scene = artwork->GetScene(true);
  ASSERT_TRUE(scene);
  // The artwork now has a scene of its own, and asking it to create a shared one is refused.
  EXPECT_EQ(RaisedBy([&] { artwork->GetSharedScene(true); }), kInvalidParam);
  // Format 1 is stored as /U3D. The refused 0 must leave it in place, as the saved Subtype and the
  // reloaded scene both show.
  scene->PutFormat(1);
  EXPECT_EQ(RaisedBy([&] { scene->PutFormat(0); }), kInvalidParam);
  // The length is spelled out because the data has a zero byte in the middle: 3 letters, the zero
  // and 5 letters make 9. Built from the literal alone, the string would end after "U3D".
  scene->SetData(MemoryStream(std::string("U3D\0model", 9)).Get());
  EXPECT_EQ(BytesOf(scene->GetData().Get()), std::string("U3D\0model", 9));

  CRuntimePtr<C3DView> front = scene->AddView();
  CRuntimePtr<C3DView> side = scene->AddView();
  front->PutInternalName(Text("Front"));
  front->PutExternalName(Text("Vue de face \xE2\x80\x94 1"));
  // The first nine numbers are the rotation part and the last three the translation, so 10, 20 and
  // 30 sit at indexes 9 to 11, where the reloaded matrix is probed.
  const double camera[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 20, 30};
  front->SetCameraMatrix(Platform::PassArray<double>(camera, 12));
  // The matrix must have exactly 12 numbers. The failed call with 11 must not disturb the one
  // already stored, which the C2W entry confirms after the save.
  EXPECT_EQ(RaisedBy([&] { front->SetCameraMatrix(Platform::PassArray<double>(camera, 11)); }),
            kInvalidParam);
  front->SetCenterOfOrbit(42.5);
  // Colour components are scaled from 0 to 255 down to 0 to 1, so this red is saved as [ 1 0 0 ].
  front->GetBackground()->PutColor(tq_color_i_rgb::Create(255, 0, 0).Get());
  front->GetBackground()->PutEntireAnnotation(true);
  CRuntimePtr<C3DRendering> rendering = front->GetRenderMode();
  rendering->PutMode(7);
  // Opacity is clamped rather than refused: 1.5 is stored as 1, both for the getter here and in
  // the saved O entry.
  rendering->PutOpacity(1.5);
  EXPECT_EQ(rendering->GetOpacity(), 1);
  rendering->PutCreaseValue(30);
  rendering->PutAuxiliaryColor(tq_color_i_rgb::Create(0, 0, 255).Get());
  // Which colours are allowed depends on the current mode. Mode 7, saved as /Wireframe, takes an
  // auxiliary colour but no face colour, and the error is kInvalidUse because the colour itself is
  // fine.
  EXPECT_EQ(RaisedBy([&] { rendering->PutFaceColor(tq_color_i_rgb::Create(0, 255, 0).Get()); }), kInvalidUse);
  // A mode outside the range is a bad argument instead, and mode 7 must remain after the failure.
  EXPECT_EQ(RaisedBy([&] { rendering->PutMode(15); }), kInvalidParam);
  front->GetLightingScheme()->PutScheme(10);
  // 12 is the value the getter reports for no scheme, and the setter does not take it as input.
  // Scheme 10, saved as /CAD, stays.
  EXPECT_EQ(RaisedBy([&] { front->GetLightingScheme()->PutScheme(12); }), kInvalidParam);
  front->PutRestoreNodes(true);

  // Transparent bounding box: no auxiliary colour, a face colour that falls back on the
  // background; a value past the table writes an empty name, which reads as none.
  CRuntimePtr<C3DRendering> sideMode = side->GetRenderMode();
  sideMode->PutMode(5);
  EXPECT_EQ(RaisedBy([&] { sideMode->PutAuxiliaryColor(tq_color_i_rgb::Create(0, 0, 0).Get()); }),
            kInvalidUse);
  sideMode->PutFaceColor(tq_color_i_rgb::Create(0, 255, 0).Get());
  side->GetLightingScheme()->PutScheme(40);
  EXPECT_EQ(side->GetLightingScheme()->GetScheme(), 12);
  side->PutInternalName(Text("Side"));

  // Type 0 is a real measure type, so it has to survive the reload as 0 and not be mistaken for an
  // absent value.
  CRuntimePtr<C3DMeasure> measure = front->AddMeasure();
  measure->PutMeasureType(0);
  measure->PutTextLabel(Text("span"));
  CRuntimePtr<C3DMeasure> other = side->AddMeasure();
  // The argument is the previous result in a walk, so it must belong to the view being walked. A
  // measure of another view is an error, while the last measure of this one gives null.
  EXPECT_EQ(RaisedBy([&] { front->GetNextMeasure(other.Get()); }), kInvalidParam);
  EXPECT_FALSE(front->GetNextMeasure(measure.Get()));
  // The node and the cross section stay as they were created, so the saved file also shows whether
  // their bare form passes the qpdf check.
  front->AddNode();
  front->AddCrossSection();

  // The scene and the artwork each keep a default view of their own. They are set to different
  // views so that a mix-up would show: the scene's DV is saved as 1, the zero-based position of
  // "Side", while the artwork comes back with "Front".
  scene->PutDefaultView(side.Get());
  artwork->PutDefaultView(front.Get());
  artwork->PutIsInteractive(false);
  CRuntimePtr<C3DActOptions> options = artwork->GetActivationOptions(true);
  // Freshly created options already answer with these states, before anything has been set.
  EXPECT_EQ(options->GetActivationState(), 2);
  EXPECT_EQ(options->GetDeactivationState(), 3);
  options->PutActivation(2);
  // The value 5 is not kept as given and reads back as 13. The 11 set next does hold and is saved
  // as /PC.
  options->PutDeactivation(5);
  EXPECT_EQ(options->GetDeactivation(), 13);
  options->PutDeactivation(11);
  // Turning embedding off is what writes the /Windowed style. It does not create a window
  // dictionary, so GetWindow still gives null below.
  options->PutIsEmbedded(false);
  options->PutShowToolbar(false);
  EXPECT_FALSE(options->GetWindow());

  const std::string saved = PDF::Test::SaveDoc(file.doc.Get(), "3d.pdf");
  EXPECT_TRUE(QpdfCheckClean(saved));
  // The raw entries are compared only where mutool is installed. The reload further down runs
  // either way.
  if (PDF::Test::HasTool("mutool")) {
    struct Shown {
      const char* path;
      const char* value;
    };
    // These paths count array elements from 1, unlike the zero-based indexes of the API: Annots/1
    // is the annotation at index 0, and VA/2 is the second view.
    const std::string at = "trailer/Root/Pages/Kids/1/Annots/1/";
    for (const Shown& s : {Shown{"3DD/Subtype", "/U3D"},
                           Shown{"3DD/VA/1/IN", "(Front)"},
                           Shown{"3DD/VA/1/MS", "/M"},
                           Shown{"3DD/VA/1/C2W", "[ 1 0 0 0 1 0 0 0 1 10 20 30 ]"},
                           Shown{"3DD/VA/1/CO", "42.5"},
                           Shown{"3DD/VA/1/BG/C", "[ 1 0 0 ]"},
                           Shown{"3DD/VA/1/BG/EA", "true"},
                           Shown{"3DD/VA/1/RM/Subtype", "/Wireframe"},
                           Shown{"3DD/VA/1/RM/O", "1"},
                           Shown{"3DD/VA/1/RM/AC", "[ /DeviceRGB 0 0 1 ]"},
                           Shown{"3DD/VA/1/LS/Subtype", "/CAD"},
                           Shown{"3DD/VA/1/NR", "true"},
                           Shown{"3DD/VA/2/RM/Subtype", "/TransparentBoundingBox"},
                           Shown{"3DD/VA/2/RM/FC", "[ /DeviceRGB 0 1 0 ]"},
                           Shown{"3DD/DV", "1"},
                           Shown{"3DI", "false"},
                           Shown{"3DA/A", "/PV"},
                           Shown{"3DA/D", "/PC"},
                           Shown{"3DA/Style", "/Windowed"},
                           Shown{"3DA/TB", "false"}}) {
      // One expectation serves the whole table, so the trace is what tells which path failed.
      SCOPED_TRACE(s.path);
      EXPECT_EQ(MutoolShow(saved, at + s.path), s.value);
    }
  }

  Reloaded again(saved);
  CRuntimePtr<C3DArtwork> artwork2 = KindAt<C3DArtwork>(again.annots.Get(), 0);
  ASSERT_TRUE(artwork2);
  EXPECT_FALSE(artwork2->GetIsInteractive());
  CRuntimePtr<C3DView> front2 = artwork2->GetDefaultView();
  ASSERT_TRUE(front2);
  EXPECT_EQ(Utf8(front2->GetInternalName()), "Front");
  EXPECT_EQ(Utf8(front2->GetExternalName()), "Vue de face \xE2\x80\x94 1");
  Platform::ReceiveArray<double> matrix = front2->GetCameraMatrix();
  ASSERT_EQ(matrix.Size(), 12u);
  // Indexes 9 and 11 are the ends of the translation, so a shifted or transposed matrix would be
  // noticed.
  EXPECT_EQ(matrix[9], 10);
  EXPECT_EQ(matrix[11], 30);
  // The return value says whether an orbit centre is stored, and the number comes back through the
  // argument. Starting from 0 makes sure that 42.5 really was written by the call.
  double orbit = 0;
  EXPECT_TRUE(front2->GetCenterOfOrbit(orbit));
  EXPECT_EQ(orbit, 42.5);
  EXPECT_EQ(front2->GetRenderMode()->GetMode(), 7);
  EXPECT_EQ(front2->GetRenderMode()->GetCreaseValue(), 30);
  EXPECT_EQ(front2->GetLightingScheme()->GetScheme(), 10);
  EXPECT_TRUE(front2->GetBackground()->GetEntireAnnotation());
  EXPECT_EQ(front2->GetBackground()->GetColor()->GetKind(), 2);
  EXPECT_TRUE(front2->GetRestoreNodes());
  // Passing null starts the walk at the first measure. The other GetNext calls in these tests
  // follow the same convention.
  CRuntimePtr<C3DMeasure> measure2 = front2->GetNextMeasure(nullptr);
  ASSERT_TRUE(measure2);
  EXPECT_EQ(measure2->GetMeasureType(), 0);
  EXPECT_EQ(Utf8(measure2->GetTextLabel()), "span");
  CRuntimePtr<C3DScene> scene2 = artwork2->GetScene(false);
  ASSERT_TRUE(scene2);
  EXPECT_EQ(scene2->GetFormat(), 1);
  EXPECT_EQ(Utf8(scene2->GetDefaultView()->GetInternalName()), "Side");
  // Views are walked in the order they were added, so "Side" follows "Front" and nothing follows
  // "Side".
  CRuntimePtr<C3DView> side2 = scene2->GetNextView(front2.Get());
  ASSERT_TRUE(side2);
  EXPECT_EQ(side2->GetRenderMode()->GetMode(), 5);
  EXPECT_EQ(side2->GetLightingScheme()->GetScheme(), 12);
  EXPECT_FALSE(scene2->GetNextView(side2.Get()));
  CRuntimePtr<C3DActOptions> options2 = artwork2->GetActivationOptions(false);
  ASSERT_TRUE(options2);
  EXPECT_EQ(options2->GetActivation(), 2);
  EXPECT_EQ(options2->GetDeactivation(), 11);
  EXPECT_FALSE(options2->GetIsEmbedded());
  EXPECT_FALSE(options2->GetShowToolbar());
  // The removed view is also the scene's default view. Afterwards "Front" must still work as a
  // position in the walk and be the last one.
  scene2->RemoveView(side2.Get());
  EXPECT_FALSE(scene2->GetNextView(front2.Get()));
}

// Settings objects do not outlive what they belong to: once their page part or their document has
// gone stale, reads and writes alike must raise kInvalidUse.
TEST_F(AnnotTestBase, ThreeDSettingsGoStaleWithTheirPageOrDocument) {
  NewDoc file;
  CRuntimePtr<C3DArtwork> artwork = AddKind<C3DArtwork>(file.annots.Get(), AnnotTypeThreeD);
  CRuntimePtr<C3DView> view = artwork->GetScene(true)->AddView();
  CRuntimePtr<C3DBackground> background = view->GetBackground();
  CRuntimePtr<C3DRendering> rendering = view->GetRenderMode();
  CRuntimePtr<C3DLightingScheme> lighting = view->GetLightingScheme();
  // A mode set before the view pointer is dropped gives a known value to read back through the
  // settings object alone.
  rendering->PutMode(1);
  // The view goes while the settings live on: they keep it.
  view = nullptr;
  EXPECT_EQ(rendering->GetMode(), 1);
  // The read just above succeeded, so the three errors that follow can only come from this step.
  ExpirePagePart(file.page.Get());
  EXPECT_EQ(RaisedBy([&] { background->GetColor(); }), kInvalidUse);
  EXPECT_EQ(RaisedBy([&] { rendering->PutMode(2); }), kInvalidUse);
  EXPECT_EQ(RaisedBy([&] { lighting->GetScheme(); }), kInvalidUse);

  NewDoc second;
  CRuntimePtr<C3DArtwork> artwork2 = AddKind<C3DArtwork>(second.annots.Get(), AnnotTypeThreeD);
  // The scene and the view are temporaries released at the end of this statement, which leaves the
  // lighting scheme as the only object the test still holds.
  CRuntimePtr<C3DLightingScheme> lighting2 = artwork2->GetScene(true)->AddView()->GetLightingScheme();
  // Here the page part is not expired. Moving the document's anchor on is enough by itself to make
  // the lighting scheme stale.
  CAnchor::Bump(second.doc.Get());
  EXPECT_EQ(RaisedBy([&] { lighting2->PutScheme(3); }), kInvalidUse);
}

// The sound is followed from raw samples to a WAV file and back into a second annotation, and the
// samples are compared byte for byte at the end.
TEST_F(AnnotTestBase, SoundsExportAWaveFileSoxReadsAndImportTheSameSamples) {
  NewDoc file;
  CRuntimePtr<Sound> sound = AddKind<Sound>(file.annots.Get(), AnnotTypeSound);
  // A new sound has icon 1. Icon 0 can be read, as a later test shows with a name outside the
  // known ones, but it cannot be set.
  EXPECT_EQ(sound->GetIcon(), 1);
  EXPECT_EQ(RaisedBy([&] { sound->PutIcon(0); }), kInvalidParam);
  sound->PutIcon(2);
  EXPECT_EQ(Utf8(sound->GetIconName()), "Mic");
  CRuntimePtr<SoundStream> stream = sound->GetStream();
  ASSERT_TRUE(stream);
  // These are the defaults of a new stream. All three differ from what is set below, so the later
  // checks cannot pass on defaults.
  EXPECT_EQ(stream->GetChannels(), 1);
  EXPECT_EQ(stream->GetBitsPerSample(), 8);
  EXPECT_EQ(Utf8(stream->GetEncoding()), "Raw");
  // 16-bit stereo samples as a PDF sound keeps them: big-endian, not symmetric under a swap.
  std::string samples;
  // 400 values make 800 bytes, or 200 stereo frames. The first value is -32768, stored as 80 00,
  // and the second is 517 - 32768 = -32251, stored as 82 05, so the high and low bytes differ.
  for (int i = 0; i < 400; ++i) {
    const int value = (i * 517) % 65536 - 32768;
    samples += static_cast<char>((value >> 8) & 0xFF);
    samples += static_cast<char>(value & 0xFF);
  }
  stream->PutSamplingRate(11025);
  stream->PutChannels(2);
  stream->PutBitsPerSample(16);
  stream->PutEncoding(Text("Signed"));
  stream->SetData(MemoryStream(samples).Get());
  EXPECT_EQ(stream->GetSamplingRate(), 11025);
  EXPECT_EQ(stream->GetChannels(), 2);
  EXPECT_EQ(RaisedBy([&] { stream->PutChannels(-1); }), kInvalidParam);
  // A null target is reported as kInvalidUse by GetData but as kInvalidParam by ExportWave below.
  // The tests pin both codes, so the two checks cannot be merged into one.
  EXPECT_EQ(RaisedBy([&] { stream->GetData(nullptr); }), kInvalidUse);
  CRuntimePtr<SequentialStream> decoded = MemoryStream();
  // This reads the samples in the PDF's own byte order, with no WAV header, so they must equal the
  // input exactly.
  stream->GetData(decoded.Get());
  EXPECT_EQ(BytesOf(decoded.Get()), samples);

  CRuntimePtr<SequentialStream> wave = MemoryStream();
  EXPECT_EQ(RaisedBy([&] { sound->ExportWave(nullptr); }), kInvalidParam);
  sound->ExportWave(wave.Get());
  const std::string waveBytes = BytesOf(wave.Get());
  // A plain WAV header takes 44 bytes, so anything longer carries sample data as well.
  ASSERT_GT(waveBytes.size(), 44u);
  EXPECT_EQ(waveBytes.substr(0, 4), "RIFF");
  if (PDF::Test::HasTool("sox")) {
    const std::string path = Scratch("sound.wav");
    WriteFile(path, waveBytes);
    EXPECT_EQ(Trimmed(PDF::Test::RunPeer("sox --i -r '" + path + "'")), "11025");
    EXPECT_EQ(Trimmed(PDF::Test::RunPeer("sox --i -c '" + path + "'")), "2");
    EXPECT_EQ(Trimmed(PDF::Test::RunPeer("sox --i -b '" + path + "'")), "16");
    // sox counts samples per channel: 400 values over 2 channels give 200.
    EXPECT_EQ(Trimmed(PDF::Test::RunPeer("sox --i -s '" + path + "'")), "200");
    std::remove(path.c_str());
  }

  CRuntimePtr<Sound> copy = AddKind<Sound>(file.annots.Get(), AnnotTypeSound);
  // A failed import must leave the annotation usable, because the same one takes the real wave
  // file on the next line.
  EXPECT_EQ(RaisedBy([&] { copy->ImportWave(MemoryStream("not a wave file").Get()); }), kInvalidUse);
  copy->ImportWave(MemoryStream(waveBytes).Get());
  CRuntimePtr<SoundStream> imported = copy->GetStream();
  // Nothing was set on this copy by hand, so the rate, channels, sample size and encoding can only
  // come from the imported wave data.
  EXPECT_EQ(imported->GetSamplingRate(), 11025);
  EXPECT_EQ(imported->GetChannels(), 2);
  EXPECT_EQ(imported->GetBitsPerSample(), 16);
  EXPECT_EQ(Utf8(imported->GetEncoding()), "Signed");
  CRuntimePtr<SequentialStream> back = MemoryStream();
  imported->GetData(back.Get());
  // WAV keeps 16-bit samples little-endian, so the import has to restore the big-endian order for
  // the bytes to match.
  EXPECT_EQ(BytesOf(back.Get()), samples);
}

// Several entries are written straight into the dictionaries here, to show how the getters treat
// forms that their own setters would not produce.
TEST_F(AnnotTestBase, MoviesScreensAndSoundIconsReadTheirEntriesAndLeaveOthersAlone) {
  NewDoc file;
  CRuntimePtr<Movie> movie = AddKind<Movie>(file.annots.Get(), AnnotTypeMovie);
  ::TQ::PDF::IDictionary* movieDict = Dict(AsAnnot(movie.Get()))->GetDictionary("Movie");
  ASSERT_TRUE(movieDict);
  // An Aspect array with only one number is incomplete: the width reads 640 and the missing height
  // reads 0. Setting the height then fills the second place without losing the first.
  movieDict->Set("Aspect", Numbers(movieDict, {640}));
  EXPECT_EQ(movie->GetAspectWidth(), 640);
  EXPECT_EQ(movie->GetAspectHeight(), 0);
  movie->PutAspectHeight(480);
  EXPECT_EQ(NumbersOf(movieDict, "Aspect"), (std::vector<double>{640, 480}));
  movie->PutPosterFromFile(true);
  EXPECT_TRUE(movie->GetPosterFromFile());
  // The flag and the poster image are cleared together: after a null poster neither the flag nor
  // an image remains.
  movie->PutPoster(nullptr);
  EXPECT_FALSE(movie->GetPosterFromFile());
  EXPECT_FALSE(movie->GetPoster());
  EXPECT_EQ(movie->GetPlayMode(), 1);
  movie->PutPlayMode(4);
  movie->PutRotation(90);
  movie->PutTitle(Text("Clip \xC3\xA9t\xC3\xA9"));
  // Unlike the poster, the file cannot be cleared with null, because the call is refused.
  EXPECT_EQ(RaisedBy([&] { movie->PutFile(nullptr); }), kInvalidParam);

  // A screen whose action is a script: asking without create finds no rendition action and
  // changes nothing.
  CRuntimePtr<Screen> screen = AddKind<Screen>(file.annots.Get(), AnnotTypeScreen);
  ::TQ::PDF::IDictionary* screenDict = Dict(AsAnnot(screen.Get()));
  ::TQ::PDF::IObjectFactory* factory = screenDict->GetObjectFactory();
  ::TQ::PDF::IDictionary* script = factory->CreateDictionary(nullptr, false);
  // The action is built by hand so that the screen holds one of a different type from the
  // rendition action asked for below.
  script->Set("S", factory->CreateName("JavaScript", true, false));
  script->Set("JS", TextString(screenDict, u"app.alert(1)"));
  screenDict->Set("A", script);
  EXPECT_FALSE(screen->GetRenditionAction(false));
  EXPECT_FALSE(screen->GetRendition());
  // Comparing pointers shows that the very same dictionary is still in place, not a rebuilt one
  // with equal content.
  EXPECT_EQ(screenDict->GetDictionary("A"), script);
  screen->PutTitle(Text("Player"));
  EXPECT_TRUE(screen->GetDesign());

  CRuntimePtr<Sound> sound = AddKind<Sound>(file.annots.Get(), AnnotTypeSound);
  ::TQ::PDF::IDictionary* soundDict = Dict(AsAnnot(sound.Get()));
  // "Note" is not among the known icon names, so it reads as 0.
  soundDict->Set("Name", factory->CreateName("Note", true, false));
  EXPECT_EQ(sound->GetIcon(), 0);
  // A second call reaches the same stream.
  sound->GetStream()->PutSamplingRate(22050);
  EXPECT_EQ(sound->GetStream()->GetSamplingRate(), 22050);

  const std::string saved = PDF::Test::SaveDoc(file.doc.Get(), "movie.pdf");
  EXPECT_TRUE(QpdfCheckClean(saved));
  Reloaded again(saved);
  // The indexes follow the order of adding: movie, screen, sound.
  CRuntimePtr<Movie> movie2 = KindAt<Movie>(again.annots.Get(), 0);
  ASSERT_TRUE(movie2);
  EXPECT_EQ(movie2->GetPlayMode(), 4);
  EXPECT_EQ(movie2->GetRotation(), 90);
  EXPECT_EQ(movie2->GetAspectHeight(), 480);
  EXPECT_EQ(Utf8(movie2->GetTitle()), "Clip \xC3\xA9t\xC3\xA9");
  EXPECT_EQ(Utf8(KindAt<Screen>(again.annots.Get(), 1)->GetTitle()), "Player");
  EXPECT_EQ(KindAt<Sound>(again.annots.Get(), 2)->GetStream()->GetSamplingRate(), 22050);
}

// Builds the whole chain of screen, action, selector, single rendition, clip and settings. Each
// step passes a create flag, and after the reload the same steps run with that flag false.
TEST_F(AnnotTestBase, ScreenRenditionsClipsAndSettingsKeepWhatWasWritten) {
  NewDoc file;
  CRuntimePtr<Screen> screen = AddKind<Screen>(file.annots.Get(), AnnotTypeScreen);
  EXPECT_FALSE(screen->GetRendition());
  EXPECT_FALSE(screen->GetRenditionAction(false));
  CRuntimePtr<ActionRendition> action = screen->GetRenditionAction(true);
  ASSERT_TRUE(action);
  // The first flag creates, and the second picks a selector holding several renditions. With the
  // second flag false the result is a single rendition, as the action test shows.
  CRuntimePtr<MultiRendition> multi = As<MultiRendition>(action->GetRendition(true, true));
  ASSERT_TRUE(multi);
  EXPECT_TRUE(multi->GetIsMulti());
  multi->PutName(Text("Choice"));
  // A rendition name cannot be replaced by an empty one, so "Choice" stays.
  EXPECT_EQ(RaisedBy([&] { multi->PutName(HString()); }), kInvalidParam);
  CRuntimePtr<SingleRendition> first = multi->AddRendition();
  CRuntimePtr<SingleRendition> second = multi->AddRendition();
  first->PutName(Text("Video"));
  second->PutName(Text("Audio"));

  // Each call with the previous result visits every entry once, then null.
  std::vector<std::string> names;
  for (CRuntimePtr<IMediaRendition> at = multi->GetNextRendition(nullptr); at;
       at = multi->GetNextRendition(at.Get()))
    names.push_back(Utf8(at->GetName()));
  EXPECT_EQ(names, (std::vector<std::string>{"Video", "Audio"}));

  // The second flag asks for a clip section. With false the clip is plain media data, which is why
  // the cast to MediaData holds and GetIsSection is false.
  CRuntimePtr<MediaData> data = As<MediaData>(first->GetClip(true, false));
  ASSERT_TRUE(data);
  EXPECT_FALSE(data->GetIsSection());
  EXPECT_EQ(data->GetTempFilePolicy(), 0);
  // Policy 2 is saved as the string TEMPACCESS under the clip's P entry. A new clip starts at 0.
  data->PutTempFilePolicy(2);
  data->PutContentType(Text("video/mp4"));
  data->PutName(Text("clip"));
  data->SetBaseUrl(Text("https://example.org/media/"), false);
  EXPECT_EQ(RaisedBy([&] { data->PutFile(nullptr); }), kInvalidParam);
  // Language and text are stored as a pair under one index, so GetText(0) after the reload gives
  // the text and not "en-US".
  data->GetAlternateTexts(0)->SetText(Text("en-US"), Text("A short clip"));

  // The first flag chooses between the two halves of the settings and the second one creates.
  // False leads to "MH" in the saved paths and true to "BE", as the screen settings below show.
  CRuntimePtr<MediaCriteria> criteria = first->GetCriteria(false, true);
  criteria->PutBitRate(56000);
  criteria->PutHasAudio(true);
  criteria->PutScreenSize({640, 480});
  criteria->PutScreenSizeMonitor(3);
  // Refused values leave the earlier ones alone: the monitor choice stays 3 and the bit rate
  // 56000, as the file and the reload confirm.
  EXPECT_EQ(RaisedBy([&] { criteria->PutScreenSizeMonitor(7); }), kInvalidParam);
  EXPECT_EQ(RaisedBy([&] { criteria->PutBitRate(-1); }), kInvalidParam);

  CRuntimePtr<MediaPlaySettings> play = first->GetPlayParams(true)->GetSettings(false, true);
  play->PutDuration(12.5);
  EXPECT_FALSE(play->GetIsDurationInfinite());
  EXPECT_EQ(RaisedBy([&] { play->PutDuration(-1); }), kInvalidParam);
  // A fit mode of 0 does not come back as 0: it reads as 5.
  play->PutFitMode(0);
  EXPECT_EQ(play->GetFitMode(), 5);
  play->PutVolume(80);
  play->PutRepeatCount(3);

  // These settings go to the "BE" half, so the floating window ends up at SP/BE/F in the file,
  // while the play settings sit under P/MH.
  CRuntimePtr<MediaScreenSettings> where = first->GetScreenParams(true)->GetSettings(true, true);
  where->PutWindowType(0);
  CRuntimePtr<MediaWindow> window = where->GetFloatingWindow(true);
  ASSERT_TRUE(window);
  // A new floating window already has flags 3, without any being set.
  EXPECT_EQ(window->GetWindowFlags(), 3);
  window->PutSize({320, 240});
  // Both sides must be positive. The refused size has to leave 320 by 240 in place for the checks
  // after the save.
  EXPECT_EQ(RaisedBy([&] { window->PutSize({0, 240}); }), kInvalidParam);
  where->PutBackgroundColor(tq_color_i_rgb::Create(0, 0, 255).Get());

  const std::string saved = PDF::Test::SaveDoc(file.doc.Get(), "screen.pdf");
  EXPECT_TRUE(QpdfCheckClean(saved));
  if (PDF::Test::HasTool("mutool")) {
    struct Shown {
      const char* path;
      const char* value;
    };
    // The selector is reached through the screen's action: A is the action, its R the selector,
    // and the R inside that the list of renditions, counted from 1.
    const std::string at = "trailer/Root/Pages/Kids/1/Annots/1/A/R/";
    for (const Shown& s :
         {Shown{"S", "/SR"}, Shown{"R/1/N", "(Video)"}, Shown{"R/2/N", "(Audio)"},
          Shown{"R/1/C/CT", "(video/mp4)"}, Shown{"R/1/C/P/TF", "(TEMPACCESS)"}, Shown{"R/1/MH/C/R", "56000"},
          Shown{"R/1/MH/C/Z/M", "3"}, Shown{"R/1/P/MH/D/T/V", "12.5"}, Shown{"R/1/P/MH/RC", "3"},
          Shown{"R/1/SP/BE/F/D", "[ 320 240 ]"}}) {
      SCOPED_TRACE(s.path);
      EXPECT_EQ(MutoolShow(saved, at + s.path), s.value);
    }
  }

  Reloaded again(saved);
  CRuntimePtr<Screen> screen2 = KindAt<Screen>(again.annots.Get(), 0);
  ASSERT_TRUE(screen2);
  // This shortcut reads the rendition through the screen itself, without fetching the action
  // first.
  CRuntimePtr<IMediaRendition> rendition = screen2->GetRendition();
  ASSERT_TRUE(rendition);
  CRuntimePtr<MultiRendition> multi2 = As<MultiRendition>(rendition);
  CRuntimePtr<SingleRendition> first2 = As<SingleRendition>(multi2->GetNextRendition(nullptr));
  ASSERT_TRUE(first2);
  CRuntimePtr<MediaData> data2 = As<MediaData>(first2->GetClip(false, false));
  ASSERT_TRUE(data2);
  EXPECT_EQ(data2->GetTempFilePolicy(), 2);
  EXPECT_EQ(Utf8(data2->GetContentType()), "video/mp4");
  EXPECT_EQ(Utf8(data2->GetBaseUrl(false)), "https://example.org/media/");
  EXPECT_EQ(Utf8(data2->GetAlternateTexts(0)->GetText(0)), "A short clip");
  CRuntimePtr<MediaCriteria> criteria2 = first2->GetCriteria(false, false);
  EXPECT_EQ(criteria2->GetBitRate(), 56000);
  EXPECT_TRUE(criteria2->GetHasAudio());
  EXPECT_EQ(criteria2->GetScreenSizeMonitor(), 3);
  EXPECT_EQ(criteria2->GetScreenSize().width, 640);
  EXPECT_EQ(first2->GetPlayParams(false)->GetSettings(false, false)->GetDuration(), 12.5);
  EXPECT_EQ(
      first2->GetScreenParams(false)->GetSettings(true, false)->GetFloatingWindow(false)->GetSize().height,
      240);
  // Only the "MH" criteria were ever created, so asking for the "BE" half without the create flag
  // gives null.
  EXPECT_FALSE(first2->GetCriteria(true, false));

  // Removing one entry keeps the other; the only entry takes "R" with it.
  CRuntimePtr<IMediaRendition> audio = multi2->GetNextRendition(first2.Get());
  multi2->RemoveRendition(first2.Get());
  EXPECT_EQ(Utf8(multi2->GetNextRendition(nullptr)->GetName()), "Audio");
  EXPECT_EQ(RaisedBy([&] { multi2->GetNextRendition(first2.Get()); }), kInvalidParam);
  multi2->RemoveRendition(audio.Get());
  EXPECT_FALSE(multi2->GetNextRendition(nullptr));
}

// Covers the annotation's settings, its assets, configurations and views, and the presentation.
// The view and the configuration are created in the content and then chosen by the annotation.
TEST_F(AnnotTestBase, RichMediaSettingsContentAndPresentationReadBack) {
  NewDoc file;
  CRuntimePtr<RichMedia> media = AddKind<RichMedia>(file.annots.Get(), AnnotTypeRichMedia);
  // A new annotation answers with defaults: animation 1, play count -1 and speed 1. Animation 0 is
  // refused.
  EXPECT_EQ(media->GetAnimation(), 1);
  EXPECT_EQ(RaisedBy([&] { media->PutAnimation(0); }), kInvalidParam);
  EXPECT_EQ(media->GetPlayCount(), -1);
  EXPECT_EQ(media->GetSpeed(), 1);
  // The numbers map to names in the file: deactivation 12 is saved as /PI, activation 1 as /PO and
  // animation 3 as /Oscillating.
  media->PutDeactivation(12);
  EXPECT_EQ(media->GetDeactivation(), 12);
  media->PutActivation(1);
  media->PutAnimation(3);
  media->PutPlayCount(4);
  media->PutSpeed(2.5);

  CRuntimePtr<RichMediaContent> content = media->GetContent(true);
  ASSERT_TRUE(content);
  EXPECT_TRUE(content->AddAsset(Text("movie.mp4")));
  // Asset names must be unique, so a second "movie.mp4" is refused and the count stays at 2 after
  // the poster is added. Looking up an unknown name raises an error and does not give null.
  EXPECT_EQ(RaisedBy([&] { content->AddAsset(Text("movie.mp4")); }), kInvalidParam);
  EXPECT_EQ(RaisedBy([&] { content->GetAsset(Text("unknown")); }), kInvalidParam);
  content->AddAsset(Text("poster.png"));
  EXPECT_EQ(content->GetAssetCount(), 2);
  // Configuration type 3 is saved as /Video, and type 0 is refused.
  CRuntimePtr<RichMediaScene> scene = content->AddConfiguration(3);
  EXPECT_EQ(RaisedBy([&] { content->AddConfiguration(0); }), kInvalidParam);
  // The instance refers to its asset by the name under which it was added above.
  scene->AddInstance(3, Text("movie.mp4"));
  EXPECT_EQ(scene->GetType(), 3);
  CRuntimePtr<C3DView> view = content->AddView();
  view->PutInternalName(Text("Start"));
  media->PutView(view.Get());
  media->PutConfiguration(scene.Get());

  CRuntimePtr<RichMediaPresent> present = media->GetPresentation(true);
  // There is no window until the presentation is set to windowed. After that one exists but has no
  // entries yet.
  EXPECT_FALSE(present->GetWindow());
  present->PutIsWindowed(true);
  CRuntimePtr<RawProps> window = present->GetWindow();
  ASSERT_TRUE(window);
  EXPECT_EQ(window->GetCount(), 0);
  present->PutPassContextClick(true);

  const std::string saved = PDF::Test::SaveDoc(file.doc.Get(), "rich.pdf");
  EXPECT_TRUE(QpdfCheckClean(saved));
  if (PDF::Test::HasTool("mutool")) {
    struct Shown {
      const char* path;
      const char* value;
    };
    const std::string at = "trailer/Root/Pages/Kids/1/Annots/1/";
    for (const Shown& s : {Shown{"RichMediaSettings/Deactivation/Condition", "/PI"},
                           Shown{"RichMediaSettings/Activation/Condition", "/PO"},
                           Shown{"RichMediaSettings/Activation/Animation/Subtype", "/Oscillating"},
                           Shown{"RichMediaSettings/Activation/Animation/PlayCount", "4"},
                           Shown{"RichMediaSettings/Activation/Presentation/Style", "/Windowed"},
                           Shown{"RichMediaContent/Configurations/1/Subtype", "/Video"},
                           Shown{"RichMediaContent/Views/1/IN", "(Start)"}}) {
      SCOPED_TRACE(s.path);
      EXPECT_EQ(MutoolShow(saved, at + s.path), s.value);
    }
  }

  Reloaded again(saved);
  CRuntimePtr<RichMedia> media2 = KindAt<RichMedia>(again.annots.Get(), 0);
  ASSERT_TRUE(media2);
  EXPECT_EQ(media2->GetAnimation(), 3);
  EXPECT_EQ(media2->GetSpeed(), 2.5);
  EXPECT_EQ(Utf8(media2->GetView()->GetInternalName()), "Start");
  EXPECT_EQ(media2->GetConfiguration()->GetType(), 3);
  EXPECT_TRUE(media2->GetPresentation(false)->GetIsWindowed());
  EXPECT_TRUE(media2->GetPresentation(false)->GetPassContextClick());
  CRuntimePtr<RichMediaContent> content2 = media2->GetContent(false);
  EXPECT_EQ(content2->GetAssetCount(), 2);
  // The valid indexes are 0 and 1. One past the end gives an empty string and not an error.
  EXPECT_TRUE(content2->GetAssetName(2).IsEmpty());
  // An empty name removes every asset at once.
  content2->RemoveAsset(HString());
  EXPECT_EQ(content2->GetAssetCount(), 0);
}

TEST_F(AnnotTestBase, ActionsHandOutTheViewSoundAndRenditionOfTheirAnnotationsFile) {
  NewDoc file;
  CRuntimePtr<C3DArtwork> artwork = AddKind<C3DArtwork>(file.annots.Get(), AnnotTypeThreeD);
  CRuntimePtr<C3DView> view = artwork->GetScene(true)->AddView();
  view->PutInternalName(Text("Top"));
  // The argument selects one of the annotation's action lists, so the same value is needed after
  // the reload to find these actions again.
  CRuntimePtr<PDFActions> actions = AsAnnot(artwork.Get())->GetActions(0x1000);
  // The order of adding matters, because the reloaded actions are fetched by index: the view
  // first, then the sound, then the rendition.
  auto go = As<ActionGoTo3DView>(actions->AddAction(ActionTypeGoTo3DView, nullptr));
  auto play = As<ActionPlaySound>(actions->AddAction(ActionTypePlaySound, nullptr));
  auto show = As<ActionRendition>(actions->AddAction(ActionTypeRendition, nullptr));
  go->PutTarget(artwork.Get());
  EXPECT_EQ(RaisedBy([&] { go->PutView(nullptr); }), kInvalidParam);
  go->PutView(view.Get());
  // A new sound action hands out a stream that can be written at once, with no create flag
  // involved.
  play->GetSound()->PutSamplingRate(8000);
  // Without the create flag a new rendition action has nothing to give. The next line then creates
  // a single rendition, which GetIsMulti confirms after the reload.
  EXPECT_FALSE(show->GetRendition(false, false));
  show->GetRendition(true, false)->PutName(Text("Tune"));

  const std::string saved = PDF::Test::SaveDoc(file.doc.Get(), "actions.pdf");
  EXPECT_TRUE(QpdfCheckClean(saved));
  Reloaded again(saved);
  CRuntimePtr<C3DArtwork> artwork2 = KindAt<C3DArtwork>(again.annots.Get(), 0);
  CRuntimePtr<PDFActions> actions2 = AsAnnot(artwork2.Get())->GetActions(0x1000);
  ASSERT_EQ(actions2->GetCount(), 3);
  auto go2 = As<ActionGoTo3DView>(actions2->GetAction(0));
  CRuntimePtr<C3DView> view2 = go2->GetView();
  ASSERT_TRUE(view2);
  EXPECT_EQ(Utf8(view2->GetInternalName()), "Top");
  // The action's view is the scene's own, not a copy.
  view2->PutExternalName(Text("Top view"));
  EXPECT_EQ(Utf8(artwork2->GetScene(false)->GetNextView(nullptr)->GetExternalName()), "Top view");
  EXPECT_EQ(As<ActionPlaySound>(actions2->GetAction(1))->GetSound()->GetSamplingRate(), 8000);
  CRuntimePtr<IMediaRendition> tune = As<ActionRendition>(actions2->GetAction(2))->GetRendition(false, false);
  ASSERT_TRUE(tune);
  EXPECT_FALSE(tune->GetIsMulti());
  EXPECT_EQ(Utf8(tune->GetName()), "Tune");
}

// A selector rendition whose "R" repeats an alternative and holds the selector itself, and a
// rich-media content whose configuration list repeats its configuration and whose instances are
// that list: every walk from entry to entry ends, the calls fail cleanly or not at all, and the
// file still saves.
TEST_F(AnnotTestBase, RenditionAndSceneCyclesEndCleanly) {
  // The loops are made by hand through the object factory, working on the dictionaries behind the
  // public classes.
  NewDoc file;
  CRuntimePtr<Screen> screen = AddKind<Screen>(file.annots.Get(), AnnotTypeScreen);
  CRuntimePtr<MultiRendition> multi =
      As<MultiRendition>(screen->GetRenditionAction(true)->GetRendition(true, true));
  ASSERT_TRUE(multi);
  multi->AddRendition()->PutName(Text("only"));
  ::TQ::PDF::IDictionary* top = Dict(AsAnnot(screen.Get()))->GetDictionary("A")->GetDictionary("R");
  ::TQ::PDF::IObjectFactory* factory = top->GetObjectFactory();
  ::TQ::PDF::IArray* alternatives = top->GetArray("R");
  // The three inserts append, so the list ends up as child, child, selector, child: a repeated
  // entry, a list that contains its own owner, and a repeat after that loop.
  alternatives->Insert(factory->CreateReference(alternatives->GetDictionaryAt(0)), 0xFFFFFFFFu);
  alternatives->Insert(factory->CreateReference(top), 0xFFFFFFFFu);
  alternatives->Insert(factory->CreateReference(alternatives->GetDictionaryAt(0)), 0xFFFFFFFFu);

  const TQ::Testing::TimeBound start;
  std::vector<bool> multis;
  // The limit of 100 turns an endless walk into a failed comparison, so the test cannot hang here.
  for (CRuntimePtr<IMediaRendition> at = multi->GetNextRendition(nullptr); at && multis.size() < 100;
       at = multi->GetNextRendition(at.Get()))
    multis.push_back(at->GetIsMulti());
  // Each distinct entry appears once: the child, which is not a selector, and then the selector
  // itself. Both repeats of the child are skipped.
  EXPECT_EQ(multis, (std::vector<bool>{false, true}));
  EXPECT_TRUE(start.Within(2)) << start.Describe();

  CRuntimePtr<RichMedia> media = AddKind<RichMedia>(file.annots.Get(), AnnotTypeRichMedia);
  CRuntimePtr<RichMediaContent> content = media->GetContent(true);
  CRuntimePtr<RichMediaScene> scene = content->AddConfiguration(1);
  ::TQ::PDF::IDictionary* contentDict = Dict(AsAnnot(media.Get()))->GetDictionary("RichMediaContent");
  ::TQ::PDF::IArray* configurations = contentDict->GetArray("Configurations");
  ::TQ::PDF::IDictionary* configuration = configurations->GetDictionaryAt(0);
  // The list now holds the same configuration twice, and that configuration's Instances entry will
  // point back to the list. With Subtype removed, there is no stored type left on it either.
  configurations->Insert(factory->CreateReference(configuration), 0xFFFFFFFFu);
  configuration->Remove("Subtype");
  configuration->Set("Instances", factory->CreateReference(configurations));
  int scenes = 0;
  for (CRuntimePtr<RichMediaScene> at = content->GetNextConfiguration(nullptr); at && scenes < 100;
       at = content->GetNextConfiguration(at.Get()))
    ++scenes;
  // The repeated reference counts as the configuration already visited, so the walk ends after
  // one.
  EXPECT_EQ(scenes, 1);
  // The instances are configurations: whatever they read, they read it without a hang.
  RaisedBy([&] { scene->GetType(); });
  // An error is an accepted outcome here, so the code that RaisedBy returns is dropped. The
  // instance limit is checked only when the walk ends without raising.
  RaisedBy([&] {
    int instances = 0;
    for (CRuntimePtr<RichMediaFile> at = scene->GetNextInstance(nullptr); at && instances < 100;
         at = scene->GetNextInstance(at.Get()))
      ++instances;
    EXPECT_LT(instances, 100);
  });
  // The same clock has run since before the first walk, so the bound covers both halves of the
  // test together.
  EXPECT_TRUE(start.Within(2)) << start.Describe();
  const std::string saved = PDF::Test::SaveDoc(file.doc.Get(), "cycle.pdf");
  EXPECT_TRUE(QpdfCheckClean(saved));
  Reloaded again(saved);
  // The loops are still in the saved file, so reading the rendition shows that loading and
  // resolving it copes with them too.
  EXPECT_TRUE(KindAt<Screen>(again.annots.Get(), 0)->GetRendition());
}

}  // namespace
}  // namespace TQ::UWP::PDF
