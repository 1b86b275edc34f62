// Streams whose own filter chain starts with a Crypt filter: the crypt filter it names decrypts
// them instead of the document's stream filter, when read and when written again.

#include <gtest/gtest.h>

#include "engine/foundation/memory/byte_buffer.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/save/file_save.h"
#include "engine/security/handlers/crypto_filter.h"
#include "tests/security/files/encrypted_file_set.h"

namespace TQ {
namespace PDF {
namespace Test {
namespace {

// Both texts are arrays, not pointers, so that `sizeof` minus 1 gives the length without the
// terminator.
const char kIdentityText[] = "identity crypt filter text";
const char kNamedText[] = "named crypt filter text";

std::string Hex(const AString& bytes) {
  return ToHexText(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// The AES-128 fixture with one more revision holding two streams with their own Crypt
// filters: `first` in clear under "Identity", `first` + 1 encrypted under "StdCF".
std::string WithCryptFilterStreams(const EncryptedFile& file, uint32_t& first) {
  std::string bytes = ReadFileBytes(file.Path());
  // The last "startxref" belongs to the newest revision. Skipping its 9 letters leaves the offset,
  // which becomes /Prev of the added trailer and keeps the older objects reachable.
  const uint64_t prev = std::stoull(bytes.substr(bytes.rfind("startxref") + 9));
  std::unique_ptr<CDom> dom = OpenEncrypted(file.Path());
  IDictionary* trailer = dom->GetTrailer();
  // Works only for trailer entries stored as indirect references, and writes them with generation
  // 0.
  auto reference = [&](const char* key) {
    return std::to_string(static_cast<IIndirect*>(trailer->Get(key))->GetRefObjNum()) + " 0 R";
  };
  // Size is one above the highest object number in use, so it is the first free number.
  first = static_cast<uint32_t>(trailer->GetNumeric("Size")->GetInt());
  IArray* ids = trailer->GetArray("ID");

  ISmartPtr<CCryptoFilter> aes = CCryptoFilter::Create(CryptAES, true);
  const std::string key = FromHex(file.key);
  aes->SetKey(ByteBuffer(key.data(), static_cast<uint32_t>(key.size())));
  AString named(kNamedText);
  // The number must match the object header written below: the AES-128 object key depends on it,
  // and another number would make the stream undecryptable.
  aes->ProcessString(named, first + 1, 0);

  std::string update = "\n";
  // Offsets count from the start of the finished file: with 1000 original bytes and the newline
  // already in `update`, the first object starts at 1001.
  const size_t identityOffset = bytes.size() + update.size();
  update += std::to_string(first) + " 0 obj\n<< /Length " + std::to_string(sizeof kIdentityText - 1) +
            " /Filter /Crypt /DecodeParms << /Name /Identity >> >>\nstream\n" + kIdentityText +
            "\nendstream\nendobj\n";
  const size_t namedOffset = bytes.size() + update.size();
  // The length is taken after encryption: 23 characters are padded to 32 and preceded by a 16-byte
  // initialization vector, 48 in all. This stream uses the array form of Filter and DecodeParms,
  // the other one the single form.
  update += std::to_string(first + 1) + " 0 obj\n<< /Length " + std::to_string(named.size()) +
            " /Filter [/Crypt] /DecodeParms [<< /Type /CryptFilterDecodeParms /Name /StdCF >>] >>\nstream\n" +
            std::string(named.data(), named.size()) + "\nendstream\nendobj\n";
  const size_t xref = bytes.size() + update.size();
  char entries[64];
  // A classic table entry is exactly 20 bytes, hence the space before each newline; two entries
  // and the terminator fit in 64.
  std::snprintf(entries, sizeof entries, "%010zu 00000 n \n%010zu 00000 n \n", identityOffset, namedOffset);
  // Encrypt and ID are carried over unchanged because the password check and the file key of this
  // fixture depend on them.
  update += "xref\n" + std::to_string(first) + " 2\n" + entries + "trailer\n<< /Size " +
            std::to_string(first + 2) + " /Root " + reference("Root") + " /Info " + reference("Info") +
            " /Encrypt " + reference("Encrypt") + " /ID [<" + Hex(ids->GetStringAt(0)->GetValue()) + "> <" +
            Hex(ids->GetStringAt(1)->GetValue()) + ">] /Prev " + std::to_string(prev) + " >>\nstartxref\n" +
            std::to_string(xref) + "\n%%EOF\n";
  return bytes + update;
}

TEST(CryptFilterStreams, TheNamedCryptFilterDecryptsTheStreamAndSurvivesASave) {
  const std::vector<EncryptedFile> files = LoadEncryptedFiles();
  const EncryptedFile* aes = nullptr;
  for (const EncryptedFile& file : files)
    if (file.name == "aes_128") aes = &file;
  ASSERT_NE(aes, nullptr);
  CScratchFolder folder;
  uint32_t first = 0;
  const std::string path = folder.File("crypt.pdf");
  // The temporary stream closes at the end of this statement, so the file is complete before qpdf
  // opens it. The same call fills in `first`.
  std::ofstream(path, std::ios::binary) << WithCryptFilterStreams(*aes, first);
  std::string output;
  // An independent reader accepts the hand-built revision first, so a later failure points at the
  // engine and not at the fixture.
  EXPECT_EQ(RunPeer("qpdf --check --password=u " + path, output), 0) << output;

  std::unique_ptr<CDom> dom = OpenEncrypted(path);
  ASSERT_TRUE(PasswordOf(*dom)->SetOwnerPassword(u"o"));
  EXPECT_EQ(DecodedObject(*dom, first), kIdentityText);
  EXPECT_EQ(DecodedObject(*dom, first + 1), kNamedText);
  // Raw data has the encryption removed and the filters kept.
  ISmartPtr<IStream> raw;
  // For the identity stream, the raw data is already the plain text, since Crypt is its only
  // filter.
  static_cast<IStreamObject*>(Sample::ResolveObject(*dom, {first, 0}))->GetRawData(raw);
  EXPECT_EQ(ReadAll(raw.Get()), kIdentityText);

  // Written again, each stream is encrypted as its own filter says, and reads back.
  IDictionary* catalog = dom->GetTrailer()->GetDictionary("Root");
  IObjectFactory* factory = catalog->GetObjectFactory();
  IArray* kept = factory->CreateArray(false);
  // Nothing else refers to the two added streams; the array makes them reachable from the catalog
  // for the save.
  kept->Insert(factory->CreateReferenceByNumber(first, 0), 0xFFFFFFFF);
  kept->Insert(factory->CreateReferenceByNumber(first + 1, 0), 0xFFFFFFFF);
  catalog->Set("KeptStreams", kept);
  const std::string saved = folder.File("saved.pdf");
  const WString wide = Utf16(saved);
  SaveDomFile(*dom, wide.c_str(), false);
  EXPECT_EQ(RunPeer("qpdf --check --password=u " + saved, output), 0) << output;
  std::unique_ptr<CDom> again = OpenEncrypted(saved);
  ASSERT_TRUE(PasswordOf(*again)->SetUserPassword(u"u"));
  int found = 0;
  // The streams are looked up by content, so the test does not rely on the save keeping their
  // object numbers.
  for (const Sample::ObjectId& id : Sample::ListObjects(*again)) {
    IObject* object = Sample::ResolveObject(*again, id);
    if (!object || object->GetType() != ObjectStream) continue;
    if (!static_cast<IDictionary*>(object)->Get("DecodeParms")) continue;
    const std::string data = DecodedObject(*again, id.number);
    if (data == kIdentityText || data == kNamedText) ++found;
  }
  EXPECT_EQ(found, 2);
  // The identity stream stays readable in the file itself.
  EXPECT_NE(ReadFileBytes(saved).find(kIdentityText), std::string::npos);
}

}  // namespace
}  // namespace Test
}  // namespace PDF
}  // namespace TQ
