// The built-in form functions run natively on real form fields: the table of cases computed
// by the Python oracle (dates and times over leap days and month ends, number and percent
// styles, currency, ranges, calculations, special formats), recognition of single calls
// through the field's own actions, and hostile scripts and values.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/foundation/app/app.h"
#include "engine/foundation/app/app_settings.h"
#include "engine/foundation/log.h"
#include "engine/foundation/records/doc_event.h"
#include "engine/pdf/forms/fields/field_object.h"
#include "engine/pdf/forms/form_script.h"
#include "engine/pdf/forms/scripts/af_functions.h"
#include "tests/pdf/annotations/annot_test_doc.h"

namespace TQ {
namespace PDF {
namespace {

using Test::CAnnotDoc;
using Test::Syntax;

// Decodes the UTF-8 of the case table to UTF-16. The lead byte gives the length n and the first
// bits, and each following byte adds six: C3 A9 becomes (3 << 6) | 0x29 = 0xE9. Malformed input is
// not reported; a stray continuation byte is taken as a code of its own.
std::u16string U16(const std::string& utf8) {
  std::u16string out;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    uint32_t code = c;
    size_t n = 1;
    if (c >= 0xF0) {
      code = c & 0x07, n = 4;
    } else if (c >= 0xE0) {
      code = c & 0x0F, n = 3;
    } else if (c >= 0xC0) {
      code = c & 0x1F, n = 2;
    }
    // The check against the size keeps a sequence cut off at the end of the text from reading past
    // it.
    for (size_t k = 1; k < n && i + k < utf8.size(); ++k) code = (code << 6) | (utf8[i + k] & 0x3F);
    i += n;
    // Codes above 0xFFFF need a surrogate pair. For 0x1F600 the rest is 0xF600, whose upper ten
    // bits give 0xD83D and lower ten 0xDE00.
    if (code >= 0x10000) {
      code -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(code));
    }
  }
  return out;
}

// Used for messages and traces only; results are compared as UTF-16.
std::string U8(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// A null string reads as empty, so the expectations do not tell the two apart.
std::u16string Str(const ISmartPtr<IStr>& text) { return text ? std::u16string(text->GetText()) : u""; }

// Objects 1 catalog, 2 pages, 3 the page, 4 the AcroForm; the fields from 5 on, each a merged
// field and widget on the page.
std::string FormFile(const std::vector<std::string>& fields, const std::vector<std::string>& extra = {}) {
  std::string annots, list;
  // One list serves both /Annots and /Fields, since each field is its own widget. Two fields give
  // "5 0 R 6 0 R ".
  for (size_t i = 0; i < fields.size(); ++i) list += std::to_string(5 + i) + " 0 R ";
  std::vector<std::string> all = {
      "<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [" + list + "] >>",
      "<< /Fields [" + list +
          "] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv << /Type /Font /Subtype /Type1 "
          "/BaseFont /Helvetica /Encoding /WinAnsiEncoding >> >> >> >>"};
  // A field string holds only what differs, such as /T, /FT, /V or /AA; the entries shared by all
  // widgets are put before it.
  for (const std::string& field : fields)
    all.push_back("<< /Type /Annot /Subtype /Widget /P 3 0 R /Rect [0 0 100 20] /DA (/Helv 12 Tf 0 g) " +
                  field + " >>");
  // Extra objects are numbered right after the last field: with a single field, 5, the first extra
  // one is 6.
  all.insert(all.end(), extra.begin(), extra.end());
  return Testing::MakePdf(all);
}

// The form the table's calculations read: a = 1, b = 2.5, c = -4, d without value, e a check
// box; "total" is the event's target, "comma" a target whose keystroke uses decimal commas.
const std::vector<std::string> kCalculationFields = {
    "/T (a) /FT /Tx /V (1)",
    "/T (b) /FT /Tx /V (2.5)",
    "/T (c) /FT /Tx /V (-4)",
    "/T (d) /FT /Tx",
    "/T (e) /FT /Btn /V /Yes",
    "/T (total) /FT /Tx",
    "/T (comma) /FT /Tx /AA << /K << /S /JavaScript /JS (AFNumber_Keystroke\\(2, 2, 0, 0, \"\", true\\);) >> "
    ">>"};

// number is an object number, not an index: in the calculation form "a" is 5, "total" is 10 and
// "comma" is 11. The cast is unchecked, so it must name a dictionary.
ISmartPtr<IFormField> FieldAt(CAnnotDoc& doc, uint32_t number) {
  return ISmartPtr<IFormField>(CreateFieldObject(static_cast<IDictionary*>(doc.Object(number))));
}

// Keystroke and validate triggers both fall through to the commit event, so the type alone does
// not tell them apart.
int32_t EventTypeOf(int32_t trigger) {
  return trigger == FieldTriggerFormat      ? CDocFieldEvent::EventFormat
         : trigger == FieldTriggerCalculate ? CDocFieldEvent::EventCalculate
                                            : CDocFieldEvent::EventValueCommit;
}

// What one call leaves behind: the runner's answer, the event's text, its flag byte and two
// messages. Note the order: first is the event's string 1 and second its string 0.
struct Outcome {
  int32_t result;
  std::u16string value;
  int32_t rejected;
  std::u16string first;
  std::u16string second;
};

// Runs a script directly on a new event, past the actions of the field, so a test needs no /AA
// entry for it. The field still matters, as the target whose form, keystroke style and widgets the
// functions use.
Outcome RunCall(IFormField* field, int32_t trigger, const std::u16string& script,
                const std::u16string& value) {
  CDocFieldEvent event(field, EventTypeOf(trigger), value.c_str(), -1, -1);
  // The commit event is shared with the keystroke trigger, so validation has to be named
  // explicitly.
  if (trigger == FieldTriggerValidate) event.GetTrigger()->SetCode(FieldTriggerValidate);
  AFScriptCall call;
  AFScriptCallInit(call, &event, script.c_str(), trigger);
  const int32_t result = AFScriptRun(call);
  // The texts are copied out here because the event ends with this function.
  return {result, Str(event.GetText()), event.GetFlagByte(), Str(event.GetString(1)),
          Str(event.GetString(0))};
}

// The language belongs to the one application instance, so a change would reach later tests. The
// destructor puts it back, also when an ASSERT leaves the test early.
class LanguageScope {
 public:
  LanguageScope() : m_saved(CApp::Instance()->GetSettings()->GetLanguage()) {}
  ~LanguageScope() { CApp::Instance()->GetSettings()->SetLanguage(m_saved); }
  void Set(const std::string& language) {
    // The number is made of the two ASCII letters of the language, 0x64 0x65 for "de". Any name
    // other than "de" selects 0x656E.
    CApp::Instance()->GetSettings()->SetLanguage(language == "de" ? 0x6465 : 0x656E);
  }

 private:
  int32_t m_saved;
};

// Empty columns are kept, the last one too: "a\t\tb" gives three fields and "a\t" gives two. A
// table line with empty messages thus still has its full number of columns.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

TEST(FormFunctions, AgreeWithThePythonOracleTable) {
  std::ifstream in(TQ_FORM_FUNCTION_CASES);
  ASSERT_TRUE(in) << TQ_FORM_FUNCTION_CASES;
  CAnnotDoc doc(FormFile(kCalculationFields));
  // Object 10 is "total". All lines of the table share this field and document, while each gets
  // its own event.
  ISmartPtr<IFormField> target = FieldAt(doc, 10);
  ASSERT_TRUE(target);
  LanguageScope language;
  std::string line;
  int cases = 0;
  int failures = 0;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    const std::vector<std::string> f = SplitTabs(line);
    // The columns are trigger, script, value and language, then the wanted result, value,
    // rejection flag and two messages. The ASSERT guards the indexing below.
    ASSERT_EQ(f.size(), 9u) << line;
    ++cases;
    // Set anew for each line, so no case depends on the language of the one before.
    language.Set(f[3]);
    const Outcome got = RunCall(target.Get(), std::stoi(f[0]), U16(f[1]), U16(f[2]));
    const Outcome want = {std::stoi(f[4]), U16(f[5]), std::stoi(f[6]), U16(f[7]), U16(f[8])};
    if (got.result != want.result || got.value != want.value || got.rejected != want.rejected ||
        got.first != want.first || got.second != want.second) {
      // Details are printed for the first 25 mismatches only; the counter goes on, and the final
      // check reports the full number.
      if (++failures <= 25)
        ADD_FAILURE() << f[1] << " on \"" << f[2] << "\" (" << f[3] << "): got " << got.result << " \""
                      << U8(got.value) << "\" rejected " << got.rejected << " messages \"" << U8(got.first)
                      << "\" \"" << U8(got.second) << "\"; want " << want.result << " \"" << f[5]
                      << "\" rejected " << want.rejected << " messages \"" << f[7] << "\" \"" << f[8] << "\"";
    }
  }
  // An empty or cut table would otherwise pass without having tested anything.
  EXPECT_GT(cases, 1000);
  EXPECT_EQ(failures, 0);
}

TEST(FormFunctions, NumbersFollowTheirTextRulesAndTheFieldsKeystrokeStyle) {
  CAnnotDoc doc(FormFile(kCalculationFields));
  ISmartPtr<IFormField> target = FieldAt(doc, 10);
  struct Case {
    // In these tests 256 goes with the keystroke functions, 512 with the format functions and 2048
    // with the calculation.
    int32_t trigger;
    const char16_t* script;
    const char16_t* value;
    int32_t result;
    const char16_t* out;
  };
  // A keystroke call tidies the number it accepts: "007.500" loses its outer zeros and becomes
  // "7.5", "0.50" becomes ".5", and "000" keeps one zero. A number that does not fit the style,
  // such as "1,5" where the point is the separator, is answered with 6 and keeps its text.
  const Case cases[] = {
      {256, u"AFNumber_Keystroke(2, 0, 0, 0, \"\", true);", u"007.500", 0, u"7.5"},
      {256, u"AFNumber_Keystroke(2, 0, 0, 0, \"\", true);", u"0.50", 0, u".5"},
      {256, u"AFNumber_Keystroke(2, 0, 0, 0, \"\", true);", u"000", 0, u"0"},
      {256, u"AFNumber_Keystroke(2, 0, 0, 0, \"\", true);", u"1,5", 6, u"1,5"},
      {256, u"AFNumber_Keystroke(2, 0, 0, 0, \"\", true);", u"1.2.3", 6, u"1.2.3"},
      {256, u"AFNumber_Keystroke(2, 2, 0, 0, \"\", true);", u"01,250", 0, u"1,25"},
      {256, u"AFPercent_Keystroke(2, 0);", u"012.30", 0, u"12.3"},
      {256, u"AFNumber_Keystroke(2, 7, 0, 0, \"\", true);", u"a b", 0, u"a b"},
      // The comma of a value text is read as the decimal point, so a second one ends the number.
      {512, u"AFNumber_Format(2, 0, 0, 0, \"\", false);", u"1,234.56", 0, u"1.23"},
      {512, u"AFNumber_Format(2, 0, 2, 0, \"\\u0024\", true);", u"-1234.5", 0, u"($ 1,234.50)"},
      {512, u"AFNumber_Format(2, 9, 0, 0, \"\", false);", u"1234.5", 0, u"123450"},
      {512, u"AFNumber_Format(2, 0, 0, 0, \"\", false);", u"", 0, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.script) + " on " + U8(c.value));
    const Outcome got = RunCall(target.Get(), c.trigger, c.script, c.value);
    EXPECT_EQ(got.result, c.result);
    EXPECT_EQ(got.value, c.out);
    // The rejection flag has to agree with the result: set with 6, clear otherwise.
    EXPECT_EQ(got.rejected, c.result == 6 ? 1 : 0);
  }
  // A target whose keystroke script uses decimal commas prints its sums with one.
  ISmartPtr<IFormField> comma = FieldAt(doc, 11);
  // a and b add up to 3.5. The calculation script names no separator; the comma comes from style 2
  // in the keystroke action of field 11, and the sum is written with six decimals.
  EXPECT_EQ(RunCall(comma.Get(), 2048, u"AFSimple_Calculate(\"SUM\", new Array (\"a\", \"b\"));", u"").value,
            u"3,500000");
}

