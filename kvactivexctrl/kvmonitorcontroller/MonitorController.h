// MonitorController.h - the client of the monitor manager's version-1 text protocol.
//
// One TCP connection; every request is one write of an ASCII command ending with '$', answered by
// exactly what one read returns (a reply ending with '$'). There is no framing, no request id, no
// reconnection: the owner decides what a failure means for the link.
//
// Every request takes a time-out in milliseconds as its last argument: -1 leaves the socket's
// read and write time-outs as they are, any other value is in force for that request only.
// While not connected a request sends nothing: the numbered requests return -1, the others leave
// their outputs as they were. A short or failed write throws JSysError "writen", a read that
// returns nothing (closed, failed, timed out) JSysError "readn", both with the last socket error
// marked 0x40000000; the client stays connected until its owner closes it. A command that does
// not fit its buffer is refused with JTextError "invalid params" before anything is sent.
// Texts are copied into the commands unchanged; callers keep '$' (and, in names and servers, the
// separators ':', ',' and '|') out of them.
//
// Texts handed back (source list, configuration list, parsed names) are allocated with new[] and
// freed by the caller with delete[].
//
// Thread safety: none; one thread at a time (the version-1 control calls it under its lock).
#pragma once

#include <cstdint>

class JTCPSocket;

class MonitorController {
 public:
  // Closed: no socket, not connected, no card count.
  MonitorController();
  // connect(host, port, timeoutMs); throws what connect throws.
  MonitorController(const char* host, int port, int timeoutMs);
  ~MonitorController();
  MonitorController(const MonitorController&) = delete;
  MonitorController& operator=(const MonitorController&) = delete;

  // Closes a connection first, connects under `timeoutMs` (connect, write and read time-outs),
  // sets TCP_NODELAY and reads the card count into the cached count. Every failure is logged
  // ("Exception CATCH"), leaves the client closed and is thrown on.
  void connect(const char* host, int port, int timeoutMs);
  // Not connected, no card count, socket deleted.
  void close();

  // "udp|svc|ipm:card:+:time:name://server:port$" for protocols 1, 2, 4 (else JTextError
  // "invalid params"); the number of the "id:%d$" reply.
  int addSource(int protocol, int card, int time, const char* name, const char* server, int port, int timeoutMs);
  // "<proto>:card:*:time:name://server:port$"; the number of the "id:%d$" reply, -1 when negative.
  // A protocol outside 1 to 5 is refused with JTextError "invalid params".
  int setSource(int protocol, int card, int time, const char* name, const char* server, int port, int timeoutMs);
  // As setSource with a second (audio) address after a comma.
  int setSourceEx(int card, int time, const char* name, int videoProtocol, const char* videoServer, int videoPort,
                  int audioProtocol, const char* audioServer, int audioPort, int timeoutMs);
  // "rst:card$"; the number of the "res:%d$" reply.
  int resetCard(int card, int timeoutMs);
  // With a positive cached count writes it to *count and sends nothing; otherwise asks
  // "get_crd_cnt$" and writes the reply's number to *count.
  void getCardsCount(int32_t* count, int timeoutMs);
  // "get_src_lst:card$": *list becomes the reply before its '$' (entries joined by '|'), or null
  // when the reply begins with "-1" or '$'.
  void getSourcesList(char** list, int card, int timeoutMs);
  // "list_scripts$": *list becomes the reply before its '$', or null when it begins with '$'.
  void listScripts(char** list, int timeoutMs);
  // "save:name$" / "load:name$": -1 when the reply has no '$' or is "file:$", else 1.
  int saveConfig(const char* name, int timeoutMs);
  int loadConfig(const char* name, int timeoutMs);
  // "ping?$"; any reply will do.
  void ping(int timeoutMs);
  // "set_osd:card:x,y:tY,tCb,tCr:bY,bCb,bCr:text$"; any reply will do.
  void setOsd(int card, int x, int y, int textY, int textCb, int textCr, int backY, int backCb, int backCr,
              const char* text, int timeoutMs);
  // "get_osd:card$"; any reply will do.
  void getOsd(int card, int timeoutMs);
  // "rst:card:text$"; the reply's number is read and not used.
  void resetCardAndSetOsd(int card, const char* text, int timeoutMs);

  // Splits a source-list entry "proto:card:*:time:name://server:port" at ':' and fills the
  // outputs of the fields present: the protocol code (1 udp, 2 svc, 3 pvc, 4 ipm, 5 svu; another
  // name leaves it), card, time and port as decimal integers, the name and the server (without
  // its two leading slashes) as new texts. Fields beyond the seventh are ignored.
  static void parseSourceEntry(const char* entry, int* protocol, int* card, int* time, char** name, char** server,
                               int* port);

  bool isConnected() const { return connected; }
  // The cached card count (-1 until one was read); the control reads it through this address.
  int32_t* cardsCountAddress() { return &cardsCount; }
  // The connection's socket, null when closed; for inspecting its time-outs.
  const JTCPSocket* getSocket() const { return socket; }

 private:
  JTCPSocket* socket = nullptr;
  bool connected = false;
  int32_t cardsCount = -1;
};
