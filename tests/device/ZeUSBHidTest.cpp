// The HID link against the fake device stack: how it binds HID.DLL, which interface its search
// opens, which handles it leaves open, and how each transfer's answer becomes its result.
#include "ZeUSBHid.h"

#include "FakeDevices.h"
#include "LampProtocol.h"

#include <gtest/gtest.h>
#include <setupapi.h>

#include <cstddef>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using fake::Fn;

// The search opens each candidate with this access, so the device handle is the only open handle
// whose access is exactly read plus write. MatchedRow and OpenHandleWith rely on that to tell it
// from the write and read handles.
constexpr DWORD kReadWrite = GENERIC_READ | GENERIC_WRITE;

// An interface whose ids differ from those Open asks for by default. The tests use a
// default-constructed fake::Interface as the lamp.
fake::Interface OtherDevice() {
    return fake::Interface(0x046D, 0xC077);
}

// devices records the link's platform calls in devices.calls, and link is optional so that a test
// decides when the constructor and destructor run. The constructor is where LoadLibraryA happens.
// Tests that loop over cases reset the link and clear the log for each case.
class HidLink : public testing::Test {
protected:
    fake::DeviceStack devices;
    std::optional<CZeUSBHid> link;

    // Whatever a test did, destroying the link leaves nothing of the stack's open.
    void TearDown() override {
        // The link is destroyed first so its closes and its FreeLibrary happen before the stack's
        // counters are read.
        link.reset();
        EXPECT_TRUE(devices.OpenHandles().empty()) << devices.OpenHandles().size() << " handles left open";
        EXPECT_EQ(0, devices.OpenDeviceSets());
        EXPECT_EQ(0, devices.LoadedModules());
        EXPECT_EQ(0, devices.StrayCloses());
    }

    // Opens, and checks that the search left nothing open but the device, write and read handles of
    // one interface (those of them that opened), in that order; after a failure, nothing at all.
    int Open(int vendorId = LAMP_VENDOR_ID, int productId = LAMP_PRODUCT_ID) {
        const int result = link->Open(vendorId, productId);
        // The device information set must be destroyed after the search, whether it succeeded or
        // failed.
        EXPECT_EQ(0, devices.OpenDeviceSets());
        const std::vector<fake::OpenHandle> open = devices.OpenHandles();
        if (result != 0) {
            EXPECT_TRUE(open.empty()) << open.size() << " handles left open by a failed search";
            return result;
        }
        if (open.empty()) {
            ADD_FAILURE() << "Open succeeded with no handle open";
            return result;
        }
        // The first open handle's row is the matched interface. Its opensForWrite and opensForRead
        // flags say which of the write and read handles should follow the device handle. For
        // example, a lamp that refuses writes leaves {kReadWrite, GENERIC_READ}.
        const fake::Interface& matched =
            devices.interfaces.at(static_cast<std::size_t>(open[0].interfaceIndex));
        std::vector<DWORD> expected = {kReadWrite};
        if (matched.opensForWrite) {
            expected.push_back(GENERIC_WRITE);
        }
        if (matched.opensForRead) {
            expected.push_back(GENERIC_READ);
        }
        std::vector<DWORD> accesses;
        for (const fake::OpenHandle& handle : open) {
            accesses.push_back(handle.access);
            // Every handle left open must belong to the same interface as the device handle.
            EXPECT_EQ(open[0].interfaceIndex, handle.interfaceIndex);
        }
        EXPECT_EQ(expected, accesses);
        return result;
    }

    // The table row whose device handle is open, or -1.
    int MatchedRow() const {
        // The device handle is found by its exact access, which no write or read handle has.
        for (const fake::OpenHandle& handle : devices.OpenHandles()) {
            if (handle.access == kReadWrite) {
                return handle.interfaceIndex;
            }
        }
        return -1;
    }

    // Access is compared exactly, so GENERIC_WRITE never matches the device handle. Returns
    // nullptr when no open handle has that access.
    HANDLE OpenHandleWith(DWORD access) const {
        for (const fake::OpenHandle& handle : devices.OpenHandles()) {
            if (handle.access == access) {
                return handle.handle;
            }
        }
        return nullptr;
    }

    // mark must be a size of devices.calls taken after the last clear; a larger mark would start
    // past the end.
    std::vector<fake::Call> CallsSince(std::size_t mark) const {
        return std::vector<fake::Call>(devices.calls.begin() + static_cast<std::ptrdiff_t>(mark),
                                       devices.calls.end());
    }
};

