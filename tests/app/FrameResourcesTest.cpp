// The program's resources as the built module holds them: the brightness dialog's template and
// layout, the icon group, the manifest and the two menus.
#include "resource.h"

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Each test compares the whole list of languages, so a resource must exist in this language and no
// other.
constexpr WORD kJapanese = MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT);

HMODULE Module() {
    // The resources come from the running test executable itself, so the tests see what the build
    // linked in.
    return GetModuleHandleW(nullptr);
}

// The system's resource types are integer ids; the headers spell them for the ANSI calls.
LPCWSTR Type(LPCSTR integerType) {
    // RT_DIALOG and its kind are integers held in a pointer; the cast keeps that integer, which is
    // all the wide calls use.
    return reinterpret_cast<LPCWSTR>(integerType);
}

// The bytes of one resource of the module; empty when there is none.
std::string ResourceBytes(LPCWSTR type, LPCWSTR name) {
    // Find, load and lock: any failed step gives the empty string that the tests assert against.
    HRSRC info = FindResourceW(Module(), name, type);
    if (info == nullptr) {
        return {};
    }
    HGLOBAL loaded = LoadResource(Module(), info);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (data == nullptr) {
        return {};
    }
    // The length comes from SizeofResource, not a terminator, so zero bytes inside the data are
    // kept.
    return std::string(static_cast<const char*>(data), SizeofResource(Module(), info));
}

// Appends each language the enumeration reports to the vector passed through found, and returns
// TRUE to go on.
BOOL CALLBACK TakeLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR found) {
    reinterpret_cast<std::vector<WORD>*>(found)->push_back(language);
    return TRUE;
}

std::vector<WORD> LanguagesOf(LPCWSTR type, LPCWSTR name) {
    std::vector<WORD> languages;
    // The result of the enumeration is not checked; a missing resource leaves the list empty,
    // which fails the equality checks.
    EnumResourceLanguagesW(Module(), type, name, &TakeLanguage, reinterpret_cast<LONG_PTR>(&languages));
    return languages;
}

// Reads an extended dialog template field by field. Every read past the end yields zeros and marks
// the reader as overrun.
class TemplateReader {
public:
    // Keeps a reference, so the bytes must outlive the reader.
    explicit TemplateReader(const std::string& bytes) : m_bytes(bytes) {}

    bool Overrun() const { return m_overrun; }

    template <class T> T Read() {
        T value{};
        // For example, with 3 bytes left, a DWORD read overruns and the position jumps to the end,
        // so every later read overruns as well.
        if (m_pos + sizeof(T) > m_bytes.size()) {
            m_overrun = true;
            m_pos = m_bytes.size();
            return value;
        }
        std::memcpy(&value, m_bytes.data() + m_pos, sizeof(T));
        m_pos += sizeof(T);
        return value;
    }

    std::wstring ReadString() {
        std::wstring text;
        // Stops at the terminating zero, which is not added; an overrun also yields 0, so the loop
        // ends with what was read.
        for (WCHAR c = Read<WCHAR>(); c != 0 && !m_overrun; c = Read<WCHAR>()) {
            text += c;
        }
        return text;
    }

    // A name or an ordinal: no value (0x0000), an ordinal (0xFFFF and the number) or a string.
    struct NameOrOrdinal {
        WORD ordinal = 0;
        std::wstring name;
    };
    NameOrOrdinal ReadNameOrOrdinal() {
        NameOrOrdinal result;
        const WORD first = Read<WORD>();
        if (first == 0xFFFF) {
            result.ordinal = Read<WORD>();
        } else if (first != 0) {
            // Any first word other than 0 and 0xFFFF is already the name's first character, so it
            // is put back in front of the rest.
            result.name = std::wstring(1, static_cast<WCHAR>(first)) + ReadString();
        }
        return result;
    }

    // Rounds the position up to a multiple of 4, for example 45 to 48. A position pushed past the
    // end is caught by the next read.
    void AlignToDword() { m_pos = (m_pos + 3) & ~size_t{3}; }
    // Moves past the item's creation data; going beyond the end clamps to the end and marks the
    // reader as overrun.
    void Skip(size_t count) {
        m_pos += count;
        if (m_pos > m_bytes.size()) {
            m_overrun = true;
            m_pos = m_bytes.size();
        }
    }

private:
    const std::string& m_bytes;
    size_t m_pos = 0;
    bool m_overrun = false;
};

