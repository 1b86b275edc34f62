// The public media player and clip stream on clips made by ffmpeg (MP4, WebM, WAV): the states
// and statuses StatusChanged hears through the player's own media element, driven by the test
// pumping the dispatcher and moving a virtual clock; the clip's properties; the refusals; a
// status that comes after the player has gone; and many statuses while handlers come and go.

#include "tq/uwp/media/player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/media/av/media_player.h"
#include "engine/os/media/media_session.h"
#include "engine/os/virtual_clock.h"
#include "engine/winrt/media/media_impl.h"
#include "engine/winrt/media/player_impl.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "platform/rt/core_dispatcher.h"
#include "platform/xaml/media_element.h"
#include "tests/common/cpu_time.h"
#include "tests/common/heap_peak.h"
#include "tests/common/temp_folder.h"
#include "tests/os/media/media_test_support.h"
#include "tests/winrt/support/result_of.h"
#include "tq/uwp/app_factory.h"
#include "tq/uwp/application.h"
#include "tq/uwp/graphics/bitmap_data.h"
#include "tq/uwp/media/clip_stream.h"
#include "tq/uwp/media/media.h"
#include "tq/uwp/pdf_orvane_sdk.h"

namespace TQ::UWP::Media {
namespace {

using Platform::CRuntimePtr;
using Testing::Boundary;
using Testing::ResultOf;

// The defaulted comparison lets whole vectors be compared, so a check covers the number and order
// of statuses as well as their values.
struct Status {
  int32_t status, parameter;
  friend bool operator==(const Status&, const Status&) = default;
};
using Statuses = std::vector<Status>;

CRuntimePtr<AppFactory> Factory() { return PDFOrvaneSDK::GetApplication()->GetFactory(); }

CRuntimePtr<SequentialStream> StreamOfFile(const std::string& path) {
  // Held in a local because PassArray is given a bare pointer and a size: the bytes have to live
  // until Write returns.
  const std::string bytes = TQ::Testing::ReadFile(path);
  CRuntimePtr<SequentialStream> stream = Factory()->CreateStream();
  stream->Write(Platform::PassArray<uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  return stream;
}

// The clips every playback case runs on, made once for the suite.
struct ClipKind {
  // The arguments stop short of the output path, which SetUpTestSuite appends. The two format
  // names are what the opened clip must report, with an empty one where there is no picture.
  const char* file;
  std::vector<std::string> args;
  bool video;
  const char16_t* audioFormat;
  const char16_t* videoFormat;
};

const std::vector<ClipKind>& Kinds() {
  // Built on the first call and kept, so references into it stay valid. Each clip lasts 1.2
  // seconds, a length the playback steps depend on: 1000 ms of playing must stay short of the end.
  static const std::vector<ClipKind> kinds = {
      {"clip.mp4",
       {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=1.2", "-f", "lavfi", "-i",
        "sine=sample_rate=22050:duration=1.2", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
        "yuv420p", "-c:a", "aac"},
       true,
       u"AAC",
       u"H264"},
      {"clip.webm",
       {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=1.2", "-f", "lavfi", "-i",
        "sine=sample_rate=48000:duration=1.2", "-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used",
        "8", "-c:a", "libopus"},
       true,
       u"OPUS",
       u"VP9"},
      {"tone.wav", {"-f", "lavfi", "-i", "sine=sample_rate=8000:duration=1.2"}, false, u"PCM", u""},
  };
  return kinds;
}

class PlayerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_folder = std::make_unique<TQ::Testing::CTempFolder>("tq-public-player");
    for (const ClipKind& kind : Kinds()) {
      // A copy, since the shared table is const and must not gather output paths.
      std::vector<std::string> args = kind.args;
      args.push_back(s_folder->File(kind.file));
      // Once one clip has failed, the && skips the rest. The result is kept in a static and
      // asserted in SetUp, so each test of the suite then fails with a clear message.
      s_made = s_made && TQ::Testing::MakeClip(args);
    }
  }
  static void TearDownTestSuite() { s_folder.reset(); }

  void SetUp() override {
    ASSERT_TRUE(s_made) << "ffmpeg made the clips";
    // It belongs to the test's own thread: work queued on it waits until the test calls
    // RunUntilIdle, which lets a test look at the state in between.
    m_dispatcher = Platform::CCoreDispatcher::CreateForCurrentThread();
    // From here on playback time moves by Advance alone, so positions and tick counts can be
    // compared exactly.
    m_clock.emplace();
    m_media = Factory()->CreateMedia();
    ASSERT_TRUE(m_media);
  }
  void TearDown() override {
    // The order matters: the media goes first, then the queue is run dry while the dispatcher and
    // the clock still exist, and those two go last.
    m_media = nullptr;
    m_dispatcher->RunUntilIdle();
    m_clock.reset();
    m_dispatcher = nullptr;
  }

