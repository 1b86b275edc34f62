#include "platform/html/html_parser.h"

#include <gumbo.h>
#include <pthread.h>

namespace TQ::Platform {
namespace {

// Room for the library's recursion over documents nested about a million elements deep.
constexpr size_t kParserStackBytes = size_t{256} << 20;

struct ParseJob {
  const char* text;
  size_t length;
  GumboOutput* output;
};

GumboOptions Options() {
  GumboOptions options = kGumboDefaultOptions;
  // Parse errors are not read; keeping them costs memory on broken pages.
  options.max_errors = 0;
  return options;
}

void* RunParse(void* data) {
  auto* job = static_cast<ParseJob*>(data);
  const GumboOptions options = Options();
  job->output = gumbo_parse_with_options(&options, job->text, job->length);
  return nullptr;
}

void* RunRelease(void* data) {
  const GumboOptions options = Options();
  gumbo_destroy_output(&options, static_cast<GumboOutput*>(data));
  return nullptr;
}

bool RunOnLargeStack(void* (*work)(void*), void* data) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  pthread_t thread;
  const bool started = pthread_attr_setstacksize(&attributes, kParserStackBytes) == 0 &&
                       pthread_create(&thread, &attributes, work, data) == 0;
  pthread_attr_destroy(&attributes);
  if (!started) return false;
  pthread_join(thread, nullptr);
  return true;
}

const GumboNode* Node(const HtmlNodeRecord* node) { return reinterpret_cast<const GumboNode*>(node); }

const GumboVector* Children(const HtmlNodeRecord* node) {
  const GumboNode* n = Node(node);
  switch (n->type) {
    case GUMBO_NODE_DOCUMENT:
      return &n->v.document.children;
    case GUMBO_NODE_ELEMENT:
    case GUMBO_NODE_TEMPLATE:
      return &n->v.element.children;
    default:
      return nullptr;
  }
}

const GumboAttribute* Attribute(const HtmlNodeRecord* element, size_t index) {
  const GumboNode* n = Node(element);
  if (n->type != GUMBO_NODE_ELEMENT && n->type != GUMBO_NODE_TEMPLATE) return nullptr;
  if (index >= n->v.element.attributes.length) return nullptr;
  return static_cast<const GumboAttribute*>(n->v.element.attributes.data[index]);
}

}  // namespace

HtmlOutput* ParseHtml(const char* text, size_t length) {
  ParseJob job{text, length, nullptr};
  if (!RunOnLargeStack(RunParse, &job)) return nullptr;
  return reinterpret_cast<HtmlOutput*>(job.output);
}

void ReleaseHtml(HtmlOutput* output) {
  if (!output) return;
  // Without a thread the tree is leaked rather than freed on a stack it may overflow.
  RunOnLargeStack(RunRelease, output);
}

HtmlNodeRecord* HtmlRoot(HtmlOutput* output) {
  if (!output) return nullptr;
  return reinterpret_cast<HtmlNodeRecord*>(reinterpret_cast<GumboOutput*>(output)->root);
}

HtmlNodeType HtmlTypeOf(const HtmlNodeRecord* node) {
  switch (Node(node)->type) {
    case GUMBO_NODE_ELEMENT:
      return HtmlNodeType::Element;
    case GUMBO_NODE_TEXT:
      return HtmlNodeType::Text;
    case GUMBO_NODE_CDATA:
      return HtmlNodeType::CData;
    case GUMBO_NODE_COMMENT:
      return HtmlNodeType::Comment;
    case GUMBO_NODE_WHITESPACE:
      return HtmlNodeType::Whitespace;
    case GUMBO_NODE_TEMPLATE:
      return HtmlNodeType::Template;
    default:
      return HtmlNodeType::Document;
  }
}

size_t HtmlChildCount(const HtmlNodeRecord* node) {
  const GumboVector* children = Children(node);
  return children ? children->length : 0;
}

HtmlNodeRecord* HtmlChildAt(const HtmlNodeRecord* node, size_t index) {
  const GumboVector* children = Children(node);
  if (!children || index >= children->length) return nullptr;
  return static_cast<HtmlNodeRecord*>(children->data[index]);
}

const char* HtmlKnownTagName(const HtmlNodeRecord* element) {
  const GumboNode* n = Node(element);
  if (n->type != GUMBO_NODE_ELEMENT && n->type != GUMBO_NODE_TEMPLATE) return nullptr;
  if (n->v.element.tag == GUMBO_TAG_UNKNOWN) return nullptr;
  return gumbo_normalized_tagname(n->v.element.tag);
}

const char* HtmlOriginalTag(const HtmlNodeRecord* element, size_t& length) {
  length = 0;
  const GumboNode* n = Node(element);
  if (n->type != GUMBO_NODE_ELEMENT && n->type != GUMBO_NODE_TEMPLATE) return nullptr;
  length = n->v.element.original_tag.length;
  return n->v.element.original_tag.data;
}

size_t HtmlStartOffset(const HtmlNodeRecord* element) {
  const GumboNode* n = Node(element);
  if (n->type != GUMBO_NODE_ELEMENT && n->type != GUMBO_NODE_TEMPLATE) return 0;
  return n->v.element.start_pos.offset;
}

char* HtmlNodeText(HtmlNodeRecord* node) {
  GumboNode* n = reinterpret_cast<GumboNode*>(node);
  switch (n->type) {
    case GUMBO_NODE_TEXT:
    case GUMBO_NODE_WHITESPACE:
    case GUMBO_NODE_CDATA:
    case GUMBO_NODE_COMMENT:
      // The library hands its text out as const but owns a writable copy.
      return const_cast<char*>(n->v.text.text);
    default:
      return nullptr;
  }
}

size_t HtmlAttributeCount(const HtmlNodeRecord* element) {
  const GumboNode* n = Node(element);
  if (n->type != GUMBO_NODE_ELEMENT && n->type != GUMBO_NODE_TEMPLATE) return 0;
  return n->v.element.attributes.length;
}

const char* HtmlAttributeName(const HtmlNodeRecord* element, size_t index) {
  const GumboAttribute* attribute = Attribute(element, index);
  return attribute ? attribute->name : nullptr;
}

const char* HtmlAttributeOriginalName(const HtmlNodeRecord* element, size_t index, size_t& length) {
  length = 0;
  const GumboAttribute* attribute = Attribute(element, index);
  if (!attribute) return nullptr;
  length = attribute->original_name.length;
  return attribute->original_name.data;
}

const char* HtmlAttributeValue(const HtmlNodeRecord* element, size_t index) {
  const GumboAttribute* attribute = Attribute(element, index);
  return attribute ? attribute->value : nullptr;
}

}  // namespace TQ::Platform
