// Registration of the ten control libraries: exactly the keys of the registration table,
// replaced whole by a second registration, removed by unregistration; and the libraries'
// answers to DllCanUnloadNow while a control lives.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/com/base/RegistryText.h"
#include "platform/com/base/Utf8.h"
#include "platform/com/runtime/activation.h"
#include "platform/com/runtime/apartment.h"
#include "platform/com/typeinfo/typelib.h"
#include "platform/kernel/module.h"
#include "platform/kernel/resources.h"
#include "platform/registry/test_hooks.h"

namespace {

// One row of the registration table, as the libraries must write it.
struct ExpectedClass {
  // Used as given to load the library and, made absolute, as the path expected in the registry.
  const char* library;
  // The name without a version. The versioned key is this text with ".1" added.
  const char* progId;
  // Default value of both ProgID keys. The CLSID key has its own text, since the two can differ:
  // Liaison's say "Control" here and "Class" there.
  const char* description;
  const char* classDescription;
  const char* clsid;
  const char* libid;
  // Resource number written after the library path in ToolboxBitmap32, as in "path, 101".
  int bitmap;
  // Written in decimal under MiscStatus\1, while MiscStatus itself holds 0.
  int miscStatus;
  // Concerns the versioned ProgID key only; the plain one never gets Insertable. It is separate
  // from the next flag because several classes have the key under their CLSID alone, and Liaison
  // has neither.
  bool insertableUnderProgId;
  bool insertableUnderClass;
};

// Eleven classes from ten libraries: Mosaic has two, which share one type library. A loop over
// this table therefore visits Mosaic twice.
const ExpectedClass kTable[] = {
    {KV_PICTOR_LIBRARY, "Pictor.KVActiveXComponent", "KVActiveXComponent Class", "KVActiveXComponent Class",
     "{7230A7F4-E0FF-11D2-AB0D-00600872C2CE}", "{7230A7E1-E0FF-11D2-AB0D-00600872C2CE}", 101, 131473, false, true},
    {KV_MOSAIC_LIBRARY, "Mosaic.KVMonitorManagerCtrl", "KVMonitorManagerCtrl Control", "KVMonitorManagerCtrl Control",
     "{73E3DA87-1513-44FA-B257-1139AF3CFF52}", "{BFA840D1-0EB2-11D4-AD20-00600872C2CE}", 101, 132497, true, true},
    {KV_MOSAIC_LIBRARY, "Mosaic.KVMonitorManagerCtrl2", "KVMonitorManagerCtrl2 Control",
     "KVMonitorManagerCtrl2 Control", "{BFA840DE-0EB2-11D4-AD20-00600872C2CE}",
     "{BFA840D1-0EB2-11D4-AD20-00600872C2CE}", 101, 132497, true, true},
    {KV_SONAR_LIBRARY, "Sonar.KVAudioOutputCtrl", "KVAudioOutputCtrl Control", "KVAudioOutputCtrl Control",
     "{EF82A84C-2CB5-4738-8968-2A757693A44A}", "{FD291BDF-E161-444B-A24D-0A5C31564EE6}", 102, 132497, false, true},
    {KV_ARCHIVIST_LIBRARY, "Archivist.KVStorageAccessCtrl", "KVStorageAccessCtrl Class", "KVStorageAccessCtrl Class",
     "{F6896C2F-489A-46B0-BD71-7C1844E5AEC1}", "{4F07BC94-B76E-48ED-A894-8E38C64A00B8}", 103, 132497, false, true},
    {KV_CHRONOS_LIBRARY, "Chronos.KVTimeLine", "KVTimeLine Control", "KVTimeLine Control",
     "{4EF22984-8227-4880-BB23-F7CF4CDB6B5E}", "{A51776BE-66EF-4794-A771-C8AC7F440D08}", 102, 131473, false, true},
    {KV_HERALD_LIBRARY, "Herald.KVEventCtrl", "KVEventCtrl Class", "KVEventCtrl Class",
     "{3B9CC76B-AB2A-4C52-A5AA-E217B047671D}", "{8AC6B280-C4C3-44D1-8DC4-5C161851CC33}", 101, 132497, true, true},
    {KV_VAULT_LIBRARY, "Vault.KVStorageManagerCtrl", "KVStorageManagerCtrl Control", "KVStorageManagerCtrl Control",
     "{2BF4DE98-E1F3-412A-B6C9-F4C1C7690830}", "{789004A8-53AE-4573-AE29-5613BC91FD0A}", 203, 132497, false, true},
    {KV_LIAISON_LIBRARY, "Liaison.KVConnectionCtrl", "KVConnectionCtrl Control", "KVConnectionCtrl Class",
     "{A31B7800-5755-4447-B5F1-2CDE07A34CE0}", "{FF14350D-E72A-46C6-A031-27B364BAAD5E}", 101, 131473, false, false},
    {KV_QUARTERMASTER_LIBRARY, "Quartermaster.KVVideoEquipmentManagerCtrl", "KVVideoEquipmentManagerCtrl Control",
     "KVVideoEquipmentManagerCtrl Control", "{7985C86D-4A1D-49E5-B054-92FD0F5E957B}",
     "{C8BF59DA-D769-4A15-837C-758203D772EC}", 202, 132497, false, true},
    {KV_OUTPOST_LIBRARY, "Outpost.KVRemoteMonitoringCtrl", "KVRemoteMonitoringCtrl Control",
     "KVRemoteMonitoringCtrl Control", "{20DCB804-8A48-4532-9F61-78AD80C3ED0F}",
     "{A71524BC-50F5-4A9A-B575-E3EB074A72DC}", 101, 132497, true, true},
};

// Each library once, for steps that must run once per library and not once per class.
const char* const kLibraries[] = {KV_PICTOR_LIBRARY,        KV_MOSAIC_LIBRARY, KV_SONAR_LIBRARY, KV_ARCHIVIST_LIBRARY,
                                  KV_CHRONOS_LIBRARY,       KV_HERALD_LIBRARY, KV_VAULT_LIBRARY, KV_LIAISON_LIBRARY,
                                  KV_QUARTERMASTER_LIBRARY, KV_OUTPOST_LIBRARY};

using KeyDump = std::set<std::string>;

// Every key beneath `path` (itself included) as "key", every value as "key|name=text".
void dump(const std::u16string& path, KeyDump& out) {
  HKEY key = 0;
  // A missing key adds nothing and is no error, so an empty dump means that the key is gone.
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  const std::string name = kvcom::toUtf8(path);
  out.insert(name);
  for (DWORD i = 0;; ++i) {
    WCHAR valueName[256];
    // Both lengths are set again in each round, because the call replaces them with the lengths it
    // found.
    DWORD nameLength = 256;
    BYTE data[2048];
    DWORD size = sizeof data;
    DWORD type = 0;
    // Any result but success ends the loop, not just the end of the values. A name must therefore
    // fit 256 characters and its data 2048 bytes to be listed.
    if (RegEnumValueW(key, i, valueName, &nameLength, nullptr, &type, data, &size) != ERROR_SUCCESS) break;
    // The size is in bytes, two for each character. Stored terminators are then cut off, so text
    // compares equal with or without them.
    std::u16string text(reinterpret_cast<const char16_t*>(data), size / 2);
    while (!text.empty() && text.back() == u'\0') text.pop_back();
    // A default value has an empty name and gives "key|=text", for example
    // "Pictor.KVActiveXComponent.1|=KVActiveXComponent Class". A value that is not REG_SZ appears
    // as its type number, so it cannot match an expected text.
    out.insert(name + "|" + kvcom::toUtf8(std::u16string(valueName, nameLength)) + "=" +
               (type == REG_SZ ? kvcom::toUtf8(text) : "<type " + std::to_string(type) + ">"));
  }
  // The names are gathered first so that the key can be closed before going deeper. Only one key
  // is open at a time, however deep the tree.
  std::vector<std::u16string> children;
  for (DWORD i = 0;; ++i) {
    WCHAR child[256];
    DWORD length = 256;
    if (RegEnumKeyExW(key, i, child, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    children.emplace_back(child, length);
  }
  RegCloseKey(key);
  for (const std::u16string& child : children) dump(path + u"\\" + child, out);
}

// The versioned ProgID is a sibling of the plain one, not a child, so it needs its own dump. Type
// library keys are left out here and checked separately by the tests.
KeyDump keysOf(const ExpectedClass& entry) {
  KeyDump out;
  const std::u16string progId = kvcom::fromUtf8(entry.progId);
  dump(progId + u".1", out);
  dump(progId, out);
  dump(u"CLSID\\" + kvcom::fromUtf8(entry.clsid), out);
  return out;
}

KeyDump expectedKeysOf(const ExpectedClass& entry) {
  const std::string p = entry.progId;
  const std::string c = std::string("CLSID\\") + entry.clsid;
  // The registry must hold the full path, so a relative library path is resolved against the
  // current folder before comparing.
  const std::string path = std::filesystem::absolute(entry.library).string();
  // A key listed without a "|" line, such as Programmable or Control, must hold no value at all.
  // CurVer and the class's ProgID name the ".1" form; VersionIndependentProgID names the plain
  // one.
  KeyDump out = {
      p + ".1",
      p + ".1|=" + entry.description,
      p + ".1\\CLSID",
      p + ".1\\CLSID|=" + entry.clsid,
      p,
      p + "|=" + entry.description,
      p + "\\CLSID",
      p + "\\CLSID|=" + entry.clsid,
      p + "\\CurVer",
      p + "\\CurVer|=" + p + ".1",
      c,
      c + "|=" + entry.classDescription,
      c + "\\ProgID",
      c + "\\ProgID|=" + p + ".1",
      c + "\\VersionIndependentProgID",
      c + "\\VersionIndependentProgID|=" + p,
      c + "\\Programmable",
      c + "\\InprocServer32",
      c + "\\InprocServer32|=" + path,
      c + "\\InprocServer32|ThreadingModel=Apartment",
      c + "\\Control",
      c + "\\ToolboxBitmap32",
      c + "\\ToolboxBitmap32|=" + path + ", " + std::to_string(entry.bitmap),
      c + "\\MiscStatus",
      c + "\\MiscStatus|=0",
      c + "\\MiscStatus\\1",
      c + "\\MiscStatus\\1|=" + std::to_string(entry.miscStatus),
      c + "\\TypeLib",
      c + "\\TypeLib|=" + entry.libid,
      c + "\\Version",
      c + "\\Version|=1.0",
  };
  if (entry.insertableUnderProgId) out.insert(p + ".1\\Insertable");
  if (entry.insertableUnderClass) out.insert(c + "\\Insertable");
  return out;
}

using ServerFunction = HRESULT (*)();

// Keeps every library loaded for the life of the test program, as a host that never frees them
// does, so that the tests' own loads find them attached.
class LoadedLibraries : public testing::Environment {
 public:
  void SetUp() override {
    // Nothing balances these loads, so the FreeLibrary calls in the tests never drop the last
    // reference.
    for (const char* library : kLibraries) ASSERT_NE(0u, LoadLibraryA(library)) << library;
  }
};
// The initializer registers the environment before the tests start. googletest owns the object and
// deletes it, so it must not be deleted here.
const testing::Environment* const kLoadedLibraries = testing::AddGlobalTestEnvironment(new LoadedLibraries);

// Gives each test a registry folder of its own and an initialized apartment. Registrations do not
// carry over, so a test registers what it needs itself.
class RegistrationTest : public testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    for (int attempt = 0; attempt < 100 && registryDir.empty(); ++attempt) {
      const auto candidate = std::filesystem::temp_directory_path() / ("reg_test_" + std::to_string(random()));
      // create_directory returns false for a folder that already exists, so a name taken by
      // another run is skipped and a new number tried.
      if (std::filesystem::create_directory(candidate)) registryDir = candidate;
    }
    ASSERT_FALSE(registryDir.empty());
    kvtest::resetRegistry(registryDir.string());
    // The classes register as Apartment, so in a single-threaded apartment their controls live on
    // the test's own thread and are called without a proxy.
    ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  }
  void TearDown() override {
    // Has to come before CoUninitialize, as it needs COM to be running.
    CoFreeUnusedLibraries();
    CoUninitialize();
    kvtest::resetRegistry(registryDir.string());
    // Comes last, once the registry has been reset.
    std::filesystem::remove_all(registryDir);
  }

  // Loads `library`, runs its export `name` and frees it again.
  static HRESULT runExport(const char* library, const char* name) {
    const HMODULE module = LoadLibraryA(library);
    // Two error codes keep a library that does not load apart from one that lacks the export.
    if (module == 0) return CO_E_DLLNOTFOUND;
    const auto function = reinterpret_cast<ServerFunction>(GetProcAddress(module, name));
    const HRESULT hr = function == nullptr ? CO_E_ERRORINDLL : function();
    // The export has to run before this, since its address is valid only while the library is
    // loaded.
    FreeLibrary(module);
    return hr;
  }

 private:
  std::filesystem::path registryDir;
};

TEST_F(RegistrationTest, WritesExactlyTheKeysOfTheTable) {
  // All libraries register before the first comparison, so a library that wrote into another's
  // class would be noticed.
  for (const char* library : kLibraries) ASSERT_EQ(S_OK, runExport(library, "DllRegisterServer")) << library;
  for (const ExpectedClass& entry : kTable) {
    SCOPED_TRACE(entry.progId);
    // Comparing sets catches surplus keys as well as missing ones.
    EXPECT_EQ(expectedKeysOf(entry), keysOf(entry));
    // For the type library it is enough that something stands beneath its key; the details are not
    // compared.
    EXPECT_TRUE(kvcom::hasSubKeys(HKEY_CLASSES_ROOT, u"TypeLib\\" + kvcom::fromUtf8(entry.libid)));
  }
}

TEST_F(RegistrationTest, SecondRegistrationReplacesTheClassKeyWhole) {
  for (const char* library : kLibraries) ASSERT_EQ(S_OK, runExport(library, "DllRegisterServer")) << library;
  for (const ExpectedClass& entry : kTable) {
    // Control has no subkeys in the table. A registration that only overwrote its own values would
    // leave this one behind, and it would appear as surplus in the comparison below.
    const std::u16string stale = u"CLSID\\" + kvcom::fromUtf8(entry.clsid) + u"\\Control\\Stale";
    ASSERT_EQ(ERROR_SUCCESS, kvcom::writeRegistryText(HKEY_CLASSES_ROOT, stale, u"left over"));
  }
  for (const char* library : kLibraries) ASSERT_EQ(S_OK, runExport(library, "DllRegisterServer")) << library;
  for (const ExpectedClass& entry : kTable) {
    SCOPED_TRACE(entry.progId);
    EXPECT_EQ(expectedKeysOf(entry), keysOf(entry));
  }
}

TEST_F(RegistrationTest, UnregistrationRemovesTheClassesAndKeepsTheClassRoot) {
  for (const char* library : kLibraries) ASSERT_EQ(S_OK, runExport(library, "DllRegisterServer")) << library;
  // A class of no library here. It shows that unregistering removes single classes and not
  // everything beneath CLSID.
  ASSERT_EQ(ERROR_SUCCESS, kvcom::writeRegistryText(HKEY_CLASSES_ROOT, u"CLSID\\{00000000-0000-0000-0000-000000000001}",
                                                    u"another class"));
  // EXPECT lets the loop go on after a failure, so every library gets its turn and is reported by
  // name.
  for (const char* library : kLibraries) EXPECT_EQ(S_OK, runExport(library, "DllUnregisterServer")) << library;
  for (const ExpectedClass& entry : kTable) {
    SCOPED_TRACE(entry.progId);
    EXPECT_TRUE(keysOf(entry).empty());
    EXPECT_FALSE(kvcom::hasSubKeys(HKEY_CLASSES_ROOT, u"TypeLib\\" + kvcom::fromUtf8(entry.libid)));
  }
  EXPECT_TRUE(kvcom::readRegistryText(HKEY_CLASSES_ROOT, u"CLSID\\{00000000-0000-0000-0000-000000000001}"));
}

TEST_F(RegistrationTest, LibraryCannotUnloadWhileAControlLives) {
  for (const ExpectedClass& entry : kTable) {
    SCOPED_TRACE(entry.progId);
    ASSERT_EQ(S_OK, runExport(entry.library, "DllRegisterServer"));
    CLSID clsid = CLSID_NULL;
    // Finding the class through its ProgID, instead of taking the table's CLSID, also puts the
    // keys just written to use.
    ASSERT_EQ(S_OK, CLSIDFromProgID(kvcom::fromUtf8(entry.progId).c_str(), &clsid));
    IUnknown* control = nullptr;
    ASSERT_EQ(S_OK,
              CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&control)));
    const HMODULE module = LoadLibraryA(entry.library);
    const auto canUnloadNow = reinterpret_cast<ServerFunction>(GetProcAddress(module, "DllCanUnloadNow"));
    ASSERT_NE(nullptr, canUnloadNow);
    // The live control must hold the library. Once it is released the answer has to turn to S_OK,
    // so nothing else, such as a class object left over from creation, may still count as in use.
    EXPECT_EQ(S_FALSE, canUnloadNow());
    control->Release();
    EXPECT_EQ(S_OK, canUnloadNow());
    FreeLibrary(module);
  }
}

