// A file written beside its final name and renamed into place only when complete, so that a
// failure never leaves a partial file under that name.
#pragma once

#include <cstdio>
#include <string>
#include <utility>

// A file under construction: a temporary one in the target's directory until Commit renames it.
class AtomicFile {
public:
    explicit AtomicFile(std::string path) : path_(std::move(path)) {}
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool Open(std::string* error);
    std::FILE* file() const { return file_; }
    const std::string& path() const { return path_; }
    bool Commit(std::string* error);

private:
    void Discard();
    std::string path_, temporary_;
    std::FILE* file_ = nullptr;
};
