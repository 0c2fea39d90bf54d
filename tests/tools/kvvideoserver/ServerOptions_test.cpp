// Tests of the bundled server's command line: every option read, and what is rejected.
#include "tools/kvvideoserver/ServerOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kvvideoserver::ServerOptions;

// Parses `words` after the program name; the error text, "" when accepted.
std::string parse(std::vector<const char*> words, ServerOptions& options) {
  // The list comes in by value, so adding the program name leaves the caller's vector as it was.
  // It has no closing null pointer, unlike the argv of main, so its size is passed as the count.
  words.insert(words.begin(), "kvvideoserver");
  std::string error;
  return kvvideoserver::parseServerOptions(static_cast<int>(words.size()), words.data(), options, error) ? "" : error;
}

// The port, the standard, the rate and the file get values unlike the defaults checked further
// down, so an option that is skipped shows as a failure.
TEST(ServerOptions, ReadsEveryOption) {
  ServerOptions options;
  ASSERT_EQ("", parse({"--port", "8554", "--multicast", "239.1.2.3:5000", "--standard", "ntsc", "--rate", "29.97",
                       "--file", "in.asf", "--audio", "in.mp3"},
                      options));
  EXPECT_EQ(8554, options.port);
  EXPECT_EQ("239.1.2.3", options.group);
  EXPECT_EQ(5000, options.groupPort);
  EXPECT_TRUE(options.ntsc);
  EXPECT_DOUBLE_EQ(29.97, options.rate);
  EXPECT_EQ("in.asf", options.file);
  EXPECT_EQ("in.mp3", options.audio);

  ServerOptions defaults;
  ASSERT_EQ("", parse({}, defaults));
  EXPECT_EQ(0, defaults.port);
  EXPECT_FALSE(defaults.ntsc);
  EXPECT_EQ(0.0, defaults.rate);
  EXPECT_TRUE(defaults.file.empty());
}

TEST(ServerOptions, RejectsBadLines) {
  const struct {
    std::vector<const char*> words;
    const char* error;
  } cases[] = {
      {{"--verbose"}, "--verbose: unknown option"},
      {{"in.asf"}, "in.asf: unknown option"},
      {{"--port"}, "--port needs a value"},
      {{"--port", "65536"}, "--port: bad value \"65536\""},
      {{"--port", "80x"}, "--port: bad value \"80x\""},
      {{"--port", "-1"}, "--port: bad value \"-1\""},
      {{"--multicast", "239.1.2.3"}, "--multicast: bad value \"239.1.2.3\""},
      {{"--multicast", "10.0.0.1:5000"}, "--multicast: bad value \"10.0.0.1:5000\""},
      {{"--multicast", "240.0.0.1:5000"}, "--multicast: bad value \"240.0.0.1:5000\""},
      {{"--multicast", "239.1.2:5000"}, "--multicast: bad value \"239.1.2:5000\""},
      {{"--multicast", "239.1.2.300:5000"}, "--multicast: bad value \"239.1.2.300:5000\""},
      {{"--standard", "secam"}, "--standard: bad value \"secam\""},
      {{"--rate", "0"}, "--rate: bad value \"0\""},
      {{"--rate", "fast"}, "--rate: bad value \"fast\""},
      {{"--rate", "1001"}, "--rate: bad value \"1001\""},
  };
  for (const auto& c : cases) {
    ServerOptions options;
    // The words are copied into parse, so the row's own first word is still there to name a
    // failure.
    EXPECT_EQ(c.error, parse(c.words, options)) << c.words.front();
  }
}

}  // namespace
