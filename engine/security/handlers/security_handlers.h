#pragma once
// Makes the security library's handlers available to the documents: until this has run once,
// a document refuses every encrypted file as undecryptable.

namespace TQ {
namespace PDF {

// Installs the password, public-key and custom handlers for every document of the process;
// further calls do nothing.
void InstallSecurityHandlers();

}  // namespace PDF
}  // namespace TQ
