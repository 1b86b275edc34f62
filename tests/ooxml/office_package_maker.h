/*
 * Builds a small Office package as a zip in memory and opens it through the engine. The calls that
 * add parts and relationships only collect text in maps; a const step then turns the maps into a
 * content type list, one relationships part for each source and the parts themselves, and saves
 * them to a stream. That step leaves the maps alone, so a maker can be opened again or extended
 * afterwards. Names, targets and types go into the XML unescaped, so they must already be valid
 * attribute text.
 */
#pragma once
// Office packages written in memory for the tests: parts with their content types and the
// relationships of each source part ("" the package), opened through the engine's OOXML package.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/documents/packages/ooxml_package.h"
#include "engine/documents/packages/zip_archive.h"
#include "engine/foundation/memory/ref_object.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/streams/stream.h"

namespace TQ::Testing {

inline constexpr char kWordMainType[] =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
inline constexpr char kSheetMainType[] =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
inline constexpr char kSlidesMainType[] =
    "application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml";
inline constexpr char kRelationshipsStem[] =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

class COfficePackageMaker {
 public:
  // A part of that name (no leading "/") with its text and, when given, its Override type.
  COfficePackageMaker& Part(const std::string& name, const std::string& bytes, const std::string& type = {}) {
    // A second call with the same name replaces the bytes, but an Override type given earlier
    // stays unless a new one is passed.
    m_parts[name] = bytes;
    if (!type.empty()) m_overrides[name] = type;
    return *this;
  }
  // A relationship of `source` ("" the package); `type` without a scheme gets the officeDocument
  // relationships stem.
  COfficePackageMaker& Rel(const std::string& source, const std::string& id, const std::string& type,
                           const std::string& target, bool external = false) {
    const std::string full = type.find(':') == std::string::npos ? kRelationshipsStem + type : type;
    // Relationships of one source pile up in call order; a repeated id is written twice, not
    // replaced.
    m_rels[source] += "<Relationship Id=\"" + id + "\" Type=\"" + full + "\" Target=\"" + target + "\"" +
                      (external ? " TargetMode=\"External\"" : "") + "/>";
    return *this;
  }
  // The main part "word/document.xml" (or another name) of a content type, named by the package.
  COfficePackageMaker& Main(const std::string& name, const std::string& bytes, const char* type) {
    Part(name, bytes, type);
    return Rel("", "rIdMain", "officeDocument", name);
  }

  ISmartPtr<IStream> Bytes() const {
    std::string types =
        "<?xml version=\"1.0\"?><Types "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>";
    // Parts without an Override rely on the extension defaults above, which cover only rels and
    // xml.
    for (const auto& [name, type] : m_overrides)
      types += "<Override PartName=\"/" + name + "\" ContentType=\"" + type + "\"/>";
    types += "</Types>";
    std::vector<std::pair<std::string, std::string>> entries{{"[Content_Types].xml", types}};
    for (const auto& [source, rels] : m_rels) {
      // "word/document.xml" gives "word/_rels/document.xml.rels"; the package source "" has no
      // slash and gives "_rels/.rels".
      const size_t slash = source.rfind('/');
      const std::string relsName = slash == std::string::npos ? "_rels/" + source + ".rels"
                                                              : source.substr(0, slash + 1) + "_rels/" +
                                                                    source.substr(slash + 1) + ".rels";
      entries.emplace_back(relsName,
                           "<?xml version=\"1.0\"?><Relationships "
                           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
                               rels + "</Relationships>");
    }
    for (const auto& part : m_parts) entries.push_back(part);
    ZIP::Archive archive;
    for (const auto& [name, text] : entries) {
      ISmartPtr<CMemoryStream> data = CMemoryStream::Create();
      data->Write(text.data(), static_cast<uint32_t>(text.size()));
      archive.WriteEntry(archive.FindEntry(name.c_str(), true), data.Get(), true);
    }
    ISmartPtr<IStream> bytes;
    archive.Save(bytes);
    // The reader must start at the first byte, wherever saving left the position.
    bytes->Rewind();
    return bytes;
  }

  ISmartPtr<OOXML::IPackage> Open() const {
    ISmartPtr<OOXML::IPackage> package(MakeRef<OOXML::CPackage>().Get());
    package->Open(Bytes().Get());
    return package;
  }

 private:
  // Ordered maps make the entries come out sorted by name, whatever the order of the calls.
  std::map<std::string, std::string> m_parts;
  std::map<std::string, std::string> m_overrides;
  std::map<std::string, std::string> m_rels;
};

}  // namespace TQ::Testing