TEST(FormFunctions, NegativeRedStylesColourEveryWidgetOfTheField) {
  CAnnotDoc doc(FormFile(kCalculationFields));
  ISmartPtr<IFormField> target = FieldAt(doc, 10);
  // The field is merged with its one widget, so the same object 10 is both the target and the
  // place where the colour shows.
  IDictionary* widget = static_cast<IDictionary*>(doc.Object(10));
  // Zero takes the red colour here, not only values below it.
  RunCall(target.Get(), 512, u"AFNumber_Format(0, 0, 1, 0, \"\", false);", u"0");
  EXPECT_NE(Syntax(widget, "DA").find("1 0 0 rg"), std::string::npos) << Syntax(widget, "DA");
  // Starts from the red left by the call above, so it also shows that a positive value gets black
  // back.
  RunCall(target.Get(), 512, u"AFNumber_Format(0, 0, 3, 0, \"\", false);", u"5");
  EXPECT_NE(Syntax(widget, "DA").find("0 0 0 rg"), std::string::npos) << Syntax(widget, "DA");
}

TEST(FormFunctions, ArgumentsKeepSignsFractionsStringsAndGroups) {
  struct Case {
    const char16_t* script;
    std::vector<std::u16string> args;
  };
  // Strings keep their quotes and escapes, and a group such as new Array (...) is one argument
  // without the words before it. The parenthesis inside "b(" does not count as an opening one. In
  // the last case the lone minus yields no argument and x1y is reduced to 1.
  const Case cases[] = {
      {u"AFRange_Validate(true, -10, true, 2.5);", {u"true", u"-10", u"true", u"2.5"}},
      {u"AFSimple_Calculate(\"SUM\", new Array (\"a\", \"b(\"));", {u"\"SUM\"", u"(\"a\", \"b(\")"}},
      {u"AFDate_FormatEx(\"say \\\"hi\\\" d\");", {u"\"say \\\"hi\\\" d\""}},
      {u"AFNumber_Format(2, 0, 0, 0, \"\\u20ac\", +1);", {u"2", u"0", u"0", u"0", u"\"\\u20ac\"", u"+1"}},
      {u"AFNumber_Format(.5, -, x1y, false)", {u".5", u"1", u"false"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.script));
    const AFArguments args = AFScriptParseArguments(c.script);
    std::vector<std::u16string> got(args.begin(), args.end());
    EXPECT_EQ(got, c.args);
  }
  // Reading an argument as text strips the quotes, and an index past the end gives an empty text.
  EXPECT_EQ(AFArgumentText(AFScriptParseArguments(u"f(\"x\")"), 0), WString(u"x"));
  EXPECT_EQ(AFArgumentText(AFScriptParseArguments(u"f(\"x\")"), 3), WString());
}

