// Build tool of the stock appearances: draws our icons and stamps as PDF form XObjects, one
// stream object per file, and the icon images of sound, movie and 3D annotations as PNGs.
//
//   stock_tool FOLDER
//       writes FOLDER/<entry> for every icon and image of the default package, and
//       FOLDER/en/<entry> and FOLDER/de/<entry> for the stamps of each language
//
// Every icon is a 20 x 20 form whose first non-black fill colour (the paperclip's stroke colour)
// is the one a tinted copy replaces, and whose paint stays inside its box, pen included. Stamp
// words are set in Helvetica-Bold with WinAnsiEncoding, so that text tools read them.

#include <cairo.h>
#include <stdio.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Builds content-stream text from small string helpers, wraps it in a form dictionary and stores
// it, while the pictures go through cairo straight to disk. main runs three passes in order: the
// icon list, the stamp table with two languages per row, then three drawing functions handed to
// WritePng as pointers. Circle and Star emit only path operators, with coordinates formatted by
// Num, and the caller appends the operator that paints. No changing state is shared between the
// steps; one flag in main carries the outcome and stops further writing after a failure. Output
// goes to a .part file renamed once complete, so a final name never shows a half-written file.
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// One icon on its way from Icons to FormObject.
struct Icon {
  // Path below the output folder, extension included; main joins it to the folder as it stands.
  const char* entry;
  // Drawing operators only; the dictionary and the stream keywords are added by FormObject.
  std::string content;
};

// Formats a number for a content stream, which knows no exponent notation, hence the fixed %.3f.
// 2.5 becomes "2.500" and then "2.5"; 10 becomes "10.000", "10." and then "10".
std::string Num(double value) {
  char text[32];
  // The three decimals guarantee a point in the text, so stripping zeros stops there and cannot
  // eat into the whole part, as it would turn a bare "10" into "1".
  snprintf(text, sizeof text, "%.3f", value);
  std::string s(text);
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  // A tiny negative such as -0.0001 prints as "-0.000" and is stripped to "-0"; it is written as a
  // plain zero.
  return s == "-0" ? "0" : s;
}

// A circle as four Bezier arcs, closed.
std::string Circle(double cx, double cy, double r) {
  // Distance of the control points from the arc ends that makes a cubic curve follow a quarter
  // circle closely. For Circle(10, 10, 8.5) it is 4.695, so the first arc runs from 18.5 10 by way
  // of 18.5 14.695 and 14.695 18.5 to 10 18.5.
  const double k = 0.5523 * r;
  // Starts at the rightmost point and goes anticlockwise. Each c operator continues from the point
  // where the previous one ended, so the order of the four arcs matters.
  std::string s = Num(cx + r) + " " + Num(cy) + " m ";
  s += Num(cx + r) + " " + Num(cy + k) + " " + Num(cx + k) + " " + Num(cy + r) + " " + Num(cx) + " " +
       Num(cy + r) + " c ";
  s += Num(cx - k) + " " + Num(cy + r) + " " + Num(cx - r) + " " + Num(cy + k) + " " + Num(cx - r) + " " +
       Num(cy) + " c ";
  s += Num(cx - r) + " " + Num(cy - k) + " " + Num(cx - k) + " " + Num(cy - r) + " " + Num(cx) + " " +
       Num(cy - r) + " c ";
  s += Num(cx + k) + " " + Num(cy - r) + " " + Num(cx + r) + " " + Num(cy - k) + " " + Num(cx + r) + " " +
       Num(cy) + " c h ";
  // Ends after "h " without painting, so that the caller chooses B, f or S. The trailing space
  // lets the next operator be appended directly.
  return s;
}

// Path of a five-pointed star with one tip straight up; like Circle it is closed but not painted.
std::string Star(double cx, double cy, double outer, double inner) {
  std::string s;
  for (int i = 0; i < 10; ++i) {
    // Ten corners 36 degrees apart, starting at 90 degrees; even ones lie on the outer radius, odd
    // ones on the inner. Star(10, 10, 9, 3.8) begins "10 19 m 7.766 13.074 l".
    const double angle = M_PI / 2 + i * M_PI / 5;
    const double r = i % 2 ? inner : outer;
    s += Num(cx + r * std::cos(angle)) + " " + Num(cy + r * std::sin(angle)) + (i ? " l " : " m ");
  }
  return s + "h ";
}

