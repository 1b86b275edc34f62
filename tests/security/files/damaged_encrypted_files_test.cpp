// Encrypted files whose cross-reference data is damaged: they open by repair before any
// password is given, and the password given afterwards still decrypts strings and streams.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <regex>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/document/pages/pages.h"
#include "tests/security/files/encrypted_file_set.h"

namespace TQ {
namespace PDF {
namespace Test {
namespace {

// The last "startxref" value replaced.
std::string SetStartXref(const std::string& bytes, const std::function<std::string(uint64_t)>& value) {
  const size_t at = bytes.rfind("startxref");
  if (at == std::string::npos) return {};
  std::smatch found;
  const std::string tail = bytes.substr(at);
  if (!std::regex_search(tail, found, std::regex("^startxref\\s+(\\d+)"))) return {};
  const size_t start = at + static_cast<size_t>(found.position(1));
  return bytes.substr(0, start) + value(std::stoull(found.str(1))) + bytes.substr(start + found.length(1));
}

// Five bytes after the header line: every offset of the file is 5 short.
std::string ShiftAll(const std::string& bytes) {
  const size_t line = bytes.find('\n') + 1;
  return bytes.substr(0, line) + "%abc\n" + bytes.substr(line);
}

// The objects move by 5 bytes but "startxref" still finds the table: every entry (the Encrypt
// dictionary's too) points 5 bytes short.
std::string MoveObjects(const std::string& bytes) {
  return SetStartXref(ShiftAll(bytes), [](uint64_t offset) { return std::to_string(offset + 5); });
}

// The classic table's entry of the catalog points at the header: the table reads, the
// catalog does not (empty for files without a classic table).
std::string BreakCatalogEntry(const std::string& bytes) {
  std::smatch root;
  if (!std::regex_search(bytes, root, std::regex("/Root (\\d+) 0 R"))) return {};
  const size_t table = bytes.rfind("\nxref");
  if (table == std::string::npos) return {};
  std::smatch section;
  const std::string rest = bytes.substr(table + 1);
  if (!std::regex_search(rest, section, std::regex("^xref\\s+(\\d+) (\\d+)\r?\n"))) return {};
  const uint64_t number = std::stoull(root.str(1)), first = std::stoull(section.str(1));
  const size_t entry = table + 1 + static_cast<size_t>(section.length(0)) + (number - first) * 20;
  std::string broken = bytes;
  broken.replace(entry, 10, "0000000020");
  return broken;
}

// The classic table's entry of the first page object points 10 bytes past it: the file opens
// as it is, and the page tree meets the damage only once the key is known.
std::string MovePageEntry(const std::string& bytes) {
  std::smatch page;
  if (!std::regex_search(bytes, page, std::regex("(\\d+) 0 obj\\s*<<(?:(?!endobj)[\\s\\S])*?/Type\\s*/Page[^s]"))) return {};
  const size_t table = bytes.rfind("\nxref");
  if (table == std::string::npos) return {};
  std::smatch section;
  const std::string rest = bytes.substr(table + 1);
  if (!std::regex_search(rest, section, std::regex("^xref\\s+(\\d+) (\\d+)\r?\n"))) return {};
  const uint64_t number = std::stoull(page.str(1)), first = std::stoull(section.str(1));
  const size_t entry = table + 1 + static_cast<size_t>(section.length(0)) + (number - first) * 20;
  char moved[11];
  std::snprintf(moved, sizeof moved, "%010llu", std::stoull(bytes.substr(entry, 10)) + 10);
  std::string broken = bytes;
  broken.replace(entry, 10, moved);
  return broken;
}

struct Damage {
  const char* name;
  std::function<std::string(const std::string&)> apply;
  // Whether the damage can only be mended by the repair scan.
  bool repairs;
};

const Damage kDamages[] = {
    {"startxref zeroed", [](const std::string& b) { return SetStartXref(b, [](uint64_t) { return "0"; }); },
     true},
    {"all offsets shifted", ShiftAll, false},
    {"objects moved under their table", MoveObjects, true},
    {"catalog entry broken", BreakCatalogEntry, true},
    {"page entry moved", MovePageEntry, true},
};

// Classic tables (R6, R4 AES, R3 and R2 RC4) and object streams with a cross-reference stream.
const char* const kFiles[] = {"aes_256", "aes_128", "rc4_128", "rc4_40", "aes_256_objstm"};

std::unique_ptr<CDom> OpenBytes(const std::string& bytes) {
  ISmartPtr<CMemoryStream> memory = CMemoryStream::Create();
  memory->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  memory->Rewind();
  return Sample::OpenDocument(ISmartPtr<IStream>(memory));
}

const EncryptedFile& FileNamed(const std::string& name) {
  static const std::vector<EncryptedFile> files = LoadEncryptedFiles();
  for (const EncryptedFile& file : files) {
    if (file.name == name) return file;
  }
  static const EncryptedFile none;
  ADD_FAILURE() << "no fixture " << name;
  return none;
}

std::map<uint32_t, std::string> QpdfStreams(const EncryptedFile& file) {
  std::map<uint32_t, std::string> streams;
  for (const auto& entry :
       std::filesystem::directory_iterator(EncryptedFixtureDir() + "/" + file.name + ".streams")) {
    streams[static_cast<uint32_t>(std::stoul(entry.path().stem().string()))] =
        ReadFileBytes(entry.path().string());
  }
  return streams;
}

// The Info strings as stored after decryption, by key.
std::map<std::string, std::string> InfoStrings(CDom& dom) {
  std::map<std::string, std::string> strings;
  IDictionary* info = dom.GetTrailer()->GetDictionary("Info");
  if (!info) return strings;
  for (const char* key : {"Title", "Producer"}) {
    if (IString* value = info->GetString(key)) strings[key] = value->GetValue();
  }
  return strings;
}

bool IsXRefStream(CDom& dom, uint32_t number) {
  IObject* object = Sample::ResolveObject(dom, {number, 0});
  if (!object || object->GetType() != ObjectStream) return false;
  IName* type = static_cast<IDictionary*>(object)->GetName("Type");
  return type && type->GetValue() == "XRef";
}

TEST(DamagedEncryptedFiles, RepairBeforeThePasswordAndDecryptAsTheIntactFileDoes) {
  for (const char* name : kFiles) {
    const EncryptedFile& file = FileNamed(name);
    const std::string intact = ReadFileBytes(file.Path());
    const auto streams = QpdfStreams(file);
    ASSERT_FALSE(streams.empty()) << name;
    for (const Damage& damage : kDamages) {
      const std::string damaged = damage.apply(intact);
      // The object-stream file has no classic table to break.
      if (damaged.empty()) continue;
      for (const bool owner : {false, true}) {
        SCOPED_TRACE(std::string(name) + ", " + damage.name + (owner ? ", owner" : ", user"));
        std::unique_ptr<CDom> reference = OpenEncrypted(file.Path());
        std::unique_ptr<CDom> dom = OpenBytes(damaged);
        for (CDom* opened : {reference.get(), dom.get()}) {
          IPasswordSecurity* security = PasswordOf(*opened);
          ASSERT_TRUE(owner ? security->SetOwnerPassword(Utf16(file.owner).c_str())
                            : security->SetUserPassword(Utf16(file.user).c_str()));
        }
        const auto info = InfoStrings(*dom);
        EXPECT_EQ(info, InfoStrings(*reference));
        EXPECT_EQ(info.count("Title"), 1u);
        for (const auto& [number, expected] : streams) {
          EXPECT_EQ(DecodedObject(*dom, number), expected) << "object " << number;
        }
        EXPECT_EQ(dom->GetDocProps()->GetPageTree()->GetCount(), 1u);
        EXPECT_EQ(Sample::WalkDocument(*dom).failed, 0u);
        // A catalog that cannot be read shows only once the key is there: the repair follows.
        EXPECT_TRUE(dom->IsRepaired() || !damage.repairs);
      }
    }
  }
}

TEST(DamagedEncryptedFiles, AWrongPasswordReadsNothingAndTheRightOneStillOpensThem) {
  for (const char* name : kFiles) {
    const EncryptedFile& file = FileNamed(name);
    const std::string intact = ReadFileBytes(file.Path());
    const auto streams = QpdfStreams(file);
    for (const Damage& damage : kDamages) {
      const std::string damaged = damage.apply(intact);
      if (damaged.empty()) continue;
      SCOPED_TRACE(std::string(name) + ", " + damage.name);
      std::unique_ptr<CDom> dom = OpenBytes(damaged);
      IPasswordSecurity* security = PasswordOf(*dom);
      EXPECT_FALSE(security->SetUserPassword(u"wrong"));
      EXPECT_FALSE(security->SetOwnerPassword(u"wrong"));
      for (const auto& [number, expected] : streams) {
        int32_t error = 0;
        DecodedObject(*dom, number, &error);
        // Cross-reference streams are stored in clear; a table that still reads lists them.
        if (error == 0) {
          EXPECT_TRUE(IsXRefStream(*dom, number)) << number;
        } else {
          EXPECT_EQ(error, ErrorDocSecurity) << number;
        }
      }
      try {
        dom->GetDocProps()->GetCatalog();
        ADD_FAILURE() << "the catalog opened without the key";
      } catch (const IException& e) {
        EXPECT_EQ(e.GetCode(), ErrorDocSecurity);
      }
      // Nothing read while the key was unknown stands in the way of the right password.
      ASSERT_TRUE(security->SetUserPassword(Utf16(file.user).c_str()));
      for (const auto& [number, expected] : streams) {
        EXPECT_EQ(DecodedObject(*dom, number), expected) << "object " << number;
      }
      IString* title = dom->GetTrailer()->GetDictionary("Info")->GetString("Title");
      ASSERT_NE(title, nullptr);
      EXPECT_TRUE(title->EqualsText(u"Café – ünïcødé"));
    }
  }
}

}  // namespace
}  // namespace Test
}  // namespace PDF
}  // namespace TQ
