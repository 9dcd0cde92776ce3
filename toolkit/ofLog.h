#pragma once
#include <sstream>
#include <string>

// One console line per message: "[" + level name padded to seven characters + "] " +
// optional "module: " + message. Verbose, notice and warning go to standard output,
// error and fatal to standard error. Messages below the threshold (notice) are dropped.
enum ofLogLevel { OF_LOG_VERBOSE = 0, OF_LOG_NOTICE, OF_LOG_WARNING, OF_LOG_ERROR, OF_LOG_FATAL_ERROR, OF_LOG_SILENT };

void ofSetLogLevel(ofLogLevel level);
ofLogLevel ofGetLogLevel();
std::string ofGetLogLevelName(ofLogLevel level);
// Formats one log line without its line end (exposed so the format can be checked).
std::string ofFormatLogLine(ofLogLevel level, const std::string& module, const std::string& message);

class ofLog {
public:
    ofLog();                                           // notice, no module, stream the message
    ofLog(ofLogLevel level);                           // stream the message
    ofLog(ofLogLevel level, const std::string& message);
    ~ofLog();
    template <class T> ofLog& operator<<(const T& value) { stream << value; return *this; }
    ofLog(const ofLog&) = delete;
    ofLog& operator=(const ofLog&) = delete;
protected:
    ofLog(ofLogLevel level, const std::string& module, bool withModule);
    ofLogLevel level;
    std::string module;
    std::ostringstream stream;
    bool pending = true;
};

// Level-named loggers taking an optional module name: ofLogError("ofImage") << "text";
class ofLogVerbose : public ofLog { public: explicit ofLogVerbose(const std::string& module = "") : ofLog(OF_LOG_VERBOSE, module, !module.empty()) {} };
class ofLogNotice : public ofLog { public: explicit ofLogNotice(const std::string& module = "") : ofLog(OF_LOG_NOTICE, module, !module.empty()) {} };
class ofLogWarning : public ofLog { public: explicit ofLogWarning(const std::string& module = "") : ofLog(OF_LOG_WARNING, module, !module.empty()) {} };
class ofLogError : public ofLog { public: explicit ofLogError(const std::string& module = "") : ofLog(OF_LOG_ERROR, module, !module.empty()) {} };
class ofLogFatalError : public ofLog { public: explicit ofLogFatalError(const std::string& module = "") : ofLog(OF_LOG_FATAL_ERROR, module, !module.empty()) {} };
