/*
 * Swaps the seam's entries in os:: for functions that answer from a test's interface table and log
 * each call into DeviceStack::calls. The constructor publishes the stack and its State through two
 * file-level pointers, which every free function reads via Stack() and StateOf(). Control follows
 * the order the code under test uses: LoadLibraryA hands back kModule, GetProcAddress resolves
 * HidD exports from kExports, the SetupDi calls enumerate present rows and hand out their paths,
 * CreateFileA turns a path into a handle, and transfers consult the row behind that handle. Set
 * and handle values come from ever-growing counters and live in maps where closing marks an entry
 * rather than erasing it.
 */
#include "FakeDevices.h"

#include "Os.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace fake {
namespace {

// Set by the live DeviceStack's constructor and cleared by its destructor; the fakes assume a
// stack exists whenever they run.
DeviceStack* g_stack = nullptr;

// The HID interface class, as the real HidD_GetHidGuid answers it.
const GUID kHidGuid = {0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};

// The stack's own module, sets and handles: values that no real handle of a test process takes, and
// never reused, so that a stale handle is recognised.
const HMODULE kModule = reinterpret_cast<HMODULE>(static_cast<ULONG_PTR>(0x4C000000));
// Each new set or handle is taken from a counter that steps by 4, so values only grow and a closed
// one is never handed out again while the stack lives.
constexpr ULONG_PTR kFirstSet = 0x4D000000;
constexpr ULONG_PTR kFirstHandle = 0x4E000000;

// Compares the whole GUID bytewise; a null pointer counts as not HID instead of being
// dereferenced.
bool IsHidGuid(const GUID* guid) {
    return guid != nullptr && std::memcmp(guid, &kHidGuid, sizeof(GUID)) == 0;
}

// Snapshots the caller's buffer at call time, so the record keeps the bytes after the caller
// reuses the buffer; a null buffer gives an empty vector whatever the length.
std::vector<unsigned char> Copy(const void* buffer, DWORD length) {
    if (buffer == nullptr) {
        return {};
    }
    const unsigned char* bytes = static_cast<const unsigned char*>(buffer);
    return std::vector<unsigned char>(bytes, bytes + length);
}

// Declared ahead because State's Replace members take their addresses before the definitions
// below.
HMODULE WINAPI FakeLoadLibraryA(LPCSTR name);
FARPROC WINAPI FakeGetProcAddress(HMODULE module, LPCSTR name);
BOOL WINAPI FakeFreeLibrary(HMODULE module);
HDEVINFO WINAPI FakeSetupDiGetClassDevsA(const GUID* guid, PCSTR enumerator, HWND parent, DWORD flags);
BOOL WINAPI FakeSetupDiEnumDeviceInterfaces(HDEVINFO set, PSP_DEVINFO_DATA deviceInfo, const GUID* guid,
                                            DWORD index, PSP_DEVICE_INTERFACE_DATA data);
BOOL WINAPI FakeSetupDiGetDeviceInterfaceDetailA(HDEVINFO set, PSP_DEVICE_INTERFACE_DATA data,
                                                 PSP_DEVICE_INTERFACE_DETAIL_DATA_A detail, DWORD size,
                                                 PDWORD requiredSize, PSP_DEVINFO_DATA deviceInfo);
BOOL WINAPI FakeSetupDiDestroyDeviceInfoList(HDEVINFO set);
HANDLE WINAPI FakeCreateFileA(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                              DWORD disposition, DWORD flags, HANDLE templateFile);
BOOL WINAPI FakeWriteFile(HANDLE handle, LPCVOID buffer, DWORD length, LPDWORD written,
                          LPOVERLAPPED overlapped);
BOOL WINAPI FakeReadFile(HANDLE handle, LPVOID buffer, DWORD length, LPDWORD read, LPOVERLAPPED overlapped);
BOOL WINAPI FakeCloseHandle(HANDLE handle);

} // namespace

