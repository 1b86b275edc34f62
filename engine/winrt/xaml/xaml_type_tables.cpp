/*
 * Holds the constant description of the types, members and enumeration values known to markup, and
 * finds rows in it by name. Rows refer to each other by position: a type's base, a member's type
 * and the start of each range are plain indexes. A range ends where the next type's begins, so the
 * type table has one closing row more than there are types. Types are sorted by name length, and
 * an index made at compile time narrows a search to names of equal length; FindMemberRow builds on
 * that search and then scans the owner's range.
 */
#include "engine/winrt/xaml/xaml_type_tables.h"

namespace TQ::pdf_orvane_XamlTypeInfo {

namespace {

// Every row but the terminator has this kind. The rows below must stay ordered by name length,
// shortest first, and the two range columns must not decrease from one row to the next.
constexpr TypeKind M = TypeKind::Metadata;

// Full name, content property, activator, text converter, base, first member, first enumeration
// value, kind, local, system, return-type stub, bindable.
constexpr std::array<XamlTypeRow, kTypeCount + 1> kTypes = {{
    {u"Object", u"", false, false, -1, 0, 0, M, false, true, false, false},
    {u"UInt32", u"", false, false, -1, 0, 0, M, false, true, false, false},
    {u"Boolean", u"", false, false, -1, 0, 0, M, false, true, false, false},
    {u"System.Enum", u"", false, false, 4, 0, 0, M, false, false, false, false},
    {u"System.ValueType", u"", false, false, 0, 0, 0, M, false, false, false, false},
    {u"TQ.UWP.Application", u"", false, false, 0, 0, 0, M, true, false, true, false},
    {u"TQ.UWP.ButtonsDesign", u"", false, false, 0, 0, 0, M, true, false, false, true},
    {u"TQ.UWP.SystemClipboard", u"", false, false, 0, 3, 0, M, true, false, true, false},
    {u"TQ.UWP.Viewer.tool_mode", u"", false, true, 3, 3, 0, M, true, false, false, false},
    {u"TQ.UWP.PDFOrvaneControl", u"", true, false, 14, 3, 17, M, true, false, false, false},
    {u"TQ.UWP.Viewer.ViewerConfig", u"", false, false, 0, 36, 17, M, true, false, true, false},
    {u"TQ.UWP.Viewer.ViewerCanvas", u"", false, false, 0, 36, 17, M, true, false, true, false},
    {u"Windows.UI.Xaml.Media.Brush", u"", false, false, -1, 36, 17, M, false, true, false, false},
    {u"TQ.UWP.Viewer.ViewableDocument", u"", false, false, 0, 36, 17, M, true, false, true, false},
    {u"Windows.UI.Xaml.Controls.UserControl", u"", false, false, -1, 36, 17, M, false, true, false, false},
    {u"TQ.UWP.Viewer.PDFOrvaneControlEvents", u"", false, false, 0, 36, 17, M, true, false, true, false},
    {u"Windows.UI.Xaml.Controls.Primitives.ScrollingIndicatorMode", u"", false, false, -1, 36, 17, M, false,
     true, false, false},
    // The terminator closes the last ranges and is never found by name.
    {u"", u"", false, false, -1, 36, 17, TypeKind::Custom, false, false, false, false},
}};

// Must equal the position of Windows.UI.Xaml.Media.Brush in kTypes, counted from 0. The base
// column above and the type column below use such positions too, some as bare numbers, so moving a
// type row means renumbering them. The first three members belong to TQ.UWP.ButtonsDesign, the
// other 33 to the control.
constexpr int32_t kBrushRow = 12;

// Name, member, type row, target type row, read-only, dependency property, attachable.
constexpr std::array<XamlMemberRow, kMemberCount> kMembers = {{
    {u"Border", MemberId::Border, kBrushRow, -1, false, false, false},
    {u"Foreground", MemberId::Foreground, kBrushRow, -1, false, false, false},
    {u"Background", MemberId::Background, kBrushRow, -1, false, false, false},
    {u"SystemClipboard", MemberId::SystemClipboard, 7, -1, true, false, false},
    {u"ScrollingIndicator", MemberId::ScrollingIndicator, kScrollingIndicatorModeRow, -1, false, false,
     false},
    {u"ScrollingIndicatorAuto", MemberId::ScrollingIndicatorAuto, kBooleanRow, -1, false, false, false},
    {u"TouchForGesturesOnly", MemberId::TouchForGesturesOnly, kBooleanRow, -1, false, false, false},
    {u"EnablePageGesture", MemberId::EnablePageGesture, kBooleanRow, -1, false, false, false},
    {u"EnableAuxiliaryGesture", MemberId::EnableAuxiliaryGesture, kBooleanRow, -1, false, false, false},
    {u"EnableRotateGesture", MemberId::EnableRotateGesture, kBooleanRow, -1, false, false, false},
    {u"EnableScrollGesture", MemberId::EnableScrollGesture, kBooleanRow, -1, false, false, false},
    {u"EnableZoomGesture", MemberId::EnableZoomGesture, kBooleanRow, -1, false, false, false},
    {u"Suspended", MemberId::Suspended, kBooleanRow, -1, false, false, false},
    {u"Application", MemberId::Application, 5, -1, true, false, false},
    {u"Progress", MemberId::Progress, kBrushRow, -1, false, false, false},
    {u"FloatButtonsDesign", MemberId::FloatButtonsDesign, 6, -1, true, false, false},
    {u"ButtonsTimeout", MemberId::ButtonsTimeout, kUInt32Row, -1, false, false, false},
    {u"EnableHistoryButtons", MemberId::EnableHistoryButtons, kBooleanRow, -1, false, false, false},
    {u"EnableMenuButton", MemberId::EnableMenuButton, kBooleanRow, -1, false, false, false},
    {u"EnableFavouritesButton", MemberId::EnableFavouritesButton, kBooleanRow, -1, false, false, false},
    {u"EnableOffshoreButtons", MemberId::EnableOffshoreButtons, kBooleanRow, -1, false, false, false},
    {u"SnapToPageNavigationButtons", MemberId::SnapToPageNavigationButtons, kBooleanRow, -1, false, false,
     false},
    {u"AutoHideNavigationButtons", MemberId::AutoHideNavigationButtons, kBooleanRow, -1, false, false, false},
    {u"EnableNavigationButtons", MemberId::EnableNavigationButtons, kBooleanRow, -1, false, false, false},
    {u"EnableDrawProgress", MemberId::EnableDrawProgress, kBooleanRow, -1, false, false, false},
    {u"EnablePageIndicator", MemberId::EnablePageIndicator, kBooleanRow, -1, false, false, false},
    {u"EnableZoomButtons", MemberId::EnableZoomButtons, kBooleanRow, -1, false, false, false},
    {u"EnableMouseDrag", MemberId::EnableMouseDrag, kBooleanRow, -1, false, false, false},
    {u"EnableWheelScroll", MemberId::EnableWheelScroll, kBooleanRow, -1, false, false, false},
    {u"EnableBarScroll", MemberId::EnableBarScroll, kBooleanRow, -1, false, false, false},
    {u"EnableKeysScroll", MemberId::EnableKeysScroll, kBooleanRow, -1, false, false, false},
    {u"Events", MemberId::Events, 15, -1, true, false, false},
    {u"ToolMode", MemberId::ToolMode, kToolModeRow, -1, false, false, false},
    {u"Config", MemberId::Config, 10, -1, true, false, false},
    {u"Canvas", MemberId::Canvas, 11, -1, true, false, false},
    {u"Document", MemberId::Document, 13, -1, false, true, false},
}};

// All 17 rows belong to TQ.UWP.Viewer.tool_mode. The values are not single bits: 1 | 2 is 3, so
// tool_mode_custom combined with tool_mode_tracker reads as tool_mode_cropper.
constexpr std::array<XamlEnumValueRow, kEnumValueCount> kEnumValues = {{
    {u"tool_mode_none", 0},
    {u"tool_mode_custom", 1},
    {u"tool_mode_tracker", 2},
    {u"tool_mode_cropper", 3},
    {u"tool_mode_rect_mark", 4},
    {u"tool_mode_select_text", 5},
    {u"tool_mode_snapshot", 6},
    {u"tool_mode_lens", 7},
    {u"tool_mode_text_box", 8},
    {u"tool_mode_stylus", 9},
    {u"tool_mode_measure", 10},
    {u"tool_mode_page_content", 11},
    {u"tool_mode_annot", 64},
    {u"tool_mode_free_text", 65},
    {u"tool_mode_ink", 66},
    {u"tool_mode_eraser", 67},
    {u"tool_mode_shape", 68},
}};

// Entry n is the first row whose full name has at least n characters.
constexpr std::array<uint32_t, kLengthIndexSize> MakeLengthIndex() {
  std::array<uint32_t, kLengthIndexSize> index{};
  for (size_t n = 0; n < kLengthIndexSize; ++n) {
    // The search stops at kTypeCount, so a length beyond the longest name gives the terminator's
    // row. Length 23 gives row 8 and length 24 row 10, since two names have 23 characters.
    uint32_t row = 0;
    while (row < static_cast<uint32_t>(kTypeCount) && kTypes[row].fullName.size() < n) ++row;
    index[n] = row;
  }
  return index;
}

// FindTypeRow relies on names of one length being neighbours; a row out of order could fall
// outside the slice searched for it.
constexpr bool RowsOrderedByLength() {
  for (int32_t i = 1; i < kTypeCount; ++i)
    if (kTypes[i].fullName.size() < kTypes[i - 1].fullName.size()) return false;
  return true;
}
static_assert(RowsOrderedByLength());
// Lets the longest name pass the size test in FindTypeRow and have an entry after its own to close
// its slice.
static_assert(kTypes[kTypeCount - 1].fullName.size() < kLengthIndexSize - 1);

constexpr std::array<uint32_t, kLengthIndexSize> kLengthIndex = MakeLengthIndex();
// The longest name has 58 characters, so entry 59 already points past the last real type.
static_assert(kLengthIndex[59] == 17);

}  // namespace

const std::array<XamlTypeRow, kTypeCount + 1> kXamlTypes = kTypes;
const std::array<XamlMemberRow, kMemberCount> kXamlMembers = kMembers;
const std::array<XamlEnumValueRow, kEnumValueCount> kXamlEnumValues = kEnumValues;
const std::array<uint32_t, kLengthIndexSize> kXamlTypeLengthIndex = kLengthIndex;

int32_t FindTypeRow(std::u16string_view fullName) {
  const size_t n = fullName.size();
  // Entry n + 1 is read below, so the last entry can only serve as an end. No type has a name this
  // long.
  if (n >= kLengthIndexSize - 1) return -1;
  // Only rows of the same length are compared: for "UInt32" these are rows 0 and 1. An empty name
  // gives an empty slice, as entries 0 and 1 are both 0.
  for (uint32_t row = kLengthIndex[n]; row < kLengthIndex[n + 1]; ++row)
    if (kTypes[row].fullName == fullName) return static_cast<int32_t>(row);
  return -1;
}

void MemberRange(int32_t typeRow, int32_t& first, int32_t& end) {
  first = kTypes[typeRow].firstMember;
  // The terminator makes the next row exist even for the last type. Row 9 gives 3 to 36, row 10
  // gives 36 to 36, which is empty. `typeRow` must be a real type's row, never the -1 of a failed
  // search.
  end = kTypes[typeRow + 1].firstMember;
}

// The same rule over the value table: row 8 gives 0 to 17, the other types give equal bounds.
void EnumValueRange(int32_t typeRow, int32_t& first, int32_t& end) {
  first = kTypes[typeRow].firstEnumValue;
  end = kTypes[typeRow + 1].firstEnumValue;
}

int32_t FindMemberRow(std::u16string_view longName) {
  // The last dot is the one that counts, because type names contain dots themselves:
  // TQ.UWP.PDFOrvaneControl.ToolMode splits into type row 9 and ToolMode, found at member row 32.
  const size_t stop = longName.rfind(u'.');
  if (stop == std::u16string_view::npos) return -1;
  const int32_t typeRow = FindTypeRow(longName.substr(0, stop));
  if (typeRow < 0) return -1;
  const std::u16string_view shortName = longName.substr(stop + 1);
  int32_t first = 0, end = 0;
  MemberRange(typeRow, first, end);
  // Only the type's own range is scanned, so Border is found under TQ.UWP.ButtonsDesign but not
  // under the control.
  for (int32_t row = first; row < end; ++row)
    if (kMembers[row].name == shortName) return row;
  return -1;
}

}  // namespace TQ::pdf_orvane_XamlTypeInfo
