/*
 * Checks how a filter is chosen by name, which way data passes through the crypt and LZ77 filters,
 * and how filter parameters answer lookups. CreateFilter hands its caller a filter that must be
 * ended with Destroy, which FilterHolder does when the test leaves its scope. Input and output are
 * memory streams whose position matters, since some checks depend on where reading begins. Engine
 * errors arrive as IException and are compared by code.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/pdf/filters/crypt_filter.h"
#include "engine/pdf/filters/fax/ccitt_fax_filter.h"
#include "engine/pdf/filters/filter_factory.h"
#include "engine/pdf/filters/flate/flate_filter.h"
#include "engine/pdf/filters/flate/lz77_filter.h"
#include "engine/pdf/filters/flate/lzw_filter.h"
#include "engine/pdf/filters/jbig2/jbig2_filter.h"
#include "engine/pdf/filters/jpeg/dct_filter.h"
#include "engine/pdf/filters/jpx/jpx_filter.h"
#include "engine/pdf/filters/params/filter_params.h"
#include "engine/pdf/filters/simple/ascii85_filter.h"
#include "engine/pdf/filters/simple/ascii_hex_filter.h"
#include "engine/pdf/filters/simple/run_length_filter.h"
#include "tests/common/engine_error.h"
#include "tests/pdf/filters/filter_test_util.h"

namespace TQ {
namespace Filters {
namespace {

using TestUtil::FilterHolder;
using TestUtil::MakeStream;
using TestUtil::ReadAll;

using ::TQ::Testing::ErrorOf;

// Meant for names that should be refused, where CreateFilter throws before Destroy is reached. If
// a filter does come back it is still ended, so a failed expectation leaves nothing behind.
void CreateAndDestroy(const AString& name) { CreateFilter(name)->Destroy(); }

TEST(FilterFactoryTest, NamesSelectFilterByTheirTestedCharacters) {
  // Refused has two uses: in the table it marks names that must raise an error, and in the cast
  // chain it stands for a filter of none of the listed classes.
  enum Made { Flate, Crypt, Hex, A85, Fax, Dct, Jbig2, Jpx, Lzw, RunLength, Refused };
  struct Case {
    const char* name;
    Made made;
  } cases[] = {
      {"FlateDecode", Flate}, {"Fl", Flate},         {"F", Flate},          {"Fancy", Flate},
      {"Crypt", Crypt},       {"ASCIIHexDecode", Hex}, {"AHx", Hex},        {"ASCII85Decode", A85},
      {"A85", A85},           {"CCITTFaxDecode", Fax}, {"CCF", Fax},
      // Only the exact name selects the crypt filter; other names beginning with C are fax data.
      {"Cryptic", Fax},       {"DCTDecode", Dct},    {"DCT", Dct},          {"JBIG2Decode", Jbig2},
      {"JPXDecode", Jpx},     {"LZWDecode", Lzw},    {"LZW", Lzw},          {"RunLengthDecode", RunLength},
      {"RL", RunLength},
      // Names that select no filter.
      {"A", Refused},         {"J", Refused},        {"X", Refused},        {"flateDecode", Refused},
      {"", Refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Refused names leave the loop here. Below this point c.made names a real filter, so a cast
    // chain that ends in Refused can't match it and the check fails.
    if (c.made == Refused) {
      EXPECT_EQ(ErrorOf([&] { CreateAndDestroy(AString(c.name)); }), ErrorNotImplemented);
      continue;
    }
    FilterHolder filter(CreateFilter(AString(c.name)));
    ASSERT_NE(filter.Get(), nullptr);
    IFilter* f = filter.Get();
    // The first cast that succeeds decides. If one of these classes came to derive from another,
    // it would have to be tested before its base, or it would be reported as the base.
    const Made made = dynamic_cast<CFlateFilter*>(f)        ? Flate
                      : dynamic_cast<CCryptFilter*>(f)      ? Crypt
                      : dynamic_cast<CASCIIHexFilter*>(f)   ? Hex
                      : dynamic_cast<CASCII85Filter*>(f)    ? A85
                      : dynamic_cast<CCCITTFaxFilter*>(f)   ? Fax
                      : dynamic_cast<CDCTFilter*>(f)        ? Dct
                      : dynamic_cast<CJbig2Filter*>(f)      ? Jbig2
                      : dynamic_cast<CJPXFilter*>(f)        ? Jpx
                      : dynamic_cast<CLZWFilter*>(f)        ? Lzw
                      : dynamic_cast<CRunLengthFilter*>(f)  ? RunLength
                                                            : Refused;
    EXPECT_EQ(made, c.made);
  }
}

TEST(FilterFactoryTest, RefusedNameIsLoggedWhenLoggingIsOn) {
  // The threadsafe style starts the test program again for the child and runs this test up to
  // EXPECT_EXIT, so the child meets the log settings in a fresh process that earlier tests have
  // not touched.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  namespace fs = std::filesystem;
  // mkdtemp replaces the six X characters in place, so the string must be writable; afterwards it
  // holds the path of the real folder.
  std::string pattern = (fs::temp_directory_path() / "tq-filters-log-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  // Without a log file the lines go to standard error.
  std::ofstream(fs::path(pattern) / "PDFOrvaneSDK13.LogConfig") << "loglevel:1;";
  ::setenv("TQ_LOCAL_FOLDER", pattern.c_str(), 1);
  // The child exits with 0 only through the catch block; an accepted name would reach exit code 1.
  // The pattern is matched against what the child wrote to standard error.
  EXPECT_EXIT(
      {
        try {
          CreateFilter(AString("X9"));
        } catch (const IException&) {
          std::exit(0);
        }
        std::exit(1);
      },
      testing::ExitedWithCode(0), "TQ: Filter X9 non implemented\\.\n");
  ::unsetenv("TQ_LOCAL_FOLDER");
  // With an error code, remove_all reports a failed cleanup without throwing, so it can't fail the
  // test.
  std::error_code ec;
  fs::remove_all(pattern, ec);
}

TEST(FilterFactoryTest, CryptFilterPassesDataThroughBothWays) {
  FilterHolder filter(CreateFilter(AString("Crypt")));
  ISmartPtr<IStream> in = MakeStream("plain bytes");
  // Offset 6 lies just behind "plain ", so the two starting points give different results: 11
  // bytes from the start, 5 from the position.
  in->Seek(6, SeekFromStart);
  ISmartPtr<IStream> decoded = TestUtil::EmptyStream();
  filter->Decode(in.Get(), decoded.Get());
  EXPECT_EQ(ReadAll(decoded.Get()), "plain bytes");  // decoding reads from the start

  // Decoding moved the position of the shared input, so it has to be set again.
  in->Seek(6, SeekFromStart);
  ISmartPtr<IStream> encoded = TestUtil::EmptyStream();
  filter->Encode(in.Get(), encoded.Get());
  EXPECT_EQ(ReadAll(encoded.Get()), "bytes");  // encoding reads from the position
}

TEST(FilterFactoryTest, DirectionAFilterLacksRaisesNotImplemented) {
  CLZ77Filter* lz77 = new CLZ77Filter();
  // The holder ends the filter on every way out, including the early return that FAIL makes.
  FilterHolder holder(lz77);
  ISmartPtr<IStream> in = MakeStream("abc");
  ISmartPtr<IStream> out = TestUtil::EmptyStream();
  try {
    lz77->Encode(in.Get(), out.Get());
    FAIL() << "encoding LZ77 must fail";
  } catch (const IException& e) {
    EXPECT_EQ(e.GetCode(), ErrorNotImplemented);
  }
}

TEST(FilterParamsTest, MapAnswersStoredValuesAndDefaults) {
  CFilterParams params;
  // The defaults 7 and true differ from what an empty map might make up, such as 0 or false, so
  // they must come from the caller.
  EXPECT_EQ(params.GetInt(AString("Columns"), 7), 7);
  EXPECT_TRUE(params.GetBool(AString("BlackIs1"), true));

  params.SetInt(AString("Columns"), 3);
  params.SetInt(AString("Columns"), 5);  // overwrites
  params.SetInt(AString("EndOfBlock"), 1);
  EXPECT_EQ(params.GetInt(AString("Columns"), 7), 5);
  EXPECT_EQ(params.GetInt(AString("Column"), 7), 7);  // names match exactly, not by prefix
  EXPECT_EQ(params.GetInt(AString("columns"), 7), 7);
  // An entry made by SetInt answers GetBool with false, whatever its integer.
  EXPECT_FALSE(params.GetBool(AString("EndOfBlock"), true));
  // An integer entry is no stream: the answer is null, not an error.
  EXPECT_EQ(params.GetStreamValue(AString("Columns")).Get(), nullptr);
}

// A filter without parameters reads every value as absent: Flate with its defaults inflates
// without a predictor.
TEST(FilterParamsTest, FilterWithoutParamsUsesDefaults) {
  FilterHolder flate(CreateFilter(AString("FlateDecode")));
  ISmartPtr<IStream> plain = MakeStream("no predictor here");
  ISmartPtr<IStream> packed = TestUtil::EmptyStream();
  flate->Encode(plain.Get(), packed.Get());
  // Encode ran before any SetParams call, and Decode runs after an explicit null, so both ways of
  // having no parameters are covered.
  flate->SetParams(nullptr);
  ISmartPtr<IStream> out = TestUtil::EmptyStream();
  flate->Decode(packed.Get(), out.Get());
  EXPECT_EQ(ReadAll(out.Get()), "no predictor here");
}

}  // namespace
}  // namespace Filters
}  // namespace TQ
