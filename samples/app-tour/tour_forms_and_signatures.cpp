// The forms and signatures tour: a form opened by path, its text, check box, radio and choice
// fields filled, calculated and saved, read back by pdftotext and mutool; its data exported as
// FDF and XFDF and imported into a fresh copy; then signed with an RSA key and a certificate
// made by openssl req, once plainly and once with a time stamp from the loopback server, checked
// by pdfsig and read back, and broken by one byte changed inside the signed range.

#include <cstdio>
#include <string>
#include <vector>

#include "engine/winrt/streams/sequential_stream.h"
#include "platform/rt/platform_streams.h"
#include "samples/app-tour/tours.h"
#include "tests/common/loopback_server.h"
#include "tests/common/run_program.h"
#include "tq/uwp/app_factory.h"
#include "tq/uwp/application.h"
#include "tq/uwp/crypto_cert.h"
#include "tq/uwp/crypto_key.h"
#include "tq/uwp/pdf/doc_properties.h"
#include "tq/uwp/pdf/document.h"
#include "tq/uwp/pdf/field_button.h"
#include "tq/uwp/pdf/field_choice.h"
#include "tq/uwp/pdf/field_signature.h"
#include "tq/uwp/pdf/field_text.h"
#include "tq/uwp/pdf/form_data.h"
#include "tq/uwp/pdf/form_fields.h"
#include "tq/uwp/pdf/form_group_node.h"
#include "tq/uwp/pdf/i_form_field.h"
#include "tq/uwp/pdf/signature.h"
#include "tq/uwp/pdf/signatures.h"
#include "tq/uwp/pdf_orvane_sdk.h"

