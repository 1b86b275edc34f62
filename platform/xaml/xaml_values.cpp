/*
 * Turns markup texts into typed values through independent functions that keep no state between
 * calls. Each trims the blanks around its text and answers false for a text it refuses, so callers
 * must check the result before using the value. Doubles, rectangle parts and time fields share one
 * strict number routine; colours go through a name table and then hexadecimal digits. Rectangles
 * and times are gathered in locals, so their output is written only on success.
 */
#include "platform/xaml/xaml_values.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

namespace TQ::Platform::Xaml {

namespace {

// Folds only the ASCII letters, independent of locale; other bytes must match exactly. The length
// check keeps b[i] in range.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The result is a view into the caller's characters, so it must not outlive them.
std::string_view Trim(std::string_view text) {
  while (!text.empty() &&
         (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' || text.front() == '\r'))
    text.remove_prefix(1);
  while (!text.empty() &&
         (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

bool ParseNumber(std::string_view text, double& value) {
  text = Trim(text);
  if (text.empty()) return false;
  // std::from_chars takes a minus sign but no plus sign.
  if (text.front() == '+') text.remove_prefix(1);
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be consumed, so "12px" is refused, though value may already hold 12. The
  // finite check refuses the "inf" and "nan" that from_chars accepts.
  return error == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool ParseBooleanText(std::string_view text, bool& value) {
  text = Trim(text);
  if (EqualsIgnoringCase(text, "true")) {
    value = true;
    return true;
  }
  if (EqualsIgnoringCase(text, "false")) {
    value = false;
    return true;
  }
  return false;
}

bool ParseDoubleText(std::string_view text, double& value) {
  const std::string_view t = Trim(text);
  // Must come before ParseNumber, which refuses NaN.
  if (EqualsIgnoringCase(t, "auto") || EqualsIgnoringCase(t, "nan")) {
    value = std::nan("");
    return true;
  }
  return ParseNumber(t, value);
}

bool ParseColorText(std::string_view text, Color& value) {
  text = Trim(text);
  struct Named {
    std::string_view name;
    Color color;
  };
  static constexpr std::array<Named, 8> kNames = {{
      {"Transparent", {0, 255, 255, 255}},
      {"Black", {255, 0, 0, 0}},
      {"White", {255, 255, 255, 255}},
      {"Red", {255, 255, 0, 0}},
      {"Green", {255, 0, 128, 0}},
      {"Blue", {255, 0, 0, 255}},
      {"Gray", {255, 128, 128, 128}},
      {"LightGray", {255, 211, 211, 211}},
  }};
  for (const Named& n : kNames) {
    if (EqualsIgnoringCase(text, n.name)) {
      value = n.color;
      return true;
    }
  }
  if (text.size() < 2 || text.front() != '#') return false;
  text.remove_prefix(1);
  std::vector<int> digits;
  for (char c : text) {
    const int h = Hex(c);
    if (h < 0) return false;
    digits.push_back(h);
  }
  const auto pair = [&](size_t i) { return static_cast<uint8_t>(digits[i] * 16 + digits[i + 1]); };
  // Repeats the digit, as 17 is 0x11: 8 becomes 0x88 and F becomes 255. "#F80" is thus opaque 255,
  // 136, 0.
  const auto single = [&](size_t i) { return static_cast<uint8_t>(digits[i] * 17); };
  switch (digits.size()) {
    case 3:
      value = {255, single(0), single(1), single(2)};
      return true;
    case 4:
      value = {single(0), single(1), single(2), single(3)};
      return true;
    case 6:
      value = {255, pair(0), pair(2), pair(4)};
      return true;
    case 8:
      value = {pair(0), pair(2), pair(4), pair(6)};
      return true;
    default:
      return false;
  }
}

bool ParseRectText(std::string_view text, Rect& value) {
  double parts[4];
  size_t count = 0;
  size_t start = 0;
  text = Trim(text);
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == ',' || text[i] == ' ') {
      const std::string_view piece = text.substr(start, i - start);
      start = i + 1;
      // A blank after a separator yields an empty piece that is skipped, so "1, 2, 3, 4" works; an
      // empty piece before a comma or at the end is refused.
      if (piece.empty() && i < text.size() && text[i] == ' ') continue;
      // The count is tested first, so a fifth piece never writes past parts.
      if (count == 4 || !ParseNumber(piece, parts[count])) return false;
      ++count;
    }
  }
  if (count != 4 || parts[2] < 0 || parts[3] < 0) return false;
  value = {static_cast<float>(parts[0]), static_cast<float>(parts[1]), static_cast<float>(parts[2]),
           static_cast<float>(parts[3])};
  return true;
}

bool ParseTimeSpanText(std::string_view text, TimeSpan& value) {
  text = Trim(text);
  if (text.empty()) return false;
  double seconds = 0;
  if (text.find(':') == std::string_view::npos) {
    if (!ParseNumber(text, seconds) || seconds < 0) return false;
  } else {
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
      if (i == text.size() || text[i] == ':') {
        fields.push_back(text.substr(start, i - start));
        start = i + 1;
      }
    }
    // Keeps the loop below within values; a missing seconds field stays 0.
    if (fields.size() > 3) return false;
    double days = 0;
    double values[3] = {0, 0, 0};
    std::string_view hours = fields[0];
    // A dot in the first field parts days from hours.
    if (const size_t dot = hours.find('.'); dot != std::string_view::npos) {
      if (!ParseNumber(hours.substr(0, dot), days)) return false;
      hours = hours.substr(dot + 1);
    }
    fields[0] = hours;
    for (size_t i = 0; i < fields.size(); ++i)
      if (!ParseNumber(fields[i], values[i]) || values[i] < 0) return false;
    if (days < 0 || values[1] >= 60 || values[2] >= 60) return false;
    // "1.02:03:04" gives ((24 + 2) * 60 + 3) * 60 + 4 = 93784 seconds.
    seconds = ((days * 24 + values[0]) * 60 + values[1]) * 60 + values[2];
  }
  // Ten million years is more than any page means; beyond it the ticks would not fit.
  if (seconds > 3.0e14) return false;
  value = TimeSpan{static_cast<int64_t>(std::llround(seconds * 1e7))};
  return true;
}

}  // namespace TQ::Platform::Xaml
