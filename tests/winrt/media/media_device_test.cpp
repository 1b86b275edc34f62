// The public capture devices over sources registered as devices (ffmpeg's lavfi generators): the
// device list and the lookup by identifier, a two-second recording that ffprobe reads back at its
// length, the refusals of the recorder's states, and starts that fail.

#include "tq/uwp/media/media_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"
#include "engine/winrt/media/media_impl.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "platform/async_operation.h"
#include "platform/media/capture_devices.h"
#include "platform/media/media_capture.h"
#include "tests/common/temp_folder.h"
#include "tests/os/media/media_test_support.h"
#include "tests/winrt/support/result_of.h"
#include "tq/uwp/app_factory.h"
#include "tq/uwp/application.h"
#include "tq/uwp/media/media.h"
#include "tq/uwp/pdf_orvane_sdk.h"

namespace TQ::UWP::Media {
namespace {

using namespace std::chrono_literals;
using Platform::CRuntimePtr;
using Platform::HString;
using Testing::Boundary;
using Testing::ResultOf;
using StartOperation = Platform::CAsyncOperation<CRuntimePtr<Platform::CMediaCapture>>;

// The identifiers are used both to register and to unregister, and for exact lookups:
// "test:camera" alone is a mere prefix of the camera's and must find nothing. The accented letter
// takes the lookup beyond ASCII.
constexpr char16_t kCameraId[] = u"test:camera \u00e9";
constexpr char16_t kMicrophoneId[] = u"test:microphone";
constexpr char16_t kBrokenId[] = u"test:broken";

// The operation StartAsync gave, once it has ended.
CRuntimePtr<StartOperation> Ended(const CRuntimePtr<Platform::IRuntimeObject>& started) {
  // Null when the object is of another type, which callers catch with ASSERT_TRUE before they read
  // a status.
  CRuntimePtr<StartOperation> operation(dynamic_cast<StartOperation*>(started.Get()));
  // The wait is bounded. An operation that has not ended after 30 seconds is still returned, and
  // the status checks of the callers then fail instead of the test hanging.
  if (operation) operation->Wait(30s);
  return operation;
}

class MediaDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_folder.Ok());
    // The registered sources do not belong to the fixture, so what is added here has to be taken
    // out again in TearDown.
    Platform::RegisterCaptureSource({u"Test camera", kCameraId, true},
                                    {"lavfi", "testsrc=size=64x48:rate=10", true});
    Platform::RegisterCaptureSource({u"Test microphone \u00fc", kMicrophoneId, false},
                                    {"lavfi", "sine=frequency=440:sample_rate=44100", false});
    // Listed, but its source cannot be opened.
    Platform::RegisterCaptureSource({u"Broken microphone", kBrokenId, false},
                                    {"lavfi", "nosuchfilter", false});
    m_media = PDFOrvaneSDK::GetApplication()->GetFactory()->CreateMedia();
    ASSERT_TRUE(m_media);
  }
  void TearDown() override {
    // A source left registered would show up in the device list of the next test.
    for (const char16_t* id : {kCameraId, kMicrophoneId, kBrokenId}) Platform::UnregisterCaptureSource(id);
  }

  // Each lookup lists the devices anew. A device found earlier can still record afterwards, as the
  // tests holding several devices do, but it no longer serves as a position for GetNextDevice.
  CRuntimePtr<MediaDevice> Find(const char16_t* id) { return m_media->FindDevice(HString(id)); }

  TQ::Testing::CTempFolder m_folder{"tq-public-devices"};
  CRuntimePtr<Media> m_media;
};