// The fields come in the order in which the extended item template stores them.
struct TemplateItem {
    DWORD helpId, exStyle, style;
    short x, y, cx, cy;
    DWORD id;
    TemplateReader::NameOrOrdinal windowClass;
    TemplateReader::NameOrOrdinal text;
    WORD extraCount;
};

// When overrun is set, the fields read after the end of the bytes are zero.
struct DialogTemplate {
    WORD version, signature;
    DWORD helpId, exStyle, style;
    WORD itemCount;
    short x, y, cx, cy;
    TemplateReader::NameOrOrdinal menu, windowClass;
    std::wstring caption;
    WORD pointSize, weight;
    BYTE italic, charset;
    std::wstring typeface;
    std::vector<TemplateItem> items;
    bool overrun;
};

DialogTemplate ParseDialog(const std::string& bytes) {
    TemplateReader r(bytes);
    // Value-initialised, so the font fields stay zero when the style asks for no font.
    DialogTemplate t{};
    t.version = r.Read<WORD>();
    t.signature = r.Read<WORD>();
    t.helpId = r.Read<DWORD>();
    t.exStyle = r.Read<DWORD>();
    t.style = r.Read<DWORD>();
    t.itemCount = r.Read<WORD>();
    t.x = r.Read<short>();
    t.y = r.Read<short>();
    t.cx = r.Read<short>();
    t.cy = r.Read<short>();
    t.menu = r.ReadNameOrOrdinal();
    t.windowClass = r.ReadNameOrOrdinal();
    t.caption = r.ReadString();
    // The font block is present only when the style asks for a font; DS_SHELLFONT includes
    // DS_SETFONT.
    if (t.style & (DS_SETFONT | DS_SHELLFONT)) {
        t.pointSize = r.Read<WORD>();
        t.weight = r.Read<WORD>();
        t.italic = r.Read<BYTE>();
        t.charset = r.Read<BYTE>();
        t.typeface = r.ReadString();
    }
    // The loop stops at the first overrun, so a truncated template yields fewer items than
    // itemCount.
    for (WORD i = 0; i < t.itemCount && !r.Overrun(); ++i) {
        r.AlignToDword();
        TemplateItem item{};
        item.helpId = r.Read<DWORD>();
        item.exStyle = r.Read<DWORD>();
        item.style = r.Read<DWORD>();
        item.x = r.Read<short>();
        item.y = r.Read<short>();
        item.cx = r.Read<short>();
        item.cy = r.Read<short>();
        item.id = r.Read<DWORD>();
        item.windowClass = r.ReadNameOrOrdinal();
        item.text = r.ReadNameOrOrdinal();
        item.extraCount = r.Read<WORD>();
        // extraCount counts bytes of creation data, which are skipped unread.
        r.Skip(item.extraCount);
        t.items.push_back(item);
    }
    t.overrun = r.Overrun();
    return t;
}

TEST(DialogTemplate, HeaderCaptionAndFont) {
    EXPECT_EQ(std::vector<WORD>{kJapanese},
              LanguagesOf(Type(RT_DIALOG), MAKEINTRESOURCEW(IDD_BRIGHTNESS_DIALOG)));
    const std::string bytes = ResourceBytes(Type(RT_DIALOG), MAKEINTRESOURCEW(IDD_BRIGHTNESS_DIALOG));
    ASSERT_FALSE(bytes.empty());
    const DialogTemplate t = ParseDialog(bytes);

    EXPECT_FALSE(t.overrun);
    EXPECT_EQ(1, t.version);
    EXPECT_EQ(0xFFFF, t.signature) << "an extended template";
    EXPECT_EQ(0u, t.helpId);
    EXPECT_EQ(0x90CA00C0u, t.style);
    EXPECT_EQ(static_cast<DWORD>(WS_EX_APPWINDOW), t.exStyle);
    EXPECT_EQ(19, t.itemCount);
    EXPECT_EQ(0, t.x);
    EXPECT_EQ(0, t.y);
    EXPECT_EQ(259, t.cx);
    EXPECT_EQ(142, t.cy);
    EXPECT_EQ(0, t.menu.ordinal);
    EXPECT_EQ(L"", t.menu.name);
    EXPECT_EQ(0, t.windowClass.ordinal);
    EXPECT_EQ(L"", t.windowClass.name);
    EXPECT_EQ(L"_明るさの調節 - Pelmo", t.caption);
    EXPECT_EQ(10, t.pointSize);
    EXPECT_EQ(400, t.weight);
    EXPECT_EQ(0, t.italic);
    EXPECT_EQ(SHIFTJIS_CHARSET, t.charset);
    EXPECT_EQ(L"ＭＳ Ｐゴシック", t.typeface);
}

