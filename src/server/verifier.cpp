// verifier.cpp: the spawner, the workers and the queue in front of them.
#include "server/verifier.h"

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// What a worker answers, fixed-size.
struct WireResult {
    // verifier_run treats a value above ReplayVerdict::bad_file as a broken worker.
    uint8_t verdict;
    // Explicit padding: the struct travels as raw bytes between the server and a worker forked
    // from it.
    uint8_t pad[7];
    RunTally tally;
    double game_time;
    // snprintf ends the message with a NUL, and verifier_run terminates it again on receipt.
    char message[256];
};

// ---- whole reads and writes on a socket -------------------------------------

bool write_all(int fd, const void* data, size_t size) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE. The loop
    // handles partial sends, and a send of zero bytes counts as failure.
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

// Reads exactly `size` bytes; with a deadline (steady clock) when
// `deadline` is not null: false on end of file, error or time out
// (*timed_out says which).
bool read_all(int fd, void* data, size_t size,
              const std::chrono::steady_clock::time_point* deadline, bool* timed_out) {
    uint8_t* p = static_cast<uint8_t*>(data);
    if (timed_out) *timed_out = false;
    while (size > 0) {
        if (deadline) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                *deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                if (timed_out) *timed_out = true;
                return false;
            }
            pollfd pfd{fd, POLLIN, 0};
            // The wait is the time left, capped at 60000 ms so the conversion to int cannot
            // overflow; for example, 2.5 s left polls for 2500 ms. When poll times out, the loop
            // returns to the deadline check.
            const int r = poll(&pfd, 1, int(left.count() > 60000 ? 60000 : left.count()));
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) return false;
            if (r == 0) continue;  // the loop checks the deadline
        }
        const ssize_t n = read(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

// ---- a worker: one replay at a time, until its socket closes ----------------------

[[noreturn]] void worker_main(int fd) {
    // Protocol: a four-byte length in host order, then that many bytes, answered by one
    // WireResult.
    std::vector<uint8_t> bytes;
    for (;;) {
        uint32_t size = 0;
        // The server closing its end reads as end of file, and the worker exits quietly.
        if (!read_all(fd, &size, sizeof size, nullptr, nullptr)) _exit(0);
        // An oversized length ends the worker. The server then reads end of file and replaces it.
        if (size > REPLAY_MAX_BYTES) _exit(1);
        bytes.resize(size);
        if (!read_all(fd, bytes.data(), size, nullptr, nullptr)) _exit(0);
        const ReplayCheck check = replay_verify(bytes.data(), bytes.size());
        WireResult out{};
        out.verdict = uint8_t(check.verdict);
        out.tally = check.tally;
        out.game_time = check.game_time;
        snprintf(out.message, sizeof out.message, "%s", check.message);
        if (!write_all(fd, &out, sizeof out)) _exit(0);
    }
}

// ---- the spawner: forks a worker for each byte it reads ---------------------------

// Sends a worker's socket and pid to the server.
bool send_worker(int control, int fd, pid_t pid) {
    // The pid travels as ordinary data and the descriptor as SCM_RIGHTS ancillary data, so the
    // server receives a descriptor of its own for the worker's socket.
    char space[CMSG_SPACE(sizeof(int))];
    memset(space, 0, sizeof space);
    iovec io{&pid, sizeof pid};
    msghdr msg{};
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    msg.msg_control = space;
    msg.msg_controllen = sizeof space;
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    memcpy(CMSG_DATA(c), &fd, sizeof fd);
    for (;;) {
        const ssize_t n = sendmsg(control, &msg, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        // Succeeds only if the whole pid was sent.
        return n == ssize_t(sizeof pid);
    }
}

[[noreturn]] void spawner_main(int control) {
    // Workers are reaped by the system; every one dies with the spawner,
    // and the spawner with the server. The server's blocked signals are
    // the server's business.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // With SIGCHLD ignored, the kernel reaps exited workers, so none is left a zombie.
    signal(SIGCHLD, SIG_IGN);
    signal(SIGPIPE, SIG_DFL);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    for (;;) {
        uint8_t ask;
        // Each byte read asks for one worker. End of file means the server closed its end, and the
        // spawner exits.
        const ssize_t n = read(control, &ask, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) _exit(0);
        int pair[2];
        pid_t pid = -1;
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
            // No descriptor to pass: the pid alone says it failed.
            write_all(control, &pid, sizeof pid);
            continue;
        }
        pid = fork();
        if (pid == 0) {
            // The worker keeps only its own end; it never sees the control socket or the server's
            // end.
            close(control);
            close(pair[0]);
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            worker_main(pair[1]);
        }
        // Once the spawner drops pair[1], the worker holds the only copy, so the worker's death
        // shows the server end of file.
        close(pair[1]);
        if (pid < 0) {
            close(pair[0]);
            write_all(control, &pid, sizeof pid);
            continue;
        }
        // If the server cannot be told about the worker, the spawner exits.
        if (!send_worker(control, pair[0], pid)) _exit(0);
        close(pair[0]);
    }
}

// ---- the server's side ------------------------------------------------------------

struct Worker {
    // A slot whose pid is -1 gets a fresh worker from verifier_run before its next replay.
    pid_t pid;  // -1: none (to be spawned)
    int fd;
    bool busy;
};

struct Pool {
    std::mutex lock;  // everything below but the spawner's socket
    std::condition_variable freed;
    Worker workers[VERIFIER_WORKERS_MAX];
    int worker_count;
    int queue_max;
    // The number of callers blocked waiting for a free worker, capped at queue_max.
    int waiting;
    bool stopping;
    double deadline_seconds;
    std::mutex spawn_lock;  // one conversation with the spawner at a time
    int control = -1;
    pid_t spawner = -1;
};
// One pool per process, shared by every calling thread.
Pool pool;

// Asks the spawner for a worker: its pid and socket, or pid -1.
Worker spawn_worker() {
    std::lock_guard<std::mutex> hold(pool.spawn_lock);
    Worker w{-1, -1, false};
    if (pool.control < 0) return w;
    const uint8_t ask = 1;
    if (!write_all(pool.control, &ask, 1)) return w;
    pid_t pid = -1;
    char space[CMSG_SPACE(sizeof(int))];
    iovec io{&pid, sizeof pid};
    msghdr msg{};
    msg.msg_iov = &io;
    msg.msg_iovlen = 1;
    msg.msg_control = space;
    msg.msg_controllen = sizeof space;
    ssize_t n;
    // MSG_CMSG_CLOEXEC gives the received descriptor close-on-exec as it arrives.
    do n = recvmsg(pool.control, &msg, MSG_CMSG_CLOEXEC);
    while (n < 0 && errno == EINTR);
    // A failure reply also has exactly the size of a pid (the value -1) but carries no descriptor,
    // which the next check catches.
    if (n != ssize_t(sizeof pid)) return w;
    int fd = -1;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c))
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS)
            memcpy(&fd, CMSG_DATA(c), sizeof fd);
    if (pid <= 0 || fd < 0) {
        if (fd >= 0) close(fd);
        return w;
    }
    w.pid = pid;
    w.fd = fd;
    return w;
}