  CRuntimePtr<ClipStream> OpenClip(const std::string& file) {
    CRuntimePtr<ClipStream> clip = m_media->CreateClipStream();
    clip->Open(StreamOfFile(s_folder->File(file)).Get());
    return clip;
  }

  // A player whose every status lands in `heard`; its handler answers 7.
  CRuntimePtr<Player> Listened(Statuses& heard) {
    CRuntimePtr<Player> player = m_media->CreatePlayer();
    // The handler holds a reference to the caller's vector, so that vector must be declared before
    // the player and outlive it. The token is dropped, as these tests never remove this handler.
    player->AddStatusChanged([&heard](int32_t status, int32_t parameter) {
      heard.push_back({status, parameter});
      return 7;
    });
    return player;
  }

  static inline std::unique_ptr<TQ::Testing::CTempFolder> s_folder;
  static inline bool s_made = true;
  CRuntimePtr<Platform::CCoreDispatcher> m_dispatcher;
  std::optional<OS::CVirtualClock> m_clock;
  CRuntimePtr<Media> m_media;
};

TEST_F(PlayerTest, StatesAndStatusesFollowThePlatformOnEachKindOfClip) {
  for (const ClipKind& kind : Kinds()) {
    SCOPED_TRACE(kind.file);
    CRuntimePtr<ClipStream> clip = OpenClip(kind.file);
    Statuses heard;
    CRuntimePtr<Player> player = Listened(heard);
    EXPECT_EQ(player->GetState(), 0);
    EXPECT_FALSE(player->GetClip());

    // The player plays through an element of its own, which opens on the dispatcher: a Play
    // meanwhile is remembered.
    EXPECT_TRUE(player->Open(clip.Get()));
    ASSERT_TRUE(player->GetClip());
    // The engine clips are compared rather than the public wrappers, so the check does not depend
    // on GetClip returning the same wrapper.
    EXPECT_EQ(player->GetClip()->GetImplementation()->GetEngine(), clip->GetImplementation()->GetEngine());
    // Status (1, 0) comes out of Open itself, before the dispatcher has run anything.
    EXPECT_EQ(heard, (Statuses{{1, 0}}));
    // The 500 is the tick interval in milliseconds and not a start position: after the 1000 ms
    // below, two ticks have come and the position is 1000, not 1500.
    EXPECT_TRUE(player->Play(500));
    m_dispatcher->RunUntilIdle();
    EXPECT_EQ(heard, (Statuses{{1, 0}, {4, 0}}));
    EXPECT_EQ(player->GetState(), 4);
    // Sound goes to a device where one opens, else to the sink (this machine has no sound card).
    auto session =
        ISmartPtr<OS::IMediaSession>::Adopt(player->GetImplementation()->GetEngine()->GetSession());
    // Reaching the element takes the concrete session class. A null here would mean that the
    // player does not play through a media element at all.
    auto* played = dynamic_cast<OS::CMediaSession*>(session.Get());
    ASSERT_TRUE(played && played->GetElement());
    EXPECT_STRNE(played->GetElement()->GetAudioOutputName(), "");
    // A player that is playing refuses another clip; once stopped, further down, it accepts one.
    EXPECT_EQ(ResultOf([&] { player->Open(clip.Get()); }), Boundary(ErrorInvalidUse));

    // Ticks of (4, 0) twice a second while playing, none once paused.
    heard.clear();
    // 1000 ms of a 1200 ms clip: long enough for two ticks, too short to reach the end and mix an
    // end status into them.
    m_clock->Advance(1000);
    EXPECT_EQ(heard, (Statuses{{4, 0}, {4, 0}}));
    EXPECT_EQ(player->GetPosition(), 1000.0);
    EXPECT_TRUE(player->Pause());
    EXPECT_EQ(player->GetState(), 3);
    heard.clear();
    // The list was cleared after Pause, so whatever that call reported is out of it and silence is
    // all that may follow.
    m_clock->Advance(1000);
    EXPECT_EQ(heard, Statuses{});

    // Seeks are clamped to the clip; played on from its end, it ends: stopped with parameter 1.
    EXPECT_TRUE(player->Play(0));
    // Below the start the position becomes 0; beyond the end, next, it becomes the duration
    // rounded down to a whole millisecond, so 1200.7 would give 1200.
    EXPECT_TRUE(player->Seek(-5));
    EXPECT_EQ(player->GetPosition(), 0.0);
    const double duration = clip->GetDuration();
    EXPECT_TRUE(player->Seek(duration + 5000));
    EXPECT_EQ(player->GetPosition(), std::floor(duration));
    heard.clear();
    m_clock->Advance(500);
    // Just the last status is compared, since others may come before the end is noticed. The
    // assertion keeps back() from being called on an empty vector.
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back(), (Status{2, 1}));
    EXPECT_EQ(player->GetState(), 2);
    // Stopped, a clip may be opened again; the new session plays through the same element.
    heard.clear();
    EXPECT_TRUE(player->Open(clip.Get()));
    EXPECT_EQ(heard, (Statuses{{1, 0}}));
    m_dispatcher->RunUntilIdle();
    // Without a Play in between, opening ends in (2, 0), stopped, where the remembered Play
    // earlier led to (4, 0).
    EXPECT_EQ(heard, (Statuses{{1, 0}, {2, 0}}));
    EXPECT_TRUE(player->Stop());
    EXPECT_EQ(player->GetState(), 2);

    player->PutVolume(0.25);
    // 0.25 has an exact binary form, so the value can be compared for equality.
    EXPECT_EQ(player->GetVolume(), 0.25);
    player->PutMuted(true);
    EXPECT_TRUE(player->GetMuted());
  }
}

