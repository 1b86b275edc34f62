// PDF sound streams: defaults and writes as a table, the samples stored as qpdf decodes them, and
// the sound annotation's WAV export and import through sox and the fixtures, with the XFDF sound
// element carried through export and import.

#include "engine/media/pdf/sound_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/media/av/wave_audio.h"
#include "engine/pdf/annotations/annot_factory.h"
#include "engine/pdf/annotations/annot_kinds.h"
#include "engine/pdf/annotations/classes/media.h"
#include "engine/pdf/forms/formdata/export_as.h"
#include "engine/pdf/forms/formdata/xfdf_annot.h"
#include "tests/common/engine_error.h"
#include "tests/common/file_bytes.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"
#include "tests/pdf/annotations/annot_test_doc.h"

namespace TQ {
namespace PDF {
namespace {

using Test::AnnotFile;
using Test::CAnnotDoc;
using Test::Syntax;
using Testing::ErrorOf;
using Testing::ReadFileBytes;
using Testing::RunProgram;
using Testing::StreamBytes;
using Testing::StreamOf;

// TQ_WAV_FIXTURE_DIR has to be defined when this is compiled, and without a trailing slash needed,
// since the separator is added here.
std::string Fixture(const std::string& name) { return std::string(TQ_WAV_FIXTURE_DIR) + "/" + name; }

// Each UTF-16 unit is cut down to one char, so the result is faithful for ASCII only; a comparison
// involving other characters has to look at the units themselves. A null string yields "(null)",
// which keeps an absent value distinct from an empty one.
std::string Text(const ISmartPtr<IStr>& text) {
  if (!text) return "(null)";
  std::string out;
  for (const char16_t* p = text->GetText(); *p; ++p) out += static_cast<char>(*p);
  return out;
}

// A document whose object 4 is a sound stream with `entries`, and 5 a sound annotation on it.
std::string SoundFile(const std::string& entries, const std::string& samples = "") {
  // The first listed body becomes object 4 and the second object 5, which is why the annotation
  // can refer to 4 0 R. /Length comes from samples.size(), so NUL bytes count, while the line
  // break before endstream does not.
  return AnnotFile({"<< /Type /Sound " + entries + " /Length " + std::to_string(samples.size()) +
                        " >>\nstream\n" + samples + "\nendstream",
                    "<< /Type /Annot /Subtype /Sound /P 3 0 R /Rect [10 10 40 40] /Sound 4 0 R >>"},
                   {5});
}

TEST(SoundStream, DefaultsAndWritesAsATable) {
  // Only R is present, so the channel, bit and encoding values read below are defaults; CO has no
  // default and reads as null.
  CAnnotDoc doc(SoundFile("/R 8000"));
  ISmartPtr<CSoundStream> sound = MakeRef<CSoundStream>(doc.Stream(4));
  EXPECT_EQ(sound->GetRate(), 8000u);
  EXPECT_EQ(sound->GetChannels(), 1u);
  EXPECT_EQ(sound->GetBits(), 8u);
  EXPECT_EQ(Text(sound->GetEncoding()), "Raw");
  EXPECT_EQ(Text(sound->GetCompression()), "(null)");

  // Values equal to the defaults write nothing; others do.
  sound->SetBits(8);
  // B and C were absent beforehand, so the "(none)" results show that setting a default does not
  // add the entry.
  sound->SetChannels(1);
  EXPECT_EQ(Syntax(doc.Stream(4), "B"), "(none)");
  EXPECT_EQ(Syntax(doc.Stream(4), "C"), "(none)");
  sound->SetBits(16);
  sound->SetChannels(2);
  sound->SetRate(8000);
  sound->SetEncoding(u"Signed");
  // The last character is outside ASCII to exercise name escaping: U+00E9 is C3 A9 in UTF-8, and
  // each of those bytes is written as # and two hex digits. Reading it back must give a single
  // unit again, at index 2 after "C" and "l".
  sound->SetCompression(u"Cl\u00E9");
  EXPECT_EQ(Syntax(doc.Stream(4), "B"), "16");
  EXPECT_EQ(Syntax(doc.Stream(4), "C"), "2");
  EXPECT_EQ(Syntax(doc.Stream(4), "E"), "/Signed");
  EXPECT_EQ(Syntax(doc.Stream(4), "CO"), "/Cl#C3#A9");
  EXPECT_EQ(sound->GetCompression()->GetText()[2], u'\u00E9');

  struct Case {
    const char* name;
    std::function<void()> call;
    EngineErrorCode error;
  };
  CMemoryStream* plain = nullptr;
  // Each call is wrapped in a lambda so that it runs only inside ErrorOf, under the trace of its
  // case name. The lambdas capture by reference, so sound and plain must stay alive until the loop
  // has finished.
  const std::vector<Case> refusals = {
      {"empty encoding", [&] { sound->SetEncoding(u""); }, ErrorInvalidParam},
      {"null compression", [&] { sound->SetCompression(static_cast<const char16_t*>(nullptr)); },
       ErrorInvalidParam},
      {"data into nothing", [&] { sound->GetData(plain); }, ErrorInvalidParam},
      {"data from nothing", [&] { sound->SetData(nullptr); }, ErrorInvalidParam},
  };
  for (const Case& c : refusals) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ErrorOf(c.call), c.error);
  }

