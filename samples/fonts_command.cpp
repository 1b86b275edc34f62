#include "samples/fonts_command.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/fonts/pdf/font.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/content/resources/resource_walker.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "samples/json_text.h"
#include "samples/security_options.h"

namespace TQ {
namespace Sample {
namespace {

using PDF::CFont;

std::string JsonOptionalText(ISmartPtr<IStr> text) { return text ? JsonText(GetRefStringText(text.Get()), true) : "null"; }

// The first bytes of the embedded program (for the OpenType kinds), decoded no further.
bool ProgramIsCFF(PDF::IStreamObject* stream) {
  ISmartPtr<IStream> head = CFont::DecodeFontStream(stream, 4, true);
  char magic[4] = {};
  return head && head->Read(magic, 4) == 4 && std::memcmp(magic, "OTTO", 4) == 0;
}

// The font's type in the words of the common PDF tools.
const char* TypeName(CFont& font) {
  PDF::IDictionary* descriptor = font.GetDescriptor();
  PDF::IStreamObject* file = descriptor ? descriptor->GetStream("FontFile") : nullptr;
  PDF::IStreamObject* file2 = descriptor ? descriptor->GetStream("FontFile2") : nullptr;
  PDF::IStreamObject* file3 = descriptor ? descriptor->GetStream("FontFile3") : nullptr;
  PDF::IName* subtype3 = file3 ? file3->GetName("Subtype") : nullptr;
  const AString sub = subtype3 ? subtype3->GetValue() : AString();
  switch (font.GetKind()) {
    case PDF::FontKindType3:
      return "Type 3";
    case PDF::FontKindType1:
    case PDF::FontKindTrueType:
      if (file2) return "TrueType";
      if (file3 && sub == "Type1C") return "Type 1C";
      if (file3 && sub == "OpenType") return ProgramIsCFF(file3) ? "Type 1C (OT)" : "TrueType (OT)";
      if (file) return "Type 1";
      return font.GetKind() == PDF::FontKindType1 ? "Type 1" : "TrueType";
    case PDF::FontKindCIDType0:
    case PDF::FontKindCIDType2:
      // A Type 0 font without a descendant reads its codes, but what kind of CID font it is
      // nothing says.
      if (!font.GetDescendant()) return "unknown";
      if (file2) return "CID TrueType";
      if (file3 && sub == "CIDFontType0C") return "CID Type 0C";
      if (file3 && sub == "OpenType") return ProgramIsCFF(file3) ? "CID Type 0C (OT)" : "CID TrueType (OT)";
      return font.GetKind() == PDF::FontKindCIDType0 ? "CID Type 0" : "CID TrueType";
    default:
      return "unknown";
  }
}

// The base encoding or CMap name; "Differences"; "embedded CMap"; null when there is none.
std::string EncodingName(CFont& font) {
  PDF::IObject* encoding = font.GetDictionary()->GetResolved("Encoding");
  if (!encoding) return "null";
  if (encoding->GetType() == PDF::ObjectName) return JsonBytes(static_cast<PDF::IName*>(encoding)->GetValue());
  if (encoding->GetType() == PDF::ObjectStream) return font.IsComposite() ? "\"embedded CMap\"" : "null";
  if (encoding->GetType() == PDF::ObjectDictionary) {
    if (font.HasDifferences()) return "\"Differences\"";
    ISmartPtr<IStr> base = font.GetBaseEncodingName();
    return JsonOptionalText(base);
  }
  return "null";
}

const char* SourceName(CFont& font) {
  switch (font.GetProgramSource()) {
    case CFont::SourceEmbedded:
      return "embedded";
    case CFont::SourceStandard:
      return "standard";
    case CFont::SourceSystem:
      return "system";
    case CFont::SourceMultipleMaster:
      return "multiple-master";
    default:
      return "none";
  }
}

void PrintFont(PDF::IDictionary* dictionary, uint32_t page) {
  CFont* font = CFont::FromDictionary(dictionary);
  // Held for the whole line: nothing here may drop it, but the holder makes that plain.
  ISmartPtr<PDF::IFontEx> hold(font);
  PDF::IName* baseFont = dictionary->GetName("BaseFont");
  const std::string name = baseFont ? JsonBytes(baseFont->GetValue()) : "null";
  PDF::IStreamObject* toUnicode = dictionary->GetStream("ToUnicode");
  const std::string program = JsonOptionalText(font->GetProgramName());
  ISmartPtr<IFontFile> file;
  font->GetFontFile(file, true, false);
  std::printf(
      "{\"object\": %u, \"first_page\": %u, \"name\": %s, \"type\": \"%s\", \"encoding\": %s, \"embedded\": %s, "
      "\"subset\": %s, \"tounicode\": %s, \"program\": %s, \"source\": \"%s\"}\n",
      dictionary->GetObjNum(), page, name.c_str(), TypeName(*font), EncodingName(*font).c_str(),
      font->IsEmbedded() ? "true" : "false", font->IsSubset() ? "true" : "false", toUnicode ? "true" : "false",
      program.c_str(), SourceName(*font));
}

}  // namespace

int RunFonts(int argc, char** argv) {
  if (argc != 3) return 2;
  ISmartPtr<PDF::CDoc> doc = OpenProtectedFile(argv[2]);
  return PrintDocumentFonts(doc->GetDom()) ? 0 : 1;
}

bool PrintDocumentFonts(PDF::CDom& dom) {
  const auto& pages = dom.GetDocProps()->GetPageTree()->GetPageDictionaries();
  ISmartPtr<PDF::CFonts> fonts = MakeRef<PDF::CFonts>();
  // One walker for all pages: a font is reported once, on the first page that reaches it.
  PDF::CResourceWalker walker(fonts.Get(), 0x3F);
  uint32_t printed = 0;
  bool walked = true;
  for (size_t i = 0; i < pages.size(); ++i) {
    // A page that cannot be walked costs its own fonts only, as in the text command.
    try {
      walker.WalkPage(pages[i], true);
    } catch (const IException& e) {
      if (e.GetCode() == ErrorBreakProcessing) throw;
      std::fflush(stdout);
      std::fprintf(stderr, "orvane: page %zu: %s\n", i + 1, EngineErrorText(e.GetCode()));
      walked = false;
    }
    for (; printed < fonts->GetCount(); ++printed) {
      PrintFont(fonts->GetDictionary(printed), static_cast<uint32_t>(i + 1));
    }
  }
  std::fflush(stdout);
  return walked;
}

}  // namespace Sample
}  // namespace TQ
