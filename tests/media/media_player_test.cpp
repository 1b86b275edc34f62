// Clips and players from the application factory's media object: clips over ffmpeg-made files
// against ffprobe, the player's refusals, the sessions it hands out and lets go, and the order in
// which its two status callbacks hear.

#include "engine/media/av/media_player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/errors.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
#include "engine/media/av/clip_stream.h"
#include "engine/media/av/media.h"
#include "engine/os/media/media_device.h"
#include "engine/os/media/media_session.h"
#include "tests/common/engine_error.h"
#include "tests/common/logged_at.h"
#include "tests/common/temp_folder.h"
#include "tests/os/media/media_test_support.h"

namespace TQ {
namespace {

using Testing::ErrorOf;
using Testing::MakeClip;
using Testing::Probe;
using Testing::ReadFile;
using Testing::StreamOf;

// Runs the factory's media object over small files made on the spot and over bare clips and
// players that have nothing to open. The fixture gives each test its own folder and factory;
// ClipOf makes a file in that folder, reads its bytes back and opens a clip on them, and the
// player tests hand that clip to a player. Sessions are checked from both sides: what the player
// returns, and whom the session's status callback points at. Tests that need the callbacks make
// the player class directly instead of asking the media object for one.
class MediaPlayerTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_folder.Ok()); }

  Media::IMedia* MediaOf() { return m_factory.GetMedia(); }

  // An open clip over a fresh ffmpeg file; `path` receives its name.
  ISmartPtr<Media::IClipStream> ClipOf(const std::string& name, std::vector<std::string> args,
                                       std::string* path) {
    *path = m_folder.File(name);
    // ffmpeg takes its output name after the options that apply to it, so the path goes last.
    args.push_back(*path);
    // A failed ffmpeg run comes back as null, which is why callers assert the clip before they
    // touch it.
    if (!MakeClip(args)) return nullptr;
    ISmartPtr<Media::IClipStream> clip = MediaOf()->CreateClipStream();
    // The stream is a temporary whose reference ends with this statement; the clip has to hold its
    // own for the later reads and for GetStream.
    clip->Open(StreamOf(ReadFile(*path)).Get());
    return clip;
  }

  // Declared before the factory, so it is destroyed after it.
  Testing::CTempFolder m_folder{"tq-player"};
  CAppFactory m_factory;
};

// Writes each call as "name state flag" into a vector it does not own. Two recorders sharing one
// vector show the order between them, not just what each one heard.
struct Recorder final : Media::IPlayerStatus {
  Recorder(std::vector<std::string>* calls, const char* name) : calls(calls), name(name) {}
  void OnStatus(int32_t state, int32_t flag) override {
    calls->push_back(std::string(name) + " " + std::to_string(state) + " " + std::to_string(flag));
  }
  std::vector<std::string>* calls;
  const char* name;
};

TEST_F(MediaPlayerTest, TheFactoryKeepsOneMediaObject) {
  ASSERT_NE(MediaOf(), nullptr);
  EXPECT_EQ(MediaOf(), m_factory.GetMedia());
}

TEST_F(MediaPlayerTest, ClipsGiveFfprobesValuesInMilliseconds) {
  std::string path;
  ISmartPtr<Media::IClipStream> clip =
      ClipOf("clip.mp4",
             {"-f", "lavfi", "-i", "testsrc=size=96x64:rate=25:duration=2", "-f", "lavfi", "-i",
              "sine=sample_rate=22050:duration=2", "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac",
              "-ac", "2"},
             &path);
  ASSERT_TRUE(clip);
  // ffprobe prints seconds and the clip answers in milliseconds, so about 2 seconds becomes about
  // 2000. The tolerance of 1 ms leaves room for rounding.
  const double probed = std::atof(Probe(path, "format=duration").at(0).c_str()) * 1000.0;
  EXPECT_NEAR(clip->GetDuration(), probed, 1.0);
  double width = 0, height = 0;
  clip->GetFrameSize(&width, &height);
  EXPECT_EQ(width, 96);
  EXPECT_EQ(height, 64);
  EXPECT_EQ(clip->GetAudioSampleRate(), 22050u);
  // The sine source is mono; the two channels come from "-ac 2".
  EXPECT_EQ(clip->GetAudioChannels(), 2u);
  EXPECT_EQ(std::u16string(clip->GetVideoFormat()), u"H264");
  ASSERT_TRUE(clip->GetStream());
  EXPECT_EQ(clip->GetStream()->GetSize(), ReadFile(path).size());
  // Milliseconds in, a picture of the clip's size out.
  EXPECT_TRUE(clip->GetFrame(1000));
  // The index counts audio streams from 0, not all streams of the file: with one picture and one
  // sound stream, 1 is already past the end.
  EXPECT_EQ(ErrorOf([&] { clip->SelectAudioStream(1); }), ErrorOutOfRange);
}

