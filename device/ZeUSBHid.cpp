#include "ZeUSBHid.h"

#include "Os.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

// The 32-bit program hands the setup and HID services records of these sizes; the 64-bit test build
// has its own sizes, and the platform accepts nothing else, so the code takes them from sizeof.
#ifndef _WIN64
static_assert(sizeof(SP_DEVICE_INTERFACE_DATA) == 28, "32-bit interface data record");
static_assert(sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A) == 5, "32-bit interface detail record");
static_assert(sizeof(HIDD_ATTRIBUTES) == 12, "32-bit HID attributes record");
#endif

namespace {

// The search gives up after this many HID interfaces.
constexpr DWORD kMaxInterfaces = 512;

// GetProcAddress answers a generic function address; passing it through void (*)() tells the
// compiler that the change of function type is intended.
template <class Fn> Fn BindProc(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(os::GetProcAddress(module, name)));
}

HANDLE OpenPath(const char* path, DWORD access) {
    // No overlapped flag: every transfer on these handles completes before the call returns.
    return os::CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                           nullptr);
}

// The one interface detail record of a search, allocated at the size the platform asks for.
class DetailRecord {
public:
    DetailRecord() = default;
    ~DetailRecord() { Release(); }
    DetailRecord(const DetailRecord&) = delete;
    DetailRecord& operator=(const DetailRecord&) = delete;

    // Releases the current record before allocating the next, so that only one exists at a time.
    // False when no record was made: the platform reported a size too small to hold even the size
    // field and an empty path (as after a failed size query), or memory ran out.
    bool Allocate(DWORD size) {
        Release();
        if (size < offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath) + 1) {
            return false;
        }
        m_record = static_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(std::malloc(size));
        if (m_record == nullptr) {
            return false;
        }
        m_record->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
        return true;
    }
    void Release() {
        std::free(m_record);
        m_record = nullptr;
    }
    SP_DEVICE_INTERFACE_DETAIL_DATA_A* Get() const { return m_record; }

private:
    SP_DEVICE_INTERFACE_DETAIL_DATA_A* m_record = nullptr;
};

} // namespace

CZeUSBHid::CZeUSBHid()
    : m_pHidD_GetHidGuid(nullptr), m_pHidD_GetAttributes(nullptr), m_pHidD_GetFeature(nullptr),
      m_pHidD_SetFeature(nullptr), m_pHidD_GetManufacturerString(nullptr), m_pHidD_GetProductString(nullptr),
      m_hHidDll(nullptr), m_hDevice(nullptr), m_hRead(nullptr), m_hWrite(nullptr) {
    m_hHidDll = os::LoadLibraryA("HID.DLL");
    if (m_hHidDll == nullptr) {
        return;
    }
    m_pHidD_GetHidGuid = BindProc<decltype(m_pHidD_GetHidGuid)>(m_hHidDll, "HidD_GetHidGuid");
    m_pHidD_GetAttributes = BindProc<decltype(m_pHidD_GetAttributes)>(m_hHidDll, "HidD_GetAttributes");
    m_pHidD_GetFeature = BindProc<decltype(m_pHidD_GetFeature)>(m_hHidDll, "HidD_GetFeature");
    m_pHidD_SetFeature = BindProc<decltype(m_pHidD_SetFeature)>(m_hHidDll, "HidD_SetFeature");
    m_pHidD_GetProductString =
        BindProc<decltype(m_pHidD_GetProductString)>(m_hHidDll, "HidD_GetProductString");
    m_pHidD_GetManufacturerString =
        BindProc<decltype(m_pHidD_GetManufacturerString)>(m_hHidDll, "HidD_GetManufacturerString");
}

CZeUSBHid::~CZeUSBHid() {
    if (m_hDevice != nullptr) {
        Close();
    }
    if (m_hHidDll != nullptr) {
        os::FreeLibrary(m_hHidDll);
    }
}

