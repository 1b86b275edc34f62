// The PDF/A font repair: a whole document (the glyph scan, the repair of every font at level 2b
// and the save) beside the embedding walk and save of the same document, and the 65,536-CID pass
// of a CIDSet for one font.
//
//   PDFA_FONTS_FILE=pages200.pdf pdfa_fonts_bench [benchmark flags]
//
// The file comes from bench/make_pdfa_fonts_file.py (pdfa_fonts_compare.sh makes it); without it
// the document benchmarks are skipped. pdfa_fonts_compare.sh sets `orvane pdfa-fonts` beside
// ghostscript's PDF/A output and `orvane embed`.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "engine/fonts/pdf/font.h"
#include "engine/fonts/pdf/font_embedder.h"
#include "engine/fonts/programs/font_file.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/content/resources/resource_walker.h"
#include "engine/pdf/document/pdfa/convert_pdfa.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/pages/pages.h"
#include "engine/pdf/objects/dom/dom.h"

namespace {

using namespace TQ;
using namespace TQ::PDF;

std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::unique_ptr<CDom> Load(const std::string& bytes) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream->Rewind();
  ISmartPtr<IStream> source(stream);
  auto dom = std::make_unique<CDom>();
  dom->Load(source);
  return dom;
}

const std::string* DocumentBytes(benchmark::State& state) {
  static const std::string bytes = [] {
    const char* path = std::getenv("PDFA_FONTS_FILE");
    return path ? ReadFile(path) : std::string();
  }();
  if (bytes.empty()) {
    state.SkipWithError("PDFA_FONTS_FILE names no file");
    return nullptr;
  }
  return &bytes;
}

void Save(CDom& dom) {
  ISmartPtr<IStream> out = CMemoryStream::Create();
  dom.Save(out, false);
  benchmark::DoNotOptimize(out->GetSize());
}

// What `orvane pdfa-fonts --level 2b` does between opening and printing.
void BM_RepairDocumentFonts(benchmark::State& state) {
  const std::string* bytes = DocumentBytes(state);
  if (!bytes) return;
  for (auto _ : state) {
    std::unique_ptr<CDom> dom = Load(*bytes);
    const auto& pages = dom->GetDocProps()->GetPageTree()->GetPageDictionaries();
    ISmartPtr<CFonts> fonts = MakeRef<CFonts>();
    {
      CResourceWalker walker(fonts.Get(), 0x3F);
      walker.WalkPages(std::span<IDictionary* const>(pages.data(), pages.size()), true);
    }
    CFontEmbedder embedder(dom.get());
    const auto& used = embedder.CollectUsedGlyphs();
    CConvert2PDFAContext context(0x2B, 0, nullptr);
    for (uint32_t i = 0; i < fonts->GetCount(); ++i) {
      auto glyphs = used.find(fonts->GetDictionary(i));
      try {
        fonts->GetFont(i)->RepairForPDFA(&context, glyphs == used.end() ? nullptr : &glyphs->second);
      } catch (const CException&) {
      }
    }
    Save(*dom);
  }
}
BENCHMARK(BM_RepairDocumentFonts)->Unit(benchmark::kMillisecond);

// What `orvane embed` does between opening and printing.
void BM_EmbedDocumentFonts(benchmark::State& state) {
  const std::string* bytes = DocumentBytes(state);
  if (!bytes) return;
  for (auto _ : state) {
    std::unique_ptr<CDom> dom = Load(*bytes);
    dom->GetDocProps()->EmbedFontsWithOption(1);
    Save(*dom);
  }
}
BENCHMARK(BM_EmbedDocumentFonts)->Unit(benchmark::kMillisecond);

// The CIDSet of a subset CIDFontType2 font over DejaVuSans: one pass over its 65,536 CIDs and
// the stream written.
void BM_WriteCIDSet(benchmark::State& state) {
  std::unique_ptr<CDom> dom =
      Load(std::string("%PDF-1.7\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                       "2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n"
                       "trailer\n<< /Root 1 0 R >>\n%%EOF\n") +
           std::string(300, ' '));
  const std::string bytes = ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  ISmartPtr<IStream> holder = stream;
  ISmartPtr<IFontFile> program = CreateFontFile(holder, 0, nullptr, 1);
  CFont* font = program ? dom->CreateCIDFont(program.Get(), true, 0, nullptr, false, false, false) : nullptr;
  if (!font) {
    state.SkipWithError("no font");
    return;
  }
  ISmartPtr<IFontEx> hold(font);
  ISmartPtr<IFontBuilder> builder = font->CreateFontBuilder();
  const char16_t text[] = u"Sample text";
  uint16_t glyphs[11];
  for (int i = 0; i < 11; ++i) glyphs[i] = program->GlyphIdFromCode(text[i], true);
  AString codes;
  builder->AddGlyphs(text, 11, glyphs, 11, codes);
  builder->Finish(true);
  CConvert2PDFAContext context(0x1B, 0, nullptr);
  IName* baseFont = font->GetDictionary()->GetName("BaseFont");
  for (auto _ : state) benchmark::DoNotOptimize(font->WriteCIDSet(&context, baseFont, font->GetDescriptor()));
}
BENCHMARK(BM_WriteCIDSet)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
