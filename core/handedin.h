// What a lower floor reaches of the main window goes through an interface
// the main window hands in when it is built and takes back when it unloads.
// While none is handed in, a fallback of the lower floor answers in its
// place: that is the one guard for "no main window", so an implementation
// acts on its window without asking whether it is there. Ask for the
// interface again after anything that processes events (the window may
// have gone meanwhile); do not keep it across such a wait.
#pragma once

namespace core {

template <class Interface, class Fallback>
class HandedIn {
public:
    Interface& get()
    {
        static Fallback fallback;
        return current_ ? *current_ : fallback;
    }
    // nullptr takes it back.
    void set(Interface* handedIn) { current_ = handedIn; }

private:
    Interface* current_ = nullptr;
};

} // namespace core