// A field "f" whose actions are `aa`; `extra` objects follow it from 6 on.
struct ScriptCase {
  const char* name;
  std::string aa;
  // Handed to the event as it is: in the cases 2 looks for the /F action and 1 for /K.
  int32_t eventType;
  const char16_t* value;
  // 0 means the call ran natively, 2 that there is a script but not one that can be run here, and
  // 1 that there is no single script to look at: no action, an empty one, another kind or a chain.
  int32_t result;
  const char16_t* out;
  // Holds the stream object for the script kept outside the action; its /Length is written by hand
  // and must match the script text.
  std::vector<std::string> extra;
};

TEST(FormFunctions, OnlyASingleJavaScriptActionThatIsOneCallRunsNatively) {
  // The parentheses are escaped for the PDF string that holds the script; the function name and
  // arguments are valid for a format trigger only.
  const std::string format = "AFNumber_Format\\(2, 0, 0, 0, \"\", false\\)";
  const ScriptCase cases[] = {
      {"a call ended by a semicolon",
       "/F << /S /JavaScript /JS (" + format + ";) >>",
       2,
       u"1234.5",
       0,
       u"1,234.50",
       {}},
      {"leading blanks and tabs",
       "/F << /S /JavaScript /JS (  \t" + format + " ;\r\n) >>",
       2,
       u"1234.5",
       0,
       u"1,234.50",
       {}},
      {"a script in a stream",
       "/F << /S /JavaScript /JS 6 0 R >>",
       2,
       u"-1",
       0,
       u"-1.00",
       {"<< /Length 39 >>\nstream\nAFNumber_Format(2, 0, 0, 0, \"\", false);\nendstream"}},
      {"a UTF-16 script",
       "/F << /S /JavaScript /JS "
       "<FEFF004100460044006100740065005F0046006F0072006D00610074004500780028002200640064002E006D006D002E0079"
       "00790079007900220029> >>",
       2,
       u"1/5/2024",
       0,
       u"01.05.2024",
       {}},
      {"the function of another trigger",
       "/K << /S /JavaScript /JS (" + format + ") >>",
       1,
       u"1234.5",
       2,
       u"1234.5",
       {}},
      {"a blank before the parenthesis",
       "/F << /S /JavaScript /JS (AFNumber_Format \\(2\\)) >>",
       2,
       u"12",
       2,
       u"12",
       {}},
      {"the name in lower case",
       "/F << /S /JavaScript /JS (afnumber_format\\(2\\)) >>",
       2,
       u"12",
       2,
       u"12",
       {}},
      {"a second statement",
       "/F << /S /JavaScript /JS (" + format + "; event.value = 1;) >>",
       2,
       u"12",
       2,
       u"12",
       {}},
      {"unbalanced parentheses",
       "/F << /S /JavaScript /JS (AFNumber_Format\\(2, \\(0) >>",
       2,
       u"12",
       2,
       u"12",
       {}},
      {"any other script", "/F << /S /JavaScript /JS (app.alert\\(1\\)) >>", 2, u"12", 2, u"12", {}},
      {"a chain of two actions",
       "/F << /S /JavaScript /JS (" + format + ") /Next << /S /JavaScript /JS (app.alert\\(1\\)) >> >>",
       2,
       u"12",
       1,
       u"12",
       {}},
      {"an action of another kind", "/F << /S /URI /URI (http://example.com/) >>", 2, u"12", 1, u"12", {}},
      {"an empty script", "/F << /S /JavaScript /JS () >>", 2, u"12", 1, u"12", {}},
      {"no action for the trigger", "/K << /S /JavaScript /JS (" + format + ") >>", 2, u"12", 1, u"12", {}},
  };
  for (const ScriptCase& c : cases) {
    SCOPED_TRACE(c.name);
    CAnnotDoc doc(FormFile({"/T (f) /FT /Tx /AA << " + c.aa + " >>"}, c.extra));
    ISmartPtr<IFormField> field = FieldAt(doc, 5);
    CDocFieldEvent event(field.Get(), c.eventType, c.value, -1, -1);
    // Unlike RunCall this goes through the field's own /AA entry, so finding the action and
    // recognising the call are tested as well.
    EXPECT_EQ(event.RunScript(), c.result);
    EXPECT_EQ(Str(event.GetText()), c.out);
    // The event counts as handled only if the call ran; with 1 and 2 it stays open and its text is
    // unchanged.
    EXPECT_EQ(event.IsHandled(), c.result != 1 && c.result != 2);
  }
}

