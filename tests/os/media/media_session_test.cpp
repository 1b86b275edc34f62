// Media sessions from the media library: the source they hold, whether it has a picture, and how
// they answer while no media element is attached.

#include "engine/os/media/media_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/os/media/media_library.h"
#include "engine/os/media/media_source.h"
#include "engine/os/system_tools.h"
#include "tests/common/engine_error.h"
#include "tests/common/temp_folder.h"
#include "tests/os/media/media_test_support.h"

namespace TQ {
namespace {

using Testing::MakeClip;
using Testing::ReadFile;
using Testing::StreamOf;

// Checks media sessions, made by the library or directly with MakeRef, against sources built from
// real clips. SourceOf makes a clip with ffmpeg in the fixture's temporary folder, copies its
// bytes into an engine stream and has the library open that stream; each test then hands the
// source to a session. Who holds what is proved by the reference counts that AddRef and Release
// return. No media element is ever attached, so each state check expects MediaSessionClosed.
OS::IMediaLibrary* Library() { return OS::CSystemTools::Instance()->GetMediaLibrary(); }

class MediaSessionTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_folder.Ok()); }

  // Gives null both when ffmpeg fails and when the library refuses the clip, so callers assert on
  // the result before they use it.
  ISmartPtr<OS::CMediaSource> SourceOf(const std::string& name, std::vector<std::string> args) {
    const std::string path = m_folder.File(name);
    // The output path goes last, because ffmpeg applies the options in front of a file name to
    // that file.
    args.push_back(path);
    if (!MakeClip(args)) return nullptr;
    return Library()->CreateMediaSource(StreamOf(ReadFile(path)).Get());
  }

  Testing::CTempFolder m_folder{"tq-session"};
};

TEST_F(MediaSessionTest, HasVideoOnlyForASourceWithAPicture) {
  struct Case {
    const char* file;
    std::vector<std::string> args;
    bool video;
  };
  const std::vector<Case> cases = {
      {"tone.wav", {"-f", "lavfi", "-i", "sine=duration=0.5"}, false},
      {"tone.mp3", {"-f", "lavfi", "-i", "sine=duration=0.5", "-c:a", "libmp3lame"}, false},
      {"clip.mp4",
       {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=1", "-c:v", "libx264", "-preset",
        "ultrafast"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ISmartPtr<OS::CMediaSource> source = SourceOf(c.file, c.args);
    ASSERT_TRUE(source);
    ISmartPtr<OS::IMediaSession> session = Library()->CreateMediaSession();
    ASSERT_TRUE(session);
    // Without a source there is no picture, even in the round that goes on to set a clip with one.
    EXPECT_FALSE(session->HasVideo());
    EXPECT_TRUE(session->SetSource(source.Get()));
    EXPECT_EQ(session->HasVideo(), c.video);
  }
}

TEST_F(MediaSessionTest, HoldsItsSourceCountedAndRefusesNone) {
  ISmartPtr<OS::CMediaSource> source = SourceOf("tone.wav", {"-f", "lavfi", "-i", "sine=duration=0.5"});
  ASSERT_TRUE(source);
  ISmartPtr<OS::IMediaSession> session = Library()->CreateMediaSession();
  EXPECT_EQ(session->GetType(), 1);
  EXPECT_EQ(session->GetState(), OS::MediaSessionClosed);
  EXPECT_EQ(session->GetSource(), nullptr);
  // A null source raises an error instead of giving false, and the session still takes a real
  // source afterwards.
  EXPECT_EQ(Testing::ErrorOf([&] { session->SetSource(nullptr); }), ErrorInvalidParam);

  ASSERT_TRUE(session->SetSource(source.Get()));
  OS::IMediaSource* held = session->GetSource();
  ASSERT_EQ(held, source.Get());
  // One reference for the caller, one for the session, one for the test's own pointer.
  EXPECT_EQ(held->Release(), 2);
  session = nullptr;
  // The session's reference went with it: the test's own pointer counts one and this AddRef makes
  // two.
  EXPECT_EQ(source->AddRef(), 2);
  source->Release();
}

TEST_F(MediaSessionTest, WithoutAnElementNothingPlaysAndTheStateStaysClosed) {
  ISmartPtr<OS::CMediaSource> source = SourceOf("tone.wav", {"-f", "lavfi", "-i", "sine=duration=0.5"});
  ASSERT_TRUE(source);
  ISmartPtr<OS::CMediaSession> session = MakeRef<OS::CMediaSession>();
  ASSERT_TRUE(session->SetSource(source.Get()));
  session->SetRect(tq_rect(10, 20, 200, 100));
  // An object that holds no media element is not kept.
  ISmartPtr<OS::CMediaSession> notAnElement = MakeRef<OS::CMediaSession>();
  session->Attach(notAnElement.Get());
  // One reference for the pointer and one for this call; a session that had kept the object would
  // make it 3.
  EXPECT_EQ(notAnElement->AddRef(), 2);
  notAnElement->Release();

  EXPECT_FALSE(session->Play());
  EXPECT_FALSE(session->Pause());
  EXPECT_FALSE(session->Stop());
  EXPECT_FALSE(session->SetPosition(1000));
  session->SetVolume(0.5);
  session->SetMuted(true);
  session->SetFullWindow(true);
  // The 0.5 set above does not read back, and neither do the muted and full-window flags; the
  // rectangle below does.
  EXPECT_EQ(session->GetVolume(), 0.0);
  EXPECT_FALSE(session->IsMuted());
  EXPECT_FALSE(session->IsFullWindow());
  EXPECT_EQ(session->GetPosition(), 0.0);
  EXPECT_EQ(session->GetState(), OS::MediaSessionClosed);
  // The rectangle waits for the element that a later Attach brings.
  EXPECT_EQ(session->GetStoredRect().width, 200);
  EXPECT_EQ(session->GetStoredRect().y, 20);

  session->Attach(nullptr);
  EXPECT_EQ(session->GetState(), OS::MediaSessionClosed);
  // Still closed, so a new source is taken.
  EXPECT_TRUE(session->SetSource(source.Get()));
}

}  // namespace
}  // namespace TQ
