// The layers and structure tour: a page of optional content whose groups are switched (one on,
// one off), given a new group in its order and a lock moved, saved and read back by qpdf and
// pdftoppm, which draws the group turned off absent; then a tagged page whose structure tree is
// walked as qpdf shows it, searched by type, and given an element of a new type mapped to a
// standard one.

#include <cstdio>
#include <string>
#include <vector>

#include "engine/winrt/streams/sequential_stream.h"
#include "samples/app-tour/tours.h"
#include "tests/common/qpdf_jq.h"
#include "tq/uwp/app_factory.h"
#include "tq/uwp/application.h"
#include "tq/uwp/pdf/doc_properties.h"
#include "tq/uwp/pdf/document.h"
#include "tq/uwp/pdf/i_log_object.h"
#include "tq/uwp/pdf/layers.h"
#include "tq/uwp/pdf/layers_order.h"
#include "tq/uwp/pdf/log_classes.h"
#include "tq/uwp/pdf/log_node.h"
#include "tq/uwp/pdf/log_nodes.h"
#include "tq/uwp/pdf/log_roles.h"
#include "tq/uwp/pdf/logical_structure.h"
#include "tq/uwp/pdf/named_layer.h"
#include "tq/uwp/pdf/object_finder.h"
#include "tq/uwp/pdf_orvane_sdk.h"

