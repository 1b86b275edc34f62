/*
 * Lays a word-processing package out into pages and either prints the laid-out lines or writes the
 * pages as a PDF. RunDocx checks the options, loads the package and has it imported, which yields
 * both the document with its pages and a flat list of lines. The dump prints that list and stops;
 * the PDF path uses it to count lines per page and combines the document into a new PDF. Engine
 * errors are not caught here and pass to the caller.
 */
#include "samples/docx_command.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/documents/packages/opc_package.h"
#include "engine/documents/rc_doc_provider.h"
#include "engine/content/model/rich_content.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_rect.h"
#include "engine/foundation/text/utf8.h"
#include "engine/ooxml/docx/layout_driver.h"
#include "engine/ooxml/ooxml_document.h"
#include "engine/os/file.h"
#include "engine/os/file_system.h"
#include "engine/pdf/document/combine/combiner.h"
#include "engine/pdf/document/combine/rc_doc_combiner.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/doc.h"
#include "samples/json_text.h"

namespace TQ::Sample {
namespace {

constexpr int kUsageError = 2;
constexpr int kRefused = 1;

const char* AreaName(int32_t area) {
  switch (area) {
    case 1:
      return "header";
    case 2:
      return "footer";
    case 3:
      return "cell";
    default:
      return "body";
  }
}

// Gives a finished JSON string with its quotes, so the caller's format has none around it.
std::string Words(const WString& text) {
  // Blanks of any kind become one space between words.
  std::u16string words;
  for (char16_t c : text) {
    const bool blank = c == u' ' || c == u'\t' || c == u'\u00A0';
    if (blank) {
      // A blank is added only after a word character, which drops leading blanks and shortens
      // runs. Two spaces, "a", a tab, a space, "b" and a space become "a b" once the end is
      // trimmed.
      if (!words.empty() && words.back() != u' ') words.push_back(u' ');
    } else {
      words.push_back(c);
    }
  }
  while (!words.empty() && words.back() == u' ') words.pop_back();
  return JsonString(Utf16ToUtf8<std::string>(std::u16string_view(words)));
}

}  // namespace

int RunDocx(int argc, char** argv) {
  if (argc < 4) return kUsageError;
  const char* path = argv[2];
  const char* output = nullptr;
  bool dump = false;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--dump") == 0) {
      dump = true;
    } else if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
      // Takes the value along with the option, so the loop does not read the file name as another
      // option.
      output = argv[++i];
    } else {
      return kUsageError;
    }
  }
  // The two sides are equal when both modes are given or neither is; exactly one is accepted.
  if (dump == (output != nullptr)) return kUsageError;

  ISmartPtr<OS::IFile> input =
      OS::CFileSystem::Instance().Open(OPC::OpcWide(path).c_str(), OS::OpenExisting, OS::AccessRead);
  if (!input) ThrowEngineError(ErrorPathNotFound);
  OPC::Package package;
  package.Load(input.Get());
  // Filled by the import below and needed in both modes.
  tq_vector<OOXML::DOCX::LaidLine> lines;
  ISmartPtr<OOXML::COOXMLDocument> document =
      OOXML::DOCX::ImportWordDocument(&package, nullptr, OOXML::DOCX::CWordLayouter::kMaxPages, &lines);
  if (!document) {
    std::fprintf(stderr, "orvane docx: no document body\n");
    return kRefused;
  }
  // A plain pointer into the document, which must therefore stay alive until the pages have been
  // reported.
  Content::CRCDocProvider* pages = document->GetPageProvider();
  if (dump) {
    for (const OOXML::DOCX::LaidLine& line : lines) {
      // The strings behind the c_str calls are temporaries that live until the end of this
      // statement, long enough for printf.
      std::printf("{\"page\":%u,\"area\":\"%s\",\"x\":%s,\"y\":%s,\"width\":%s,\"height\":%s,\"words\":%s}\n",
                  line.page, AreaName(line.area), JsonNumber(line.x).c_str(), JsonNumber(line.y).c_str(),
                  JsonNumber(line.width).c_str(), JsonNumber(line.height).c_str(), Words(line.words).c_str());
    }
    return 0;
  }
  // One counter per page, indexed by the line's page number, which starts at 0. The size test
  // passes over a line whose page is not among the provider's pages.
  tq_vector<uint32_t> counts(pages->GetPageCount(), 0);
  for (const OOXML::DOCX::LaidLine& line : lines)
    if (line.page < counts.size()) ++counts[line.page];

  ISmartPtr<PDF::CDoc> pdf = PDF::CDoc::CreateNew();
  // The document is the source of the pages; combining has to be ended before the new PDF is
  // saved.
  pdf->BeginCombine(static_cast<Content::ISimpleDocument*>(document.Get()),
                    PDF::CombineLinks | PDF::CombineNamedDests | PDF::CombineEmbedUnresolvedFonts |
                        PDF::CombineEmbedResolvedFonts);
  pdf->CombineAllPages(0, 0, nullptr);
  pdf->EndCombine();
  // Opened only now because opening empties an existing file: an import or combine that throws
  // leaves the old output as it was.
  ISmartPtr<OS::IFile> out =
      OS::CFileSystem::Instance().Open(OPC::OpcWide(output).c_str(), OS::CreateOrTruncate, OS::AccessWrite);
  if (!out) ThrowEngineError(ErrorPathNotFound);
  pdf->Save(out.Get());
  for (uint32_t i = 0; i < pages->GetPageCount(); ++i) {
    // Zeroed, so a page box that is not filled in would print as 0 by 0.
    tq_rect box{};
    pages->GetPageContent(i)->GetPageBox(box);
    const double width = box.width, height = box.height;
    std::printf("{\"index\":%u,\"width\":%s,\"height\":%s,\"lines\":%u}\n", i, JsonNumber(width).c_str(),
                JsonNumber(height).c_str(), counts[i]);
  }
  return 0;
}

}  // namespace TQ::Sample
