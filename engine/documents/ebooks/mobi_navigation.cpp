#include "engine/documents/ebooks/mobi_bytes.h"
#include "engine/documents/ebooks/mobi_index.h"
#include "engine/documents/ebooks/mobi_reader.h"
#include "engine/foundation/errors.h"
#include "engine/foundation/streams/stream.h"
#include "engine/os/system_tools.h"

namespace TQ {
namespace PALM {

namespace {

constexpr uint32_t kNone = 0xFFFFFFFF;
// Tables of contents nest a few levels; an index that nests deeper is taken as damaged.
constexpr size_t kMaxNavDepth = 64;

[[noreturn]] void Fail() { ThrowEngineError(ErrorInvalidFormat); }

MobiNavNode* MakeNode(const MobiIndexTable& table, uint32_t entry, uint32_t version) {
  const MobiIndexEntry& e = table.Entries[entry];
  const AString label = MobiReadString(table, MobiFindTagValue(e, 3, 0, kNone));
  auto* node = new MobiNavNode;
  // Labels are in the index's own encoding: UTF-8 books keep UTF-8 labels.
  const uint32_t codePage = table.TextEncoding == 65001 ? OS::CodePageUtf8 : OS::CodePageAnsi;
  if (!label.empty())
    node->Label = OS::CSystemTools::Instance()->MultiByteToWide(label.data(),
                                                                static_cast<int32_t>(label.size()), codePage);
  if (version < 8) {
    node->Target1 = MobiFindTagValue(e, 1, 0, kNone);
    node->Target2 = 0;
  } else {
    node->Target1 = MobiFindTagValue(e, 6, 0, kNone);
    node->Target2 = MobiFindTagValue(e, 6, 1, kNone);
  }
  return node;
}

// The node of `entry` under `parent` (kNone for the top level) with its whole subtree, built
// without recursion; every entry is built at most once.
MobiNavNode* BuildNcxNode(const MobiIndexTable& table, uint32_t parent, uint32_t entry, uint32_t version,
                          tq_vector<bool>& visited) {
  struct Frame {
    MobiNavNode* Node;
    uint32_t Entry;
    uint32_t Next;
    uint32_t Last;
    MobiNavNode** Tail;
  };
  const uint32_t count = static_cast<uint32_t>(table.Entries.size());
  MobiNavTree root;
  tq_vector<Frame> stack;
  auto open = [&](uint32_t p, uint32_t i) -> Frame {
    if (i >= count || visited[i]) Fail();
    visited[i] = true;
    const MobiIndexEntry& e = table.Entries[i];
    if (MobiFindTagValue(e, 21, 0, kNone) != p) Fail();
    const uint32_t first = MobiFindTagValue(e, 22, 0, kNone);
    const uint32_t last = MobiFindTagValue(e, 23, 0, kNone);
    if ((first != kNone || last != kNone) && (first >= count || last >= count)) Fail();
    MobiNavNode* node = MakeNode(table, i, version);
    return Frame{node, i, first, first == kNone ? 0 : last, &node->FirstChild};
  };
  Frame top = open(parent, entry);
  root.reset(top.Node);
  stack.push_back(top);
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.Next == kNone || frame.Next > frame.Last) {
      stack.pop_back();
      continue;
    }
    const uint32_t child = frame.Next++;
    if (stack.size() >= kMaxNavDepth) Fail();
    Frame next = open(frame.Entry, child);
    // Linked at once, so that a failure further down frees it with the tree.
    *frame.Tail = next.Node;
    frame.Tail = &next.Node->NextSibling;
    stack.push_back(next);
  }
  return root.release();
}

}  // namespace

void DestroyNavTree(MobiNavNode* node) {
  // Children are spliced in front of the siblings, so the walk needs no stack.
  while (node) {
    if (MobiNavNode* child = node->FirstChild) {
      MobiNavNode* tail = child;
      while (tail->NextSibling) tail = tail->NextSibling;
      tail->NextSibling = node->NextSibling;
      node->NextSibling = child;
      node->FirstChild = nullptr;
    }
    MobiNavNode* next = node->NextSibling;
    delete node;
    node = next;
  }
}

MobiNavTree CMobiReader::ReadNavigation(bool kf8) {
  RequireStructuredBook();
  const uint8_t* header = GetHeader(kf8);
  const uint32_t ncx = ReadBE32(header + 244);
  if (ncx == kNone) return nullptr;
  MobiLog(5, "mobi ncx: ", ncx);
  const uint64_t record = uint64_t{ncx} + GetRecordBase(kf8);
  if (record > UINT32_MAX) return nullptr;
  MobiIndexTable table;
  if (!MobiReadIndexTable(*this, table, static_cast<uint32_t>(record)) || table.Entries.empty() ||
      !table.Cncx)
    return nullptr;
  const uint32_t version = ReadBE32(header + 36);
  tq_vector<bool> visited(table.Entries.size(), false);
  MobiNavTree first;
  MobiNavNode** tail = nullptr;
  for (uint32_t i = 0; i < table.Entries.size(); ++i) {
    if (MobiFindTagValue(table.Entries[i], 21, 0, kNone) != kNone) continue;
    MobiNavNode* node = BuildNcxNode(table, kNone, i, version, visited);
    if (!first)
      first.reset(node);
    else
      *tail = node;
    tail = &node->NextSibling;
  }
  return first;
}

}  // namespace PALM
}  // namespace TQ