TEST_F(HidLink, WithoutTheLibraryEveryOperationFailsAndNothingIsReleased) {
    // With the load failing, the link has no functions to call, and every operation below must
    // fail without touching the platform.
    devices.libraryLoads = false;
    devices.interfaces.emplace_back();
    link.emplace();
    unsigned char buffer[INDICATOR_REPORT_SIZE];
    std::memset(buffer, 0xAA, sizeof(buffer));

    EXPECT_EQ(-1, Open());
    // The second Open fails too, and the log below shows that it made no second attempt to load
    // the library.
    EXPECT_EQ(-1, Open());
    EXPECT_EQ(0, link->IsOpen());
    EXPECT_EQ(-1, link->Write(buffer, INDICATOR_REPORT_SIZE));
    EXPECT_EQ(-1, link->Read(buffer, INDICATOR_REPORT_SIZE));
    EXPECT_EQ(-1, link->SetFeature(buffer, INDICATOR_REPORT_SIZE));
    EXPECT_EQ(-1, link->GetFeature(buffer, 0x105, INDICATOR_REPORT_SIZE));
    // The failed GetFeature did not write the report id into the first byte.
    EXPECT_EQ(0xAA, buffer[0]);
    // Close on a link that never opened returns -1.
    EXPECT_EQ(-1, link->Close());
    link.reset();

    // The whole log is the constructor's one LoadLibraryA. Since nothing was loaded, no
    // FreeLibrary follows.
    ASSERT_EQ(1u, devices.calls.size());
    EXPECT_EQ(Fn::LoadLibraryA, devices.calls[0].fn);
}

// What the link needs of the library shows in which operations a missing function fails (below);
// the library itself is loaded once, by its name, kept for the link's whole life and freed once.
TEST_F(HidLink, LoadsHidDllOnceForItsLifeAndFreesItOnceAtTheEnd) {
    devices.interfaces.emplace_back();
    link.emplace();
    // Construction alone loads the library, before any Open.
    ASSERT_EQ(1, devices.Count(Fn::LoadLibraryA));
    EXPECT_EQ(1, devices.LoadedModules()) << "HID.DLL, by its name";
    const HANDLE module = devices.CallsOf(Fn::LoadLibraryA)[0].handle;

    unsigned char buffer[INDICATOR_REPORT_SIZE] = {};
    // Two rounds of open, transfers and close show that an Open or a Close neither reloads nor
    // frees the library.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(0, Open());
        EXPECT_EQ(0, link->Write(buffer, INDICATOR_REPORT_SIZE));
        EXPECT_EQ(0, link->Read(buffer, INDICATOR_REPORT_SIZE));
        EXPECT_EQ(0, link->SetFeature(buffer, INDICATOR_REPORT_SIZE));
        EXPECT_EQ(0, link->GetFeature(buffer, 1, INDICATOR_REPORT_SIZE));
        EXPECT_EQ(0, link->Close());
    }
    EXPECT_EQ(1, devices.Count(Fn::LoadLibraryA));
    EXPECT_EQ(0, devices.Count(Fn::FreeLibrary));
    // The string functions are nothing the link uses.
    EXPECT_EQ(0, devices.Count(Fn::HidD_GetProductString));
    EXPECT_EQ(0, devices.Count(Fn::HidD_GetManufacturerString));

    link.reset();
    ASSERT_EQ(1, devices.Count(Fn::FreeLibrary));
    // FreeLibrary gets the same module handle that LoadLibraryA returned.
    EXPECT_EQ(module, devices.CallsOf(Fn::FreeLibrary)[0].handle);
    EXPECT_EQ(0, devices.LoadedModules());
}

TEST_F(HidLink, WithNoDevicePresentOpenFails) {
    link.emplace();
    // With an empty interface list, the first enumeration, at index 0, fails and ends the search
    // before any CreateFileA.
    EXPECT_EQ(-1, Open());
    EXPECT_EQ(0, link->IsOpen());
    ASSERT_EQ(1, devices.Count(Fn::SetupDiEnumDeviceInterfaces));
    EXPECT_EQ(0u, devices.CallsOf(Fn::SetupDiEnumDeviceInterfaces)[0].index);
    EXPECT_EQ(0, devices.Count(Fn::CreateFileA));
}

TEST_F(HidLink, AnInvalidDeviceSetEndsTheSearchAtOnce) {
    // SetupDiGetClassDevsA hands back an invalid set, so the present interface is never looked at.
    devices.deviceSetValid = false;
    devices.interfaces.emplace_back();
    link.emplace();
    EXPECT_EQ(-1, Open());
    EXPECT_EQ(0, link->IsOpen());
    EXPECT_EQ(0, devices.Count(Fn::SetupDiGetDeviceInterfaceDetailA));
    EXPECT_EQ(0, devices.Count(Fn::CreateFileA));
}

// An interface in front of the lamp that the search must pass over.
struct Obstacle {
    const char* name;
    // spoil changes one property of an otherwise lamp-like interface. Each entry below breaks a
    // different step of the search.
    void (*spoil)(fake::Interface&);
};

const Obstacle kObstacles[] = {
    {"PathNotObtained", [](fake::Interface& i) { i.pathObtainable = false; }},
    {"DetailSizeNotReported", [](fake::Interface& i) { i.reportedDetailSize = 0; }},
    {"DetailSizeTooSmall", [](fake::Interface& i) { i.reportedDetailSize = 2; }},
    {"NotOpenableForReadWrite", [](fake::Interface& i) { i.opensForReadWrite = false; }},
    {"AttributesUnreadable", [](fake::Interface& i) { i.attributesReadable = false; }},
    {"OtherProductOfTheVendor", [](fake::Interface& i) { i.productId = LAMP_PRODUCT_ID + 1; }},
    {"OtherVendorSameProduct", [](fake::Interface& i) { i.vendorId = LAMP_VENDOR_ID + 1; }},
};

