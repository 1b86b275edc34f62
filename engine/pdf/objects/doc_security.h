#pragma once
// The security state of a document: which kind of encryption its trailer announces and the
// handler that decrypts it. Until the security handlers exist, an encrypted file is refused
// at detection, so that no still-encrypted bytes ever reach a caller as if they were plain.

#include <cstdint>

namespace TQ {
namespace PDF {

class IDictionary;

class CDocSecurity {
 public:
  enum Kind : int32_t {
    KindNone = 0,
    KindCustomPending = 1,
    KindPassword = 2,
    KindPublicKey = 3,
    KindCustom = 4
  };

  // Reads the trailer's Encrypt entry: none gives KindNone. An Encrypt entry raises
  // ErrorDocSecurity: no handler can decrypt it yet.
  void Detect(IDictionary* trailer);
  // Drops the handler and the pending state before the document shows another revision.
  void Reset() { m_kind = KindNone; }
  int32_t GetKind() const { return m_kind; }

 private:
  int32_t m_kind = KindNone;
};

}  // namespace PDF
}  // namespace TQ
