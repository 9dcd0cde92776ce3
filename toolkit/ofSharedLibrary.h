#pragma once
// A shared library opened at run time: open by path, look symbols up, read the loader's
// error text; the library is closed when the object goes (or by close()).
//
// Threads: one object belongs to one thread at a time; the loader itself may be used from
// any thread. Code and data obtained from the library must not be used after it is closed.
#include <string>

class ofSharedLibrary {
public:
    ofSharedLibrary() = default;
    ~ofSharedLibrary() { close(); }
    ofSharedLibrary(const ofSharedLibrary&) = delete;
    ofSharedLibrary& operator=(const ofSharedLibrary&) = delete;
    ofSharedLibrary(ofSharedLibrary&& other) noexcept;
    ofSharedLibrary& operator=(ofSharedLibrary&& other) noexcept;

    // Opens the library at `path` (a previous one is closed first), resolving all its symbols
    // now. A path without "/" is searched by the system's rules, not in the working directory.
    // False with the loader's reason in getError() when it cannot be opened.
    bool open(const std::string& path);
    // Closes the library if one is open; safe to call again.
    void close();
    bool isOpen() const { return handle != nullptr; }
    // The address of `name`, or null with the reason in getError() (also when nothing is open).
    void* getSymbol(const std::string& name);
    // The reason the last open or lookup failed; empty after a success.
    const std::string& getError() const { return error; }

private:
    void* handle = nullptr;
    std::string error;
};