// Lets gtest print the obstacle's name, rather than its raw bytes, in failure messages.
void PrintTo(const Obstacle& obstacle, std::ostream* out) {
    *out << obstacle.name;
}

class HidLinkBehindObstacle : public HidLink, public testing::WithParamInterface<Obstacle> {};

TEST_P(HidLinkBehindObstacle, SkipsItAndFindsTheLamp) {
    fake::Interface obstacle;
    GetParam().spoil(obstacle);
    // The spoiled interface is row 0 and the lamp is row 1, so MatchedRow must be 1.
    devices.interfaces = {obstacle, fake::Interface()};
    link.emplace();

    ASSERT_EQ(0, Open());
    EXPECT_EQ(1, link->IsOpen());
    EXPECT_EQ(1, MatchedRow());
    // No detail record is handed over too small for its own size field and an empty path.
    for (const fake::Call& call : devices.CallsOf(Fn::SetupDiGetDeviceInterfaceDetailA)) {
        // A null buffer is the size query. Each fetch must be given room for the record's header
        // plus at least the path's terminating zero.
        if (call.buffer != nullptr) {
            EXPECT_GE(call.length, offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath) + 1);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Each, HidLinkBehindObstacle, testing::ValuesIn(kObstacles),
                         [](const testing::TestParamInfo<Obstacle>& info) {
                             // The name becomes the test's suffix, so gtest needs it made of
                             // letters, digits and underscores, as every kObstacles name is.
                             return std::string(info.param.name);
                         });

TEST_F(HidLink, SkipsEveryKindOfObstacleInOneSearch) {
    for (const Obstacle& kind : kObstacles) {
        fake::Interface obstacle;
        kind.spoil(obstacle);
        // All seven obstacles go in rows 0 to 6 and the lamp in row 7. None of them may end the
        // search early.
        devices.interfaces.push_back(obstacle);
    }
    devices.interfaces.emplace_back();
    link.emplace();
    ASSERT_EQ(0, Open());
    EXPECT_EQ(static_cast<int>(devices.interfaces.size()) - 1, MatchedRow());
}

TEST_F(HidLink, SearchesAtMost512Interfaces) {
    struct Crowd {
        const char* name;
        int othersBefore;
        bool lampAfter;
        int expected;
    };
    // Interfaces are searched at indexes 0 to 511 only. "lamp as the 512th" puts the lamp at index
    // 511, where it is found. "lamp as the 513th" puts it at index 512, where it is never
    // enumerated.
    const Crowd crowds[] = {
        {"lamp as the 512th", 511, true, 0},
        {"lamp as the 513th", 512, true, -1},
        {"512 others", 512, false, -1},
        {"600 others", 600, false, -1},
    };
    for (const Crowd& crowd : crowds) {
        SCOPED_TRACE(crowd.name);
        // The old link is destroyed before the log is cleared, so its closes and FreeLibrary are
        // dropped. The count then starts at the new link's LoadLibraryA.
        link.reset();
        devices.calls.clear();
        devices.interfaces.assign(static_cast<std::size_t>(crowd.othersBefore), OtherDevice());
        if (crowd.lampAfter) {
            devices.interfaces.emplace_back();
        }
        link.emplace();

        EXPECT_EQ(crowd.expected, Open());
        EXPECT_EQ(crowd.expected == 0 ? 1 : 0, link->IsOpen());
        const std::vector<fake::Call> enumerations = devices.CallsOf(Fn::SetupDiEnumDeviceInterfaces);
        // Even with 600 interfaces present, there are at most 512 enumeration calls.
        EXPECT_LE(enumerations.size(), 512u);
        for (const fake::Call& call : enumerations) {
            EXPECT_LT(call.index, 512u);
        }
        for (const fake::Call& call : devices.CallsOf(Fn::CreateFileA)) {
            EXPECT_LT(call.interfaceIndex, 512);
        }
    }
}

TEST_F(HidLink, TheFirstOfTwoLampsWinsAndTheSecondIsNotLookedAt) {
    // Rows 1 and 2 are identical lamps. Finding row 1 must end the search, so no call names row 2
    // and no enumeration reaches index 2.
    devices.interfaces = {OtherDevice(), fake::Interface(), fake::Interface()};
    link.emplace();
    ASSERT_EQ(0, Open());
    EXPECT_EQ(1, MatchedRow());
    for (const fake::Call& call : devices.calls) {
        EXPECT_NE(2, call.interfaceIndex);
        if (call.fn == Fn::SetupDiEnumDeviceInterfaces) {
            EXPECT_LT(call.index, 2u);
        }
    }
}

TEST_F(HidLink, IdsMatchOnlyWhenEqualAsUnsigned16BitValues) {
    struct IdCase {
        int deviceVendor, deviceProduct;
        int askedVendor, askedProduct;
        int expected;
    };
    // A match needs the asked int to equal the device's id as a value from 0 to 0xFFFF. An asked
    // value outside that range never matches, even when its low 16 bits agree: 0x104D8, 0x04D8 -
    // 0x10000 and -1 all fail. The last row checks that vendor and product are not swapped.
    const IdCase cases[] = {
        {0x04D8, 0xE69D, 0x04D8, 0xE69D, 0},
        {0x04D8, 0xE69D, 0x104D8, 0xE69D, -1},
        {0x04D8, 0xE69D, 0x04D8, 0x1E69D, -1},
        {0x04D8, 0xE69D, 0x04D8 - 0x10000, 0xE69D, -1},
        {0x04D8, 0xE69D, 0x04D8, 0xE69D - 0x10000, -1},
        {0xFFFF, 0xFFFF, -1, -1, -1},
        {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0},
        {0x8000, 0x0000, -0x8000, 0, -1},
        {0x0000, 0x0000, 0, 0, 0},
        {0x04D8, 0xE69D, 0xE69D, 0x04D8, -1},
    };
    for (const IdCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "device " << c.deviceVendor << ":" << c.deviceProduct
                                        << ", asked " << c.askedVendor << ":" << c.askedProduct);
        // Each case gets a fresh link, and the stack holds one interface with the case's ids.
        link.reset();
        devices.interfaces = {fake::Interface(c.deviceVendor, c.deviceProduct)};
        link.emplace();
        EXPECT_EQ(c.expected, Open(c.askedVendor, c.askedProduct));
    }
}

