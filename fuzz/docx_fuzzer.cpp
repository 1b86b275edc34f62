// Lays out arbitrary bytes as the main part of a word-processing package whose other parts are
// fixed: styles with a basedOn chain and a numbering style, multi-level and bullet numbering,
// settings with even and odd headers, a header, a footer and a picture the relationships name.
// The layout stops after 50 pages. Any engine error is an acceptable answer; a crash, hang,
// sanitizer report or unbounded memory is not.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/documents/packages/opc_package.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/ooxml/docx/layout_driver.h"
#include "engine/ooxml/ooxml_document.h"
#include "fuzz/fuzz_step.h"

using namespace TQ;

namespace {

// Handed to the import as its page limit, so a small input that would lay out to thousands of
// pages costs a bounded amount of time.
constexpr uint32_t kPageCap = 50;

// Each pair is a part name and its type, registered for that one part by MakePackage. These parts
// all end in .xml, so without an entry here they would fall under the plain application/xml
// default and not be marked as word-processing parts. The picture and the relationship parts have
// no entry because their extension defaults are enough.
constexpr const char* kContentTypes[][2] = {
    {"word/document.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"},
    {"word/styles.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"},
    {"word/numbering.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml"},
    {"word/settings.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml"},
    {"word/header1.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml"},
    {"word/footer1.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml"},
};

// The root relationship makes word/document.xml, the part holding the input, the main document.
// Its target is relative to the package root.
constexpr char kPackageRels[] =
    R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
    R"(</Relationships>)";

// Builds one relationship by joining adjacent string literals at compile time, so every argument
// must itself be a literal. The type is just the last segment of the type name. The hyperlink
// below is written out in full because it also needs an external target mode.
#define TQ_REL(id, type, target) \
  "<Relationship Id=\"" id "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" type \
  "\" Target=\"" target "\"/>"

// Targets here are relative to the word folder: styles.xml means word/styles.xml. An input reaches
// the header, footer, picture and link by the ids rIdH1, rIdF1, rIdImg and rIdLink, so renaming
// one leaves the inputs that use it pointing at nothing.
constexpr char kDocumentRels[] =
    R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)" TQ_REL(
        "rId1", "styles", "styles.xml") TQ_REL("rId2", "numbering", "numbering.xml")
        TQ_REL("rId3", "settings", "settings.xml") TQ_REL("rIdH1", "header", "header1.xml")
            TQ_REL("rIdF1", "footer", "footer1.xml") TQ_REL("rIdImg", "image", "media/p.png")
                R"(<Relationship Id="rIdLink" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink" Target="https://example.com/" TargetMode="External"/>)"
                R"(</Relationships>)";

#undef TQ_REL

// Inputs pick these up by style id. Heading2 rests on Heading1, which rests on Normal: it inherits
// bold and keepNext but replaces size 36 with 28, in half-points, so 14 pt instead of 18. ListPara
// brings numbering in through a style, using num 1, and Outline points at num 3.
constexpr char kStyles[] =
    R"(<?xml version="1.0" encoding="UTF-8"?><w:styles xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
    R"(<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Liberation Serif" w:hAnsi="Liberation Serif"/><w:sz w:val="24"/></w:rPr></w:rPrDefault>)"
    R"(<w:pPrDefault><w:pPr><w:spacing w:after="120" w:line="276" w:lineRule="auto"/></w:pPr></w:pPrDefault></w:docDefaults>)"
    R"(<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/><w:pPr><w:widowControl/></w:pPr></w:style>)"
    R"(<w:style w:type="paragraph" w:styleId="Heading1"><w:basedOn w:val="Normal"/><w:next w:val="Normal"/><w:pPr><w:keepNext/><w:outlineLvl w:val="0"/></w:pPr><w:rPr><w:b/><w:sz w:val="36"/></w:rPr></w:style>)"
    R"(<w:style w:type="paragraph" w:styleId="Heading2"><w:basedOn w:val="Heading1"/><w:rPr><w:i/><w:sz w:val="28"/></w:rPr></w:style>)"
    R"(<w:style w:type="paragraph" w:styleId="ListPara"><w:basedOn w:val="Normal"/><w:pPr><w:numPr><w:numId w:val="1"/></w:numPr><w:ind w:left="720" w:hanging="360"/></w:pPr></w:style>)"
    R"(<w:style w:type="character" w:styleId="Strong"><w:rPr><w:b/></w:rPr></w:style>)"
    R"(<w:style w:type="table" w:styleId="Grid"><w:tblPr><w:tblBorders><w:top w:val="single" w:sz="4"/></w:tblBorders><w:tblCellMar><w:left w:w="108" w:type="dxa"/></w:tblCellMar></w:tblPr>)"
    R"(<w:tblStylePr w:type="firstRow"><w:rPr><w:b/></w:rPr></w:tblStylePr></w:style>)"
    R"(<w:style w:type="numbering" w:styleId="Outline"><w:pPr><w:numPr><w:numId w:val="3"/></w:numPr></w:pPr></w:style>)"
    R"(</w:styles>)";

