/*
 * Drives XPS packages through the public runtime classes: one command lists what a package holds,
 * the other signs it and saves a copy. Both open their input with OpenPackage, where the factory
 * copies a platform byte stream into the one the package reads. Listing goes from the core
 * properties to each document's destinations, page links and outline. Signing loads the
 * certificate, then adds, prepares and signs a signature before the package is saved to a new
 * stream and written out. A CRuntimeException ends either command with its code on stderr and
 * result 1.
 */
#include "samples/xps_public_command.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "engine/foundation/streams/stream.h"
#include "engine/winrt/streams/sequential_stream.h"
#include "platform/rt/platform_streams.h"
#include "platform/runtime_object.h"
#include "samples/json_text.h"
#include "tq/uwp/app_factory.h"
#include "tq/uwp/application.h"
#include "tq/uwp/crypto_cert.h"
#include "tq/uwp/pdf_orvane_sdk.h"
#include "tq/uwp/xps/core_properties.h"
#include "tq/uwp/xps/doc_structure.h"
#include "tq/uwp/xps/document.h"
#include "tq/uwp/xps/documents.h"
#include "tq/uwp/xps/link.h"
#include "tq/uwp/xps/links.h"
#include "tq/uwp/xps/named_dests.h"
#include "tq/uwp/xps/outline_item.h"
#include "tq/uwp/xps/package.h"
#include "tq/uwp/xps/page.h"
#include "tq/uwp/xps/signature.h"
#include "tq/uwp/xps/signatures.h"