TEST_F(HidLink, OpenOnAnOpenLinkClosesItAndSearchesAfresh) {
    devices.interfaces.emplace_back();
    link.emplace();
    ASSERT_EQ(0, Open());
    const HANDLE device = OpenHandleWith(kReadWrite);
    const HANDLE write = OpenHandleWith(GENERIC_WRITE);
    const HANDLE read = OpenHandleWith(GENERIC_READ);
    // The first set's handle is kept to show that the second Open makes a new set rather than
    // reusing it.
    const HANDLE firstSet = devices.CallsOf(Fn::SetupDiGetClassDevsA).at(0).handle;

    const std::size_t mark = devices.calls.size();
    ASSERT_EQ(0, Open());
    const std::vector<fake::Call> calls = CallsSince(mark);
    // A second Open first closes the write, read and device handles, in that order. Only then does
    // it start a new search, whose first call is HidD_GetHidGuid.
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(Fn::CloseHandle, calls[0].fn);
    EXPECT_EQ(write, calls[0].handle);
    EXPECT_EQ(Fn::CloseHandle, calls[1].fn);
    EXPECT_EQ(read, calls[1].handle);
    EXPECT_EQ(Fn::CloseHandle, calls[2].fn);
    EXPECT_EQ(device, calls[2].handle);
    EXPECT_EQ(Fn::HidD_GetHidGuid, calls[3].fn);
    EXPECT_EQ(2, devices.Count(Fn::SetupDiGetClassDevsA));
    EXPECT_NE(firstSet, devices.CallsOf(Fn::SetupDiGetClassDevsA).at(1).handle);
    // None of the old handles is still open after the reopen.
    for (const fake::OpenHandle& handle : devices.OpenHandles()) {
        EXPECT_NE(device, handle.handle);
        EXPECT_NE(write, handle.handle);
        EXPECT_NE(read, handle.handle);
    }

    // The lamp is gone: the link ends up closed.
    devices.interfaces[0].present = false;
    EXPECT_EQ(-1, Open());
    EXPECT_EQ(0, link->IsOpen());
    EXPECT_EQ(-1, link->Close());
}

// A lamp unplugged and plugged in again keeps its path, but the link's handles reach it no more:
// writes fail while the link stays open, and only a fresh open reaches the lamp.
TEST_F(HidLink, ALampPluggedInAgainIsReachedOnlyThroughAFreshOpen) {
    devices.interfaces.emplace_back();
    link.emplace();
    ASSERT_EQ(0, Open());
    devices.Replug(0);
    unsigned char report[INDICATOR_REPORT_SIZE] = {};

    EXPECT_EQ(-1, link->Write(report, INDICATOR_REPORT_SIZE));
    // The failing write's last error is still GetLastError's value after Write returns.
    EXPECT_EQ(static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED), GetLastError());
    EXPECT_EQ(1, link->IsOpen());
    // The write never reached the lamp; devices.reports holds one entry per report the lamp
    // received.
    EXPECT_TRUE(devices.reports.empty());

    ASSERT_EQ(0, Open());
    EXPECT_EQ(0, link->Write(report, INDICATOR_REPORT_SIZE));
    ASSERT_EQ(1u, devices.reports.size());
    // After the fresh open, the report reaches the lamp at row 0.
    EXPECT_EQ(0, devices.reports[0].interfaceIndex);
}

TEST_F(HidLink, CloseReleasesWriteReadAndDeviceHandlesOnce) {
    devices.interfaces.emplace_back();
    link.emplace();
    ASSERT_EQ(0, Open());
    // Close must close the handles in this order: write, read, device.
    const HANDLE expected[] = {OpenHandleWith(GENERIC_WRITE), OpenHandleWith(GENERIC_READ),
                               OpenHandleWith(kReadWrite)};

    std::size_t mark = devices.calls.size();
    EXPECT_EQ(0, link->Close());
    EXPECT_EQ(0, link->IsOpen());
    const std::vector<fake::Call> calls = CallsSince(mark);
    ASSERT_EQ(3u, calls.size());
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Fn::CloseHandle, calls[i].fn);
        EXPECT_EQ(expected[i], calls[i].handle);
    }

    mark = devices.calls.size();
    // A second Close returns -1 and makes no platform call at all.
    EXPECT_EQ(-1, link->Close());
    EXPECT_EQ(mark, devices.calls.size());
}

