#include "samples/security_options.h"

#include <cstring>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/foundation/memory/byte_buffer.h"
#include "engine/os/system_tools.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/doc_security.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/text_string.h"
#include "engine/security/handlers/crypto_filter.h"
#include "engine/security/handlers/password_security.h"

namespace TQ {
namespace Sample {

namespace {

// The password of the command line, wiped when the program ends.
struct CKeptPassword {
  ~CKeptPassword() { SecureWipe(text); }
  WString text;
  bool given = false;
};

CKeptPassword& KeptPassword() {
  static CKeptPassword password;
  return password;
}

// A password argument as UTF-16. The argument's own bytes and the conversion's temporary are
// wiped, so that no copy of the password stays behind in the process.
WString TakeSecret(char* argument) {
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

constexpr Permission kPermissions[] = {
    {"print", PDF::PermissionPrint},       {"modify", PDF::PermissionModify},
    {"copy", PDF::PermissionCopy},         {"annotate", PDF::PermissionAnnotate},
    {"fill", PDF::PermissionFillForms},    {"extract", PDF::PermissionExtract},
    {"assemble", PDF::PermissionAssemble}, {"print-high", PDF::PermissionPrintHigh},
};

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

PDF::IPasswordSecurity* PasswordSecurity(PDF::CDom& dom) {
  auto* security = dynamic_cast<PDF::IPasswordSecurity*>(dom.GetSecurity().GetStandardSecurity());
  if (!security) ThrowEngineError(ErrorDocSecurity);
  return security;
}

}  // namespace

bool TakePasswordOption(int& argc, char** argv) {
  int out = 2;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--password") != 0) {
      argv[out++] = argv[i];
      continue;
    }
    if (i + 1 >= argc || KeptPassword().given) return false;
    KeptPassword().text = TakeSecret(argv[++i]);
    KeptPassword().given = true;
  }
  argc = out;
  return true;
}

ISmartPtr<PDF::CDoc> OpenProtectedFile(const char* path) {
  ISmartPtr<PDF::CDoc> doc = PDF::CDoc::CreateNew();
  // A memory limit of 0: the file stays open as the document's source and is read as needed.
  const WString wide = OS::CSystemTools::Instance()->MultiByteToWide(path, -1, OS::CodePageUtf8);
  doc->OpenFile(wide.c_str(), 0);
  PDF::CDom& dom = doc->GetDom();
  if (dom.GetSecurity().GetDetectedKind() != PDF::SecurityPassword) return doc;
  PDF::IPasswordSecurity* security = PasswordSecurity(dom);
  const CKeptPassword& password = KeptPassword();
  if (!password.given) {
    // Files that only restrict what may be done open without a password: the empty password
    // may be the owner's as well as the user's.
    security->SetOwnerPassword(u"");
    security->SetUserPassword(u"");
    return doc;
  }
  // The owner password opens with full access; when it is also the user password, both are
  // known and the file can be saved again with the same security.
  const bool owner = security->SetOwnerPassword(password.text.c_str());
  const bool user = security->SetUserPassword(password.text.c_str());
  if (!owner && !user) ThrowEngineError(ErrorDocSecurity);
  // An owner password with an empty user password: both known, a save can write the security
  // anew (revision 6 with fresh salts for a file of revision 5) instead of keeping the old one.
  if (owner && !user) security->SetUserPassword(u"");
  return doc;
}

SecurityChoice::~SecurityChoice() {
  SecureWipe(userPassword);
  SecureWipe(ownerPassword);
}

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
    if (choice.action != 1) return false;
  } else if (std::strcmp(option, "--user-password") == 0 && !choice.hasUser) {
    choice.userPassword = TakeSecret(argv[i + 1]);
    choice.hasUser = true;
  } else if (std::strcmp(option, "--owner-password") == 0 && !choice.hasOwner) {
    choice.ownerPassword = TakeSecret(argv[i + 1]);
    choice.hasOwner = true;
  } else if (std::strcmp(option, "--deny") == 0) {
    if (!ParseDenied(value, choice.denied)) return false;
  } else {
    return false;
  }
  ++i;
  return true;
}

bool IsCompleteChoice(const SecurityChoice& choice) {
  if (choice.action == 1) return choice.hasUser && choice.hasOwner;
  return !choice.hasUser && !choice.hasOwner && choice.denied == 0;
}

void ApplySecurityChoice(PDF::CDom& dom, const SecurityChoice& choice) {
  if (choice.action == 0) return;
  PDF::CDocSecurity& security = dom.GetSecurity();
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
  password->SetPermissions(PDF::PermissionAll & ~choice.denied);
}

}  // namespace Sample
}  // namespace TQ
