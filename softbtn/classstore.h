// The per-user class store: where in-process servers record their classes
// and where hosts look them up. One INI file, $XDG_CONFIG_HOME/com-classes.ini
// ($HOME/.config when XDG_CONFIG_HOME is unset), laid out like a registry
// hive: every section is a key path ("CLSID\{...}\InprocServer32"), every
// line a named value, "@" the key's default value. Key paths and value names
// compare without regard to ASCII letter case.
//
// Entries written by a server's registration:
//   [CLSID\{clsid}]                    @ = class description
//   [CLSID\{clsid}\InprocServer32]     @ = absolute path of the library, ThreadingModel
//   [CLSID\{clsid}\ProgID]             @ = ProgID
//   [CLSID\{clsid}\Control]            (marks a control)
//   [CLSID\{clsid}\TypeLib]            @ = {libid}
//   [CLSID\{clsid}\Version]            @ = type library version
//   [<ProgID>]                         @ = class description
//   [<ProgID>\CLSID]                   @ = {clsid}
//   [TypeLib\{libid}\<ver>]            @ = library name
//   [TypeLib\{libid}\<ver>\<lcid>\linux] @ = absolute path of the library
//   [TypeLib\{libid}\<ver>\FLAGS]      @ = library flags
//   [TypeLib\{libid}\<ver>\HELPDIR]    @ = folder of the library
//   [Interface\{iid}]                  @ = interface name
//   [Interface\{iid}\TypeLib]          @ = {libid}, Version
//
// Plain C++ shared by the library (which registers itself) and the hosts.
// Writes are atomic (a temporary file, then rename) and serialised between
// processes by a lock file beside the store. The temporary is made as the
// program makes its own (platform/savetemporary.h): a new file (mkstemp,
// never through a link) named ".com-classes.ini.quorvella-save-<pid>-XXXXXX",
// and only such a file, of a process that has ended and that no process
// holds open, is taken for a leftover. Without HOME the home is the password
// database's; a folder that another user owns (or that lies inside one, or
// is reached through a link another user owns) is neither read nor written.
// The store is read only when it is a regular file of at most StoreLimit
// bytes (a pipe in its place would hold the reader, a huge file the
// program's start), and never written larger. The library holds nothing of
// the program, so the store has its reader here, for both sides.
#pragma once

#include "softbtn/vantrellis_abi.h"
#include "softbtn/vantrellis_util.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <set>
#include <signal.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace vabi::classstore {