TEST_F(RegistrationTest, ClassObjectOnlyForTheLibrarysOwnClasses) {
  using GetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);
  // This CLSID is in no row of the table. No registration is needed, because the test asks the
  // export directly.
  constexpr CLSID kForeign = kvcom::guidOf("{5D0C3A10-7E41-4C8B-9A55-31B6E2F4A8FF}");
  for (const ExpectedClass& entry : kTable) {
    SCOPED_TRACE(entry.progId);
    const HMODULE module = LoadLibraryA(entry.library);
    const auto getClassObject = reinterpret_cast<GetClassObject>(GetProcAddress(module, "DllGetClassObject"));
    ASSERT_NE(nullptr, getClassObject);
    // A non-null start value proves that a refusal sets the pointer to null and does not just
    // leave it alone.
    void* factory = reinterpret_cast<void*>(1);
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, getClassObject(kForeign, IID_IClassFactory, &factory));
    EXPECT_EQ(nullptr, factory);
    CLSID clsid = CLSID_NULL;
    ASSERT_EQ(S_OK, CLSIDFromString(kvcom::fromUtf8(entry.clsid).c_str(), &clsid));
    ASSERT_EQ(S_OK, getClassObject(clsid, IID_IClassFactory, &factory));
    // The factory is released while its library is still held, as its code lives there.
    static_cast<IClassFactory*>(factory)->Release();
    FreeLibrary(module);
  }
}

