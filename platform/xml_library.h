#pragma once
// The entry points of the XML library that the pull parser and the schema sets call, in one table
// typed by the library's own declarations. A program either carries a copy of the library
// (static_deps.cmake links platform/linked/xml_library_linked.cpp into it) or loads the shared
// library on the first document read.

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlreader.h>
#include <libxml/xmlschemas.h>

#define TQ_XML_FUNCTIONS(X)             \
  X(xmlC14NDocSaveTo)                   \
  X(xmlC14NExecute)                     \
  X(xmlFree)                            \
  X(xmlFreeDoc)                         \
  X(xmlFreeParserInputBuffer)           \
  X(xmlFreeTextReader)                  \
  X(xmlInitParser)                      \
  X(xmlNewIOInputStream)                \
  X(xmlNodeListGetString)               \
  X(xmlOutputBufferClose)               \
  X(xmlOutputBufferCreateIO)            \
  X(xmlParserInputBufferCreateMem)      \
  X(xmlReaderForIO)                     \
  X(xmlReadMemory)                      \
  X(xmlReaderForMemory)                 \
  X(xmlSchemaFree)                      \
  X(xmlSchemaFreeParserCtxt)            \
  X(xmlSchemaFreeValidCtxt)             \
  X(xmlSchemaNewMemParserCtxt)          \
  X(xmlSchemaNewValidCtxt)              \
  X(xmlSchemaParse)                     \
  X(xmlSchemaSetParserStructuredErrors) \
  X(xmlSchemaSetValidStructuredErrors)  \
  X(xmlSchemaValidateStream)            \
  X(xmlSetStructuredErrorFunc)          \
  X(xmlSetExternalEntityLoader)         \
  X(xmlStrdup)                          \
  X(xmlTextReaderConstLocalName)        \
  X(xmlTextReaderConstPrefix)           \
  X(xmlTextReaderConstValue)            \
  X(xmlTextReaderCurrentNode)           \
  X(xmlTextReaderIsEmptyElement)        \
  X(xmlTextReaderMoveToFirstAttribute)  \
  X(xmlTextReaderMoveToNextAttribute)   \
  X(xmlTextReaderNodeType)              \
  X(xmlTextReaderRead)                  \
  X(xmlTextReaderSchemaValidateCtxt)    \
  X(xmlTextReaderSetStructuredErrorHandler)

namespace TQ::Platform {

struct XmlApi {
  // xmlFree is a variable holding the library's deallocator: this member points at it.
#define TQ_XML_POINTER(name) decltype(&::name) name;
  TQ_XML_FUNCTIONS(TQ_XML_POINTER)
#undef TQ_XML_POINTER
};

// The table over the copy of the library linked into the program. Only programs that carry the
// library define it; elsewhere the weak reference stays null and the shared library is loaded.
// Loading it costs a run a few milliseconds (the library, the Unicode libraries it links and the
// shared C++ runtime they bring), more than importing a small drawing.
[[gnu::weak]] const XmlApi* LinkedXmlApi();

}  // namespace TQ::Platform
