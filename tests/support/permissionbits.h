// Failures that permission bits cause (a read-only folder, an unreadable
// file) for every user the tests run as, root included. Root passes by the
// bits through two capabilities (to read, write and search any file, to read
// and search any folder); while an AsOrdinaryUser lives, the calling thread
// sets them aside and meets the bits as the files' owner does, through the
// program's own routines. They come back at its end. Only the calling
// thread is affected (threads it starts meanwhile keep the lowered set), and
// a user without the capabilities has nothing to set aside. A program the
// test starts gets them anew at its start as root; OrdinaryUserLauncher
// starts it without them.
#pragma once

#include "tests/support/testenv.h"

#include <QProcess>
#include <QStringList>
#include <linux/capability.h>
#include <optional>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testenv {

class AsOrdinaryUser {
public:
    AsOrdinaryUser()
    {
        if (::syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[0].effective &= ~kPassBits;
        if (lowered[0].effective == saved_[0].effective) {
            holds_ = true;
            return;
        }
        changed_ = holds_ = ::syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~AsOrdinaryUser()
    {
        if (changed_) ::syscall(SYS_capset, &header_, saved_);
    }
    AsOrdinaryUser(const AsOrdinaryUser&) = delete;
    AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;

    // False when the capabilities are there and could not be set aside.
    bool holds() const { return holds_; }

private:
    static constexpr unsigned kPassBits = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2] = {};
    bool holds_ = false;
    bool changed_ = false;
};

// The command words that start a program so that it meets the permission
// bits: none when the programs this process starts get no capabilities to
// pass them by (a user other than root, or root without them), setpriv
// taking them out of the program's reach when they would; nothing when they
// cannot be taken out here.
inline std::optional<QStringList> OrdinaryUserLauncher()
{
    static const std::optional<QStringList> words = []() -> std::optional<QStringList> {
        const bool rootsCapabilities = ::geteuid() == 0 && (::prctl(PR_CAPBSET_READ, CAP_DAC_OVERRIDE) > 0 ||
                                                            ::prctl(PR_CAPBSET_READ, CAP_DAC_READ_SEARCH) > 0);
        if (!rootsCapabilities) return QStringList();
        const QString caps = QStringLiteral("-dac_override,-dac_read_search");
        const QStringList setpriv{QStringLiteral("setpriv"), QStringLiteral("--inh-caps=") + caps,
                                  QStringLiteral("--bounding-set=") + caps};
        if (QProcess::execute(setpriv[0], setpriv.mid(1) << QStringLiteral("true")) != 0) return std::nullopt;
        return setpriv;
    }();
    return words;
}

} // namespace testenv

// The permission bits hold for this thread while `user` lives (an
// AsOrdinaryUser), or the test cannot go on: skipped on a developer's
// machine, failed in CI, which must run these failures.
#define REQUIRE_PERMISSION_BITS(user) \
    REQUIRE_AVAILABLE((user).holds(), "the permission bits cannot be made to hold here")
