#include "engine/foundation/records/document_property.h"

namespace TQ::UWP {

namespace {

// Constant data: in place before any engine object exists, and nothing to release at unload.
constexpr DependencyProperty kDocumentProperty = {
    u"Document",
    u"TQ.UWP.Viewer.ViewableDocument",
    u"TQ.UWP.PDFOrvaneControl",
    {nullptr, &PDFOrvaneControl::OnDocumentChanged},
};

}  // namespace

const DependencyProperty* const PDFOrvaneControl::DocumentProperty = &kDocumentProperty;

// The viewer control attaches and detaches its document here; until the control exists there is
// no viewer to tell, so a change has nothing to do.
void PDFOrvaneControl::OnDocumentChanged(DependencyObject*, const DependencyPropertyChangedEventArgs&) {}

}  // namespace TQ::UWP
