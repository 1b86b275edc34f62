// Media sources over engine streams: the streams a clip has and which of them are read, compared
// with ffprobe; bytes that are no media; and clips from documents that must not reach anything
// beyond their own bytes or exhaust memory.

#include "engine/os/media/media_source.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/foundation/log.h"
#include "engine/os/media/media_library.h"
#include "engine/os/system_tools.h"
#include "tests/common/engine_error.h"
#include "tests/common/heap_peak.h"
#include "tests/common/logged_at.h"
#include "tests/common/temp_folder.h"
#include "tests/os/media/media_test_support.h"

namespace TQ {
namespace {

using OS::CMediaSource;
using Testing::CountOf;
using Testing::LoggedAt;
using Testing::MakeClip;
using Testing::Probe;
using Testing::ReadFile;
using Testing::StreamOf;

OS::IMediaLibrary* Library() { return OS::CSystemTools::Instance()->GetMediaLibrary(); }

class MediaSourceTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_folder.Ok()); }
  Testing::CTempFolder m_folder{"tq-media"};
};

TEST_F(MediaSourceTest, StreamsAndDurationMatchFfprobe) {
  struct Case {
    const char* file;
    std::vector<std::string> args;
  };
  const std::string video = "testsrc=size=64x48:rate=10:duration=1";
  const std::string sound = "sine=frequency=440:sample_rate=44100:duration=1";
  const std::vector<Case> cases = {
      {"two.wav", {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=2"}},
      {"h264.mp4",
       {"-f", "lavfi", "-i", video, "-f", "lavfi", "-i", sound, "-c:v", "libx264", "-preset", "ultrafast",
        "-c:a", "aac"}},
      {"vp9.webm",
       {"-f", "lavfi", "-i", video, "-f", "lavfi", "-i", sound, "-c:v", "libvpx-vp9", "-deadline", "realtime",
        "-cpu-used", "8", "-c:a", "libvorbis"}},
      {"tone.mp3", {"-f", "lavfi", "-i", sound, "-c:a", "libmp3lame"}},
      {"tone.ogg", {"-f", "lavfi", "-i", sound, "-c:a", "libvorbis"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = m_folder.File(c.file);
    std::vector<std::string> args = c.args;
    args.push_back(path);
    ASSERT_TRUE(MakeClip(args));
    const std::vector<std::string> kinds = Probe(path, "stream=codec_type");
    ISmartPtr<CMediaSource> source = Library()->CreateMediaSource(StreamOf(ReadFile(path)).Get());
    ASSERT_TRUE(source);
    EXPECT_EQ(source->GetAudioCount(), CountOf(kinds, "audio"));
    EXPECT_EQ(source->GetVideoCount(), CountOf(kinds, "video"));
    EXPECT_EQ(source->GetAudioChoice(), CountOf(kinds, "audio") > 0 ? 0 : -1);
    EXPECT_EQ(source->GetVideoChoice(), CountOf(kinds, "video") > 0 ? 0 : -1);
    const std::vector<std::string> duration = Probe(path, "format=duration");
    ASSERT_EQ(duration.size(), 1u);
    EXPECT_NEAR(source->GetDuration(), std::atof(duration[0].c_str()) * 1e6, 1000);
    if (std::string(c.file) == "two.wav") {
      EXPECT_NEAR(source->GetDuration(), 2000000, 30000);
    }
  }
}

TEST_F(MediaSourceTest, DefaultAudioStreamIsChosenWithItsLanguage) {
  const std::string path = m_folder.File("languages.mkv");
  ASSERT_TRUE(MakeClip({"-f",
                        "lavfi",
                        "-i",
                        "sine=frequency=440:duration=0.5",
                        "-f",
                        "lavfi",
                        "-i",
                        "sine=frequency=880:duration=0.5",
                        "-map",
                        "0",
                        "-map",
                        "1",
                        "-c:a",
                        "pcm_s16le",
                        "-metadata:s:a:0",
                        "language=eng",
                        "-metadata:s:a:1",
                        "language=deu",
                        "-disposition:a:0",
                        "0",
                        "-disposition:a:1",
                        "default",
                        path}));
  ISmartPtr<CMediaSource> source = Library()->CreateMediaSource(StreamOf(ReadFile(path)).Get());
  ASSERT_TRUE(source);
  EXPECT_EQ(source->GetAudioCount(), 2);
  EXPECT_EQ(source->GetAudioChoice(), 1);
  EXPECT_EQ(source->GetAudioLanguage(), WString(u"deu"));
  EXPECT_EQ(source->GetVideoChoice(), -1);
  EXPECT_EQ(source->GetVideoCount(), 0);
}

TEST_F(MediaSourceTest, BytesThatAreNoMediaGiveNoneWithALogLine) {
  EXPECT_FALSE(Library()->CreateMediaSource(nullptr));
  const std::string output = LoggedAt(2, [] {
    EXPECT_FALSE(Library()->CreateMediaSource(StreamOf("hello world").Get()));
    EXPECT_FALSE(Library()->CreateMediaSource(StreamOf("").Get()));
  });
  EXPECT_NE(output.find("TQ: Invalid media stream: 11"), std::string::npos) << output;
  EXPECT_NE(output.find("TQ: Invalid media stream: 0"), std::string::npos) << output;
  // The media services' own messages come through the engine log, never straight to stderr.
  size_t start = 0;
  while (start < output.size()) {
    const size_t end = output.find('\n', start);
    EXPECT_EQ(output.compare(start, 4, "TQ: "), 0) << output.substr(start, end - start);
    start = end == std::string::npos ? output.size() : end + 1;
  }
  EXPECT_EQ(LoggedAt(0, [] { Library()->CreateMediaSource(StreamOf("hello world").Get()); }), "");
}

// Counts the times a file is opened while it is watched.
class OpenWatch {
 public:
  explicit OpenWatch(const std::string& path) {
    m_fd = inotify_init1(IN_NONBLOCK);
    if (m_fd >= 0) inotify_add_watch(m_fd, path.c_str(), IN_OPEN | IN_ACCESS);
  }
  ~OpenWatch() {
    if (m_fd >= 0) close(m_fd);
  }
  bool Ok() const { return m_fd >= 0; }
  // Whether the file was opened or read since the last call.
  bool Touched() {
    char events[4096];
    bool touched = false;
    while (read(m_fd, events, sizeof events) > 0) touched = true;
    return touched;
  }

 private:
  int m_fd = -1;
};

TEST_F(MediaSourceTest, PlaylistsAndConcatListsNeverOpenWhatTheyName) {
  const std::string canary = m_folder.File("canary.wav");
  ASSERT_TRUE(MakeClip({"-f", "lavfi", "-i", "sine=duration=0.2", canary}));
  struct Case {
    const char* name;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"list.m3u8", "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXTINF:0.2,\n" + canary +
                        "\n#EXTINF:0.2,\nfile://" + canary + "\n#EXT-X-ENDLIST\n"},
      {"list.ffconcat", "ffconcat version 1.0\nfile '" + canary + "'\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string list = m_folder.Write(c.name, c.text);
    OpenWatch watch(canary);
    ASSERT_TRUE(watch.Ok());
    // The fixture does lead an unguarded reader to the canary.
    Testing::RunProgram({"ffprobe", "-v", "quiet", "-safe", "0", "-allowed_extensions", "ALL", list});
    if (std::string(c.name) == "list.ffconcat") {
      Testing::RunProgram({"ffprobe", "-v", "quiet", "-f", "concat", "-safe", "0", list});
    }
    EXPECT_TRUE(watch.Touched());
    EXPECT_FALSE(Library()->CreateMediaSource(StreamOf(c.text).Get()));
    EXPECT_FALSE(watch.Touched());
  }
}

std::string Le16(uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string Le32(uint32_t v) { return Le16(static_cast<uint16_t>(v)) + Le16(static_cast<uint16_t>(v >> 16)); }
std::string Chunk(const char* id, const std::string& body) {
  return std::string(id, 4) + Le32(static_cast<uint32_t>(body.size())) + body + (body.size() % 2 ? "\0" : "");
}
std::string List(const char* type, const std::string& body) {
  return "LIST" + Le32(static_cast<uint32_t>(body.size() + 4)) + std::string(type, 4) + body;
}

// An AVI of `streams` raw video streams of width x height with one frame of a few bytes.
std::string AviClaiming(uint32_t streams, uint32_t width, uint32_t height) {
  std::string avih = Le32(100000) + Le32(0) + Le32(0) + Le32(0) + Le32(1) + Le32(0) + Le32(streams) +
                     Le32(0) + Le32(width) + Le32(height) + std::string(16, '\0');
  std::string strh = std::string("vidsDIB ", 8) + Le32(0) + Le32(0) + Le32(0) + Le32(1) + Le32(10) + Le32(0) +
                     Le32(1) + Le32(0) + Le32(0) + Le32(0) + std::string(8, '\0');
  std::string strf =
      Le32(40) + Le32(width) + Le32(height) + Le16(1) + Le16(24) + Le32(0) + Le32(0) + std::string(16, '\0');
  const std::string strl = List("strl", Chunk("strh", strh) + Chunk("strf", strf));
  std::string header = Chunk("avih", avih);
  header.reserve(header.size() + strl.size() * streams);
  for (uint32_t i = 0; i < streams; ++i) header += strl;
  const std::string body =
      std::string("AVI ", 4) + List("hdrl", header) + List("movi", Chunk("00db", "abcd"));
  return "RIFF" + Le32(static_cast<uint32_t>(body.size())) + body;
}

TEST_F(MediaSourceTest, ClaimsOfHugeStreamCountsOrFramesEndCleanlyInBoundedMemory) {
  // The fixture itself is a valid clip when it claims little.
  ASSERT_TRUE(Library()->CreateMediaSource(StreamOf(AviClaiming(1, 16, 16)).Get()));
  struct Case {
    const char* name;
    uint32_t streams, width, height;
  };
  for (const Case& c : {Case{"100000 streams", 100000, 16, 16}, Case{"65535x65535 frame", 1, 65535, 65535}}) {
    SCOPED_TRACE(c.name);
    ISmartPtr<IStream> stream = StreamOf(AviClaiming(c.streams, c.width, c.height));
    const int64_t peak =
        Testing::HeapPeak::Of([&] { EXPECT_FALSE(Library()->CreateMediaSource(stream.Get())); });
    EXPECT_LT(peak, int64_t{32} << 20);
  }
}

TEST_F(MediaSourceTest, SessionsAreNotAvailable) {
  EXPECT_EQ(Testing::ErrorOf([] { Library()->CreateMediaSession(); }), ErrorNotImplemented);
}

}  // namespace
}  // namespace TQ
