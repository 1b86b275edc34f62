// Both ways of an engine stream through the platform adapter: the recorder writes a clip of the
// generated camera into a new engine stream through it, and the media source reads that stream
// back through it. The frames the source finds are the frames ffprobe counts in the same bytes.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>

#include "engine/foundation/app/app.h"
#include "engine/os/media/media_device.h"
#include "engine/os/media/media_library.h"
#include "engine/os/media/media_recorder.h"
#include "engine/os/media/media_source.h"
#include "engine/os/system_tools.h"
#include "platform/media/capture_devices.h"
#include "tests/common/temp_folder.h"
#include "tests/os/media/media_test_support.h"

namespace TQ {
namespace {

using namespace std::chrono_literals;

constexpr char16_t kCameraId[] = u"test:frames-camera";

// The frames of the first video stream as ffprobe decodes and counts them.
int FramesOf(const std::string& path) {
  const Testing::ProgramResult result = Testing::RunProgram(
      {"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
       "stream=nb_read_frames", "-of", "default=noprint_wrappers=1:nokey=1", path},
      false);
  return std::atoi(result.output.c_str());
}

TEST(RecordedClipFrames, TheSourceReadsBackTheFramesFfprobeCountsInTheRecording) {
  Testing::CTempFolder folder("tq-recorded-frames");
  ASSERT_TRUE(folder.Ok());
  CApp::Instance();
  Platform::RegisterCaptureSource({u"Frames camera", kCameraId, true},
                                  {"lavfi", "testsrc=size=64x48:rate=10", true});
  OS::IMediaLibrary* library = OS::CSystemTools::Instance()->GetMediaLibrary();
  ASSERT_TRUE(library);
  // Raw frames in AVI: the container's duration is its frame count at the frame rate (an MPEG-4
  // file's duration also holds the time after the last frame).
  {
    auto camera = MakeRef<Media::CMediaDevice>(u"Frames camera", kCameraId, Media::MediaDeviceVideo);
    camera->SetFormatName(u"NV12");
    ISmartPtr<OS::CMediaRecorder> recorder = library->CreateMediaRecorder(camera.Get(), nullptr);
    ASSERT_TRUE(recorder->StartRecording());
    ASSERT_TRUE(recorder->WaitForStart());
    std::this_thread::sleep_for(800ms);
    ASSERT_TRUE(recorder->StopRecording());
    ISmartPtr<IStream> recording = recorder->GetRecording();
    ASSERT_TRUE(recording);
    const std::string path = folder.Write("clip.avi", Testing::BytesOf(recording.Get()));
    const int probed = FramesOf(path);
    ASSERT_GT(probed, 0);

    ISmartPtr<OS::CMediaSource> source = library->CreateMediaSource(recording.Get());
    ASSERT_TRUE(source);
    ASSERT_EQ(source->GetVideoStream(), 0);
    // Microseconds at the stream's frame rate.
    const double frames = source->GetDuration() / 1e6 * source->GetFrameRate();
    EXPECT_EQ(std::lround(frames), probed) << frames << " frames from the source";
  }
  Platform::UnregisterCaptureSource(kCameraId);
}

}  // namespace
}  // namespace TQ