TEST_F(PlayerTest, ClipPropertiesMatchWhatFfmpegWrote) {
  for (const ClipKind& kind : Kinds()) {
    SCOPED_TRACE(kind.file);
    const std::string path = s_folder->File(kind.file);
    // ffprobe prints seconds, the clip counts in milliseconds.
    const double probed = std::atof(TQ::Testing::Probe(path, "format=duration").at(0).c_str()) * 1000.0;
    CRuntimePtr<ClipStream> clip = OpenClip(kind.file);
    // The allowance is less than one picture at 25 per second, which lasts 40 ms.
    EXPECT_NEAR(clip->GetDuration(), probed, 30.0);
    EXPECT_EQ(clip->GetAudioFormat().View(), std::u16string_view(kind.audioFormat));
    EXPECT_EQ(clip->GetVideoFormat().View(), std::u16string_view(kind.videoFormat));
    EXPECT_EQ(clip->GetAudioStreamCount(), 1);
    // The sine generator of ffmpeg makes a single channel, and no clip's arguments change that.
    EXPECT_EQ(clip->GetAudioChannels(), 1);
    EXPECT_EQ(clip->GetAudioSampleRate(),
              std::atoi(TQ::Testing::Probe(path, "stream=sample_rate").at(0).c_str()));
    // Streams count from 0, so with one sound stream the index 1 is the first one out of range.
    EXPECT_EQ(ResultOf([&] { clip->PutAudioStream(1); }), Boundary(ErrorOutOfRange));
    ASSERT_TRUE(clip->GetStream());
    EXPECT_EQ(clip->GetStream()->GetSize(), TQ::Testing::ReadFile(path).size());
    if (kind.video) {
      EXPECT_EQ(clip->GetVideoStreamCount(), 1);
      EXPECT_EQ(clip->GetFrameSize(), (Graphics::tq_size{64, 48}));
      EXPECT_EQ(clip->GetFrameRate(), 25.0);
      CRuntimePtr<Graphics::BitmapData> frame = clip->GetFrame(500);
      ASSERT_TRUE(frame);
      EXPECT_EQ(frame->GetWidth(), 64u);
      EXPECT_EQ(frame->GetHeight(), 48u);
      // NaN fails every ordered comparison, so a plain range check would not catch it; it has to
      // be refused as a bad argument.
      EXPECT_EQ(ResultOf([&] { clip->GetFrame(std::nan("")); }), Boundary(ErrorInvalidParam));
    } else {
      // Sound only: the picture members have nothing to tell.
      EXPECT_EQ(clip->GetVideoStreamCount(), 0);
      // Without a picture the members differ: the count is 0, the size and the bit rate are
      // refused, and GetFrame returns null without an error.
      EXPECT_EQ(ResultOf([&] { clip->GetFrameSize(); }), Boundary(ErrorInvalidUse));
      EXPECT_EQ(ResultOf([&] { clip->GetVideoBitRate(); }), Boundary(ErrorInvalidUse));
      EXPECT_FALSE(clip->GetFrame(500));
      EXPECT_EQ(clip->GetAudioBitsPerSample(), 16);
      // 8000 samples a second * 2 bytes * 1 channel = 16000.
      EXPECT_EQ(clip->GetAudioBytesPerSecond(), 16000);
    }
  }
}

