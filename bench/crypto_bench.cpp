// CAdES signing of a digest (attributes and encoding included) with an RSA-2048 key, and the
// verification of that signature (parse, attributes, signature, ESS) beside a loop over the
// cryptography library's own CMS_verify of the same bytes. bench/crypto_compare.sh sets the
// signing rate beside `openssl speed rsa2048`.

#include <benchmark/benchmark.h>
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/x509.h>

#include <cstdio>
#include <cstdlib>

#include "engine/security/crypto/crypto_cert.h"
#include "engine/security/crypto/pkcs7_toolkit.h"
#include "engine/security/crypto/timestamps.h"
#include "engine/security/crypto/x509_toolkit.h"

namespace {

using namespace TQ;

struct Fixture {
  ISmartPtr<CCryptoCert> cert;
  ByteBuffer data, digest, signature;

  Fixture() {
    cert = CCryptoCert::Create();
    cert->Create(u"CN=Bench Signer,O=Orvane", MakeDate(2020, 1, 1, 0, 0, 0), MakeDate(2040, 1, 1, 0, 0, 0),
                 Encoders::KeyUsageDigitalSignature, false, nullptr);
    data.Resize(4096);
    for (uint32_t i = 0; i < data.Size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
    Encoders::DigestByNid(data.Data(), data.Size(), digest, 672);
    if (!CCryptoCert::SignPkcs7(digest, cert.Get(), signature, Encoders::SubFilterCadesDetached,
                                Encoders::DigestSha256))
      std::abort();
  }
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

void BM_CadesSignDigest(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    ByteBuffer out;
    CCryptoCert::SignPkcs7(f.digest, f.cert.Get(), out, Encoders::SubFilterCadesDetached,
                           Encoders::DigestSha256);
    benchmark::DoNotOptimize(out.Size());
  }
  state.counters["sign/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CadesSignDigest)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

void BM_VerifyCades(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) {
    Encoders::CPkcs7 p7;
    p7.LoadDer(f.signature);
    const bool ok = Encoders::VerifyPkcs7Signature(p7, f.data.Data(), f.data.Size()) &&
                    Encoders::CheckSigningCertificate(p7);
    if (!ok) state.SkipWithError("does not verify");
  }
  state.counters["verify/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VerifyCades)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

// The library's own verification of the same signature: parse, signature and the ESS check
// (CMS_verify checks signingCertificateV2 itself), without a certificate chain.
void BM_VerifyCadesWithCmsVerify(benchmark::State& state) {
  Fixture& f = Shared();
  X509_STORE* store = X509_STORE_new();
  for (auto _ : state) {
    const unsigned char* p = f.signature.Data();
    CMS_ContentInfo* cms = d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(f.signature.Size()));
    BIO* content = BIO_new_mem_buf(f.data.Data(), static_cast<int>(f.data.Size()));
    const int ok =
        cms && CMS_verify(cms, nullptr, store, content, nullptr, CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY);
    BIO_free(content);
    CMS_ContentInfo_free(cms);
    if (ok != 1) {
      ERR_print_errors_fp(stderr);
      state.SkipWithError("CMS_verify fails");
    }
  }
  X509_STORE_free(store);
  state.counters["verify/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VerifyCadesWithCmsVerify)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
