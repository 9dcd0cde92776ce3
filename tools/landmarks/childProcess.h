#pragma once
// A program started from an argument vector (never through a shell, so no word of a path
// can change what runs), its standard output on a pipe that we read, its standard input
// the null device, its standard error shared with ours.
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace detector {

class childProcess {
public:
    childProcess() = default;
    ~childProcess() { close(); }
    childProcess(const childProcess&) = delete;
    childProcess& operator=(const childProcess&) = delete;

    // Starts argv[0], looked up on the search path. False when it could not be started.
    bool open(const std::vector<std::string>& argv);
    // Reads exactly `size` bytes; false at the end of the output or on an error.
    bool read(void* data, std::size_t size);
    // Reads one byte; -1 at the end of the output.
    int get();
    // Closes the pipe and waits for the program; its exit code, or -1 when it was killed
    // by a signal or never started.
    int close();

private:
    pid_t pid = -1;
    int fd = -1;
};

// Runs a program to its end and returns its standard output; `exitCode` gets what close()
// returns.
std::string runForOutput(const std::vector<std::string>& argv, int& exitCode);

}  // namespace detector
