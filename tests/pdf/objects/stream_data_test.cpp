/*
 * Decodes and encodes the data of stream objects through the filters named in their dictionaries.
 * The fixture parses a stream from text into its CDom, and the tests call DecodeStream,
 * EncodeStream, GetRawStreamData or ApplyFilter on it and compare bytes, Length or error codes.
 * Test data comes from zlib or from the engine's own encoders. Besides filter chains and their
 * parameters, the cases cover the limits an image dictionary sets and the choice between palette
 * indices and colours.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <memory>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/filters/filter.h"
#include "engine/pdf/filters/filter_factory.h"
#include "engine/pdf/filters/params/filter_params.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/stream_reader.h"
#include "tests/pdf/filters/image_tool_support.h"
#include "tests/pdf/objects/test_dom.h"

namespace TQ {
namespace PDF {
namespace {

using Test::MakeData;
using Test::ReadAll;

std::string Deflate(const std::string& data) {
  // compressBound gives the worst-case size for the buffer. compress then overwrites size with the
  // length actually used, and the string is cut to it.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
           static_cast<uLong>(data.size()));
  out.resize(size);
  return out;
}

class StreamData : public ::testing::Test {
 protected:
  // A stream object of this document, parsed from "<< dict /Length n >> stream data endstream".
  IStreamObject* MakeStream(const std::string& dict, const std::string& data) {
    // Length is computed from the data, so binary data holding line ends or the word endstream is
    // still delimited correctly.
    const std::string text =
        "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream\n";
    CStreamReader reader(MakeData(text).Get(), &dom.GetStorage());
    IObject* object = reader.ParseObject(false);
    EXPECT_EQ(object->GetType(), ObjectStream);
    return static_cast<IStreamObject*>(object);
  }

  // The output pointer starts out null and DecodeStream fills it. The false permits sharing the
  // stream's own data when there is nothing to decode.
  std::string Decode(IStreamObject* stream) {
    ISmartPtr<IStream> out;
    dom.DecodeStream(stream, out, false);
    return ReadAll(out.Get());
  }

  // Gives 0 when decoding succeeds. Only IException is turned into a code; other exceptions reach
  // the test framework.
  int32_t DecodeError(IStreamObject* stream) {
    try {
      Decode(stream);
    } catch (const IException& e) {
      return e.GetCode();
    }
    return 0;
  }

  // Counterpart of DecodeError for replacing the data: 0 on success, otherwise the code thrown.
  int32_t EncodeError(IStreamObject* stream, const std::string& data) {
    try {
      ISmartPtr<IStream> input = MakeData(data);
      dom.EncodeStream(stream, input, nullptr);
    } catch (const IException& e) {
      return e.GetCode();
    }
    return 0;
  }

  CDom dom;
};

TEST_F(StreamData, UnfilteredDataIsSharedUnlessACopyIsAsked) {
  IStreamObject* stream = MakeStream("", "plain bytes");
  ISmartPtr<IStream> shared;
  dom.DecodeStream(stream, shared, false);
  // Compares pointers, not contents: without filters and without a copy request, the caller
  // receives the very stream the object holds.
  EXPECT_EQ(shared.Get(), stream->GetData().Get());

  ISmartPtr<IStream> copy;
  dom.DecodeStream(stream, copy, true);
  ASSERT_NE(copy.Get(), nullptr);
  EXPECT_NE(copy.Get(), stream->GetData().Get());
  EXPECT_EQ(ReadAll(copy.Get()), "plain bytes");
}

TEST_F(StreamData, FilterChainsDecodeInArrayOrderWithTheirOwnParameters) {
  // Two PNG rows of three bytes: "abc" as it is, then "bcd" as the difference to the row above.
  const std::string rows = std::string("\0abc\2\1\1\1", 8);
  // Columns 3 makes each row four bytes, a tag and three data bytes. Tag 0 leaves "abc" alone; tag
  // 2 adds the byte above, so 1 1 1 becomes a+1, b+1, c+1, which is "bcd".
  const std::string predictor = "<< /Predictor 12 /Columns 3 >>";
  struct Case {
    const char* name;
    std::string dict;
    std::string data;
  } cases[] = {
      {"one name", "/Filter /FlateDecode /DecodeParms " + predictor, Deflate(rows)},
      {"parameters of the second filter", "/Filter [/FlateDecode /Fl] /DecodeParms [null " + predictor + "]",
       Deflate(Deflate(rows))},
      {"three filters", "/Filter [/Fl /Fl /FlateDecode] /DecodeParms [null null " + predictor + "]",
       Deflate(Deflate(Deflate(rows)))},
      // A chain of one filter whose parameters are a dictionary rather than an array.
      {"one-element array with a dictionary", "/Filter [/FlateDecode] /DecodeParms " + predictor,
       Deflate(rows)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The predictor belongs to the last filter of each chain. Applied to an earlier one, it would
    // take still deflated bytes for rows and the result would differ.
    EXPECT_EQ(Decode(MakeStream(c.dict, c.data)), "abcbcd");
  }

  // A DecodeParms array that is empty or ends before the chain gives the filters it does not
  // reach no parameters.
  struct Unreached {
    const char* name;
    std::string dict;
    std::string data;
    std::string expected;
  } unreached[] = {
      {"empty array, one name", "/Filter /FlateDecode /DecodeParms []", Deflate("abcbcd"), "abcbcd"},
      {"empty array, a chain", "/Filter [/Fl /Fl] /DecodeParms []", Deflate(Deflate("abcbcd")), "abcbcd"},
      {"empty array, a chain of three", "/Filter [/Fl /Fl /Fl] /DecodeParms []",
       Deflate(Deflate(Deflate("abcbcd"))), "abcbcd"},
      // The predictor's rows come out as hex digits, which the second filter reads.
      {"array shorter than the chain", "/Filter [/FlateDecode /AHx] /DecodeParms [" + predictor + "]",
       Deflate(rows), "\xAB\xCB\xCD"},
  };
  for (const Unreached& c : unreached) {
    SCOPED_TRACE(c.name);
    // In the last case the predictor yields the six characters "abcbcd", which AHx reads as the
    // hex pairs AB, CB and CD.
    EXPECT_EQ(Decode(MakeStream(c.dict, c.data)), c.expected);
  }
}

TEST_F(StreamData, EncodingRunsTheChainBackwardsAndSetsLength) {
  // Starts with valid data of other content, so the round trip below proves that the data was
  // replaced.
  IStreamObject* stream = MakeStream("/Filter [/FlateDecode /Fl]", Deflate(Deflate("old")));
  const std::string text(5000, 'z');
  ISmartPtr<IStream> input = MakeData(text);
  dom.EncodeStream(stream, input, nullptr);
  EXPECT_EQ(Decode(stream), text);
  EXPECT_EQ(stream->GetNumeric("Length")->GetReal(), static_cast<double>(stream->GetData()->GetSize()));
  // The 5000 equal letters must come out far smaller, which shows that the filters ran and the
  // text was not stored as it is.
  EXPECT_LT(stream->GetData()->GetSize(), 200u);

  IStreamObject* plain = MakeStream("", "old");
  ISmartPtr<IStream> raw = MakeData("new data");
  dom.EncodeStream(plain, raw, nullptr);
  EXPECT_EQ(ReadAll(plain->GetData().Get()), "new data");
  // "new data" has 8 bytes; the Length parsed with "old" was 3.
  EXPECT_EQ(plain->GetNumeric("Length")->GetUInt(), 8u);
}

TEST_F(StreamData, EmptyFilterArrayKeepsTheData) {
  IStreamObject* stream = MakeStream("/Filter []", "as is");
  ISmartPtr<IStream> out;
  dom.DecodeStream(stream, out, false);
  // An empty array counts as no filter at all, so the data is shared just as for a stream without
  // Filter.
  EXPECT_EQ(out.Get(), stream->GetData().Get());
  EXPECT_EQ(ReadAll(out.Get()), "as is");

  ISmartPtr<IStream> input = MakeData("kept");
  dom.EncodeStream(stream, input, nullptr);
  EXPECT_EQ(ReadAll(stream->GetData().Get()), "kept");
  // Length must follow the new data, from 5 for "as is" to 4 for "kept".
  EXPECT_EQ(stream->GetNumeric("Length")->GetUInt(), 4u);
}

TEST_F(StreamData, UnusableFilterEntriesAreErrors) {
  // The two directions have separate codes because they differ in reach: a chain of three filters
  // decodes but cannot be encoded, and a chain of four does neither.
  struct Case {
    const char* dict;
    int32_t decodeError;
    int32_t encodeError;
  } cases[] = {
      {"/Filter (FlateDecode)", ErrorInvalidFormat, ErrorInvalidFormat},
      {"/Filter 7", ErrorInvalidFormat, ErrorInvalidFormat},
      {"/Filter [/FlateDecode 5]", ErrorInvalidFormat, ErrorInvalidFormat},
      {"/Filter /NoSuchFilter", ErrorNotImplemented, ErrorNotImplemented},
      {"/Filter [/Fl /Fl /Fl]", 0, ErrorNotImplemented},
      {"/Filter [/Fl /Fl /Fl /Fl]", ErrorNotImplemented, ErrorNotImplemented},
  };
  // Deflated three times, so that the chain of three Fl filters really decodes and gives code 0.
  const std::string data = Deflate(Deflate(Deflate("x")));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dict);
    IStreamObject* stream = MakeStream(c.dict, data);
    EXPECT_EQ(DecodeError(stream), c.decodeError);
    // A failed encoding leaves the old data and Length in place.
    const IStream* before = stream->GetData().Get();
    EXPECT_EQ(EncodeError(stream, "new"), c.encodeError);
    if (c.encodeError) {
      EXPECT_EQ(stream->GetData().Get(), before);
      // Length still equals the size of the original data, not the 3 bytes of "new".
      EXPECT_EQ(stream->GetNumeric("Length")->GetUInt(), data.size());
    }
  }
}

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  // The high half comes first, so 0xAB gives "AB". Reading the bytes as unsigned keeps the index b
  // >> 4 within 0 to 15.
  for (unsigned char b : bytes) hex += {kDigits[b >> 4], kDigits[b & 15]};
  return hex;
}

// Runs the named filter of the engine over `input` in the encode direction.
std::string EncodeWith(const char* name, const std::string& input, Filters::CFilterParams& params) {
  // Filters are released through Destroy rather than delete, hence the custom deleter, which also
  // runs if Encode throws.
  std::unique_ptr<Filters::IFilter, void (*)(Filters::IFilter*)> filter(
      Filters::CreateFilter(AString(name)), [](Filters::IFilter* f) { f->Destroy(); });
  filter->SetParams(&params);
  ISmartPtr<IStream> in = MakeData(input);
  ISmartPtr<IStream> out = MakeData("");
  filter->Encode(in.Get(), out.Get());
  return ReadAll(out.Get());
}

std::string Jpeg(int width, int height) {
  Filters::CFilterParams params;
  params.SetInt(AString("Width"), width);
  params.SetInt(AString("Height"), height);
  // Three bytes per pixel. Casting width first makes the whole product size_t, so it is not
  // computed in int.
  return EncodeWith("DCTDecode", std::string(size_t(width) * height * 3, '\x80'), params);
}

TEST_F(StreamData, ImageFiltersAreBoundedAndCheckedByTheImageDictionary) {
  // 40 white rows of 16 pixels in fax coding.
  Filters::CFilterParams fax;
  // 16 one-bit pixels fill 2 bytes, so 40 rows need the 80 input bytes passed below.
  fax.SetInt(AString("Columns"), 16);
  fax.SetInt(AString("Rows"), 40);
  const std::string white = EncodeWith("CCITTFaxDecode", std::string(2 * 40, '\0'), fax);
  // Names no Rows, so the image dictionary's Height is what ends decoding: 10 of the 40 rows, or
  // 20 bytes.
  const std::string faxParams = " /Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 16 >>";
  struct Case {
    const char* name;
    std::string dict;
    std::string data;
    int32_t error;
    size_t size;
  } cases[] = {
      // The file's own size decides; the dictionary's only bounds it.
      {"JPEG larger than the dictionary", "/Width 1 /Height 1 /BitsPerComponent 8 /Filter /DCTDecode",
       Jpeg(213, 5), 0, 213 * 5 * 3},
      {"JPEG smaller than the dictionary", "/Width 200 /Height 100 /Filter /DCTDecode", Jpeg(1, 1), 0, 3},
      {"JPEG at a depth of 1", "/Width 1 /Height 1 /BitsPerComponent 1 /Filter /DCTDecode", Jpeg(1, 1),
       ErrorInvalidFormat, 0},
      {"dictionary beyond the pixel limit", "/Width 30000 /Height 30000 /Filter /DCT", Jpeg(1, 1),
       ErrorOutOfMemory, 0},
      {"fax rows stop at the image's height", "/Width 16 /Height 10 /BitsPerComponent 1" + faxParams, white,
       0, 10 * 2},
      {"fax rows in a chain", "/Height 10 /Filter [/AHx /CCF] /DecodeParms [null << /K -1 /Columns 16 >>]",
       Hex(white) + ">", 0, 10 * 2},
      {"fax at a depth of 8", "/Width 16 /Height 10 /BitsPerComponent 8" + faxParams, white,
       ErrorInvalidFormat, 0},
      {"fax image mask of stray depth 8", "/ImageMask true /BitsPerComponent 8 /Height 10" + faxParams, white,
       0, 10 * 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IStreamObject* stream = MakeStream(c.dict, c.data);
    // Stays empty when Decode throws, which is why the failing cases expect size 0. The JPEG of
    // 213 by 5 pixels gives 3195 bytes although its dictionary says 1 by 1.
    std::string out;
    int32_t error = 0;
    try {
      out = Decode(stream);
    } catch (const IException& e) {
      error = e.GetCode();
    }
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(out.size(), c.size);
  }
}

// Encoder parameters of a grey JPEG 2000 image ("Gray" is read as a boolean).
class CGreyJpxParams : public Filters::CFilterParams {
 public:
  // Answers true for "Gray" whatever the fallback is; other names go to the base class.
  bool GetBool(const AString& name, bool fallback) override {
    return name == AString("Gray") ? true : Filters::CFilterParams::GetBool(name, fallback);
  }
};

TEST_F(StreamData, JpxPaletteGivesIndicesUnderAnIndexedColourSpace) {
  // A lossless grey JP2 of indices, with a palette of its own: index i is (i, 255 - i, i / 2).
  std::string indices;
  // The cast keeps the low eight bits, so i = 37 gives 259 - 256 = 3. As 7 is odd, 256 successive
  // steps reach all 256 indices, and the 1024 pixels use each of them four times.
  for (int i = 0; i < 32 * 32; ++i) indices.push_back(static_cast<char>(i * 7));
  CGreyJpxParams params;
  params.SetInt(AString("Width"), 32);
  params.SetInt(AString("Height"), 32);
  params.SetInt(AString("Components"), 1);
  params.SetInt(AString("Quality"), 100);
  const std::string jp2 = Filters::ImageTools::WithPalette(EncodeWith("JPXDecode", indices, params));
  // Without a palette file the cases below would have nothing to decode, so the test stops here.
  ASSERT_FALSE(jp2.empty());
  std::string colours;
  for (char c : indices) {
    const auto i = static_cast<unsigned char>(c);
    // Mirrors the palette: index 200 becomes the bytes 200, 55, 100. The expected colours are thus
    // three times as long as the indices, 3072 bytes against 1024.
    colours += {static_cast<char>(i), static_cast<char>(255 - i), static_cast<char>(i / 2)};
  }
  struct Case {
    const char* name;
    std::string dict;
    // A reference to one of the strings built above, which outlive the table.
    const std::string& expected;
  } cases[] = {
      {"indexed colour space", "/ColorSpace [/Indexed /DeviceRGB 255 <00>] /Filter /JPXDecode", indices},
      {"no colour space", "/Filter /JPXDecode", colours},
      {"device colour space", "/ColorSpace /DeviceRGB /Filter /JPXDecode", colours},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Decode(MakeStream(c.dict, jp2)), c.expected);
  }
}

TEST_F(StreamData, StillEncryptedDataWithoutHandlerHasNoPlainForm) {
  IStreamObject* stream = MakeStream("", "secret");
  // Marks the data as encrypted by hand while the document has no security handler to decrypt it.
  stream->SetFlags(stream->GetFlags() | FlagEncrypted);
  ISmartPtr<IStream> raw;
  dom.GetRawStreamData(stream, raw);
  // The raw query reports the absent plain form by a null stream and does not throw, whereas
  // decoding the same stream is an error.
  EXPECT_EQ(raw.Get(), nullptr);
  EXPECT_EQ(DecodeError(stream), ErrorInvalidParam);
}

TEST_F(StreamData, ApplyFilterNeedsBothStreams) {
  IName* name = dom.GetStorage().CreateName("FlateDecode", true, false);
  ISmartPtr<IStream> in = MakeData(Deflate("abc"));
  ISmartPtr<IStream> none;
  try {
    // The output pointer is null here. Unlike DecodeStream, which fills a null pointer,
    // ApplyFilter must be handed an existing stream to write to.
    dom.ApplyFilter(name, nullptr, in, none, false, nullptr, nullptr);
    ADD_FAILURE() << "no error";
  } catch (const IException& e) {
    EXPECT_EQ(e.GetCode(), ErrorInvalidParam);
  }
  ISmartPtr<IStream> out = MakeData("");
  // Uses the same input again, so the refused call must have left it usable.
  dom.ApplyFilter(name, nullptr, in, out, false, nullptr, nullptr);
  EXPECT_EQ(ReadAll(out.Get()), "abc");
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
