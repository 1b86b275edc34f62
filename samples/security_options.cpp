/*
 * Collects passwords, certificate paths and encryption choices from the command line and applies
 * them to PDF documents as they are opened or prepared for saving. TakePasswordOption moves the
 * opening options out of argv into function-local statics that OpenProtectedFile reads, so it has
 * to run before the first protected file is opened. The save options share none of that state:
 * ParseSecurityOption fills a SecurityChoice one option at a time, IsCompleteChoice judges the
 * combination, and ApplySecurityChoice passes it to the document's security object. Bad options
 * come back as false, while file and security failures are raised as engine errors.
 */
#include "samples/security_options.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/byte_buffer.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/streams/smart_stream.h"
#include "engine/foundation/text/base64.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/doc_security.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/text_string.h"
#include "engine/security/crypto/crypto_cert.h"
#include "engine/security/crypto/crypto_key.h"
#include "engine/security/crypto/x509.h"
#include "engine/security/handlers/crypto_filter.h"
#include "engine/security/handlers/password_security.h"
#include "engine/security/handlers/pki_security.h"

namespace TQ {
namespace Sample {

namespace {

// The password of the command line, wiped when the program ends.
struct CKeptPassword {
  ~CKeptPassword() { SecureWipe(text); }
  WString text;
  // Kept apart from the text because an empty password is a valid one: "--password" followed by an
  // empty argument sets given and leaves text empty.
  bool given = false;
};

CKeptPassword& KeptPassword() {
  static CKeptPassword password;
  return password;
}

// The certificate options of the command line.
struct CKeptCertificate {
  // Paths only; the files are read when a document needs them. An empty path means the option was
  // not given, which is why TakePasswordOption refuses empty values.
  std::string pfx, cert, key;
  CKeptPassword pfxPassword;
};

CKeptCertificate& KeptCertificate() {
  static CKeptCertificate certificate;
  return certificate;
}

// The whole file as a stream; ErrorPathNotFound when it cannot be read.
ISmartPtr<IStream> FileStream(const char* path) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) ThrowEngineError(ErrorPathNotFound);
  ISmartPtr<CSmartStream> stream = CSmartStream::Create();
  char buffer[16384];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
    stream->Write(buffer, static_cast<uint32_t>(n));
  std::fclose(file);
  // The writes leave the position at the end, while the readers of this stream expect the file
  // from its first byte.
  stream->Rewind();
  return ISmartPtr<IStream>(stream);
}

// The certificate of the command line with its private key, or null without one.
ISmartPtr<CCryptoCert> KeptCertificateObject() {
  const CKeptCertificate& kept = KeptCertificate();
  ISmartPtr<CCryptoCert> cert = CCryptoCert::Create();
  if (!kept.pfx.empty()) {
    cert->LoadPfx(FileStream(kept.pfx.c_str()).Get(),
                  kept.pfxPassword.given ? kept.pfxPassword.text.c_str() : nullptr);
    return cert;
  }
  // The key path needs no test of its own, since TakePasswordOption accepts --cert and --key only
  // as a pair.
  if (kept.cert.empty()) return nullptr;
  cert->LoadEncoded(FileStream(kept.cert.c_str()).Get());
  ISmartPtr<CCryptoKey> key = CCryptoKey::Create();
  key->LoadPem(FileStream(kept.key.c_str()).Get());
  cert->SetPrivateKey(key.Get());
  return cert;
}

// A recipient's certificate file, DER or PEM; a file that is neither is named on the way out.
ISmartPtr<CCryptoCert> RecipientCertificate(const char* path) {
  ISmartPtr<IStream> file = FileStream(path);
  std::string bytes(static_cast<size_t>(file->GetSize()), '\0');
  if (!bytes.empty()) file->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
  std::string der;
  try {
    // A file without PEM markers comes back unchanged as the single element, so index 0 exists for
    // DER too. Of several PEM certificates only the first is used. A block that cannot be decoded
    // leaves der empty, and the parse below decides.
    der = PemBlocks(bytes, "CERTIFICATE")[0];
  } catch (const IException&) {
  }
  // This parse only checks the bytes, so that the message can name the file; the certificate
  // object loads them again from a stream of its own.
  Encoders::CX509 parsed;
  if (!parsed.LoadDer(der.data(), der.size())) {
    std::fprintf(stderr, "orvane: %s is no certificate (DER or PEM)\n", path);
    ThrowEngineError(ErrorInvalidFormat);
  }
  ISmartPtr<CSmartStream> stream = CSmartStream::Create();
  stream->Write(der.data(), static_cast<uint32_t>(der.size()));
  stream->Rewind();
  ISmartPtr<CCryptoCert> cert = CCryptoCert::Create();
  cert->LoadEncoded(stream.Get());
  return cert;
}

// A password argument as UTF-16. The argument's own bytes and the conversion's temporary are
// wiped, so that no copy of the password stays behind in the process.
WString TakeSecret(char* argument) {
  // The length has to be taken before the wipe, which needs it and destroys the text. After this
  // call the argument can no longer be read as the password.
  const size_t n = std::strlen(argument);
  AString bytes(argument, n);
  WString text = PDF::Utf8ToWide(bytes);
  SecureWipe(bytes);
  SecureWipe(argument, n);
  return text;
}

struct Permission {
  const char* name;
  uint32_t bit;
};

// The words that --deny and the list after --encrypt-for accept. They are compared exactly, so
// "Print" is unknown.
constexpr Permission kPermissions[] = {
    {"print", PDF::PermissionPrint},       {"modify", PDF::PermissionModify},
    {"copy", PDF::PermissionCopy},         {"annotate", PDF::PermissionAnnotate},
    {"fill", PDF::PermissionFillForms},    {"extract", PDF::PermissionExtract},
    {"assemble", PDF::PermissionAssemble}, {"print-high", PDF::PermissionPrintHigh},
};

// Adds the bits of a comma-separated list to denied, keeping those already there. Each item must
// be known, so "print," fails: after the comma start is 6, equal to the size, and the loop runs
// once more with an empty item. Bits found before an unknown item stay set, so the caller must
// discard denied when this returns false.
bool ParseDenied(const char* list, unsigned& denied) {
  std::string rest(list);
  if (rest.empty()) return false;
  size_t start = 0;
  while (start <= rest.size()) {
    const size_t end = rest.find(',', start);
    const std::string item = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
    bool known = false;
    for (const Permission& permission : kPermissions) {
      if (item == permission.name) {
        denied |= permission.bit;
        known = true;
      }
    }
    if (!known) return false;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return true;
}

// Never returns null. The document must have been detected as password-protected, or given
// SecurityPassword through SetSecurity, before this is called; any other handler raises
// ErrorDocSecurity.
PDF::IPasswordSecurity* PasswordSecurity(PDF::CDom& dom) {
  auto* security = dynamic_cast<PDF::IPasswordSecurity*>(dom.GetSecurity().GetStandardSecurity());
  if (!security) ThrowEngineError(ErrorDocSecurity);
  return security;
}

}  // namespace

bool TakePasswordOption(int& argc, char** argv) {
  CKeptCertificate& certificate = KeptCertificate();
  // The next free slot for an argument that stays; slots 0 and 1, the program and the command, are
  // left alone. With "orvane save --password x in.pdf out.pdf", in.pdf moves to slot 2, out.pdf to
  // slot 3, and argc drops from 6 to 4. On a false return argc is unchanged though argv may
  // already be partly shifted.
  int out = 2;
  for (int i = 2; i < argc; ++i) {
    const bool password = std::strcmp(argv[i], "--password") == 0;
    const bool pfxPassword = std::strcmp(argv[i], "--pfx-password") == 0;
    std::string* path = nullptr;
    if (std::strcmp(argv[i], "--pfx") == 0) {
      path = &certificate.pfx;
    } else if (std::strcmp(argv[i], "--cert") == 0) {
      path = &certificate.cert;
    } else if (std::strcmp(argv[i], "--key") == 0) {
      path = &certificate.key;
    } else if (!password && !pfxPassword) {
      argv[out++] = argv[i];
      continue;
    }
    if (i + 1 >= argc) return false;
    if (path) {
      if (!path->empty() || !*argv[i + 1]) return false;
      *path = argv[++i];
      continue;
    }
    CKeptPassword& kept = password ? KeptPassword() : certificate.pfxPassword;
    if (kept.given) return false;
    kept.text = TakeSecret(argv[++i]);
    kept.given = true;
  }
  argc = out;
  // These combinations can be judged only after the loop, because the options may come in any
  // order. A PFX password needs its PFX file, the PFX and the certificate pair exclude each other,
  // and a certificate and its key come together.
  if (certificate.pfxPassword.given && certificate.pfx.empty()) return false;
  if (!certificate.pfx.empty() && !certificate.cert.empty()) return false;
  if (certificate.cert.empty() != certificate.key.empty()) return false;
  return true;
}

ISmartPtr<PDF::CDoc> OpenProtectedFile(const char* path) {
  ISmartPtr<PDF::CDoc> doc = PDF::CDoc::CreateNew();
  // A memory limit of 0: the file stays open as the document's source and is read as needed.
  const WString wide = OS::CSystemTools::Instance()->MultiByteToWide(path, -1, OS::CodePageUtf8);
  doc->OpenFile(wide.c_str(), 0);
  PDF::CDom& dom = doc->GetDom();
  if (dom.GetSecurity().GetDetectedKind() == PDF::SecurityPublicKey) {
    ISmartPtr<CCryptoCert> cert = KeptCertificateObject();
    // Without a certificate the file stays locked: reading its objects raises ErrorDocSecurity.
    if (!cert) return doc;
    auto* security = dynamic_cast<PDF::IPKISecurity*>(dom.GetSecurity().GetStandardSecurity());
    if (!security || !security->OpenWithCertificate(cert.Get(), nullptr)) ThrowEngineError(ErrorDocSecurity);
    return doc;
  }
  // Only password security is left to unlock here; a document of any other detected kind is
  // returned as it was opened.
  if (dom.GetSecurity().GetDetectedKind() != PDF::SecurityPassword) return doc;
  PDF::IPasswordSecurity* security = PasswordSecurity(dom);
  const CKeptPassword& password = KeptPassword();
  if (!password.given) {
    // Files that only restrict what may be done open without a password: the empty password
    // may be the owner's as well as the user's.
    security->SetOwnerPassword(u"");
    // Neither result is checked, so the document is returned even when it needs a real password. A
    // password that was given and does not fit raises an error below.
    security->SetUserPassword(u"");
    return doc;
  }
  // The owner password opens with full access; when it is also the user password, both are
  // known and the file can be saved again with the same security.
  const bool owner = security->SetOwnerPassword(password.text.c_str());
  // Both calls are made in full before the test, so a match as owner does not skip the attempt as
  // user.
  const bool user = security->SetUserPassword(password.text.c_str());
  if (!owner && !user) ThrowEngineError(ErrorDocSecurity);
  // An owner password with an empty user password: both known, a save can write the security
  // anew (revision 6 with fresh salts for a file of revision 5) instead of keeping the old one.
  if (owner && !user) security->SetUserPassword(u"");
  return doc;
}

// The result always has at least one element, which lets callers take the first without a test.
// Blocks are returned in file order, and text outside them is ignored.
std::vector<std::string> PemBlocks(const std::string& bytes, const char* label) {
  const std::string begin = std::string("-----BEGIN ") + label + "-----";
  std::vector<std::string> blocks;
  size_t start = bytes.find(begin);
  if (start == std::string::npos) return {bytes};
  while (start != std::string::npos) {
    const size_t body = start + begin.size();
    // Any end marker closes the block; its label is not compared.
    const size_t end = bytes.find("-----END", body);
    if (end == std::string::npos) ThrowEngineError(ErrorInvalidFormat);
    std::string text;
    for (size_t i = body; i < end; ++i)
      if (bytes[i] != '\n' && bytes[i] != '\r' && bytes[i] != ' ') text += bytes[i];
    ISmartPtr<CMemoryStream> der = Base64DecodeToMemoryStream(text.data(), text.size());
    std::string out(static_cast<size_t>(der->GetSize()), '\0');
    der->Rewind();
    if (!out.empty()) der->Read(out.data(), static_cast<uint32_t>(out.size()));
    blocks.push_back(out);
    start = bytes.find(begin, end);
  }
  return blocks;
}

// The passwords last only as long as the choice, so it has to live until ApplySecurityChoice has
// handed them over.
SecurityChoice::~SecurityChoice() {
  SecureWipe(userPassword);
  SecureWipe(ownerPassword);
}

// On success i rests on the last argument used, for a caller whose loop then steps past it:
// "--encrypt aes-256" at 4 and 5 leaves i at 5, while --decrypt, which has no value, leaves it
// unchanged.
bool ParseSecurityOption(int argc, char** argv, int& i, SecurityChoice& choice) {
  const char* option = argv[i];
  const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
  if (std::strcmp(option, "--decrypt") == 0) {
    if (choice.action != 0) return false;
    choice.action = 2;
    return true;
  }
  if (!value) return false;
  if (std::strcmp(option, "--encrypt") == 0) {
    // The action doubles as the mark that a method was chosen, so a second --encrypt, or --encrypt
    // together with --decrypt, is refused in either order.
    if (choice.action != 0) return false;
    struct Method {
      const char* name;
      int algorithm;
      int bits;
    };
    static const Method kMethods[] = {
        {"rc4-40", PDF::CryptRC4, 40},
        {"rc4-128", PDF::CryptRC4, 128},
        {"aes-128", PDF::CryptAES, 128},
        {"aes-256", PDF::CryptAES, 256},
    };
    for (const Method& method : kMethods) {
      if (std::strcmp(value, method.name) == 0) {
        choice.action = 1;
        choice.algorithm = method.algorithm;
        choice.bits = method.bits;
      }
    }
    // The action was 0 on entry, so anything but 1 here means that no method name matched.
    if (choice.action != 1) return false;
  } else if (std::strcmp(option, "--user-password") == 0 && !choice.hasUser) {
    // A repeated password option fails the hasUser or hasOwner test in its condition and ends in
    // the final else, before its value is touched.
    choice.userPassword = TakeSecret(argv[i + 1]);
    choice.hasUser = true;
  } else if (std::strcmp(option, "--owner-password") == 0 && !choice.hasOwner) {
    choice.ownerPassword = TakeSecret(argv[i + 1]);
    choice.hasOwner = true;
  } else if (std::strcmp(option, "--deny") == 0) {
    if (!ParseDenied(value, choice.denied)) return false;
  } else if (std::strcmp(option, "--encrypt-for") == 0) {
    // CERT or CERT:DENY; a path may hold colons itself, so only a valid list after the last
    // one is taken as the denied permissions.
    SecurityChoice::Recipient recipient;
    recipient.path = value;
    const char* colon = std::strrchr(value, ':');
    // A local mask, because a failed ParseDenied may leave bits behind. "bob.cer:print,copy"
    // splits into the path bob.cer and two denied permissions; in "C:\keys\bob.cer" the text after
    // the colon is no valid list, so the whole value stays the path.
    unsigned denied = 0;
    if (colon && ParseDenied(colon + 1, denied)) {
      recipient.path.assign(value, static_cast<size_t>(colon - value));
      recipient.denied = denied;
    }
    if (recipient.path.empty()) return false;
    choice.recipients.push_back(recipient);
  } else {
    return false;
  }
  ++i;
  return true;
}

// Recipients go with action 0 or 1, and their denied permissions belong to each recipient, so a
// general --deny is refused beside them. Without recipients, action 1 needs both passwords, though
// either may be empty, and actions 0 and 2 allow neither passwords nor --deny.
bool IsCompleteChoice(const SecurityChoice& choice) {
  if (!choice.recipients.empty())
    return choice.action != 2 && !choice.hasUser && !choice.hasOwner && choice.denied == 0;
  if (choice.action == 1) return choice.hasUser && choice.hasOwner;
  return !choice.hasUser && !choice.hasOwner && choice.denied == 0;
}

// Expects a choice that IsCompleteChoice accepted. Recipients are handled first because they ask
// for encryption even when the action is still 0.
void ApplySecurityChoice(PDF::CDom& dom, const SecurityChoice& choice) {
  PDF::CDocSecurity& security = dom.GetSecurity();
  if (!choice.recipients.empty()) {
    // The kind has to be set before the handler is fetched, since the cast below only succeeds on
    // a public-key handler.
    security.SetSecurity(PDF::SecurityPublicKey);
    auto* pki = dynamic_cast<PDF::IPKISecurity*>(security.GetStandardSecurity());
    if (!pki) ThrowEngineError(ErrorDocSecurity);
    // Without --encrypt the algorithm and the bits are still 0 and must not reach the handler,
    // which then keeps its own defaults.
    if (choice.action == 1) {
      pki->SetAlgorithm(choice.algorithm);
      pki->SetKeyLength(choice.bits);
    }
    for (const SecurityChoice::Recipient& recipient : choice.recipients) {
      ISmartPtr<CCryptoCert> cert = RecipientCertificate(recipient.path.c_str());
      // Denying nothing adds the full-access bit. Denying only "copy" gives all permissions except
      // copy, and no full access.
      const uint32_t permissions = recipient.denied == 0 ? PDF::PermissionAll | PDF::PermissionFullAccess
                                                         : PDF::PermissionAll & ~recipient.denied;
      pki->AddRecipient(cert.Get(), permissions);
    }
    return;
  }
  if (choice.action == 0) return;
  if (choice.action == 2) {
    security.SetSecurity(PDF::SecurityNone);
    return;
  }
  security.SetSecurity(PDF::SecurityPassword);
  PDF::IPasswordSecurity* password = PasswordSecurity(dom);
  password->SetAlgorithm(choice.algorithm);
  password->SetKeyLength(choice.bits);
  password->SetUserPassword(choice.userPassword.c_str());
  password->SetOwnerPassword(choice.ownerPassword.c_str());
  // The mask lists what is allowed, so the denied bits are removed from the full set; with no
  // --deny it is PermissionAll.
  password->SetPermissions(PDF::PermissionAll & ~choice.denied);
}

}  // namespace Sample
}  // namespace TQ
