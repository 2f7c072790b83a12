#pragma once

#include <cstdio>
#include <string>
#include <sys/types.h>

// Opening files that strangers' folders hold: inputs that may be named pipes
// or devices, and outputs whose names or folders may be links planted to send
// a write elsewhere. Plain POSIX only: savemend, which shares no other code
// with the library, compiles this file too.

// What a file is instead of a regular file, as a reason: "it is a directory",
// "it is a named pipe", ...; null for a regular file.
const char* NotRegularFileReason(mode_t mode);

// Opens path (relative to folder, or to the current folder with AT_FDCWD) for
// reading without waiting on a named pipe, and refuses what is not a regular
// file. Returns the descriptor, blocking as usual, or -1: with errno set when
// the open failed, or with errno 0 and *refusal set to the reason when the
// file is there but not a regular file. flags may add O_NOFOLLOW.
int OpenRegularInput(int folder, const char* path, const char** refusal, int flags = 0);

// The same as a stdio stream for reading ("rb"); null as above.
FILE* OpenRegularInputStream(const char* path, const char** refusal);

// Opens a folder to read or write in without following a link at its last
// name, so that a link planted there cannot lead a write out of the folder
// given. -1 with errno set (ELOOP or ENOTDIR for a link).
int OpenFolderNoFollow(int folder, const char* name);

// Makes the folder name in folder unless it is there, then opens it as above.
int MakeFolderNoFollow(int folder, const char* name, mode_t mode);

// Creates name in folder new, never through anything already there (a link
// included): O_CREAT | O_EXCL | O_NOFOLLOW. -1 with errno set (EEXIST).
int CreateNewFile(int folder, const char* name, int flags, mode_t mode);

// Creates a new file under a free hidden name beside name (".NAME.XXXXXX")
// in folder, with the permissions a plain create gives. Returns its
// descriptor and sets temporaryName, or -1 with errno set.
int CreateHiddenFileBeside(int folder, const std::string& name, std::string& temporaryName);

// The file that is to take the name `name` in a held folder. It is written
// unnamed (O_TMPFILE) where the file system allows, so a process killed before
// Commit leaves nothing behind, and under a fresh hidden name otherwise.
// Neither it nor Commit ever opens anything through a link at `name` or at a
// temporary name: Commit renames over what is there, a link included.
class ReplacementFile {
public:
    ReplacementFile() = default;
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Starts the file in folder (duplicated, so the caller's may close);
    // with unnamed false it always gets a hidden name. False with errno set.
    bool Create(int folder, const std::string& name, bool unnamed = true);
    // The same in the folder that holds path, which is followed as given.
    bool Create(const std::string& path, bool unnamed = true);

    int Descriptor() const { return fd_; }
    // The hidden name in the folder, or "" while the file is unnamed.
    const std::string& TemporaryName() const { return temporaryName_; }
    // Gives the file its name, leaving the descriptor open. False with errno
    // set; the file is then abandoned.
    bool Commit();
    // Closes and removes the file unless committed.
    void Abandon();

private:
    bool LinkUnderFreshName();

    int folder_ = -1;
    int fd_ = -1;
    std::string name_;
    std::string temporaryName_; // "" while unnamed
    bool committed_ = false;
};
