// RPCLineWriter.h - builds the lines of the RPC protocol: requests and the server's answers.
//
// Lines are built without their line end; JLineIO::writeLine appends CR LF. Names are not
// checked (ParamListWriter.h).
//
// Thread safety: reentrant; the values must not change while they are written.
#pragma once

#include <string>
#include <vector>

class JError;
class JParams;
class JVariant;

// "<function>(<chain>)", the chain's values separated by ", "; "<function>()" for a null chain.
std::string requestFromChain(const char* function, const JVariant* chain);
// "<function>(<parameters>)" with the text as it stands. REQUIRES: both not null.
std::string requestFromText(const char* function, const char* parameters);
// "<function>(<v0>,<v1>...)": each element alone (its next link ignored), "," with no blank.
std::string requestFromVector(const char* function, const std::vector<JVariant>& parameters);

// "OK " and the answer's values separated by ", "; exactly "OK " for an empty answer.
std::string okAnswer(const JParams& answer);
// The same answer line appended to `line`.
void appendOkAnswer(std::string& line, const JParams& answer);
// "FAILED " and the error's describe text, cut to 504 characters.
std::string failedAnswer(const JError& error);
