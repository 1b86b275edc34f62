#include "platform/xml_text_reader.h"

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/library_loader.h"
#include "platform/text/icu_api.h"
#include "platform/xml_library.h"

namespace TQ::Platform {

namespace {

const XmlApi* Xml();

// Calls on a reader that was opened (or from the library itself), so the library is loaded.
const XmlApi& Lib() { return *Xml(); }

// The DTD source of the parse running on this thread; the library's entity loader is global.
thread_local IXmlDtdSource* t_dtdSource = nullptr;

// Every external resource the library asks for comes here. Without a source nothing is loaded:
// no file, no network.
xmlParserInputPtr LoadExternal(const char* url, const char* id, xmlParserCtxtPtr ctxt) {
  IXmlDtdSource* source = t_dtdSource;
  if (!source || !ctxt) return nullptr;
  std::string bytes;
  if (!source->LoadDtd(id, url, bytes) || bytes.size() > INT_MAX) return nullptr;
  xmlParserInputBufferPtr buffer = Lib().xmlParserInputBufferCreateMem(
      bytes.data(), static_cast<int>(bytes.size()), XML_CHAR_ENCODING_NONE);
  if (!buffer) return nullptr;
  xmlParserInputPtr input = Lib().xmlNewIOInputStream(ctxt, buffer, XML_CHAR_ENCODING_NONE);
  if (!input) {
    Lib().xmlFreeParserInputBuffer(buffer);
    return nullptr;
  }
  // Relative module names resolve against this.
  if (url) input->filename = reinterpret_cast<char*>(Lib().xmlStrdup(reinterpret_cast<const xmlChar*>(url)));
  return input;
}

// Whether a diagnostic says the text breaks its schemas (rather than its syntax).
bool IsValidityError(const xmlError& error) {
  return error.domain == XML_FROM_SCHEMASV && error.level >= XML_ERR_ERROR;
}

void ReportValidity(IXmlValidityReceiver* receiver, const xmlError& error) {
  if (receiver) receiver->OnValidity(error.code ? error.code : -1, error.message ? error.message : "");
}

void RecordError(void* self, xmlErrorPtr error) {
  if (!self || !error) return;
  if (error->domain == XML_FROM_SCHEMASV) {
    // Schema warnings leave the text valid, as the library's own tools count them.
    if (IsValidityError(*error)) ReportValidity(CXmlTextReader::ValidityReceiver(self), *error);
    return;
  }
  CXmlTextReader::SetLastErrorFromCallback(self, error->code ? error->code : -1);
  // A text that is not well-formed is no valid text either.
  if (error->level == XML_ERR_FATAL)
    CXmlTextReader::ReportFatal(self, error->code ? error->code : -1, error->message);
}

// The validation context of the last validation on this thread, kept for the next one against
// the same schemas: making one costs about as much as validating a small text. A context serves
// one validation at a time; one in use is not here.
class CKeptContext {
 public:
  ~CKeptContext() { Drop(); }
  xmlSchemaValidCtxtPtr Take(void* schema) {
    if (m_context && m_schema == schema) return std::exchange(m_context, nullptr);
    return Lib().xmlSchemaNewValidCtxt(static_cast<xmlSchemaPtr>(schema));
  }
  void Give(void* schema, xmlSchemaValidCtxtPtr context) {
    if (!context) return;
    Drop();
    m_schema = schema;
    m_context = context;
  }