namespace AppTour {

using namespace TQ;
using namespace TQ::UWP;
using Platform::CRuntimePtr;
using Platform::HString;
using Platform::RtAs;
using TQ::Testing::RunProgram;

namespace {

const char* const kTour = "forms and signatures";

// What the tour fills in: the values as the form's fields give them back.
struct Filled {
  // The defaults stand for a form with nothing filled in; -1 is no index, so an unselected choice
  // cannot be taken for option 0. Expected and read values are compared as whole objects, so a new
  // member also needs a place in operator==, Read and the expected values.
  std::string name;
  bool spam = false;
  bool blue = false;
  int32_t fruit = -1;
  int32_t day = -1;
  bool operator==(const Filled& o) const {
    return name == o.name && spam == o.spam && blue == o.blue && fruit == o.fruit && day == o.day;
  }
};

template <class T>
CRuntimePtr<T> Field(PDF::FormFields* form, const char16_t* name) {
  // Looks the field up by name and casts it to the class asked for. Callers dereference the result
  // at once, so the name must exist in the form and the field must be of type T.
  return RtAs<T>(form->GetField(form->IndexOf(HString(name))));
}

// Sets five of the form's fields and calculates nothing; the caller decides about that. The
// positions count from 0, so 2 is the third button of colour and 3 the fourth entry of days. Read
// looks at the same positions, and the two must change together.
void Fill(PDF::FormFields* form) {
  Field<PDF::FieldText>(form, u"name")->PutValue(HString(u"Zo\u00eb Tourist"));
  Field<PDF::FieldButton>(form, u"spam")->SetChecked(0, true);
  Field<PDF::FieldButton>(form, u"colour")->SetChecked(2, true);
  Field<PDF::FieldChoice>(form, u"fruit")->SetSelected(0, true);
  Field<PDF::FieldChoice>(form, u"days")->SetSelected(3, true);
}

// The counterpart of Fill. It reports blue only if the button at position 2 is checked, so another
// colour chosen would show as a difference.
Filled Read(PDF::FormFields* form) {
  Filled f;
  f.name = Field<PDF::FieldText>(form, u"name")->GetValue().ToUtf8();
  f.spam = Field<PDF::FieldButton>(form, u"spam")->IsChecked(0);
  f.blue = Field<PDF::FieldButton>(form, u"colour")->IsChecked(2);
  f.fruit = Field<PDF::FieldChoice>(form, u"fruit")->GetSelectedIndex();
  f.day = Field<PDF::FieldChoice>(form, u"days")->GetSelectedIndex();
  return f;
}

// Gives null when the file cannot be opened. Otherwise the content is handed out as a stream made
// by the factory.
CRuntimePtr<SequentialStream> FileStream(AppFactory* factory, const std::string& path) {
  auto file = Platform::CByteStream::OpenFile(path, false);
  return file ? factory->CopyStream(file.Get()) : nullptr;
}

CRuntimePtr<SequentialStream> BytesStream(AppFactory* factory, const std::vector<uint8_t>& bytes) {
  return factory->CreateStreamFromBytes(
      Platform::PassArray<uint8_t>(bytes.data(), static_cast<uint32_t>(bytes.size())));
}

// Saves into a stream in memory, so that the same bytes can be written to disk for the outside
// tools and loaded again by the library.
std::vector<uint8_t> Saved(AppFactory* factory, PDF::Document* doc) {
  CRuntimePtr<SequentialStream> out = factory->CreateStream();
  doc->Save(out.Get());
  return BytesOf(out.Get());
}

// The string is built from the iterator range, not from a C string, so zero bytes in binary data
// do not cut the search short.
bool Has(const std::vector<uint8_t>& bytes, const std::string& text) {
  return std::string(bytes.begin(), bytes.end()).find(text) != std::string::npos;
}

// Fill, calculate and save; what pdftotext and mutool read; the data out and into a fresh copy.
int FillExportImport(AppFactory* factory) {
  int failures = 0;
  const std::string source = FormFile("rl_all_types.pdf");
  CRuntimePtr<PDF::Document> doc = factory->CreatePDFDocument();
  doc->OpenFile(HString::FromUtf8(source));
  CRuntimePtr<PDF::FormFields> form = doc->GetFormFields();
  // Checked before Fill, which looks fields up by name and uses them unchecked.
  if (form->GetCount() != 8) return Fail(kTour, "the form does not have its eight fields");
  Fill(form.Get());
  // Runs between filling and reading back, so the comparison below also shows that calculating
  // left the filled values alone.
  form->Calculate();
  Filled expected;
  // The UTF-8 form of the name Fill writes as UTF-16: U+00EB becomes the bytes C3 AB. The space
  // after the escape matters, since a hex digit there would be read as part of it.
  expected.name = "Zo\xc3\xab Tourist";
  expected.spam = expected.blue = true;
  expected.fruit = 0;
  expected.day = 3;
  if (!(Read(form.Get()) == expected)) failures += Fail(kTour, "the filled values do not read back");

  const std::string filled = TourFile("filled.pdf");
  // Returns at once, because the tools below would otherwise read a missing or old file.
  if (!WriteFile(filled, Saved(factory, doc.Get())))
    return Fail(kTour, "the filled form could not be written");
  if (!RunTool({"qpdf", "--check", filled})) failures += Fail(kTour, "qpdf does not accept the filled form");
  // The last argument sends the text to standard output, where it is captured. It must show both
  // the typed name and apple, the text looked for as the selected fruit.
  const std::string text = RunProgram({"pdftotext", "-layout", filled, "-"}, false).output;
  if (text.find("Zo\xc3\xab Tourist") == std::string::npos || text.find("apple") == std::string::npos)
    failures += Fail(kTour, "pdftotext does not show the filled values");
  // mutool lists the form's top-level fields: as many references as the public root has kids.
  const std::string acroForm = RunProgram({"mutool", "show", filled, "trailer/Root/AcroForm"}, false).output;
  const std::string fields =
      RunProgram({"mutool", "show", filled, "trailer/Root/AcroForm/Fields"}, false).output;
  int refs = 0;
  // Counts the references in the printed array: "12 0 R 15 0 R" has two matches of " R", so refs
  // becomes 2. Stepping by 2 moves past each match. Empty output leaves 0.
  for (size_t at = fields.find(" R"); at != std::string::npos; at = fields.find(" R", at + 2)) ++refs;
  // Compared with the root's own count and not with the eight fields, because the array lists
  // top-level entries only.
  if (acroForm.find("/Fields") == std::string::npos || refs != form->GetRoot()->GetCount())
    failures += Fail(kTour, "mutool does not list the form's fields");

  // As the branches below show, 1 is FDF and 3 is XFDF. Each format makes the whole trip: export,
  // a look at the bytes, import, comparison.
  for (int32_t format : {1, 3}) {
    CRuntimePtr<SequentialStream> data = factory->CreateStream();
    form->GetFormData()->Export(data.Get(), format, 0, HString(), HString());
    const std::vector<uint8_t> bytes = BytesOf(data.Get());
    if (format == 3) {
      const std::string xfdf = TourFile("filled.xfdf");
      if (!WriteFile(xfdf, bytes) || !RunTool({"xmllint", "--noout", xfdf}))
        failures += Fail(kTour, "xmllint does not take the exported XFDF");
    } else if (!Has(bytes, "%FDF")) {
      failures += Fail(kTour, "the FDF export has no FDF header");
    }
    // Opened from the unfilled source, so a value that matches can only have come through the
    // import.
    CRuntimePtr<PDF::Document> fresh = factory->CreatePDFDocument();
    fresh->OpenFile(HString::FromUtf8(source));
    CRuntimePtr<PDF::FormFields> freshForm = fresh->GetFormFields();
    freshForm->GetFormData()->Import(BytesStream(factory, bytes).Get(), 0);
    if (!(Read(freshForm.Get()) == expected))
      failures += Fail(kTour, format == 1 ? "FDF imported into a fresh copy gives other values"
                                          : "XFDF imported into a fresh copy gives other values");
  }
  return failures;
}

// Prepares `signature` with the self-signed RSA identity of openssl req: a detached CMS
// signature over SHA-256.
void SignWithTheTourIdentity(AppFactory* factory, PDF::Signature* signature) {
  // The certificate and the key are a pair; replacing one of the two files means replacing both.
  CRuntimePtr<CryptoCert> cert = factory->CreateCryptoCert();
  cert->LoadCertificate(FileStream(factory, PkiFile("selfsigned.der")).Get());
  CRuntimePtr<CryptoKey> key = factory->CreateCryptoKey();
  key->LoadKey(FileStream(factory, PkiFile("selfsigned.key")).Get());
  signature->Sign(cert.Get(), key.Get(), 3, 3, false, {});
}

// The form with a new signature field signed by the self-signed RSA identity; with
// `timeStampUrl`, time-stamped by that server. The saved bytes.
std::vector<uint8_t> Signed(AppFactory* factory, const std::string& timeStampUrl, int& failures) {
  // Each call opens the form anew, so the plain and the stamped signature do not build on each
  // other. The return value is taken by the bytes, which is why failures go out through the
  // reference.
  CRuntimePtr<PDF::Document> doc = factory->CreatePDFDocument();
  doc->OpenFile(HString::FromUtf8(FormFile("rl_all_types.pdf")));
  Fill(doc->GetFormFields().Get());
  CRuntimePtr<PDF::Signatures> signatures = doc->GetProperties()->GetSignatures();
  CRuntimePtr<PDF::Signature> signature =
      RtAs<PDF::FieldSignature>(signatures->CreateSignatureField(HString(u"Tour signature")))
          ->GetSignature(true);
  if (signature->GetStatus() != 1) failures += Fail(kTour, "a new signature is not unsigned");
  // Sign comes before the reason and the time stamp server are set, and all three before Saved.
  // The signature covers the bytes of the finished file, so it can be completed only when the
  // document is written.
  SignWithTheTourIdentity(factory, signature.Get());
  signature->PutReason(HString(u"Gepr\u00fcft auf der Tour"));
  if (!timeStampUrl.empty()) signature->SetTimeStampServer(HString::FromUtf8(timeStampUrl), {}, {}, false, 3);
  return Saved(factory, doc.Get());
}

// The status the public classes read of the first signature of a saved file (0 without one), and
// of its time stamp.
int32_t StatusOf(AppFactory* factory, const std::vector<uint8_t>& bytes, int32_t* timeStamp = nullptr) {
  // The statuses the tour relies on are 0 for no signature, 1 unsigned, 2 broken and 4 valid.
  // Loading from bytes into a new document means the answer comes from the file and not from the
  // object that signed it.
  CRuntimePtr<PDF::Document> doc = factory->CreatePDFDocument();
  doc->Load(BytesStream(factory, bytes).Get());
  CRuntimePtr<PDF::IFormField> field = doc->GetProperties()->GetSignatures()->GetFirst();
  CRuntimePtr<PDF::Signature> signature =
      field ? RtAs<PDF::FieldSignature>(field)->GetSignature(false) : nullptr;
  // Leaves timeStamp untouched, so a caller that starts it at -1 can tell that nothing was read.
  if (!signature) return 0;
  if (timeStamp) *timeStamp = signature->GetTimeStampStatus();
  return signature->GetStatus();
}

bool PdfsigValid(const std::string& path) {
  // Both phrases are needed. The first says the signature matches the bytes it covers, the second
  // that these bytes are the whole file; a file with something appended after signing would meet
  // only the first.
  const std::string out = RunProgram({"pdfsig", path}).output;
  return out.find("Signature is Valid") != std::string::npos &&
         out.find("Total document signed") != std::string::npos;
}

// The signature's CMS, dumped by pdfsig, carries a time-stamp token as openssl prints it.
bool PdfsigTimeStamped(const std::string& path) {
  // The folder is emptied first, so a dump from an earlier pass is not mistaken for this one. The
  // paths reach the shell as $0 and $1, which spares quoting them inside the script. As the script
  // changes into the folder, where pdfsig puts its dump, path has to be absolute.
  const std::string folder = TourFile("dump");
  if (!RunTool({"sh", "-c", "rm -rf \"$0\" && mkdir \"$0\" && cd \"$0\" && pdfsig -dump \"$1\" >/dev/null",
                folder, path}))
    return false;
  // The exit status is grep's, the last command of the pipe: true only if the token's name is
  // printed. The wildcard stands for the one dumped signature.
  return RunTool({"sh", "-c",
                  "openssl cms -cmsout -print -inform DER -in \"$0\"/* | grep -q id-smime-aa-timeStampToken",
                  folder});
}

int SignAndVerify(AppFactory* factory) {
  int failures = 0;
  // Lives until the function returns, since the check on credentials at the end still needs its
  // address and its connection count.
  Testing::CLoopbackServer server(TourFile("server.log"), {"--tsa", PkiFile("tsa.cnf")});
  if (!server.Ok()) return Fail(kTour, "the loopback time-stamp server did not start");
  for (bool stamped : {false, true}) {
    const std::vector<uint8_t> bytes =
        Signed(factory, stamped ? server.Url("/tsa") : std::string(), failures);
    const std::string path = TourFile(stamped ? "stamped.pdf" : "signed.pdf");
    if (!WriteFile(path, bytes)) return Fail(kTour, "the signed form could not be written");
    if (!PdfsigValid(path)) failures += Fail(kTour, "pdfsig does not find the signature valid over the file");
    // Tested in both directions: a token must be there in the stamped pass and must not be there
    // in the plain one.
    if (PdfsigTimeStamped(path) != stamped)
      failures +=
          Fail(kTour, stamped ? "the signature carries no time stamp" : "a time stamp nobody asked for");
    // Starts at a value that is not the 3 expected below, so a status that was never written fails
    // the stamped pass.
    int32_t timeStamp = -1;
    if (StatusOf(factory, bytes, &timeStamp) != 4)
      failures += Fail(kTour, "the signature does not read as valid");
    if (stamped && timeStamp != 3) failures += Fail(kTour, "the time stamp does not read as valid");

    // A byte of the page content, inside the first signed range, changed.
    std::vector<uint8_t> broken = bytes;
    // A copy used for searching only; its positions are the same as those in the vector that gets
    // changed.
    const std::string all(broken.begin(), broken.end());
    const size_t at = all.find("/Helvetica");
    if (at == std::string::npos || at > all.find("/ByteRange")) return Fail(kTour, "no byte to change");
    // Offset 9 from the slash is the final letter, so /Helvetica becomes /Helvetice. Overwriting
    // one byte keeps the file's length and every offset, so the signed range still fits and only
    // the digest can differ.
    broken[at + 9] = 'e';
    const std::string brokenPath = TourFile("broken.pdf");
    if (!WriteFile(brokenPath, broken)) return Fail(kTour, "the broken file could not be written");
    if (RunProgram({"pdfsig", brokenPath}).output.find("Signature is Valid") != std::string::npos)
      failures += Fail(kTour, "pdfsig finds a changed file's signature valid");
    // Read from the bytes in memory, as a second opinion beside pdfsig: 2 is required, so a
    // signature that is missing or unsigned does not pass for a broken one.
    if (StatusOf(factory, broken) != 2)
      failures += Fail(kTour, "a changed file's signature does not read as broken");
  }

  // Credentials never travel over plain http: refused before any connection.
  CRuntimePtr<PDF::Document> doc = factory->CreatePDFDocument();
  doc->OpenFile(HString::FromUtf8(FormFile("rl_all_types.pdf")));
  CRuntimePtr<PDF::Signature> signature =
      RtAs<PDF::FieldSignature>(doc->GetProperties()->GetSignatures()->CreateSignatureField(HString(u"S")))
          ->GetSignature(true);
  // Prepared in the same way as for the signed files, but this document is never saved.
  SignWithTheTourIdentity(factory, signature.Get());
  // The stamped pass above has already used the server, so the count is taken here and compared
  // for change, not with zero.
  const int connections = server.Count("\"event\": \"connect\"");
  try {
    signature->SetTimeStampServer(HString::FromUtf8(server.Url("/tsa")), HString(u"user"), HString(u"secret"),
                                  false, 3);
    // Reached only if the call did not throw, which is itself the failure.
    failures += Fail(kTour, "credentials over plain http were taken");
  } catch (const Platform::CRuntimeException& e) {
    // The cast is there because the constant has its top bit set and is unsigned; the result code
    // is compared bit for bit.
    if (static_cast<uint32_t>(e.GetResult()) != 0x80074007u)
      failures += Fail(kTour, "credentials over http: not refused as a parameter");
  }
  if (server.Count("\"event\": \"connect\"") != connections)
    failures += Fail(kTour, "the server saw a connection for credentials over http");
  return failures;
}

}  // namespace

// C++ leaves open which operand of the sum runs first, so neither part may rely on the other. They
// share the factory but open their own documents and write files of different names.
int RunFormsAndSignatures() {
  CRuntimePtr<AppFactory> factory = PDFOrvaneSDK::GetApplication()->GetFactory();
  return FillExportImport(factory.Get()) + SignAndVerify(factory.Get());
}

}  // namespace AppTour
