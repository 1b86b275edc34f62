// Public-key security on real files: files PDFBox encrypted for our test recipients, files we
// encrypt for them read back by PDFBox, the openssl command line and Python's hashlib, the
// permissions each recipient sees, and files whose Encrypt dictionaries are hostile.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "engine/foundation/streams/smart_stream.h"
#include "engine/pdf/objects/save/file_save.h"
#include "engine/security/crypto/crypto_cert.h"
#include "engine/security/handlers/pki_security.h"
#include "engine/security/handlers/security_pki.h"
#include "tests/common/engine_error.h"
#include "tests/security/files/encrypted_file_set.h"

namespace TQ {
namespace PDF {
namespace Test {
namespace {

using ::TQ::Testing::ErrorOf;

// Encrypts a plain fixture with our writer or PDFBox, opens the result as a fresh CDom, unlocks it
// with a recipient's certificate and compares its streams with what outside programs decode.
// SaveFor configures the handler and writes the file, PkiOf and ReadHandlerOf reach the handlers
// of a document, and StreamsOf, Contents and QpdfStreamsOf reduce documents to comparable data.
// Until OpenWithCertificate succeeds, decoding a stream of an encrypted file gives
// ErrorDocSecurity. The last tests build or patch the bytes of a file by hand to reach layouts
// that SaveFor does not write.
const std::string kPdfbox =
    "java -cp /usr/share/java/pdfbox2.jar:/usr/share/java/pdfbox2-tools.jar:/usr/share/java/fontbox2.jar:"
    "/usr/share/java/commons-logging.jar:/usr/share/java/bcprov.jar:/usr/share/java/bcpkix.jar:"
    "/usr/share/java/bcutil.jar org.apache.pdfbox.tools.";

std::string Pki(const std::string& name) { return std::string(TQ_PKI_DIR) + "/" + name; }
std::string PlainPath() { return EncryptedFixtureDir() + "/plain.pdf"; }

// Copies the whole file into a memory stream. Writing leaves the position at the end, so the
// stream is rewound for the reader to start at the first byte. The size is passed as 32 bits,
// which the small fixtures fit.
ISmartPtr<IStream> StreamOfFile(const std::string& path) {
  const std::string bytes = ReadFileBytes(path);
  ISmartPtr<CSmartStream> stream = CSmartStream::Create();
  stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream->Rewind();
  return ISmartPtr<IStream>(stream);
}

// Recipient 1 or 2 with its private key, from its PKCS#12 file.
ISmartPtr<CCryptoCert> Recipient(int n) {
  ISmartPtr<CCryptoCert> cert = CCryptoCert::Create();
  cert->LoadPfx(StreamOfFile(Pki("recipient" + std::to_string(n) + ".p12")).Get(), u"recipient");
  return cert;
}

// A certificate with a key that no file here is encrypted for.
ISmartPtr<CCryptoCert> Stranger() {
  ISmartPtr<CCryptoCert> cert = CCryptoCert::Create();
  // The password has letters outside ASCII; the escapes keep it independent of the encoding the
  // source is read in.
  cert->LoadPfx(StreamOfFile(Pki("default.p12")).Get(), u"p\u00e4ssw\u00f6rd");
  return cert;
}

// A handler of another kind, or none, becomes ErrorDocSecurity instead of a null pointer, so
// ErrorOf can report it. The pointer is borrowed from the document. Ask again after SetSecurity
// rather than keeping it, because the handler found then may be a different one.
IPKISecurity* PkiOf(CDom& dom) {
  auto* security = dynamic_cast<IPKISecurity*>(dom.GetSecurity().GetStandardSecurity());
  if (!security) ThrowEngineError(ErrorDocSecurity);
  return security;
}

void Save(CDom& dom, const std::string& path) {
  // The wide string needs a name here: SaveDomFile gets a pointer into it, which has to stay valid
  // for the whole call.
  const WString wide = Utf16(path);
  SaveDomFile(dom, wide.c_str(), false);
}

// One recipient with the rights it is to have. PermissionFullAccess is a flag added to the
// ordinary permission bits, and recipients whose permissions are equal end up in one envelope.
struct Group {
  int recipient;
  uint32_t permissions;
};

// The fixture saved with public-key security for the recipients.
void SaveFor(const std::string& out, int32_t algorithm, int32_t bits, const std::vector<Group>& groups,
             bool encryptMetadata = true) {
  std::unique_ptr<CDom> dom = OpenEncrypted(PlainPath());
  // The security kind is chosen first, since PkiOf can only return a public-key handler once the
  // document has one. Algorithm, key length, metadata choice and recipients are then set on that
  // handler, and Save uses them.
  dom->GetSecurity().SetSecurity(SecurityPublicKey);
  IPKISecurity* security = PkiOf(*dom);
  security->SetAlgorithm(algorithm);
  security->SetKeyLength(bits);
  security->SetEncryptMetadata(encryptMetadata);
  for (const Group& group : groups)
    security->AddRecipient(Recipient(group.recipient).Get(), group.permissions);
  Save(*dom, out);
}

// Object and cross-reference streams: how a file is stored, which each writer chooses anew.
bool IsStructural(IObject* stream) {
  // The cast is unchecked, so callers must already know that the object is a stream. A stream
  // without a Type counts as content.
  IName* type = static_cast<IDictionary*>(stream)->GetName("Type");
  return type && (type->GetValue() == "ObjStm" || type->GetValue() == "XRef");
}

// The decoded data of every stream, by object number.
std::map<uint32_t, std::string> StreamsOf(CDom& dom) {
  std::map<uint32_t, std::string> streams;
  for (const Sample::ObjectId& id : Sample::ListObjects(dom)) {
    IObject* object = Sample::ResolveObject(dom, id);
    // The order of the tests matters: a null object is dropped first, then everything that is not
    // a stream, and only then may IsStructural cast it.
    if (object && object->GetType() == ObjectStream && !IsStructural(object))
      streams[id.number] = DecodedObject(dom, id.number);
  }
  return streams;
}

// The data of every stream, whatever its number: writers renumber objects.
std::multiset<std::string> Contents(const std::map<uint32_t, std::string>& streams) {
  // A multiset keeps duplicates. If a document has two streams with equal data and a writer loses
  // one, a plain set would still compare equal.
  std::multiset<std::string> contents;
  for (const auto& [number, data] : streams) contents.insert(data);
  return contents;
}

// The streams of an unencrypted file as qpdf decodes them.
std::multiset<std::string> QpdfStreamsOf(const std::string& path) {
  std::map<uint32_t, std::string> streams;
  std::unique_ptr<CDom> dom = OpenEncrypted(path);
  // Our reader supplies only the object numbers here; the bytes come from qpdf, so a mistake in
  // our own decoding cannot hide on both sides of a comparison.
  for (const auto& [number, data] : StreamsOf(*dom)) {
    std::string output;
    const std::string command =
        "qpdf --show-object=" + std::to_string(number) + " --filtered-stream-data " + path;
    FILE* pipe = popen(command.c_str(), "r");
    // The data is binary, so it is appended by length and zero bytes survive. The loop ends when
    // fread returns 0.
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    pclose(pipe);
    streams[number] = output;
  }
  return Contents(streams);
}

// Gives the handler the file was read with, or null when that is not a CSecurityPKI. Its recipient
// list is available before any certificate has been tried. The document owns it, so it must not
// outlive the CDom.
const CSecurityPKI* ReadHandlerOf(CDom& dom) {
  return dynamic_cast<const CSecurityPKI*>(dom.GetSecurity().GetReadHandler());
}

// Whether the document reads: the content stream of its first page decodes.
bool Reads(CDom& dom) {
  try {
    // True takes at least one stream that is not structural and a walk of the document that raises
    // no engine error. An IException thrown while the streams are collected means false, so
    // callers get a plain answer either way.
    return !StreamsOf(dom).empty() && ErrorOf([&] { Sample::WalkDocument(dom); }) == 0;
  } catch (const IException&) {
    return false;
  }
}

// PDFBox's Encrypt tool writes one envelope for each -certFile, every one of them for the last
// certificate given: the files below have one or two envelopes and one recipient.
TEST(PublicKeySecurity, PdfboxFilesOpenForTheirRecipientWithItsPermissions) {
  CScratchFolder folder;
  // The order of certFiles matters, because the last one is the recipient who can open the file.
  // The bits in denied are those the options take away; 0 means that every permission is granted.
  struct Case {
    const char* name;
    const char* options;
    std::vector<int> certFiles;
    uint32_t denied;
    int32_t bits;
  };
  const Case cases[] = {
      {"rc4_40", "-keyLength 40", {1}, 0, 40},
      {"rc4_128", "-keyLength 128 -canPrint false", {1, 2}, PermissionPrint, 128},
      {"aes_256", "-keyLength 256", {2, 1}, 0, 256},
      {"aes_256_nomodify", "-keyLength 256 -canModify false", {2}, PermissionModify, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = folder.File(std::string(c.name) + ".pdf");
    // kPdfbox ends in a dot, so the name of the tool's class follows it directly.
    std::string command = kPdfbox + "Encrypt " + c.options;
    for (int r : c.certFiles) command += " -certFile " + Pki("recipient" + std::to_string(r) + ".der");
    std::string output;
    ASSERT_EQ(RunPeer(command + " " + PlainPath() + " " + out, output), 0) << output;

    // For {2, 1} recipient 1 opens the file and recipient 2 is turned away, although the file
    // holds two envelopes.
    const int recipient = c.certFiles.back();
    std::unique_ptr<CDom> dom = OpenEncrypted(out);
    EXPECT_EQ(dom->GetSecurity().GetSecurityKind(), SecurityPublicKey);
    EXPECT_EQ(ReadHandlerOf(*dom)->GetRecipients().size(), c.certFiles.size());
    ASSERT_TRUE(PkiOf(*dom)->OpenWithCertificate(Recipient(recipient).Get(), nullptr));
    // Denying PermissionPrint must clear that bit and leave all the others of PermissionAll set.
    EXPECT_EQ(PkiOf(*dom)->GetPermissions(), PermissionAll & ~c.denied);
    EXPECT_EQ(PkiOf(*dom)->GetKeyLength(), c.bits);
    const Sample::WalkCounts counts = Sample::WalkDocument(*dom);
    EXPECT_EQ(counts.failed, 0u);
    // Equal counts mean that no stream was passed over without being decoded.
    EXPECT_EQ(counts.decoded, counts.streams);
    const std::map<uint32_t, std::string> ours = StreamsOf(*dom);

    // A certificate that is no recipient opens nothing, and the data stays locked.
    for (const ISmartPtr<CCryptoCert>& stranger : {Recipient(3 - recipient), Stranger()}) {
      // 3 - recipient is the other one of the pair: 2 for 1, and 1 for 2. Each attempt gets a
      // newly opened document, because the one above is already unlocked and would decode its
      // streams whatever this certificate does.
      std::unique_ptr<CDom> locked = OpenEncrypted(out);
      EXPECT_FALSE(PkiOf(*locked)->OpenWithCertificate(stranger.Get(), nullptr));
      int32_t error = 0;
      // This stream has just been decoded for the true recipient, so an error here comes from the
      // missing key and not from a broken stream. Passing a pointer delivers the error as a code.
      DecodedObject(*locked, ours.begin()->first, &error);
      EXPECT_EQ(error, ErrorDocSecurity);
    }

    // PDFBox decrypts only for a recipient with owner rights, so the comparison is limited to the
    // files that deny nothing.
    if (c.denied == 0) {
      // What PDFBox decrypts for the recipient, decoded by qpdf, is what we read.
      const std::string who = "recipient" + std::to_string(recipient);
      const std::string decrypted = folder.File(std::string(c.name) + "_decrypted.pdf");
      ASSERT_EQ(RunPeer(kPdfbox + "Decrypt -keyStore " + Pki(who + ".p12") + " -password recipient -alias " +
                            who + " " + out + " " + decrypted,
                        output),
                0)
          << output;
      EXPECT_EQ(QpdfStreamsOf(decrypted), Contents(ours));
    }
  }
}

// A method is the pair of algorithm and key length: CryptAES stands for two of them, told apart
// only by 128 or 256 bits.
struct Method {
  const char* name;
  int32_t algorithm;
  int32_t bits;
};
const Method kMethods[] = {
    {"rc4-128", CryptRC4, 128}, {"aes-128", CryptAES, 128}, {"aes-256", CryptAES, 256}};

TEST(PublicKeySecurity, OurFilesOpenInPdfboxOnlyForTheRecipientWithEveryPermission) {
  CScratchFolder folder;
  std::map<uint32_t, std::string> source;
  {
    // The inner block closes the plain document once its streams are copied; the map is then the
    // reference for each method and grouping below.
    std::unique_ptr<CDom> dom = OpenEncrypted(PlainPath());
    source = StreamsOf(*dom);
  }
  for (const Method& method : kMethods) {
    for (const bool twoGroups : {false, true}) {
      SCOPED_TRACE(std::string(method.name) + (twoGroups ? " two groups" : " one group"));
      const std::string out = folder.File("ours.pdf");
      // The flag is read back separately from the permissions: GetPermissions gives PermissionAll
      // without it, and HasFullAccess reports it.
      std::vector<Group> groups = {{1, PermissionAll | PermissionFullAccess}};
      // Different permissions need a second envelope. Recipient 1 must still get the same result
      // when its envelope is no longer the only one.
      if (twoGroups) groups.push_back({2, PermissionPrint});
      SaveFor(out, method.algorithm, method.bits, groups);

      std::string output;
      const std::string decrypted = folder.File("decrypted.pdf");
      // Each pass reuses this name. Without the removal, a file left by the previous pass could
      // satisfy the checks even if PDFBox wrote nothing. On the first pass there is nothing to
      // remove and the failure is ignored.
      std::remove(decrypted.c_str());
      ASSERT_EQ(RunPeer(kPdfbox + "Decrypt -keyStore " + Pki("recipient1.p12") +
                            " -password recipient -alias recipient1 " + out + " " + decrypted,
                        output),
                0)
          << output;
      // qpdf warns (status 3) about PDFBox's count of objects only.
      const int check = RunPeer("qpdf --check " + decrypted, output);
      EXPECT_TRUE(check == 0 || check == 3) << output;
      // Since status 3 is let through, the text is searched too, so that a reported error still
      // fails the test.
      EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
      std::unique_ptr<CDom> dom = OpenEncrypted(out);
      ASSERT_TRUE(PkiOf(*dom)->OpenWithCertificate(Recipient(1).Get(), nullptr));
      EXPECT_EQ(PkiOf(*dom)->GetPermissions(), PermissionAll);
      EXPECT_TRUE(PkiOf(*dom)->HasFullAccess());
      const std::map<uint32_t, std::string> ours = StreamsOf(*dom);
      EXPECT_EQ(QpdfStreamsOf(decrypted), Contents(ours));
      // And those of the source.
      EXPECT_EQ(Contents(ours), Contents(source));

      if (twoGroups) {
        // Permissions belong to the certificate that opened the document, so recipient 2 needs a
        // document of its own.
        std::unique_ptr<CDom> printOnly = OpenEncrypted(out);
        ASSERT_TRUE(PkiOf(*printOnly)->OpenWithCertificate(Recipient(2).Get(), nullptr));
        EXPECT_EQ(PkiOf(*printOnly)->GetPermissions(), PermissionPrint);
        EXPECT_FALSE(PkiOf(*printOnly)->HasFullAccess());
        EXPECT_TRUE(Reads(*printOnly));
        // PDFBox reads the permission bytes as we write them: print only is no owner.
        EXPECT_NE(RunPeer(kPdfbox + "Decrypt -keyStore " + Pki("recipient2.p12") +
                              " -password recipient -alias recipient2 " + out + " " + decrypted,
                          output),
                  0);
        // A nonzero status could also come from a wrong alias or a missing jar. The message shows
        // that PDFBox got into the file and refused because of the permissions.
        EXPECT_NE(output.find("only allowed to decrypt a document with the owner password"),
                  std::string::npos)
            << output;
      }
    }
  }
}

// Writes every recipient of the file to REC files and returns the arguments naming them.
std::string RecipientFiles(const std::string& path, CScratchFolder& folder, size_t* count = nullptr) {
  std::unique_ptr<CDom> dom = OpenEncrypted(path);
  const CSecurityPKI* handler = ReadHandlerOf(*dom);
  // This early return leaves count as it was, so callers set theirs to 0 beforehand.
  if (!handler) return {};
  std::string arguments;
  size_t index = 0;
  for (const AString& recipient : handler->GetRecipients()) {
    // The files are numbered in the order of the recipient list: rec0.der, rec1.der and so on. The
    // key digest takes the envelopes in that order, so the arguments must keep it.
    const std::string file = folder.File("rec" + std::to_string(index++) + ".der");
    // The unnamed stream is closed at the end of the statement, so the file is complete on disk
    // before another program opens it.
    std::ofstream(file, std::ios::binary)
        .write(recipient.data(), static_cast<std::streamsize>(recipient.size()));
    // Each name brings its own leading blank, so the result can be appended straight to a command.
    arguments += " " + file;
  }
  if (count) *count = index;
  return arguments;
}

TEST(PublicKeySecurity, TheFileKeyIsTheDigestOfSeedAndRecipientsAsOthersComputeIt) {
  CScratchFolder folder;
  struct Case {
    const char* name;
    int32_t bits;
    bool encryptMetadata;
  };
  // SHA-1 makes 128-bit keys, SHA-256 256-bit ones; clear metadata adds FF FF FF FF.
  const Case cases[] = {
      {"aes-128", 128, true}, {"aes-256", 256, true}, {"aes-256 clear metadata", 256, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = folder.File("key.pdf");
    // Two different permission values give two envelopes, so the digest is tested over a list and
    // not just a single entry.
    SaveFor(out, CryptAES, c.bits, {{1, PermissionAll}, {2, PermissionPrint}}, c.encryptMetadata);
    size_t count = 0;
    const std::string recipients = RecipientFiles(out, folder, &count);
    EXPECT_EQ(count, 2u);
    std::unique_ptr<CDom> dom = OpenEncrypted(out);
    // Decoding needs an unlocked document, and either recipient would do. The script below works
    // out the key by itself from each private key.
    ASSERT_TRUE(PkiOf(*dom)->OpenWithCertificate(Recipient(2).Get(), nullptr));
    EXPECT_EQ(PkiOf(*dom)->GetEncryptMetadata(), c.encryptMetadata);
    for (const auto& [number, data] : StreamsOf(*dom)) {
      ISmartPtr<IStream> stored;
      IObject* object = Sample::ResolveObject(*dom, {number, 0});
      // The script's output is compared with these raw bytes, not with the decoded data from the
      // map.
      dom->GetRawStreamData(static_cast<IStreamObject*>(object), stored);
      const std::string raw = ReadAll(stored.Get());
      // Clear metadata has no IV to decrypt with.
      IName* type = static_cast<IStreamObject*>(object)->GetName("Type");
      if (!c.encryptMetadata && type && type->GetValue() == "Metadata") continue;
      // Both private keys must lead to the same bytes: each envelope carries the same seed, and
      // the digest runs over all envelopes no matter which one was opened.
      for (int r : {1, 2}) {
        const std::string who = "recipient" + std::to_string(r);
        std::string output;
        ASSERT_EQ(RunPeer("python3 " TQ_SOURCE_DIR "/tests/security/files/public_key_file_key.py " + out +
                              " " + std::to_string(number) + " " + std::to_string(c.bits) + " " +
                              (c.encryptMetadata ? "1 " : "0 ") + Pki(who + ".pem") + " " +
                              Pki(who + ".key") + recipients,
                          output),
                  0)
            << output;
        EXPECT_EQ(output, raw) << "object " << number;
      }
    }
  }
}

TEST(PublicKeySecurity, RecipientsOfEqualPermissionsShareOneEnvelope) {
  CScratchFolder folder;
  // The fields ending in 2 are what recipient 2 must see after opening the file. Recipient 1 is
  // there only to share or not to share an envelope with it.
  struct Case {
    const char* name;
    std::vector<Group> groups;
    size_t envelopes;
    uint32_t permissions2;
    bool fullAccess2;
  };
  // Print and Print fold into one envelope; All and Print need two. The last row shows that adding
  // the full access flag leaves the permissions read back at PermissionPrint.
  const Case cases[] = {
      {"same permissions", {{1, PermissionPrint}, {2, PermissionPrint}}, 1, PermissionPrint, false},
      {"print only", {{1, PermissionAll}, {2, PermissionPrint}}, 2, PermissionPrint, false},
      {"print with full access",
       {{1, PermissionAll}, {2, PermissionPrint | PermissionFullAccess}},
       2,
       PermissionPrint,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = folder.File("groups.pdf");
    SaveFor(out, CryptAES, 256, c.groups);
    size_t count = 0;
    RecipientFiles(out, folder, &count);
    EXPECT_EQ(count, c.envelopes);
    std::unique_ptr<CDom> dom = OpenEncrypted(out);
    ASSERT_TRUE(PkiOf(*dom)->OpenWithCertificate(Recipient(2).Get(), nullptr));
    EXPECT_EQ(PkiOf(*dom)->GetPermissions(), c.permissions2);
    EXPECT_EQ(PkiOf(*dom)->HasFullAccess(), c.fullAccess2);
    // Changing permissions is reserved for full access. ErrorOf gives 0 when the call raises
    // nothing.
    EXPECT_EQ(ErrorOf([&] { PkiOf(*dom)->SetPermissions(PermissionAll); }),
              c.fullAccess2 ? 0 : ErrorDocSecurity);
  }
}

TEST(PublicKeySecurity, PermissionBytesReadMostSignificantFirstUnlessOnlyTheOtherOrderIsWellFormed) {
  struct Case {
    uint8_t bytes[4];
    uint32_t value;
  };
  // C4 F0 FF FF read most significant first would be 0xC4F0FFFF; the expected 0xFFFFF0C4 is the
  // reverse order. The first row must not be reversed, which would make it 0x3D0F0000. Four FF
  // bytes give the same value both ways.
  const Case cases[] = {
      {{0x00, 0x00, 0x0F, 0x3D}, 0x00000F3Du},  // PDFBox, every permission
      {{0xFF, 0xFF, 0xF0, 0xC4}, 0xFFFFF0C4u},  // ours, print only
      {{0xC4, 0xF0, 0xFF, 0xFF}, 0xFFFFF0C4u},  // least significant first
      {{0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFFFFFFu},
  };
  for (const Case& c : cases) EXPECT_EQ(CSecurityPKI::ReadPermissionBytes(c.bytes), c.value);
}

TEST(PublicKeySecurity, AFileReadWithACertificateIsSavedOnlyWithSecurityChosenAnew) {
  CScratchFolder folder;
  const std::string out = folder.File("pk.pdf");
  SaveFor(out, CryptAES, 256, {{1, PermissionAll | PermissionFullAccess}});
  std::unique_ptr<CDom> dom = OpenEncrypted(out);
  ASSERT_TRUE(PkiOf(*dom)->OpenWithCertificate(Recipient(1).Get(), nullptr));
  const std::string again = folder.File("again.pdf");
  // Even full access does not allow saving with the handler the file was read with. That no file
  // exists afterwards shows the refusal comes before any output is left behind.
  EXPECT_EQ(ErrorOf([&] { Save(*dom, again); }), ErrorDocSecurity);
  EXPECT_FALSE(std::filesystem::exists(again));
  // The read handler takes no recipients; a new one does.
  EXPECT_EQ(ErrorOf([&] { PkiOf(*dom)->AddRecipient(Recipient(2).Get(), PermissionAll); }), ErrorDocSecurity);
  dom->GetSecurity().SetSecurity(SecurityPublicKey);
  // The roles are now swapped: the newly chosen handler takes recipients but cannot open anything.
  EXPECT_EQ(ErrorOf([&] { PkiOf(*dom)->OpenWithCertificate(Recipient(1).Get(), nullptr); }),
            ErrorDocSecurity);
  // Without recipients there is nothing to encrypt for.
  EXPECT_EQ(ErrorOf([&] { Save(*dom, again); }), ErrorDocSecurity);
  // Adding a recipient is all that was lacking; the same Save to the same path now succeeds. The
  // content is still readable because the document was unlocked before SetSecurity.
  PkiOf(*dom)->AddRecipient(Recipient(2).Get(), PermissionAll);
  Save(*dom, again);
  std::unique_ptr<CDom> reread = OpenEncrypted(again);
  // The new list replaces the old one, so recipient 1 is shut out. Trying it first also shows that
  // a failed attempt does not stop a later certificate from opening the same document.
  EXPECT_FALSE(PkiOf(*reread)->OpenWithCertificate(Recipient(1).Get(), nullptr));
  EXPECT_TRUE(PkiOf(*reread)->OpenWithCertificate(Recipient(2).Get(), nullptr));
  EXPECT_TRUE(Reads(*reread));
}

TEST(PublicKeySecurity, ARecipientWithoutFullAccessCannotSaveTheDocumentUnderOtherSecurity) {
  CScratchFolder folder;
  const std::string out = folder.File("pk.pdf");
  SaveFor(out, CryptAES, 256, {{1, PermissionAll | PermissionFullAccess}, {2, PermissionPrint}});
  struct Case {
    const char* name;
    int32_t kind;
  };
  for (const Case& c : {Case{"decrypted", SecurityNone}, Case{"re-encrypted", SecurityPublicKey}}) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<CDom> dom = OpenEncrypted(out);
    ASSERT_TRUE(PkiOf(*dom)->OpenWithCertificate(Recipient(2).Get(), nullptr));
    EXPECT_TRUE(Reads(*dom));
    // Choosing other security raises nothing by itself, even without full access; the refusal
    // comes from Save.
    dom->GetSecurity().SetSecurity(c.kind);
    // Recipient 2 grants itself full access in the new security. That must not help, since the
    // rights that count are those the document was opened with.
    if (c.kind == SecurityPublicKey)
      PkiOf(*dom)->AddRecipient(Recipient(2).Get(), PermissionAll | PermissionFullAccess);
    const std::string again = folder.File(std::string(c.name) + ".pdf");
    EXPECT_EQ(ErrorOf([&] { Save(*dom, again); }), ErrorDocSecurity);
    EXPECT_FALSE(std::filesystem::exists(again));
  }
  // The recipient with full access may.
  std::unique_ptr<CDom> dom = OpenEncrypted(out);
  ASSERT_TRUE(PkiOf(*dom)->OpenWithCertificate(Recipient(1).Get(), nullptr));
  // The counterpart to the loop: the same file and SecurityNone succeed for recipient 1, so the
  // refusals above come from the rights of recipient 2.
  dom->GetSecurity().SetSecurity(SecurityNone);
  const std::string plain = folder.File("plain.pdf");
  Save(*dom, plain);
  EXPECT_TRUE(std::filesystem::exists(plain));
}

TEST(PublicKeySecurity, KeysOf384And512BitsAreRefusedBeforeAnythingIsWritten) {
  CScratchFolder folder;
  for (const int32_t bits : {384, 512}) {
    SCOPED_TRACE(bits);
    const std::string out = folder.File("long.pdf");
    // The whole of SaveFor is wrapped, so the error may come from setting the length or from
    // saving. Either way, no output file may exist.
    EXPECT_EQ(ErrorOf([&] { SaveFor(out, CryptAES, bits, {{1, PermissionAll}}); }), ErrorInvalidParam);
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

// A one-page file whose trailer names the Encrypt dictionary given (its object is number 5).
std::string FileWithEncrypt(const std::string& encrypt) {
  // Position i becomes object i + 1: the content stream is object 4 and the Encrypt dictionary
  // object 5. The trailer and the hostile file test use these numbers, so a new object has to go
  // at the end.
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
      "<< /Length 16 >>\nstream\n0123456789abcdef\nendstream",
      encrypt,
  };
  std::string file = "%PDF-1.7\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    // The offset is noted before the object's text is added. The header line takes 9 bytes, so
    // object 1 starts at 9.
    offsets.push_back(file.size());
    file += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = file.size();
  // The count is one more than the objects, 6 here, because entry 0 is the head of the free list.
  // The trailer's Size follows the same rule.
  file += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char line[24];
    // An entry must be exactly 20 bytes, blank and newline included, as readers may find entries
    // by multiplication. With its terminator it needs 21 of the 24 bytes. Object 1 gives
    // "0000000009 00000 n ".
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    file += line;
  }
  file += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
          " /Root 1 0 R /Encrypt 5 0 R /ID [<00112233445566778899aabbccddeeff> "
          "<00112233445566778899aabbccddeeff>] >>\n";
  file += "startxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return file;
}

// Hexadecimal text needs no escapes, whatever bytes an envelope contains.
std::string HexString(const ByteBuffer& bytes) { return "<" + ToHexText(bytes.Data(), bytes.Size()) + ">"; }

// Makes an intact envelope around predictable content: 1, 8, 15 and so on. Only the size matters
// to the tests: a seed of 20 bytes and 4 permission bytes make 24, so 23 and 25 each miss by one.
ByteBuffer EnvelopeFor(int recipient, uint32_t size) {
  ByteBuffer content;
  content.Resize(size);
  for (uint32_t i = 0; i < size; ++i) content[i] = static_cast<uint8_t>(i * 7 + 1);
  ISmartPtr<CCryptoCert> cert = Recipient(recipient);
  ByteBuffer envelope;
  // A fatal ASSERT returns without a value, which a function returning a buffer cannot do, hence
  // EXPECT.
  EXPECT_TRUE(CCryptoCert::EncryptEnvelope({cert.Get()}, content, envelope));
  return envelope;
}

TEST(PublicKeySecurity, HostileRecipientsGiveFalseOrAnEngineError) {
  CScratchFolder folder;
  // The two layouts keep the recipients in different places: s4 in the Encrypt dictionary itself,
  // s5 inside its crypt filter. Both texts stop before the value, so a case adds the recipients
  // and closes one dictionary for s4 or three for s5.
  const std::string s4 = "<< /Filter /Adobe.PubSec /SubFilter /adbe.pkcs7.s4 /V 2 /Length 128 /Recipients ";
  const std::string s5 =
      "<< /Filter /Adobe.PubSec /SubFilter /adbe.pkcs7.s5 /V 5 /Length 256 /StmF /DefaultCryptFilter "
      "/StrF /DefaultCryptFilter /CF << /DefaultCryptFilter << /CFM /AESV3 /Length 256 /Recipients ";
  // An envelope naming recipient 1 whose encrypted key is damaged: the name matches, the key
  // opens nothing.
  ByteBuffer damaged = EnvelopeFor(1, 24);
  const uint8_t keyHeader[] = {0x04, 0x82, 0x01, 0x00};
  const std::string bytes(reinterpret_cast<const char*>(damaged.Data()), damaged.Size());
  const size_t key = bytes.find(std::string(reinterpret_cast<const char*>(keyHeader), 4));
  // Without this stop, a failed search would make the loop below index the buffer from npos.
  ASSERT_NE(key, std::string::npos);
  // XOR with a nonzero value changes each of the eight bytes but not the length. They lie past the
  // header, so the envelope can still be parsed and the failure waits until the key is decrypted.
  for (size_t i = 0; i < 8; ++i) damaged[static_cast<uint32_t>(key + 40 + i)] ^= 0x5A;

  std::string namingUs = "[";
  for (int i = 0; i < 1000; ++i) namingUs += HexString(damaged) + " ";
  namingUs += "]";
  std::string many = "[";
  for (int i = 0; i < 100000; ++i) many += "<3000>";
  many += "]";
  // A literal string: the parser reads its 10 MB at half the cost of hexadecimal text.
  const std::string huge = "[(" + std::string(10 * 1024 * 1024, 'a') + ")]";

  struct Case {
    const char* name;
    std::string encrypt;
    int32_t loadError;  // ErrorDocSecurity when the file does not even open
  };
  // Rows with 0 must load and then turn the certificate down; the others must fail while loading,
  // where the recipient list is missing or has the wrong form.
  const Case cases[] = {
      {"100000 recipients", s4 + many + " >>", 0},
      {"a 10 MB recipient", s4 + huge + " >>", 0},
      {"a recipient of 23 bytes", s4 + "[" + HexString(EnvelopeFor(1, 23)) + "] >>", 0},
      {"a recipient of 25 bytes", s4 + "[" + HexString(EnvelopeFor(1, 25)) + "] >>", 0},
      {"a damaged key for our name", s4 + "[" + HexString(damaged) + "] >>", 0},
      // Each costs a key operation: the reader gives up long before the last.
      {"a thousand damaged keys for our name", s4 + namingUs + " >>", 0},
      {"recipients of the wrong type", s4 + "42 >>", ErrorDocSecurity},
      {"recipients without strings", s4 + "[1 /Name [<3000>]] >>", ErrorDocSecurity},
      {"no recipients", s4 + "[] >>", ErrorDocSecurity},
      {"s5 without DefaultCryptFilter",
       "<< /Filter /Adobe.PubSec /SubFilter /adbe.pkcs7.s5 /V 5 /CF << /Other << /CFM /AESV3 /Recipients [" +
           HexString(EnvelopeFor(1, 24)) + "] >> >> >>",
       ErrorDocSecurity},
      {"s5 with a damaged key", s5 + "[" + HexString(damaged) + "] >> >> >>", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.File("hostile.pdf");
    std::ofstream(path, std::ios::binary) << FileWithEncrypt(c.encrypt);
    std::unique_ptr<CDom> dom;
    // If opening throws, dom stays null, so the loop moves on before using it.
    const int32_t error = ErrorOf([&] { dom = OpenEncrypted(path); });
    EXPECT_EQ(error, c.loadError);
    if (error) continue;
    ASSERT_EQ(dom->GetSecurity().GetSecurityKind(), SecurityPublicKey);
    // The right answer is false, not an exception: recipient 1 is a usable certificate that simply
    // finds no key here.
    EXPECT_FALSE(PkiOf(*dom)->OpenWithCertificate(Recipient(1).Get(), nullptr));
    int32_t read = 0;
    // Object 4 is the page's content stream. It must stay locked, which shows that the failed
    // attempt left no key behind.
    DecodedObject(*dom, 4, &read);
    EXPECT_EQ(read, ErrorDocSecurity);
  }
}

TEST(PublicKeySecurity, AnS4FileWithASingleRecipientStringOpens) {
  CScratchFolder folder;
  const std::string out = folder.File("s4.pdf");
  SaveFor(out, CryptRC4, 128, {{1, PermissionAll}});
  // The array of one string becomes the string itself, the offsets kept: "[" and "]" turn into
  // blanks.
  std::string bytes = ReadFileBytes(out);
  const size_t list = bytes.find("/Recipients[");
  ASSERT_NE(list, std::string::npos);
  // "/Recipients[" has 12 characters, so the bracket is at list + 11 and the string starts at list
  // + 12.
  size_t at = list + 12;
  ASSERT_EQ(bytes[at], '(');
  int depth = 0;
  for (; at < bytes.size(); ++at) {
    // The end of a literal string is found by counting parentheses, and an escaped character must
    // not count. In (a\)b(c)d) the depth goes to 1, skips the escaped one, rises to 2, falls to 1
    // and reaches 0 at the last character.
    if (bytes[at] == '\\') {
      ++at;
    } else if (bytes[at] == '(') {
      ++depth;
    } else if (bytes[at] == ')' && --depth == 0) {
      break;
    }
  }
  // A bracket directly after the string proves that the array held just this one.
  ASSERT_EQ(bytes[at + 1], ']');
  bytes[list + 11] = ' ';
  bytes[at + 1] = ' ';
  std::ofstream(out, std::ios::binary) << bytes;
  std::unique_ptr<CDom> dom = OpenEncrypted(out);
  // The digest covers the bytes of the envelope and not the brackets, so the patched file still
  // has the same key.
  ASSERT_TRUE(PkiOf(*dom)->OpenWithCertificate(Recipient(1).Get(), nullptr));
  ASSERT_EQ(ReadHandlerOf(*dom)->GetRecipients().size(), 1u);
  EXPECT_TRUE(Reads(*dom));
}

}  // namespace
}  // namespace Test
}  // namespace PDF
}  // namespace TQ
