// The codes, text and advances of every string of the font fixtures against what mutool's
// trace device reports for the same strings, and the glyphs of embedded fonts against the
// glyph names mutool draws (turned into ids by fontTools over the programs mutool extracts).
//
// mutool's "adv" is the advance of the glyph in the program it draws with; the pen moves by
// the PDF widths. The advance of each code is therefore read from the positions of the glyphs
// (the next glyph's origin minus this one's, in text space), so the last glyph of each string
// has no advance to compare. Where mutool deliberately does otherwise than the engine, the case
// is listed in kDifferences below, and every listed case must still occur.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/fonts/pdf/composite_encoding.h"
#include "engine/fonts/pdf/font.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_folder.h"

namespace TQ::PDF {
namespace {

std::string FixtureDir() {
  if (const char* dir = std::getenv("TQ_FONT_PDF_FIXTURES")) return dir;
#ifdef TQ_FONT_PDF_FIXTURE_DIR
  return TQ_FONT_PDF_FIXTURE_DIR;
#else
  return {};
#endif
}

struct TraceGlyph {
  std::u16string unicode;
  std::string glyph;
  double x = 0, y = 0;
};

struct TraceSpan {
  bool vertical = false;
  double size = 1;
  std::vector<TraceGlyph> glyphs;
};

std::string Attribute(const std::string& line, const char* name) {
  const std::string key = std::string(" ") + name + "=\"";
  const size_t at = line.find(key);
  if (at == std::string::npos) return {};
  const size_t start = at + key.size();
  return line.substr(start, line.find('"', start) - start);
}

void AppendCodePoint(uint32_t c, std::u16string& out) {
  if (c > 0xFFFF) {
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(c));
  }
}

// XML attribute text (UTF-8 with entities) as UTF-16.
std::u16string DecodeXmlText(const std::string& text) {
  std::u16string out;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '&') {
      const size_t end = text.find(';', i);
      const std::string entity = text.substr(i + 1, end - i - 1);
      i = end + 1;
      if (entity == "lt")
        out.push_back(u'<');
      else if (entity == "gt")
        out.push_back(u'>');
      else if (entity == "amp")
        out.push_back(u'&');
      else if (entity == "quot")
        out.push_back(u'"');
      else if (entity == "apos")
        out.push_back(u'\'');
      else if (entity.size() > 2 && entity[1] == 'x')
        AppendCodePoint(std::stoul(entity.substr(2), nullptr, 16), out);
      else if (entity.size() > 1)
        AppendCodePoint(std::stoul(entity.substr(1)), out);
      continue;
    }
    uint32_t cp = c;
    int extra = 0;
    if (c >= 0xF0)
      cp = c & 0x07, extra = 3;
    else if (c >= 0xE0)
      cp = c & 0x0F, extra = 2;
    else if (c >= 0xC0)
      cp = c & 0x1F, extra = 1;
    ++i;
    for (int k = 0; k < extra && i < text.size(); ++k, ++i)
      cp = (cp << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
    AppendCodePoint(cp, out);
  }
  return out;
}

// The spans of each page, in drawing order (page from 1).
std::map<int, std::vector<TraceSpan>> ReadTrace(const std::string& pdf) {
  const Testing::ProgramResult trace = Testing::RunProgram({"mutool", "trace", pdf}, false);
  std::map<int, std::vector<TraceSpan>> pages;
  std::istringstream lines(trace.output);
  std::string line;
  int page = 0;
  while (std::getline(lines, line)) {
    if (line.find("<page ") != std::string::npos) {
      page = std::stoi(Attribute(line, "number"));
    } else if (line.find("<span ") != std::string::npos) {
      TraceSpan span;
      span.vertical = Attribute(line, "wmode") == "1";
      std::istringstream trm(Attribute(line, "trm"));
      double a = 1, b = 0, c = 0, d = 1;
      trm >> a >> b >> c >> d;
      span.size = span.vertical ? d : a;
      pages[page].push_back(span);
    } else if (line.find("<g ") != std::string::npos && !pages[page].empty()) {
      TraceGlyph glyph;
      glyph.unicode = DecodeXmlText(Attribute(line, "unicode"));
      glyph.glyph = Attribute(line, "glyph");
      glyph.x = std::stod(Attribute(line, "x"));
      glyph.y = std::stod(Attribute(line, "y"));
      pages[page].back().glyphs.push_back(glyph);
    }
  }
  return pages;
}

struct Shown {
  int page;
  std::string resource;
  std::string bytes;
};

