// The program's link to one USB HID device: finds the first present HID interface with the given
// vendor and product id, opens it, and passes report buffers to and from it unchanged.
#pragma once

#include <windows.h>

// The MinGW-w64 HID header declares C functions without a linkage block of its own.
extern "C" {
#include <hidsdi.h>
}

class CZeUSBHid {
public:
    // Binds HID.DLL at run time; a machine without it leaves the link unusable, not the program.
    CZeUSBHid();
    virtual ~CZeUSBHid();

    CZeUSBHid(const CZeUSBHid&) = delete;
    CZeUSBHid& operator=(const CZeUSBHid&) = delete;

    // 0 when a matching interface was found and opened, else -1. An open device is closed first.
    int Open(int vendorId, int productId);
    // 0 when a device was open, -1 when none was.
    int Close();
    // Exactly 1 while a device is open, else 0.
    int IsOpen() const;

    // Each moves one report, whose first byte is the report id; 0 on success, else -1.
    int Write(const void* buffer, int length);
    int Read(void* buffer, int length);
    int SetFeature(void* buffer, int length);
    // Puts the low 8 bits of reportId into the buffer's first byte before asking the device.
    int GetFeature(void* buffer, int reportId, int length);

private:
    decltype(&::HidD_GetHidGuid) m_pHidD_GetHidGuid;
    decltype(&::HidD_GetAttributes) m_pHidD_GetAttributes;
    decltype(&::HidD_GetFeature) m_pHidD_GetFeature;
    decltype(&::HidD_SetFeature) m_pHidD_SetFeature;
    decltype(&::HidD_GetManufacturerString) m_pHidD_GetManufacturerString;
    decltype(&::HidD_GetProductString) m_pHidD_GetProductString;
    HMODULE m_hHidDll;
    // Non-null exactly while a device is open. Only inside Open's search does it hold
    // INVALID_HANDLE_VALUE, meaning that no candidate is open.
    HANDLE m_hDevice;
    HANDLE m_hRead;
    HANDLE m_hWrite;
};

// Rewrites a zero-terminated string of 16-bit units, in place, as a zero-terminated string of bytes:
// units below 0x100 keep their value, all others become '?'.
void NarrowInPlace(void* text);