// Black pen of width 1 with round joins, after the icon's own fill colour.
const std::string kPen = "0 0 0 RG 1 w 1 j ";

// A round badge of the signature marks in `fill`, with a black rim.
std::string Badge(const char* fill) { return std::string(fill) + " rg " + kPen + Circle(10, 10, 8.8) + "B "; }

// Within an icon the order of the operators is the order of painting, and the colour a tinted copy
// replaces has to come before other non-black fills. Circle.xo sets its blue first and the white
// of the inner disc second, so tinting changes the ring and leaves the centre white.
std::vector<Icon> Icons() {
  const std::string yellow = "1 0.82 0.1 rg ";
  std::vector<Icon> icons = {
      {"appear/comments/Check.xo",
       yellow + kPen + "2.5 10 m 8 3.5 l 17.5 15.5 l 15.5 17.5 l 8 8 l 4.5 12 l h B"},
      {"appear/comments/Circle.xo",
       "0.25 0.6 0.95 rg " + kPen + Circle(10, 10, 8.5) + "B " + "1 1 1 rg " + Circle(10, 10, 4) + "B"},
      {"appear/comments/Comment.xo",
       yellow + kPen +
           "2 18 m 18 18 l 18 6 l 9 6 l 4.5 1.5 l 5.5 6 l 2 6 l h B 5 14 m 15 14 l 5 10 m 12 10 l S"},
      {"appear/comments/Cross.xo",
       "0.9 0.45 0.1 rg " + kPen +
           "4 2 m 10 8 l 16 2 l 18 4 l 12 10 l 18 16 l 16 18 l 10 12 l 4 18 l 2 16 l "
           "8 10 l 2 4 l h B"},
      {"appear/comments/Help.xo", yellow + kPen + Circle(10, 10, 8.5) +
                                      "B 2 w 7 12.5 m 7 16.5 13 16.5 13 12.5 c 13 10 10 10.5 10 7.5 c S "
                                      "0 0 0 rg 9 3.5 2 2 re f"},
      {"appear/comments/Insert.xo",
       "0.3 0.5 0.9 rg " + kPen + "2 3 m 10 17.5 l 18 3 l 14 3 l 10 10.5 l 6 3 l h B"},
      {"appear/comments/Key.xo",
       yellow + kPen + Circle(6.5, 13.5, 4.8) +
           "B 9.5 10 m 17.5 2 l 18.8 3.3 l 17.3 4.8 l 18.8 6.3 l 17.3 7.8 l 15.8 6.3 l "
           "11 11 l h B 0 0 0 rg " +
           Circle(5.5, 14.5, 1.3) + "f"},
      {"appear/comments/NewParagraph.xo",
       "0.2 0.7 0.4 rg " + kPen +
           "4 11 m 10 18.5 l 16 11 l h B 1.5 w 3 2 m 3 8 l 7.5 2 l 7.5 8 l S "
           "11 2 m 11 8 l 14 8 l 16 8 16 5 14 5 c 11 5 l S"},
      {"appear/comments/Note.xo",
       yellow + kPen +
           "3 1.5 m 3 18.5 l 17 18.5 l 17 6 l 12.5 1.5 l h B 12.5 1.5 m 12.5 6 l 17 6 l "
           "S 5.5 15 m 14.5 15 l 5.5 12 m 14.5 12 l 5.5 9 m 11 9 l S"},
      {"appear/comments/Paragraph.xo", "0.6 0.4 0.9 rg " + kPen +
                                           "9.5 18.5 m 5.5 18.5 3 16.5 3 13.5 c 3 10.5 5.5 8.5 9.5 8.5 c h B "
                                           "0 0 0 rg 9.5 1.5 2 17 re f 13.5 1.5 2 17 re f 9.5 16.5 8 2 re f"},
      {"appear/comments/RightArrow.xo", "0.2 0.65 0.9 rg " + kPen +
                                            "1.5 7 m 11 7 l 11 2.5 l 18.5 10 l 11 17.5 l "
                                            "11 13 l 1.5 13 l h B"},
      {"appear/comments/RightPointer.xo",
       "0.9 0.3 0.6 rg " + kPen + "2.5 2.5 m 18.5 10 l 2.5 17.5 l 7 10 l h B"},
      {"appear/comments/Star.xo", yellow + kPen + Star(10, 10, 9, 3.8) + "B"},
      {"appear/comments/UpArrow.xo", "0.2 0.65 0.9 rg " + kPen +
                                         "7 1.5 m 13 1.5 l 13 11 l 17.5 11 l 10 18.5 l "
                                         "2.5 11 l 7 11 l h B"},
      {"appear/comments/UpLeftArrow.xo", "0.2 0.65 0.9 rg " + kPen +
                                             "1.5 18.5 m 1.5 8.5 l 5 12 l 15 2 l 18 5 l "
                                             "8 15 l 11.5 18.5 l h B"},
      {"appear/attachment/Graph.xo",
       "0.3 0.7 0.3 rg " + kPen +
           "4.5 2.5 3 8 re 9.5 2.5 3 13 re 14.5 2.5 3 6 re B 2 18.5 m 2 2 l 18.5 2 l S"},
      {"appear/attachment/PushPin.xo",
       "0.2 0.4 0.9 rg " + kPen + Circle(10, 14, 4.8) + "B 6.5 8 7 1.8 re B 1.5 w 10 8 m 10 1.5 l S"},
      {"appear/attachment/Paperclip.xo",
       "0.3 0.35 0.6 RG 1.5 w 1 J 1 j 10 13 m 10 6 l 10 4.3 12.5 4.3 12.5 6 c 12.5 15.5 l 12.5 19.2 6.5 19.2 "
       "6.5 15.5 c 6.5 5.5 l 6.5 0.8 14.5 0.8 14.5 5.5 c 14.5 14 l S"},
      {"appear/attachment/Tag.xo", "1 0.6 0.2 rg " + kPen +
                                       "1.5 10 m 7 16 l 18.5 16 l 18.5 4 l 7 4 l h B 1 1 1 rg " +
                                       Circle(7, 10, 1.6) + "B"},
      {"appear/sign/sign-e.xo", Badge("0.95 0.75 0.1") + "0 0 0 rg 9 7.5 2 7.5 re f 9 3.8 2 2 re f"},
      {"appear/sign/sign-ts.xo", Badge("0.6 0.8 1") +
                                     "1.5 w 1 J 10 10 m 10 15.5 l 10 10 m 14 8 l S 0 0 0 rg " +
                                     Circle(10, 10, 1) + "f"},
      {"appear/sign/sign-ct.xo", "0.2 0.45 0.85 rg " + kPen +
                                     "6.5 8 m 4 1.5 l 7 3 l 8.5 0.8 l 10 6 l h B 13.5 8 m 16 1.5 l 13 3 l "
                                     "11.5 0.8 l 10 6 l h B " +
                                     Circle(10, 12, 6.8) + "B 1 1 1 rg " + Star(10, 12, 4.2, 1.8) + "f"},
      {"appear/sign/sign-vt.xo", Badge("0.2 0.7 0.3") + "1 1 1 RG 2 w 5.5 10 m 8.5 6.5 l 14.5 13.5 l S " +
                                     kPen + "0.6 0.8 1 rg " + Circle(15, 15, 3) + "B"},
      {"appear/sign/sign-vu.xo", Badge("0.6 0.75 0.2") +
                                     "2 w 7 12.5 m 7 16 13 16 13 12.5 c 13 10 10 10.5 10 7.5 c S 0 0 0 rg "
                                     "9 3.5 2 2 re f"},
      {"appear/sign/sign-v.xo", Badge("0.2 0.7 0.3") + "1 1 1 RG 2.2 w 5 10 m 8.5 6 l 15 14 l S"},
      {"appear/sign/sign-x.xo", Badge("0.85 0.25 0.2") +
                                    "1 1 1 RG 2.2 w 1 J 6.5 6.5 m 13.5 13.5 l 6.5 13.5 m "
                                    "13.5 6.5 l S"},
      {"appear/sign/sign-cm.xo", Badge("0.5 0.5 0.8") +
                                     "1 1 1 rg 5 14 m 15 14 l 15 8 l 9 8 l 6.5 5.5 l 7 8 l "
                                     "5 8 l h f"},
      {"appear/sound/Mic.xo",
       "0.5 0.6 0.7 rg " + kPen +
           "7.5 9 m 7.5 15.5 l 7.5 18.8 12.5 18.8 12.5 15.5 c 12.5 9 l 12.5 5.7 7.5 5.7 "
           "7.5 9 c h B 1.2 w 5 11 m 5 5 15 5 15 11 c S 10 6.5 m 10 1.5 l 6 1.5 m 14 1.5 l "
           "S"},
      {"appear/sound/Speaker.xo",
       "0.5 0.6 0.7 rg " + kPen +
           "2 7 m 6 7 l 11 2.5 l 11 17.5 l 6 13 l 2 13 l h B 1.2 w 13.5 7 m 15 8.5 15 "
           "11.5 13.5 13 c S 15.5 4.5 m 18.5 7.5 18.5 12.5 15.5 15.5 c S"},
  };
  // Wrapping here rather than in each entry keeps every icon balanced: colours, pen widths and
  // caps set inside do not outlast its content.
  for (Icon& icon : icons) icon.content = "q " + icon.content + " Q\n";
  return icons;
}

