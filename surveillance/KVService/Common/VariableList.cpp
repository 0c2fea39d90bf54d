// VariableList.cpp - the owned nodes and their chain.
#include "surveillance/KVService/Common/VariableList.h"

#include <utility>

// Each node has its own heap allocation, so links stay valid when the vector grows.
void VariableList::append(JVariant&& variable) { nodes.push_back(std::make_unique<JVariant>(std::move(variable))); }

void VariableList::chain() {
  // Starts at the second node; lists of none or one need no link.
  for (size_t i = 1; i < nodes.size(); ++i) nodes[i]->link(*nodes[i - 1]);
}

void VariableList::clear() { nodes.clear(); }

const JVariant* VariableList::head() const { return nodes.empty() ? nullptr : nodes.front().get(); }
