// ProviderLog.h - the log lines of the provider and its data channels, on their own behalf.
//
// Thread safety: as the log call.
#pragma once

class JError;
class JTraceableObject;

namespace kvsec_provider {

// Formats printf-style and logs at `level` on behalf of `who`.
void providerLog(const JTraceableObject& who, int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
// The error's text as the CATCH convention describes it (1024 characters).
void describeInto(const JError& error, char (&text)[1024]);

}  // namespace kvsec_provider
