#pragma once
// The built-in stylesheets every layout starts from, added before any sheet of the document so
// that a document rule of the same specificity wins.

namespace TQ::XHTML {

// HTML, XHTML and MOBI markup.
extern const char kHtmlUserAgentSheet[];
// FictionBook books.
extern const char kFictionBookUserAgentSheet[];
// Added after the HTML sheet by XHTML fragment imports: the body keeps no margin.
extern const char kFragmentUserAgentSheet[];

}  // namespace TQ::XHTML