// The two directions of a transfer: a write goes out on the write handle, a read comes in on the
// read handle.
struct Direction {
    const char* name;
    Fn fn;
    DWORD access; // of the handle it goes through
    int (*transfer)(CZeUSBHid& link, unsigned char* buffer, int length);
    // The interface's handle of this direction does not open.
    void (*refuseOpen)(fake::Interface& lamp);
    // What the platform answers, and the byte count it reports (-1: the length).
    void (*answer)(fake::Interface& lamp, BOOL answer, int reportedCount);
    // The platform gets the buffer's contents.
    bool passesBytes;
    // Where Close closes this direction's handle: the write handle first, then the read handle.
    std::size_t closePlace;
};

// The order matters: each entry's closePlace is its position among Close's first two closes, and
// the test below finds the other direction at 1 - d.
const Direction kDirections[] = {
    {"write", Fn::WriteFile, GENERIC_WRITE,
     [](CZeUSBHid& link, unsigned char* buffer, int length) { return link.Write(buffer, length); },
     [](fake::Interface& lamp) { lamp.opensForWrite = false; },
     [](fake::Interface& lamp, BOOL answer, int reportedCount) {
         lamp.writeResult = answer;
         lamp.reportedWriteCount = reportedCount;
     },
     true, 0},
    {"read", Fn::ReadFile, GENERIC_READ,
     [](CZeUSBHid& link, unsigned char* buffer, int length) { return link.Read(buffer, length); },
     [](fake::Interface& lamp) { lamp.opensForRead = false; },
     [](fake::Interface& lamp, BOOL answer, int reportedCount) {
         lamp.readResult = answer;
         lamp.reportedReadCount = reportedCount;
     },
     false, 1},
};

// The link does not check the opens of its write and read handles: with one that did not open, the
// link is open all the same, every transfer in that direction goes to the platform on
// INVALID_HANDLE_VALUE and fails, and the other direction works.
TEST_F(HidLink, AHandleThatDidNotOpenFailsEveryTransferOfItsDirectionOnly) {
    for (std::size_t d = 0; d < std::size(kDirections); ++d) {
        const Direction& direction = kDirections[d];
        // 1 - d picks the other direction, which relies on kDirections having exactly two entries.
        const Direction& other = kDirections[1 - d];
        SCOPED_TRACE(direction.name);
        link.reset();
        // The log and the reports are cleared after the old link is gone, so the counts below
        // belong to this direction's case alone.
        devices.calls.clear();
        devices.reports.clear();
        fake::Interface lamp;
        direction.refuseOpen(lamp);
        devices.interfaces = {lamp};
        link.emplace();
        unsigned char buffer[INDICATOR_REPORT_SIZE] = {};

        ASSERT_EQ(0, Open());
        EXPECT_EQ(1, link->IsOpen());
        EXPECT_EQ(-1, direction.transfer(*link, buffer, INDICATOR_REPORT_SIZE));
        EXPECT_EQ(-1, direction.transfer(*link, buffer, INDICATOR_REPORT_SIZE));
        EXPECT_EQ(1, link->IsOpen());
        // Each still went to the platform, on the handle that failed to open.
        const std::vector<fake::Call> transfers = devices.CallsOf(direction.fn);
        ASSERT_EQ(2u, transfers.size());
        for (const fake::Call& call : transfers) {
            EXPECT_EQ(INVALID_HANDLE_VALUE, call.handle);
        }
        EXPECT_TRUE(devices.reports.empty());
        // The other direction's handle opened, so its transfer succeeds on the same open link.
        EXPECT_EQ(0, other.transfer(*link, buffer, INDICATOR_REPORT_SIZE)) << other.name;

        const std::size_t mark = devices.calls.size();
        EXPECT_EQ(0, link->Close());
        const std::vector<fake::Call> closes = CallsSince(mark);
        // Close still makes exactly three CloseHandle calls. The handle that failed to open is
        // passed as INVALID_HANDLE_VALUE at its direction's place.
        ASSERT_EQ(3u, closes.size());
        EXPECT_EQ(Fn::CloseHandle, closes[direction.closePlace].fn);
        EXPECT_EQ(INVALID_HANDLE_VALUE, closes[direction.closePlace].handle);
    }
}

