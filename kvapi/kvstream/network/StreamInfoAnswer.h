// StreamInfoAnswer.h - the stream descriptor that a video server's answer carries, checked.
//
// Thread safety: a function of its argument only.
#pragma once

class JParams;
struct StreamInfo;

// A copy (std::malloc, the caller's) of the binary "StreamInfo" of `answer`. Throws
// JRPCMissingParameterError* without it, and JTextError* "invalid stream info" for a block
// shorter than a descriptor or than the infoSize it states.
StreamInfo* streamInfoFromAnswer(const JParams& answer);
