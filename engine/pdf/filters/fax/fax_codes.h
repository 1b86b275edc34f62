#pragma once
// The code tables of bi-level fax coding: run-length codes of white and black runs (terminating
// codes 0..63, makeup codes 64..1728 of each colour, extended makeup codes 1792..2560 shared by
// both) and the mode codes of two-dimensional rows, with lookup tables for the decoder.

#include <cstdint>

namespace TQ {
namespace Filters {

struct FaxCode {
  uint16_t Bits;   // the code, right-aligned
  uint8_t Length;  // its length in bits
};

// The code of a terminating run (0..63).
const FaxCode& FaxTerminatingCode(bool black, uint32_t run);
// The code of a makeup run (a multiple of 64 from 64 to 2560).
const FaxCode& FaxMakeupCode(bool black, uint32_t run);

// Longest run codes: the decoder looks runs up by this many next bits.
constexpr uint32_t kFaxWhiteLookupBits = 12;
constexpr uint32_t kFaxBlackLookupBits = 13;

struct FaxRunEntry {
  int16_t Run;     // the run length; makeup codes are 64 or more
  uint8_t Length;  // bits of the code; 0 where no code starts with these bits
};

// Indexed by the next kFaxWhiteLookupBits (kFaxBlackLookupBits) bits.
const FaxRunEntry* FaxWhiteRunTable();
const FaxRunEntry* FaxBlackRunTable();

enum FaxMode : uint8_t {
  FaxModeNone,  // no mode code starts with these bits (an end-of-line code or damaged data)
  FaxModePass,
  FaxModeHorizontal,
  FaxModeV0,
  FaxModeVR1,
  FaxModeVR2,
  FaxModeVR3,
  FaxModeVL1,
  FaxModeVL2,
  FaxModeVL3,
};

constexpr uint32_t kFaxModeLookupBits = 7;

struct FaxModeEntry {
  uint8_t Mode;  // FaxMode
  uint8_t Length;
};

// Indexed by the next kFaxModeLookupBits bits.
const FaxModeEntry* FaxModeTable();

// The code of a two-dimensional mode.
FaxCode FaxModeCode(FaxMode mode);

// The end-of-line code: eleven 0 bits and a 1.
constexpr FaxCode kFaxEndOfLine = {0x001, 12};

}  // namespace Filters
}  // namespace TQ
