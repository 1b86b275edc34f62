/*
 * Turns one stylesheet file into JSON, one line per rule. RunCss reads the file into memory, lets
 * the engine parse it and passes the rules in sheet order to RuleLine, which builds the whole line
 * as a string. RuleLine calls AppendValue for the values of the declarations. The helpers share no
 * state: text flows through their arguments and results.
 */
#include "samples/css_command.h"

#include <cstdio>
#include <string>

#include "engine/foundation/streams/memory_stream.h"
#include "engine/xhtml/css/stylesheet.h"
#include "samples/files_commands.h"
#include "samples/json_text.h"

namespace TQ {
namespace Sample {

namespace {

// Appends to the caller's string and calls itself for function arguments, so nested functions
// become nested "args" lists.
void AppendValue(std::string& out, const CSS::CssValue* value) {
  out += "{\"kind\": " + std::to_string(value->unit) +
         ", \"text\": " + JsonString(CSS::ValueToText(value).c_str());
  if (value->unit == Platform::CssValueFunction) {
    out += ", \"args\": [";
    const Platform::CssArray<CSS::CssValue>* args = value->function->args;
    // The null test lets a function without an argument array print an empty list.
    for (uint32_t i = 0; args && i < args->count; ++i) {
      if (i) out += ", ";
      AppendValue(out, args->items[i]);
    }
    out += ']';
  }
  out += '}';
}

std::string RuleLine(uint32_t index, const CSS::CssRule* rule) {
  std::string line = "{\"rule\": " + std::to_string(index) + ", \"kind\": " + std::to_string(rule->type) +
                     ", \"name\": " + JsonString(rule->name);
  if (rule->selectors) {
    line += ", \"selectors\": [";
    for (uint32_t k = 0; k < CSS::GetSelectorCount(rule); ++k) {
      const CSS::CssSelector* selector = CSS::GetSelector(rule, k);
      // The three specificity counts come packed in one number, the last two in eight bits each:
      // 0x010203 prints as [1, 2, 3].
      const uint32_t s = Platform::CssSelectorSpecificity(selector);
      line += std::string(k ? ", " : "") + "{\"text\": " + JsonString(CSS::SelectorToText(selector).c_str()) +
              ", \"specificity\": [" + std::to_string(s >> 16) + ", " + std::to_string((s >> 8) & 0xFF) +
              ", " + std::to_string(s & 0xFF) + "]}";
    }
    line += ']';
  }
  if (rule->href) line += ", \"href\": " + JsonString(rule->href);
  if (rule->media) line += ", \"media\": " + JsonString(rule->media);
  // A rule kind without declarations gives null here and its line has no "declarations" key, while
  // an empty block prints an empty list.
  if (const Platform::CssArray<CSS::CssDeclaration>* declarations = CSS::GetRuleDeclarations(rule)) {
    line += ", \"declarations\": [";
    for (uint32_t k = 0; k < declarations->count; ++k) {
      const CSS::CssDeclaration* d = declarations->items[k];
      line += std::string(k ? ", " : "") + "{\"property\": " + JsonString(d->property) + ", \"values\": [";
      for (uint32_t j = 0; j < d->values->count; ++j) {
        if (j) line += ", ";
        AppendValue(line, d->values->items[j]);
      }
      line += std::string("], \"important\": ") + (d->important ? "true" : "false") + "}";
    }
    line += ']';
  }
  return line + "}";
}

}  // namespace

int RunCss(int argc, char** argv) {
  if (argc != 3) return 2;
  ISmartPtr<CMemoryStream> stream;
  if (!ReadFile(argv[2], stream)) {
    std::fprintf(stderr, "orvane: cannot read %s\n", argv[2]);
    return 1;
  }
  // An empty file is a sheet without rules.
  const ISmartPtr<CSS::CStylesheet> sheet = ISmartPtr<CSS::CStylesheet>::Adopt(
      stream->GetSize() == 0 ? CSS::CStylesheet::FromText("") : CSS::CStylesheet::FromStream(stream.Get()));
  // A null sheet means that the parse failed; a sheet without rules gets past this test and prints
  // nothing.
  if (!sheet) {
    std::fprintf(stderr, "orvane: %s cannot be parsed as a stylesheet\n", argv[2]);
    return 1;
  }
  for (uint32_t i = 0; i < sheet->GetRuleCount(); ++i)
    std::printf("%s\n", RuleLine(i, sheet->GetRule(i)).c_str());
  return 0;
}

}  // namespace Sample
}  // namespace TQ
