#pragma once
// Numbers in the text files the tool reads and writes (head models, colliders, landmark files,
// templates, strand and field files) and in its console lines, written and read without the C
// locale: a dialog toolkit may switch the process's number locale, and these files always use a
// point.
//
// Reading follows the runtime library's stof and stoi: leading white space skipped, one
// optional sign, the number ends where its text ends. A failure carries the same message
// those conversions give, so the readers can print it as the files' convention asks.

#include <cstddef>
#include <istream>
#include <ostream>
#include <string>

namespace textnumbers {

// "1.000000": fixed notation, six digits after the point, as a stream with std::fixed and
// precision 6 writes it. Appends to `out`.
void appendFixed6(std::string& out, float v);
// "8", "0.5", "1e+06": the stream's default float form (six significant digits).
void appendDefault(std::string& out, float v);

enum class readError { none, invalid, outOfRange };

// Reads one float from `text` starting at `at`; on success `at` moves past it.
// "invalid stof argument" / "stof argument out of range" on failure.
readError readFloat(const std::string& text, std::size_t& at, float& value);
// readFloat, and also "stof argument out of range" for a text whose value underflows into
// the subnormal floats (one that names a subnormal exactly is taken), as std::stof has it
// (readFloat takes every subnormal, as strtof without its error flag does).
readError readFloatAsStof(const std::string& text, std::size_t& at, float& value);
// The same for an int (the range of int).
readError readInt(const std::string& text, std::size_t& at, int& value);
// Three floats, one after the other; what follows the third is ignored.
readError readThree(const std::string& text, float v[3]);

// One line of a text file; a line ending "\r\n" (written on another system) reads as if it
// ended "\n". False at the end of the stream.
bool nextLine(std::istream& in, std::string& line);

// Lines go out in chunks: one stream call per few thousand lines, not one per number.
class lineWriter {
public:
    explicit lineWriter(std::ostream& out);
    ~lineWriter() { flush(); }
    lineWriter(const lineWriter&) = delete;
    lineWriter& operator=(const lineWriter&) = delete;
    // `w` and a line break.
    void word(const char* w);
    // Three numbers in fixed notation with six decimals, one blank between, a line break.
    void fixed3(float x, float y, float z);
    // Text without a line break.
    void text(const std::string& t);
    void flush();

private:
    void spill();
    std::ostream& out;
    std::string pending;
};

// Why the values read from line `lineNumber` cannot be used (a NaN or an infinity, or a
// magnitude beyond `maxMagnitude`), or "" when they can.
std::string unusableValues(const float* v, int n, float maxMagnitude, std::size_t lineNumber);

// The conversion's own message: "invalid stof argument", "stoi argument out of range" ...
const char* message(readError e, bool integer);

}  // namespace textnumbers