 private:
  void Drop() {
    if (m_context) Lib().xmlSchemaFreeValidCtxt(m_context);
    m_context = nullptr;
  }
  void* m_schema = nullptr;
  xmlSchemaValidCtxtPtr m_context = nullptr;
};
thread_local CKeptContext t_keptContext;

// The diagnostics of a schema compilation, all of them errors of the schemas.
void RecordSchemaError(void* receiver, xmlErrorPtr error) {
  if (!error || error->level < XML_ERR_ERROR) return;
  ReportValidity(static_cast<IXmlValidityReceiver*>(receiver), *error);
}

// The library of the program, else the shared one loaded on the first document read: most runs
// never parse XML. Null when the shared library or one of its entry points cannot be found;
// nothing is read then.
const XmlApi* Xml() {
  static const XmlApi* api = []() -> const XmlApi* {
    const XmlApi* table = LinkedXmlApi ? LinkedXmlApi() : nullptr;
    if (!table) {
      void* module = OpenLibrary("libxml2.so.2");
      if (!module) return nullptr;
      static XmlApi loaded{};
      bool ok = true;
#define TQ_XML_BIND(name) ok = ok && BindSymbol(module, #name, loaded.name);
      TQ_XML_FUNCTIONS(TQ_XML_BIND)
#undef TQ_XML_BIND
      if (!ok) return nullptr;
      table = &loaded;
    }
    table->xmlInitParser();
    table->xmlSetExternalEntityLoader(LoadExternal);
    return table;
  }();
  return api;
}

// Sets the thread's DTD source for the duration of one call into the library.
class CSourceScope {
 public:
  explicit CSourceScope(IXmlDtdSource* source) : m_saved(t_dtdSource) { t_dtdSource = source; }
  ~CSourceScope() { t_dtdSource = m_saved; }

 private:
  IXmlDtdSource* m_saved;
};

const char* Chars(const xmlChar* text) { return reinterpret_cast<const char*>(text); }

}  // namespace

// The library checks every attribute of a start tag against all before it, so a tag with n
// attributes costs it n^2/2 comparisons (200,000 attributes take minutes). The markup is
// followed here, byte by byte, and the text refused once the comparisons run past a budget
// that grows with the text: ordinary documents, with tens of attributes a tag, never reach it.
// Zero bytes are skipped, so that UTF-16 markup is followed as well.
namespace {

// The bytes that change the state of a start tag outside quotes.
struct TagMarks {
  bool marks[256] = {};
  constexpr TagMarks() {
    for (const char c : {'"', '\'', '=', '>'}) marks[static_cast<uint8_t>(c)] = true;
  }
  constexpr bool operator[](uint8_t c) const { return marks[c]; }
};
constexpr TagMarks kTagMarks;

}  // namespace

class CXmlTextReader::CAttributeBudget {
 public:
  // False once the text is over the budget. Text and quoted values are skipped in one go.
  bool Feed(const uint8_t* bytes, size_t count) {
    m_bytes += count;
    for (size_t i = 0; i < count; ++i) {
      const char skipTo = m_state == State::Text     ? '<'
                          : Quoted()                 ? m_quote
                          : m_state == State::EndTag ? '>'
                                                     : 0;
      if (skipTo) {
        const void* found = std::memchr(bytes + i, skipTo, count - i);
        if (!found) return true;
        i = static_cast<size_t>(static_cast<const uint8_t*>(found) - bytes);
      } else if (m_state == State::StartTag) {
        // Names and blanks of a tag change nothing: only quotes, "=" and ">" do. The recent
        // bytes matter only to states that a tag never leads into without stepping.
        while (i < count && !kTagMarks[bytes[i]]) ++i;
        if (i == count) return true;
      }
      if (bytes[i] != 0 && !Step(static_cast<char>(bytes[i]))) return false;
    }
    return true;
  }

 private:
  enum class State { Text, Open, Bang, Comment, CData, Instruction, EndTag, StartTag, Declaration };

  bool Quoted() const { return m_quote && (m_state == State::StartTag || m_state == State::Declaration); }

  // Whether the last bytes read are `tail` (at most four).
  bool Ends(const char* tail) const {
    const size_t n = std::strlen(tail);
    uint32_t wanted = 0;
    for (size_t i = 0; i < n; ++i) wanted = wanted << 8 | static_cast<uint8_t>(tail[i]);
    const uint32_t mask = n >= 4 ? 0xFFFFFFFFu : (1u << (8 * n)) - 1;
    return (m_recent & mask) == wanted;
  }

