// Players over the headless media element, the test pumping the element's dispatcher and moving a
// virtual clock: the states and ticks the status callback hears, seeking, placing, the end, and
// the sound the element hands to its sink against ffmpeg's decode.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/errors.h"
#include "engine/media/av/clip_stream.h"
#include "engine/media/av/media.h"
#include "engine/media/av/player.h"
#include "engine/os/media/media_session.h"
#include "engine/os/runtime_object_ref.h"
#include "engine/os/virtual_clock.h"
#include "platform/rt/core_dispatcher.h"
#include "platform/xaml/controls.h"
#include "platform/xaml/media.h"
#include "platform/xaml/media_element.h"
#include "tests/common/engine_error.h"
#include "tests/common/temp_folder.h"
#include "tests/os/media/media_test_support.h"

namespace TQ {
namespace {

using Platform::CRuntimePtr;
using Platform::NewRtObject;
using Platform::Xaml::CBorder;
using Platform::Xaml::CMediaElement;
using Testing::ErrorOf;
using Testing::MakeClip;
using Testing::ReadFile;
using Testing::StreamOf;

// What the callback hears, comparable so that a whole log can be checked at once. In these tests
// state 1 is opening, 2 stopped, 3 paused, 4 playing and 0 closed. A flag of 1 with state 2 means
// the media came to its end.
struct Status {
  int32_t state, flag;
  friend bool operator==(const Status&, const Status&) = default;
};

// Keeps the calls in order and drops none, so a status sent twice or too early shows. Tests clear
// it before the step they examine.
struct StatusLog final : Media::IPlayerStatus {
  void OnStatus(int32_t state, int32_t flag) override { heard.push_back({state, flag}); }
  std::vector<Status> heard;
};

// Time and queued work move only by the test's hand: RunUntilIdle lets the element do its waiting
// work, and Advance moves the clock that positions and ticks follow.
class MediaPlaybackTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_folder.Ok());
    // Taken before the first runtime object is made, so that the count at the end can be held
    // against it.
    m_liveAtStart = Platform::GetLiveObjectCount();
    m_dispatcher = Platform::CCoreDispatcher::CreateForCurrentThread();
    m_clock.emplace();
    m_border = NewRtObject<CBorder>();
    m_element = NewRtObject<CMediaElement>();
    // No machine running the tests is assumed to have sound: the sink takes it.
    m_element->SetAudioOutputMode(Platform::Xaml::AudioOutputMode::Sink);
    m_border->SetChild(m_element.Get());
  }
  void TearDown() override {
    // The player goes first, while the log it reports to and the element it plays through still
    // exist.
    m_player = nullptr;
    m_clock.reset();
    m_border->Close();
    m_element->Close();
    // Runs what closing the border and the element has queued. Work still waiting could keep
    // objects alive and upset the count below.
    m_dispatcher->RunUntilIdle();
    // The fixture's own references have to go before the count, or these objects would themselves
    // appear as left over.
    m_border = nullptr;
    m_element = nullptr;
    m_dispatcher = nullptr;
    // The sessions' helpers and converters, the element's event arguments: none left.
    EXPECT_EQ(Platform::GetLiveObjectCount(), m_liveAtStart) << "runtime objects left alive";
  }

  // Expects the arguments without an output file and adds the path as the last one. Gives null if
  // the clip cannot be made, so callers assert the result before using it.
  ISmartPtr<Media::IClipStream> ClipOf(const std::string& name, std::vector<std::string> args) {
    m_path = m_folder.File(name);
    args.push_back(m_path);
    if (!MakeClip(args)) return nullptr;
    ISmartPtr<Media::IClipStream> clip = m_factory.GetMedia()->CreateClipStream();
    clip->Open(StreamOf(ReadFile(m_path)).Get());
    return clip;
  }

  // A player with the clip open, its session attached to the border that holds the element.
  void OpenAndAttach(Media::IClipStream* clip) {
    m_player = m_factory.GetMedia()->CreatePlayer();
    // Set before the clip is opened, so that the log misses no early status.
    m_player->SetStatusCallback(&m_log);
    // A failure here ends only this helper; the calling test goes on and fails at its own checks.
    ASSERT_TRUE(m_player->Open(clip));
    auto session = ISmartPtr<OS::IMediaSession>::Adopt(m_player->GetSession());
    session->Attach(OS::CRuntimeObjectRef::Create(m_border.Get()).Get());
  }

  Testing::CTempFolder m_folder{"tq-playback"};
  CAppFactory m_factory;
  CRuntimePtr<Platform::CCoreDispatcher> m_dispatcher;
  // Optional so that SetUp and TearDown decide when the virtual clock starts and stops, not the
  // life of the fixture object.
  std::optional<OS::CVirtualClock> m_clock;
  CRuntimePtr<CBorder> m_border;
  CRuntimePtr<CMediaElement> m_element;
  ISmartPtr<Media::IPlayer> m_player;
  StatusLog m_log;
  // The file ClipOf made last. The sound tests give it to ffmpeg once more, so it has to be used
  // before the next clip is made.
  std::string m_path;
  uint64_t m_liveAtStart = 0;
};