TEST(DialogTemplate, ControlsInTabOrder) {
    constexpr WORD kButton = 0x0080;
    constexpr WORD kStatic = 0x0082;
    constexpr WORD kTrackbar = 0; // named, not an atom
    // The controls are in template order, which is the tab order. Each id goes through DWORD, so
    // -1 matches 0xFFFFFFFF.
    const struct {
        int id;
        WORD classAtom;
        const wchar_t* text;
        short x, y, cx, cy;
        DWORD style;
    } expected[] = {
        {IDOK, kButton, L"タスクバーに格納", 175, 117, 72, 18, 0x40010001},
        {IDC_TEST_ON, kButton, L"ON", 15, 117, 31, 12, 0x40010000},
        {IDC_TEST_OFF, kButton, L"OFF", 50, 117, 35, 12, 0x40010000},
        {IDC_CANCEL_BUTTON, kButton, L"Cancel", 121, 117, 39, 18, 0x40010000},
        {-1, kButton, L"Device Test", 7, 105, 82, 29, 0x40000007},
        {IDC_SLIDER_ON, kTrackbar, L"Slider1", 90, 12, 118, 22, 0x50010018},
        {IDC_SLIDER_OFF, kTrackbar, L"Slider1", 90, 54, 118, 20, 0x50010018},
        {-1, kButton, L"", 6, 6, 246, 36, 0x50000007},
        {-1, kButton, L"", 6, 48, 246, 36, 0x50000007},
        {-1, kStatic, L"あ\nIME ON", 12, 18, 37, 18, 0x50020000},
        {-1, kStatic, L"A\nIME OFF", 12, 60, 37, 18, 0x50020000},
        {-1, kButton, L"", 6, 90, 246, 36, 0x50000007},
        {-1, kStatic, L"点灯・消灯\nのスタイル", 12, 102, 68, 22, 0x50020000},
        {IDC_RADIO_QUICK, kButton, L"クイック", 96, 102, 60, 18, 0x50020009},
        {IDC_RADIO_SMOOTH, kButton, L"スムーズ", 162, 102, 60, 18, 0x50000009},
        {-1, kStatic, L"暗い", 60, 18, 24, 18, 0x50020000},
        {-1, kStatic, L"明るい", 216, 18, 30, 18, 0x50020000},
        {-1, kStatic, L"暗い", 60, 60, 24, 18, 0x50020000},
        {-1, kStatic, L"明るい", 216, 60, 30, 18, 0x50020000},
    };
    const DialogTemplate t =
        ParseDialog(ResourceBytes(Type(RT_DIALOG), MAKEINTRESOURCEW(IDD_BRIGHTNESS_DIALOG)));
    ASSERT_FALSE(t.overrun);
    // Asserted first, so the loop cannot index past the expected table.
    ASSERT_EQ(std::size(expected), t.items.size());
    for (size_t i = 0; i < t.items.size(); ++i) {
        SCOPED_TRACE("control " + std::to_string(i + 1));
        const auto& want = expected[i];
        const TemplateItem& item = t.items[i];
        EXPECT_EQ(static_cast<DWORD>(want.id), item.id);
        EXPECT_EQ(want.classAtom, item.windowClass.ordinal);
        if (want.classAtom == kTrackbar) {
            // Class names are looked up without regard to case; the resource compiler upper-cases them.
            EXPECT_EQ(0, lstrcmpiW(TRACKBAR_CLASSW, item.windowClass.name.c_str()))
                << std::string(item.windowClass.name.begin(), item.windowClass.name.end());
        } else {
            EXPECT_EQ(L"", item.windowClass.name);
        }
        // Every text is a string, so its ordinal must stay 0.
        EXPECT_EQ(0, item.text.ordinal);
        EXPECT_EQ(want.text, item.text.name);
        EXPECT_EQ(want.x, item.x);
        EXPECT_EQ(want.y, item.y);
        EXPECT_EQ(want.cx, item.cx);
        EXPECT_EQ(want.cy, item.cy);
        EXPECT_EQ(want.style, item.style) << std::hex << item.style;
        EXPECT_EQ(0u, item.exStyle);
        EXPECT_EQ(0u, item.helpId);
        EXPECT_EQ(0, item.extraCount);
    }
}