  bool Step(char c) {
    ++m_inside;
    m_recent = m_recent << 8 | static_cast<uint8_t>(c);
    switch (m_state) {
      case State::Text:
        if (c == '<') m_state = State::Open;
        break;
      case State::Open:
        m_state = c == '!'   ? State::Bang
                  : c == '?' ? State::Instruction
                  : c == '/' ? State::EndTag
                             : State::StartTag;
        m_quote = 0;
        m_attributes = 0;
        m_after = State::Text;
        m_pending.clear();
        break;
      case State::Bang: {
        // "<!--", "<![CDATA[" or a declaration; decided as soon as the bytes tell.
        m_pending.push_back(c);
        const std::string_view seen = m_pending;
        if (seen == "--") {
          m_state = State::Comment;
          m_inside = 0;
        } else if (seen == "[CDATA[") {
          m_state = State::CData;
        } else if (std::string_view("--").substr(0, seen.size()) != seen &&
                   std::string_view("[CDATA[").substr(0, seen.size()) != seen) {
          m_state = State::Declaration;
          m_depth = 0;
          m_quote = 0;
          for (char d : seen) Declare(d);
        }
        break;
      }
      case State::Comment:
        if (Ends("-->") && m_inside >= 3) m_state = m_after;
        break;
      case State::CData:
        if (Ends("]]>")) m_state = State::Text;
        break;
      case State::Instruction:
        if (Ends("?>")) m_state = m_after;
        break;
      case State::EndTag:
        if (c == '>') m_state = State::Text;
        break;
      case State::StartTag:
        if (m_quote) {
          if (c == m_quote) m_quote = 0;
        } else if (c == '"' || c == '\'') {
          m_quote = c;
        } else if (c == '=') {
          m_comparisons += m_attributes++;
          if (m_comparisons > kFreeComparisons + kComparisonsPerByte * m_bytes) return false;
        } else if (c == '>') {
          m_state = State::Text;
        }
        break;
      case State::Declaration:
        Declare(c);
        break;
    }
    return true;
  }

  // The document type declaration with its internal subset: quoted texts, comments and
  // instructions inside it hold no markup.
  void Declare(char c) {
    if (m_quote) {
      if (c == m_quote) m_quote = 0;
    } else if (c == '"' || c == '\'') {
      m_quote = c;
    } else if (Ends("<!--")) {
      m_state = State::Comment;
      m_after = State::Declaration;
      m_inside = 0;
    } else if (Ends("<?")) {
      m_state = State::Instruction;
      m_after = State::Declaration;
    } else if (c == '[') {
      ++m_depth;
    } else if (c == ']') {
      --m_depth;
    } else if (c == '>' && m_depth <= 0) {
      m_state = State::Text;
    }
  }

