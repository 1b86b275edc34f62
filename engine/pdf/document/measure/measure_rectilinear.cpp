/*
 * Reads, edits, copies and prints the entries of a rectilinear measure dictionary.
 * CMeasureRectilinear wraps the measure, CMeasureFormatter one of its number-format arrays and
 * CMeasureUnit one format in such an array. Their values stay in the dictionaries and are read
 * again on each call, so an edit shows up in the next formatted text. To print a measurement,
 * FormatMeasurementIn walks an array from first to last format, writes whole units and hands the
 * remainder on to the next. The getters and the printing code share the small readers at the top,
 * which keeps the defaults for absent entries the same in both.
 */
#include "engine/pdf/document/measure/measure_rectilinear.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/foundation/errors.h"
#include "engine/pdf/document/properties/document_values.h"
#include "engine/pdf/document/measure/measure_providers.h"
#include "engine/pdf/document/walk_guard.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"
#include "engine/pdf/objects/model/text_string.h"

namespace TQ {
namespace PDF {

namespace {

// The position in this list is the index that Formats takes, so reordering the keys would change
// which array each index opens. CopyTo walks the same list.
constexpr const char* kFormatKeys[6] = {"X", "Y", "D", "A", "T", "S"};
// "D" beyond this reads as absent: larger precisions have no meaning for a length on a page, and
// 10 to their power would overflow.
constexpr double kMaxPrecisionValue = 1e6;
// Ten to this power equals kMaxPrecisionValue, so any number of decimals that SetPrecision accepts
// can be read back by PrecisionValue.
constexpr uint32_t kMaxDecimals = 6;

// The fallback stands in only for an absent entry. An entry that is present but empty comes back
// as empty text, which lets a document switch a separator off.
ISmartPtr<IStr> TextOr(IDictionary* dictionary, const char* key, const char16_t* fallback) {
  IString* text = dictionary->GetString(key);
  return text ? text->GetText() : CRefString::Create(fallback);
}

// Appends the text of `key`, or `fallback` when absent; present but empty stays empty.
void AppendTextOf(std::u16string& out, IDictionary* dictionary, const char* key, const char16_t* fallback) {
  IString* text = dictionary->GetString(key);
  if (!text) {
    out += fallback;
    return;
  }
  const AString& bytes = text->GetValue();
  // Plain ASCII bytes are their own text; anything else goes through the text decoder.
  bool ascii = true;
  // The cast matters where plain char is signed: a byte such as 0xFE would be negative there and
  // pass as ASCII. UTF-16 text strings start with the bytes 0xFE 0xFF, so they fail this test and
  // reach the decoder.
  for (char c : bytes) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) {
    for (char c : bytes) out += static_cast<char16_t>(c);
    return;
  }
  const WString decoded = PdfTextToWide(bytes);
  out.append(decoded.data(), decoded.size());
}

std::u16string TextOf(IDictionary* dictionary, const char* key, const char16_t* fallback) {
  std::u16string out;
  AppendTextOf(out, dictionary, key, fallback);
  return out;
}

int32_t FormOf(IDictionary* format) {
  IName* name = format->GetName("F");
  if (!name || name->GetValue().empty()) return NumberFormDecimal;
  // Only the first character of the name counts. An absent name, an empty one or an unknown letter
  // reads as decimal.
  switch (name->GetValue()[0]) {
    case 'F':
      return NumberFormFraction;
    case 'R':
      return NumberFormRound;
    case 'T':
      return NumberFormTruncate;
    default:
      return NumberFormDecimal;
  }
}

// "D" as a usable precision value, or 0 when absent or out of range.
double PrecisionValue(IDictionary* format) {
  INumeric* d = format->GetNumeric("D");
  if (!d) return 0;
  const double value = d->GetReal();
  // Usable values start at 1, which leaves 0 free to mean "absent". A NaN fails both comparisons
  // and also reads as absent.
  return value >= 1 && value <= kMaxPrecisionValue ? value : 0;
}

uint32_t DecimalsOf(IDictionary* format) {
  const double value = PrecisionValue(format);
  // An absent or unusable "D" means two decimals, the same as a stored 100.
  if (value == 0) return 2;
  uint32_t decimals = 0;
  // Counts the powers of ten that fit in the value: 100 passes 10 and 100 and gives 2, 50 passes
  // only 10 and gives 1, and 1 gives 0 decimals.
  for (double power = 10; power <= value && decimals < kMaxDecimals; power *= 10) ++decimals;
  return decimals;
}

uint32_t DenominatorOf(IDictionary* format) {
  const double value = PrecisionValue(format);
  // The same "D" is taken literally here, so 100 means hundredths. Without a usable value the
  // fraction is written in sixteenths.
  return value == 0 ? 16 : static_cast<uint32_t>(value);
}

double FactorOf(IDictionary* format) {
  INumeric* c = format->GetNumeric("C");
  // A format without "C" has factor 0, so a value multiplied by it prints as zero rather than
  // unscaled.
  return c ? c->GetReal() : 0;
}

// The digits of a whole, non-negative value, grouped in threes with `separator`.
void AppendGrouped(std::u16string& out, const char* digits, size_t count, const std::u16string& separator) {
  for (size_t i = 0; i < count; ++i) {
    // A separator goes in wherever the digits still to come are a multiple of three: 1234567 gets
    // one before the 2 and one before the 5, giving 1,234,567. The test on i keeps 123456 from
    // starting with a separator.
    if (i > 0 && (count - i) % 3 == 0 && count >= 4) out += separator;
    out += static_cast<char16_t>(digits[i]);
  }
}

// Whole values up to 1e308 have at most 309 digits.
constexpr size_t kDigitsBuffer = 400;

// The decimal digits of a whole, non-negative value; the count.
int WholeDigits(double n, char (&digits)[kDigitsBuffer]) {
  // Division by ten yields the digits from the right, so 305 is collected as 5, 0, 3 and then
  // turned round. The loop tests at its end so that 0 still yields one digit.
  if (n < 9007199254740992.0) {
    // Exact in 64 bits: written without the general formatter.
    uint64_t value = static_cast<uint64_t>(n);
    char reversed[24];
    int count = 0;
    do {
      reversed[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value);
    for (int i = 0; i < count; ++i) digits[i] = reversed[count - 1 - i];
    digits[count] = 0;
    return count;
  }
  const int count = std::snprintf(digits, sizeof digits, "%.0f", n);
  if (count <= 0 || static_cast<size_t>(count) >= sizeof digits) ThrowEngineError(ErrorInvalidParam);
  return count;
}

void FormatInteger(std::u16string& out, double n, IDictionary* format) {
  // Zero and negative zero get no sign here, since -0.0 < 0 is false. The digits are taken from
  // the magnitude, which WholeDigits requires.
  if (n < 0) out += u'-';
  char digits[kDigitsBuffer];
  const int count = WholeDigits(std::fabs(n), digits);
  // Fewer than four digits never need grouping, so the "RT" entry is not looked up for them.
  if (count < 4) {
    for (int i = 0; i < count; ++i) out += static_cast<char16_t>(digits[i]);
    return;
  }
  AppendGrouped(out, digits, static_cast<size_t>(count), TextOf(format, "RT", u","));
}

// Rounds first and then works on the text, so that the sign, the dropped zeros and the grouping
// all follow the rounded value. With two decimals and default entries 1234.5 becomes "1234.50" and
// then "1,234.5".
void FormatDecimal(std::u16string& out, double v, uint32_t decimals, IDictionary* format) {
  char text[kDigitsBuffer + 16];
  const int length = std::snprintf(text, sizeof text, "%.*f", static_cast<int>(decimals), std::fabs(v));
  if (length <= 0 || static_cast<size_t>(length) >= sizeof text) ThrowEngineError(ErrorInvalidParam);
  const std::string rounded(text, static_cast<size_t>(length));
  // With 0 decimals there is no point in the text: find returns npos, substr(0, npos) takes
  // everything as the whole part and the fraction stays empty.
  const size_t point = rounded.find('.');
  std::string whole = rounded.substr(0, point);
  std::string fraction = point == std::string::npos ? std::string() : rounded.substr(point + 1);
  // Unless "FD" is true, trailing zeros are dropped. 2.00 loses its whole fraction and then prints
  // without a decimal separator.
  if (!format->GetBoolean("FD") || !format->GetBoolean("FD")->GetValue()) {
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  }
  const bool zeroWhole = whole.find_first_not_of('0') == std::string::npos;
  const bool zero = zeroWhole && fraction.find_first_not_of('0') == std::string::npos;
  // The sign depends on what is left after rounding: -0.001 with two decimals rounds to zero and
  // prints as "0", not "-0".
  if (v < 0 && !zero) out += u'-';
  // A whole part of 0 is left out, so 0.5 prints as ".5", and with fixed digits and two decimals 0
  // prints as ".00".
  if (!zeroWhole) AppendGrouped(out, whole.data(), whole.size(), TextOf(format, "RT", u","));
  if (!fraction.empty()) {
    AppendTextOf(out, format, "RD", u".");
    for (char c : fraction) out += static_cast<char16_t>(c);
  } else if (zeroWhole) {
    // Nothing at all would be left of a value that rounds to 0.
    out += u'0';
  }
}

void FormatFraction(std::u16string& out, double v, IDictionary* format) {
  const double magnitude = std::fabs(v);
  const double whole = std::floor(magnitude);
  const double rest = magnitude - whole;
  // A whole value is printed as a plain integer, without a fraction. The sign goes through
  // FormatInteger here.
  if (rest == 0) {
    FormatInteger(out, v < 0 ? -whole : whole, format);
    return;
  }
  const uint32_t denominator = DenominatorOf(format);
  const double numerator = std::floor(denominator * rest);
  // The sign is written once, ahead of everything, which is why the whole part is passed on as a
  // magnitude below. With denominator 16, -2.5 prints as "-2 8/16" and -0.5 as "-8/16".
  if (v < 0) out += u'-';
  if (whole != 0) {
    FormatInteger(out, whole, format);
    out += u' ';
  }
  char digits[kDigitsBuffer];
  int count = WholeDigits(numerator, digits);
  for (int i = 0; i < count; ++i) out += static_cast<char16_t>(digits[i]);
  out += u'/';
  count = WholeDigits(denominator, digits);
  for (int i = 0; i < count; ++i) out += static_cast<char16_t>(digits[i]);
}

// Joins prefix space, label and suffix space. The suffix defaults to a space, which separates one
// unit from the next and also ends the finished text.
void AppendUnitLabel(std::u16string& out, IDictionary* format) {
  AppendTextOf(out, format, "PS", u" ");
  AppendTextOf(out, format, "U", u"");
  AppendTextOf(out, format, "SS", u" ");
}

IDictionary* RequireFormat(IArray* formats, uint32_t index) {
  IDictionary* format = formats->GetDictionaryAt(index);
  // An array entry that is not a dictionary stops the formatting. CopyNumberFormatArray passes
  // over such an entry instead.
  if (!format) ThrowEngineError(ErrorInvalidFormat);
  return format;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Number formats

ISmartPtr<IStr> CMeasureUnit::GetLabel() {
  IString* label = GetDictionary()->GetString("U");
  return label ? label->GetText() : nullptr;
}

void CMeasureUnit::SetLabel(const char16_t* label) {
  // Null is refused, so a label cannot be removed through this setter; empty text can still be
  // stored.
  if (!label) ThrowEngineError(ErrorInvalidParam);
  IString* current = GetDictionary()->GetString("U");
  if (current && current->EqualsText(label)) return;
  GetDictionary()->Set("U", GetDictionary()->GetObjectFactory()->CreateTextString(label, false));
}

double CMeasureUnit::GetFactor() { return FactorOf(GetDictionary()); }

void CMeasureUnit::SetFactor(const double& factor) {
  RequireFinite(factor);
  INumeric* current = GetDictionary()->GetNumeric("C");
  // Compares with the stored number and not with GetFactor, which gives 0 for an absent entry.
  // Setting 0 on a format without "C" therefore does write the entry.
  if (current && current->GetReal() == factor) return;
  GetDictionary()->Set("C", MakeNumber(GetDictionary()->GetObjectFactory(), factor));
}

int32_t CMeasureUnit::GetFormat() { return FormOf(GetDictionary()); }

void CMeasureUnit::SetFormat(int32_t form) {
  // An absent "F" already reads as decimal, so choosing decimal there writes nothing. "D" is left
  // as it is and changes meaning with the form: 100 is two decimals in a decimal format and the
  // denominator 100 in a fraction.
  if (form == GetFormat()) return;
  const char* name = form == NumberFormFraction   ? "F"
                     : form == NumberFormRound    ? "R"
                     : form == NumberFormTruncate ? "T"
                                                  : "D";
  GetDictionary()->Set("F", GetDictionary()->GetObjectFactory()->CreateName(name, true, false));
}

uint32_t CMeasureUnit::GetPrecision() {
  // Rounded and truncated formats print whole numbers, so their precision is reported as 0
  // whatever "D" holds.
  switch (GetFormat()) {
    case NumberFormDecimal:
      return DecimalsOf(GetDictionary());
    case NumberFormFraction:
      return DenominatorOf(GetDictionary());
    default:
      return 0;
  }
}

// Takes the number of decimals or the denominator, depending on the current form, so SetFormat has
// to come first when both change. For decimals the stored value is a power of ten: 3 is written as
// 1000.
void CMeasureUnit::SetPrecision(uint32_t precision) {
  if (precision == 0) ThrowEngineError(ErrorInvalidParam);
  const int32_t form = GetFormat();
  if (form == NumberFormRound || form == NumberFormTruncate) ThrowEngineError(ErrorInvalidUse);
  if (form == NumberFormDecimal && precision > kMaxDecimals) ThrowEngineError(ErrorInvalidParam);
  if (form == NumberFormFraction && precision > kMaxPrecisionValue) ThrowEngineError(ErrorInvalidParam);
  // Compares with the effective precision: asking for 2 decimals when "D" is absent leaves the
  // dictionary untouched.
  if (precision == GetPrecision()) return;
  double value = precision;
  if (form == NumberFormDecimal) {
    value = 1;
    for (uint32_t i = 0; i < precision; ++i) value *= 10;
  }
  GetDictionary()->Set("D", GetDictionary()->GetObjectFactory()->CreateInteger(static_cast<uint32_t>(value)));
}

bool CMeasureUnit::GetFixedDigits() {
  IBoolean* fixed = GetDictionary()->GetBoolean("FD");
  return fixed && fixed->GetValue();
}

void CMeasureUnit::SetFixedDigits(bool fixed) {
  IBoolean* current = GetDictionary()->GetBoolean("FD");
  if (current && current->GetValue() == fixed) return;
  // An absent "FD" already reads as false.
  if (!current && !fixed) return;
  GetDictionary()->Set("FD", GetDictionary()->GetObjectFactory()->CreateBoolean(fixed, true, false));
}

// Null removes the entry, so the fallback applies again. Empty text is stored as such and
// suppresses the separator: with an empty "RT", 1234 prints as "1234" instead of "1,234".
void CMeasureUnit::SetSeparator(const char* key, const char16_t* text, const char16_t* fallback) {
  if (!text) {
    if (GetDictionary()->Get(key)) GetDictionary()->Remove(key);
    return;
  }
  IString* current = GetDictionary()->GetString(key);
  // Without a stored string the text is compared with the fallback, so setting the default on a
  // fresh format adds no entry.
  if (current ? current->EqualsText(text) : std::u16string_view(text) == fallback) return;
  GetDictionary()->Set(key, GetDictionary()->GetObjectFactory()->CreateTextString(text, false));
}

ISmartPtr<IStr> CMeasureUnit::GetDecimalSeparator() { return TextOr(GetDictionary(), "RD", u"."); }
void CMeasureUnit::SetDecimalSeparator(const char16_t* text) { SetSeparator("RD", text, u"."); }
ISmartPtr<IStr> CMeasureUnit::GetThousandsSeparator() { return TextOr(GetDictionary(), "RT", u","); }
void CMeasureUnit::SetThousandsSeparator(const char16_t* text) { SetSeparator("RT", text, u","); }
ISmartPtr<IStr> CMeasureUnit::GetPrefixSpace() { return TextOr(GetDictionary(), "PS", u" "); }
ISmartPtr<IStr> CMeasureUnit::GetSuffixSpace() { return TextOr(GetDictionary(), "SS", u" "); }

void CMeasureUnit::SetPrefixSpace(const char16_t* text) {
  // Null drops the entry, after which GetPrefixSpace and the printed label go back to a single
  // space.
  if (!text) {
    if (GetDictionary()->Get("PS")) GetDictionary()->Remove("PS");
    return;
  }
  GetDictionary()->Set("PS", GetDictionary()->GetObjectFactory()->CreateTextString(text, false));
}

void CMeasureUnit::SetSuffixSpace(const char16_t* text) {
  if (!text) {
    if (GetDictionary()->Get("SS")) GetDictionary()->Remove("SS");
    return;
  }
  GetDictionary()->Set("SS", GetDictionary()->GetObjectFactory()->CreateTextString(text, false));
}

// ---------------------------------------------------------------------------------------------
// Number-format arrays

CMeasureFormatter::CMeasureFormatter(IArray* formats, IObjectFactory* factory)
    : m_formats(formats), m_factory(factory) {
  // The other methods use both pointers without testing them, and Formats relies on a formatter
  // never wrapping a null array.
  if (!formats || !factory) ThrowEngineError(ErrorInvalidUse);
}

uint32_t CMeasureFormatter::GetCount() { return m_formats->GetCount(); }

ISmartPtr<CMeasureUnit> CMeasureFormatter::GetAt(uint32_t index) {
  if (index >= m_formats->GetCount()) ThrowEngineError(ErrorOutOfRange);
  IDictionary* format = m_formats->GetDictionaryAt(index);
  // Null means that the entry exists but is not a dictionary; an index past the end throws
  // instead.
  return format ? GetOrCreateDocObject<CMeasureUnit>(format) : nullptr;
}

ISmartPtr<CMeasureUnit> CMeasureFormatter::Add(const double& factor, const char16_t* label) {
  // Both arguments are checked before anything is created, because the format joins the array
  // before its label and factor are set. A bad argument thus leaves no half-filled entry behind.
  if (!label) ThrowEngineError(ErrorInvalidParam);
  RequireFinite(factor);
  IDictionary* format = m_factory->CreateDictionary(nullptr, false);
  // The array receives a reference to the new dictionary, and the index equal to the count appends
  // it. Order matters, since formatting runs from the first entry to the last.
  m_formats->Insert(m_factory->CreateReference(format), m_formats->GetCount());
  ISmartPtr<CMeasureUnit> unit = GetOrCreateDocObject<CMeasureUnit>(format);
  unit->SetLabel(label);
  unit->SetFactor(factor);
  return unit;
}

void CMeasureFormatter::RemoveAt(uint32_t index) {
  if (index >= m_formats->GetCount()) ThrowEngineError(ErrorOutOfRange);
  m_formats->RemoveAt(index);
}

// ---------------------------------------------------------------------------------------------
// The measure

CMeasureRectilinear::CMeasureRectilinear(IDictionary* measure, IMeasureBBox* owner)
    : CDocObjectT(measure), m_owner(owner) {}

ISmartPtr<IStr> CMeasureRectilinear::GetRatio() {
  IString* ratio = GetDictionary()->GetString("R");
  return ratio ? ratio->GetText() : nullptr;
}

void CMeasureRectilinear::SetRatio(const char16_t* ratio) {
  if (!ratio) ThrowEngineError(ErrorInvalidParam);
  IString* current = GetDictionary()->GetString("R");
  if (current && current->EqualsText(ratio)) return;
  GetDictionary()->Set("R", GetDictionary()->GetObjectFactory()->CreateTextString(ratio, false));
}

double CMeasureRectilinear::GetCXY() {
  INumeric* cxy = GetDictionary()->GetNumeric("CXY");
  return cxy ? cxy->GetReal() : 0;
}

void CMeasureRectilinear::SetCXY(const double& factor) {
  RequireFinite(factor);
  // Absent reads as 0, so setting 0 on a measure without "CXY" adds no entry.
  if (factor == GetCXY()) return;
  GetDictionary()->Set("CXY", MakeNumber(GetDictionary()->GetObjectFactory(), factor));
}

bool CMeasureRectilinear::GetOrigin(tq_point& origin) {
  IArray* o = GetDictionary()->GetArray("O");
  // The caller's point is written only once both coordinates are known to be numbers. When false
  // is returned it keeps its old value.
  if (!o || o->GetCount() < 2) return false;
  INumeric* x = o->GetNumericAt(0);
  INumeric* y = o->GetNumericAt(1);
  if (!x || !y) return false;
  origin = tq_point(x->GetReal(), y->GetReal());
  return true;
}

void CMeasureRectilinear::SetOrigin(const tq_point& origin) {
  const double values[] = {origin.x, origin.y};
  // Checked before the array is created, so a rejected origin leaves the current one in place.
  RequireFinite(values, 2);
  IObjectFactory* factory = GetDictionary()->GetObjectFactory();
  IArray* o = factory->CreateArray(false);
  o->Insert(MakeNumber(factory, origin.x), 0);
  o->Insert(MakeNumber(factory, origin.y), 1);
  GetDictionary()->Set("O", o);
}

// Returns the wrapper for one format array, or null when the array is absent and create is false.
// The index must be a position in kFormatKeys, as it is not checked here. The measure keeps
// ownership of the returned pointer.
CMeasureFormatter* CMeasureRectilinear::Formats(int which, bool create) {
  std::unique_ptr<CMeasureFormatter>& cached = m_formats[which];
  IArray* formats = GetDictionary()->GetArray(kFormatKeys[which]);
  // The cache follows the dictionary: an entry replaced since (by a copy) is wrapped anew.
  if (cached && cached->GetArray() == formats) return cached.get();
  // A cached formatter cannot match an absent array, since its own is never null. If the entry has
  // been removed, control comes here and either reports null or starts a new, empty array.
  if (!formats) {
    if (!create) return nullptr;
    formats = GetDictionary()->GetObjectFactory()->CreateArray(false);
    GetDictionary()->Set(kFormatKeys[which], formats);
  }
  // A formatter handed out stays valid while the measure lives.
  if (cached) m_retired.push_back(std::move(cached));
  cached = std::make_unique<CMeasureFormatter>(formats, GetDictionary()->GetObjectFactory());
  return cached.get();
}

// Merges into the target: entries present here replace the target's, and those absent here leave
// the target's own in place. New objects come from the target's factory, so no object of this
// measure is shared. Replacing the format arrays makes the target's cached formatters stale, which
// Formats notices on its next call.
void CMeasureRectilinear::CopyTo(IMeasure* target) {
  if (!target || target->GetMeasureType() != MeasureKindRectilinear) ThrowEngineError(ErrorInvalidParam);
  auto* other = dynamic_cast<CMeasureRectilinear*>(target);
  // The reported kind alone does not prove the class, and the copy needs the concrete type for its
  // dictionary and SetOrigin.
  if (!other) ThrowEngineError(ErrorInvalidParam);
  IDictionary* to = other->GetDictionary();
  IObjectFactory* factory = to->GetObjectFactory();
  IDictionary* from = GetDictionary();
  if (IString* ratio = from->GetString("R"))
    to->Set("R", factory->CreateString(ratio->GetValue(), true, false));
  if (INumeric* cxy = from->GetNumeric("CXY")) to->Set("CXY", MakeNumber(factory, cxy->GetReal()));
  tq_point origin;
  // SetOrigin checks for finite coordinates, so an unusable origin is skipped here rather than
  // offered to it.
  if (GetOrigin(origin) && std::isfinite(origin.x) && std::isfinite(origin.y)) other->SetOrigin(origin);
  for (const char* key : kFormatKeys) {
    if (IArray* formats = from->GetArray(key)) to->Set(key, CopyNumberFormatArray(formats, factory));
  }
}

std::unique_ptr<IMeasureProvider> CMeasureRectilinear::CreateProvider() {
  // The provider keeps this measure in a smart pointer and starts with no points.
  return std::make_unique<CRectilinearProvider>(this);
}

// ---------------------------------------------------------------------------------------------
// Copying and formatting

IArray* CopyNumberFormatArray(IArray* source, IObjectFactory* factory) {
  IArray* copy = factory->CreateArray(false);
  // A null source gives an empty array. Entries that are not dictionaries are passed over, so the
  // copy can be shorter and later formats can move to lower indexes.
  for (uint32_t i = 0; source && i < source->GetCount(); ++i) {
    IDictionary* format = source->GetDictionaryAt(i);
    if (!format) continue;
    IDictionary* target = factory->CreateDictionary(nullptr, false);
    if (IString* u = format->GetString("U"))
      target->Set("U", factory->CreateString(u->GetValue(), true, false));
    if (INumeric* c = format->GetNumeric("C")) target->Set("C", MakeNumber(factory, c->GetReal()));
    if (IName* f = format->GetName("F")) target->Set("F", factory->CreateName(f->GetValue(), true, false));
    if (INumeric* d = format->GetNumeric("D")) target->Set("D", factory->CreateInteger(d->GetUInt()));
    if (IBoolean* fd = format->GetBoolean("FD"))
      target->Set("FD", factory->CreateBoolean(fd->GetValue(), true, false));
    // Separators are copied only where present, so an absent one still takes its default in the
    // copy. An empty one stays empty.
    for (const char* key : {"RD", "RT", "PS", "SS"}) {
      if (IString* text = format->GetString(key))
        target->Set(key, factory->CreateString(text->GetValue(), true, false));
    }
    copy->Insert(target, copy->GetCount());
  }
  return copy;
}

ISmartPtr<IStr> FormatMeasurement(CMeasureFormatter* formats, double value) {
  // A null formatter becomes a null array, which FormatMeasurementIn rejects with
  // ErrorInvalidParam.
  return FormatMeasurement(formats ? formats->GetArray() : nullptr, value);
}

ISmartPtr<IStr> FormatMeasurement(IArray* formats, double value) {
  return FormatMeasurementIn(formats, value, false);
}

// Splits a value over the formats, each factor converting the remainder of the unit before it.
// With inFirstUnit the value is already in the first format's unit, so that format's factor is not
// applied.
ISmartPtr<IStr> FormatMeasurementIn(IArray* formats, double value, bool inFirstUnit) {
  if (!formats) ThrowEngineError(ErrorInvalidParam);
  const uint32_t count = formats->GetCount();
  if (count == 0) ThrowEngineError(ErrorOutOfRange);
  RequireFinite(value);
  std::u16string out;
  out.reserve(48);
  double v = value;
  // Handles all formats but the last. For factors 1 (ft) and 12 (in), 5.5 gives x = 5.5, writes 5
  // ft and carries 0.5; the last format then turns 0.5 into 6, and the text reads "5 ft 6 in" plus
  // the closing suffix space.
  for (uint32_t i = 0; i + 1 < count; ++i) {
    IDictionary* format = RequireFormat(formats, i);
    const double x = i == 0 && inFirstUnit ? v : FactorOf(format) * v;
    // Two finite numbers can still multiply to infinity, so the product is checked again before
    // its digits are written.
    RequireFinite(x);
    const double n = std::trunc(x);
    FormatInteger(out, n, format);
    AppendUnitLabel(out, format);
    v = x - n;
  }
  IDictionary* last = RequireFormat(formats, count - 1);
  // With several formats v is now a remainder in the previous unit and needs the last factor. A
  // single format is also the first one, so inFirstUnit leaves its value unscaled.
  if (count > 1 || !inFirstUnit) v *= FactorOf(last);
  RequireFinite(v);
  // The form matters only for the last format; earlier ones always print a whole number.
  switch (FormOf(last)) {
    case NumberFormFraction:
      FormatFraction(out, v, last);
      break;
    case NumberFormRound:
      // std::round takes halves away from zero, so 2.5 prints as 3 and -2.5 as -3, while
      // truncation gives 2 and -2.
      FormatInteger(out, std::round(v), last);
      break;
    case NumberFormTruncate:
      FormatInteger(out, std::trunc(v), last);
      break;
    default:
      FormatDecimal(out, v, DecimalsOf(last), last);
      break;
  }
  AppendUnitLabel(out, last);
  return CRefString::Create(out.c_str());
}

}  // namespace PDF
}  // namespace TQ
