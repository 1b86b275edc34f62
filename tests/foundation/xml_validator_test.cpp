// Validation against XML Schemas: diagnostics with the parser's codes, schemas served by the
// callback only (nothing fetched from the network), and bounded entity expansion.

#include "engine/foundation/xml/xml_validator.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <xercesc/framework/XMLErrorCodes.hpp>
#include <xercesc/framework/XMLValidityCodes.hpp>
#include <xercesc/util/XMLExceptMsgs.hpp>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "tests/common/cpu_time.h"
#include "tests/common/engine_error.h"
#include "tests/common/heap_peak.h"
#include "tests/common/temp_folder.h"

using namespace TQ;
using namespace TQ::XML;
using TQ::Testing::ErrorOf;

namespace {

// The import location is the string that reaches ResolveSchema, so it has to match the key
// sub/b.xsd in the callback's table. The local element n is qualified: a text has to put it in
// urn:a, or it is not the element declared here.
constexpr char kSchemaA[] = R"(<?xml version="1.0"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:b="urn:b"
           targetNamespace="urn:a" elementFormDefault="qualified">
  <xs:import namespace="urn:b" schemaLocation="sub/b.xsd"/>
  <xs:element name="r">
    <xs:complexType><xs:sequence>
      <xs:element name="n" type="xs:int"/>
      <xs:element ref="b:s" minOccurs="0"/>
    </xs:sequence></xs:complexType>
  </xs:element>
</xs:schema>)";

// s is declared at the top level, which is what allows the other schema to refer to it as b:s. Its
// boolean type gives a bad value something to fail against once this schema has been loaded.
constexpr char kSchemaB[] = R"(<?xml version="1.0"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" targetNamespace="urn:b">
  <xs:element name="s" type="xs:boolean"/>
</xs:schema>)";

constexpr char kValid[] = R"(<r xmlns="urn:a" xmlns:b="urn:b"><n>42</n><b:s>true</b:s></r>)";

// Owns a copy of the text, so a test can look at it after the parse has ended.
struct Diagnostic {
  int32_t code;
  std::u16string text;
};

// Collects the diagnostics and serves schemas by system identifier from a table.
class Callback final : public IXmlCallback {
 public:
  // The diagnostic is stored before the throw, so a test that makes the callback fail still finds
  // the one that stopped the parse.
  void OnError(IXmlError* error) override {
    diagnostics.push_back({error->GetCode(), error->GetText()});
    if (failOnError) ThrowEngineError(ErrorBreakProcessing);
  }
  // Each request is recorded before the lookup, so asked also lists the schemas that are not
  // served. For an unknown identifier the stream is left as it came in, which is how the callback
  // says that it has nothing.
  void ResolveSchema(ISmartPtr<IStream>& stream, const char16_t* systemId) override {
    asked.emplace_back(systemId);
    auto found = schemas.find(systemId);
    if (found == schemas.end()) return;
    ISmartPtr<CMemoryStream> bytes = CMemoryStream::Create();
    bytes->Write(found->second.data(), static_cast<uint32_t>(found->second.size()));
    stream = bytes;  // left at its end: the validator reads from the start
  }

  // Keys are compared as whole strings with no path resolution, so a location that was altered on
  // its way here would not be found.
  std::map<std::u16string, std::string> schemas{{u"a.xsd", kSchemaA}, {u"sub/b.xsd", kSchemaB}};
  std::vector<Diagnostic> diagnostics;
  std::vector<std::u16string> asked;
  bool failOnError = false;
};

// One validator for a test, destroyed at the end of it.
struct Validator {
  // The tests declare the callback before the validator. Locals are destroyed in reverse order, so
  // the validator is gone before the callback whose raw address it was given.
  Validator() : v(CXmlValidator::Create()) {}
  ~Validator() { v->Destroy(); }
  // Expects the normal end even for invalid or malformed text, because problems are told through
  // the callback and not through the result. A test that expects an engine error has to call
  // v->Parse itself.
  void Parse(const std::string& text) {
    EXPECT_EQ(v->Parse(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size())),
              XmlReadEnd);
  }
  IXmlValidator* v;
};

