/*
 * Checks a web address and hands it to xdg-open in a detached process. openAddress runs
 * isOpenableAddress first, then either logs the address or finds the opener, forks twice and waits
 * for the outcome. Two answers come back to the calling process: the first child's exit status
 * tells whether the second fork worked, and the pipe tells whether exec did. No state is kept
 * between calls.
 */
#include "platform/engine/browser.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/engine/log.h"

namespace sw {

namespace {

// Only s is folded to lower case, so prefix must be given in lower case or it can never match.
bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
        if (lower != prefix[i]) return false;
    }
    return true;
}

// The opener's full path from $PATH, found before forking so the child only calls exec.
std::string findOpener() {
    const char* path = std::getenv("PATH");
    std::string_view dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        const size_t colon = dirs.find(':');
        std::string dir(dirs.substr(0, colon));
        // An empty entry is skipped, not taken as the current directory: "/a::/b" tries /a, then
        // /b.
        if (!dir.empty()) {
            const std::string candidate = dir + "/xdg-open";
            if (access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        if (colon == std::string_view::npos) return "";
        dirs.remove_prefix(colon + 1);
    }
}

}  // namespace

bool isOpenableAddress(std::string_view url) {
    size_t rest = 0;
    if (startsWithNoCase(url, "http://")) rest = 7;
    else if (startsWithNoCase(url, "https://")) rest = 8;
    else return false;
    if (url.size() == rest) return false;
    for (unsigned char c : url) {
        if (c <= 0x20 || c == 0x7f) return false;
    }
    return true;
}

bool openAddress(std::string_view url, bool headless) {
    if (!isOpenableAddress(url)) {
        // The address itself is not echoed: it may hold control bytes.
        Log::error("open address: refused (only http:// and https:// addresses without spaces)");
        return false;
    }
    // The view need not end in a null byte, but execv needs C strings, so the copy must outlive
    // argv.
    const std::string address(url);
    if (headless) {
        Log::info("open address: " + address);
        return true;
    }
    const std::string opener = findOpener();
    if (opener.empty()) {
        Log::error("open address: xdg-open not found");
        return false;
    }
    std::vector<char*> argv = {const_cast<char*>(opener.c_str()), const_cast<char*>(address.c_str()), nullptr};

    // The grandchild reports a failed exec through this pipe; a successful exec closes it empty.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        Log::error(std::string("open address: pipe failed (") + std::strerror(errno) + ")");
        return false;
    }
    const pid_t child = fork();
    if (child < 0) {
        close(report[0]);
        close(report[1]);
        Log::error(std::string("open address: fork failed (") + std::strerror(errno) + ")");
        return false;
    }
    if (child == 0) {
        // Double fork: the intermediate child exits at once, so the opener is adopted by init and
        // the game never has to reap it. Only async-signal-safe calls from here on.
        close(report[0]);
        const pid_t grandchild = fork();
        if (grandchild != 0) _exit(grandchild < 0 ? 1 : 0);
        setsid();
        const int devnull = open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            dup2(devnull, STDIN_FILENO);
            dup2(devnull, STDOUT_FILENO);
            dup2(devnull, STDERR_FILENO);
            // If the game ran with a standard stream closed, open may return 0, 1 or 2; closing
            // that would undo the redirection.
            if (devnull > STDERR_FILENO) close(devnull);
        }
        execv(argv[0], argv.data());
        // Saved at once, since the write may change errno.
        const int err = errno;
        (void)!write(report[1], &err, sizeof err);
        _exit(127);
    }
    // While this process held a write end, the read below would never see end of file after a
    // successful exec.
    close(report[1]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    int execErr = 0;
    ssize_t got = 0;
    do { got = read(report[0], &execErr, sizeof execErr); } while (got < 0 && errno == EINTR);
    close(report[0]);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        Log::error("open address: could not start xdg-open");
        return false;
    }
    // A full int means exec failed; a successful one leaves got at 0.
    if (got == static_cast<ssize_t>(sizeof execErr)) {
        Log::error(std::string("open address: could not start xdg-open (") + std::strerror(execErr) + ")");
        return false;
    }
    return true;
}

}  // namespace sw
