#pragma once
// Process-wide broadcaster of named notifications. The engine posts "data_se_content_loaded"
// after each content swap.
//
// An observer keeps its own map from notification name to handler; the center keeps, per name,
// the list of observers registered for it. Posting a name calls, in list order, each observer's
// handler for that name. Everything runs on the main thread.

#include "engine/core/base/ZObject.h"
#include "engine/core/base/ZValue.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class ZNotification : public ZObject {
public:
    explicit ZNotification(std::string notificationName, int32_t integer = 0)
        : name(std::move(notificationName)), number(integer) {}

    std::string name;
    int32_t number = 0;
    std::unique_ptr<std::map<std::string, ZValue>> extra;  // optional extra data
};

// Receives the notifications of one name for one observer; owned by the observer's map.
class ZNotificationHandler : public ZObject {
public:
    virtual void handleNotification(ZNotification &notification) = 0;
};

class ZNotificationObserver {
public:
    ZNotificationObserver() = default;
    ZNotificationObserver(const ZNotificationObserver &) = delete;
    ZNotificationObserver &operator=(const ZNotificationObserver &) = delete;
    // Leaves the default center's lists and deletes the remaining handlers.
    virtual ~ZNotificationObserver();

    std::map<std::string, ZNotificationHandler *> handlers;
};

class ZNotificationCenter : public ZObject {
public:
    // The single center, created empty on first use; it lives until the process ends.
    static ZNotificationCenter &defaultCenter();

    ~ZNotificationCenter() override;

    // Registers observer for name with handler, which the observer's map then owns (a handler it
    // held for that name before is deleted). The observer joins the name's list once.
    void addObserver(ZNotificationObserver *observer, const std::string &name, ZNotificationHandler *handler);

    // For every list that holds observer: deletes its handler for that name and takes it out
    // of the list. Nothing for an observer in no list.
    void removeObserver(ZNotificationObserver *observer);

    // Calls, in list order, the handler of every observer registered for the notification's name.
    void postNotification(ZNotification &notification);

    // Posts a temporary notification of that name, integer 0 and no extra data.
    void postNotificationName(const std::string &name);

    int observerCount(const std::string &name) const;

private:
    friend class ZNotificationObserver;
    static ZNotificationCenter *s_default;

    std::map<std::string, std::vector<ZNotificationObserver *>> m_observers;
};
