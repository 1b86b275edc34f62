#pragma once
// URI helpers over the URL library. Texts are UTF-8.

#include <string>

namespace TQ::Platform {

// The canonical form of an absolute URI (scheme and host in lower case, a path of at least "/",
// characters outside the URI syntax percent-escaped); false when the text is no absolute URI.
bool CanonicalizeUri(const std::string& uri, std::string& canonical);

// Percent-escapes every byte but letters, digits and "-._~".
std::string EscapeUriComponent(const std::string& text);

// Decodes percent-escapes.
std::string UnescapeUriComponent(const std::string& text);

}  // namespace TQ::Platform