TEST(FormFunctions, AFailingActionLeavesTheEventUnhandledAndLogsTheFailure) {
  // An action dictionary that is the field itself is no action: reading it fails, and the run
  // ends as when no script ran.
  CAnnotDoc doc(FormFile({"/T (f) /FT /Tx /S /JavaScript /JS (AFNumber_Format\\(2\\);) /AA << /F 5 0 R >>"}));
  ISmartPtr<IFormField> field = FieldAt(doc, 5);
  auto* log = static_cast<Log::CLog*>(Log::CLog::Instance());
  ASSERT_NE(log, nullptr);
  // The log is shared by the whole process, so its level is kept and put back before the checks.
  const int32_t level = log->GetLevel();
  log->SetLevel(4);
  log->CreateLineLock();
  testing::internal::CaptureStderr();
  CDocFieldEvent event(field.Get(), CDocFieldEvent::EventFormat, u"12", -1, -1);
  const int32_t result = event.RunScript();
  // Ends the capture before the first check, so that the messages of failing checks reach the real
  // error output.
  const std::string output = testing::internal::GetCapturedStderr();
  log->SetLevel(level);
  // The same answer as for a field without an action, and the value is left alone.
  EXPECT_EQ(result, 1);
  EXPECT_FALSE(event.IsHandled());
  EXPECT_EQ(Str(event.GetText()), u"12");
  EXPECT_NE(output.find("TQ: JS Emulator failed"), std::string::npos) << output;
}

