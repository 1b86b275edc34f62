#pragma once
// What password and public-key security have in common, as the application sees it.

#include <cstdint>

namespace TQ {
namespace PDF {

// Permission bits of the P entry, and the engine's own full-access flag (reserved in files).
enum SecurityPermission : uint32_t {
  PermissionFullAccess = 0x2,
  PermissionPrint = 0x4,
  PermissionModify = 0x8,
  PermissionCopy = 0x10,
  PermissionAnnotate = 0x20,
  PermissionFillForms = 0x100,
  PermissionExtract = 0x200,
  PermissionAssemble = 0x400,
  PermissionPrintHigh = 0x800,
  PermissionAll = 0xF3C,
};

class IStandardSecurity {
 public:
  virtual bool HasFullAccess() const = 0;
  // 0 none, 1 RC4, 2 AES.
  virtual int32_t GetAlgorithm() const = 0;
  // Only for new handlers (ErrorInvalidUse otherwise); 1 or 2, else ErrorInvalidParam.
  virtual void SetAlgorithm(int32_t algorithm) = 0;
  // Bits.
  virtual int32_t GetKeyLength() const = 0;
  // 40, 128, 256, 384 or 512 (else ErrorInvalidParam), fitting the algorithm: 40 only with RC4,
  // more than 128 only with AES (which then uses 256), else ErrorInvalidUse.
  virtual void SetKeyLength(int32_t bits) = 0;
  // The granted permission bits (PermissionAll at most).
  virtual uint32_t GetPermissions() const = 0;
  // ErrorDocSecurity for a handler read from a file without full access.
  virtual void SetPermissions(uint32_t permissions) = 0;
  // Whether the document's metadata stream is encrypted too.
  virtual bool GetEncryptMetadata() const = 0;
  // Only for new handlers (ErrorInvalidUse otherwise).
  virtual void SetEncryptMetadata(bool encrypt) = 0;

 protected:
  ~IStandardSecurity() = default;
};

}  // namespace PDF
}  // namespace TQ
