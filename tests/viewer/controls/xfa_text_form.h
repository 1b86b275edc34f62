#pragma once
// A small form of text widgets described by an XFA stream, for the tests that edit XFA fields
// through the text-field control.

#include <cstdint>
#include <string>
#include <vector>

#include "tests/common/make_pdf.h"

namespace TQ::Controls::XFAForms {

// A form1 of merged text widgets 6, 7 ... (T and Rect each, in that order) described by an XFA
// stream with `fields` in its template, `data` in its datasets and an en_US locale of its own,
// so that symbols and the default number pattern do not depend on the machine's.
inline std::string XFAFile(const std::vector<std::string>& widgets, const std::string& fields,
                           const std::string& data) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>",
                                      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", "", "", ""};
  std::string kids;
  for (const std::string& widget : widgets) {
    kids += std::to_string(objects.size() + 1) + " 0 R ";
    objects.push_back(
        "<< /Type /Annot /Subtype /Widget /P 3 0 R /Parent 5 0 R /FT /Tx /DA (/Helv 10 Tf 0 g) " + widget +
        " >>");
  }
  const std::string xdp =
      "<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\"><template><subform name=\"form1\">" + fields +
      "</subform></template><xfa:datasets xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\"><xfa:data>"
      "<form1>" +
      data +
      "</form1></xfa:data></xfa:datasets><localeSet><locale name=\"en_US\"><numberPatterns>"
      "<numberPattern name=\"numeric\">z,zz9.zzz</numberPattern></numberPatterns><numberSymbols>"
      "<numberSymbol name=\"decimal\">.</numberSymbol><numberSymbol name=\"grouping\">,</numberSymbol>"
      "<numberSymbol name=\"minus\">-</numberSymbol><numberSymbol name=\"zero\">0</numberSymbol>"
      "</numberSymbols></locale></localeSet></xdp:xdp>";
  objects[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [" + kids + "] >>";
  objects[3] =
      "<< /Fields [5 0 R] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv << /Type /Font /Subtype /Type1 "
      "/BaseFont /Helvetica /Encoding /WinAnsiEncoding >> >> >> /XFA " +
      std::to_string(objects.size() + 1) + " 0 R >>";
  objects[4] = "<< /T (form1) /Kids [" + kids + "] >>";
  objects.push_back("<< /Length " + std::to_string(xdp.size()) + " >>\nstream\n" + xdp + "\nendstream");
  return Testing::MakePdf(objects);
}

// The fields of the XFA tests: a number with both pictures, a number with none, a text with
// both, a text with an edit picture only and a password.
inline const char kXFAFields[] =
    "<field name=\"num\"><ui><numericEdit/><picture>num{zz9.99}</picture></ui>"
    "<format><picture>num{z,zz9.99}</picture></format></field>"
    "<field name=\"bare\"><ui><numericEdit/></ui></field>"
    "<field name=\"code\"><ui><textEdit/><picture>text{999 99}</picture></ui>"
    "<format><picture>text{999-99}</picture></format></field>"
    "<field name=\"ref\"><ui><textEdit/><picture>text{99999}</picture></ui></field>"
    "<field name=\"secret\"><ui><passwordEdit passwordChar=\"#\"/></ui></field>";

inline std::string XFADoc(const std::string& data) {
  return XFAFile({"/T (num) /Rect [10 250 210 270]", "/T (bare) /Rect [10 200 210 220]",
                  "/T (code) /Rect [10 150 210 170]", "/T (ref) /Rect [10 100 210 120]",
                  "/T (secret) /Rect [10 50 210 70]"},
                 kXFAFields, data);
}

constexpr uint32_t kNum = 6, kBare = 7, kCode = 8, kRef = 9, kSecret = 10;

}  // namespace TQ::Controls::XFAForms