std::vector<Shown> ReadStrings(const std::string& path) {
  std::vector<Shown> shown;
  std::ifstream in(path);
  Shown s;
  std::string hex;
  while (in >> s.page >> s.resource >> hex) {
    s.bytes.clear();
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
      s.bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    shown.push_back(s);
  }
  return shown;
}

std::unique_ptr<CDom> OpenFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(data.data(), static_cast<uint32_t>(data.size()));
  stream->Rewind();
  ISmartPtr<IStream> source(stream);
  auto dom = std::make_unique<CDom>();
  dom->Load(source);
  return dom;
}

// Font dictionaries by resource name: the page's, then those of its forms, patterns and
// annotation appearances (the fixtures never reuse a name for another font).
void CollectFonts(IDictionary* resources, std::map<std::string, IDictionary*>& fonts, int depth) {
  if (!resources || depth > 8) return;
  if (IDictionary* font = resources->GetDictionary("Font")) {
    for (uint32_t i = 0; i < font->GetCount(); ++i) {
      const DictEntry* entry = font->GetEntryAt(i);
      if (IDictionary* dictionary = font->GetDictionary(entry->first))
        fonts.emplace(entry->first, dictionary);
    }
  }
  for (const char* kind : {"XObject", "Pattern"}) {
    IDictionary* group = resources->GetDictionary(kind);
    for (uint32_t i = 0; group && i < group->GetCount(); ++i) {
      IObject* object = group->GetResolved(group->GetEntryAt(i)->first);
      if (object && (object->GetType() == ObjectStream || object->GetType() == ObjectDictionary)) {
        CollectFonts(static_cast<IDictionary*>(object)->GetDictionary("Resources"), fonts, depth + 1);
      }
    }
  }
}

void CollectPages(IDictionary* node, std::vector<IDictionary*>& pages, int depth) {
  if (!node || depth > 16) return;
  IArray* kids = node->GetArray("Kids");
  if (!kids) {
    pages.push_back(node);
    return;
  }
  for (uint32_t i = 0; i < kids->GetCount(); ++i) CollectPages(kids->GetDictionaryAt(i), pages, depth + 1);
}

std::map<std::string, IDictionary*> FontsOfPage(IDictionary* page) {
  std::map<std::string, IDictionary*> fonts;
  CollectFonts(page->GetDictionary("Resources"), fonts, 0);
  if (IArray* annots = page->GetArray("Annots")) {
    for (uint32_t i = 0; i < annots->GetCount(); ++i) {
      IDictionary* annot = annots->GetDictionaryAt(i);
      IDictionary* ap = annot ? annot->GetDictionary("AP") : nullptr;
      IObject* normal = ap ? ap->GetResolved("N") : nullptr;
      if (normal && normal->GetType() == ObjectStream) {
        CollectFonts(static_cast<IDictionary*>(normal)->GetDictionary("Resources"), fonts, 1);
      }
    }
  }
  return fonts;
}

std::string Hex(const std::u16string& text) {
  std::string out;
  char buffer[8];
  for (char16_t unit : text) {
    snprintf(buffer, sizeof buffer, "%s%04X", out.empty() ? "" : " ", static_cast<unsigned>(unit));
    out += buffer;
  }
  return out;
}

// What mutool deliberately does otherwise: file, resource, and which comparison differs.
struct Difference {
  const char* file;
  const char* resource;
  const char* what;  // "unicode", "width" or "count"
  const char* why;
};
const Difference kDifferences[] = {
    // Type 3 glyph names outside the glyph lists keep the base encoding's text; mutool knows
    // more names ("square", "triangle").
    {"handmade", "T3", "unicode", "Differences names outside the glyph lists keep the table text"},
    // A font without BaseFont and widths: the engine takes MissingWidth, mutool Times-Roman's.
    {"handmade", "NB", "width", "no BaseFont: MissingWidth (mutool: Times-Roman widths)"},
    // Symbol and ZapfDingbats with /WinAnsiEncoding: the engine reads the codes as WinAnsi
    // names ("a"), which those faces lack; mutool keeps the faces' own encodings.
    {"standard14", "S12", "width", "Symbol with WinAnsiEncoding: WinAnsi names, MissingWidth"},
    {"standard14", "S13", "width", "ZapfDingbats with WinAnsiEncoding: WinAnsi names, MissingWidth"},
    // A name outside the width table ("uni20AC") takes MissingWidth; mutool finds the Euro glyph.
    {"handmade", "HD", "width", "uni20AC is no name of the Helvetica widths: MissingWidth"},
    // "u1F600" is one character beyond U+FFFF (a surrogate pair); mutool keeps its low 16 bits.
    {"handmade", "HD", "unicode", "u1F600 gives U+1F600 (mutool: U+F600)"},
};

