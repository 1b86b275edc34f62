// Recognising a script that is one call of a built-in form function, splitting its arguments
// and running the function against the field event.

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/foundation/records/doc_event.h"
#include "engine/pdf/forms/scripts/af_functions.h"

namespace TQ {
namespace PDF {

const AFBuiltInFunction AFBuiltInFunctions[16] = {
    {u"AFSimple_Calculate", AFSimple_Calculate, FieldTriggerCalculate},
    {u"AFNumber_Keystroke", AFNumber_Keystroke, FieldTriggerKeystroke},
    {u"AFPercent_Keystroke", AFPercent_Keystroke, FieldTriggerKeystroke},
    {u"AFDate_Keystroke", AFDate_Keystroke, FieldTriggerKeystroke},
    {u"AFDate_KeystrokeEx", AFDate_KeystrokeEx, FieldTriggerKeystroke},
    {u"AFTime_Keystroke", AFTime_Keystroke, FieldTriggerKeystroke},
    {u"AFSpecial_Keystroke", AFSpecial_Keystroke, FieldTriggerKeystroke},
    {u"AFSpecial_KeystrokeEx", AFSpecial_KeystrokeEx, FieldTriggerKeystroke},
    {u"AFRange_Validate", AFRange_Validate, FieldTriggerValidate},
    {u"AFNumber_Format", AFNumber_Format, FieldTriggerFormat},
    {u"AFPercent_Format", AFPercent_Format, FieldTriggerFormat},
    {u"AFDate_Format", AFDate_Format, FieldTriggerFormat},
    {u"AFDate_FormatEx", AFDate_FormatEx, FieldTriggerFormat},
    {u"AFTime_Format", AFTime_Format, FieldTriggerFormat},
    {u"AFTime_FormatEx", AFTime_FormatEx, FieldTriggerFormat},
    {u"AFSpecial_Format", AFSpecial_Format, FieldTriggerFormat},
};

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }
// After the call a line may end too.
bool IsTrailing(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u';'; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

bool StartsWith(const WString& text, size_t at, const char16_t* word) {
  const size_t length = std::char_traits<char16_t>::length(word);
  return text.size() - at >= length && text.compare(at, length, word) == 0;
}

}  // namespace

int32_t AFScriptFindFunction(const WString& script) {
  size_t start = 0;
  while (start < script.size() && IsBlank(script[start])) ++start;
  const size_t open = script.find(u'(');
  if (open == WString::npos || open < start) return -1;
  int32_t index = -1;
  for (int32_t i = 0; i < 16; ++i) {
    const char16_t* name = AFBuiltInFunctions[i].name;
    if (open - start == std::char_traits<char16_t>::length(name) &&
        script.compare(start, open - start, name) == 0) {
      index = i;
      break;
    }
  }
  if (index < 0) return -1;
  // Parentheses must balance before the end of the text.
  size_t depth = 1;
  size_t at = open + 1;
  for (; at < script.size() && depth > 0; ++at) {
    if (script[at] == u'(') ++depth;
    if (script[at] == u')') --depth;
  }
  if (depth != 0) return -1;
  for (; at < script.size(); ++at)
    if (!IsTrailing(script[at])) return -1;
  return index;
}

AFArguments AFScriptParseArguments(const WString& script) {
  size_t begin = 0;
  size_t end = script.size();
  const size_t open = script.find(u'(');
  const size_t close = script.rfind(u')');
  if (close != WString::npos) {
    begin = open == WString::npos ? 0 : open + 1;
    end = close;
    if (end < begin) end = begin;
  }
  // Where the next ")" stands from every position, so that a "(" without one costs nothing.
  tq_vector<size_t> nextClose(end - begin + 1, WString::npos);
  for (size_t i = end; i > begin; --i)
    nextClose[i - 1 - begin] = script[i - 1] == u')' ? i - 1 : nextClose[i - begin];

  AFArguments args;
  size_t at = begin;
  while (at < end) {
    const char16_t c = script[at];
    // A parenthesised group, up to the first ")".
    if (c == u'(' && nextClose[at - begin] != WString::npos) {
      const size_t stop = nextClose[at - begin] + 1;
      args.emplace_back(script, at, stop - at);
      at = stop;
      continue;
    }
    // A number with its sign and fraction.
    {
      size_t p = at;
      if (script[p] == u'+' || script[p] == u'-') ++p;
      const size_t digits = p;
      while (p < end && IsDigit(script[p])) ++p;
      bool any = p > digits;
      if (p < end && script[p] == u'.' && p + 1 < end && IsDigit(script[p + 1])) {
        ++p;
        while (p < end && IsDigit(script[p])) ++p;
        any = true;
      }
      if (any) {
        args.emplace_back(script, at, p - at);
        at = p;
        continue;
      }
    }
    if (c == u'+') {
      args.emplace_back(u"+");
      ++at;
      continue;
    }
    if (c == u'"') {
      if (StartsWith(script, at, u"\"\\\"") && at + 3 <= end) {
        args.emplace_back(script, at, 3);
        at += 3;
        continue;
      }
      // Up to the first quote without a backslash before it; when there is none, up to the
      // last quote that has one.
      size_t stop = WString::npos;
      for (size_t p = at + 1; p < end; ++p) {
        if (script[p] != u'"') continue;
        stop = p;
        if (script[p - 1] != u'\\') break;
      }
      if (stop != WString::npos) {
        args.emplace_back(script, at, stop + 1 - at);
        at = stop + 1;
        continue;
      }
    }
    if (StartsWith(script, at, u"true") && at + 4 <= end) {
      args.emplace_back(u"true");
      at += 4;
      continue;
    }
    if (StartsWith(script, at, u"false") && at + 5 <= end) {
      args.emplace_back(u"false");
      at += 5;
      continue;
    }
    ++at;
  }
  return args;
}

WString AFArgumentText(const AFArguments& args, size_t n) {
  if (n >= args.size()) return WString();
  const WString& text = args[n];
  if (text.size() >= 2 && text.front() == u'"' && text.back() == u'"') return text.substr(1, text.size() - 2);
  return text;
}

int32_t AFTextToInt(const char16_t* text, size_t length) {
  size_t at = 0;
  while (at < length && (text[at] == u' ' || (text[at] >= u'\t' && text[at] <= u'\r'))) ++at;
  bool negative = false;
  if (at < length && (text[at] == u'+' || text[at] == u'-')) negative = text[at++] == u'-';
  int64_t value = 0;
  const int64_t limit =
      negative ? -int64_t{std::numeric_limits<int32_t>::min()} : std::numeric_limits<int32_t>::max();
  for (; at < length && IsDigit(text[at]); ++at) {
    value = value * 10 + (text[at] - u'0');
    if (value > limit) value = limit;
  }
  return static_cast<int32_t>(negative ? -value : value);
}

double AFTextToReal(const char16_t* text, size_t length) {
  size_t at = 0;
  while (at < length && (text[at] == u' ' || (text[at] >= u'\t' && text[at] <= u'\r'))) ++at;
  // The longest prefix that forms a number, copied narrow for the converter.
  std::string narrow;
  bool negative = false;
  if (at < length && (text[at] == u'+' || text[at] == u'-')) negative = text[at++] == u'-';
  size_t intDigits = 0;
  bool leading = true;
  bool any = false;
  for (; at < length && IsDigit(text[at]); ++at) {
    any = true;
    if (leading && text[at] == u'0') continue;
    leading = false;
    narrow.push_back(static_cast<char>(text[at]));
    ++intDigits;
  }
  if (narrow.empty()) narrow.push_back('0');
  if (at < length && text[at] == u'.') {
    size_t p = at + 1;
    std::string fraction;
    for (; p < length && IsDigit(text[p]); ++p) fraction.push_back(static_cast<char>(text[p]));
    if (!fraction.empty() || any) {
      any = any || !fraction.empty();
      narrow += '.';
      narrow += fraction;
      at = p;
    }
  }
  if (!any) return 0;
  int64_t exponent = 0;
  if (at < length && (text[at] == u'e' || text[at] == u'E')) {
    size_t p = at + 1;
    bool expNegative = false;
    if (p < length && (text[p] == u'+' || text[p] == u'-')) expNegative = text[p++] == u'-';
    if (p < length && IsDigit(text[p])) {
      for (; p < length && IsDigit(text[p]); ++p)
        exponent = std::min<int64_t>(exponent * 10 + (text[p] - u'0'), 100000);
      if (expNegative) exponent = -exponent;
      narrow += 'e';
      narrow += std::to_string(exponent);
    }
  }
  double value = 0;
  const auto [end, error] = std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
  (void)end;
  if (error == std::errc::result_out_of_range)
    value = static_cast<int64_t>(intDigits) + exponent > 0 ? std::numeric_limits<double>::max() : 0.0;
  else if (error != std::errc())
    value = 0;
  return negative ? -value : value;
}

int32_t AFArgumentInt(const AFArguments& args, size_t n) {
  const WString text = AFArgumentText(args, n);
  return AFTextToInt(text.data(), text.size());
}

double AFArgumentReal(const AFArguments& args, size_t n) {
  const WString text = AFArgumentText(args, n);
  return AFTextToReal(text.data(), text.size());
}

bool AFArgumentBool(const AFArguments& args, size_t n) {
  if (n >= args.size()) return false;
  const WString& text = args[n];
  return text.size() == 4 && (text[0] == u't' || text[0] == u'T');
}

WString AFEventValue(AFScriptCall& call) {
  ISmartPtr<IStr> text = call.event->GetText();
  return text ? WString(text->GetText()) : WString();
}

void AFSetEventValue(AFScriptCall& call, const WString& value) { call.event->SetText(value.c_str()); }

void AFReject(AFScriptCall& call) { call.event->Reject(); }

void AFSetMessages(AFScriptCall& call, const WString* first, const WString* second) {
  call.event->SetStrings(first ? first->c_str() : nullptr, second ? second->c_str() : nullptr);
}

int32_t AFScriptRun(AFScriptCall& call) {
  if (!call.event) return 2;
  const int32_t index = AFScriptFindFunction(call.script);
  if (index < 0 || AFBuiltInFunctions[index].trigger != call.trigger) return 2;
  const AFArguments args = AFScriptParseArguments(call.script);
  return AFBuiltInFunctions[index].handler(call, args);
}

}  // namespace PDF
}  // namespace TQ