// Num 1 counts in three levels and num 2 draws bullets. Num 4 shares the levels of num 1 but
// starts the first at 7, giving "7." for its first item. The third level restarts after the first
// level, not the second, so 1.1.i can be followed by 1.2.ii. Num 3 leads through abstract 2 to the
// style Outline, which names num 3 again, so following that link comes back to its start.
constexpr char kNumbering[] =
    R"(<?xml version="1.0" encoding="UTF-8"?><w:numbering xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
    R"(<w:abstractNum w:abstractNumId="0"><w:multiLevelType w:val="multilevel"/>)"
    R"(<w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="decimal"/><w:lvlText w:val="%1."/><w:pPr><w:ind w:left="360" w:hanging="360"/></w:pPr></w:lvl>)"
    R"(<w:lvl w:ilvl="1"><w:start w:val="1"/><w:numFmt w:val="decimal"/><w:lvlText w:val="%1.%2."/><w:pPr><w:ind w:left="720" w:hanging="360"/></w:pPr></w:lvl>)"
    R"(<w:lvl w:ilvl="2"><w:start w:val="1"/><w:numFmt w:val="lowerRoman"/><w:lvlRestart w:val="1"/><w:lvlText w:val="%1.%2.%3"/></w:lvl></w:abstractNum>)"
    R"(<w:abstractNum w:abstractNumId="1"><w:lvl w:ilvl="0"><w:numFmt w:val="bullet"/><w:lvlText w:val="&#8226;"/><w:rPr><w:rFonts w:ascii="DejaVu Sans"/></w:rPr></w:lvl></w:abstractNum>)"
    R"(<w:abstractNum w:abstractNumId="2"><w:numStyleLink w:val="Outline"/></w:abstractNum>)"
    R"(<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num><w:num w:numId="2"><w:abstractNumId w:val="1"/></w:num>)"
    R"(<w:num w:numId="3"><w:abstractNumId w:val="2"/></w:num>)"
    R"(<w:num w:numId="4"><w:abstractNumId w:val="0"/><w:lvlOverride w:ilvl="0"><w:startOverride w:val="7"/></w:lvlOverride></w:num>)"
    R"(</w:numbering>)";

// With even and odd headers on, the choice of header depends on the page number as well as on what
// the input's sections refer to.
constexpr char kSettings[] =
    R"(<?xml version="1.0" encoding="UTF-8"?><w:settings xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
    R"(<w:defaultTabStop w:val="720"/><w:evenAndOddHeaders/><w:compat/></w:settings>)";

// Holds both ways of writing a field: PAGE as a simple field and NUMPAGES as a begin, separate and
// end run sequence. The "1" in each is the stored result. The page total is not known until layout
// has gone through the pages.
constexpr char kHeader[] =
    R"(<?xml version="1.0" encoding="UTF-8"?><w:hdr xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
    R"(<w:p><w:r><w:t xml:space="preserve">Header page </w:t></w:r><w:fldSimple w:instr=" PAGE "><w:r><w:t>1</w:t></w:r></w:fldSimple>)"
    R"(<w:r><w:t xml:space="preserve"> of </w:t></w:r><w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText> NUMPAGES </w:instrText></w:r>)"
    R"(<w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>1</w:t></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r></w:p></w:hdr>)";