// Holds every piece of mutable bookkeeping of one stack: the captured real entries, the
// replacements that last as long as it does, and the maps of sets and handles.
struct DeviceStack::State {
    // What the seam held before, for everything that is not the stack's own.
    decltype(os::LoadLibraryA) realLoadLibraryA = os::LoadLibraryA;
    decltype(os::GetProcAddress) realGetProcAddress = os::GetProcAddress;
    decltype(os::FreeLibrary) realFreeLibrary = os::FreeLibrary;
    decltype(os::WriteFile) realWriteFile = os::WriteFile;
    decltype(os::ReadFile) realReadFile = os::ReadFile;
    decltype(os::CloseHandle) realCloseHandle = os::CloseHandle;

    // Only the six entries with a real copy above ever pass calls on; the SetupDi and CreateFileA
    // fakes answer everything themselves.
    os::Replace<decltype(os::LoadLibraryA)> loadLibraryA{os::LoadLibraryA, &FakeLoadLibraryA};
    os::Replace<decltype(os::GetProcAddress)> getProcAddress{os::GetProcAddress, &FakeGetProcAddress};
    os::Replace<decltype(os::FreeLibrary)> freeLibrary{os::FreeLibrary, &FakeFreeLibrary};
    os::Replace<decltype(os::SetupDiGetClassDevsA)> getClassDevs{os::SetupDiGetClassDevsA,
                                                                 &FakeSetupDiGetClassDevsA};
    os::Replace<decltype(os::SetupDiEnumDeviceInterfaces)> enumInterfaces{os::SetupDiEnumDeviceInterfaces,
                                                                          &FakeSetupDiEnumDeviceInterfaces};
    os::Replace<decltype(os::SetupDiGetDeviceInterfaceDetailA)> getDetail{
        os::SetupDiGetDeviceInterfaceDetailA, &FakeSetupDiGetDeviceInterfaceDetailA};
    os::Replace<decltype(os::SetupDiDestroyDeviceInfoList)> destroySet{os::SetupDiDestroyDeviceInfoList,
                                                                       &FakeSetupDiDestroyDeviceInfoList};
    os::Replace<decltype(os::CreateFileA)> createFile{os::CreateFileA, &FakeCreateFileA};
    os::Replace<decltype(os::WriteFile)> writeFile{os::WriteFile, &FakeWriteFile};
    os::Replace<decltype(os::ReadFile)> readFile{os::ReadFile, &FakeReadFile};
    os::Replace<decltype(os::CloseHandle)> closeHandle{os::CloseHandle, &FakeCloseHandle};

    // One CreateFileA result: the row it opened, the access it was opened with (TransferTarget
    // checks a transfer against it), and whether CloseHandle has run on it.
    struct HandleEntry {
        int row;
        DWORD access;
        bool open;
        // Opened before the row's lamp was plugged in again: it reaches no device.
        bool stale = false;
    };
    // enumeratesHid is fixed when the set is made; a set built with other flags or another GUID
    // stays valid and destroyable but enumerates nothing.
    struct SetEntry {
        bool open;
        bool enumeratesHid;
    };
    // Keyed by value, which grows with every new one: iteration follows the order handed out.
    std::map<HANDLE, HandleEntry> handles;
    std::map<HANDLE, SetEntry> sets;
    ULONG_PTR nextHandle = kFirstHandle;
    ULONG_PTR nextSet = kFirstSet;
    // Kept as two counts rather than one balance so GetProcAddress and FreeLibrary can tell when
    // every load has been freed (equal counts); LoadedModules reports the difference.
    int loads = 0;
    int frees = 0;
    int strayCloses = 0;

    // The open handle entry of a present interface, or null.
    HandleEntry* LiveHandle(DeviceStack& stack, HANDLE handle) {
        // Live means known, open, not made stale by Replug, and on a row present now; the row is
        // looked up with at(), so it must still be within the table.
        auto found = handles.find(handle);
        if (found == handles.end() || !found->second.open || found->second.stale ||
            !stack.interfaces.at(static_cast<std::size_t>(found->second.row)).present) {
            return nullptr;
        }
        return &found->second;
    }
    // Ignores staleness and presence, unlike LiveHandle; TransferTarget uses the difference to
    // tell an open handle on a gone device from an unknown or closed one.
    bool IsOpen(HANDLE handle) const {
        auto found = handles.find(handle);
        return found != handles.end() && found->second.open;
    }
    // Fills the records' interfaceIndex: -1 for a value the stack never handed out, and still the
    // row for a closed handle.
    int RowOf(HANDLE handle) const {
        auto found = handles.find(handle);
        return found == handles.end() ? -1 : found->second.row;
    }
};

