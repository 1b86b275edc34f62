#pragma once
// The constant tables behind the library's XAML type information: the markup-visible types
// ordered by the length of their full names, their members, the values of the enumeration, and
// the index of the types by name length.

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/xaml/xaml_metadata.h"

namespace TQ::pdf_orvane_XamlTypeInfo {

using Platform::Xaml::TypeKind;

struct XamlTypeRow {
  std::u16string_view fullName;
  std::u16string_view contentProperty;
  bool activator;      // only the control's row makes instances
  bool textConverter;  // only the tool mode's row converts texts
  int32_t baseIndex;   // −1: no base
  int32_t firstMember;
  int32_t firstEnumValue;
  TypeKind kind;
  bool localType;
  bool systemType;
  bool returnTypeStub;
  bool bindable;
};

// The members, in table order; each names the property of its owner that it reads and writes.
enum class MemberId : int32_t {
  Border,
  Foreground,
  Background,
  SystemClipboard,
  ScrollingIndicator,
  ScrollingIndicatorAuto,
  TouchForGesturesOnly,
  EnablePageGesture,
  EnableAuxiliaryGesture,
  EnableRotateGesture,
  EnableScrollGesture,
  EnableZoomGesture,
  Suspended,
  Application,
  Progress,
  FloatButtonsDesign,
  ButtonsTimeout,
  EnableHistoryButtons,
  EnableMenuButton,
  EnableFavouritesButton,
  EnableOffshoreButtons,
  SnapToPageNavigationButtons,
  AutoHideNavigationButtons,
  EnableNavigationButtons,
  EnableDrawProgress,
  EnablePageIndicator,
  EnableZoomButtons,
  EnableMouseDrag,
  EnableWheelScroll,
  EnableBarScroll,
  EnableKeysScroll,
  Events,
  ToolMode,
  Config,
  Canvas,
  Document,
};

struct XamlMemberRow {
  std::u16string_view name;
  MemberId id;
  int32_t typeIndex;
  int32_t targetTypeIndex;  // −1: no attached member
  bool readOnly;            // no setter
  bool dependencyProperty;
  bool attachable;
};

struct XamlEnumValueRow {
  std::u16string_view name;
  int32_t value;
};

inline constexpr int32_t kTypeCount = 17;
inline constexpr int32_t kMemberCount = 36;
inline constexpr int32_t kEnumValueCount = 17;
inline constexpr size_t kLengthIndexSize = 60;

// Rows of the types named in code.
inline constexpr int32_t kBooleanRow = 2;
inline constexpr int32_t kUInt32Row = 1;
inline constexpr int32_t kToolModeRow = 8;
inline constexpr int32_t kControlRow = 9;
inline constexpr int32_t kScrollingIndicatorModeRow = 16;

extern const std::array<XamlTypeRow, kTypeCount + 1> kXamlTypes;  // with the terminator row
extern const std::array<XamlMemberRow, kMemberCount> kXamlMembers;
extern const std::array<XamlEnumValueRow, kEnumValueCount> kXamlEnumValues;
extern const std::array<uint32_t, kLengthIndexSize> kXamlTypeLengthIndex;

// The row of a full name (exact, case-sensitive), or −1.
int32_t FindTypeRow(std::u16string_view fullName);
// The row of a long member name (type full name, full stop, short name), or −1.
int32_t FindMemberRow(std::u16string_view longName);
// The member rows of a type: [first, end).
void MemberRange(int32_t typeRow, int32_t& first, int32_t& end);
void EnumValueRange(int32_t typeRow, int32_t& first, int32_t& end);

}  // namespace TQ::pdf_orvane_XamlTypeInfo
