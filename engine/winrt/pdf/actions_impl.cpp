/*
 * Wraps the engine's PDF actions, action lists, embedded targets and events as public runtime
 * objects, and turns objects the app passes in back into engine pointers. WrapAction picks the
 * public class by the engine action's kind; that class's methods then reach the matching engine
 * interface through As and forward the call, converting text, files, annotations and indexes on
 * the way. A wrapper of an action, a list or a target holds a counted engine object, the document
 * pointer and an anchor made from that document, and passes the document on to the wrappers it
 * creates. On the way in, an object is unwrapped and its anchor checked before the engine gets the
 * pointer. The sample functions at the end run the same wrapping code on newly made engine
 * objects.
 */
#include "engine/winrt/pdf/actions_impl.h"

#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "engine/foundation/errors.h"
#include "engine/foundation/text/ref_string.h"
#include "engine/media/pdf/media_rendition.h"
#include "engine/media/pdf/scene_3d.h"
#include "engine/media/pdf/sound_stream.h"
#include "engine/pdf/annotations/annot_interfaces.h"
#include "engine/pdf/document/files/emb_relationship.h"
#include "engine/pdf/document/files/file_ref.h"
#include "engine/pdf/document/layers.h"
#include "engine/pdf/document/navigation/action_kinds.h"
#include "engine/pdf/document/navigation/actions.h"
#include "engine/pdf/document/navigation/articles.h"
#include "engine/pdf/document/navigation/dest.h"
#include "engine/pdf/document/navigation/page_transition.h"
#include "engine/pdf/document/parts/doc_parts.h"
#include "engine/pdf/document/properties/doc_properties.h"
#include "engine/pdf/forms/fields_list.h"
#include "engine/pdf/objects/dom/doc.h"
#include "engine/pdf/objects/dom/pdf_event.h"
#include "engine/pdf/objects/model/object.h"
#include "engine/winrt/helper/platform_helpers.h"
#include "engine/winrt/pdf/annotations_impl.h"
#include "engine/winrt/pdf/files_impl.h"
#include "engine/winrt/pdf/forms_impl.h"
#include "engine/winrt/pdf/layers_impl.h"
#include "engine/winrt/pdf/media_3d_impl.h"
#include "engine/winrt/pdf/media_impl.h"
#include "engine/winrt/pdf/navigation_impl.h"
#include "engine/winrt/pdf/pages_impl.h"
#include "tq/uwp/pdf/action.h"
#include "tq/uwp/pdf/action_go_to.h"
#include "tq/uwp/pdf/action_go_to3_d_view.h"
#include "tq/uwp/pdf/action_go_to_doc_part.h"
#include "tq/uwp/pdf/action_go_to_embedded.h"
#include "tq/uwp/pdf/action_go_to_remote.h"
#include "tq/uwp/pdf/action_go_to_thread.h"
#include "tq/uwp/pdf/action_go_to_uri.h"
#include "tq/uwp/pdf/action_hide.h"
#include "tq/uwp/pdf/action_import_form.h"
#include "tq/uwp/pdf/action_j_script.h"
#include "tq/uwp/pdf/action_launch.h"
#include "tq/uwp/pdf/action_layer_state.h"
#include "tq/uwp/pdf/action_named.h"
#include "tq/uwp/pdf/action_play_movie.h"
#include "tq/uwp/pdf/action_play_sound.h"
#include "tq/uwp/pdf/action_rendition.h"
#include "tq/uwp/pdf/action_reset_form.h"
#include "tq/uwp/pdf/action_submit_form.h"
#include "tq/uwp/pdf/action_transition.h"
#include "tq/uwp/pdf/article_page.h"
#include "tq/uwp/pdf/c3_d_artwork.h"
#include "tq/uwp/pdf/c3_d_view.h"
#include "tq/uwp/pdf/dest.h"
#include "tq/uwp/pdf/doc_part.h"
#include "tq/uwp/pdf/emb_relationship.h"
#include "tq/uwp/pdf/fields_list.h"
#include "tq/uwp/pdf/file_ref.h"
#include "tq/uwp/pdf/i_annot.h"
#include "tq/uwp/pdf/i_layer.h"
#include "tq/uwp/pdf/i_media_rendition.h"
#include "tq/uwp/pdf/ipdf_action.h"
#include "tq/uwp/pdf/ipdf_event.h"
#include "tq/uwp/pdf/page_transition.h"
#include "tq/uwp/pdf/pdf_actions.h"
#include "tq/uwp/pdf/pdf_event.h"
#include "tq/uwp/pdf/sound_stream.h"

