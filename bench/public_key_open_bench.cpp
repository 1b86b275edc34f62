// Opening a public-key encrypted file (AES-256) and decoding every stream, beside the same file
// under password security (revision 6). The source file is named on the command line; both
// encrypted copies, the certificate's PKCS#12 file (password "bench") and nothing else are
// written into the folder of TQ_PKI_BENCH_OUT (default: beside the source), where
// bench/public_key_compare.sh finds them for the peer.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/smart_stream.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/objects/dom/doc_security.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/save/file_save.h"
#include "engine/security/crypto/crypto_cert.h"
#include "engine/security/handlers/password_security.h"
#include "engine/security/handlers/pki_security.h"
#include "samples/document_walk.h"

namespace {

using namespace TQ;

// Shared by the encryption in main and the timed opening: main fills it before the first Encrypt
// call, and the public-key run needs the same certificate to open the file again.
ISmartPtr<CCryptoCert> g_cert;

WString Wide(const std::string& path) {
  return OS::CSystemTools::Instance()->MultiByteToWide(path.c_str(), -1, OS::CodePageUtf8);
}

// Loads the source afresh on each call, so the two encrypted copies are independent of each other.
// With publicKey set, g_cert must already hold the certificate.
void Encrypt(const std::string& source, const std::string& out, bool publicKey) {
  std::unique_ptr<PDF::CDom> dom = Sample::OpenDocumentFile(source.c_str());
  if (publicKey) {
    // The kind of security is chosen first, because the handler fetched next is cast to the
    // interface that belongs to that kind.
    dom->GetSecurity().SetSecurity(PDF::SecurityPublicKey);
    auto* security = dynamic_cast<PDF::IPKISecurity*>(dom->GetSecurity().GetStandardSecurity());
    security->AddRecipient(g_cert.Get(), PDF::PermissionAll | PDF::PermissionFullAccess);
  } else {
    dom->GetSecurity().SetSecurity(PDF::SecurityPassword);
    auto* security = dynamic_cast<PDF::IPasswordSecurity*>(dom->GetSecurity().GetStandardSecurity());
    // OpenAndWalk gives this same user password; changing one without the other makes the password
    // run stop with an error.
    security->SetUserPassword(u"user");
    security->SetOwnerPassword(u"owner");
  }
  const WString wide = Wide(out);
  PDF::SaveDomFile(*dom, wide.c_str(), false);
}

// Each iteration opens the file, unlocks it and decodes its streams, so the key work is timed
// together with the decryption. The publicKey flag must match the way the file at path was
// encrypted, as it picks the interface the handler is cast to.
void OpenAndWalk(benchmark::State& state, const std::string& path, bool publicKey) {
  for (auto _ : state) {
    std::unique_ptr<PDF::CDom> dom = Sample::OpenDocumentFile(path.c_str());
    PDF::IStandardSecurity* security = dom->GetSecurity().GetStandardSecurity();
    const bool opened =
        publicKey ? dynamic_cast<PDF::IPKISecurity*>(security)->OpenWithCertificate(g_cert.Get(), nullptr)
                  : dynamic_cast<PDF::IPasswordSecurity*>(security)->SetUserPassword(u"user");
    if (!opened) {
      state.SkipWithError("the file did not open");
      return;
    }
    // The walk comes after unlocking, since the streams can't be decrypted without the file key.
    const Sample::WalkCounts counts = Sample::WalkDocument(*dom);
    benchmark::DoNotOptimize(counts.decodedBytes);
    // The counters are assigned, not summed, so they show the counts of one walk whatever the
    // number of iterations.
    state.counters["streams"] = counts.streams;
    state.counters["failed"] = counts.failed;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Initialize takes the benchmark flags it knows out of argv, which leaves the source file as
  // argv[1] below.
  benchmark::Initialize(&argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "public_key_open_bench: name a PDF file\n");
    return 2;
  }
  const std::string source = argv[1];
  const char* outEnv = std::getenv("TQ_PKI_BENCH_OUT");
  // Keeps the source's folder with its slash: "/a/b.pdf" gives "/a/". For a bare "b.pdf",
  // find_last_of returns npos, npos + 1 wraps to 0 and the folder is empty.
  const std::string folder = outEnv && *outEnv ? outEnv : source.substr(0, source.find_last_of('/') + 1);
  // Adds a slash only where one is missing: "/tmp/out" becomes "/tmp/out/". An empty folder stays
  // empty, so the files land in the current directory and not in the root.
  const std::string prefix = folder + (folder.empty() || folder.back() == '/' ? "" : "/");
  try {
    g_cert = CCryptoCert::Create();
    const DateRecord from{2020, 1, 0, 1, 0, 0, 0, 0}, to{2040, 1, 0, 1, 0, 0, 0, 0};
    g_cert->Create(u"CN=Bench Recipient", from, to, 0x4, false, nullptr);
    ISmartPtr<CSmartStream> pfx = CSmartStream::Create();
    g_cert->SavePfx(pfx.Get(), u"bench");
    std::string bytes(static_cast<size_t>(pfx->GetSize()), '\0');
    // SavePfx leaves the position after the data it wrote, so the stream goes back to the start
    // before it is read into bytes.
    pfx->Rewind();
    pfx->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // encryption starts.
    std::ofstream(prefix + "bench_recipient.p12", std::ios::binary) << bytes;
    Encrypt(source, prefix + "bench_public_key.pdf", true);
    Encrypt(source, prefix + "bench_password.pdf", false);
  } catch (const IException& e) {
    std::fprintf(stderr, "public_key_open_bench: engine error %d\n", e.GetCode());
    return 1;
  }
  // Registered at run time because the paths are known only now; the arguments after the function
  // are passed to OpenAndWalk behind the state.
  benchmark::RegisterBenchmark("OpenAndWalk/PublicKeyAes256", OpenAndWalk, prefix + "bench_public_key.pdf",
                               true)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("OpenAndWalk/PasswordR6", OpenAndWalk, prefix + "bench_password.pdf", false)
      ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Releases the certificate while main still runs, not during the destruction of static objects.
  g_cert = nullptr;
  return 0;
}
