// Takes the input as a dictionary of a small file (object 4, reached as a screen's rendition, a
// clip, play and screen parameters, a sound, a 3D stream, view and annotation, a GoTo3DView
// action and a rich-media annotation and content) and works every getter of the PDF multimedia
// objects over it: renditions and their alternatives, criteria, clips and their parents,
// multi-language texts, play and screen settings, floating windows, the sound's samples as WAV,
// 3D scenes with their views (camera, background, rendering, lighting, measurements, cross
// sections, nodes) and rich-media assets, configurations and instances. Any engine error is an acceptable
// answer; a crash, hang, sanitizer report or unbounded memory is not.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/media/pdf/media_clip.h"
#include "engine/media/pdf/media_play.h"
#include "engine/media/pdf/media_rendition.h"
#include "engine/media/pdf/rich_media.h"
#include "engine/media/pdf/scene_3d.h"
#include "engine/media/pdf/sound_stream.h"
#include "engine/pdf/annotations/annot_factory.h"
#include "engine/pdf/annotations/annot_kinds.h"
#include "engine/pdf/annotations/classes/three_d.h"
#include "engine/pdf/document/files/file_ref.h"
#include "engine/pdf/document/navigation/action_kinds.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/indirect.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "fuzz/dom_input.h"
#include "fuzz/fuzz_step.h"
#include "tests/common/make_pdf.h"

using namespace TQ;
using namespace TQ::PDF;
using TQ::Fuzz::Step;

