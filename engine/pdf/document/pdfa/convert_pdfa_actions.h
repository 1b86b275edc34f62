#pragma once
// The PDF/A conversion of the actions under one key of an owner ("A", or an entry of "AA").

#include <string_view>

namespace TQ {
namespace PDF {

class IDictionary;
class CConvert2PDFAContext;

// Keeps the named actions NextPage, PrevPage, FirstPage and LastPage along the Next chain and
// removes or reports the others. Not built yet: raises ErrorNotImplemented.
void ConvertActionsForPDFA(IDictionary* owner, std::string_view key, CConvert2PDFAContext* context);

}  // namespace PDF
}  // namespace TQ
