// SPDX-License-Identifier: GPL-3.0-or-later
// The exit password setting on Windows: where it lives, how it is written
// and which files the program takes.
#include "platform/runtime/secret.h"
#include "platform/runtime/secret_win32.h"
#include "platform/runtime/text.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <fstream>

#include <windows.h>

#include <sddl.h>

namespace {

TEST(WindowsSetting, LivesUnderProgramData) {
    const std::string file = vcl::ExitPasswordFile();
    wchar_t folder[MAX_PATH];
    ASSERT_GT(::GetEnvironmentVariableW(L"ProgramData", folder, MAX_PATH), 0u);
    EXPECT_EQ(file, QString::fromWCharArray(folder).toStdString() + "\\Viktoriks\\exit-password");
}

// Written and written again: the file holds the hash, replaced in one step
// with nothing left beside it. (Under Wine the rights the writer asks for
// are not kept; they are for a real Windows machine to show.)
TEST(WindowsSetting, WriteReplacesTheFileInOneStep) {
    TempDir dir;
    const std::string file = dir / "Viktoriks\\exit-password";
    for (const char* password : {"Учитель", "x"}) {
        const std::string hash = vcl::HashPassword(vcl::Ansi(password));
        vcl::WriteSetting(file, hash);
        std::ifstream in(PathOf(file), std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), hash + "\n");
        int entries = 0;
        for ([[maybe_unused]] const auto& entry :
             std::filesystem::directory_iterator(dir.Path() / "Viktoriks"))
            ++entries;
        EXPECT_EQ(entries, 1);
    }
}

// Which owners and rights make a file the program takes.
TEST(WindowsSetting, OnlyAFileOfTheAdministrationIsTaken) {
    const struct {
        const wchar_t* sddl;
        const char* reason; // nullptr: taken
    } cases[] = {
        {L"O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FR;;;BU)", nullptr},
        {L"O:SYD:P(A;;FA;;;SY)(A;;0x1200a9;;;WD)", nullptr},
        {L"O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FRFW;;;BU)", "изменять его может"},
        {L"O:BAD:P(A;;FA;;;WD)", "изменять его может"},
        {L"O:BAD:P(A;;FA;;;BA)(A;;WD;;;AU)", "изменять его может"},
        {L"O:BAD:P(A;;FA;;;BA)(A;;GA;;;BU)", "изменять его может"},
        {L"O:BA", "любой пользователь"},
        {L"O:BUD:P(A;;FA;;;BA)", "его владелец"},
        {L"O:S-1-5-21-1-2-3-1001D:P(A;;FA;;;BA)", "его владелец"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromWCharArray(c.sddl).toStdString());
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(c.sddl, SDDL_REVISION_1,
                                                                           &descriptor, nullptr));
        const std::string distrust = vcl::DescriptorDistrust(descriptor);
        ::LocalFree(descriptor);
        if (!c.reason)
            EXPECT_EQ(distrust, "") << vcl::FromAnsi(distrust).toStdString();
        else
            EXPECT_NE(distrust.find(vcl::Ansi(c.reason)), std::string::npos)
                << vcl::FromAnsi(distrust).toStdString();
    }
}

// A file the program does not trust is refused with the reason, and the
// shipped password applies. Wine gives every file the user's own account as
// its owner, which is such a file.
TEST(WindowsSetting, UntrustedFileGivesTheShippedPasswordAndSaysWhy) {
    TempDir dir;
    const std::string file = dir.Write("exit-password", vcl::HashPassword("x") + "\n");
    const vcl::PasswordSetting setting = vcl::PasswordSetting::Load(file);
    EXPECT_FALSE(setting.Own());
    EXPECT_NE(setting.Problem().find(vcl::Ansi("не принят")), std::string::npos)
        << vcl::FromAnsi(setting.Problem()).toStdString();
    EXPECT_NE(setting.Problem().find(vcl::Ansi("по умолчанию")), std::string::npos);
    EXPECT_TRUE(setting.Matches("9264"));
}

} // namespace