namespace {

DeviceStack& Stack() {
    return *g_stack;
}
DeviceStack::State& StateOf();

// Returns a reference so the caller can fill fields after; it stays valid only until the next
// push_back into calls, so each fake finishes its record before another is made.
Call& Record(Fn fn) {
    Call call;
    call.fn = fn;
    Stack().calls.push_back(call);
    return Stack().calls.back();
}

// The row that the index-th enumerated interface stands for, or -1.
int EnumeratedRow(DWORD index) {
    // Counts only present rows: with row 0 absent and rows 1 and 2 present, index 0 gives row 1,
    // index 1 gives row 2, and index 2 gives -1, which the caller turns into ERROR_NO_MORE_ITEMS.
    DWORD seen = 0;
    for (std::size_t row = 0; row < Stack().interfaces.size(); ++row) {
        if (Stack().interfaces[row].present && seen++ == index) {
            return static_cast<int>(row);
        }
    }
    return -1;
}

// Compares the exact path text of every row, present or not, case included; the first matching row
// wins.
int RowOfPath(const char* path) {
    for (std::size_t row = 0; row < Stack().interfaces.size(); ++row) {
        if (Stack().PathOf(static_cast<int>(row)) == path) {
            return static_cast<int>(row);
        }
    }
    return -1;
}

// Lets a fake set the last error and return FALSE in one statement.
BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// Writes the same GUID IsHidGuid compares against, so code that passes this result on is recorded
// with hidGuid true.
void WINAPI FakeHidD_GetHidGuid(LPGUID guid) {
    Record(Fn::HidD_GetHidGuid);
    *guid = kHidGuid;
}

// Size is recorded before the handle check, so a test sees what the caller set even when the call
// fails; a dead handle leaves the ids untouched.
BOOLEAN WINAPI FakeHidD_GetAttributes(HANDLE handle, PHIDD_ATTRIBUTES attributes) {
    Call& call = Record(Fn::HidD_GetAttributes);
    call.handle = handle;
    call.interfaceIndex = StateOf().RowOf(handle);
    call.recordSize = attributes->Size;
    if (StateOf().LiveHandle(Stack(), handle) == nullptr) {
        return FALSE;
    }
    // interfaceIndex is a valid row here because LiveHandle just found the handle.
    const Interface& row = Stack().interfaces[static_cast<std::size_t>(call.interfaceIndex)];
    attributes->VendorID = row.vendorId;
    attributes->ProductID = row.productId;
    attributes->VersionNumber = 0x0100;
    return row.attributesReadable ? TRUE : FALSE;
}

// Shared by both feature calls: the record holds the buffer as passed, and the buffer is never
// written, so a GetFeature reads nothing back.
BOOLEAN Feature(Fn fn, HANDLE handle, PVOID buffer, ULONG length) {
    Call& call = Record(fn);
    call.handle = handle;
    call.interfaceIndex = StateOf().RowOf(handle);
    call.buffer = buffer;
    call.length = length;
    call.bytes = Copy(buffer, length);
    if (StateOf().LiveHandle(Stack(), handle) == nullptr) {
        return FALSE;
    }
    return Stack().interfaces[static_cast<std::size_t>(call.interfaceIndex)].featureResult;
}

BOOLEAN WINAPI FakeHidD_GetFeature(HANDLE handle, PVOID buffer, ULONG length) {
    return Feature(Fn::HidD_GetFeature, handle, buffer, length);
}

BOOLEAN WINAPI FakeHidD_SetFeature(HANDLE handle, PVOID buffer, ULONG length) {
    return Feature(Fn::HidD_SetFeature, handle, buffer, length);
}

// Always fails and leaves the buffer unwritten; only the handle is recorded.
BOOLEAN WINAPI FakeHidD_GetManufacturerString(HANDLE handle, PVOID, ULONG) {
    Record(Fn::HidD_GetManufacturerString).handle = handle;
    return FALSE;
}

BOOLEAN WINAPI FakeHidD_GetProductString(HANDLE handle, PVOID, ULONG) {
    Record(Fn::HidD_GetProductString).handle = handle;
    return FALSE;
}

// Casts through a plain function pointer first so each differently typed fake fits the FARPROC
// column; callers of GetProcAddress cast back to the real type.
template <class Fn> FARPROC AsProc(Fn function) {
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}

struct Export {
    const char* name;
    FARPROC address;
};

// The names GetProcAddress can answer for kModule; a name not here fails with
// ERROR_PROC_NOT_FOUND, and missingFunctions can hide one that is here.
const Export kExports[] = {
    {"HidD_GetHidGuid", AsProc(&FakeHidD_GetHidGuid)},
    {"HidD_GetAttributes", AsProc(&FakeHidD_GetAttributes)},
    {"HidD_GetFeature", AsProc(&FakeHidD_GetFeature)},
    {"HidD_SetFeature", AsProc(&FakeHidD_SetFeature)},
    {"HidD_GetManufacturerString", AsProc(&FakeHidD_GetManufacturerString)},
    {"HidD_GetProductString", AsProc(&FakeHidD_GetProductString)},
};

// Only HID.DLL or HID, compared without case, is faked; any other name, null included, goes to the
// real function and its result is recorded.
HMODULE WINAPI FakeLoadLibraryA(LPCSTR name) {
    Call& call = Record(Fn::LoadLibraryA);
    call.name = name != nullptr ? name : "";
    if (name == nullptr || (_stricmp(name, "HID.DLL") != 0 && _stricmp(name, "HID") != 0)) {
        call.handle = StateOf().realLoadLibraryA(name);
        return static_cast<HMODULE>(call.handle);
    }
    // A refused load is not counted, so LoadedModules stays unchanged.
    if (!Stack().libraryLoads) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // Every successful load returns the same kModule and bumps loads, so two loads need two frees
    // before LoadedModules is 0.
    ++StateOf().loads;
    call.handle = kModule;
    return kModule;
}

FARPROC WINAPI FakeGetProcAddress(HMODULE module, LPCSTR name) {
    Call& call = Record(Fn::GetProcAddress);
    call.handle = module;
    // A name whose high bits are zero is an ordinal.
    const bool byName = (reinterpret_cast<ULONG_PTR>(name) >> 16) != 0;
    // Ordinals are recorded as '#' and the number, e.g. ordinal 5 becomes #5.
    call.name = byName ? name : "#" + std::to_string(reinterpret_cast<ULONG_PTR>(name));
    // Other modules pass through, whether or not kModule is still loaded.
    if (module != kModule) {
        return StateOf().realGetProcAddress(module, name);
    }
    // Ordinals never resolve, and once every load has been freed (loads equal frees) names no
    // longer resolve either.
    if (!byName || StateOf().loads == StateOf().frees) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    // missingFunctions is checked before kExports, so listing an exported name hides it.
    for (const std::string& missing : Stack().missingFunctions) {
        if (missing == name) {
            SetLastError(ERROR_PROC_NOT_FOUND);
            return nullptr;
        }
    }
    for (const Export& entry : kExports) {
        if (std::strcmp(entry.name, name) == 0) {
            return entry.address;
        }
    }
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}

// A free with nothing left loaded fails with ERROR_INVALID_HANDLE and leaves the counts alone, so
// frees never exceed loads.
BOOL WINAPI FakeFreeLibrary(HMODULE module) {
    Record(Fn::FreeLibrary).handle = module;
    if (module != kModule) {
        return StateOf().realFreeLibrary(module);
    }
    if (StateOf().loads == StateOf().frees) {
        return Fail(ERROR_INVALID_HANDLE);
    }
    ++StateOf().frees;
    return TRUE;
}

HDEVINFO WINAPI FakeSetupDiGetClassDevsA(const GUID* guid, PCSTR enumerator, HWND parent, DWORD flags) {
    Call& call = Record(Fn::SetupDiGetClassDevsA);
    call.flags = flags;
    call.hidGuid = IsHidGuid(guid);
    call.extraArgument = enumerator != nullptr || parent != nullptr;
    // With deviceSetValid false no entry is added, so OpenDeviceSets stays unchanged.
    if (!Stack().deviceSetValid) {
        SetLastError(ERROR_INVALID_PARAMETER);
        call.handle = INVALID_HANDLE_VALUE;
        return INVALID_HANDLE_VALUE;
    }
    HDEVINFO set = reinterpret_cast<HDEVINFO>(StateOf().nextSet);
    StateOf().nextSet += 4;
    // Only a set of the HID interface class's present interfaces enumerates the table.
    const DWORD wanted = DIGCF_PRESENT | DIGCF_DEVICEINTERFACE;
    // The HID GUID with DIGCF_PRESENT | DIGCF_DEVICEINTERFACE, extra flags allowed, makes an
    // enumerating set; the same GUID without DIGCF_PRESENT makes a set that is open and must be
    // destroyed but enumerates nothing.
    StateOf().sets[set] = {true, call.hidGuid && (flags & wanted) == wanted};
    call.handle = set;
    return set;
}

BOOL WINAPI FakeSetupDiEnumDeviceInterfaces(HDEVINFO set, PSP_DEVINFO_DATA deviceInfo, const GUID* guid,
                                            DWORD index, PSP_DEVICE_INTERFACE_DATA data) {
    Call& call = Record(Fn::SetupDiEnumDeviceInterfaces);
    call.handle = set;
    call.index = index;
    call.hidGuid = IsHidGuid(guid);
    call.extraArgument = deviceInfo != nullptr;
    call.recordSize = data != nullptr ? data->cbSize : 0;
    auto found = StateOf().sets.find(set);
    // The set is checked first, then the record size, so a bad set reports ERROR_INVALID_HANDLE
    // even with a bad record.
    if (found == StateOf().sets.end() || !found->second.open) {
        return Fail(ERROR_INVALID_HANDLE);
    }
    if (data == nullptr || data->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA)) {
        return Fail(ERROR_INVALID_USER_BUFFER);
    }
    // Both the set and this call must name the HID GUID; otherwise every index reports no more
    // items.
    const int row = found->second.enumeratesHid && call.hidGuid ? EnumeratedRow(index) : -1;
    if (row < 0) {
        return Fail(ERROR_NO_MORE_ITEMS);
    }
    call.interfaceIndex = row;
    data->InterfaceClassGuid = kHidGuid;
    data->Flags = SPINT_ACTIVE;
    // Reserved carries row + 1 to the detail query, which rejects 0, so a record the enumeration
    // never filled is refused; row 0 is stored as 1.
    data->Reserved = static_cast<ULONG_PTR>(row) + 1;
    return TRUE;
}

