#pragma once
// PDF objects for the function tests, read from PDF syntax into a small test document, and
// calculator programs run on a few inputs.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/foundation/memory/tq_array.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/pdf/content/colour/pdf_function.h"
#include "engine/pdf/content/colour/ps_calculator.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/pdf/objects/model/stream_reader.h"
#include "tests/pdf/objects/test_dom.h"

namespace TQ {
namespace PDF {
namespace Test {

class CFunctionObjects {
 public:
  // One object in PDF syntax (a stream's data runs to "endstream").
  IObject* Parse(std::string_view text) {
    m_sources.push_back(MakeData(text));
    CStreamReader reader(m_sources.back().Get(), m_dom.Factory());
    return reader.ParseObject(false);
  }
  // The same, made the indirect object `number`.
  IObject* ParseIndirect(uint32_t number, std::string_view text) {
    IObject* object = Parse(text);
    m_dom.AddIndirect(number, object);
    return object;
  }
  CPDFFunction::Ptr Function(std::string_view text) {
    return CPDFFunction::Ptr(CPDFFunction::Create(Parse(text)));
  }

 private:
  CTestDom m_dom;
  std::vector<ISmartPtr<IStream>> m_sources;
};

inline std::vector<float> Evaluate(CPDFFunction& function, std::vector<float> inputs, bool* ok = nullptr) {
  tq_array<float> out;
  const bool result = function.Evaluate(inputs.data(), static_cast<uint32_t>(inputs.size()), out);
  if (ok) *ok = result;
  return std::vector<float>(out.begin(), out.end());
}

// The whole stack a program leaves for `inputs`.
inline std::vector<float> RunProgram(std::string_view program, std::vector<float> inputs) {
  CPSCalculator calculator;
  calculator.Read(MakeData(program).Get());
  tq_array<float> out;
  calculator.Evaluate(inputs.data(), static_cast<uint32_t>(inputs.size()), 0, out);
  return std::vector<float>(out.begin(), out.end());
}

}  // namespace Test
}  // namespace PDF
}  // namespace TQ
