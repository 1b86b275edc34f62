#include "engine/foundation/text/css_keyword_map.h"

namespace TQ {

// clang-format off
// Sized by its rows: a row too many or too few no longer matches the declaration.
const CssKeywordRow CssKeywordTable[] = {
    // 0: general values and length units
    {"normal", 0, 0}, {"auto", 0, 1}, {"none", 0, 2}, {"inherit", 0, 3}, {"initial", 0, 4},
    {"transparent", 0, 5}, {"medium", 0, 6}, {"cm", 0, 10}, {"mm", 0, 11}, {"in", 0, 12},
    {"px", 0, 13}, {"pt", 0, 14}, {"pc", 0, 15}, {"em", 0, 16}, {"ex", 0, 17},
    // 1: colour names, coded as 0xRRGGBB
    {"black", 1, 0x000000}, {"silver", 1, 0xC0C0C0}, {"gray", 1, 0x808080}, {"grey", 1, 0x808080},
    {"white", 1, 0xFFFFFF}, {"maroon", 1, 0x800000}, {"red", 1, 0xFF0000}, {"purple", 1, 0x800080},
    {"fuchsia", 1, 0xFF00FF}, {"green", 1, 0x008000}, {"lime", 1, 0x00FF00}, {"olive", 1, 0x808000},
    {"yellow", 1, 0xFFFF00}, {"navy", 1, 0x000080}, {"blue", 1, 0x0000FF}, {"teal", 1, 0x008080},
    {"aqua", 1, 0x00FFFF}, {"orange", 1, 0xFFA500},
    // 2: border widths
    {"thin", 2, 1}, {"thick", 2, 5},
    // 3: border styles
    {"hidden", 3, 1}, {"inset", 3, 2}, {"groove", 3, 3}, {"outset", 3, 4}, {"ridge", 3, 5},
    {"dotted", 3, 6}, {"dashed", 3, 7}, {"solid", 3, 8}, {"double", 3, 9},
    // 4: generic font families
    {"serif", 4, 0}, {"sans-serif", 4, 1}, {"cursive", 4, 2}, {"fantasy", 4, 3}, {"monospace", 4, 4},
    // 5: font sizes; an absolute size is coded as its size in points
    {"larger", 5, 0}, {"smaller", 5, 1}, {"xx-small", 5, 9}, {"x-small", 5, 10}, {"small", 5, 12},
    {"large", 5, 18}, {"x-large", 5, 24}, {"xx-large", 5, 32},
    // 6: font styles
    {"oblique", 6, 1}, {"italic", 6, 2},
    // 7: font weights
    {"bold", 7, 0}, {"bolder", 7, 1}, {"lighter", 7, 2},
    // 8: font stretch
    {"ultra-condensed", 8, 1}, {"extra-condensed", 8, 2}, {"condensed", 8, 3},
    {"semi-condensed", 8, 4}, {"semi-expanded", 8, 6}, {"expanded", 8, 7},
    {"extra-expanded", 8, 8}, {"ultra-expanded", 8, 9},
    // 9: list-style types
    {"circle", 9, 1}, {"disc", 9, 2}, {"square", 9, 3}, {"decimal", 9, 4},
    {"decimal-leading-zero", 9, 5}, {"lower-roman", 9, 6}, {"upper-roman", 9, 7},
    {"georgian", 9, 8}, {"armenian", 9, 9}, {"lower-latin", 9, 10}, {"lower-alpha", 9, 10},
    {"upper-latin", 9, 11}, {"upper-alpha", 9, 11}, {"lower-greek", 9, 12},
    // 10: text decorations
    {"underline", 10, 0}, {"overline", 10, 1}, {"line-through", 10, 2}, {"blink", 10, 3},
    // 11: page breaks
    {"always", 11, 1}, {"avoid", 11, 2},
    // 12: system fonts
    {"caption", 12, 0}, {"icon", 12, 1}, {"menu", 12, 2}, {"message-box", 12, 3},
    {"small-caption", 12, 4}, {"status-bar", 12, 5},
    // 13: list-style positions
    {"inside", 13, 0}, {"outside", 13, 1},
    // 14: display
    {"inline", 14, 1}, {"block", 14, 2}, {"list-item", 14, 3}, {"inline-block", 14, 4},
    {"table", 14, 5}, {"inline-table", 14, 6}, {"table-row-group", 14, 7},
    {"table-header-group", 14, 8}, {"table-footer-group", 14, 9}, {"table-row", 14, 10},
    {"table-column-group", 14, 11}, {"table-column", 14, 12}, {"table-cell", 14, 13},
    {"table-caption", 14, 14},
    // 15: border collapsing
    {"collapse", 15, 0}, {"separate", 15, 1},
    // 16: positioning
    {"absolute", 16, 0}, {"fixed", 16, 1}, {"relative", 16, 2}, {"static", 16, 3},
    // 17: white-space handling
    {"nowrap", 17, 1}, {"pre", 17, 2}, {"pre-line", 17, 2}, {"pre-wrap", 17, 2},
    // 18: text transforms
    {"capitalize", 18, 1}, {"uppercase", 18, 2}, {"lowercase", 18, 3},
    // 19: background repetition
    {"no-repeat", 19, 0}, {"repeat", 19, 1}, {"repeat-x", 19, 2}, {"repeat-y", 19, 3},
    // 20: horizontal alignment
    {"left", 20, 1}, {"center", 20, 2}, {"right", 20, 3}, {"justify", 20, 4},
    // 21: vertical alignment
    {"top", 21, 4}, {"middle", 21, 5}, {"bottom", 21, 6}, {"baseline", 21, 7}, {"sub", 21, 8},
    {"super", 21, 9}, {"text-top", 21, 10}, {"text-bottom", 21, 11},
};
// clang-format on

namespace {

CssKeywordMapType BuildCssKeywordMap() {
  CssKeywordMapType map;
  // emplace keeps the first row of a keyword, should one ever be listed twice.
  for (const CssKeywordRow& row : CssKeywordTable)
    map.emplace(row.keyword, std::make_pair(row.kind, row.code));
  return map;
}

}  // namespace

const CssKeywordMapType& CssKeywordMap() {
  static const CssKeywordMapType map = BuildCssKeywordMap();
  return map;
}

}  // namespace TQ
