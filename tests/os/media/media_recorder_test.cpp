// The recorder over capture devices that the tests register (generated sound and pictures): the
// file each format name gives, as ffprobe reads it; the recorded time across a pause; the state
// machine; and starts that fail.

#include "engine/os/media/media_recorder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/foundation/app/app.h"
#include "engine/os/media/media_device.h"
#include "engine/os/media/media_library.h"
#include "engine/os/media/media_source.h"
#include "engine/os/system_tools.h"
#include "platform/media/capture_devices.h"
#include "tests/common/engine_error.h"
#include "tests/common/temp_folder.h"
#include "tests/os/media/media_test_support.h"

namespace TQ {
namespace {

using namespace std::chrono_literals;
using Media::CMediaDevice;
using OS::CMediaRecorder;
using Testing::ErrorOf;
using Testing::Probe;

// The id is the link between a registered source and a device object: a device made with an id can
// record only while a source is registered under it.
constexpr char16_t kCameraId[] = u"test:camera";
constexpr char16_t kMicrophoneId[] = u"test:microphone";

OS::IMediaLibrary* Library() { return OS::CSystemTools::Instance()->GetMediaLibrary(); }

// Registers one generated camera and one generated microphone around each test, so that no real
// hardware is needed, and supplies the device objects and the folder for finished files.
class MediaRecorderTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_folder.Ok());
    CApp::Instance();
    // Ten pictures a second means one every 100 ms, so the recordings of 250 ms and more made
    // below have time for several frames.
    Platform::RegisterCaptureSource({u"Test camera", kCameraId, true},
                                    {"lavfi", "testsrc=size=64x48:rate=10", true});
    Platform::RegisterCaptureSource({u"Test microphone", kMicrophoneId, false},
                                    {"lavfi", "sine=frequency=440:sample_rate=44100", false});
  }
  // One test unregisters the microphone itself, so the id may already be gone when this runs.
  void TearDown() override {
    Platform::UnregisterCaptureSource(kCameraId);
    Platform::UnregisterCaptureSource(kMicrophoneId);
  }

  // Each call makes a separate device object over the same source, so a format name set on one
  // does not carry over to the next.
  static ISmartPtr<CMediaDevice> Camera() {
    return MakeRef<CMediaDevice>(u"Test camera", kCameraId, Media::MediaDeviceVideo);
  }
  static ISmartPtr<CMediaDevice> Microphone() {
    return MakeRef<CMediaDevice>(u"Test microphone", kMicrophoneId, Media::MediaDeviceAudio);
  }

  // Records for `length` and writes the recording to a file of the folder; its path.
  std::string Record(CMediaDevice* device, CMediaDevice* sound, const char* name,
                     std::chrono::milliseconds length) {
    // The device's format name has to be set before this call. The checks below are EXPECT because
    // gtest's fatal ASSERT macros work only in functions returning void.
    ISmartPtr<CMediaRecorder> recorder = Library()->CreateMediaRecorder(device, sound);
    EXPECT_TRUE(recorder->StartRecording());
    // StartRecording only begins the start; whether the source really opened is known here.
    // Sleeping after this point keeps the start-up time out of `length`.
    EXPECT_TRUE(recorder->WaitForStart());
    std::this_thread::sleep_for(length);
    EXPECT_TRUE(recorder->StopRecording());
    EXPECT_EQ(recorder->GetState(), OS::MediaRecorderRecorded);
    ISmartPtr<IStream> recording = recorder->GetRecording();
    // Without a recording the path is empty, which callers assert on before they probe the file.
    return recording ? m_folder.Write(name, Testing::BytesOf(recording.Get())) : std::string();
  }

  Testing::CTempFolder m_folder{"tq-recorder"};
};