// Works on UTF-16 units, so a character outside the basic plane becomes two question marks. That
// is enough for searching ASCII fragments and printing failures.
std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

TEST(XmlValidator, ReportsEachProblemWithTheParsersCodeAndText) {
  struct Case {
    const char* what;
    std::string text;
    int32_t code;  // of the first diagnostic (a datatype's code when it has one); 0: none expected
    const char* inText;
  } cases[] = {
      {"valid", kValid, 0, ""},
      {"not an integer", R"(<r xmlns="urn:a"><n>abc</n></r>)", xercesc::XMLExcepts::VALUE_NotMatch_Pattern,
       "abc"},
      {"imported type", R"(<r xmlns="urn:a" xmlns:b="urn:b"><n>1</n><b:s>maybe</b:s></r>)",
       xercesc::XMLExcepts::VALUE_Invalid_Name, "maybe"},
      {"unknown element", R"(<r xmlns="urn:a"><n>1</n><x/></r>)", xercesc::XMLValid::ElementNotDefined, "x"},
      {"malformed", R"(<r xmlns="urn:a"><n>1</r>)", xercesc::XMLErrs::ExpectedEndOfTagX, "n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new callback and validator for each case keep diagnostics and schemas of one case from
    // reaching the next.
    Callback callback;
    Validator validator;
    validator.v->SetCallback(&callback);
    validator.v->AddSchema(u"urn:a", u"a.xsd");
    validator.Parse(c.text);
    if (c.code == 0) {
      // The streamed message is evaluated only when the expectation fails, that is when there is
      // at least one diagnostic, so index 0 is not read from an empty vector.
      EXPECT_TRUE(callback.diagnostics.empty()) << Narrow(callback.diagnostics[0].text);
      continue;
    }
    // Has to be an ASSERT: the lines below read element 0. Further diagnostics may follow the
    // first and are not checked.
    ASSERT_FALSE(callback.diagnostics.empty());
    EXPECT_EQ(callback.diagnostics[0].code, c.code) << Narrow(callback.diagnostics[0].text);
    EXPECT_NE(Narrow(callback.diagnostics[0].text).find(c.inText), std::string::npos)
        << Narrow(callback.diagnostics[0].text);
  }
}

TEST(XmlValidator, ResolvesSchemasThroughTheCallbackAsWritten) {
  Callback callback;
  Validator validator;
  validator.v->SetCallback(&callback);
  // Registered before urn:a on purpose: the order of requests checked below then cannot come from
  // the order of registration.
  validator.v->AddSchema(u"urn:z", u"z.xsd");
  validator.v->AddSchema(u"urn:a", u"old.xsd");
  validator.v->AddSchema(u"urn:a", u"a.xsd");  // replaces old.xsd
  validator.v->AddSchema(u"urn:y", nullptr);   // ignored
  validator.v->AddSchema(nullptr, u"y.xsd");
  validator.Parse(kValid);
  // The list starts with the URI that sorts first; the import is asked for as written.
  ASSERT_GE(callback.asked.size(), 3u);
  EXPECT_EQ(callback.asked[0], u"a.xsd");
  EXPECT_EQ(callback.asked[1], u"sub/b.xsd");
  EXPECT_EQ(callback.asked[2], u"z.xsd");
  // The exact count shows that old.xsd, replaced under the same URI, and the two registrations
  // with a null argument led to no request.
  EXPECT_EQ(callback.asked.size(), 3u);
  // z.xsd is not served: that leaves urn:z without schema, which the document does not use.
  EXPECT_TRUE(callback.diagnostics.empty());

  // A second text reuses the map.
  callback.asked.clear();
  // The value x is no integer, so a diagnostic here shows that the schema is applied to the second
  // text too, and not just asked for again.
  validator.Parse(R"(<r xmlns="urn:a"><n>x</n></r>)");
  EXPECT_EQ(callback.asked.front(), u"a.xsd");
  EXPECT_FALSE(callback.diagnostics.empty());
}

TEST(XmlValidator, WithoutCallbackOrSchemaTheTextIsParsedSilentlyOrReported) {
  {
    // With no callback there is nobody to serve a.xsd or to hear of errors. Both texts, one with a
    // bad value and one malformed, must still reach the normal end that Parse expects.
    Validator validator;
    validator.v->AddSchema(u"urn:a", u"a.xsd");
    validator.Parse(R"(<r xmlns="urn:a"><n>abc</n></r>)");
    validator.Parse("<r><unclosed></r>");
  }
  // A schema the callback cannot supply: the element has no declaration, and that is reported.
  Callback callback;
  // An empty table makes ResolveSchema leave the stream unset for whatever is asked, so even the
  // otherwise valid text has no declarations to be checked against.
  callback.schemas.clear();
  Validator validator;
  validator.v->SetCallback(&callback);
  validator.v->AddSchema(u"urn:a", u"a.xsd");
  validator.Parse(kValid);
  EXPECT_FALSE(callback.diagnostics.empty());
}

TEST(XmlValidator, EngineErrorOfTheCallbackReachesTheCaller) {
  Callback callback;
  callback.failOnError = true;
  Validator validator;
  validator.v->SetCallback(&callback);
  validator.v->AddSchema(u"urn:a", u"a.xsd");
  // The text has 18 characters and lacks the required n, which gives the callback an error to
  // throw on. The engine error has to pass through the parser and come out of Parse unchanged.
  EXPECT_EQ(ErrorOf([&] { validator.v->Parse(reinterpret_cast<const uint8_t*>("<r xmlns='urn:a'/>"), 18); }),
            ErrorBreakProcessing);
  EXPECT_EQ(callback.diagnostics.size(), 1u);  // the parse stopped at the first
  // The validator is usable afterwards.
  callback.failOnError = false;
  // Both the switch and the list are reset, so the empty list below speaks for the second parse
  // alone.
  callback.diagnostics.clear();
  validator.Parse(kValid);
  EXPECT_TRUE(callback.diagnostics.empty());
}

TEST(XmlValidator, EntityExpansionIsBounded) {
  // Each of l1 to l9 refers ten times to the one before it. Fully expanded, l9 would be 10 to the
  // 9th copies of the three letters in l0, or 3 billion characters, from a text of a few hundred
  // bytes.
  std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [\n<!ENTITY l0 \"lol\">\n";
  for (int i = 1; i <= 9; ++i) {
    laughs += "<!ENTITY l" + std::to_string(i) + " \"";
    for (int j = 0; j < 10; ++j) laughs += "&l" + std::to_string(i - 1) + ";";
    laughs += "\">\n";
  }
  laughs += "]>\n<r xmlns=\"urn:a\"><n>&l9;</n></r>";
  Callback callback;
  Validator validator;
  validator.v->SetCallback(&callback);
  validator.v->AddSchema(u"urn:a", u"a.xsd");
  const TQ::Testing::TimeBound start;
  const int64_t peak = TQ::Testing::HeapPeak::Of([&] { validator.Parse(laughs); });
  EXPECT_TRUE(start.Within(1)) << start.Describe();
  EXPECT_LT(peak, int64_t{200} << 20);
  // The whole list is searched, since the limit need not be the first problem reported.
  bool limited = false;
  for (const Diagnostic& d : callback.diagnostics)
    limited = limited || d.code == xercesc::XMLErrs::EntityExpansionLimitExceeded;
  EXPECT_TRUE(limited);

  // References to the predefined entities and to characters are no expansions.
  std::string escaped = "<q xmlns=\"urn:q\">";
  // Two references a round make eight times the limit in total, so counting either kind as an
  // expansion would trip it.
  for (uint32_t i = 0; i < 4 * CXmlValidator::kEntityExpansionLimit; ++i) escaped += "&amp;&#65;";
  escaped += "</q>";
  callback.diagnostics.clear();
  validator.Parse(escaped);
  ASSERT_FALSE(callback.diagnostics.empty());  // q is declared nowhere
  for (const Diagnostic& d : callback.diagnostics)
    EXPECT_NE(d.code, xercesc::XMLErrs::EntityExpansionLimitExceeded);
}

// Content models whose automata grow exponentially: a DTD's (a|b)* followed by 23 more
// particles, and occurrence counts nested in a schema. Both end quickly in little memory.
TEST(XmlValidator, ContentModelsAreBounded) {
  // The model accepts a content whose 23rd element from the end is a. A deterministic automaton
  // has to remember which of the last 23 elements were a, which takes 2 to the 23rd, or 8388608,
  // states.
  std::string model = "(a|b)*,a";
  for (int i = 0; i < 22; ++i) model += ",(a|b)";
  std::string dtd = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ELEMENT r (" + model +
                    ")><!ELEMENT a EMPTY><!ELEMENT b EMPTY>]>\n<r>";
  // Thirty elements fit the model: seven for the starred choice, one for the fixed a and 22 for
  // the choices after it.
  for (int i = 0; i < 30; ++i) dtd += "<a/>";
  dtd += "</r>";

  // Both sequences get the same count, so the bounds multiply: 5000 inside 5000 allows 25 million
  // occurrences of e.
  auto nested = [](const char* occurs) {
    return std::string(R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" targetNamespace="urn:n"
        elementFormDefault="qualified"><xs:element name="r"><xs:complexType>
        <xs:sequence maxOccurs=")") + occurs + R"("><xs:sequence maxOccurs=")" + occurs +
           R"("><xs:element name="e" minOccurs="0"/></xs:sequence></xs:sequence>
        </xs:complexType></xs:element></xs:schema>)";
  };
  struct Case {
    const char* what;
    std::string text;
    std::string schema;  // served as n.xsd for urn:n
    EngineErrorCode code;
  } cases[] = {
      {"DTD content model", dtd, "", 0},
      {"nested occurrences at the limit", "<r xmlns=\"urn:n\"><e/></r>", nested("5000"), ErrorOutOfMemory},
      {"an occurrence past the limit", "<r xmlns=\"urn:n\"><e/></r>", nested("5001"), ErrorOutOfRange},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Callback callback;
    callback.schemas[u"n.xsd"] = c.schema;
    Validator validator;
    validator.v->SetCallback(&callback);
    validator.v->AddSchema(u"urn:n", u"n.xsd");
    EngineErrorCode code = 0;
    double seconds = 0;
    // ErrorOf is innermost, so an engine error becomes a code before it could leave the lambdas,
    // and both measurements finish in the failing cases as well.
    const int64_t peak = TQ::Testing::HeapPeak::Of([&] {
      seconds = TQ::Testing::CpuSeconds([&] {
        code = ErrorOf([&] {
          validator.v->Parse(reinterpret_cast<const uint8_t*>(c.text.data()), static_cast<uint32_t>(c.text.size()));
        });
      });
    });
    EXPECT_EQ(code, c.code);
    // CPU time rather than elapsed time, so other load on the machine does not count against the
    // limit.
    EXPECT_LT(seconds, 1.0 * TQ::Testing::kSanitizerSlowdown);
    EXPECT_LT(peak, int64_t{200} << 20);
  }
}

// The document type of the text is checked only when the caller asks: its content model then
// refuses the element.
TEST(XmlValidator, DtdValidationOnlyWhenAsked) {
  // r is declared to hold a but holds b. No schema is registered, so other diagnostics may appear
  // in either run, and the loop looks for the content model's code alone.
  const std::string text = "<!DOCTYPE r [<!ELEMENT r (a)><!ELEMENT a EMPTY>]><r><b/></r>";
  for (bool asked : {false, true}) {
    SCOPED_TRACE(asked);
    Callback callback;
    Validator validator;
    validator.v->SetCallback(&callback);
    validator.v->SetDtdValidation(asked);
    validator.Parse(text);
    bool refused = false;
    for (const Diagnostic& d : callback.diagnostics)
      refused = refused || d.code == xercesc::XMLValid::ElementNotValidForContent;
    EXPECT_EQ(refused, asked);
  }
}

// An HTTP server on 127.0.0.1 that counts the connections made to it and answers every GET with
// a schema.
class LoopbackServer {
 public:
  // Forks a Python server and learns its port through a pipe. Port 0 lets the system choose a free
  // one, and the script prints the number after the socket is listening, so a client may connect
  // once the constructor returns. On failure Port() stays 0.
  LoopbackServer() {
    m_count = m_folder.Path() + "/connections";
    const char* script = R"(
import http.server, sys
class Server(http.server.HTTPServer):
    def verify_request(self, request, address):
        with open(sys.argv[1], "a") as f:
            f.write("c\n")
        return True
class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        body = b'<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema"/>'
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args):
        pass
server = Server(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
)";
    int pipes[2];
    if (pipe(pipes) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
      dup2(pipes[1], STDOUT_FILENO);
      close(pipes[0]);
      close(pipes[1]);
      execlp("python3", "python3", "-c", script, m_count.c_str(), static_cast<char*>(nullptr));
      // Reached when python3 cannot be started. _exit skips the exit handlers and buffers that the
      // child inherited from the test process.
      _exit(127);
    }
    // The parent has to give up its write end: if the child dies without printing, the read below
    // then sees the end of the pipe instead of waiting forever.
    close(pipes[1]);
    std::string line;
    char c;
    while (read(pipes[0], &c, 1) == 1 && c != '\n') line.push_back(c);
    close(pipes[0]);
    m_port = line.empty() ? 0 : std::stoi(line);
  }
  ~LoopbackServer() {
    // The check matters: m_pid is -1 when pipe or fork failed, and kill with -1 would signal every
    // process the user may signal.
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      // Waits for the exit, so no zombie stays behind and the server is gone before the folder
      // member is destroyed.
      waitpid(m_pid, nullptr, 0);
    }
  }
  int Port() const { return m_port; }
  // The server appends one line for each connection, before it handles the request. A file that
  // does not exist yet counts as 0.
  int Connections() const {
    std::ifstream in(m_count);
    int n = 0;
    std::string line;
    while (std::getline(in, line)) ++n;
    return n;
  }
  // Connects once and waits until the server has counted it.
  bool Probe() const {
    const int before = Connections();
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(m_port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    const char request[] = "GET / HTTP/1.0\r\n\r\n";
    if (connected) (void)!write(s, request, sizeof request - 1);
    // The count is written by another process, so it is polled: at most 200 waits of 10 ms, about
    // two seconds.
    for (int i = 0; i < 200 && Connections() == before; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    close(s);
    return connected && Connections() == before + 1;
  }

 private:
  TQ::Testing::CTempFolder m_folder{"tq-loopback"};
  std::string m_count;
  pid_t m_pid = -1;
  int m_port = 0;
};

TEST(XmlValidator, FetchesNothingFromTheNetwork) {
  LoopbackServer server;
  ASSERT_NE(server.Port(), 0);
  const std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
  // An external DTD, a schema location in the text, one registered, and an external entity.
  const std::string texts[] = {
      "<!DOCTYPE r SYSTEM \"" + base + "/d.dtd\">\n<r xmlns=\"urn:y\"/>",
      "<r xmlns=\"urn:x\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
      "xsi:schemaLocation=\"urn:x " +
          base + "/x.xsd\"><n>1</n></r>",
      "<r xmlns=\"urn:y\"><n>1</n></r>",
      "<!DOCTYPE r [<!ENTITY e SYSTEM \"" + base + "/e.xml\">]>\n<r xmlns=\"urn:y\">&e;</r>",
  };
  // The address is plain ASCII, so widening it character by character gives correct UTF-16.
  std::u16string location;
  for (char c : base + "/y.xsd") location.push_back(static_cast<char16_t>(c));
  for (bool withCallback : {false, true}) {
    for (const std::string& text : texts) {
      SCOPED_TRACE(text);
      SCOPED_TRACE(withCallback ? "callback serves nothing" : "no callback");
      Callback callback;
      Validator validator;
      if (withCallback) validator.v->SetCallback(&callback);
      validator.v->AddSchema(u"urn:y", location.c_str());
      validator.Parse(text);
      if (withCallback) {
        // Asked, served nothing, and that is reported.
        EXPECT_FALSE(callback.asked.empty());
        EXPECT_FALSE(callback.diagnostics.empty());
      }
    }
  }
  EXPECT_EQ(server.Connections(), 0);
  // Has to come after the check for 0, because the probe itself adds a connection. Without it, a
  // server that had died would pass as well.
  EXPECT_TRUE(server.Probe());  // the server was there and counting
}

}  // namespace
