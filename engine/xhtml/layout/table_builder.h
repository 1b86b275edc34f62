#pragma once
// Gathering a provider's walk into tables: the document root (a table of one cell holding the
// whole body) and the tables nested in it, each fed its rows, cells and content.

#include "engine/foundation/memory/ref_object.h"

namespace TQ::XHTML {

class CEntity;
class CTable;
class IXHTMLProvider;
struct TableGridLimits;

// The table of `table`, fed the walk from `first` on (from `table` itself when null) until
// `table` comes back closed, or the walk ends when no `first` is given. Open tables met on the
// way are gathered first and fed in place of their elements. Every table gathered keeps its grid
// within `limits`.
ISmartPtr<CTable> BuildTable(IXHTMLProvider& provider, CEntity* table, CEntity* first,
                             const TableGridLimits& limits);
// The table of an open table element just handed out, fed the walk until it is complete.
ISmartPtr<CTable> BuildNestedTable(IXHTMLProvider& provider, CEntity* table, const TableGridLimits& limits);

}  // namespace TQ::XHTML