// Glyph ids of glyph names in the extracted programs: "FILE NAME" requests, one id per line.
std::vector<int> GlyphIdsByFontTools(const std::vector<std::pair<std::string, std::string>>& requests) {
  std::string script =
      "import sys\nfrom fontTools.ttLib import TTFont\nfonts = {}\nfor line in "
      "sys.stdin.read().split('\\n'):\n"
      "    if not line: continue\n    path, name = line.split(' ', 1)\n"
      "    font = fonts.setdefault(path, TTFont(path))\n"
      "    print(font.getGlyphID(name) if name in font.getReverseGlyphMap() else -1)\n";
  Testing::CTempFolder folder("tq-enc-ids");
  const std::string list = folder.File("requests.txt");
  {
    std::ofstream out(list);
    for (const auto& [path, name] : requests) out << path << ' ' << name << '\n';
  }
  const Testing::ProgramResult result =
      Testing::RunProgram({"/bin/sh", "-c", "/usr/bin/python3 -c \"$0\" < \"$1\"", script, list}, false);
  std::vector<int> ids;
  std::istringstream lines(result.output);
  int id = 0;
  while (lines >> id) ids.push_back(id);
  return ids;
}

struct GlyphCheck {
  std::string where;
  std::string program;  // extracted file
  std::string name;     // the glyph mutool drew
  uint16_t ours;
};

