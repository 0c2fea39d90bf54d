// Tests of StorageManagerController against a fake storage manager service on loopback: the
// exact requests of the text calls and of starting and stopping storages, the description's
// life cycle, and the results of failures.
#include "controls/StorageManagerCtrl/Internal/StorageManagerController.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/LogCapture.h"
#include "tests/support/ScriptedControllerTest.h"

namespace {

// A text handed out by the controller, freed at the end of the scope.
struct Text {
  // Null until a call stores a text here, so the destructor is harmless when a call hands out
  // nothing.
  char* text = nullptr;
  // The controller's texts are arrays owned by the caller, hence delete[].
  ~Text() { delete[] text; }
  // Keeps null apart from an empty text, a difference the failure tests rely on.
  std::string str() const { return text ? text : "(null)"; }
};

// The base supplies the controller, the fake service and connect(); a test that never calls
// connect() works with an unlinked controller.
class StorageManagerControllerTest : public ScriptedControllerTest<StorageManagerController> {
 protected:
  // A committed network description of two storages.
  void describeNetwork() {
    // A fatal assertion in a helper only leaves the helper, so a test calling it goes on after a
    // failure here.
    ASSERT_EQ(0, controller->beginNetworkStorages("udp", "cam1", 5004, 3000));
    ASSERT_EQ(0, controller->addStorage("disk=\"D\""));
    ASSERT_EQ(0, controller->addStorage("disk=E"));
    ASSERT_EQ(0, controller->endStorages());
  }
  std::vector<std::string> lines() { return service->peer.lines(); }
  // The "Exception CATCH" lines of a capture made with kContextPattern.
  static size_t catchLines(const LogCapture& capture, const std::string& text = "") {
    // Relies on the bar in kContextPattern, which separates the category from the message: the
    // text given must be the start of the message, not just occur in it.
    return capture.linesContaining("Exception CATCH|" + text).size();
  }
  static constexpr const char* kContextPattern = "%c|%m";
};

// The request for the description of describeNetwork. Members stand sorted by name, with capitals
// before small letters, not in the order they were set, and the quotes inside the first leaf's
// text are escaped.
const char* const kNetworkRequest =
    "startStorages(StorageDesc_StoragesDesc__Port=5004, StorageDesc_StoragesDesc__Proto=\"udp\", "
    "StorageDesc_StoragesDesc__Server=\"cam1\", StorageDesc_StoragesDesc__TimeOut=3000, "
    "StorageDesc_StoragesDesc__Type=1, "
    "StorageDesc_StoragesDesc__jrpc_vector_Leafs__StorageDesc00Leaf_vec0__Params=\"disk=\\\"D\\\"\", "
    "StorageDesc_StoragesDesc__jrpc_vector_Leafs__StorageDesc00Leaf_vec1__Params=\"disk=E\", "
    "StorageDesc_StoragesDesc__jrpc_vector_Leafs__size=2)";

// Uses a controller of its own, because the one in the fixture may already have been set up for
// the fake service.
TEST_F(StorageManagerControllerTest, StartsWithTheControllerDefaults) {
  StorageManagerController fresh(nullptr);
  EXPECT_EQ("localhost", fresh.getHost());
  EXPECT_EQ(31337, fresh.getPort());
  EXPECT_EQ(2500, fresh.getTimeOut());
  EXPECT_FALSE(fresh.getBlocking());
}

// The three kinds of call fail differently: the plain text calls leave null, startStorages hands
// out an empty text, and stopStorages gives back the identifiers it was asked to stop.
TEST_F(StorageManagerControllerTest, WithoutAConnectionNothingIsSent) {
  Text config, stat, started, stopped;
  EXPECT_EQ(-1, controller->getConfig(config.text));
  EXPECT_EQ(nullptr, config.text);
  EXPECT_EQ(-1, controller->getStat(stat.text));
  EXPECT_EQ(nullptr, stat.text);
  // Commits a description first, so that its absence cannot be what makes startStorages fail.
  describeNetwork();
  EXPECT_EQ(-1, controller->startStorages(started.text));
  EXPECT_EQ("", started.str());
  EXPECT_EQ(-1, controller->stopStorages("Id0=a", stopped.text));
  EXPECT_EQ("Id0=a", stopped.str());
  EXPECT_TRUE(lines().empty());
}

TEST_F(StorageManagerControllerTest, TextCallsHandOutTheAnswerAndFailuresGiveNull) {
  connect();
  // What follows "OK " is handed out unchanged, quotes included.
  service->answerWith("OK Disks=2, Name=\"vault\"");
  Text config, stat;
  ASSERT_EQ(0, controller->getConfig(config.text));
  EXPECT_EQ("Disks=2, Name=\"vault\"", config.str());
  ASSERT_EQ(0, controller->getStat(stat.text));
  EXPECT_EQ("Disks=2, Name=\"vault\"", stat.str());
  // Calls without arguments still send a placeholder parameter, nop=0.
  EXPECT_EQ((std::vector<std::string>{"getConfig(nop=0)", "getStat(nop=0)"}), lines());

  // Opened only now, so that the count below covers the failing call alone.
  ScopedLogCapture capture(0xFFFFFFFFu, kContextPattern);
  service->answerWith("FAILED busy");
  Text failed;
  EXPECT_EQ(-1, controller->getConfig(failed.text));
  EXPECT_EQ(nullptr, failed.text);
  EXPECT_EQ(1u, catchLines(*capture));
}

// The letter case of a protocol is not significant in the accepted spellings: "IPM" here and "ipm"
// or "svc" in other tests all pass. Null is rejected like an unknown name and must not crash.
TEST_F(StorageManagerControllerTest, BeginNetworkStoragesChecksTheProtocol) {
  const struct {
    const char* protocol;
    int32_t result;
  } cases[] = {{"udp", 0}, {"IPM", 0}, {"Svc", 0}, {"tcp", -1}, {"", -1}, {nullptr, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.protocol ? c.protocol : "(null)");
    // A new capture for each row keeps the counts separate. The count is also taken before
    // addStorage, which logs a caught exception of its own when it fails.
    ScopedLogCapture capture(0xFFFFFFFFu, kContextPattern);
    EXPECT_EQ(c.result, controller->beginNetworkStorages(c.protocol, "cam1", 5004, 3000));
    EXPECT_EQ(c.result == 0 ? 0u : 1u, catchLines(*capture));
    // A rejected protocol leaves no pending description to add to.
    EXPECT_EQ(c.result, controller->addStorage("disk=D"));
  }
}

TEST_F(StorageManagerControllerTest, AddStorageNeedsABegin) {
  ScopedLogCapture capture(0xFFFFFFFFu, kContextPattern);
  EXPECT_EQ(-1, controller->addStorage("disk=D"));
  EXPECT_EQ(1u, catchLines(*capture, "empty storage description"));
  // Ending without a begin is no error, but it commits nothing, as the failing start below shows
  // even with a link.
  EXPECT_EQ(0, controller->endStorages());
  connect();
  Text started;
  EXPECT_EQ(-1, controller->startStorages(started.text));
  EXPECT_EQ("", started.str());
  EXPECT_TRUE(lines().empty());
}

// The life cycle is begin, add, end, start, and one commit allows one start. A second start needs
// a new description.
TEST_F(StorageManagerControllerTest, StartStoragesSendsTheCommittedDescriptionOnce) {
  connect();
  ASSERT_EQ(0, controller->beginNetworkStorages("udp", "cam1", 5004, 3000));
  ASSERT_EQ(0, controller->addStorage("disk=E"));
  ASSERT_EQ(0, controller->addStorage("disk=\"D\""));
  ASSERT_EQ(0, controller->addStorage("disk=E"));  // moved last, kept once
  ASSERT_EQ(0, controller->endStorages());
  // The identifiers come as one quoted text, which startStorages hands out without the quotes and
  // otherwise as it is.
  service->answerWith("OK StoragesIds=\"Id0=s7,Id1=s8\"");
  Text first, second;
  ASSERT_EQ(0, controller->startStorages(first.text));
  EXPECT_EQ("Id0=s7,Id1=s8", first.str());
  // Adding E, D and E again leaves D, E, the order of the leaves in kNetworkRequest.
  EXPECT_EQ(std::vector<std::string>{kNetworkRequest}, lines());

  ScopedLogCapture capture(0xFFFFFFFFu, kContextPattern);
  EXPECT_EQ(-1, controller->startStorages(second.text));
  EXPECT_EQ("", second.str());
  EXPECT_EQ(1u, lines().size()) << "the second start sends nothing";
  EXPECT_EQ(2u, catchLines(*capture, "")) << "logged where written and by the call";
}

// A board description sends Channel, Params and Source with type 2, and none of the network
// members. The reply is not set here, so the service's default applies; a success without
// StoragesIds gives 0 and an empty text.
TEST_F(StorageManagerControllerTest, ABoardDescriptionAndAnAnswerWithoutIdentifiers) {
  connect();
  ASSERT_EQ(0, controller->beginHardStorages("board0", 3, "gain=2"));
  ASSERT_EQ(0, controller->addStorage("disk=D"));
  ASSERT_EQ(0, controller->endStorages());
  Text started;
  ASSERT_EQ(0, controller->startStorages(started.text));
  EXPECT_EQ("", started.str());
  EXPECT_EQ(std::vector<std::string>{"startStorages(StorageDesc_StoragesDesc__Channel=3, "
                                     "StorageDesc_StoragesDesc__Params=\"gain=2\", "
                                     "StorageDesc_StoragesDesc__Source=\"board0\", StorageDesc_StoragesDesc__Type=2, "
                                     "StorageDesc_StoragesDesc__jrpc_vector_Leafs__StorageDesc00Leaf_vec0__Params="
                                     "\"disk=D\", StorageDesc_StoragesDesc__jrpc_vector_Leafs__size=1)"},
            lines());
}

TEST_F(StorageManagerControllerTest, AFailedStartConsumesTheDescriptionAndGivesAnEmptyText) {
  connect();
  describeNetwork();
  service->answerWith("FAILED no disk");
  Text failed, again;
  EXPECT_EQ(-1, controller->startStorages(failed.text));
  EXPECT_EQ("", failed.str());
  // The service would accept a start now, so the second failure can only come from the description
  // already being used up. The line count of 1 confirms that nothing more was sent.
  service->answerWith("OK StoragesIds=\"Id0=x\"");
  EXPECT_EQ(-1, controller->startStorages(again.text));
  EXPECT_EQ(1u, lines().size());
}

TEST_F(StorageManagerControllerTest, StartAndStopWaitForTheirOwnTimeOutNotTheControllers) {
  // The replies below take 400 ms, four times this limit. The calls succeed only because starting
  // and stopping storages ignore it.
  controller->setTimeOut(100);
  connect();
  describeNetwork();
  service->answerWith("OK StoragesIds=\"Id0=late\"", 400);
  Text started, stopped;
  ASSERT_EQ(0, controller->startStorages(started.text));
  EXPECT_EQ("Id0=late", started.str());
  service->answerWith("OK jrpc_vector_Ids__size=1, jrpc_vector_Ids__vec0=\"late\"", 400);
  ASSERT_EQ(0, controller->stopStorages("Id0=late", stopped.text));
  EXPECT_EQ("Id0=late", stopped.str());
}

// A begin and end with no storage between them return 0, yet there is no description to start: the
// lack shows only at startStorages.
TEST_F(StorageManagerControllerTest, AnEmptyCommitLeavesNothingToStart) {
  connect();
  ASSERT_EQ(0, controller->beginNetworkStorages("udp", "cam1", 5004, 3000));
  EXPECT_EQ(0, controller->endStorages());
  Text started;
  EXPECT_EQ(-1, controller->startStorages(started.text));
  EXPECT_EQ("", started.str());
  EXPECT_TRUE(lines().empty());
}

TEST_F(StorageManagerControllerTest, ALongHostNameIsCutTo255Characters) {
  connect();
  const std::string host(300, 'h');
  ASSERT_EQ(0, controller->beginNetworkStorages("svc", host.c_str(), 1, 2));
  ASSERT_EQ(0, controller->addStorage("disk=D"));
  controller->endStorages();
  Text started;
  ASSERT_EQ(0, controller->startStorages(started.text));
  ASSERT_EQ(1u, lines().size());
  // The closing quote right after 255 letters fixes the upper limit, and the opening quote the
  // lower one, so the host is exactly 255 characters long.
  EXPECT_NE(std::string::npos, lines()[0].find("Server=\"" + std::string(255, 'h') + "\","));
  EXPECT_EQ(std::string::npos, lines()[0].find(std::string(256, 'h')));
}

// The text "Id0=a,Id1=b" is split into a list for the request, and the answer's list is joined
// again with new numbers: b, a becomes "Id0=b,Id1=a". An answer without a list gives an empty
// text, while a failure gives back the text passed in, so the caller still knows which storages
// were meant.
TEST_F(StorageManagerControllerTest, StopStoragesSendsTheIdentifierListAndRebuildsTheAnswer) {
  connect();
  const struct {
    const char* answer;
    int32_t result;
    const char* text;
  } cases[] = {
      {"OK jrpc_vector_Ids__size=2, jrpc_vector_Ids__vec0=\"b\", jrpc_vector_Ids__vec1=\"a\"", 0, "Id0=b,Id1=a"},
      {"OK ", 0, ""},
      {"FAILED unknown storage", -1, "Id0=a,Id1=b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    service->answerWith(c.answer);
    Text stopped;
    EXPECT_EQ(c.result, controller->stopStorages("Id0=a,Id1=b", stopped.text));
    EXPECT_EQ(c.text, stopped.str());
    // The service keeps the lines of earlier rows, so only the last one belongs to this row.
    EXPECT_EQ("stopStorages(jrpc_vector_Ids__size=2, jrpc_vector_Ids__vec0=\"a\", jrpc_vector_Ids__vec1=\"b\")",
              lines().back());
  }
}

TEST_F(StorageManagerControllerTest, StopStoragesWithoutIdentifiersSendsNothing) {
  connect();
  // None of these has an Id0, so they yield an empty list, even "Id1=b" with its valid second
  // entry. The caller gets its own text back.
  for (const char* ids : {"Id1=b", "", "garbage"}) {
    SCOPED_TRACE(ids);
    Text stopped;
    EXPECT_EQ(-1, controller->stopStorages(ids, stopped.text));
    EXPECT_EQ(ids, stopped.str());
  }
  // A null list cannot be given back as it was, so an empty text takes its place.
  Text fromNull;
  EXPECT_EQ(-1, controller->stopStorages(nullptr, fromNull.text));
  EXPECT_EQ("", fromNull.str());
  EXPECT_TRUE(lines().empty());
}

TEST_F(StorageManagerControllerTest, ASilentOrLostServiceFailsTheCallInBoundedTime) {
  controller->setTimeOut(200);
  connect();
  // No value means that the service receives the request but stays silent.
  service->answerWith(std::nullopt);
  Text config;
  EXPECT_EQ(-1, controller->getConfig(config.text)) << "no answer within the controller's time-out";
  EXPECT_EQ(nullptr, config.text);

  // The link drops while stopStorages waits for its answer.
  std::thread dropper([&] {
    // Waits for two lines because getConfig above has already sent the first; the second is the
    // stop request, so the link is cut only after that has arrived.
    if (service->peer.waitForLines(2)) service->peer.dropConnection();
  });
  const auto start = std::chrono::steady_clock::now();
  Text stopped;
  EXPECT_EQ(-1, controller->stopStorages("Id0=a", stopped.text));
  // Destroying a thread that was not joined ends the program, so no fatal assertion, which would
  // return early, may stand between its creation and this line.
  dropper.join();
  EXPECT_EQ("Id0=a", stopped.str());
  // Finishing below the storage calls' own time-out shows that the lost link ended the wait, not
  // the clock.
  EXPECT_LT(std::chrono::steady_clock::now() - start,
            std::chrono::milliseconds(StorageManagerController::kStorageCallTimeOut));
}

// Identifiers are looked up by index, not by position: "Id1=b,Id0=a" gives a, b. The search ends
// at the first index not found, so "Id0=a,Id2=c" gives only a. An empty value is kept as an
// identifier, text before Id0 is skipped, and a value may contain spaces.
TEST(StorageIdentifierText, ParsesUpToTheFirstMissingIndexAndJoinsBack) {
  const struct {
    const char* text;
    std::vector<std::string> ids;
  } cases[] = {
      {"Id0=a,Id1=b", {"a", "b"}}, {"Id1=b,Id0=a", {"a", "b"}}, {"Id0=a,Id2=c", {"a"}},
      {"Id0=,Id1=x", {"", "x"}},   {"prefix Id0=a b", {"a b"}}, {"Id1=b", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.ids, StorageManagerController::parseIds(c.text));
  }
  EXPECT_EQ("Id0=a,Id1=b", StorageManagerController::joinIds({"a", "b"}));
  EXPECT_EQ("", StorageManagerController::joinIds({}));
}

}  // namespace
