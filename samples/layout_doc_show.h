#pragma once
// orvane layout-doc show PKG [--render PAGES -r DPI -o OUT%d.png] [--steps N]: the layout package
// opened (source, layout and provider); one JSON line per layout page {"page", "width",
// "height", "placeholders": [{"pg", "rc", "mx", "ref"}], "links"}, then one line with the
// bookmarks, the outline and the layers. --render draws pages PAGES ("2" or "1-3") through the
// layout viewable at DPI (96) into OUT, "%d" the page number; --steps N draws progressively and
// reports the number of steps each page took.

#include <cstdint>

namespace TQ {
namespace Layout {
class CLayoutDocument;
}

namespace Sample {

// argv[2] is "show". 0 done, 1 engine error, 2 wrong usage.
int RunLayoutDocShow(int argc, char** argv);

// One JSON line for layout page `index` (0-based), as `show` and `make` print them.
void PrintLayoutPage(Layout::CLayoutDocument* layout, uint32_t index);

}  // namespace Sample
}  // namespace TQ
