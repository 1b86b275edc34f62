#pragma once
// The tours of the public classes: each enters as an application does, through the SDK statics
// and the factory, and ends having released everything.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace TQ::UWP {
class SequentialStream;
}  // namespace TQ::UWP

namespace AppTour {

struct Tour {
  const char* name;
  // 0 when the tour went as it should; it reports what went wrong on stderr.
  int (*run)();
};

// The tours of this build, in the order they run.
const Tour* Tours(int* count);

// A failed expectation: reports it and counts it.
int Fail(const char* tour, const char* what);

// A folder of the tours' own for the files they make, emptied and removed when the program ends.
std::string TourFile(const std::string& name);
// Runs a program (no shell) and waits for it; true when it ran and exited with 0.
bool RunTool(const std::vector<std::string>& args);

// A PDF of `pages` pages made by ps2pdf in the tours' folder, each page showing `label` and its
// number; false when it could not be made.
bool MakePdf(const std::string& name, const char* label, int pages);
// What a stream holds, read from its start.
std::vector<uint8_t> BytesOf(TQ::UWP::SequentialStream* stream);
// Writes `bytes` to a new file at `path`; false when it could not.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

// The files the tours of the navigation, form, action and structure classes start from: the
// runtime and form files the test scripts make, and the test certificates and keys.
std::string RuntimeFile(const std::string& name);
std::string FormFile(const std::string& name);
std::string PkiFile(const std::string& name);

// The tours, one file each (tour_<name>.cpp); tours.cpp lists them.
int RunApplication();
int RunRenderPages();
int RunSearchAndReplace();
int RunDocumentEvents();
int RunPdfDocument();
int RunPdfEdits();
int RunNavigation();
int RunFormsAndSignatures();
int RunActions();
int RunLayersAndStructure();
int RunAnnotate();
int RunScripts();
int RunLayout();
int RunRichContent();
int RunEmbeddedInvoice();
int RunHtmlImport();
int RunConvertXps();
int RunZipAndXmp();

}  // namespace AppTour
