#pragma once
// How content nests its graphics-state saves and text objects, for code that puts a piece of
// content between a q and a Q of its own: real content leaves text objects open, q without their
// Q and Q without a q, and each of them would otherwise move the closing Q or undo the opening
// one.

#include <cstdint>
#include <string>

#include "engine/foundation/memory/tq_array.h"

namespace TQ {

struct tq_matrix;

namespace PDF {

class IDictionary;
class IObject;

namespace Content {

class CContentStream;
class IOperator;

struct ContentNesting {
  // The content ends inside a text object, where no Q may stand.
  bool textOpen = false;
  // The most Q that, at one point, have found no q of the content to restore. Readers ignore
  // them or stop drawing at them; inside a wrap each would pop the wrap's own q.
  uint32_t strayRestores = 0;
  // The q still unrestored at the end, stray Q left out.
  uint32_t openSaves = 0;
};

ContentNesting MeasureContentNesting(const tq_array<IOperator*>& operators);
// The nesting of a Contents value (a stream, an array of streams or a string) as the content
// reader reads it, so that strings, inline image data and comments never count. Content that
// cannot be read whole is measured as far as it reads.
ContentNesting MeasureContentNesting(IObject* contents, IDictionary* resources);

// Rewrites parsed content as q, `opening` (operators over the content's arena; may be null), the
// content without its stray Q, then what closes it: ET when a text object is open, a Q for each
// q left open, and the Q of the wrap. Stray Q are dropped because that is the only form in which
// they change nothing: a reader that ignores them draws the page as before.
void WrapContentOperators(CContentStream& content, CContentStream* opening);

// For content that stays as stored (streams kept beside new ones): what goes before it, q,
// `matrix` as a cm when given, then a q for each stray Q so that none reaches the wrap's own q
// (such a Q then restores the state the content started in); and what goes after it.
void WriteWrapOpening(const ContentNesting& nesting, const tq_matrix* matrix, CContentStream& out);
void WriteWrapClosing(const ContentNesting& nesting, CContentStream& out);
// The same two pieces, without a matrix, as content text for code that writes content bytes.
std::string WrapOpeningText(const ContentNesting& nesting);
std::string WrapClosingText(const ContentNesting& nesting);

}  // namespace Content
}  // namespace PDF
}  // namespace TQ
