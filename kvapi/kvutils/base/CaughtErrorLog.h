// CaughtErrorLog.h - logs a caught error by the CATCH convention and leaves it to the catcher.
//
// For catch sites that throw the same error on, or decide later whether to delete it; where the
// error ends at the catch site, logCatch (JLog.h) logs and deletes it in one call.
//
// Thread safety: as the log call.
#pragma once

class JError;

// Describes `error` into 1024 characters and logs the text at level 10 with the catch site
// `file` and `line` and the context "Exception CATCH". Does not delete `error`.
void logCaughtError(const JError& error, const char* file, int line);