TEST(TextAgainstMutool, CodesTextAdvancesAndGlyphsOfEveryRecordedString) {
  const std::string dir = FixtureDir();
  if (dir.empty()) GTEST_SKIP() << "no font fixtures";
  std::ifstream manifest(dir + "/manifest.txt");
  ASSERT_TRUE(manifest.good()) << dir;
  std::set<std::string> seen;  // "file resource what" of every difference found
  std::vector<std::string> failures;
  std::vector<GlyphCheck> glyphChecks;
  int compared = 0;
  std::vector<std::unique_ptr<Testing::CTempFolder>> extractedFolders;  // the programs fontTools reads
  std::string name, group;
  while (manifest >> name >> group) {
    // The hostile files keep mutool busy for minutes (it inflates the bombs in full); the
    // hostile tests of the font objects cover them.
    if (group == "hostile") continue;
    const std::string pdf = dir + "/" + name + ".pdf";
    std::ifstream probe(dir + "/" + name + ".strings");
    if (!probe.good()) continue;
    const std::vector<Shown> strings = ReadStrings(dir + "/" + name + ".strings");
    std::map<int, std::vector<TraceSpan>> trace = ReadTrace(pdf);
    std::unique_ptr<CDom> dom = OpenFile(pdf);
    IDictionary* catalog = static_cast<IDictionary*>(dom->LoadObject(1, 0));
    std::vector<IDictionary*> pages;
    if (catalog) CollectPages(catalog->GetDictionary("Pages"), pages, 0);

    extractedFolders.push_back(std::make_unique<Testing::CTempFolder>("tq-enc-extract"));
    const Testing::CTempFolder& extracted = *extractedFolders.back();
    Testing::RunProgram({"/bin/sh", "-c", "cd \"$0\" && mutool extract \"$1\"", extracted.Path(), pdf},
                        false);

    std::map<int, size_t> nextSpan;
    for (const Shown& shown : strings) {
      const std::string where = name + " " + shown.resource;
      auto note = [&](const char* what, const std::string& detail) {
        for (const Difference& d : kDifferences) {
          if (name == d.file && shown.resource == d.resource && std::string(what) == d.what) {
            seen.insert(where + " " + what);
            return;
          }
        }
        failures.push_back(where + " " + what + ": " + detail);
      };
      const size_t index = nextSpan[shown.page]++;
      if (shown.page < 1 || static_cast<size_t>(shown.page) > pages.size() ||
          index >= trace[shown.page].size()) {
        failures.push_back(where + ": no page or no span");
        continue;
      }
      const TraceSpan& span = trace[shown.page][index];
      IDictionary* dictionary = FontsOfPage(pages[shown.page - 1])[shown.resource];
      if (!dictionary) {
        failures.push_back(where + ": no font");
        continue;
      }
      CFont* font = CFont::FromDictionary(dictionary);
      IFontEncoding* encoding = font->GetEncoding();
      IGlyphMetrics* metrics = font->GetGlyphMetrics();
      std::string program;
      if (font->IsEmbedded() && font->GetKind() != FontKindType3) {
        IDictionary* descriptor = font->GetDescriptor();
        char file[32];
        snprintf(file, sizeof file, "font-%04u", descriptor ? descriptor->GetObjNum() : 0);
        for (const char* ext : {".ttf", ".otf"}) {
          std::ifstream exists(extracted.File(std::string(file) + ext));
          if (exists.good()) program = extracted.File(std::string(file) + ext);
        }
      }

      const auto* cursor = reinterpret_cast<const uint8_t*>(shown.bytes.data());
      const auto* end = cursor + shown.bytes.size();
      size_t g = 0;
      uint32_t code = 0;
      std::vector<std::pair<uint32_t, size_t>> codes;  // code, its first glyph in the span
      while (const uint8_t* next = encoding->NextCode(cursor, end, code)) {
        cursor = next;
        if (g >= span.glyphs.size()) {
          note("count", "more codes than mutool glyphs");
          break;
        }
        WString text;
        const bool hasText = encoding->GetUnicode(code, text, true);
        std::u16string theirs = span.glyphs[g].unicode;
        const size_t first = g++;
        // Further characters of the same code come as glyphless entries.
        while (g < span.glyphs.size() && span.glyphs[g].glyph == "-1") theirs += span.glyphs[g++].unicode;
        // mutool writes U+FFFD for a code without text.
        const std::u16string ours = hasText ? std::u16string(text.begin(), text.end()) : u"\xFFFD";
        if (ours != theirs)
          note("unicode", "code " + std::to_string(code) + " ours " + Hex(ours) + " mutool " + Hex(theirs));
        codes.emplace_back(code, first);
        if (!program.empty())
          glyphChecks.push_back({where, program, span.glyphs[first].glyph, encoding->GetGlyph(code)});
        ++compared;
      }
      if (g != span.glyphs.size())
        note("count", std::to_string(span.glyphs.size() - g) + " mutool glyphs left");
      for (size_t i = 0; i + 1 < codes.size(); ++i) {
        const TraceGlyph& here = span.glyphs[codes[i].second];
        const TraceGlyph& there = span.glyphs[codes[i + 1].second];
        double advance = 0;
        if (span.vertical) {
          // Origins are the pen position moved by each glyph's position vector.
          double vx = 0, vyHere = 0, vyThere = 0;
          metrics->GetPositionVector(codes[i].first, vx, vyHere);
          metrics->GetPositionVector(codes[i + 1].first, vx, vyThere);
          advance = (there.y - here.y) / span.size + vyThere - vyHere;
        } else {
          advance = (there.x - here.x) / span.size;
        }
        const double ours = metrics->GetWidth(codes[i].first);
        if (std::fabs(std::fabs(ours) - std::fabs(advance)) > 0.001) {
          note("width", "code " + std::to_string(codes[i].first) + " ours " + std::to_string(ours) +
                            " mutool " + std::to_string(advance));
        }
      }
    }
  }

  std::vector<std::pair<std::string, std::string>> requests;
  for (const GlyphCheck& check : glyphChecks) requests.emplace_back(check.program, check.name);
  const std::vector<int> ids = GlyphIdsByFontTools(requests);
  ASSERT_EQ(ids.size(), glyphChecks.size());
  int glyphsCompared = 0;
  for (size_t i = 0; i < ids.size(); ++i) {
    if (ids[i] < 0) continue;  // mutool named no glyph of the program (a fallback glyph)
    ++glyphsCompared;
    if (ids[i] != glyphChecks[i].ours) {
      failures.push_back(glyphChecks[i].where + " glyph " + glyphChecks[i].name + ": ours " +
                         std::to_string(glyphChecks[i].ours) + " fontTools " + std::to_string(ids[i]));
    }
  }

  for (const std::string& failure : failures) ADD_FAILURE() << failure;
  for (const Difference& d : kDifferences) {
    EXPECT_TRUE(seen.count(std::string(d.file) + " " + d.resource + " " + d.what))
        << "no longer differs: " << d.file << " " << d.resource << " " << d.what;
  }
  EXPECT_GT(compared, 200);
  EXPECT_GT(glyphsCompared, 60);
}

}  // namespace
}  // namespace TQ::PDF
