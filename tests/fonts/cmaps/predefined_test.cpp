// The predefined maps of the CJK package (every CMap file of poppler-data) and the application's
// named-map lookups: each file parses, its entry count equals an independent count over the file,
// and known codes give the CIDs and texts of the Adobe-Japan1 collection.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "engine/fonts/cmaps/cmap.h"
#include "engine/fonts/cmaps/umap.h"
#include "engine/foundation/app/app.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/objects/dom/dom.h"
#include "tests/common/run_program.h"

namespace TQ {
namespace {

struct FileCount {
  size_t cids = 0;   // codes of the CID sections
  size_t texts = 0;  // codes of the text sections
};

// name → what count_cmap_entries.py finds in the file; made once per process.
const std::map<std::string, FileCount>& ScriptCounts() {
  static const std::map<std::string, FileCount> counts = [] {
    const Testing::ProgramResult run = Testing::RunProgram(
        {"python3", TQ_SOURCE_DIR "/tests/fonts/cmaps/count_cmap_entries.py", TQ_CMAP_FOLDER}, false);
    std::map<std::string, FileCount> result;
    if (run.status != 0) return result;
    std::istringstream lines(run.output);
    std::string name;
    FileCount count;
    while (lines >> name >> count.cids >> count.texts) result[name] = count;
    return result;
  }();
  return counts;
}

ISmartPtr<CCMap> NamedCMap(const char* name) {
  ISmartPtr<CCMap> map;
  CApp::Instance()->GetCMap(map, name);
  return map;
}

ISmartPtr<CUMap> NamedUMap(const char* name) {
  ISmartPtr<CUMap> map;
  CApp::Instance()->GetUMap(map, name);
  return map;
}

uint32_t OneCodeCID(const ICMap& map, std::initializer_list<uint8_t> bytes, size_t& codes) {
  const uint8_t* p = bytes.begin();
  uint32_t code = 0;
  uint32_t cid = 0;
  codes = 0;
  while (const uint8_t* next = map.NextCode(p, bytes.end(), code)) {
    cid = map.CodeToCID(code, 0xFFFFFFFF);
    ++codes;
    p = next;
  }
  return cid;
}

TEST(PredefinedMaps, EveryFileParsesWithTheCountedEntries) {
  const auto& counts = ScriptCounts();
  ASSERT_EQ(counts.size(), 242u) << "count_cmap_entries.py gave no list";
  EXPECT_EQ(counts.at("UniJIS-UCS2-H").cids, 9804u);
  EXPECT_EQ(counts.at("UniGB-UCS2-H").cids, 28872u);
  for (const auto& [name, count] : counts) {
    SCOPED_TRACE(name);
    std::u16string wide(name.begin(), name.end());
    ISmartPtr<IStream> entry;
    CApp::Instance()->OpenStorageStream(entry, CApp::kCJKPackage, wide.c_str());
    ASSERT_TRUE(entry) << "missing from the CJK package";
    // Read directly, not through the cache, so that the maps are freed after each file. Every
    // file is read both ways: as CIDs and as texts.
    ISmartPtr<CCMap> cids = MakeRef<CCMap>(entry.Get(), nullptr);
    if (cids->IsIdentity()) {
      EXPECT_EQ(count.cids, 65536u);
    } else {
      EXPECT_EQ(cids->GetCodeMap().size(), count.cids);
    }
    ISmartPtr<CUMap> texts = MakeRef<CUMap>(entry.Get(), nullptr);
    EXPECT_EQ(texts->GetCodeMap().size(), count.texts);
  }
}

TEST(PredefinedMaps, EveryFileParsesAsAnEmbeddedStream) {
  const auto& counts = ScriptCounts();
  ASSERT_EQ(counts.size(), 242u) << "count_cmap_entries.py gave no list";
  size_t files = 0;
  for (const auto& file : std::filesystem::recursive_directory_iterator(TQ_CMAP_FOLDER)) {
    if (!file.is_regular_file()) continue;
    const std::string name = file.path().filename().string();
    SCOPED_TRACE(name);
    ++files;
    std::ifstream in(file.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // A document of its own for each file, so that its caches go with it.
    PDF::CDom dom;
    PDF::IObjectFactory* factory = dom.GetObjectStorage();
    ISmartPtr<CMemoryStream> data = CMemoryStream::Create();
    data->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    PDF::IStreamObject* stream =
        factory->CreateStream(factory->CreateDictEntries(), ISmartPtr<IStream>(data.Get()), false);
    ISmartPtr<ICMap> cids;
    dom.LoadCMap(stream, cids);
    ASSERT_TRUE(cids);
    EXPECT_EQ(cids->IsIdentity() ? 65536u : cids->GetCodeMap().size(), counts.at(name).cids);
    ISmartPtr<IUMap> texts;
    dom.LoadUMap(stream, texts);
    ASSERT_TRUE(texts);
    EXPECT_EQ(static_cast<CUMap*>(texts.Get())->GetCodeMap().size(), counts.at(name).texts);
  }
  EXPECT_EQ(files, 242u);
}

TEST(PredefinedMaps, KnownCodesGiveTheirCIDs) {
  struct Case {
    const char* map;
    std::initializer_list<uint8_t> bytes;
    uint32_t cid;
  };
  const Case cases[] = {
      {"90ms-RKSJ-H", {0x82, 0xA0}, 843},
      {"UniJIS-UCS2-H", {0x30, 0x42}, 843},
      // The vertical map holds the vertical forms and takes the rest from its parent.
      {"UniJIS-UCS2-V", {0x30, 0x01}, 7887},
      {"UniJIS-UCS2-V", {0x30, 0x42}, 843},
      // U+1F100 as a surrogate pair: one four-byte code.
      {"UniJIS-UTF16-H", {0xD8, 0x3C, 0xDD, 0x00}, 8061},
      {"Identity-H", {0x12, 0x34}, 0x1234},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.map));
    ISmartPtr<CCMap> map = NamedCMap(c.map);
    ASSERT_TRUE(map);
    size_t codes = 0;
    EXPECT_EQ(OneCodeCID(*map, c.bytes, codes), c.cid);
    EXPECT_EQ(codes, 1u);
  }
  EXPECT_TRUE(NamedCMap("UniJIS-UCS2-V")->GetParent() == NamedCMap("UniJIS-UCS2-H").Get());
  EXPECT_TRUE(NamedCMap("Identity-H")->GetCodeMap().empty());
}

TEST(PredefinedMaps, RegistryMapGivesTheTextOfACID) {
  ISmartPtr<CUMap> map = NamedUMap("Adobe-Japan1-UCS2");
  ASSERT_TRUE(map);
  WString text;
  // CID 843 looked up as the two-byte code 03 4B.
  ASSERT_TRUE(map->CodeToUnicode(0x4B03, text));
  EXPECT_EQ(std::u16string(text.begin(), text.end()), u"\x3042");
}

TEST(PredefinedMaps, NamedMapsAreKeptByName) {
  ISmartPtr<CCMap> identity = NamedCMap("Identity-H");
  ASSERT_TRUE(identity);
  EXPECT_TRUE(identity->IsIdentity());
  EXPECT_EQ(NamedCMap("Identity-H").Get(), identity.Get());
  EXPECT_NE(NamedCMap("Identity-V").Get(), identity.Get());
  EXPECT_EQ(NamedCMap("UniGB-UCS2-H").Get(), NamedCMap("UniGB-UCS2-H").Get());
  // A name the package lacks gives none, also the second time.
  EXPECT_FALSE(NamedCMap("No-Such-CMap"));
  EXPECT_FALSE(NamedCMap("No-Such-CMap"));
  EXPECT_FALSE(NamedUMap("No-Such-UCS2"));
}

TEST(PredefinedMaps, IncludedResourceBecomesTheParent) {
  const std::string text =
      "%!PS-Adobe-3.0 Resource-CMap\n%%IncludeResource: CMap (UniJIS-UCS2-H)\n"
      "/UniJIS-UCS2-H usecmap\n1 begincidchar <3001> 1 endcidchar\n";
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  stream->Write(text.data(), static_cast<uint32_t>(text.size()));
  ISmartPtr<CCMap> map = MakeRef<CCMap>(stream.Get(), nullptr);
  EXPECT_EQ(map->GetParent(), NamedCMap("UniJIS-UCS2-H").Get());
  EXPECT_EQ(map->CodeToCID(0x4230, 0), 843u);
  EXPECT_EQ(map->CodeToCID(0x0130, 0), 1u);
  // A parent given by the caller wins over the comment.
  ISmartPtr<CCMap> given = MakeRef<CCMap>(nullptr, nullptr);
  ISmartPtr<CCMap> withParent = MakeRef<CCMap>(stream.Get(), given.Get());
  EXPECT_EQ(withParent->GetParent(), given.Get());
}

}  // namespace
}  // namespace TQ
