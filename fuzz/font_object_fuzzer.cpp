// A PDF font object over a fuzzed font dictionary and a fuzzed stream: the input is the
// dictionary's text, a NUL byte, then the bytes of stream object 4, which the dictionary may name
// as its program, CMap, ToUnicode or CIDToGIDMap ("4 0 R"); object 5 is the same stream once
// more with FlateDecode. Every query of the font, its encoding and its metrics runs, and its
// program is requested with and without fallbacks. Any engine error is an acceptable answer; a
// crash, hang, sanitizer report or unbounded memory is not.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/fonts/pdf/font.h"
#include "engine/fonts/pdf/type3_glyphs.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/content/resources/resource_walker.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "fuzz/mini_pdf.h"

using namespace TQ;
using namespace TQ::PDF;

namespace {

void Exercise(CFont* font, std::string_view data) {
  font->GetKind();
  font->GetProgramFormat();
  font->IsEmbedded();
  font->IsSubset();
  font->IsSymbolic();
  font->GetStyle();
  font->GetName();
  font->GetBaseEncodingName();
  font->HasDifferences();
  font->IsComposite();
  font->GetOrderingName(true);
  double ascent = 0;
  double descent = 0;
  font->GetAscentDescent(ascent, descent);
  WString match;
  font->MatchSystemFont(match);

  ISmartPtr<IFontFile> program;
  font->GetFontFile(program, false, true);
  if (auto* glyphs = dynamic_cast<IType3Glyphs*>(program.Get())) {
    for (uint32_t code : {0u, 65u, 255u, 256u}) glyphs->GetCharProc(code);
  }

  IFontEncoding* encoding = font->GetEncoding();
  IGlyphMetrics* metrics = font->GetGlyphMetrics();
  const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
  const uint8_t* cursor = bytes;
  const uint8_t* end = bytes + std::min<size_t>(data.size(), 256);
  uint32_t code = 0;
  WString text;
  for (int count = 0; cursor && cursor < end && count < 128; ++count) {
    cursor = encoding->NextCode(cursor, end, code);
    if (!cursor) break;
    encoding->GetUnicode(code, text, false);
    encoding->GetUnicode(code, text, true);
    encoding->GetGlyph(code);
    metrics->GetWidth(code);
    double vx = 0;
    double vy = 0;
    metrics->GetPositionVector(code, vx, vy);
  }
  for (uint32_t c : {0u, 32u, 65u, 255u, 256u, 0x4100u, 0xFFFFFFFFu}) {
    encoding->GetGlyph(c);
    encoding->CanShowCode(c, metrics);
    metrics->GetWidth(c);
  }
  int32_t byteCount = 0;
  encoding->FindCode(u'A', byteCount, false);
  encoding->FindCode(3, byteCount, true);
  AString encoded;
  encoding->EncodeText(u"Ab\u3042", encoded, false);
  encoding->CanShowText(u"Ab", metrics, false);
  metrics->IsVertical();
  metrics->GetAverageWidth();
  metrics->GetDescentRatio();

  font->GetFontFile(program, true, false);
  font->GetProgramName();
  if (program) {
    const uint16_t glyph = encoding->GetGlyph(65);
    program->GetAdvanceWidth(glyph);
  }
  FontWidthMap widths;
  encoding->CollectGlyphWidths(widths, metrics);
  FontGlyphMap unicode;
  encoding->BuildUnicodeGlyphMap(unicode);
  font->SetFontFile(nullptr);
  font->GetFontFile(program, false, false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  if (size > (1u << 20)) return 0;
  const std::string_view all(reinterpret_cast<const char*>(input), size);
  const size_t split = all.find('\0');
  const std::string_view dictionary = all.substr(0, split);
  const std::string_view data = split == std::string_view::npos ? std::string_view() : all.substr(split + 1);
  const std::string file = Fuzz::MiniPdf(
      {std::string(dictionary), Fuzz::StreamObject("", data), Fuzz::StreamObject("/Filter /FlateDecode", data)});
  ISmartPtr<CMemoryStream> memory = CMemoryStream::Create();
  memory->Write(file.data(), static_cast<uint32_t>(file.size()));
  memory->Rewind();
  ISmartPtr<IStream> source(memory);
  try {
    CDom dom;
    dom.Load(source);
    IObject* object = dom.LoadObject(3, 0);
    if (!object || (object->GetType() != ObjectDictionary && object->GetType() != ObjectStream)) return 0;
    auto* dictionary = static_cast<IDictionary*>(object);
    // Reached as a font resource, then asked for directly.
    ISmartPtr<CFonts> fonts = MakeRef<CFonts>();
    {
      CResourceWalker walker(fonts.Get(), 0x3F);
      walker.WalkFont(dictionary);
    }
    for (uint32_t i = 0; i < fonts->GetCount(); ++i) fonts->GetFont(i);
    if (CFont* font = CFont::FromDictionary(dictionary)) Exercise(font, data);
  } catch (const IException&) {
  }
  return 0;
}