  // What the parser may compare at most: a fixed allowance and a share of every byte of the
  // text (tags of ordinary documents cost a few comparisons a byte).
  static constexpr uint64_t kFreeComparisons = 50'000'000;
  static constexpr uint64_t kComparisonsPerByte = 64;
  State m_state = State::Text;
  State m_after = State::Text;
  // The last four bytes read, and those after "<!" while it is not known what they open.
  uint32_t m_recent = 0;
  std::string m_pending;
  uint64_t m_inside = 0;
  char m_quote = 0;
  int m_depth = 0;
  uint64_t m_attributes = 0;
  uint64_t m_comparisons = 0;
  uint64_t m_bytes = 0;
};

struct CXmlTextReader::CSourceContext {
  IXmlByteSource* source;
  CAttributeBudget* budget;
};

namespace {

void IgnoreError(void*, xmlErrorPtr) {}

}  // namespace

void CXmlTextReader::ResetContext(void* validation) {
  auto* context = static_cast<xmlSchemaValidCtxtPtr>(validation);
  static constexpr char kEmpty[] = "<_/>";
  Lib().xmlSchemaSetValidStructuredErrors(context, IgnoreError, nullptr);
  Lib().xmlSetStructuredErrorFunc(nullptr, IgnoreError);
  CSourceScope scope(nullptr);
  if (xmlParserInputBufferPtr input =
          Lib().xmlParserInputBufferCreateMem(kEmpty, sizeof kEmpty - 1, XML_CHAR_ENCODING_NONE))
    Lib().xmlSchemaValidateStream(context, input, XML_CHAR_ENCODING_NONE, nullptr, nullptr);
  Lib().xmlSetStructuredErrorFunc(nullptr, nullptr);
}

CXmlTextReader::CXmlTextReader() = default;

CXmlTextReader::~CXmlTextReader() { Close(); }

void CXmlTextReader::Close() {
  if (m_reader) Lib().xmlFreeTextReader(static_cast<xmlTextReaderPtr>(m_reader));
  m_reader = nullptr;
  // The reader was told to keep the context, which serves the next validation once the reader
  // has let go of it.
  if (m_validation) {
    auto* context = static_cast<xmlSchemaValidCtxtPtr>(m_validation);
    // A reading that stopped inside elements leaves the context holding their identity-constraint
    // state, which the library frees only when the context validates again (not when it is
    // freed): a small text read to its end lets go of it.
    if (!m_readToEnd) ResetContext(context);
    t_keptContext.Give(m_validationSchema, context);
  }
  m_readToEnd = false;
  m_fatalReported = false;
  m_validation = nullptr;
  m_validationSchema = nullptr;
  m_validity = nullptr;
  m_dtdSource = nullptr;
  m_source.reset();
  m_budget.reset();
}

namespace {

// Without XML_PARSE_HUGE the library keeps its limits on depth, name and text sizes and entity
// amplification; those turn hostile input into a parse error. Short texts are kept inside their
// nodes (XML_PARSE_COMPACT), which spares the parser an allocation per text. Attributes that the
// document type declares with a default value are given to elements that leave them out.
int ParseOptions(bool loadDtd, IXmlDtdSource* dtdSource) {
  int options = XML_PARSE_NOENT | XML_PARSE_DTDATTR | XML_PARSE_NONET | XML_PARSE_NOERROR |
                XML_PARSE_NOWARNING | XML_PARSE_COMPACT;
  if (loadDtd && dtdSource) options |= XML_PARSE_DTDLOAD;
  return options;
}

}  // namespace

namespace {

int ReadFromSource(void* context, char* buffer, int count) {
  auto* read = static_cast<CXmlTextReader::CSourceContext*>(context);
  const int32_t got = read->source->ReadBytes(reinterpret_cast<uint8_t*>(buffer), count);
  if (got > 0 && !read->budget->Feed(reinterpret_cast<const uint8_t*>(buffer), static_cast<size_t>(got)))
    return -1;
  return got;
}

}  // namespace

bool CXmlTextReader::Open(const uint8_t* bytes, size_t count, bool loadDtd, IXmlDtdSource* dtdSource) {
  Close();
  m_lastError = 0;
  if (!Xml()) return false;
  if (count > INT_MAX) return false;
  static const char empty = 0;
  const char* data = bytes ? reinterpret_cast<const char*>(bytes) : &empty;
  if (bytes && !CAttributeBudget().Feed(bytes, count)) {
    m_lastError = kOverLimit;
    return false;
  }
  CSourceScope scope(dtdSource);
  xmlTextReaderPtr reader = Lib().xmlReaderForMemory(data, static_cast<int>(count), nullptr, nullptr,
                                                     ParseOptions(loadDtd, dtdSource));
  if (!reader) return false;
  Lib().xmlTextReaderSetStructuredErrorHandler(reader, RecordError, this);
  m_reader = reader;
  m_dtdSource = dtdSource;
  return true;
}

bool CXmlTextReader::Open(IXmlByteSource* source, bool loadDtd, IXmlDtdSource* dtdSource) {
  Close();
  m_lastError = 0;
  if (!Xml()) return false;
  if (!source) return false;
  CSourceScope scope(dtdSource);
  m_budget = std::make_unique<CAttributeBudget>();
  m_source = std::make_unique<CSourceContext>(CSourceContext{source, m_budget.get()});
  xmlTextReaderPtr reader = Lib().xmlReaderForIO(ReadFromSource, nullptr, m_source.get(), nullptr, nullptr,
                                                 ParseOptions(loadDtd, dtdSource));
  if (!reader) return false;
  Lib().xmlTextReaderSetStructuredErrorHandler(reader, RecordError, this);
  m_reader = reader;
  m_dtdSource = dtdSource;
  return true;
}

bool CXmlTextReader::ValidateWith(const CXmlSchemaSet& schemas, IXmlValidityReceiver* receiver) {
  if (!m_reader || m_validation || !schemas.m_schema) return false;
  xmlSchemaValidCtxtPtr context = t_keptContext.Take(schemas.m_schema);
  if (!context) return false;
  // The reader relays the context's diagnostics to its own handler (RecordError).
  m_validity = receiver;
  if (Lib().xmlTextReaderSchemaValidateCtxt(static_cast<xmlTextReaderPtr>(m_reader), context, 0) != 0) {
    Lib().xmlSchemaFreeValidCtxt(context);
    m_validity = nullptr;
    return false;
  }
  m_validation = context;
  m_validationSchema = schemas.m_schema;
  return true;
}

namespace {

// Serves the schema files of one compilation; the main text has no name of its own.
class CSchemaFiles final : public IXmlDtdSource {
 public:
  explicit CSchemaFiles(IXmlDtdSource* files) : m_files(files) {}
  bool LoadDtd(const char* publicId, const char* systemId, std::string& bytes) noexcept override {
    return m_files && systemId && m_files->LoadDtd(publicId, systemId, bytes);
  }

