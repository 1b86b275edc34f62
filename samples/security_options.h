#pragma once
// The host's password and encryption options: "--password PW" and the certificate that opens
// public-key files ("--pfx FILE --pfx-password PW", or "--cert C.der --key K.pem") for every
// command that opens a file, and the save command's "--encrypt METHOD --user-password U
// --owner-password O [--deny LIST]", "--encrypt-for CERT[:DENY]... [--encrypt METHOD]" and
// "--decrypt". Passwords are never printed.

#include <string>
#include <vector>

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace PDF {
class CDom;
class CDoc;
}

namespace Sample {

// Every PEM block with the label ("CERTIFICATE") decoded, or the bytes as one DER block when
// they hold none. ErrorInvalidFormat for a block without its end line.
std::vector<std::string> PemBlocks(const std::string& bytes, const char* label);

// Takes "--password PW", "--pfx FILE", "--pfx-password PW", "--cert FILE" and "--key FILE" out
// of the arguments after the command and keeps them for the files opened later; the password
// arguments' bytes are wiped. False when an option has no value or comes twice, or when the
// certificate options do not go together (--pfx with or without its password, or --cert with
// --key).
bool TakePasswordOption(int& argc, char** argv);

// Opens a file as a document object; an encrypted one is unlocked with the kept password (tried as the owner
// password, then as the user password) or, without one, with the empty user password. A
// password that opens neither way raises ErrorDocSecurity. A public-key file is opened with
// the kept certificate and key; one that is no recipient of it raises ErrorDocSecurity.
ISmartPtr<PDF::CDoc> OpenProtectedFile(const char* path);

struct SecurityChoice {
  // Wipes the passwords.
  ~SecurityChoice();

  // 0 keep the file's security, 1 encrypt anew, 2 decrypt.
  int action = 0;
  int algorithm = 0;
  int bits = 0;
  WString userPassword;
  WString ownerPassword;
  unsigned denied = 0;
  bool hasUser = false;
  bool hasOwner = false;
  // --encrypt-for: certificate files (DER or PEM) with the permissions each is denied.
  struct Recipient {
    AString path;
    unsigned denied = 0;
  };
  tq_vector<Recipient> recipients;
};

// One option of the save command at argv[i] (moving i past its value); false for an option
// that is not one of these or a value that is not valid. A password's argument is wiped once
// taken.
bool ParseSecurityOption(int argc, char** argv, int& i, SecurityChoice& choice);
// Whether the options make sense together: --encrypt needs both passwords or recipients,
// --deny and the passwords need --encrypt and no recipients, and --decrypt goes alone.
bool IsCompleteChoice(const SecurityChoice& choice);
// Chooses the security the next save writes: with recipients, public-key security (AES-256
// unless --encrypt says otherwise) with one envelope for each distinct denied list; a recipient
// denied nothing gets full access.
void ApplySecurityChoice(PDF::CDom& dom, const SecurityChoice& choice);

}  // namespace Sample
}  // namespace TQ