TEST(FormFunctions, HostileScriptsAndValuesEndWithAnAnswer) {
  CAnnotDoc doc(FormFile(kCalculationFields));
  ISmartPtr<IFormField> target = FieldAt(doc, 10);
  // Whole groups are added until the script passes 2^20 characters. The first argument is 1, hence
  // one decimal and "2.0"; the flood of arguments behind it must not matter.
  std::u16string big = u"AFNumber_Format(";
  while (big.size() < (1u << 20)) big += u"1, \"x\", (y), ";
  big += u"0);";
  EXPECT_EQ(RunCall(target.Get(), 512, big, u"2").value, u"2.0");

  // A million balanced levels must still run. A parser that called itself once per level would
  // exhaust the stack here.
  std::u16string nested =
      u"AFNumber_Format(" + std::u16string(1000000, u'(') + std::u16string(1000000, u')') + u");";
  EXPECT_EQ(RunCall(target.Get(), 512, nested, u"2").result, 0);
  // The same depth without a closing parenthesis is no complete call: it is answered with 2, and
  // parsing yields no arguments at all.
  const std::u16string open = u"AFNumber_Format(" + std::u16string(1000000, u'(');
  EXPECT_EQ(RunCall(target.Get(), 512, open, u"2").result, 2);
  EXPECT_EQ(AFScriptParseArguments(WString(open.begin(), open.end())).size(), 0u);

  // Decimals are capped at 100 digits; a huge value keeps all its integer digits.
  const Outcome many =
      RunCall(target.Get(), 512, u"AFNumber_Format(1000000000, 1, 0, 0, \"\", false);", u"1.5");
  // A billion decimals are asked for: the 5 and 99 zeros make up the 100 that are written.
  EXPECT_EQ(many.value, u"1." + std::u16string(u"5") + std::u16string(99, u'0'));
  const Outcome negative = RunCall(target.Get(), 512, u"AFNumber_Format(-5, 1, 0, 0, \"\", false);", u"2.5");
  // A negative number of decimals counts as none, and the half is rounded up: 2.5 gives 3, where
  // rounding to even would give 2.
  EXPECT_EQ(negative.value, u"3");
  const Outcome huge = RunCall(target.Get(), 512, u"AFNumber_Format(2, 1, 0, 0, \"\", false);",
                               u"9" + std::u16string(400, u'9'));
  // The 401 nines exceed the range of a double, whose largest value has 309 digits; the other
  // three characters are the point and two decimals.
  EXPECT_EQ(huge.value.size(), 309u + 3u);
  // The opposite end: 10^-401 is below the smallest double and becomes zero, written as a bare "0"
  // although two decimals are asked for.
  EXPECT_EQ(RunCall(target.Get(), 512, u"AFNumber_Format(2, 1, 0, 0, \"\", false);",
                    u"0." + std::u16string(400, u'0') + u"1")
                .value,
            u"0");

  // A year of five digits, a month 13 and a month too large for an integer are each refused with
  // 6, not wrapped or cut to a date.
  for (const char16_t* value : {u"12/31/99999", u"13/1/2024", u"99999999999999999999/1/2024"}) {
    SCOPED_TRACE(U8(value));
    EXPECT_EQ(RunCall(target.Get(), 512, u"AFDate_FormatEx(\"mm/dd/yyyy\");", value).result, 6);
  }
  EXPECT_EQ(RunCall(target.Get(), 512, u"AFDate_FormatEx(\"yyyyymmdd\");", u"999991231").result, 6);
  // Numbers outside the known formats end differently by function: a date format 14 is not run at
  // all, a time format -1 leaves the value as it is, and kind 7 empties the value when formatting
  // but refuses it as a keystroke.
  EXPECT_EQ(RunCall(target.Get(), 512, u"AFDate_Format(14);", u"1/1/24").result, 2);
  EXPECT_EQ(RunCall(target.Get(), 512, u"AFTime_Format(-1);", u"1:00").value, u"1:00");
  EXPECT_EQ(RunCall(target.Get(), 512, u"AFSpecial_Format(7);", u"123").value, u"");
  EXPECT_EQ(RunCall(target.Get(), 256, u"AFSpecial_Keystroke(7);", u"123").result, 6);
}

}  // namespace
}  // namespace PDF
}  // namespace TQ