// Returns a bare dictionary and stream, with no object number around them. `resources` is the
// inside of the resource dictionary; an empty string gives an empty dictionary, enough for icons,
// which use no fonts.
std::string FormObject(double width, double height, const std::string& resources,
                       const std::string& content) {
  // Length counts the bytes of `content` alone. The line break put before endstream is a separator
  // outside that count, so changing the content needs no other adjustment.
  return "<</Type/XObject/Subtype/Form/FormType 1/BBox[0 0 " + Num(width) + " " + Num(height) +
         "]/Matrix[1 0 0 1 0 0]/Resources<<" + resources + ">>/Length " + std::to_string(content.size()) +
         ">>\nstream\n" + content + "\nendstream\n";
}

// Advance widths of Helvetica-Bold in thousandths of the size, for the capitals, the space and
// the German umlauts the stamps use (WinAnsi codes 0xC4, 0xD6, 0xDC).
int Advance(unsigned char c) {
  // Indexed by letter from A to Z. The form embeds no font and lists no widths, so these must
  // agree with the standard metrics a viewer uses, or the words sit off centre.
  static const int kCapitals[26] = {722, 722, 722, 722, 667, 611, 778, 722, 278, 556, 722, 611, 833,
                                    722, 778, 667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611};
  if (c >= 'A' && c <= 'Z') return kCapitals[c - 'A'];
  // The umlauts are as wide as their base letters: A and U 722, O 778.
  if (c == 0xC4 || c == 0xDC) return 722;
  if (c == 0xD6) return 778;
  // Meant for the space, but also the answer for any other byte. A stamp word with lower case,
  // digits or further accents needs its widths added above, or its frame gets the wrong size.
  return 278;
}

