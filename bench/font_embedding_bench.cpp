// The document's font creation and the font builders on large CJK programs: a composite font
// with Unicode CIDs over DroidSansFallbackFull (its CIDToGIDMap and W built from the cmap), and
// the first AddGlyphs of a builder over Noto Sans CJK (the program's codes read once).
//
//   font_embedding_bench [benchmark flags]

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/fonts/pdf/font.h"
#include "engine/fonts/programs/font_file.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/objects/dom/dom.h"

namespace {

using namespace TQ;
using namespace TQ::PDF;

// Measures two costs that grow with the size of a CJK font program: making a composite font in a
// document, and the first AddGlyphs call of a new font builder. Each benchmark opens its program
// once, outside the loop, and shares it between iterations. Documents, fonts and builders are made
// anew for each iteration, with the timer paused around whatever is not being measured.
const char* const kDroid = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";
const char* const kNotoCJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

ISmartPtr<IFontFile> OpenProgram(const char* path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  ISmartPtr<IStream> holder = stream;
  return CreateFontFile(holder, 0, nullptr, 1);
}

// An empty document to make fonts in.
std::unique_ptr<CDom> EmptyDocument() {
  std::string pdf = "%PDF-1.7\n";
  // The cross-reference table needs the byte offset of each object, so the length is taken just
  // before the object is appended: 9 for the first, 58 for the second.
  const size_t first = pdf.size();
  pdf += "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
  const size_t second = pdf.size();
  pdf += "2 0 obj\n<< /Type /Pages /Kids [] /Count 0 /Padding (" + std::string(300, '.') + ") >>\nendobj\n";
  const size_t xref = pdf.size();
  char entries[64];
  // Each entry must be exactly 20 bytes, with the space before the newline included. Two entries
  // and the terminator take 41 of the 64 bytes.
  snprintf(entries, sizeof entries, "%010zu 00000 n \n%010zu 00000 n \n", first, second);
  pdf += "xref\n0 3\n0000000000 65535 f \n" + std::string(entries) +
         "trailer\n<< /Size 3 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(pdf.data(), static_cast<uint32_t>(pdf.size()));
  stream->Rewind();
  ISmartPtr<IStream> source(stream);
  auto dom = std::make_unique<CDom>();
  dom->Load(source);
  return dom;
}

void BM_CreateCIDFontDroid(benchmark::State& state) {
  ISmartPtr<IFontFile> program = OpenProgram(kDroid);
  if (!program) {
    state.SkipWithError("no DroidSansFallbackFull");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<CDom> dom = EmptyDocument();
    state.ResumeTiming();
    benchmark::DoNotOptimize(dom->CreateCIDFont(program.Get(), true, 0, nullptr, false, false, false));
    state.PauseTiming();
    // Tearing down the document, with the font made in it, happens while the timer is paused.
    dom.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_CreateCIDFontDroid)->Unit(benchmark::kMillisecond);

void BM_FirstAddGlyphsNotoCJK(benchmark::State& state) {
  ISmartPtr<IFontFile> program = OpenProgram(kNotoCJK);
  if (!program) {
    state.SkipWithError("no Noto Sans CJK");
    return;
  }
  std::vector<uint16_t> glyphs;
  std::u16string text;
  // Covers U+4E00 to U+4E63. Both arrays grow together, so glyphs[i] is the glyph of text[i], as
  // the AddGlyphs call relies on.
  for (char16_t c = 0x4E00; c < 0x4E00 + 100; ++c) {
    text += c;
    glyphs.push_back(program->GlyphIdFromCode(c, false));
  }
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<CDom> dom = EmptyDocument();
    CFont* font = dom->CreateCIDFont(program.Get(), true, 1, nullptr, false, false, false);
    // A builder from an earlier iteration would already hold these glyphs, and the call would no
    // longer be the first.
    ISmartPtr<IFontBuilder> builder = font->CreateFontBuilder();
    AString codes;
    state.ResumeTiming();
    builder->AddGlyphs(text.data(), static_cast<uint32_t>(text.size()), glyphs.data(),
                       static_cast<uint32_t>(glyphs.size()), codes);
    state.PauseTiming();
    // The builder comes from a font of this document, so it is released before the document goes.
    builder = nullptr;
    dom.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FirstAddGlyphsNotoCJK)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
