// WireForm.h - what a peer receives from a VariableList: the chain's text form read back into a
// JParams, and the chain's names and values in order.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kvapi/kvutils/jrpc/JParams.h"
#include "kvapi/kvutils/jrpc/JVariant.h"
#include "surveillance/KVService/Common/VariableList.h"

// The parameters of a request made of `list`'s chain, as the service reads them.
inline void receive(const VariableList& list, JParams& params) {
  std::string text;
  if (list.head() != nullptr) list.head()->toString(text);
  params.parse(text.c_str());
}

// The names along the chain from its head, checked to cover every node of the list.
inline std::vector<std::string> chainNames(const VariableList& list) {
  std::vector<std::string> names;
  for (const JVariant* node = list.head(); node != nullptr && names.size() <= list.size(); node = node->getNext())
    names.emplace_back(node->getName());
  return names;
}

// The value of the chain's node named `name` as text ("<missing>" when none).
inline std::string chainValue(const VariableList& list, const std::string& name) {
  for (const JVariant* node = list.head(); node != nullptr; node = node->getNext()) {
    if (name == node->getName()) {
      std::string text;
      node->toStdString(text);
      return text;
    }
  }
  return "<missing>";
}