// Follows the two-call pattern: a call with no record asks for the size, and a second with a
// record at least that big gets the path.
BOOL WINAPI FakeSetupDiGetDeviceInterfaceDetailA(HDEVINFO set, PSP_DEVICE_INTERFACE_DATA data,
                                                 PSP_DEVICE_INTERFACE_DETAIL_DATA_A detail, DWORD size,
                                                 PDWORD requiredSize, PSP_DEVINFO_DATA deviceInfo) {
    Call& call = Record(Fn::SetupDiGetDeviceInterfaceDetailA);
    call.handle = set;
    call.length = size;
    call.buffer = detail;
    call.extraArgument = deviceInfo != nullptr;
    // The size field is only read where the record is big enough to hold it.
    if (detail != nullptr && size >= sizeof(DWORD)) {
        call.recordSize = detail->cbSize;
    }
    auto found = StateOf().sets.find(set);
    if (found == StateOf().sets.end() || !found->second.open) {
        return Fail(ERROR_INVALID_HANDLE);
    }
    // Reserved must be a row + 1 within the table; the row's presence is not checked here, so a
    // row unplugged after enumeration still answers.
    if (data == nullptr || data->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA) || data->Reserved == 0 ||
        data->Reserved > Stack().interfaces.size()) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    const int row = static_cast<int>(data->Reserved - 1);
    call.interfaceIndex = row;
    const Interface& entry = Stack().interfaces[static_cast<std::size_t>(row)];
    const std::string path = Stack().PathOf(row);
    const DWORD pathOffset = offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath);
    // DevicePath follows the four-byte cbSize at offset 4, so a 60-character path needs 4 + 60 + 1
    // = 65 bytes.
    const DWORD needed = pathOffset + static_cast<DWORD>(path.size()) + 1;
    // reportedDetailSize lets a test make the size answer differ from the truth; only the success
    // path writes the true size.
    const DWORD reported =
        entry.reportedDetailSize >= 0 ? static_cast<DWORD>(entry.reportedDetailSize) : needed;
    // A null record with a nonzero size is refused; with size 0 it is the size query, which ends
    // in ERROR_INSUFFICIENT_BUFFER even after reporting the size.
    if (detail == nullptr) {
        if (size != 0) {
            return Fail(ERROR_INVALID_USER_BUFFER);
        }
        if (requiredSize != nullptr) {
            *requiredSize = reported;
        }
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    // cbSize must be the structure's size, not the buffer's length.
    if (size < sizeof(DWORD) || detail->cbSize != sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)) {
        return Fail(ERROR_INVALID_USER_BUFFER);
    }
    // Compared with the true size, not the reported one, so a record sized from a smaller
    // reportedDetailSize fails again here.
    if (size < needed) {
        if (requiredSize != nullptr) {
            *requiredSize = reported;
        }
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    // Checked after the sizes, so the size query still answers for a row whose path is not
    // obtainable.
    if (!entry.pathObtainable) {
        return Fail(ERROR_GEN_FAILURE);
    }
    std::memcpy(reinterpret_cast<char*>(detail) + pathOffset, path.c_str(), path.size() + 1);
    if (requiredSize != nullptr) {
        *requiredSize = needed;
    }
    return TRUE;
}

