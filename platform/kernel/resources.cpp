// resources.cpp - the per-module resource tables.
#include "platform/kernel/resources.h"

#include <mutex>
#include <string>
#include <vector>

#include "platform/kernel/base/lasterror.h"
#include "platform/kernel/base/winerror.h"
#include "platform/kernel/text/widetext.h"

namespace {

// Keeps one table of resources per module and finds entries by type and name. Registration turns
// each identifier into a number or a lower-case text and gives the table a serial; a look-up does
// the same to its arguments, then returns a handle packed from the serial and the entry's
// position. Loading and sizing unpack that handle again and check it against the module. One mutex
// guards the tables, and it is not recursive, so functions that call one another must not hold it
// across the call.
constexpr DWORD kIndexBits = 12;
// With 12 bits this is 4095, used both as the limit on entries and as the mask for a handle's
// position. Positions start at 1, so a valid handle is never 0.
constexpr size_t kMostPerModule = (size_t{1} << kIndexBits) - 1;

// A type or a name: a number, or a text in lower case.
struct ResourceId {
  // Stays 0 when the identifier is a text, while a number leaves `text` empty; comparing both
  // fields therefore compares the identifier.
  WORD number = 0;
  std::string text;

  bool operator==(const ResourceId&) const = default;
};

// Works on ASCII alone, whatever the locale, and leaves the bytes of multi-byte UTF-8 characters
// untouched.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

ResourceId idOf(LPCSTR id) {
  // A pointer value below 0x10000 is the number itself and must not be dereferenced.
  if (IS_INTRESOURCE(id)) return {static_cast<WORD>(reinterpret_cast<uintptr_t>(id)), {}};
  std::string text(id);
  for (char& c : text) c = lowerAscii(c);
  return {0, text};
}

ResourceId idOf(const KvResourceName& id) { return id.text == nullptr ? ResourceId{id.number, {}} : idOf(id.text); }

ResourceId idOf(LPCWSTR id) {
  if (IS_INTRESOURCE(id)) return {static_cast<WORD>(reinterpret_cast<uintptr_t>(id)), {}};
  // Going through UTF-8 gives wide and narrow look-ups the same stored form and the same ASCII
  // case folding.
  return idOf(kvkernel::utf8FromUtf16(id).c_str());
}

struct Resource {
  ResourceId type;
  ResourceId name;
  // Points at the bytes given at registration; they are not copied.
  const void* data;
  DWORD size;
};

struct ModuleResources {
  HMODULE module;
  // Distinguishes this registration from earlier ones for the same module, so handles found before
  // a replacement no longer match.
  DWORD serial;
  std::vector<Resource> resources;
};

struct ResourceTables {
  std::mutex mutex;
  std::vector<ModuleResources> modules;
  DWORD nextSerial = 1;
};

ResourceTables& tables() {
  static ResourceTables* const state = new ResourceTables;  // modules may go during exit
  return *state;
}

// The resource of `handle` in `module`. REQUIRES: the tables' lock.
const Resource* resourceOf(HMODULE module, HRSRC handle) {
  // Undoes the packing in find(): handle 0x3002 is serial 3, position 2, and so resources[1].
  const DWORD serial = handle >> kIndexBits;
  const DWORD index = handle & kMostPerModule;
  for (const ModuleResources& entry : tables().modules)
    if (entry.module == module && entry.serial == serial && index >= 1 && index <= entry.resources.size())
      return &entry.resources[index - 1];
  return nullptr;
}

// Handles are built as serial << 12 | position, for example (3 << 12) | 2 = 0x3002. If entries
// share a type and name, the first registered wins.
HRSRC find(HMODULE module, const ResourceId& name, const ResourceId& type) {
  std::lock_guard hold(tables().mutex);
  // Remembers whether the type matched at all, which decides between the two errors at the end.
  bool typeSeen = false;
  for (const ModuleResources& entry : tables().modules) {
    if (entry.module != module) continue;
    for (size_t i = 0; i < entry.resources.size(); ++i) {
      if (!(entry.resources[i].type == type)) continue;
      typeSeen = true;
      if (entry.resources[i].name == name) return (entry.serial << kIndexBits) | static_cast<DWORD>(i + 1);
    }
  }
  SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
  return 0;
}

// The text of STRING `id`, or false.
bool stringOf(HINSTANCE instance, UINT id, std::u16string_view& text) {
  // Larger ids would be cut to 16 bits below and find the wrong string: 0x10005 would become 5.
  if (id > 0xFFFF) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return false;
  }
  // FindResourceA takes the tables' lock itself, so it has to run before the lock is taken here.
  // The handle is then resolved again, since the module may have been revoked in between.
  const HRSRC handle = FindResourceA(instance, MAKEINTRESOURCEA(static_cast<WORD>(id)), RT_STRING);
  if (handle == 0) return false;
  std::lock_guard hold(tables().mutex);
  const Resource* const resource = resourceOf(instance, handle);
  if (resource == nullptr) {  // the module's resources went since the look-up
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return false;
  }
  // The size is in bytes, so 10 bytes make 5 code units. The view points into the module's data
  // and holds no terminator.
  text = std::u16string_view(static_cast<const char16_t*>(resource->data), resource->size / sizeof(char16_t));
  return true;
}

}  // namespace

