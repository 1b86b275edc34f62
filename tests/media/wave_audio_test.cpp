// The WAV codec: reading the files sox writes (and two shapes it does not), their conversion to
// integer PCM against sox's and ffmpeg's decoding, our writes read back by sox and ffprobe, the
// header rules as a table, and hostile headers.

#include "engine/media/av/wave_audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/streams/memory_stream.h"
#include "tests/common/engine_error.h"
#include "tests/common/file_bytes.h"
#include "tests/common/heap_peak.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"

namespace TQ {
namespace Media {
namespace {

using Testing::ErrorOf;
using Testing::ReadFileBytes;
using Testing::RunProgram;
using Testing::StreamBytes;
using Testing::StreamOf;

std::string Fixture(const std::string& name) { return std::string(TQ_WAV_FIXTURE_DIR) + "/" + name; }

// Keeps the low 16 bits and drops the rest, so a wider value is cut silently.
void Put16(std::string& s, uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, uint32_t v) {
  // Low half first makes the result little-endian: 0x12345678 is stored as 78 56 34 12.
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

// A negative claim means an honest chunk: the real body size, plus a pad byte when that is odd. A
// claim of zero or more is written as it stands and gets no pad byte. The parameter is 64 bits
// wide so that 0xFFFFFFFF stays a usable claim and does not turn into the -1 default.
std::string Chunk(const std::string& id, const std::string& body, int64_t claimed = -1) {
  std::string s = id;
  Put32(s, claimed < 0 ? static_cast<uint32_t>(body.size()) : static_cast<uint32_t>(claimed));
  s += body;
  if (body.size() % 2 && claimed < 0) s += '\0';
  return s;
}

std::string Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t align, uint16_t bits,
                const std::string& extra = "", bool withSize = false) {
  std::string s;
  Put16(s, tag);
  Put16(s, channels);
  Put32(s, rate);
  // The byte rate is derived from the two arguments, so a test that passes block align 0 also gets
  // a byte rate of 0.
  Put32(s, rate * align);
  Put16(s, align);
  Put16(s, bits);
  // Without extra bytes the body is 16 bytes long. withSize adds a size field of zero for the
  // 18-byte form, and extra bytes bring their size field with them.
  if (withSize || !extra.empty()) {
    Put16(s, static_cast<uint32_t>(extra.size()));
    s += extra;
  }
  return s;
}

std::string Riff(const std::string& chunks) {
  std::string s = "RIFF";
  // The RIFF size leaves out its own eight-byte header but counts the four letters of WAVE, hence
  // the 4.
  Put32(s, static_cast<uint32_t>(chunks.size() + 4));
  return s + "WAVE" + chunks;
}

// The extra bytes of an ADPCM format: samples per block, the pairs, then the pairs themselves.
std::string AdpcmExtra(uint16_t perBlock, uint16_t pairs, size_t pairBytes) {
  std::string s;
  Put16(s, perBlock);
  Put16(s, pairs);
  static const int16_t kPairs[][2] = {{256, 0}, {512, -256}, {0, 0},     {192, 64},
                                      {240, 0}, {460, -208}, {392, -232}};
  // Writes whole pairs of four bytes until the wanted length is reached, starting over after the
  // seventh, and the resize below trims the excess. With pairBytes 2, one pair is written and then
  // halved, leaving six bytes. The declared count is independent of this length, so a test can
  // make the two disagree.
  for (size_t i = 0; s.size() < 4 + pairBytes; ++i) {
    Put16(s, static_cast<uint16_t>(kPairs[i % 7][0]));
    Put16(s, static_cast<uint16_t>(kPairs[i % 7][1]));
  }
  s.resize(4 + pairBytes);
  return s;
}

bool Read(WaveAudio& wave, const std::string& bytes) {
  // This handle to the source ends with the function, so what a caller later gets from GetData()
  // has to be kept alive by the wave.
  ISmartPtr<CMemoryStream> stream = StreamOf(bytes);
  return wave.ReadRiff(stream.Get());
}

std::vector<int16_t> Samples16(const std::string& bytes) {
  // The division drops an odd last byte. The copy takes the bytes in host order, which matches the
  // little-endian samples on a little-endian machine.
  std::vector<int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

TEST(WaveAudioRead, HeaderRulesAsATable) {
  const std::string data = Chunk("data", std::string(8, '\x11'));
  struct Case {
    const char* name;
    std::string file;
    bool read;
    uint16_t tag;
  };
  // The tag is expected even in many refused files, because the fmt chunk has been taken in before
  // the refusal. Two channels of ADPCM need 2 × 7 = 14 header bytes per block, so a block align of
  // 13 is one too few. The junk chunk has three bytes and a pad byte; a reader that did not skip
  // the pad would look for the fmt chunk one byte too early.
  const std::vector<Case> cases = {
      {"35 bytes", std::string("RIFF\x23\0\0\0WAVE", 12) + std::string(23, '\0'), false, 0},
      {"36 bytes of header and zeros", std::string("RIFF\x1c\0\0\0WAVE", 12) + std::string(24, '\0'), false,
       0},
      {"not RIFF", "RIFX" + Riff(Chunk("fmt ", Fmt(1, 1, 8000, 2, 16)) + data).substr(4), false, 0},
      {"PCM fmt of 18 bytes", Riff(Chunk("fmt ", Fmt(1, 1, 8000, 2, 16, "", true)) + data), true, 1},
      {"ADPCM with 7 pairs in 32 extra bytes",
       Riff(Chunk("fmt ", Fmt(2, 1, 8000, 256, 4, AdpcmExtra(500, 7, 28))) + data), true, 2},
      {"ADPCM with 6 extra bytes", Riff(Chunk("fmt ", Fmt(2, 1, 8000, 256, 4, AdpcmExtra(500, 7, 2))) + data),
       false, 2},
      {"ADPCM without channels", Riff(Chunk("fmt ", Fmt(2, 0, 8000, 256, 4, AdpcmExtra(500, 7, 28))) + data),
       false, 2},
      {"ADPCM with block align 0", Riff(Chunk("fmt ", Fmt(2, 1, 8000, 0, 4, AdpcmExtra(500, 7, 28))) + data),
       false, 2},
      {"ADPCM blocks shorter than their headers",
       Riff(Chunk("fmt ", Fmt(2, 2, 8000, 13, 4, AdpcmExtra(500, 7, 28))) + data), false, 2},
      {"ADPCM without coefficient pairs",
       Riff(Chunk("fmt ", Fmt(2, 1, 8000, 256, 4, AdpcmExtra(500, 0, 4))) + data), false, 2},
      {"float of 24 bits", Riff(Chunk("fmt ", Fmt(3, 1, 8000, 3, 24, "", true)) + data), false, 3},
      {"float of 64 bits", Riff(Chunk("fmt ", Fmt(3, 1, 8000, 8, 64, "", true)) + data), false, 3},
      {"64 bits per sample", Riff(Chunk("fmt ", Fmt(1, 1, 8000, 8, 64)) + data), false, 1},
      {"unknown tag", Riff(Chunk("fmt ", Fmt(0x55, 1, 8000, 1, 8, "", true)) + data), false, 0x55},
      {"fmt shorter than 16", Riff(Chunk("fmt ", Fmt(1, 1, 8000, 2, 16).substr(0, 14)) + data), false, 0},
      {"no data", Riff(Chunk("fmt ", Fmt(1, 1, 8000, 2, 16)) + Chunk("LIST", "abcd")), false, 1},
      {"no fmt", Riff(Chunk("LIST", "abcd") + data), false, 0},
      {"data before fmt", Riff(data + Chunk("fmt ", Fmt(7, 1, 8000, 1, 8, "", true))), true, 7},
      {"odd chunk and its pad byte before fmt",
       Riff(Chunk("junk", "abc") + Chunk("fmt ", Fmt(6, 1, 8000, 1, 8)) + data), true, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WaveAudio wave;
    EXPECT_EQ(Read(wave, c.file), c.read);
    // A zero in the table means that the tag is not checked for this file.
    if (c.tag) {
      EXPECT_EQ(wave.GetFormatTag(), c.tag);
    }
  }
}

TEST(WaveAudioRead, ExtensibleSubFormatsGiveTheirTags) {
  struct Case {
    uint16_t sub;
    uint16_t tag;
  };
  // PCM, float, A-law and µ-law sub-formats replace the extensible tag with their own. ADPCM as a
  // sub-format is refused and leaves tag 0.
  for (const Case& c : std::vector<Case>{{1, 1}, {3, 3}, {6, 6}, {7, 7}, {2, 0}}) {
    SCOPED_TRACE(c.sub);
    std::string extra;
    Put16(extra, 32);  // valid bits
    Put32(extra, 3);   // channel mask
    Put16(extra, c.sub);
    // The explicit length keeps the embedded zeros, which would otherwise end the string at once.
    // These 14 bytes and the two of the sub-format make 16, for 22 extra bytes in total.
    extra += std::string("\0\0\0\0\x10\0\x80\0\0\xAA\0\x38\x9B\x71", 14);
    std::string samples;
    for (float f : {1.0f, -0.25f}) samples.append(reinterpret_cast<const char*>(&f), 4);
    WaveAudio wave;
    const bool read =
        Read(wave, Riff(Chunk("fmt ", Fmt(0xFFFE, 1, 8000, 4, 32, extra)) + Chunk("data", samples)));
    EXPECT_EQ(read, c.tag != 0);
    EXPECT_EQ(wave.GetFormatTag(), c.tag);
    if (c.tag != 3) continue;
    wave.ConvertToPCM();
    const std::string pcm = StreamBytes(wave.GetData());
    int32_t first = 0, second = 0;
    std::memcpy(&first, pcm.data(), 4);
    std::memcpy(&second, pcm.data() + 4, 4);
    // 1.0 scales to 2^31, one more than an int32_t holds, so it is clamped. The second sample is
    // exact: -0.25 × 2^31 = -536870912.
    EXPECT_EQ(first, 2147483647);
    EXPECT_EQ(second, -536870912);
  }
}

TEST(WaveAudioRead, HostileSizesAreCutToTheBytesThere) {
  // A data chunk claiming 4 GB in a file of about 100 bytes, and a RIFF size that lies as well.
  std::string file = Riff(Chunk("fmt ", Fmt(7, 1, 8000, 1, 8, "", true)) +
                          Chunk("data", std::string(50, '\x7f'), 0xFFFFFFF0));
  WaveAudio wave;
  ASSERT_TRUE(Read(wave, file));
  // The claim is reduced to the 50 bytes that follow the chunk header. Conversion then doubles
  // them, as each µ-law byte becomes a 16-bit sample.
  EXPECT_EQ(wave.GetData()->GetSize(), 50u);
  wave.ConvertToPCM();
  EXPECT_EQ(wave.GetData()->GetSize(), 100u);
  // An extra size beyond its chunk is taken as far as the chunk goes, and a chunk size of 4 GB
  // for "fmt " ends the walk at the end of the stream.
  WaveAudio extra;
  EXPECT_FALSE(Read(extra, Riff(Chunk("fmt ", Fmt(2, 1, 8000, 256, 4, AdpcmExtra(500, 7, 28)), 0xFFFFFFFF))));
}

TEST(WaveAudioConvert, FloatAndG711ValuesAsATable) {
  struct Case {
    uint16_t tag;
    std::string input;
    std::vector<int32_t> expected;
    uint16_t bits;
  };
  auto floats = [](std::vector<float> values) {
    return std::string(reinterpret_cast<const char*>(values.data()), values.size() * 4);
  };
  // Floats scale by 2^31: 0.5 gives 1073741824, values beyond ±1 clamp, and NaN becomes 0. The
  // lowest int32_t is spelled as a subtraction because 2147483648 does not fit an int. For A-law,
  // 0x80 with its even bits inverted (XOR 0x55) is 0xD5: positive, segment 5, step 5, so (5 × 16 +
  // 264) × 16 = 5504. In µ-law both 0xFF and 0x7F are zero, one for each sign.
  const std::vector<Case> cases = {
      {3,
       floats({1.0f, -1.0f, 0.5f, 0.0f, 4.0f, -7.5f, NAN}),
       {2147483647, -2147483647 - 1, 1073741824, 0, 2147483647, -2147483647 - 1, 0},
       32},
      {6, std::string("\xD5\x55\x80\x00", 4), {8, -8, 5504, -5504}, 16},
      {7, std::string("\xFF\x00\x7F\x80", 4), {0, -32124, 0, 32124}, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    WaveAudio wave;
    wave.SetFormatTag(c.tag);
    wave.SetChannels(1);
    wave.SetSampleRate(8000);
    // This is the width before conversion; the expected width afterwards is in the table, and
    // G.711 goes from 8 bits to 16.
    wave.SetBitsPerSample(c.tag == 3 ? 32 : 8);
    ISmartPtr<CMemoryStream> data = StreamOf(c.input);
    wave.SetDataStream(data.Get());
    wave.ConvertToPCM();
    EXPECT_EQ(wave.GetFormatTag(), 1);
    EXPECT_EQ(wave.GetBitsPerSample(), c.bits);
    const std::string out = StreamBytes(wave.GetData());
    ASSERT_EQ(out.size(), c.expected.size() * c.bits / 8);
    for (size_t i = 0; i < c.expected.size(); ++i) {
      int32_t value = 0;
      if (c.bits == 32) {
        std::memcpy(&value, out.data() + 4 * i, 4);
      } else {
        // Going through a signed 16-bit variable extends the sign. Copied straight into the zeroed
        // 32-bit value, -8 would come out as 65528 on a little-endian machine.
        int16_t v16;
        std::memcpy(&v16, out.data() + 2 * i, 2);
        value = v16;
      }
      EXPECT_EQ(value, c.expected[i]) << i;
    }
  }
}

TEST(WaveAudioConvert, RefusesWhatItCannotDecodeAndKeepsTheData) {
  struct Case {
    const char* name;
    uint16_t tag, channels, align, bits;
    EngineErrorCode error;
  };
  // Two kinds of refusal are told apart. A tag with nothing to convert, PCM included, is a wrong
  // use of the call, while a tag that is known but has an impossible layout is a bad format.
  const std::vector<Case> cases = {
      {"PCM", 1, 1, 2, 16, ErrorInvalidUse},
      {"unknown tag", 0x55, 1, 1, 8, ErrorInvalidUse},
      {"float of 24 bits", 3, 1, 3, 24, ErrorInvalidFormat},
      {"ADPCM without extra bytes", 2, 1, 256, 4, ErrorInvalidFormat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WaveAudio wave;
    wave.SetFormatTag(c.tag);
    wave.SetChannels(c.channels);
    wave.SetBitsPerSample(c.bits);
    ISmartPtr<CMemoryStream> data = StreamOf("abcdefgh");
    wave.SetDataStream(data.Get());
    EXPECT_EQ(ErrorOf([&] { wave.ConvertToPCM(); }), c.error);
    // A failed conversion must leave the wave as it was, so both the tag and the bytes are
    // compared with what was set before the call.
    EXPECT_EQ(wave.GetFormatTag(), c.tag);
    EXPECT_EQ(StreamBytes(wave.GetData()), "abcdefgh");
  }
}

TEST(WaveAudioWrite, CanonicalHeaderAndPadByte) {
  WaveAudio wave;
  wave.SetFormatTag(1);
  wave.SetChannels(2);
  wave.SetSampleRate(22050);
  wave.SetBitsPerSample(16);
  ISmartPtr<CMemoryStream> data = StreamOf(std::string(1000, '\x01'));
  wave.SetDataStream(data.Get());
  ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
  ASSERT_TRUE(wave.WriteRiff(out.Get()));
  const std::string bytes = StreamBytes(out.Get());
  // The header takes 44 bytes in front of the 1000 of data. The RIFF size is 1044 - 8 = 1036, the
  // block align 2 × 16 / 8 = 4 and the byte rate 22050 × 4 = 88200.
  ASSERT_EQ(bytes.size(), 1044u);
  uint32_t riff = 0, align = 0, avg = 0;
  std::memcpy(&riff, bytes.data() + 4, 4);
  std::memcpy(&avg, bytes.data() + 28, 4);
  // The field is two bytes wide but the variable has four, so the comparison relies on the zero it
  // was initialised with.
  std::memcpy(&align, bytes.data() + 32, 2);
  EXPECT_EQ(riff, 1036u);
  EXPECT_EQ(align, 4u);
  EXPECT_EQ(avg, 88200u);
  // A null target is reported through the return value, not by an error.
  EXPECT_FALSE(wave.WriteRiff(nullptr));

  // An odd data size is followed by its pad byte, counted in the RIFF size.
  ISmartPtr<CMemoryStream> odd = StreamOf(std::string(7, '\x02'));
  // The same wave is used again, so its width and channels have to change along with the data.
  wave.SetBitsPerSample(8);
  wave.SetChannels(1);
  wave.SetDataStream(odd.Get());
  ISmartPtr<CMemoryStream> oddOut = CMemoryStream::Create();
  ASSERT_TRUE(wave.WriteRiff(oddOut.Get()));
  const std::string oddBytes = StreamBytes(oddOut.Get());
  // 44 header bytes, seven of data and one of padding make 52, and the RIFF size is 52 - 8 = 44.
  // Reading the file back gives seven bytes, which shows that the chunk size itself leaves the pad
  // byte out.
  ASSERT_EQ(oddBytes.size(), 52u);
  std::memcpy(&riff, oddBytes.data() + 4, 4);
  EXPECT_EQ(riff, 44u);
  WaveAudio back;
  ASSERT_TRUE(Read(back, oddBytes));
  EXPECT_EQ(back.GetData()->GetSize(), 7u);
}

// Every sox fixture: read, converted where it is not PCM, against sox's own 16-bit decoding (and
// the 32-bit one for float); written again and described by sox --i and ffprobe alike.
TEST(WaveAudioFixtures, AgreeWithSoxAndFfprobe) {
  struct Case {
    const char* name;
    uint16_t tag;
    uint16_t channels;
    uint16_t bits;  // after conversion
  };
  // ADPCM in one and three channels takes the general decoder, in two its stereo path: both
  // are sox's decoding exactly.
  const std::vector<Case> cases = {{"adpcm", 2, 2, 16},     {"adpcm1", 2, 1, 16}, {"adpcm3", 2, 3, 16},
                                   {"alaw", 6, 2, 16},      {"mulaw", 7, 2, 16},  {"float", 3, 2, 32},
                                   {"pcm24", 1, 2, 24},     {"ext24", 1, 3, 24},  {"pcm8", 1, 2, 8},
                                   {"odd_chunk", 1, 2, 16}, {"fmt18", 1, 2, 16}};
  Testing::CTempFolder folder("wav-fixtures");
  ASSERT_TRUE(folder.Ok());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WaveAudio wave;
    ASSERT_TRUE(Read(wave, ReadFileBytes(Fixture(std::string(c.name) + ".wav"))));
    EXPECT_EQ(wave.GetFormatTag(), c.tag);
    EXPECT_EQ(wave.GetChannels(), c.channels);
    // PCM has to be skipped here, because ConvertToPCM refuses tag 1 with ErrorInvalidUse.
    if (c.tag != 1) wave.ConvertToPCM();
    EXPECT_EQ(wave.GetBitsPerSample(), c.bits);
    const std::string ours = StreamBytes(wave.GetData());
    const std::string sox16 = ReadFileBytes(Fixture(std::string(c.name) + ".s16"));
    if (c.bits == 16) {
      // Comparing inside EXPECT_TRUE makes a failure print the two sizes and not the binary
      // contents.
      EXPECT_TRUE(ours == sox16) << ours.size() << " bytes against sox's " << sox16.size();
    } else if (c.bits == 32) {
      const std::string sox32 = ReadFileBytes(Fixture(std::string(c.name) + ".s32"));
      ASSERT_EQ(ours.size(), sox32.size());
      int64_t worst = 0;
      for (size_t i = 0; i + 4 <= ours.size(); i += 4) {
        int32_t a, b;
        std::memcpy(&a, ours.data() + i, 4);
        std::memcpy(&b, sox32.data() + i, 4);
        // The subtraction is done in 64 bits, since two int32_t values can lie almost 2^32 apart.
        // One unit of rounding difference is accepted for float input.
        worst = std::max<int64_t>(worst, std::llabs(static_cast<int64_t>(a) - b));
      }
      EXPECT_LE(worst, 1);
    } else {
      // PCM stays as it is: the data chunk's bytes are sox's own raw reading of the file.
      const std::string path = folder.File(std::string(c.name) + ".raw");
      // -D switches off sox's dither, which could otherwise add noise and spoil a byte-for-byte
      // comparison.
      ASSERT_EQ(RunProgram({"sox", "-D", Fixture(std::string(c.name) + ".wav"), "-t", "raw", path}).status,
                0);
      EXPECT_TRUE(ours == ReadFileBytes(path));
    }

    ISmartPtr<CMemoryStream> written = CMemoryStream::Create();
    ASSERT_TRUE(wave.WriteRiff(written.Get()));
    const std::string file = folder.Write(std::string(c.name) + "-ours.wav", StreamBytes(written.Get()));
    // A frame is one sample for each channel: 24-bit stereo takes 2 × 24 / 8 = 6 bytes. Both
    // programs below are expected to report this number.
    const uint64_t frames = ours.size() / (c.channels * c.bits / 8);
    const std::string info = RunProgram({"sox", "--i", file}).output;
    // The label is matched with sox's own column padding, so the spaces are part of the expected
    // text.
    EXPECT_NE(info.find("Channels       : " + std::to_string(c.channels)), std::string::npos) << info;
    EXPECT_NE(info.find("Sample Rate    : " + std::to_string(wave.GetSampleRate())), std::string::npos)
        << info;
    EXPECT_NE(info.find(std::to_string(frames) + " samples"), std::string::npos) << info;
    const std::string probe =
        RunProgram({"ffprobe", "-v", "error", "-show_entries",
                    "stream=codec_name,channels,sample_rate,duration_ts", "-of", "default=nw=1", file},
                   false)
            .output;
    // Eight-bit samples in a WAV file are unsigned, while the wider ones are signed and
    // little-endian, which gives names such as pcm_s24le.
    const std::string codec = c.bits == 8 ? "pcm_u8" : "pcm_s" + std::to_string(c.bits) + "le";
    EXPECT_NE(probe.find("codec_name=" + codec), std::string::npos) << probe;
    EXPECT_NE(probe.find("channels=" + std::to_string(c.channels)), std::string::npos) << probe;
    // The duration is counted in units of the stream's time base, here one tick per sample, so it
    // equals the frame count.
    EXPECT_NE(probe.find("duration_ts=" + std::to_string(frames)), std::string::npos) << probe;
  }
}

// ffmpeg's decoder divides the prediction (toward zero) where sox shifts it (toward minus
// infinity); the one-unit differences carry on through the predictor within a block, so the two
// agree only closely. Ours is sox's decoding exactly (above) and stays as close to ffmpeg's.
TEST(WaveAudioFixtures, AdpcmStaysCloseToFfmpeg) {
  WaveAudio wave;
  ASSERT_TRUE(Read(wave, ReadFileBytes(Fixture("adpcm.wav"))));
  wave.ConvertToPCM();
  const std::vector<int16_t> ours = Samples16(StreamBytes(wave.GetData()));
  const std::string decoded =
      RunProgram({"ffmpeg", "-v", "error", "-i", Fixture("adpcm.wav"), "-f", "s16le", "-"}, false).output;
  const std::vector<int16_t> theirs = Samples16(decoded);
  ASSERT_GE(ours.size(), theirs.size());
  // ffmpeg may return fewer samples, but more than half of ours must be there. This also fails the
  // test when the program yields nothing, and so keeps the divisions by the count below from
  // dividing by zero.
  ASSERT_GT(theirs.size(), ours.size() / 2);
  int64_t total = 0;
  int worst = 0;
  for (size_t i = 0; i < theirs.size(); ++i) {
    const int difference = std::abs(ours[i] - theirs[i]);
    total += difference;
    worst = std::max(worst, difference);
  }
  EXPECT_LE(worst, 64);
  // This is an integer division, so a mean of 16.9 still counts as 16; the line printed below
  // shows the fraction.
  EXPECT_LE(total / static_cast<int64_t>(theirs.size()), 16);
  std::printf("ADPCM against ffmpeg: largest difference %d, mean %.2f\n", worst,
              static_cast<double>(total) / static_cast<double>(theirs.size()));
}

TEST(WaveAudioFixtures, ShortLastAdpcmBlockCountsAsThePartialBlockItHolds) {
  const std::string file = ReadFileBytes(Fixture("adpcm.wav"));
  // Takes the first occurrence of these four letters as the chunk id. The size field follows at +4
  // and the samples start at +8.
  const size_t dataAt = file.find("data");
  ASSERT_NE(dataAt, std::string::npos);
  uint32_t size = 0;
  std::memcpy(&size, file.data() + dataAt + 4, 4);
  // The last block of 512 bytes cut to 100: 2 × (100 − 14) / 2 + 2 = 88 samples per channel.
  const uint32_t cut = size - 512 + 100;
  std::string shortened = file.substr(0, dataAt + 4);
  // The data size is rewritten to match the cut, while the RIFF size in front keeps its old value.
  // The result therefore rests on the data chunk's own size.
  Put32(shortened, cut);
  shortened += file.substr(dataAt + 8, cut);
  WaveAudio wave;
  ASSERT_TRUE(Read(wave, shortened));
  wave.ConvertToPCM();
  const std::string ours = StreamBytes(wave.GetData());
  // One block fewer than the file holds, because the last one is now partial. A whole block gives
  // 2 × (512 - 14) / 2 + 2 = 500 samples per channel, and a stereo frame of 16-bit samples takes
  // four bytes.
  const uint32_t blocks = size / 512 - 1;
  EXPECT_EQ(ours.size(), (blocks * 500u + 88u) * 4u);
  // The samples of the partial block are the first ones of the whole block.
  const std::string sox16 = ReadFileBytes(Fixture("adpcm.s16"));
  EXPECT_TRUE(ours == sox16.substr(0, ours.size()));

  // A remainder shorter than the block headers adds nothing.
  std::string tiny = file.substr(0, dataAt + 4);
  // One whole block and ten bytes more: two channels need 14 header bytes, so the remainder cannot
  // start a block and 500 frames are left.
  Put32(tiny, 512 + 10);
  tiny += file.substr(dataAt + 8, 512 + 10);
  WaveAudio few;
  ASSERT_TRUE(Read(few, tiny));
  few.ConvertToPCM();
  EXPECT_EQ(few.GetData()->GetSize(), 500u * 4u);
}

TEST(WaveAudioConvert, HostileAdpcmBlocksStayInRange) {
  // Every code the largest and a huge starting step: the step stays bounded, samples clamp.
  std::string block;
  block += '\x01';       // predictor
  Put16(block, 0x7FFF);  // delta
  Put16(block, 0x7FFF);  // sample 1
  // This is -32768 as a signed value. Predictor 1 selects the pair 512, -256, so the first
  // prediction is (32767 × 512 + 32768 × 256) / 256 = 98302, far beyond 16 bits before the code's
  // own step is even added.
  Put16(block, 0x8000);  // sample 2
  // Both halves of 0x77 are 7, the largest positive code. With the seven header bytes the block
  // reaches its align of 256.
  block += std::string(249, '\x77');
  std::string file =
      Riff(Chunk("fmt ", Fmt(2, 1, 8000, 256, 4, AdpcmExtra(0xFFFF, 2, 8))) + Chunk("data", block + block));
  WaveAudio wave;
  ASSERT_TRUE(Read(wave, file));
  wave.ConvertToPCM();
  // Samples per block beyond what a block holds give what it holds: 2 + 2 × 249.
  EXPECT_EQ(wave.GetData()->GetSize(), 2u * 2u * 500u);
}

// Hostile headers, each answered cleanly without memory beyond the bytes that are there.
TEST(WaveAudioHostile, HeadersThatLieCostNoMoreThanTheirBytes) {
  struct Case {
    const char* name;
    std::string file;
    bool read;
  };
  std::string extra;
  // Stands for the extra-size field of a fmt chunk that ends right after it, so none of the 65535
  // bytes it announces are there.
  Put16(extra, 0xFFFF);
  // An oversized LIST chunk swallows the data chunk behind it, so that file is refused. Blocks of
  // seven bytes hold nothing but their header, which still carries two samples: 70 bytes are ten
  // blocks and give 20 samples, whatever the claimed 65535.
  const std::vector<Case> cases = {
      {"4 GB of data claimed in 100 bytes",
       Riff(Chunk("fmt ", Fmt(2, 2, 8000, 512, 4, AdpcmExtra(1012, 7, 28))) +
            Chunk("data", std::string(40, '\x5a'), 0xFFFFFFFF)),
       true},
      {"a chunk of 4 GB before data",
       Riff(Chunk("fmt ", Fmt(1, 1, 8000, 2, 16)) + Chunk("LIST", "ab", 0xFFFFFFFF) + Chunk("data", "abcd")),
       false},
      {"ADPCM without channels",
       Riff(Chunk("fmt ", Fmt(2, 0, 8000, 512, 4, AdpcmExtra(1012, 7, 28))) +
            Chunk("data", std::string(64, 'a'))),
       false},
      {"ADPCM with block align 0",
       Riff(Chunk("fmt ", Fmt(2, 1, 8000, 0, 4, AdpcmExtra(1012, 7, 28))) +
            Chunk("data", std::string(64, 'a'))),
       false},
      {"float of 24 bits",
       Riff(Chunk("fmt ", Fmt(3, 1, 8000, 3, 24, "", true)) + Chunk("data", std::string(64, 'a'))), false},
      {"ADPCM claiming 65535 samples a block of 7 bytes",
       Riff(Chunk("fmt ", Fmt(2, 1, 8000, 7, 4, AdpcmExtra(0xFFFF, 7, 28))) +
            Chunk("data", std::string(70, 'a'))),
       true},
      {"an extra size of 65535", Riff(Chunk("fmt ", Fmt(6, 1, 8000, 1, 8) + extra) + Chunk("data", "ab")),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The wave, its source stream and the output are created inside the measured call, so their
    // memory counts towards the peak. The file bytes were built beforehand.
    int64_t peak = Testing::HeapPeak::Of([&] {
      WaveAudio wave;
      EXPECT_EQ(Read(wave, c.file), c.read);
      // A refused file ends here, so its peak covers the reading alone.
      if (!c.read) return;
      wave.ConvertToPCM();
      ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
      EXPECT_TRUE(wave.WriteRiff(out.Get()));
    });
    // The limit is 16 MiB, far above what these tiny files need and far below the 4 GB that some
    // of them claim.
    EXPECT_LT(peak, int64_t{16} << 20);
  }
}

}  // namespace
}  // namespace Media
}  // namespace TQ
