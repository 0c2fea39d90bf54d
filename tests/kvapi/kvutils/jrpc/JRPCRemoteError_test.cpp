// Tests of the remote error list: reading, gaps, appending, the line form.
#include "kvapi/kvutils/jrpc/JRPCRemoteError.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kvapi/kvutils/jrpc/JParams.h"
#include "tests/support/LogCapture.h"

namespace {

// Turns a list into texts for comparison and, on every use, also checks that the index just past
// the end gives null.
std::vector<std::string> listed(const JRPCRemoteError& errors) {
  std::vector<std::string> texts;
  for (size_t i = 0; i < errors.count(); ++i) texts.push_back(errors.getDescription(i)->toString());
  EXPECT_EQ(nullptr, errors.getDescription(errors.count()));
  return texts;
}

TEST(JRPCRemoteError, ReadsTheListUpToTheFirstIncompleteEntry) {
  // Entries are numbered from 0 and need id, name and message. A gap ends the list: with _err_1
  // absent, the complete _err_2 is never reached. Values may convert, so the id "7" in quotes
  // counts as 7 and the message 2 becomes text, but "abc" is no id.
  const struct {
    const char* what;
    const char* answer;
    std::vector<std::string> texts;
  } cases[] = {
      {"two entries",
       "_err_0_id=12, _err_0_name=\"Threshold\", _err_0_msg=\"out of range\", "
       "_err_1_id=3, _err_1_name=\"b\", _err_1_msg=\"c\"",
       {"id(12), name(Threshold), message(out of range)\n", "id(3), name(b), message(c)\n"}},
      {"no id for 1",
       "_err_0_id=1, _err_0_name=\"a\", _err_0_msg=\"b\", "
       "_err_2_id=2, _err_2_name=\"c\", _err_2_msg=\"d\"",
       {"id(1), name(a), message(b)\n"}},
      {"message missing",
       "_err_0_id=1, _err_0_name=\"a\", _err_0_msg=\"b\", _err_1_id=2, _err_1_name=\"c\"",
       {"id(1), name(a), message(b)\n"}},
      {"id not a number", "_err_0_id=\"abc\", _err_0_name=\"a\", _err_0_msg=\"b\"", {}},
      {"id as text", "_err_0_id=\"7\", _err_0_name=\"a\", _err_0_msg=2", {"id(7), name(a), message(2)\n"}},
      {"none", "result=1", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedLogCapture capture(0xFFFFFFFFu, "%c|%m");
    JParams answer;
    answer.parse(c.answer);
    const JRPCRemoteError errors(&answer);
    EXPECT_EQ(c.texts, listed(errors));
    // Reading stops by failing on the next entry, so even a complete list, or an answer with no
    // errors, leaves one caught exception in the log.
    EXPECT_EQ(1u, capture->linesContaining("Exception CATCH").size()) << "the end of the list is logged once";
  }
}

TEST(JRPCRemoteError, LogsAnIncompleteEntryAtLevel11) {
  ScopedLogCapture capture;
  JParams answer;
  // The id is there and the message is not, so reading fails in the second half of the entry,
  // which has its own log text.
  answer.parse("_err_0_id=1, _err_0_name=\"a\"");
  const JRPCRemoteError errors(&answer);
  const auto lines = capture->linesContaining("buildErrorList(): Exception caught while parsing _err_0_name/msg");
  ASSERT_EQ(1u, lines.size());
  EXPECT_EQ(11, lines[0].level);
}

TEST(JRPCRemoteError, AddErrorWritesTheNextFreeEntry) {
  ScopedLogCapture capture;
  JParams answer;
  answer.parse("_err_0_id=1, _err_0_name=\"a\", _err_0_msg=\"b\"");
  JRPCRemoteError errors(&answer);
  // The new entry gets the current count as its index, here 1, and is written into the JParams the
  // list was built from, so that object must still exist.
  errors.addError(12, "Threshold", "out of range");
  EXPECT_EQ(2u, errors.count());
  std::string text;
  answer.toString(text, ',');
  // The text lists the names in sorted order, which is why msg stands before name.
  EXPECT_EQ(
      "_err_0_id=1, _err_0_msg=\"b\", _err_0_name=\"a\", "
      "_err_1_id=12, _err_1_msg=\"out of range\", _err_1_name=\"Threshold\"",
      text);
  EXPECT_EQ(
      1u,
      capture->linesContaining("addError: Adding remote error id(12),name(Threshold),message(out of range)").size());
}

TEST(JRPCRemoteError, TwelveErrorsTravelThroughTheLineForm) {
  ScopedLogCapture capture;
  JParams sent;
  JRPCRemoteError writer(&sent);
  // Twelve entries take the index to two digits. In a text sorted by name, _err_10 stands before
  // _err_2, yet the reader must return the entries in the order they were added, because it looks
  // them up by number.
  for (int i = 0; i < 12; ++i) writer.addError(i, ("n" + std::to_string(i)).c_str(), "m");
  std::string line;
  sent.toString(line, ',');
  JParams received;
  received.parse(line.c_str());
  const JRPCRemoteError reader(&received);
  EXPECT_EQ(listed(writer), listed(reader));
  EXPECT_EQ(12u, reader.count());
}

TEST(JRPCRemoteError, WithoutParamsTheListIsEmptyAndOnlyKept) {
  ScopedLogCapture capture;
  // A null JParams is accepted and logged, not thrown.
  JRPCRemoteError errors(nullptr);
  const auto lines = capture->linesContaining("JRPCRemoteError: JParams pointer is NULL!!!");
  ASSERT_EQ(1u, lines.size());
  EXPECT_EQ(11, lines[0].level);
  EXPECT_EQ(0u, errors.count());
  // With no JParams to write to, the error is still kept in the list itself.
  errors.addError(1, "a", "b");
  EXPECT_EQ(std::vector<std::string>{"id(1), name(a), message(b)\n"}, listed(errors));
}

TEST(JRPCRemoteError, DescriptionGivesItsParts) {
  const JRPCRemoteErrorDescription d(-4, "n", "m");
  EXPECT_EQ(-4, d.getId());
  EXPECT_EQ("n", d.getName());
  EXPECT_EQ("m", d.getMessage());
  char text[64];
  d.describe(text, sizeof text);
  // The newline belongs to the description, so texts can be put one after another without a
  // separator.
  EXPECT_STREQ("id(-4), name(n), message(m)\n", text);
  // Four bytes hold three characters and the terminator.
  d.describe(text, 4);
  EXPECT_STREQ("id(", text);
  // A remote error has no place in the local source, so line and file keep their empty values.
  EXPECT_EQ(0u, d.line);
  EXPECT_STREQ("", d.file);
}

}  // namespace