// $HOME when set and not empty, else the user's home in the password
// database ("" when neither names one).
inline std::string HomeFolder()
{
    const char* h = std::getenv("HOME");
    if (h && *h) return h;
    std::vector<char> buffer(16384);
    passwd entry {};
    passwd* found = nullptr;
    while (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    return found && found->pw_dir && found->pw_dir[0] == '/' ? found->pw_dir : std::string();
}

// Puts the password database's home into HOME when HOME is unset or empty
// (first thing in an executable, before any thread runs).
inline void SettleHome()
{
    const char* h = std::getenv("HOME");
    if (h && *h) return;
    const std::string home = HomeFolder();
    if (!home.empty()) ::setenv("HOME", home.c_str(), 1);
}

// The store's folder ("" without a home).
inline std::string Folder()
{
    const char* x = std::getenv("XDG_CONFIG_HOME");
    if (x && *x == '/') return x;
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : home + "/.config";
}
inline std::string StorePath()
{
    const std::string folder = Folder();
    return folder.empty() ? std::string() : folder + "/com-classes.ini";
}

// Why the store's folder must not be used ("" when it may): no home, or
// the folder, one above it, or a link on the way belongs to another user
// (neither this user nor root). Parts not made yet are passed over.
// Inside a user namespace (a sandbox) an owner it does not map, root above
// all, counts as root.
inline std::string FolderProblem()
{
    const std::string folder = Folder();
    if (folder.empty()) return "no home folder";
    static const uid_t unmapped = [] {
        char map[64] = "";
        FILE* f = std::fopen("/proc/self/uid_map", "re");
        const bool read = f && std::fgets(map, sizeof map, f);
        if (f) std::fclose(f);
        unsigned inside = 1, outside = 1, count = 0;
        if (!read || (std::sscanf(map, "%u %u %u", &inside, &outside, &count) == 3 && inside == 0 && outside == 0 &&
                      count == 4294967295u))
            return uid_t(-1);
        unsigned overflow = 65534;
        if (FILE* o = std::fopen("/proc/sys/kernel/overflowuid", "re")) {
            if (std::fscanf(o, "%u", &overflow) != 1) overflow = 65534;
            std::fclose(o);
        }
        return uid_t(overflow);
    }();
    const auto foreignOnTheWay = [](std::string path) -> std::string {
        while (!path.empty()) {
            struct stat st {};
            if (::lstat(path.c_str(), &st) == 0 && st.st_uid != ::geteuid() && st.st_uid != 0 && st.st_uid != unmapped)
                return "folder " + path + " belongs to another user";
            const size_t slash = path.rfind('/');
            path.resize(slash == std::string::npos || slash == 0 ? 0 : slash);
        }
        return {};
    };
    std::string why = foreignOnTheWay(folder);
    if (!why.empty()) return why;
    std::string there = folder;
    while (!there.empty() && ::access(there.c_str(), F_OK) != 0) {
        const size_t slash = there.rfind('/');
        there.resize(slash == std::string::npos || slash == 0 ? 0 : slash);
    }
    char resolved[PATH_MAX];
    if (!there.empty() && ::realpath(there.c_str(), resolved)) return foreignOnTheWay(resolved);
    return {};
}

// The most a store may hold: a registration takes a few kilobytes.
constexpr int64_t StoreLimit = 1 << 20;

inline bool SameText(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}
// True when `key` is `root` or lies below it.
inline bool InTree(const std::string& key, const std::string& root)
{
    if (key.size() < root.size()) return false;
    if (!SameText(key.substr(0, root.size()), root)) return false;
    return key.size() == root.size() || key[root.size()] == '\\';
}

// Reads the store file whole into *text; a missing file reads as empty.
// False (with the reason in *problem) for a file that is no regular file,
// holds more than StoreLimit bytes or cannot be read. Never waits: a pipe
// is opened without blocking and left unread.
inline bool ReadBounded(const std::string& path, std::string* text, std::string* problem)
{
    text->clear();
    if (path.empty()) {
        *problem = "no home folder";
        return false;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) return true;
        *problem = std::strerror(errno);
        return false;
    }
    const std::string tooLarge = "larger than " + std::to_string(StoreLimit >> 10) + " KiB";
    struct stat st {};
    if (::fstat(fd, &st) != 0) *problem = std::strerror(errno);
    else if (!S_ISREG(st.st_mode)) *problem = "not a regular file";
    else if (st.st_size > StoreLimit) *problem = tooLarge;
    char buf[16384];
    while (problem->empty()) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) *problem = std::strerror(errno);
        if (n <= 0) break;
        text->append(buf, static_cast<size_t>(n));
        if (static_cast<int64_t>(text->size()) > StoreLimit) *problem = tooLarge;
    }
    ::close(fd);
    if (problem->empty()) return true;
    text->clear();
    return false;
}

// The mark in the name of a save's temporary file:
// ".<name>.quorvella-save-<pid>-XXXXXX" beside the file <name>.
constexpr const char* kTemporaryMark = ".quorvella-save-";

// The process's umask, read without changing it (another thread may make
// files meanwhile); the usual one where the system does not say.
inline mode_t ProcessUmask()
{
    mode_t mask = 022;
    if (FILE* f = std::fopen("/proc/self/status", "re")) {
        char line[128];
        unsigned value = 0;
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = static_cast<mode_t>(value & 0777);
                break;
            }
        std::fclose(f);
    }
    return mask;
}

// Makes a new temporary file for a save of `path` by this process (mode
// 0600, never through a link) and gives its name; the descriptor, or -1
// with errno.
inline int MakeTemporary(const std::string& path, std::string* temporary)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string templ = folder + "/." + name + kTemporaryMark + std::to_string(::getpid()) + "-XXXXXX";
    const int fd = ::mkostemp(templ.data(), O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0) *temporary = templ;
    return fd;
}