TEST_F(MediaPlaybackTest, PlayWhileOpeningTicksSeeksPlacesAndEnds) {
  ISmartPtr<Media::IClipStream> clip =
      ClipOf("clip.mp4", {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=1.2", "-f", "lavfi", "-i",
                          "sine=sample_rate=22050:duration=1.2", "-c:v", "libx264", "-preset", "ultrafast",
                          "-pix_fmt", "yuv420p", "-c:a", "aac"});
  ASSERT_TRUE(clip);
  OpenAndAttach(clip.Get());
  // Attached: the element opens on its dispatcher, so a Play now waits for it.
  EXPECT_EQ(m_log.heard, (std::vector<Status>{{1, 0}}));
  // Accepted although the state stays 1. Once the queue has run, the log goes straight from 1 to
  // 4, without the stop at 2 that a clip opened without a Play reports.
  EXPECT_TRUE(m_player->Play(250));
  EXPECT_EQ(m_player->GetState(), 1);
  m_dispatcher->RunUntilIdle();
  EXPECT_EQ(m_log.heard, (std::vector<Status>{{1, 0}, {4, 0}}));
  EXPECT_EQ(m_player->GetState(), 4);

  // Each period one tick of (4, 0), the position following the clock.
  for (int tick = 1; tick <= 3; ++tick) {
    m_log.heard.clear();
    m_clock->Advance(250);
    EXPECT_EQ(m_log.heard, (std::vector<Status>{{4, 0}}));
    // 250, 500 and 750: position and ticks come from the same clock, so exact equality holds.
    EXPECT_EQ(m_player->GetPosition(), 250.0 * tick);
  }
  Platform::MediaFrame frame;
  ASSERT_EQ(m_element->GetCurrentFrame(&frame), Platform::kOk);
  EXPECT_EQ(frame.width, 64);
  EXPECT_EQ(frame.height, 48);
  // Three bytes a pixel with no padding between rows: 64 * 48 * 3 = 9216.
  EXPECT_EQ(frame.pixels.size(), size_t{64} * 48 * 3);

  // A negative time is taken as the start.
  m_player->Seek(-5);
  EXPECT_EQ(m_player->GetPosition(), 0.0);
  // Refused while playing; the same call succeeds at the end of this test, once the state is 2.
  EXPECT_EQ(ErrorOf([&] { m_player->Open(clip.Get()); }), ErrorInvalidUse);

  // Too narrow to show: the container collapses, and a later place moves and sizes it only.
  auto session = ISmartPtr<OS::IMediaSession>::Adopt(m_player->GetSession());
  // Half a unit of width is enough to collapse the border. The wider rectangle after it sets size
  // and offset but does not make the border visible again.
  session->SetRect(tq_rect(10, 20, 0.5, 100));
  EXPECT_EQ(m_border->GetVisibility(), Platform::Xaml::Visibility::Collapsed);
  session->SetRect(tq_rect(10, 20, 200, 100));
  EXPECT_EQ(m_border->GetVisibility(), Platform::Xaml::Visibility::Collapsed);
  EXPECT_EQ(m_border->GetWidth(), 200);
  EXPECT_EQ(m_border->GetHeight(), 100);
  auto move = m_border->GetObjectAs<Platform::Xaml::CTranslateTransform>(
      Platform::Xaml::CUIElement::RenderTransformProperty());
  ASSERT_TRUE(move);
  EXPECT_EQ(move->GetX(), 10);
  EXPECT_EQ(move->GetY(), 20);

  // Past the end: the position is the duration, and the next moment the media ends.
  const double duration = clip->GetDuration();
  m_player->Seek(duration + 5000);
  // The duration may have a fraction, but the position is reported in whole units, rounded down.
  EXPECT_EQ(m_player->GetPosition(), std::floor(duration));
  m_log.heard.clear();
  m_clock->Advance(250);
  // Guards the call to back() on the next line, which needs a log with something in it. Only the
  // last entry is fixed, so a tick may come before the end.
  ASSERT_FALSE(m_log.heard.empty());
  EXPECT_EQ(m_log.heard.back(), (Status{2, 1}));
  EXPECT_EQ(m_player->GetState(), 2);
  // The ticks ended with the playing.
  m_log.heard.clear();
  // Four of the former periods pass in silence.
  m_clock->Advance(1000);
  EXPECT_TRUE(m_log.heard.empty());
  // Stopped at the end: a clip may be opened again.
  EXPECT_TRUE(m_player->Open(clip.Get()));
}

