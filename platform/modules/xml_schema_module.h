#pragma once
// The C face of the schema-validation module (libtq-xmlschema.so). The module is the one place
// that links the Xerces-C parser, a C++ library that brings along its network and Unicode
// libraries; the engine loads it on the first validation, so programs that never validate load
// none of them. Only plain C types cross, and no exception leaves the module.

#include <stdint.h>

extern "C" {

// What a validation calls back with. A callback answers 0 to stop the parse (it failed; the
// caller keeps its failure), 1 to go on.
struct TQXmlSchemaCallbacks {
  void* context;
  // One diagnostic: the parser's number of the message and its text.
  int (*report)(void* context, int32_t code, const char16_t* text);
  // The bytes of the external entity (a schema) named `systemId`, or none (*bytes null) when it
  // is left unread. The bytes stay the caller's and must last until the validation returns.
  int (*resolve)(void* context, const char16_t* systemId, const uint8_t** bytes, uint64_t* count);
};

struct TQXmlSchemaOptions {
  // "URI1 location1 URI2 location2 …": the schema location of each namespace.
  const char16_t* locations;
  // Whether the text is also checked against its own document type declaration.
  int validateDtd;
  // The most entity references the text may expand.
  uint32_t entityExpansionLimit;
  // The parser's memory for the text, schemas and content models included.
  uint64_t memoryBudget;
  // Null, or the name under which the schemas are kept once read: later validations with the
  // same name use them without reading them again (the caller names the same schemas the same
  // way). They are kept until the last use of the platform stops.
  const char16_t* grammarKey;
};

enum TQXmlSchemaResult {
  kTQXmlSchemaDone = 0,         // the text was read; every diagnostic was reported
  kTQXmlSchemaOutOfMemory = 1,  // memory or the budget ran out
  kTQXmlSchemaFailed = 2,       // the parser failed in another way
  kTQXmlSchemaStopped = 3,      // a callback answered 0
};

// Starts and stops one use of the parser's platform (counted; the module guards the count).
// Start answers a TQXmlSchemaResult; a failed start needs no stop.
int tq_xml_schema_start(void);
void tq_xml_schema_stop(void);

// Validates `count` bytes of XML text between a start and its stop.
int tq_xml_schema_validate(const uint8_t* text, uint64_t count, const TQXmlSchemaOptions* options,
                           const TQXmlSchemaCallbacks* callbacks);

}  // extern "C"
