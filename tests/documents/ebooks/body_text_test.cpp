// The body text of HTML and XML documents as the e-book packages search it.

#include "engine/documents/body_text.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/errors.h"
#include "engine/foundation/xml/xml_document.h"
#include "tests/common/engine_error.h"
#include "tests/documents/ebooks/ebook_fixtures.h"

namespace TQ {
namespace {

using Testing::BookStream;
using Testing::Narrow;

// The flag chooses between reading the markup as XML and as HTML. The result is narrowed so that
// it can be compared with plain literals.
std::string BodyText(const std::string& markup, bool xml) {
  ISmartPtr<IStream> stream = BookStream(markup);
  return Narrow(MarkupTextWalker::Init(xml).LoadBodyText(stream.Get()));
}

TEST(BodyText, GathersTheBodyAsOneSpacedLine) {
  // Element borders and white space each count as a space, and a run of them gives one. So
  // "<p>a</p><p>b</p>" becomes " a b ", and <b> inside a word splits it. Comments and CDATA leave
  // no gap: "a" and "b" around them join to "ab". A document where no body text is found gives a
  // single space, not an empty string.
  struct Case {
    const char* name;
    bool xml;
    const char* markup;
    const char* text;
  } cases[] = {
      {"head left out", false, "<html><head><title>T</title></head><body><p>a</p><p>b</p></body></html>",
       " a b "},
      {"inline split", false, "<body><p>a<b>b</b>c</p></body>", " a b c "},
      {"breaks and tabs", false, "<body><p>one\r\ntwo\tthree\n\nfour</p></body>", " one two three four "},
      {"text of an xml body", true, "<doc><head>no</head><body><p>x  y</p><p>z</p></body></doc>", " x y z "},
      {"comment and cdata give nothing", true, "<doc><body><p>a<!-- c --><![CDATA[d]]>b</p></body></doc>",
       " ab "},
      {"BODY is not body", true, "<doc><BODY><p>hidden</p></BODY></doc>", " "},
      {"an empty body closes nothing", true, "<doc><body/><tail>after</tail></doc>", " "},
      {"text outside every body", true, "<doc><p>out</p><body><p>in</p></body><binary>QUFB</binary></doc>",
       " in "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BodyText(c.markup, c.xml), c.text);
  }
}

TEST(BodyText, WalksElementsAsStartAndEndEvents) {
  ISmartPtr<IStream> stream = BookStream("<a><b/>t<c>u</c></a>");
  XML::Document document;
  document.Load(stream.Get(), false);
  MarkupTextWalker walker = MarkupTextWalker::Init(true);
  walker.Start(document.GetRoot());
  std::string events;
  WString text;
  // Next returns the kind of event and puts the element's name or the text into its argument. In
  // the expected string 1 is a start, 2 an end and 3 a text, so <b/> gives "2:b" with no "1:b"
  // before it. Code that tracks open elements must not take such an end as closing something it
  // opened.
  for (MarkupWalkEvent event; (event = walker.Next(text)) != WalkEnd;)
    events += std::to_string(event) + ":" + Narrow(text) + " ";
  // An element without children only ends.
  EXPECT_EQ(events, "1:a 2:b 3:t 1:c 3:u 2:c 2:a ");
}

// The error sets these inputs apart from a document that has a root but no body, which gives a
// single space instead.
TEST(BodyText, ADocumentWithoutRootIsAFormatError) {
  ISmartPtr<IStream> empty = BookStream("");
  EXPECT_EQ(Testing::ErrorOf([&] { MarkupTextWalker::Init(true).LoadBodyText(empty.Get()); }),
            ErrorInvalidFormat);
  // A declaration alone is not empty input, yet it has no root element either.
  ISmartPtr<IStream> prolog = BookStream("<?xml version='1.0'?>");
  EXPECT_EQ(Testing::ErrorOf([&] { MarkupTextWalker::Init(true).LoadBodyText(prolog.Get()); }),
            ErrorInvalidFormat);
}

}  // namespace
}  // namespace TQ
