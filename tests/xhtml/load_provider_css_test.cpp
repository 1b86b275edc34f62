#include "engine/xhtml/css/load_provider_css.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/streams/memory_stream.h"

namespace TQ::XHTML {
namespace {

ISmartPtr<IStream> StreamOf(const std::string& bytes) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream->Rewind();
  return stream;
}

std::string ReadAll(IStream* stream) {
  std::string bytes(static_cast<size_t>(stream->GetSize()), '\0');
  bytes.resize(stream->Read(bytes.data(), static_cast<uint32_t>(bytes.size())));
  return bytes;
}

// A cached stylesheet hands out its parsed sheet and, for a later load of its path, the stream it
// was read from from the start.
TEST(LoadProviderCss, KeepsTheParsedSheetAndItsStream) {
  const std::string text = "p { color: red } h1, h2 { margin: 0 }";
  ISmartPtr<IStream> stream = StreamOf(text);
  ISmartPtr<CLoadProviderCss> provider =
      ISmartPtr<CLoadProviderCss>::Adopt(CLoadProviderCss::Parse(stream.Get()));
  ASSERT_TRUE(provider);
  ILoadProvider* found = provider.Get();
  auto* css = dynamic_cast<ILoadProviderCss*>(found);
  ASSERT_NE(css, nullptr);
  ISmartPtr<CSS::CStylesheet> sheet = ISmartPtr<CSS::CStylesheet>::Adopt(css->GetStylesheet());
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->GetRuleCount(), 2u);
  for (int pass = 0; pass < 2; ++pass) {
    ISmartPtr<IStream> again = provider->Load(u"style.css", u"text/css");
    ASSERT_TRUE(again);
    EXPECT_EQ(ReadAll(again.Get()), text);
  }
  EXPECT_EQ(provider->FindLoaded(u"style.css"), nullptr);
  // The sheet outlives the provider for whoever holds it.
  provider.Reset();
  EXPECT_EQ(sheet->GetRuleCount(), 2u);
}

TEST(LoadProviderCss, NoStreamOrNoStylesheetGivesNoProvider) {
  EXPECT_EQ(CLoadProviderCss::Parse(nullptr), nullptr);
  ISmartPtr<IStream> empty = StreamOf("");
  EXPECT_EQ(CLoadProviderCss::Parse(empty.Get()), nullptr);
}

}  // namespace
}  // namespace TQ::XHTML