void end_worker(Worker* w) {
    // The worker is the spawner's child, so the server cannot wait for it; the spawner's ignored
    // SIGCHLD reaps it. The fields are reset so that a reused pid is never killed later.
    if (w->pid > 0) kill(w->pid, SIGKILL);
    if (w->fd >= 0) close(w->fd);
    w->pid = -1;
    w->fd = -1;
}

}  // namespace

bool verifier_start(int workers, int queue, double deadline_seconds) {
    // Clamps to the range 1 to VERIFIER_WORKERS_MAX. A negative queue becomes 0, meaning callers
    // never wait.
    if (workers < 1) workers = 1;
    if (workers > VERIFIER_WORKERS_MAX) workers = VERIFIER_WORKERS_MAX;
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        fprintf(stderr, "torvane-board: cannot make the verifiers' socket: %s\n", strerror(errno));
        return false;
    }
    // Flushes stdio so that both processes do not write out the same buffered output after the
    // fork.
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        fprintf(stderr, "torvane-board: cannot start the verifiers: %s\n", strerror(errno));
        close(pair[0]);
        close(pair[1]);
        return false;
    }
    if (pid == 0) {
        close(pair[0]);
        spawner_main(pair[1]);
    }
    close(pair[1]);
    pool.control = pair[0];
    pool.spawner = pid;
    pool.worker_count = workers;
    pool.queue_max = queue < 0 ? 0 : queue;
    pool.waiting = 0;
    pool.stopping = false;
    pool.deadline_seconds = deadline_seconds;
    // If any worker cannot be started, the spawner and the workers started so far are stopped and
    // the call fails.
    for (int i = 0; i < workers; i++) {
        pool.workers[i] = spawn_worker();
        if (pool.workers[i].pid < 0) {
            fprintf(stderr, "torvane-board: cannot start verifier %d of %d\n", i + 1, workers);
            verifier_stop();
            return false;
        }
    }
    return true;
}