  // SetData drops every entry; ten bytes stay plain, eleven are compressed.
  struct DataCase {
    std::string bytes;
    const char* filter;
  };
  for (const DataCase& c : std::vector<DataCase>{{"0123456789", "(none)"}, {"0123456789A", "/FlateDecode"}}) {
    SCOPED_TRACE(c.bytes);
    // An encoding is set again on each pass so that SetData has an E entry to drop; the previous
    // pass already removed the last one.
    sound->SetEncoding(u"ALaw");
    ISmartPtr<CMemoryStream> data = StreamOf(c.bytes);
    sound->SetData(data.Get());
    EXPECT_EQ(Syntax(doc.Stream(4), "E"), "(none)");
    EXPECT_EQ(Syntax(doc.Stream(4), "R"), "(none)");
    EXPECT_EQ(Syntax(doc.Stream(4), "Filter"), c.filter);
    // The exact length is checked for plain storage only, because the size of deflated data
    // depends on the compressor.
    if (std::string(c.filter) == "(none)") {
      EXPECT_EQ(Syntax(doc.Stream(4), "Length"), "10");
    }
    // GetData must return the original bytes in both cases, so a caller does not have to know
    // whether the stream was compressed.
    ISmartPtr<CMemoryStream> back = CMemoryStream::Create();
    sound->GetData(back.Get());
    EXPECT_EQ(StreamBytes(back.Get()), c.bytes);
  }
}

TEST(SoundStream, SavedSamplesAreWhatQpdfDecodes) {
  CAnnotDoc doc(SoundFile("/R 11025"));
  ISmartPtr<CSoundStream> sound = MakeRef<CSoundStream>(doc.Stream(4));
  Media::WaveAudio wave;
  ISmartPtr<CMemoryStream> file = StreamOf(ReadFileBytes(Fixture("pcm16.wav")));
  ASSERT_TRUE(wave.ReadRiff(file.Get()));
  // SetData has to come before SetRate: it drops the stream's entries, so in the reverse order R
  // would be lost and the check for "/R 11025" at the end would fail.
  sound->SetData(wave.GetData());
  sound->SetRate(11025);
  Testing::CTempFolder folder("sound-stream");
  const std::string path = folder.Write("sound.pdf", doc.Saved());
  // The external tools read from disk, so the document is saved to a temporary file first, and its
  // structure is checked before its samples are.
  EXPECT_EQ(RunProgram({"qpdf", "--check", path}).status, 0);
  // The saved file numbers its objects afresh: the sound's number is read from it.
  CAnnotDoc saved(ReadFileBytes(path));
  IStreamObject* savedSound = saved.Annot(0)->GetStream("Sound");
  ASSERT_TRUE(savedSound);
  const std::string number = std::to_string(savedSound->GetObjNum());
  const std::string decoded =
      RunProgram({"qpdf", "--show-object=" + number, "--filtered-stream-data", path}, false).output;
  // Comparing inside EXPECT_TRUE keeps a mismatch from dumping binary samples into the log; the
  // decoded size is printed instead.
  EXPECT_TRUE(decoded == StreamBytes(wave.GetData())) << decoded.size();
  const std::string shown = RunProgram({"mutool", "show", path, number}, false).output;
  EXPECT_NE(shown.find("/Filter /FlateDecode"), std::string::npos) << shown;
  EXPECT_NE(shown.find("/R 11025"), std::string::npos) << shown;
}

// ImportWave of each fixture, then ExportWave: sox reads the sound's B, C, R and encoding, and
// the samples come back as the WAV codec decodes the fixture.
TEST(SoundAnnotation, WaveImportAndExportAgreeWithSox) {
  struct Case {
    const char* name;
    const char* encoding;  // E stored
    uint32_t bits;
    const char* soxEncoding;
  };
  // PCM keeps its width, ADPCM is stored as 16-bit and float as 32-bit signed samples, while A-law
  // and mu-law stay companded at 8 bits under their own encoding names.
  const std::vector<Case> cases = {
      {"pcm16", "/Signed", 16, "16-bit Signed Integer PCM"},
      {"pcm8", "/Raw", 8, "8-bit Unsigned Integer PCM"},
      {"pcm24", "/Signed", 24, "24-bit Signed Integer PCM"},
      {"ext24", "/Signed", 24, "24-bit Signed Integer PCM"},
      {"adpcm", "/Signed", 16, "16-bit Signed Integer PCM"},
      {"float", "/Signed", 32, "32-bit Signed Integer PCM"},
      {"alaw", "/ALaw", 8, "8-bit A-law"},
      {"mulaw", "/muLaw", 8, "8-bit u-law"},
  };
  Testing::CTempFolder folder("sound-wave");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The annotation starts without a Sound entry, so the stream found after ImportWave can only
    // have been made by that call.
    CAnnotDoc doc(AnnotFile({"<< /Type /Annot /Subtype /Sound /P 3 0 R /Rect [10 10 40 40] >>"}, {4}));
    auto* annot = dynamic_cast<ISound*>(CreateAnnotObject(doc.Annot(0), 0));
    ASSERT_TRUE(annot);
    const std::string input = ReadFileBytes(Fixture(std::string(c.name) + ".wav"));
    ISmartPtr<CMemoryStream> in = StreamOf(input);
    annot->ImportWave(in.Get());
    IStreamObject* stored = doc.Annot(0)->GetStream("Sound");
    ASSERT_TRUE(stored);
    EXPECT_EQ(Syntax(stored, "E"), c.encoding);
    // Eight bits is the default and is not written, so pcm8, alaw and mulaw must show no B entry,
    // whereas pcm24 shows 24.
    EXPECT_EQ(Syntax(stored, "B"), c.bits == 8 ? "(none)" : std::to_string(c.bits));

    ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
    annot->ExportWave(out.Get());
    const std::string path = folder.Write(std::string(c.name) + ".wav", StreamBytes(out.Get()));
    const std::string info = RunProgram({"sox", "--i", path}).output;
    ISmartPtr<ISoundStream> sound = annot->GetSound();
    // The searched text has to match sox's label and padding exactly, including the spaces before
    // the colon.
    EXPECT_NE(info.find("Channels       : " + std::to_string(sound->GetChannels())), std::string::npos)
        << info;
    EXPECT_NE(info.find("Sample Rate    : " + std::to_string(sound->GetRate())), std::string::npos) << info;
    EXPECT_NE(info.find("Sample Encoding: " + std::string(c.soxEncoding)), std::string::npos) << info;

    Media::WaveAudio expected;
    // A second stream over the same bytes keeps the expected result independent of the position at
    // which ImportWave left the first one.
    ISmartPtr<CMemoryStream> again = StreamOf(input);
    ASSERT_TRUE(expected.ReadRiff(again.Get()));
    // Format tags 2 and 3 are Microsoft ADPCM and IEEE float, which the import turns into PCM, so
    // the expected audio is converted too. A-law and mu-law have other tags and are compared as
    // they are.
    if (expected.GetFormatTag() == 2 || expected.GetFormatTag() == 3) expected.ConvertToPCM();
    Media::WaveAudio exported;
    ASSERT_TRUE(exported.ReadRiff(out.Get()));
    EXPECT_EQ(exported.GetFormatTag(), expected.GetFormatTag());
    EXPECT_TRUE(StreamBytes(exported.GetData()) == StreamBytes(expected.GetData()));
  }
}