TEST_F(MediaPlayerTest, ClipsRefuseWhatTheyCannotOpenAndAskForAnOpening) {
  ISmartPtr<Media::IClipStream> clip = MediaOf()->CreateClipStream();
  EXPECT_FALSE(clip->GetStream());
  EXPECT_EQ(ErrorOf([&] { clip->GetDuration(); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { clip->GetFrame(0); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { clip->Open(nullptr); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { clip->Open(StreamOf("hello world").Get()); }), ErrorInvalidFormat);
  // A failed opening leaves the clip as it was, without a stream, although the bytes themselves
  // could be read.
  EXPECT_FALSE(clip->GetStream());
}

TEST_F(MediaPlayerTest, OpenRefusesAnEmptyClipWithALogLineAndKeepsThePlayerEmpty) {
  ISmartPtr<Media::IPlayer> player = MediaOf()->CreatePlayer();
  EXPECT_EQ(player->GetType(), Media::kPlayerKind);
  ISmartPtr<Media::IClipStream> empty = MediaOf()->CreateClipStream();
  EngineErrorCode code = 0;
  const std::string logged =
      Testing::LoggedAt(2, [&] { code = ErrorOf([&] { player->Open(empty.Get()); }); });
  EXPECT_EQ(code, ErrorInvalidParam);
  EXPECT_NE(logged.find("TQ: Can't open empty media clip"), std::string::npos);
  EXPECT_EQ(player->GetSession(), nullptr);
  EXPECT_EQ(player->GetClip(), nullptr);
  // Without a clip, every control asks for one first.
  EXPECT_EQ(ErrorOf([&] { player->Play(250); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { player->Pause(); }), ErrorInvalidUse);
  EXPECT_EQ(ErrorOf([&] { player->Stop(); }), ErrorInvalidUse);
  // The missing clip is reported even for a negative position.
  EXPECT_EQ(ErrorOf([&] { player->Seek(-5); }), ErrorInvalidUse);
  // Unlike the controls, the state and position queries do not throw on an empty player; they give
  // zero.
  EXPECT_EQ(player->GetState(), 0);
  EXPECT_EQ(player->GetPosition(), 0.0);
  // Null is a request to reset and succeeds even with nothing open, while a clip object without a
  // stream is refused above.
  EXPECT_TRUE(player->Open(nullptr));
}

TEST_F(MediaPlayerTest, EachOpenTakesAFreshSessionAndTheOldOneStopsTellingThePlayer) {
  std::string path;
  ISmartPtr<Media::IClipStream> clip = ClipOf("tone.wav", {"-f", "lavfi", "-i", "sine=duration=0.5"}, &path);
  ASSERT_TRUE(clip);
  auto player = MakeRef<Media::CMediaPlayer>();
  ASSERT_TRUE(player->Open(clip.Get()));
  // Adopt takes over the reference that GetSession hands to its caller; an ordinary copy would add
  // a second one and leak the session.
  ISmartPtr<OS::IMediaSession> first = ISmartPtr<OS::IMediaSession>::Adopt(player->GetSession());
  ASSERT_TRUE(first);
  auto* firstSession = static_cast<OS::CMediaSession*>(first.Get());
  // The cast turns the player into the same base pointer the session stores, so the two addresses
  // can be compared.
  EXPECT_EQ(firstSession->GetStatusCallback(), static_cast<Media::IPlayerStatus*>(player.Get()));
  EXPECT_FALSE(first->HasVideo());

  ASSERT_TRUE(player->Open(clip.Get()));
  ISmartPtr<OS::IMediaSession> second = ISmartPtr<OS::IMediaSession>::Adopt(player->GetSession());
  // The first session is still held here, so a new one cannot happen to get its address and make
  // this comparison meaningless.
  EXPECT_NE(second.Get(), first.Get());
  EXPECT_EQ(firstSession->GetStatusCallback(), nullptr);
  ISmartPtr<Media::IClipStream> held = ISmartPtr<Media::IClipStream>::Adopt(player->GetClip());
  EXPECT_EQ(held.Get(), clip.Get());
  // Never attached to a media element: nothing starts, so no tick timer either.
  EXPECT_FALSE(player->Play(250));

  // The session outlives its player here; it must not call back into the player that went.
  auto* secondSession = static_cast<OS::CMediaSession*>(second.Get());
  // This drops the last reference the test has to the player, while `second` keeps the session
  // alive.
  player = nullptr;
  EXPECT_EQ(secondSession->GetStatusCallback(), nullptr);
}

TEST_F(MediaPlayerTest, OpenWithNoneResetsThePlayer) {
  std::string path;
  ISmartPtr<Media::IClipStream> clip = ClipOf("tone.wav", {"-f", "lavfi", "-i", "sine=duration=0.5"}, &path);
  ASSERT_TRUE(clip);
  ISmartPtr<Media::IPlayer> player = MediaOf()->CreatePlayer();
  ASSERT_TRUE(player->Open(clip.Get()));
  // Held across the reset, so that its callback can still be read once the player has let the
  // session go.
  ISmartPtr<OS::IMediaSession> session = ISmartPtr<OS::IMediaSession>::Adopt(player->GetSession());
  const std::string logged = Testing::LoggedAt(5, [&] { EXPECT_TRUE(player->Open(nullptr)); });
  EXPECT_NE(logged.find("TQ: Reset media player"), std::string::npos);
  EXPECT_EQ(player->GetSession(), nullptr);
  EXPECT_EQ(player->GetClip(), nullptr);
  EXPECT_EQ(static_cast<OS::CMediaSession*>(session.Get())->GetStatusCallback(), nullptr);
  EXPECT_EQ(ErrorOf([&] { player->Seek(100); }), ErrorInvalidUse);
}

TEST_F(MediaPlayerTest, TheExtraCallbackHearsFirst) {
  std::vector<std::string> calls;
  Recorder status(&calls, "status");
  Recorder extra(&calls, "extra");
  // The recorders and their vector are declared before the player and so outlive it; the player is
  // given plain pointers to them.
  auto player = MakeRef<Media::CMediaPlayer>();
  player->SetStatusCallback(&status);
  player->OnStatus(4, 0);
  player->SetExtraStatusCallback(&extra);
  player->OnStatus(2, 1);
  // The timer reports 4 0 to both callbacks, in the same order as a direct status. With one call
  // before the extra callback was set, that makes 1 + 2 + 2 = 5 entries.
  player->OnTimer();
  EXPECT_EQ(calls,
            (std::vector<std::string>{"status 4 0", "extra 2 1", "status 2 1", "extra 4 0", "status 4 0"}));
}

TEST_F(MediaPlayerTest, DeviceWalkEndsAndFindNeedsAName) {
  EXPECT_EQ(ErrorOf([&] { MediaOf()->FindDevice(u""); }), ErrorInvalidParam);
  EXPECT_EQ(ErrorOf([&] { MediaOf()->FindDevice(nullptr); }), ErrorInvalidParam);
  std::vector<ISmartPtr<Media::IMediaDeviceEx>> walked;
  for (ISmartPtr<Media::IMediaDeviceEx> device = MediaOf()->NextDevice(nullptr); device;
       device = MediaOf()->NextDevice(device.Get())) {
    walked.push_back(device);
    // Stops a walk that runs in circles. A machine without devices gives an empty list, and the
    // loop below then has nothing to check.
    ASSERT_LT(walked.size(), 1000u);
  }
  for (const ISmartPtr<Media::IMediaDeviceEx>& device : walked) {
    ISmartPtr<Media::IMediaDeviceEx> found = MediaOf()->FindDevice(device->GetName());
    ASSERT_TRUE(found);
    // Names are compared, not pointers, because FindDevice hands out an object from a renewed
    // list.
    EXPECT_EQ(std::u16string(found->GetName()), std::u16string(device->GetName()));
    // The list was renewed: the device handed out earlier is not in it.
    EXPECT_FALSE(MediaOf()->NextDevice(device.Get()));
  }
  // A device made by hand is in no list; asking for the one after it gives null, not an error.
  ISmartPtr<Media::CMediaDevice> stranger = MakeRef<Media::CMediaDevice>(u"none", u"none", 0);
  EXPECT_FALSE(MediaOf()->NextDevice(stranger.Get()));
  EXPECT_FALSE(MediaOf()->FindDevice(u"\u00e9 no such device"));
}

}  // namespace
}  // namespace TQ
