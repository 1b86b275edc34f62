#pragma once
// The operations of the host's "rewrite" command. Each one lives in samples/rewrite_<op>.cpp
// and is listed once in the table of rewrite_command.cpp.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace TQ {
namespace PDF {
class CDoc;
class IDictionary;
class IResources;
namespace Content {
class CContentStream;
}
}  // namespace PDF

namespace Sample {

// One page as the rewrite hands it to an operation: its parsed content and its resources.
struct PageToRewrite {
  PDF::CDoc* doc = nullptr;
  PDF::IDictionary* page = nullptr;
  uint32_t number = 0;  // 1-based
  PDF::Content::CContentStream* content = nullptr;
  PDF::IResources* resources = nullptr;
  // The page names no Resources of its own, or other pages or forms name the same dictionary:
  // never prune them.
  bool sharedResources = false;
};

class IRewriteOp {
 public:
  virtual ~IRewriteOp() = default;
  // Rewrites the page's content in place; true when anything changed. An engine error costs
  // this page only.
  virtual bool RewritePage(PageToRewrite& page) = 0;
  // Runs once every page is rewritten, before the document is saved.
  virtual void Finish() {}
};

// Reads the operation's own options (the arguments after OP); null when they are not valid.
using MakeRewriteOp = std::unique_ptr<IRewriteOp> (*)(const std::vector<std::string>& options);

std::unique_ptr<IRewriteOp> MakeRedactOp(const std::vector<std::string>& options);
std::unique_ptr<IRewriteOp> MakeFlattenOp(const std::vector<std::string>& options);
std::unique_ptr<IRewriteOp> MakeRemoveOp(const std::vector<std::string>& options);
std::unique_ptr<IRewriteOp> MakeOcrOp(const std::vector<std::string>& options);
std::unique_ptr<IRewriteOp> MakeAutoTextOp(const std::vector<std::string>& options);
std::unique_ptr<IRewriteOp> MakeReplaceTextOp(const std::vector<std::string>& options);
std::unique_ptr<IRewriteOp> MakeOutlineOp(const std::vector<std::string>& options);

}  // namespace Sample
}  // namespace TQ
