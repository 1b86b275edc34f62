// A capture device driving its own recorder, over capture sources the test registers: the states
// its operations allow, the second device it takes, a new format dropping the recorder, and a
// recorder that outlives its device without holding it.

#include "engine/os/media/media_device.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "engine/foundation/app/app.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"
#include "engine/os/media/media_recorder.h"
#include "platform/media/capture_devices.h"
#include "tests/common/engine_error.h"
#include "tests/common/temp_folder.h"
#include "tests/os/media/media_test_support.h"

namespace TQ {
namespace {

using namespace std::chrono_literals;
using Media::CMediaDevice;
using Testing::ErrorOf;

constexpr char16_t kCameraId[] = u"test:device-camera";
constexpr char16_t kMicrophoneId[] = u"test:device-microphone";

class MediaDeviceTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_folder.Ok());
    CApp::Instance();
    Platform::RegisterCaptureSource({u"Device camera", kCameraId, true},
                                    {"lavfi", "testsrc=size=64x48:rate=10", true});
    Platform::RegisterCaptureSource({u"Device microphone", kMicrophoneId, false},
                                    {"lavfi", "sine=frequency=440:sample_rate=22050", false});
  }
  void TearDown() override {
    Platform::UnregisterCaptureSource(kCameraId);
    Platform::UnregisterCaptureSource(kMicrophoneId);
  }

  static ISmartPtr<CMediaDevice> Camera() {
    return MakeRef<CMediaDevice>(u"Device camera", kCameraId, Media::MediaDeviceVideo);
  }
  static ISmartPtr<CMediaDevice> Microphone() {
    return MakeRef<CMediaDevice>(u"Device microphone", kMicrophoneId, Media::MediaDeviceAudio);
  }

  Testing::CTempFolder m_folder{"tq-device"};
};

TEST_F(MediaDeviceTest, RecordsThroughItsRecorderInTheStatesThatAllowIt) {
  ISmartPtr<CMediaDevice> microphone = Microphone();
  EXPECT_EQ(microphone->GetKind(), Media::MediaDeviceAudio);
  EXPECT_EQ(std::u16string(microphone->GetId()), kMicrophoneId);
  // Never started: idle, nothing recorded, nothing to pause or hand out.
  EXPECT_EQ(microphone->GetState(), OS::MediaRecorderIdle);
  EXPECT_EQ(microphone->GetDuration(), 0.0);
  EXPECT_FALSE(microphone->GetRecorder());
  EXPECT_FALSE(microphone->Stop());
  EXPECT_EQ(ErrorOf([&] { microphone->Pause(); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { microphone->GetResult(); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { microphone->SetFormat(u""); }), ErrorInvalidParam);

  microphone->SetFormat(u"PCM");
  ASSERT_TRUE(microphone->Start(nullptr));
  ISmartPtr<OS::CMediaRecorder> recorder = microphone->GetRecorder();
  ASSERT_TRUE(recorder);
  ASSERT_TRUE(recorder->WaitForStart());
  EXPECT_EQ(microphone->GetState(), OS::MediaRecorderRecording);
  EXPECT_EQ(ErrorOf([&] { microphone->Start(nullptr); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { microphone->GetResult(); }), ErrorInvalidUse);
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(microphone->Stop());
  EXPECT_EQ(microphone->GetState(), OS::MediaRecorderRecorded);
  EXPECT_GT(microphone->GetDuration(), 0.0);
  // Finished: a stop answers at once, the recording is there.
  EXPECT_TRUE(microphone->Stop());
  ISmartPtr<IStream> result = microphone->GetResult();
  ASSERT_TRUE(result);
  const std::string path = m_folder.Write("sound.wav", Testing::BytesOf(result.Get()));
  EXPECT_EQ(Testing::Probe(path, "stream=codec_type"), (std::vector<std::string>{"audio"}));

  // A new format lets the recorder go; the next start makes another.
  microphone->SetFormat(u"MP3");
  EXPECT_FALSE(microphone->GetRecorder());
  EXPECT_EQ(microphone->GetState(), OS::MediaRecorderIdle);
}

TEST_F(MediaDeviceTest, OnlyAVideoDeviceTakesASoundDevice) {
  ISmartPtr<CMediaDevice> camera = Camera();
  ISmartPtr<CMediaDevice> microphone = Microphone();
  EXPECT_EQ(ErrorOf([&] { microphone->Start(camera.Get()); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { camera->Start(Camera().Get()); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { microphone->Start(Microphone().Get()); }), ErrorInvalidUse);
  EXPECT_FALSE(camera->GetRecorder());
  EXPECT_FALSE(microphone->GetRecorder());
}

TEST_F(MediaDeviceTest, TheRecorderHoldsNeitherDevice) {
  ISmartPtr<CMediaDevice> camera = Camera();
  ISmartPtr<CMediaDevice> microphone = Microphone();
  camera->SetFormat(u"H264");
  ASSERT_TRUE(camera->Start(microphone.Get()));
  ISmartPtr<OS::CMediaRecorder> recorder = camera->GetRecorder();
  ASSERT_TRUE(recorder);
  ASSERT_TRUE(recorder->WaitForStart());
  // Only the test holds either device.
  EXPECT_EQ(camera->AddRef(), 2);
  camera->Release();
  EXPECT_EQ(microphone->AddRef(), 2);
  microphone->Release();
  std::this_thread::sleep_for(300ms);
  // The device goes first; its recorder, held here, finishes the recording on its own.
  camera = nullptr;
  EXPECT_TRUE(recorder->StopRecording());
  ISmartPtr<IStream> recording = recorder->GetRecording();
  ASSERT_TRUE(recording);
  const std::string path = m_folder.Write("clip.mp4", Testing::BytesOf(recording.Get()));
  EXPECT_EQ(Testing::Probe(path, "stream=codec_type"), (std::vector<std::string>{"video", "audio"}));
}

}  // namespace
}  // namespace TQ
