#pragma once
// The HTML5 parser library behind the engine's HTML document: parse and release, the tag-name
// table and the node records. Nothing outside this file sees the library's own types.

#include <cstddef>
#include <cstdint>

namespace TQ::Platform {

// One parse output and one node of it; opaque handles.
struct HtmlOutput;
struct HtmlNodeRecord;

enum class HtmlNodeType : uint8_t { Document, Element, Text, CData, Comment, Whitespace, Template };

// Parses `length` bytes of UTF-8 with the library's default options. The library builds and frees
// its tree recursively, so both run on a helper thread with a large stack that the caller joins
// (nothing calls back). Null when the library gives no output or the thread cannot be started.
HtmlOutput* ParseHtml(const char* text, size_t length);
// Runs `work(data)` on a helper thread with the parser's large stack and joins it; false when the
// thread cannot be started. For other walks of deep trees that recurse per level.
bool RunOnLargeStack(void* (*work)(void*), void* data);
void ReleaseHtml(HtmlOutput* output);

// The root element (html); null for none.
HtmlNodeRecord* HtmlRoot(HtmlOutput* output);

HtmlNodeType HtmlTypeOf(const HtmlNodeRecord* node);
// Children of an element, template or document; 0 for other nodes.
size_t HtmlChildCount(const HtmlNodeRecord* node);
HtmlNodeRecord* HtmlChildAt(const HtmlNodeRecord* node, size_t index);

// The library's lower-case name of a tag it knows, or null for other tags.
const char* HtmlKnownTagName(const HtmlNodeRecord* element);
// The library's number of a tag it knows, below HtmlKnownTagCount(), so that callers can keep
// what they derive from a name in a table; HtmlKnownTagCount() for other tags and other nodes.
uint32_t HtmlKnownTagIndex(const HtmlNodeRecord* element);
uint32_t HtmlKnownTagCount();
// The start tag as written ("<My-Widget a=1>"), not zero-terminated; empty for nodes the parser made up.
const char* HtmlOriginalTag(const HtmlNodeRecord* element, size_t& length);
// Byte offset of the element's start tag in the parsed text.
size_t HtmlStartOffset(const HtmlNodeRecord* element);

// Text of a text, whitespace or CDATA node (zero-terminated, writable in place); null otherwise.
char* HtmlNodeText(HtmlNodeRecord* node);

size_t HtmlAttributeCount(const HtmlNodeRecord* element);
// The lower-cased name, the name as written (not zero-terminated) and the value of one attribute.
const char* HtmlAttributeName(const HtmlNodeRecord* element, size_t index);
const char* HtmlAttributeOriginalName(const HtmlNodeRecord* element, size_t index, size_t& length);
const char* HtmlAttributeValue(const HtmlNodeRecord* element, size_t index);

}  // namespace TQ::Platform