TEST_F(RegistrationTest, EachLibraryCarriesItsNameAndTypeLibrary) {
  const struct {
    const char* library;
    const char16_t* name;
    const char* libid;
  } cases[] = {
      {KV_PICTOR_LIBRARY, u"Pictor", "{7230A7E1-E0FF-11D2-AB0D-00600872C2CE}"},
      {KV_MOSAIC_LIBRARY, u"Mosaic", "{BFA840D1-0EB2-11D4-AD20-00600872C2CE}"},
      {KV_SONAR_LIBRARY, u"Sonar", "{FD291BDF-E161-444B-A24D-0A5C31564EE6}"},
      {KV_ARCHIVIST_LIBRARY, u"Archivist", "{4F07BC94-B76E-48ED-A894-8E38C64A00B8}"},
      {KV_CHRONOS_LIBRARY, u"Chronos", "{A51776BE-66EF-4794-A771-C8AC7F440D08}"},
      {KV_HERALD_LIBRARY, u"Herald", "{8AC6B280-C4C3-44D1-8DC4-5C161851CC33}"},
      {KV_VAULT_LIBRARY, u"Vault", "{789004A8-53AE-4573-AE29-5613BC91FD0A}"},
      {KV_LIAISON_LIBRARY, u"Liaison", "{FF14350D-E72A-46C6-A031-27B364BAAD5E}"},
      {KV_QUARTERMASTER_LIBRARY, u"Quartermaster", "{C8BF59DA-D769-4A15-837C-758203D772EC}"},
      {KV_OUTPOST_LIBRARY, u"Outpost", "{A71524BC-50F5-4A9A-B575-E3EB074A72DC}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.library);
    const HMODULE module = LoadLibraryA(c.library);
    ASSERT_NE(0u, module);
    WCHAR name[64] = {};
    // LoadStringW returns the number of characters without the terminator, so 6 for "Pictor".
    // String 100 must hold the library's name.
    EXPECT_EQ(static_cast<int>(std::u16string(c.name).size()), LoadStringW(module, 100, name, 64));
    EXPECT_EQ(std::u16string(c.name), name);
    ITypeLib* lib = nullptr;
    // Reads the type library out of the library file itself, so this test works without
    // registering anything.
    ASSERT_EQ(S_OK, LoadTypeLib(kvcom::fromUtf8(c.library).c_str(), &lib));
    TLIBATTR* attr = nullptr;
    ASSERT_EQ(S_OK, lib->GetLibAttr(&attr));
    EXPECT_EQ(c.libid, kvcom::toUtf8(kvcom::guidText(attr->guid)));
    // Major 1 and minor 0 agree with the "1.0" expected under each class's Version key.
    EXPECT_EQ(1, attr->wMajorVerNum);
    EXPECT_EQ(0, attr->wMinorVerNum);
    // The attributes belong to the type library and go back through it, so this must precede its
    // Release.
    lib->ReleaseTLibAttr(attr);
    lib->Release();
    FreeLibrary(module);
  }
}

}  // namespace
