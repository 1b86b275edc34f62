#pragma once
// The host's "paginate" command: an HTML, XHTML, FictionBook or plain-text file laid out into
// pages of rich content, reported page by page.

namespace TQ::Sample {

// `argv` is the program's (argv[1] the command): paginate FILE.html|.xhtml|.fb2|.txt
// [--page a4|letter|WxH] [--margins T,R,B,L] [--columns N] [--font FAMILY] [--size PT] [--png DIR --dpi N].
// Prints one JSON line per page, {"page", "width", "height", "words", "text", "regions", "links",
// "anchors"} (pages count from 1, points from the page's top left), then one {"outline"} line per
// outline entry; --png writes DIR/page-N.png. Returns 0, 1 for an engine error or an unreadable
// file, 2 for wrong usage.
int RunPaginate(int argc, char** argv);

}  // namespace TQ::Sample
