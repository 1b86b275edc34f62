// Composite font encodings: reading codes (NextCode + the CID of each code) over Identity-H,
// and EncodeText of 3,000 distinct CJK characters on a font seen for the first time, once
// through a ToUnicode map and once through the UCS-2 map of Adobe-Japan1 (no ToUnicode).
//
//   font_encoding_bench [benchmark flags]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "engine/fonts/cmaps/umap.h"
#include "engine/fonts/pdf/composite_encoding.h"
#include "engine/fonts/pdf/font.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"

namespace {

using namespace TQ;
using namespace TQ::PDF;

constexpr uint32_t kCharacters = 3000;

// A document whose object 3 is a Type 0 font over Identity-H with the given extra entries and
// CIDSystemInfo, and object 4 a stream with `data`.
std::unique_ptr<CDom> OpenFontDocument(const std::string& extra, const std::string& ordering,
                                       const std::string& data) {
  std::string pdf = "%PDF-1.7\n";
  std::string offsets[4];
  auto object = [&](int number, const std::string& body) {
    char offset[16];
    snprintf(offset, sizeof offset, "%010zu", pdf.size());
    offsets[number - 1] = offset;
    pdf += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
  };
  object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
  object(3,
         "<< /Type /Font /Subtype /Type0 /BaseFont /Bench /Encoding /Identity-H " + extra +
             " /DescendantFonts [<< /Type /Font /Subtype /CIDFontType0 /BaseFont /Bench /CIDSystemInfo << " +
             ordering + " >> >>] >>");
  object(4, "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream");
  const size_t xref = pdf.size();
  pdf += "xref\n0 5\n0000000000 65535 f \n";
  for (const std::string& offset : offsets) pdf += offset + " 00000 n \n";
  pdf += "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(pdf.data(), static_cast<uint32_t>(pdf.size()));
  stream->Rewind();
  ISmartPtr<IStream> source(stream);
  auto dom = std::make_unique<CDom>();
  dom->Load(source);
  return dom;
}

IFontEncoding* EncodingOf(CDom& dom) {
  auto* font = CFont::FromDictionary(static_cast<IDictionary*>(dom.LoadObject(3, 0)));
  return font->GetEncoding();
}

// ToUnicode of CIDs 1 to 3,000 → U+4E00 and on, written as single entries (as producers do).
std::string ToUnicodeText() {
  std::string text = "1 begincodespacerange <0000> <FFFF> endcodespacerange\n";
  char line[32];
  for (uint32_t first = 0; first < kCharacters; first += 100) {
    text += "100 beginbfchar\n";
    for (uint32_t i = first; i < first + 100; ++i) {
      snprintf(line, sizeof line, "<%04X> <%04X>\n", i + 1, 0x4E00 + i);
      text += line;
    }
    text += "endbfchar\n";
  }
  return text;
}

std::u16string CJKText() {
  std::u16string text;
  for (uint32_t i = 0; i < kCharacters; ++i) text.push_back(static_cast<char16_t>(0x4E00 + i));
  return text;
}

void EncodeOnFreshFonts(benchmark::State& state, const std::string& extra, const std::string& ordering) {
  const std::string toUnicode = ToUnicodeText();
  const std::u16string text = CJKText();
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<CDom> dom = OpenFontDocument(extra, ordering, toUnicode);
    state.ResumeTiming();
    AString bytes;
    const bool encoded = EncodingOf(*dom)->EncodeText(text, bytes, false);
    benchmark::DoNotOptimize(bytes.data());
    if (!encoded) state.SkipWithError("a character had no code");
    state.PauseTiming();
    dom.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kCharacters);
}

void BM_EncodeTextThroughToUnicode(benchmark::State& state) {
  EncodeOnFreshFonts(state, "/ToUnicode 4 0 R", "/Registry (Adobe) /Ordering (Identity) /Supplement 0");
}
BENCHMARK(BM_EncodeTextThroughToUnicode)->Unit(benchmark::kMillisecond);

void BM_EncodeTextThroughUCS2(benchmark::State& state) {
  // The first 3,000 characters from U+4E00 that Adobe-Japan1 has are not all consecutive; the
  // unified ideographs it lacks fail alike, so the text is restricted to those it maps.
  std::unique_ptr<CDom> dom = OpenFontDocument("", "/Registry (Adobe) /Ordering (Japan1) /Supplement 6", "");
  auto* encoding = static_cast<CCompositeFontEncoding*>(EncodingOf(*dom));
  if (!encoding->GetUCS2Map()) {
    state.SkipWithError("the application has no Adobe-Japan1-UCS2 map");
    return;
  }
  std::u16string text;
  for (char16_t unit = 0x4E00; text.size() < kCharacters && unit < 0x9FFF; ++unit) {
    int32_t byteCount = 0;
    encoding->FindCode(unit, byteCount, false);
    if (byteCount) text.push_back(unit);
  }
  dom.reset();
  for (auto _ : state) {
    state.PauseTiming();
    dom = OpenFontDocument("", "/Registry (Adobe) /Ordering (Japan1) /Supplement 6", "");
    state.ResumeTiming();
    AString bytes;
    const bool encoded = EncodingOf(*dom)->EncodeText(text, bytes, false);
    benchmark::DoNotOptimize(bytes.data());
    if (!encoded) state.SkipWithError("a character had no code");
    state.PauseTiming();
    dom.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_EncodeTextThroughUCS2)->Unit(benchmark::kMillisecond);

// Fixed two-byte codes through Identity-H: NextCode and the CID of each code.
void BM_NextCodeAndCID(benchmark::State& state) {
  std::unique_ptr<CDom> dom =
      OpenFontDocument("", "/Registry (Adobe) /Ordering (Identity) /Supplement 0", "");
  auto* encoding = static_cast<CCompositeFontEncoding*>(EncodingOf(*dom));
  std::string bytes;
  for (uint32_t i = 0; i < (1u << 20); ++i) {
    bytes.push_back(static_cast<char>(i >> 8));
    bytes.push_back(static_cast<char>(i));
  }
  const auto* begin = reinterpret_cast<const uint8_t*>(bytes.data());
  const auto* end = begin + bytes.size();
  for (auto _ : state) {
    uint32_t sum = 0;
    uint32_t code = 0;
    for (const uint8_t* cursor = begin; (cursor = encoding->NextCode(cursor, end, code)) != nullptr;) {
      sum += encoding->GetCID(code);
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(bytes.size() / 2));
}
BENCHMARK(BM_NextCodeAndCID)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