int CZeUSBHid::Open(int vendorId, int productId) {
    if (m_hHidDll == nullptr) {
        return -1;
    }
    // A library without these cannot search at all.
    if (m_pHidD_GetHidGuid == nullptr || m_pHidD_GetAttributes == nullptr) {
        return -1;
    }
    if (m_hDevice != nullptr) {
        Close();
    }

    m_hDevice = INVALID_HANDLE_VALUE;
    SP_DEVICE_INTERFACE_DATA interfaceData;
    interfaceData.cbSize = sizeof(interfaceData);
    HIDD_ATTRIBUTES attributes;
    DetailRecord detail;

    GUID hidGuid;
    m_pHidD_GetHidGuid(&hidGuid);
    // Not tested: an invalid set makes the first enumeration fail, which ends the search.
    HDEVINFO deviceSet =
        os::SetupDiGetClassDevsA(&hidGuid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);

    bool matched = false;
    for (DWORD index = 0; index < kMaxInterfaces; ++index) {
        attributes.Size = sizeof(attributes);
        if (m_hDevice != INVALID_HANDLE_VALUE) {
            os::CloseHandle(m_hDevice);
            m_hDevice = INVALID_HANDLE_VALUE;
        }
        if (!os::SetupDiEnumDeviceInterfaces(deviceSet, nullptr, &hidGuid, index, &interfaceData)) {
            break;
        }

        // The size query fails by design (no record to fill); only the size it reports matters.
        DWORD requiredSize = 0;
        os::SetupDiGetDeviceInterfaceDetailA(deviceSet, &interfaceData, nullptr, 0, &requiredSize, nullptr);
        if (!detail.Allocate(requiredSize) ||
            !os::SetupDiGetDeviceInterfaceDetailA(deviceSet, &interfaceData, detail.Get(), requiredSize,
                                                  &requiredSize, nullptr)) {
            continue;
        }

        m_hDevice = OpenPath(detail.Get()->DevicePath, GENERIC_READ | GENERIC_WRITE);
        if (m_hDevice == INVALID_HANDLE_VALUE) {
            continue;
        }
        // The ids are compared widened, so an argument outside 0..0xFFFF never matches.
        if (m_pHidD_GetAttributes(m_hDevice, &attributes) &&
            static_cast<int>(attributes.VendorID) == vendorId &&
            static_cast<int>(attributes.ProductID) == productId) {
            matched = true;
            break;
        }
    }

    os::SetupDiDestroyDeviceInfoList(deviceSet);

    if (!matched) {
        if (m_hDevice != INVALID_HANDLE_VALUE) {
            os::CloseHandle(m_hDevice);
        }
        m_hDevice = nullptr;
        return -1;
    }

    // Not tested: a handle that did not open makes its transfers fail, and the next poll tries again.
    m_hWrite = OpenPath(detail.Get()->DevicePath, GENERIC_WRITE);
    m_hRead = OpenPath(detail.Get()->DevicePath, GENERIC_READ);
    return 0;
}

int CZeUSBHid::Close() {
    if (m_hDevice == nullptr) {
        return -1;
    }
    if (m_hWrite != nullptr) {
        os::CloseHandle(m_hWrite);
    }
    if (m_hRead != nullptr) {
        os::CloseHandle(m_hRead);
    }
    os::CloseHandle(m_hDevice);
    m_hWrite = nullptr;
    m_hRead = nullptr;
    m_hDevice = nullptr;
    return 0;
}

int CZeUSBHid::IsOpen() const {
    return m_hDevice != nullptr ? 1 : 0;
}

int CZeUSBHid::Write(const void* buffer, int length) {
    if (m_hDevice == nullptr || m_hHidDll == nullptr || m_hWrite == nullptr) {
        return -1;
    }
    DWORD written = 0;
    // Only an answer of exactly TRUE counts; the byte count is not compared with the length.
    return os::WriteFile(m_hWrite, buffer, static_cast<DWORD>(length), &written, nullptr) == TRUE ? 0 : -1;
}

int CZeUSBHid::Read(void* buffer, int length) {
    if (m_hDevice == nullptr || m_hHidDll == nullptr || m_hRead == nullptr) {
        return -1;
    }
    DWORD read = 0;
    return os::ReadFile(m_hRead, buffer, static_cast<DWORD>(length), &read, nullptr) == TRUE ? 0 : -1;
}

int CZeUSBHid::SetFeature(void* buffer, int length) {
    if (m_hDevice == nullptr || m_hHidDll == nullptr || m_pHidD_SetFeature == nullptr) {
        return -1;
    }
    return m_pHidD_SetFeature(m_hDevice, buffer, static_cast<ULONG>(length)) ? 0 : -1;
}

int CZeUSBHid::GetFeature(void* buffer, int reportId, int length) {
    if (m_hDevice == nullptr || m_hHidDll == nullptr || m_pHidD_GetFeature == nullptr) {
        return -1;
    }
    static_cast<unsigned char*>(buffer)[0] = static_cast<unsigned char>(reportId & 0xFF);
    return m_pHidD_GetFeature(m_hDevice, buffer, static_cast<ULONG>(length)) ? 0 : -1;
}

void NarrowInPlace(void* text) {
    // Byte i lands at or before unit i's first byte, so every unit is read before anything
    // overwrites it. The units are copied out byte-wise: the buffer need not be aligned.
    unsigned char* bytes = static_cast<unsigned char*>(text);
    std::size_t i = 0;
    for (;; ++i) {
        unsigned short unit;
        std::memcpy(&unit, bytes + 2 * i, sizeof(unit));
        if (unit == 0) {
            break;
        }
        bytes[i] = unit < 0x100 ? static_cast<unsigned char>(unit) : static_cast<unsigned char>('?');
    }
    bytes[i] = 0;
}
