// The signing and time-stamp operations of certificates: digests become PKCS#1 or PKCS#7
// signature bytes with the certificate's key, and time stamps come from a server over the
// engine's HTTP client.

#include <algorithm>

#include "engine/foundation/errors.h"
#include "engine/foundation/log.h"
#include "engine/foundation/memory/tq_array.h"
#include "engine/os/http_client.h"
#include "engine/os/system_tools.h"
#include "engine/security/crypto/crypto_cert.h"
#include "engine/security/crypto/pkcs7_toolkit.h"
#include "engine/security/crypto/timestamps.h"
#include "engine/security/crypto/x509.h"
#include "engine/security/crypto/x509_toolkit.h"

namespace TQ {

namespace {

// A time-stamp reply larger than this is no token of any sane server.
constexpr uint32_t kMaxTimestampReply = 1u << 20;

void LogAt(int32_t level, const char* text) {
  Log::ILog* log = Log::CLog::Instance();
  // A missing log instance is tolerated, so signing and time-stamping work the same without
  // logging.
  if (log && log->IsLevel(level)) LogLine(log) << "TQ: " << text << "\n";
}

// The software key of a signing certificate (ErrorInvalidUse when it has none), parsed.
const Encoders::CPrivateKey& SigningKeyOf(CCryptoCert* cert) {
  ISmartPtr<ICryptoKey> key = cert->GetPrivateKey();
  auto* software = static_cast<CCryptoKey*>(key.Get());
  // The cast leaves a null pointer null, so a certificate without a key is caught here together
  // with foreign and empty keys.
  if (!software || software->GetBackend() != CryptoBackendSoftware || software->GetEncodedRef().IsEmpty())
    ThrowEngineError(ErrorInvalidUse);
  // The certificate keeps its own reference to the key.
  try {
    // The reference points into the key object, not into the local smart pointer, so it is usable
    // only while the certificate keeps that key.
    return software->GetParsed();
  } catch (const IException&) {
    // Bytes that do not parse as a key are reported with the same code as a missing key.
    ThrowEngineError(ErrorInvalidUse);
  }
}

void CheckSigner(const ByteBuffer& data, CCryptoCert* cert) {
  // Missing arguments give ErrorInvalidParam, while a certificate object that was never filled
  // gives ErrorInvalidUse.
  if (data.IsEmpty() || !cert) ThrowEngineError(ErrorInvalidParam);
  if (cert->GetBackend() == CryptoBackendNone) ThrowEngineError(ErrorInvalidUse);
  // Platform certificates cannot come into being: there is no certificate provider.
  if (cert->GetBackend() != CryptoBackendSoftware) ThrowEngineError(ErrorInvalidUse);
}

// Posts the query; false (logged by the caller) for any failure. Credentials never go over
// plain http, where anyone on the way could read them.
bool PostTimestampQuery(const ByteBuffer& request, ByteBuffer& reply, const char16_t* server,
                        const char16_t* userName, const char16_t* password, bool useHttps) {
  OS::IHttpClient* client = OS::CSystemTools::Instance()->GetHttpClient();
  if (!client || !server || !*server) return false;
  try {
    const WString url = OS::HttpClient::CompleteUrl(server, useHttps);
    const bool plain = url.size() > 4 && url[4] == u':';  // "http:" in any case, not "https:"
    // The test looks at the completed URL rather than at useHttps, because the scheme in the URL
    // is what counts.
    if (userName && *userName && plain) return false;
    tq_array<uint8_t> query, answer;
    query.Append(request.Data(), request.Size());
    if (!client->PostTimeStampQueryBounded(query, answer, url.c_str(), userName, password, useHttps,
                                           kMaxTimestampReply))
      return false;
    // The reply is filled only after a successful post; on failure the caller's buffer is as it
    // was.
    reply.Assign(answer.Data(), answer.Count());
    return true;
  } catch (const IException&) {
    // AddSignatureTimestamp calls this outside its try blocks, so an engine error has to become
    // false here to keep that method's bool contract.
    return false;
  }
}

}  // namespace

// Signs a ready digest; `data` is the digest, not the document. The signature is built in a local
// buffer, so `out` keeps its old content whenever an error is raised.
bool CCryptoCert::SignPkcs7(const ByteBuffer& data, CCryptoCert* cert, ByteBuffer& out, int32_t subFilter,
                            int32_t digest) {
  CheckSigner(data, cert);
  LogAt(5, "Sign PKCS7-SSL");
  // The key is fetched before the codes are checked, so a certificate without a usable key raises
  // ErrorInvalidUse even when subFilter or digest is out of range too.
  const Encoders::CPrivateKey& key = SigningKeyOf(cert);
  if (subFilter < Encoders::SubFilterPkcs7Sha1 || subFilter > Encoders::SubFilterCadesDetached)
    ThrowEngineError(ErrorInvalidParam);
  if (digest < Encoders::DigestSha1 || digest > Encoders::DigestSha512) ThrowEngineError(ErrorInvalidParam);
  tq_vector<const Encoders::CX509*> chain;
  // Every sub-filter but SubFilterPkcs7Sha1 is signed as detached; the CAdES form is detached and
  // also sets the last flag of the call below.
  const bool detached = subFilter != Encoders::SubFilterPkcs7Sha1;
  ByteBuffer signature;
  try {
    const Encoders::CX509& signer = cert->GetParsed();
    // The chain holds borrowed pointers to objects cached in the issuer certificates, which must
    // stay alive until signing is done.
    cert->GetParsedChain(chain);
    if (!Encoders::Pkcs7SignDigest(signature, signer, key, chain, data, digest, detached,
                                   subFilter == Encoders::SubFilterCadesDetached))
      ThrowEngineError(ErrorInvalidUse);
  } catch (const IException& e) {
    // ErrorInvalidParam passes through unchanged; every other engine error, including the one
    // raised just above, reaches the caller as ErrorInvalidUse.
    if (e.GetCode() == ErrorInvalidParam) throw;
    ThrowEngineError(ErrorInvalidUse);
  }
  out = std::move(signature);
  return !out.IsEmpty();
}

// The digest code is fixed to SHA-1, so the caller hands over a 20-byte SHA-1 digest, as
// EstimateSignatureSize does for its trial.
bool CCryptoCert::SignPkcs1(const ByteBuffer& digest, CCryptoCert* cert, ByteBuffer& out) {
  CheckSigner(digest, cert);
  LogAt(5, "Sign X509-SSL");
  const Encoders::CPrivateKey& key = SigningKeyOf(cert);
  ByteBuffer signature;
  Encoders::RsaSignDigest(key, digest, signature, true, Encoders::DigestSha1);
  out = std::move(signature);
  return !out.IsEmpty();
}

// Makes a real signature to measure it, so it needs a usable private key and raises the same
// errors as signing.
uint32_t CCryptoCert::EstimateSignatureSize(CCryptoCert* cert, int32_t subFilter, int32_t digest) {
  if (!cert) ThrowEngineError(ErrorInvalidParam);
  if (cert->GetBackend() == CryptoBackendNone) ThrowEngineError(ErrorInvalidUse);
  // A trial signature of the same key, chain and digest: RSA-4096 with a chain and a time-stamp
  // token outgrows any fixed room.
  ByteBuffer trial;
  ByteBuffer data;
  uint32_t size = 0;
  if (subFilter == Encoders::SubFilterX509RsaSha1) {
    // Only the length matters: an RSA signature is as long as the key's modulus, whatever the
    // digest bytes are.
    data.Resize(20);
    if (SignPkcs1(data, cert, trial)) size = trial.Size();
  } else {
    // SubFilterPkcs7Sha1 overrides the requested digest, so the trial uses SHA-1 for it.
    const int32_t code = subFilter == Encoders::SubFilterPkcs7Sha1 ? Encoders::DigestSha1 : digest;
    ByteBuffer digestBytes;
    Encoders::DigestByNid("", 0, digestBytes, Encoders::DigestNidOf(code));
    if (SignPkcs7(digestBytes, cert, trial, subFilter, code)) size = trial.Size();
  }
  // A trial of 256 bytes gives 1280 and is raised to 4096; a trial of 5000 bytes gives 6024.
  return std::max<uint32_t>(4096, size + 1024);
}

// Software certificates sign a digest computed beforehand, so the answer for them is false, as it
// is for null.
bool CCryptoCert::NeedsRangeBytes(CCryptoCert* cert, int32_t subFilter) {
  return cert && cert->GetBackend() == CryptoBackendPlatform &&
         (subFilter == Encoders::SubFilterPkcs7Detached || subFilter == Encoders::SubFilterCadesDetached);
}

// Builds a query, posts it and checks the reply. `token` and `date` are written only after the
// last check, so a false result leaves both unchanged.
bool CCryptoCert::GetDocumentTimestamp(const ByteBuffer& digest, ByteBuffer& token, DateRecord& date,
                                       const char16_t* server, const char16_t* userName,
                                       const char16_t* password, bool useHttps, int32_t tsDigest) {
  try {
    Encoders::TimestampQuery query;
    if (!Encoders::BuildTimestampRequest(digest, tsDigest, query)) {
      LogAt(2, "Timestamp hash is wrong");
      return false;
    }
    ByteBuffer reply;
    if (!PostTimestampQuery(query.der, reply, server, userName, password, useHttps)) {
      LogAt(2, "Timestamp request is failed");
      return false;
    }
    ByteBuffer accepted;
    DateRecord time{};
    // The reply is judged against the very query that was sent, so the query object must live
    // until this point.
    if (!Encoders::AcceptTimestampReply(reply, query, accepted, time, nullptr)) {
      LogAt(2, "Timestamp token is wrong");
      return false;
    }
    token = std::move(accepted);
    date = time;
    return true;
  } catch (const IException&) {
    LogAt(2, "Timestamp request is failed");
    return false;
  }
}

// Works on a parsed copy of the signature. The caller's bytes and date are replaced only after the
// embedded token has been verified, so any failure leaves the signature without a time stamp but
// otherwise intact.
bool CCryptoCert::AddSignatureTimestamp(ByteBuffer& signature, DateRecord& date, const char16_t* server,
                                        const char16_t* userName, const char16_t* password, bool useHttps,
                                        int32_t tsDigest) {
  // Declared outside the try blocks because the message is parsed before the request and extended
  // after it.
  Encoders::CPkcs7 message;
  Encoders::TimestampQuery query;
  try {
    message.LoadDer(signature);
    if (!Encoders::BuildSignatureTimestampRequest(message, tsDigest, query)) {
      LogAt(2, "Timestamp hash is wrong");
      return false;
    }
  } catch (const IException&) {
    LogAt(2, "Timestamp hash is wrong");
    return false;
  }
  ByteBuffer reply;
  if (!PostTimestampQuery(query.der, reply, server, userName, password, useHttps)) {
    LogAt(2, "Timestamp request is failed");
    return false;
  }
  try {
    ByteBuffer token;
    DateRecord time{};
    if (!Encoders::AcceptTimestampReply(reply, query, token, time, nullptr)) {
      LogAt(2, "Timestamp is not verified");
      return false;
    }
    Encoders::AddTimestampToken(message, token);
    DateRecord verified{};
    // The check runs on the message with the token already inside, and the date handed out comes
    // from this check, not from the reply.
    if (Encoders::VerifySignatureTimestamp(message, verified, nullptr) != Encoders::TimestampVerified) {
      LogAt(2, "Timestamp is not verified");
      return false;
    }
    LogAt(5, "Timestamp is verified");
    // Encoding goes to a separate buffer, so an error in ToDer cannot damage the caller's
    // signature.
    ByteBuffer stamped;
    message.ToDer(stamped);
    signature = std::move(stamped);
    date = verified;
    return true;
  } catch (const IException&) {
    LogAt(2, "Timestamp embedding is failed");
    return false;
  }
}

}  // namespace TQ