// One row gives two files, one per language, which share name and colour.
struct Stamp {
  // Becomes the file name, as in stamps/Sold.xo, in both language folders.
  const char* name;
  const char* english;
  const char* german;  // WinAnsi bytes
  // Three colour components without an operator, because StampObject uses them once with rg for
  // the text and once with RG for the frame.
  const char* colour;
};

// A hex escape swallows every hex digit after it, so the literal is broken between \xD6 and
// FFENTLICHUNG; written together, the two F would become part of the escape. Before letters such
// as the L in ENDG\xDCLTIG no break is needed.
const Stamp kStamps[] = {
    {"Approved", "APPROVED", "GENEHMIGT", "0.1 0.55 0.2"},
    {"Experimental", "EXPERIMENTAL", "EXPERIMENTELL", "0.15 0.3 0.75"},
    {"NotApproved", "NOT APPROVED", "NICHT GENEHMIGT", "0.8 0.1 0.1"},
    {"AsIs", "AS IS", "WIE BESEHEN", "0.15 0.3 0.75"},
    {"Expired", "EXPIRED", "ABGELAUFEN", "0.8 0.1 0.1"},
    {"NotForPublicRelease", "NOT FOR PUBLIC RELEASE",
     "NICHT ZUR VER\xD6"
     "FFENTLICHUNG",
     "0.8 0.1 0.1"},
    {"Confidential", "CONFIDENTIAL", "VERTRAULICH", "0.8 0.1 0.1"},
    {"Final", "FINAL", "ENDG\xDCLTIG", "0.1 0.55 0.2"},
    {"Sold", "SOLD", "VERKAUFT", "0.15 0.3 0.75"},
    {"Departmental", "DEPARTMENTAL", "ABTEILUNGSINTERN", "0.15 0.3 0.75"},
    {"ForComment", "FOR COMMENT", "ZUR STELLUNGNAHME", "0.15 0.3 0.75"},
    {"TopSecret", "TOP SECRET", "STRENG GEHEIM", "0.8 0.1 0.1"},
    {"Draft", "DRAFT", "ENTWURF", "0.15 0.3 0.75"},
    {"ForPublicRelease", "FOR PUBLIC RELEASE",
     "ZUR VER\xD6"
     "FFENTLICHUNG",
     "0.1 0.55 0.2"},
    {"Completed", "COMPLETED", "ABGESCHLOSSEN", "0.1 0.55 0.2"},
    {"InformationOnly", "INFORMATION ONLY", "NUR ZUR INFORMATION", "0.15 0.3 0.75"},
    {"PreliminaryResults", "PRELIMINARY RESULTS",
     "VORL\xC4"
     "UFIGE ERGEBNISSE",
     "0.15 0.3 0.75"},
    {"Void", "VOID", "UNG\xDCLTIG", "0.8 0.1 0.1"},
};

