// One million numbers and one million dates shown through XFA picture clauses, with the names
// and symbols of a form's localeSet; each iteration is the whole million (the target is under
// half a second each).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "engine/foundation/records/date_record.h"
#include "engine/foundation/xml/xml_document.h"
#include "engine/pdf/forms/xfa/picture/custom_locale.h"
#include "engine/pdf/forms/xfa/picture/formatter.h"

using namespace TQ;

namespace {

// Used both as the loop bound and in SetItemsProcessed, so the reported rate stays per call if it
// is changed.
constexpr int kCalls = 1000000;

// Holds the names and symbols the two pictures draw on: month and day names for the date,
// separators and the currency symbol for the number. It is an array and not a pointer because
// Setup takes its length with sizeof.
const char kLocaleSet[] =
    "<localeSet xmlns='http://www.xfa.org/schema/xfa-locale-set/2.7/'><locale name='en_US'>"
    "<calendarSymbols><monthNames><month>January</month><month>February</month><month>March</month>"
    "<month>April</month><month>May</month><month>June</month><month>July</month><month>August</month>"
    "<month>September</month><month>October</month><month>November</month><month>December</month>"
    "</monthNames><dayNames><day>Sunday</day><day>Monday</day><day>Tuesday</day><day>Wednesday</day>"
    "<day>Thursday</day><day>Friday</day><day>Saturday</day></dayNames>"
    "<meridiemNames><meridiem>AM</meridiem><meridiem>PM</meridiem></meridiemNames>"
    "<eraNames><era>BC</era><era>AD</era></eraNames></calendarSymbols>"
    "<numberSymbols><numberSymbol name='decimal'>.</numberSymbol><numberSymbol name='grouping'>,"
    "</numberSymbol><numberSymbol name='percent'>%</numberSymbol><numberSymbol name='minus'>-"
    "</numberSymbol><numberSymbol name='zero'>0</numberSymbol></numberSymbols>"
    "<currencySymbols><currencySymbol name='symbol'>$</currencySymbol>"
    "<currencySymbol name='isoname'>USD</currencySymbol></currencySymbols></locale></localeSet>";

// Each member is made from the one before it. Destruction runs the other way, so the XML tree
// outlives the locale and the formatter built upon it; keep doc declared first.
struct Setup {
  XML::Document doc;
  ISmartPtr<PDFXFA::CCustomLocale> locale;
  ISmartPtr<PDFXFA::IFormatter> formatter;
  Setup() {
    // sizeof counts the terminating zero, which is not part of the XML text.
    doc.LoadFromText(kLocaleSet, sizeof kLocaleSet - 1);
    locale = PDFXFA::CreateXFALocale(doc.GetRoot());
    formatter = PDFXFA::CreateXFAFormatter(locale.Get());
  }
};

// Setup runs before the timed loop, so parsing the locale is not measured. One output string
// serves all calls, and its summed sizes give the results a use.
void BM_MillionNumbers(benchmark::State& state) {
  Setup s;
  WString out;
  size_t bytes = 0;
  for (auto _ : state) {
    for (int i = 0; i < kCalls; ++i) {
      // Odd i gives a negative number and even i a positive one, so both signs of the picture are
      // exercised. i = 2 gives 74.25 + 0.2857 = 74.5357, and i = 3 gives -111.8036; the largest
      // magnitude is about 37.3 million.
      const double value = (i % 2 ? -1 : 1) * (i * 37.125 + i / 7.0);
      s.formatter->FormatNumber(out, value, u"num{$z,zzz,zz9.99CR}", nullptr);
      bytes += out.size();
    }
  }
  benchmark::DoNotOptimize(bytes);
  state.SetItemsProcessed(state.iterations() * kCalls);
}

void BM_MillionDates(benchmark::State& state) {
  Setup s;
  WString out;
  size_t bytes = 0;
  for (auto _ : state) {
    for (int i = 0; i < kCalls; ++i) {
      // Years run from 1 to 9999, months from 1 to 12 and days from 1 to 28, a day that every
      // month has, so no date is impossible. i = 30 gives year 31, month 7, day 3. The casts are
      // needed because braces refuse the narrowing from int.
      const DateRecord date{static_cast<uint16_t>(1 + i % 9999),
                            static_cast<uint16_t>(1 + i % 12),
                            0,
                            static_cast<uint16_t>(1 + i % 28),
                            0,
                            0,
                            0,
                            0};
      s.formatter->FormatDateTime(out, date, u"date{EEEE, D MMMM YYYY}", nullptr);
      bytes += out.size();
    }
  }
  benchmark::DoNotOptimize(bytes);
  // Three iterations count as 3,000,000 items, which makes the printed rate one of single dates.
  state.SetItemsProcessed(state.iterations() * kCalls);
}

}  // namespace

// The fixed count stops the library from choosing its own; the time shown is the mean of three
// passes over the million.
BENCHMARK(BM_MillionNumbers)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MillionDates)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
