#include "engine/winrt/wrap/anchor.h"

#include <mutex>
#include <unordered_map>

#include "engine/foundation/errors.h"

namespace TQ::UWP {

// One cell per owner with anchors or holding wrappers on it; it goes with the last of them, so
// the table holds only owners that those keep alive (and an owner's address cannot be reused
// meanwhile).
class CAnchorCell {
 public:
  uint64_t generation = 0;
  uint32_t holders = 0;   // anchors
  uint32_t wrappers = 0;  // wrappers counted by AddHolder
};

namespace {

struct CellTable {
  std::mutex lock;
  std::unordered_map<const void*, CAnchorCell> cells;
};

CellTable& Table() {
  static CellTable* table = new CellTable;  // outlives every anchor, also those of static objects
  return *table;
}

}  // namespace

CAnchor::CAnchor(IRefObject* owner) : m_owner(owner) {
  if (!owner) return;
  CellTable& t = Table();
  std::lock_guard<std::mutex> lock(t.lock);
  CAnchorCell& cell = t.cells[owner];
  ++cell.holders;
  m_cell = &cell;
  m_generation = cell.generation;
}

CAnchor::CAnchor(const CAnchor& o) noexcept
    : m_owner(o.m_owner), m_cell(o.m_cell), m_generation(o.m_generation) {
  if (!m_cell) return;
  std::lock_guard<std::mutex> lock(Table().lock);
  ++m_cell->holders;
}

CAnchor& CAnchor::operator=(const CAnchor& o) noexcept {
  if (this == &o) return *this;
  CAnchor copy(o);
  std::swap(m_owner, copy.m_owner);
  std::swap(m_cell, copy.m_cell);
  std::swap(m_generation, copy.m_generation);
  return *this;
}

CAnchor::~CAnchor() {
  if (!m_cell) return;
  CellTable& t = Table();
  {
    std::lock_guard<std::mutex> lock(t.lock);
    if (--m_cell->holders == 0 && m_cell->wrappers == 0) t.cells.erase(m_owner.Get());
  }
}

bool CAnchor::IsCurrent() const noexcept {
  if (!m_cell) return false;
  std::lock_guard<std::mutex> lock(Table().lock);
  return m_cell->generation == m_generation;
}

void CAnchor::Check() const {
  if (!IsCurrent()) ThrowEngineError(ErrorInvalidUse);
}

void CAnchor::Bump(const IRefObject* owner) noexcept {
  if (!owner) return;
  CellTable& t = Table();
  std::lock_guard<std::mutex> lock(t.lock);
  auto found = t.cells.find(owner);
  if (found != t.cells.end()) ++found->second.generation;
}

void CAnchor::AddHolder(const IRefObject* owner) {
  if (!owner) return;
  CellTable& t = Table();
  std::lock_guard<std::mutex> lock(t.lock);
  ++t.cells[owner].wrappers;
}

void CAnchor::RemoveHolder(const IRefObject* owner) noexcept {
  if (!owner) return;
  CellTable& t = Table();
  std::lock_guard<std::mutex> lock(t.lock);
  auto found = t.cells.find(owner);
  if (found == t.cells.end() || found->second.wrappers == 0) return;
  CAnchorCell& cell = found->second;
  if (--cell.wrappers != 0) return;
  ++cell.generation;
  if (cell.holders == 0) t.cells.erase(found);
}

}  // namespace TQ::UWP
