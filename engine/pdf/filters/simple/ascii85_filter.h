#pragma once
// "ASCII85Decode": groups of five base-85 digits to four bytes. Decode only.

#include "engine/pdf/filters/base_filter.h"

namespace TQ {
namespace Filters {

class CASCII85Filter final : public CBaseFilter {
 public:
  // Skips NUL, backspace, tab, line feed, form feed, carriage return, space and DEL; "z" at the
  // start of a group stands for four zero bytes; "~" ends a partial group, and the data ends at
  // "~>" or at the end of the input (a partial group without "~" is dropped). A "z" inside a group
  // and any other byte raise ErrorInvalidFormat after the bytes decoded so far were written.
  void Decode(IStream* in, IStream* out) override;
};

}  // namespace Filters
}  // namespace TQ
