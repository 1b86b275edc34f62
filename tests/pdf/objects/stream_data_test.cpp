#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory_stream.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/stream_reader.h"
#include "tests/pdf/objects/test_dom.h"

namespace TQ {
namespace PDF {
namespace {

using Test::MakeData;
using Test::ReadAll;

std::string Deflate(const std::string& data) {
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
    const std::string text =
        "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream\n";
    CStreamReader reader(MakeData(text).Get(), &dom.GetStorage());
    IObject* object = reader.ParseObject(false);
    EXPECT_EQ(object->GetType(), ObjectStream);
    return static_cast<IStreamObject*>(object);
  }

  std::string Decode(IStreamObject* stream) {
    ISmartPtr<IStream> out;
    dom.DecodeStream(stream, out, false);
    return ReadAll(out.Get());
  }

  int32_t DecodeError(IStreamObject* stream) {
    try {
      Decode(stream);
    } catch (const IException& e) {
      return e.GetCode();
    }
    return 0;
  }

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
    EXPECT_EQ(Decode(MakeStream(c.dict, c.data)), c.expected);
  }
}

TEST_F(StreamData, EncodingRunsTheChainBackwardsAndSetsLength) {
  IStreamObject* stream = MakeStream("/Filter [/FlateDecode /Fl]", Deflate(Deflate("old")));
  const std::string text(5000, 'z');
  ISmartPtr<IStream> input = MakeData(text);
  dom.EncodeStream(stream, input, nullptr);
  EXPECT_EQ(Decode(stream), text);
  EXPECT_EQ(stream->GetNumeric("Length")->GetReal(), static_cast<double>(stream->GetData()->GetSize()));
  EXPECT_LT(stream->GetData()->GetSize(), 200u);

  IStreamObject* plain = MakeStream("", "old");
  ISmartPtr<IStream> raw = MakeData("new data");
  dom.EncodeStream(plain, raw, nullptr);
  EXPECT_EQ(ReadAll(plain->GetData().Get()), "new data");
  EXPECT_EQ(plain->GetNumeric("Length")->GetUInt(), 8u);
}

TEST_F(StreamData, EmptyFilterArrayKeepsTheData) {
  IStreamObject* stream = MakeStream("/Filter []", "as is");
  ISmartPtr<IStream> out;
  dom.DecodeStream(stream, out, false);
  EXPECT_EQ(out.Get(), stream->GetData().Get());
  EXPECT_EQ(ReadAll(out.Get()), "as is");

  ISmartPtr<IStream> input = MakeData("kept");
  dom.EncodeStream(stream, input, nullptr);
  EXPECT_EQ(ReadAll(stream->GetData().Get()), "kept");
  EXPECT_EQ(stream->GetNumeric("Length")->GetUInt(), 4u);
}

TEST_F(StreamData, UnusableFilterEntriesAreErrors) {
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
      EXPECT_EQ(stream->GetNumeric("Length")->GetUInt(), data.size());
    }
  }
}

TEST_F(StreamData, StillEncryptedDataWithoutHandlerHasNoPlainForm) {
  IStreamObject* stream = MakeStream("", "secret");
  stream->SetFlags(stream->GetFlags() | FlagEncrypted);
  ISmartPtr<IStream> raw;
  dom.GetRawStreamData(stream, raw);
  EXPECT_EQ(raw.Get(), nullptr);
  EXPECT_EQ(DecodeError(stream), ErrorInvalidParam);
}

TEST_F(StreamData, ApplyFilterNeedsBothStreams) {
  IName* name = dom.GetStorage().CreateName("FlateDecode", true, false);
  ISmartPtr<IStream> in = MakeData(Deflate("abc"));
  ISmartPtr<IStream> none;
  try {
    dom.ApplyFilter(name, nullptr, in, none, false, nullptr, nullptr);
    ADD_FAILURE() << "no error";
  } catch (const IException& e) {
    EXPECT_EQ(e.GetCode(), ErrorInvalidParam);
  }
  ISmartPtr<IStream> out = MakeData("");
  dom.ApplyFilter(name, nullptr, in, out, false, nullptr, nullptr);
  EXPECT_EQ(ReadAll(out.Get()), "abc");
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
