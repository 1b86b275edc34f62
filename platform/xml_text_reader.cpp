#include "platform/xml_text_reader.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlreader.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <climits>
#include <memory>
#include <mutex>

namespace TQ::Platform {

namespace {

// The DTD source of the parse running on this thread; the library's entity loader is global.
thread_local IXmlDtdSource* t_dtdSource = nullptr;

// Every external resource the library asks for comes here. Without a source nothing is loaded:
// no file, no network.
xmlParserInputPtr LoadExternal(const char* url, const char* id, xmlParserCtxtPtr ctxt) {
  IXmlDtdSource* source = t_dtdSource;
  if (!source || !ctxt) return nullptr;
  std::string bytes;
  if (!source->LoadDtd(id, url, bytes) || bytes.size() > INT_MAX) return nullptr;
  xmlParserInputBufferPtr buffer =
      xmlParserInputBufferCreateMem(bytes.data(), static_cast<int>(bytes.size()), XML_CHAR_ENCODING_NONE);
  if (!buffer) return nullptr;
  xmlParserInputPtr input = xmlNewIOInputStream(ctxt, buffer, XML_CHAR_ENCODING_NONE);
  if (!input) {
    xmlFreeParserInputBuffer(buffer);
    return nullptr;
  }
  // Relative module names resolve against this.
  if (url) input->filename = reinterpret_cast<char*>(xmlStrdup(reinterpret_cast<const xmlChar*>(url)));
  return input;
}

void RecordError(void* self, xmlErrorPtr error) {
  if (self && error) CXmlTextReader::SetLastErrorFromCallback(self, error->code ? error->code : -1);
}

void InitLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    xmlSetExternalEntityLoader(LoadExternal);
  });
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

CXmlTextReader::~CXmlTextReader() { Close(); }

void CXmlTextReader::Close() {
  if (m_reader) xmlFreeTextReader(static_cast<xmlTextReaderPtr>(m_reader));
  m_reader = nullptr;
  m_dtdSource = nullptr;
}

namespace {

// Without XML_PARSE_HUGE the library keeps its limits on depth, name and text sizes and entity
// amplification; those turn hostile input into a parse error. Short texts are kept inside their
// nodes (XML_PARSE_COMPACT), which spares the parser an allocation per text.
int ParseOptions(bool loadDtd, IXmlDtdSource* dtdSource) {
  int options =
      XML_PARSE_NOENT | XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_COMPACT;
  if (loadDtd && dtdSource) options |= XML_PARSE_DTDLOAD;
  return options;
}

int ReadFromSource(void* context, char* buffer, int count) {
  return static_cast<IXmlByteSource*>(context)->ReadBytes(reinterpret_cast<uint8_t*>(buffer), count);
}

}  // namespace

bool CXmlTextReader::Open(const uint8_t* bytes, size_t count, bool loadDtd, IXmlDtdSource* dtdSource) {
  InitLibrary();
  Close();
  m_lastError = 0;
  if (count > INT_MAX) return false;
  static const char empty = 0;
  const char* data = bytes ? reinterpret_cast<const char*>(bytes) : &empty;
  CSourceScope scope(dtdSource);
  xmlTextReaderPtr reader =
      xmlReaderForMemory(data, static_cast<int>(count), nullptr, nullptr, ParseOptions(loadDtd, dtdSource));
  if (!reader) return false;
  xmlTextReaderSetStructuredErrorHandler(reader, RecordError, this);
  m_reader = reader;
  m_dtdSource = dtdSource;
  return true;
}

bool CXmlTextReader::Open(IXmlByteSource* source, bool loadDtd, IXmlDtdSource* dtdSource) {
  InitLibrary();
  Close();
  m_lastError = 0;
  if (!source) return false;
  CSourceScope scope(dtdSource);
  xmlTextReaderPtr reader =
      xmlReaderForIO(ReadFromSource, nullptr, source, nullptr, nullptr, ParseOptions(loadDtd, dtdSource));
  if (!reader) return false;
  xmlTextReaderSetStructuredErrorHandler(reader, RecordError, this);
  m_reader = reader;
  m_dtdSource = dtdSource;
  return true;
}

int32_t CXmlTextReader::Read() {
  if (!m_reader) return -1;
  CSourceScope scope(m_dtdSource);
  int result = xmlTextReaderRead(static_cast<xmlTextReaderPtr>(m_reader));
  if (result < 0 && !m_lastError) m_lastError = -1;
  return result > 0 ? 1 : result;
}

