#include "ofSharedLibrary.h"

#include <dlfcn.h>

#include <mutex>
#include <utility>

namespace {
// dlerror() keeps one message per thread, but a lookup and its dlerror() must not be split by
// another lookup of the same thread; the lock also keeps the open-and-read pairs together.
std::mutex gLoaderMutex;

std::string lastLoaderError(const char* fallback) {
    const char* e = dlerror();
    return e ? e : fallback;
}
}  // namespace

ofSharedLibrary::ofSharedLibrary(ofSharedLibrary&& other) noexcept
    : handle(std::exchange(other.handle, nullptr)), error(std::move(other.error)) {}

ofSharedLibrary& ofSharedLibrary::operator=(ofSharedLibrary&& other) noexcept {
    if (this != &other) {
        close();
        handle = std::exchange(other.handle, nullptr);
        error = std::move(other.error);
    }
    return *this;
}

bool ofSharedLibrary::open(const std::string& path) {
    close();
    std::lock_guard<std::mutex> lock(gLoaderMutex);
    dlerror();
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    error = handle ? std::string() : lastLoaderError("the library could not be opened");
    return handle != nullptr;
}

void ofSharedLibrary::close() {
    if (!handle) return;
    std::lock_guard<std::mutex> lock(gLoaderMutex);
    dlclose(handle);
    handle = nullptr;
}

void* ofSharedLibrary::getSymbol(const std::string& name) {
    if (!handle) {
        error = "no library is open";
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(gLoaderMutex);
    dlerror();
    void* address = dlsym(handle, name.c_str());
    // A symbol may legitimately sit at address 0; only dlerror() tells a failure.
    const char* e = dlerror();
    error = e ? e : std::string();
    if (!address && !e) error = "symbol " + name + " has a null address";
    return e ? nullptr : address;
}
