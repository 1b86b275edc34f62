#pragma once
// Private data of applications in the "PieceInfo" dictionary of a catalog or a page.

#include <string_view>

namespace TQ {
namespace PDF {

class IDictionary;
class IRawProps;

// A new raw-property view (one reference) of the application's dictionary under the owner's
// "PieceInfo". With `create`, "PieceInfo" and the application's dictionary are made (direct)
// when missing; without it a missing one gives null.
IRawProps* GetPieceInfoView(IDictionary* owner, std::string_view application, bool create);

}  // namespace PDF
}  // namespace TQ