constexpr char kFooter[] =
    R"(<?xml version="1.0" encoding="UTF-8"?><w:ftr xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
    R"(<w:p><w:pPr><w:jc w:val="center"/></w:pPr><w:r><w:t>Footer</w:t></w:r></w:p></w:ftr>)";

// A 2 x 2 RGB PNG.
constexpr uint8_t kPicture[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00,
    0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0xfd, 0xd4, 0x9a, 0x73, 0x00,
    0x00, 0x00, 0x10, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0x38, 0xa1, 0xa1, 0x01, 0x44, 0x0c, 0x10,
    0x0a, 0x00, 0x21, 0x2e, 0x04, 0x61, 0xf6, 0xe1, 0xc2, 0x4d, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e,
    0x44, 0xae, 0x42, 0x60, 0x82};

// Copies the bytes into a stream of their own and adds it under the given name. An empty input
// still yields a part, of zero length.
void AddPart(OPC::Package& package, const char* name, const void* bytes, size_t size) {
  ISmartPtr<CMemoryStream> data = CMemoryStream::Create();
  if (size) data->Write(bytes, static_cast<uint32_t>(size));
  // Writing leaves the position at the end, so the stream goes back to the start before the
  // package gets it.
  data->Rewind();
  package.AddPart(name, data.Get(), false);
}

// The length comes from the terminating zero, which suits the XML constants. The picture and the
// input may hold zero bytes and must go through AddPart with an explicit size.
void AddText(OPC::Package& package, const char* name, const char* text) {
  AddPart(package, name, text, std::strlen(text));
}

// The package around the input, written as ZIP bytes.
ISmartPtr<IStream> MakePackage(const uint8_t* data, size_t size) {
  OPC::Package package;
  package.AddContentType("rels", OPC::kRelationshipsContentType, true);
  package.AddContentType("xml", "application/xml", true);
  package.AddContentType("png", "image/png", true);
  // The false flag ties the type to one part name, where the true flag above ties it to an
  // extension.
  for (const auto& [name, type] : kContentTypes) package.AddContentType(name, type, false);
  AddText(package, "_rels/.rels", kPackageRels);
  AddText(package, "word/_rels/document.xml.rels", kDocumentRels);
  AddText(package, "word/styles.xml", kStyles);
  AddText(package, "word/numbering.xml", kNumbering);
  AddText(package, "word/settings.xml", kSettings);
  AddText(package, "word/header1.xml", kHeader);
  AddText(package, "word/footer1.xml", kFooter);
  AddPart(package, "word/media/p.png", kPicture, sizeof kPicture);
  // The input goes in unchanged and is the one part that varies between runs, so a failure can be
  // traced to the main document's XML.
  AddPart(package, "word/document.xml", data, size);
  ISmartPtr<IStream> saved;
  package.Save(saved);
  // The caller loads from this stream, so it must stand at the first ZIP byte.
  saved->Rewind();
  return saved;
}

}  // namespace

// Building and loading are separate steps that share nothing but the ZIP bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ISmartPtr<IStream> bytes;
  Fuzz::Step([&] { bytes = MakePackage(data, size); });
  // Stays null when the first step ended before its assignment, and then there is nothing to load.
  if (!bytes) return 0;
  // Loads a new package from the bytes instead of reusing the built one, so the parts pass through
  // the ZIP and relationship readers as they would from a real file.
  Fuzz::Step([&] {
    OPC::Package package;
    package.Load(bytes.Get());
    tq_vector<OOXML::DOCX::LaidLine> lines;
    // The document is declared last, so its reference is released before the lines and the package
    // whose addresses the import was given.
    ISmartPtr<OOXML::COOXMLDocument> document = OOXML::DOCX::ImportWordDocument(&package, nullptr, kPageCap, &lines);
  });
  return 0;
}
