/*
 * Runs four commands that report on media as JSON lines on stdout, with messages for failures on
 * stderr. RunMedia and RunWav load a whole file into memory, hand it to the media library or the
 * WAV reader, and can write a picture or a converted file. RunMultimedia walks the objects of a
 * PDF twice, first to collect them and then to choose a printer for each, because a sound may be
 * known only through another object that refers to it. RunPlay plays a clip by pumping the
 * dispatcher itself, while a callback prints each status and tells the loop when to stop.
 */
#include "samples/media_commands.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/media/av/clip_stream.h"
#include "engine/media/av/media.h"
#include "engine/media/av/player.h"
#include "engine/media/av/wave_audio.h"
#include "engine/media/pdf/media_clip.h"
#include "engine/media/pdf/media_play.h"
#include "engine/media/pdf/media_rendition.h"
#include "engine/media/pdf/rich_media.h"
#include "engine/media/pdf/scene_3d.h"
#include "engine/media/pdf/sound_stream.h"
#include "engine/os/dispatcher.h"
#include "engine/os/media/media_library.h"
#include "engine/os/media/media_session.h"
#include "engine/os/media/media_source.h"
#include "engine/os/runtime_object_ref.h"
#include "engine/os/system_tools.h"
#include "engine/os/virtual_clock.h"
#include "engine/pdf/document/files/file_ref.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "platform/rt/core_dispatcher.h"
#include "platform/xaml/controls.h"
#include "platform/xaml/media_element.h"
#include "samples/document_walk.h"
#include "samples/json_text.h"
#include "samples/security_options.h"