// A stamp: the word in its colour inside a rounded frame of the same colour, the frame sized to
// the word.
std::string StampObject(const Stamp& stamp, const char* word) {
  // Capitals of this font are about 0.72 of the size tall, 14.4 here, so a baseline at 10.8 puts
  // them between 10.8 and 25.2, in the middle of the 36 high box. A change of size or height calls
  // for a new baseline.
  constexpr double kSize = 20, kMargin = 10, kHeight = 36, kBaseline = 10.8;
  double width = 0;
  std::string literal;
  for (const char* p = word; *p; ++p) {
    // Plain char may be signed; without the cast 0xD6 would be negative, fail the test for high
    // bytes below and go into the literal raw.
    const auto c = static_cast<unsigned char>(*p);
    // SOLD adds 667 + 778 + 611 + 722 = 2778 thousandths, which is 55.56 at size 20.
    width += Advance(c) * kSize / 1000;
    if (c >= 0x80) {
      char octal[8];
      // Keeps the object pure ASCII: 0xD6 is written as \326. Three digits are the most an octal
      // escape takes, so a following character cannot be read as part of it.
      snprintf(octal, sizeof octal, "\\%03o", c);
      literal += octal;
    } else {
      // Copied unescaped, so the words must not contain a backslash or an unbalanced parenthesis,
      // which have a meaning of their own in a PDF string.
      literal += *p;
    }
  }
  // Rounding up never cuts into the margins. For SOLD, 55.56 + 20 = 75.56 gives a box 76 wide.
  const double boxWidth = std::ceil(width + 2 * kMargin);
  // The inset of 1.5 is half the 3 wide pen set below, so the outer edge of the stroke just meets
  // the box and is not clipped.
  const double r = 6, k = 0.5523 * r, x0 = 1.5, y0 = 1.5, x1 = boxWidth - 1.5, y1 = kHeight - 1.5;
  // Runs anticlockwise from the lower left: the bottom side here, then in each following statement
  // a corner and the side after it, with the last corner closing the path.
  std::string frame = Num(x0 + r) + " " + Num(y0) + " m " + Num(x1 - r) + " " + Num(y0) + " l ";
  // Corners use the same curve as Circle, a quarter at a time. For SOLD the lower right one goes
  // from 68.5 1.5 by way of 71.814 1.5 and 74.5 4.186 to 74.5 7.5.
  frame += Num(x1 - r + k) + " " + Num(y0) + " " + Num(x1) + " " + Num(y0 + r - k) + " " + Num(x1) + " " +
           Num(y0 + r) + " c " + Num(x1) + " " + Num(y1 - r) + " l ";
  frame += Num(x1) + " " + Num(y1 - r + k) + " " + Num(x1 - r + k) + " " + Num(y1) + " " + Num(x1 - r) + " " +
           Num(y1) + " c " + Num(x0 + r) + " " + Num(y1) + " l ";
  frame += Num(x0 + r - k) + " " + Num(y1) + " " + Num(x0) + " " + Num(y1 - r + k) + " " + Num(x0) + " " +
           Num(y1 - r) + " c " + Num(x0) + " " + Num(y0 + r) + " l ";
  frame += Num(x0) + " " + Num(y0 + r - k) + " " + Num(x0 + r - k) + " " + Num(y0) + " " + Num(x0 + r) + " " +
           Num(y0) + " c h ";
  // S strokes the frame without filling it, and the fill colour set before it is then used by the
  // text. Half the leftover width is the start of the word: (76 - 55.56) / 2 = 10.22 for SOLD.
  const std::string content = std::string("q ") + stamp.colour + " rg " + stamp.colour + " RG 3 w " + frame +
                              "S BT /HeBo " + Num(kSize) + " Tf " + Num((boxWidth - width) / 2) + " " +
                              Num(kBaseline) + " Td (" + literal + ") Tj ET Q\n";
  // The resource name HeBo must match the Tf operator in the content, and WinAnsiEncoding must
  // match the bytes of the stamp table.
  return FormObject(
      boxWidth, kHeight,
      "/Font<</HeBo<</Type/Font/Subtype/Type1/BaseFont/Helvetica-Bold/Encoding/WinAnsiEncoding>>>>", content);
}

