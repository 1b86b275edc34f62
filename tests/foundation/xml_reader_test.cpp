// Reading XML into the document tree: encodings, the declaration node, entities, what is never
// fetched, malformed and hostile input, and the node sequence against an independent parser.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/foundation/xml/xml_lite_reader.h"
#include "engine/os/system_tools.h"
#include "tests/common/heap_peak.h"

using namespace TQ;
using namespace TQ::XML;

namespace {

// Converts UTF-16 to UTF-8 so that expectations can be plain byte strings. A null pointer gives an
// empty string, which lets callers pass the value of an absent name or attribute straight in. A
// surrogate without its partner is not rejected but encoded as three bytes like other units of
// that range.
std::string Utf8(const char16_t* text) {
  std::string out;
  for (const char16_t* p = text; p && *p; ++p) {
    uint32_t c = *p;
    // Reading p[1] stays inside the string because *p is not the terminator; at worst p[1] is the
    // closing zero, which fails the range test. The pair D83D DE00 gives 0x10000 + (0x3D << 10) +
    // 0x200 = 0x1F600, and the ++p in that sum consumes the low half so that the loop does not
    // meet it again.
    if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF)
      c = 0x10000 + ((c - 0xD800) << 10) + (*++p - 0xDC00);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      // The shift binds tighter than the or. U+00E9 gives 0xC0 | 3 = C3, then 0x80 | 0x29 = A9.
      out.push_back(static_cast<char>(0xC0 | c >> 6));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | c >> 12));
      out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | c >> 18));
      out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// One line per node of the subtree, attributes sorted by name, adjacent texts merged (CDATA
// counts as text): the same form tests/foundation/xml_walk.py prints.
void Dump(const Node* node, std::string& out, std::string& text) {
  // Text is held back in the buffer shared by the whole recursion and written when some other node
  // or the end of an element arrives. That is how "b" followed by a CDATA section becomes one T
  // line. Empty text yields no line.
  auto flush = [&] {
    if (!text.empty()) out += "T " + text + "\n";
    text.clear();
  };
  switch (node->GetType()) {
    case XmlText:
    case XmlCData:
      text += Utf8(node->GetText());
      return;
    case XmlElement: {
      // Text gathered before this element belongs to the parent and has to be written ahead of the
      // S line.
      flush();
      std::vector<std::string> attributes;
      for (Attribute* a = node->GetFirstAttribute(); a; a = a->GetNext())
        attributes.push_back(Utf8(a->GetName()) + "=" + Utf8(a->GetValue()));
      // Sorting makes the dump independent of the order in the document; AttributeOrder below is
      // the walk that keeps it.
      std::sort(attributes.begin(), attributes.end());
      out += "S " + Utf8(node->GetName());
      for (auto& a : attributes) out += " " + a;
      out += "\n";
      for (Node* c = node->GetFirstChild(); c; c = c->GetNextSibling()) Dump(c, out, text);
      // Trailing text of this element must come out before its E line, or it would appear to
      // belong to the parent.
      flush();
      out += "E " + Utf8(node->GetName()) + "\n";
      return;
    }
    case XmlComment:
      flush();
      out += "C " + Utf8(node->GetText()) + "\n";
      return;
    case XmlProcessingInstruction:
      flush();
      // The data of a processing instruction is read as the attribute with a null name. If that
      // returns null, Utf8 turns it into nothing and the line ends in a blank.
      out += "P " + Utf8(node->GetName()) + " " + Utf8(node->GetAttribute(nullptr)) + "\n";
      return;
    // Other node types leave no line and do not flush, so the texts on either side of one still
    // merge.
    default:
      return;
  }
}

// The root should be a non-null element: Dump reads its type without a test, and a bare text node
// would stay in the pending buffer and be lost.
std::string DumpTree(const Node* root) {
  std::string out, text;
  Dump(root, out, text);
  return out;
}

std::string DumpTree(const Document& doc) { return DumpTree(doc.GetRoot()); }

