// A stand-in for the machine's HID device stack behind the seam: HID.DLL and its functions, the
// setup services' interface enumeration, and the files opened on device paths.
//
// A test makes one fake::DeviceStack, fills its table of interfaces, and then runs the code under
// test; the stack answers from the table and records every call. For example, to fake the lamp and
// look at what was written to it:
//
//     fake::DeviceStack devices;            // replaces the seam entries for its own life
//     devices.interfaces.emplace_back();    // a lamp (vendor 0x04D8, product 0xE69D) that works
//     ... code that opens the lamp and writes to it ...
//     ASSERT_EQ(1u, devices.reports.size());
//     EXPECT_EQ(INDICATOR_REPORT_SIZE, static_cast<int>(devices.reports[0].bytes.size()));
//
// The table may be changed at any time: an interface set not `present` drops out of the next
// enumeration and fails the transfers on the handles already open on it, as an unplugged lamp does.
// (Set present again, the row lets those handles work again; a lamp that was really unplugged and
// plugged in again is Replug.)
// Only one stack may exist at a time. Handles, modules and calls that are not the stack's own
// (a real library, a mutex handle) pass through to the functions the seam held before.
#pragma once

#include "LampProtocol.h"

#include <windows.h>
extern "C" {
#include <hidsdi.h>
}

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace fake {

// One row of the table: a HID device interface and how the stack treats it.
struct Interface {
    explicit Interface(int vendorId = LAMP_VENDOR_ID, int productId = LAMP_PRODUCT_ID);

    USHORT vendorId;
    USHORT productId;
    // Enumerated while true; once false, transfers on handles already open on it fail.
    bool present = true;
    // The device path; empty: one made from the ids and the row's index, unique in the table.
    std::string path;
    // Whether the detail query hands out the path (the size query answers all the same).
    bool pathObtainable = true;
    // The record size the size query reports; -1: the size that the path needs.
    int reportedDetailSize = -1;
    // Whether CreateFileA succeeds with GENERIC_READ | GENERIC_WRITE, GENERIC_WRITE, GENERIC_READ.
    bool opensForReadWrite = true;
    bool opensForWrite = true;
    bool opensForRead = true;
    // Whether HidD_GetAttributes succeeds. It fills the ids even when it fails, so that code which
    // ignores the answer is caught matching.
    bool attributesReadable = true;
    // What the next WriteFile calls that reach the interface return, one answer each, in order;
    // once they are used up, every later one returns writeResult. The byte count a write reports
    // (-1: the length).
    std::deque<BOOL> writeAnswers;
    BOOL writeResult = TRUE;
    int reportedWriteCount = -1;
    // What every ReadFile returns, and the byte count a successful one reports (-1: the length).
    BOOL readResult = TRUE;
    int reportedReadCount = -1;
    // What HidD_SetFeature and HidD_GetFeature return.
    BOOLEAN featureResult = TRUE;
};

enum class Fn {
    LoadLibraryA,
    GetProcAddress,
    FreeLibrary,
    HidD_GetHidGuid,
    HidD_GetAttributes,
    HidD_GetFeature,
    HidD_SetFeature,
    HidD_GetManufacturerString,
    HidD_GetProductString,
    SetupDiGetClassDevsA,
    SetupDiEnumDeviceInterfaces,
    SetupDiGetDeviceInterfaceDetailA,
    SetupDiDestroyDeviceInfoList,
    CreateFileA,
    WriteFile,
    ReadFile,
    CloseHandle,
};

// One call that reached the stack, with what was passed. Fields that do not apply stay at their
// defaults.
struct Call {
    Fn fn;
    // The library or function name, or the device path.
    std::string name;
    // The module, device information set or handle passed; for LoadLibraryA, SetupDiGetClassDevsA
    // and CreateFileA the one handed out.
    HANDLE handle = nullptr;
    // The table row that the handle, path or enumeration index stands for; -1 when none.
    int interfaceIndex = -1;
    // SetupDiEnumDeviceInterfaces: the interface index.
    DWORD index = 0;
    // CreateFileA: access, share mode, disposition, flags and attributes.
    // SetupDiGetClassDevsA: its flags in `flags`.
    DWORD access = 0;
    DWORD share = 0;
    DWORD disposition = 0;
    DWORD flags = 0;
    // The GUID passed was the HID interface class (HidD_GetHidGuid's).
    bool hidGuid = false;
    // cbSize (interface data, or detail record when one was passed) or Size (attributes).
    DWORD recordSize = 0;
    // The detail record's or the transfer's length in bytes.
    DWORD length = 0;
    // The transfer's buffer or the detail record, and the buffer's contents when the call was made
    // (writes and features).
    const void* buffer = nullptr;
    std::vector<unsigned char> bytes;
    // An argument this program leaves empty was given: an enumerator, parent window, device-info
    // record, security attributes, template file or overlapped record.
    bool extraArgument = false;
};

// A buffer that WriteFile was given on a handle of a present interface, and what the write answered.
struct Report {
    int interfaceIndex;
    std::vector<unsigned char> bytes;
    BOOL result;
};

// A handle that CreateFileA handed out and nobody has closed yet.
struct OpenHandle {
    HANDLE handle;
    int interfaceIndex;
    DWORD access;
};

class DeviceStack {
public:
    DeviceStack();
    ~DeviceStack();
    DeviceStack(const DeviceStack&) = delete;
    DeviceStack& operator=(const DeviceStack&) = delete;

    // The table, in enumeration order (rows not present are left out of the enumeration).
    std::vector<Interface> interfaces;
    // Whether LoadLibraryA finds HID.DLL.
    bool libraryLoads = true;
    // Whether SetupDiGetClassDevsA answers a valid set (else INVALID_HANDLE_VALUE).
    bool deviceSetValid = true;
    // HidD function names that GetProcAddress answers null for.
    std::vector<std::string> missingFunctions;

    // Every call, in order.
    std::vector<Call> calls;
    // Every buffer written to an interface, in order.
    std::vector<Report> reports;

    // The lamp of that row was unplugged and plugged in again (or reset, as on resume): it is
    // enumerated at the same path, new opens reach it, and transfers on the handles opened before fail
    // with ERROR_DEVICE_NOT_CONNECTED, as on Windows.
    void Replug(int interfaceIndex);

    std::vector<Call> CallsOf(Fn fn) const;
    int Count(Fn fn) const;
    std::vector<OpenHandle> OpenHandles() const;
    // Device information sets handed out and not destroyed.
    int OpenDeviceSets() const;
    // HID.DLL loads not yet freed.
    int LoadedModules() const;
    // CloseHandle calls on a handle of the stack's that was already closed, or on null.
    int StrayCloses() const;
    // The device path of a row.
    std::string PathOf(int interfaceIndex) const;

    struct State;

private:
    std::unique_ptr<State> m_state;
};

} // namespace fake
