/*
 * Turns a text script into input steps and plays them against a viewer control on a headless host.
 * ReadScript parses each line into a Step up front, so a malformed line stops the read before its
 * steps need be applied. A CSession then takes the steps one at a time through Apply, which sends
 * device input to the injector and passes time and tool changes to the host or the viewer. Each
 * step ends with a pump of the host, so the next one, or a snapshot, meets the state the step
 * left.
 */
#include "samples/window/window_session.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/os/system_tools.h"
#include "engine/viewer/viewer.h"
#include "engine/winrt/viewer/viewable_document.h"
#include "engine/winrt/viewer_control/pdf_orvane_control.h"
#include "platform/xaml/input_injector.h"
#include "platform/xaml/pointer_point.h"
#include "samples/snapshot_writer.h"
#include "tests/winrt/support/ui_host.h"

namespace TQ::Sample::Window {

namespace Xaml = Platform::Xaml;

namespace {

// Takes one word and leaves `out` untouched on failure. The whole word must be a number: "12px"
// stops strtod at 'p', so *end is not zero and the line is refused. Infinities, NaN and magnitudes
// above one million are refused too, which keeps the narrowing to float in range.
bool ReadFloat(std::istringstream& words, float& out) {
  std::string word;
  if (!(words >> word)) return false;
  char* end = nullptr;
  const double value = std::strtod(word.c_str(), &end);
  if (*end || !std::isfinite(value) || std::fabs(value) > 1e6) return false;
  out = static_cast<float>(value);
  return true;
}

// The bounds are inclusive. A number too large for long long comes back from strtoll as its
// extreme value, which the range test then refuses for the ranges used here. Callers pick ranges
// that fit 32 bits, so their casts of the result lose nothing.
bool ReadInt(std::istringstream& words, int64_t low, int64_t high, int64_t& out) {
  std::string word;
  if (!(words >> word)) return false;
  char* end = nullptr;
  const long long value = std::strtoll(word.c_str(), &end, 10);
  if (word.empty() || *end || value < low || value > high) return false;
  out = value;
  return true;
}

// The words left on a line: modifiers, or a button name.
bool ReadModifiers(std::istringstream& words, uint32_t& modifiers) {
  std::string word;
  // Words may come in any order, and a repeated one changes nothing because the bits are ORed. No
  // words at all is valid and leaves the modifiers as they were.
  while (words >> word) {
    if (word == "ctrl")
      modifiers |= Xaml::ModifierControl;
    else if (word == "shift")
      modifiers |= Xaml::ModifierShift;
    else
      return false;
  }
  return true;
}

bool ReadButton(std::istringstream& words, int32_t& button) {
  std::string word;
  // The button is optional: without a word the value already in the step stands.
  if (!(words >> word)) return true;
  if (word == "left")
    button = static_cast<int32_t>(Xaml::MouseButton::Left);
  else if (word == "right")
    button = static_cast<int32_t>(Xaml::MouseButton::Right);
  else if (word == "middle")
    button = static_cast<int32_t>(Xaml::MouseButton::Middle);
  else
    return false;
  // A second word after the button makes the line invalid.
  return !(words >> word);
}

// Expects a line whose first character belongs to the verb, as ReadScript passes it. On false the
// step may be partly filled, so the caller must drop it.
bool ParseLine(const std::string& line, Step& step) {
  std::istringstream words(line);
  std::string verb;
  words >> verb;
  int64_t n = 0;
  if (verb == "press" || verb == "move" || verb == "release") {
    step.kind = verb == "press" ? Step::Kind::Press : verb == "move" ? Step::Kind::Move : Step::Kind::Release;
    if (!ReadFloat(words, step.x) || !ReadFloat(words, step.y)) return false;
    if (step.kind == Step::Kind::Move) {
      std::string rest;
      return !(words >> rest);
    }
    return ReadButton(words, step.button);
  }
  if (verb == "wheel") {
    step.kind = Step::Kind::Wheel;
    if (!ReadInt(words, -120 * 1000, 120 * 1000, n)) return false;
    step.delta = static_cast<int32_t>(n);
    // The && chain reads the words strictly left to right, so its order is the order of the script
    // line. ReadModifiers accepts shift for keys, so the wheel has to exclude it here.
    return ReadFloat(words, step.x) && ReadFloat(words, step.y) && ReadModifiers(words, step.modifiers) &&
           (step.modifiers & Xaml::ModifierShift) == 0;
  }
  if (verb == "key") {
    step.kind = Step::Kind::Key;
    std::string name;
    if (!(words >> name)) return false;
    const std::optional<int32_t> key = KeyByName(name);
    if (!key) return false;
    step.key = *key;
    return ReadModifiers(words, step.modifiers);
  }
  if (verb == "type") {
    step.kind = Step::Kind::Type;
    // Text is cut from the raw line, not read from the stream, to keep its inner and trailing
    // blanks: "type  a  b" gives "a  b". Only the blanks right after the verb are dropped, and a
    // line with nothing else is refused.
    const size_t start = line.find_first_not_of(" \t", line.find("type") + 4);
    step.text = start == std::string::npos ? std::string() : line.substr(start);
    return !step.text.empty();
  }
  if (verb == "touch") {
    step.kind = Step::Kind::Touch;
    std::string action;
    words >> action;
    if (action == "down")
      step.touch = Step::Touch::Down;
    else if (action == "move")
      step.touch = Step::Touch::Move;
    else if (action == "up")
      step.touch = Step::Touch::Up;
    else
      return false;
    if (!ReadInt(words, 0, 99, n)) return false;
    step.contact = static_cast<uint32_t>(n);
    std::string rest;
    return ReadFloat(words, step.x) && ReadFloat(words, step.y) && !(words >> rest);
  }
  if (verb == "advance" || verb == "tool") {
    step.kind = verb == "advance" ? Step::Kind::Advance : Step::Kind::Tool;
    // Up to 3600000 ms, one hour, for a single advance.
    if (!ReadInt(words, 0, verb == "advance" ? 3600000 : 64, n)) return false;
    step.value = static_cast<uint32_t>(n);
    std::string rest;
    return !(words >> rest);
  }
  return false;
}

}  // namespace

// Tries the names first, with exact case, then a single character, then a decimal code. Letters of
// either case give the uppercase code, so "a" and "A" are both 65.
std::optional<int32_t> KeyByName(std::string_view name) {
  static const struct {
    std::string_view name;
    int32_t key;
  } kNamed[] = {{"Back", 8},    {"Tab", 9},       {"Enter", 13}, {"Escape", 27}, {"Space", 32},
                {"PageUp", 33}, {"PageDown", 34}, {"End", 35},   {"Home", 36},   {"Left", 37},
                {"Up", 38},     {"Right", 39},    {"Down", 40},  {"Insert", 45}, {"Delete", 46}};
  for (const auto& named : kNamed)
    if (named.name == name) return named.key;
  if (name.size() == 1) {
    const char c = name[0];
    if (c >= 'A' && c <= 'Z') return c;
    if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
    if (c >= '0' && c <= '9') return c;
  }
  // Three digits at most keep stoi from overflowing. "13" gives 13, while "5" was already taken
  // above as the digit key, 53; "05" is refused because its value is below 10.
  if (!name.empty() && name.size() <= 3 &&
      std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    const int32_t code = std::stoi(std::string(name));
    if (code >= 10 && code < 256) return code;
  }
  return std::nullopt;
}

std::u16string Widen(std::string_view text) {
  // The conversion takes a 32-bit length, so longer text yields an empty string, as empty text
  // does.
  if (text.empty() || text.size() > size_t{INT32_MAX}) return {};
  const WString wide = OS::CSystemTools::Instance()->MultiByteToWide(
      text.data(), static_cast<int32_t>(text.size()), OS::CodePageUtf8);
  return std::u16string(wide.begin(), wide.end());
}

// Appends to `steps` without clearing it; after a bad line the steps read before it remain there.
bool ReadScript(const char* path, std::vector<Step>& steps, std::string& error) {
  std::ifstream file(path);
  if (!file) {
    error = std::string("cannot read ") + path;
    return false;
  }
  std::string line;
  // The count rises for skipped lines too, so the number in an error matches the file.
  for (size_t number = 1; std::getline(file, line); ++number) {
    // Files with CRLF endings would otherwise leave a '\r' at the end of typed text.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    Step step;
    if (!ParseLine(line.substr(start), step)) {
      error = std::string(path) + ":" + std::to_string(number) + ": cannot read \"" + line + "\"";
      return false;
    }
    steps.push_back(std::move(step));
  }
  return true;
}

CSession::CSession(const char* file, uint32_t width, uint32_t height)
    : m_host(std::make_unique<UWP::Testing::CUiHost>()) {
  m_control = m_host->Activate();
  m_document = UWP::Testing::OpenViewable(file);
  // The control gets its size before the document, and the injector is made last, once a picture
  // exists.
  m_host->Layout(width, height);
  m_control->SetDocument(m_document.Get());
  m_host->PumpUntilPicture();
  m_host->Pump();
  m_input = std::make_unique<Xaml::CInputInjector>(m_control);
}

CSession::~CSession() {
  // Undoes the constructor in reverse: the injector goes while its control still exists, the
  // control lets go of the document before the session drops its own reference, and the host is
  // released last.
  m_input.reset();
  if (m_control) m_control->SetDocument(nullptr);
  m_document.Reset();
  m_host->Release();
}

void CSession::Advance(uint32_t milliseconds) {
  m_host->Advance(milliseconds);
  m_host->Pump();
}

void CSession::SetTool(uint32_t mode) {
  // Without an engine viewer the mode is dropped, but the host is still pumped.
  if (TQ::Viewer::IViewer* viewer = m_control->GetEngineViewer()) viewer->SetToolMode(mode);
  m_host->Pump();
}

void CSession::Apply(const Step& step) {
  Xaml::CInputInjector& in = *m_input;
  const auto button = static_cast<Xaml::MouseButton>(step.button);
  switch (step.kind) {
    case Step::Kind::Press:
      in.MouseDown(button, step.x, step.y);
      break;
    case Step::Kind::Move:
      in.MouseMove(step.x, step.y);
      break;
    case Step::Kind::Release:
      in.MouseUp(button, step.x, step.y);
      break;
    case Step::Kind::Wheel:
      // Modifiers are held only around this one event and cleared afterwards, so they do not carry
      // over into the next step.
      in.SetModifiers(step.modifiers);
      in.MouseWheel(step.delta, step.x, step.y);
      in.SetModifiers(0);
      break;
    case Step::Kind::Key:
      in.SetModifiers(step.modifiers);
      in.KeyDown(step.key);
      in.KeyUp(step.key);
      in.SetModifiers(0);
      break;
    case Step::Kind::Type:
      in.TypeText(Widen(step.text));
      break;
    case Step::Kind::Touch:
      if (step.touch == Step::Touch::Down)
        in.TouchDown(step.contact, step.x, step.y);
      else if (step.touch == Step::Touch::Move)
        in.TouchMove(step.contact, step.x, step.y);
      else
        in.TouchUp(step.contact, step.x, step.y);
      break;
    case Step::Kind::Advance:
      // Returns instead of breaking because Advance and SetTool pump the host themselves.
      Advance(step.value);
      return;
    case Step::Kind::Tool:
      SetTool(step.value);
      return;
  }
  m_host->Pump();
}

bool CSession::WriteSnapshot(const char* path) const {
  TQ::Viewer::IViewer* viewer = m_control->GetEngineViewer();
  if (!viewer) return false;
  // The view size goes along with the picture because the snapshot covers only the part the view
  // shows.
  return WriteSnapshotPicture(path, m_host->Snapshot(), viewer->GetViewWidth(), viewer->GetViewHeight());
}

}  // namespace TQ::Sample::Window
