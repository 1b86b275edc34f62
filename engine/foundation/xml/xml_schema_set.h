#pragma once
// W3C XML Schema validation through the platform's XML library: a set of schema files compiled
// once for the process under a name, and texts validated against it, either on their own or
// while a document is loaded from them (the text is then read once for both). Diagnostics reach
// an IXmlCallback with the library's message numbers; the schema files come only from the
// callback's ResolveSchema, never from the file system or the network, and the texts' own
// schema location hints are not followed.

#include <cstdint>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/xml/xml_validator.h"

namespace TQ {
namespace Platform {
class CXmlSchemaSet;
class IXmlValidityReceiver;
}  // namespace Platform

namespace XML {

class Document;

class CSchemaSet {
 public:
  using Locations = std::vector<std::pair<WString, WString>>;

  // The schemas kept under `key`, compiled on the first call from `locations` (each namespace
  // with the name of its schema file) with the files that `resolver` serves; later calls with the
  // same key get the same set, whatever they pass. A set whose schemas do not compile (or whose
  // library is missing) is kept too: it reports every text invalid. The caller gives one key to
  // one set of locations and files.
  static std::shared_ptr<const CSchemaSet> Get(const WString& key, const Locations& locations,
                                               IXmlCallback* resolver);

  // The set kept under `key`, or null when none was made yet.
  static std::shared_ptr<const CSchemaSet> Find(const WString& key);

  // Validates the text, read once more on its own (no tree). Raises what the callback raised.
  // `loadedBefore`: a document was loaded from the same bytes, which thus stay within the
  // parser's limits.
  void Validate(const uint8_t* bytes, uint32_t count, IXmlCallback* callback,
                bool loadedBefore = false) const;
  // Loads `document` from the text and validates the text in the same reading; the load raises
  // as Document::LoadFromText does, then what the callback raised.
  void LoadAndValidate(Document& document, const uint8_t* bytes, uint32_t count,
                       IXmlCallback* callback) const;

  ~CSchemaSet();

  // Passes the platform's diagnostics to a callback; keeps what the callback raised.
  class CReceiver;

 private:
  CSchemaSet() = default;
  std::unique_ptr<Platform::CXmlSchemaSet> m_schemas;
  // Why the schemas did not compile (the first diagnostic), given to every validation.
  WString m_failure;
};

}  // namespace XML
}  // namespace TQ
