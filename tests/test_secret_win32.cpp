// SPDX-License-Identifier: GPL-3.0-or-later
// The exit password setting on Windows: where it lives, how it is written
// and which files the program takes.
#include "platform/runtime/secret.h"
#include "platform/runtime/secret_win32.h"
#include "platform/runtime/text.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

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

// Where the folder is missing (no installer made it), there is no setting
// and no fault: the shipped password applies without a word. A file where
// the folder should be is a fault, and named.
TEST(WindowsSetting, AMissingFolderIsNoSetting) {
    TempDir dir;
    const vcl::PasswordSetting missing =
        vcl::PasswordSetting::Load(dir / "Viktoriks\\exit-password");
    EXPECT_FALSE(missing.Own());
    EXPECT_EQ(missing.Problem(), "") << vcl::FromAnsi(missing.Problem()).toStdString();
    EXPECT_TRUE(missing.Matches("9264"));
    dir.Write("Viktoriks", "not a folder");
    const vcl::PasswordSetting blocked =
        vcl::PasswordSetting::Load(dir / "Viktoriks\\exit-password");
    EXPECT_NE(blocked.Problem().find(vcl::Ansi("не является папкой")), std::string::npos)
        << vcl::FromAnsi(blocked.Problem()).toStdString();
}

struct LimitedRun {
    DWORD status = 0;
    std::string err;
};

// The password tool as a member of the Administrators runs it before
// elevation: the group in its token for denying only.
LimitedRun RunWithoutElevation(const std::wstring& arguments, const std::string& input) {
    LimitedRun run{~DWORD{0}, {}};
    HANDLE own = nullptr, limited = nullptr;
    BYTE admins[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof admins;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ALL_ACCESS, &own) ||
        !::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, admins, &size))
        return run;
    SID_AND_ATTRIBUTES deny{admins, 0};
    const BOOL made = ::CreateRestrictedToken(own, DISABLE_MAX_PRIVILEGE, 1, &deny, 0, nullptr, 0,
                                              nullptr, &limited);
    ::CloseHandle(own);
    if (!made) return run;
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE inRead = nullptr, inWrite = nullptr, errRead = nullptr, errWrite = nullptr;
    ::CreatePipe(&inRead, &inWrite, &inherited, 0);
    ::CreatePipe(&errRead, &errWrite, &inherited, 1 << 16);
    ::SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
    DWORD written = 0;
    ::WriteFile(inWrite, input.data(), static_cast<DWORD>(input.size()), &written, nullptr);
    ::CloseHandle(inWrite);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inRead;
    startup.hStdOutput = errWrite;
    startup.hStdError = errWrite;
    std::wstring line =
        L"\"" + QString::fromUtf8(VIKTORIKS_PASSWD_TOOL).toStdWString() + L"\" " + arguments;
    PROCESS_INFORMATION process{};
    const BOOL started = ::CreateProcessAsUserW(limited, nullptr, line.data(), nullptr, nullptr,
                                                TRUE, 0, nullptr, nullptr, &startup, &process);
    ::CloseHandle(inRead);
    ::CloseHandle(errWrite);
    ::CloseHandle(limited);
    if (started) {
        char buffer[4096];
        DWORD got = 0;
        while (::ReadFile(errRead, buffer, sizeof buffer, &got, nullptr) && got > 0)
            run.err.append(buffer, got);
        if (::WaitForSingleObject(process.hProcess, 60'000) == WAIT_OBJECT_0)
            ::GetExitCodeProcess(process.hProcess, &run.status);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
    }
    ::CloseHandle(errRead);
    return run;
}

// Not elevated, the tool says it must be and writes nothing; printing a hash
// for other machines writes nothing and needs no rights.
TEST(WindowsSetting, ThePasswordToolWantsElevation) {
    TempDir dir;
    const std::string file = dir / "Viktoriks\\exit-password";
    const std::wstring quoted = L" --file \"" + QString::fromStdString(file).toStdWString() + L"\"";
    const std::string hash = vcl::HashPassword("x");
    const struct {
        const wchar_t* options;
        std::string input;
    } writes[] = {{L"--stdin", "Лето 7\n"}, {L"--hash", hash + "\n"}};
    for (const auto& w : writes) {
        SCOPED_TRACE(QString::fromWCharArray(w.options).toStdString());
        const LimitedRun run = RunWithoutElevation(w.options + quoted, w.input);
        EXPECT_EQ(run.status, 1u) << run.err;
        EXPECT_NE(run.err.find("от имени администратора"), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(dir.Path() / "Viktoriks"));
    }
    const LimitedRun printed = RunWithoutElevation(L"--print-hash --stdin", "Лето 7\n");
    EXPECT_EQ(printed.status, 0u) << printed.err;
    EXPECT_EQ(vcl::HashStringFault(printed.err.substr(0, printed.err.find_first_of("\r\n"))), "")
        << printed.err;
}

} // namespace
