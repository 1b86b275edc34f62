#pragma once
// The log lines of the drawing back end: a fixed text, optionally followed by a failure code (in
// hexadecimal), a number or an object's address.

#include <cstdint>

namespace TQ::Graphics {

void LogD2D(int32_t level, const char* text);
void LogD2DCode(int32_t level, const char* text, int32_t code);
void LogD2DNumber(int32_t level, const char* text, int64_t number);
void LogD2DAddress(int32_t level, const char* text, const void* address);

}  // namespace TQ::Graphics
