// VariableList.h - the ordered chain of RPC variables that saving serialisable objects produces.
//
// Each save appends its variables at the end and chains every node in append order: the first
// node is the head of the chain, which is handed to JRPCClient::callVariants as the request's
// parameters, and the last node's next link is null.
//
// Ownership: the list owns its nodes; the chain's links stay valid while the list lives and is
// not cleared.
// Thread safety: none; one thread at a time uses a given list.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "kvapi/kvutils/jrpc/JVariant.h"

class VariableList {
 public:
  VariableList() = default;
  VariableList(const VariableList&) = delete;
  VariableList& operator=(const VariableList&) = delete;

  // Takes `variable` over at the end of the list; it is chained at the next chain().
  // REQUIRES: `variable` has no next link.
  void append(JVariant&& variable);
  // Links every node to the one appended after it, in append order.
  void chain();
  // Deletes every node.
  void clear();

  // The first node, null for an empty list.
  const JVariant* head() const;
  size_t size() const { return nodes.size(); }
  bool empty() const { return nodes.empty(); }
  // REQUIRES: index < size().
  const JVariant& at(size_t index) const { return *nodes[index]; }

 private:
  std::vector<std::unique_ptr<JVariant>> nodes;
};