int32_t CXmlTextReader::Read(XmlReaderNode& type) {
  const int32_t result = Read();
  type = result == 1 ? GetNodeType() : XmlReaderNode::None;
  return result;
}

XmlReaderNode CXmlTextReader::GetNodeType() {
  if (!m_reader) return XmlReaderNode::None;
  return static_cast<XmlReaderNode>(xmlTextReaderNodeType(static_cast<xmlTextReaderPtr>(m_reader)));
}

const char* CXmlTextReader::GetPrefix() {
  return m_reader ? Chars(xmlTextReaderConstPrefix(static_cast<xmlTextReaderPtr>(m_reader))) : nullptr;
}

const char* CXmlTextReader::GetLocalName() {
  return m_reader ? Chars(xmlTextReaderConstLocalName(static_cast<xmlTextReaderPtr>(m_reader))) : nullptr;
}

const char* CXmlTextReader::GetValue() {
  return m_reader ? Chars(xmlTextReaderConstValue(static_cast<xmlTextReaderPtr>(m_reader))) : nullptr;
}

bool CXmlTextReader::IsEmptyElement() {
  return m_reader && xmlTextReaderIsEmptyElement(static_cast<xmlTextReaderPtr>(m_reader)) == 1;
}

bool CXmlTextReader::MoveToFirstAttribute() {
  return m_reader && xmlTextReaderMoveToFirstAttribute(static_cast<xmlTextReaderPtr>(m_reader)) == 1;
}

bool CXmlTextReader::MoveToNextAttribute() {
  return m_reader && xmlTextReaderMoveToNextAttribute(static_cast<xmlTextReaderPtr>(m_reader)) == 1;
}

void CXmlTextReader::GetElementName(const char*& prefix, const char*& localName) {
  prefix = localName = nullptr;
  if (!m_reader) return;
  xmlNodePtr node = xmlTextReaderCurrentNode(static_cast<xmlTextReaderPtr>(m_reader));
  if (!node || node->type != XML_ELEMENT_NODE) return;
  if (node->ns) prefix = Chars(node->ns->prefix);
  localName = Chars(node->name);
}

void CXmlTextReader::VisitAttributes(IXmlAttributeVisitor& visitor) {
  if (!m_reader) return;
  xmlNodePtr node = xmlTextReaderCurrentNode(static_cast<xmlTextReaderPtr>(m_reader));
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
    std::unique_ptr<xmlChar, void (*)(void*)> value(xmlNodeListGetString(node->doc, child, 1),
                                                    [](void* p) { xmlFree(p); });
    visitor.OnAttribute(prefix, Chars(attribute->name), text(value.get()));
  }
}

const char* CXmlTextReader::GetPublicId() {
  if (!m_reader) return nullptr;
  xmlNodePtr node = xmlTextReaderCurrentNode(static_cast<xmlTextReaderPtr>(m_reader));
  if (!node || node->type != XML_DTD_NODE) return nullptr;
  return Chars(reinterpret_cast<xmlDtdPtr>(node)->ExternalID);
}

const char* CXmlTextReader::GetSystemId() {
  if (!m_reader) return nullptr;
  xmlNodePtr node = xmlTextReaderCurrentNode(static_cast<xmlTextReaderPtr>(m_reader));
  if (!node || node->type != XML_DTD_NODE) return nullptr;
  return Chars(reinterpret_cast<xmlDtdPtr>(node)->SystemID);
}

bool EncodeXmlCharset(const char* charset, const char16_t* text, size_t count, std::string& out) {
  out.clear();
  if (!charset || count > INT32_MAX) return false;
  UErrorCode status = U_ZERO_ERROR;
  UConverter* converter = ucnv_open(charset, &status);
  if (U_FAILURE(status) || !converter) return false;
  // A character without a code stops the conversion instead of becoming a substitute.
  ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  const auto* source = reinterpret_cast<const UChar*>(text);
  int32_t needed = ucnv_fromUChars(converter, nullptr, 0, source, static_cast<int32_t>(count), &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) status = U_ZERO_ERROR;
  if (U_SUCCESS(status) && needed > 0) {
    out.resize(static_cast<size_t>(needed));
    ucnv_fromUChars(converter, out.data(), needed, source, static_cast<int32_t>(count), &status);
  }
  ucnv_close(converter);
  if (U_FAILURE(status)) {
    out.clear();
    return false;
  }
  return true;
}

}  // namespace TQ::Platform