TEST_F(PlayerTest, TenMinuteClipLastsSixHundredThousandMilliseconds) {
  const std::string path = s_folder->File("long.wav");
  // Eight-bit mono at 8000 samples a second takes 600 * 8000 = 4,800,000 bytes of sound. It is
  // uncompressed, so the length comes out exact and needs no tolerance.
  ASSERT_TRUE(TQ::Testing::MakeClip({"-f", "lavfi", "-i", "anullsrc=sample_rate=8000:channel_layout=mono",
                                     "-t", "600", "-c:a", "pcm_u8", path}));
  CRuntimePtr<ClipStream> clip = m_media->CreateClipStream();
  clip->Open(StreamOfFile(path).Get());
  EXPECT_EQ(clip->GetDuration(), 600000.0);
}

TEST_F(PlayerTest, RefusalsLeaveThePlayerAsItWas) {
  CRuntimePtr<Player> player = m_media->CreatePlayer();
  CRuntimePtr<ClipStream> empty = m_media->CreateClipStream();
  CRuntimePtr<SequentialStream> garbage = Factory()->CreateStream();
  // A list of characters rather than a string literal, so sizeof counts eight bytes and no
  // terminator.
  const uint8_t noise[] = {'n', 'o', ' ', 'm', 'e', 'd', 'i', 'a'};
  garbage->Write(Platform::PassArray<uint8_t>(noise, sizeof noise));
  struct Case {
    const char* what;
    std::function<void()> call;
    Platform::HResult result;
  };
  // The cases share one player and one clip and run in order. The two failing Opens of the clip
  // come before the questions to an empty clip, which therefore also show that a failed Open
  // leaves it empty. Play(-1) is refused for its argument although there is no clip either.
  const Case cases[] = {
      {"open a null clip", [&] { player->Open(nullptr); }, Boundary(ErrorInvalidParam)},
      {"open an empty clip", [&] { player->Open(empty.Get()); }, Boundary(ErrorInvalidParam)},
      {"play without a clip", [&] { player->Play(0); }, Boundary(ErrorInvalidUse)},
      {"pause without a clip", [&] { player->Pause(); }, Boundary(ErrorInvalidUse)},
      {"stop without a clip", [&] { player->Stop(); }, Boundary(ErrorInvalidUse)},
      {"seek without a clip", [&] { player->Seek(0); }, Boundary(ErrorInvalidUse)},
      {"a negative tick", [&] { player->Play(-1); }, Boundary(ErrorInvalidParam)},
      {"clip from a null stream", [&] { empty->Open(nullptr); }, Boundary(ErrorInvalidParam)},
      {"clip from bytes that are no media", [&] { empty->Open(garbage.Get()); },
       Boundary(ErrorInvalidFormat)},
      {"duration of an empty clip", [&] { empty->GetDuration(); }, Boundary(ErrorInvalidUse)},
      {"sound of an empty clip", [&] { empty->GetAudioFormat(); }, Boundary(ErrorInvalidUse)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ResultOf(c.call), c.result);
  }
  // After all the refusals the clip still has no stream, and the player has its starting state and
  // no clip.
  EXPECT_FALSE(empty->GetStream());
  EXPECT_EQ(player->GetState(), 0);
  EXPECT_FALSE(player->GetClip());
}

TEST_F(PlayerTest, StatusEventAnswersWithTheLastHandlerAndOneWithoutHandlers) {
  CRuntimePtr<Player> player = m_media->CreatePlayer();
  Impl::CPlayer* impl = player->GetImplementation();
  // With no handler the event answers 1 by itself.
  EXPECT_EQ(impl->RaiseStatusChanged(2, 0), 1);
  std::vector<int> order;
  // push_back returns nothing, so the comma supplies the handler's answer.
  const auto first = player->AddStatusChanged([&](int32_t, int32_t) { return order.push_back(1), 10; });
  player->AddStatusChanged([&](int32_t, int32_t) { return order.push_back(2), 20; });
  // Both handlers run, in the order they were added, and the answer of the last one, 20, replaces
  // the 10.
  EXPECT_EQ(impl->RaiseStatusChanged(2, 0), 20);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  player->RemoveStatusChanged(first);
  EXPECT_EQ(impl->RaiseStatusChanged(2, 0), 20);
  // A null handler is refused when it is added, so a raise never meets one.
  EXPECT_EQ(ResultOf([&] { player->AddStatusChanged(nullptr); }), Platform::kInvalidPointer);
}