TEST_F(MediaRecorderTest, CaptureDevicesListVideoFirstAndAppend) {
  std::vector<ISmartPtr<CMediaDevice>> devices;
  // An entry already in the list must stay at index 0, so the enumerated devices begin at index 1.
  devices.push_back(Microphone());
  Library()->EnumerateCaptureDevices(devices);
  // At least three, not exactly: the machine may have capture devices of its own besides the
  // registered ones.
  ASSERT_GE(devices.size(), 3u);
  EXPECT_EQ(WString(devices[1]->GetDeviceId()), WString(kCameraId));
  EXPECT_EQ(devices[1]->GetKind(), Media::MediaDeviceVideo);
  EXPECT_EQ(WString(devices[1]->GetName()), WString(u"Test camera"));
  bool audioSeen = false;
  // Once a sound device has been seen, a later video device breaks the order. Index 0 is skipped
  // because the microphone there was put in by the test.
  for (size_t i = 1; i < devices.size(); ++i) {
    if (!devices[i]->IsVideoDevice()) audioSeen = true;
    EXPECT_FALSE(audioSeen && devices[i]->IsVideoDevice()) << "video after audio at " << i;
    if (WString(devices[i]->GetDeviceId()) == kMicrophoneId) {
      EXPECT_EQ(devices[i]->GetKind(), Media::MediaDeviceAudio);
    }
  }
  // Without this, a list with no sound devices would pass the order check.
  EXPECT_TRUE(audioSeen);
}