// False when the file cannot be opened, written or renamed.
bool WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::error_code error;
  // The result is not looked at, since a folder that could not be made shows up as a failure to
  // open the file inside it.
  std::filesystem::create_directories(path.parent_path(), error);
  const std::filesystem::path temporary = path.string() + ".part";
  {
    // The enclosing block closes the stream before the rename, which Windows may refuse while the
    // file is open.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Pushes buffered bytes out, so that a full disk is noticed by the next check and not lost in
    // the destructor.
    out.flush();
    if (!out) return false;
  }
  // Replaces a file left by an earlier run, and overwrites whatever `error` held from making the
  // folders.
  std::filesystem::rename(temporary, path, error);
  return !error;
}

// The images of sound, movie and 3D annotations without an icon of their own: 64 x 64 pictures
// on a light tile.
void Tile(cairo_t* cr) {
  cairo_set_source_rgb(cr, 0.93, 0.94, 0.96);
  cairo_rectangle(cr, 2, 2, 60, 60);
  // Keeps the rectangle as the current path, so the stroke below outlines the same shape. With a
  // pen of 2 the border covers 1 to 63 of the 64 pixels.
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 0.35, 0.4, 0.5);
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
}

// A loudspeaker with two sound waves. In cairo y grows downwards, unlike in the PDF icons above.
void DrawAudio(cairo_t* cr) {
  Tile(cr);
  cairo_set_source_rgb(cr, 0.2, 0.45, 0.8);
  cairo_move_to(cr, 12, 26);
  cairo_line_to(cr, 22, 26);
  cairo_line_to(cr, 34, 14);
  cairo_line_to(cr, 34, 50);
  cairo_line_to(cr, 22, 38);
  cairo_line_to(cr, 12, 38);
  cairo_close_path(cr);
  cairo_fill(cr);
  cairo_set_line_width(cr, 3);
  // Angles are in radians, about 46 degrees to either side of the horizontal. Stroking inside the
  // loop clears the path; otherwise cairo would join the second arc to the end of the first with a
  // line.
  for (double r : {8.0, 15.0}) {
    cairo_arc(cr, 36, 32, r, -0.8, 0.8);
    cairo_stroke(cr);
  }
}

