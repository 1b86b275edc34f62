/*
 * Turns XML fragments written by a test into a laid-out document. Para and SectPr give fragments,
 * CDocxBuilder collects parts and their relationships, and LayOut has Build write the fixed parts
 * and the collected ones through StoredZip, load the archive as a package, and then imports it.
 * The lines come back in LaidOut beside the document. Parts have to be added before the body is
 * put together, since the body refers to them by the ids the builder returns, and those ids follow
 * from the number of relationships so far.
 */
#pragma once
// Small word-processing packages built in memory for the layout tests: a body, and optionally
// styles, settings, numbering, headers, footers and pictures, written as a real package and
// opened again, then laid out.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/documents/packages/opc_package.h"
#include "engine/documents/rc_doc_provider.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/utf8.h"
#include "engine/ooxml/docx/layout_driver.h"
#include "engine/ooxml/ooxml_document.h"
#include "tests/common/file_bytes.h"

namespace TQ::Testing {

inline constexpr char kWordNs[] =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"";

// A paragraph of plain text runs, with optional paragraph properties.
inline std::string Para(const std::string& text, const std::string& pPr = "") {
  std::string p = "<w:p>";
  if (!pPr.empty()) p += "<w:pPr>" + pPr + "</w:pPr>";
  // The text goes in as it is, so callers escape markup characters themselves. Empty text yields a
  // paragraph with no run; xml:space keeps the spaces at either end.
  if (!text.empty()) p += "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r>";
  return p + "</w:p>";
}

// Section properties of a page in points (converted to twips).
inline std::string SectPr(int width = 612, int height = 792, int margin = 72, const std::string& more = "") {
  // A point is 20 twips: 612 by 792 becomes 12240 by 15840, and a margin of 72 becomes 1440. The
  // header and footer distances stay at 720, or 36 points, whatever the margin.
  const std::string m = std::to_string(margin * 20);
  return "<w:sectPr>" + more + "<w:pgSz w:w=\"" + std::to_string(width * 20) + "\" w:h=\"" +
         std::to_string(height * 20) + "\"/><w:pgMar w:top=\"" + m + "\" w:right=\"" + m + "\" w:bottom=\"" + m +
         "\" w:left=\"" + m + "\" w:header=\"720\" w:footer=\"720\" w:gutter=\"0\"/></w:sectPr>";
}

// A ZIP archive of stored entries.
inline std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& entries) {
  auto crc32 = [](const std::string& data) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : data) {
      crc ^= c;
      // 0 - (crc & 1) is all ones for an odd crc and zero for an even one, so the polynomial goes
      // in only when a 1 is shifted out.
      for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
  };
  std::string out, directory;
  auto u16 = [](std::string& s, uint32_t v) {
    // Low byte first, as ZIP wants: 0x04034b50 comes out as 50 4B 03 04.
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
  };
  auto u32 = [&](std::string& s, uint32_t v) {
    u16(s, v & 0xFFFF);
    u16(s, v >> 16);
  };
  for (const auto& [name, data] : entries) {
    // Taken before the local header is written, because the central directory record has to point
    // at that header's start.
    const uint32_t offset = static_cast<uint32_t>(out.size());
    const uint32_t crc = crc32(data);
    const uint32_t size = static_cast<uint32_t>(data.size());
    u32(out, 0x04034b50);
    // Version 2.0, no flags, method 0 (stored), time 0. The date 0x21 is month 1, day 1; a plain 0
    // would name month and day zero.
    u16(out, 20), u16(out, 0), u16(out, 0), u16(out, 0), u16(out, 0x21);
    u32(out, crc), u32(out, size), u32(out, size);
    u16(out, static_cast<uint32_t>(name.size())), u16(out, 0);
    out += name;
    out += data;
    u32(directory, 0x02014b50);
    u16(directory, 20), u16(directory, 20), u16(directory, 0), u16(directory, 0), u16(directory, 0);
    u16(directory, 0x21);
    u32(directory, crc), u32(directory, size), u32(directory, size);
    u16(directory, static_cast<uint32_t>(name.size())), u16(directory, 0), u16(directory, 0), u16(directory, 0);
    u16(directory, 0), u32(directory, 0), u32(directory, offset);
    directory += name;
  }
  const uint32_t start = static_cast<uint32_t>(out.size());
  out += directory;
  u32(out, 0x06054b50);
  u16(out, 0), u16(out, 0), u16(out, static_cast<uint32_t>(entries.size())),
      u16(out, static_cast<uint32_t>(entries.size()));
  u32(out, static_cast<uint32_t>(directory.size())), u32(out, start), u16(out, 0);
  return out;
}

class CDocxBuilder {
 public:
  // Build always writes styles.xml, so its relationship is there from the start. rels_ thus begins
  // at size 1, which the ids and part names below count from.
  CDocxBuilder() { rels_.push_back({"rIdStyles", "styles", "styles.xml", false}); }

  // Styles: the run defaults use a font the tests measure against.
  std::string styles =
      "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Liberation Serif\" w:hAnsi=\"Liberation Serif\"/>"
      "<w:sz w:val=\"24\"/></w:rPr></w:rPrDefault><w:pPrDefault><w:pPr/></w:pPrDefault></w:docDefaults>";
  // Holds the contents of the root element only; left empty, neither the part nor its relationship
  // is written. The same goes for numbering.
  std::string settings;
  std::string numbering;

