// Text of the PDF-to-rich-content conversion.

#include "engine/pdf/content/model/operators.h"
#include "engine/pdf/content/richcontent/rich_pdf_converter.h"

namespace TQ {
namespace PDF {
namespace RichConversion {

using namespace ::TQ::PDF::Content;

// The rich text objects are not part of this build yet: text between BT and ET is left out and
// the conversion reports it.
void CConverter::TextOperator(Content::IOperator* op) {
  switch (op->GetType()) {
    case OpId_BT:
      c.inText = true;
      State().text.BeginText();
      break;
    case OpId_ET:
      c.inText = false;
      break;
    case OpId_Tj:
    case OpId_TJ:
    case OpId_q_1:
    case OpId_q_2:
      c.status |= RichStatusTextSkipped;
      break;
    default:
      break;
  }
}

}  // namespace RichConversion
}  // namespace PDF
}  // namespace TQ
