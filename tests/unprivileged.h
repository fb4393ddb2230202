// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of enforced file permissions mean nothing as root, who may read and
// write everything. Such a test starts with
//     if (RerunAsUnprivilegedUser()) return;
// Run by root, this runs the same test again in a child process as the user
// "nobody" (with a temporary folder of that user as TMPDIR), shows the child's
// output and fails when the child's run fails or skips; the test then ends.
// Run by anyone else it returns false and the test goes on as written.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <grp.h>
#include <iostream>
#include <pwd.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

inline bool RerunAsUnprivilegedUser() {
    if (::geteuid() != 0) return false;
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody) {
        ADD_FAILURE() << "running as root and there is no user \"nobody\" to run this test as";
        return true;
    }
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;

    std::string tmpl =
        (std::filesystem::temp_directory_path() / "viktoriks-nobody-XXXXXX").string();
    if (!::mkdtemp(tmpl.data()) || ::chown(tmpl.c_str(), uid, gid) != 0) {
        ADD_FAILURE() << "cannot make a folder for the user nobody: " << std::strerror(errno);
        return true;
    }
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter =
        std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    const std::string tmpdir = "TMPDIR=" + tmpl;

    // Everything the child needs is made before the fork.
    std::vector<std::string> env = {tmpdir, "HOME=" + tmpl};
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("TMPDIR=", 0) != 0 && std::string(*e).rfind("HOME=", 0) != 0)
            env.emplace_back(*e);
    std::vector<char*> envp;
    envp.reserve(env.size() + 1);
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe";
    std::vector<char*> argv = {self.data(), const_cast<char*>(filter.c_str()), nullptr};

    int out[2];
    if (::pipe(out) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return true;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(out[1], STDERR_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 ||
            ::setresuid(uid, uid, uid) != 0)
            ::_exit(126);
        ::execve(self.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    std::string output;
    char block[4096];
    ssize_t got = 0;
    while ((got = ::read(out[0], block, sizeof block)) > 0 || (got < 0 && errno == EINTR))
        if (got > 0) output.append(block, static_cast<std::size_t>(got));
    ::close(out[0]);
    int status = 0;
    while (child > 0 && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    std::error_code ec;
    std::filesystem::remove_all(tmpl, ec);

    std::cout << "Ran as the user nobody:\n" << output;
    EXPECT_GT(child, 0) << "fork failed";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the run as nobody failed (status " << status << ")";
    EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos)
        << "the run as nobody did not pass the test";
    EXPECT_EQ(output.find("[  SKIPPED ]"), std::string::npos) << "the run as nobody skipped it";
    return true;
}
