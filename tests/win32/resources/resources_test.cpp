// What Windows shows of the saver, read back from the built program through the platform's own
// functions: the name the screen-saver settings list (string 1), the icon in each size, the
// version information and the manifest, which the platform's loader parses into an activation
// context whose settings are then asked for.
#include <gtest/gtest.h>

#include "win_process.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Opens the built saver's file in three ways, each suited to what is being checked. The string and
// icon tests map it through Program and read resources by handle; the version test copies the
// version block into a buffer and queries that; the Manifest fixture builds an activation context
// from the path. Pointers obtained along the way lead into the mapping or the buffer, so both stay
// in scope until the checks are done. ASSERT checks guard whatever later lines dereference or
// index, while EXPECT checks let the remaining values still be reported.
std::string ProgramPath() { return testsupport::SaverPath(); }

// The program mapped for its resources only.
class Program {
public:
    // Mapping as a data file runs no entry point and resolves no imports, so the saver does not
    // start inside the test process. A failed load leaves the handle null, which each test asserts
    // on before using it.
    Program() {
        module_ = LoadLibraryExA(ProgramPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    }
    ~Program() {
        if (module_) FreeLibrary(module_);
    }
    HMODULE module() const { return module_; }

private:
    HMODULE module_ = nullptr;
};

TEST(Resources, TheSettingsListNamesTheSaverVortigrid) {
    Program program;
    ASSERT_NE(program.module(), nullptr) << ProgramPath();
    char name[64] = {};
    // The return value counts characters without the terminator: "Vortigrid" has 9.
    EXPECT_EQ(LoadStringA(program.module(), 1, name, sizeof name), 9);
    EXPECT_STREQ(name, "Vortigrid");
}

#pragma pack(push, 2)
// Packing to 2 bytes matches the layout stored in the resource: 4 + 4 + 4 + 2 = 14 bytes an entry.
// With default alignment it would be padded to 16 and the second entry onwards would be misread.
struct GroupIconEntry {
    BYTE width, height, colours, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    WORD id;
};
// The header takes 6 bytes and the first entry follows directly at offset 6. The array is declared
// with one element but runs on for count elements in the resource.
struct GroupIcon {
    WORD reserved, type, count;
    GroupIconEntry entries[1];
};
#pragma pack(pop)

// Measures the mask because an icon without a colour bitmap still has one, of the same width.
// Returns 0, which matches no expected size, if the icon cannot be queried, a null handle
// included.
int IconWidth(HICON icon) {
    ICONINFO info = {};
    if (!GetIconInfo(icon, &info)) return 0;
    BITMAP bitmap = {};
    GetObjectA(info.hbmMask, sizeof bitmap, &bitmap);
    // GetIconInfo hands out new bitmaps that belong to the caller, so both are deleted here; the
    // colour one is null for a black-and-white icon.
    DeleteObject(info.hbmMask);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    return bitmap.bmWidth;
}

TEST(Resources, Icon100HoldsEachSizeInFullColourAndInColoursTheOlderSystemsShow) {
    Program program;
    ASSERT_NE(program.module(), nullptr);
    HRSRC group = FindResourceA(program.module(), MAKEINTRESOURCEA(100), RT_GROUP_ICON);
    ASSERT_NE(group, nullptr);
    const auto* directory =
        static_cast<const GroupIcon*>(LockResource(LoadResource(program.module(), group)));
    ASSERT_NE(directory, nullptr);
    ASSERT_EQ(directory->type, 1) << "an icon, not a cursor";

    for (int size : {16, 32, 48}) {
        SCOPED_TRACE(testing::Message() << size << " pixels");
        bool fullColour = false, fewColours = false;
        for (int i = 0; i < directory->count; ++i) {
            const GroupIconEntry& entry = directory->entries[i];
            // The group mixes sizes and colour depths, so entries of other sizes are passed over
            // here and picked up in their own round.
            if (entry.width != size || entry.height != size) continue;
            // Each image, as the platform decodes it.
            HRSRC image = FindResourceA(program.module(), MAKEINTRESOURCEA(entry.id), RT_ICON);
            ASSERT_NE(image, nullptr) << "image " << entry.id;
            BYTE* bits = static_cast<BYTE*>(LockResource(LoadResource(program.module(), image)));
            HICON icon = CreateIconFromResourceEx(bits, SizeofResource(program.module(), image),
                                                  TRUE, 0x00030000, size, size, 0);
            ASSERT_NE(icon, nullptr) << "image " << entry.id << " in " << entry.bitCount << " bits";
            EXPECT_EQ(IconWidth(icon), size);
            DestroyIcon(icon);
            // One entry can set only one of the two flags, so each size needs at least two images,
            // for example one of 32 bits and one of 8. A 24-bit image would satisfy neither.
            if (entry.bitCount == 32) fullColour = true;
            if (entry.bitCount <= 8) fewColours = true;
        }
        EXPECT_TRUE(fullColour) << "in 32 bits";
        EXPECT_TRUE(fewColours) << "in 256 colours or fewer, for the Windows 9x family";
    }

    // As the saver window's class and Explorer load it.
    HICON icon = LoadIconA(program.module(), MAKEINTRESOURCEA(100));
    EXPECT_NE(icon, nullptr) << "LoadIconA(instance, 100)";
    EXPECT_EQ(IconWidth(icon), GetSystemMetrics(SM_CXICON));
    for (int size : {16, 32, 48}) {
        HANDLE sized =
            LoadImageA(program.module(), MAKEINTRESOURCEA(100), IMAGE_ICON, size, size, 0);
        ASSERT_NE(sized, nullptr) << size;
        EXPECT_EQ(IconWidth(static_cast<HICON>(sized)), size);
        DestroyIcon(static_cast<HICON>(sized));
    }
}

// Looks a string up under the table 040904B0, language 0x0409 with code page 0x04B0, which is
// 1200: the same pair the version test expects in Translation. A missing entry comes back as
// "(none)", so a comparison fails with readable text.
std::string VersionString(const std::vector<char>& block, const char* name) {
    char* value = nullptr;
    UINT length = 0;
    const std::string path = std::string("\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueA(block.data(), path.c_str(), reinterpret_cast<void**>(&value), &length) ||
        !value)
        return "(none)";
    // The reported length may count the terminator, which would make the std::string unequal to
    // the literal: a length of 10 for "Vortigrid" is cut to 9.
    return std::string(value, length && value[length - 1] == 0 ? length - 1 : length);
}

TEST(Resources, VersionInformationComesFromTheProjectVersion) {
    const std::string path = ProgramPath();
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    ASSERT_GT(size, 0u) << "no version information";
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, block.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    ASSERT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // Each DWORD packs two 16-bit parts, the more significant one on top. Version 1.2.3 would give
    // high 0x00010002 and low 0x00030000, whose empty lower half is the fourth part, the ".0" of
    // the strings below.
    const DWORD high = (VORTIGRID_VERSION_MAJOR << 16) | VORTIGRID_VERSION_MINOR;
    const DWORD low = VORTIGRID_VERSION_PATCH << 16;
    EXPECT_EQ(fixed->dwFileVersionMS, high);
    EXPECT_EQ(fixed->dwFileVersionLS, low);
    EXPECT_EQ(fixed->dwProductVersionMS, high);
    EXPECT_EQ(fixed->dwProductVersionLS, low);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS__WINDOWS32)) << "the 9x family and NT both";
    // Only flag bits that the mask marks as valid count, so the others are removed before the
    // comparison.
    EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask, 0u) << "no debug or pre-release flag";

    WORD* translation = nullptr;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&translation), &length));
    // The length is in bytes: one pair of language and code page is two WORDs, 4 bytes, and both
    // are read next.
    ASSERT_GE(length, 4u);
    EXPECT_EQ(translation[0], 0x0409);
    EXPECT_EQ(translation[1], 1200);

    const std::string version = std::to_string(VORTIGRID_VERSION_MAJOR) + "." +
                                std::to_string(VORTIGRID_VERSION_MINOR) + "." +
                                std::to_string(VORTIGRID_VERSION_PATCH) + ".0";
    EXPECT_EQ(VersionString(block, "FileVersion"), version);
    EXPECT_EQ(VersionString(block, "ProductVersion"), version);
    EXPECT_EQ(VersionString(block, "ProductName"), "Vortigrid");
    EXPECT_EQ(VersionString(block, "FileDescription"), "Vortigrid screen saver");
    EXPECT_EQ(VersionString(block, "CompanyName"), "The Vortigrid developers");
    EXPECT_EQ(VersionString(block, "OriginalFilename"), "vortigrid.scr");
    // The licence's holder, as LICENSE names it.
    EXPECT_NE(VersionString(block, "LegalCopyright").find("The Vortigrid developers"),
              std::string::npos);
}