TEST_F(MediaPlaybackTest, PauseStopsTheClockAndPlayGoesOnFromThere) {
  ISmartPtr<Media::IClipStream> clip =
      ClipOf("tone.wav", {"-f", "lavfi", "-i", "sine=sample_rate=8000:duration=1"});
  ASSERT_TRUE(clip);
  OpenAndAttach(clip.Get());
  // Opening is finished before the Play here, the opposite order to the test above.
  m_dispatcher->RunUntilIdle();
  // Opened without a Play: stopped, nothing ticks.
  EXPECT_EQ(m_log.heard, (std::vector<Status>{{1, 0}, {2, 0}}));
  EXPECT_TRUE(m_player->Play(100));
  m_clock->Advance(300);
  EXPECT_TRUE(m_player->Pause());
  EXPECT_EQ(m_player->GetState(), 3);
  // Time that passes while paused does not count. The clock moves 1000 in all, 300 + 500 + 200,
  // but the position ends at 500, still short of the end of the one-second clip.
  m_clock->Advance(500);
  EXPECT_EQ(m_player->GetPosition(), 300.0);
  m_log.heard.clear();
  EXPECT_TRUE(m_player->Play(0));
  m_clock->Advance(200);
  EXPECT_EQ(m_player->GetPosition(), 500.0);
  // Without a period no ticks, only the change of state.
  EXPECT_EQ(m_log.heard, (std::vector<Status>{{4, 0}}));
  EXPECT_TRUE(m_player->Stop());
  // Stop goes back to the start, whereas Pause kept the position at 300.
  EXPECT_EQ(m_player->GetPosition(), 0.0);
  EXPECT_EQ(m_player->GetState(), 2);
}

