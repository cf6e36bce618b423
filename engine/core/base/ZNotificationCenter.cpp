/*
 * Keeps each registration in two places: the center's list of observers per name, and the
 * observer's own map, which owns the handler. addObserver fills both and removeObserver clears
 * both, while a post goes from the name to the list and then into each observer's map. The center
 * holds observers as bare pointers and deletes their handlers, not the observers.
 */
#include "engine/core/base/ZNotificationCenter.h"

#include <algorithm>

ZNotificationCenter *ZNotificationCenter::s_default = nullptr;

ZNotificationObserver::~ZNotificationObserver() {
    // Tests the pointer, since defaultCenter() would create a center just to leave it. This must
    // precede the loop: removeObserver erases what it deletes, so the loop meets only the
    // remaining handlers.
    if (ZNotificationCenter::s_default) ZNotificationCenter::s_default->removeObserver(this);
    for (auto &entry : handlers) delete entry.second;
}

ZNotificationCenter &ZNotificationCenter::defaultCenter() {
    if (!s_default) s_default = new ZNotificationCenter;
    return *s_default;
}

ZNotificationCenter::~ZNotificationCenter() {
    for (auto &[name, list] : m_observers) {
        for (ZNotificationObserver *observer : list) {
            auto handler = observer->handlers.find(name);
            if (handler != observer->handlers.end()) {
                delete handler->second;
                // Erased as well as deleted, or the observer's destructor would delete the handler
                // again.
                observer->handlers.erase(handler);
            }
        }
    }
    m_observers.clear();
    if (s_default == this) s_default = nullptr;
}

void ZNotificationCenter::addObserver(ZNotificationObserver *observer, const std::string &name,
                                      ZNotificationHandler *handler) {
    if (!observer) return;
    ZNotificationHandler *&slot = observer->handlers[name];
    // Registering the same handler again must not delete it; for a new name the slot starts null,
    // and deleting null does nothing.
    if (slot != handler) delete slot;
    slot = handler;
    std::vector<ZNotificationObserver *> &list = m_observers[name];
    if (std::find(list.begin(), list.end(), observer) == list.end()) list.push_back(observer);
}

void ZNotificationCenter::removeObserver(ZNotificationObserver *observer) {
    for (auto &[name, list] : m_observers) {
        auto position = std::find(list.begin(), list.end(), observer);
        if (position == list.end()) continue;
        auto handler = observer->handlers.find(name);
        if (handler != observer->handlers.end()) {
            delete handler->second;
            observer->handlers.erase(handler);
        }
        list.erase(position);
    }
}

void ZNotificationCenter::postNotification(ZNotification &notification) {
    auto found = m_observers.find(notification.name);
    if (found == m_observers.end()) return;
    // A handler may add or remove observers: walk a copy and skip those that left meanwhile.
    const std::vector<ZNotificationObserver *> observers = found->second;
    for (ZNotificationObserver *observer : observers) {
        const std::vector<ZNotificationObserver *> &live = m_observers[notification.name];
        // Compares addresses only, so an observer that an earlier handler destroyed, and that
        // thereby left the default center's lists, is skipped without being dereferenced.
        if (std::find(live.begin(), live.end(), observer) == live.end()) continue;
        auto handler = observer->handlers.find(notification.name);
        if (handler != observer->handlers.end() && handler->second) handler->second->handleNotification(notification);
    }
}

void ZNotificationCenter::postNotificationName(const std::string &name) {
    ZNotification notification(name);
    postNotification(notification);
}

int ZNotificationCenter::observerCount(const std::string &name) const {
    auto found = m_observers.find(name);
    return found == m_observers.end() ? 0 : static_cast<int>(found->second.size());
}