namespace {

// Reads one dictionary as many kinds of PDF object. The entry point wraps the input as object 4 of
// a small PDF, resolves it, then hands the same dictionary to one helper per kind. Apart from
// Annotations, the helpers return at once on null, so a failed cast or an absent entry ends only
// its own branch. Walks and recursion are capped by fixed numbers because links in the input may
// lead back on themselves. The readings share the object attached to the dictionary, which is why
// it is cleared between the later ones.
void Texts(IMultiLangText* text) {
  if (!text) return;
  // Asked outside a Step of its own: an error here leaves the function for the caller's Step, and
  // no text is read.
  const uint32_t count = text->GetCount();
  // The count comes from the input, so it is capped: a list claiming 1000 texts is read at indexes
  // 0 to 63.
  for (uint32_t i = 0; i < count && i < 64; ++i) {
    Step([&] { text->GetLanguage(i); });
    Step([&] { text->GetText(i); });
  }
  Step([&] { text->FindLanguage(u"en"); });
}

// Reads a clip and then follows its parents. Depths 0 to 8 are read, so a section naming itself as
// its parent ends after nine rounds.
void Clip(IMediaClip* clip, int depth) {
  if (!clip || depth > 8) return;
  Step([&] { clip->GetName(); });
  Step([&] { Texts(clip->GetAlternateText().Get()); });
  // The two casts are separate tests, not an either-or, so an object offering both interfaces is
  // read through both.
  if (auto* data = dynamic_cast<IMediaData*>(clip)) {
    Step([&] { data->GetTempFilePolicy(); });
    Step([&] { data->GetFile(); });
    Step([&] { data->GetContentType(); });
    Step([&] { data->GetXObject(); });
    Step([&] { data->GetBaseURL(false); });
    Step([&] { data->GetBaseURL(true); });
  }
  if (auto* section = dynamic_cast<IMediaSection*>(clip))
    Step([&] { Clip(section->GetParentClip(false, false).Get(), depth + 1); });
}

// The getters share the caller's Step: an error in one skips those after it, but not the caller's
// other steps.
void Play(IMediaPlaySettings* s) {
  if (!s) return;
  s->GetVolume();
  s->GetShowControls();
  s->GetFitMode();
  s->GetDurationForever();
  s->GetDuration();
  s->GetAutoPlay();
  s->GetRepeatCount();
}

void Screen(IMediaScreenSettings* s) {
  if (!s) return;
  s->GetWindowType();
  s->GetBackground();
  s->GetMonitor();
  // The window has a Step of its own so that an error in it cannot undo the settings read above. A
  // null window, title included, is simply passed over.
  Step([&] {
    ISmartPtr<IMediaWindow> window = s->GetFloatingWindow(true);
    if (!window) return;
    double w, h;
    window->GetSize(w, h);
    window->GetRelativeTo();
    window->GetPosition();
    window->GetOffscreen();
    window->GetWindowFlags();
    Texts(window->GetTitle().Get());
  });
}

void Criteria(IMediaCriteria* c) {
  if (!c) return;
  c->GetAudioDescriptions();
  c->GetClosedCaptions();
  c->GetOverdubs();
  c->GetSubtitles();
  c->GetBitDepth();
  c->GetScreenDepth();
  c->GetScreenDepthMonitor();
  double w, h;
  c->GetScreenSize(w, h);
  c->GetScreenSizeMonitor();
}

// Reads a rendition and, for a list of alternatives, its members in turn. With depths 0 to 4 and
// at most 16 members a level, the worst case is 1 + 16 + 256 + 4096 + 65536 = 69905 renditions.
void Rendition(IMediaRendition* r, int depth) {
  if (!r || depth > 4) return;
  Step([&] { r->GetName(); });
  for (bool best : {false, true}) Step([&] { Criteria(r->GetCriteria(best, false).Get()); });
  if (auto* single = dynamic_cast<ISingleRendition*>(r)) {
    Step([&] { Clip(single->GetClip(false, false).Get(), 0); });
    // Both values of the flag are tried, each in a separate Step, so failing settings for one
    // leave the other to be read.
    for (bool best : {false, true}) {
      Step([&] {
        if (ISmartPtr<IMediaPlay> play = single->GetPlayParameters(false))
          Play(play->GetSettings(best, false).Get());
      });
      Step([&] {
        if (ISmartPtr<IMediaScreen> screen = single->GetScreenParameters(false))
          Screen(screen->GetSettings(best, false).Get());
      });
    }
  }
  if (auto* multi = dynamic_cast<IMultiRendition*>(r)) {
    // One Step holds the whole walk: when NextRendition fails there is no successor to go on from.
    // Errors inside a member are caught by the nested call's own steps, so they do not stop its
    // siblings.
    Step([&] {
      ISmartPtr<IMediaRendition> next = multi->NextRendition(nullptr);
      for (int i = 0; next && i < 16; ++i) {
        Rendition(next.Get(), depth + 1);
        // The current member is handed back to find the next one, so it must stay held until the
        // call returns.
        next = multi->NextRendition(next.Get());
      }
    });
  }
}

// Reads a view part by part. Everything that touches the view is in a Step, so an error never
// reaches the caller and a loop over views goes on to the next one.
void View(I3DView* view) {
  if (!view) return;
  Step([&] { view->GetExternalName(); });
  Step([&] { view->GetInternalName(); });
  double matrix[12], orbit;
  Step([&] { view->GetCameraMatrix(matrix); });
  Step([&] { view->GetCenterOfOrbit(orbit); });
  Step([&] { view->GetOverlay(); });
  Step([&] {
    view->GetBackground()->GetBackgroundColor();
    view->GetBackground()->GetEntireAnnotation();
  });
  // The rendering pointer is fetched once and used only within this step; an error in one getter
  // drops the remaining ones of this group.
  Step([&] {
    I3DRendering* rendering = view->GetRendering();
    rendering->GetRenderMode();
    rendering->GetRenderOpacity();
    rendering->GetCreaseValue();
    rendering->GetAuxiliaryColor();
    rendering->GetFaceColor();
  });
  Step([&] { view->GetLightingScheme()->GetScheme(); });
  Step([&] {
    ISmartPtr<I3DMeasure> measure = view->GetNextMeasure(nullptr);
    for (int i = 0; measure && i < 16; ++i) {
      measure->GetMeasureType();
      measure->GetMeasureText();
      measure = view->GetNextMeasure(measure.Get());
    }
  });
  Step([&] {
    // Cross sections are only stepped through, as are the nodes below: the walk itself is what is
    // exercised, and none of their own getters is called.
    ISmartPtr<I3DCrossSection> section = view->GetNextCrossSection(nullptr);
    for (int i = 0; section && i < 16; ++i) section = view->GetNextCrossSection(section.Get());
  });
  Step([&] {
    ISmartPtr<I3DNode> node = view->GetNextNode(nullptr);
    for (int i = 0; node && i < 16; ++i) node = view->GetNextNode(node.Get());
  });
  Step([&] { view->GetNodesRestore(); });
}

// Reads the default view on a path of its own, then walks the views by succession, so a view found
// both ways is read twice.
void Scene(I3DScene* scene) {
  if (!scene) return;
  Step([&] { View(scene->GetDefaultView().Get()); });
  Step([&] { scene->GetOnInstantiate(); });
  Step([&] { scene->GetSceneType(); });
  Step([&] {
    // The scene data goes to a temporary stream that is dropped with the step; only the reading
    // matters, not the bytes.
    ISmartPtr<CMemoryStream> bytes = CMemoryStream::Create();
    scene->ReadData(bytes.Get());
  });
  Step([&] {
    ISmartPtr<I3DView> view = scene->GetNextView(nullptr);
    for (int i = 0; view && i < 16; ++i) {
      View(view.Get());
      view = scene->GetNextView(view.Get());
    }
  });
  // The search by name is called on the concrete class, hence the cast; a scene of another class
  // skips it.
  if (auto* own = dynamic_cast<C3DScene*>(scene)) Step([&] { own->Find3DViewByName(u"a"); });
}

void RichContent(IRichMediaContent* content) {
  if (!content) return;
  Step([&] {
    const uint32_t count = content->GetAssetCount();
    for (uint32_t i = 0; i < count && i < 16; ++i) {
      ISmartPtr<IStr> name = content->GetAssetName(i);
      // Assets are fetched by name, not by index. The inner Step lets the loop pass a bad asset,
      // while an error in GetAssetName ends the loop.
      if (name) Step([&] { content->GetAsset(name->GetText()); });
    }
  });
  Step([&] {
    ISmartPtr<IRichMediaScene> configuration = content->GetNextConfiguration(nullptr);
    for (int i = 0; configuration && i < 16; ++i) {
      configuration->GetKind();
      // An error among the instances stays in this Step, so the next configuration is still
      // reached. The two caps allow at most 16 x 16 = 256 instances.
      Step([&] {
        ISmartPtr<IRichMediaFile> instance = configuration->GetNextInstance(nullptr);
        for (int j = 0; instance && j < 16; ++j) {
          instance->GetKind();
          Step([&] { instance->GetAsset(); });
          Step([&] { instance->GetParams(false); });
          instance = configuration->GetNextInstance(instance.Get());
        }
      });
      configuration = content->GetNextConfiguration(configuration.Get());
    }
  });
  Step([&] {
    ISmartPtr<I3DView> view = content->GetNextView(nullptr);
    for (int i = 0; view && i < 16; ++i) {
      View(view.Get());
      view = content->GetNextView(view.Get());
    }
  });
}

// Reads the dictionary first as a 3D annotation, then as a rich-media one. The attached object is
// cleared before each, so the second does not start from what the first left.
void Annotations(IDictionary* dictionary) {
  Step([&] {
    dictionary->SetDocObject(nullptr);
    // The kind is given here by the caller; the cast and the null test below turn away a result
    // that is not of that type.
    auto* artwork = dynamic_cast<I3DArtwork*>(CreateAnnotObject(dictionary, AnnotKind3D));
    if (!artwork) return;
    Step([&] { View(dynamic_cast<I3DView*>(artwork->GetView().Get())); });
    Step([&] { Scene(dynamic_cast<I3DScene*>(artwork->GetScene(false).Get())); });
    Step([&] {
      // The holder keeps the shared scene alive while the plain pointer from the cast is in use.
      ISmartPtr<IRefObject> holder = artwork->GetSharedScene(false);
      if (auto* shared = dynamic_cast<I3DSharedScene*>(holder.Get())) Scene(shared->GetScene(false).Get());
    });
  });
  Step([&] {
    dictionary->SetDocObject(nullptr);
    auto* media = dynamic_cast<IRichMedia*>(CreateAnnotObject(dictionary, AnnotKindRichMedia));
    if (!media) return;
    Step([&] { View(dynamic_cast<I3DView*>(media->GetView().Get())); });
    Step([&] { media->GetConfiguration(); });
    Step([&] { RichContent(dynamic_cast<IRichMediaContent*>(media->GetContent(false).Get())); });
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Inputs above 64 KiB, 65536 bytes, are passed over to bound the work of a single run.
  if (size > (64u << 10)) return 0;
  // The order gives the object numbers: the texts refer to 2 0 R and 3 0 R, and the input, fourth
  // in the list, is asked for below as object 4. It is built with an explicit size, so zero bytes
  // do not cut it short.
  const std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] >>",
                                            std::string(reinterpret_cast<const char*>(data), size)};
  CDom dom;
  ISmartPtr<IStream> input;
  if (!Fuzz::LoadDom(dom, input, Testing::MakePdf(objects))) return 0;
  // Stays null when resolving fails inside the Step, and the test below then ends the run.
  IObject* object = nullptr;
  Step([&] { object = dom.GetObjectStorage()->CreateReferenceByNumber(4, 0)->Resolve(); });
  // The static casts further down rely on this test. A stream passes too, as it is also read as a
  // dictionary.
  if (!object || (object->GetType() != ObjectDictionary && object->GetType() != ObjectStream)) return 0;
  auto* dictionary = static_cast<IDictionary*>(object);
  Step([&] { Rendition(CreateRendition(dictionary).Get(), 0); });
  Step([&] { Clip(CreateMediaClip(dictionary).Get(), 0); });
  Step([&] {
    ISmartPtr<CMediaPlay> play = GetOrCreateDocObject<CMediaPlay>(dictionary);
    Play(play->GetSettings(false, false).Get());
  });
  Step([&] {
    ISmartPtr<CMediaScreen> screen = GetOrCreateDocObject<CMediaScreen>(dictionary);
    Screen(screen->GetSettings(true, false).Get());
  });
  // Each reading below attaches an object of its own kind: the one before is let go first.
  const auto fresh = [&] { dictionary->SetDocObject(nullptr); };
  fresh();
  Step([&] { View(Get3DView(dictionary).Get()); });
  fresh();
  Step([&] { RichContent(GetOrCreateDocObject<CRichMediaContent>(dictionary).Get()); });
  fresh();
  Step([&] { Annotations(dictionary); });
  fresh();
  Step([&] {
    if (auto* action = dynamic_cast<IActionGoTo3DView*>(CreateActionObject(dictionary, ActionGoTo3DView)))
      View(dynamic_cast<I3DView*>(action->GetView().Get()));
  });
  // Scenes and sounds need stream data, so a plain dictionary stops before this point; the check
  // also makes the casts to IStreamObject valid.
  if (object->GetType() == ObjectStream) {
    fresh();
    Step([&] { Scene(Get3DScene(static_cast<IStreamObject*>(object)).Get()); });
    fresh();
    Step([&] {
      ISmartPtr<CSoundStream> sound = MakeRef<CSoundStream>(static_cast<IStreamObject*>(object));
      ISmartPtr<CMemoryStream> wave = CMemoryStream::Create();
      // The samples are converted into memory and then dropped.
      ExportSoundAsWave(sound.Get(), wave.Get());
    });
  }
  return 0;
}
