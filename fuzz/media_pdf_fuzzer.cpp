// Takes the input as a dictionary of a small file (object 4, reached as a screen's rendition, a
// clip, play and screen parameters and a sound) and works every getter of the PDF multimedia
// objects over it: renditions and their alternatives, criteria, clips and their parents,
// multi-language texts, play and screen settings, floating windows, and the sound's samples as
// WAV. Any engine error is an acceptable answer; a crash, hang, sanitizer report or unbounded
// memory is not.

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
#include "engine/media/pdf/sound_stream.h"
#include "engine/pdf/document/files/file_ref.h"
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

void Texts(IMultiLangText* text) {
  if (!text) return;
  const uint32_t count = text->GetCount();
  for (uint32_t i = 0; i < count && i < 64; ++i) {
    Step([&] { text->GetLanguage(i); });
    Step([&] { text->GetText(i); });
  }
  Step([&] { text->FindLanguage(u"en"); });
}

void Clip(IMediaClip* clip, int depth) {
  if (!clip || depth > 8) return;
  Step([&] { clip->GetName(); });
  Step([&] { Texts(clip->GetAlternateText().Get()); });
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

void Rendition(IMediaRendition* r, int depth) {
  if (!r || depth > 4) return;
  Step([&] { r->GetName(); });
  for (bool best : {false, true}) Step([&] { Criteria(r->GetCriteria(best, false).Get()); });
  if (auto* single = dynamic_cast<ISingleRendition*>(r)) {
    Step([&] { Clip(single->GetClip(false, false).Get(), 0); });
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
    Step([&] {
      ISmartPtr<IMediaRendition> next = multi->NextRendition(nullptr);
      for (int i = 0; next && i < 16; ++i) {
        Rendition(next.Get(), depth + 1);
        next = multi->NextRendition(next.Get());
      }
    });
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (64u << 10)) return 0;
  const std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] >>",
                                            std::string(reinterpret_cast<const char*>(data), size)};
  CDom dom;
  ISmartPtr<IStream> input;
  if (!Fuzz::LoadDom(dom, input, Testing::MakePdf(objects))) return 0;
  IObject* object = nullptr;
  Step([&] { object = dom.GetObjectStorage()->CreateReferenceByNumber(4, 0)->Resolve(); });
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
  if (object->GetType() == ObjectStream) {
    Step([&] {
      ISmartPtr<CSoundStream> sound = MakeRef<CSoundStream>(static_cast<IStreamObject*>(object));
      ISmartPtr<CMemoryStream> wave = CMemoryStream::Create();
      ExportSoundAsWave(sound.Get(), wave.Get());
    });
  }
  return 0;
}