// Turns the exception of a failed load into its code, with 0 for success. The document is the
// caller's, so whatever nodes a load left in it can still be examined afterwards.
EngineErrorCode LoadCode(Document& doc, const std::string& bytes) {
  try {
    doc.LoadFromText(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return 0;
  } catch (const IException& e) {
    return e.GetCode();
  }
}

// Runs the reader itself, to see the result code the document does not look at.
struct ReaderRun {
  // Must stay the first member: members are initialised in order of declaration, and root is
  // created by calling this document.
  Document doc;
  Node* root = doc.NewNode(XmlElement);
  int32_t code = 0;
  ReaderRun(const std::string& bytes, uint8_t options = 0) {
    IXmlReader* reader = OS::CSystemTools::Instance()->NewXmlReader();
    // The root made above receives the parsed tree and is what the tests dump. The extra element
    // passed as the third argument is not kept, so nothing put there can be checked.
    reader->Init(root, doc.GetDeclaration(), doc.NewNode(XmlElement), &doc);
    reader->SetOptions(options);
    // Failure arrives here as a negative return value, which is stored for the test to compare.
    code = reader->Parse(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
    reader->Destroy();
  }
};

// Processor time of this thread: what a hostile text costs, whatever else the machine runs.
std::chrono::nanoseconds ThreadTime() {
  timespec now{};
  // Two readings can be subtracted only when both come from the same thread. Time spent blocked is
  // not counted, so a limit checked with this clock bounds computation and not waiting.
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// The process id in the name keeps test runs that go on at the same time apart. Within one process
// the same name overwrites the earlier file, and the caller removes it.
std::string TempFile(const std::string& name, const std::string& bytes) {
  std::string path =
      (std::filesystem::temp_directory_path() / ("tq_xml_" + std::to_string(getpid()) + "_" + name)).string();
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // another program is given the path.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// Returns what the command wrote to standard output. The exit status is not reported, and a pipe
// that cannot be opened gives an empty string, so a command that fails shows up as a mismatch in
// the caller's comparison.
std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

}  // namespace

TEST(XmlReader, DecodesTheEncodingsOfTheText) {
  struct Case {
    const char* name;
    std::string bytes;
    std::u16string text;
  };
  // The UTF-16 text is full of zero bytes, hence its explicit length: 2 for the byte order mark
  // and 16 for eight code units. The two texts that start with a byte order mark have no
  // declaration, so the mark is their sole statement of the encoding.
  const Case cases[] = {
      {"latin1", std::string("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>caf\xE9</a>"), u"caf\u00E9"},
      {"utf16le_bom", std::string("\xFF\xFE<\0a\0>\0\xE9\0<\0/\0a\0>\0", 18), u"\u00E9"},
      {"shift_jis", std::string("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><a>\x82\xA0</a>"), u"\u3042"},
      {"utf8_bom", std::string("\xEF\xBB\xBF<a>\xC3\xA9</a>"), u"\u00E9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document doc;
    ASSERT_EQ(LoadCode(doc, c.bytes), 0);
    ASSERT_NE(doc.GetRoot()->GetFirstChild(), nullptr);
    EXPECT_EQ(std::u16string(doc.GetRoot()->GetFirstChild()->GetText()), c.text);
  }
}

TEST(XmlReader, TheDeclarationIsADeclarationNodeOfTheProlog) {
  Document doc;
  ASSERT_EQ(LoadCode(doc, "<?xml version=\"1.0\" encoding='UTF-8' standalone=\"yes\"?><a/>"), 0);
  ASSERT_NE(doc.GetProlog(), nullptr);
  Node* declaration = doc.GetProlog()->GetFirstChild();
  ASSERT_NE(declaration, nullptr);
  EXPECT_EQ(declaration->GetType(), XmlDeclaration);
  EXPECT_EQ(std::u16string(declaration->GetName()), u"xml");
  EXPECT_EQ(std::u16string(declaration->GetAttribute(u"version")), u"1.0");
  EXPECT_EQ(std::u16string(declaration->GetAttribute(u"encoding")), u"UTF-8");
  EXPECT_EQ(std::u16string(declaration->GetAttribute(u"standalone")), u"yes");
  Document none;
  ASSERT_EQ(LoadCode(none, "<a/>"), 0);
  EXPECT_EQ(none.GetProlog(), nullptr);
  // A target that only starts with "xml" is no declaration; UTF-16 text has one in its code units.
  Document sheet;
  ASSERT_EQ(LoadCode(sheet, "<?xml-stylesheet href=\"s.css\"?><a/>"), 0);
  // No prolog, an empty one, or one that starts with another kind of node are all accepted; what
  // matters is that no declaration node was made.
  EXPECT_TRUE(!sheet.GetProlog() || !sheet.GetProlog()->GetFirstChild() ||
              sheet.GetProlog()->GetFirstChild()->GetType() != XmlDeclaration);
  std::string wide("\xFF\xFE");
  // Each ASCII character followed by a zero byte is one little-endian UTF-16 unit, matching the FF
  // FE mark. The braces matter: with parentheses the character would be taken as a repeat count.
  for (char c : std::string("<?xml version=\"1.0\"?><a/>")) wide += std::string{c, '\0'};
  Document utf16;
  ASSERT_EQ(LoadCode(utf16, wide), 0);
  ASSERT_NE(utf16.GetProlog(), nullptr);
  ASSERT_NE(utf16.GetProlog()->GetFirstChild(), nullptr);
  EXPECT_EQ(utf16.GetProlog()->GetFirstChild()->GetType(), XmlDeclaration);
  EXPECT_EQ(std::u16string(utf16.GetProlog()->GetFirstChild()->GetAttribute(u"version")), u"1.0");
}

TEST(XmlReader, ExpandsInternalEntitiesAndNeverLoadsExternalOnes) {
  Document doc;
  ASSERT_EQ(LoadCode(doc, "<!DOCTYPE a [<!ENTITY e \"in&#x41;\">]><a>x&e;y</a>"), 0);
  // The character reference &#x41; inside the entity's value becomes "A", so x, inA and y join
  // into a single text line.
  EXPECT_EQ(DumpTree(doc), "S a\nT xinAy\nE a\n");

  const std::string secret = TempFile("secret.txt", "SECRET-CONTENT");
  // The same file is named once as a URL and once as a bare path. For each, a general entity is
  // used in the content and a parameter entity inside the document type. The result codes are not
  // compared: both refusing the text and dropping the reference pass, as long as the file's
  // content is not in the tree.
  for (const std::string& uri : {"file://" + secret, secret}) {
    SCOPED_TRACE(uri);
    ReaderRun run("<!DOCTYPE a [<!ENTITY e SYSTEM \"" + uri + "\">]><a>&e;</a>");
    EXPECT_EQ(DumpTree(run.root).find("SECRET"), std::string::npos);
    ReaderRun parameter("<!DOCTYPE a [<!ENTITY % p SYSTEM \"" + uri + "\"> %p;]><a/>");
    EXPECT_EQ(DumpTree(parameter.root).find("SECRET"), std::string::npos);
  }
  std::filesystem::remove(secret);
}

TEST(XmlReader, ADtdOnALoopbackServerGetsNoConnection) {
  int server = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(server, 0);
  // Zero initialisation leaves the port at 0, which asks the system for a free one; getsockname
  // below then tells which it chose.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t length = sizeof address;
  getsockname(server, reinterpret_cast<sockaddr*>(&address), &length);
  // Listening is enough for the kernel to complete a connection and queue it without an accept
  // call. An attempt made during the parses below would therefore still be waiting in the queue
  // when the test looks.
  ASSERT_EQ(listen(server, 4), 0);
  const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/x.dtd";
  for (uint8_t options : {uint8_t(0), uint8_t(XmlKeepDocType), uint8_t(XmlMathML3Dtd)}) {
    ReaderRun run("<!DOCTYPE a SYSTEM \"" + url + "\" [<!ENTITY e SYSTEM \"" + url + "\">]><a>&e;</a>",
                  options);
  }
  // With an empty queue a blocking accept would hang the test; in this mode it fails at once, and
  // that failure is the proof that nobody connected.
  fcntl(server, F_SETFL, O_NONBLOCK);
  EXPECT_LT(accept(server, nullptr, nullptr), 0);
  close(server);
}

TEST(XmlReader, MalformedAndHostileInputEndWithTheFailureCode) {
  // Nine levels of ten references each over "lol" stand for 10^9 copies, about 3 GB of text, from
  // an input of well under 1 KB.
  std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY l0 \"lol\">";
  for (int i = 1; i <= 9; ++i)
    laughs += "<!ENTITY l" + std::to_string(i) + " \"" + [&] {
      std::string s;
      for (int k = 0; k < 10; ++k) s += "&l" + std::to_string(i - 1) + ";";
      return s;
    }() + "\">";
  laughs += "]><l>&l9;</l>";

  std::string nested;
  // The 100,000 elements are opened and not closed, so depth is the main load here; the text
  // itself is just 300,000 bytes.
  for (int i = 0; i < 100000; ++i) nested += "<a>";
  const std::string huge = "<!DOCTYPE a [<!ATTLIST a x CDATA \"" + std::string(20u << 20, 'A') + "\">]><a/>";
  struct Case {
    const char* name;
    // A pointer, so that the table does not copy the 20 MB text.
    const std::string* bytes;
  };
  const std::string mismatched = "<a><b></a>";
  const std::string garbage = "\x01\x02 not xml";
  const Case cases[] = {{"billion laughs", &laughs},
                        {"100000 deep", &nested},
                        {"huge attribute", &huge},
                        {"mismatched tags", &mismatched},
                        {"garbage", &garbage}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto start = ThreadTime();
    ReaderRun run(*c.bytes);
    EXPECT_LT(run.code, 0);
    // The parse runs in the constructor of ReaderRun, so this covers reading alone; the dump comes
    // afterwards.
    EXPECT_LT(ThreadTime() - start, std::chrono::seconds(1));
    EXPECT_LT(DumpTree(run.root).size(), 1u << 20);
  }
}

// Entities nest so that one reference stands for 1 GB: 1 KB, then 32 references to the level
// below, four times.
std::string GigabyteEntities() {
  // The arithmetic is 1024 * 32^4 = 2^10 * 2^20 = 2^30 characters, while the declarations
  // themselves take less than 2 KB.
  std::string dtd = "<!ENTITY e0 \"" + std::string(1024, 'A') + "\">";
  for (int level = 1; level <= 4; ++level) {
    dtd += "<!ENTITY e" + std::to_string(level) + " \"";
    for (int i = 0; i < 32; ++i) dtd += "&e" + std::to_string(level - 1) + ";";
    dtd += "\">";
  }
  return dtd;
}

TEST(XmlReader, AGigabyteAttributeMadeOfEntitiesEndsInBoundedMemory) {
  const std::string entities = GigabyteEntities();
  struct Case {
    const char* name;
    std::string text;
    bool rootFails;  // the fault comes before the root element is complete
  };
  const Case cases[] = {
      {"declared default", "<!DOCTYPE a [" + entities + "<!ATTLIST a x CDATA \"&e4;\">]><a/>", true},
      {"in the start tag", "<!DOCTYPE a [" + entities + "]><a x=\"&e4;\"/>", true},
      {"as text", "<!DOCTYPE a [" + entities + "]><a>&e4;</a>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto start = ThreadTime();
    int32_t code = 0;
    std::string tree;
    // Both the parse and the dump happen inside the measured call. The code and the dumped tree
    // are copied out because the run, and the document in it, are gone when the lambda returns.
    const int64_t peak = Testing::HeapPeak::Of([&] {
      ReaderRun run(c.text);
      code = run.code;
      tree = DumpTree(run.root);
    });
    EXPECT_LT(code, 0);
    EXPECT_LT(ThreadTime() - start, std::chrono::seconds(1));
    EXPECT_LT(tree.size(), 1u << 20);
    // The peak is compared only where the heap can be measured; the limits on time and tree size
    // apply regardless.
    if (Testing::HeapPeak::Available()) {
      EXPECT_LT(peak, int64_t{64} << 20);
    }
    // Loading a document reports an error when the root element could not be read. In the text
    // case the root's start tag is already complete, so the broken-off content need not make the
    // load fail, and no code is expected.
    if (c.rootFails) {
      Document doc;
      EXPECT_EQ(LoadCode(doc, c.text), ErrorInvalidFormat);
    }
  }
}

TEST(XmlReader, BrokenOffTextKeepsItsNodesAndTextWithoutElementFails) {
  Document doc;
  EXPECT_EQ(LoadCode(doc, "<a x=\"1\"><b>text</b><c>mo"), 0);
  // The 26 characters compared end right after "S c". Whether the unfinished text "mo" survives is
  // deliberately left open by this comparison.
  EXPECT_EQ(DumpTree(doc).substr(0, 26), "S a x=1\nS b\nT text\nE b\nS c");
  for (const char* text : {"", "   ", "<!-- only -->", "<?pi data?>"}) {
    SCOPED_TRACE(text);
    Document none;
    EXPECT_EQ(LoadCode(none, text), ErrorInvalidFormat);
  }
}

TEST(XmlReader, OptionsDecideWhatIsKept) {
  const std::string text =
      "<!-- before --><!DOCTYPE r PUBLIC \"-//P//EN\" \"r.dtd\"><?first?>"
      "<r> <x><![CDATA[c<d]]></x> <!-- in --><?pi some data?> </r><!-- after -->";
  Document plain;
  ASSERT_EQ(LoadCode(plain, text), 0);
  // Without options the CDATA section is dropped together with its content, so x comes out empty,
  // and the blanks, comments and document type are gone too.
  EXPECT_EQ(DumpTree(plain), "S r\nS x\nE x\nP pi some data\nE r\n");
  ASSERT_NE(plain.GetProlog(), nullptr);
  EXPECT_EQ(plain.GetProlog()->GetChildCount(), 1u);  // the processing instruction without data
  EXPECT_EQ(plain.GetProlog()->GetFirstChild()->GetFirstAttribute(), nullptr);
  EXPECT_EQ(plain.GetEpilog(), nullptr);

  Document all;
  all.SetOptions(XmlKeepComments | XmlKeepDocType | XmlKeepCData | XmlKeepWhitespace);
  ASSERT_EQ(LoadCode(all, text), 0);
  // The blanks now show as T lines of their own, since the elements, the comment and the
  // processing instruction between them each flush the pending text.
  EXPECT_EQ(DumpTree(all), "S r\nT  \nS x\nT c<d\nE x\nT  \nC  in \nP pi some data\nT  \nE r\n");
  Node* prolog = all.GetProlog();
  ASSERT_EQ(prolog->GetChildCount(), 3u);
  EXPECT_EQ(prolog->GetChild(0)->GetType(), XmlComment);
  Node* doctype = prolog->GetChild(1);
  EXPECT_EQ(doctype->GetType(), XmlDocumentType);
  EXPECT_EQ(std::u16string(doctype->GetName()), u"r");
  // The identifiers of the document type are stored as its attributes, the public one first and
  // the system one next.
  Attribute* publicId = doctype->GetFirstAttribute();
  ASSERT_TRUE(publicId && publicId->GetNext());
  EXPECT_EQ(Utf8(publicId->GetName()) + "=" + Utf8(publicId->GetValue()), "PUBLIC=-//P//EN");
  EXPECT_EQ(Utf8(publicId->GetNext()->GetValue()), "r.dtd");
  ASSERT_NE(all.GetEpilog(), nullptr);
  EXPECT_EQ(std::u16string(all.GetEpilog()->GetFirstChild()->GetText()), u" after ");
}

TEST(XmlReader, HeaderOnlyReadsTheRootNameAndAttributes) {
  std::string text = "<?xml version=\"1.0\"?><r a=\"1\" xmlns:p=\"u\">";
  for (int i = 0; i < 10000; ++i) text += "<c/>";
  text += "</r>";
  auto stream = CMemoryStream::Create();
  stream->Write(text.data(), static_cast<uint32_t>(text.size()));
  Document doc;
  // With true as second argument reading stops at the root's start tag: the 10,000 children are
  // absent, and even the declaration makes no prolog.
  doc.Load(stream.Get(), true);
  EXPECT_EQ(DumpTree(doc), "S r a=1 xmlns:p=u\nE r\n");
  EXPECT_EQ(doc.GetProlog(), nullptr);
  EXPECT_EQ(doc.GetEpilog(), nullptr);
}

TEST(XmlReader, FragmentsFillTheElementsEarlierPiecesLeftOpen) {
  Document doc;
  for (const char* piece : {"<r><a>", "<b>text</b>", "<c/>"}) {
    auto stream = CMemoryStream::Create();
    stream->Write(piece, static_cast<uint32_t>(std::strlen(piece)));
    // The flag is true for the last piece alone. No piece closes r or a, so both b and c land
    // inside a; the closing E lines of r and a come from Dump, not from the text.
    doc.LoadFragment(stream.Get(), std::string(piece) == "<c/>");
  }
  EXPECT_EQ(DumpTree(doc), "S r\nS a\nS b\nT text\nE b\nS c\nE c\nE a\nE r\n");
}

namespace {
ISmartPtr<IStream> ServeMathDtd(const char16_t* package, const char16_t* path) {
  // Any other package or path gets an empty pointer, so the entity below resolves only if the
  // resolver asks for exactly this pair.
  if (std::u16string(package) != u"pdf-orvane.pds" || std::u16string(path) != u"dtd/mathml3/mathml3.dtd")
    return {};
  auto stream = CMemoryStream::Create();
  const char dtd[] = "<!ENTITY alpha \"&#x3B1;\">";
  // The size of the array includes the terminating zero, which must not become part of the DTD.
  stream->Write(dtd, sizeof dtd - 1);
  return ISmartPtr<IStream>(stream.Get());
}
}  // namespace

TEST(XmlReader, MathMLEntitiesComeFromTheResolverAfterTheDeclaration) {
  // The lookup is set on the class, not on a document, so it serves all loads until it is reset
  // after the loop; otherwise it would reach into later tests.
  XmlResolver::SetPackageLookup(ServeMathDtd);
  for (const char* text :
       {"<math><mi>&alpha;</mi></math>",
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><math><mi>&alpha;</mi></math>",
        // A text that names the DTD itself keeps its own declaration.
        "<?xml version=\"1.0\"?>\n<!-- formula -->\n<!DOCTYPE math PUBLIC \"-//W3C//DTD MathML 3.0//EN\" "
        "\"http://www.w3.org/Math/DTD/mathml3/mathml3.dtd\">\n<math><mi>&alpha;</mi></math>"}) {
    SCOPED_TRACE(text);
    Document doc;
    doc.SetOptions(XmlMathML3Dtd);
    ASSERT_EQ(LoadCode(doc, text), 0);
    // CE B1 is the UTF-8 form of U+03B1, the value the served DTD gives to alpha. Its presence
    // shows that the DTD was found and used.
    EXPECT_EQ(DumpTree(doc), "S math\nS mi\nT \xCE\xB1\nE mi\nE math\n");
  }
  XmlResolver::SetPackageLookup(nullptr);
  WString path;
  EXPECT_TRUE(XmlResolver(XmlMathML2Dtd)
                  .MapPath("-//W3C//DTD MathML 2.0//EN", "http://x/mathml2/mmlalias.ent", path));
  EXPECT_EQ(std::u16string(path.c_str()), u"dtd/mathml2/mmlalias.ent");
  EXPECT_TRUE(XmlResolver(XmlMathML3Dtd).MapPath(nullptr, "http://x/mathml3/mathml3.dtd", path));
  EXPECT_EQ(std::u16string(path.c_str()), u"dtd/mathml3/mathml3.dtd");
  EXPECT_FALSE(XmlResolver(XmlMathML1Dtd | XmlMathML3Dtd).MapPath(nullptr, "x", path));
}

TEST(XmlReader, TheDocumentTypeSuppliesDefaultAttributes) {
  Document doc;
  ASSERT_EQ(LoadCode(doc, "<!DOCTYPE r [<!ATTLIST e w CDATA \"50\">]><r><e/><e w=\"1\"/></r>"), 0);
  Node* first = doc.GetRoot()->GetFirstChild();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->GetNextSibling(), nullptr);
  // The first e has no w and gets the declared 50; the second wrote its own 1, which takes
  // precedence over the default.
  EXPECT_EQ(Utf8(first->GetAttribute(u"w")), "50");
  EXPECT_EQ(Utf8(first->GetNextSibling()->GetAttribute(u"w")), "1");
}

// The parser compares each attribute of a tag with all before it. A tag of 200,000 attributes is
// refused at once (the parser would take minutes); tags of ordinary documents, and one of 2,000
// attributes, are read whole. Comments, CDATA and quoted values holding "=" count for nothing.
TEST(XmlReader, ManyAttributesOnOneElementEndPromptly) {
  // The names a0, a1 and so on are all different, so a refusal cannot come from a duplicate
  // attribute. A count of 2 with the name e gives an empty element holding a0="0" and a1="1".
  auto element = [](int count, const char* name) {
    std::string text = std::string("<") + name;
    for (int i = 0; i < count; ++i) text += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    return text + "/>";
  };
  std::string many = "<r>";
  for (int i = 0; i < 2000; ++i) many += element(64, "e");
  many += "</r>";
  std::string masked = "<r><!--";
  for (int i = 0; i < 300000; ++i) masked += " x=";
  // Offset 8 skips the 7 characters that open r and the comment, plus one blank, leaving a run of
  // "x= x= ...". The whole right side is built before anything is appended, so both copies hold
  // just that run and not the end of the comment. The result has 300,000 equals signs in each of
  // the comment, the CDATA section and the quoted value.
  masked += "--><![CDATA[" + masked.substr(8) + "]]><e v=\"" + masked.substr(8) + "\"/>" +
            element(2000, "e") + "</r>";
  struct Case {
    const char* what;
    std::string text;
    int attributes;  // of the last element read; -1: refused
  } cases[] = {
      {"200,000 on one element", element(200000, "r"), -1},
      {"2,000 elements of 64", many, 64},
      {"2,000 after markup full of =", masked, 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto start = ThreadTime();
    Document doc;
    const EngineErrorCode code = LoadCode(doc, c.text);
    EXPECT_LT(ThreadTime() - start, std::chrono::seconds(2));
    if (c.attributes < 0) {
      EXPECT_EQ(code, ErrorInvalidFormat);
      continue;
    }
    ASSERT_EQ(code, 0);
    int count = 0;
    // Counting on the last child matters in the third case, where the element holding the long
    // value v comes before the one with 2,000 attributes.
    for (Attribute* a = doc.GetRoot()->GetLastChild()->GetFirstAttribute(); a; a = a->GetNext()) ++count;
    EXPECT_EQ(count, c.attributes);
  }
}

// Every element's attributes as written: name=value, in list order, one element per line.
std::string AttributeOrder(const Node* node) {
  std::string out;
  if (node->GetType() == XmlElement) {
    out.append(Utf8(node->GetName())).append(":");
    for (Attribute* a = node->GetFirstAttribute(); a; a = a->GetNext())
      out.append(" ").append(Utf8(a->GetName())).append("=").append(Utf8(a->GetValue()));
    out.append("\n");
  }
  // A node is listed before its children, in document order. Nodes that are not elements add no
  // line of their own.
  for (Node* c = node->GetFirstChild(); c; c = c->GetNextSibling()) out += AttributeOrder(c);
  return out;
}

TEST(XmlReader, NamespaceDeclarationsKeepTheirPlaceAmongTheAttributes) {
  struct Case {
    const char* text;
    const char* order;
  };
  const Case cases[] = {
      {"<r b=\"1\" xmlns=\"urn:d\" xmlns:p=\"urn:p\" a=\"2\"><p:e x=\"1\" xmlns:q=\"u\"/></r>",
       "r: b=1 xmlns=urn:d xmlns:p=urn:p a=2\np:e: x=1 xmlns:q=u\n"},
      // Markup that only looks like start tags, and values holding '>' and "/>"; an attribute
      // the document type supplies comes after those written.
      {"<?xml version=\"1.0\"?><!DOCTYPE r [<!ATTLIST r z CDATA \"]>\">]><!-- <r a='1' xmlns:n='x'> -->"
       "<r a=\"x>y/>\" xmlns:n='v'><![CDATA[<s b='2' xmlns:m='w'>]]><?pi <s?><s b='2' xmlns:m=\"w\"/></r>",
       "r: a=x>y/> xmlns:n=v z=]>\ns: b=2 xmlns:m=w\n"},
      // Declarations first, or no ordinary attribute: nothing to move.
      {"<r xmlns:p=\"u\" a=\"1\"><e xmlns=\"d\"/></r>", "r: xmlns:p=u a=1\ne: xmlns=d\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Document doc;
    ASSERT_EQ(LoadCode(doc, c.text), 0);
    EXPECT_EQ(AttributeOrder(doc.GetRoot()), c.order);
  }
}

TEST(XmlReader, NodeSequenceMatchesAnIndependentParser) {
  // Some of these rest on XML's normalisation rules: a CR LF pair in text reads as one LF, and a
  // tab or newline written as a character reference in an attribute value stays as it is instead
  // of becoming a blank.
  const std::vector<std::string> documents = {
      "<a/>",
      "<a x=\"1\" y='two &amp; &lt;3'>t<b>u</b>v<!--c--><?p d?></a>",
      "<?xml version=\"1.0\"?>\n<r xmlns=\"urn:d\" xmlns:q=\"urn:q\"><q:e "
      "q:at=\"v\">&#x1F600;&#233;</q:e></r>",
      "<!DOCTYPE r [<!ENTITY e \"<i>in</i>\">]><r>a&e;b<![CDATA[<not>]]></r>",
      "<r>\n  <s>\tx\r\ny </s>\n</r>",
      "<r a=\"&#9;&#10;\"> <e/> </r>",
      "<r a=\"\"><e b='' xmlns:p=\"urn:p\"/></r>",
  };
  const std::string script = std::string(TQ_SOURCE_DIR) + "/tests/foundation/xml_walk.py";
  for (size_t i = 0; i < documents.size(); ++i) {
    SCOPED_TRACE(documents[i]);
    const std::string path = TempFile("walk" + std::to_string(i) + ".xml", documents[i]);
    const std::string expected = RunCommand("python3 " + script + " " + path);
    // The script's output is already captured, so the file can go before the assertions, and a
    // failed one leaves nothing behind.
    std::filesystem::remove(path);
    Document doc;
    // CDATA and blanks are kept because the script's listing counts them as text. Comments are
    // not, so the two listings agree on the second document only if the script prints no line for
    // its comment.
    doc.SetOptions(XmlKeepCData | XmlKeepWhitespace);
    ASSERT_EQ(LoadCode(doc, documents[i]), 0);
    EXPECT_EQ(DumpTree(doc), expected);
  }
}
