// SPDX-License-Identifier: GPL-3.0-or-later
// The exit password as a protected setting.
//
// The setting never holds the password itself, only a salted slow hash of it:
// a libsodium Argon2id password-hash string ("$argon2id$v=19$m=...").
// It lives in a system-wide settings file that the program only reads and
// that only an administrator can write (viktoriks-passwd writes it).
//
// File format: one line holding the hash string, with or without a line end
// (LF, CR LF or CR) after it; blanks around the string are ignored. Nothing
// else: no comments, no further lines. Only hash strings of the shape
// libsodium writes are accepted, with parameters that keep one check short
// (see HashStringFault); any other line would be a setting no password could
// match, so it is refused and the shipped setting applies.
//
// The hash is taken over the password's Windows-1251 bytes, the form in which
// the program's edit delivers typed text. viktoriks-passwd converts the
// teacher's UTF-8 terminal input to Windows-1251 before hashing, so both sides
// hash the same bytes.
//
// The file is world-readable (0644): the program runs as the pupil and must
// read it. The salted Argon2id hash keeps the password out of sight, but
// whoever copies the file can guess against it at full speed, past the
// dialog's waits: a short password is no protection against that.
#pragma once

#include <string>
#include <string_view>

namespace vcl {

// Where the program reads the exit password setting, fixed at build time
// (CMake cache variable VIKTORIKS_SETTINGS_FILE, on Linux
// "/etc/viktoriks/exit-password").
std::string ExitPasswordFile();

class PasswordSetting {
public:
    // The shipped setting: the password the program comes with (only its
    // hash is kept here).
    static PasswordSetting Default();

    // Reads the setting from a file. A missing file (or folder) gives the
    // shipped setting silently; a file that cannot be read or is not one
    // acceptable Argon2id hash line gives the shipped setting and a Problem(),
    // so a broken file never locks the teacher in. So does a file that someone
    // besides the administrator could have written: on POSIX systems the file
    // and its folder must belong to root and be writable by nobody else, and
    // the folders above them must belong to root and be writable by nobody
    // else unless sticky (as sshd's StrictModes); the Problem() then names the
    // place and the command that puts it right. Raises Exception only when
    // libsodium cannot be started.
    static PasswordSetting Load(const std::string& path);

    // The whole typed text (Windows-1251 bytes) against the setting: exact,
    // case-sensitive, nothing trimmed. The comparison runs in constant time
    // over the hash; slowing down guessing is the dialog's business.
    bool Matches(const std::string& typed) const;

    // What was wrong with the settings file, naming it (Windows-1251, for the
    // standard error report); empty when nothing was wrong.
    const std::string& Problem() const { return problem_; }

    // Whether the password from the settings file applies (false: the
    // shipped one does).
    bool Own() const { return own_; }

private:
    PasswordSetting(std::string hash, std::string problem, bool own = false)
        : hash_(std::move(hash)), problem_(std::move(problem)), own_(own) {}

    std::string hash_;
    std::string problem_;
    bool own_ = false;
};

// Why the settings file at path, which exists, is not to be trusted: who owns
// it or its folders or who else may change them, and the command that puts it
// right (Windows-1251); empty when it may be trusted.
std::string SettingDistrust(const std::string& path);

// What keeps text from being an acceptable exit password hash (Windows-1251,
// without the file's name); empty when it is one. Accepted is exactly the
// form libsodium writes, "$argon2id$v=19$m=M,t=T,p=1$SALT$HASH" with a 16-byte
// salt and a 32-byte hash in unpadded base64, M from libsodium's interactive
// limit (65536 KiB) to 262144 KiB, T from 1 to 10, and M × T at most
// 655360, which keeps one check at about half a second at most.
std::string HashStringFault(std::string_view text);

// The Argon2id hash string of a password (its bytes taken as they are), with
// a fresh salt and libsodium's interactive limits. Raises Exception when the
// hash cannot be computed (out of memory).
std::string HashPassword(const std::string& password);

// Raises Exception naming the folder or file when the current user may not
// write the settings file at path (nor create its folder when that is missing).
void CheckCanWriteSetting(const std::string& path);

// Writes a hash string as the settings file at path, atomically: a new file
// in the same folder (mode 0644) is written, flushed to disk and renamed over
// the old one. A missing folder is created (mode 0755); its parent must exist.
// Raises Exception (Windows-1251 message naming the file) on any failure,
// and when the user lacks the right to write there.
void WriteSetting(const std::string& path, const std::string& hash);

} // namespace vcl
