// The number, percent, range and calculation functions.

#include <charconv>
#include <cmath>

#include "engine/foundation/log.h"
#include "engine/foundation/records/color_record.h"
#include "engine/foundation/records/doc_event.h"
#include "engine/pdf/forms/annot_design.h"
#include "engine/pdf/forms/fields/field_util.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/forms/scripts/af_functions.h"

namespace TQ {
namespace PDF {

namespace {

// Decimals beyond this only pad with zeros that no display shows.
constexpr int32_t kMaxDecimals = 100;

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

void LogEmulation(const char* name) {
  Log::ILog* log = Log::CLog::Instance();
  if (log && log->IsLevel(3))
    LogLine(log) << "TQ: "
                 << "Emulate JS Script: " << name << "\n";
}

// The exact decimal digits of a finite value with `decimals` digits after the point.
WString FixedDigits(double value, int32_t decimals) {
  char buffer[400 + kMaxDecimals];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  WString text;
  for (const char* p = buffer; p < result.ptr; ++p) text.push_back(static_cast<char16_t>(*p));
  return text;
}

char16_t GroupSeparator(int32_t style) {
  switch (style) {
    case 0:
      return u',';
    case 2:
      return u'.';
    case 4:
      return u'\'';
    default:
      return 0;
  }
}

char16_t DecimalMark(int32_t style) {
  if (style == 0 || style == 1 || style == 4) return u'.';
  if (style == 2 || style == 3) return u',';
  return 0;
}

void SetWidgetTextColour(IFormField* field, bool red) {
  ColorRecord colour{};
  colour.tag = 2;
  colour.data[0] = red ? 255 : 0;
  for (ISmartPtr<IWidget> widget = field->GetFirstWidget(); widget;
       widget = field->GetNextWidget(widget.Get())) {
    ISmartPtr<IAnnotDesignEx> design = widget->CreateDesign();
    if (design) design->SetTextColor(colour);
  }
}

CFormFields* FormOfField(IFormField* field) {
  auto* ex = dynamic_cast<IFormFieldEx*>(field);
  return ex ? FormOf(ex->GetFieldDictionary()) : nullptr;
}

}  // namespace

double AFTextToDouble(const WString& text) {
  WString copy = text;
  const size_t comma = copy.find(u',');
  if (comma != WString::npos) copy[comma] = u'.';
  return AFTextToReal(copy.data(), copy.size());
}

bool AFParseNumber(const WString& text, double& value) {
  WString kept;
  for (char16_t c : text) {
    if (IsDigit(c) || c == u'+' || c == u'-' || c == u'.')
      kept.push_back(c);
    else if (c == u',')
      kept.push_back(u'.');
  }
  if (kept.empty()) return false;
  value = AFTextToDouble(kept);
  return true;
}

WString AFPrintDouble(double value, int32_t decimals) {
  if (!std::isfinite(value))
    value = std::isnan(value) ? 0.0 : std::copysign(std::numeric_limits<double>::max(), value);
  return FixedDigits(value, decimals < 0 ? 10 : std::min(decimals, kMaxDecimals));
}

WString AFFormatNumber(double value, int32_t decimals, int32_t style) {
  if (value == 0 || std::isnan(value)) return u"0";
  decimals = std::clamp(decimals, 0, kMaxDecimals);
  const double magnitude = std::min(std::fabs(value), std::numeric_limits<double>::max());
  // The magnitude rounded to whole units of the last decimal; the digits are then exact.
  WString digits;
  const double scaled = magnitude * std::pow(10.0, decimals);
  // Below 2^53 the rounding works on whole units; beyond, the exact digits of the value are
  // taken as they are.
  if (scaled < 9007199254740992.0) {
    const double units = std::ceil(scaled - 0.49);
    digits = FixedDigits(units > 0 ? units : 0.0, 0);
    if (digits.size() <= static_cast<size_t>(decimals)) digits.insert(0, decimals + 1 - digits.size(), u'0');
    digits.insert(digits.size() - decimals, 1, u'.');
  } else {
    digits = FixedDigits(magnitude, decimals);
  }
  const size_t point = digits.find(u'.');
  const size_t intLength = point == WString::npos ? digits.size() : point;
  WString text;
  const char16_t group = GroupSeparator(style);
  for (size_t i = 0; i < intLength; ++i) {
    if (i > 0 && group && (intLength - i) % 3 == 0) text.push_back(group);
    text.push_back(digits[i]);
  }
  if (decimals > 0) {
    if (const char16_t mark = DecimalMark(style)) text.push_back(mark);
    for (int32_t i = 0; i < decimals; ++i) {
      const size_t at = intLength + 1 + i;
      text.push_back(point != WString::npos && at < digits.size() ? digits[at] : u'0');
    }
  }
  return text;
}

WString AFDecodeCurrency(const WString& text) {
  WString result;
  uint32_t unit = 0;
  int32_t count = 0;
  for (char16_t c : text) {
    if (c == u'\\' || c == u'u' || c == u'U' || c == u' ') continue;
    uint32_t digit = 0;
    if (c >= u'0' && c <= u'9')
      digit = c - u'0';
    else if (c >= u'a' && c <= u'f')
      digit = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
      digit = c - u'A' + 10;
    unit = (unit << 4) | digit;
    if (++count == 4) {
      result.push_back(static_cast<char16_t>(unit));
      unit = 0;
      count = 0;
    }
  }
  return result;
}

WString AFNormalizeNumberText(const WString& text, char16_t mark) {
  if (text.empty()) return WString();
  size_t end = text.size() - 1;
  if (text.find(mark) != WString::npos) {
    while (end > 0 && text[end] == u'0') --end;
  }
  size_t start = 0;
  while (start < text.size() && (text[start] == u'0' || text[start] == u' ')) ++start;
  if (start == text.size()) return u"0";
  WString result;
  bool markSeen = false;
  for (size_t i = start; i <= end && i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == mark && !markSeen) {
      markSeen = true;
      result.push_back(c);
    } else if (IsDigit(c) || c == u'+' || c == u'-') {
      result.push_back(c);
    } else {
      return WString();
    }
  }
  return result;
}

int32_t AFGetSeparatorStyle(IFormField* field) {
  WString script;
  if (!field) return 1;
  ISmartPtr<IPDFActions> actions = field->GetActions(FieldTriggerKeystroke, false);
  if (!actions || actions->GetCount() == 0) return 1;
  // The script of the first action, whatever follows it.
  script = AFActionScript(actions->GetAt(0).Get());
  if (script.empty()) return 1;
  size_t at = 0;
  while (at < script.size() && (script[at] == u' ' || (script[at] >= u'\t' && script[at] <= u'\r'))) ++at;
  const char16_t* names[] = {u"AFNumber_Keystroke", u"AFPercent_Keystroke"};
  bool keystroke = false;
  for (const char16_t* name : names) {
    const size_t length = std::char_traits<char16_t>::length(name);
    if (script.compare(at, length, name) == 0) {
      size_t p = at + length;
      while (p < script.size() && (script[p] == u' ' || (script[p] >= u'\t' && script[p] <= u'\r'))) ++p;
      if (p < script.size() && script[p] == u'(') {
        keystroke = true;
        at = p + 1;
      }
      break;
    }
  }
  if (!keystroke) return 1;
  // The second run of digits after the call's opening: the style after the decimals.
  int32_t run = 0;
  while (at < script.size()) {
    if (!IsDigit(script[at])) {
      ++at;
      continue;
    }
    size_t stop = at;
    while (stop < script.size() && IsDigit(script[stop])) ++stop;
    if (++run == 2) return AFTextToInt(script.data() + at, stop - at);
    at = stop;
  }
  return 0;
}

int32_t AFNumber_Format(AFScriptCall& call, const AFArguments& args) {
  LogEmulation("AFNumber_Format");
  const WString value = AFEventValue(call);
  if (value.empty()) return 0;
  const int32_t decimals = AFArgumentInt(args, 0);
  const int32_t style = AFArgumentInt(args, 1);
  const int32_t negative = AFArgumentInt(args, 2);
  const WString currency = AFArgumentText(args, 4);
  const bool prepend = AFArgumentBool(args, 5);
  double v = 0;
  if (!AFParseNumber(value, v)) {
    AFSetEventValue(call, WString());
    return 6;
  }
  if ((negative == 1 || negative == 3) && call.field) SetWidgetTextColour(call.field.Get(), v <= 0);
  WString text = AFFormatNumber(v, decimals, style);
  bool sign = false;
  if (v < 0 && (negative == 0 || negative == 2 || negative == 3)) {
    text.insert(0, negative == 0 ? u"-" : u"(");
    sign = true;
  }
  if (prepend) text.insert(sign ? 1 : 0, AFDecodeCurrency(currency) + u" ");
  if (v < 0 && (negative == 2 || negative == 3)) text.push_back(u')');
  AFSetEventValue(call, text);
  return 0;
}

int32_t AFNumber_Keystroke(AFScriptCall& call, const AFArguments& args) {
  LogEmulation("AFNumber_Keystroke");
  WString value = AFEventValue(call);
  if (value.empty()) return 0;
  const int32_t style = AFArgumentInt(args, 1);
  if (style >= 0 && style <= 4) value = AFNormalizeNumberText(value, style == 2 || style == 3 ? u',' : u'.');
  if (value.empty()) {
    AFReject(call);
    return 6;
  }
  AFSetEventValue(call, value);
  return 0;
}

int32_t AFPercent_Keystroke(AFScriptCall& call, const AFArguments& args) {
  AFArguments extended = args;
  extended.emplace_back(u"0");
  extended.emplace_back(u"");
  extended.emplace_back(u"true");
  return AFNumber_Keystroke(call, extended);
}

int32_t AFPercent_Format(AFScriptCall& call, const AFArguments& args) {
  const WString value = AFEventValue(call);
  if (value.empty()) return 0;
  double v = 0;
  if (!AFParseNumber(value, v)) {
    AFSetEventValue(call, WString());
    return 6;
  }
  WString text = AFFormatNumber(v * 100, AFArgumentInt(args, 0), AFArgumentInt(args, 1));
  // The digits are the magnitude's: a negative value keeps its sign, unless it rounds to zero.
  if (v < 0 && text.find_first_not_of(u"0.,' ") != WString::npos) text.insert(0, u"-");
  if (AFArgumentBool(args, 2))
    text.insert(0, u"%");
  else
    text.push_back(u'%');
  AFSetEventValue(call, text);
  return 0;
}

int32_t AFRange_Validate(AFScriptCall& call, const AFArguments& args) {
  const bool hasLower = AFArgumentBool(args, 0);
  const double lower = args.size() >= 2 ? AFArgumentReal(args, 1) : 0;
  const bool hasUpper = AFArgumentBool(args, 2);
  const double upper = args.size() >= 4 ? AFArgumentReal(args, 3) : 0;
  const WString value = AFEventValue(call);
  if (value.empty()) return 0;
  double v = 0;
  if (!AFParseNumber(value, v)) {
    AFReject(call);
    return 6;
  }
  const WString lowerText = AFArgumentText(args, 1);
  const WString upperText = AFArgumentText(args, 3);
  if (hasLower) {
    if (hasUpper && (v < lower || v > upper)) {
      AFReject(call);
      AFSetMessages(call, &lowerText, &upperText);
      return 4;
    }
    if (v < lower) {
      AFReject(call);
      AFSetMessages(call, &lowerText, nullptr);
      return 3;
    }
  }
  if (hasUpper && v > upper) {
    AFReject(call);
    AFSetMessages(call, nullptr, &upperText);
    return 5;
  }
  return 0;
}

int32_t AFSimple_Calculate(AFScriptCall& call, const AFArguments& args) {
  const WString operation = AFArgumentText(args, 0);
  enum { Sum, Avg, Prd, Min, Max } op;
  if (operation == u"SUM")
    op = Sum;
  else if (operation == u"AVG")
    op = Avg;
  else if (operation == u"PRD")
    op = Prd;
  else if (operation == u"MIN")
    op = Min;
  else if (operation == u"MAX")
    op = Max;
  else
    return 2;
  AFArguments names;
  if (args.size() > 1) names = AFScriptParseArguments(args[1]);
  CFormFields* form = call.field ? FormOfField(call.field.Get()) : nullptr;
  double total = op == Prd ? 1 : 0;
  int32_t count = 0;
  for (size_t j = 0; j < names.size() && form; ++j) {
    const WString name = AFArgumentText(names, j);
    const int32_t index = form->FindFieldIndex(name.c_str());
    if (index < 0) continue;
    ISmartPtr<IFormField> field = form->GetField(static_cast<uint32_t>(index));
    auto* text =
        field && field->GetFieldType() == FieldKindText ? dynamic_cast<IFieldText*>(field.Get()) : nullptr;
    if (!text) continue;
    ISmartPtr<IStr> valueText = text->GetValue();
    if (!valueText) continue;
    const double v = AFTextToDouble(WString(valueText->GetText()));
    // MIN and MAX start from the first value counted.
    if (count == 0 && (op == Min || op == Max)) total = v;
    switch (op) {
      case Sum:
      case Avg:
        total += v;
        break;
      case Prd:
        total *= v;
        break;
      case Min:
        if (!(total < v)) total = v;
        break;
      case Max:
        if (!(total > v)) total = v;
        break;
    }
    ++count;
  }
  if (op == Avg && count > 0) total /= count;
  WString text = AFPrintDouble(total, op == Min || op == Max ? -1 : 6);
  const int32_t style = AFGetSeparatorStyle(call.field.Get());
  if (style == 2 || style == 3) {
    const size_t point = text.rfind(u'.');
    if (point != WString::npos) text[point] = u',';
  }
  AFSetEventValue(call, text);
  return 0;
}

}  // namespace PDF
}  // namespace TQ