// Only an answer of exactly TRUE is a success, whatever byte count comes with it; the platform gets
// the handle of the direction, the caller's buffer and length and no overlapped record, and the link
// stays open whatever the answer.
TEST_F(HidLink, ATransferSucceedsOnlyWhenThePlatformAnswersExactlyTrue) {
    struct AnswerCase {
        BOOL answer;
        int reportedCount;
        int expected;
    };
    // TRUE succeeds with byte counts of 0, 1 and 1000 alike, so the count is not looked at. The
    // answers 2 and -1 are nonzero yet fail, so only an answer equal to TRUE counts as success.
    const AnswerCase cases[] = {
        {TRUE, -1, 0},   {TRUE, 0, 0},   {TRUE, 1, 0}, {TRUE, 1000, 0},
        {FALSE, -1, -1}, {FALSE, 0, -1}, {2, -1, -1},  {-1, -1, -1},
    };
    devices.interfaces.emplace_back();
    link.emplace();
    ASSERT_EQ(0, Open());

    // Shorter than the buffer: the platform is given the caller's length, not the buffer's size.
    constexpr int kLength = 33;
    unsigned char buffer[INDICATOR_REPORT_SIZE];
    for (int i = 0; i < INDICATOR_REPORT_SIZE; ++i) {
        // A pattern of i * 7 makes each of the first kLength bytes differ from its neighbours, so
        // a shifted or truncated copy would show.
        buffer[i] = static_cast<unsigned char>(i * 7);
    }
    for (const Direction& direction : kDirections) {
        const HANDLE handle = OpenHandleWith(direction.access);
        // Only a write hands the platform the buffer's bytes; a read's call records none.
        const std::vector<unsigned char> passed = direction.passesBytes
                                                      ? std::vector<unsigned char>(buffer, buffer + kLength)
                                                      : std::vector<unsigned char>();
        for (const AnswerCase& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << direction.name << ", answer " << c.answer << ", count " << c.reportedCount);
            // The lamp's answer is set before each transfer, and it holds until the next case
            // changes it.
            direction.answer(devices.interfaces[0], c.answer, c.reportedCount);
            const std::size_t mark = devices.calls.size();

            EXPECT_EQ(c.expected, direction.transfer(*link, buffer, kLength));
            const std::vector<fake::Call> calls = CallsSince(mark);
            // Each transfer must make exactly one platform call.
            ASSERT_EQ(1u, calls.size());
            EXPECT_EQ(direction.fn, calls[0].fn);
            EXPECT_EQ(handle, calls[0].handle);
            EXPECT_EQ(static_cast<const void*>(buffer), calls[0].buffer);
            EXPECT_EQ(static_cast<DWORD>(kLength), calls[0].length);
            EXPECT_FALSE(calls[0].extraArgument);
            EXPECT_EQ(passed, calls[0].bytes);
            EXPECT_EQ(1, link->IsOpen());
        }
    }
}

TEST_F(HidLink, SetFeatureSendsTheBufferUnchangedOnTheDeviceHandle) {
    struct FeatureCase {
        BOOLEAN answer;
        int expected;
    };
    // Unlike Write and Read, SetFeature treats any nonzero answer as success: 2 succeeds, and only
    // FALSE fails.
    const FeatureCase cases[] = {{TRUE, 0}, {2, 0}, {FALSE, -1}};
    devices.interfaces.emplace_back();
    link.emplace();
    ASSERT_EQ(0, Open());
    const HANDLE device = OpenHandleWith(kReadWrite);
    unsigned char buffer[9] = {0x07, 1, 2, 3, 4, 5, 6, 7, 8};

    for (const FeatureCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "answer " << static_cast<int>(c.answer));
        devices.interfaces[0].featureResult = c.answer;
        EXPECT_EQ(c.expected, link->SetFeature(buffer, sizeof(buffer)));
        const fake::Call call = devices.CallsOf(Fn::HidD_SetFeature).back();
        EXPECT_EQ(device, call.handle);
        EXPECT_EQ(static_cast<const void*>(buffer), call.buffer);
        EXPECT_EQ(sizeof(buffer), call.length);
        // The platform gets all nine bytes as the caller gave them, the first one included.
        EXPECT_EQ(std::vector<unsigned char>(buffer, buffer + sizeof(buffer)), call.bytes);
    }
    EXPECT_EQ(3, devices.Count(Fn::HidD_SetFeature));
}

TEST_F(HidLink, GetFeaturePutsTheLowByteOfTheReportIdFirstBeforeAsking) {
    struct FeatureCase {
        int reportId;
        BOOLEAN answer;
        unsigned char firstByte;
        int expected;
    };
    // The first byte becomes the low byte of the report id: 0x105 gives 0x05, -1 gives 0xFF, and
    // 0x200 gives 0x00. That byte is written even when the platform then answers FALSE. As with
    // SetFeature, an answer of 2 succeeds.
    const FeatureCase cases[] = {
        {0x105, TRUE, 0x05, 0}, {0x7F, 2, 0x7F, 0}, {-1, TRUE, 0xFF, 0}, {0x200, FALSE, 0x00, -1}};
    devices.interfaces.emplace_back();
    link.emplace();
    ASSERT_EQ(0, Open());
    const HANDLE device = OpenHandleWith(kReadWrite);

    for (const FeatureCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "report id " << c.reportId);
        devices.interfaces[0].featureResult = c.answer;
        unsigned char buffer[9];
        std::memset(buffer, 0xAA, sizeof(buffer));
        EXPECT_EQ(c.expected, link->GetFeature(buffer, c.reportId, sizeof(buffer)));
        const fake::Call call = devices.CallsOf(Fn::HidD_GetFeature).back();
        EXPECT_EQ(device, call.handle);
        EXPECT_EQ(static_cast<const void*>(buffer), call.buffer);
        EXPECT_EQ(sizeof(buffer), call.length);
        std::vector<unsigned char> expected(sizeof(buffer), 0xAA);
        expected[0] = c.firstByte;
        // The bytes after the first reach the platform as the caller left them, 0xAA.
        EXPECT_EQ(expected, call.bytes);
    }
}

