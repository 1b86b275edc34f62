// Validates arbitrary text against an arbitrary schema: the input up to its first NUL byte is the
// schema the callback serves for the namespace "urn:f", the rest the document (without a NUL,
// the whole input is the document and a small fixed schema is served). Diagnostics and engine
// errors are acceptable answers; a crash, hang, leak or sanitizer report is not.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/xml/xml_validator.h"

using namespace TQ;
using namespace TQ::XML;

namespace {

constexpr char kFixedSchema[] =
    "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' targetNamespace='urn:f'>"
    "<xs:element name='r'><xs:complexType><xs:sequence><xs:element name='n' type='xs:int'"
    " maxOccurs='unbounded'/></xs:sequence><xs:attribute name='a' type='xs:date'/></xs:complexType>"
    "</xs:element></xs:schema>";

class Callback final : public IXmlCallback {
 public:
  explicit Callback(std::string schema) : m_schema(std::move(schema)) {}
  void OnError(IXmlError* error) override {
    // Touch the whole diagnostic.
    m_seen += error->GetCode();
    for (const char16_t* p = error->GetText(); *p; ++p) m_seen += *p;
  }
  void ResolveSchema(ISmartPtr<IStream>& stream, const char16_t* systemId) override {
    if (std::u16string(systemId) != u"s.xsd") return;
    ISmartPtr<CMemoryStream> bytes = CMemoryStream::Create();
    if (!m_schema.empty()) bytes->Write(m_schema.data(), static_cast<uint32_t>(m_schema.size()));
    stream = bytes;
  }

 private:
  std::string m_schema;
  uint64_t m_seen = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 18)) return 0;
  const auto* nul = static_cast<const uint8_t*>(std::memchr(data, 0, size));
  std::string schema = nul ? std::string(reinterpret_cast<const char*>(data), nul - data) : kFixedSchema;
  const uint8_t* text = nul ? nul + 1 : data;
  const size_t length = nul ? size - (nul + 1 - data) : size;
  Callback callback(std::move(schema));
  IXmlValidator* validator = CXmlValidator::Create();
  validator->SetCallback(&callback);
  validator->AddSchema(u"urn:f", u"s.xsd");
  try {
    validator->Parse(text, static_cast<uint32_t>(length));
  } catch (const IException&) {
  }
  validator->Destroy();
  return 0;
}
