#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

// Child processes started from an argument vector, never through a shell, so no part
// of an argument (a folder name with blanks, quotes or ';') can change what runs.
class ofPipedProcess {
public:
    ofPipedProcess() = default;
    ~ofPipedProcess() { close(); }
    ofPipedProcess(const ofPipedProcess&) = delete;
    ofPipedProcess& operator=(const ofPipedProcess&) = delete;

    // Starts argv[0] (looked up on the search path) with a pipe to its standard input.
    bool open(const std::vector<std::string>& argv);
    bool isOpen() const { return pid > 0 && fd >= 0; }
    // Writes all bytes; false once the child has stopped reading.
    bool write(const void* data, std::size_t size);
    // Closes the pipe and waits for the child; returns its exit status (-1 if none).
    int close();

private:
    pid_t pid = -1;
    int fd = -1;
};

// Starts a program (a path relative to the working directory, or on the search path
// when it holds no '/') without waiting for it; a reaper collects its exit so no
// zombie is left. Returns false when it could not be started.
bool ofSpawnDetached(const std::vector<std::string>& argv);
