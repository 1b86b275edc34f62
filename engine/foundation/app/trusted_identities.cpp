#include "engine/foundation/app/trusted_identities.h"

#include <algorithm>

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_factory.h"
#include "engine/foundation/app/app_settings.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/hashing/encoder_md5.h"
#include "engine/foundation/streams/smart_stream.h"
#include "engine/foundation/streams/stream.h"
#include "engine/os/crit_section.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/objects/storage/storage.h"
#include "engine/security/crypto/crypto_cert.h"
#include "engine/security/crypto/x509.h"

namespace TQ {

namespace {

// Folders deeper than this are not read: saved stores nest only where a subject held "/".
constexpr int kMaxFolderDepth = 32;

// A certificate is about 1 to 2 KB; an entry larger than this, stored or inflated, is no
// certificate and is not inflated further.
constexpr uint64_t kMaxEntryBytes = 64 * 1024;

// The length of the certificate's own DER element at the start of the bytes: what the parser
// reads of them. Bytes after it are not part of the certificate.
size_t CertificateLength(const uint8_t* der, size_t size) {
  if (size < 2 || der[0] != 0x30) return size;
  size_t length = der[1];
  size_t header = 2;
  if (length & 0x80) {
    const size_t count = length & 0x7F;
    if (count == 0 || count > 4 || size < 2 + count) return size;
    length = 0;
    for (size_t i = 0; i < count; ++i) length = length << 8 | der[2 + i];
    header += count;
  }
  return header + length <= size ? header + length : size;
}

// Two entries holding the same certificate have the same key, whatever follows it.
AString KeyOf(CCryptoCert& cert) {
  const ByteBuffer& der = cert.GetEncodedRef();
  return Encoders::CEncoderMD5::Digest(der.Data(), CertificateLength(der.Data(), der.Size()));
}

// The subject as one path component: "%" and "/" are escaped, so that no subject nests the
// entry in folders and the text stays whole.
WString EscapeNameComponent(const WString& text) {
  WString escaped;
  escaped.reserve(text.size());
  for (const char16_t c : text) {
    if (c == u'%') {
      escaped += u"%25";
    } else if (c == u'/') {
      escaped += u"%2F";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

WString EntryName(uint32_t position, const WString& subject) {
  const AString number = std::to_string(position).c_str();
  WString name;
  if (position < 10) name += u'0';
  name.append(number.begin(), number.end());
  name += u'.';
  name += EscapeNameComponent(subject);
  name += u".cer";
  return name;
}

// The position a saved name starts with ("07.Subject.cer" gives 7); names without one sort
// after all numbered ones.
uint64_t PositionOf(const WString& path) {
  size_t i = 0;
  while (i < path.size() && path[i] == u'/') ++i;
  uint64_t position = 0;
  size_t digits = 0;
  for (; i < path.size() && path[i] >= u'0' && path[i] <= u'9' && digits < 9; ++i, ++digits)
    position = position * 10 + (path[i] - u'0');
  if (digits == 0 || i >= path.size() || path[i] != u'.') return UINT64_MAX;
  return position;
}

}  // namespace

CTrustedIdentities::CTrustedIdentities() : m_lock(OS::CSystemTools::Instance()->CreateLock()) {}

CTrustedIdentities::~CTrustedIdentities() {
  if (m_lock) m_lock->Destroy();
}

CCryptoCert* CTrustedIdentities::CheckArgument(CCryptoCert* cert) {
  if (!cert || cert->GetBackend() == CryptoBackendNone) ThrowEngineError(ErrorInvalidParam);
  // Entries of the operating system's store are not kept.
  if (cert->GetBackend() == CryptoBackendPlatform) ThrowEngineError(ErrorInvalidUse);
  return cert;
}

bool CTrustedIdentities::Contains(const AString& key) const {
  return std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.key == key; });
}

int32_t CTrustedIdentities::GetCount() {
  OS::CCritSectionLock lock(m_lock);
  return static_cast<int32_t>(m_entries.size());
}

void CTrustedIdentities::GetAt(ISmartPtr<CCryptoCert>& cert, int32_t index) {
  OS::CCritSectionLock lock(m_lock);
  if (index < 0 || static_cast<size_t>(index) >= m_entries.size()) ThrowEngineError(ErrorOutOfRange);
  cert = m_entries[static_cast<size_t>(index)].cert;
}

void CTrustedIdentities::Add(CCryptoCert* cert) {
  OS::CCritSectionLock lock(m_lock);
  CheckArgument(cert);
  if (!cert->IsValidNow()) ThrowEngineError(ErrorInvalidParam);
  AString key = KeyOf(*cert);
  if (Contains(key)) ThrowEngineError(ErrorInvalidParam);
  m_entries.push_back(Entry{ISmartPtr<CCryptoCert>(cert), std::move(key)});
}

void CTrustedIdentities::Remove(CCryptoCert* cert) {
  OS::CCritSectionLock lock(m_lock);
  CheckArgument(cert);
  const AString key = KeyOf(*cert);
  const auto found =
      std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.key == key; });
  if (found == m_entries.end()) ThrowEngineError(ErrorInvalidUse);
  m_entries.erase(found);
}

