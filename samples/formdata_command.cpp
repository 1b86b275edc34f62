/*
 * Exports a document's form data to a file, imports such data into a document and saves it, or
 * submits the data to a URL. The three actions share one option parser and one preparation step,
 * which loads the form and puts the named fields into the list held by the form's data object; it
 * has to run before any data are moved. A missing form or field gives status 1, while engine
 * errors mostly go on to the caller as exceptions.
 */
#include "samples/formdata_command.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/errors.h"
#include "engine/foundation/streams/memory_stream.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/pdf/document/properties/doc_props.h"
#include "engine/pdf/forms/fields_list.h"
#include "engine/pdf/forms/form_data.h"
#include "engine/pdf/forms/form_fields.h"
#include "engine/pdf/forms/formdata/form_data_html.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/dom.h"
#include "engine/pdf/objects/model/text_string.h"
#include "samples/json_text.h"
#include "samples/security_options.h"

namespace TQ {
namespace Sample {

namespace {

constexpr int kUsageError = 2;
constexpr int kFailed = 1;

std::u16string Utf16(const std::string& text) {
  const WString wide = PDF::Utf8ToWide(AString(text.c_str()));
  return std::u16string(wide.begin(), wide.end());
}

// One set for all three actions. Each reads only the members it needs, so an option that has no
// meaning for it is accepted and ignored: import, for one, never looks at the format. The flags
// word carries export and import bits alike and goes to the engine as it is.
struct Options {
  std::string output;
  std::string format;
  std::vector<std::string> fields;
  std::string author, fileName, submitField;
  uint32_t flags = 0;
  bool incremental = false;
};

// Never returns an empty vector: a,,b gives a, an empty name and b, and an empty text gives one
// empty name, so --fields once given counts as a choice of fields.
std::vector<std::string> SplitNames(const char* text) {
  std::vector<std::string> names;
  std::string current;
  for (const char* p = text; *p; ++p) {
    if (*p == ',') {
      names.push_back(current);
      current.clear();
    } else {
      current.push_back(*p);
    }
  }
  names.push_back(current);
  return names;
}

// False for an unknown option and also for one that lacks its value, since the test for more
// arguments then fails and the chain runs to its end. Of an option given twice the last value
// stands, while flag bits add up.
bool ParseOptions(int argc, char** argv, int first, Options& options) {
  for (int i = first; i < argc; ++i) {
    const char* arg = argv[i];
    const bool more = i + 1 < argc;
    if (std::strcmp(arg, "-o") == 0 && more)
      options.output = argv[++i];
    else if (std::strcmp(arg, "--format") == 0 && more)
      options.format = argv[++i];
    else if (std::strcmp(arg, "--fields") == 0 && more)
      options.fields = SplitNames(argv[++i]);
    else if (std::strcmp(arg, "--exclude") == 0)
      options.flags |= PDF::FormDataExclude;
    else if (std::strcmp(arg, "--empty") == 0)
      options.flags |= PDF::FormDataIncludeEmpty;
    else if (std::strcmp(arg, "--annots") == 0)
      options.flags |= PDF::FormDataAnnotations | PDF::FormDataStampAppearance | PDF::FormDataSoundData;
    else if (std::strcmp(arg, "--author") == 0 && more) {
      options.author = argv[++i];
      options.flags |= PDF::FormDataByAuthor;
    } else if (std::strcmp(arg, "--file-name") == 0 && more)
      options.fileName = argv[++i];
    else if (std::strcmp(arg, "--submit-field") == 0 && more)
      options.submitField = argv[++i];
    else if (std::strcmp(arg, "--get") == 0)
      options.flags |= PDF::FormDataHtmlGet;
    else if (std::strcmp(arg, "--new-names") == 0)
      options.flags |= PDF::kImportNewNames;
    else if (std::strcmp(arg, "--incremental") == 0)
      options.incremental = true;
    else
      return false;
  }
  return true;
}

// A result of 0 means an unknown or absent format, which the callers refuse, so --format is
// required for export and submit.
int FormatCode(const std::string& format) {
  if (format == "fdf") return PDF::FormDataFDF;
  if (format == "xfdf") return PDF::FormDataXFDF;
  if (format == "html") return PDF::FormDataHTML;
  if (format == "pdf") return PDF::FormDataPDF;
  return 0;
}

// Null for an empty text, so an option left out and one given as empty reach the engine alike.
ISmartPtr<IStr> Text(const std::string& text) {
  if (text.empty()) return nullptr;
  return CRefString::Create(Utf16(text).c_str());
}

// The form of the document with its data object, the fields list set from the names.
PDF::CFormFields* PrepareForm(PDF::CDoc* doc, const Options& options, int& status) {
  PDF::CFormFields* form = doc->GetDom().GetDocProps()->GetFormFields();
  if (!form) {
    std::fprintf(stderr, "orvane: the document has no form\n");
    status = kFailed;
    return nullptr;
  }
  form->Load(false);
  // Without --fields the list is left as it is.
  if (options.fields.empty()) return form;
  ISmartPtr<PDF::IFieldsListEx> list = form->GetFormData()->FormDataGetFieldsList(true);
  list->FieldsListReset(false);
  // The first unknown name ends the command: the null result makes the caller return the status
  // before anything is written, saved or sent.
  for (const std::string& name : options.fields) {
    ISmartPtr<PDF::IFormNode> node = form->FindNode(Utf16(name).c_str());
    if (!node) {
      std::fprintf(stderr, "orvane: no such field: %s\n", name.c_str());
      status = kFailed;
      return nullptr;
    }
    list->FieldsListAdd(node.Get());
  }
  return form;
}

bool WriteFile(const std::string& path, IStream* stream) {
  uint64_t size = 0;
  const uint8_t* bytes = stream->GetBuffer(size, 0);
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  // Empty data skip the write and still leave an empty file.
  const bool done = size == 0 || std::fwrite(bytes, 1, size, file) == size;
  // fclose stands first so that the file is closed even after a short write; its result counts
  // too, as buffered bytes may fail only then.
  return std::fclose(file) == 0 && done;
}

ISmartPtr<CMemoryStream> ReadFile(const char* path) {
  FILE* file = std::fopen(path, "rb");
  if (!file) ThrowEngineError(ErrorPathNotFound);
  ISmartPtr<CMemoryStream> stream = CMemoryStream::Create();
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
    stream->Write(buffer, static_cast<uint32_t>(n));
  std::fclose(file);
  // The writes leave the position at the end, and the import needs the data from the start.
  stream->Rewind();
  return stream;
}

int RunExport(int argc, char** argv) {
  if (argc < 4) return kUsageError;
  Options options;
  if (!ParseOptions(argc, argv, 4, options) || options.output.empty()) return kUsageError;
  const int format = FormatCode(options.format);
  // html and pdf are known formats but are taken by submit alone.
  if (format != PDF::FormDataFDF && format != PDF::FormDataXFDF) return kUsageError;
  ISmartPtr<PDF::CDoc> doc = OpenProtectedFile(argv[3]);
  int status = 0;
  PDF::CFormFields* form = PrepareForm(doc.Get(), options, status);
  if (!form) return status;
  ISmartPtr<IStr> fileName = Text(options.fileName), author = Text(options.author);
  ISmartPtr<CMemoryStream> out = CMemoryStream::Create();
  form->GetFormData()->FormDataExport(out.Get(), format, options.flags, fileName.Get(), author.Get(),
                                      nullptr);
  if (!WriteFile(options.output, out.Get())) ThrowEngineError(ErrorAccessDenied);
  return 0;
}

// argv[3] is the document and argv[4] the data file, so the options start at index 5; for export,
// which has no second input, they start at 4.
int RunImport(int argc, char** argv) {
  if (argc < 5) return kUsageError;
  Options options;
  if (!ParseOptions(argc, argv, 5, options) || options.output.empty()) return kUsageError;
  ISmartPtr<PDF::CDoc> doc = OpenProtectedFile(argv[3]);
  int status = 0;
  PDF::CFormFields* form = PrepareForm(doc.Get(), options, status);
  if (!form) return status;
  ISmartPtr<CMemoryStream> data = ReadFile(argv[4]);
  form->GetFormData()->FormDataImport(data.Get(), options.flags);
  const std::u16string out = Utf16(options.output);
  if (options.incremental)
    doc->SaveIncrementalFile(out.c_str());
  else
    doc->SaveFile(out.c_str());
  return 0;
}

int RunSubmit(int argc, char** argv) {
  if (argc < 5) return kUsageError;
  Options options;
  if (!ParseOptions(argc, argv, 5, options)) return kUsageError;
  const int format = FormatCode(options.format);
  if (!format) return kUsageError;
  ISmartPtr<PDF::CDoc> doc = OpenProtectedFile(argv[3]);
  int status = 0;
  PDF::CFormFields* form = PrepareForm(doc.Get(), options, status);
  if (!form) return status;
  ISmartPtr<IStr> submitField = Text(options.submitField);
  ISmartPtr<IStr> fileName = Text(options.fileName);
  ISmartPtr<IStr> author = Text(options.author);
  // HTML data end with the submitting field; FDF and XFDF carry the file name and the author.
  IStr* second = format == PDF::FormDataHTML ? submitField.Get() : author.Get();
  const std::u16string url = Utf16(argv[4]);
  PDF::IFormData* data = form->GetFormData();
  try {
    data->FormDataSubmit(url.c_str(), format, options.flags, fileName.Get(), second);
  } catch (const IException& e) {
    // Only a failed delivery becomes status 1 with a message; every other engine error is passed
    // on.
    if (e.GetCode() != ErrorInternetConnect) throw;
    // What the server said, or that nothing answered.
    if (const long status = data->FormDataGetSubmitStatus())
      std::fprintf(stderr, "orvane: the submission was not taken: HTTP status %ld\n", status);
    else
      std::fprintf(stderr, "orvane: the submission was not delivered: no answer (status 0)\n");
    return kFailed;
  }
  // The same data again, to report what was sent.
  uint64_t bytes = 0;
  // The byte count comes from data built anew here and not from the sending itself, so each branch
  // has to use the same inputs as the submission above for the number to match.
  ISmartPtr<CMemoryStream> copy = CMemoryStream::Create();
  if (format == PDF::FormDataHTML) {
    ISmartPtr<PDF::IFieldsListEx> list = data->FormDataGetFieldsList(false);
    PDF::CFormDataHtml html(copy.Get());
    html.ExportForm(form, list.Get(), options.flags, submitField ? submitField->GetText() : nullptr);
  } else if (format == PDF::FormDataPDF) {
    ISmartPtr<IStream> output(copy.Get());
    doc->GetDom().Save(output, true);
  } else {
    data->FormDataExport(copy.Get(), format, options.flags, fileName.Get(), author.Get(), nullptr);
  }
  bytes = copy->GetSize();
  std::printf("{\"url\":%s,\"format\":%s,\"bytes\":%llu}\n", JsonString(argv[4]).c_str(),
              JsonString(options.format).c_str(), static_cast<unsigned long long>(bytes));
  return 0;
}

}  // namespace

int RunFormData(int argc, char** argv) {
  if (argc < 3) return kUsageError;
  const char* action = argv[2];
  if (std::strcmp(action, "export") == 0) return RunExport(argc, argv);
  if (std::strcmp(action, "import") == 0) return RunImport(argc, argv);
  if (std::strcmp(action, "submit") == 0) return RunSubmit(argc, argv);
  return kUsageError;
}

}  // namespace Sample
}  // namespace TQ
