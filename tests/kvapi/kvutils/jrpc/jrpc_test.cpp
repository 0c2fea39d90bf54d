// Tests of the RPC line protocol: value writer, escapes, numbers, the protocol errors with their
// texts, the position after a list, request lines and answers.
#include "kvapi/kvutils/jrpc/jrpc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kvapi/kvutils/jrpc/ParamListReader.h"
#include "kvapi/kvutils/jrpc/ParamListWriter.h"
#include "tests/kvapi/kvutils/base/ThrownError.h"
#include "tests/support/LogCapture.h"

namespace {

// Writes one value into a buffer of paramLength() characters and cuts it to the count that
// writeParam() returns. The buffer is filled with # signs, so a count larger than what was written
// leaves some in the result and fails the comparison.
std::string written(const JVariant& v) {
  std::string text(paramLength(v), '#');
  text.resize(writeParam(v, text.data()));
  return text;
}

// The single value that `text` reads as, and the characters the list took.
struct ReadValue {
  JVariant value;
  size_t consumed;
};
// Reads a list that must hold exactly one value; a second one in the chain fails the test, with
// the input shown in the message.
ReadValue readOne(const std::string& text) {
  ReadValue read;
  read.consumed = readParamList(read.value, text.c_str());
  EXPECT_EQ(nullptr, read.value.getNext()) << text;
  return read;
}

// The first byte needs a leading zero and the second needs letters, so [01FF] shows both the
// padding and the upper case.
const uint8_t kTwoBytes[] = {0x01, 0xFF};

TEST(RPCLine, WritesEveryValueType) {
  // Doubles come out with six significant digits, as printf's %g gives them. 1234567.0 has the
  // decimal exponent 6 and turns into 1.23457e+06, while 1000.0 has 3 and is written as 1000,
  // without a point, which is why the reader takes it for an integer.
  const struct {
    const char* what;
    JVariant value;
    std::string text;
  } cases[] = {
      {"binary", JVariant::fromBinary("c", kTwoBytes, 2), "c=[01FF]"},
      {"empty binary", JVariant::fromBinary("c", kTwoBytes, 0), "c=[]"},
      {"true", JVariant::fromBool("d", true), "d=true"},
      {"false", JVariant::fromBool("d", false), "d=false"},
      {"integer", JVariant::fromInt64("a", 1), "a=1"},
      {"lowest integer", JVariant::fromInt64("a", INT64_MIN), "a=-9223372036854775808"},
      {"int32 sign-extended", JVariant::fromInt32("a", -5), "a=-5"},
      {"double", JVariant::fromDouble("e", 0.5), "e=0.5"},
      {"double to six digits", JVariant::fromDouble("e", 3.14159265), "e=3.14159"},
      {"double in exponent form", JVariant::fromDouble("e", 1234567.0), "e=1.23457e+06"},
      {"whole double (reads back as an integer)", JVariant::fromDouble("e", 1000.0), "e=1000"},
      {"small double", JVariant::fromDouble("e", -0.00001234), "e=-1.234e-05"},
      {"widest double", JVariant::fromDouble("e", -1.2345678e-300), "e=-1.23457e-300"},
      {"string", JVariant::fromString("b", "x\"y"), "b=\"x\\\"y\""},
      {"empty string", JVariant::fromString("b", ""), "b=\"\""},
      {"UTF-8 name and text unchanged", JVariant::fromString("n\xC3\xA9", "\xE2\x82\xAC"),
       "n\xC3\xA9=\"\xE2\x82\xAC\""},
      {"type 0 writes nothing", JVariant(), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.text, written(c.value));
    // paramLength() is an upper bound and need not be exact, but it must never be too small,
    // because written() sizes its buffer by it.
    EXPECT_GE(paramLength(c.value), c.text.size());
  }
}

TEST(RPCLine, WritesAChainInChainOrder) {
  // The chain is built from its tail, since each value is given the address of the one that
  // follows it. The expected text still starts at a, the head.
  JVariant e = JVariant::fromDouble("e", 0.5);
  JVariant d = JVariant::fromBool("d", true, &e);
  JVariant c = JVariant::fromBinary("c", kTwoBytes, 2, &d);
  JVariant b = JVariant::fromString("b", "x\"y", &c);
  JVariant a = JVariant::fromInt64("a", 1, &b);
  std::string text;
  a.toString(text);
  EXPECT_EQ("a=1, b=\"x\\\"y\", c=[01FF], d=true, e=0.5", text);
  EXPECT_GE(a.serialisedLength(), text.size());
}

// Only control characters, the double quote and the backslash are escaped. A control character
// without a short form becomes \x and two upper-case digits, so 0x1F is written as \x1F. The
// apostrophe, 0x7F and the bytes above it go out unchanged, although the reader also accepts an
// escaped apostrophe.
TEST(RPCLine, WritesEachByteOfATextWithItsEscape) {
  const struct {
    std::string text;
    std::string written;
  } cases[] = {
      {"\r", "\\r"},
      {"\n", "\\n"},
      {"\t", "\\t"},
      {"\x01", "\\x01"},
      {"\x1F", "\\x1F"},
      {"\"", "\\\""},
      {"\\", "\\\\"},
      {"'", "'"},
      {"\x7F", "\x7F"},
      {"\xFF", "\xFF"},
      {"\t\x01\\", "\\t\\x01\\\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    const JVariant v = JVariant::fromString("s", c.text);
    EXPECT_EQ("s=\"" + c.written + "\"", written(v));
    EXPECT_GE(paramLength(v), written(v).size());
  }
}

// An \x takes at most two hex digits, so \x414 is A followed by 4. A \0 takes up to three octal
// digits more: \0101 is 65, an A, and \0777 is 511, of which the low eight bits, 0xFF, are kept.
// An escape that is not known, or an \x without a digit, stays in the text with its backslash.
TEST(RPCLine, ReadsEveryEscape) {
  // A zero byte ends the stored text. In \08 the 8 is no octal digit, so the escape yields zero
  // and the result is empty; a\0b keeps only the a.
  const struct {
    std::string quoted;  // between the double quotes
    std::string stored;
  } cases[] = {
      {"\\\"", "\""},
      {"\\'", "'"},
      {"\\\\", "\\"},
      {"\\n", "\n"},
      {"\\r", "\r"},
      {"\\t", "\t"},
      {"\\x4g", "\x04g"},
      {"\\x41", "A"},
      {"\\x4a", "J"},
      {"\\x414", "A4"},
      {"\\xFf", "\xFF"},
      {"\\0101", "A"},
      {"\\07", "\x07"},
      {"\\0777", "\xFF"},
      {"\\01017", "A7"},
      {"\\08", std::string("")},
      {"a\\0b", "a"},
      {"\\q", "\\q"},
      {"\\1", "\\1"},
      {"\\x", "\\x"},
      {"\\xg", "\\xg"},
      {"\\x41\\x4a\\0101\\q", "AJA\\q"},
      {"\xC3\xA9", "\xC3\xA9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.quoted);
    const ReadValue read = readOne("s=\"" + c.quoted + "\"");
    ASSERT_EQ(JVariant::kString, read.value.getType());
    EXPECT_EQ(c.stored, read.value.textValue());
    // The 4 stands for the s, the equals sign and the two quotes. The whole input counts as
    // consumed, even where the stored text ends early at a zero byte.
    EXPECT_EQ(c.quoted.size() + 4, read.consumed);
  }
}

TEST(RPCLine, EveryByteOfATextAndABlockReadsBackAsWritten) {
  std::string text;
  std::vector<uint8_t> bytes;
  // The text starts at 1 because a zero byte would end it; the binary block below has no such
  // limit and covers all 256 values.
  for (int b = 1; b < 256; ++b) text += static_cast<char>(b);
  for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<uint8_t>(b));
  JVariant block = JVariant::fromBinary("b", bytes.data(), static_cast<uint32_t>(bytes.size()));
  JVariant first = JVariant::fromString("s", text, &block);
  std::string line;
  first.toString(line);
  JParams params;
  // The count must equal the line's length: a quote or a bracket left unescaped would end a value
  // early and stop the parser before the end.
  EXPECT_EQ(line.size(), params.parse(line.c_str()));
  EXPECT_EQ(text, params.find("s", true)->textValue());
  EXPECT_EQ(bytes, params.find("b", true)->binaryValue());
}

// Hex digits pair up from the left and a separator ends the byte it follows, so a single digit is
// a byte of its own: [ABC] is AB and 0C, and [ff.0,1 2] is FF, 00, 01 and 02. Colon, blank, tab,
// dot and comma separate; letters count in either case.
TEST(RPCLine, ReadsBinaryBlocks) {
  const struct {
    const char* text;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"[01:02 A]", {0x01, 0x02, 0x0A}},          {"[ABC]", {0xAB, 0x0C}},   {"[]", {}},
      {"[ff.0,1\t2 ]", {0xFF, 0x00, 0x01, 0x02}}, {"[12 34]", {0x12, 0x34}}, {"[a]", {0x0A}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const ReadValue read = readOne(std::string("b=") + c.text);
    ASSERT_EQ(JVariant::kBinary, read.value.getType());
    EXPECT_EQ(c.bytes, read.value.binaryValue());
    // The 2 is for the name and the equals sign in front of the block.
    EXPECT_EQ(std::strlen(c.text) + 2, read.consumed);
  }
}

// A leading 0 selects octal and 0x hexadecimal, also after a sign. A sign or a 0x without digits
// reads as 0 and is still consumed. A point or an exponent makes the value a double, and d serves
// as exponent letter like e.
TEST(RPCLine, ReadsNumbersInEveryBase) {
  // The consumed count shows where a number ends. For 08 it is 3, the v, the equals sign and the
  // 0, so the 8 is left over. The value 18446744073709551617 is 2 to the power of 64 plus 1, which
  // leaves 1.
  const struct {
    const char* text;
    uint32_t type;
    int64_t integer;
    double real;
    size_t consumed;  // of "v=" + text
  } cases[] = {
      {"010", JVariant::kInteger, 8, 0, 5},
      {"0x1F", JVariant::kInteger, 31, 0, 6},
      {"0X1f", JVariant::kInteger, 31, 0, 6},
      {"-0x10", JVariant::kInteger, -16, 0, 7},
      {"0x", JVariant::kInteger, 0, 0, 4},
      {"0", JVariant::kInteger, 0, 0, 3},
      {"08", JVariant::kInteger, 0, 0, 3},  // octal ends at 8
      {"-7", JVariant::kInteger, -7, 0, 4},
      {"+12", JVariant::kInteger, 12, 0, 5},
      {"+", JVariant::kInteger, 0, 0, 3},
      {"-", JVariant::kInteger, 0, 0, 3},
      {"9223372036854775807", JVariant::kInteger, INT64_MAX, 0, 21},
      {"18446744073709551617", JVariant::kInteger, 1, 0, 22},  // wraps in 64 bits
      {"-9223372036854775808", JVariant::kInteger, INT64_MIN, 0, 22},
      {"1e2", JVariant::kDouble, 0, 100.0, 5},
      {".5", JVariant::kDouble, 0, 0.5, 4},
      {"-.5", JVariant::kDouble, 0, -0.5, 5},
      {"+.", JVariant::kDouble, 0, 0.0, 4},
      {"-2.5E-1", JVariant::kDouble, 0, -0.25, 9},
      {"1d3", JVariant::kDouble, 0, 1000.0, 5},
      {"2D-1", JVariant::kDouble, 0, 0.2, 6},
      {"1.23457e+006", JVariant::kDouble, 0, 1234570.0, 14},
      {"1.23457e+06", JVariant::kDouble, 0, 1234570.0, 13},
      {"1e", JVariant::kDouble, 0, 1.0, 3},  // the e without digits is not part of it
      {"5.", JVariant::kDouble, 0, 5.0, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const ReadValue read = readOne(std::string("v=") + c.text);
    ASSERT_EQ(c.type, read.value.getType());
    // A row fills only the column of its own type and leaves 0 in the other, so the type decides
    // which one is compared.
    if (c.type == JVariant::kInteger)
      EXPECT_EQ(c.integer, read.value.integerValue());
    else
      EXPECT_DOUBLE_EQ(c.real, read.value.doubleValue());
    EXPECT_EQ(c.consumed, read.consumed);
  }
}

TEST(RPCLine, ReadsBooleansAndMixedLists) {
  JParams params;
  params.parse("a=010, b=0x1F, c=-7, d=+, e=1e2, t=true, f=false");
  const auto types = params.getTypes();
  // The types appear as their numbers here: 2 is a boolean, 3 an integer and 4 a double. The value
  // 1e2 is a double although it is whole, because it is written with an exponent.
  const std::map<std::string, uint32_t> expected = {{"a", 3}, {"b", 3}, {"c", 3}, {"d", 3},
                                                    {"e", 4}, {"f", 2}, {"t", 2}};
  EXPECT_EQ(expected, types);
  EXPECT_EQ(8, params.find("a", true)->integerValue());
  EXPECT_EQ(31, params.find("b", true)->integerValue());
  EXPECT_EQ(-7, params.find("c", true)->integerValue());
  EXPECT_EQ(0, params.find("d", true)->integerValue());
  EXPECT_EQ(100.0, params.find("e", true)->doubleValue());
  EXPECT_TRUE(params.find("t", true)->boolValue());
  EXPECT_FALSE(params.find("f", true)->boolValue());
}

// The list ends at the first character that cannot continue it, and blanks before that character
// are consumed. In "a=1 b=2" no comma follows the 1, so the parser takes the blank and stops at
// position 4, in front of b. That is no error: the caller has to look at the position to notice
// the rest.
TEST(RPCLine, ReportsThePositionAfterTheList) {
  // In the first row the count of 15 runs up to the closing parenthesis, which is not consumed.
  // The last row shows that a name may contain dots, brackets, digits and underscores.
  const struct {
    const char* text;
    size_t consumed;
    size_t count;
  } cases[] = {
      {"  a = \"x\" , b=2)  trailing", 15, 2},
      {"", 0, 0},
      {"   )", 3, 0},
      {"\t \t", 3, 0},
      {"a=1", 3, 1},
      {"a=1 b=2", 4, 1},
      {"a=trueX, b=1", 6, 1},
      {"a=[01] ;", 7, 1},
      {"a=\"x\")", 5, 1},
      {"n.x[2]=1,_9=2", 13, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    JParams params;
    EXPECT_EQ(c.consumed, params.parse(c.text));
    EXPECT_EQ(c.count, params.getNames().size());
  }
}

// The quoted text depends on the code. Errors about a request line carry that line, a name syntax
// error carries the list without its leading blanks, and errors in a value (-7 to -10) carry the
// parameter's name. Where no text is given, three question marks stand in its place.
TEST(RPCLine, ProtocolErrorsCarryTheirCodeMessageAndText) {
  const std::string longName(300, 'n');
  const struct {
    const char* what;
    std::function<void()> run;
    int32_t code;
    // The rows below write each question mark as \? because two of them followed by an apostrophe
    // form a trigraph, which a compiler that honours trigraphs turns into a caret.
    std::string describe;
  } cases[] = {
      {"answer of another shape", [] { delete answerParams("HELLO", "getFoo"); }, -1, "ProtocolError: getFoo '\?\?\?'"},
      {"no answer", [] { delete[] answerText(nullptr, "getFoo"); }, -1, "ProtocolError: getFoo '\?\?\?'"},
      {"keep-alive in lower case", [] { checkPong("pong"); }, -1, "ProtocolError: pong '\?\?\?'"},
      {"blank inside the name", [] { splitRequestLine("get Foo(a=1)"); }, -2,
       "ProtocolError: function name syntax error 'get Foo(a=1)'"},
      {"empty line", [] { splitRequestLine(""); }, -2, "ProtocolError: function name syntax error ''"},
      {"no name", [] { splitRequestLine("(a=1)"); }, -3, "ProtocolError: missing function name '(a=1)'"},
      {"unknown function",
       [] { throw new JRPCProtocolError(-4, "getFoo", protocolErrorMessage(-4), __FILE__, __LINE__); }, -4,
       "ProtocolError: unknown function 'getFoo'"},
      {"name then a digit", [] { JParams().parse("a 1"); }, -5, "ProtocolError: parameter name syntax error 'a 1'"},
      {"comma after the last", [] { JParams().parse(" a=1, "); }, -5,
       "ProtocolError: parameter name syntax error 'a=1, '"},
      {"list starts with =", [] { JParams().parse("=1"); }, -6, "ProtocolError: missing parameter name '\?\?\?'"},
      {"open string", [] { JParams().parse("a=1, s=\"abc\\\""); }, -7, "ProtocolError: unterminated quoted string 's'"},
      {"semicolon in a block", [] { JParams().parse("b=[01;02]"); }, -8,
       "ProtocolError: unexpected character in binary block 'b'"},
      {"block without ]", [] { JParams().parse("b=[0102"); }, -9, "ProtocolError: unterminated binary block 'b'"},
      {"the word yes", [] { JParams().parse("v=yes"); }, -10, "ProtocolError: cannot determine parameter type 'v'"},
      {"half a boolean", [] { JParams().parse("v=tru"); }, -10, "ProtocolError: cannot determine parameter type 'v'"},
      {"no value", [&] { JParams().parse((longName + "=").c_str()); }, -10,
       "ProtocolError: cannot determine parameter type '" + longName + "'"},
  };
  ScopedLogCapture capture;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto error = thrown<JRPCProtocolError>(c.run);
    ASSERT_NE(nullptr, error);
    EXPECT_EQ(c.code, error->code);
    EXPECT_EQ(JRPCError::kProtocol, error->kind);
    // Code -1 has no fixed message; its message is the function name or the text passed by the
    // caller, so there is nothing to compare with here.
    if (c.code != -1) {
      EXPECT_STREQ(protocolErrorMessage(c.code), error->message.c_str());
    }
    EXPECT_EQ(c.describe, describeText(*error));
  }
  // The table of messages ends at -2 on one side and at -10 on the other; the codes just outside
  // must yield null and not a neighbouring text.
  EXPECT_EQ(nullptr, protocolErrorMessage(-1));
  EXPECT_EQ(nullptr, protocolErrorMessage(-11));
}

// The parser is all or nothing: a and b are valid and come before the bad block c, yet neither is
// added, and the entry set earlier stays as it was.
TEST(RPCLine, ASyntaxErrorAddsNothingAndIsLoggedOnce) {
  ScopedLogCapture capture(0xFFFFFFFFu, "%c|%m");
  JParams params;
  params.setInt64("kept", 1);
  const auto error = thrown<JRPCProtocolError>([&] { params.parse("a=1, b=\"x\", c=[zz]"); });
  ASSERT_NE(nullptr, error);
  EXPECT_EQ(std::vector<std::string>{"kept"}, params.getNames());
  const auto lines = capture->linesContaining("Exception CATCH|ProtocolError: unexpected character in binary block");
  // Exactly one line is expected, so an error reported at two levels of the reader would fail
  // here.
  ASSERT_EQ(1u, lines.size());
  EXPECT_EQ(10, lines[0].level);
}

// The name loses the blanks around it, and the parameters start right after the opening
// parenthesis. The closing one stays in them, as in "a=1)", because the list reader stops there by
// itself; a missing one is no error at this stage.
TEST(RPCLine, SplitsRequestLines) {
  const struct {
    const char* line;
    const char* function;
    const char* parameters;
  } cases[] = {
      {"getFoo(a=1)", "getFoo", "a=1)"}, {" \t getFoo \t(a=1", "getFoo", "a=1"},  {"set_2(", "set_2", ""},
      {"2fast()", "2fast", ")"},         {"f\xC3\xA9(x=1)", "f\xC3\xA9", "x=1)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const RPCRequestLine request = splitRequestLine(c.line);
    EXPECT_EQ(c.function, request.function);
    EXPECT_STREQ(c.parameters, request.parameters);
  }
  // A keep-alive line has no parenthesis and is refused like a malformed name, so a caller has to
  // recognise PING before it splits. The error keeps the line as it came, with its leading blank.
  for (const char* bad : {"PING", " PING", "ping", "get-foo(", "get.foo(", "  (", "\n"}) {
    SCOPED_TRACE(bad);
    const auto error = thrown<JRPCProtocolError>([&] { splitRequestLine(bad); });
    ASSERT_NE(nullptr, error);
    EXPECT_EQ(bad, error->text);
  }
}

// The error stores a bounded start of the line, not a megabyte. The limit must still be large
// enough for the failure answer to look as if the whole line had been kept: 504 characters of
// description minus the 43 in front of the quoted text leave room for 461 of the line.
TEST(RPCLine, AnErrorAboutALongLineKeepsOnlyItsStartAndAnswersAsBefore) {
  const std::string line(size_t{1} << 20, 'n');  // no "(" after the name
  const auto error = thrown<JRPCProtocolError>([&] { splitRequestLine(line.c_str()); });
  ASSERT_NE(nullptr, error);
  ASSERT_EQ(kRPCProtocolTextLimit, error->text.size());
  EXPECT_EQ(line.substr(0, kRPCProtocolTextLimit), error->text);
  EXPECT_EQ(("FAILED ProtocolError: function name syntax error '" + line).substr(0, 7 + 504), failedAnswer(*error));
  // Twice the limit holds the stored text and the words around it, so describe() has no reason to
  // cut here.
  char wide[kRPCProtocolTextLimit * 2] = "";
  error->describe(wide, sizeof wide);
  EXPECT_EQ("ProtocolError: function name syntax error '" + line.substr(0, kRPCProtocolTextLimit) + "'",
            std::string(wide));
}

// A chain is joined with a comma and a blank, a vector with a comma alone. In the vector form the
// elements' own links are not followed: the first element points to b, but only a=1 is written.
TEST(RPCLine, BuildsTheThreeRequestForms) {
  JVariant b = JVariant::fromString("b", "x");
  JVariant a = JVariant::fromInt64("a", 1, &b);
  const std::vector<JVariant> vector = {JVariant::fromInt64("a", 1, &b), JVariant::fromBool("c", true)};
  EXPECT_EQ("f(a=1, b=\"x\")", requestFromChain("f", &a));
  EXPECT_EQ("f()", requestFromChain("f", nullptr));
  EXPECT_EQ("f(nop=0)", requestFromText("f", "nop=0"));
  EXPECT_EQ("f(a=1,c=true)", requestFromVector("f", vector));
  EXPECT_EQ("f()", requestFromVector("f", {}));
}

TEST(RPCLine, BuildsAnswers) {
  JParams empty;
  // The blank after OK stays even without parameters; the readers of answers insist on it.
  EXPECT_EQ("OK ", okAnswer(empty));
  JParams answer;
  // The parameters are set in the order b, a, but JParams writes them sorted by name.
  answer.setString("b", "x");
  answer.setInt64("a", 1);
  EXPECT_EQ("OK a=1, b=\"x\"", okAnswer(answer));
  const std::string longText(600, 't');
  const JRPCProtocolError error(-4, longText.c_str(), protocolErrorMessage(-4), __FILE__, __LINE__);
  const std::string failed = failedAnswer(error);
  // The count is 7 characters for "FAILED " and 504 for the description, which is where the 600
  // letters are cut. A short description, as in the last check, is not padded.
  EXPECT_EQ(7u + 504u, failed.size());
  EXPECT_EQ("FAILED ProtocolError: unknown function 'ttt", failed.substr(0, 43));
  EXPECT_EQ("FAILED RPCMissingParameter: 'port'", failedAnswer(JRPCMissingParameterError("port", "", 0)));
}

// The text comes back as an array that the caller frees with delete[], while answerParams()
// returns a single object for delete. Mixing the two up would be undefined behaviour.
TEST(RPCLine, ReadsAnswers) {
  char* text = answerText("OK a=1, b=2", "f");
  EXPECT_STREQ("a=1, b=2", text);
  delete[] text;
  text = answerText("OK ", "f");
  EXPECT_STREQ("", text);
  delete[] text;

  std::unique_ptr<JParams> params(answerParams("OK a=1, b=\"x\"", "f"));
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), params->getNames());
  params.reset(answerParams("OK ", "f"));
  EXPECT_TRUE(params->getNames().empty());

  checkPong("PONG");
  // The comparison is exact, so neither a trailing blank nor another case passes for a PONG.
  for (const char* bad : {"pong", "PONG ", "", "OK PONG"}) {
    SCOPED_TRACE(bad);
    EXPECT_NE(nullptr, thrown<JRPCProtocolError>([&] { checkPong(bad); }));
  }
  // "OK" without its blank is no answer, and a bare "FAILED" counts as a protocol error and not as
  // a reported failure. The message of the error is then the name of the function called.
  for (const char* bad : {"OKAY", "ok a=1", "OK", "FAILED", "PONG"}) {
    SCOPED_TRACE(bad);
    const auto error = thrown<JRPCProtocolError>([&] { delete answerParams(bad, "f"); });
    ASSERT_NE(nullptr, error);
    EXPECT_EQ("f", error->message);
  }
}

// The text keeps the word FAILED, so the cut counts it as well: of 307 characters the first 255
// remain, 7 of the prefix and 248 of the x's.
TEST(RPCLine, AFailedAnswerIsATextErrorWithTheWholeLineCutTo255) {
  ScopedLogCapture capture;
  const std::string longLine = "FAILED " + std::string(300, 'x');
  const struct {
    std::string line;
    std::string text;
  } cases[] = {
      {"FAILED RPCMissingParameter: 'port'", "FAILED RPCMissingParameter: 'port'"},
      {longLine, longLine.substr(0, 255)},
  };
  for (const auto& c : cases) {
    // Both readers get each line, since a caller may use either and must see the same error.
    for (const bool params : {false, true}) {
      SCOPED_TRACE(c.line.substr(0, 40));
      try {
        if (params)
          delete answerParams(c.line.c_str(), "f");
        else
          delete[] answerText(c.line.c_str(), "f");
        ADD_FAILURE() << "nothing thrown";
      } catch (JTextError* error) {
        EXPECT_EQ(c.text, error->text);
        delete error;
      }
    }
  }
}

// Types survive only because both doubles are written with a point or an exponent; 1000.0 would
// come back as an integer and the comparison of types would fail.
TEST(RPCLine, JParamsRoundTripThroughTheAnswerLine) {
  const uint8_t bytes[] = {0x00, 0x7F, 0x80, 0xFF};
  JParams sent;
  sent.setBinary("bin", bytes, sizeof bytes);
  sent.setBool("yes", true);
  sent.setBool("no", false);
  sent.setInt64("big", INT64_MIN);
  sent.setDouble("pi", 3.14159265);
  sent.setDouble("tiny", -1e-300);
  sent.setString("text", "a \"quoted\"\r\n\ttext \\ \x01 \xC3\xA9");
  sent.setString("empty", "");
  std::unique_ptr<JParams> received(answerParams(okAnswer(sent).c_str(), "f"));
  EXPECT_EQ(sent.getTypes(), received->getTypes());
  std::string sentText, receivedText;
  sent.toString(sentText, ',');
  received->toString(receivedText, ',');
  EXPECT_EQ(sentText, receivedText);
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), received->find("bin", true)->binaryValue());
  EXPECT_EQ(INT64_MIN, received->find("big", true)->integerValue());
  EXPECT_EQ("a \"quoted\"\r\n\ttext \\ \x01 \xC3\xA9", received->find("text", true)->textValue());
  double pi = 0;
  received->getDouble("pi", pi, true);
  // Only the six digits written come back, so pi is compared with 3.14159 and not with the value
  // that was set. The tiny value has a single digit and loses nothing.
  EXPECT_DOUBLE_EQ(3.14159, pi);
  double tiny = 0;
  received->getDouble("tiny", tiny, true);
  EXPECT_DOUBLE_EQ(-1e-300, tiny);
}

}  // namespace