TEST_F(MediaDeviceTest, DevicesAreListedAndFoundByTheirIdentifier) {
  std::vector<std::u16string> ids;
  CRuntimePtr<MediaDevice> last;
  // Null asks for the first device, and each device handed back asks for the one after it. A null
  // result ends the walk.
  for (CRuntimePtr<MediaDevice> device = m_media->GetNextDevice(nullptr); device;
       device = m_media->GetNextDevice(device.Get())) {
    ids.emplace_back(device->GetId().View());
    last = device;
  }
  // Each kind lists the registered sources first, video before sound.
  ASSERT_GE(ids.size(), 3u);
  // The machine may have devices of its own in the list, so just the first place is fixed and the
  // total is checked as a minimum.
  EXPECT_EQ(ids[0], kCameraId);
  auto microphone = std::find(ids.begin(), ids.end(), kMicrophoneId);
  ASSERT_NE(microphone, ids.end());
  // The search starts at the microphone, not at the beginning, so it also checks that the two
  // sound sources keep their order of registration.
  EXPECT_NE(std::find(microphone, ids.end(), kBrokenId), ids.end());
  // Null here means the end of the list. The same call further down gives null for another reason:
  // the device is no longer in the list.
  EXPECT_FALSE(m_media->GetNextDevice(last.Get()));

  struct Case {
    const char16_t* id;
    const char16_t* name;
    int32_t kind;
  };
  for (const Case& c :
       {Case{kCameraId, u"Test camera", 1}, Case{kMicrophoneId, u"Test microphone \u00fc", 0}}) {
    CRuntimePtr<MediaDevice> found = Find(c.id);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->GetId().View(), std::u16string_view(c.id));
    EXPECT_EQ(found->GetName().View(), std::u16string_view(c.name));
    EXPECT_EQ(found->GetKind(), c.kind);
    EXPECT_EQ(found->GetState(), 0);
    EXPECT_EQ(found->GetDuration(), 0.0);
  }
  // The name is not the identifier, and an identifier matches exactly.
  EXPECT_FALSE(Find(u"Test camera"));
  EXPECT_FALSE(Find(u"test:camera"));
  // An unknown identifier is answered with null, an empty one is refused as a bad argument.
  EXPECT_EQ(ResultOf([&] { m_media->FindDevice(HString()); }), Boundary(ErrorInvalidParam));

  // FindDevice listed the devices afresh: one from the earlier list is no longer in it, nor is
  // a device that was never listed.
  EXPECT_FALSE(m_media->GetNextDevice(last.Get()));
  EXPECT_FALSE(m_media->GetNextDevice(Impl::SampleMediaDevice().Get()));
}

TEST_F(MediaDeviceTest, TwoSecondRecordingIsReadBackAtItsLength) {
  CRuntimePtr<MediaDevice> microphone = Find(kMicrophoneId);
  ASSERT_TRUE(microphone);
  microphone->PutFileName(HString(u"PCM"));
  EXPECT_EQ(microphone->GetFileName().View(), u"PCM");
  // Null means no separate sound device. StartAsync hands back an operation, and Ended blocks
  // until the recording has really begun or failed.
  CRuntimePtr<StartOperation> started = Ended(microphone->StartAsync(nullptr));
  ASSERT_TRUE(started);
  ASSERT_EQ(started->GetStatus(), Platform::AsyncStatus::Completed);
  EXPECT_TRUE(started->GetResults()) << "the capture that records";
  // As these tests show, the state is 0 with no recorder, 3 while recording, 2 when paused and 1
  // once finished.
  EXPECT_EQ(microphone->GetState(), 3);
  EXPECT_EQ(ResultOf([&] { microphone->GetRecordedStream(); }), Boundary(ErrorInvalidUse));
  // A second start while recording fails its operation.
  CRuntimePtr<StartOperation> again = Ended(microphone->StartAsync(nullptr));
  // The refusal arrives as the status and error code of the operation; nothing is thrown by the
  // call itself.
  EXPECT_EQ(again->GetStatus(), Platform::AsyncStatus::Error);
  EXPECT_EQ(again->GetErrorCode(), Boundary(ErrorInvalidUse));

  // Real time, not a virtual clock: the length checked below comes from this wait.
  std::this_thread::sleep_for(2s);
  EXPECT_TRUE(microphone->Stop());
  EXPECT_EQ(microphone->GetState(), 1);
  EXPECT_TRUE(microphone->Stop()) << "a finished recording stops at once";
  CRuntimePtr<SequentialStream> recorded = microphone->GetRecordedStream();
  ASSERT_TRUE(recorded);
  const std::string path = m_folder.Write("recorded.wav", TQ::Testing::BytesOf(recorded->GetEngineStream()));
  const std::vector<std::string> probed = TQ::Testing::Probe(path, "format=duration");
  ASSERT_EQ(probed.size(), 1u);
  // ffprobe tells seconds. The tenth of a second allows for the time that starting and stopping
  // take around the sleep.
  EXPECT_NEAR(std::atof(probed[0].c_str()), 2.0, 0.1);
  // GetDuration is in milliseconds and is held against the file that was written, not against the
  // nominal two seconds: a file of 2.04 s must give 2040, give or take 1.
  EXPECT_NEAR(microphone->GetDuration(), std::atof(probed[0].c_str()) * 1000.0, 1.0);

  // A new file name lets the recorder go.
  microphone->PutFileName(HString(u"AAC"));
  // State 1 would mean the finished recording is still held; 0 shows that it has been dropped.
  EXPECT_EQ(microphone->GetState(), 0);
}

