#pragma once
// The store of trusted certificates: the certificates the application declares trustworthy for
// checking digital signatures. One store per process, embedded in the settings.

#include <cstdint>
#include <set>
#include <utility>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {

class CCryptoCert;
class ISequentialStream;

namespace OS {
class ICriticalSection;
}
namespace PDF {
class CStorage;
}

class ITrustedIdentities {
 public:
  virtual int32_t GetCount() = 0;
  // The certificate at a 0-based index, with one reference added (through the first argument:
  // the certificate type belongs to the cryptography layer, which callers include).
  virtual void GetAt(ISmartPtr<CCryptoCert>& cert, int32_t index) = 0;
  virtual void Add(CCryptoCert* cert) = 0;
  virtual void Remove(CCryptoCert* cert) = 0;
  // Whether the certificate is in the store or its chain ends in a stored one.
  virtual bool IsTrusted(CCryptoCert* cert) = 0;
  // The whole list as a resource storage, one entry per certificate.
  virtual void Load(ISequentialStream* stream) = 0;
  virtual void Save(ISequentialStream* stream) = 0;

 protected:
  ~ITrustedIdentities() = default;
};

// Certificates are kept in insertion order and told apart by the MD5 digest of their DER element
// (bytes after it do not count).
// The saved form is a storage with one entry per certificate, named from its position and
// subject; loading adds every certificate of a storage or, on any error, none.
class CTrustedIdentities final : public ITrustedIdentities {
 public:
  CTrustedIdentities();
  ~CTrustedIdentities();
  CTrustedIdentities(const CTrustedIdentities&) = delete;
  CTrustedIdentities& operator=(const CTrustedIdentities&) = delete;

  int32_t GetCount() override;
  void GetAt(ISmartPtr<CCryptoCert>& cert, int32_t index) override;
  void Add(CCryptoCert* cert) override;
  void Remove(CCryptoCert* cert) override;
  bool IsTrusted(CCryptoCert* cert) override;
  void Load(ISequentialStream* stream) override;
  void Save(ISequentialStream* stream) override;

 private:
  using FolderSet = std::set<const void*, std::less<const void*>, tq_allocator<const void*>>;
  struct Entry {
    ISmartPtr<CCryptoCert> cert;
    AString key;  // MD5 of the DER bytes
  };

  // The certificate argument of Add and Remove.
  static CCryptoCert* CheckArgument(CCryptoCert* cert);
  bool Contains(const AString& key) const;
  // Appends the valid certificates of the folder and its subfolders to `loaded`, each with the
  // position its saved name gives; folder objects already in `visited` are not read again.
  void ReadFolder(PDF::CStorage& storage, const WString& path, int depth,
                  tq_vector<std::pair<uint64_t, Entry>>& loaded, FolderSet& visited);

  tq_vector<Entry> m_entries;
  // Held by every operation for its whole run.
  OS::ICriticalSection* m_lock = nullptr;
};

}  // namespace TQ