TEST_F(HidLink, TransfersOnAClosedLinkFailWithoutAPlatformCall) {
    devices.interfaces.emplace_back();
    link.emplace();
    // The first stage runs on a link that was never opened. The Open and Close at the end of each
    // stage make the second stage run on a link that was closed again.
    for (const char* stage : {"never opened", "closed again"}) {
        SCOPED_TRACE(stage);
        const std::size_t mark = devices.calls.size();
        unsigned char buffer[INDICATOR_REPORT_SIZE];
        std::memset(buffer, 0xAA, sizeof(buffer));
        EXPECT_EQ(-1, link->Write(buffer, INDICATOR_REPORT_SIZE));
        EXPECT_EQ(-1, link->Read(buffer, INDICATOR_REPORT_SIZE));
        EXPECT_EQ(-1, link->SetFeature(buffer, INDICATOR_REPORT_SIZE));
        EXPECT_EQ(-1, link->GetFeature(buffer, 0x105, INDICATOR_REPORT_SIZE));
        EXPECT_EQ(std::vector<unsigned char>(INDICATOR_REPORT_SIZE, 0xAA),
                  std::vector<unsigned char>(buffer, buffer + INDICATOR_REPORT_SIZE));
        // Not a single platform call was made for any of the four failed transfers.
        EXPECT_EQ(mark, devices.calls.size());

        ASSERT_EQ(0, Open());
        ASSERT_EQ(0, link->Close());
    }
}

// The interface data and detail records need no check of their size here: the stack refuses
// records of another size than its own, as the platform does, so a search with them finds nothing.
TEST_F(HidLink, HandsThePlatformRecordsOfItsOwnSizesAndTheStatedArguments) {
    devices.interfaces = {OtherDevice(), fake::Interface()};
    link.emplace();
    ASSERT_EQ(0, Open());

    const std::vector<fake::Call> sets = devices.CallsOf(Fn::SetupDiGetClassDevsA);
    ASSERT_EQ(1u, sets.size());
    EXPECT_EQ(static_cast<DWORD>(DIGCF_PRESENT | DIGCF_DEVICEINTERFACE), sets[0].flags);
    // 0x12 pins the combined value of the two flags.
    EXPECT_EQ(0x12u, sets[0].flags);
    EXPECT_TRUE(sets[0].hidGuid);
    EXPECT_FALSE(sets[0].extraArgument);

    const std::vector<fake::Call> enumerations = devices.CallsOf(Fn::SetupDiEnumDeviceInterfaces);
    ASSERT_EQ(2u, enumerations.size());
    for (std::size_t i = 0; i < enumerations.size(); ++i) {
        // The search enumerates index 0 (the other device) and index 1 (the lamp), then stops on
        // the match. Every enumeration uses the one set.
        EXPECT_EQ(i, enumerations[i].index);
        EXPECT_EQ(sets[0].handle, enumerations[i].handle);
        EXPECT_TRUE(enumerations[i].hidGuid);
        EXPECT_FALSE(enumerations[i].extraArgument);
    }

    // Per interface: a size query without a record, then the fetch into one of the size reported.
    const std::vector<fake::Call> details = devices.CallsOf(Fn::SetupDiGetDeviceInterfaceDetailA);
    ASSERT_EQ(4u, details.size());
    for (std::size_t i = 0; i < details.size(); i += 2) {
        const std::string path = devices.PathOf(static_cast<int>(i / 2));
        EXPECT_EQ(nullptr, details[i].buffer);
        EXPECT_EQ(0u, details[i].length);
        EXPECT_NE(nullptr, details[i + 1].buffer);
        // The fetch's length is exactly the header plus the path plus its terminating zero. For
        // example, a 40-character path gives offsetof(..., DevicePath) + 41.
        EXPECT_EQ(offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath) + path.size() + 1,
                  details[i + 1].length);
        EXPECT_FALSE(details[i].extraArgument);
        EXPECT_FALSE(details[i + 1].extraArgument);
    }

    const std::vector<fake::Call> attributes = devices.CallsOf(Fn::HidD_GetAttributes);
    ASSERT_EQ(2u, attributes.size());
    for (const fake::Call& call : attributes) {
        // Each attributes record reaches HidD_GetAttributes with its size field set to
        // sizeof(HIDD_ATTRIBUTES).
        EXPECT_EQ(sizeof(HIDD_ATTRIBUTES), call.recordSize);
    }

    // A candidate for each interface, then the write and the read handle on the lamp's path.
    const std::vector<fake::Call> opens = devices.CallsOf(Fn::CreateFileA);
    ASSERT_EQ(4u, opens.size());
    const std::string lampPath = devices.PathOf(1);
    const std::string expectedPaths[] = {devices.PathOf(0), lampPath, lampPath, lampPath};
    // Each interface is opened as a read-plus-write candidate before its attributes are read,
    // because HidD_GetAttributes works on a handle. That is why row 0 gets a CreateFileA even
    // though its ids do not match.
    const DWORD expectedAccess[] = {kReadWrite, kReadWrite, GENERIC_WRITE, GENERIC_READ};
    for (std::size_t i = 0; i < opens.size(); ++i) {
        EXPECT_EQ(expectedPaths[i], opens[i].name);
        EXPECT_EQ(expectedAccess[i], opens[i].access);
        EXPECT_EQ(static_cast<DWORD>(FILE_SHARE_READ | FILE_SHARE_WRITE), opens[i].share);
        EXPECT_EQ(static_cast<DWORD>(OPEN_EXISTING), opens[i].disposition);
        EXPECT_EQ(0u, opens[i].flags);
        EXPECT_FALSE(opens[i].extraArgument);
    }

    // The set is gone before the write and read handles are opened.
    std::size_t destroyedAt = 0, writeOpenedAt = 0;
    for (std::size_t i = 0; i < devices.calls.size(); ++i) {
        if (devices.calls[i].fn == Fn::SetupDiDestroyDeviceInfoList) {
            EXPECT_EQ(sets[0].handle, devices.calls[i].handle);
            destroyedAt = i;
        }
        if (devices.calls[i].fn == Fn::CreateFileA && devices.calls[i].access == GENERIC_WRITE) {
            writeOpenedAt = i;
        }
    }
    EXPECT_LT(destroyedAt, writeOpenedAt);
}

