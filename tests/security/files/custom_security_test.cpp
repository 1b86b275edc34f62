// Custom security: an application's handler (here XOR with a key kept in the Encrypt
// dictionary, mixed with the object number) encrypts a document at save and decrypts it once
// supplied; the crypto events it receives, and what its refusals do.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/objects/props/raw_props.h"
#include "engine/pdf/objects/save/file_save.h"
#include "engine/security/handlers/crypto_event.h"
#include "tests/common/engine_error.h"
#include "tests/security/files/encrypted_file_set.h"

namespace TQ {
namespace PDF {
namespace Test {
namespace {

using ::TQ::Testing::ErrorOf;

std::string PlainPath() { return EncryptedFixtureDir() + "/plain.pdf"; }

void Save(CDom& dom, const std::string& path) {
  const WString wide = Utf16(path);
  SaveDomFile(dom, wide.c_str(), false);
}

class CXorHandler final : public ICryptoHandler {
 public:
  // What the handler does with each kind of event.
  bool answer = true;
  bool writeFilter = true;
  const char16_t* filter = u"OrvaneXor";
  const char16_t* subFilter = nullptr;
  bool writeOutput = true;
  std::map<int32_t, int> counts;
  std::string key;

  bool OnCryptoEvent(ICryptoEvent* event) override {
    ++counts[event->GetKind()];
    if (!answer) return false;
    ISmartPtr<IRawProps> dictionary = event->GetDictionary();
    switch (event->GetKind()) {
      case CryptoEventWriteDictionary:
        if (writeFilter) dictionary->SetText(u"Filter", filter, true);
        if (subFilter) dictionary->SetText(u"SubFilter", subFilter, true);
        dictionary->SetText(u"Key", u"k3y", false);
        key = "k3y";
        return true;
      case CryptoEventOpenDocument: {
        ISmartPtr<IStr> text = dictionary->GetText(u"Key");
        key.clear();
        for (const char16_t* c = text->GetText(); *c; ++c) key.push_back(static_cast<char>(*c));
        return !key.empty();
      }
      default:
        break;
    }
    if (!writeOutput) return true;
    const std::string data = ReadAll(event->GetInput().Get());
    std::string out(data.size(), '\0');
    for (size_t i = 0; i < data.size(); ++i)
      out[i] = static_cast<char>(data[i] ^ key[i % key.size()] ^ static_cast<char>(event->GetObjectNumber()));
    ISmartPtr<IStream> output = event->GetOutput();
    output->SetSize(0);
    if (!out.empty()) output->Write(out.data(), static_cast<uint32_t>(out.size()));
    return true;
  }
};

// Object and cross-reference streams: how a file is stored, which each writer chooses anew.
bool IsStructural(IObject* stream) {
  IName* type = static_cast<IDictionary*>(stream)->GetName("Type");
  return type && (type->GetValue() == "ObjStm" || type->GetValue() == "XRef");
}

// The decoded data of every stream and the strings that a save keeps (the title, the name of
// the attachment), in one text.
std::string Everything(CDom& dom) {
  std::string text;
  for (const Sample::ObjectId& id : Sample::ListObjects(dom)) {
    IObject* object = Sample::ResolveObject(dom, id);
    if (object && object->GetType() == ObjectStream && !IsStructural(object))
      text += DecodedObject(dom, id.number) + "\n";
  }
  IDictionary* info = dom.GetTrailer()->GetDictionary("Info");
  if (info && info->GetString("Title")) text += info->GetString("Title")->GetValue() + "\n";
  IDictionary* catalog = dom.GetTrailer()->GetDictionary("Root");
  IArray* names = catalog->GetDictionary("Names")->GetDictionary("EmbeddedFiles")->GetArray("Names");
  text += names->GetStringAt(0)->GetValue();
  return text;
}

std::string SavedWithXor(CScratchFolder& folder, CXorHandler& handler) {
  const std::string out = folder.File("xor.pdf");
  std::unique_ptr<CDom> dom = OpenEncrypted(PlainPath());
  dom->GetSecurity().SetCustomSecurity(&handler);
  EXPECT_EQ(dom->GetSecurity().GetSecurityKind(), SecurityCustom);
  // Every object at the top level: each string of them is an event of its own.
  dom->GetSaveOptions().m_classicXRef = true;
  Save(*dom, out);
  return out;
}

TEST(CustomSecurity, AFileSavedWithTheHandlerReadsOnlyOnceItIsSupplied) {
  CScratchFolder folder;
  std::string plain;
  {
    std::unique_ptr<CDom> dom = OpenEncrypted(PlainPath());
    plain = Everything(*dom);
  }
  CXorHandler writer;
  const std::string out = SavedWithXor(folder, writer);
  // What the file holds is not what the source held.
  EXPECT_EQ(ReadFileBytes(out).find("Hello encrypted world"), std::string::npos);
  EXPECT_EQ(ReadFileBytes(out).find("att.txt"), std::string::npos);

  std::unique_ptr<CDom> dom = OpenEncrypted(out);
  EXPECT_EQ(dom->GetSecurity().GetSecurityKind(), SecurityCustomPending);
  EXPECT_EQ(ErrorOf([&] { dom->GetSecurity().GetStandardSecurity(); }), ErrorDocSecurity);
  EXPECT_EQ(ErrorOf([&] { Everything(*dom); }), ErrorDocSecurity);

  CXorHandler reader;
  dom->GetSecurity().SetCustomSecurity(&reader);
  EXPECT_EQ(dom->GetSecurity().GetSecurityKind(), SecurityCustom);
  EXPECT_EQ(reader.key, "k3y");
  // Strings, streams, the XMP metadata and the embedded file all decrypt through the handler.
  EXPECT_EQ(Everything(*dom), plain);
  EXPECT_NE(plain.find("x:xmpmeta"), std::string::npos);
  const Sample::WalkCounts counts = Sample::WalkDocument(*dom);
  EXPECT_EQ(counts.failed, 0u);
  IDictionary* catalog = dom->GetTrailer()->GetDictionary("Root");
  IArray* names = catalog->GetDictionary("Names")->GetDictionary("EmbeddedFiles")->GetArray("Names");
  EXPECT_EQ(names->GetStringAt(0)->GetValue(), "att.txt");
  ISmartPtr<IStream> attached;
  names->GetDictionaryAt(1)->GetDictionary("EF")->GetStream("F")->GetDecodedData(attached, false);
  EXPECT_EQ(ReadAll(attached.Get()), ReadFileBytes(EncryptedFixtureDir() + "/aes_256.attachment"));

  // Saved unchanged, the handler writes the dictionary again and the file still reads.
  const std::string again = folder.File("again.pdf");
  reader.counts.clear();
  Save(*dom, again);
  EXPECT_EQ(reader.counts[CryptoEventWriteDictionary], 1);
  std::unique_ptr<CDom> reread = OpenEncrypted(again);
  CXorHandler third;
  reread->GetSecurity().SetCustomSecurity(&third);
  EXPECT_EQ(Everything(*reread), plain);
}

TEST(CustomSecurity, EachSaveAndReadRaisesTheEventsOfItsKinds) {
  CScratchFolder folder;
  CXorHandler writer;
  const std::string out = SavedWithXor(folder, writer);
  // One write event; every stream and string of the saved objects is encrypted.
  EXPECT_EQ(writer.counts[CryptoEventWriteDictionary], 1);
  EXPECT_EQ(writer.counts[CryptoEventOpenDocument], 0);
  // The content, the metadata and the attachment; the strings att.txt (three times), the title,
  // the attachment's check sum and dates, the Info dictionary's dates and producer.
  EXPECT_EQ(writer.counts[CryptoEventEncryptStream], 3);
  EXPECT_GE(writer.counts[CryptoEventEncryptString], 8);
  EXPECT_EQ(writer.counts[CryptoEventDecryptStream] + writer.counts[CryptoEventDecryptString], 0);

  std::unique_ptr<CDom> dom = OpenEncrypted(out);
  CXorHandler reader;
  dom->GetSecurity().SetCustomSecurity(&reader);
  Everything(*dom);
  struct Case {
    int32_t kind;
    int expected;
  };
  const Case cases[] = {
      {CryptoEventWriteDictionary, 0},
      {CryptoEventOpenDocument, 1},
      {CryptoEventEncryptStream, 0},
      {CryptoEventEncryptString, 0},
      {CryptoEventDecryptStream, writer.counts[CryptoEventEncryptStream]},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(reader.counts[c.kind], c.expected);
  }
  EXPECT_GE(reader.counts[CryptoEventDecryptString], 1);
}

TEST(CustomSecurity, RefusalsAndBadDictionariesFailCleanly) {
  CScratchFolder folder;
  CXorHandler writer;
  const std::string out = SavedWithXor(folder, writer);

  // An open answered false: ErrorDocSecurity, and the document stays locked.
  {
    std::unique_ptr<CDom> dom = OpenEncrypted(out);
    CXorHandler refusing;
    refusing.answer = false;
    EXPECT_EQ(ErrorOf([&] { dom->GetSecurity().SetCustomSecurity(&refusing); }), ErrorDocSecurity);
    EXPECT_EQ(dom->GetSecurity().GetSecurityKind(), SecurityCustomPending);
    // Saved unchanged without a handler: refused.
    EXPECT_EQ(ErrorOf([&] { Save(*dom, folder.File("locked.pdf")); }), ErrorDocSecurity);
  }
  // An open answered true whose handler writes nothing: every string is empty.
  {
    std::unique_ptr<CDom> dom = OpenEncrypted(out);
    CXorHandler silent;
    silent.writeOutput = false;
    dom->GetSecurity().SetCustomSecurity(&silent);
    IArray* names = dom->GetTrailer()
                        ->GetDictionary("Root")
                        ->GetDictionary("Names")
                        ->GetDictionary("EmbeddedFiles")
                        ->GetArray("Names");
    EXPECT_EQ(names->GetStringAt(0)->GetValue(), "");
  }
  // Write events that leave no Filter, or name one of the engine's own handlers, fail the save
  // and leave the target untouched.
  struct Case {
    const char* name;
    bool writeFilter;
    const char16_t* filter;
    const char16_t* subFilter;
    bool answer;
  };
  const Case cases[] = {
      {"no Filter", false, u"", nullptr, true},
      {"Filter Standard", true, u"Standard", nullptr, true},
      {"a public-key SubFilter", true, u"Adobe.PubSec", u"adbe.pkcs7.s5", true},
      {"refused", true, u"OrvaneXor", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = folder.File("target.pdf");
    std::ofstream(target) << "untouched";
    std::unique_ptr<CDom> dom = OpenEncrypted(PlainPath());
    CXorHandler handler;
    handler.writeFilter = c.writeFilter;
    handler.filter = c.filter;
    handler.subFilter = c.subFilter;
    dom->GetSecurity().SetCustomSecurity(&handler);
    handler.answer = c.answer;
    EXPECT_EQ(ErrorOf([&] { Save(*dom, target); }), ErrorDocSecurity);
    EXPECT_EQ(ReadFileBytes(target), "untouched");
  }
}

// A callback whose keeper the document security holds: alive while a handler built over it may
// call it, let go with the model.
TEST(CustomSecurity, TheKeeperOfACallbackLivesAsLongAsItsHandlers) {
  CScratchFolder folder;
  struct CCountedXor final : public CRefCounter<IRefObject> {
    CXorHandler handler;
  };
  ISmartPtr<CCountedXor> callback = ISmartPtr<CCountedXor>::Adopt(new CCountedXor());
  {
    std::unique_ptr<CDom> dom = OpenEncrypted(PlainPath());
    CDocSecurity& security = dom->GetSecurity();
    EXPECT_EQ(security.GetHandlerStamp(true), 0u);
    security.SetSecurity(SecurityPassword);
    const uint64_t first = security.GetHandlerStamp(true);
    EXPECT_NE(first, 0u);
    security.SetCustomSecurity(&callback->handler, ISmartPtr<IRefObject>(callback.Get()));
    // Each handler placed gets a stamp of its own.
    EXPECT_NE(security.GetHandlerStamp(true), first);
    EXPECT_EQ(callback->AddRef(), 3);
    callback->Release();
    Save(*dom, folder.File("kept.pdf"));
    EXPECT_GT(callback->handler.counts[CryptoEventWriteDictionary], 0);
    security.SetSecurity(SecurityNone);
    EXPECT_EQ(security.GetHandlerStamp(true), 0u);
    EXPECT_EQ(callback->AddRef(), 2) << "dropped with its handler";
    callback->Release();
    security.SetCustomSecurity(&callback->handler, ISmartPtr<IRefObject>(callback.Get()));
  }
  EXPECT_EQ(callback->AddRef(), 2) << "let go with the model";
  callback->Release();
}

}  // namespace
}  // namespace Test
}  // namespace PDF
}  // namespace TQ
