#include "engine/xhtml/url_parts.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/text/utf8.h"
#include "tests/common/engine_error.h"
#include "tests/common/run_program.h"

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
}

// UTF-8 of the Basic Multilingual Plane, which is all the tables below hold.
WString Wide(const std::string& text) {
  WString out;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : 3;
    uint32_t code = length == 1 ? c : length == 2 ? c & 0x1F : c & 0x0F;
    for (size_t k = 1; k < length && i + k < text.size(); ++k) code = code << 6 | (text[i + k] & 0x3F);
    out += static_cast<char16_t>(code);
    i += length;
  }
  return out;
}

TEST(UrlParts, WebFormsResolveAsTheStandardLibraryJoins) {
  const std::pair<const char*, const char*> cases[] = {
      {"http://h.org/a/b/page.html", "../c/d.html"},
      {"http://h.org/a/b/page.html", "./x/./y.png"},
      {"http://h.org/a/page.html", "/img/a.png"},
      {"http://h.org/a/page.html", "../../../x.html"},
      {"https://h.org/a/page.html", "//cdn.org/s.css"},
      {"http://h.org/a/page.html", "q.html?x=1&y=2#f"},
      {"http://h.org/a/page.html", "sub/"},
      {"http://h.org/a/page.html", "https://o.org/z/\u00FCber.html"},
      {"https://H.Org:8443/x/y/", "z.html#top"},
  };
  std::string script =
      "import sys\nfrom urllib.parse import urljoin\nfor b, r in zip(sys.argv[1::2], sys.argv[2::2]):\n"
      "    print(urljoin(b, r))\n";
  std::vector<std::string> args = {"python3", "-c", script};
  for (const auto& [base, reference] : cases) {
    args.push_back(base);
    args.push_back(reference);
  }
  const Testing::ProgramResult peer = Testing::RunProgram(args);
  ASSERT_EQ(peer.status, 0) << peer.output;
  size_t at = 0;
  for (const auto& [base, reference] : cases) {
    SCOPED_TRACE(reference);
    const size_t end = peer.output.find('\n', at);
    ASSERT_NE(end, std::string::npos);
    const std::string expected = peer.output.substr(at, end - at);
    at = end + 1;
    const CUrlParts folder = CUrlParts(Wide(base), nullptr).GetFolder();
    EXPECT_EQ(Narrow(CUrlParts(Wide(reference), &folder).ToString(false)), expected);
  }
}

TEST(UrlParts, BookReferencesTakeTheBaseRootAndDecimalNumbers) {
  struct Case {
    const char16_t* text;
    const char* joined;
  };
  const Case cases[] = {
      {u"kindle:pos:fid:0001:off:000000000A", "\\\\tq\\mobi\\p?1#10"},
      {u"KINDLE:POS:FID:00VV:OFF:0000000000", "\\\\tq\\mobi\\p?1023#0"},
      {u"kindle:embed:0003", "\\\\tq\\mobi\\e?3"},
      {u"kindle:flow:0010?mime=text/css", "\\\\tq\\mobi\\f?32"},
      {u"kindle:other:12?q#keep", "#keep"},
  };
  const CUrlParts base(WString(u"\\\\tq\\mobi\\"), nullptr);
  ASSERT_EQ(Narrow(base.GetRoot()), "\\\\tq\\mobi");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.joined);
    const CUrlParts parts(WString(c.text), &base);
    EXPECT_FALSE(parts.HasScheme());
    EXPECT_EQ(Narrow(parts.ToString(false)), c.joined);
  }
  EXPECT_EQ(Narrow(CUrlParts(WString(u"kindle:embed:0003"), nullptr).ToString(false)), "\\e?3");
}

TEST(UrlParts, ComparesAndMeasuresDepth) {
  const auto url = [](const char16_t* text) { return CUrlParts(WString(text), nullptr); };
  EXPECT_TRUE(url(u"HTTPS://h/x").IsWeb());
  EXPECT_FALSE(url(u"ftp://h/x").IsWeb());
  EXPECT_FALSE(url(u"C:\\x").IsWeb());
  EXPECT_TRUE(url(u"http://Host.ORG/a").SameRoot(url(u"ftp://host.org/b")));
  EXPECT_FALSE(url(u"http://h/A").SameSegments(url(u"http://h/a")));
  EXPECT_FALSE(url(u"http://h/a/").SameSegments(url(u"http://h/a")));

  struct Case {
    const char16_t* a;
    const char16_t* b;
    bool equivalent;
    bool equals;
  };
  const Case cases[] = {
      {u"http://H.org/a/b.html#x", u"https://h.ORG/a/b.html?q", true, false},
      {u"http://h.org/a/?q", u"http://h.org/a?q#f", true, true},
      {u"ftp://h.org/a", u"mailto:h.org/a", true, true},
      {u"http://h.org/a", u"ftp://h.org/a", false, false},
      {u"http://h.org/a", u"http://h.org/A", false, false},
      {u"http://h.org/a", u"http://g.org/a", false, false},
      {u"C:\\dir\\f.html", u"c:/dir/f.html", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Narrow(WString(c.a)) + " vs " + Narrow(WString(c.b)));
    EXPECT_EQ(url(c.a).Equivalent(url(c.b)), c.equivalent);
    EXPECT_EQ(url(c.b).Equivalent(url(c.a)), c.equivalent);
    EXPECT_EQ(url(c.a).Equals(url(c.b)), c.equals);
  }

  const CUrlParts page = url(u"\\\\tq\\epub\\OEBPS\\text\\ch1.html");
  struct Depth {
    const char16_t* text;
    int32_t depth;
  };
  const Depth depths[] = {
      {u"\\\\tq\\epub\\OEBPS\\text\\ch2.html", 0},
      {u"\\\\tq\\epub\\OEBPS\\text\\img\\a.png", 1},
      {u"\\\\tq\\epub\\OEBPS\\text\\a\\b\\c.png", 2},
      {u"\\\\tq\\epub\\OEBPS\\css\\s.css", -1},
      {u"\\\\tq\\epub\\OEBPS\\s.css", -1},
  };
  for (const Depth& d : depths) {
    SCOPED_TRACE(Narrow(WString(d.text)));
    EXPECT_EQ(url(d.text).DepthBelow(page), d.depth);
  }
  EXPECT_EQ(CUrlParts().DepthBelow(page), -1);
}

TEST(UrlParts, EscapesAndUnescapesEachPart) {
  CUrlParts parts(WString(u"http://h.org/caf\u00E9 menu/a b.html?x=1 2&&y=\u00FC#sec tion"), nullptr);
  parts.Escape();
  EXPECT_EQ(Narrow(parts.ToString(false)),
            "http://h.org/caf%C3%A9%20menu/a%20b.html?x=1%202&y=%C3%BC#sec%20tion");
  parts.Unescape();
  EXPECT_EQ(Segments(parts), "caf\u00E9 menu|a b.html");
  EXPECT_EQ(Narrow(parts.GetQuery()), "x=1 2&y=\u00FC");
  EXPECT_EQ(Narrow(parts.GetFragment()), "sec tion");

  // Escapes decoded into delimiters are escaped again, not taken as delimiters.
  CUrlParts marks(WString(u"http://h.org/a%23b%3Fc.html#f%23g"), nullptr);
  marks.Unescape();
  EXPECT_EQ(Segments(marks), "a#b?c.html");
  marks.Escape();
  EXPECT_EQ(Narrow(marks.ToString(false)), "http://h.org/a%23b%3Fc.html#f%23g");
  EXPECT_NO_THROW(CUrlParts().Escape());
}

}  // namespace
}  // namespace TQ
