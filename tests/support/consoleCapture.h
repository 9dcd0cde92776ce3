#pragma once
// Everything written to std::cout while a capture lives.
#include <iostream>
#include <map>
#include <mutex>
#include <streambuf>
#include <string>
#include <thread>

namespace testsupport {

// Redirects std::cout into a locked buffer for its lifetime. Thread-safe: a worker thread
// may print while the test thread prints, polls text() or clears. The buffer has no put
// area, so every character written reaches overflow or xsputn, which take the lock.
// A line is kept per thread until its end of line and then added whole, so the lines of two
// threads may come in either order but never run into each other ("Start Thread" and a
// worker's first line are two calls each: text, then end of line).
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

    // The finished lines, then any line still being written, thread by thread.
    std::string text() const {
        std::lock_guard<std::mutex> hold(guard);
        std::string all = buffer;
        for (const auto& p : partial) all += p.second;
        return all;
    }
    bool contains(const std::string& s) const { return text().find(s) != std::string::npos; }
    void clear() {
        std::lock_guard<std::mutex> hold(guard);
        buffer.clear();
        partial.clear();
    }

protected:
    int_type overflow(int_type c) override {
        if (c != traits_type::eof()) {
            const char ch = char(c);
            append(&ch, 1);
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        append(s, std::size_t(n));
        return n;
    }

private:
    void append(const char* s, std::size_t n) {
        std::lock_guard<std::mutex> hold(guard);
        std::string& line = partial[std::this_thread::get_id()];
        for (std::size_t i = 0; i < n; ++i) {
            line.push_back(s[i]);
            if (s[i] == '\n') {
                buffer += line;
                line.clear();
            }
        }
    }

    mutable std::mutex guard;
    std::string buffer;
    std::map<std::thread::id, std::string> partial;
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
