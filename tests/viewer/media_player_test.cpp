/*
 * Tests the media player slot of a viewer canvas with fake sessions, players and an owner. The
 * owner writes each event and activation it receives into one list of strings, so a test can
 * compare both what was sent and in which order. Sessions record the rectangles they are given,
 * which shows how a page rectangle passes through the page matrix and view origin before it
 * reaches the video. The tests go through switching, cancelling, sound without a picture, a
 * failing player and the end of the slot.
 */
#include "engine/viewer/media_player.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/media/av/player.h"
#include "engine/os/media/media_session.h"
#include "tests/common/engine_error.h"

namespace TQ::Viewer {
namespace {

using ::TQ::Testing::ErrorOf;

// A session that only records where its element was placed.
class CTestSession final : public CRefCounter<OS::IMediaSession> {
 public:
  explicit CTestSession(bool video) : m_video(video) {}
  OS::IMediaSource* GetSource() override { return nullptr; }
  double GetPosition() override { return 0; }
  double GetVolume() override { return 0; }
  void SetVolume(double) override {}
  bool IsMuted() override { return false; }
  void SetMuted(bool) override {}
  bool IsFullWindow() override { return false; }
  void SetFullWindow(bool) override {}
  int32_t GetState() override { return OS::MediaSessionPlaying; }
  bool SetSource(OS::IMediaSource*) override { return true; }
  bool Play() override { return true; }
  bool Pause() override { return true; }
  bool Stop() override { return true; }
  bool SetPosition(double) override { return true; }
  // Decides whether the slot gives the clip a place on a page: with false, as for player C, the
  // page stays -1.
  bool HasVideo() override { return m_video; }
  void SetRect(const tq_rect& rect) override { placed.push_back(rect); }
  void Attach(IRefObject*) override {}
  void AttachPrevious(OS::IMediaSession*) override {}
  void SetStatusCallback(Media::IPlayerStatus*) override {}
  // Counted because the switching test expects exactly one such call after B has been placed.
  void Reserved() override { ++refreshes; }

  std::vector<tq_rect> placed;
  int refreshes = 0;

 private:
  bool m_video;
};

class CTestPlayer final : public CRefCounter<Media::IPlayer> {
 public:
  CTestPlayer(const char* name, CTestSession* session) : name(name), m_session(session) {}
  int32_t GetType() const override { return Media::kPlayerKind; }
  Media::IClipStream* GetClip() override { return nullptr; }
  int32_t GetState() override { return 0; }
  double GetPosition() override { return 0; }
  double GetVolume() override { return 0; }
  void SetVolume(double) override {}
  bool IsMuted() override { return false; }
  void SetMuted(bool) override {}
  bool IsFullWindow() override { return false; }
  void SetFullWindow(bool) override {}
  bool Open(Media::IClipStream*) override { return true; }
  bool Play(uint32_t) override { return true; }
  bool Pause() override { return true; }
  bool Stop() override { return true; }
  void Seek(double) override {}
  void SetStatusCallback(Media::IPlayerStatus*) override {}
  // Hands the caller a reference of its own, hence the AddRef before the raw pointer is returned.
  // With no session, as for player S, the result is null and nothing is counted.
  OS::IMediaSession* GetSession() override {
    if (m_session) m_session->AddRef();
    return m_session.Get();
  }
  void SetExtraStatusCallback(Media::IPlayerStatus*) override {}

  const std::string name;

 private:
  ISmartPtr<CTestSession> m_session;
};

// A canvas with the page at twice its size, scrolled by (10, 20); it writes the events down.
class COwner final : public IMediaPlayerOwner {
 public:
  tq_matrix GetPageMatrix(int32_t) override { return tq_matrix(2, 0, 0, 2, 0, 0); }
  tq_point GetViewOrigin() override { return origin; }
  // The player's name is read back from the slot, not passed in, so the log shows what the slot
  // holds at that moment. State 0 therefore logs "none": the old player has already left the slot.
  // The true result, which cancels, is given only for state 1.
  bool SendMediaPlayerEvent(IMediaPlayer* slot, uint32_t state) override {
    ISmartPtr<Media::IPlayer> current = slot->GetPlayer();
    events.push_back("0x1008 " + std::to_string(state) + " " + Name(current.Get()));
    return state == 1 && cancelActivation;
  }
  void SendMediaPlayerActivate(Media::IPlayer* player, bool activate) override {
    events.push_back(std::string("0x8004 ") + (activate ? "true " : "false ") + Name(player));
  }
  static std::string Name(Media::IPlayer* player) {
    // The downcast holds because the tests put no other kind of player into a slot.
    return player ? static_cast<CTestPlayer*>(player)->name : "none";
  }

