// A display's event source: the events of its windows (event.h), and the wait
// of the main loop for them. Every method runs on the main thread except Wake,
// which any thread may call: it is how other threads get the main loop to run
// what they posted.
#pragma once

#include "platform/backend/event.h"
#include "platform/visibility.h"

TOVREN_PUBLIC_BEGIN

namespace Windows::Backend {

class IEventSource {
public:
    virtual ~IEventSource() = default;
    // Takes the next pending event without waiting; false when there is none.
    virtual bool PollEvent(TEvent& /*AEvent*/) { return false; }
    // Waits until an event is pending, Wake() is called or the timeout (ms; <0:
    // forever) runs out.
    virtual void WaitEvents(int /*ATimeoutMs*/) {}
    // Any thread: makes WaitEvents return soon. A Wake that comes before
    // WaitEvents is kept: the next WaitEvents returns at once (an eventfd or a
    // self-pipe behaves so), or a wake-up between the loop's last look at its
    // queue and its wait would be lost.
    virtual void Wake() {}
    // Waits until the display has carried out every request sent to it so far.
    virtual void Sync() {}
};

}  // namespace Windows::Backend

TOVREN_PUBLIC_END
