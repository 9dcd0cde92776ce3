#pragma once
// The listener registry behind every ofEvent: listener identities, entries, and the list
// ordered by priority. Not for direct use; ofEvents.h is the interface.
//
// Threads: an event and its registry belong to the GUI thread; nothing here locks.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

namespace ofEventDetail {

// Identity of a listener (object + member function), so that it can be removed again.
struct ListenerId {
    const void* object = nullptr;
    char method[2 * sizeof(void*)] = {};
    std::size_t methodSize = 0;
    template <class M> static ListenerId make(const void* obj, M m) {
        ListenerId id;
        id.object = obj;
        static_assert(sizeof(M) <= sizeof(id.method), "member pointer too large");
        std::memcpy(id.method, &m, sizeof(M));
        id.methodSize = sizeof(M);
        return id;
    }
    bool operator==(const ListenerId& o) const {
        return object == o.object && methodSize == o.methodSize && std::memcmp(method, o.method, methodSize) == 0;
    }
};

// One registered listener. `alive` is cleared on removal so that a notification that is
// already running skips it.
template <class Fn> struct Entry {
    Fn fn;
    int priority;
    ListenerId id;
    bool anonymous;
    bool alive = true;
};

// Listeners ordered by priority, then by registration. Listeners may add or remove
// listeners (of this event too) while it is being notified: the running notification works
// on the list as it was when it started, minus the ones removed since.
template <class Fn> class Registry {
public:
    using EntryPtr = std::shared_ptr<Entry<Fn>>;
    void add(Fn fn, int priority, const ListenerId& id, bool anonymous) {
        if (!anonymous) remove(id);
        auto e = std::make_shared<Entry<Fn>>(Entry<Fn>{std::move(fn), priority, id, anonymous});
        auto at = std::upper_bound(entries.begin(), entries.end(), priority,
                                   [](int p, const EntryPtr& x) { return p < x->priority; });
        entries.insert(at, e);
    }
    void remove(const ListenerId& id) {
        for (auto it = entries.begin(); it != entries.end();) {
            if (!(*it)->anonymous && (*it)->id == id) {
                (*it)->alive = false;
                it = entries.erase(it);
            } else {
                ++it;
            }
        }
    }
    void removeEntry(const EntryPtr& e) {
        if (!e) return;
        e->alive = false;
        entries.erase(std::remove(entries.begin(), entries.end(), e), entries.end());
    }
    EntryPtr lastAdded(int priority) const {
        EntryPtr found;
        for (auto& e : entries)
            if (e->priority == priority) found = e;
        return found;
    }
    std::vector<EntryPtr> snapshot() const { return entries; }
    std::size_t size() const { return entries.size(); }
    void clear() {
        for (auto& e : entries) e->alive = false;
        entries.clear();
    }

private:
    std::vector<EntryPtr> entries;
};

}  // namespace ofEventDetail