namespace TQ {
namespace Sample {

namespace {

constexpr int kUsageError = 2;

std::string Text(const ISmartPtr<IStr>& text) {
  return text ? JsonText(text->GetView()) : std::string("null");
}

// Returns the members without braces, so RunWav can put them at the top level for the source and
// inside "pcm" for the result. A wave without data counts 0 bytes.
std::string Format(const Media::WaveAudio& wave) {
  return "\"format_tag\": " + std::to_string(wave.GetFormatTag()) +
         ", \"channels\": " + std::to_string(wave.GetChannels()) +
         ", \"sample_rate\": " + std::to_string(wave.GetSampleRate()) +
         ", \"bits_per_sample\": " + std::to_string(wave.GetBitsPerSample()) +
         ", \"block_align\": " + std::to_string(wave.GetBlockAlign()) +
         ", \"data_bytes\": " + std::to_string(wave.GetData() ? wave.GetData()->GetSize() : 0);
}

// Appends to bytes in blocks of up to 65536 until a read yields nothing. False means that the file
// could not be opened; an empty file gives true and no bytes.
bool ReadWhole(const char* path, std::string& bytes) {
  FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  char buffer[1 << 16];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, got);
  std::fclose(file);
  return true;
}

bool HasName(PDF::IDictionary* dictionary, const char* key, const char* value) {
  PDF::IName* name = dictionary->GetName(key);
  // The null test comes first, so a dictionary without a name under the key simply doesn't match.
  return name && name->GetValue() == value;
}

// The object number of the value under `key`; 0 for a direct value or none.
uint32_t ObjectOf(PDF::IDictionary* holder, const char* key) {
  PDF::IObject* value = holder ? holder->GetResolved(key) : nullptr;
  return value ? value->GetObjNum() : 0;
}

std::string Sound(uint32_t number, PDF::IStreamObject* stream) {
  ISmartPtr<PDF::CSoundStream> sound = MakeRef<PDF::CSoundStream>(stream);
  ISmartPtr<CMemoryStream> data = CMemoryStream::Create();
  // The data is fetched only to be measured: "bytes" is the size of what GetData delivers, not a
  // length stated in the dictionary.
  sound->GetData(data.Get());
  return "{\"kind\": \"sound\", \"object\": " + std::to_string(number) +
         ", \"rate\": " + std::to_string(sound->GetRate()) +
         ", \"channels\": " + std::to_string(sound->GetChannels()) +
         ", \"bits\": " + std::to_string(sound->GetBits()) + ", \"encoding\": " + Text(sound->GetEncoding()) +
         ", \"compression\": " + Text(sound->GetCompression()) +
         ", \"bytes\": " + std::to_string(data->GetSize()) + "}";
}

std::string Rendition(uint32_t number, PDF::IDictionary* dictionary) {
  ISmartPtr<PDF::IMediaRendition> rendition = PDF::CreateRendition(dictionary);
  std::string line = "{\"kind\": \"rendition\", \"object\": " + std::to_string(number) +
                     ", \"selector\": " + std::to_string(rendition->IsSelector()) +
                     ", \"name\": " + Text(rendition->GetName());
  // Two passes over the same fields: false fills "mh" and true fills "be". Criteria that are
  // absent leave their key out altogether.
  for (bool best : {false, true}) {
    if (ISmartPtr<PDF::IMediaCriteria> c = rendition->GetCriteria(best, false))
      line += std::string(best ? ", \"be\"" : ", \"mh\"") +
              ": {\"bit_depth\": " + std::to_string(c->GetBitDepth()) +
              ", \"subtitles\": " + (c->GetSubtitles() ? "true" : "false") +
              ", \"screen_size_monitor\": " + std::to_string(c->GetScreenSizeMonitor()) + "}";
  }
  if (auto* multi = dynamic_cast<PDF::IMultiRendition*>(rendition.Get())) {
    uint32_t count = 0;
    // The limit ends the walk even if the alternatives lead back to one another, in which case the
    // count printed is 10000.
    for (ISmartPtr<PDF::IMediaRendition> next = multi->NextRendition(nullptr); next && count < 10000;
         next = multi->NextRendition(next.Get()))
      ++count;
    line += ", \"alternatives\": " + std::to_string(count);
  }
  if (auto* single = dynamic_cast<PDF::ISingleRendition*>(rendition.Get())) {
    // Gives the clip by its object number, which matches "object" on the line that Clip prints for
    // it. A clip written directly in the rendition shows as 0.
    line += ", \"clip\": " + std::to_string(ObjectOf(dictionary, "C"));
    // Play and screen settings are each optional at two levels, the parameters and the settings
    // inside them; if either is missing, the key is left out.
    if (ISmartPtr<PDF::IMediaPlay> play = single->GetPlayParameters(false)) {
      if (ISmartPtr<PDF::IMediaPlaySettings> s = play->GetSettings(false, false))
        line += ", \"play\": {\"volume\": " + std::to_string(s->GetVolume()) +
                ", \"fit\": " + std::to_string(s->GetFitMode()) +
                ", \"duration\": " + JsonNumber(s->GetDuration()) +
                ", \"auto_play\": " + (s->GetAutoPlay() ? "true" : "false") +
                ", \"repeat\": " + std::to_string(s->GetRepeatCount()) + "}";
    }
    if (ISmartPtr<PDF::IMediaScreen> screen = single->GetScreenParameters(false)) {
      if (ISmartPtr<PDF::IMediaScreenSettings> s = screen->GetSettings(false, false))
        line += ", \"screen\": {\"window\": " + std::to_string(s->GetWindowType()) +
                ", \"monitor\": " + std::to_string(s->GetMonitor()) + "}";
    }
  }
  return line + "}";
}

std::string Clip(uint32_t number, PDF::IDictionary* dictionary) {
  ISmartPtr<PDF::IMediaClip> clip = PDF::CreateMediaClip(dictionary);
  std::string line = "{\"kind\": \"clip\", \"object\": " + std::to_string(number) +
                     ", \"section\": " + std::to_string(clip->IsSection()) +
                     ", \"name\": " + Text(clip->GetName()) +
                     ", \"alt\": " + std::to_string(clip->GetAlternateText()->GetCount());
  // Only clips that carry data have a content type and a file, so a section clip ends with the
  // common fields above.
  if (auto* data = dynamic_cast<PDF::IMediaData*>(clip.Get())) {
    ISmartPtr<PDF::IFileRef> file = data->GetFile();
    // A clip whose data has no file reference prints null here, as does one whose reference has no
    // file name.
    line += ", \"content_type\": " + Text(data->GetContentType()) +
            ", \"temp_file\": " + std::to_string(data->GetTempFilePolicy()) +
            ", \"file\": " + (file ? Text(file->GetFileName()) : std::string("null"));
  }
  return line + "}";
}

std::string Name(const char16_t* text) { return text ? JsonText(text) : std::string("null"); }

// Converts the colour to RGB first, so the output has three numbers whatever space the record
// uses; a null colour gives null.
std::string Rgb(const ColorRecord* color) {
  if (!color) return "null";
  ColorRecord rgb{};
  ColorToRGB(rgb, color);
  return "[" + JsonNumber(rgb.GetFloat(0)) + ", " + JsonNumber(rgb.GetFloat(1)) + ", " +
         JsonNumber(rgb.GetFloat(2)) + "]";
}

// A 3D view of a scene or rich-media content, by its holder and position.
std::string View3D(const char* holder, uint32_t number, uint32_t index, PDF::I3DView* view) {
  auto* object = dynamic_cast<PDF::C3DView*>(view);
  // The view's own object number, or 0 when the view is no C3DView, has no dictionary, or sits
  // directly inside another object.
  const uint32_t own = object && object->GetDictionary() ? object->GetDictionary()->GetObjNum() : 0;
  std::string line = std::string("{\"kind\": \"3d_view\", \"") + holder + "\": " + std::to_string(number) +
                     ", \"index\": " + std::to_string(index) + ", \"object\": " + std::to_string(own) +
                     ", \"external_name\": " + Text(view->GetExternalName()) +
                     ", \"internal_name\": " + Text(view->GetInternalName());
  double matrix[12] = {};
  // The matrix is printed only on success, so its initial zeros never pass for a camera.
  if (view->GetCameraMatrix(matrix)) {
    line += ", \"camera\": [";
    for (int i = 0; i < 12; ++i) line += (i ? ", " : "") + JsonNumber(matrix[i]);
    line += "]";
  } else {
    line += ", \"camera\": null";
  }
  double orbit = 0;
  // The condition runs before the chosen branch, so orbit is filled in by the time it is
  // formatted.
  line +=
      ", \"center_of_orbit\": " + (view->GetCenterOfOrbit(orbit) ? JsonNumber(orbit) : std::string("null"));
  line += ", \"background\": " + Rgb(view->GetBackground()->GetBackgroundColor()) +
          ", \"render_mode\": " + std::to_string(view->GetRendering()->GetRenderMode()) +
          ", \"lighting\": " + std::to_string(view->GetLightingScheme()->GetScheme());
  // These are counted by walking, each from null to the last item. The limit of 100000 keeps a
  // list that loops back on itself from running forever.
  uint32_t measures = 0, sections = 0, nodes = 0;
  for (auto m = view->GetNextMeasure(nullptr); m && measures < 100000; m = view->GetNextMeasure(m.Get()))
    ++measures;
  for (auto c = view->GetNextCrossSection(nullptr); c && sections < 100000;
       c = view->GetNextCrossSection(c.Get()))
    ++sections;
  for (auto n = view->GetNextNode(nullptr); n && nodes < 100000; n = view->GetNextNode(n.Get())) ++nodes;
  return line + ", \"measures\": " + std::to_string(measures) +
         ", \"cross_sections\": " + std::to_string(sections) + ", \"nodes\": " + std::to_string(nodes) + "}";
}

// A 3D stream, then a line per view of it.
std::string Scene3D(uint32_t number, PDF::IStreamObject* stream) {
  ISmartPtr<PDF::C3DScene> scene = PDF::Get3DScene(stream);
  ISmartPtr<CMemoryStream> data = CMemoryStream::Create();
  scene->ReadData(data.Get());
  // May be null, in which case "default_view" is null even if the scene has views.
  ISmartPtr<PDF::I3DView> chosen = scene->GetDefaultView();
  std::string line = "{\"kind\": \"3d\", \"object\": " + std::to_string(number) +
                     ", \"type\": " + std::to_string(scene->GetSceneType()) +
                     ", \"views\": " + std::to_string(scene->Get3DViewCount()) + ", \"default_view\": " +
                     (chosen ? Text(chosen->GetInternalName()) : std::string("null")) +
                     ", \"script\": " + (scene->GetOnInstantiate() ? "true" : "false") +
                     ", \"bytes\": " + std::to_string(data->GetSize()) + "}";
  const uint32_t count = scene->Get3DViewCount();
  // Null views are skipped but keep their index, so the indices can have gaps and there can be
  // fewer view lines than "views" says. Each line is preceded by a newline and none follows the
  // last, because RunMultimedia adds that one.
  for (uint32_t i = 0; i < count; ++i)
    if (PDF::C3DView* view = scene->Get3DViewAt(i)) line += "\n" + View3D("scene", number, i, view);
  return line;
}

// The content of a rich-media annotation: its assets, configurations with their instances, then
// a line per view.
std::string RichMedia(uint32_t number, PDF::IDictionary* content) {
  ISmartPtr<PDF::CRichMediaContent> media = PDF::GetOrCreateDocObject<PDF::CRichMediaContent>(content);
  std::string line =
      "{\"kind\": \"rich_media\", \"annotation\": " + std::to_string(number) + ", \"assets\": [";
  const uint32_t assets = media->GetAssetCount();
  for (uint32_t i = 0; i < assets; ++i) line += (i ? ", " : "") + Text(media->GetAssetName(i));
  line += "], \"configurations\": [";
  // Serves both as the loop limit and as the comma test: the increment below yields 0 for the
  // first configuration, so no comma is written before it. The instance counter works in the same
  // way.
  uint32_t configurations = 0;
  for (auto c = media->GetNextConfiguration(nullptr); c && configurations < 100000;
       c = media->GetNextConfiguration(c.Get())) {
    line += std::string(configurations++ ? ", " : "") + "{\"kind\": " + std::to_string(c->GetKind()) +
            ", \"instances\": [";
    uint32_t instances = 0;
    for (auto f = c->GetNextInstance(nullptr); f && instances < 100000; f = c->GetNextInstance(f.Get())) {
      ISmartPtr<PDF::CFileRef> file = f->GetAsset();
      // An instance without an asset keeps its entry with a null name, so the list still shows
      // every instance visited.
      line += std::string(instances++ ? ", " : "") + "{\"kind\": " + std::to_string(f->GetKind()) +
              ", \"asset\": " + (file ? Text(file->GetFileName()) : std::string("null")) +
              ", \"params\": " + (f->GetParams(false) ? "true" : "false") + "}";
    }
    line += "]}";
  }
  line += "]";
  // The view lines are gathered apart because their count belongs on the first line, which has to
  // come before them.
  std::string views;
  uint32_t count = 0;
  // The count is passed as the index and then raised, so views are numbered from 0 and the same
  // variable bounds the loop.
  for (auto v = media->GetNextView(nullptr); v && count < 100000; v = media->GetNextView(v.Get()))
    views += "\n" + View3D("rich_media", number, count++, v.Get());
  return line + ", \"views\": " + std::to_string(count) + "}" + views;
}

std::string AudioOf(OS::IMediaSource* source) {
  // A negative index means that no audio stream is selected, so the details below would describe
  // nothing. RunMedia applies "--audio" before this call, and the fields therefore describe the
  // stream asked for.
  if (source->GetAudioStream() < 0) return "null";
  return "{\"count\": " + std::to_string(source->GetAudioStreamCount()) +
         ", \"stream\": " + std::to_string(source->GetAudioStream()) +
         ", \"format\": " + Name(source->GetAudioFormat()) +
         ", \"language\": " + Name(source->GetAudioLanguage()) +
         ", \"bits_per_sample\": " + std::to_string(source->GetAudioBitsPerSample()) +
         ", \"channels\": " + std::to_string(source->GetAudioChannels()) +
         ", \"bytes_per_second\": " + std::to_string(source->GetAudioBytesPerSecond()) +
         ", \"sample_rate\": " + std::to_string(source->GetAudioSampleRate()) + "}";
}

std::string VideoOf(OS::IMediaSource* source) {
  // Works as in AudioOf: no selected video stream gives null, and "--video" must already have been
  // applied.
  if (source->GetVideoStream() < 0) return "null";
  double width = 0, height = 0;
  source->GetFrameSize(&width, &height);
  return "{\"count\": " + std::to_string(source->GetVideoStreamCount()) +
         ", \"stream\": " + std::to_string(source->GetVideoStream()) +
         ", \"format\": " + Name(source->GetVideoFormat()) +
         ", \"language\": " + Name(source->GetVideoLanguage()) + ", \"width\": " + JsonNumber(width) +
         ", \"height\": " + JsonNumber(height) + ", \"frame_rate\": " + JsonNumber(source->GetFrameRate()) +
         ", \"bitrate_kbps\": " + std::to_string(source->GetVideoBitrate()) + "}";
}

// A binary PPM of a 24-bit RGB bitmap.
bool WritePpm(Graphics::IBitmapDataEx* frame, const char* path) {
  FILE* file = std::fopen(path, "wb");
  if (!file) return false;
  const uint32_t width = frame->GetWidth(), height = frame->GetHeight();
  bool ok = std::fprintf(file, "P6\n%u %u\n255\n", width, height) > 0;
  for (uint32_t y = 0; ok && y < height; ++y) {
    // Rows are fetched one at a time, so padding between them doesn't reach the file: a width of
    // 10 writes exactly 30 bytes per row. Widening to size_t before multiplying avoids 32-bit
    // overflow.
    ok = std::fwrite(frame->GetRow(static_cast<int32_t>(y)), 1, size_t{width} * 3, file) == size_t{width} * 3;
  }
  // The file is closed first, whatever ok says, and a failure to flush the last buffered bytes
  // counts as a failed write.
  return std::fclose(file) == 0 && ok;
}

bool ParseIndex(const char* text, int32_t& value) {
  char* end = nullptr;
  const long parsed = std::strtol(text, &end, 10);
  // Refuses empty text, trailing characters as in "2x", negative numbers and those above
  // INT32_MAX. The caller's value stays untouched on failure.
  if (!*text || *end || parsed < 0 || parsed > INT32_MAX) return false;
  value = static_cast<int32_t>(parsed);
  return true;
}

}  // namespace

int RunMedia(int argc, char** argv) {
  if (argc < 3) return kUsageError;
  // Here -1 means that the option was not given. ParseIndex and the test on "--frame" let no
  // negative number through, so the two can't be confused.
  int32_t audio = -1, video = -1;
  double frameMs = -1;
  const char* output = nullptr;
  for (int i = 3; i < argc; ++i) {
    // An option in last place has no value, fails each test below and ends as wrong usage, so argv
    // is never read past its end.
    const bool hasValue = i + 1 < argc;
    if (std::strcmp(argv[i], "--audio") == 0 && hasValue) {
      if (!ParseIndex(argv[++i], audio)) return kUsageError;
    } else if (std::strcmp(argv[i], "--video") == 0 && hasValue) {
      if (!ParseIndex(argv[++i], video)) return kUsageError;
    } else if (std::strcmp(argv[i], "--frame") == 0 && hasValue) {
      char* end = nullptr;
      frameMs = std::strtod(argv[++i], &end);
      // Written as a negation so that NaN, which fails every comparison, is refused together with
      // negative times.
      if (*end || !(frameMs >= 0)) return kUsageError;
    } else if (std::strcmp(argv[i], "-o") == 0 && hasValue) {
      output = argv[++i];
    } else {
      return kUsageError;
    }
  }
  // A picture needs both a time and a place to go, so "--frame" and "-o" are accepted only
  // together.
  if ((frameMs >= 0) != (output != nullptr)) return kUsageError;
  std::string bytes;
  if (!ReadWhole(argv[2], bytes)) {
    std::fprintf(stderr, "orvane: cannot read %s\n", argv[2]);
    return 1;
  }
  ISmartPtr<CMemoryStream> input = CMemoryStream::Create();
  if (!bytes.empty()) input->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  OS::IMediaLibrary* library = OS::CSystemTools::Instance()->GetMediaLibrary();
  // Without a media library the source stays null and is reported in the same way as a file the
  // library can't read.
  ISmartPtr<OS::CMediaSource> source = library ? library->CreateMediaSource(input.Get()) : nullptr;
  if (!source) {
    std::fprintf(stderr, "orvane: %s is no media file this build reads\n", argv[2]);
    return 1;
  }
  // The streams must be chosen before the line is built and the frame is taken, since both use the
  // current selection.
  if (audio >= 0) source->SelectAudioStream(audio);
  if (video >= 0) source->SelectVideoStream(video);
  // The source counts time in thousandths of a millisecond: a duration of 2500000 prints as 2500.
  std::string line = "{\"duration_ms\": " + JsonNumber(source->GetDuration() / 1000) +
                     ", \"audio\": " + AudioOf(source.Get()) + ", \"video\": " + VideoOf(source.Get());
  if (output) {
    // Converts the other way: "--frame 1500" asks for the picture at 1500000. A failure here or in
    // the writing returns before anything goes to stdout.
    ISmartPtr<Graphics::IBitmapDataEx> frame = source->GetFrame(frameMs * 1000);
    if (!frame) {
      std::fprintf(stderr, "orvane: no picture at %g ms\n", frameMs);
      return 1;
    }
    if (!WritePpm(frame.Get(), output)) {
      std::fprintf(stderr, "orvane: cannot write %s\n", output);
      return 1;
    }
    line += ", \"frame\": {\"width\": " + std::to_string(frame->GetWidth()) +
            ", \"height\": " + std::to_string(frame->GetHeight()) + "}";
  }
  std::fputs((line + "}\n").c_str(), stdout);
  return 0;
}

int RunWav(int argc, char** argv) {
  // Expects exactly the input in argv[2], "-o", and the output path in argv[4].
  if (argc != 5 || std::strcmp(argv[3], "-o") != 0) return kUsageError;
  std::string bytes;
  if (!ReadWhole(argv[2], bytes)) {
    std::fprintf(stderr, "orvane: cannot read %s\n", argv[2]);
    return 1;
  }
  ISmartPtr<CMemoryStream> input = CMemoryStream::Create();
  input->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  Media::WaveAudio wave;
  if (!wave.ReadRiff(input.Get())) {
    std::fprintf(stderr, "orvane: %s is no readable WAV file\n", argv[2]);
    return 1;
  }
  // The source format must be recorded now, because ConvertToPCM below changes the wave in place.
  // Samples that are already PCM are written without conversion.
  std::string line = "{" + Format(wave);
  if (wave.GetFormatTag() != Media::WaveFormatPCM) wave.ConvertToPCM();
  ISmartPtr<CMemoryStream> output = CMemoryStream::Create();
  if (!wave.WriteRiff(output.Get())) {
    std::fprintf(stderr, "orvane: the samples do not fit a WAV file\n");
    return 1;
  }
  uint64_t size = 0;
  // GetBuffer also sets size, which is then used to check that the whole file was written.
  const uint8_t* written = output->GetBuffer(size, 0);
  FILE* file = std::fopen(argv[4], "wb");
  // An empty buffer skips the write, and closing is part of the test because buffered bytes may
  // fail only then.
  if (!file || (size && std::fwrite(written, 1, size, file) != size) || std::fclose(file) != 0) {
    std::fprintf(stderr, "orvane: cannot write %s\n", argv[4]);
    return 1;
  }
  // One frame holds a sample for each channel: 4000 data bytes with a block align of 4 are 1000
  // frames. A block align of 0 gives 0 frames instead of a division by zero.
  const uint32_t frame = wave.GetBlockAlign();
  line += ", \"pcm\": {" + Format(wave) + ", \"frames\": " +
          std::to_string(frame ? (wave.GetData() ? wave.GetData()->GetSize() : 0) / frame : 0) + "}}\n";
  std::fputs(line.c_str(), stdout);
  return 0;
}

int RunMultimedia(int argc, char** argv) {
  if (argc != 3) return kUsageError;
  ISmartPtr<PDF::CDoc> doc = OpenProtectedFile(argv[2]);
  PDF::CDom& dom = doc->GetDom();
  // Keeps raw pointers into the document, so the entries are good only while doc is held.
  struct Found {
    uint32_t number;
    PDF::IDictionary* dictionary;
  };
  std::vector<Found> all;
  // Object numbers that some dictionary names under "Sound". The set must be complete before the
  // second loop starts, since the holder may be listed after the stream it plays.
  std::set<uint32_t> sounds;
  for (const ObjectId& id : ListObjects(dom)) {
    PDF::IObject* object = nullptr;
    try {
      object = dom.GetObjectStorage()->CreateReferenceByNumber(id.number, id.generation)->Resolve();
    } catch (const IException&) {
      // An object that can't be resolved is passed over without a line, so one broken object
      // doesn't end the listing.
      continue;
    }
    if (!object || (object->GetType() != PDF::ObjectDictionary && object->GetType() != PDF::ObjectStream))
      continue;
    // A stream is reached through its dictionary interface here and cast back to a stream in the
    // second loop, once its type has been checked again.
    auto* dictionary = static_cast<PDF::IDictionary*>(object);
    all.push_back({id.number, dictionary});
    // Sounds are the streams that annotations and actions play, and those that say so.
    if (uint32_t sound = ObjectOf(dictionary, "Sound")) sounds.insert(sound);
  }
  for (const Found& f : all) {
    std::string line;
    try {
      // The first matching case wins, so the order matters. If dictionary 12 has a "Sound" entry
      // that refers to stream 7, then 7 is in the set and prints as a sound even without a "Type"
      // of its own.
      if (f.dictionary->GetType() == PDF::ObjectStream &&
          (sounds.count(f.number) || HasName(f.dictionary, "Type", "Sound"))) {
        line = Sound(f.number, static_cast<PDF::IStreamObject*>(f.dictionary));
      } else if (HasName(f.dictionary, "Type", "Rendition") || HasName(f.dictionary, "S", "MR") ||
                 HasName(f.dictionary, "S", "SR")) {
        line = Rendition(f.number, f.dictionary);
      } else if (HasName(f.dictionary, "S", "MCD") || HasName(f.dictionary, "S", "MCS")) {
        line = Clip(f.number, f.dictionary);
      } else if (f.dictionary->GetType() == PDF::ObjectStream &&
                 (HasName(f.dictionary, "Type", "3D") || HasName(f.dictionary, "Subtype", "U3D") ||
                  HasName(f.dictionary, "Subtype", "PRC"))) {
        line = Scene3D(f.number, static_cast<PDF::IStreamObject*>(f.dictionary));
      } else if (HasName(f.dictionary, "Subtype", "RichMedia")) {
        // The number passed on is that of the annotation, while the dictionary is its content. An
        // annotation without content prints nothing.
        if (PDF::IDictionary* content = f.dictionary->GetDictionary("RichMediaContent"))
          line = RichMedia(f.number, content);
      }
    } catch (const IException& e) {
      // The printers return their text and write nothing themselves, so an object whose printer
      // throws gets just this line, and the loop goes on with the next.
      line = "{\"object\": " + std::to_string(f.number) +
             ", \"error\": " + JsonString(EngineErrorText(e.GetCode())) + "}";
    }
    // Objects that match no case leave the line empty and don't appear in the output.
    if (!line.empty()) std::printf("%s\n", line.c_str());
  }
  std::fflush(stdout);
  return 0;
}

namespace {

// Prints each status of the player as it comes.
struct StatusPrinter final : Media::IPlayerStatus {
  // RunPlay learns how playback is going only from the two fields set here, so the state has to be
  // stored as well as printed.
  void OnStatus(int32_t state, int32_t flag) override {
    // The position reads 0 while no player is set, which is the case once RunPlay has detached it
    // for closing.
    const double position = player ? player->GetPosition() : 0;
    std::printf("{\"state\": %d, \"end\": %s, \"position_ms\": %s}\n", state, flag ? "true" : "false",
                JsonNumber(position).c_str());
    // Flushed at once so that a reader on a pipe sees each status as it happens.
    std::fflush(stdout);
    last = state;
    // Once set, this stays set, so a later status without the flag can't make the loop in RunPlay
    // run on.
    ended = ended || flag != 0;
  }
  Media::IPlayer* player = nullptr;
  // Starts at 0, which RunPlay takes to mean that playback never got going.
  int32_t last = 0;
  bool ended = false;
};

}  // namespace

int RunPlay(int argc, char** argv) {
  if (argc < 3) return kUsageError;
  double seconds = -1, seekMs = -1;
  for (int i = 3; i < argc; ++i) {
    const bool hasValue = i + 1 < argc;
    // Picks the variable to fill, so both options share one parser and one range check. An unknown
    // option leaves the pointer null.
    double* value = std::strcmp(argv[i], "--seconds") == 0 ? &seconds
                    : std::strcmp(argv[i], "--seek") == 0  ? &seekMs
                                                           : nullptr;
    if (!value || !hasValue) return kUsageError;
    char* end = nullptr;
    *value = std::strtod(argv[++i], &end);
    // The negated comparison refuses NaN, and the upper bound also keeps out infinity.
    if (*end || !(*value >= 0) || *value > 1e9) return kUsageError;
  }
  std::string bytes;
  if (!ReadWhole(argv[2], bytes)) {
    std::fprintf(stderr, "orvane: cannot read %s\n", argv[2]);
    return 1;
  }
  ISmartPtr<CMemoryStream> input = CMemoryStream::Create();
  if (!bytes.empty()) input->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));

  CAppFactory factory;
  ISmartPtr<Media::IClipStream> clip = factory.GetMedia()->CreateClipStream();
  try {
    // Open reports a file it can't handle by throwing, so the message is given here and nothing
    // else has been set up yet.
    clip->Open(input.Get());
  } catch (const IException&) {
    std::fprintf(stderr, "orvane: %s is no media file this build plays\n", argv[2]);
    return 1;
  }
  auto dispatcher = Platform::CCoreDispatcher::CreateForCurrentThread();
  auto host = Platform::NewRtObject<Platform::Xaml::CBorder>();
  auto element = Platform::NewRtObject<Platform::Xaml::CMediaElement>();
  // The media element sits inside the border, and it is the border that the session is attached to
  // below.
  host->SetChild(element.Get());

  StatusPrinter printer;
  int status = 0;
  {
    // The player and its session live in this inner scope, so both references are dropped before
    // the border and the element are closed.
    ISmartPtr<Media::IPlayer> player = factory.GetMedia()->CreatePlayer();
    printer.player = player.Get();
    // Set before Open and Play, so that a status raised by either call is already seen.
    player->SetStatusCallback(&printer);
    player->Open(clip.Get());
    auto session = ISmartPtr<OS::IMediaSession>::Adopt(player->GetSession());
    session->Attach(OS::CRuntimeObjectRef::Create(host.Get()).Get());
    player->SetVolume(1.0);
    player->Play(250);
    // Plays until the end, the time asked for, or (for a clip that never ends) its length and a
    // little more.
    const double limitMs = seconds >= 0 ? seconds * 1000 : clip->GetDuration() + 5000;
    const uint64_t start = OS::CVirtualClock::Now();
    // Starts as true when no "--seek" was given, so the loop then never seeks.
    bool sought = seekMs < 0;
    // Stops at the end flag, when the state falls to 0, or at the time limit. If Play has left the
    // state at 0, the body never runs.
    while (!printer.ended && printer.last != 0 &&
           static_cast<double>(OS::CVirtualClock::Now() - start) < limitMs) {
      // Playback moves on only because this thread pumps the dispatcher; the statuses arriving in
      // between change the loop's own conditions.
      dispatcher->GetEngineDispatcher()->Pump(20);
      if (!sought && printer.last == 4) {
        // Set before the call so that the seek is made once, however often state 4 comes back
        // afterwards.
        sought = true;
        player->Seek(seekMs);
      }
    }
    // The failure is only noted in status, not returned, because the player, the border and the
    // element still have to be closed below.
    if (printer.last == 0) {
      std::fprintf(stderr, "orvane: %s cannot be played\n", argv[2]);
      status = 1;
    } else if (!printer.ended) {
      // A clip cut off by the time limit is still playing and has to be stopped; one that reached
      // its end doesn't need it.
      player->Stop();
    }
    // Detached before the clip is closed, so a status raised by closing prints position 0 and
    // doesn't call back into the player.
    printer.player = nullptr;
    player->Open(nullptr);
  }
  host->Close();
  element->Close();
  // Lets work that the closing calls may have queued run while the dispatcher and the printer
  // still exist.
  dispatcher->RunUntilIdle();
  return status;
}

}  // namespace Sample
}  // namespace TQ