TEST(SoundAnnotation, ExportBringsSamplesToWavSignednessAndRefusesWhatWavCannotHold) {
  struct Case {
    const char* name;
    std::string entries;
    std::string samples;  // big-endian, as PDF stores them
    std::string wav;      // the data chunk expected, or empty for an error
    EngineErrorCode error;
  };
  // Signed 8-bit samples move by 128: 00 becomes 80, 80 becomes 00 and 7F becomes FF. Raw 16-bit
  // samples move by 8000 hex and are then swapped: 0001 becomes 8001, stored as 01 80. With two
  // 16-bit channels a frame is 4 bytes, so 7 input bytes yield one frame. 70000 channels exceed
  // the 65535 that WAV's 16-bit field holds. Samples containing NUL are given an explicit length,
  // because a plain literal would end at the first one.
  const std::vector<Case> cases = {
      {"8-bit raw stays unsigned", "/R 8000 /E /Raw", std::string("\x00\x80\xFF", 3),
       std::string("\x00\x80\xFF", 3), 0},
      {"8-bit signed becomes unsigned", "/R 8000 /E /Signed", std::string("\x00\x80\x7F", 3),
       std::string("\x80\x00\xFF", 3), 0},
      {"16-bit signed is swapped", "/R 8000 /B 16 /E /Signed", "\x12\x34\xAB\xCD", "\x34\x12\xCD\xAB", 0},
      {"16-bit raw becomes signed", "/R 8000 /B 16 /E /Raw", std::string("\x80\x00\x00\x01", 4),
       std::string("\x00\x00\x01\x80", 4), 0},
      {"a partial last frame is left out", "/R 8000 /B 16 /C 2 /E /Signed", "\x01\x02\x03\x04\x05\x06\x07",
       "\x02\x01\x04\x03", 0},
      {"no rate", "/E /Signed", "ab", "", ErrorInvalidFormat},
      {"no channels", "/R 8000 /C 0", "ab", "", ErrorInvalidFormat},
      {"more channels than WAV counts", "/R 8000 /C 70000", "ab", "", ErrorInvalidFormat},
      {"12 bits", "/R 8000 /B 12", "ab", "", ErrorInvalidFormat},
      {"64 bits", "/R 8000 /B 64", "ab", "", ErrorInvalidFormat},
      {"negative rate", "/R -8000", "ab", "", ErrorInvalidFormat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CAnnotDoc doc(SoundFile(c.entries, c.samples));
    auto* annot = dynamic_cast<ISound*>(CreateAnnotObject(doc.Annot(0), 0));
    ASSERT_TRUE(annot);
    ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
    // An error of 0 in the table means the export must succeed; the refused cases stop here, as
    // they have no WAV to read back.
    EXPECT_EQ(ErrorOf([&] { annot->ExportWave(out.Get()); }), c.error);
    if (c.error) continue;
    Media::WaveAudio wave;
    ASSERT_TRUE(wave.ReadRiff(out.Get()));
    // Tag 1 is plain PCM, expected for raw and signed sources alike.
    EXPECT_EQ(wave.GetFormatTag(), 1);
    EXPECT_EQ(StreamBytes(wave.GetData()), c.wav);
  }
  // What is no WAV is refused as unusable.
  CAnnotDoc doc(SoundFile("/R 8000"));
  auto* annot = dynamic_cast<ISound*>(CreateAnnotObject(doc.Annot(0), 0));
  // A hundred identical bytes carry no RIFF header. The refusal is ErrorInvalidUse here, unlike
  // the ErrorInvalidFormat that export reports.
  ISmartPtr<CMemoryStream> junk = StreamOf(std::string(100, 'x'));
  EXPECT_EQ(ErrorOf([&] { annot->ImportWave(junk.Get()); }), ErrorInvalidUse);
}

TEST(SoundAnnotation, XfdfSoundElementCarriesTheSamples) {
  // Twelve bytes make three whole frames of two 16-bit channels, and none is NUL, so the literal
  // is kept in full.
  const std::string samples = "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C";
  CAnnotDoc doc(SoundFile("/R 22050 /C 2 /B 16 /E /Signed", samples));
  XML::Document xml;
  XML::Node* root = xml.CreateRoot(u"annots");
  XML::Node* element = root->AppendChild(u"sound", XML::XmlElement);
  // The kind is taken from the source annotation and given to both export and parse, so the two
  // sides handle the element as the same subtype.
  const uint32_t kind = AnnotSubtypeCode(doc.Annot(0));
  XFDF::ExportXfdfAnnot(element, kind, doc.Annot(0), FormDataSoundData);
  ASSERT_TRUE(element->GetAttribute(u"rate"));
  XFDF::ParsedXfdfAnnot parsed;
  // The target starts with no annotations, so the sound examined below comes from the parsed
  // element and not from the source document.
  CAnnotDoc target(AnnotFile({}, {}));
  ASSERT_TRUE(XFDF::ParseXfdfAnnot(element, kind, target.Factory(), parsed));
  ASSERT_TRUE(parsed.annotation);
  IStreamObject* stream = parsed.annotation->GetStream("Sound");
  ASSERT_TRUE(stream);
  ISmartPtr<CSoundStream> sound = MakeRef<CSoundStream>(stream);
  // Channels, bits and encoding all differ from their defaults of 1, 8 and Raw, so a value lost on
  // the way through XFDF would show up here.
  EXPECT_EQ(sound->GetRate(), 22050u);
  EXPECT_EQ(sound->GetChannels(), 2u);
  EXPECT_EQ(sound->GetBits(), 16u);
  EXPECT_EQ(Text(sound->GetEncoding()), "Signed");
  ISmartPtr<CMemoryStream> data = CMemoryStream::Create();
  sound->GetData(data.Get());
  // The samples must return in their stored byte order, without the swap that a WAV export applies
  // to 16-bit data.
  EXPECT_EQ(StreamBytes(data.Get()), samples);
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