// The process that made a temporary of the store file `store`, from its
// name; 0 when the name is not that of one.
inline pid_t TemporaryWriter(const std::string& name, const std::string& store)
{
    const std::string lead = "." + store + kTemporaryMark;
    if (name.size() <= lead.size() || name.compare(0, lead.size(), lead) != 0) return 0;
    const std::string tail = name.substr(lead.size());
    const size_t dash = tail.find('-');
    if (dash == std::string::npos || dash < 1 || dash > 9 || tail.size() != dash + 7) return 0;
    for (size_t i = 0; i < tail.size(); ++i) {
        const char c = tail[i];
        const bool digit = c >= '0' && c <= '9';
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (i < dash ? !digit : i == dash ? c != '-' : !(digit || letter)) return 0;
    }
    return static_cast<pid_t>(std::stol(tail.substr(0, dash)));
}

struct Value {
    std::string name;
    std::string data;
};
struct Key {
    std::string path;
    std::vector<Value> values;
};

// The store's content: keys in file order, values in line order.
class Hive {
public:
    // Reads a store file; a missing file is an empty store. False when the
    // file exists but cannot be read (Problem() says why): one that is no
    // regular file or is larger than StoreLimit is not read at all.
    bool Load(const std::string& path)
    {
        keys_.clear();
        unreadable_ = 0;
        problem_ = FolderProblem();
        if (!problem_.empty()) return false;
        std::string text;
        if (!ReadBounded(path, &text, &problem_)) return false;
        Parse(text);
        return true;
    }
    // Why the last Load failed ("" when it did not).
    const std::string& Problem() const { return problem_; }

    void Parse(const std::string& text)
    {
        keys_.clear();
        unreadable_ = 0;
        Key* cur = nullptr;
        size_t pos = 0;
        while (pos <= text.size()) {
            size_t end = text.find('\n', pos);
            if (end == std::string::npos) end = text.size();
            std::string line = text.substr(pos, end - pos);
            pos = end + 1;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const std::string t = Trim(line);
            if (t.empty() || t[0] == ';' || t[0] == '#') continue;
            // A line no writer of the store makes is passed over and noted.
            if (t.find('\0') != std::string::npos) {
                ++unreadable_;
                continue;
            }
            if (t.front() == '[' && t.back() == ']') {
                cur = &Ensure(Trim(t.substr(1, t.size() - 2)));
                continue;
            }
            const size_t eq = t.find('=');
            if (eq == std::string::npos || !cur) {
                ++unreadable_;
                continue;
            }
            SetIn(*cur, Trim(t.substr(0, eq)), Unescape(t.substr(eq + 1)));
        }
    }

    // The last Load or Parse passed over lines it could not read: a save
    // would drop them.
    bool Damaged() const { return unreadable_ > 0; }

    std::string Text() const
    {
        std::string out;
        for (const Key& k : keys_) {
            if (!out.empty()) out += "\n";
            out += "[" + k.path + "]\n";
            for (const Value& v : k.values) out += v.name + "=" + Escape(v.data) + "\n";
        }
        return out;
    }

    // Atomic write: a new temporary file beside the store, then rename.
    // Nothing is written in a folder that is refused (FolderProblem).
    bool Save(const std::string& path) const
    {
        if (path.empty() || !FolderProblem().empty()) return false;
        const size_t slash = path.rfind('/');
        if (slash != std::string::npos) MakeFolders(path.substr(0, slash));
        const std::string text = Text();
        // What is written must read back.
        if (static_cast<int64_t>(text.size()) > StoreLimit) return false;
        std::string tmp;
        const int fd = MakeTemporary(path, &tmp);
        if (fd < 0) return false;
        // The store keeps its mode; a new one gets what the umask allows.
        struct stat st {};
        const mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : (0666 & ~ProcessUmask());
        bool ok = true;
        for (size_t done = 0; ok && done < text.size();) {
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            ok = n > 0;
            if (ok) done += static_cast<size_t>(n);
        }
        ok = ok && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
        ok = ::close(fd) == 0 && ok;
        if (ok) ok = std::rename(tmp.c_str(), path.c_str()) == 0;
        if (!ok) ::unlink(tmp.c_str());
        return ok;
    }

    const std::vector<Key>& Keys() const { return keys_; }
    bool HasKey(const std::string& path) const { return Find(path) != nullptr; }

    // The value, or nullptr when the key or the value is missing.
    const std::string* Get(const std::string& path, const std::string& name = "@") const
    {
        const Key* k = Find(path);
        if (!k) return nullptr;
        for (const Value& v : k->values)
            if (SameText(v.name, name)) return &v.data;
        return nullptr;
    }
    void SetKey(const std::string& path) { Ensure(path); }
    void Set(const std::string& path, const std::string& name, const std::string& data) { SetIn(Ensure(path), name, data); }
    void SetDefault(const std::string& path, const std::string& data) { Set(path, "@", data); }

