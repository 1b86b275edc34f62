/*
 * Holds the fax codes once, as readable text, and derives from them two kinds of tables at compile
 * time. The encoder's side maps a run length or mode to its code; the decoder's side is indexed by
 * the next bits of the data and gives the run or mode together with the number of bits to consume.
 * Both sides come from the same text, so a changed code changes both directions alike.
 */
#include "engine/pdf/filters/fax/fax_codes.h"

#include <cstddef>

namespace TQ {
namespace Filters {

namespace {

// Codes written as text, most significant bit first.
struct CodeText {
  // Leading zeros belong to the code, so the text's length matters as well as its value: black
  // "0010" (run 6) and "010" (run 1) are both the number 2.
  const char* Bits;
  uint16_t Run;
};

constexpr CodeText kWhite[] = {
    {"00110101", 0},     {"000111", 1},       {"0111", 2},         {"1000", 3},         {"1011", 4},
    {"1100", 5},         {"1110", 6},         {"1111", 7},         {"10011", 8},        {"10100", 9},
    {"00111", 10},       {"01000", 11},       {"001000", 12},      {"000011", 13},      {"110100", 14},
    {"110101", 15},      {"101010", 16},      {"101011", 17},      {"0100111", 18},     {"0001100", 19},
    {"0001000", 20},     {"0010111", 21},     {"0000011", 22},     {"0000100", 23},     {"0101000", 24},
    {"0101011", 25},     {"0010011", 26},     {"0100100", 27},     {"0011000", 28},     {"00000010", 29},
    {"00000011", 30},    {"00011010", 31},    {"00011011", 32},    {"00010010", 33},    {"00010011", 34},
    {"00010100", 35},    {"00010101", 36},    {"00010110", 37},    {"00010111", 38},    {"00101000", 39},
    {"00101001", 40},    {"00101010", 41},    {"00101011", 42},    {"00101100", 43},    {"00101101", 44},
    {"00000100", 45},    {"00000101", 46},    {"00001010", 47},    {"00001011", 48},    {"01010010", 49},
    {"01010011", 50},    {"01010100", 51},    {"01010101", 52},    {"00100100", 53},    {"00100101", 54},
    {"01011000", 55},    {"01011001", 56},    {"01011010", 57},    {"01011011", 58},    {"01001010", 59},
    {"01001011", 60},    {"00110010", 61},    {"00110011", 62},    {"00110100", 63},    {"11011", 64},
    {"10010", 128},      {"010111", 192},     {"0110111", 256},    {"00110110", 320},   {"00110111", 384},
    {"01100100", 448},   {"01100101", 512},   {"01101000", 576},   {"01100111", 640},   {"011001100", 704},
    {"011001101", 768},  {"011010010", 832},  {"011010011", 896},  {"011010100", 960},  {"011010101", 1024},
    {"011010110", 1088}, {"011010111", 1152}, {"011011000", 1216}, {"011011001", 1280}, {"011011010", 1344},
    {"011011011", 1408}, {"010011000", 1472}, {"010011001", 1536}, {"010011010", 1600}, {"011000", 1664},
    {"010011011", 1728},
};

constexpr CodeText kBlack[] = {
    {"0000110111", 0},
    {"010", 1},
    {"11", 2},
    {"10", 3},
    {"011", 4},
    {"0011", 5},
    {"0010", 6},
    {"00011", 7},
    {"000101", 8},
    {"000100", 9},
    {"0000100", 10},
    {"0000101", 11},
    {"0000111", 12},
    {"00000100", 13},
    {"00000111", 14},
    {"000011000", 15},
    {"0000010111", 16},
    {"0000011000", 17},
    {"0000001000", 18},
    {"00001100111", 19},
    {"00001101000", 20},
    {"00001101100", 21},
    {"00000110111", 22},
    {"00000101000", 23},
    {"00000010111", 24},
    {"00000011000", 25},
    {"000011001010", 26},
    {"000011001011", 27},
    {"000011001100", 28},
    {"000011001101", 29},
    {"000001101000", 30},
    {"000001101001", 31},
    {"000001101010", 32},
    {"000001101011", 33},
    {"000011010010", 34},
    {"000011010011", 35},
    {"000011010100", 36},
    {"000011010101", 37},
    {"000011010110", 38},
    {"000011010111", 39},
    {"000001101100", 40},
    {"000001101101", 41},
    {"000011011010", 42},
    {"000011011011", 43},
    {"000001010100", 44},
    {"000001010101", 45},
    {"000001010110", 46},
    {"000001010111", 47},
    {"000001100100", 48},
    {"000001100101", 49},
    {"000001010010", 50},
    {"000001010011", 51},
    {"000000100100", 52},
    {"000000110111", 53},
    {"000000111000", 54},
    {"000000100111", 55},
    {"000000101000", 56},
    {"000001011000", 57},
    {"000001011001", 58},
    {"000000101011", 59},
    {"000000101100", 60},
    {"000001011010", 61},
    {"000001100110", 62},
    {"000001100111", 63},
    {"0000001111", 64},
    {"000011001000", 128},
    {"000011001001", 192},
    {"000001011011", 256},
    {"000000110011", 320},
    {"000000110100", 384},
    {"000000110101", 448},
    {"0000001101100", 512},
    {"0000001101101", 576},
    {"0000001001010", 640},
    {"0000001001011", 704},
    {"0000001001100", 768},
    {"0000001001101", 832},
    {"0000001110010", 896},
    {"0000001110011", 960},
    {"0000001110100", 1024},
    {"0000001110101", 1088},
    {"0000001110110", 1152},
    {"0000001110111", 1216},
    {"0000001010010", 1280},
    {"0000001010011", 1344},
    {"0000001010100", 1408},
    {"0000001010101", 1472},
    {"0000001011010", 1536},
    {"0000001011011", 1600},
    {"0000001100100", 1664},
    {"0000001100101", 1728},
};

// These codes begin with seven 0 bits, more than any code in the two lists above, so they can join
// either colour's table without colliding.
constexpr CodeText kExtendedMakeup[] = {
    {"00000001000", 1792},  {"00000001100", 1856},  {"00000001101", 1920},  {"000000010010", 1984},
    {"000000010011", 2048}, {"000000010100", 2112}, {"000000010101", 2176}, {"000000010110", 2240},
    {"000000010111", 2304}, {"000000011100", 2368}, {"000000011101", 2432}, {"000000011110", 2496},
    {"000000011111", 2560},
};

// Indexed by FaxMode, so the order must follow the enum. The null keeps the place of FaxModeNone,
// which has no code; callers must not pass it to ToCode.
constexpr const char* kModeBits[] = {
    nullptr, "0001", "001", "1", "011", "000011", "0000011", "010", "000010", "0000010",
};

// Shifts in one bit per character: "0111" gives Bits 7 and Length 4. Bits has room for 16
// characters; the longest code here has 13.
constexpr FaxCode ToCode(const char* text) {
  FaxCode code{0, 0};
  for (const char* p = text; *p; ++p) {
    code.Bits = static_cast<uint16_t>(code.Bits << 1 | (*p == '1'));
    ++code.Length;
  }
  return code;
}

// Codes by run: terminating codes at 0..63, makeup codes at 64 + run / 64 - 1.
struct RunCodes {
  // 64 terminating codes and 40 makeup codes, since 2560 / 64 = 40.
  FaxCode White[64 + 40];
  FaxCode Black[64 + 40];
};

// Run 64 maps to 64, 1728 to 90, 1792 to 91 and 2560 to 103, the last slot. Only multiples of 64
// have a slot of their own.
constexpr uint32_t MakeupIndex(uint32_t run) { return 63 + run / 64; }

constexpr RunCodes MakeRunCodes() {
  RunCodes codes{};
  // Each colour's own list fills slots 0 to 90; the shared codes below fill 91 to 103, so no slot
  // stays empty.
  for (const CodeText& c : kWhite) codes.White[c.Run < 64 ? c.Run : MakeupIndex(c.Run)] = ToCode(c.Bits);
  for (const CodeText& c : kBlack) codes.Black[c.Run < 64 ? c.Run : MakeupIndex(c.Run)] = ToCode(c.Bits);
  for (const CodeText& c : kExtendedMakeup) {
    codes.White[MakeupIndex(c.Run)] = ToCode(c.Bits);
    codes.Black[MakeupIndex(c.Run)] = ToCode(c.Bits);
  }
  return codes;
}

constexpr RunCodes kRunCodes = MakeRunCodes();

template <uint32_t kBits>
struct RunTable {
  FaxRunEntry Entries[1u << kBits];
};

// Enters a code at every index that begins with it, so that one lookup finds it whatever bits
// follow. White "0111" (run 2) in the 12-bit table starts at 7 << 8 = 1792 and takes 256 entries,
// up to 2047. This relies on no code being the start of another, and on kBits being at least the
// longest code's length, or the shift would go wrong.
template <uint32_t kBits, size_t kCount>
constexpr void AddRuns(RunTable<kBits>& table, const CodeText (&codes)[kCount]) {
  for (const CodeText& c : codes) {
    const FaxCode code = ToCode(c.Bits);
    const uint32_t first = uint32_t{code.Bits} << (kBits - code.Length);
    const uint32_t count = 1u << (kBits - code.Length);
    for (uint32_t i = 0; i < count; ++i)
      table.Entries[first + i] = {static_cast<int16_t>(c.Run), code.Length};
  }
}

constexpr RunTable<kFaxWhiteLookupBits> MakeWhiteTable() {
  // Zero-initialised, so an index that no code covers keeps Length 0, which ReadRun treats as
  // damage.
  RunTable<kFaxWhiteLookupBits> table{};
  AddRuns(table, kWhite);
  AddRuns(table, kExtendedMakeup);
  return table;
}

constexpr RunTable<kFaxBlackLookupBits> MakeBlackTable() {
  RunTable<kFaxBlackLookupBits> table{};
  AddRuns(table, kBlack);
  AddRuns(table, kExtendedMakeup);
  return table;
}

struct ModeTable {
  FaxModeEntry Entries[1u << kFaxModeLookupBits];
};

constexpr ModeTable MakeModeTable() {
  ModeTable table{};
  // Starts after FaxModeNone because its text is null. "1" (V0) fills indices 64 to 127, and the
  // other codes fill 2 to 63. Only 0 and 1 stay zero, which reads as FaxModeNone; an end-of-line
  // code, with its eleven 0 bits, lands on 0.
  for (uint8_t mode = FaxModePass; mode <= FaxModeVL3; ++mode) {
    const FaxCode code = ToCode(kModeBits[mode]);
    const uint32_t first = uint32_t{code.Bits} << (kFaxModeLookupBits - code.Length);
    const uint32_t count = 1u << (kFaxModeLookupBits - code.Length);
    for (uint32_t i = 0; i < count; ++i) table.Entries[first + i] = {mode, code.Length};
  }
  return table;
}

// Being constant expressions, these tables cannot be built with an index out of bounds: the
// compiler would reject it. They live as long as the program, so the pointers handed out below
// stay valid.
constexpr RunTable<kFaxWhiteLookupBits> kWhiteTable = MakeWhiteTable();
constexpr RunTable<kFaxBlackLookupBits> kBlackTable = MakeBlackTable();
constexpr ModeTable kModeTable = MakeModeTable();

}  // namespace

// The run is not checked: 64 or more would return a makeup code instead.
const FaxCode& FaxTerminatingCode(bool black, uint32_t run) {
  return black ? kRunCodes.Black[run] : kRunCodes.White[run];
}

// A run of 0 would give the terminating code of 63, so callers must leave the makeup code out for
// runs below 64.
const FaxCode& FaxMakeupCode(bool black, uint32_t run) {
  return black ? kRunCodes.Black[MakeupIndex(run)] : kRunCodes.White[MakeupIndex(run)];
}

// A run of 200 white pixels is found in two lookups: "010111" gives 192, and as that is 64 or
// more, the decoder goes on to "10011", which adds 8 and ends the run.
const FaxRunEntry* FaxWhiteRunTable() { return kWhiteTable.Entries; }
const FaxRunEntry* FaxBlackRunTable() { return kBlackTable.Entries; }
const FaxModeEntry* FaxModeTable() { return kModeTable.Entries; }

// Returned by value because the code is built from its text on each call. FaxModeNone gives a code
// of length 0 rather than reading the null text.
FaxCode FaxModeCode(FaxMode mode) { return mode == FaxModeNone ? FaxCode{0, 0} : ToCode(kModeBits[mode]); }

}  // namespace Filters
}  // namespace TQ
