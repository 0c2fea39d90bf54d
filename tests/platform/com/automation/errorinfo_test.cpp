/*
 * Checks the error slot that each thread has: SetErrorInfo fills it, and GetErrorInfo hands the
 * object out and leaves the slot empty. Tests release their own reference right after storing, so
 * from then on the slot keeps the object alive.
 */
#include "platform/com/automation/errorinfo.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "tests/platform/com/runtime/ComTest.h"

namespace {

using ErrorInfoTest = ComTest;

IErrorInfo* describedError(const char16_t* description) {
  ICreateErrorInfo* create = nullptr;
  EXPECT_EQ(S_OK, CreateErrorInfo(&create));
  create->SetDescription(const_cast<LPOLESTR>(description));
  create->SetSource(const_cast<LPOLESTR>(u"Source.1"));
  create->SetHelpContext(7);
  IErrorInfo* info = nullptr;
  // The object is filled through one interface and read through another. The reference gained here
  // passes to the caller.
  EXPECT_EQ(S_OK, create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)));
  create->Release();
  return info;
}

TEST_F(ErrorInfoTest, TheThreadSlotHandsItsObjectOutOnce) {
  IErrorInfo* const info = describedError(u"it failed");
  ASSERT_EQ(S_OK, SetErrorInfo(0, info));
  info->Release();

  IErrorInfo* taken = nullptr;
  ASSERT_EQ(S_OK, GetErrorInfo(0, &taken));
  BSTR description = nullptr;
  BSTR source = nullptr;
  // A non-null start value shows that GetHelpFile really writes null instead of leaving its
  // argument alone.
  BSTR helpFile = reinterpret_cast<BSTR>(1);
  DWORD context = 0;
  taken->GetDescription(&description);
  taken->GetSource(&source);
  taken->GetHelpFile(&helpFile);
  taken->GetHelpContext(&context);
  EXPECT_EQ(std::u16string(u"it failed"), description);
  EXPECT_EQ(std::u16string(u"Source.1"), source);
  EXPECT_EQ(nullptr, helpFile) << "never set";
  EXPECT_EQ(7u, context);
  SysFreeString(description);
  SysFreeString(source);
  taken->Release();

  // taken still holds the old pointer here, so the null below must come from this call.
  EXPECT_EQ(S_FALSE, GetErrorInfo(0, &taken));
  EXPECT_EQ(nullptr, taken);
  EXPECT_EQ(E_INVALIDARG, SetErrorInfo(1, nullptr));
}

TEST_F(ErrorInfoTest, EachThreadHasItsOwnSlot) {
  IErrorInfo* const info = describedError(u"here");
  SetErrorInfo(0, info);
  info->Release();
  HRESULT there = S_OK;
  std::thread([&] {
    IErrorInfo* seen = nullptr;
    there = GetErrorInfo(0, &seen);
    IErrorInfo* const own = describedError(u"left behind");
    SetErrorInfo(0, own);  // released when the thread ends
    own->Release();
  }).join();
  // The other thread neither saw this thread's error nor, by storing its own, replaced it.
  EXPECT_EQ(S_FALSE, there);
  IErrorInfo* mine = nullptr;
  ASSERT_EQ(S_OK, GetErrorInfo(0, &mine));
  mine->Release();
}

}  // namespace