TEST_F(MediaPlaybackTest, NoMediaFailsTheSessionBackToClosed) {
  // Bytes that open as a WAV clip but that the element's stream then no longer holds.
  ISmartPtr<Media::IClipStream> clip =
      ClipOf("tone.wav", {"-f", "lavfi", "-i", "sine=sample_rate=8000:duration=0.5"});
  ASSERT_TRUE(clip);
  OpenAndAttach(clip.Get());
  ISmartPtr<IStream> stream = clip->GetStream();
  // The moment matters: the clip has already been opened from these bytes, but the element reads
  // them only when its queue runs below. It then finds nothing, and the state falls from 1 to 0.
  stream->SetSize(0);
  m_dispatcher->RunUntilIdle();
  EXPECT_EQ(m_log.heard, (std::vector<Status>{{1, 0}, {0, 0}}));
  EXPECT_EQ(m_player->GetState(), 0);
}

TEST_F(MediaPlaybackTest, ACutOrDamagedClipPlaysWhatItHoldsAndEnds) {
  struct Case {
    const char* file;
    std::vector<std::string> args;
    double keep;        // the part of the file kept
    size_t damageFrom;  // bytes from here on are overwritten, 0 for none
  };
  const std::vector<Case> cases = {
      {"cut.mkv",
       {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=1.5", "-f", "lavfi", "-i",
        "sine=duration=1.5", "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "pcm_s16le"},
       0.6,
       0},
      {"damaged.webm",
       {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=1.5", "-c:v", "libvpx-vp9", "-deadline",
        "realtime"},
       1.0,
       600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // The cases share one fixture, so the log still holds what the case before it heard.
    m_log.heard.clear();
    m_path = m_folder.File(c.file);
    std::vector<std::string> args = c.args;
    args.push_back(m_path);
    ASSERT_TRUE(MakeClip(args));
    std::string bytes = ReadFile(m_path);
    bytes.resize(static_cast<size_t>(bytes.size() * c.keep));
    // Overwrites one byte in seven from damageFrom on, each with the low byte of its position
    // times 31: byte 600 becomes A8, byte 607 becomes 81. The first 600 bytes stay whole. With 0
    // the loop does not run.
    for (size_t i = c.damageFrom; c.damageFrom && i < bytes.size(); i += 7)
      bytes[i] = static_cast<char>(i * 31);
    ISmartPtr<Media::IClipStream> clip = m_factory.GetMedia()->CreateClipStream();
    clip->Open(StreamOf(bytes).Get());
    OpenAndAttach(clip.Get());
    ASSERT_TRUE(m_player->Play(0));
    m_dispatcher->RunUntilIdle();
    // At most 100 steps of 100, ten seconds of clock for a clip of 1.5 seconds. A player that
    // never leaves state 4 thus fails the check below instead of hanging the test.
    for (int step = 0; step < 100 && m_player->GetState() == 4; ++step) m_clock->Advance(100);
    ASSERT_FALSE(m_log.heard.empty());
    EXPECT_EQ(m_log.heard.back(), (Status{2, 1}));
    // Released before the next case, since the assignment in OpenAndAttach would create the new
    // player while the old one was still alive.
    m_player = nullptr;
  }
}

TEST_F(MediaPlaybackTest, VolumeAndMuteScaleTheSoundHandedOn) {
  struct Case {
    double volume;
    bool muted;
  };
  ISmartPtr<Media::IClipStream> clip =
      ClipOf("tone.wav", {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=8000:duration=0.5"});
  ASSERT_TRUE(clip);
  const std::string raw = m_folder.File("decoded.raw");
  // Headerless 16-bit samples from the same file, the reference for all three cases.
  ASSERT_TRUE(MakeClip({"-i", m_path, "-f", "s16le", raw}));
  const std::string decoded = ReadFile(raw);
  for (const Case& c : {Case{0.5, false}, Case{0.25, false}, Case{1.0, true}}) {
    SCOPED_TRACE(c.volume);
    std::vector<int16_t> heard;
    m_element->SetAudioTap([&](const int16_t* samples, size_t frames, int32_t, int32_t channels) {
      // A frame holds one sample for each channel, so 100 stereo frames add 200 values.
      heard.insert(heard.end(), samples, samples + frames * static_cast<size_t>(channels));
    });
    OpenAndAttach(clip.Get());
    m_player->SetVolume(c.volume);
    m_player->SetMuted(c.muted);
    EXPECT_EQ(m_player->GetVolume(), c.volume);
    EXPECT_EQ(m_player->IsMuted(), c.muted);
    ASSERT_TRUE(m_player->Play(0));
    m_dispatcher->RunUntilIdle();
    for (int step = 0; step < 100 && m_player->GetState() == 4; ++step) m_clock->Advance(100);
    // Two bytes a sample. Asserted because the loop below reads one expected sample for each one
    // heard.
    ASSERT_EQ(heard.size() * 2, decoded.size());
    const auto* expected = reinterpret_cast<const int16_t*>(decoded.data());
    size_t wrong = 0;
    for (size_t i = 0; i < heard.size(); ++i) {
      // Rounds to the nearest whole number and halves to the even one: at volume 0.5 a sample of 3
      // gives 2, and so does a sample of 5. Muting gives 0 whatever the volume.
      const int16_t scaled = c.muted ? 0 : static_cast<int16_t>(std::lrint(expected[i] * c.volume));
      // Counts the differences, so that a wrong scale gives one message and not thousands.
      wrong += heard[i] != scaled ? 1 : 0;
    }
    EXPECT_EQ(wrong, 0u);
    // The tap refers to this round's vector, so the player must be gone before the vector is.
    m_player = nullptr;
  }
}

TEST_F(MediaPlaybackTest, TheSinksSoundIsFfmpegsDecode) {
  struct Case {
    const char* file;
    std::vector<std::string> args;
  };
  const std::vector<Case> cases = {
      {"stereo.wav",
       {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=22050:duration=1.3", "-f", "lavfi", "-i",
        "sine=frequency=660:sample_rate=22050:duration=1.3", "-filter_complex", "amerge", "-c:a",
        "pcm_s16le"}},
      {"tone.m4a", {"-f", "lavfi", "-i", "sine=frequency=300:sample_rate=44100:duration=1.1", "-c:a", "aac"}},
      {"tone.mp3",
       {"-f", "lavfi", "-i", "sine=frequency=500:sample_rate=24000:duration=0.9", "-c:a", "libmp3lame"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    m_log.heard.clear();
    std::vector<int16_t> heard;
    // In place before the clip is opened, so that the first samples are caught as well.
    m_element->SetAudioTap([&](const int16_t* samples, size_t frames, int32_t, int32_t channels) {
      heard.insert(heard.end(), samples, samples + frames * static_cast<size_t>(channels));
    });
    ISmartPtr<Media::IClipStream> clip = ClipOf(c.file, c.args);
    ASSERT_TRUE(clip);
    OpenAndAttach(clip.Get());
    // Full volume leaves the samples unscaled, which the comparison byte for byte below depends
    // on.
    m_player->SetVolume(1.0);
    ASSERT_TRUE(m_player->Play(0));
    m_dispatcher->RunUntilIdle();
    for (int step = 0; step < 100 && m_player->GetState() == 4; ++step) m_clock->Advance(100);
    EXPECT_EQ(m_player->GetState(), 2);
    // Confirms that the samples took the route chosen in SetUp and not a sound device.
    EXPECT_STREQ(m_element->GetAudioOutputName(), "sink");

    const std::string raw = m_folder.File("decoded.raw");
    ASSERT_TRUE(MakeClip({"-i", m_path, "-f", "s16le", raw}));
    const std::string expected = ReadFile(raw);
    // The sizes must agree first, because memcmp reads the expected length from both buffers.
    ASSERT_EQ(heard.size() * 2, expected.size());
    EXPECT_EQ(std::memcmp(heard.data(), expected.data(), expected.size()), 0);
    m_player = nullptr;
  }
}

}  // namespace
}  // namespace TQ
