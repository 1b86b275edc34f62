#pragma once
// The raw walk the gumbo and FictionBook providers share, over either kind of source node.

#include "engine/xhtml/entity.h"
#include "engine/xhtml/html_provider.h"

namespace TQ::XHTML {

// The innermost open container: the stack's top, which holds nothing but containers, or what
// the provider finds below it.
inline CEntity* OpenParent(CBaseHTMLProvider& provider, tq_vector<ISmartPtr<CEntity>>& stack,
                           ISmartPtr<CEntity>& found) {
  if (!stack.empty() && stack.back()->IsOpenContainer()) return stack.back().Get();
  provider.FindParent(found, nullptr);
  return found.Get();
}

// Whether the walk hands out the content of `entity`, an element outside the tag table, in its
// place: not inside the head, whose content is never laid out.
inline bool WalksIntoTransparent(const CEntity& entity, const CEntity* parent) {
  return entity.IsTransparent() && !(parent && parent->GetKind() == KindHead);
}

// `Nodes` tells how to move over the source: FirstChild(node), NextSibling(node), Parent(node)
// and Of(entity). `flattened` holds the nodes whose children are handed out without an entity of
// their own on the stack (containers past the cap, transparent elements), outermost first.
template <class Node, class Nodes>
void WalkNextNode(CBaseHTMLProvider& provider, ISmartPtr<CEntity>& current,
                  tq_vector<ISmartPtr<CEntity>>& stack, tq_vector<Node*>& flattened, bool& descend,
                  ISmartPtr<CEntity>& out) {
  while (current) {
    Node* node = Nodes::Of(current.Get());
    if (current->IsOpenContainer()) {
      if (Node* child = Nodes::FirstChild(node)) {
        if (stack.size() < CBaseHTMLProvider::kMaxOpenEntities) {
          stack.push_back(current);
          current = CEntity::Create(child, &provider, current->GetStyle());
        } else {
          // Past the cap the container comes out empty and its content follows it.
          current->Close();
          descend = true;
        }
      } else {
        current->Close();
      }
    } else {
      ISmartPtr<CEntity> found;
      CEntity* parent = OpenParent(provider, stack, found);
      Node* next = nullptr;
      if (descend) {
        descend = false;
        flattened.push_back(node);
        next = Nodes::FirstChild(node);
      } else if (Node* child = WalksIntoTransparent(*current, parent) ? Nodes::FirstChild(node) : nullptr) {
        flattened.push_back(node);
        next = child;
      } else {
        next = Nodes::NextSibling(node);
        // Past the last child of a flattened node the walk goes on after that node. Containers
        // inside a transparent element are on the stack: their children end there.
        while (!next && !flattened.empty() && Nodes::Parent(node) == flattened.back()) {
          node = flattened.back();
          flattened.pop_back();
          next = Nodes::NextSibling(node);
        }
      }
      current = next ? CEntity::Create(next, &provider, parent ? parent->GetStyle() : provider.GetRootStyle())
                     : nullptr;
    }
    if (!current) {
      ISmartPtr<CEntity> found;
      CEntity* parent = OpenParent(provider, stack, found);
      if (!parent) break;
      current = ISmartPtr<CEntity>(parent);
      current->Close();
      // The stack's top is the open container just found: nothing but containers is pushed.
      stack.pop_back();
    }
    if (!current->IsPassedOver()) break;
  }
  out = current;
}

}  // namespace TQ::XHTML