// A strip of film with a play triangle over it.
void DrawVideo(cairo_t* cr) {
  Tile(cr);
  cairo_set_source_rgb(cr, 0.25, 0.25, 0.3);
  cairo_rectangle(cr, 10, 14, 44, 36);
  cairo_fill(cr);
  // The colour of the tile's own fill, so the holes look punched through the strip; change both
  // together.
  cairo_set_source_rgb(cr, 0.93, 0.94, 0.96);
  // Five holes along each edge, the last from 47 to 52 on a strip that ends at 54. All ten are
  // collected in one path and filled by a single call.
  for (int i = 0; i < 5; ++i) {
    cairo_rectangle(cr, 13 + i * 8.5, 16, 5, 4);
    cairo_rectangle(cr, 13 + i * 8.5, 44, 5, 4);
  }
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0.95, 0.6, 0.15);
  cairo_move_to(cr, 26, 24);
  cairo_line_to(cr, 40, 32);
  cairo_line_to(cr, 26, 40);
  cairo_close_path(cr);
  cairo_fill(cr);
}

// A cube seen from a corner, drawn as its left, right and top faces.
void Draw3D(cairo_t* cr) {
  Tile(cr);
  const double faces[3][3] = {{0.35, 0.6, 0.9}, {0.2, 0.4, 0.7}, {0.55, 0.75, 0.95}};
  // Same face order as the colours. All three faces meet at 32 32, and neighbours repeat the ends
  // of their common edge exactly, so no gap opens between them.
  const double points[3][4][2] = {{{12, 22}, {32, 32}, {32, 54}, {12, 44}},
                                  {{32, 32}, {52, 22}, {52, 44}, {32, 54}},
                                  {{12, 22}, {32, 12}, {52, 22}, {32, 32}}};
  for (int f = 0; f < 3; ++f) {
    cairo_set_source_rgb(cr, faces[f][0], faces[f][1], faces[f][2]);
    cairo_move_to(cr, points[f][0][0], points[f][0][1]);
    for (int i = 1; i < 4; ++i) cairo_line_to(cr, points[f][i][0], points[f][i][1]);
    cairo_close_path(cr);
    // The fill covers half of the outline already drawn along a shared edge; stroking each face
    // right after its fill draws that edge again in full.
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.1, 0.15, 0.25);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
  }
}

bool WritePng(const std::filesystem::path& path, void (*draw)(cairo_t*)) {
  // A new image surface is fully transparent, so the rim around the tile stays see-through. If
  // creation fails, cairo returns a surface in an error state rather than null, drawing on it does
  // nothing, and the PNG call reports the failure.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 64);
  cairo_t* cr = cairo_create(surface);
  draw(cr);
  cairo_destroy(cr);
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  const std::string temporary = path.string() + ".part";
  const bool written = cairo_surface_write_to_png(surface, temporary.c_str()) == CAIRO_STATUS_SUCCESS;
  // Released before the result is tested, so both ways out free it.
  cairo_surface_destroy(surface);
  if (!written) return false;
  std::filesystem::rename(temporary, path, error);
  return !error;
}

}  // namespace

// Exit code 0 when everything was written, 1 when a file could not be, 2 for a wrong number of
// arguments.
int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: stock_tool FOLDER\n");
    return kUsage;
  }
  const std::filesystem::path folder(argv[1]);
  // Once false it short-circuits every later write; the loops run on without effect, and files
  // already finished stay in place.
  bool ok = true;
  for (const Icon& icon : Icons())
    ok = ok && WriteFile(folder / icon.entry, FormObject(20, 20, "", icon.content));
  for (const Stamp& stamp : kStamps) {
    const std::string entry = std::string("stamps/") + stamp.name + ".xo";
    // The row for Sold gives en/stamps/Sold.xo and de/stamps/Sold.xo; icons and images have no
    // words and are written once, outside the language folders.
    ok = ok && WriteFile(folder / "en" / entry, StampObject(stamp, stamp.english)) &&
         WriteFile(folder / "de" / entry, StampObject(stamp, stamp.german));
  }
  ok = ok && WritePng(folder / "images/audio-icon.png", DrawAudio) &&
       WritePng(folder / "images/video-icon.png", DrawVideo) &&
       WritePng(folder / "images/3d-icon.png", Draw3D);
  if (!ok) {
    fprintf(stderr, "stock_tool: cannot write into %s\n", argv[1]);
    return kFailed;
  }
  return 0;
}
