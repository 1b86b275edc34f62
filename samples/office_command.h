#pragma once
// The host's commands for password-protected Office files.

namespace TQ {
namespace Sample {

// office info FILE [--password PW]: one JSON line with the file's kind (zip, protected-standard,
// protected-agile, other), its cipher, hash, key bits and spin count and, with a password,
// whether it opens the file; then the package's property lines.
// office decrypt FILE --password PW -o OUT: writes the decrypted package; exit 1 on a wrong
// password or a file that is refused.
int RunOffice(int argc, char** argv);

}  // namespace Sample
}  // namespace TQ
