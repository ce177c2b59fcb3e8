// What a lower floor reaches of the main window goes through an interface
// the main window hands in when it is built. Until then, and after it is
// taken back, a fallback of the lower floor answers in its place.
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