BOOL kvRegisterModuleResources(HMODULE module, const KvResourceEntry* entries, size_t count) {
  if (module == 0 || (entries == nullptr && count != 0) || count > kMostPerModule) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The new table is built before the lock is taken, so converting the identifiers does not hold
  // up other threads.
  ModuleResources added{module, 0, {}};
  for (size_t i = 0; i < count; ++i)
    added.resources.push_back({idOf(entries[i].type), idOf(entries[i].name), entries[i].data, entries[i].size});
  std::lock_guard hold(tables().mutex);
  std::erase_if(tables().modules, [module](const ModuleResources& entry) { return entry.module == module; });
  // Keeps the low 20 bits, those left beside the 12 position bits, so the shift in find() loses
  // nothing. Serials repeat after 1048576 registrations.
  added.serial = tables().nextSerial++ & ((1u << (32 - kIndexBits)) - 1);
  tables().modules.push_back(std::move(added));
  return TRUE;
}

void kvRevokeModuleResources(HMODULE module) {
  std::lock_guard hold(tables().mutex);
  std::erase_if(tables().modules, [module](const ModuleResources& entry) { return entry.module == module; });
}

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
  if (name == nullptr || type == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return find(module, idOf(name), idOf(type));
}

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
  if (name == nullptr || type == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return find(module, idOf(name), idOf(type));
}

HGLOBAL LoadResource(HMODULE module, HRSRC handle) {
  std::lock_guard hold(tables().mutex);
  const Resource* const resource = resourceOf(module, handle);
  if (resource == nullptr) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  return const_cast<void*>(resource->data);
}

// LoadResource already returns the address of the data, so there is nothing left to do.
LPVOID LockResource(HGLOBAL loaded) { return loaded; }

DWORD SizeofResource(HMODULE module, HRSRC handle) {
  std::lock_guard hold(tables().mutex);
  const Resource* const resource = resourceOf(module, handle);
  if (resource == nullptr) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return 0;
  }
  return resource->size;
}

int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int size) {
  std::u16string_view text;
  if (buffer == nullptr || size < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!stringOf(instance, id, text)) return 0;
  // Here `buffer` is really the address of a pointer variable. The text it receives is not
  // terminated, so the caller must use the returned length.
  if (size == 0) {
    *reinterpret_cast<LPCWSTR*>(buffer) = text.data();
    return static_cast<int>(text.size());
  }
  // Leaves room for the terminator: with size 5, a text of 9 units is cut to 4.
  const size_t count = std::min(text.size(), static_cast<size_t>(size - 1));
  text.copy(buffer, count);
  buffer[count] = u'\0';
  return static_cast<int>(count);
}

int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size) {
  std::u16string_view text;
  if (buffer == nullptr || size <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!stringOf(instance, id, text)) return 0;
  const size_t count = std::min(text.size(), static_cast<size_t>(size - 1));
  // Works per UTF-16 unit, so a character stored as a surrogate pair becomes two question marks.
  for (size_t i = 0; i < count; ++i) buffer[i] = text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
  buffer[count] = '\0';
  return static_cast<int>(count);
}

void kvkernel::forEachResourceOf(LPCSTR type, LPCSTR name, void (*visit)(void*, HMODULE, const void*, DWORD),
                                 void* context) {
  // Both identifiers are converted once, before the lock, into the form the tables store.
  const ResourceId wantedType = idOf(type);
  const ResourceId wantedName = idOf(name);
  std::lock_guard hold(tables().mutex);
  for (const ModuleResources& entry : tables().modules)
    for (const Resource& resource : entry.resources)
      if (resource.type == wantedType && resource.name == wantedName)
        visit(context, entry.module, resource.data, resource.size);
}