    // Removes the key and every key below it; returns how many were removed.
    size_t RemoveTree(const std::string& root)
    {
        size_t n = 0;
        for (size_t i = 0; i < keys_.size();) {
            if (InTree(keys_[i].path, root)) {
                keys_.erase(keys_.begin() + static_cast<ptrdiff_t>(i));
                ++n;
            } else {
                ++i;
            }
        }
        return n;
    }
    // True when some key lies strictly below `root`.
    bool HasSubKeys(const std::string& root) const
    {
        for (const Key& k : keys_)
            if (InTree(k.path, root) && k.path.size() > root.size()) return true;
        return false;
    }

    static void MakeFolders(const std::string& dir)
    {
        if (dir.empty()) return;
        size_t p = 1;
        while (true) {
            p = dir.find('/', p);
            const std::string part = dir.substr(0, p);
            ::mkdir(part.c_str(), 0755);
            if (p == std::string::npos) break;
            ++p;
        }
    }

private:
    static std::string Trim(const std::string& s)
    {
        const size_t b = s.find_first_not_of(" \t");
        if (b == std::string::npos) return {};
        const size_t e = s.find_last_not_of(" \t");
        return s.substr(b, e - b + 1);
    }
    // Values are one line: a line break is kept as "\n", a backslash as "\\".
    static std::string Escape(const std::string& s)
    {
        std::string o;
        for (char c : s) {
            if (c == '\\') o += "\\\\";
            else if (c == '\n') o += "\\n";
            else if (c == '\r') o += "\\r";
            else o += c;
        }
        return o;
    }
    static std::string Unescape(const std::string& s)
    {
        std::string o;
        for (size_t i = 0; i < s.size(); ++i) {
            if (s[i] == '\\' && i + 1 < s.size()) {
                const char n = s[++i];
                o += n == 'n' ? '\n' : n == 'r' ? '\r' : n;
            } else {
                o += s[i];
            }
        }
        return o;
    }
    const Key* Find(const std::string& path) const
    {
        for (const Key& k : keys_)
            if (SameText(k.path, path)) return &k;
        return nullptr;
    }
    Key& Ensure(const std::string& path)
    {
        for (Key& k : keys_)
            if (SameText(k.path, path)) return k;
        keys_.push_back(Key{path, {}});
        return keys_.back();
    }
    static void SetIn(Key& k, const std::string& name, const std::string& data)
    {
        for (Value& v : k.values)
            if (SameText(v.name, name)) {
                v.data = data;
                return;
            }
        k.values.push_back(Value{name, data});
    }

    std::vector<Key> keys_;
    size_t unreadable_ = 0;
    std::string problem_;
};