TEST_F(MediaDeviceTest, StartsThatCannotRecordFailTheirOperation) {
  CRuntimePtr<MediaDevice> camera = Find(kCameraId);
  CRuntimePtr<MediaDevice> microphone = Find(kMicrophoneId);
  CRuntimePtr<MediaDevice> broken = Find(kBrokenId);
  ASSERT_TRUE(camera && microphone && broken);
  struct Case {
    const char* what;
    // Plain pointers, kept alive by the three variables above, which outlive the table.
    MediaDevice* device;
    MediaDevice* sound;
    Platform::HResult error;
  };
  const Case cases[] = {
      {"sound for a sound device", microphone.Get(), microphone.Get(), Boundary(ErrorInvalidUse)},
      {"a camera as the sound", microphone.Get(), camera.Get(), Boundary(ErrorInvalidUse)},
      {"a camera's sound from a camera", camera.Get(), camera.Get(), Boundary(ErrorInvalidUse)},
      // The recorder cannot start: the wait ends and the operation fails with the capture's error.
      {"a source that cannot be opened", broken.Get(), nullptr, Platform::kFail},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CRuntimePtr<StartOperation> operation = Ended(c.device->StartAsync(c.sound));
    ASSERT_TRUE(operation);
    EXPECT_EQ(operation->GetStatus(), Platform::AsyncStatus::Error);
    EXPECT_EQ(operation->GetErrorCode(), c.error);
    // A refused start must not leave the device in the recording state.
    EXPECT_NE(c.device->GetState(), 3);
  }
  // This one got as far as trying to open its source, so it also shows that no half-started
  // recorder stays behind.
  EXPECT_EQ(broken->GetState(), 0);
}

TEST_F(MediaDeviceTest, RecorderStatesRefuseWhatTheyCannotDo) {
  CRuntimePtr<MediaDevice> microphone = Find(kMicrophoneId);
  ASSERT_TRUE(microphone);
  EXPECT_EQ(ResultOf([&] { microphone->Pause(); }), Boundary(ErrorInvalidUse));
  EXPECT_EQ(ResultOf([&] { microphone->GetRecordedStream(); }), Boundary(ErrorInvalidUse));
  EXPECT_EQ(ResultOf([&] { microphone->PutFileName(HString()); }), Boundary(ErrorInvalidParam));
  // With nothing recorded, Stop answers false, while Pause in the same state is an error.
  EXPECT_FALSE(microphone->Stop()) << "nothing was recorded";

  microphone->PutFileName(HString(u"PCM"));
  CRuntimePtr<StartOperation> started = Ended(microphone->StartAsync(nullptr));
  ASSERT_EQ(started->GetStatus(), Platform::AsyncStatus::Completed);
  std::this_thread::sleep_for(300ms);
  microphone->Pause();
  EXPECT_EQ(microphone->GetState(), 2);
  // The error tells the cases apart: a second Pause gives ErrorInvalidParam, a Pause with no
  // recording under way gives ErrorInvalidUse.
  EXPECT_EQ(ResultOf([&] { microphone->Pause(); }), Boundary(ErrorInvalidParam)) << "already paused";
  const double paused = microphone->GetDuration();
  std::this_thread::sleep_for(200ms);
  // Compared without a tolerance: during a pause the duration stands still, however much time
  // passes.
  EXPECT_EQ(microphone->GetDuration(), paused);
  // A paused recording can be stopped directly, with no need to resume it first.
  EXPECT_TRUE(microphone->Stop());
  EXPECT_EQ(microphone->GetState(), 1);
  EXPECT_EQ(ResultOf([&] { microphone->Pause(); }), Boundary(ErrorInvalidUse));
}

}  // namespace
}  // namespace TQ::UWP::Media