  // Adds a part of the main document with a relationship; the relationship id.
  std::string AddPart(const std::string& type, const std::string& name, const std::string& xml) {
    // For the first part added, 1 + 10 gives rId11. The list only grows, so no number comes twice.
    const std::string id = "rId" + std::to_string(rels_.size() + 10);
    rels_.push_back({id, type, name, false});
    parts_[name] = xml;
    return id;
  }
  std::string AddHeader(const std::string& body, bool footer = false) {
    const std::string tag = footer ? "ftr" : "hdr";
    // Counts relationships of all kinds, so headers and footers share one numbering: the first
    // added to a new builder is header1.xml or footer1.xml, and a second one of either kind gets
    // 2.
    const std::string name = (footer ? "footer" : "header") + std::to_string(rels_.size()) + ".xml";
    return AddPart(footer ? "footer" : "header", name,
                   "<w:" + tag + " " + kWordNs + ">" + body + "</w:" + tag + ">");
  }
  // A relationship to any target, External or not; the id.
  std::string AddRelationship(const std::string& type, const std::string& target, bool external) {
    const std::string id = "rId" + std::to_string(rels_.size() + 10);
    rels_.push_back({id, type, target, external});
    return id;
  }
  // No relationship goes with it. A name with a slash is taken as the full package path; others go
  // under word/.
  void AddRawPart(const std::string& name, const std::string& bytes) { parts_[name] = bytes; }

  // The package holding `body` as the document body.
  std::unique_ptr<OPC::Package> Build(const std::string& body) {
    // Has to run before the relationships are written below. It changes the builder, but a second
    // Build adds nothing, as AddPartOnce looks for the type first.
    if (!settings.empty()) AddPartOnce("settings", "settings.xml");
    if (!numbering.empty()) AddPartOnce("numbering", "numbering.xml");
    std::vector<std::pair<std::string, std::string>> entries;
    auto add = [&](const std::string& name, const std::string& bytes) { entries.emplace_back(name, bytes); };
    add("[Content_Types].xml",
        "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/word/document.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
        "</Types>");
    add("_rels/.rels",
        "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "officeDocument\" Target=\"word/document.xml\"/></Relationships>");
    add("word/styles.xml", "<w:styles " + std::string(kWordNs) + ">" + styles + "</w:styles>");
    if (!settings.empty()) {
      add("word/settings.xml", "<w:settings " + std::string(kWordNs) + ">" + settings + "</w:settings>");
    }
    if (!numbering.empty()) {
      add("word/numbering.xml", "<w:numbering " + std::string(kWordNs) + ">" + numbering + "</w:numbering>");
    }
    std::string rels = "<?xml version=\"1.0\"?><Relationships "
           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (const Rel& r : rels_)
      rels += "<Relationship Id=\"" + r.id + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
              "relationships/" + r.type + "\" Target=\"" + r.target + "\"" +
              (r.external ? " TargetMode=\"External\"" : "") + "/>";
    add("word/_rels/document.xml.rels", rels + "</Relationships>");
    for (const auto& [name, xml] : parts_) add(name.find('/') == std::string::npos ? "word/" + name : name, xml);
    add("word/document.xml",
        "<?xml version=\"1.0\"?><w:document " + std::string(kWordNs) + "><w:body>" + body + "</w:body></w:document>");
    ISmartPtr<IStream> bytes(StreamOf(StoredZip(entries)).Get());
    auto package = std::make_unique<OPC::Package>();
    bytes->Rewind();
    package->Load(bytes.Get());
    return package;
  }

 private:
  struct Rel {
    std::string id, type, target;
    bool external;
  };
  void AddPartOnce(const std::string& type, const std::string& name) {
    for (const Rel& r : rels_)
      if (r.type == type) return;
    rels_.push_back({"rId" + type, type, name, false});
  }
  std::vector<Rel> rels_;
  std::map<std::string, std::string> parts_;
};

struct LaidOut {
  ISmartPtr<OOXML::COOXMLDocument> document;
  tq_vector<OOXML::DOCX::LaidLine> lines;
  uint32_t Pages() const { return document ? document->GetPageCount() : 0; }
  // The lines of one area, in order, as UTF-8 words.
  std::vector<std::string> Words(int32_t area = 0, int32_t page = -1) const {
    std::vector<std::string> out;
    // Area 0 is the body, 1 the headers and 2 the footers, as the header tests use them. Pages
    // count from 0, and a negative page takes them all.
    for (const auto& line : lines)
      if (line.area == area && (page < 0 || line.page == static_cast<uint32_t>(page)))
        out.push_back(Utf16ToUtf8<std::string>(std::u16string_view(line.words)));
    return out;
  }
  // Compares whole lines and returns the first match, or null. The pointer goes into lines, so it
  // holds only while this LaidOut lives and lines is unchanged; do not keep one from a temporary.
  const OOXML::DOCX::LaidLine* Find(const std::string& words) const {
    for (const auto& line : lines)
      if (Utf16ToUtf8<std::string>(std::u16string_view(line.words)) == words) return &line;
    return nullptr;
  }
};

inline LaidOut LayOut(CDocxBuilder& builder, const std::string& body, uint32_t pageLimit = 10000) {
  // The package is local and gone on return, while the document and its lines live on in the
  // result.
  std::unique_ptr<OPC::Package> package = builder.Build(body);
  LaidOut result;
  result.document = OOXML::DOCX::ImportWordDocument(package.get(), nullptr, pageLimit, &result.lines);
  return result;
}

}  // namespace TQ::Testing
