// PersistRoundTrip.h - a control's settings carried to another control as a container carries
// them: saved into a new memory stream (IPersistStreamInit) or storage (IPersistStorage) and
// loaded from it; and the four connection members of a typed control, set and read back.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/com/atlstorage.h"
#include "platform/com/ocidl.h"
#include "platform/com/runtime/MemoryStream.h"
#include "tests/support/BstrText.h"

// Saves `from` into a new stream, or storage when `throughStorage`, and loads it into `to`.
inline void persistInto(IUnknown* from, IUnknown* to, bool throughStorage) {
  if (throughStorage) {
    IStorage* storage = nullptr;
    ASSERT_EQ(S_OK, kvcom::createMemoryStorage(&storage));
    IPersistStorage* saving = nullptr;
    IPersistStorage* loading = nullptr;
    ASSERT_EQ(S_OK, from->QueryInterface(IID_IPersistStorage, reinterpret_cast<void**>(&saving)));
    ASSERT_EQ(S_OK, to->QueryInterface(IID_IPersistStorage, reinterpret_cast<void**>(&loading)));
    EXPECT_EQ(S_OK, saving->Save(storage, TRUE));
    EXPECT_EQ(S_OK, loading->Load(storage));
    saving->Release();
    loading->Release();
    storage->Release();
    return;
  }
  IStream* stream = nullptr;
  ASSERT_EQ(S_OK, kvcom::createMemoryStream(IID_IStream, reinterpret_cast<void**>(&stream)));
  IPersistStreamInit* saving = nullptr;
  IPersistStreamInit* loading = nullptr;
  ASSERT_EQ(S_OK, from->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&saving)));
  ASSERT_EQ(S_OK, to->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&loading)));
  EXPECT_EQ(S_OK, saving->Save(stream, TRUE));
  LARGE_INTEGER start = {};
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  EXPECT_EQ(S_OK, loading->Load(stream));
  saving->Release();
  loading->Release();
  stream->Release();
}

// The connection members of a control read back; -1 stands for a value its getter did not give.
struct ConnectionSettings {
  std::u16string server;
  LONG port = -1;
  LONG timeOut = -1;
  LONG blocking = -1;
};

template <class Control>
void putConnectionSettings(Control* control, const char16_t* server, LONG port, LONG timeOut, LONG blocking) {
  BstrText host(server);
  control->put_Server(host.bstr);
  control->put_Port(port);
  control->put_TimeOut(timeOut);
  control->put_Blocking(blocking);
}

template <class Control>
ConnectionSettings connectionSettingsOf(Control* control) {
  ConnectionSettings settings;
  BstrText server;
  control->get_Server(&server.bstr);
  settings.server = server.str();
  control->get_Port(&settings.port);
  control->get_TimeOut(&settings.timeOut);
  control->get_Blocking(&settings.blocking);
  return settings;
}
