#pragma once
// The built-in form functions run natively: recognising a script that is one call of a
// standard function, splitting its arguments, and the number, date, time and special-format
// functions themselves. Every scanner here reads its text once from left to right, so a
// script or value of any length costs time in proportion to its length.

#include <cstdint>

#include "engine/foundation/memory/allocator.h"
#include "engine/pdf/forms/form_script.h"

namespace TQ {
namespace PDF {

using AFArguments = tq_vector<WString>;
using AFHandler = int32_t (*)(AFScriptCall& call, const AFArguments& args);

struct AFBuiltInFunction {
  const char16_t* name;
  AFHandler handler;
  int32_t trigger;
};

// The sixteen functions, in the order they are searched.
extern const AFBuiltInFunction AFBuiltInFunctions[16];

// The table index of the function the script calls, or -1 when the script is no single call.
int32_t AFScriptFindFunction(const WString& script);
// The arguments of a call (or of a parenthesised list) in the order they appear.
AFArguments AFScriptParseArguments(const WString& script);
// Argument n without its enclosing quotes; empty when there is no argument n.
WString AFArgumentText(const AFArguments& args, size_t n);
int32_t AFArgumentInt(const AFArguments& args, size_t n);
double AFArgumentReal(const AFArguments& args, size_t n);
bool AFArgumentBool(const AFArguments& args, size_t n);

// Locale-free conversions: leading blanks, a sign, digits (and for reals a fraction and an
// exponent) as far as they form a number; 0 without one; out-of-range values saturate.
int32_t AFTextToInt(const char16_t* text, size_t length);
double AFTextToReal(const char16_t* text, size_t length);

// Numbers.
bool AFParseNumber(const WString& text, double& value);
double AFTextToDouble(const WString& text);
WString AFPrintDouble(double value, int32_t decimals);
WString AFFormatNumber(double value, int32_t decimals, int32_t style);
WString AFNormalizeNumberText(const WString& text, char16_t mark);
WString AFDecodeCurrency(const WString& text);
int32_t AFGetSeparatorStyle(IFormField* field);

int32_t AFSimple_Calculate(AFScriptCall& call, const AFArguments& args);
int32_t AFNumber_Keystroke(AFScriptCall& call, const AFArguments& args);
int32_t AFPercent_Keystroke(AFScriptCall& call, const AFArguments& args);
int32_t AFRange_Validate(AFScriptCall& call, const AFArguments& args);
int32_t AFNumber_Format(AFScriptCall& call, const AFArguments& args);
int32_t AFPercent_Format(AFScriptCall& call, const AFArguments& args);

// Dates, times and special formats.
struct AFDateRecord {
  int32_t year = 0;
  int32_t month = 0;
  int32_t day = 0;
  int32_t hour = 0;
  int32_t minute = 0;
  int32_t second = 0;
};
bool AFParseDate(const WString& value, const WString& format, AFDateRecord& date);
bool AFParseTime(const WString& value, AFDateRecord& date);
WString AFFormatDate(const AFDateRecord& date, const WString& format);

int32_t AFDate_Keystroke(AFScriptCall& call, const AFArguments& args);
int32_t AFDate_KeystrokeEx(AFScriptCall& call, const AFArguments& args);
int32_t AFTime_Keystroke(AFScriptCall& call, const AFArguments& args);
int32_t AFSpecial_Keystroke(AFScriptCall& call, const AFArguments& args);
int32_t AFSpecial_KeystrokeEx(AFScriptCall& call, const AFArguments& args);
int32_t AFDate_Format(AFScriptCall& call, const AFArguments& args);
int32_t AFDate_FormatEx(AFScriptCall& call, const AFArguments& args);
int32_t AFTime_Format(AFScriptCall& call, const AFArguments& args);
int32_t AFTime_FormatEx(AFScriptCall& call, const AFArguments& args);
int32_t AFSpecial_Format(AFScriptCall& call, const AFArguments& args);

// The event's value, and the event operations the functions use.
WString AFEventValue(AFScriptCall& call);
void AFSetEventValue(AFScriptCall& call, const WString& value);
void AFReject(AFScriptCall& call);
void AFSetMessages(AFScriptCall& call, const WString* first, const WString* second);

}  // namespace PDF
}  // namespace TQ
