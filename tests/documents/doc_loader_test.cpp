// Document loaders: the host's loader turns the importer's requests into its handlers' events,
// and the single-page wrapper lets one page through whatever the loader it wraps says.

#include "engine/documents/doc_loader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/streams/memory_stream.h"
#include "samples/doc_loader.h"

namespace TQ {
namespace {

// Counts references but does not implement IStream. A resource handler can return it, since it
// returns IRefObject, and so it reaches the loader's check for a stream.
class CCounted final : public CRefCounter<IRefObject> {};

TEST(HostDocLoader, WithoutHandlersItHasNoResourcesAndGoesOn) {
  Sample::CDocLoader loader;
  EXPECT_EQ(loader.Load(u"style.css", u"text/css"), nullptr);
  EXPECT_EQ(loader.FindLoaded(u"style.css"), nullptr);
  // Null here, whereas the single-page wrapper further down answers with an empty string; a caller
  // has to cope with both.
  EXPECT_EQ(loader.GetDocumentPath(), nullptr);
  EXPECT_EQ(loader.GetDocumentName(), nullptr);
  EXPECT_TRUE(loader.OnLink(u"other.html"));
  EXPECT_TRUE(loader.OnPage(0));
  EXPECT_TRUE(loader.OnPage(1000));
}

TEST(HostDocLoader, EventsReachEveryHandlerAndTheLastAnswerCounts) {
  Sample::CDocLoader loader;
  std::vector<std::u16string> asked;
  ISmartPtr<CMemoryStream> css = CMemoryStream::Create();
  // Notes the path and type of each request, then answers with a stream, a non-stream object or
  // nothing, one for each outcome Load has to deal with.
  loader.AddResourceHandler([&](const char16_t* path, const char16_t* type) -> ISmartPtr<IRefObject> {
    asked.push_back(std::u16string(path) + u" " + type);
    if (std::u16string(path) == u"style.css") return ISmartPtr<IRefObject>(css.Get());
    if (std::u16string(path) == u"odd") return MakeRef<CCounted>();
    return nullptr;
  });
  ISmartPtr<IStream> stream = loader.Load(u"style.css", u"text/css");
  // The very object the handler returned must come back, not a copy or a wrapper.
  EXPECT_EQ(stream.Get(), static_cast<IStream*>(css.Get()));
  EXPECT_EQ(loader.Load(u"missing.png", u"image/*"), nullptr);
  EXPECT_EQ(loader.Load(u"odd", u"*/*"), nullptr) << "an object that is no stream is no resource";
  EXPECT_EQ(asked, (std::vector<std::u16string>{u"style.css text/css", u"missing.png image/*", u"odd */*"}));

  std::vector<std::u16string> links;
  loader.AddLinkHandler([&](const char16_t* target) {
    links.push_back(target);
    return true;
  });
  // The handlers disagree on purpose. A rule that one consent is enough would return true here;
  // the last handler's false counts, and the recorded link shows that the first was asked too.
  loader.AddLinkHandler([&](const char16_t*) { return false; });
  EXPECT_FALSE(loader.OnLink(u"chapter2.html"));
  EXPECT_EQ(links, std::vector<std::u16string>{u"chapter2.html"});

  loader.AddPageHandler([](uint32_t pages) { return pages < 3; });
  // The handler gets the number unchanged: 2 < 3 goes on, 3 < 3 stops.
  EXPECT_TRUE(loader.OnPage(2));
  EXPECT_FALSE(loader.OnPage(3));
}

TEST(SinglePageLoader, OnePageIsGrantedAndResourcesComeFromTheInnerLoader) {
  XHTML::CSinglePageLoader bare(nullptr);
  EXPECT_EQ(bare.Load(u"a.css", u"text/css"), nullptr);
  EXPECT_EQ(bare.FindLoaded(u"a.css"), nullptr);
  // Building a std::u16string from a null pointer is undefined, so this relies on the wrapper
  // returning an empty string even without an inner loader.
  EXPECT_EQ(std::u16string(bare.GetDocumentPath()), u"");
  EXPECT_EQ(std::u16string(bare.GetDocumentName()), u"");
  EXPECT_FALSE(bare.OnLink(u"b.html"));
  EXPECT_TRUE(bare.OnPage(0));
  EXPECT_FALSE(bare.OnPage(1));
  // Refused although 0 was granted before: the answer depends on the page already let through, not
  // on the number alone. A loader therefore serves one load, and the second half of the test needs
  // a new one.
  EXPECT_FALSE(bare.OnPage(0));

  Sample::CDocLoader inner;
  ISmartPtr<CMemoryStream> image = CMemoryStream::Create();
  int pages = 0, links = 0;
  inner.AddResourceHandler(
      [&](const char16_t*, const char16_t*) { return ISmartPtr<IRefObject>(image.Get()); });
  // Both inner handlers answer the opposite of what the wrapper must say, and count their calls. A
  // forwarded question would show in the answer or in the count.
  inner.AddPageHandler([&](uint32_t) {
    ++pages;
    return false;
  });
  inner.AddLinkHandler([&](const char16_t*) {
    ++links;
    return true;
  });
  // The wrapper is given a bare pointer, so inner is declared first and destroyed last.
  XHTML::CSinglePageLoader single(&inner);
  EXPECT_EQ(single.Load(u"a.png", u"image/*").Get(), static_cast<IStream*>(image.Get()));
  EXPECT_TRUE(single.OnPage(0)) << "the inner loader is not asked";
  EXPECT_FALSE(single.OnPage(1));
  EXPECT_FALSE(single.OnLink(u"b.html"));
  EXPECT_EQ(pages, 0);
  EXPECT_EQ(links, 0);
}

}  // namespace
}  // namespace TQ
