#pragma once
// The host's password and encryption options: "--password PW" for every command that opens a
// file, and the save command's "--encrypt METHOD --user-password U --owner-password O
// [--deny LIST]" and "--decrypt". Passwords are never printed.

#include "engine/foundation/memory/allocator.h"
#include "engine/foundation/memory/ref_object.h"

namespace TQ {
namespace PDF {
class CDom;
class CDoc;
}

namespace Sample {

// Takes "--password PW" out of the arguments after the command and keeps the password for the
// files opened later; the argument's bytes are wiped. False when the option has no value or
// comes twice.
bool TakePasswordOption(int& argc, char** argv);

// Opens a file as a document object; an encrypted one is unlocked with the kept password (tried as the owner
// password, then as the user password) or, without one, with the empty user password. A
// password that opens neither way raises ErrorDocSecurity.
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
};

// One option of the save command at argv[i] (moving i past its value); false for an option
// that is not one of these or a value that is not valid. A password's argument is wiped once
// taken.
bool ParseSecurityOption(int argc, char** argv, int& i, SecurityChoice& choice);
// Whether the options make sense together: --encrypt needs both passwords, --deny and the
// passwords need --encrypt, and --decrypt goes alone.
bool IsCompleteChoice(const SecurityChoice& choice);
// Chooses the security the next save writes.
void ApplySecurityChoice(PDF::CDom& dom, const SecurityChoice& choice);

}  // namespace Sample
}  // namespace TQ
