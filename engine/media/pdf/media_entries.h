#pragma once
// Lenient reads and plain writes of the entries of multimedia dictionaries: a missing entry or
// a value of another kind reads as the caller's default.

#include <cstdint>

#include "engine/foundation/text/ref_string.h"

namespace TQ {
namespace PDF {

class IDictionary;

namespace MediaEntries {

// The dictionary under `key`; when there is none and `create` is set, a new empty one stored
// by reference (`indirect`) or in place; else null.
IDictionary* SubDictionary(IDictionary* dictionary, const char* key, bool create, bool indirect);
uint32_t UInt(IDictionary* dictionary, const char* key, uint32_t fallback);
double Real(IDictionary* dictionary, const char* key, double fallback);
bool Bool(IDictionary* dictionary, const char* key, bool fallback);
// The name's bytes, or null when there is no name.
const char* Name(IDictionary* dictionary, const char* key);
// A text string's text, or null.
ISmartPtr<IStr> Text(IDictionary* dictionary, const char* key);
void SetInt(IDictionary* dictionary, const char* key, uint32_t value);
void SetReal(IDictionary* dictionary, const char* key, double value);
void SetBool(IDictionary* dictionary, const char* key, bool value);
void SetName(IDictionary* dictionary, const char* key, const char* name);
void SetText(IDictionary* dictionary, const char* key, const char16_t* text);
// A new direct array of two reals under `key`.
void SetPair(IDictionary* dictionary, const char* key, double first, double second);
// The number at `index` of the array under `key`, 0 when missing.
double ArrayNumber(IDictionary* dictionary, const char* key, uint32_t index);

}  // namespace MediaEntries
}  // namespace PDF
}  // namespace TQ
