#pragma once
// Everything written to std::cout while a capture lives.
#include <iostream>
#include <mutex>
#include <streambuf>
#include <string>

namespace testsupport {

// Redirects std::cout into a locked buffer for its lifetime. Thread-safe: a worker thread
// may print while the test thread prints, polls text() or clears. The buffer has no put
// area, so every character written reaches overflow or xsputn, which take the lock.
// Create and destroy it on the test thread, with no other thread printing at either end.
class consoleCapture : public std::streambuf {
public:
    consoleCapture() : previous(std::cout.rdbuf(this)) {}
    ~consoleCapture() override {
        std::cout.flush();
        std::cout.rdbuf(previous);
    }
    consoleCapture(const consoleCapture&) = delete;
    consoleCapture& operator=(const consoleCapture&) = delete;

    std::string text() const {
        std::lock_guard<std::mutex> hold(guard);
        return buffer;
    }
    bool contains(const std::string& s) const { return text().find(s) != std::string::npos; }
    void clear() {
        std::lock_guard<std::mutex> hold(guard);
        buffer.clear();
    }

protected:
    int_type overflow(int_type c) override {
        if (c != traits_type::eof()) {
            std::lock_guard<std::mutex> hold(guard);
            buffer.push_back(char(c));
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        std::lock_guard<std::mutex> hold(guard);
        buffer.append(s, std::size_t(n));
        return n;
    }

private:
    mutable std::mutex guard;
    std::string buffer;
    std::streambuf* previous;
};

// How often `phrase` occurs in `text` (occurrences do not overlap).
inline int countOf(const std::string& text, const std::string& phrase) {
    int n = 0;
    for (std::size_t pos = text.find(phrase); pos != std::string::npos; pos = text.find(phrase, pos + phrase.size()))
        ++n;
    return n;
}

}  // namespace testsupport
