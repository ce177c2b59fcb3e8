/*
 * Runs a QThread holding one context object; run and stop post lambdas to that object with a
 * blocking queued call, so they execute in the thread while the caller waits.
 */
#include "tests/support/serverthread.h"

namespace testenv {

ServerThread::ServerThread(const QString& name)
{
    thread_.setObjectName(name);
    thread_.start();
    context_ = new QObject;
    context_->moveToThread(&thread_);
}

ServerThread::~ServerThread() { stop(); }

void ServerThread::run(const std::function<void()>& fn) const
{
    // Blocking queued calls deadlock if made from the server thread itself.
    QMetaObject::invokeMethod(context_, fn, Qt::BlockingQueuedConnection);
}

void ServerThread::stop(const std::function<void()>& last)
{
    // A second stop finds the thread ended and does nothing.
    if (!thread_.isRunning()) return;
    QObject* context = context_;
    QMetaObject::invokeMethod(
        context,
        [context, &last] {
            delete context;
            if (last) last();
        },
        Qt::BlockingQueuedConnection);
    context_ = nullptr;
    thread_.quit();
    thread_.wait();
}

} // namespace testenv
