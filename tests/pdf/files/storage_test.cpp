// Storages: folders and entries kept in a PDF file, saved, reopened by the engine and read by
// qpdf; nested non-ASCII names; the errors of paths that go nowhere; and files that are not
// storages, are locked with another password, or whose folder tree loops.

#include "engine/pdf/objects/storage/storage.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "tests/common/engine_error.h"
#include "tests/common/heap_peak.h"
#include "tests/common/temp_folder.h"
#include "tests/pdf/files/fixture_set.h"
#include "tests/pdf/files/peer_tools.h"

namespace TQ {
namespace PDF {
namespace Test {
namespace {

using ::TQ::Testing::ErrorOf;

// A storage password of the deployment form; the engine takes it from the settings.
constexpr char16_t kPassword[] = u"{3F2504E0-4F89-11D3-9A0C-0305E82C3301}";
constexpr char kPasswordA[] = "{3F2504E0-4F89-11D3-9A0C-0305E82C3301}";

ISmartPtr<IStream> StreamOf(const std::string& bytes) {
  ISmartPtr<CMemoryStream> memory = CMemoryStream::Create();
  if (!bytes.empty()) memory->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  memory->Rewind();
  return ISmartPtr<IStream>(memory);
}

std::string ReadAll(IStream* stream) {
  std::string bytes;
  stream->Rewind();
  char buffer[4096];
  while (uint32_t n = stream->Read(buffer, sizeof buffer)) bytes.append(buffer, n);
  return bytes;
}

std::string Utf8(const WString& text) {
  const AString bytes = OS::CSystemTools::Instance()->WideToMultiByte(text.c_str(), -1, OS::CodePageUtf8);
  return std::string(bytes.data(), bytes.size());
}

std::string SaveToBytes(IStorage& storage) {
  ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
  storage.Save(out.Get());
  return ReadAll(out.Get());
}

ISmartPtr<IStorage> Reopen(const std::string& bytes, const char16_t* password = kPassword) {
  return CStorage::Create(StreamOf(bytes), password);
}

std::vector<std::string> ListOf(IStorage& storage, const char16_t* path) {
  tq_vector<WString> names;
  storage.List(path, names);
  std::vector<std::string> result;
  for (const WString& name : names) result.push_back(Utf8(name));
  return result;
}

// Bytes that do not compress away: a Flate mistake shows as a difference.
std::string Noise(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  for (char& c : bytes) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 16);
  }
  return bytes;
}

// The storage files of one test.
class CScratch : public Testing::CTempFolder {
 public:
  CScratch() : CTempFolder("tq-storage") {}
};

struct Entry {
  const char16_t* path;
  std::string bytes;
};

std::vector<Entry> SampleEntries() {
  return {
      {u"icm/cmyk.icm", Noise(100000, 1)},
      {u"icm/rgb.icm", std::string(3000, 'r')},
      {u"dtd/mathml3/mathml3.dtd", "<!ENTITY % m 'x'>\n"},
      {u"Schriften/Größe/日本語 ä€.bin", Noise(777, 2)},
      {u"leer", ""},
  };
}

class StorageFiles : public ::testing::Test {};

TEST_F(StorageFiles, SavedStorageReopensAndPassesThePeer) {
  const std::vector<Entry> entries = SampleEntries();
  std::string file;
  {
    ISmartPtr<IStorage> storage = CStorage::Create(nullptr, kPassword);
    ASSERT_TRUE(storage);
    for (const Entry& entry : entries) storage->WriteStream(entry.path, StreamOf(entry.bytes).Get());
    storage->CreateFolder(u"leer-ordner/");
    file = SaveToBytes(*storage);
  }
  CScratch scratch;
  const std::string path = scratch.Write("resources.pds", file);
  const std::string password = std::string(" --password='") + kPasswordA + "' ";

  ToolResult check = RunTool("qpdf --check" + password + path);
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_NE(check.output.find("No syntax or stream encoding errors"), std::string::npos) << check.output;

  ToolResult shown = RunTool("qpdf --show-encryption --show-encryption-key" + password + path);
  ASSERT_EQ(shown.status, 0) << shown.output;
  // RC4 with a 128-bit file key.
  EXPECT_NE(shown.output.find("R = 3\n"), std::string::npos) << shown.output;
  EXPECT_TRUE(std::regex_search(shown.output, std::regex("Encryption key = [0-9a-f]{32}\n"))) << shown.output;
  EXPECT_NE(shown.output.find("owner password"), std::string::npos) << shown.output;
  // Without the password the file does not open.
  EXPECT_NE(RunTool("qpdf --check " + path).status, 0);

  // The dictionaries as another reader sees them, decrypted.
  const std::string plain = path + ".plain";
  ToolResult decrypted = RunTool("qpdf --decrypt --object-streams=disable --stream-data=preserve" + password +
                                 path + " " + plain);
  ASSERT_EQ(decrypted.status, 0) << decrypted.output;
  const std::string text = ReadBytes(plain);
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(/Storage \d+ 0 R)")));
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(/icm \d+ 0 R)")));
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(/cmyk\.icm \d+ 0 R)")));
  std::smatch cmyk;
  ASSERT_TRUE(std::regex_search(text, cmyk, std::regex(R"(<<[^>]*/N /cmyk\.icm[^>]*>>)")))
      << text.substr(0, 2000);
  EXPECT_NE(cmyk.str().find("/L 100000"), std::string::npos) << cmyk.str();
  EXPECT_NE(cmyk.str().find("/Filter /FlateDecode"), std::string::npos) << cmyk.str();
  EXPECT_TRUE(std::regex_search(cmyk.str(), std::regex(R"(/D \(D:\d{14})"))) << cmyk.str();
  // Names are the UTF-8 bytes of the path's components.
  EXPECT_NE(text.find("/Gr#c3#b6#c3#9fe"), std::string::npos);
  // A folder made on the way carries no name or date; one made by CreateFolder does.
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(<<\s*/cmyk\.icm \d+ 0 R\s*/rgb\.icm \d+ 0 R\s*>>)")));
  EXPECT_TRUE(std::regex_search(text, std::regex(R"(/N /leer-ordner)")));

  ISmartPtr<IStorage> reopened = Reopen(file);
  ASSERT_TRUE(reopened);
  for (const Entry& entry : entries) {
    SCOPED_TRACE(Utf8(WString(entry.path)));
    ISmartPtr<IStream> data = reopened->OpenStream(entry.path);
    ASSERT_TRUE(data);
    EXPECT_EQ(ReadAll(data.Get()), entry.bytes);
    EXPECT_FALSE(reopened->IsFolder(entry.path));
  }
  using Names = std::vector<std::string>;
  EXPECT_EQ(ListOf(*reopened, u""), (Names{"Schriften", "dtd", "icm", "leer", "leer-ordner"}));
  EXPECT_EQ(ListOf(*reopened, u"icm"), (Names{"cmyk.icm", "rgb.icm"}));
  EXPECT_EQ(ListOf(*reopened, u"icm/"), (Names{"cmyk.icm", "rgb.icm"}));
  EXPECT_EQ(ListOf(*reopened, u"Schriften/Größe"), (Names{"日本語 ä€.bin"}));
  EXPECT_EQ(ListOf(*reopened, u"leer-ordner"), Names{});
  EXPECT_TRUE(reopened->IsFolder(u"Schriften/Größe"));
  EXPECT_FALSE(reopened->OpenStream(u"icm"));
  EXPECT_FALSE(reopened->OpenStream(u"icm/missing"));

  // The list is appended to, not replaced.
  tq_vector<WString> names{WString(u"x")};
  reopened->List(u"dtd", names);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(Utf8(names[1]), "mathml3");
}

// A storage file put together by hand and encrypted by qpdf: the engine reads what another
// writer made, not only its own output.
TEST_F(StorageFiles, StorageEncryptedByThePeerOpens) {
  const std::string entry = Noise(5000, 3);
  CScratch scratch;
  const std::string raw = scratch.Write("raw.bin", entry);
  const std::string deflated = raw + ".z";
  // zlib-wrapped Flate, as the filter expects.
  ASSERT_EQ(RunTool("python3 -c 'import sys,zlib; "
                    "sys.stdout.buffer.write(zlib.compress(open(sys.argv[1],\"rb\").read()))' " +
                    raw + " > " + deflated)
                .status,
            0);
  const std::string data = ReadBytes(deflated);
  std::string pdf = "%PDF-1.7\n";
  std::vector<size_t> offsets;
  const std::string objects[] = {
      "<< /Type /Catalog /Pages 2 0 R /Storage 3 0 R >>",
      "<< /Type /Pages /Kids [] /Count 0 >>",
      "<< /Gr#c3#b6#c3#9fe 4 0 R >>",
      "<< /e#e2#82#ac 5 0 R >>",
      "<< /N /e#e2#82#ac /L 5000 /Filter /FlateDecode /Length " + std::to_string(data.size()) +
          " >>\nstream\n" + data + "\nendstream",
  };
  for (size_t i = 0; i < std::size(objects); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  pdf += "xref\n0 6\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char line[24];
    snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    pdf += line;
  }
  pdf += "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  const std::string plain = scratch.Write("plain.pdf", pdf);
  const std::string locked = plain + ".rc4";
  ToolResult made = RunTool(std::string("qpdf --allow-weak-crypto --encrypt '") + kPasswordA + "' '" +
                            kPasswordA + "' 128 --use-aes=n -- " + plain + " " + locked);
  ASSERT_EQ(made.status, 0) << made.output;

  ISmartPtr<IStorage> storage = Reopen(ReadBytes(locked));
  ASSERT_TRUE(storage);
  EXPECT_EQ(ListOf(*storage, u"Größe"), std::vector<std::string>{"e€"});
  ISmartPtr<IStream> opened = storage->OpenStream(u"Größe/e€");
  ASSERT_TRUE(opened);
  EXPECT_EQ(ReadAll(opened.Get()), entry);
  EXPECT_FALSE(Reopen(ReadBytes(locked), u"{11111111-2222-3333-4444-555555555555}"));
}

TEST_F(StorageFiles, PathsSplitIntoFoldersAndEntry) {
  struct Case {
    const char16_t* path;
    std::vector<std::string> folders;
    std::string name;
  };
  const Case cases[] = {
      {u"a/b/c", {"a", "b"}, "c"},
      {u"a/b/", {"a"}, "b"},
      {u"//a//b", {"a"}, "b"},
      {u"", {}, ""},
      {u"/", {}, ""},
      {u"c", {}, "c"},
      {u"ä/€", {"\xC3\xA4"}, "\xE2\x82\xAC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(WString(c.path)));
    tq_vector<AString> folders;
    AString name;
    CStorage::SplitStoragePath(c.path, folders, name);
    std::vector<std::string> got;
    for (const AString& f : folders) got.emplace_back(f.data(), f.size());
    EXPECT_EQ(got, c.folders);
    EXPECT_EQ(std::string(name.data(), name.size()), c.name);
  }
}

TEST_F(StorageFiles, PathsThatGoNowhereRaiseTheirErrors) {
  ISmartPtr<IStorage> storage = CStorage::Create(nullptr, kPassword);
  storage->WriteStream(u"icm/cmyk.icm", StreamOf("cmyk").Get());
  struct Case {
    const char* what;
    std::function<void()> action;
    EngineErrorCode code;
  };
  tq_vector<WString> names;
  const Case cases[] = {
      {"open through a missing folder", [&] { storage->OpenStream(u"none/x"); }, ErrorPathNotFound},
      {"open through an entry", [&] { storage->OpenStream(u"icm/cmyk.icm/x"); }, ErrorLibrary},
      {"list a missing folder", [&] { storage->List(u"none", names); }, ErrorPathNotFound},
      {"list an entry", [&] { storage->List(u"icm/cmyk.icm", names); }, ErrorLibrary},
      {"is-folder of a missing child", [&] { storage->IsFolder(u"icm/none"); }, ErrorPathNotFound},
      {"write through an entry", [&] { storage->WriteStream(u"icm/cmyk.icm/x", StreamOf("").Get()); },
       ErrorLibrary},
      {"remove through a missing folder", [&] { storage->Remove(u"none/deeper/x"); }, 0},
      {"remove through an entry", [&] { storage->Remove(u"icm/cmyk.icm/x"); }, 0},
      {"remove a missing entry", [&] { storage->Remove(u"icm/none"); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ErrorOf(c.action), c.code);
  }
  // Removing made no folder on the way and left the entry in place.
  EXPECT_EQ(ListOf(*storage, u""), std::vector<std::string>{"icm"});
  EXPECT_TRUE(storage->OpenStream(u"icm/cmyk.icm"));
  storage->Remove(u"icm/cmyk.icm");
  EXPECT_FALSE(storage->OpenStream(u"icm/cmyk.icm"));
  EXPECT_TRUE(ListOf(*storage, u"icm").empty());
}

TEST_F(StorageFiles, ReplacingChildrenAndRenaming) {
  ISmartPtr<IStorage> storage = CStorage::Create(nullptr, kPassword);
  storage->WriteStream(u"f/a", StreamOf("one").Get());
  storage->CreateFolder(u"f");  // replaces the folder and all it held
  EXPECT_TRUE(ListOf(*storage, u"f").empty());
  // An entry named N takes the place of the folder's own name.
  storage->WriteStream(u"f/N", StreamOf("name").Get());
  EXPECT_EQ(ListOf(*storage, u"f"), std::vector<std::string>{"N"});
  EXPECT_EQ(ReadAll(storage->OpenStream(u"f/N").Get()), "name");
  // Writing again replaces the entry.
  storage->WriteStream(u"f/N", StreamOf("again").Get());
  EXPECT_EQ(ReadAll(storage->OpenStream(u"f/N").Get()), "again");
  // A rename is a copy under the new name and a removal of the old one.
  storage->WriteStream(u"f/Ä neu", storage->OpenStream(u"f/N").Get());
  storage->Remove(u"f/N");
  const std::string saved = SaveToBytes(*storage);
  ISmartPtr<IStorage> reopened = Reopen(saved);
  ASSERT_TRUE(reopened);
  // The folder's date is not a child.
  EXPECT_EQ(ListOf(*reopened, u"f"), std::vector<std::string>{"Ä neu"});
  EXPECT_EQ(ReadAll(reopened->OpenStream(u"f/Ä neu").Get()), "again");
}

TEST_F(StorageFiles, FilesThatAreNotThisStorageGiveNone) {
  ISmartPtr<IStorage> storage = CStorage::Create(nullptr, kPassword);
  storage->WriteStream(u"x", StreamOf("x").Get());
  const std::string locked = SaveToBytes(*storage);
  EXPECT_TRUE(Reopen(locked));
  EXPECT_FALSE(Reopen(locked, u"{00000000-0000-0000-0000-000000000000}"));
  EXPECT_FALSE(Reopen(locked, u""));
  EXPECT_FALSE(Reopen("not a PDF file at all, just some text that goes on for a while"));
  EXPECT_FALSE(Reopen(""));

  // Without a password the file is written in the clear, and reads back so.
  ISmartPtr<IStorage> open = CStorage::Create(nullptr, u"");
  open->WriteStream(u"dir/x", StreamOf("clear").Get());
  const std::string clear = SaveToBytes(*open);
  EXPECT_EQ(clear.find("/Encrypt"), std::string::npos);
  ISmartPtr<IStorage> back = Reopen(clear, u"");
  ASSERT_TRUE(back);
  EXPECT_EQ(ReadAll(back->OpenStream(u"dir/x").Get()), "clear");

  // A PDF file without a storage loads as an empty one.
  ISmartPtr<IStorage> plain = Reopen(ReadBytes(FixtureDir() + "/gs_classic.pdf"), u"");
  ASSERT_TRUE(plain);
  EXPECT_TRUE(ListOf(*plain, u"").empty());
}

TEST_F(StorageFiles, LoopingFoldersAndHugeLengthClaimsEndCleanly) {
  std::string file;
  {
    ISmartPtr<IStorage> storage = CStorage::Create(nullptr, kPassword);
    storage->WriteStream(u"a/big", StreamOf("small data").Get());
    storage->CreateFolder(u"b/c");
    auto* made = static_cast<CStorage*>(storage.Get());
    IDictionary* root = made->GetDocument().GetTrailer()->GetDictionary("Root")->GetDictionary("Storage");
    IDictionary* a = root->GetDictionary("a");
    IDictionary* c = root->GetDictionary("b")->GetDictionary("c");
    IObjectFactory* factory = root->GetObjectFactory();
    a->Set("up", factory->CreateReference(root));  // a/up is the root again
    c->Set("self", factory->CreateReference(c));   // b/c/self is b/c
    c->Set("back", factory->CreateReference(root->GetDictionary("b")));
    a->GetStream("big")->Set("L", factory->CreateNumeric(1099511627776.0, true, false));
    file = SaveToBytes(*storage);
  }
  ISmartPtr<IStorage> storage = Reopen(file);
  ASSERT_TRUE(storage);
  EXPECT_EQ(ErrorOf([&] { storage->OpenStream(u"a/up/a/big"); }), ErrorLibrary);
  EXPECT_EQ(ErrorOf([&] { storage->IsFolder(u"b/c/back/c/x"); }), ErrorLibrary);
  EXPECT_EQ(ErrorOf([&] { storage->OpenStream(u"b/c/self/x"); }), ErrorLibrary);
  EXPECT_TRUE(storage->IsFolder(u"b/c/self"));  // one step into the loop is still a folder
  tq_vector<WString> names;
  EXPECT_EQ(ErrorOf([&] { storage->List(u"a/up/", names); }), ErrorLibrary);
  EXPECT_EQ(ErrorOf([&] { storage->Remove(u"a/up/a/big"); }), 0);
  EXPECT_TRUE(storage->OpenStream(u"a/big"));
  const auto writeThroughLoop = [&] { storage->WriteStream(u"a/up/new", StreamOf("n").Get()); };
  EXPECT_EQ(ErrorOf(writeThroughLoop), ErrorLibrary);
  // The claimed length is not the data: what opens is what was stored, in memory of its size.
  std::string opened;
  const int64_t peak = Testing::HeapPeak::Of([&] { opened = ReadAll(storage->OpenStream(u"a/big").Get()); });
  EXPECT_EQ(opened, "small data");
  EXPECT_LT(peak, 1 << 20);
  EXPECT_EQ(ListOf(*storage, u"a"), (std::vector<std::string>{"big", "up"}));
}

}  // namespace
}  // namespace Test
}  // namespace PDF
}  // namespace TQ