void verifier_stop() {
    {
        std::unique_lock<std::mutex> hold(pool.lock);
        pool.stopping = true;
        // Queued callers wake and return busy. Busy workers are left to their callers, whose
        // give_back ends them once it sees `stopping`.
        pool.freed.notify_all();
        for (int i = 0; i < pool.worker_count; i++)
            if (!pool.workers[i].busy) end_worker(&pool.workers[i]);
    }
    // Waits for any spawn conversation in progress. Closing the control socket makes the spawner
    // read end of file; it is still killed and reaped, since it is the server's child.
    std::lock_guard<std::mutex> spawn(pool.spawn_lock);
    if (pool.control >= 0) close(pool.control);
    pool.control = -1;
    if (pool.spawner > 0) {
        kill(pool.spawner, SIGKILL);
        waitpid(pool.spawner, nullptr, 0);
    }
    pool.spawner = -1;
}

int verifier_workers_alive() {
    std::lock_guard<std::mutex> hold(pool.lock);
    int alive = 0;
    // A worker that died while idle still counts until a verifier_run call that takes its slot
    // notices it.
    for (int i = 0; i < pool.worker_count; i++) alive += pool.workers[i].pid > 0;
    return alive;
}

VerifierOutcome verifier_run(const uint8_t* data, size_t size, VerifierResult* result) {
    *result = VerifierResult{};
    if (size > REPLAY_MAX_BYTES) return VerifierOutcome::failed;

    // A free worker, or a place in the queue, or no.
    Worker* w = nullptr;
    {
        std::unique_lock<std::mutex> hold(pool.lock);
        auto free_worker = [&]() -> Worker* {
            for (int i = 0; i < pool.worker_count; i++)
                if (!pool.workers[i].busy) return &pool.workers[i];
            return nullptr;
        };
        if (pool.stopping) return VerifierOutcome::busy;
        w = free_worker();
        if (!w) {
            // For example, with every worker busy, queue_max 2 and two callers already waiting,
            // the call returns busy at once.
            if (pool.waiting >= pool.queue_max) return VerifierOutcome::busy;
            pool.waiting++;
            // The predicate stores the free slot in w as it checks.
            pool.freed.wait(hold, [&] { return pool.stopping || (w = free_worker()) != nullptr; });
            pool.waiting--;
            if (pool.stopping) return VerifierOutcome::busy;
        }
        // Marking the slot busy under the lock reserves it; the exchange with the worker then runs
        // without the lock.
        w->busy = true;
    }
    auto give_back = [&] {
        std::lock_guard<std::mutex> hold(pool.lock);
        w->busy = false;
        if (pool.stopping) end_worker(w);
        // Wakes one queued caller for the freed slot.
        pool.freed.notify_one();
    };
    auto replace = [&] {
        // The spawn runs outside pool.lock, and the slot stays busy throughout, so no other caller
        // takes it.
        const Worker fresh = spawn_worker();
        std::lock_guard<std::mutex> hold(pool.lock);
        *w = fresh;
        w->busy = true;
    };
    // A worker lost earlier, or that died idle (its socket closed or
    // readable with no question asked), is replaced now, before the replay
    // is handed over.
    if (w->pid > 0) {
        pollfd idle{w->fd, POLLIN, 0};
        // A nonzero result means readable, closed or in error. An idle worker should be none of
        // these.
        if (poll(&idle, 1, 0) != 0) {
            std::lock_guard<std::mutex> hold(pool.lock);
            end_worker(w);
        }
    }
    if (w->pid < 0) replace();
    if (w->pid < 0) {
        give_back();
        return VerifierOutcome::failed;
    }

    // Only the read of the answer is timed against this deadline; the writes before it may block.
    // For example, 2.5 seconds gives 2500 ms.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(int64_t(pool.deadline_seconds * 1000.0));
    const uint32_t length = uint32_t(size);
    WireResult wire{};
    bool timed_out = false;
    const bool ok = write_all(w->fd, &length, sizeof length) && write_all(w->fd, data, size) &&
                    read_all(w->fd, &wire, sizeof wire, &deadline, &timed_out);
    // A verdict outside the known range is treated like a broken exchange.
    if (!ok || wire.verdict > uint8_t(ReplayVerdict::bad_file)) {
        // Killed and replaced; only this request is refused.
        {
            std::lock_guard<std::mutex> hold(pool.lock);
            end_worker(w);
        }
        replace();
        give_back();
        // `timed_out` tells a worker that overran the deadline apart from one that failed.
        return timed_out ? VerifierOutcome::overtime : VerifierOutcome::failed;
    }
    give_back();
    result->verdict = ReplayVerdict(wire.verdict);
    result->tally = wire.tally;
    result->game_time = wire.game_time;
    // Forces a NUL terminator whatever the worker sent.
    wire.message[sizeof wire.message - 1] = '\0';
    memcpy(result->message, wire.message, sizeof result->message);
    return VerifierOutcome::verified;
}