namespace TQ::UWP::PDF {

namespace Engine = ::TQ::PDF;

// The equality matters in both directions: WrapAction switches on the engine's value with the
// public constants as labels, and AddAction hands the app's number to the engine with nothing but
// a cast.
static_assert(ActionTypeGoTo == static_cast<int32_t>(Engine::ActionGoTo) &&
                  ActionTypeGoToEmbedded == static_cast<int32_t>(Engine::ActionGoToE) &&
                  ActionTypeJScript == static_cast<int32_t>(Engine::ActionJavaScript) &&
                  ActionTypeRichMediaExecute == static_cast<int32_t>(Engine::ActionRichMedia) &&
                  ActionTypeGoToDocPart == static_cast<int32_t>(Engine::ActionGoToDp),
              "the public kinds are the engine's kind bits");

namespace {

using Helpers::TextOrNull;

// Takes the counted string by value and moves it on, so the reference a getter received from the
// engine is handed over rather than counted again.
Platform::HString FromStr(ISmartPtr<IStr> text) { return Helpers::PlatformStringFromStr(std::move(text)); }

// A negative index from the boundary counts as a huge one, so the engine's range check refuses it.
uint32_t Index(int32_t index) { return static_cast<uint32_t>(index); }

// Builds the implementation class that T names, lets T take ownership of it, and returns the
// result as the common interface. A null document does not get through for the kinds built on
// CActionObject: its constructor raises ErrorInvalidParam.
template <class T>
Platform::CRuntimePtr<IPDFAction> Make(ISmartPtr<Engine::IPDFAction> action, Engine::CDoc* doc) {
  return Platform::CRuntimePtr<IPDFAction>(
      T::FromImpl(std::make_unique<typename T::Implementation>(std::move(action), doc)));
}

// Two steps can give null: the object may have no handle in the action family, or the handle may
// be of another class. UnwrapAction turns either into ErrorInvalidParam.
Impl::CActionObject* ActionObjectOf(Platform::IRuntimeObject* object) {
  return dynamic_cast<Impl::CActionObject*>(EngineHandleOf(object, EngineFamily::Action));
}

// The file setters below go through here, so the engine's SetFile is never called with null from
// them. It follows that they cannot be used to clear a file: a value without an engine file raises
// and leaves the action as it was.
Engine::IFileRef* RequireFile(FileRef* file) {
  // A reference the app implemented itself stands for no file specification of any document.
  Engine::IFileRef* engine = EngineFileOf(file);
  // Tests the result of EngineFileOf and not the argument, so one check covers whatever that call
  // finds no engine file for.
  if (!engine) ThrowEngineError(ErrorInvalidParam);
  return engine;
}

// The by-value parameter keeps its reference until the return, so the raw pointer from the cast
// stays valid while the second smart pointer is made from it. A null object, or one that is no
// annotation, gives null and no error.
Platform::CRuntimePtr<IAnnot> AnnotOf(ISmartPtr<IRefObject> object, Engine::CDoc* doc) {
  auto* annot = dynamic_cast<Engine::IAnnot*>(object.Get());
  return annot ? WrapAnnot(ISmartPtr<Engine::IAnnot>(annot), doc) : nullptr;
}

// Shared by the action that starts a chain of targets and by each further step in
// CEmbRelationship::GetTarget. The null test has to come first, since the wrapper's constructor
// raises ErrorInvalidParam for a null target, while a missing target is an ordinary answer here.
Platform::CRuntimePtr<EmbRelationship> WrapTarget(ISmartPtr<Engine::CEmbRelationship> target,
                                                  Engine::CDoc* doc) {
  if (!target) return nullptr;
  return EmbRelationship::FromImpl(std::make_unique<Impl::CEmbRelationship>(std::move(target), doc));
}

}  // namespace

// The way out for engine actions, used by the action lists and the samples. Null gives null, so a
// caller may pass on what the engine returned without a test. The kind is read before the action
// is moved into the wrapper; after the move the parameter must not be used.
Platform::CRuntimePtr<IPDFAction> WrapAction(ISmartPtr<Engine::IPDFAction> action, Engine::CDoc* doc) {
  if (!action) return nullptr;
  // By equality: a kind without a class of its own (rich media) is a plain action.
  switch (action->GetActionType()) {
    case ActionTypeGoTo:
      return Make<ActionGoTo>(std::move(action), doc);
    case ActionTypeGoToRemote:
      return Make<ActionGoToRemote>(std::move(action), doc);
    case ActionTypeGoToEmbedded:
      return Make<ActionGoToEmbedded>(std::move(action), doc);
    case ActionTypeGoToThread:
      return Make<ActionGoToThread>(std::move(action), doc);
    case ActionTypeGoToURI:
      return Make<ActionGoToURI>(std::move(action), doc);
    case ActionTypeLaunch:
      return Make<ActionLaunch>(std::move(action), doc);
    case ActionTypePlaySound:
      return Make<ActionPlaySound>(std::move(action), doc);
    case ActionTypePlayMovie:
      return Make<ActionPlayMovie>(std::move(action), doc);
    case ActionTypeHide:
      return Make<ActionHide>(std::move(action), doc);
    case ActionTypeNamed:
      return Make<ActionNamed>(std::move(action), doc);
    case ActionTypeSubmitForm:
      return Make<ActionSubmitForm>(std::move(action), doc);
    case ActionTypeResetForm:
      return Make<ActionResetForm>(std::move(action), doc);
    case ActionTypeImportForm:
      return Make<ActionImportForm>(std::move(action), doc);
    case ActionTypeJScript:
      return Make<ActionJScript>(std::move(action), doc);
    case ActionTypeLayerState:
      return Make<ActionLayerState>(std::move(action), doc);
    case ActionTypeRendition:
      return Make<ActionRendition>(std::move(action), doc);
    case ActionTypeTransition:
      return Make<ActionTransition>(std::move(action), doc);
    case ActionTypeGoTo3DView:
      return Make<ActionGoTo3DView>(std::move(action), doc);
    case ActionTypeGoToDocPart:
      return Make<ActionGoToDocPart>(std::move(action), doc);
    // A kind that gets a public class later needs its own case above, or its objects keep arriving
    // here and offer no more than a plain Action does.
    default:
      return Make<Action>(std::move(action), doc);
  }
}

// The way in, the reverse of WrapAction. Null is passed through as null, so a caller that cannot
// accept it must test first, as RemoveAction does. The pointer returned carries no reference of
// its own: the wrapper holds the engine action, so the object has to stay alive while the pointer
// is in use.
Engine::IPDFAction* UnwrapAction(Platform::IRuntimeObject* object) {
  if (!object) return nullptr;
  Impl::CActionObject* handle = ActionObjectOf(object);
  // Reached by a runtime object that is not one of the action wrappers, for example a PDFActions
  // passed as an action.
  if (!handle) ThrowEngineError(ErrorInvalidParam);
  // Checked before the pointer is handed out, so a failing check means the engine is never reached
  // through this wrapper.
  handle->GetAnchor().Check();
  return handle->GetAction();
}

// For callers that hold the interface: it casts across to the runtime object and leaves the handle
// and anchor checks to the overload above.
Engine::IPDFAction* UnwrapAction(IPDFAction* action) {
  if (!action) return nullptr;
  // An application's own implementation of the interface is no runtime object of ours.
  auto* object = dynamic_cast<Platform::IRuntimeObject*>(action);
  if (!object) ThrowEngineError(ErrorInvalidParam);
  return UnwrapAction(object);
}

// Null gives null, as in WrapAction; without the test the constructor of CPDFActions would raise
// ErrorInvalidParam for an absent list.
Platform::CRuntimePtr<PDFActions> MakeActions(ISmartPtr<Engine::IPDFActions> actions, Engine::CDoc* doc) {
  if (!actions) return nullptr;
  return PDFActions::FromImpl(std::make_unique<Impl::CPDFActions>(std::move(actions), doc));
}

// Hands over only what GetCode returns and not the event pointer, so the engine's event may end as
// soon as this returns. SamplePDFEvent relies on that: its event is a local variable.
Platform::CRuntimePtr<IPDFEvent> WrapPDFEvent(Engine::IPDFEvent* event) {
  if (!event) return nullptr;
  return Platform::CRuntimePtr<IPDFEvent>(
      PDFEvent::FromImpl(std::make_unique<Impl::CPDFEvent>(event->GetCode())));
}

namespace Impl {

// ---------------------------------------------------------------------------------------------
// Every action

CActionObject::CActionObject(ISmartPtr<Engine::IPDFAction> action, Engine::CDoc* doc)
    : m_anchor(doc), m_doc(doc), m_action(std::move(action)) {
  // Tests the member because the parameter has already been moved from. Once construction
  // succeeds, the methods may use the engine action and the document without testing them for null
  // again.
  if (!m_action || !doc) ThrowEngineError(ErrorInvalidParam);
}

CActionObject::~CActionObject() = default;

// The address is that of the IPDFAction part of the object, so it may only be cast back to that
// type. For comparing two objects use GetEngineIdentity.
void* CActionObject::GetEnginePointer() const noexcept { return m_action.Get(); }

// A dynamic_cast to void gives the address of the most derived object. An engine action reached
// through different interfaces can show different pointer values; this one is the same for all of
// them, so it can tell whether two wrappers stand for one action.
const void* CActionObject::GetEngineIdentity() const noexcept {
  return dynamic_cast<const void*>(m_action.Get());
}

int32_t CActionObject::GetType() const { return static_cast<int32_t>(m_action->GetActionType()); }

// The path from a wrapper to the interface of its kind, taken by nearly every method below. The
// result is not counted and is valid while the wrapper holds m_action. It is a const method with a
// non-const result, so const getters can call engine methods that are not const.
template <class I>
I* CActionObject::As() const {
  // Casts across from IPDFAction to the kind's own interface at run time, so a mismatch shows up
  // as null here and not as a call on the wrong object.
  auto* kind = dynamic_cast<I*>(m_action.Get());
  // Made by kind, so only an engine object that changed its class could miss.
  if (!kind) ThrowEngineError(ErrorInvalidUse);
  return kind;
}

// ---------------------------------------------------------------------------------------------
// Go-to actions

Platform::HString CActionGoTo::GetNamedDest() const {
  return FromStr(As<Engine::IActionGoTo>()->GetNamedDest());
}

void CActionGoTo::PutNamedDest(const Platform::HString& value) {
  // An empty name is an error here, so this setter cannot be used to remove the named destination.
  if (value.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  As<Engine::IActionGoTo>()->SetNamedDest(TextOrNull(value));
}

// Every call makes a new Dest from what the engine returns, so two calls should not be compared by
// the address of the result.
Platform::CRuntimePtr<Dest> CActionGoTo::GetDest() const {
  return MakeDest(GetDoc(), As<Engine::IActionGoTo>()->GetDest());
}

Platform::CRuntimePtr<Dest> CActionGoTo::CreateDest() {
  return MakeDest(GetDoc(), As<Engine::IActionGoTo>()->CreateDest());
}

Platform::CRuntimePtr<FileRef> CActionGoToRemote::GetFile() const {
  return MakeFileRef(As<Engine::IActionGoToRemote>()->GetFile(), GetDoc());
}
void CActionGoToRemote::PutFile(FileRef* value) {
  As<Engine::IActionGoToRemote>()->SetFile(RequireFile(value));
}
bool CActionGoToRemote::GetNewWindow() const { return As<Engine::IActionGoToRemote>()->GetNewWindow(); }
void CActionGoToRemote::PutNewWindow(bool value) { As<Engine::IActionGoToRemote>()->SetNewWindow(value); }

// The engine returns its general base type. The local variable holds that reference while the
// pointer from the cast is given a smart pointer of its own; an object of another class is treated
// like no target and gives null.
Platform::CRuntimePtr<EmbRelationship> CActionGoToEmbedded::GetTarget(bool create) {
  ISmartPtr<IRefObject> target = As<Engine::IActionGoToEmbedded>()->GetTarget(create);
  return WrapTarget(
      ISmartPtr<Engine::CEmbRelationship>(dynamic_cast<Engine::CEmbRelationship*>(target.Get())), GetDoc());
}

Platform::CRuntimePtr<FileRef> CActionGoToThread::GetFile() const {
  return MakeFileRef(As<Engine::IActionGoToThread>()->GetFile(), GetDoc());
}
void CActionGoToThread::PutFile(FileRef* value) {
  As<Engine::IActionGoToThread>()->SetFile(RequireFile(value));
}

// Follows the pattern of GetTarget: the local keeps the engine object alive across the cast, and
// anything that is not an article page gives null.
Platform::CRuntimePtr<ArticlePage> CActionGoToThread::GetBead() const {
  ISmartPtr<IRefObject> bead = As<Engine::IActionGoToThread>()->GetBead();
  auto* engine = dynamic_cast<Engine::CArticlePage*>(bead.Get());
  return engine ? MakeArticlePage(GetDoc(), ISmartPtr<Engine::CArticlePage>(engine)) : nullptr;
}

void CActionGoToThread::PutBead(ArticlePage* value) {
  if (!value) ThrowEngineError(ErrorInvalidParam);
  // ArticlePage is a concrete class and gives its implementation directly, so the handle lookup
  // that UnwrapAction needs for an interface is not needed here. The anchor is still checked
  // before the engine bead is touched.
  Impl::CArticlePage* bead = value->GetImplementation();
  bead->GetAnchor().Check();
  // The engine writes "B" before it looks for the bead's thread; a bead whose ring reaches none
  // is refused here first, so a refused bead never leaves the action naming it beside the thread
  // of another.
  if (!bead->GetEngineBead()->GetArticle()) ThrowEngineError(ErrorInvalidParam);
  As<Engine::IActionGoToThread>()->SetBead(bead->GetEngineBead()->AsRefObject());
}

Platform::CRuntimePtr<DocPart> CActionGoToDocPart::GetDocPart() const {
  ISmartPtr<IRefObject> part = As<Engine::IActionGoToDocPart>()->GetDocPart();
  auto* engine = dynamic_cast<Engine::CDocPart*>(part.Get());
  return engine ? MakeDocPart(GetDoc(), ISmartPtr<Engine::CDocPart>(engine)) : nullptr;
}

// Same order as PutBead: null first, then the anchor, and the engine part only after both have
// passed.
void CActionGoToDocPart::PutDocPart(DocPart* value) {
  if (!value) ThrowEngineError(ErrorInvalidParam);
  Impl::CDocPartNode* part = value->GetImplementation();
  part->GetAnchor().Check();
  As<Engine::IActionGoToDocPart>()->SetDocPart(static_cast<Engine::IDocPart*>(part->GetEnginePart()));
}

// Wraps the annotation as its own public class first and then asks whether that is an artwork. An
// annotation of another kind therefore reads as null, and its wrapper is released on return.
Platform::CRuntimePtr<C3DArtwork> CActionGoTo3DView::GetTarget() const {
  Platform::CRuntimePtr<IAnnot> annot = AnnotOf(As<Engine::IActionGoTo3DView>()->GetTargetAnnot(), GetDoc());
  return Platform::CRuntimePtr<C3DArtwork>(dynamic_cast<C3DArtwork*>(annot.Get()));
}

void CActionGoTo3DView::PutTarget(C3DArtwork* value) {
  if (!value) ThrowEngineError(ErrorInvalidParam);
  As<Engine::IActionGoTo3DView>()->SetTargetAnnot(UnwrapAnnot(static_cast<IAnnot*>(value)));
}

Platform::CRuntimePtr<C3DView> CActionGoTo3DView::GetView() const {
  return Make3DView(As<Engine::IActionGoTo3DView>()->GetView(), Impl::MediaOwner{GetDoc(), nullptr});
}

// The null test is on the engine view and not on the argument, so a value that Engine3DViewOf
// finds no view for is refused in the same way.
void CActionGoTo3DView::PutView(C3DView* value) {
  Engine::I3DView* view = Engine3DViewOf(value);
  if (!view) ThrowEngineError(ErrorInvalidParam);
  As<Engine::IActionGoTo3DView>()->SetView(view);
}

int32_t CActionGoTo3DView::GetViewSelector() const {
  return As<Engine::IActionGoTo3DView>()->GetViewSelector();
}
void CActionGoTo3DView::PutViewSelector(int32_t value) {
  As<Engine::IActionGoTo3DView>()->SetViewSelector(value);
}

Platform::HString CActionGoToURI::GetURI() const { return FromStr(As<Engine::IActionGoToURI>()->GetURI()); }

// Empty text is refused before the engine is called, as for a named destination, so an existing
// address stays in place when this raises.
void CActionGoToURI::PutURI(const Platform::HString& value) {
  if (value.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  As<Engine::IActionGoToURI>()->SetURI(TextOrNull(value));
}

bool CActionGoToURI::GetIsMap() const { return As<Engine::IActionGoToURI>()->GetIsMap(); }
void CActionGoToURI::PutIsMap(bool value) { As<Engine::IActionGoToURI>()->SetIsMap(value); }

Platform::HString CActionLaunch::GetWinFile() const {
  return FromStr(As<Engine::IActionLaunch>()->GetWinFile());
}
// Empty text is not refused here, unlike in PutURI. It goes through TextOrNull and the engine
// decides what it means; the other text setters of this class work the same way.
void CActionLaunch::PutWinFile(const Platform::HString& value) {
  As<Engine::IActionLaunch>()->SetWinFile(TextOrNull(value));
}
Platform::HString CActionLaunch::GetWinDirectory() const {
  return FromStr(As<Engine::IActionLaunch>()->GetWinDir());
}
void CActionLaunch::PutWinDirectory(const Platform::HString& value) {
  As<Engine::IActionLaunch>()->SetWinDir(TextOrNull(value));
}
Platform::HString CActionLaunch::GetWinParameters() const {
  return FromStr(As<Engine::IActionLaunch>()->GetWinParams());
}
void CActionLaunch::PutWinParameters(const Platform::HString& value) {
  As<Engine::IActionLaunch>()->SetWinParams(TextOrNull(value));
}
bool CActionLaunch::GetWinPrint() const { return As<Engine::IActionLaunch>()->GetWinPrint(); }
void CActionLaunch::PutWinPrint(bool value) { As<Engine::IActionLaunch>()->SetWinPrint(value); }
Platform::CRuntimePtr<FileRef> CActionLaunch::GetFile() const {
  return MakeFileRef(As<Engine::IActionLaunch>()->GetFile(), GetDoc());
}
// The file differs from the text values above: a missing one raises ErrorInvalidParam in
// RequireFile, before SetFile is called.
void CActionLaunch::PutFile(FileRef* value) { As<Engine::IActionLaunch>()->SetFile(RequireFile(value)); }
bool CActionLaunch::GetNewWindow() const { return As<Engine::IActionLaunch>()->GetNewWindow(); }
void CActionLaunch::PutNewWindow(bool value) { As<Engine::IActionLaunch>()->SetNewWindow(value); }

Platform::HString CActionNamed::GetName() const { return FromStr(As<Engine::IActionNamed>()->GetName()); }
// Forwards the name without checking it against a set of known names or for being empty; any such
// rule is the engine's.
void CActionNamed::PutName(const Platform::HString& value) {
  As<Engine::IActionNamed>()->SetName(TextOrNull(value));
}

// ---------------------------------------------------------------------------------------------
// Form, script, media and layer actions

bool CActionHide::GetHide() const { return As<Engine::IActionHide>()->GetHide(); }
void CActionHide::PutHide(bool value) { As<Engine::IActionHide>()->SetHide(value); }
int32_t CActionHide::GetTargetCount() const {
  return static_cast<int32_t>(As<Engine::IActionHide>()->GetTargetCount());
}
// An index of -1 becomes 4294967295 in Index, past any count that fits the public int32_t, so
// negative values need no check of their own.
Platform::HString CActionHide::GetTargetName(int32_t index) {
  return FromStr(As<Engine::IActionHide>()->GetTargetName(Index(index)));
}
// Gives null, through AnnotOf, when what the engine returns for this index is not an annotation.
Platform::CRuntimePtr<IAnnot> CActionHide::GetTargetAnnot(int32_t index) {
  return AnnotOf(As<Engine::IActionHide>()->GetTargetAnnot(Index(index)), GetDoc());
}
void CActionHide::AddTargetName(const Platform::HString& fieldName) {
  if (fieldName.IsEmpty()) ThrowEngineError(ErrorInvalidParam);
  As<Engine::IActionHide>()->AddTargetName(TextOrNull(fieldName));
}
// Null is refused before unwrapping. The movie action's PutAnnot does not do this and leaves null
// to UnwrapAnnot, so the two setters should not be assumed to treat it alike.
void CActionHide::AddTargetAnnot(IAnnot* annot) {
  if (!annot) ThrowEngineError(ErrorInvalidParam);
  Engine::IAnnot* engine = UnwrapAnnot(annot);
  // The engine tells an annotation of another document by its storage.
  As<Engine::IActionHide>()->AddTargetAnnot(engine);
}
void CActionHide::RemoveTarget(int32_t index) { As<Engine::IActionHide>()->RemoveTarget(Index(index)); }

Platform::CRuntimePtr<FileRef> CActionImportForm::GetFile() const {
  return MakeFileRef(As<Engine::IActionImportForm>()->GetFile(), GetDoc());
}
void CActionImportForm::PutFile(FileRef* value) {
  As<Engine::IActionImportForm>()->SetFile(RequireFile(value));
}

Platform::CRuntimePtr<FieldsList> CActionResetForm::GetFields() const {
  return MakeFieldsList(As<Engine::IActionResetForm>()->GetFields(), GetDoc());
}
bool CActionResetForm::GetExclude() const { return As<Engine::IActionResetForm>()->GetExclude(); }
void CActionResetForm::PutExclude(bool value) { As<Engine::IActionResetForm>()->SetExclude(value); }

Platform::CRuntimePtr<FileRef> CActionSubmitForm::GetFile() const {
  return MakeFileRef(As<Engine::IActionSubmitForm>()->GetFile(), GetDoc());
}
void CActionSubmitForm::PutFile(FileRef* value) {
  As<Engine::IActionSubmitForm>()->SetFile(RequireFile(value));
}
int32_t CActionSubmitForm::GetFormat() const { return As<Engine::IActionSubmitForm>()->GetFormat(); }
// The number is passed on unchecked, so which formats are accepted is up to the engine.
void CActionSubmitForm::PutFormat(int32_t value) { As<Engine::IActionSubmitForm>()->SetFormat(value); }
Platform::CRuntimePtr<FieldsList> CActionSubmitForm::GetFields() const {
  return MakeFieldsList(As<Engine::IActionSubmitForm>()->GetFields(), GetDoc());
}
// The options are a set of bits, unsigned in the engine and signed in the public type. The casts
// keep the 32 bits: 0x80000000 is read as -2147483648, and PutOptions turns that number back into
// 0x80000000. Test single bits instead of comparing by size.
int32_t CActionSubmitForm::GetOptions() const {
  return static_cast<int32_t>(As<Engine::IActionSubmitForm>()->GetOptions());
}
void CActionSubmitForm::PutOptions(int32_t value) {
  As<Engine::IActionSubmitForm>()->SetOptions(static_cast<uint32_t>(value));
}

Platform::HString CActionJScript::GetScript() const {
  // A script action without its text (one just added) reads as no script; the engine refuses only
  // a "JS" it cannot read.
  Engine::IDictionary* dictionary = Engine::ActionDictionary(GetAction());
  // Returns early only when there is a dictionary and it lacks the key. With no dictionary at all
  // the test is skipped and the engine's getter decides, including whether to raise.
  if (dictionary && !dictionary->Get("JS")) return {};
  return FromStr(As<Engine::IActionJScript>()->GetScript());
}
// Accepts empty text, which the rendition action's PutScript refuses.
void CActionJScript::PutScript(const Platform::HString& value) {
  As<Engine::IActionJScript>()->SetScript(TextOrNull(value));
}

Platform::CRuntimePtr<IAnnot> CActionPlayMovie::GetAnnot() const {
  return AnnotOf(As<Engine::IActionPlayMovie>()->GetAnnotation(), GetDoc());
}
// No null test here: what a null annotation leads to is decided by UnwrapAnnot and the engine.
void CActionPlayMovie::PutAnnot(IAnnot* value) {
  As<Engine::IActionPlayMovie>()->SetAnnotation(UnwrapAnnot(value));
}
Platform::HString CActionPlayMovie::GetTitle() const {
  return FromStr(As<Engine::IActionPlayMovie>()->GetTitle());
}
void CActionPlayMovie::PutTitle(const Platform::HString& value) {
  As<Engine::IActionPlayMovie>()->SetTitle(TextOrNull(value));
}
int32_t CActionPlayMovie::GetOperation() const { return As<Engine::IActionPlayMovie>()->GetOperation(); }
void CActionPlayMovie::PutOperation(int32_t value) { As<Engine::IActionPlayMovie>()->SetOperation(value); }

Platform::CRuntimePtr<SoundStream> CActionPlaySound::GetSound() const {
  return MakeSoundStream(As<Engine::IActionPlaySound>()->GetSound(), Impl::MediaOwner{GetDoc(), nullptr});
}

double CActionPlaySound::GetVolume() const { return As<Engine::IActionPlaySound>()->GetVolume(); }
// Only NaN is stopped here; a number outside the range, such as 2.0, still goes to the engine. NaN
// needs its own test because every ordered comparison with it is false, so a check written as
// value < -1 || value > 1 would let it pass.
void CActionPlaySound::PutVolume(double value) {
  // NaN has no place in -1 … 1 and no number to write.
  if (std::isnan(value)) ThrowEngineError(ErrorInvalidParam);
  As<Engine::IActionPlaySound>()->SetVolume(value);
}
bool CActionPlaySound::GetSynchronous() const { return As<Engine::IActionPlaySound>()->GetSynchronous(); }
void CActionPlaySound::PutSynchronous(bool value) { As<Engine::IActionPlaySound>()->SetSynchronous(value); }
bool CActionPlaySound::GetRepeat() const { return As<Engine::IActionPlaySound>()->GetRepeat(); }
void CActionPlaySound::PutRepeat(bool value) { As<Engine::IActionPlaySound>()->SetRepeat(value); }
bool CActionPlaySound::GetMix() const { return As<Engine::IActionPlaySound>()->GetMix(); }
void CActionPlaySound::PutMix(bool value) { As<Engine::IActionPlaySound>()->SetMix(value); }

int32_t CActionRendition::GetOperation() const { return As<Engine::IActionRendition>()->GetOperation(); }
void CActionRendition::PutOperation(int32_t value) {
  // Only this value is refused here; other numbers go to the engine. If GetOperation returns it,
  // writing it straight back raises ErrorInvalidParam, so code that copies one action's settings
  // to another has to allow for that.
  if (value == Engine::RenditionOtherOperation) ThrowEngineError(ErrorInvalidParam);
  As<Engine::IActionRendition>()->SetOperation(value);
}
Platform::CRuntimePtr<IMediaRendition> CActionRendition::GetRendition(bool create, bool multi) {
  return WrapRendition(As<Engine::IActionRendition>()->GetRendition(create, multi),
                       Impl::MediaOwner{GetDoc(), nullptr});
}

Platform::HString CActionRendition::GetScript() const {
  return FromStr(As<Engine::IActionRendition>()->GetScript());
}
void CActionRendition::PutScript(const Platform::HString& value) {
  // Raises ErrorInvalidUse, while the other setters that refuse empty text raise
  // ErrorInvalidParam. Callers that tell errors apart by code depend on the difference.
  if (value.IsEmpty()) ThrowEngineError(ErrorInvalidUse);
  As<Engine::IActionRendition>()->SetScript(TextOrNull(value));
}

Platform::CRuntimePtr<PageTransition> CActionTransition::GetTransition() const {
  return MakePageTransition(GetDoc(), As<Engine::IActionTransition>()->GetTransition());
}

bool CActionLayerState::GetPreserveRB() const { return As<Engine::IActionLayerState>()->GetPreserveRB(); }
void CActionLayerState::PutPreserveRB(bool value) { As<Engine::IActionLayerState>()->SetPreserveRB(value); }
int32_t CActionLayerState::GetLayerCount() const {
  return static_cast<int32_t>(As<Engine::IActionLayerState>()->GetLayerCount());
}
// Layers are read and removed by position, but GetLayerState asks by the layer itself, so a caller
// listing states first gets the layer at an index and then passes it back.
Platform::CRuntimePtr<ILayer> CActionLayerState::GetLayer(int32_t index) {
  return WrapLayer(As<Engine::IActionLayerState>()->GetLayer(Index(index)), GetDoc());
}
int32_t CActionLayerState::GetLayerState(ILayer* layer) {
  return As<Engine::IActionLayerState>()->GetLayerState(UnwrapLayer(layer));
}
// Neither the layer nor the state is tested here: UnwrapLayer decides about a null or foreign
// layer, and the engine about the state's value.
void CActionLayerState::AddLayer(ILayer* layer, int32_t state) {
  As<Engine::IActionLayerState>()->AddLayer(UnwrapLayer(layer), state);
}
void CActionLayerState::RemoveAt(int32_t index) { As<Engine::IActionLayerState>()->RemoveAt(Index(index)); }

// ---------------------------------------------------------------------------------------------
// PDFActions

CPDFActions::CPDFActions(ISmartPtr<Engine::IPDFActions> actions, Engine::CDoc* doc)
    : m_anchor(doc), m_doc(doc), m_actions(std::move(actions)) {
  // The same rule as for a single action: the member is tested, as the parameter has been moved
  // from, and later methods rely on both values being present.
  if (!m_actions || !doc) ThrowEngineError(ErrorInvalidParam);
}

CPDFActions::~CPDFActions() = default;

int32_t CPDFActions::GetCount() const { return static_cast<int32_t>(m_actions->GetCount()); }

// Each call builds a new wrapper, so reading index 0 twice gives two public objects even if the
// engine returns one action. Compare them by engine identity and not by address.
Platform::CRuntimePtr<IPDFAction> CPDFActions::GetAction(int32_t index) {
  return WrapAction(m_actions->GetAt(Index(index)), m_doc);
}

// A null position is allowed: UnwrapAction passes it on and Add receives null. An object that is
// not an action wrapper raises ErrorInvalidParam before anything is added. The kind is cast
// unchecked, so the engine judges unknown numbers.
Platform::CRuntimePtr<IPDFAction> CPDFActions::AddAction(int32_t type, IPDFAction* before) {
  return WrapAction(m_actions->Add(static_cast<uint32_t>(type), UnwrapAction(before)), m_doc);
}

void CPDFActions::RemoveAction(IPDFAction* action) {
  // Needed because UnwrapAction lets null through, which would otherwise reach Remove.
  if (!action) ThrowEngineError(ErrorInvalidParam);
  // The wrapper keeps its own reference to the engine action, so the object the app holds does not
  // dangle after the removal.
  m_actions->Remove(UnwrapAction(action));
}

// ---------------------------------------------------------------------------------------------
// EmbRelationship

CEmbRelationship::CEmbRelationship(ISmartPtr<Engine::CEmbRelationship> target, Engine::CDoc* doc)
    : m_anchor(doc), m_doc(doc), m_target(std::move(target)) {
  // A null target is an error here and not an empty wrapper; WrapTarget answers null before it
  // gets this far.
  if (!m_target || !doc) ThrowEngineError(ErrorInvalidParam);
}

CEmbRelationship::~CEmbRelationship() = default;

bool CEmbRelationship::GetIsChild() const { return m_target->IsChild(); }
void CEmbRelationship::PutIsChild(bool value) { m_target->SetChild(value); }
Platform::HString CEmbRelationship::GetFileName() const { return FromStr(m_target->GetFileName()); }
void CEmbRelationship::PutFileName(const Platform::HString& value) {
  m_target->SetFileName(TextOrNull(value));
}
int32_t CEmbRelationship::GetPageIndex() const { return m_target->GetPageIndex(); }
Platform::HString CEmbRelationship::GetPageName() const { return FromStr(m_target->GetPageName()); }
// Name and index go down in one call, so which of them counts is decided by the engine. The
// getters read them separately.
void CEmbRelationship::SetPage(const Platform::HString& name, int32_t index) {
  m_target->SetPage(TextOrNull(name), index);
}
int32_t CEmbRelationship::GetAnnotIndex() const { return m_target->GetAnnotIndex(); }
Platform::HString CEmbRelationship::GetAnnotName() const { return FromStr(m_target->GetAnnotName()); }
void CEmbRelationship::SetAnnot(const Platform::HString& name, int32_t index) {
  m_target->SetAnnot(TextOrNull(name), index);
}
// Steps one level further along the chain. The new wrapper gets the same document and an engine
// reference of its own, so it does not depend on this wrapper staying alive.
Platform::CRuntimePtr<EmbRelationship> CEmbRelationship::GetTarget(bool create) {
  return WrapTarget(m_target->GetTarget(create), m_doc);
}

// ---------------------------------------------------------------------------------------------
// Samples

namespace {

// A new document whose open action is of `type`.
Platform::CRuntimePtr<IPDFAction> SampleAction(uint32_t type) {
  // This reference ends with the function. After that, the wrapper's anchor is what ties the
  // returned action to its document.
  ISmartPtr<Engine::CDoc> doc = Engine::CDoc::CreateNew();
  Engine::IDocProperties* props = doc->GetDocProperties();
  // Adopt takes over the reference that comes with the returned raw pointer without adding
  // another; the plain constructor, as used in AnnotOf, would be wrong for a pointer that already
  // carries one.
  return WrapAction(ISmartPtr<Engine::IPDFAction>::Adopt(props->SetOpenAction(static_cast<int32_t>(type))),
                    doc.Get());
}

// IPDFAction is an interface, so the runtime object has to be found with a cast at run time. A
// null action gives null.
Platform::CRuntimePtr<Platform::IRuntimeObject> AsObject(const Platform::CRuntimePtr<IPDFAction>& action) {
  return Platform::CRuntimePtr<Platform::IRuntimeObject>(
      dynamic_cast<Platform::IRuntimeObject*>(action.Get()));
}

}  // namespace

// Rich media is chosen because WrapAction has no case for it, so the default branch produces the
// plain Action class that this sample is meant to give.
Platform::CRuntimePtr<Platform::IRuntimeObject> SampleAction() {
  return AsObject(SampleAction(Engine::ActionRichMedia));
}
Platform::CRuntimePtr<Platform::IRuntimeObject> SampleActionGoTo() {
  return AsObject(SampleAction(Engine::ActionGoTo));
}
// The samples use the engine's names, which differ in places from the public ones: ActionGoToR
// here, ActionThread and ActionSetOCGState below. WrapAction matches by value, so the names play
// no part.
Platform::CRuntimePtr<Platform::IRuntimeObject> SampleActionGoToRemote() {
  return AsObject(SampleAction(Engine::ActionGoToR));
}
Platform::CRuntimePtr<Platform::IRuntimeObject> SampleActionGoToEmbedded() {
  return AsObject(SampleAction(Engine::ActionGoToE));
}
Platform::CRuntimePtr<Platform::IRuntimeObject> SampleActionGoToThread() {
  return AsObject(SampleAction(Engine::ActionThread));
}
Platform::CRuntimePtr<Platform::IRuntimeObject> SampleActionGoToDocPart() {
  return AsObject(SampleAction(Engine::ActionGoToDp));
}
Platform::CRuntimePtr<Platform::IRuntimeObject> SampleActionGoTo3DView() {
  return AsObject(SampleAction(Engine::ActionGoTo3DView));
}
Platform::CRuntimePtr<Platform::IRuntimeObject> SampleActionGoToURI() {
  return AsObject(SampleAction(Engine::ActionURI));
}
Platform::CRuntimePtr<Platform::IRuntimeObject> SampleActionLaunch() {
  return AsObject(SampleAction(Engine::ActionLaunch));
}
Platform::CRuntimePtr<Platform::IRuntimeObject> SampleActionNamed() {
  return AsObject(SampleAction(Engine::ActionNamed));
}
Platform::CRuntimePtr<Platform::IRuntimeObject> SampleActionHide() {
  return AsObject(SampleAction(Engine::ActionHide));
}
Platform::CRuntimePtr<Platform::IRuntimeObject> SampleActionImportForm() {
  return AsObject(SampleAction(Engine::ActionImportData));
}
Platform::CRuntimePtr<Platform::IRuntimeObject> SampleActionResetForm() {
  return AsObject(SampleAction(Engine::ActionResetForm));
}
Platform::CRuntimePtr<Platform::IRuntimeObject> SampleActionSubmitForm() {
  return AsObject(SampleAction(Engine::ActionSubmitForm));
}
Platform::CRuntimePtr<Platform::IRuntimeObject> SampleActionJScript() {
  return AsObject(SampleAction(Engine::ActionJavaScript));
}
Platform::CRuntimePtr<Platform::IRuntimeObject> SampleActionPlayMovie() {
  return AsObject(SampleAction(Engine::ActionMovie));
}
Platform::CRuntimePtr<Platform::IRuntimeObject> SampleActionPlaySound() {
  return AsObject(SampleAction(Engine::ActionSound));
}
Platform::CRuntimePtr<Platform::IRuntimeObject> SampleActionRendition() {
  return AsObject(SampleAction(Engine::ActionRendition));
}
Platform::CRuntimePtr<Platform::IRuntimeObject> SampleActionTransition() {
  return AsObject(SampleAction(Engine::ActionTrans));
}
Platform::CRuntimePtr<Platform::IRuntimeObject> SampleActionLayerState() {
  return AsObject(SampleAction(Engine::ActionSetOCGState));
}

// Makes the action list of one document trigger instead of an open action. As in SampleAction, the
// raw result is adopted and the local document reference ends on return.
Platform::CRuntimePtr<Platform::IRuntimeObject> SamplePDFActions() {
  ISmartPtr<Engine::CDoc> doc = Engine::CDoc::CreateNew();
  Engine::IDocProperties* props = doc->GetDocProperties();
  auto actions = MakeActions(
      ISmartPtr<Engine::IPDFActions>::Adopt(props->CreateActions(Engine::TriggerWillSave)), doc.Get());
  // PDFActions is a concrete runtime class, so its pointer converts directly and the cast used in
  // AsObject is not needed.
  return Platform::CRuntimePtr<Platform::IRuntimeObject>(actions.Get());
}

Platform::CRuntimePtr<Platform::IRuntimeObject> SampleEmbRelationship() {
  Platform::CRuntimePtr<IPDFAction> action = SampleAction(Engine::ActionGoToE);
  // The cast result is used without a test. It rests on ActionGoToE being wrapped as
  // ActionGoToEmbedded, which the assertion near the top and the case in WrapAction provide.
  // Passing true asks the engine to create the target, since the action is new.
  auto target = dynamic_cast<ActionGoToEmbedded*>(action.Get())->GetImplementation()->GetTarget(true);
  return Platform::CRuntimePtr<Platform::IRuntimeObject>(target.Get());
}

// Needs no document: the event is built on the stack, and the wrapper takes only its code, so
// nothing refers to the local once the function returns.
Platform::CRuntimePtr<Platform::IRuntimeObject> SamplePDFEvent() {
  Engine::CPDFEvent event(nullptr, Engine::CPDFEvent::TriggerKeystroke);
  auto wrapped = WrapPDFEvent(&event);
  return Platform::CRuntimePtr<Platform::IRuntimeObject>(
      dynamic_cast<Platform::IRuntimeObject*>(wrapped.Get()));
}

}  // namespace Impl
}  // namespace TQ::UWP::PDF
