// Media sources over engine streams: the streams a clip has and which of them are read, compared
// with ffprobe; bytes that are no media; and clips from documents that must not reach anything
// beyond their own bytes or exhaust memory.

#include "engine/os/media/media_source.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/foundation/log.h"
#include "engine/graphics/bitmaps/bitmap_data.h"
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

// Checks media sources by making clips with ffmpeg, opening their bytes through the library and
// comparing the answers with what ffprobe and ffmpeg say about the same file. Values are compared
// as text or numbers, pictures by their signal-to-noise ratio against ffmpeg's raw frame. The
// later tests feed bytes that are hostile or no media at all: an inotify watch shows whether a
// file named in a playlist gets opened, and a hand-built AVI claims far more than it holds while
// the heap peak is measured. The fixture's temporary folder holds the clips for the length of one
// test.
OS::IMediaLibrary* Library() { return OS::CSystemTools::Instance()->GetMediaLibrary(); }

class MediaSourceTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_folder.Ok()); }
  Testing::CTempFolder m_folder{"tq-media"};
};

// Keeps the low byte of each UTF-16 unit, which is enough for the ASCII names and language codes
// compared here. Null gives an empty string, so a test that must tell null from empty text
// compares the pointer itself.
std::string Utf8(const char16_t* text) {
  std::string out;
  for (; text && *text; ++text) out.push_back(static_cast<char>(*text));
  return out;
}

// ffprobe's "30/1" as a number.
double RatioOf(const std::string& text) {
  const size_t slash = text.find('/');
  if (slash == std::string::npos) return std::atof(text.c_str());
  const double den = std::atof(text.c_str() + slash + 1);
  // "25/1" gives 25. ffprobe prints "0/0" for a stream without a frame rate; the zero denominator
  // gives 0 there instead of NaN.
  return den == 0 ? 0 : std::atof(text.c_str()) / den;
}