BOOL WINAPI FakeSetupDiDestroyDeviceInfoList(HDEVINFO set) {
    Record(Fn::SetupDiDestroyDeviceInfoList).handle = set;
    auto found = StateOf().sets.find(set);
    if (found == StateOf().sets.end() || !found->second.open) {
        return Fail(ERROR_INVALID_HANDLE);
    }
    // The entry stays, so a second destroy fails with ERROR_INVALID_HANDLE and CloseHandle can
    // still recognise the value as a set.
    found->second.open = false;
    return TRUE;
}

HANDLE WINAPI FakeCreateFileA(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                              DWORD disposition, DWORD flags, HANDLE templateFile) {
    Call& call = Record(Fn::CreateFileA);
    call.name = path != nullptr ? path : "";
    call.access = access;
    call.share = share;
    call.disposition = disposition;
    call.flags = flags;
    call.extraArgument = security != nullptr || templateFile != nullptr;
    call.handle = INVALID_HANDLE_VALUE;
    // Every argument is recorded first; a path of no row, or of a row not present, fails with
    // ERROR_FILE_NOT_FOUND.
    const int row = path != nullptr ? RowOfPath(path) : -1;
    call.interfaceIndex = row;
    if (row < 0 || !Stack().interfaces[static_cast<std::size_t>(row)].present) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    const Interface& entry = Stack().interfaces[static_cast<std::size_t>(row)];
    bool opens = false;
    // Access must equal one of the three values exactly; any other mask, 0 included, is denied
    // with ERROR_ACCESS_DENIED.
    if (access == (GENERIC_READ | GENERIC_WRITE)) {
        opens = entry.opensForReadWrite;
    } else if (access == GENERIC_WRITE) {
        opens = entry.opensForWrite;
    } else if (access == GENERIC_READ) {
        opens = entry.opensForRead;
    }
    if (!opens) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    HANDLE handle = reinterpret_cast<HANDLE>(StateOf().nextHandle);
    StateOf().nextHandle += 4;
    // A new handle starts open and not stale, so one opened after Replug reaches the row while
    // older ones stay stale.
    StateOf().handles[handle] = {row, access, true, false};
    call.handle = handle;
    return handle;
}

