#include "engine/xhtml/url_parts.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/text/utf8.h"
#include "tests/common/engine_error.h"

namespace TQ {
namespace {

std::string Narrow(const WString& text) {
  return Utf16ToUtf8<std::string>(std::u16string_view(text.data(), text.size()));
}

std::string Segments(const CUrlParts& parts) {
  std::string out;
  for (const WString& segment : parts.GetSegments()) out += (out.empty() ? "" : "|") + Narrow(segment);
  return out;
}

TEST(UrlParts, SplitsResolvesAndJoins) {
  struct Case {
    const char16_t* text;
    const char16_t* base;  // resolved against this one's folder
    const char* scheme;
    const char* root;
    const char* segments;
    const char* joined;  // fragment omitted
  };
  const Case cases[] = {
      {u"HTTP://Host.Org:8080/a/b/../c.html?x=1#top", nullptr, "http://", "Host.Org:8080", "a|c.html",
       "http://Host.Org:8080/a/c.html?x=1"},
      {u"ftp://me:secret@host/dir/f.txt", nullptr, "ftp://", "host", "dir|f.txt", "ftp://host/dir/f.txt"},
      {u"ftp://me:secret@host", nullptr, "ftp://", "me:secret@host", "", "ftp://me:secret@host"},
      {u"C:\\dir\\sub\\..\\file.html", nullptr, "", "C:", "dir|file.html", "C:\\dir\\file.html"},
      {u"images/a.png", u"\\\\tq\\epub\\OEBPS\\text\\ch1.html", "", "\\\\tq\\epub", "OEBPS|text|images|a.png",
       "\\\\tq\\epub\\OEBPS\\text\\images\\a.png"},
      {u"../css/s.css", u"\\\\tq\\epub\\OEBPS\\text\\ch1.html", "", "\\\\tq\\epub", "OEBPS|css|s.css",
       "\\\\tq\\epub\\OEBPS\\css\\s.css"},
      {u"/images/a.png", u"http://h.org/a/page.html", "http://", "h.org", "images|a.png",
       "http://h.org/images/a.png"},
      {u"//cdn.example.com/x.js", nullptr, "http://", "cdn.example.com", "x.js",
       "http://cdn.example.com/x.js"},
      {u"//cdn.example.com/x.js", u"https://h.org/p.html", "https://", "cdn.example.com", "x.js",
       "https://cdn.example.com/x.js"},
      {u"http://h.org/dir/", nullptr, "http://", "h.org", "dir|", "http://h.org/dir/"},
      {u"relative.html", nullptr, "", "", "", ""},
      {u"abcdefghijk:x", nullptr, "", "", "", ""},
      {u"mailto:someone@example.com", nullptr, "mailto:", "someone@example.com", "",
       "mailto:someone@example.com"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(WString(c.text)));
    CUrlParts base;
    if (c.base) base = CUrlParts(WString(c.base), nullptr).GetFolder();
    const CUrlParts parts(WString(c.text), c.base ? &base : nullptr);
    EXPECT_EQ(Narrow(parts.GetScheme()), c.scheme);
    EXPECT_EQ(parts.HasScheme(), *c.scheme != 0);
    EXPECT_EQ(Narrow(parts.GetRoot()), c.root);
    EXPECT_EQ(Segments(parts), c.segments);
    EXPECT_EQ(Narrow(parts.ToString(true)), c.joined);
  }
  const CUrlParts withUser(WString(u"ftp://me:secret@host/f"), nullptr);
  EXPECT_EQ(Narrow(withUser.GetUser()), "me");
  EXPECT_EQ(Narrow(withUser.GetPassword()), "secret");
  EXPECT_EQ(Narrow(CUrlParts(WString(u"http://h/p#frag"), nullptr).ToString(false)), "http://h/p#frag");
}

TEST(UrlParts, NormalizedTextIsSevenBit) {
  struct Case {
    const char16_t* text;
    const char* normalized;
  };
  const Case cases[] = {
      {u"http://x/\u00E9 \u00E4", "http://x/%C3%A9%20%C3%A4"},
      {u"HTTP://EXAMPLE.com/A b?q=\u00FC#f", "http://example.com/A%20b?q=%C3%BC#f"},
      {u"ftp://me:pw@host/f", "ftp://me:pw@host/f"},
      {u"mailto:J\u00FCrgen@example.com", "mailto:J%C3%BCrgen@example.com"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.normalized);
    EXPECT_EQ(Narrow(CUrlParts(WString(c.text), nullptr).Normalized()), c.normalized);
  }
  EXPECT_EQ(Testing::ErrorOf([] { CUrlParts(WString(u"kindle:pos:fid:0001:off:000000000A"), nullptr); }),
            ErrorNotImplemented);
  EXPECT_EQ(Testing::ErrorOf([] { CUrlParts().Escape(); }), ErrorNotImplemented);
}

}  // namespace
}  // namespace TQ
