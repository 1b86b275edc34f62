/*
 * Opens a document, sets its save options or its title, and writes it to the output path as a full
 * file or as an increment. RunSave and RunSetInfo share ParseOptions, which accepts different
 * flags for each, and Write, which picks the way of saving. Settings go into the open document, so
 * they have to be made before Write is called. Exceptions are not caught here and reach the
 * caller.
 */
#include "samples/save_commands.h"

#include <cstring>
#include <filesystem>
#include <string>

#include "engine/pdf/document/properties/doc_properties.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/text_string.h"
#include "samples/security_options.h"

namespace TQ {
namespace Sample {

namespace {

constexpr int kUsageError = 2;

struct SaveOptions {
  // The three pointers refer to the argument strings themselves, so they hold as long as argv
  // does.
  const char* input = nullptr;
  const char* output = nullptr;
  const char* title = nullptr;
  bool incremental = false;
  bool linearize = false;
  // 1 object streams, 0 none, -1 by the document's version.
  int objectStreams = -1;
  SecurityChoice security;
};

// IN OUT and the options after them; `saveFlags` selects the flags of "save", else those of
// "set-info". "--password" was taken out of the arguments before (TakePasswordOption).
bool ParseOptions(int argc, char** argv, bool saveFlags, SaveOptions& options) {
  if (argc < 4) return false;
  options.input = argv[2];
  options.output = argv[3];
  for (int i = 4; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--incremental") == 0) {
      options.incremental = true;
    } else if (!saveFlags && std::strcmp(arg, "--title") == 0 && i + 1 < argc) {
      options.title = argv[++i];
    } else if (saveFlags && std::strcmp(arg, "--linearize") == 0) {
      options.linearize = true;
    } else if (saveFlags && std::strcmp(arg, "--object-streams") == 0 && options.objectStreams != 0) {
      // After --no-object-streams this branch no longer matches and the option ends in the failing
      // one, and the reverse holds too. Giving both is thus wrong usage, while repeating one is
      // accepted.
      options.objectStreams = 1;
    } else if (saveFlags && std::strcmp(arg, "--no-object-streams") == 0 && options.objectStreams != 1) {
      options.objectStreams = 0;
    } else if (saveFlags && ParseSecurityOption(argc, argv, i, options.security)) {
    } else {
      return false;
    }
  }
  // An incremental save keeps the file's layout: it cannot linearize or change the table.
  if (options.incremental && (options.linearize || options.objectStreams != -1)) return false;
  if (!IsCompleteChoice(options.security)) return false;
  // "set-info" needs a title, but an empty one will do, since the pointer is tested and not the
  // text.
  return saveFlags || options.title;
}

std::u16string Utf16(const char* text) {
  const WString wide = PDF::Utf8ToWide(AString(text));
  return std::u16string(wide.begin(), wide.end());
}

void Write(PDF::CDoc& doc, const SaveOptions& options) {
  const std::u16string path = Utf16(options.output);
  // Tried before the incremental save, which has nothing to append for an unchanged document. A
  // full save skips this and writes the file anew even without changes.
  if (options.incremental && SaveUnchangedIncrement(doc, options.input, options.output)) return;
  if (options.incremental) {
    doc.SaveIncrementalFile(path.c_str());
  } else {
    doc.SaveFile(path.c_str());
  }
}

}  // namespace

bool SaveUnchangedIncrement(PDF::CDoc& doc, const char* source, const char* output) {
  if (doc.GetDom().GetSaveOptions().m_modified) return false;
  const std::filesystem::path in(source), out(output);
  std::error_code error;
  // The check takes an error code, so an output that does not exist yet counts as another file
  // instead of throwing. It is needed because copy_file fails when both paths are one file. A
  // failed copy throws, so true is not returned for it.
  if (!std::filesystem::equivalent(in, out, error))
    std::filesystem::copy_file(in, out, std::filesystem::copy_options::overwrite_existing);
  return true;
}

int RunSave(int argc, char** argv) {
  SaveOptions options;
  if (!ParseOptions(argc, argv, true, options)) return kUsageError;
  ISmartPtr<PDF::CDoc> doc = OpenProtectedFile(options.input);
  ApplySecurityChoice(doc->GetDom(), options.security);
  PDF::CCommonDocProps& saveOptions = doc->GetDom().GetSaveOptions();
  // An incremental save leaves these settings as the opened document has them.
  if (!options.incremental) {
    saveOptions.m_linearize = options.linearize;
    // Object streams need version 1.5.
    if (options.objectStreams == 1 && PDF::VersionBelow(saveOptions.m_version, "1.5"))
      saveOptions.m_version = "1.5";
    // True for --no-object-streams alone: with neither flag the value is -1, which gives false
    // just as 1 does.
    saveOptions.m_classicXRef = options.objectStreams == 0;
  }
  Write(*doc, options);
  return 0;
}

int RunSetInfo(int argc, char** argv) {
  SaveOptions options;
  if (!ParseOptions(argc, argv, false, options)) return kUsageError;
  ISmartPtr<PDF::CDoc> doc = OpenProtectedFile(options.input);
  doc->GetDocProperties()->SetInfoText(u"Title", Utf16(options.title).c_str());
  Write(*doc, options);
  return 0;
}

}  // namespace Sample
}  // namespace TQ
