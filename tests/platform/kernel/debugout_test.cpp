/*
 * Checks what reaches the debugger output, using a capture that the tests can read and clear.
 * Narrow text must arrive byte for byte, wide text as UTF-8, and calls from several threads must
 * not mix. The fixture turns the echo off and empties the capture first, then restores both, since
 * this state outlives a single test.
 */
#include "platform/kernel/debugout.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/test_hooks.h"

namespace {

class DebugOutputTest : public testing::Test {
 protected:
  void SetUp() override {
    kvtest::setDebugOutputEcho(false);
    kvtest::clearDebugOutput();
  }
  void TearDown() override {
    kvtest::clearDebugOutput();
    kvtest::setDebugOutputEcho(true);
  }
};

TEST_F(DebugOutputTest, KeepsTheExactBytesInOrder) {
  OutputDebugStringA("x");
  OutputDebugStringA("\nODS-> Support Blit\n\r");
  OutputDebugStringA("");
  // Neither an empty string nor a null pointer adds anything to the capture.
  OutputDebugStringA(nullptr);
  EXPECT_EQ("x\nODS-> Support Blit\n\r", kvtest::debugOutput());
  kvtest::clearDebugOutput();
  EXPECT_EQ("", kvtest::debugOutput());
}

TEST_F(DebugOutputTest, WritesWideTextAsUtf8) {
  const struct {
    std::u16string text;
    std::string expected;
  } cases[] = {
      {u"abc\n", "abc\n"},
      {u"\u00e9\u20ac", "\xc3\xa9\xe2\x82\xac"},
      {u"\U0001F600", "\xf0\x9f\x98\x80"},                     // a surrogate pair is one character
      {std::u16string(1, u'\xD800') + u"x", "\xef\xbf\xbdx"},  // a lone surrogate
  };
  for (const auto& c : cases) {
    kvtest::clearDebugOutput();
    OutputDebugStringW(c.text.c_str());
    EXPECT_EQ(c.expected, kvtest::debugOutput());
  }
}

TEST_F(DebugOutputTest, DeliversEachCallWhole) {
  const std::string line(200, 'a');
  const std::string other(200, 'b');
  std::vector<std::thread> writers;
  for (const std::string* text : {&line, &other})
    writers.emplace_back([text] {
      for (int i = 0; i < 100; ++i) OutputDebugStringA(text->c_str());
    });
  for (auto& writer : writers) writer.join();
  const std::string output = kvtest::debugOutput();
  ASSERT_EQ(400u * 100, output.size());
  // Both lines are 200 long, so every slice of 200 must be one writer's line; the slice's first
  // letter tells which.
  for (size_t at = 0; at < output.size(); at += 200)
    EXPECT_EQ(output.substr(at, 1) == "a" ? line : other, output.substr(at, 200)) << "at " << at;
}

}  // namespace
