/*
 * Translates between the numbers callers use (whole seconds, a style code, direction flags) and
 * the entries of the owner's "Dur" and "Trans". Nothing is cached: each call reads the
 * dictionaries again, so a change made elsewhere shows at once. The write helpers compare first
 * and leave an entry that already holds the value alone. Which direction flags are allowed depends
 * on the stored style, so the style has to be set before the direction.
 */
#include "engine/pdf/document/navigation/page_transition.h"

#include <cmath>
#include <string_view>

#include "engine/foundation/errors.h"
#include "engine/pdf/document/properties/document_values.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/object_factory.h"

namespace TQ {
namespace PDF {

namespace {

// Indexed by TransitionStyle, so the order must follow the enum: entry 8 is "Fly", entry 12
// "Fade".
constexpr const char* kStyleNames[] = {"",  "Split", "Blinds", "Box",   "Wipe",    "Dissolve", "Glitter",
                                       "R", "Fly",   "Push",   "Cover", "Uncover", "Fade"};

// Whole seconds: a real is cut, a negative or non-finite number reads as 0.
uint32_t ReadSeconds(IDictionary* dictionary, std::string_view key, uint32_t absent) {
  INumeric* number = dictionary ? dictionary->GetNumeric(key) : nullptr;
  if (!number) return absent;
  const double value = number->GetReal();
  // The negated test also catches NaN, for which every comparison is false.
  if (!(value > 0)) return 0;
  // Capped before the cast, since converting a double outside the range of uint32_t is undefined.
  if (value >= 4294967295.0) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(value);
}

void WriteSeconds(IDictionary* dictionary, std::string_view key, uint32_t seconds) {
  INumeric* current = dictionary->GetNumeric(key);
  // Compares the stored real, not the value cut to seconds: a stored 2.5 is replaced when 2 is
  // written, although ReadSeconds gives 2 for both.
  if (current && current->GetReal() == static_cast<double>(seconds)) return;
  dictionary->Set(key, MakeNumber(dictionary->GetObjectFactory(), seconds));
}

void WriteName(IDictionary* dictionary, std::string_view key, std::string_view name) {
  IName* current = dictionary->GetName(key);
  if (current && current->GetValue() == name) return;
  dictionary->Set(key, dictionary->GetObjectFactory()->CreateName(name, true, false));
}

void RemoveEntry(IDictionary* dictionary, std::string_view key) {
  if (dictionary->Get(key)) dictionary->Remove(key);
}

bool IsName(IDictionary* dictionary, std::string_view key, std::string_view name) {
  IName* value = dictionary ? dictionary->GetName(key) : nullptr;
  return value && value->GetValue() == name;
}

// A missing or unknown "Dm" counts as horizontal and a missing or unknown "M" as inward; both hold
// for a null dictionary too.
uint32_t DimensionBit(IDictionary* trans) { return IsName(trans, "Dm", "V") ? 0x2 : 0x1; }
uint32_t MotionBit(IDictionary* trans) { return IsName(trans, "M", "O") ? 0x8 : 0x4; }

// The angle code of "Di" in bits 4 to 7. Any angle, negative or huge, is first brought into
// 0 to 359 degrees, so that the code always names one of the eight directions.
uint32_t AngleNibble(IDictionary* trans, bool fly) {
  if (!trans) return 0x10;
  IObject* di = trans->GetResolved("Di");
  // Only Fly knows "None"; for the other styles the name is no number and falls to the 0 degree
  // code below.
  if (fly && IsName(trans, "Di", "None")) return 0;
  auto* number = di ? dynamic_cast<INumeric*>(di) : nullptr;
  if (!number) return 0x10;
  const double degrees = number->GetReal();
  if (!std::isfinite(degrees)) return 0x10;
  // Rounded down, then reduced: -90 stays -90, becomes 270 by the next line, and 270 / 45 = 6
  // gives code 7, so 0x70. An angle in between takes the direction below it: 100 gives 2, code 3,
  // 0x30.
  double reduced = std::fmod(std::floor(degrees), 360.0);
  if (reduced < 0) reduced += 360.0;
  const auto code = static_cast<uint32_t>(reduced / 45.0);
  return (std::min(code, 7u) + 1) << 4;
}

// The direction bits each style takes without an angle.
uint32_t PlainBitsOf(int32_t style) {
  // 0 means that the style takes no plain bits at all, which SetDirection turns into an error.
  switch (style) {
    case TransitionSplit:
      return 0xF;
    case TransitionBlinds:
      return 0x3;
    case TransitionBox:
    case TransitionFly:
      return 0xC;
    default:
      return 0;
  }
}

bool TakesAngle(int32_t style) {
  switch (style) {
    case TransitionWipe:
    case TransitionGlitter:
    case TransitionFly:
    case TransitionPush:
    case TransitionCover:
    case TransitionUncover:
      return true;
    default:
      return false;
  }
}

void WriteMotion(IDictionary* trans, uint32_t flags) {
  // "O" wins when both motion bits are set; no bit removes the entry.
  switch (flags & 0xC) {
    case 0:
      RemoveEntry(trans, "M");
      break;
    case 0x4:
      WriteName(trans, "M", "I");
      break;
    default:
      WriteName(trans, "M", "O");
  }
}

}  // namespace

CPageTransition::CPageTransition(IDictionary* owner) : m_owner(owner) {
  if (!owner) ThrowEngineError(ErrorInvalidUse);
}

IDictionary* CPageTransition::GetTrans() const { return m_owner->GetDictionary("Trans"); }

// Called by setters only after their arguments are checked, so a refused call leaves no empty
// "Trans" behind.
IDictionary* CPageTransition::GetOrCreateTrans() {
  if (IDictionary* trans = GetTrans()) return trans;
  IDictionary* trans = m_owner->GetObjectFactory()->CreateDictionary(nullptr, false);
  m_owner->Set("Trans", trans);
  return trans;
}

void CPageTransition::RemoveTrans() { RemoveEntry(m_owner, "Trans"); }

uint32_t CPageTransition::GetDisplayDuration() { return ReadSeconds(m_owner, "Dur", 0); }
void CPageTransition::SetDisplayDuration(uint32_t seconds) { WriteSeconds(m_owner, "Dur", seconds); }
// Without "D", or without "Trans", the transition takes 1 second, while an absent "Dur" reads as
// 0.
uint32_t CPageTransition::GetDuration() { return ReadSeconds(GetTrans(), "D", 1); }
void CPageTransition::SetDuration(uint32_t seconds) { WriteSeconds(GetOrCreateTrans(), "D", seconds); }

int32_t CPageTransition::GetStyle() {
  IDictionary* trans = GetTrans();
  IName* style = trans ? trans->GetName("S") : nullptr;
  if (!style || style->GetValue().empty()) return TransitionReplace;
  const std::string_view name = style->GetValue();
  // Told apart by the first letter, and by the second where two styles share it (Blinds and Box,
  // Fly and Fade). The rest of the name is not compared, so a longer name with the same start
  // gives the same style.
  switch (name[0]) {
    case 'B':
      if (name.size() < 3) return TransitionReplace;
      return name[1] == 'l' ? TransitionBlinds : name[1] == 'o' ? TransitionBox : TransitionReplace;
    case 'C':
      return TransitionCover;
    case 'D':
      return TransitionDissolve;
    case 'F':
      if (name.size() < 3) return TransitionReplace;
      return name[1] == 'l' ? TransitionFly : name[1] == 'a' ? TransitionFade : TransitionReplace;
    case 'G':
      return TransitionGlitter;
    case 'P':
      return TransitionPush;
    case 'R':
      return TransitionReplace;
    case 'S':
      return TransitionSplit;
    case 'U':
      return TransitionUncover;
    case 'W':
      return TransitionWipe;
    default:
      return TransitionUnknown;
  }
}

void CPageTransition::SetStyle(int32_t style) {
  // Refuses negative codes as well, which keeps the index into kStyleNames in range from below;
  // the test against TransitionFade does so from above.
  if (style <= TransitionUnknown) ThrowEngineError(ErrorInvalidParam);
  if (style == TransitionReplace) {
    // No dictionary and Replace are the same state: GetStyle reads a missing "Trans" as Replace.
    RemoveTrans();
    return;
  }
  WriteName(GetOrCreateTrans(), "S", style > TransitionFade ? "R" : kStyleNames[style]);
}

uint32_t CPageTransition::GetDirection() {
  IDictionary* trans = GetTrans();
  switch (const int32_t style = GetStyle()) {
    case TransitionSplit:
      return MotionBit(trans) | DimensionBit(trans);
    case TransitionBlinds:
      return DimensionBit(trans);
    case TransitionBox:
      return MotionBit(trans);
    case TransitionFly:
      // MotionBit is not used here because it would report inward for a missing "M". Outward Fly
      // at 90 degrees gives 0x30 | 0x8 = 0x38.
      return AngleNibble(trans, true) | (IsName(trans, "M", "O") ? 0x8 : 0);
    default:
      return TakesAngle(style) ? AngleNibble(trans, false) : 0;
  }
}

void CPageTransition::SetDirection(uint32_t flags) {
  const int32_t style = GetStyle();
  // Zero stands for "no direction", which only Fly can store; for Replace it drops the whole
  // dictionary.
  if (flags == 0) {
    if (style == TransitionReplace) {
      RemoveTrans();
      return;
    }
    if (style != TransitionFly) ThrowEngineError(ErrorInvalidParam);
    IDictionary* trans = GetOrCreateTrans();
    WriteName(trans, "Di", "None");
    RemoveEntry(trans, "Dm");
    RemoveEntry(trans, "M");
    return;
  }
  if (flags & TransitionAngleMask) {
    const uint32_t code = (flags & TransitionAngleMask) >> 4;
    // Eight directions, 0 to 315 degrees; anything above would be stored as an angle of its
    // own that reads back as another direction.
    if (!TakesAngle(style) || code > 8) ThrowEngineError(ErrorInvalidParam);
    IDictionary* trans = GetOrCreateTrans();
    // The reverse of AngleNibble: 0x70 is code 7, and 6 x 45 = 270 degrees.
    const double degrees = (code - 1) * 45.0;
    INumeric* current = trans->GetNumeric("Di");
    if (!current || current->GetReal() != degrees)
      trans->Set("Di", MakeNumber(trans->GetObjectFactory(), degrees));
    RemoveEntry(trans, "Dm");
    // Beside an angle only Fly has a motion; for the other styles the 0 clears an "M" left from an
    // earlier style.
    WriteMotion(trans, style == TransitionFly ? flags : 0);
    return;
  }
  const uint32_t allowed = PlainBitsOf(style);
  // One bit outside the style's set refuses the whole call: Blinds takes 0x3, so 0x5 fails on 0x4
  // and nothing is written.
  if (!allowed || (flags & ~allowed)) ThrowEngineError(ErrorInvalidParam);
  IDictionary* trans = GetOrCreateTrans();
  WriteMotion(trans, flags);
  switch (flags & 0x3) {
    case 0:
      RemoveEntry(trans, "Dm");
      break;
    case 0x1:
      WriteName(trans, "Dm", "H");
      break;
    default:
      WriteName(trans, "Dm", "V");
  }
  // Fly keeps its angle, since its motion can be changed independently of "Di".
  if (style != TransitionFly) RemoveEntry(trans, "Di");
}

}  // namespace PDF
}  // namespace TQ