TEST_F(HidLink, AMissingFunctionFailsOnlyTheOperationsThatNeedIt) {
    struct MissingCase {
        const char* function;
        int open, write, setFeature, getFeature;
    };
    // Without HidD_GetHidGuid or HidD_GetAttributes, Open fails before any set or handle exists,
    // and the link stays closed, so every later operation fails. Without HidD_SetFeature or
    // HidD_GetFeature, only that one call fails. The two string functions are needed by nothing.
    const MissingCase cases[] = {
        {"HidD_GetHidGuid", -1, -1, -1, -1},   {"HidD_GetAttributes", -1, -1, -1, -1},
        {"HidD_SetFeature", 0, 0, -1, 0},      {"HidD_GetFeature", 0, 0, 0, -1},
        {"HidD_GetProductString", 0, 0, 0, 0}, {"HidD_GetManufacturerString", 0, 0, 0, 0},
    };
    for (const MissingCase& c : cases) {
        SCOPED_TRACE(c.function);
        link.reset();
        devices.calls.clear();
        devices.interfaces = {fake::Interface()};
        devices.missingFunctions = {c.function};
        link.emplace();
        unsigned char buffer[INDICATOR_REPORT_SIZE];
        std::memset(buffer, 0xAA, sizeof(buffer));

        EXPECT_EQ(c.open, Open());
        EXPECT_EQ(c.open == 0 ? 1 : 0, link->IsOpen());
        if (c.open != 0) {
            // A missing function needed by Open is found before the search starts: no set is made
            // and nothing is opened.
            EXPECT_EQ(0, devices.Count(Fn::SetupDiGetClassDevsA));
            EXPECT_EQ(0, devices.Count(Fn::CreateFileA));
        }
        EXPECT_EQ(c.write, link->Write(buffer, INDICATOR_REPORT_SIZE));
        EXPECT_EQ(c.setFeature, link->SetFeature(buffer, INDICATOR_REPORT_SIZE));
        EXPECT_EQ(c.getFeature, link->GetFeature(buffer, 0x105, INDICATOR_REPORT_SIZE));
        if (c.getFeature != 0) {
            // Whenever GetFeature fails here, the report id was not written into the buffer.
            EXPECT_EQ(0xAA, buffer[0]);
        }
    }
}

TEST_F(HidLink, DestructionClosesTheDeviceThenReleasesTheLibrary) {
    devices.interfaces.emplace_back();
    link.emplace();
    ASSERT_EQ(0, Open());
    const HANDLE expected[] = {OpenHandleWith(GENERIC_WRITE), OpenHandleWith(GENERIC_READ),
                               OpenHandleWith(kReadWrite)};
    // The first logged call is the constructor's LoadLibraryA, and its handle is the module.
    const HANDLE module = devices.calls.at(0).handle;

    const std::size_t mark = devices.calls.size();
    link.reset();
    const std::vector<fake::Call> calls = CallsSince(mark);
    // Destruction makes exactly four calls: the three closes, in Close's order, then FreeLibrary.
    ASSERT_EQ(4u, calls.size());
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Fn::CloseHandle, calls[i].fn);
        EXPECT_EQ(expected[i], calls[i].handle);
    }
    EXPECT_EQ(Fn::FreeLibrary, calls[3].fn);
    EXPECT_EQ(module, calls[3].handle);
}

TEST_F(HidLink, DestroyingAClosedLinkOnlyReleasesTheLibrary) {
    devices.interfaces.emplace_back();
    link.emplace();
    const std::size_t mark = devices.calls.size();
    link.reset();
    const std::vector<fake::Call> calls = CallsSince(mark);
    // A link that was never opened has no handles to close on destruction.
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(Fn::FreeLibrary, calls[0].fn);
}

} // namespace
