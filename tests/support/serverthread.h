// The thread a test's loopback server runs in, so that it answers while the
// test's own thread is held in the code under test (a download that waits,
// a modal loop). Everything of the server lives under one context object in
// that thread and goes with it.
#pragma once

#include <QThread>
#include <functional>

namespace testenv {

class ServerThread {
public:
    // Starts the thread (named for debuggers) with an empty context.
    explicit ServerThread(const QString& name);
    ~ServerThread();
    ServerThread(const ServerThread&) = delete;
    ServerThread& operator=(const ServerThread&) = delete;

    // The parent for the server and its connections; it lives in the thread.
    QObject* context() const { return context_; }
    // Runs `fn` in the thread and waits until it has run.
    void run(const std::function<void()>& fn) const;
    // Deletes the context (the server and every connection) in the thread,
    // runs `last` there, and ends the thread. Once only; the destructor
    // does it when nobody did.
    void stop(const std::function<void()>& last = {});

private:
    QThread thread_;
    QObject* context_ = nullptr;
};

} // namespace testenv
