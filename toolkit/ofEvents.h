#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ofEventRegistry.h"
#include "ofVec2f.h"

// Listener priorities: lower numbers run first. The application's own handlers run at
// OF_EVENT_ORDER_APP, the GUI controls' mouse handling after them.
enum ofEventOrder { OF_EVENT_ORDER_BEFORE_APP = 0, OF_EVENT_ORDER_APP = 100, OF_EVENT_ORDER_AFTER_APP = 200 };

// Handle of an anonymous (function) listener; removing it through the handle unregisters it.
class ofEventListener {
public:
    ofEventListener() = default;
    explicit ofEventListener(std::function<void()> unregister) : unregisterFn(std::move(unregister)) {}
    ofEventListener(ofEventListener&& o) noexcept : unregisterFn(std::move(o.unregisterFn)) { o.unregisterFn = nullptr; }
    ofEventListener& operator=(ofEventListener&& o) noexcept {
        if (this != &o) { unsubscribe(); unregisterFn = std::move(o.unregisterFn); o.unregisterFn = nullptr; }
        return *this;
    }
    ofEventListener(const ofEventListener&) = delete;
    ofEventListener& operator=(const ofEventListener&) = delete;
    ~ofEventListener() { unsubscribe(); }
    void unsubscribe() {
        if (unregisterFn) { auto f = std::move(unregisterFn); unregisterFn = nullptr; f(); }
    }

private:
    std::function<void()> unregisterFn;
};

// A typed event. A listener returning true consumes the notification: listeners after it
// are not called (the GUI controls use this for a click they took).
template <class T> class ofEvent {
public:
    using Fn = std::function<bool(T&)>;
    ofEvent() = default;
    // A copy starts without listeners: listeners belong to the object they were added to.
    ofEvent(const ofEvent&) {}
    ofEvent& operator=(const ofEvent&) { return *this; }

    template <class C> void add(C* obj, void (C::*m)(T&), int priority = OF_EVENT_ORDER_AFTER_APP) {
        reg->add([obj, m](T& a) { (obj->*m)(a); return false; }, priority, id(obj, m), false);
    }
    template <class C> void add(C* obj, void (C::*m)(const T&), int priority = OF_EVENT_ORDER_AFTER_APP) {
        reg->add([obj, m](T& a) { (obj->*m)(a); return false; }, priority, id(obj, m), false);
    }
    template <class C> void add(C* obj, bool (C::*m)(T&), int priority = OF_EVENT_ORDER_AFTER_APP) {
        reg->add([obj, m](T& a) { return (obj->*m)(a); }, priority, id(obj, m), false);
    }
    template <class C> void remove(C* obj, void (C::*m)(T&), int = 0) { reg->remove(id(obj, m)); }
    template <class C> void remove(C* obj, void (C::*m)(const T&), int = 0) { reg->remove(id(obj, m)); }
    template <class C> void remove(C* obj, bool (C::*m)(T&), int = 0) { reg->remove(id(obj, m)); }

    // A function listener; it stays registered as long as the returned handle lives.
    ofEventListener newListener(std::function<bool(T&)> fn, int priority = OF_EVENT_ORDER_AFTER_APP) {
        reg->add(std::move(fn), priority, {}, true);
        auto entry = reg->lastAdded(priority);
        std::weak_ptr<ofEventDetail::Registry<Fn>> weak = reg;
        return ofEventListener([weak, entry] {
            if (auto r = weak.lock()) r->removeEntry(entry);
        });
    }

    // Calls the listeners in order; returns true when one consumed the notification.
    bool notify(T& args) {
        auto keep = reg;  // a listener may destroy this event
        for (auto& e : keep->snapshot()) {
            if (!e->alive) continue;
            if (e->fn(args)) return true;
        }
        return false;
    }
    bool notify(const T& args) {
        T copy = args;
        return notify(copy);
    }
    std::size_t size() const { return reg->size(); }
    void clear() { reg->clear(); }

private:
    template <class C, class M> static ofEventDetail::ListenerId id(C* obj, M m) {
        return ofEventDetail::ListenerId::make(obj, m);
    }
    std::shared_ptr<ofEventDetail::Registry<Fn>> reg = std::make_shared<ofEventDetail::Registry<Fn>>();
};

// An event without arguments (a button's trigger).
template <> class ofEvent<void> {
public:
    using Fn = std::function<bool()>;
    ofEvent() = default;
    ofEvent(const ofEvent&) {}
    ofEvent& operator=(const ofEvent&) { return *this; }
    template <class C> void add(C* obj, void (C::*m)(), int priority = OF_EVENT_ORDER_AFTER_APP) {
        reg->add([obj, m]() { (obj->*m)(); return false; }, priority, ofEventDetail::ListenerId::make(obj, m), false);
    }
    template <class C> void remove(C* obj, void (C::*m)(), int = 0) { reg->remove(ofEventDetail::ListenerId::make(obj, m)); }
    ofEventListener newListener(std::function<bool()> fn, int priority = OF_EVENT_ORDER_AFTER_APP) {
        reg->add(std::move(fn), priority, {}, true);
        auto entry = reg->lastAdded(priority);
        std::weak_ptr<ofEventDetail::Registry<Fn>> weak = reg;
        return ofEventListener([weak, entry] {
            if (auto r = weak.lock()) r->removeEntry(entry);
        });
    }
    bool notify() {
        auto keep = reg;
        for (auto& e : keep->snapshot()) {
            if (!e->alive) continue;
            if (e->fn()) return true;
        }
        return false;
    }
    std::size_t size() const { return reg->size(); }
    void clear() { reg->clear(); }

private:
    std::shared_ptr<ofEventDetail::Registry<Fn>> reg = std::make_shared<ofEventDetail::Registry<Fn>>();
};

template <class T, class C, class M> void ofAddListener(ofEvent<T>& event, C* obj, M method, int priority = OF_EVENT_ORDER_AFTER_APP) {
    event.add(obj, method, priority);
}
template <class T, class C, class M> void ofRemoveListener(ofEvent<T>& event, C* obj, M method, int priority = OF_EVENT_ORDER_AFTER_APP) {
    event.remove(obj, method, priority);
}

struct ofEventArgs {};
struct ofKeyEventArgs {
    int key = 0;
};
struct ofMouseEventArgs {
    float x = 0, y = 0;
    int button = 0;
};
struct ofResizeEventArgs {
    int width = 0, height = 0;
};
struct ofDragInfo {
    std::vector<std::string> files;
    ofVec2f position;
};

// The events of the window and its run loop, in the order the loop raises them.
struct ofCoreEvents {
    ofEvent<ofEventArgs> update;
    ofEvent<ofEventArgs> draw;
    ofEvent<ofKeyEventArgs> keyPressed;
    ofEvent<ofKeyEventArgs> keyReleased;
    ofEvent<ofMouseEventArgs> mouseMoved;
    ofEvent<ofMouseEventArgs> mouseDragged;
    ofEvent<ofMouseEventArgs> mousePressed;
    ofEvent<ofMouseEventArgs> mouseReleased;
    ofEvent<ofResizeEventArgs> windowResized;
    ofEvent<ofDragInfo> fileDragEvent;
};

ofCoreEvents& ofEvents();
