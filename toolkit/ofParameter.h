/*
 * Holds a named value and its limits in one block that every copy of a parameter shares, and fires
 * that block's event on each set. Range picks the default limits per type: the full numeric span
 * for arithmetic types, false to true for bool, values built from the lowest and highest float for
 * the vector types, and a default-constructed value for anything else. set stores the value before
 * notifying, so a listener that reads get() already sees the new value. Listeners are added and
 * removed on the shared event, so a listener added through one copy hears sets made through any
 * other.
 */
#pragma once
#include <limits>
#include <memory>
#include <string>
#include <type_traits>

#include "ofEvents.h"
#include "ofVec2f.h"
#include "ofVec3f.h"

namespace ofParameterDetail {
template <class T> struct Range {
    static T lowest() {
        // bool is arithmetic too, so it is tested first; its range is false to true.
        if constexpr (std::is_same<T, bool>::value) return false;
        else if constexpr (std::is_arithmetic<T>::value) return std::numeric_limits<T>::lowest();
        else return T();
    }
    static T highest() {
        if constexpr (std::is_same<T, bool>::value) return true;
        else if constexpr (std::is_arithmetic<T>::value) return std::numeric_limits<T>::max();
        else return T();
    }
};
template <> struct Range<ofVec3f> {
    static ofVec3f lowest() { return ofVec3f(std::numeric_limits<float>::lowest()); }
    static ofVec3f highest() { return ofVec3f(std::numeric_limits<float>::max()); }
};
template <> struct Range<ofVec2f> {
    static ofVec2f lowest() { return ofVec2f(std::numeric_limits<float>::lowest()); }
    static ofVec2f highest() { return ofVec2f(std::numeric_limits<float>::max()); }
};
}  // namespace ofParameterDetail

// A named value with a range and a value-changed event. Copies share one value (a panel
// control made from a parameter shows and changes the very value the application reads).
// Every set, from code or from a control, notifies the listeners with the new value.
template <class T> class ofParameter {
public:
    // Every parameter, even a default one, gets its own block here, so obj is never null and
    // copies made later share it.
    ofParameter() : obj(std::make_shared<Data>()) {}
    ofParameter(const std::string& name, const T& v) : ofParameter() {
        obj->name = name;
        obj->value = v;
    }
    // The limits are only stored; neither the constructors nor set() clamp the value to them.
    ofParameter(const std::string& name, const T& v, const T& min, const T& max) : ofParameter(name, v) {
        obj->min = min;
        obj->max = max;
    }

    ofParameter& set(const T& v) {
        obj->value = v;
        // Listeners receive a copy, so one that takes T& and changes its argument leaves the
        // stored value as it was set.
        T copy = v;
        // A listener that assigns another parameter to this one replaces obj, which could free the
        // old block while it is still notifying; keep holds that block and its event alive until
        // notify returns.
        auto keep = obj;  // a listener may rebind this parameter
        keep->changed.notify(copy);
        return *this;
    }
    ofParameter& set(const std::string& name, const T& v) {
        obj->name = name;
        return set(v);
    }
    // Name and limits are written before set() notifies, so listeners already see the new ones.
    ofParameter& set(const std::string& name, const T& v, const T& min, const T& max) {
        obj->name = name;
        obj->min = min;
        obj->max = max;
        return set(v);
    }
    // Assigning a T notifies the listeners, while assigning another ofParameter (below) only
    // rebinds to that parameter's block and notifies no one.
    ofParameter& operator=(const T& v) { return set(v); }
    ofParameter(const ofParameter&) = default;
    ofParameter& operator=(const ofParameter&) = default;

    const T& get() const { return obj->value; }
    operator const T&() const { return obj->value; }
    const T* operator->() const { return &obj->value; }

    const std::string& getName() const { return obj->name; }
    void setName(const std::string& name) { obj->name = name; }
    const T& getMin() const { return obj->min; }
    const T& getMax() const { return obj->max; }
    void setMin(const T& v) { obj->min = v; }
    void setMax(const T& v) { obj->max = v; }

    template <class C> void addListener(C* o, void (C::*m)(T&), int priority = OF_EVENT_ORDER_AFTER_APP) {
        obj->changed.add(o, m, priority);
    }
    template <class C> void addListener(C* o, void (C::*m)(const T&), int priority = OF_EVENT_ORDER_AFTER_APP) {
        obj->changed.add(o, m, priority);
    }
    template <class C> void removeListener(C* o, void (C::*m)(T&), int priority = OF_EVENT_ORDER_AFTER_APP) {
        obj->changed.remove(o, m, priority);
    }
    template <class C> void removeListener(C* o, void (C::*m)(const T&), int priority = OF_EVENT_ORDER_AFTER_APP) {
        obj->changed.remove(o, m, priority);
    }
    // Adapts a void callback to the bool-returning form the event is given here by always
    // returning false.
    ofEventListener newListener(std::function<void(T&)> fn, int priority = OF_EVENT_ORDER_AFTER_APP) {
        return obj->changed.newListener([fn](T& v) { fn(v); return false; }, priority);
    }
    ofEvent<T>& getEvent() { return obj->changed; }
    // True when both share one value.
    bool isReferenceTo(const ofParameter& other) const { return obj == other.obj; }

private:
    // The one block that all copies point to; name, value, limits and event live here, so a change
    // made through any copy shows through all of them.
    struct Data {
        std::string name;
        // Value-initialised, so an int starts at 0 and a bool at false.
        T value{};
        T min = ofParameterDetail::Range<T>::lowest();
        T max = ofParameterDetail::Range<T>::highest();
        ofEvent<T> changed;
    };
    std::shared_ptr<Data> obj;
};
