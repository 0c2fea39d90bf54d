/*
 * Pins what kvErrorText returns from two sides. One table pairs codes with their exact texts, and
 * a second test passes codes outside that table and expects the fallback "unknown error". The
 * listed codes form three unbroken runs, 3 to 23, 102 to 112 and 202 to 224, and the second test
 * probes the numbers next to them. The two lists exclude each other, so a code that gains a text
 * has to leave the second test and join the table.
 */
#include "common/KVErrorText.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "common/KVErrorCodes.h"

TEST(KVErrorText, GivesTheTextOfEveryNumber) {
  // Texts are compared in full, so even a change of case or punctuation in one of them fails here.
  const struct {
    LONG code;
    const char* text;
  } cases[] = {
      {3, "the URL is invalid"},
      {4, "invalid parameters"},
      {5, "out of memory"},
      {6, "no sound capabilities in the system"},
      {7, "no Korvane driver found or not started"},
      {8, "unsupported video mode"},
      {9, "the source already exists"},
      {10, "source not found"},
      {11, "source incompatible with attempted operation"},
      {12, "source not connected"},
      {13, "source already connected"},
      {14, "the source has no sound properties"},
      {15, "the sound has no video properties"},
      {16, "the source is already playing"},
      {17, "the source is not playing"},
      {18, "the control is already in full screen mode"},
      {19, "the control is not in full screen mode"},
      {20, "no source is active"},
      {21, "too many audio sources created"},
      {22, "too many video sources created"},
      {23, "invalid or unsupported display mode"},
      {102, "cannot find the specified file source"},
      {103, "cannot find the specified path"},
      {104, "too many open files"},
      {105, "file access is denied"},
      {106, "file not compressed with Korvane technology"},
      {107, "file header corrupted"},
      {108, "file corrupted"},
      {109, "cannot find the specified drive"},
      {110, "cannot access file because it is being used by another process"},
      {111, "cannot access the file because another process has locked a portion of the file"},
      {112, "the network name cannot be found"},
      {202, "network dll not loaded"},
      {203, "dead network"},
      {204,
       "the connection has been interrupted due to keep alive activity detecting a failure while the "
       "operation was in progress"},
      {205, "unreachable network"},
      {206, "the requested address or port is not valid"},
      {207, "the service is not active on the host machine"},
      {208, "the connection is not established yet"},
      {209, "the connection was interrupted by the local machine"},
      {210, "the connection was forcibly closed by the remote machine"},
      {211, "host not found"},
      {212, "the destination host is down"},
      {213, "unreachable host"},
      {214, "the protocol family has not been configured in the system"},
      {215, "the protocol has not been configured in the system"},
      {216, "access denied"},
      {217, "the protocol does not support this option"},
      {218, "connection timeout"},
      {219, "ATM card not properly configured"},
      {220, "switch problems with ATM"},
      {221, "operation in progress"},
      {222, "IPM not available on the server"},
      {223, "no more data available from network"},
      {224, "only one usage of each address (protocol/network address/port) is normally permitted"},
  };
  for (const auto& c : cases) {
    // The loop shares one assertion, so the trace is what tells which code failed.
    SCOPED_TRACE(c.code);
    // Wrapping the expected text in std::string compares characters; two plain char pointers would
    // be compared by address.
    EXPECT_EQ(std::string(c.text), kvErrorText(c.code));
  }
}

TEST(KVErrorText, UnusedAndOutOfRangeNumbersAreUnknown) {
  // 24, 101, 113, 201 and 225 sit directly beside the runs of known codes and catch a bound that
  // is off by one. The negative and extreme values check that a code is not used as an unchecked
  // index.
  for (LONG code : {LONG{KVERR_NOERROR}, LONG{1}, LONG{KVERR_UNKNOWNERROR}, LONG{24}, LONG{101}, LONG{113}, LONG{201},
                    LONG{225}, LONG{-1}, LONG{1000}, LONG{INT_MIN}, LONG{INT_MAX}}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(std::string("unknown error"), kvErrorText(code));
  }
}