// Type names given as strings are passed as they are; only the integer types need Type().
TEST(DialogLayout, VersionZeroWithoutEntries) {
    EXPECT_EQ(std::vector<WORD>{kJapanese},
              LanguagesOf(L"AFX_DIALOG_LAYOUT", MAKEINTRESOURCEW(IDD_BRIGHTNESS_DIALOG)));
    // ResourceBytes copies by size, so the check that the data is exactly two zero bytes is
    // meaningful.
    EXPECT_EQ(std::string(2, '\0'),
              ResourceBytes(L"AFX_DIALOG_LAYOUT", MAKEINTRESOURCEW(IDD_BRIGHTNESS_DIALOG)));
}

#pragma pack(push, 2)
struct IconDirectory {
    WORD reserved, type, count;
};
// With packing 2, the entry is 4 + 4 + 4 + 2 = 14 bytes. Natural alignment would pad the trailing
// id to 16.
struct IconDirectoryEntry {
    BYTE width, height, colorCount, reserved;
    WORD planes, bitCount;
    DWORD bytesInRes;
    WORD id;
};
#pragma pack(pop)
static_assert(sizeof(IconDirectoryEntry) == 14, "the icon group's entry as the resource stores it");

TEST(IconGroup, FourSizesInColourWithAlphaEachWithItsMask) {
    EXPECT_EQ(std::vector<WORD>{kJapanese}, LanguagesOf(Type(RT_GROUP_ICON), MAKEINTRESOURCEW(IDI_APP_ICON)));
    const std::string group = ResourceBytes(Type(RT_GROUP_ICON), MAKEINTRESOURCEW(IDI_APP_ICON));
    // Checked before the copy, so memcpy stays inside the data.
    ASSERT_GE(group.size(), sizeof(IconDirectory));
    IconDirectory directory;
    std::memcpy(&directory, group.data(), sizeof(directory));
    EXPECT_EQ(1, directory.type);
    ASSERT_EQ(4, directory.count);
    // Exactly the header and four entries: 6 + 4 * 14 = 62 bytes.
    ASSERT_EQ(sizeof(IconDirectory) + 4 * sizeof(IconDirectoryEntry), group.size());

    const int sizes[] = {16, 24, 32, 48};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(sizes[i]);
        IconDirectoryEntry entry;
        // Entry i starts at offset 6 + 14 * i.
        std::memcpy(&entry, group.data() + sizeof(IconDirectory) + i * sizeof(entry), sizeof(entry));
        EXPECT_EQ(sizes[i], entry.width);
        EXPECT_EQ(sizes[i], entry.height);
        EXPECT_EQ(32, entry.bitCount);

        // The entry's id names the RT_ICON resource that holds that size's image.
        const std::string image = ResourceBytes(Type(RT_ICON), MAKEINTRESOURCEW(entry.id));
        ASSERT_EQ(entry.bytesInRes, image.size());
        ASSERT_GE(image.size(), sizeof(BITMAPINFOHEADER));
        BITMAPINFOHEADER header;
        std::memcpy(&header, image.data(), sizeof(header));
        EXPECT_EQ(sizes[i], header.biWidth);
        EXPECT_EQ(2 * sizes[i], header.biHeight) << "the colour image and its mask";
        EXPECT_EQ(32, header.biBitCount);
        // Colour rows of 4 bytes a pixel, then the 1-bit mask in rows padded to whole DWORDs.
        const size_t maskRow = ((sizes[i] + 31) / 32) * 4;
        // For example, at 24 pixels a mask row is (24 + 31) / 32 * 4 = 4 bytes, so the image is 40
        // + 2304 + 96 = 2440 bytes, with no colour table.
        EXPECT_EQ(sizeof(header) + sizes[i] * sizes[i] * 4 + maskRow * sizes[i], image.size());
    }
}