TEST_F(PlayerTest, StatusAfterThePlayerHasGoneReachesNoHandler) {
  // Shared and captured by value, so the counter stays valid whichever player or handler goes
  // first.
  auto calls = std::make_shared<int>(0);
  auto count = [calls](int32_t, int32_t) { return ++*calls; };
  CRuntimePtr<Player> player = m_media->CreatePlayer();
  player->AddStatusChanged(count);
  auto* engine = dynamic_cast<TQ::Media::CMediaPlayer*>(player->GetImplementation()->GetEngine());
  ASSERT_TRUE(engine);
  // Holds a reference of its own, so the engine player outlives both public players. It has to be
  // taken before the first of them is let go.
  ISmartPtr<TQ::Media::IPlayer> kept(engine);
  // Called directly, in place of a status coming from playback.
  engine->OnStatus(2, 0);
  EXPECT_EQ(*calls, 1);

  // Two public players over one engine player: the later one hears, and keeps hearing once the
  // earlier one has gone.
  CRuntimePtr<Player> second = Impl::WrapPlayer(engine);
  second->AddStatusChanged(count);
  // Both players count into the same number, so a rise from 1 to 2 shows that exactly one of them
  // heard it.
  engine->OnStatus(2, 0);
  EXPECT_EQ(*calls, 2);
  // Letting the earlier player go must not disconnect the later one, which took its place as
  // listener.
  player = nullptr;
  engine->OnStatus(2, 0);
  EXPECT_EQ(*calls, 3);

  // Closed, then gone: the engine player still tells, and nothing hears it.
  second->Close();
  // After Close the count stays at 3 although the public player and its handler still exist.
  engine->OnStatus(4, 0);
  EXPECT_EQ(*calls, 3);
  second = nullptr;
  engine->OnStatus(0, 0);
  // The timer is a second way into the engine player, so it too is tried with no public player
  // left.
  engine->OnTimer();
  EXPECT_EQ(*calls, 3);
}

TEST_F(PlayerTest, TenThousandStatusesWhileHandlersAddAndRemoveThemselves) {
  CRuntimePtr<Player> player = m_media->CreatePlayer();
  auto* engine = dynamic_cast<TQ::Media::CMediaPlayer*>(player->GetImplementation()->GetEngine());
  ASSERT_TRUE(engine);
  // Each handler, when called, removes itself and adds one that does the same: the list changes
  // during every raise.
  struct Churn {
    // The handlers keep a pointer to this object, so it must stay where it is for as long as they
    // can be called.
    Player* player;
    int64_t heard = 0;
    void AddOne() {
      // The handler needs its own token, which exists only once AddStatusChanged has returned. The
      // shared cell is captured empty and filled by the assignment.
      auto token = std::make_shared<Platform::EventRegistrationToken>();
      *token = player->AddStatusChanged([this, token](int32_t, int32_t) {
        ++heard;
        // One goes and one comes, so the number of handlers stays at eight. A handler added during
        // a raise must wait for the next one, or the total at the end would be too high.
        player->RemoveStatusChanged(*token);
        AddOne();
        return 0;
      });
    }
  } churn{player.Get()};
  for (int i = 0; i < 8; ++i) churn.AddOne();

  constexpr int kEvents = 10000;
  TQ::Testing::TimeBound bound;
  const int64_t peak = TQ::Testing::HeapPeak::Of([&] {
    // i % 5 runs through the statuses 0 to 4, and i & 1 alternates the parameter between 0 and 1.
    for (int i = 0; i < kEvents; ++i) engine->OnStatus(i % 5, i & 1);
  });
  EXPECT_TRUE(bound.Within(5.0)) << bound.CpuSeconds() << " s";
  // 256 MiB. Handlers or tokens that piled up instead of being released would push the peak up
  // over the 10000 raises.
  EXPECT_LT(peak, int64_t{256} << 20);
  // 8 * 10000 = 80000 exactly: a lower number means a handler was missed while the list changed, a
  // higher one that a handler ran twice or too early.
  EXPECT_EQ(churn.heard, int64_t{8} * kEvents);
  // The built-in handler and the eight.
  player->Close();
}

}  // namespace
}  // namespace TQ::UWP::Media
