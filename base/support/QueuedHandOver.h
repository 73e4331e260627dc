#pragma once

#include <QObject>
#include <QPointer>
#include <deque>
#include <functional>
#include <mutex>

// Wakes the thread this object lives in to take what other threads handed
// it: a queued call of Take that carries nothing.
class HandOverWake : public QObject
{
    Q_OBJECT
public:
    explicit HandOverWake(QObject* parent) : QObject(parent) {}

protected:
    // Any thread: one call of Take, queued for this object's thread.
    void Wake();
    bool InOwnThread() const;
    Q_INVOKABLE virtual void Take() = 0;
};

// Items handed from any thread to the thread this object lives in, received
// there in the order they were handed. They wait in a list under a standard
// lock and the wake-up carries no data: the toolkit's event queue is guarded
// by locks the thread checker cannot see, so a value carried by a queued call
// looked to it like a race, now and then.
//
// Made in the receiving thread, usually as a member of the receiving object
// with that object as parent; items still waiting when it goes are dropped.
template <typename T>
class QueuedHandOver final : public HandOverWake
{
public:
    enum class Pace {
        // A wake-up receives everything waiting: for changes of a view,
        // where many in one go cost no more than one.
        AllAtOnce,
        // One wake-up per item, each receiving one: the receiving thread
        // handles the items as it would queued signals, with the events
        // queued between them in their turn.
        OnePerWake,
    };

    QueuedHandOver(QObject* parent, std::function<void(T&)> receive, Pace pace)
        : HandOverWake(parent), m_receive(std::move(receive)), m_pace(pace)
    {
    }

    // Any thread. In the receiving thread itself, the items still waiting
    // and this one are received at once.
    void Post(T item)
    {
        const bool own = InOwnThread();
        bool wake = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_items.push_back(std::move(item));
            wake = !own && (m_pace == Pace::OnePerWake || !m_bWakeQueued);
            m_bWakeQueued = m_bWakeQueued || wake;
        }
        if (own)
            ReceiveAll();
        else if (wake)
            Wake();
    }

private:
    void Take() override
    {
        if (m_pace == Pace::AllAtOnce) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_bWakeQueued = false;
            }
            ReceiveAll();
            return;
        }
        // Empty when the receiving thread took them all itself.
        std::deque<T> one;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_items.empty())
                return;
            one.push_back(std::move(m_items.front()));
            m_items.pop_front();
        }
        // A copy: the receiver may delete this object.
        const std::function<void(T&)> receive = m_receive;
        receive(one.front());
    }

    void ReceiveAll()
    {
        std::deque<T> items;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            items.swap(m_items);
        }
        const std::function<void(T&)> receive = m_receive;
        const QPointer<HandOverWake> alive(this);
        for (T& item : items) {
            if (!alive)
                return;
            receive(item);
        }
    }

    const std::function<void(T&)> m_receive;
    const Pace m_pace;
    std::mutex m_mutex;
    std::deque<T> m_items;
    // AllAtOnce: a wake-up is queued that has not begun to take the items.
    bool m_bWakeQueued = false;
};