namespace TQ {
namespace Sample {

namespace {

using Platform::CRuntimePtr;
using Platform::HString;

constexpr int kUsage = 2;

// An empty string prints as a bare null, so empty and missing values look the same in the output.
std::string Text(const HString& text) { return text.IsEmpty() ? "null" : JsonText(text.View()); }

// A date as UTC "YYYY-MM-DDThh:mm:ssZ"; the zero date is null.
std::string Date(const Platform::DateTime& time) {
  if (time.UniversalTime == 0) return "null";
  // 100 ns ticks from 1601-01-01 to seconds from 1970-01-01.
  const int64_t seconds = time.UniversalTime / 10000000 - 11644473600LL;
  // A tick count of 116444736000000000 gives 0 here, which is 1970-01-01T00:00:00Z. The division
  // drops fractions of a second.
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return std::string("\"") + buffer + "\"";
}

CRuntimePtr<UWP::AppFactory> Factory() { return UWP::PDFOrvaneSDK::GetApplication()->GetFactory(); }

// Null means that the file did not open. Nothing is caught here, so an exception from Open reaches
// the command's own handler.
CRuntimePtr<UWP::XPS::Package> OpenPackage(const char* path) {
  CRuntimePtr<Platform::CByteStream> file = Platform::CByteStream::OpenFile(path, false);
  if (!file) return nullptr;
  CRuntimePtr<UWP::AppFactory> factory = Factory();
  CRuntimePtr<UWP::XPS::Package> package = factory->CreateXPSPackage();
  package->Open(factory->CopyStream(file.Get()).Get());
  return package;
}

// Null when the file does not open; the caller must test for it before use.
CRuntimePtr<UWP::SequentialStream> StreamOfFile(const char* path) {
  CRuntimePtr<Platform::CByteStream> file = Platform::CByteStream::OpenFile(path, false);
  return file ? Factory()->CopyStream(file.Get()) : nullptr;
}

bool WriteStream(UWP::SequentialStream* stream, const char* path) {
  IStream* engine = stream->GetEngineStream();
  // Reading must start from the first byte, wherever the preceding save left the position.
  engine->Rewind();
  FILE* out = std::fopen(path, "wb");
  if (!out) return false;
  std::vector<uint8_t> block(1 << 16);
  bool ok = true;
  // With full reads, 150000 bytes arrive as 65536, 65536 and 18928, and a read of 0 then ends the
  // loop. Testing ok first means that nothing more is read after a short write.
  for (uint32_t got; ok && (got = engine->Read(block.data(), static_cast<uint32_t>(block.size()))) > 0;)
    ok = std::fwrite(block.data(), 1, got, out) == got;
  // fclose is called first so that the file is closed even after a failed write. It also flushes
  // buffered bytes, so its own result counts towards success.
  return std::fclose(out) == 0 && ok;
}

void PrintCore(UWP::XPS::Package* package) {
  CRuntimePtr<UWP::XPS::CoreProperties> core = package->GetCoreProperties();
  // A package without core properties still gets its line, so a reader can tell that they are
  // absent.
  if (!core) {
    std::printf("{\"core\": null}\n");
    return;
  }
  // The temporary strings live until the printf call is over, which keeps their c_str() pointers
  // valid as arguments.
  std::printf(
      "{\"core\": {\"category\": %s, \"contentStatus\": %s, \"contentType\": %s, \"creator\": %s, "
      "\"description\": %s, \"identifier\": %s, \"keywords\": %s, \"language\": %s, \"lastModifiedBy\": %s, "
      "\"revision\": %s, \"subject\": %s, \"title\": %s, \"version\": %s, \"created\": %s, \"modified\": %s, "
      "\"lastPrinted\": %s}}\n",
      Text(core->GetCategory()).c_str(), Text(core->GetContentStatus()).c_str(),
      Text(core->GetContentType()).c_str(), Text(core->GetCreator()).c_str(),
      Text(core->GetDescription()).c_str(), Text(core->GetIdentifier()).c_str(),
      Text(core->GetKeywords()).c_str(), Text(core->GetLanguage()).c_str(),
      Text(core->GetLastModifiedBy()).c_str(), Text(core->GetRevision()).c_str(),
      Text(core->GetSubject()).c_str(), Text(core->GetTitle()).c_str(), Text(core->GetVersion()).c_str(),
      Date(core->GetCreated()).c_str(), Date(core->GetModified()).c_str(),
      Date(core->GetLastPrinted()).c_str());
}

// Prints the descendants of item depth first, each before its own children; item itself is not
// printed. A root holding A (with child A1) and B gives A at level 1, A1 at level 2, then B at
// level 1. The recursion goes as deep as the outline does.
void PrintOutline(uint32_t d, UWP::XPS::OutlineItem* item, int level) {
  for (CRuntimePtr<UWP::XPS::OutlineItem> child = item->GetFirstChild(); child;
       child = item->GetNextChild(child.Get())) {
    std::printf(
        "{\"outline\": %u, \"level\": %d, \"title\": %s, \"targetPage\": %d, \"name\": %s, \"uri\": %s, "
        "\"internal\": %s}\n",
        d, level, Text(child->GetDescription()).c_str(), child->GetTargetPage(),
        Text(child->GetTargetName()).c_str(), Text(child->GetUri()).c_str(),
        child->GetIsInternal() ? "true" : "false");
    PrintOutline(d, child.Get(), level + 1);
  }
}

}  // namespace

// xps public FILE: the core properties, then per document its link targets, the links of its
// pages (pages from 1 across the sequence) and its outline, read through the public classes.
int RunXpsPublic(int argc, char** argv) {
  if (argc != 4) return kUsage;
  try {
    CRuntimePtr<UWP::XPS::Package> package = OpenPackage(argv[3]);
    if (!package) {
      std::fprintf(stderr, "orvane: cannot read %s\n", argv[3]);
      return 1;
    }
    std::printf("{\"format\": %d}\n", package->GetFormat());
    PrintCore(package.Get());
    CRuntimePtr<UWP::XPS::Documents> documents = package->GetDocuments();
    // Declared outside the document loop so that it runs on: after a document of 3 pages, the next
    // one starts at page 4. The document index in the output counts from 0.
    uint32_t number = 0;
    for (uint32_t d = 0; d < documents->GetCount(); ++d) {
      CRuntimePtr<UWP::XPS::Document> document = documents->GetAt(d);
      CRuntimePtr<UWP::XPS::NamedDests> dests = document->GetNamedDests();
      for (uint32_t i = 0; i < dests->GetCount(); ++i) {
        const HString name = dests->GetName(i);
        std::printf("{\"dest\": %s, \"document\": %u, \"page\": %d}\n", Text(name).c_str(), d,
                    dests->GetPageIndex(name));
      }
      for (uint32_t p = 0; p < document->GetPageCount(); ++p) {
        ++number;
        CRuntimePtr<UWP::XPS::Links> links = document->GetPage(p)->GetLinks();
        for (uint32_t k = 0; k < links->GetCount(); ++k) {
          CRuntimePtr<UWP::XPS::Link> link = links->GetAt(k);
          const UWP::Graphics::tq_rect r = link->GetRect();
          std::printf(
              "{\"page\": %u, \"rect\": [%s, %s, %s, %s], \"internal\": %s, \"targetPage\": %d, "
              "\"name\": %s, \"uri\": %s}\n",
              number, JsonNumber(r.x).c_str(), JsonNumber(r.y).c_str(), JsonNumber(r.width).c_str(),
              JsonNumber(r.height).c_str(), link->GetIsInternal() ? "true" : "false", link->GetTargetPage(),
              Text(link->GetTargetName()).c_str(), Text(link->GetUri()).c_str());
        }
        // Called after each page instead of once per document, so that loaded pages do not pile up
        // over a long one.
        document->UnloadPages();
      }
      // A document whose outline is null simply prints no outline lines.
      if (CRuntimePtr<UWP::XPS::OutlineItem> root = document->GetDocStructure()->GetOutline())
        PrintOutline(d, root.Get(), 1);
    }
  } catch (const Platform::CRuntimeException& e) {
    // Flushes the lines printed so far, so that they come before the error text when both streams
    // go to the same place.
    std::fflush(stdout);
    std::fprintf(stderr, "orvane: 0x%08x\n", static_cast<uint32_t>(e.GetResult()));
    return 1;
  }
  std::fflush(stdout);
  return 0;
}

// xps public-sign IN OUT --pfx P --password PW: a new SHA-256 signature over the package, made
// and saved through the public classes; one JSON line for it.
int RunXpsPublicSign(int argc, char** argv) {
  // The options are accepted only in this order, which is what lets the fixed indexes below be
  // used without further checks.
  if (argc != 9 || std::strcmp(argv[5], "--pfx") != 0 || std::strcmp(argv[7], "--password") != 0)
    return kUsage;
  // The copy must be taken before the argument is overwritten. Its size is the argument's length,
  // so the terminating zero stays in place.
  const std::string password(argv[8]);
  std::memset(argv[8], 0, password.size());
  try {
    CRuntimePtr<UWP::XPS::Package> package = OpenPackage(argv[3]);
    CRuntimePtr<UWP::SequentialStream> pfx = StreamOfFile(argv[6]);
    if (!package || !pfx) {
      std::fprintf(stderr, "orvane: cannot read the package or the certificate\n");
      return 1;
    }
    CRuntimePtr<UWP::CryptoCert> cert = Factory()->CreateCryptoCert();
    const std::u16string wide(password.begin(), password.end());
    cert->LoadPfx(pfx.Get(), HString(wide.c_str()));
    CRuntimePtr<UWP::XPS::Signature> signature = package->GetSignatures()->Add(HString(u"PublicSignature"));
    // Read before Prepare and Sign, so the output shows the state of a signature that has only
    // been added.
    const int32_t status = signature->GetStatus();
    signature->Prepare(256, 256, 0, HString());
    signature->Sign(cert.Get(), nullptr);
    // Saving follows signing so that the stream receives the signed package. The output path is
    // not touched before this, so an earlier failure leaves an existing file there as it was.
    CRuntimePtr<UWP::SequentialStream> target = Factory()->CreateStream();
    package->Save(target.Get());
    if (!WriteStream(target.Get(), argv[4])) {
      std::fprintf(stderr, "orvane: cannot write %s\n", argv[4]);
      return 1;
    }
    std::printf(
        "{\"id\": %s, \"statusBefore\": %d, \"signatureMethod\": %d, \"digestMethod\": %d, "
        "\"signer\": %s}\n",
        Text(signature->GetId()).c_str(), status, signature->GetSignatureMethod(),
        signature->GetDigestMethod(), Text(signature->GetSignerName()).c_str());
  } catch (const Platform::CRuntimeException& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "orvane: 0x%08x\n", static_cast<uint32_t>(e.GetResult()));
    return 1;
  }
  std::fflush(stdout);
  return 0;
}

}  // namespace Sample
}  // namespace TQ