TEST_F(MediaSourceTest, StreamsFormatsAndValuesMatchFfprobe) {
  struct Case {
    const char* file;
    std::vector<std::string> args;
    const char* audioFormat;
    const char* videoFormat;
  };
  const std::string video = "testsrc=size=160x120:rate=25:duration=2";
  const std::string sound = "sine=frequency=440:sample_rate=44100:duration=2";
  const std::vector<Case> cases = {
      {"two.wav",
       {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=22050:duration=2", "-ac", "2"},
       "PCM",
       ""},
      {"h264.mp4",
       {"-f", "lavfi", "-i", video, "-f", "lavfi", "-i", sound, "-c:v", "libx264", "-preset", "ultrafast",
        "-c:a", "aac"},
       "AAC",
       "H264"},
      {"vp9.webm",
       {"-f", "lavfi", "-i", video, "-f", "lavfi", "-i", sound, "-c:v", "libvpx-vp9", "-deadline", "realtime",
        "-cpu-used", "8", "-c:a", "libvorbis"},
       "Vorbis",
       "VP9"},
      {"tone.mp3", {"-f", "lavfi", "-i", sound, "-c:a", "libmp3lame"}, "MP3", ""},
      {"tone.ogg", {"-f", "lavfi", "-i", sound, "-c:a", "libopus", "-ar", "48000"}, "OPUS", ""},
      // A format without a name of its own is told by its subtype text, the AVI's FourCC "FMP4".
      {"part2.avi",
       {"-f", "lavfi", "-i", video, "-c:v", "mpeg4"},
       "",
       "{34504D46-0000-0010-8000-00AA00389B71}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = m_folder.File(c.file);
    std::vector<std::string> args = c.args;
    args.push_back(path);
    ASSERT_TRUE(MakeClip(args));
    // One line for each stream in the file, so counting "audio" and "video" gives the expected
    // stream counts.
    const std::vector<std::string> kinds = Probe(path, "stream=codec_type");
    ISmartPtr<CMediaSource> source = Library()->CreateMediaSource(StreamOf(ReadFile(path)).Get());
    ASSERT_TRUE(source);
    EXPECT_EQ(source->GetAudioStreamCount(), CountOf(kinds, "audio"));
    EXPECT_EQ(source->GetVideoStreamCount(), CountOf(kinds, "video"));
    // The clips have at most one stream of a kind, so the chosen one is index 0, or -1 where the
    // kind is missing.
    EXPECT_EQ(source->GetAudioStream(), CountOf(kinds, "audio") > 0 ? 0 : -1);
    EXPECT_EQ(source->GetVideoStream(), CountOf(kinds, "video") > 0 ? 0 : -1);
    const std::vector<std::string> duration = Probe(path, "format=duration");
    ASSERT_EQ(duration.size(), 1u);
    // ffprobe gives seconds and the source microseconds: "2.000000" becomes 2000000, and the two
    // may differ by 1000, one millisecond.
    EXPECT_NEAR(source->GetDuration(), std::atof(duration[0].c_str()) * 1e6, 1000);
    EXPECT_EQ(Utf8(source->GetAudioFormat()), c.audioFormat);
    EXPECT_EQ(Utf8(source->GetVideoFormat()), c.videoFormat);
    if (source->GetAudioStream() >= 0) {
      const std::vector<std::string> rate = Probe(path, "stream=sample_rate");
      const std::vector<std::string> channels = Probe(path, "stream=channels");
      ASSERT_FALSE(rate.empty());
      ASSERT_FALSE(channels.empty());
      // Streams without the field print nothing, so the audio stream's values come first or last.
      EXPECT_TRUE(std::to_string(source->GetAudioSampleRate()) == rate.front() ||
                  std::to_string(source->GetAudioSampleRate()) == rate.back());
      EXPECT_TRUE(std::to_string(source->GetAudioChannels()) == channels.front() ||
                  std::to_string(source->GetAudioChannels()) == channels.back());
    } else {
      // Without an audio stream the question itself is an error, not a zero. The AVI case comes
      // through here.
      EXPECT_EQ(Testing::ErrorOf([&] { source->GetAudioChannels(); }), ErrorInvalidUse);
    }
    if (source->GetVideoStream() >= 0) {
      const std::vector<std::string> width = Probe(path, "stream=width");
      const std::vector<std::string> height = Probe(path, "stream=height");
      ASSERT_FALSE(width.empty());
      ASSERT_FALSE(height.empty());
      double w = 0, h = 0;
      source->GetFrameSize(&w, &h);
      EXPECT_EQ(w, std::atof(width.front().c_str()));
      EXPECT_EQ(h, std::atof(height.front().c_str()));
      // Each stream prints two lines, its type and then its rate, such as "video" and "25/1", so
      // the loop walks in pairs and compares only the pair of the video stream.
      const std::vector<std::string> rates = Probe(path, "stream=codec_type,avg_frame_rate");
      for (size_t i = 0; i + 1 < rates.size(); i += 2) {
        if (rates[i] == "video") {
          EXPECT_DOUBLE_EQ(source->GetFrameRate(), RatioOf(rates[i + 1]));
        }
      }
    } else {
      EXPECT_EQ(Testing::ErrorOf([&] { source->GetFrameRate(); }), ErrorInvalidUse);
      // Asking for a picture differs from asking for the rate: with no video stream it gives null
      // and raises nothing.
      EXPECT_FALSE(source->GetFrame(1000000));
    }
  }
  // The plain samples of the WAV tell their layout.
  ISmartPtr<CMediaSource> wav =
      Library()->CreateMediaSource(StreamOf(ReadFile(m_folder.File("two.wav"))).Get());
  ASSERT_TRUE(wav);
  EXPECT_EQ(wav->GetAudioBitsPerSample(), 16u);
  // 22050 samples a second, times 2 channels, times 2 bytes for 16 bits, is 88200.
  EXPECT_EQ(wav->GetAudioBytesPerSecond(), 22050u * 2 * 2);
}

// The peak signal-to-noise ratio of a bitmap's R, G, B bytes against ffmpeg's, in dB.
double Psnr(Graphics::IBitmapDataEx* bitmap, const std::string& b) {
  std::string a;
  // Rows are fetched one by one and cut to three bytes a pixel, so padding at the end of a row
  // never enters the comparison with ffmpeg's tightly packed bytes.
  for (uint32_t y = 0; y < bitmap->GetHeight(); ++y) {
    a.append(reinterpret_cast<const char*>(bitmap->GetRow(static_cast<int32_t>(y))), bitmap->GetWidth() * 3);
  }
  // Pictures of different sizes cannot be compared byte by byte; 0 makes them fail the
  // forty-decibel check.
  if (a.size() != b.size()) return 0;
  double error = 0;
  for (size_t i = 0; i < b.size(); ++i) {
    const double d = double(static_cast<uint8_t>(a[i])) - double(static_cast<uint8_t>(b[i]));
    error += d * d;
  }
  // Equal pictures would divide by zero below; 99 stands for them and lies above the limits the
  // tests use.
  if (error == 0) return 99;
  // The squared error is averaged over all bytes and set against the peak of 255. An average of 1
  // gives about 48 dB; the 40 dB that the tests ask for allows an average of about 6.5, and 30 dB
  // is reached at about 65.
  return 10 * std::log10(255.0 * 255.0 * double(b.size()) / error);
}

// ffmpeg's picture of the clip at one second, in R, G, B bytes.
std::string PeerFrameAtOneSecond(const std::string& path, const std::string& out) {
  // The raw video output has no header, so the file is exactly width times height times 3 bytes
  // and callers can check its size. A failed run gives an empty string, which that check catches.
  if (!MakeClip({"-ss", "1", "-i", path, "-frames:v", "1", "-pix_fmt", "rgb24", "-f", "rawvideo", out}))
    return {};
  return ReadFile(out);
}

TEST_F(MediaSourceTest, FrameAtOneSecondMatchesFfmpegsWithinFortyDecibels) {
  const std::string video = "testsrc=size=160x120:rate=25:duration=3";
  struct Case {
    const char* file;
    std::vector<std::string> args;
  };
  // With "-g 30" key frames are thirty frames apart. At 25 frames a second the picture at one
  // second is number 25, so it can only be had by decoding on from an earlier key frame.
  const std::vector<Case> cases = {
      {"h264.mp4", {"-f", "lavfi", "-i", video, "-c:v", "libx264", "-preset", "ultrafast", "-g", "30"}},
      {"vp9.webm",
       {"-f", "lavfi", "-i", video, "-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8"}},
      {"h264.mkv", {"-f", "lavfi", "-i", video, "-c:v", "libx264", "-preset", "ultrafast"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = m_folder.File(c.file);
    std::vector<std::string> args = c.args;
    args.push_back(path);
    ASSERT_TRUE(MakeClip(args));
    const std::string peer = PeerFrameAtOneSecond(path, m_folder.File("peer.rgb"));
    // 160 x 120 pixels of 3 bytes are 57600; anything else means ffmpeg gave no picture or one of
    // another size.
    ASSERT_EQ(peer.size(), 160u * 120 * 3);
    ISmartPtr<CMediaSource> source = Library()->CreateMediaSource(StreamOf(ReadFile(path)).Get());
    ASSERT_TRUE(source);
    ISmartPtr<Graphics::IBitmapDataEx> frame = source->GetFrame(1000000);
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->GetWidth(), 160u);
    ASSERT_EQ(frame->GetHeight(), 120u);
    EXPECT_EQ(frame->GetFormat(), 1080u);
    EXPECT_GE(Psnr(frame.Get(), peer), 40.0);
    // The picture of another time differs: the grab does seek.
    ISmartPtr<Graphics::IBitmapDataEx> first = source->GetFrame(0);
    ASSERT_TRUE(first);
    EXPECT_LT(Psnr(first.Get(), peer), 30.0);
  }
}

TEST_F(MediaSourceTest, PicturesAreTheDecodedSizeWhateverTheContainerClaims) {
  // The container says 255 x 255; the pictures are 64 x 48. Copying a picture of the claimed
  // size out of the decoded one reads past it.
  const std::string path = m_folder.File("lying.mkv");
  ASSERT_TRUE(MakeClip({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=2", "-c:v", "libx264",
                        "-preset", "ultrafast", path}));
  std::string bytes = ReadFile(path);
  // The last byte of each pattern is the stored size, 0x40 for 64 and 0x30 for 48. The bytes in
  // front of it make the match specific to the width and the height field.
  const std::string width("\xB0\x81\x40", 3), height("\xBA\x81\x30", 3);
  const size_t w = bytes.find(width), h = bytes.find(height);
  ASSERT_NE(w, std::string::npos);
  ASSERT_NE(h, std::string::npos);
  // One byte replaces one byte, so nothing after it moves and the rest of the container still
  // parses as before.
  bytes[w + 2] = '\xFF';
  bytes[h + 2] = '\xFF';
  // Only the copy in memory was changed. ffmpeg reads the untouched file, so its picture has the
  // true size of 64 x 48.
  const std::string peer = PeerFrameAtOneSecond(path, m_folder.File("peer.rgb"));
  ASSERT_EQ(peer.size(), 64u * 48 * 3);
  ISmartPtr<CMediaSource> source = Library()->CreateMediaSource(StreamOf(bytes).Get());
  ASSERT_TRUE(source);
  ISmartPtr<Graphics::IBitmapDataEx> frame = source->GetFrame(1000000);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->GetWidth(), 64u);
  EXPECT_EQ(frame->GetHeight(), 48u);
  EXPECT_GE(Psnr(frame.Get(), peer), 40.0);
}

TEST_F(MediaSourceTest, DefaultAudioStreamIsChosenAndSelectionRereadsLanguageAndFormat) {
  const std::string path = m_folder.File("languages.mkv");
  // Three audio streams with three languages, and neighbours in different formats, so a value left
  // over from an earlier selection shows up. Only the second is marked default, which tells
  // choosing the default apart from taking the first.
  ASSERT_TRUE(MakeClip({"-f",
                        "lavfi",
                        "-i",
                        "sine=frequency=440:duration=0.5",
                        "-f",
                        "lavfi",
                        "-i",
                        "sine=frequency=880:duration=0.5",
                        "-f",
                        "lavfi",
                        "-i",
                        "sine=frequency=220:duration=0.5",
                        "-map",
                        "0",
                        "-map",
                        "1",
                        "-map",
                        "2",
                        "-c:a:0",
                        "pcm_s16le",
                        "-c:a:1",
                        "flac",
                        "-c:a:2",
                        "pcm_s16le",
                        "-metadata:s:a:0",
                        "language=eng",
                        "-metadata:s:a:1",
                        "language=deu",
                        "-metadata:s:a:2",
                        "language=fra",
                        "-disposition:a:0",
                        "0",
                        "-disposition:a:1",
                        "default",
                        "-disposition:a:2",
                        "0",
                        path}));
  ISmartPtr<CMediaSource> source = Library()->CreateMediaSource(StreamOf(ReadFile(path)).Get());
  ASSERT_TRUE(source);
  EXPECT_EQ(source->GetAudioStreamCount(), 3);
  EXPECT_EQ(source->GetAudioStream(), 1);
  EXPECT_EQ(Utf8(source->GetAudioLanguage()), "deu");
  EXPECT_EQ(Utf8(source->GetAudioFormat()), "FLAC");
  EXPECT_EQ(source->GetVideoStream(), -1);
  EXPECT_EQ(source->GetVideoStreamCount(), 0);
  // Utf8 turns null and empty text alike into "", so this line accepts both; the language below is
  // compared with nullptr directly.
  EXPECT_EQ(Utf8(source->GetVideoFormat()), "");
  EXPECT_EQ(source->GetVideoLanguage(), nullptr);

  struct Case {
    int32_t index;
    const char* language;
    const char* format;
  };
  // Starts by leaving the default stream, then selects index 0 a second time: choosing the current
  // stream again is allowed and changes nothing.
  for (const Case& c :
       {Case{0, "eng", "PCM"}, Case{0, "eng", "PCM"}, Case{1, "deu", "FLAC"}, Case{2, "fra", "PCM"}}) {
    SCOPED_TRACE(c.index);
    source->SelectAudioStream(c.index);
    EXPECT_EQ(source->GetAudioStream(), c.index);
    EXPECT_EQ(Utf8(source->GetAudioLanguage()), c.language);
    EXPECT_EQ(Utf8(source->GetAudioFormat()), c.format);
  }
  // With three streams the valid indexes are 0 to 2, so 3 is the first one past the end. There is
  // no video stream, so even index 0 is out of range for video.
  EXPECT_EQ(Testing::ErrorOf([&] { source->SelectAudioStream(3); }), ErrorOutOfRange);
  EXPECT_EQ(Testing::ErrorOf([&] { source->SelectAudioStream(-1); }), ErrorOutOfRange);
  EXPECT_EQ(Testing::ErrorOf([&] { source->SelectVideoStream(0); }), ErrorOutOfRange);
  // The refused selections left the last good one, index 2 from the end of the loop, in place.
  EXPECT_EQ(source->GetAudioStream(), 2);
}

TEST_F(MediaSourceTest, AStreamWithoutLanguageGivesNull) {
  const std::string path = m_folder.File("plain.wav");
  ASSERT_TRUE(MakeClip({"-f", "lavfi", "-i", "sine=duration=0.2", path}));
  ISmartPtr<CMediaSource> source = Library()->CreateMediaSource(StreamOf(ReadFile(path)).Get());
  ASSERT_TRUE(source);
  EXPECT_EQ(source->GetAudioLanguage(), nullptr);
  // The source hands back a stream with as many bytes as the file, so opening it neither cut nor
  // extended it.
  EXPECT_EQ(source->GetStream()->GetSize(), ReadFile(path).size());
}

TEST_F(MediaSourceTest, BytesThatAreNoMediaGiveNoneWithALogLine) {
  EXPECT_FALSE(Library()->CreateMediaSource(nullptr));
  // The number at the end of the expected message is the stream's size: "hello world" has 11 bytes
  // and the empty stream 0.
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
    // A last line without a newline gives npos; jumping to the end of the output then finishes the
    // loop after that line was checked.
    start = end == std::string::npos ? output.size() : end + 1;
  }
  // The same bytes that gave a log line at level 2 leave no output at level 0.
  EXPECT_EQ(LoggedAt(0, [] { Library()->CreateMediaSource(StreamOf("hello world").Get()); }), "");
}

// Counts the times a file is opened while it is watched.
class OpenWatch {
 public:
  explicit OpenWatch(const std::string& path) {
    // Non-blocking, so that a read with no event waiting returns at once; otherwise Touched would
    // hang in just the case the tests hope for, a file nobody opened.
    m_fd = inotify_init1(IN_NONBLOCK);
    if (m_fd >= 0) inotify_add_watch(m_fd, path.c_str(), IN_OPEN | IN_ACCESS);
  }
  ~OpenWatch() {
    if (m_fd >= 0) close(m_fd);
  }
  bool Ok() const { return m_fd >= 0; }
  // Whether the file was opened or read since the last call.
  bool Touched() {
    // The events themselves are not looked at; that a read returned something is enough. Reading
    // on until nothing is left empties the queue, so the next call reports only what happened
    // after this one.
    char events[4096];
    bool touched = false;
    while (read(m_fd, events, sizeof events) > 0) touched = true;
    return touched;
  }

 private:
  // Owned by this object; closing it also ends the watch. Stays negative when inotify could not be
  // started, which Ok reports.
  int m_fd = -1;
};

TEST_F(MediaSourceTest, PlaylistsAndConcatListsNeverOpenWhatTheyName) {
  const std::string canary = m_folder.File("canary.wav");
  ASSERT_TRUE(MakeClip({"-f", "lavfi", "-i", "sine=duration=0.2", canary}));
  struct Case {
    const char* name;
    std::string text;
  };
  // The HLS list names the canary twice, as a plain path and as a file URL, since the two may take
  // different ways through a reader. The concat list names it by its absolute path.
  const std::vector<Case> cases = {
      {"list.m3u8", "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXTINF:0.2,\n" + canary +
                        "\n#EXTINF:0.2,\nfile://" + canary + "\n#EXT-X-ENDLIST\n"},
      {"list.ffconcat", "ffconcat version 1.0\nfile '" + canary + "'\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string list = m_folder.Write(c.name, c.text);
    // Made after the canary was written, so ffmpeg's own access to the file is not counted.
    OpenWatch watch(canary);
    ASSERT_TRUE(watch.Ok());
    // The fixture does lead an unguarded reader to the canary.
    Testing::RunProgram({"ffprobe", "-v", "quiet", "-safe", "0", "-allowed_extensions", "ALL", list});
    // A second run names the concat reader outright, so the check below does not depend on ffprobe
    // recognising the list by its content.
    if (std::string(c.name) == "list.ffconcat") {
      Testing::RunProgram({"ffprobe", "-v", "quiet", "-f", "concat", "-safe", "0", list});
    }
    // Does two jobs: it proves that the list leads to the canary, and it empties the event queue.
    // Without that, the check after CreateMediaSource would still see ffprobe's access.
    EXPECT_TRUE(watch.Touched());
    EXPECT_FALSE(Library()->CreateMediaSource(StreamOf(c.text).Get()));
    EXPECT_FALSE(watch.Touched());
  }
}

// AVI numbers are stored low byte first; Le32 builds on this by writing the low half before the
// high half, so 40 becomes 28 00 00 00 in hex.
std::string Le16(uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string Le32(uint32_t v) { return Le16(static_cast<uint16_t>(v)) + Le16(static_cast<uint16_t>(v >> 16)); }
// The id must have four characters. The size field counts the body alone: "abcd" gives 4, although
// the chunk takes 12 bytes with its id and size.
std::string Chunk(const char* id, const std::string& body) {
  return std::string(id, 4) + Le32(static_cast<uint32_t>(body.size())) + body + (body.size() % 2 ? "\0" : "");
}
// Unlike a plain chunk, a list counts its four-character type in its size. The "movi" list around
// the 12-byte frame chunk therefore says 16.
std::string List(const char* type, const std::string& body) {
  return "LIST" + Le32(static_cast<uint32_t>(body.size() + 4)) + std::string(type, 4) + body;
}

// An AVI of `streams` raw video streams of width x height with one frame of a few bytes.
std::string AviClaiming(uint32_t streams, uint32_t width, uint32_t height) {
  // The main header carries the claimed stream count and picture size. Its 100000 microseconds a
  // frame agree with the rate of 10 over a scale of 1 in the stream header below.
  std::string avih = Le32(100000) + Le32(0) + Le32(0) + Le32(0) + Le32(1) + Le32(0) + Le32(streams) +
                     Le32(0) + Le32(width) + Le32(height) + std::string(16, '\0');
  std::string strh = std::string("vidsDIB ", 8) + Le32(0) + Le32(0) + Le32(0) + Le32(1) + Le32(10) + Le32(0) +
                     Le32(1) + Le32(0) + Le32(0) + Le32(0) + std::string(8, '\0');
  // The picture format starts with its own length, 40 bytes, and claims 24 bits a pixel; for 16 x
  // 16 that makes 16 x 16 x 3 = 768 bytes.
  std::string strf =
      Le32(40) + Le32(width) + Le32(height) + Le16(1) + Le16(24) + Le32(0) + Le32(0) + std::string(16, '\0');
  const std::string strl = List("strl", Chunk("strh", strh) + Chunk("strf", strf));
  std::string header = Chunk("avih", avih);
  // One stream's list takes 124 bytes, so 100000 of them are 12.4 million; reserving first saves
  // regrowing the string as they are appended.
  header.reserve(header.size() + strl.size() * streams);
  for (uint32_t i = 0; i < streams; ++i) header += strl;
  const std::string body =
      std::string("AVI ", 4) + List("hdrl", header) + List("movi", Chunk("00db", "abcd"));
  return "RIFF" + Le32(static_cast<uint32_t>(body.size())) + body;
}

TEST_F(MediaSourceTest, ClaimsOfHugeStreamCountsOrFramesEndCleanlyInBoundedMemory) {
  // The fixture itself is a valid clip when it claims little; its one picture holds 4 bytes of
  // the 768 its size claims, and gives no picture.
  ISmartPtr<CMediaSource> small = Library()->CreateMediaSource(StreamOf(AviClaiming(1, 16, 16)).Get());
  ASSERT_TRUE(small);
  EXPECT_FALSE(small->GetFrame(0));
  struct Case {
    const char* name;
    uint32_t streams, width, height;
  };
  for (const Case& c : {Case{"100000 streams", 100000, 16, 16}, Case{"65535x65535 frame", 1, 65535, 65535}}) {
    SCOPED_TRACE(c.name);
    // Built before the measured call, so that the measurement covers opening the stream and not
    // making the fixture.
    ISmartPtr<IStream> stream = StreamOf(AviClaiming(c.streams, c.width, c.height));
    const int64_t peak =
        Testing::HeapPeak::Of([&] { EXPECT_FALSE(Library()->CreateMediaSource(stream.Get())); });
    // The limit is 32 MiB. A single 65535 x 65535 picture at 3 bytes a pixel would take almost 13
    // billion bytes, so a buffer sized by the claim breaks it at once.
    EXPECT_LT(peak, int64_t{32} << 20);
  }
}

}  // namespace
}  // namespace TQ