  tq_point origin{-10, -20};
  bool cancelActivation = false;
  std::vector<std::string> events;
};

// Members are initialised in the order of declaration, so the sessions must stand above the
// players that take their pointers.
struct Players {
  ISmartPtr<CTestSession> videoA = MakeRef<CTestSession>(true);
  ISmartPtr<CTestSession> videoB = MakeRef<CTestSession>(true);
  ISmartPtr<CTestSession> sound = MakeRef<CTestSession>(false);
  ISmartPtr<CTestPlayer> a = MakeRef<CTestPlayer>("A", videoA.Get());
  ISmartPtr<CTestPlayer> b = MakeRef<CTestPlayer>("B", videoB.Get());
  ISmartPtr<CTestPlayer> c = MakeRef<CTestPlayer>("C", sound.Get());
  ISmartPtr<CTestPlayer> silent = MakeRef<CTestPlayer>("S", nullptr);
};

TEST(MediaPlayer, SwitchingPlayersDeactivatesTheOldOneFirstAndPlacesTheVideo) {
  Players p;
  COwner owner;
  CMediaPlayer slot(&owner);
  const tq_rect rect{5, 5, 50, 40};
  slot.SetPlayer(p.a.Get(), 0, &rect);
  slot.SetPlayer(p.a.Get(), 0, &rect);  // the same player: nothing
  // Page 1 is passed without a rectangle, so the slot ignores it and B inherits page 0 and the
  // rectangle of A.
  slot.SetPlayer(p.b.Get(), 1, nullptr);
  EXPECT_EQ(owner.events, (std::vector<std::string>{"0x1008 1 A", "0x8004 true A", "0x1008 0 none",
                                                    "0x8004 false A", "0x1008 1 B", "0x8004 true B"}));
  // B took over A's place; both were placed through the page matrix and the view origin.
  ASSERT_EQ(p.videoB->placed.size(), 1u);
  // The rectangle {5, 5, 50, 40} doubled is {10, 10, 100, 80}; the view origin (-10, -20) then
  // moves it to (0, -10).
  const tq_rect& placed = p.videoB->placed[0];
  EXPECT_DOUBLE_EQ(placed.x, 0);
  EXPECT_DOUBLE_EQ(placed.y, -10);
  EXPECT_DOUBLE_EQ(placed.width, 100);
  EXPECT_DOUBLE_EQ(placed.height, 80);
  EXPECT_EQ(p.videoB->refreshes, 1);
  EXPECT_EQ(slot.GetPage(), 0);  // without a rectangle the page stays too

  // Changing the origin alone moves nothing; UpdatePosition has to read it again. The doubled y of
  // 10 plus -300 gives -290.
  owner.origin = {0, -300};  // a scroll
  slot.UpdatePosition();
  ASSERT_EQ(p.videoB->placed.size(), 2u);
  EXPECT_DOUBLE_EQ(p.videoB->placed[1].y, -290);

  owner.events.clear();
  slot.SetPlayer(nullptr, -1, nullptr);
  EXPECT_EQ(owner.events, (std::vector<std::string>{"0x1008 0 none", "0x8004 false B"}));
  EXPECT_FALSE(slot.GetPlayer());
}

TEST(MediaPlayer, ACanceledActivationASoundClipAndAPlayerWithoutSession) {
  Players p;
  COwner owner;
  CMediaPlayer slot(&owner);
  const tq_rect rect{0, 0, 10, 10};
  owner.cancelActivation = true;
  // Only the state 1 event goes out. Its true result stops the switch before the 0x8004
  // activation, and the slot ends as if it had never had a player.
  slot.SetPlayer(p.a.Get(), 2, &rect);
  EXPECT_EQ(owner.events, std::vector<std::string>{"0x1008 1 A"});
  EXPECT_FALSE(slot.GetPlayer());
  EXPECT_EQ(slot.GetPage(), -1);
  EXPECT_TRUE(slot.GetRect().IsEmpty());

  owner.cancelActivation = false;
  slot.SetPlayer(p.c.Get(), 2, &rect);
  EXPECT_EQ(slot.GetPlayer().Get(), p.c.Get());
  EXPECT_EQ(slot.GetPage(), -1);  // no picture: no place on the page
  // Compared with the count before, not with zero, so the test says nothing about placements
  // during SetPlayer itself.
  const size_t placedBefore = p.sound->placed.size();
  slot.UpdatePosition();
  EXPECT_EQ(p.sound->placed.size(), placedBefore);

  owner.events.clear();
  // C is already deactivated when the missing session is found, so the failure leaves the slot
  // empty and does not bring C back. No state 1 event is sent for S.
  EXPECT_EQ(ErrorOf([&] { slot.SetPlayer(p.silent.Get(), 0, &rect); }), ErrorInvalidUse);
  EXPECT_EQ(owner.events, (std::vector<std::string>{"0x1008 0 none", "0x8004 false C"}));
  EXPECT_FALSE(slot.GetPlayer());
}

TEST(MediaPlayer, DestroyingTheSlotSendsNothing) {
  Players p;
  COwner owner;
  {
    CMediaPlayer slot(&owner);
    slot.SetPlayer(p.a.Get(), 0, nullptr);
    // Drops the events of the activation, so that whatever is in the list after the inner scope
    // came from the destructor. The owner outlives the slot and could still be called.
    owner.events.clear();
  }
  EXPECT_TRUE(owner.events.empty());
}

}  // namespace
}  // namespace TQ::Viewer