// The text of the first element with that name, from its "<" to its ">".
std::string ElementOf(const std::string& text, const std::string& name) {
    // Matches the first tag whose name begins with name; with no closing ">" the rest of the text
    // is taken.
    const size_t start = text.find("<" + name);
    if (start == std::string::npos) {
        return {};
    }
    const size_t end = text.find('>', start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start + 1);
}

TEST(Manifest, NoElevationDpiAwareAndNoVisualStyles) {
    // The manifest is looked for under id 1.
    const std::string text = ResourceBytes(Type(RT_MANIFEST), MAKEINTRESOURCEW(1));
    ASSERT_FALSE(text.empty());
    const std::string level = ElementOf(text, "requestedExecutionLevel");
    // Searched only within the element's own text, so the same attributes elsewhere in the
    // manifest do not count.
    EXPECT_NE(std::string::npos, level.find("level=\"asInvoker\"")) << level;
    EXPECT_NE(std::string::npos, level.find("uiAccess=\"false\"")) << level;
    const std::string dpiAware = ElementOf(text, "dpiAware");
    ASSERT_FALSE(dpiAware.empty()) << text;
    // The 15 characters right after the opening tag must be exactly "true</dpiAware>", so the
    // value has no spaces or other content.
    EXPECT_EQ(0u, text.compare(text.find(dpiAware) + dpiAware.size(), 15, "true</dpiAware>")) << text;
    // Version 6 of the common controls would draw the dialog with visual styles.
    EXPECT_TRUE(ElementOf(text, "dependency").empty()) << text;
    // The whole text is searched, so the name may appear nowhere, not just outside a dependency
    // element.
    EXPECT_EQ(std::string::npos, text.find("Microsoft.Windows.Common-Controls")) << text;
}

std::wstring MenuText(HMENU menu, UINT position) {
    // Zeroed first, so a failed read gives an empty string; texts over 63 characters are cut off.
    WCHAR text[64] = {};
    GetMenuStringW(menu, position, text, static_cast<int>(std::size(text)), MF_BYPOSITION);
    return text;
}

TEST(Menus, PopUpsAndItemsAsLoaded) {
    const struct {
        int menu;
        std::vector<std::wstring> popUps;
        std::vector<UINT> itemIds;
        std::vector<std::wstring> itemTexts;
    } cases[] = {
        {IDR_TRAY_MENU,
         {L"dummy", L"dummy2"},
         {ID_TRAY_SHOW, ID_TRAY_EXIT},
         {L"明るさの調節...(&S)", L"終了(&E)"}},
        {IDR_EXIT_MENU, {L"dummy"}, {ID_TRAY_EXIT}, {L"終了(&E)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.menu);
        EXPECT_EQ(std::vector<WORD>{kJapanese}, LanguagesOf(Type(RT_MENU), MAKEINTRESOURCEW(c.menu)));
        HMENU menu = LoadMenuW(Module(), MAKEINTRESOURCEW(c.menu));
        ASSERT_NE(nullptr, menu);
        // Asserted before the loop, so every position asked for exists.
        ASSERT_EQ(static_cast<int>(c.popUps.size()), GetMenuItemCount(menu));
        for (UINT i = 0; i < c.popUps.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(c.popUps[i], MenuText(menu, i));
            HMENU popUp = GetSubMenu(menu, static_cast<int>(i));
            ASSERT_NE(nullptr, popUp);
            ASSERT_EQ(1, GetMenuItemCount(popUp)) << "each pop-up holds exactly one item";
            // Position 0 of the pop-up holds its only item, whose command id is compared.
            EXPECT_EQ(c.itemIds[i], GetMenuItemID(popUp, 0));
            EXPECT_EQ(c.itemTexts[i], MenuText(popUp, 0));
        }
        // Destroying the top menu also destroys its pop-ups.
        DestroyMenu(menu);
    }
}

} // namespace
