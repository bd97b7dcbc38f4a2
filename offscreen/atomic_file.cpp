/*
 * Writes to a temporary file in the target's own directory, since rename cannot cross file
 * systems, and moves it over the target at the end. Open must succeed before file() is used or
 * Commit is called. Destruction without a successful Commit deletes the temporary through Discard.
 */
#include "offscreen/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

AtomicFile::~AtomicFile() { Discard(); }

void AtomicFile::Discard() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    if (!temporary_.empty()) unlink(temporary_.c_str());
    temporary_.clear();
}

bool AtomicFile::Open(std::string* error) {
    const std::size_t slash = path_.rfind('/');
    const std::string directory = slash == std::string::npos ? "" : path_.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path_ : path_.substr(slash + 1);
    std::string pattern = directory + "." + base + ".XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
        *error = "cannot write " + path_ + ": " + std::strerror(errno);
        return false;
    }
    temporary_ = pattern;
    // mkstemp makes the file private; the picture gets the permissions any new file would.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    file_ = fdopen(fd, "wb");
    if (!file_) {
        close(fd);
        *error = "cannot write " + path_ + ": " + std::strerror(errno);
        Discard();
        return false;
    }
    return true;
}

bool AtomicFile::Commit(std::string* error) {
    const bool flushed = std::fflush(file_) == 0 && fsync(fileno(file_)) == 0;
    const int flushError = errno;
    const bool closed = std::fclose(file_) == 0;
    // Cleared even if fclose failed: the stream is gone either way, and Discard must not close it
    // again.
    file_ = nullptr;
    if (!flushed || !closed) {
        *error = "cannot write " + path_ + ": " + std::strerror(flushed ? errno : flushError);
        Discard();
        return false;
    }
    if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
        *error = "cannot write " + path_ + ": " + std::strerror(errno);
        Discard();
        return false;
    }
    temporary_.clear();
    return true;
}