// Whether a handle is the stack's business: its own, or one that is no real handle at all.
bool OwnsHandle(HANDLE handle) {
    // A closed handle still counts, since its entry stays in the map; null and
    // INVALID_HANDLE_VALUE never reach the real functions.
    return handle == nullptr || handle == INVALID_HANDLE_VALUE || StateOf().handles.count(handle) != 0;
}

// The call record of a write or read.
Call& RecordTransfer(Fn fn, HANDLE handle, LPCVOID buffer, DWORD length, LPOVERLAPPED overlapped) {
    // The record is made before the ownership check, so transfers passed to the real functions
    // appear in calls too.
    Call& call = Record(fn);
    call.handle = handle;
    call.interfaceIndex = StateOf().RowOf(handle);
    call.buffer = buffer;
    call.length = length;
    call.extraArgument = overlapped != nullptr;
    return call;
}

// The table row that a transfer on one of the stack's handles reaches, or null with the last error
// set: the handle is not open, its interface is gone, or it was not opened with that access.
Interface* TransferTarget(HANDLE handle, DWORD access, int& row) {
    // A read-only handle that is written fails with ERROR_ACCESS_DENIED; an open handle whose row
    // is not present or that is stale fails with ERROR_DEVICE_NOT_CONNECTED; a closed one fails
    // with ERROR_INVALID_HANDLE.
    auto* live = StateOf().LiveHandle(Stack(), handle);
    if (live == nullptr) {
        Fail(StateOf().IsOpen(handle) ? ERROR_DEVICE_NOT_CONNECTED : ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if ((live->access & access) == 0) {
        Fail(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    row = live->row;
    return &Stack().interfaces[static_cast<std::size_t>(live->row)];
}

BOOL WINAPI FakeWriteFile(HANDLE handle, LPCVOID buffer, DWORD length, LPDWORD written,
                          LPOVERLAPPED overlapped) {
    Call& call = RecordTransfer(Fn::WriteFile, handle, buffer, length, overlapped);
    if (!OwnsHandle(handle)) {
        return StateOf().realWriteFile(handle, buffer, length, written, overlapped);
    }
    // Bytes are copied only for the stack's handles, and *written is zeroed first so every failure
    // reports 0 bytes.
    call.bytes = Copy(buffer, length);
    if (written != nullptr) {
        *written = 0;
    }
    int row = -1;
    Interface* entry = TransferTarget(handle, GENERIC_WRITE, row);
    if (entry == nullptr) {
        return FALSE;
    }
    // One answer is consumed per write that reaches a live row: answers {FALSE, TRUE} with
    // writeResult TRUE give FALSE, TRUE, TRUE, and so on; failed writes still land in reports with
    // their answer.
    BOOL answer = entry->writeResult;
    if (!entry->writeAnswers.empty()) {
        answer = entry->writeAnswers.front();
        entry->writeAnswers.pop_front();
    }
    Stack().reports.push_back({row, call.bytes, answer});
    // The byte count is set even when the answer is FALSE.
    if (written != nullptr) {
        *written = entry->reportedWriteCount >= 0 ? static_cast<DWORD>(entry->reportedWriteCount) : length;
    }
    return answer;
}

BOOL WINAPI FakeReadFile(HANDLE handle, LPVOID buffer, DWORD length, LPDWORD read, LPOVERLAPPED overlapped) {
    // The buffer is never filled; only the byte count is reported, and only when readResult is
    // TRUE.
    RecordTransfer(Fn::ReadFile, handle, buffer, length, overlapped);
    if (!OwnsHandle(handle)) {
        return StateOf().realReadFile(handle, buffer, length, read, overlapped);
    }
    if (read != nullptr) {
        *read = 0;
    }
    int row = -1;
    const Interface* entry = TransferTarget(handle, GENERIC_READ, row);
    if (entry == nullptr) {
        return FALSE;
    }
    if (entry->readResult && read != nullptr) {
        *read = entry->reportedReadCount >= 0 ? static_cast<DWORD>(entry->reportedReadCount) : length;
    }
    return entry->readResult;
}

BOOL WINAPI FakeCloseHandle(HANDLE handle) {
    Call& call = Record(Fn::CloseHandle);
    call.handle = handle;
    call.interfaceIndex = StateOf().RowOf(handle);
    if (handle == INVALID_HANDLE_VALUE) {
        // As on Windows, where this value names the current process and closing it does nothing.
        return TRUE;
    }
    auto found = StateOf().handles.find(handle);
    // Null, a device information set value, or a handle of the stack's already closed is a stray
    // close; sets are closed by SetupDiDestroyDeviceInfoList instead.
    if (handle == nullptr || StateOf().sets.count(handle) != 0 ||
        (found != StateOf().handles.end() && !found->second.open)) {
        ++StateOf().strayCloses;
        return Fail(ERROR_INVALID_HANDLE);
    }
    // Values the stack never handed out pass through to the real CloseHandle.
    if (found == StateOf().handles.end()) {
        return StateOf().realCloseHandle(handle);
    }
    // The entry stays so a second close is caught as stray and OpenHandles leaves it out.
    found->second.open = false;
    return TRUE;
}

} // namespace

namespace {
// Set and cleared along with g_stack by DeviceStack; the fakes above reach it only through
// StateOf.
DeviceStack::State* g_state = nullptr;
DeviceStack::State& StateOf() {
    return *g_state;
}
} // namespace

// Narrows the ids to USHORT, keeping only their low 16 bits.
Interface::Interface(int vendor, int product)
    : vendorId(static_cast<USHORT>(vendor)), productId(static_cast<USHORT>(product)) {}

DeviceStack::DeviceStack() {
    // Aborts the process rather than running a second stack, since the fakes reach a stack only
    // through the single g_stack.
    if (g_stack != nullptr) {
        std::fputs("fake::DeviceStack: only one may exist at a time\n", stderr);
        std::abort();
    }
    g_stack = this;
    m_state = std::make_unique<State>();
    g_state = m_state.get();
}

DeviceStack::~DeviceStack() {
    // State, with its replacements, goes first while the globals still point to this stack; the
    // pointers are cleared after.
    m_state.reset();
    g_state = nullptr;
    g_stack = nullptr;
}

// Marks every handle ever opened on the row stale, open or closed; presence is left alone, and
// handles opened later are new entries, so they reach the row.
void DeviceStack::Replug(int interfaceIndex) {
    for (auto& entry : m_state->handles) {
        if (entry.second.row == interfaceIndex) {
            entry.second.stale = true;
        }
    }
}

// Copies the matching records, keeping their order.
std::vector<Call> DeviceStack::CallsOf(Fn fn) const {
    std::vector<Call> found;
    for (const Call& call : calls) {
        if (call.fn == fn) {
            found.push_back(call);
        }
    }
    return found;
}

int DeviceStack::Count(Fn fn) const {
    int count = 0;
    for (const Call& call : calls) {
        count += call.fn == fn ? 1 : 0;
    }
    return count;
}

// Walks the map in key order, which is creation order since values only grow; stale handles are
// listed as long as they are open.
std::vector<OpenHandle> DeviceStack::OpenHandles() const {
    std::vector<OpenHandle> open;
    for (const auto& entry : m_state->handles) {
        if (entry.second.open) {
            open.push_back({entry.first, entry.second.row, entry.second.access});
        }
    }
    return open;
}

int DeviceStack::OpenDeviceSets() const {
    int open = 0;
    for (const auto& entry : m_state->sets) {
        open += entry.second.open ? 1 : 0;
    }
    return open;
}

// Never negative, because FreeLibrary refuses to free past the loads.
int DeviceStack::LoadedModules() const {
    return m_state->loads - m_state->frees;
}

int DeviceStack::StrayCloses() const {
    return m_state->strayCloses;
}

// An explicit path wins; otherwise the ids become four lowercase hex digits and the row index
// decimal, e.g. vendor 0x04D8, product 0xE69D at row 2 gives hid#vid_04d8&pid_e69d#2# before a
// fixed suffix. at() requires the index to be within the table.
std::string DeviceStack::PathOf(int interfaceIndex) const {
    const Interface& entry = interfaces.at(static_cast<std::size_t>(interfaceIndex));
    if (!entry.path.empty()) {
        return entry.path;
    }
    char path[128];
    std::snprintf(path, sizeof(path),
                  "\\\\?\\hid#vid_%04x&pid_%04x#%d#{4d1e55b2-f16f-11cf-88cb-001111000030}", entry.vendorId,
                  entry.productId, interfaceIndex);
    return path;
}

} // namespace fake
