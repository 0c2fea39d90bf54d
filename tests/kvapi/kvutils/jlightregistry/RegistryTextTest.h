// RegistryTextTest.h - the fixture of the registry text and light registry tests: a fresh registry
// store and drive per test, an empty light tree, and registry text written to and read from files.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "kvapi/kvutils/base/JError.h"
#include "kvapi/kvutils/base/JFileSocket.h"
#include "kvapi/kvutils/base/JSystemRegistryKey.h"
#include "kvapi/kvutils/jlightregistry/JLightRegistryKey.h"
#include "kvapi/kvutils/jlightregistry/RegistryTextReader.h"
#include "kvapi/kvutils/jlightregistry/RegistryTextWriter.h"
#include "tests/kvapi/kvutils/base/FileSystemTest.h"

// The text of the JError `call` raises, "" when it raises nothing.
template <class Call>
std::string errorTextOf(Call call) {
  try {
    call();
  } catch (JError* error) {
    char text[1024];
    error->describe(text, sizeof text);
    delete error;
    return text;
  }
  return "";
}

// One line per key (its path relative to the listed key) and per value (name, type, bytes in
// hexadecimal), depth first in the key class's list order.
template <class Key>
std::string dumpTree(const Key& key, const std::string& path = "") {
  std::string dump = "[" + path + "]\n";
  for (const JRegistryValueInfo& value : key.enumValues()) {
    dump += std::string("  \"") + value.name + "\" " + std::to_string(value.type) + ":";
    for (uint32_t i = 0; i < value.size; ++i) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02x", value.data[i]);
      dump += hex;
    }
    dump += "\n";
  }
  for (const JRegistryKeyInfo& entry : key.enumSubKeys()) {
    Key child;
    child.open(key, entry.name, KEY_ALL_ACCESS, false);
    dump += dumpTree(child, path + "\\" + entry.name);
  }
  return dump;
}

class RegistryTextTest : public FileSystemTest {
 protected:
  void SetUp() override {
    FileSystemTest::SetUp();
    clearLightTree();
  }
  void TearDown() override {
    clearLightTree();
    FileSystemTest::TearDown();
  }
  static void clearLightTree() { JLightRegistryKey::deleteKey(HKEY_LOCAL_MACHINE, "SOFTWARE"); }

  // Imports `text` through a file; returns the error text, "" on success.
  template <class Key>
  std::string importText(const std::string& text, const char* newPrefix = nullptr) {
    const std::string file = path("in.reg");
    writeFile(file, text);
    return errorTextOf([&] { importRegistryText<Key>(new JFileSocket(file.c_str(), 0, false), newPrefix); });
  }
  // Exports `keyPath` into a file and returns what the file holds; the error text, if any, goes
  // to *error (a test failure when `error` is null).
  template <class Key>
  std::string exportText(const char* keyPath, std::string* error = nullptr) {
    const std::string file = path("out.reg");
    std::string raised;
    {
      JFileSocket out(file.c_str(), 2, false);
      raised = errorTextOf([&] { exportRegistryText<Key>(&out, keyPath); });
    }
    if (error != nullptr)
      *error = raised;
    else
      EXPECT_EQ("", raised);
    return readFile(file);
  }
  // The key HKEY_LOCAL_MACHINE\SOFTWARE\T, created.
  template <class Key>
  static void createTop(Key& key) {
    key.create(HKEY_LOCAL_MACHINE, "SOFTWARE\\T", KEY_ALL_ACCESS);
  }
  template <class Key>
  static std::string dumpTop() {
    Key key;
    if (!key.open(HKEY_LOCAL_MACHINE, "SOFTWARE\\T", KEY_ALL_ACCESS, true)) return "(none)";
    return dumpTree(key);
  }
};

using RegistryKeyClasses = testing::Types<JSystemRegistryKey, JLightRegistryKey>;
