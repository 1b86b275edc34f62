// The window program's script reader and its UTF-8 decoding: every verb read into its step, the
// lines it refuses (with the line named), broken UTF-8 and text with a NUL inside.

#include "samples/window/window_session.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/xaml/input_injector.h"
#include "platform/xaml/pointer_point.h"

namespace TQ::Sample::Window {
namespace {

namespace Xaml = Platform::Xaml;

// A script on disk for as long as the object lives. The process id and a running count make the
// path unique among objects and among test processes running side by side.
class ScriptFile {
 public:
  explicit ScriptFile(const std::string& text)
      : path("/tmp/window_script_" + std::to_string(getpid()) + "_" + std::to_string(++count) + ".txt") {
    // The stream is a temporary, closed at the end of this statement, so the text is complete on
    // disk before Read can open it.
    std::ofstream(path) << text;
  }
  ~ScriptFile() { std::remove(path.c_str()); }
  bool Read(std::vector<Step>& steps, std::string& error) const {
    return ReadScript(path.c_str(), steps, error);
  }
  const std::string path;

 private:
  static inline int count = 0;
};

// The script also mixes in a comment, a blank line, a CRLF ending and leading spaces. None of
// these becomes a step or spoils one, so 12 verbs give 12 steps.
TEST(WindowScript, EveryVerbBecomesItsStep) {
  const ScriptFile file(
      "# a comment, then a blank line\n\n"
      "press 10 20.5 right\r\n"
      "  move -3 4\n"
      "release 10 20\n"
      "wheel -240 5 6 ctrl\n"
      "key PageDown shift\n"
      "key c ctrl\n"
      "key 7\n"
      "key 107\n"
      "type  two words \n"
      "touch up 3 7 8\n"
      "advance 1500\n"
      "tool 5\n");
  std::vector<Step> steps;
  std::string error;
  ASSERT_TRUE(file.Read(steps, error)) << error;
  ASSERT_EQ(steps.size(), 12u);
  using K = Step::Kind;
  EXPECT_EQ(steps[0].kind, K::Press);
  EXPECT_EQ(steps[0].x, 10.0f);
  EXPECT_EQ(steps[0].y, 20.5f);
  EXPECT_EQ(steps[0].button, int32_t(Xaml::MouseButton::Right));
  EXPECT_EQ(steps[1].kind, K::Move);
  EXPECT_EQ(steps[1].x, -3.0f);
  EXPECT_EQ(steps[2].kind, K::Release);
  // The line names no button, and left is the default.
  EXPECT_EQ(steps[2].button, int32_t(Xaml::MouseButton::Left));
  EXPECT_EQ(steps[3].kind, K::Wheel);
  EXPECT_EQ(steps[3].delta, -240);
  EXPECT_EQ(steps[3].modifiers, uint32_t(Xaml::ModifierControl));
  // Named keys, letters and numbers end up as key codes. A small letter gives the code of its
  // capital.
  EXPECT_EQ(steps[4].key, 34);
  EXPECT_EQ(steps[4].modifiers, uint32_t(Xaml::ModifierShift));
  EXPECT_EQ(steps[5].key, 'C');
  // A single digit means the key with that digit, code 55, while the longer number below is taken
  // as the code itself.
  EXPECT_EQ(steps[6].key, '7');
  EXPECT_EQ(steps[7].key, 107);
  EXPECT_EQ(steps[8].kind, K::Type);
  // The blanks between the verb and the text are dropped, but the one at the end belongs to the
  // text.
  EXPECT_EQ(steps[8].text, "two words ");
  EXPECT_EQ(steps[9].kind, K::Touch);
  EXPECT_EQ(steps[9].touch, Step::Touch::Up);
  EXPECT_EQ(steps[9].contact, 3u);
  EXPECT_EQ(steps[9].y, 8.0f);
  EXPECT_EQ(steps[10].kind, K::Advance);
  EXPECT_EQ(steps[10].value, 1500u);
  EXPECT_EQ(steps[11].kind, K::Tool);
  EXPECT_EQ(steps[11].value, 5u);
}

// The refused lines cover missing and surplus arguments, unknown words, and numbers that are well
// formed but out of range, such as 1e7 for a coordinate.
TEST(WindowScript, RefusesLinesItCannotRead) {
  const char* const lines[] = {"press 1",
                               "press nan 1",
                               "press 1 2 thumb",
                               "move 1 2 3",
                               "release 1e7 0",
                               "wheel 2147483647 1 1",
                               "wheel 120 1 1 shift",
                               "key F13",
                               "key 7 alt",
                               "key 300",
                               "key 5x",
                               "type",
                               "touch down 100 1 1",
                               "touch press 1 1 1",
                               "advance -1",
                               "tool 65",
                               "frobnicate"};
  for (const char* line : lines) {
    const ScriptFile file(std::string("move 1 1\n") + line + "\n");
    std::vector<Step> steps;
    std::string error;
    EXPECT_FALSE(file.Read(steps, error)) << line;
    EXPECT_NE(error.find(":2:"), std::string::npos) << error;
  }
  // Without a file there is no line to name, so the message carries the path.
  std::vector<Step> steps;
  std::string error;
  EXPECT_FALSE(ReadScript("/nonexistent/script.txt", steps, error));
  EXPECT_NE(error.find("/nonexistent/script.txt"), std::string::npos);
}

// A bad byte that cannot continue a sequence is replaced on its own, so the surrogate's three
// bytes give three replacements. A valid beginning that is merely cut short gives one. The emoji
// needs two UTF-16 units. The strings with a NUL are built with an explicit length, because a
// plain literal would end at it.
TEST(WindowScript, WidenDecodesUtf8AndReplacesBrokenSequences) {
  const struct {
    std::string utf8;
    std::u16string utf16;
  } cases[] = {
      {"plain", u"plain"},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", u"\u00E9\u20AC\U0001F600"},
      {"\xC0\xAF", u"\uFFFD\uFFFD"},            // overlong
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // a surrogate
      {"a\xE2\x82", u"a\uFFFD"},                // cut short: one replacement
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
      {"\x80z", u"\uFFFDz"},                              // a lone continuation byte
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
  };
  for (const auto& c : cases) EXPECT_EQ(Widen(c.utf8), c.utf16) << c.utf8;
}

}  // namespace
}  // namespace TQ::Sample::Window