// The program's manifest, parsed by the platform's loader as at start-up.
class Manifest : public ::testing::Test {
protected:
    // A fatal failure here skips the test body, but TearDown still runs; it therefore compares the
    // handle with INVALID_HANDLE_VALUE, the failure value of CreateActCtxA, rather than with null.
    void SetUp() override {
        ACTCTXA context = {};
        context.cbSize = sizeof context;
        // Without this flag the resource name set below would be ignored.
        context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
        const std::string path = ProgramPath();
        context.lpSource = path.c_str();
        context.lpResourceName = MAKEINTRESOURCEA(1);
        context_ = CreateActCtxA(&context);
        ASSERT_NE(context_, INVALID_HANDLE_VALUE) << "the manifest is refused: " << GetLastError();
    }
    void TearDown() override {
        if (context_ != INVALID_HANDLE_VALUE) ReleaseActCtx(context_);
    }

    // Queries by handle, so the context need not be activated. A setting that is absent, or too
    // long for 128 characters, gives "(none)".
    std::wstring Setting(const wchar_t* schema, const wchar_t* name) {
        wchar_t value[128] = {};
        SIZE_T written = 0;
        if (!QueryActCtxSettingsW(0, context_, schema, name, value, 128, &written))
            return L"(none)";
        return value;
    }

