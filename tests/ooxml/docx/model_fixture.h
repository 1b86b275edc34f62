#pragma once
// Small word-processing packages and XML elements written in the tests: a package is built in
// memory from named parts, saved and loaded again, so the readers meet it as they meet a file.

#include <map>
#include <memory>
#include <string>

#include "engine/documents/packages/opc_package.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/streams/stream.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/foundation/xml/xml_elements.h"

namespace TQ::OOXML::Testing {

inline constexpr char kW[] = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";

// One element parsed from text; the document lives as long as the fixture.
class CElement {
 public:
  explicit CElement(const std::string& xml) {
    m_document = std::make_unique<XML::Document>();
    m_document->LoadFromText(xml.data(), static_cast<uint32_t>(xml.size()));
  }
  XML::Node* Get() const { return m_document->GetRoot(); }
  // The first child element of the root.
  XML::Node* Child() const { return XML::XmlFirstChildElement(Get()); }

 private:
  std::unique_ptr<XML::Document> m_document;
};

// "<w:x .../>" wrapped with the namespace declaration of w.
inline std::string W(const std::string& inner) {
  const size_t space = inner.find_first_of(" />", 1);
  return inner.substr(0, space) + " " + kW + inner.substr(space);
}

// Parts by name; "_rels/.rels" and the content types are written from them.
class CTestPackage {
 public:
  CTestPackage& Part(const std::string& name, const std::string& data) {
    m_parts[name] = data;
    return *this;
  }
  // Loads a package saved from the parts.
  std::unique_ptr<OPC::Package> Open() const {
    OPC::Package writer;
    writer.AddContentType("xml", "application/xml", true);
    writer.AddContentType("rels", OPC::kRelationshipsContentType, true);
    for (const auto& [name, data] : m_parts) {
      ISmartPtr<ISmartStream> stream = ZIP::Archive::CreateMemoryStream();
      stream->Write(data.data(), static_cast<uint32_t>(data.size()));
      stream->Rewind();
      writer.AddPart(name.c_str(), stream.Get(), true);
    }
    ISmartPtr<IStream> bytes;
    writer.Save(bytes);
    bytes->Rewind();
    auto package = std::make_unique<OPC::Package>();
    package->Load(bytes.Get());
    return package;
  }

 private:
  std::map<std::string, std::string> m_parts;
};

inline std::string Rels(const std::string& body) {
  return "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + body +
         "</Relationships>";
}

inline std::string Rel(const std::string& id, const std::string& type, const std::string& target,
                       bool external = false) {
  return "<Relationship Id=\"" + id +
         "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
         "relationships/" +
         type + "\" Target=\"" + target + "\"" + (external ? " TargetMode=\"External\"" : "") + "/>";
}

inline std::u16string U16(const char16_t* text) {
  return text ? std::u16string(text) : std::u16string(u"(null)");
}

}  // namespace TQ::OOXML::Testing