bool CTrustedIdentities::IsTrusted(CCryptoCert* cert) {
  OS::CCritSectionLock lock(m_lock);
  if (!cert) ThrowEngineError(ErrorInvalidParam);
  if (cert->GetBackend() == CryptoBackendNone) ThrowEngineError(ErrorInvalidUse);
  if (!cert->IsValidNow()) return false;
  ByteBuffer der;
  cert->CopyEncoded(der);
  Encoders::CX509 subject;
  if (!subject.LoadDer(der.Data(), der.Size())) ThrowEngineError(ErrorInvalidParam);
  tq_vector<Encoders::CX509> holders(m_entries.size());
  tq_vector<const Encoders::CX509*> anchors;
  for (size_t i = 0; i < m_entries.size(); ++i) {
    const ByteBuffer& stored = m_entries[i].cert->GetEncodedRef();
    if (!holders[i].LoadDer(stored.Data(), stored.Size())) ThrowEngineError(ErrorInvalidUse);
    if (holders[i].Equals(subject)) return true;
    anchors.push_back(&holders[i]);
  }
  return subject.VerifyChain(anchors);
}

void CTrustedIdentities::Save(ISequentialStream* stream) {
  OS::CCritSectionLock lock(m_lock);
  auto* target = dynamic_cast<IStream*>(stream);
  if (!target) ThrowEngineError(ErrorInvalidParam);
  ISmartPtr<PDF::IStorage> storage =
      PDF::CStorage::Create(nullptr, CApp::Instance()->GetSettings()->GetStoragePassword());
  if (!storage) ThrowEngineError(ErrorLibrary);
  for (size_t i = 0; i < m_entries.size(); ++i) {
    CCryptoCert& cert = *m_entries[i].cert;
    const WString name =
        EntryName(static_cast<uint32_t>(i + 1), GetRefStringText(cert.GetSubjectName().Get()));
    const ByteBuffer& der = cert.GetEncodedRef();
    ISmartPtr<CSmartStream> data = CSmartStream::Create();
    if (data->Write(der.Data(), der.Size()) != der.Size()) ThrowEngineError(ErrorLibrary);
    data->Rewind();
    storage->WriteStream(name.c_str(), data.Get());
  }
  storage->Save(target);
}

void CTrustedIdentities::ReadFolder(PDF::CStorage& storage, const WString& path, int depth,
                                    tq_vector<std::pair<uint64_t, Entry>>& loaded, FolderSet& visited) {
  if (depth > kMaxFolderDepth) ThrowEngineError(ErrorInvalidFormat);
  // A folder that several names lead to is read once: a store whose levels each name the next
  // one twice would otherwise be walked along every one of its paths.
  const void* folder = storage.GetFolder(path.c_str());
  if (!visited.insert(folder).second) return;
  tq_vector<WString> names;
  storage.List(path.c_str(), names);
  IAppFactory* factory = CApp::Instance()->GetFactory();
  for (const WString& name : names) {
    const WString full = path + u"/" + name;
    if (storage.IsFolder(full.c_str())) {
      ReadFolder(storage, full, depth + 1, loaded, visited);
      continue;
    }
    ISmartPtr<IStream> data;
    try {
      data = storage.OpenStream(full.c_str(), kMaxEntryBytes);
    } catch (const IException& e) {
      // Too large, or stored so that its size is not known before inflating.
      if (e.GetCode() == ErrorOutOfRange || e.GetCode() == ErrorNotImplemented)
        ThrowEngineError(ErrorInvalidFormat);
      throw;
    }
    if (!data) continue;
    ISmartPtr<ICryptoCert> made = factory->CreateCryptoCert();
    auto* cert = static_cast<CCryptoCert*>(made.Get());
    // Bytes that are no certificate raise here and end the load.
    cert->LoadEncoded(data.Get());
    if (!cert->IsValidNow()) continue;  // expired since it was saved
    AString key = KeyOf(*cert);
    const bool seen = Contains(key) || std::any_of(loaded.begin(), loaded.end(),
                                                   [&](const auto& e) { return e.second.key == key; });
    if (seen) ThrowEngineError(ErrorInvalidParam);
    loaded.emplace_back(PositionOf(full), Entry{ISmartPtr<CCryptoCert>(cert), std::move(key)});
  }
}

void CTrustedIdentities::Load(ISequentialStream* stream) {
  OS::CCritSectionLock lock(m_lock);
  auto* source = dynamic_cast<IStream*>(stream);
  if (!source) ThrowEngineError(ErrorInvalidParam);
  ISmartPtr<PDF::IStorage> storage = PDF::CStorage::Create(
      ISmartPtr<IStream>(source), CApp::Instance()->GetSettings()->GetStoragePassword());
  if (!storage) ThrowEngineError(ErrorInvalidFormat);
  // Everything is read and checked before the list changes: a store loads whole or not at all.
  tq_vector<std::pair<uint64_t, Entry>> loaded;
  FolderSet visited;
  // Create makes a CStorage; the bounded reading of entries is its own.
  ReadFolder(static_cast<PDF::CStorage&>(*storage), WString(), 0, loaded, visited);
  std::stable_sort(loaded.begin(), loaded.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  m_entries.reserve(m_entries.size() + loaded.size());
  for (auto& entry : loaded) m_entries.push_back(std::move(entry.second));
}

}  // namespace TQ