    HANDLE context_ = INVALID_HANDLE_VALUE;
};

TEST_F(Manifest, RunsAsTheInvokerOnEverySupportedWindowsPerMonitorDpiAwareAndAlone) {
    ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION level = {};
    ASSERT_TRUE(QueryActCtxW(0, context_, nullptr, RunlevelInformationInActivationContext, &level,
                             sizeof level, nullptr));
    EXPECT_EQ(level.RunLevel, ACTCTX_RUN_LEVEL_AS_INVOKER);
    EXPECT_EQ(level.UiAccess, 0u);

    // Vista, 7, 8, 8.1, and 10 with 11.
    const GUID expected[] = {
        {0xe2011457, 0x1546, 0x43c5, {0xa5, 0xfe, 0x00, 0x8d, 0xee, 0xe3, 0xd3, 0xf0}},
        {0x35138b9a, 0x5d96, 0x4fbd, {0x8e, 0x2d, 0xa2, 0x44, 0x02, 0x25, 0xf9, 0x3a}},
        {0x4a2f28e3, 0x53b9, 0x4441, {0xba, 0x9c, 0xd6, 0x9d, 0x4a, 0x4a, 0x6e, 0x38}},
        {0x1f676c76, 0x80e1, 0x4239, {0x95, 0xbb, 0x83, 0xd0, 0xf6, 0xd0, 0xda, 0x78}},
        {0x8e0f7a12, 0xbfb3, 0x4fe8, {0xb9, 0xa5, 0x48, 0xfd, 0x50, 0xa1, 0x5a, 0x9a}},
    };
    // Room for (1024 - 8) / 32 = 31 whole elements, well above the five systems expected.
    std::vector<BYTE> buffer(1024);
    ASSERT_TRUE(QueryActCtxW(0, context_, nullptr, CompatibilityInformationInActivationContext,
                             buffer.data(), buffer.size(), nullptr));
    // The layout of Windows 10 and of Wine: a count, then from offset 8 one element of 32 bytes per
    // entry, its GUID first and its type at 16 (MinGW's header has the older layout, without the
    // highest version tested that pads each element to 32 bytes).
    DWORD count;
    std::memcpy(&count, buffer.data(), sizeof count);
    // Checked before the loop because count sets how far it reads: five elements need 8 + 5 * 32 =
    // 168 bytes.
    ASSERT_LE(8 + count * 32, buffer.size());
    std::vector<GUID> found;
    for (DWORD i = 0; i < count; ++i) {
        GUID id;
        DWORD type;
        // The element at index 2 starts at 8 + 64 = 72 and has its type at 88. Copying the bytes
        // out avoids relying on the header's structure for the element size.
        std::memcpy(&id, buffer.data() + 8 + i * 32, sizeof id);
        std::memcpy(&type, buffer.data() + 8 + i * 32 + 16, sizeof type);
        if (type == ACTCTX_COMPATIBILITY_ELEMENT_TYPE_OS) found.push_back(id);
    }
    // Must stop the test on a mismatch, since the loop below indexes both lists together. It also
    // compares by position, so the manifest has to list the systems in the order above.
    ASSERT_EQ(found.size(), std::size(expected));
    for (size_t i = 0; i < found.size(); ++i)
        EXPECT_TRUE(IsEqualGUID(found[i], expected[i])) << "supported system " << i;

    EXPECT_EQ(Setting(L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware"),
              L"true/pm");
    EXPECT_EQ(Setting(L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness"),
              L"PerMonitorV2, PerMonitor");

    // No other assembly (no common controls 6): the dialogs and message boxes keep their look.
    ACTIVATION_CONTEXT_DETAILED_INFORMATION detail = {};
    SIZE_T needed = 0;
    // This call serves to learn the size: the structure is followed by strings of varying length,
    // so the fixed part alone is normally too small. Its result is ignored and the second call is
    // the one asserted.
    QueryActCtxW(0, context_, nullptr, ActivationContextDetailedInformation, &detail, sizeof detail,
                 &needed);
    // If no size was reported, the buffer still holds the fixed part, which the cast below reads.
    std::vector<BYTE> whole(needed ? needed : sizeof detail);
    ASSERT_TRUE(QueryActCtxW(0, context_, nullptr, ActivationContextDetailedInformation,
                             whole.data(), whole.size(), nullptr));
    // The count includes the program's own assembly, so 1 means there are no dependencies.
    EXPECT_EQ(
        reinterpret_cast<ACTIVATION_CONTEXT_DETAILED_INFORMATION*>(whole.data())->ulAssemblyCount,
        1u);
}

}  // namespace