 private:
  IXmlDtdSource* m_files;
};

}  // namespace

std::unique_ptr<CXmlSchemaSet> CXmlSchemaSet::Compile(const std::string& main, IXmlDtdSource* files,
                                                      IXmlValidityReceiver* receiver) {
  if (!Xml() || main.size() > INT_MAX) return nullptr;
  CSchemaFiles served(files);
  CSourceScope scope(&served);
  xmlSchemaParserCtxtPtr parser = Lib().xmlSchemaNewMemParserCtxt(main.data(), static_cast<int>(main.size()));
  if (!parser) return nullptr;
  Lib().xmlSchemaSetParserStructuredErrors(parser, RecordSchemaError, receiver);
  xmlSchemaPtr schema = Lib().xmlSchemaParse(parser);
  Lib().xmlSchemaFreeParserCtxt(parser);
  if (!schema) return nullptr;
  return std::unique_ptr<CXmlSchemaSet>(new CXmlSchemaSet(schema));
}

CXmlSchemaSet::~CXmlSchemaSet() {
  if (m_schema) Lib().xmlSchemaFree(static_cast<xmlSchemaPtr>(m_schema));
}

namespace {

// The diagnostics of a validation without a tree: the schemas' errors and the parser's.
void RecordStreamError(void* receiver, xmlErrorPtr error) {
  if (!error || error->level < XML_ERR_ERROR) return;
  ReportValidity(static_cast<IXmlValidityReceiver*>(receiver), *error);
}

// Routes the parser's diagnostics on this thread to a receiver for the length of a call: the
// library gives them to the thread's handler when the parse is its own.
class CThreadErrors {
 public:
  explicit CThreadErrors(IXmlValidityReceiver* receiver) {
    Lib().xmlSetStructuredErrorFunc(receiver, RecordStreamError);
  }
  ~CThreadErrors() { Lib().xmlSetStructuredErrorFunc(nullptr, nullptr); }
};

}  // namespace

bool CXmlSchemaSet::Validate(const uint8_t* bytes, size_t count, IXmlValidityReceiver* receiver,
                             bool readBefore) const {
  if (!Xml() || !m_schema || count > INT_MAX) return false;
  static const char empty = 0;
  const char* data = bytes ? reinterpret_cast<const char*>(bytes) : &empty;
  if (bytes && !readBefore && !CXmlTextReader::CAttributeBudget().Feed(bytes, count)) return false;
  xmlSchemaValidCtxtPtr context = t_keptContext.Take(m_schema);
  if (!context) return false;
  Lib().xmlSchemaSetValidStructuredErrors(context, RecordStreamError, receiver);
  int result = -1;
  {
    // Nothing outside the text is read: no DTD source on this thread, and the parser's own
    // diagnostics go to the receiver rather than to the standard error.
    CSourceScope scope(nullptr);
    CThreadErrors errors(receiver);
    // The parse that reads the buffer frees it. (A static buffer over the bytes is read wrongly
    // by some versions of the library: the bytes are copied.)
    if (xmlParserInputBufferPtr input =
            Lib().xmlParserInputBufferCreateMem(data, static_cast<int>(count), XML_CHAR_ENCODING_NONE))
      result = Lib().xmlSchemaValidateStream(context, input, XML_CHAR_ENCODING_NONE, nullptr, nullptr);
  }
  Lib().xmlSchemaSetValidStructuredErrors(context, nullptr, nullptr);
  t_keptContext.Give(m_schema, context);
  // Negative: the library failed; positive: the text is invalid or malformed.
  return result == 0;
}

int32_t CXmlTextReader::Read() {
  if (!m_reader) return -1;
  CSourceScope scope(m_dtdSource);
  int result = Lib().xmlTextReaderRead(static_cast<xmlTextReaderPtr>(m_reader));
  if (result < 0 && !m_lastError) m_lastError = -1;
  if (result == 0) m_readToEnd = true;
  if (result < 0 && m_validity && !m_fatalReported) ReportFatal(this, m_lastError, nullptr);
  return result > 0 ? 1 : result;
}

int32_t CXmlTextReader::Read(XmlReaderNode& type) {
  const int32_t result = Read();
  type = result == 1 ? GetNodeType() : XmlReaderNode::None;
  return result;
}

XmlReaderNode CXmlTextReader::GetNodeType() {
  if (!m_reader) return XmlReaderNode::None;
  return static_cast<XmlReaderNode>(Lib().xmlTextReaderNodeType(static_cast<xmlTextReaderPtr>(m_reader)));
}

const char* CXmlTextReader::GetPrefix() {
  return m_reader ? Chars(Lib().xmlTextReaderConstPrefix(static_cast<xmlTextReaderPtr>(m_reader))) : nullptr;
}

const char* CXmlTextReader::GetLocalName() {
  return m_reader ? Chars(Lib().xmlTextReaderConstLocalName(static_cast<xmlTextReaderPtr>(m_reader)))
                  : nullptr;
}

const char* CXmlTextReader::GetValue() {
  return m_reader ? Chars(Lib().xmlTextReaderConstValue(static_cast<xmlTextReaderPtr>(m_reader))) : nullptr;
}

bool CXmlTextReader::IsEmptyElement() {
  return m_reader && Lib().xmlTextReaderIsEmptyElement(static_cast<xmlTextReaderPtr>(m_reader)) == 1;
}

bool CXmlTextReader::MoveToFirstAttribute() {
  return m_reader && Lib().xmlTextReaderMoveToFirstAttribute(static_cast<xmlTextReaderPtr>(m_reader)) == 1;
}

bool CXmlTextReader::MoveToNextAttribute() {
  return m_reader && Lib().xmlTextReaderMoveToNextAttribute(static_cast<xmlTextReaderPtr>(m_reader)) == 1;
}

void CXmlTextReader::GetElementName(const char*& prefix, const char*& localName) {
  prefix = localName = nullptr;
  if (!m_reader) return;
  xmlNodePtr node = Lib().xmlTextReaderCurrentNode(static_cast<xmlTextReaderPtr>(m_reader));
  if (!node || node->type != XML_ELEMENT_NODE) return;
  if (node->ns) prefix = Chars(node->ns->prefix);
  localName = Chars(node->name);
}

void CXmlTextReader::VisitAttributes(IXmlAttributeVisitor& visitor) {
  if (!m_reader) return;
  xmlNodePtr node = Lib().xmlTextReaderCurrentNode(static_cast<xmlTextReaderPtr>(m_reader));
  if (!node || node->type != XML_ELEMENT_NODE) return;
  auto text = [](const xmlChar* value) { return value ? Chars(value) : ""; };
  for (xmlNsPtr ns = node->nsDef; ns; ns = ns->next) {
    if (ns->prefix)
      visitor.OnAttribute("xmlns", Chars(ns->prefix), text(ns->href));
    else
      visitor.OnAttribute(nullptr, "xmlns", text(ns->href));
  }
  for (xmlAttrPtr attribute = node->properties; attribute; attribute = attribute->next) {
    const char* prefix = attribute->ns ? Chars(attribute->ns->prefix) : nullptr;
    xmlNodePtr child = attribute->children;
    // Values are single texts once entities are expanded; anything else is put together.
    if (!child || (child->type == XML_TEXT_NODE && !child->next)) {
      visitor.OnAttribute(prefix, Chars(attribute->name), text(child ? child->content : nullptr));
      continue;
    }
    std::unique_ptr<xmlChar, void (*)(void*)> value(Lib().xmlNodeListGetString(node->doc, child, 1),
                                                    [](void* p) { (*Lib().xmlFree)(p); });
    visitor.OnAttribute(prefix, Chars(attribute->name), text(value.get()));
  }
}

const char* CXmlTextReader::GetPublicId() {
  if (!m_reader) return nullptr;
  xmlNodePtr node = Lib().xmlTextReaderCurrentNode(static_cast<xmlTextReaderPtr>(m_reader));
  if (!node || node->type != XML_DTD_NODE) return nullptr;
  return Chars(reinterpret_cast<xmlDtdPtr>(node)->ExternalID);
}

const char* CXmlTextReader::GetSystemId() {
  if (!m_reader) return nullptr;
  xmlNodePtr node = Lib().xmlTextReaderCurrentNode(static_cast<xmlTextReaderPtr>(m_reader));
  if (!node || node->type != XML_DTD_NODE) return nullptr;
  return Chars(reinterpret_cast<xmlDtdPtr>(node)->SystemID);
}

bool EncodeXmlCharset(const char* charset, const char16_t* text, size_t count, std::string& out) {
  out.clear();
  if (!charset || count > INT32_MAX) return false;
  const IcuUcApi* icu = IcuUc();
  if (!icu) return false;
  UErrorCode status = U_ZERO_ERROR;
  UConverter* converter = icu->ucnv_open(charset, &status);
  if (U_FAILURE(status) || !converter) return false;
  // A character without a code stops the conversion instead of becoming a substitute.
  icu->ucnv_setFromUCallBack(converter, icu->UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  const auto* source = reinterpret_cast<const UChar*>(text);
  int32_t needed = icu->ucnv_fromUChars(converter, nullptr, 0, source, static_cast<int32_t>(count), &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) status = U_ZERO_ERROR;
  if (U_SUCCESS(status) && needed > 0) {
    out.resize(static_cast<size_t>(needed));
    icu->ucnv_fromUChars(converter, out.data(), needed, source, static_cast<int32_t>(count), &status);
  }
  icu->ucnv_close(converter);
  if (U_FAILURE(status)) {
    out.clear();
    return false;
  }
  return true;
}

namespace {

int AppendToString(void* context, const char* buffer, int length) {
  static_cast<std::string*>(context)->append(buffer, static_cast<size_t>(length));
  return length;
}

bool SameText(const xmlChar* text, const char* wanted) {
  return !wanted || (text && std::strcmp(reinterpret_cast<const char*>(text), wanted) == 0);
}

bool HasId(const XmlApi& api, xmlNodePtr element, const char* id) {
  if (!id) return true;
  for (xmlAttrPtr attribute = element->properties; attribute; attribute = attribute->next) {
    if (attribute->ns || !SameText(attribute->name, "Id")) continue;
    std::unique_ptr<xmlChar, void (*)(void*)> value(
        api.xmlNodeListGetString(element->doc, attribute->children, 1), *api.xmlFree);
    return SameText(value.get(), id);
  }
  return false;
}

// Depth-first without recursion: a hostile document nests as deep as the parser lets it.
xmlNodePtr FindElement(const XmlApi& api, xmlDocPtr doc, const XmlElementKey& key) {
  xmlNodePtr node = doc->children;
  while (node) {
    if (node->type == XML_ELEMENT_NODE && SameText(node->name, key.localName) &&
        (!key.namespaceUri || (node->ns && SameText(node->ns->href, key.namespaceUri))) &&
        HasId(api, node, key.id))
      return node;
    if (node->type == XML_ELEMENT_NODE && node->children) {
      node = node->children;
      continue;
    }
    while (node && !node->next) {
      node = node->parent;
      if (node && node->type == XML_DOCUMENT_NODE) node = nullptr;
    }
    if (node) node = node->next;
  }
  return nullptr;
}

// The document subset of one element: the element, its attributes and namespaces, and every
// descendant. Namespace nodes come with the element that holds them as `parent`.
int InSubtree(void* apex, xmlNodePtr node, xmlNodePtr parent) {
  xmlNodePtr at = node && node->type != XML_NAMESPACE_DECL ? node : parent;
  for (; at; at = at->parent)
    if (at == apex) return 1;
  return 0;
}

}  // namespace

bool CanonicalizeXml(const uint8_t* bytes, size_t count, const XmlElementKey* element, std::string& out) {
  out.clear();
  const XmlApi* api = Xml();
  if (!api || !bytes || count > INT_MAX) return false;
  // The parse reports nothing: a text that does not parse gives false.
  struct CQuiet {
    const XmlApi* api;
    ~CQuiet() { api->xmlSetStructuredErrorFunc(nullptr, nullptr); }
  } quiet{api};
  api->xmlSetStructuredErrorFunc(nullptr, IgnoreError);
  std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc(
      api->xmlReadMemory(reinterpret_cast<const char*>(bytes), static_cast<int>(count), nullptr, nullptr,
                         XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
      api->xmlFreeDoc);
  // Package parts carry no document types, and their entities would change what is signed.
  if (!doc || doc->intSubset || doc->extSubset) return false;
  xmlNodePtr apex = nullptr;
  if (element) {
    apex = FindElement(*api, doc.get(), *element);
    if (!apex) return false;
  }
  xmlOutputBufferPtr buffer = api->xmlOutputBufferCreateIO(AppendToString, nullptr, &out, nullptr);
  if (!buffer) return false;
  const int written = apex ? api->xmlC14NExecute(doc.get(), InSubtree, apex, XML_C14N_1_0, nullptr, 0, buffer)
                           : api->xmlC14NDocSaveTo(doc.get(), nullptr, XML_C14N_1_0, nullptr, 0, buffer);
  const int closed = api->xmlOutputBufferClose(buffer);
  if (written < 0 || closed < 0) {
    out.clear();
    return false;
  }
  return true;
}

}  // namespace TQ::Platform
