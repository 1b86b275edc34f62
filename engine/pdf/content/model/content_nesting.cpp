#include "engine/pdf/content/model/content_nesting.h"

#include <algorithm>

#include "engine/foundation/errors.h"
#include "engine/foundation/geometry/tq_matrix.h"
#include "engine/foundation/streams/stream.h"
#include "engine/pdf/content/model/content_stream.h"
#include "engine/pdf/content/model/operators.h"

namespace TQ {
namespace PDF {
namespace Content {

namespace {

// Follows the nesting operator by operator.
class CNestingCounter {
 public:
  // False for a Q that finds no q of the content open.
  bool Take(int32_t id) {
    switch (id) {
      case OpId_q:
        ++m_depth;
        break;
      case OpId_Q:
        if (m_depth == 0) {
          ++m_strays;
          return false;
        }
        --m_depth;
        break;
      case OpId_BT:
        m_inText = true;
        break;
      case OpId_ET:
        m_inText = false;
        break;
      default:
        break;
    }
    return true;
  }

  ContentNesting Result() const {
    ContentNesting nesting;
    nesting.textOpen = m_inText;
    nesting.openSaves = m_depth;
    // Each stray Q meets depth 0, so the count of them is the deepest the content goes below
    // where it started.
    nesting.strayRestores = m_strays;
    return nesting;
  }

 private:
  uint32_t m_depth = 0;
  uint32_t m_strays = 0;
  bool m_inText = false;
};

std::string TextOf(CContentStream& operators) {
  ISmartPtr<IStream> bytes;
  operators.Write(bytes);
  bytes->Rewind();
  std::string text(static_cast<size_t>(bytes->GetSize()), '\0');
  if (!text.empty()) text.resize(bytes->Read(text.data(), static_cast<uint32_t>(text.size())));
  return text;
}

}  // namespace

ContentNesting MeasureContentNesting(const tq_array<IOperator*>& operators) {
  CNestingCounter counter;
  for (uint32_t i = 0; i < operators.Count(); ++i) counter.Take(operators[i]->GetType());
  return counter.Result();
}

ContentNesting MeasureContentNesting(IObject* contents, IDictionary* resources) {
  CContentStream read(4u);
  try {
    read.Parse(contents, resources);
  } catch (const IException& e) {
    // Content that does not decode is measured as far as it read: the wrap is still written.
    if (e.GetCode() == ErrorBreakProcessing) throw;
  }
  return MeasureContentNesting(*read.GetOperators());
}

void WrapContentOperators(CContentStream& content, CContentStream* opening) {
  CContentImporter wrapped(&content);
  wrapped.AddOp_q();
  if (opening) opening->Insert(wrapped, false, true);
  tq_array<IOperator*>* operators = content.GetOperators();
  CNestingCounter counter;
  for (uint32_t i = 0; i < operators->Count(); ++i) {
    IOperator* op = (*operators)[i];
    if (counter.Take(op->GetType())) wrapped.AddOperator(op);
  }
  ContentNesting nesting = counter.Result();
  nesting.strayRestores = 0;
  WriteWrapClosing(nesting, wrapped);
  content.Clear();
  wrapped.Insert(content, false, true);
  content.SetModified();
}

void WriteWrapOpening(const ContentNesting& nesting, const tq_matrix* matrix, CContentStream& out) {
  out.AddOp_q();
  if (matrix) out.AddOp_cm(*matrix);
  // After the cm: a stray Q then restores the placed state, never the one outside the wrap.
  for (uint32_t i = 0; i < nesting.strayRestores; ++i) out.AddOp_q();
}

void WriteWrapClosing(const ContentNesting& nesting, CContentStream& out) {
  if (nesting.textOpen) out.AddOp_ET();
  // The q the content leaves open. Where a q was written for each stray Q, each such Q restores
  // one of them, so the depth at the end is the same.
  for (uint32_t i = 0; i < nesting.openSaves; ++i) out.AddOp_Q();
  out.AddOp_Q();
}

std::string WrapOpeningText(const ContentNesting& nesting) {
  CContentStream operators;
  WriteWrapOpening(nesting, nullptr, operators);
  return TextOf(operators);
}

std::string WrapClosingText(const ContentNesting& nesting) {
  CContentStream operators;
  WriteWrapClosing(nesting, operators);
  return TextOf(operators);
}

}  // namespace Content
}  // namespace PDF
}  // namespace TQ