TEST_F(MediaRecorderTest, FormatNamesChooseContainerAndCodecs) {
  struct Case {
    const char16_t* format;
    bool video;
    const char* file;
    const char* container;  // as ffprobe names it
    const char* codecs;     // ffprobe's codec names, one per stream
    const char* magic;      // bytes the file starts with, at `magicAt`
    size_t magicAt;
  };
  // Format names are matched whatever their case, as "pcm" shows, and an unknown name falls back
  // by device kind: MP3 for sound, H264 in MP4 for video. The codec may differ from the name: WVC1
  // gives wmv2. An MP4 file opens with a four-byte box size, so its "ftyp" is looked for at offset
  // 4.
  const std::vector<Case> cases = {
      {u"pcm", false, "pcm.wav", "wav", "pcm_s16le", "RIFF", 0},
      {u"AAC", false, "aac.m4a", "mov,mp4,m4a,3gp,3g2,mj2", "aac", "ftyp", 4},
      {u"MP3", false, "mp3.mp3", "mp3", "mp3", "", 0},
      {u"WMA9", false, "wma.wma", "asf", "wmav2", "\x30\x26\xB2\x75", 0},
      {u"other", false, "other.mp3", "mp3", "mp3", "", 0},
      {u"H264", true, "h264.mp4", "mov,mp4,m4a,3gp,3g2,mj2", "h264 aac", "ftyp", 4},
      {u"WVC1", true, "wvc1.wmv", "asf", "wmv2 wmav2", "\x30\x26\xB2\x75", 0},
      {u"NV12", true, "nv12.avi", "avi", "rawvideo pcm_s16le", "RIFF", 0},
      {u"other", true, "other.mp4", "mov,mp4,m4a,3gp,3g2,mj2", "h264 aac", "ftyp", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ISmartPtr<CMediaDevice> device = c.video ? Camera() : Microphone();
    // The name is set before Record creates the recorder from this device.
    device->SetFormatName(c.format);
    ISmartPtr<CMediaDevice> sound = c.video ? Microphone() : nullptr;
    const std::string path = Record(device.Get(), sound.Get(), c.file, 250ms);
    ASSERT_FALSE(path.empty());
    // ffprobe writes the streams' codecs first, then the container.
    std::vector<std::string> probed = Probe(path, "stream=codec_name:format=format_name");
    ASSERT_FALSE(probed.empty());
    EXPECT_EQ(probed.back(), c.container);
    // With the container taken off the end, only codecs are left, and they are joined in stream
    // order: "h264" and "aac" become "h264 aac", picture first.
    probed.pop_back();
    std::string codecs;
    for (const std::string& codec : probed) codecs += (codecs.empty() ? "" : " ") + codec;
    EXPECT_EQ(codecs, c.codecs);
    EXPECT_EQ(Testing::ReadFile(path).compare(c.magicAt, std::string(c.magic).size(), c.magic), 0);
    // ffprobe reports the same container list for .m4a and .mp4, so only the brand that follows
    // "ftyp" at offset 8 tells a sound file apart.
    if (std::string(c.file) == "aac.m4a") {
      EXPECT_EQ(Testing::ReadFile(path).compare(8, 4, "M4A "), 0);
    }
  }
}

// Packets of the file's streams as ffprobe counts them (0 when it cannot open the file).
int PacketsOf(const std::string& path) {
  // ffprobe prints one bare number per stream and the loop adds them up: lines "3" and "11" give
  // 14. A line that is not a number counts as 0, since atoi returns 0 for it.
  const Testing::ProgramResult result =
      Testing::RunProgram({"ffprobe", "-v", "error", "-count_packets", "-show_entries",
                           "stream=nb_read_packets", "-of", "default=noprint_wrappers=1:nokey=1", path},
                          false);
  int packets = 0;
  std::istringstream in(result.output);
  for (std::string line; std::getline(in, line);) packets += std::atoi(line.c_str());
  return packets;
}

// A stop right after the start, or after a pause made at once, may come before any frame was
// recorded: then there is no recording (false, Idle), never an empty file reported as one.
TEST_F(MediaRecorderTest, OnlyRecordingsWithMediaAreRecorded) {
  struct Case {
    const char16_t* format;
    bool video;
  };
  const Case cases[] = {{u"PCM", false}, {u"AAC", false}, {u"MP3", false}, {u"WMA9", false},
                        {u"H264", true}, {u"WVC1", true}, {u"NV12", true}};
  // Counted for the printout only. Whether a quick stop catches any media depends on timing, so
  // both outcomes are accepted and each has its own checks.
  int empty = 0;
  for (const Case& c : cases) {
    for (bool pause : {false, true}) {
      // Narrows the name unit by unit, which is enough because the format names are plain ASCII.
      SCOPED_TRACE(std::string(c.format, c.format + std::char_traits<char16_t>::length(c.format)) +
                   (pause ? " paused" : ""));
      ISmartPtr<CMediaDevice> device = c.video ? Camera() : Microphone();
      device->SetFormatName(c.format);
      ISmartPtr<CMediaDevice> sound = c.video ? Microphone() : nullptr;
      ISmartPtr<CMediaRecorder> recorder = Library()->CreateMediaRecorder(device.Get(), sound.Get());
      // WaitForStart is left out on purpose: the pause or stop must be able to arrive while the
      // source is still opening.
      ASSERT_TRUE(recorder->StartRecording());
      if (pause) EXPECT_TRUE(recorder->PauseRecording());
      const bool recorded = recorder->StopRecording();
      if (!recorded) {
        ++empty;
        // An empty attempt leaves the recorder as if it had never recorded: back to Idle, with no
        // recording to fetch.
        EXPECT_EQ(recorder->GetState(), OS::MediaRecorderIdle);
        EXPECT_EQ(ErrorOf([&] { recorder->GetRecording(); }), ErrorInvalidParam);
        continue;
      }
      EXPECT_EQ(recorder->GetState(), OS::MediaRecorderRecorded);
      // The name has no extension, so ffprobe must recognise the format from the content alone.
      const std::string path = m_folder.Write("quick", Testing::BytesOf(recorder->GetRecording().Get()));
      EXPECT_GT(PacketsOf(path), 0);
    }
  }
  std::printf("%d of %zu quick recordings held no media\n", empty, 2 * std::size(cases));
}

// Pictures of odd sizes are recorded by the encoders that need even ones, scaled to the next.
TEST_F(MediaRecorderTest, OddFrameSizesAreRecorded) {
  // This source belongs to the one test, so the fixture does not remove it; the test does so at
  // its end.
  constexpr char16_t kOddId[] = u"test:odd";
  Platform::RegisterCaptureSource({u"Odd camera", kOddId, true},
                                  {"lavfi", "testsrc=size=63x47:rate=10", true});
  for (const char16_t* format : {u"H264", u"WVC1"}) {
    // Both names are four characters long, hence the fixed end of the range.
    SCOPED_TRACE(std::string(format, format + 4));
    ISmartPtr<CMediaDevice> device = MakeRef<CMediaDevice>(u"Odd camera", kOddId, Media::MediaDeviceVideo);
    device->SetFormatName(format);
    const std::string path = Record(device.Get(), nullptr, "odd", 300ms);
    ASSERT_FALSE(path.empty());
    // Each side is rounded up to the next even number: 63 becomes 64 and 47 becomes 48.
    EXPECT_EQ(Probe(path, "stream=width,height"), (std::vector<std::string>{"64", "48"}));
    EXPECT_GT(PacketsOf(path), 0);
  }
  Platform::UnregisterCaptureSource(kOddId);
}

TEST_F(MediaRecorderTest, PausedTimeIsNotRecorded) {
  ISmartPtr<CMediaDevice> device = Microphone();
  device->SetFormatName(u"PCM");
  ISmartPtr<CMediaRecorder> recorder = Library()->CreateMediaRecorder(device.Get(), nullptr);
  ASSERT_TRUE(recorder->StartRecording());
  // Waiting first keeps the time needed to open the source out of the one second measured next.
  ASSERT_TRUE(recorder->WaitForStart());
  EXPECT_EQ(recorder->GetState(), OS::MediaRecorderRecording);
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(recorder->PauseRecording());
  EXPECT_EQ(recorder->GetState(), OS::MediaRecorderPaused);
  const double paused = recorder->GetDuration();
  // Durations are in milliseconds, so one second of recording reads about 1000; the tolerance
  // covers timer and thread delays.
  EXPECT_NEAR(paused, 1000, 100);
  std::this_thread::sleep_for(1s);
  // Compared exactly, because the duration must stand still while paused.
  EXPECT_EQ(recorder->GetDuration(), paused);
  // The call that starts a recording also resumes a paused one; the time recorded before the pause
  // is kept.
  EXPECT_TRUE(recorder->StartRecording());
  EXPECT_EQ(recorder->GetState(), OS::MediaRecorderRecording);
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(recorder->StopRecording());
  // Three seconds have gone by, but only the first and the last count: 1000 + 1000, not 3000.
  EXPECT_NEAR(recorder->GetDuration(), 2000, 100);
  // The duration is the file's own.
  const std::string path = m_folder.Write("paused.wav", Testing::BytesOf(recorder->GetRecording().Get()));
  const std::vector<std::string> duration = Probe(path, "format=duration");
  ASSERT_EQ(duration.size(), 1u);
  // ffprobe gives seconds, so 2.0 is compared as 2000. The narrow tolerance of 1 ms holds only if
  // the duration is taken from the finished file and not from a clock.
  EXPECT_NEAR(recorder->GetDuration(), std::atof(duration[0].c_str()) * 1000, 1);
}

TEST_F(MediaRecorderTest, OperationsOutOfOrderAndMismatchedDevicesAreRefused) {
  // A missing device is refused when the recorder is created, while an unsuitable pair is refused
  // only at the start, as the cases further down show.
  EXPECT_EQ(ErrorOf([] { Library()->CreateMediaRecorder(nullptr, nullptr); }), ErrorInvalidParam);
  // The test's reference to the device ends with this statement, so the recording below must work
  // without the caller keeping the device.
  ISmartPtr<CMediaRecorder> recorder = Library()->CreateMediaRecorder(Microphone().Get(), nullptr);
  EXPECT_EQ(recorder->GetState(), OS::MediaRecorderIdle);
  EXPECT_EQ(ErrorOf([&] { recorder->PauseRecording(); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { recorder->GetRecording(); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { recorder->StopRecording(); }), ErrorInvalidParam);
  ASSERT_TRUE(recorder->StartRecording());
  ASSERT_TRUE(recorder->WaitForStart());
  // A second start is an error while recording, though the same call is allowed from Paused.
  EXPECT_EQ(ErrorOf([&] { recorder->StartRecording(); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { recorder->GetRecording(); }), ErrorInvalidParam);
  // Long enough for sound to be recorded: a stop before any is no recording.
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(recorder->StopRecording());

  struct Case {
    const char* name;
    // The case owns its devices, which keeps them alive while the recorder made from their raw
    // pointers is in use.
    ISmartPtr<CMediaDevice> device, sound;
  };
  for (const Case& c : {Case{"video with video sound", Camera(), Camera()},
                        Case{"audio with sound", Microphone(), Microphone()}}) {
    SCOPED_TRACE(c.name);
    ISmartPtr<CMediaRecorder> mismatched = Library()->CreateMediaRecorder(c.device.Get(), c.sound.Get());
    EXPECT_EQ(ErrorOf([&] { mismatched->StartRecording(); }), ErrorInvalidParam);
    // A refused start leaves the state unchanged.
    EXPECT_EQ(mismatched->GetState(), OS::MediaRecorderIdle);
  }
}

TEST_F(MediaRecorderTest, NewRecordingGoesToANewStreamAndFailedStartsKeepTheLastOne) {
  ISmartPtr<CMediaDevice> device = Microphone();
  device->SetFormatName(u"PCM");
  ISmartPtr<CMediaRecorder> recorder = Library()->CreateMediaRecorder(device.Get(), nullptr);
  ASSERT_TRUE(recorder->StartRecording());
  ASSERT_TRUE(recorder->WaitForStart());
  std::this_thread::sleep_for(200ms);
  ASSERT_TRUE(recorder->StopRecording());
  ISmartPtr<IStream> first = recorder->GetRecording();
  // A copy of the content, taken so that any later write to the first stream would show up in the
  // comparison below.
  const std::string firstBytes = Testing::BytesOf(first.Get());

  ASSERT_TRUE(recorder->StartRecording());
  ASSERT_TRUE(recorder->WaitForStart());
  // Longer than the first recording, so the two differ in length as well.
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(recorder->StopRecording());
  ISmartPtr<IStream> second = recorder->GetRecording();
  EXPECT_NE(second.Get(), first.Get());
  EXPECT_EQ(Testing::BytesOf(first.Get()), firstBytes);

  // The device is gone: the start is reported as failed and the last recording stays.
  Platform::UnregisterCaptureSource(kMicrophoneId);
  // The start still returns true with the source gone, because the failure is reported only by
  // WaitForStart. The recorder then returns to Recorded, the state it had before, and still hands
  // out the second stream.
  EXPECT_TRUE(recorder->StartRecording());
  EXPECT_FALSE(recorder->WaitForStart());
  EXPECT_EQ(recorder->GetState(), OS::MediaRecorderRecorded);
  EXPECT_EQ(recorder->GetRecording().Get(), second.Get());
  // After the failed start nothing is running, so a stop is an error even though a recording
  // exists.
  EXPECT_EQ(ErrorOf([&] { recorder->StopRecording(); }), ErrorInvalidParam);

  // An unknown device never gives an empty recording.
  ISmartPtr<CMediaRecorder> unknown = Library()->CreateMediaRecorder(
      MakeRef<CMediaDevice>(u"x", u"lavfi:sine", Media::MediaDeviceAudio).Get(), nullptr);
  // The id reads like an ffmpeg input but is not registered, so it must not be opened as one. With
  // no earlier recording to fall back on, the state ends as Idle, not Recorded.
  EXPECT_TRUE(unknown->StartRecording());
  EXPECT_FALSE(unknown->WaitForStart());
  EXPECT_EQ(unknown->GetState(), OS::MediaRecorderIdle);
  EXPECT_EQ(ErrorOf([&] { unknown->GetRecording(); }), ErrorInvalidParam);
}

TEST_F(MediaRecorderTest, RecordingThatCannotBeReadBackIsKeptWithItsMeasuredTime) {
  // Frames wider than media sources accept: the finished file is good but cannot be reopened.
  constexpr char16_t kWideId[] = u"test:wide";
  Platform::RegisterCaptureSource({u"Wide camera", kWideId, true},
                                  {"lavfi", "testsrc=size=16386x2:rate=10", true});
  ISmartPtr<CMediaDevice> device = MakeRef<CMediaDevice>(u"Wide camera", kWideId, Media::MediaDeviceVideo);
  // NV12 stores raw pictures, so this unusual size does not have to pass through a compressing
  // encoder.
  device->SetFormatName(u"NV12");
  ISmartPtr<CMediaRecorder> recorder = Library()->CreateMediaRecorder(device.Get(), nullptr);
  ASSERT_TRUE(recorder->StartRecording());
  ASSERT_TRUE(recorder->WaitForStart());
  // Taken once the recording is running, and read again after the stop returns, so `elapsed`
  // includes the time the stop took and can serve as an upper bound.
  const auto started = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(recorder->StopRecording());
  const double elapsed =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  Platform::UnregisterCaptureSource(kWideId);
  EXPECT_EQ(recorder->GetState(), OS::MediaRecorderRecorded);
  // The time measured lies between the pause and the wall-clock time the stop took to come.
  EXPECT_GE(recorder->GetDuration(), 500 - 150);
  EXPECT_LE(recorder->GetDuration(), elapsed + 150);
  const std::string path = m_folder.Write("wide.avi", Testing::BytesOf(recorder->GetRecording().Get()));
  // ffprobe can still read the file, which shows that the recording itself is complete.
  EXPECT_EQ(Probe(path, "stream=width"), std::vector<std::string>{"16386"});
  // Confirms the premise of the test: media sources do refuse this file. If they accepted it, the
  // checks above would no longer cover the measured duration.
  EXPECT_FALSE(Library()->CreateMediaSource(recorder->GetRecording().Get()));
}

}  // namespace
}  // namespace TQ
