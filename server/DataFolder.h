// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>

namespace gorlanth::server {

/// Makes the folder `folder` (mode 0700) when missing; an existing one must be a folder of this user's,
/// and is narrowed to 0700 when others may use it. With `followLink` false a symbolic link in its place
/// is refused. Throws std::runtime_error saying what is wrong.
void PrepareDataFolder(const std::filesystem::path& folder, bool followLink);

/// The text of a file of the data folder, or nothing when there is none. Only a regular file of this
/// user's with no other name is read, never through a link and never waiting on a pipe or a device; with
/// `ownerOnly` it is narrowed to 0600. Throws std::runtime_error naming the file and what is wrong (also
/// when it holds more than `maxBytes`).
std::optional<std::string> ReadDataFile(const std::filesystem::path& file, std::size_t maxBytes,
                                        bool ownerOnly = true);

/// Refuses (std::runtime_error) a file that exists and is not one ReadDataFile would read; narrows it to
/// 0600. For the files another library opens by name (the database and its companions).
void CheckDataFile(const std::filesystem::path& file);

/// An exclusive lock on the file FOLDER/services.lock, held for the object's life, so that one server at a
/// time keeps its data in the folder: the rates, sign-in waits and console sessions of a server on SQLite
/// live in its process, and two would each count their own. The file holds the holder's process id; the
/// kernel drops the lock when the process ends, however it ends.
class FolderLock {
  public:
    /// Takes the lock without waiting. Throws std::runtime_error when another holds it (naming its process)
    /// or the file cannot be used.
    explicit FolderLock(const std::filesystem::path& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

  private:
    int fd_ = -1;
};

/// Moves the damaged `file` (and each of `companions`, the names made by adding those suffixes to it, that
/// is there) to FILE.damaged-YYYYMMDD-HHMMSS in local time (then -2, -3, ... when that is taken), companions
/// first so none is left to be read with a new file. Returns the new name of `file`. Throws
/// std::runtime_error when a move fails.
std::filesystem::path KeepAside(const std::filesystem::path& file,
                                std::initializer_list<const char*> companions = {});

/// What tells one version of a file from the next: its change time, size and inode; all -1 when there is
/// nothing at `file`. A link is stamped itself, not what it names.
struct FileStamp {
    long long mtimeNs = -1;
    long long size = -1;
    long long inode = -1;
    bool operator==(const FileStamp&) const = default;
};
FileStamp StampOf(const std::filesystem::path& file);

}  // namespace gorlanth::server