namespace AppTour {

using namespace TQ;
using namespace TQ::UWP;
using Platform::CRuntimePtr;
using Platform::HString;
using Platform::RtAs;
using TQ::Testing::QpdfCatalog;

namespace {

const char* const kTour = "layers and structure";

// The colour pdftoppm draws at pixel (x, y) from the top left of the first page at 72 dpi, as
// "r g b"; empty when it drew nothing.
std::string PixelAt(const std::string& pdf, int x, int y) {
  const std::string prefix = TourFile("pixel");
  if (!RunTool({"pdftoppm", "-r", "72", "-x", std::to_string(x), "-y", std::to_string(y), "-W", "1", "-H",
                "1", "-singlefile", pdf, prefix}))
    return {};
  FILE* f = std::fopen((prefix + ".ppm").c_str(), "rb");
  if (!f) return {};
  std::vector<unsigned char> bytes(64);
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
  std::fclose(f);
  if (bytes.size() < 3) return {};
  const size_t at = bytes.size() - 3;
  return std::to_string(bytes[at]) + " " + std::to_string(bytes[at + 1]) + " " +
         std::to_string(bytes[at + 2]);
}

// The layers: Notes (a red square) turned on, Base (a blue square) off, a new group placed
// before Notes in the order, the lock moved from Grïd to Base.
int SwitchLayers() {
  int failures = 0;
  CRuntimePtr<AppFactory> factory = PDFOrvaneSDK::GetApplication()->GetFactory();
  const std::string source = RuntimeFile("layers_order.pdf");
  const std::string saved = TourFile("layers.pdf");
  {
    CRuntimePtr<PDF::Document> doc = factory->CreatePDFDocument();
    doc->OpenFile(HString::FromUtf8(source));
    CRuntimePtr<PDF::Layers> layers = doc->GetLayers();
    if (layers->GetCount() != 4) return Fail(kTour, "the page does not have its four groups");
    CRuntimePtr<PDF::NamedLayer> base = layers->GetLayer(layers->IndexOf(HString(u"Base")));
    CRuntimePtr<PDF::NamedLayer> notes = layers->GetLayer(layers->IndexOf(HString(u"Notes")));
    CRuntimePtr<PDF::NamedLayer> grid = layers->GetLayer(layers->IndexOf(HString(u"Gr\u00efd")));
    if (!base->GetVisible() || notes->GetVisible() || !grid->GetLocked())
      failures += Fail(kTour, "the groups do not start as the file has them");
    notes->SetVisible(true);
    base->SetVisible(false);
    grid->PutLocked(false);
    base->PutLocked(true);
    CRuntimePtr<PDF::NamedLayer> added = layers->AddLayer(HString(u"Tour \u00c9bene"));
    CRuntimePtr<PDF::LayersOrder> order = layers->GetOrder();
    order->Move(added.Get(), notes.Get(), nullptr);
    if (!PDF::Layers::IsSameLayer(order->GetNext(base.Get(), nullptr).Get(), added.Get()))
      failures += Fail(kTour, "the new group is not behind Base in the order");
    CRuntimePtr<SequentialStream> out = factory->CreateStream();
    doc->Save(out.Get());
    if (!WriteFile(saved, BytesOf(out.Get()))) return Fail(kTour, "the saved layers could not be written");
  }
  if (!RunTool({"qpdf", "--check", saved})) failures += Fail(kTour, "qpdf does not accept the saved layers");
  const std::string d = ".[\"/OCProperties\"][\"/D\"]";
  if (QpdfCatalog(saved, "[" + d + "[\"/OFF\"][] | r | .[\"/Name\"]]") != "[\"u:Base\"]")
    failures += Fail(kTour, "qpdf does not show Base as the one group off");
  if (QpdfCatalog(saved, "[" + d + "[\"/Locked\"][] | r | .[\"/Name\"]]") != "[\"u:Base\"]")
    failures += Fail(kTour, "qpdf does not show the lock on Base");
  if (QpdfCatalog(
          saved,
          "[" + d + "[\"/Order\"][] | if type == \"array\" then \"list\" else (r | .[\"/Name\"]) end]") !=
      "[\"u:Base\",\"list\",\"u:Tour \xc3\x89"
      "bene\",\"u:Notes\",\"list\"]")
    failures += Fail(kTour, "qpdf does not show the new group in the order");
  // The red square of Notes at (200, 592) is drawn now, the blue one of Base at (400, 642) no more.
  if (PixelAt(source, 200, 592) != "255 255 255" || PixelAt(saved, 200, 592) != "255 0 0")
    failures += Fail(kTour, "pdftoppm does not draw the group turned on");
  if (PixelAt(source, 400, 642) != "0 0 255" || PixelAt(saved, 400, 642) != "255 255 255")
    failures += Fail(kTour, "pdftoppm still draws the group turned off");
  return failures;
}

// The types of the elements below `kids`, depth first, each followed by a space.
void Types(PDF::ILogObject* kids, std::string& out, int depth = 0) {
  if (!kids || depth > 32) return;
  auto visit = [&](const CRuntimePtr<PDF::ILogObject>& kid) {
    if (auto* node = dynamic_cast<PDF::LogNode*>(kid.Get())) {
      out += node->GetType().ToUtf8() + " ";
      Types(node->GetKids().Get(), out, depth + 1);
    }
  };
  auto* list = dynamic_cast<PDF::LogNodes*>(kids);
  if (!list) return visit(CRuntimePtr<PDF::ILogObject>(kids));
  for (int32_t i = 0; i < list->GetCount(); ++i) visit(list->GetAt(i));
}

// The element types of the tree as qpdf shows it, in the same order.
std::string TypesByQpdf(const std::string& path) {
  return QpdfCatalog(
      path,
      "def kids: if type == \"array\" then .[] | kids else (r | if type == \"object\" and "
      ".[\"/Type\"] == \"/StructElem\" then (.[\"/S\"] | ltrimstr(\"/\")), (.[\"/K\"] | kids) "
      "else empty end) end; [.[\"/StructTreeRoot\"] | r | .[\"/K\"] | kids] | map(. + \" \") | add");
}

int EditStructure() {
  int failures = 0;
  CRuntimePtr<AppFactory> factory = PDFOrvaneSDK::GetApplication()->GetFactory();
  const std::string source = RuntimeFile("struct_tagged.pdf");
  const std::string saved = TourFile("tagged.pdf");
  {
    CRuntimePtr<PDF::Document> doc = factory->CreatePDFDocument();
    doc->OpenFile(HString::FromUtf8(source));
    CRuntimePtr<PDF::LogicalStructure> structure = doc->GetProperties()->GetLogicalStructure();
    if (!structure->GetMarked()) failures += Fail(kTour, "the tagged page is not marked");
    std::string walked;
    Types(structure->GetKids().Get(), walked);
    if ("\"" + walked + "\"" != TypesByQpdf(source))
      failures +=
          Fail(kTour, ("the tree walks as " + walked + " where qpdf shows " + TypesByQpdf(source)).c_str());
    CRuntimePtr<PDF::LogRoles> roles = structure->GetRoleMap();
    if ("\"/" + roles->GetRole(HString(u"Heading")).ToUtf8() + "\"" !=
        QpdfCatalog(source, ".[\"/StructTreeRoot\"] | r | .[\"/RoleMap\"][\"/Heading\"]"))
      failures += Fail(kTour, "the role of Heading is not the file's");
    if (std::to_string(structure->GetClassMap()->GetCount()) !=
        QpdfCatalog(source, ".[\"/StructTreeRoot\"] | r | .[\"/ClassMap\"] | r | length"))
      failures += Fail(kTour, "the class map does not have the file's classes");

    // The finder: one figure.
    CRuntimePtr<PDF::ObjectFinder> finder = structure->CreateFinder();
    finder->SetStructureType(HString(u"Figure"));
    int32_t figures = 0;
    for (CRuntimePtr<PDF::ILogObject> found = finder->FindNext(); found && figures < 100;
         found = finder->FindNext())
      ++figures;
    if (figures != 1) failures += Fail(kTour, "the finder does not find the one figure");

    // A note at the end of the document element, of a type of its own mapped to P.
    // The root's one kid is the document element, handed out as the element itself.
    CRuntimePtr<PDF::ILogObject> top = structure->GetKids();
    CRuntimePtr<PDF::LogNodes> topList = RtAs<PDF::LogNodes>(top);
    CRuntimePtr<PDF::LogNode> document = RtAs<PDF::LogNode>(topList ? topList->GetAt(0) : top);
    CRuntimePtr<PDF::LogNodes> kids = document ? RtAs<PDF::LogNodes>(document->GetKids()) : nullptr;
    if (!kids) return Fail(kTour, "the document element has no list of kids");
    CRuntimePtr<PDF::LogNode> note = RtAs<PDF::LogNode>(kids->Add(HString(u"TourNote")));
    note->PutTitle(HString(u"Anmerkung \u00fcber die Tour"));
    roles->SetRole(HString(u"TourNote"), HString(u"P"));
    CRuntimePtr<SequentialStream> out = factory->CreateStream();
    doc->Save(out.Get());
    if (!WriteFile(saved, BytesOf(out.Get())))
      return Fail(kTour, "the saved tagged page could not be written");
  }
  if (!RunTool({"qpdf", "--check", saved}))
    failures += Fail(kTour, "qpdf does not accept the saved tagged page");
  if (TypesByQpdf(saved) != "\"Document Heading Sect P Para Figure TourNote \"")
    failures += Fail(kTour, "qpdf does not show the new element at the end of the document");
  if (QpdfCatalog(saved, ".[\"/StructTreeRoot\"] | r | .[\"/RoleMap\"][\"/TourNote\"]") != "\"/P\"")
    failures += Fail(kTour, "qpdf does not show the new role");
  if (QpdfCatalog(saved,
                  ".[\"/StructTreeRoot\"] | r | .[\"/K\"][0] | r | .[\"/K\"][-1] | r | [.[\"/T\"], "
                  "(.[\"/P\"] | r | .[\"/S\"])]") !=
      "[\"u:Anmerkung \xc3\xbc"
      "ber die Tour\",\"/Document\"]")
    failures += Fail(kTour, "qpdf does not show the new element's title and parent");
  return failures;
}

}  // namespace

int RunLayersAndStructure() { return SwitchLayers() + EditStructure(); }

}  // namespace AppTour
