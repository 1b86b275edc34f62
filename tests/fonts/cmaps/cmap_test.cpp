// Code-to-CID and code-to-Unicode maps read from CMap text: the reader's sections, the codespace
// that splits byte strings into codes, and the limits that keep hostile maps small.

#include "engine/fonts/cmaps/cmap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/fonts/cmaps/umap.h"
#include "engine/foundation/streams/memory_stream.h"
#include "tests/common/cpu_time.h"
#include "tests/common/engine_error.h"
#include "tests/common/heap_peak.h"

namespace TQ {
namespace {

using Testing::ErrorOf;

// The stream is rewound because the reader starts at the current position, which the write has
// moved to the end.
ISmartPtr<IStream> TextStream(const std::string& text) {
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(text.data(), static_cast<uint32_t>(text.size()));
  stream->Rewind();
  return ISmartPtr<IStream>(stream.Get());
}

// The text is parsed inside the constructor, so a format error is raised by this call and not by a
// later lookup.
ISmartPtr<CCMap> ReadCMap(const std::string& text, ICMap* parent = nullptr) {
  return MakeRef<CCMap>(TextStream(text).Get(), parent);
}

ISmartPtr<CUMap> ReadUMap(const std::string& text, IUMap* parent = nullptr) {
  return MakeRef<CUMap>(TextStream(text).Get(), parent);
}

// The codes NextCode splits `bytes` into, until it gives none.
std::vector<uint32_t> Codes(const ICMap& map, const std::vector<uint8_t>& bytes) {
  std::vector<uint32_t> codes;
  const uint8_t* p = bytes.data();
  const uint8_t* end = p + bytes.size();
  uint32_t code = 0;
  // A code carries its first byte in the lowest bits, so the bytes 81 40 give 0x4081. Lookups
  // throughout these tests use this order, while CMap text writes the same code as <8140>. The
  // loop ends only because NextCode returns null once no further code can be read.
  while (const uint8_t* next = map.NextCode(p, end, code)) {
    codes.push_back(code);
    p = next;
  }
  return codes;
}

// The marker keeps an unmapped code apart from a code that is mapped to an empty text; both would
// otherwise compare as an empty string.
std::u16string Text(const IUMap& map, uint32_t code) {
  WString text;
  if (!map.CodeToUnicode(code, text)) return u"<none>";
  return std::u16string(text.begin(), text.end());
}

TEST(CMapCodespace, SplitsBytesIntoCodes) {
  // Each byte has its own bounds here: the second byte of a pair runs from 40 to FC whatever the
  // first one is, which is not the same as all numbers from 8140 to 9FFC.
  const std::string sjis = "2 begincodespacerange <00> <7F> <8140> <9FFC> endcodespacerange";
  const std::string utf16 =
      "3 begincodespacerange <0000> <D7FF> <D800DC00> <DBFFDFFF> <E000> <FFFF> endcodespacerange";
  const std::string utf8 =
      "4 begincodespacerange <00> <7F> <C080> <DFBF> <E08080> <EFBFBF> <F0808080> <F7BFBFBF> "
      "endcodespacerange";
  struct Case {
    const char* name;
    std::string text;
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> codes;
  };
  // What happens to bytes left at the end depends on the codespace. Where code lengths are mixed,
  // a remainder too short for its range still makes a code, as E0 80 gives 0x80E0. Where all codes
  // have one length above one byte, the remainder is dropped: of five bytes read as four-byte
  // codes, the fifth yields nothing.
  const Case cases[] = {
      {"one and two bytes", sjis, {0x41, 0x81, 0x40}, {0x41, 0x4081}},
      // Compared byte by byte, A0 lies outside 81..9F: no range takes it as first byte, so it is
      // a one-byte code and the byte after it is read on its own.
      {"a stray byte is one code", sjis, {0xA0, 0x50}, {0xA0, 0x50}},
      // Where a two-byte range takes A0 as first byte, the unmatched pair stays one code.
      {"unmatched bytes make a code of the range's length",
       "2 begincodespacerange <00> <7F> <A0A1> <FEFE> endcodespacerange",
       {0xA0, 0x50, 0x41},
       {0x50A0, 0x41}},
      // A three-byte lead with a bad third byte takes three bytes, not the four of the longest
      // range: the letters after it are kept.
      {"unmatched UTF-8 lead", utf8, {0xE0, 0xE0, 0xE0, 0x63, 0x6D}, {0xE0E0E0, 0x63, 0x6D}},
      {"a lone last byte is a code", sjis, {0x41, 0xA0}, {0x41, 0xA0}},
      {"a short last code", utf8, {0x41, 0xE0, 0x80}, {0x41, 0x80E0}},
      {"no codespace reads two bytes", "", {0x12, 0x34, 0x56}, {0x3412}},
      {"fixed one byte", "1 begincodespacerange <00> <FF> endcodespacerange", {1, 2}, {1, 2}},
      {"fixed four bytes",
       "1 begincodespacerange <00000000> <FFFFFFFF> endcodespacerange",
       {1, 2, 3, 4, 5},
       {0x04030201}},
      // A surrogate pair is one four-byte code, not two two-byte codes of the range below it.
      {"surrogate pair", utf16, {0xD8, 0x3C, 0xDD, 0x00, 0x30, 0x42}, {0x00DD3CD8, 0x4230}},
      {"three-byte codes",
       "1 begincodespacerange <000000> <FFFFFF> endcodespacerange",
       {1, 2, 3, 4, 5},
       {0x030201}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ISmartPtr<CCMap> map = ReadCMap(c.text);
    EXPECT_EQ(Codes(*map, c.bytes), c.codes);
  }
  uint32_t code = 0;
  const uint8_t none = 0;
  // Empty input has to give null at once, without reading the byte that the pointer refers to.
  EXPECT_EQ(ReadCMap(sjis)->NextCode(&none, &none, code), nullptr);
}

TEST(CMapReader, ReadsTheCIDSections) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::pair<uint32_t, uint32_t>> cids;  // code → CID (0xFFFF: unmapped)
    // The size of the map shows entries that should not be there, which the few lookups of a row
    // could miss.
    size_t entries;
  };
  // Ranges count in the order the text writes, then each code is stored with its first byte
  // lowest: <81FE> to <8201> are four codes, kept as 0xFE81, 0xFF81, 0x0082 and 0x0182. A cidrange
  // raises the CID with each code, while a notdefrange gives the same CID to all of them. Two ends
  // of different length, such as <00> <0001>, stop the section without an error, and the entries
  // after them in that section are lost.
  const Case cases[] = {
      {"cidrange", "1 begincidrange <0000> <00FF> 100 endcidrange", {{0x0500, 105}, {0x0001, 0xFFFF}}, 256},
      {"cidrange over the first byte",
       "1 begincidrange <81FE> <8201> 10 endcidrange",
       {{0xFE81, 10}, {0xFF81, 11}, {0x0082, 12}, {0x0182, 13}},
       4},
      {"notdefrange",
       "1 beginnotdefrange <00> <1F> 1 endnotdefrange",
       {{0x00, 1}, {0x1F, 1}, {0x20, 0xFFFF}},
       32},
      {"cidchar", "2 begincidchar <20> 1 <41> 34 endcidchar", {{0x20, 1}, {0x41, 34}}, 2},
      {"a later entry replaces",
       "1 begincidrange <00> <0F> 0 endcidrange 1 begincidchar <05> 99 endcidchar",
       {{0x05, 99}, {0x06, 6}},
       16},
      {"CIDs are cut to 16 bits", "1 begincidchar <01> 65537 endcidchar", {{0x01, 1}}, 1},
      {"a section keyword in a plain comment", "% begincidchar <41> 5", {{0x41, 5}}, 1},
      {"an entry of the wrong shape ends the section",
       "1 begincidrange <00> <0001> 5 <02> <03> 7 endcidrange",
       {{0x00, 0xFFFF}, {0x02, 0xFFFF}},
       0},
      {"the keyword scan goes on after it",
       "1 begincidchar <0102> 7 (x) <03> 8 endcidchar 1 begincidchar <04> 9 endcidchar",
       {{0x0201, 7}, {0x03, 0xFFFF}, {0x04, 9}},
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ISmartPtr<CCMap> map = ReadCMap(c.text);
    // The second argument is the answer for a code without an entry, so 0xFFFF in the table means
    // that the map holds nothing for it.
    for (const auto& [code, cid] : c.cids) EXPECT_EQ(map->CodeToCID(code, 0xFFFF), cid) << code;
    EXPECT_EQ(map->GetCodeMap().size(), c.entries);
  }
}

TEST(CMapReader, ReadsTheUnicodeSections) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::pair<uint32_t, std::u16string>> texts;
  };
  // Only the codes are byte-swapped; the texts are UTF-16 with the high byte first, so <0041> as a
  // code is 0x4100 but as a text is "A". Along a range just the last unit of the text rises: after
  // 0066 FFFF comes 0066 0000, with the "f" untouched. An empty text has no unit to raise, which
  // is why only its first code is mapped.
  const Case cases[] = {
      {"bfrange with a start text",
       "1 beginbfrange <0041> <0043> <0061> endbfrange",
       {{0x4100, u"a"}, {0x4200, u"b"}, {0x4300, u"c"}, {0x4400, u"<none>"}}},
      {"bfrange with an array",
       "1 beginbfrange <01> <02> [<0041> <0042 0043>] endbfrange",
       {{0x01, u"A"}, {0x02, u"BC"}}},
      {"bfchar with a surrogate pair", "1 beginbfchar <01> <D835DC00> endbfchar", {{0x01, u"\U0001D400"}}},
      {"the last unit counts up without carry",
       "1 beginbfrange <01> <02> <0066FFFF> endbfrange",
       {{0x01, u"f\xFFFF"}, {0x02, std::u16string(u"f") + char16_t{0}}}},
      {"an empty start text maps only the first code",
       "1 beginbfrange <01> <03> <> endbfrange",
       {{0x01, u""}, {0x02, u"<none>"}}},
      {"an array shorter than the range",
       "1 beginbfrange <01> <05> [<0041>] endbfrange",
       {{0x01, u"A"}, {0x02, u"<none>"}}},
      {"an array longer than the range",
       "1 beginbfrange <01> <01> [<0041> <0042>] endbfrange",
       {{0x01, u"A"}}},
      {"a final odd byte is a unit",
       "1 beginbfchar <01> <004142> endbfchar",
       {{0x01, std::u16string(u"A") + char16_t{0x42}}}},
      {"comments between entries",
       "1 beginbfchar % note\n<01> <0041> % more\n<02> <0042> endbfchar",
       {{0x01, u"A"}, {0x02, u"B"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ISmartPtr<CUMap> map = ReadUMap(c.text);
    for (const auto& [code, text] : c.texts) EXPECT_EQ(Text(*map, code), text) << code;
  }
}

// These texts break off inside a code, a text, an array or an entry, or hold a letter that is no
// hex digit. That raises an error, unlike a complete entry of the wrong shape, which only ends its
// section.
TEST(CMapReader, MalformedTextRaisesInvalidFormat) {
  struct Case {
    const char* name;
    std::string text;
    // Chooses the reader, since the cid sections are read through CCMap and the bf sections
    // through CUMap.
    bool unicode;
  };
  const Case cases[] = {
      {"code without its end", "1 begincidchar <12", false},
      {"code with a stray letter", "1 begincidchar <12x> 1 endcidchar", false},
      {"text without its end", "1 beginbfchar <01> <0041", true},
      {"array without its end", "1 beginbfrange <01> <02> [<0041> <0042> endbfrange", true},
      {"bfrange ending after its codes", "1 beginbfrange <01> <02>  ", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.unicode) {
      EXPECT_EQ(ErrorOf([&] { ReadUMap(c.text); }), ErrorInvalidFormat);
    } else {
      EXPECT_EQ(ErrorOf([&] { ReadCMap(c.text); }), ErrorInvalidFormat);
    }
  }
}

TEST(CMapIdentity, FullTwoByteIdentityCollapses) {
  std::string text = "1 begincodespacerange <0000> <FFFF> endcodespacerange 256 begincidrange\n";
  std::string utext =
      "1 begincodespacerange <0000> <FFFF> endcodespacerange 1 beginbfrange <0000> <FFFF> <0000> endbfrange";
  char line[64];
  for (int i = 0; i < 256; ++i) {
    // Each line covers the 256 codes of one first byte and starts at the CID equal to its first
    // code: for 0x12 it is <1200> <12FF> 4608, so <1234> becomes 4608 + 0x34 = 0x1234.
    snprintf(line, sizeof line, "<%02X00> <%02XFF> %d\n", i, i, i * 256);
    text += line;
  }
  text += "endcidrange";
  ISmartPtr<CCMap> map = ReadCMap(text);
  EXPECT_TRUE(map->IsIdentity());
  // An identity map stores no entries and computes its answers, so an empty code map does not mean
  // that nothing is mapped. The codespace is still kept, and the two lines below need it and the
  // byte swap from 0x3412 to 0x1234.
  EXPECT_TRUE(map->GetCodeMap().empty());
  EXPECT_EQ(Codes(*map, {0x12, 0x34}), std::vector<uint32_t>{0x3412});
  EXPECT_EQ(map->CodeToCID(0x3412, 0), 0x1234u);

  ISmartPtr<CUMap> umap = ReadUMap(utext);
  EXPECT_TRUE(umap->IsIdentity());
  EXPECT_EQ(Text(*umap, 0x3412), u"\x1234");

  // One entry off keeps the entries.
  ISmartPtr<CCMap> almost = ReadCMap(text + " 1 begincidchar <1234> 7 endcidchar");
  EXPECT_FALSE(almost->IsIdentity());
  // The changed code was already in the map, so the count stays at 65,536; what ends the identity
  // is its CID, 7 in place of 0x1234.
  EXPECT_EQ(almost->GetCodeMap().size(), 65536u);
  // The map made without text is the identity too.
  EXPECT_TRUE(MakeRef<CCMap>(nullptr, nullptr)->IsIdentity());
  EXPECT_EQ(Text(*MakeRef<CUMap>(nullptr, nullptr), 0x4230), u"\x3042");
}

TEST(CMapParent, UnmappedCodesGoToTheParent) {
  ISmartPtr<CCMap> parent =
      ReadCMap("1 begincodespacerange <00> <FF> endcodespacerange 1 begincidchar <41> 7 endcidchar");
  // The child's <0042> is stored as 0x4200 and does not hide the parent's one-byte codes. A code
  // found in neither map, such as 0x43, gets the caller's fallback through both.
  ISmartPtr<CCMap> child = ReadCMap("1 begincidchar <0042> 9 endcidchar", parent.Get());
  EXPECT_EQ(child->CodeToCID(0x41, 0), 7u);
  EXPECT_EQ(child->CodeToCID(0x4200, 0), 9u);
  EXPECT_EQ(child->CodeToCID(0x43, 5), 5u);
  // A large map answers its two-byte codes from a table, and still asks the parent for the rest.
  ISmartPtr<CCMap> large = ReadCMap("1 begincidrange <1000> <1FFF> 70000 endcidrange", parent.Get());
  EXPECT_EQ(large->GetCodeMap().size(), 4096u);
  // 0x0110 is the code <1001>, second in the range. Its CID 70001 is cut to 16 bits, which leaves
  // 4465.
  EXPECT_EQ(large->CodeToCID(0x0110, 0), (70000u + 1) & 0xFFFF);
  EXPECT_EQ(large->CodeToCID(0x41, 0), 7u);
  EXPECT_EQ(large->CodeToCID(0x42, 3), 3u);
  // The parent's codespace splits the bytes.
  EXPECT_EQ(Codes(*child, {0x41, 0x42}), (std::vector<uint32_t>{0x41, 0x42}));

  ISmartPtr<CUMap> uparent = ReadUMap("2 beginbfchar <01> <0041> <02> <0042> endbfchar");
  ISmartPtr<CUMap> uchild = ReadUMap("1 beginbfchar <02> <0062> endbfchar", uparent.Get());
  EXPECT_EQ(Text(*uchild, 0x01), u"A");
  EXPECT_EQ(Text(*uchild, 0x02), u"b");
  EXPECT_EQ(Text(*uchild, 0x03), u"<none>");
}

TEST(UMapEntries, EveryCodeIsVisitedOnceWithItsText) {
  struct Collect final : IUMapVisitor {
    std::vector<std::pair<uint32_t, std::u16string>> entries;
    void Visit(uint32_t code, const char16_t* text, uint32_t length) override {
      // The text comes as a pointer and a length, so it is copied by length and not read up to a
      // zero unit.
      entries.emplace_back(code, std::u16string(text, length));
    }
  };
  ISmartPtr<CUMap> parent = ReadUMap("3 beginbfchar <01> <0041> <02> <0042> <03> <0043> endbfchar");
  ISmartPtr<CUMap> child = ReadUMap("1 beginbfchar <02> <0062 0063> endbfchar", parent.Get());
  Collect collect;
  child->ForEachEntry(collect);
  // The child's own entries come first, then those of the parent that the child does not replace.
  // Code 2 therefore appears once, with the child's text, and the comparison fixes this order too.
  const std::vector<std::pair<uint32_t, std::u16string>> expected = {{2, u"bc"}, {1, u"A"}, {3, u"C"}};
  EXPECT_EQ(collect.entries, expected);

  Collect identity;
  MakeRef<CUMap>(nullptr, nullptr)->ForEachEntry(identity);
  // The identity has no stored entries, so the visit has to produce all 65,536. The size is
  // asserted first because the next line indexes into the list.
  ASSERT_EQ(identity.entries.size(), 65536u);
  EXPECT_EQ(identity.entries[0x4230].second, u"\x3042");
}

// A ToUnicode map of one range <0000> <FFFF> <0000> is read as the identity without setting its
// 65,536 entries one by one; whatever else the map holds, before or after it, gives the same
// entries as the same identity written in two ranges.
TEST(UMapIdentity, WholeRangeReadsAsTheSameMapAsItsHalves) {
  struct Collect final : IUMapVisitor {
    std::vector<std::pair<uint32_t, std::u16string>> entries;
    void Visit(uint32_t code, const char16_t* text, uint32_t length) override {
      entries.emplace_back(code, std::u16string(text, length));
    }
  };
  const std::string whole = "1 beginbfrange <0000> <FFFF> <0000> endbfrange\n";
  // Neither half spans the whole two-byte space, so this text gives the same mapping without the
  // single full range and serves as the reference for it.
  const std::string halves = "2 beginbfrange <0000> <7FFF> <0000> <8000> <FFFF> <8000> endbfrange\n";
  const std::string parentName = "%%IncludeResource: CMap (Adobe-Japan1-UCS2)\n";
  struct Case {
    const char* name;
    std::string before;
    std::string after;
    bool identity;
  };
  // Order decides the outcome: an entry before the full range is overwritten by it, one after it
  // stays and ends the identity. A code's length is not part of its key, so <41> has the key 0x41,
  // the same as <4100>, and replaces the text U+4100 that the range gave it.
  const Case cases[] = {
      {"alone", "", "", true},
      {"a character after it", "", "1 beginbfchar <0041> <0062> endbfchar", false},
      // The range sets that code again.
      {"a character before it", "1 beginbfchar <0041> <0062> endbfchar\n", "", true},
      {"a one-byte code after it", "", "1 beginbfchar <41> <0063> endbfchar", false},
      {"a range after it", "", "1 beginbfrange <0100> <0101> <00E9> endbfrange", false},
      {"an array range after it", "", "1 beginbfrange <0100> <0101> [<0078> <0079 007A>] endbfrange", false},
      {"itself again", "", "1 beginbfrange <0000> <FFFF> <0000> endbfrange", true},
      {"a parent named after it", "", parentName, true},
      {"codespace and names around it",
       "/CMapName /Test def\n1 begincodespacerange <0000> <FFFF> endcodespacerange\n",
       "endcmap CMapName currentdict /CMap defineresource pop", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ISmartPtr<CUMap> fast = ReadUMap(c.before + whole + c.after);
    ISmartPtr<CUMap> slow = ReadUMap(c.before + halves + c.after);
    EXPECT_EQ(fast->IsIdentity(), slow->IsIdentity());
    // A map with a parent is not reported as the identity. The parent row thus expects false if
    // the named map was found and true if it was not, and holds in both cases.
    EXPECT_EQ(fast->IsIdentity(), c.identity && !slow->GetParent());
    EXPECT_EQ(fast->GetCodeMap().size(), slow->GetCodeMap().size());
    EXPECT_EQ(fast->GetParent() != nullptr, slow->GetParent() != nullptr);
    Collect a, b;
    fast->ForEachEntry(a);
    slow->ForEachEntry(b);
    EXPECT_EQ(a.entries, b.entries);
    // These keys are the codes that the rows change, and the ends of the range: 0x4100 is <0041>,
    // 0x0001 is <0100>, 0x0101 is <0101>, and 0x41 is the one-byte <41>.
    for (uint32_t code : {0x0000u, 0x4100u, 0x0001u, 0x41u, 0xE900u, 0x0101u, 0xFFFFu})
      EXPECT_EQ(Text(*fast, code), Text(*slow, code)) << std::hex << code;
  }
}

// Hostile maps end quickly and stay small: a range adds at most 65,536 entries and cannot wrap
// at 0xFFFFFFFF, a map holds at most 2^20 entries, a text at most 256 units, and setting codes
// again and again costs no more than filling the map.
TEST(CMapLimits, HostileRangesStayBounded) {
  const double seconds = Testing::CpuSeconds([] {
    ISmartPtr<CCMap> wide = ReadCMap("1 begincidrange <00000000> <FFFFFFFF> 0 endcidrange");
    EXPECT_EQ(wide->GetCodeMap().size(), CCMapBase::kMaxRangeEntries);
    // The last code is the largest 32-bit number. A loop that runs while the code is not above the
    // end would step to 0 here and never stop.
    ISmartPtr<CCMap> top = ReadCMap("1 begincidrange <FFFFFFFE> <FFFFFFFF> 0 endcidrange");
    EXPECT_EQ(top->GetCodeMap().size(), 2u);
    EXPECT_EQ(top->CodeToCID(0xFFFFFFFF, 7), 1u);

    ISmartPtr<CUMap> array = ReadUMap("1 beginbfrange <00000000> <FFFFFFFF> [<0041> <0042>] endbfrange");
    // The array holds two texts, so two entries are made, whatever the width of the range. The
    // second code, <00000001>, has the key 0x01000000.
    EXPECT_EQ(array->GetCodeMap().size(), 2u);
    EXPECT_EQ(Text(*array, 0x01000000), u"B");
    ISmartPtr<CUMap> counting = ReadUMap("1 beginbfrange <00000000> <FFFFFFFF> <0041> endbfrange");
    EXPECT_EQ(counting->GetCodeMap().size(), CCMapBase::kMaxRangeEntries);

    std::string many = "17 begincidrange\n";
    char line[64];
    // The first byte differs in each range, so no codes coincide: 17 times 65,536 is 1,114,112,
    // while the map is full after 16 ranges, at 1,048,576.
    for (int i = 0; i < 17; ++i) {
      snprintf(line, sizeof line, "<%02X000000> <%02X00FFFF> 0\n", i, i);
      many += line;
    }
    ISmartPtr<CCMap> full = ReadCMap(many + "endcidrange 1 begincidchar <7F> 1 endcidchar");
    EXPECT_EQ(full->GetCodeMap().size(), CCMapBase::kMaxCodes);
    // The map was full before this code came, so it was not stored and the fallback 9 is returned.
    // Codes already in the map are not affected.
    EXPECT_EQ(full->CodeToCID(0x7F, 9), 9u);
  });
  EXPECT_LT(seconds, 10.0 * Testing::kSanitizerSlowdown);
}

// Small texts that ask for much work: one full two-byte range repeated 3,000 times, in each
// section kind, and 100,000 codespace ranges read against a long string.
TEST(CMapLimits, RepeatedWorkEndsPromptly) {
  const char* const sections[][2] = {{"cidrange", "<0000> <FFFF> 5\n"},
                                     {"notdefrange", "<0000> <FFFF> 0\n"},
                                     {"bfrange", "<0000> <FFFF> <0041>\n"}};
  for (const auto& section : sections) {
    const std::string name = section[0];
    const char* const entry = section[1];
    SCOPED_TRACE(name);
    std::string text = "1 begincodespacerange <0000> <FFFF> endcodespacerange\n3000 begin" + name + "\n";
    // Some 48 KB of text ask for 3,000 times 65,536 settings, close to 197 million, if each repeat
    // is carried out code by code.
    for (int i = 0; i < 3000; ++i) text += entry;
    text += "end" + name + "\n";
    const double seconds = Testing::CpuSeconds([&] {
      if (name == "bfrange") {
        EXPECT_EQ(Text(*ReadUMap(text), 0x0100), u"B");
      } else {
        // 0x0100 is the code <0001>, the second of the range: 5 + 1 = 6 for a cidrange, but 0 for
        // a notdefrange, whose CID does not rise. The fallback 9 shows that the 0 comes from the
        // map.
        EXPECT_EQ(ReadCMap(text)->CodeToCID(0x0100, 9), name == "cidrange" ? 6u : 0u);
      }
    });
    EXPECT_LT(seconds, 2.0 * Testing::kSanitizerSlowdown);
  }

  std::string ranges = "1 begincodespacerange <00> <00> endcodespacerange\n100000 begincodespacerange\n";
  // The two-byte ranges begin with FE or FF, so none takes the letter 0x41 and each letter becomes
  // a one-byte code. Trying every range for every letter would cost 100,000 times 200,000
  // comparisons.
  for (int i = 0; i < 100000; ++i) ranges += i % 2 ? "<FFFF> <FFFF>\n" : "<FEFF> <FFFF>\n";
  ranges += "endcodespacerange\n";
  const std::vector<uint8_t> letters(200000, 0x41);
  const double seconds = Testing::CpuSeconds([&] {
    ISmartPtr<CCMap> map = ReadCMap(ranges);
    const std::vector<uint32_t> codes = Codes(*map, letters);
    // A failed assertion leaves only the lambda, so the time is still checked afterwards; here it
    // guards the call to front() on an empty list.
    ASSERT_EQ(codes.size(), letters.size());
    EXPECT_EQ(codes.front(), 0x41u);
    EXPECT_EQ(Codes(*map, {0xFF, 0xFF, 0x00}), (std::vector<uint32_t>{0xFFFF, 0x00}));
  });
  EXPECT_LT(seconds, 2.0 * Testing::kSanitizerSlowdown);
}

TEST(CMapLimits, LongTextsAreCut) {
  std::string text = "1 beginbfchar <01> <";
  // Each round adds one UTF-16 unit, so the text is 25,600 units long, of which the map keeps only
  // the first kMaxTextUnits.
  for (int i = 0; i < 25600; ++i) text += "0041";  // 100 KB of hex digits
  text += "> endbfchar 1 beginbfchar <02> <0042> endbfchar";
  int64_t peak = Testing::HeapPeak::Of([&] {
    ISmartPtr<CUMap> map = ReadUMap(text);
    EXPECT_EQ(Text(*map, 0x01), std::u16string(CUMap::kMaxTextUnits, u'A'));
    // The reader has to pass over the digits it drops up to the closing bracket; otherwise this
    // second section would not be found.
    EXPECT_EQ(Text(*map, 0x02), u"B");
  });
  // The peak means something only where the heap can be measured; elsewhere the test checks the
  // texts alone.
  if (Testing::HeapPeak::Available()) {
    EXPECT_LT(peak, 1 << 20);
  }
}

}  // namespace
}  // namespace TQ