// Holds the store's lock file for a read-modify-write. A holder that does
// not let go within a few seconds (a stopped process) is not waited for
// longer: the save goes ahead, atomic all the same.
class StoreLock {
public:
    StoreLock()
    {
        if (!FolderProblem().empty()) return;
        Hive::MakeFolders(Folder());
        fd_ = ::open((StorePath() + ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
        struct stat st {};
        if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
            ::close(fd_);
            fd_ = -1;
        }
        for (int waited = 0; fd_ >= 0 && waited < 3000; waited += 10) {
            if (::flock(fd_, LOCK_EX | LOCK_NB) == 0 || (errno != EWOULDBLOCK && errno != EINTR)) break;
            ::usleep(10 * 1000);
        }
    }
    ~StoreLock()
    {
        if (fd_ >= 0) {
            ::flock(fd_, LOCK_UN);
            ::close(fd_);
        }
    }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

private:
    int fd_ = -1;
};

// Keeps a copy of the store file beside it, as "<store>.bad-<date>-<time>"
// (with "-2", "-3" ... when that name is taken), before a save drops what
// could not be read of it. The copy's name, or "" when no copy could be made.
inline std::string KeepDamagedCopy(const std::string& path)
{
    if (!FolderProblem().empty()) return {};
    std::string bytes, problem;
    if (!ReadBounded(path, &bytes, &problem) || bytes.empty()) return {};
    char stamp[32] = "";
    const time_t now = std::time(nullptr);
    tm local {};
    if (localtime_r(&now, &local)) std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = path + ".bad-" + stamp;
    int fd = -1;
    std::string kept;
    for (int n = 1; n < 1000 && fd < 0; ++n) {
        kept = n == 1 ? base : base + "-" + std::to_string(n);
        fd = ::open(kept.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) return {};
    bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok) std::remove(kept.c_str());
    return ok ? kept : std::string();
}

// Why the store's folder takes no file ("" when it does): the system's
// text, or why the folder is refused. The probe is a temporary file as a
// save makes it, removed at once.
inline std::string WriteProblem()
{
    std::string why = FolderProblem();
    if (!why.empty()) return why;
    Hive::MakeFolders(Folder());
    std::string probe;
    const int fd = MakeTemporary(StorePath(), &probe);
    if (fd < 0) return std::strerror(errno);
    ::close(fd);
    ::unlink(probe.c_str());
    return {};
}

// Removes what saves of the store cut short by a kill left beside it: a
// temporary file (its whole name carrying the mark) that is a regular file
// of this user with no other name, whose writer has ended, and that no
// process holds open. When that last cannot be told (no /proc, a process
// of this user whose descriptors cannot be looked at) it stays. The paths
// removed.
inline std::vector<std::string> RemoveLeftovers()
{
    std::vector<std::string> removed;
    if (!FolderProblem().empty()) return removed;
    const std::string folder = Folder();
    const std::string store = StorePath().substr(folder.size() + 1);
    struct Candidate {
        std::string path;
        dev_t dev;
        ino_t ino;
    };
    std::vector<Candidate> candidates;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return removed;
    while (const dirent* e = ::readdir(dir)) {
        const pid_t writer = TemporaryWriter(e->d_name, store);
        if (writer <= 0 || ::kill(writer, 0) == 0 || errno != ESRCH) continue;
        const std::string path = folder + "/" + e->d_name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1)
            continue;
        candidates.push_back({path, st.st_dev, st.st_ino});
    }
    ::closedir(dir);
    if (candidates.empty()) return removed;
    // Which of them a process holds open.
    std::set<std::pair<dev_t, ino_t>> wanted, open;
    for (const Candidate& c : candidates) wanted.insert({c.dev, c.ino});
    DIR* proc = ::opendir("/proc");
    if (!proc) return removed;
    bool unsure = false;
    while (const dirent* e = ::readdir(proc)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
        const std::string process = std::string("/proc/") + e->d_name;
        const std::string fdDir = process + "/fd";
        DIR* fds = ::opendir(fdDir.c_str());
        if (!fds) {
            struct stat owner {};
            if (errno != ENOENT && ::stat(process.c_str(), &owner) == 0 && owner.st_uid == ::geteuid()) unsure = true;
            continue;
        }
        while (const dirent* f = ::readdir(fds)) {
            if (f->d_name[0] == '.') continue;
            struct stat st {};
            if (::stat((fdDir + "/" + f->d_name).c_str(), &st) == 0 && wanted.count({st.st_dev, st.st_ino}))
                open.insert({st.st_dev, st.st_ino});
        }
        ::closedir(fds);
    }
    ::closedir(proc);
    if (unsure) return removed;
    for (const Candidate& c : candidates) {
        if (open.count({c.dev, c.ino})) continue;
        struct stat st {};
        if (::lstat(c.path.c_str(), &st) != 0 || st.st_dev != c.dev || st.st_ino != c.ino) continue;
        if (::unlink(c.path.c_str()) == 0) removed.push_back(c.path);
    }
    return removed;
}

// ---------------------------------------------------------------- lookups

inline std::string ClsidKey(const GUID& clsid) { return "CLSID\\" + GuidToString(clsid); }

// The CLSID registered for a ProgID; false when it has none.
inline bool ClsidFromProgId(const Hive& h, const std::string& progId, GUID* clsid)
{
    if (progId.empty() || progId.find('\\') != std::string::npos) return false;
    const std::string* v = h.Get(progId + "\\CLSID");
    return v && GuidFromString(*v, clsid);
}

// The library that serves a class ("" when the class is not registered).
inline std::string InprocServerOf(const Hive& h, const GUID& clsid)
{
    const std::string* v = h.Get(ClsidKey(clsid) + "\\InprocServer32");
    return v ? *v : std::string();
}

}  // namespace vabi::classstore
